/*
 * Turns XML game data into a parsed document and typed values. parseXmlText is the entry point. It
 * first measures element nesting on the raw text and refuses text that is too deep before the
 * document is touched. It then hands the parser a copy in which every invalid UTF-8 sequence has
 * been replaced. A parse failure becomes a single message that ends with a line and column.
 * readStreamText supplies the text. The query and conversion helpers accept a null element or null
 * text and report absence as false, an empty string or zero. They clamp integers to the int32
 * range.
 */
#include "game/app/XmlText.h"

#include "engine/core/io/Stream.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The deepest element nesting of the text, counted the way the parser walks
// it: comments, declarations and CDATA are skipped, quoted attribute values
// cannot close a tag. Stops counting once past limit.
bool nestingWithin(const std::string& text, int limit)
{
    // depth counts open elements, and a tag whose last non-blank character before '>' is '/' opens
    // and closes at once. So <a><b/></a> goes to 1, stays at 1, then returns to 0, while with a
    // limit of 2, <a><b><c> fails on the third opening.
    int depth = 0;
    size_t i = 0;
    const size_t n = text.size();
    // skipPast moves i just beyond the next occurrence of end, or to the end of the text when
    // there is none, so an unterminated comment ends the walk.
    auto skipPast = [&](const char* end) {
        size_t at = text.find(end, i);
        i = at == std::string::npos ? n : at + std::strlen(end);
    };
    while (i < n) {
        if (text[i] != '<') {
            ++i;
            continue;
        }
        // Comments and CDATA are tested before the general <! case because their bodies may hold
        // '>', where the generic skip would stop early.
        if (text.compare(i, 4, "<!--") == 0) {
            skipPast("-->");
            continue;
        }
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            skipPast("]]>");
            continue;
        }
        if (i + 1 < n && (text[i + 1] == '!' || text[i + 1] == '?')) {
            skipPast(">");
            continue;
        }
        const bool closing = i + 1 < n && text[i + 1] == '/';
        // Walk to the end of the tag, stepping over quoted values.
        char quote = 0;
        char last = 0;
        ++i;
        while (i < n) {
            char c = text[i++];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                --i; // an unterminated tag; the parser refuses it anyway
                break;
            }
            // Blanks are not recorded, so <a / > still counts as self-closing; the '>' itself is
            // never recorded because the loop leaves before this line.
            if (!std::isspace(static_cast<unsigned char>(c)))
                last = c;
        }
        if (closing)
            --depth;
        else if (last != '/' && ++depth > limit)
            return false;
    }
    return true;
}

} // namespace

// Copies the NUL-terminated text, keeping well-formed UTF-8 and putting kReplacement in place of
// each bad sequence; reading stops at the first NUL.
std::string validUtf8(const char* text)
{
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        int extra = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            out += char(c);
            ++p;
            continue;
        }
        // Lead bytes C0 and C1 could only start overlong two-byte forms, so they fall to the else
        // branch together with stray continuation bytes and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out += kReplacement;
            ++p;
            continue;
        }
        int have = 0;
        // A NUL fails the continuation test, so the lookahead never passes the terminator.
        while (have < extra && (p[1 + have] & 0xC0) == 0x80) {
            cp = (cp << 6) | (p[1 + have] & 0x3F);
            ++have;
        }
        // Example: ED A0 80 builds 0xD, then 0x360, then 0xD800, a surrogate, so the three bytes
        // become one replacement; E0 80 80 builds 0, below 0x800, and counts as overlong.
        const bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
        const bool outside = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
        if (have < extra || overlong || outside) {
            out += kReplacement;
            // A lead with too few continuations is replaced together with the continuations it did
            // have, and the next byte is read afresh: E2 82 41 gives one replacement, then 'A'.
            p += 1 + have;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), size_t(1 + extra));
        p += 1 + extra;
    }
    return out;
}

// Reads the whole named file through a clone of files into text. A file over 16 MiB (16,777,216
// bytes) is refused with text untouched. A short read returns false with text already resized to
// the full length. Once the open succeeds, the clone is closed on every path.
bool readStreamText(Stream& files, const char* name, std::string& text)
{
    constexpr uint32_t kMaxFileBytes = 16u << 20;
    std::unique_ptr<Stream> file = files.clone();
    if (!file->openRead(name))
        return false;
    const uint32_t length = file->length;
    bool ok = length <= kMaxFileBytes;
    if (ok) {
        text.resize(length);
        ok = file->read(text.data(), length) == length;
    }
    file->close();
    return ok;
}

bool parseXmlText(TiXmlDocument& doc, const std::string& text, std::string* error)
{
    // The depth check runs on the raw text before doc.Clear, so a too-deep file leaves doc as it
    // was; the parser then sees the repaired copy, which ends at the text's first NUL.
    if (!nestingWithin(text, kMaxXmlNesting)) {
        if (error)
            *error = "elements nest deeper than " + std::to_string(kMaxXmlNesting) + " levels";
        return false;
    }
    doc.Clear();
    doc.Parse(validUtf8(text.c_str()).c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (doc.Error()) {
        if (error) {
            *error = doc.ErrorDesc();
            // A trailing period in the parser's message is dropped so the position can follow in
            // the same sentence.
            if (!error->empty() && error->back() == '.')
                error->pop_back();
            if (doc.ErrorRow() > 0) {
                *error += " at line " + std::to_string(doc.ErrorRow()) + ", column " + std::to_string(doc.ErrorCol());
            } else {
                // The parser gives no place when it runs out of text: the
                // file is cut off, so its end is where it goes wrong.
                int line = 1;
                int column = 1;
                for (const char c : text) {
                    if (c == '\n') {
                        ++line;
                        column = 1;
                    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                        ++column;
                    }
                }
                *error += " at line " + std::to_string(line) + ", column " + std::to_string(column) +
                          ", where the text ends";
            }
        }
        return false;
    }
    return true;
}

const char* childText(const TiXmlElement* parent, const char* name)
{
    const TiXmlElement* element = parent ? parent->FirstChildElement(name) : nullptr;
    return element ? element->GetText() : nullptr;
}

// Returns false, with value unchanged, for a null element, a missing attribute or one with no
// leading number. Trailing text is ignored, so "12px" reads 12, and out-of-range numbers clamp:
// "3000000000" gives INT32_MAX.
bool queryInt(const TiXmlElement* element, const char* name, int32_t& value)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return false;
    char* end = nullptr;
    long long read = std::strtoll(text, &end, 10);
    if (end == text)
        return false;
    value = read > INT32_MAX ? INT32_MAX : read < INT32_MIN ? INT32_MIN : int32_t(read);
    return true;
}

// Like queryInt but without clamping: whatever strtod yields, including infinity for "inf" or
// "1e999" and NaN for "nan", reaches value.
bool queryDouble(const TiXmlElement* element, const char* name, double& value)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    if (!text)
        return false;
    char* end = nullptr;
    double read = std::strtod(text, &end);
    if (end == text)
        return false;
    value = read;
    return true;
}

// Gives an empty string for a null element or a missing attribute, so absence and an empty value
// look alike.
std::string attributeText(const TiXmlElement* element, const char* name)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    return text ? text : "";
}

// Null, or text with no number, gives 0; values beyond the int32 range clamp to its ends, as in
// queryInt.
int32_t textToInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return int32_t(value);
}

double textToDouble(const char* text)
{
    // Null, or text with no number, gives 0.0.
    return text ? std::strtod(text, nullptr) : 0.0;
}

// Infinities and any finite value beyond float range clamp to plus or minus FLT_MAX (1e300 gives
// FLT_MAX); NaN fails both tests and passes through.
float toFloat(double value)
{
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    return float(value);
}
