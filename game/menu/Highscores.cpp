/*
 * Keeps the 91 highscore tables in memory and moves them to and from a flat little-endian file.
 * Each entry is written as two length-prefixed strings, then the time's raw float bits, the score
 * and the retries. serialize and parse both walk the tables in kFileOrder, so the two must change
 * together. parse reads into a scratch copy and replaces the tables only when the whole file is
 * accepted. load and loadOrReset supply the file's bytes, and loadOrReset falls back to cleared
 * tables, which it then writes.
 */
#include "game/menu/Highscores.h"

#include "platform/files/PlayerFiles.h"
#include "platform/memory/LittleEndian.h"

#include <cstring>
#include <memory>

namespace {

// 910 empty entries make 18,200 bytes; names are short. Anything far larger
// is not a highscore file.
constexpr size_t kMaxFileBytes = 16u << 20;

// Returned for out-of-range indices, so entry never hands out a reference past the array.
const HighscoreEntry kEmptyEntry;

void putInt(std::string& out, int32_t value)
{
    const uint32_t v = uint32_t(value);
    // Lowest byte first, whatever the host's byte order: 1 is written as 01 00 00 00.
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}

void putText(std::string& out, const std::string& text)
{
    // Writes the length, then the bytes, with no terminator; an empty string is just four zero
    // bytes.
    putInt(out, int32_t(text.size()));
    out += text;
}

// Reads little-endian fields from the file's bytes and never past their end.
class FieldReader {
public:
    explicit FieldReader(const std::string& bytes) : m_bytes(bytes) {}

    bool readInt(int32_t& value)
    {
        // m_at never exceeds the size, so this subtraction cannot wrap.
        if (m_bytes.size() - m_at < 4)
            return false;
        value = int32_t(readLe32(reinterpret_cast<const uint8_t*>(m_bytes.data() + m_at)));
        m_at += 4;
        return true;
    }
    bool readFloat(float& value)
    {
        int32_t bits = 0;
        if (!readInt(bits))
            return false;
        // This is a bit copy, not a conversion: the file stores the float's bits as an int,
        // matching serialize.
        std::memcpy(&value, &bits, 4);
        return true;
    }
    // A length of 0 or less is followed by no bytes; a longer one than the
    // bytes that remain means the file is damaged.
    bool readText(std::string& text)
    {
        int32_t length = 0;
        if (!readInt(length))
            return false;
        text.clear();
        if (length <= 0)
            return true;
        if (size_t(length) > m_bytes.size() - m_at)
            return false;
        text.assign(m_bytes, m_at, size_t(length));
        m_at += size_t(length);
        return true;
    }

    bool atEnd() const { return m_at == m_bytes.size(); }

private:
    const std::string& m_bytes;
    size_t m_at = 0;
};

} // namespace

HighscoreEntry::HighscoreEntry(std::string kart, std::string name, int32_t score, float time, int32_t retries)
    : kart(std::move(kart)), name(std::move(name)), time(time), score(score), retries(retries)
{
}

const HighscoreEntry& HighscoreTable::entry(int32_t index) const
{
    // Any index outside 0 to 9, negative ones included, gives kEmptyEntry.
    return index >= 0 && index < kEntries ? m_entries[index] : kEmptyEntry;
}

int32_t HighscoreTable::insert(const HighscoreEntry& entry)
{
    if (!HighscoreEntry::isTime(entry.time))
        return -1;
    for (int32_t index = 0; index < kEntries; ++index) {
        const HighscoreEntry& old = m_entries[index];
        // Takes the first place the newcomer beats: an empty slot, a slower time, or the same time
        // with a lower score. An equal time and score ranks below the old entry. Example: with
        // times 10, 12 and 15, a newcomer at 12 with a higher score lands at index 1 and pushes 12
        // and 15 down.
        if (old.isEmpty() || old.time > entry.time || (old.time == entry.time && old.score < entry.score)) {
            insertAt(index, entry);
            return index;
        }
    }
    return -1;
}

void HighscoreTable::insertAt(int32_t index, const HighscoreEntry& entry)
{
    if (index < 0 || index >= kEntries)
        return;
    // Shifts from the bottom up so each entry is copied before it is overwritten; the entry at 9
    // is lost.
    for (int32_t i = kEntries - 1; i > index; --i)
        m_entries[i] = m_entries[i - 1];
    m_entries[index] = entry;
}

void HighscoreTable::clear()
{
    for (HighscoreEntry& e : m_entries)
        e = HighscoreEntry();
}

// For each class, the file holds that class's 27 race tables (nine tracks, three lap counts) and
// then its three arena tables, which sit at 82 to 90 in memory.
const int Highscores::kFileOrder[kTables] = {
    0,
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
    82, 83, 84,
    28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
    85, 86, 87,
    55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81,
    88, 89, 90,
};

int Highscores::tableIndex(int32_t ccm, int32_t track, int32_t laps)
{
    if (ccm < 0 || ccm >= kClasses || track < 0 || track >= kTracks)
        return -1;
    // Only 5 and 8 laps have their own tables; any other count uses the first. Example: ccm 1,
    // track 2 and 5 laps give 1 + (9 + 2) * 3 + 1 = 35.
    const int lapsIndex = laps == 5 ? 1 : laps == 8 ? 2 : 0;
    return 1 + (ccm * kTracks + track) * 3 + lapsIndex;
}

HighscoreTable* Highscores::table(int32_t ccm, int32_t track, int32_t laps)
{
    const int index = tableIndex(ccm, track, laps);
    return index < 0 ? nullptr : &m_tables[index];
}

HighscoreTable* Highscores::extraTable(int32_t ccm, int32_t arena)
{
    if (ccm < 0 || ccm >= kClasses || arena < 0 || arena >= kArenas)
        return nullptr;
    // Arena tables follow the 81 race tables: ccm 2 and arena 1 give table 89.
    return &m_tables[82 + ccm * kArenas + arena];
}

void Highscores::clear()
{
    for (HighscoreTable& t : m_tables)
        t.clear();
}

const std::string& Highscores::path() const
{
    // Resolved on first use and cached; m_resolvedPath is mutable so that a const object can fill
    // it.
    if (m_resolvedPath.empty())
        m_resolvedPath = m_path.empty() ? playerFilePath(kFileName) : m_path;
    return m_resolvedPath;
}

std::string Highscores::serialize() const
{
    std::string out;
    // An empty entry takes 20 bytes (two 4-byte lengths and three 4-byte fields), so 91 tables of
    // ten entries give 18,200.
    out.reserve(kTables * HighscoreTable::kEntries * 20);
    for (int index : kFileOrder)
        for (int32_t e = 0; e < HighscoreTable::kEntries; ++e) {
            const HighscoreEntry& entry = m_tables[index].entry(e);
            putText(out, entry.kart);
            putText(out, entry.name);
            int32_t bits = 0;
            std::memcpy(&bits, &entry.time, 4);
            putInt(out, bits);
            putInt(out, entry.score);
            putInt(out, entry.retries);
        }
    return out;
}

bool Highscores::parse(const std::string& bytes)
{
    // Read into a copy, so a file that fails halfway changes nothing.
    auto read = std::make_unique<HighscoreTable[]>(kTables);
    FieldReader reader(bytes);
    for (int index : kFileOrder)
        for (int32_t e = 0; e < HighscoreTable::kEntries; ++e) {
            // Table 0 holds career totals, which may be 0, while every other table needs a time
            // above 0; entries carrying the -1.0 marker skip the check.
            const bool career = index == 0;
            HighscoreEntry entry;
            if (!reader.readText(entry.kart) || !reader.readText(entry.name) || !reader.readFloat(entry.time) ||
                !reader.readInt(entry.score) || !reader.readInt(entry.retries))
                return false;
            if (!entry.isEmpty() &&
                !(career ? HighscoreEntry::isTime(entry.time) : HighscoreEntry::isRaceTime(entry.time)))
                return false;
            read[index].m_entries[e] = std::move(entry);
        }
    // Bytes after the last table reject the file just as a short file does.
    if (!reader.atEnd())
        return false;
    for (int index = 0; index < kTables; ++index)
        m_tables[index] = read[index];
    return true;
}

bool Highscores::load()
{
    std::string bytes;
    // Both steps must succeed; a failed read or parse leaves the tables untouched.
    return readFile(path(), bytes, kMaxFileBytes) == FileRead::Read && parse(bytes);
}

bool Highscores::save() const
{
    return m_file.save(kFileName, path(), serialize());
}

bool Highscores::loadOrReset()
{
    std::string bytes;
    std::string why;
    const FileRead read = readFile(path(), bytes, kMaxFileBytes, &why);
    if (read == FileRead::Read && parse(bytes))
        return true;
    // The refusal and its reason go to m_file before the tables are cleared and the empty ones
    // saved.
    m_file.refused(kFileName, path(), read, why);
    clear();
    save();
    return false;
}
