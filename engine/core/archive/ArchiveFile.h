#pragma once
#include "engine/core/base/ByteBuffer.h"
#include "engine/core/io/Stream.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// One entry of a mounted SARC archive, as the table describes it; the data
// offset is absolute once mounted.
struct ArchiveEntry {
    char name[256] = {};
    uint8_t flags = 0;
    uint32_t offset = 0;
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
    int32_t volumeIndex = 0;
};

// The names a file system was asked for and did not have, shared by an
// archive and its clones (loaders ask through clones, on any thread).
class MissingNames {
public:
    // Keeps the first names for the report; the count goes on past them.
    static constexpr size_t kKeptNames = 64;

    void add(const std::string& name);
    uint64_t count() const;
    // Each name once, in the order first asked for.
    std::vector<std::string> names() const;
    void clear();

private:
    mutable std::mutex m_lock;
    uint64_t m_count = 0;
    std::vector<std::string> m_names;
};

// A mounted archive: the stream that keeps it open for the whole run.
struct ArchiveVolume {
    std::unique_ptr<Stream> stream;
    std::string name;
};

// The game's file system: a Stream over any number of mounted SARC archives.
// openRead decodes the whole entry into memory; reads and seeks then work on
// that copy. Archives mounted later override earlier ones entry by entry.
class ArchiveFile : public Stream {
public:
    // Entry flags. Bit 0: range coded. Bit 1: block sorted and move-to-front
    // coded, with the primary index stored behind the entry's bytes. Any
    // other bit makes the entry unreadable.
    static constexpr uint8_t kRangeCoded = 0x01;
    static constexpr uint8_t kBlockSorted = 0x02;
    static constexpr uint8_t kUnknownFlags = 0xFC;

    // Names missing from the archives are looked up on disk; the game leaves
    // this off so the archives are its only file system.
    bool diskFallback = false;

    ArchiveFile() = default;
    ~ArchiveFile() override;
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // Opens `name` through a clone of `fileSystem` and adds its entries. A
    // missing archive answers false quietly; a damaged one is reported. The
    // volume stays listed either way.
    bool mount(Stream& fileSystem, const char* name);

    std::unique_ptr<Stream> clone() const override;
    // Names asked for by exists or openRead and found nowhere are counted
    // (see missing()); a look-up through hasOptional is not.
    bool exists(const char* name) override;
    bool hasOptional(const char* name) override;
    bool openRead(const char* name) override;
    bool openWrite(const char* name) override;
    bool close() override;
    uint32_t read(void* dest, uint32_t count) override;
    uint32_t write(const void* src, uint32_t count) override;
    bool seekSet(uint32_t position) override;
    bool seekCur(int32_t delta) override;
    uint32_t tell() override;

    const GrowableArray<ArchiveEntry>& entries() const { return m_entries; }
    // Bytes set aside for decoding on the calling thread: the open entry's
    // storage and the buffers kept for the next entry. For tests and
    // benchmarks of what a damaged archive can cost.
    size_t decodingStorage() const;
    const std::vector<ArchiveVolume>& volumes() const { return m_volumes; }
    // Every name this archive and its clones were asked for and did not
    // find: a data set whose game asks for a file nobody made.
    MissingNames& missing() const { return *m_missing; }

private:
    bool readTable(Stream& stream, const char* name);
    bool loadEntry(const ArchiveEntry& entry);
    bool loadFromDisk(const char* name);
    bool find(const char* name) const;

    GrowableArray<ArchiveEntry> m_entries;
    std::vector<ArchiveVolume> m_volumes;
    DataBuffer m_content; // the open entry's decoded bytes
    uint32_t m_position = 0;
    std::shared_ptr<MissingNames> m_missing = std::make_shared<MissingNames>();
};
