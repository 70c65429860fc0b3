/*
 * Finds the per-user folder for the game's files and reads, replaces, backs up and tidies files in
 * it with POSIX calls. Reads sort the outcome into read, missing, unreadable or too large, and
 * fill an optional reason string. Writes go to a mkstemp file beside the target, are flushed, and
 * are then renamed over it. The same ".tmp-" naming lets playerFolderWritable probe for room and
 * removeStaleTemporaries recognise leftovers from interrupted saves.
 */
#include "platform/files/PlayerFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool nonEmpty(const char* value)
{
    return value && value[0];
}

bool absolute(const char* value)
{
    return value && value[0] == '/';
}

// mkstemp's six characters after the name and ".tmp-".
constexpr const char* kTemporarySuffix = ".tmp-XXXXXX";
constexpr size_t kTemporaryTail = 6;
// A save takes milliseconds; a temporary file this old belongs to no save
// that still runs (another copy of the game may be saving right now).
constexpr time_t kStaleSeconds = 60;

// The home folder from the user database, for a start without HOME.
std::string databaseHome()
{
    // Any failure, including a buffer too small for the entry, or a home folder that is not
    // absolute yields an empty string, which callers treat as no folder.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return absolute(found->pw_dir) ? found->pw_dir : std::string();
}

// mkdir -p: every missing component, owner-only like other per-user data.
bool makeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    // Each prefix that ends at a slash or at the end of the string is created in turn, starting
    // past the leading slash, so "/a/b" makes "/a" and then "/a/b". EEXIST is accepted at every
    // step, so the final stat checks that the result really is a folder.
    for (size_t pos = 1; pos <= folder.size(); ++pos) {
        if (pos != folder.size() && folder[pos] != '/')
            continue;
        std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool writeAll(int fd, const void* bytes, size_t count)
{
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        ssize_t done = write(fd, at, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return false;
        // A write that returns 0 would loop forever, so it fails with EIO instead.
        if (done == 0) {
            errno = EIO;
            return false;
        }
        at += done;
        count -= size_t(done);
    }
    return true;
}

const char* kindProblem(mode_t mode)
{
    return S_ISDIR(mode) ? "it is a folder" : "it is not a regular file";
}

// Returns false so callers can record the reason and fail in one return.
bool setWhy(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return false;
}

} // namespace

std::string playerFolder()
{
    // The order is VORLUND_HOME if set at all, even to a relative path, then an absolute
    // XDG_DATA_HOME, then an absolute HOME or the user database. An empty result means none of
    // them applied.
    if (const char* home = std::getenv("VORLUND_HOME"); nonEmpty(home))
        return home;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); absolute(data))
        return std::string(data) + "/vorlund";
    const char* home = std::getenv("HOME");
    const std::string base = absolute(home) ? std::string(home) : databaseHome();
    return base.empty() ? std::string() : base + "/.local/share/vorlund";
}

std::string playerFilePath(const char* name)
{
    const std::string folder = playerFolder();
    return folder.empty() ? std::string() : folder + "/" + name;
}

bool fileExists(const std::string& path)
{
    struct stat info {};
    // True for anything stat reaches, folders included; a dangling link counts as absent.
    return stat(path.c_str(), &info) == 0;
}

std::string fileProblem(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "it is missing" : std::strerror(errno);
    if (!S_ISREG(info.st_mode))
        return kindProblem(info.st_mode);
    // Opening and closing the file proves read permission; an empty result means no problem was
    // found.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::strerror(errno);
    close(fd);
    return {};
}

FileRead readFile(const std::string& path, std::string& bytes, size_t maxBytes, std::string* why)
{
    bytes.clear();
    auto fail = [why](FileRead result, const std::string& reason) {
        setWhy(why, reason);
        return result;
    };
    struct stat info {};
    // A path through something that is not a folder cannot hold the file.
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? fail(FileRead::Missing, "it is missing")
                                                   : fail(FileRead::Unreadable, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(FileRead::Unreadable, kindProblem(info.st_mode));
    // Without blocking, should a FIFO take the file's place in between.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? fail(FileRead::Missing, "it is missing")
                               : fail(FileRead::Unreadable, std::strerror(errno));
    FileRead result = FileRead::Read;
    std::string reason;
    // The descriptor is checked again because the path may have changed since stat; this fstat
    // decides, and its size is what gets read. A file one byte over maxBytes is TooLarge.
    if (fstat(fd, &info) != 0) {
        result = FileRead::Unreadable;
        reason = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        result = FileRead::Unreadable;
        reason = kindProblem(info.st_mode);
    } else if (uint64_t(info.st_size) > maxBytes) {
        result = FileRead::TooLarge;
        reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
    } else {
        bytes.resize(size_t(info.st_size));
        size_t have = 0;
        while (have < bytes.size()) {
            ssize_t got = read(fd, bytes.data() + have, bytes.size() - have);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result = FileRead::Unreadable;
                reason = std::strerror(errno);
                break;
            }
            // End of file before the measured size leaves have short, which the check below
            // reports.
            if (got == 0)
                break;
            have += size_t(got);
        }
        // A file that shrank while we read it is not the file we measured.
        if (result == FileRead::Read && have != bytes.size()) {
            result = FileRead::Unreadable;
            reason = "it changed while it was read";
        }
    }
    close(fd);
    if (result != FileRead::Read)
        bytes.clear();
    // Reached on success too, with an empty reason, so *why is cleared; on any failure bytes is
    // left empty.
    return fail(result, reason);
}

bool readWholeFile(const std::string& path, std::string& bytes, size_t maxBytes)
{
    // Drops the reason; any outcome other than Read gives false.
    return readFile(path, bytes, maxBytes) == FileRead::Read;
}

bool replaceFile(const std::string& path, const void* bytes, size_t count, std::string* why)
{
    if (path.empty())
        return setWhy(why, "no player folder could be found");
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!makeFolders(folder)) {
        struct stat info {};
        return setWhy(why, stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? "it is not a folder"
                                                                                       : std::strerror(errno));
    }
    // The temporary file sits in the target's folder, so rename replaces the target in one step on
    // the same filesystem; mkstemp overwrites the six X's in temp's own buffer.
    std::string temp = path + kTemporarySuffix;
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return setWhy(why, std::strerror(errno));
    // The fsync before rename keeps a crash from leaving the name on a file whose data never
    // reached disk. errno is saved at each failure because close and unlink may change it.
    bool ok = writeAll(fd, bytes, count) && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        // The temporary file is removed on any failure, and the target is left as it was.
        unlink(temp.c_str());
        return setWhy(why, std::strerror(error));
    }
    // The rename itself is durable only once the folder is flushed.
    if (int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

bool keepBackup(const std::string& path, std::string* kept, std::string* why)
{
    if (path.empty() || !fileExists(path))
        return setWhy(why, "it is missing");
    std::string copy = path + ".bak";
    // Picks the first free name among .bak, .bak.2 and on up to .bak.kKeptDamagedCopies; when all
    // are taken the loop stops at the last one, which the rename then replaces. With the constant
    // at 3 and all three present, .bak.3 is overwritten.
    for (int n = 2; n <= kKeptDamagedCopies && fileExists(copy); ++n)
        copy = path + ".bak." + std::to_string(n);
    // The file itself moves, so on success path no longer exists.
    if (rename(path.c_str(), copy.c_str()) != 0)
        return setWhy(why, std::strerror(errno));
    if (kept)
        *kept = copy;
    return true;
}

bool playerFolderWritable(std::string& why)
{
    const std::string folder = playerFolder();
    if (folder.empty()) {
        why = "no player folder could be found: neither VORLUND_HOME, XDG_DATA_HOME nor HOME names an absolute "
              "folder";
        return false;
    }
    if (!makeFolders(folder)) {
        struct stat info {};
        why = stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) ? "it is not a folder"
                                                                         : std::strerror(errno);
        return false;
    }
    // Named like the longest temporary file a save makes, so that a folder
    // whose path leaves no room for that name is found out here.
    std::string longest;
    // The longest name is chosen by length, and a tie keeps the first.
    for (const char* name : kPlayerFileNames)
        if (std::strlen(name) > longest.size())
            longest = name;
    std::string probe = folder + "/" + longest + kTemporarySuffix;
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    close(fd);
    // The probe file is removed at once; only creating it mattered.
    unlink(probe.c_str());
    return true;
}

int removeStaleTemporaries()
{
    const std::string folder = playerFolder();
    if (folder.empty())
        return 0;
    // A missing or unreadable folder removes nothing and returns 0.
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return 0;
    const time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        bool ours = false;
        // A name counts only if it is a player file's name followed by ".tmp-" and exactly six
        // more characters, the shape mkstemp gives, so "." and ".." never match.
        for (const char* file : kPlayerFileNames) {
            const std::string prefix = std::string(file) + ".tmp-";
            ours = ours || (name.size() == prefix.size() + kTemporaryTail && name.compare(0, prefix.size(), prefix) == 0);
        }
        if (!ours)
            continue;
        const std::string path = folder + "/" + name;
        struct stat info {};
        // Never through a link, never anything but a plain file.
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || now - info.st_mtime < kStaleSeconds)
            continue;
        // Only successful unlinks are counted; a failed one is skipped.
        removed += unlink(path.c_str()) == 0;
    }
    closedir(dir);
    return removed;
}
