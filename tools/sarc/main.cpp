// sarc: builds, lists and unpacks the game's SARC archives.
//
//   sarc pack OUT.sar DIR [--version 0|1]
//   sarc list ARCHIVE
//   sarc extract ARCHIVE DIR
//
// A file's path below DIR is its entry name, and a top-level folder named by
// one capital letter is that drive: DIR/D/Zoprax9/x.xml packs as the entry
// "D:\Zoprax9\x.xml" and extracts back to the same file.
#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/base/Report.h"
#include "tools/lib/ArchiveWriter.h"
#include "tools/lib/EntryPath.h"
#include "tools/lib/HostFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: sarc pack OUT.sar DIR [--version 0|1]\n"
                 "       sarc list ARCHIVE\n"
                 "       sarc extract ARCHIVE DIR\n");
    return 2;
}

// No entry can hold more: sizes are read as signed 32-bit values.
constexpr uint64_t kMaxEntryBytes = 0x7FFFFFFF;
// Data offsets are 32-bit.
constexpr uint64_t kMaxArchiveBytes = 0xFFFFFFFF;

int pack(const std::string& out, const fs::path& dir, int version)
{
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::fprintf(stderr, "sarc: %s is not a directory\n", dir.string().c_str());
        return 1;
    }
    std::vector<fs::path> files;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "sarc: cannot read %s: %s\n", dir.string().c_str(), ec.message().c_str());
        return 1;
    }
    // Sorted, so the same tree always gives the same archive.
    std::sort(files.begin(), files.end());

    ArchiveWriter writer;
    uint64_t before = 0;
    uint64_t after = 0;
    // Two host files can name one entry (D/x and D:/x both pack as D:\x);
    // the reader would only ever find the first, so such a tree is refused.
    std::map<std::string, fs::path> packed;
    for (const fs::path& file : files) {
        const std::string name = entryOfHostPath(fs::relative(file, dir).generic_string());
        if (name.size() > 255) {
            std::fprintf(stderr, "sarc: name longer than 255 bytes: %s\n", printableText(name).c_str());
            return 1;
        }
        // Extract would refuse it, and list could only show it escaped.
        if (hasControlBytes(name)) {
            std::fprintf(stderr, "sarc: cannot pack %s: its name holds control characters\n",
                         printableText(file.string()).c_str());
            return 1;
        }
        const auto [first, isNew] = packed.emplace(name, file);
        if (!isNew) {
            std::fprintf(stderr, "sarc: %s and %s both pack as the entry %s\n",
                         printableText(first->second.string()).c_str(), printableText(file.string()).c_str(),
                         printableText(name).c_str());
            return 1;
        }
        // Its size is checked before a byte is read.
        std::vector<uint8_t> bytes;
        std::string why;
        if (!readHostFile(file.string(), bytes, why, kMaxEntryBytes)) {
            std::fprintf(stderr, "sarc: cannot pack %s: %s\n", printableText(file.string()).c_str(), why.c_str());
            return 1;
        }
        writer.addFile(name, bytes);
        before += bytes.size();
        after += writer.entries().back().stored.size();
        if (after > kMaxArchiveBytes) {
            std::fprintf(stderr, "sarc: the entries outgrow the 4 GiB an archive can address at %s\n",
                         file.string().c_str());
            return 1;
        }
    }
    std::string error;
    if (!writer.writeFile(out, version, error)) {
        std::fprintf(stderr, "sarc: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu entries, %llu bytes packed to %llu\n", files.size(), (unsigned long long)before,
                (unsigned long long)after);
    return 0;
}

// Mounts through the engine's own reader, so the tool sees an archive exactly
// as the game does.
bool mountArchive(ArchiveFile& archive, const std::string& path)
{
    reportLevel = ReportAssertion;
    reportToText = 1;
    lastErrorText.assignCString("");
    // A directory, a FIFO or a device is named as such; the reader opens
    // regular files only.
    std::string why;
    if (!checkHostFile(path, why, kMaxArchiveBytes)) {
        std::fprintf(stderr, "sarc: %s: %s\n", path.c_str(), why.c_str());
        return false;
    }
    DiskFile disk("");
    if (!archive.mount(disk, path.c_str())) {
        if (lastErrorText.c_str()[0])
            std::fprintf(stderr, "sarc: %s", lastErrorText.c_str());
        else
            std::fprintf(stderr, "sarc: cannot open %s\n", path.c_str());
        return false;
    }
    return true;
}

int list(const std::string& path)
{
    ArchiveFile archive;
    if (!mountArchive(archive, path))
        return 1;
    const auto& entries = archive.entries();
    std::printf("flags     stored   unpacked  name\n");
    for (int32_t i = 0; i < entries.size; ++i) {
        const ArchiveEntry& e = entries.data[i];
        // A name is the archive's bytes: control bytes in it must not reach
        // the terminal as they are.
        std::printf("0x%02x %10u %10u  %s\n", e.flags, e.storedSize, e.unpackedSize, printableText(e.name).c_str());
    }
    return 0;
}

// A name from the archive is untrusted: it must stay inside the target folder.
// A drive ("D:\x") becomes its folder ("D/x"); any other colon is refused.
bool safeRelativePath(const std::string& name, fs::path& out)
{
    const std::string host = hostPathOfEntry(name);
    if (host.empty() || host.front() == '/' || host.find(':') != std::string::npos)
        return false;
    fs::path path(host);
    for (const fs::path& part : path) {
        if (part == ".." || part == "." || part.empty())
            return false;
    }
    out = path;
    return true;
}

// A name as the archive reader compares it: ASCII case folded, "/" as "\\".
std::string foldedName(std::string name)
{
    for (char& c : name)
        c = c == '/' ? '\\' : char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return name;
}

// One entry to write: its name in the archive and its path below the
// target folder.
struct Extraction {
    std::string name;
    fs::path relative;
};

std::string errorText()
{
    return std::strerror(errno);
}

// Opens the folder `relative` below the open folder `base`, making what is
// missing, one component at a time and never through a symbolic link: a
// link standing in the target folder could lead anywhere. -1 with `why`
// otherwise.
int openFolderBelow(int base, const fs::path& relative, std::string& why)
{
    int fd = ::dup(base);
    fs::path walked;
    for (const fs::path& part : relative) {
        const std::string name = part.string();
        walked /= part;
        if (::mkdirat(fd, name.c_str(), 0777) != 0 && errno != EEXIST) {
            why = "cannot make the folder " + printableText(walked.string()) + ": " + errorText();
            ::close(fd);
            return -1;
        }
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st{};
            const bool link = ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
            why = printableText(walked.string()) + (link ? " is a symbolic link" : " is not a folder");
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        count -= size_t(put);
    }
    return true;
}

// Writes what `reader` holds as the file `leaf` of the open folder `folder`:
// into a fresh file under a name of its own, then renamed over the leaf, so
// that whatever stood there (a symbolic link, a second name of a file
// elsewhere) is replaced, never written through.
bool writeBelow(int folder, const std::string& leaf, Stream& reader, std::vector<uint8_t>& chunk, std::string& why)
{
    static std::atomic<unsigned> serial{0};
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = ".sarc-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)) + ".part";
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        why = errorText();
        return false;
    }
    bool written = true;
    for (uint32_t got; written && (got = reader.read(chunk.data(), uint32_t(chunk.size()))) > 0;)
        written = writeAll(fd, chunk.data(), got);
    if (!written)
        why = errorText();
    if (::close(fd) != 0 && written) {
        why = errorText();
        written = false;
    }
    if (written && ::renameat(folder, temporary.c_str(), folder, leaf.c_str()) != 0) {
        why = errorText();
        written = false;
    }
    if (!written)
        ::unlinkat(folder, temporary.c_str(), 0);
    return written;
}

// Writes the entries it takes from `next` through its own clone of the
// archive, so several run side by side; each clone decodes with buffers of
// its own thread. False entries are counted in `failures`.
void extractSome(const ArchiveFile& archive, int target, const std::vector<Extraction>& jobs,
                 std::atomic<size_t>& next, std::atomic<int>& failures, std::mutex& console)
{
    const std::unique_ptr<Stream> clone = archive.clone();
    Stream& reader = *clone;
    // Through one buffer kept for every entry: a fresh buffer the size of a
    // large entry costs more in page faults than the copy itself.
    std::vector<uint8_t> chunk(1u << 20);
    for (size_t i; (i = next.fetch_add(1)) < jobs.size();) {
        const Extraction& job = jobs[i];
        if (!reader.openRead(job.name.c_str())) {
            // The report switch's text may already be another thread's.
            const std::lock_guard<std::mutex> hold(console);
            std::fprintf(stderr, "sarc: cannot read %s from the archive\n", printableText(job.name).c_str());
            ++failures;
            continue;
        }
        std::string why;
        const int folder = openFolderBelow(target, job.relative.parent_path(), why);
        const bool written =
            folder >= 0 && writeBelow(folder, job.relative.filename().string(), reader, chunk, why);
        if (folder >= 0)
            ::close(folder);
        reader.close();
        if (!written) {
            const std::lock_guard<std::mutex> hold(console);
            std::fprintf(stderr, "sarc: cannot write %s: %s\n", printableText(job.relative.string()).c_str(),
                         why.c_str());
            ++failures;
        }
    }
}

int extract(const std::string& path, const fs::path& dir)
{
    ArchiveFile archive;
    if (!mountArchive(archive, path))
        return 1;
    const auto& entries = archive.entries();
    std::set<std::string> done;
    std::vector<Extraction> jobs;
    std::atomic<int> failures{0};
    for (int32_t i = entries.size - 1; i >= 0; --i) {
        const ArchiveEntry& e = entries.data[i];
        if ((e.flags & ArchiveFile::kUnknownFlags) || !done.insert(foldedName(e.name)).second)
            continue; // unreadable, or overridden by a later entry of the same name
        fs::path relative;
        if (!safeRelativePath(e.name, relative)) {
            std::fprintf(stderr, "sarc: skipping unsafe name %s\n", printableText(e.name).c_str());
            ++failures;
            continue;
        }
        // A file name with control characters is a trap for whoever lists
        // the folder later; no game file has one.
        if (hasControlBytes(e.name)) {
            std::fprintf(stderr, "sarc: skipping %s: its name holds control characters\n",
                         printableText(e.name).c_str());
            ++failures;
            continue;
        }
        // "D\\x" would come out as the folder D, which packs as the drive.
        const std::string again = entryOfHostPath(relative.generic_string());
        if (foldedName(again) != foldedName(e.name)) {
            std::fprintf(stderr, "sarc: skipping %s: its file would pack back as %s\n", printableText(e.name).c_str(),
                         printableText(again).c_str());
            ++failures;
            continue;
        }
        jobs.push_back(Extraction{e.name, relative});
    }
    // The target folder as given (a link the user names is the user's
    // choice); below it, nothing is written through a link.
    std::error_code ec;
    fs::create_directories(dir, ec);
    const int target = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target < 0) {
        std::fprintf(stderr, "sarc: cannot open the folder %s: %s\n", dir.string().c_str(), errorText().c_str());
        return 1;
    }
    // Entries are decoded on up to four threads at once.
    const size_t threads = std::min<size_t>(jobs.size(), std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    std::atomic<size_t> next{0};
    std::mutex console;
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(extractSome, std::cref(archive), target, std::cref(jobs), std::ref(next),
                                 std::ref(failures), std::ref(console));
        } catch (const std::system_error&) {
            break; // the threads there are take the rest
        }
    }
    extractSome(archive, target, jobs, next, failures, console);
    for (std::thread& helper : helpers)
        helper.join();
    ::close(target);
    return failures.load() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    if (command == "pack") {
        int version = 0;
        std::vector<std::string> args;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--version") == 0) {
                if (i + 1 >= argc || (std::strcmp(argv[i + 1], "0") != 0 && std::strcmp(argv[i + 1], "1") != 0)) {
                    std::fprintf(stderr, "sarc: --version takes 0 or 1\n");
                    return 2;
                }
                version = argv[++i][0] - '0';
            } else {
                args.push_back(argv[i]);
            }
        }
        if (args.size() != 2)
            return usage();
        return pack(args[0], args[1], version);
    }
    if (command == "list" && argc == 3)
        return list(argv[2]);
    if (command == "extract" && argc == 4)
        return extract(argv[2], argv[3]);
    return usage();
}
