/*
 * Reads host files into memory under a size limit and turns text into a form a terminal prints as
 * is. readStart stats the path and opens it through Descriptor, so every early return closes it.
 * It then checks kind and size again on the open descriptor and reads the first bytes with
 * readExactly for the caller's check; only readHostFile goes on to read the rest, while
 * checkHostFile runs the same steps and drops the bytes. Each failure leaves a phrase in `why`,
 * and hasControlBytes and printableText share utf8Length, so both treat the same byte runs as
 * whole characters.
 */
#include "tools/lib/HostFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ENOENT and ENOTDIR both mean some part of the path is missing, so they share one message; any
// other errno keeps the system's own text.
std::string openProblem(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case ELOOP: return "is a loop of symbolic links";
    default: return std::string("cannot be read: ") + std::strerror(error);
    }
}

// Empty means a regular file; otherwise the words that follow the path, with character and block
// devices given one phrase.
std::string kindProblem(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return {};
    if (S_ISDIR(st.st_mode))
        return "is a directory";
    if (S_ISFIFO(st.st_mode))
        return "is a FIFO, not a regular file";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return "is a device, not a regular file";
    if (S_ISSOCK(st.st_mode))
        return "is a socket, not a regular file";
    return "is not a regular file";
}

std::string sizeProblem(const struct stat& st, uint64_t maxBytes)
{
    // A negative st_size counts as 0 before the unsigned compare; maxBytes 100 and st_size 150
    // give "is too large: 150 bytes, at most 100 are read".
    const uint64_t size = st.st_size > 0 ? uint64_t(st.st_size) : 0;
    if (size <= maxBytes)
        return {};
    return "is too large: " + std::to_string(size) + " bytes, at most " + std::to_string(maxBytes) + " are read";
}

// Reads `count` bytes into `out`; false with the reason on an error or an
// early end.
bool readExactly(int fd, uint8_t* out, size_t count, std::string& why)
{
    while (count > 0) {
        // A read may return fewer bytes than asked, so the loop advances `out` and shrinks `count`
        // until all arrive; an interrupted read (EINTR) is simply retried.
        const ssize_t got = ::read(fd, out, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        // End of file before `count` bytes means the file shrank after fstat gave its size.
        if (got == 0) {
            why = "got shorter while it was read";
            return false;
        }
        out += got;
        count -= size_t(got);
    }
    return true;
}

// Owns one descriptor and closes it when it goes out of scope, so each early return in readStart
// closes the file; a negative value from a failed open is never closed, and copying is removed so
// no descriptor is closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

namespace {

// Opens and checks the file at `path`, reads its first `startBytes` into
// `bytes` and checks them; with `whole`, reads the rest too.
bool readStart(const std::string& path, std::vector<uint8_t>& bytes, std::string& why, uint64_t maxBytes,
               size_t startBytes, const HostFileStartCheck& check, bool whole)
{
    // Cleared first so a failure before any read leaves it empty rather than holding an earlier
    // file's bytes.
    bytes.clear();
    // The kind is asked before opening, so that no device is ever opened, and
    // again of what was opened, which is what is read. A FIFO opened without
    // O_NONBLOCK would wait for a writer for ever.
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        why = openProblem(errno);
        return false;
    }
    if (!(why = kindProblem(st)).empty())
        return false;
    // O_CLOEXEC keeps the descriptor out of child processes, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        why = openProblem(errno);
        return false;
    }
    if (::fstat(fd.get(), &st) != 0) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    // The path may have been swapped between stat and open, so kind and size are judged again on
    // what the descriptor holds, and the size used below comes from this fstat.
    if (!(why = kindProblem(st)).empty() || !(why = sizeProblem(st, maxBytes)).empty())
        return false;
    const size_t size = size_t(st.st_size);
    // The start is capped at the file's length: a 10-byte file with startBytes 64 reads 10 bytes,
    // and the check sees all 10.
    const size_t start = startBytes < size ? startBytes : size;
    bytes.resize(start);
    if (!readExactly(fd.get(), bytes.data(), start, why))
        return false;
    // An empty check is skipped; a failing check returns before the rest is read, so a file of the
    // wrong kind costs only its start.
    if (check && !check(bytes, why))
        return false;
    if (!whole)
        return true;
    // Grows the buffer while keeping the start already read, then reads only the remaining size -
    // start bytes after it.
    bytes.resize(size);
    return readExactly(fd.get(), bytes.data() + start, size - start, why);
}

} // namespace

bool readHostFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& why, uint64_t maxBytes,
                  size_t startBytes, const HostFileStartCheck& check)
{
    return readStart(path, bytes, why, maxBytes, startBytes, check, true);
}

bool checkHostFile(const std::string& path, std::string& why, uint64_t maxBytes, size_t startBytes,
                   const HostFileStartCheck& check)
{
    std::vector<uint8_t> start;
    return readStart(path, start, why, maxBytes, startBytes, check, false);
}

namespace {

// The length of the valid UTF-8 character at `at` that is not a C1
// control, or 0.
size_t utf8Length(const std::string& text, size_t at)
{
    // The lead byte decides the length and its payload bits: C2..DF two bytes, E0..EF three,
    // F0..F4 four; C0, C1, F5..FF and lone continuation bytes give 0.
    const unsigned char c = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as invalid.
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const unsigned char d = static_cast<unsigned char>(text[at + i]);
        if ((d & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (d & 0x3F);
    }
    // Rejects overlong forms by the least code point each length may hold, values past U+10FFFF,
    // UTF-16 surrogates and, through code < 0xA0, the two-byte C1 controls; E0 80 80 decodes to 0,
    // below 0x800, so it gives 0.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code < 0xA0)
        return 0;
    return length;
}

} // namespace

bool hasControlBytes(const std::string& text)
{
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // U+0080..U+009F in UTF-8: a terminal reads C2 9B as the escape
        // that starts a command, just as it reads 1B 5B.
        if (c == 0xC2 && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F)
                return true;
        }
        // A valid multi-byte character is skipped whole, so its continuation bytes in 0x80..0x9F,
        // as in E2 80 99, are not taken for controls.
        if (const size_t n = utf8Length(text, i)) {
            i += n;
            continue;
        }
        // The same controls as single bytes, for a terminal that reads
        // eight-bit characters.
        if (c <= 0x9F)
            return true;
        // A stray byte A0..FF that starts no valid character is passed over one byte at a time.
        ++i;
    }
    return false;
}

std::string printableText(const std::string& text)
{
    bool plain = true;
    // The first pass only asks whether every byte is printable ASCII or part of a valid character;
    // such text comes back unchanged, without quotes.
    for (size_t i = 0; i < text.size() && plain;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            ++i;
        } else if (const size_t n = utf8Length(text, i)) {
            i += n;
        } else {
            plain = false;
        }
    }
    if (plain)
        return text;
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Quote and backslash are escaped only in the quoted form, so a quote inside the text
        // cannot end it early.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++i;
        } else if (const size_t n = utf8Length(text, i)) {
            out.append(text, i, n);
            i += n;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
            out += hex;
            ++i;
        }
    }
    return out + "\"";
}
