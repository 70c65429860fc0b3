/*
 * Inspects and builds LWO2 object files. lwo2Dump runs a Dumper over a whole file: dumpFile walks
 * the FORM's top-level chunks and hands each to dumpChunk on a Cursor bounded to that chunk, and
 * envelope, clip and surface data go on through dumpSubChunks and dumpSubChunk. The Dumper keeps
 * the current layer's point and polygon counts and the tags seen so far, so later chunks are
 * checked against earlier ones. lwo2LooksLikeObject checks only the twelve-byte header, and
 * lwo2Build parses a line-based text description and hands it to Lwo2Writer in a fixed order.
 */
#include "tools/lib/Lwo2Tools.h"

#include "tools/lib/Lwo2Writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// A bounded big-endian cursor for the dump. A read past the end gives zero
// and marks the cursor short.
struct Cursor {
    const uint8_t* data;
    // One past the last byte this cursor may read; a chunk's cursor ends at that chunk's size, so
    // reads never cross into the next chunk.
    size_t end;
    size_t pos;
    // Set by any read or skip that wanted bytes past `end`; dumpChunk turns it into a note about a
    // cut-off value.
    bool isShort = false;

    size_t left() const { return pos < end ? end - pos : 0; }
    // Reads `bytes` bytes big-endian, and each missing byte shifts in a zero: reading 4 bytes with
    // only AB CD left gives 0xABCD0000.
    uint32_t u(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            if (pos < end) {
                v = v << 8 | data[pos++];
            } else {
                v <<= 8;
                isShort = true;
            }
        }
        return v;
    }
    // Consumes up to four bytes and returns exactly four characters, with '?' for a byte outside
    // printable ASCII or past the end, so ids print as plain ASCII.
    std::string id()
    {
        std::string text;
        for (int i = 0; i < 4; ++i) {
            if (pos >= end)
                isShort = true;
            const char c = pos < end ? char(data[pos++]) : '?';
            text += (c >= 32 && c < 127) ? c : '?';
        }
        return text;
    }
    float f()
    {
        const uint32_t bits = u(4);
        float v;
        // Reinterprets the four big-endian bytes as a float without breaking aliasing rules.
        std::memcpy(&v, &bits, 4);
        return v;
    }
    // Reads a zero-terminated string, then skips the terminator and one pad byte when needed, so
    // text and terminator take an even count: "ab" uses 3 bytes plus a pad, 4 in all, and "abc"
    // uses exactly 4.
    std::string s0()
    {
        std::string text;
        while (pos < end && data[pos] != 0)
            text += char(data[pos++]);
        if (pos >= end)
            isShort = true; // no terminator before the end
        pos += 1 + ((text.size() + 1) & 1);
        if (pos > end)
            pos = end;
        return text;
    }
    // A variable-length index: two bytes, or, when the first byte is 0xFF, four bytes whose low 24
    // bits are the index; FF 01 23 45 gives 0x012345.
    uint32_t vx()
    {
        const uint32_t w = u(2);
        return (w >> 8) == 0xFF ? ((w & 0xFF) << 16 | u(2)) : w;
    }
    // Moves at most to `end`, marking the cursor short when fewer than `count` bytes remain.
    void skip(size_t count)
    {
        if (count > left())
            isShort = true;
        pos = count < left() ? pos + count : end;
    }
};

// Always wraps the text in double quotes and writes every byte outside 0x20..0x7E as \xNN, for
// names read straight from the file.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (uint8_t(c) < 32 || uint8_t(c) >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(uint8_t(c)));
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Appends one tree line, indented two spaces per level of depth.
void line(std::string& out, int depth, const std::string& text)
{
    out.append(size_t(depth) * 2, ' ');
    out += text;
    out += '\n';
}

// The number of floats each VMAP or VMAD entry carries: fixed for the types listed, otherwise the
// dimension stored in the chunk.
uint32_t valuesPerEntry(const std::string& type, uint32_t dimension)
{
    if (type == "TXUV")
        return 2;
    if (type == "RGB " || type == "MORF" || type == "max ")
        return 3;
    if (type == "RGBA")
        return 4;
    if (type == "WGHT")
        return 1;
    return dimension;
}

// The walk over one file: the tree as text, and every place where the file
// is cut short or contradicts itself, each noted in the tree and listed.
class Dumper {
public:
    std::string out;
    // The same problems as the notes in `out`, without indentation or parentheses, for callers
    // that count or list them.
    std::vector<std::string> damage;

    void dumpFile(const std::vector<uint8_t>& bytes);

private:
    // Writes a problem into the tree in parentheses and also into `damage`.
    void note(int depth, const std::string& text)
    {
        line(out, depth, "(" + text + ")");
        damage.push_back(text);
    }
    void dumpChunk(const std::string& id, Cursor c, size_t at, uint32_t size);
    void dumpSubChunks(Cursor c, int depth);
    void dumpSubChunk(const std::string& id, Cursor c, int depth, uint32_t size);

    // What the chunks so far said of the layer being read.
    bool m_haveLayer = false;
    // Set to zero by each LAYR and then by that layer's PNTS and FACE POLS, so indexes are checked
    // only against the layer they belong to.
    uint64_t m_points = 0;
    uint64_t m_faces = 0;
    // Collects names from every TAGS chunk and each back sub-chunk across the whole file; it is
    // not reset per layer.
    std::vector<std::string> m_tags;
};

// Walks sub-chunks, each a four-byte id and a two-byte size, until its cursor is used up; the
// cursor is a copy, so the caller's position never moves.
void Dumper::dumpSubChunks(Cursor c, int depth)
{
    while (c.left() > 0) {
        // Fewer than six bytes cannot hold another sub-chunk header.
        if (c.left() < 6) {
            note(depth, std::to_string(c.left()) + " stray bytes after the last sub-chunk");
            return;
        }
        const std::string id = c.id();
        const uint32_t size = c.u(2);
        // A size that runs past the parent stops the walk, since nothing after it can be located.
        if (size > c.left()) {
            const std::string text = id + " " + std::to_string(size) + ": runs past its parent by " +
                                     std::to_string(size - c.left()) + " bytes";
            line(out, depth, text);
            damage.push_back(text);
            return;
        }
        // The sub-chunk gets its own cursor ending at its size, and the walk then steps by that
        // size plus a pad byte for odd sizes, however much the reader consumed; a 5-byte sub-chunk
        // advances 6.
        Cursor inner{c.data, c.pos + size, c.pos};
        dumpSubChunk(id, inner, depth, size);
        c.pos += size + (size & 1);
        if (c.pos > c.end)
            c.pos = c.end;
    }
}

// What a sub-chunk's data says, and its own sub-chunks. Exporters write only
// the values they set, so a sub-chunk may hold fewer than its type carries.
void Dumper::dumpSubChunk(const std::string& id, Cursor c, int depth, uint32_t size)
{
    std::string head = id + " " + std::to_string(size);
    // These hold only sub-chunks, so they nest at once.
    if (id == "BLOK" || id == "TMAP") {
        line(out, depth, head);
        dumpSubChunks(c, depth + 1);
        return;
    }
    // These start with a zero-terminated ordinal string before their sub-chunks.
    if (id == "IMAP" || id == "PROC" || id == "GRAD" || id == "vcol") {
        line(out, depth, head + ": ordinal " + quoted(c.s0()));
        dumpSubChunks(c, depth + 1);
        return;
    }
    if (id == "CHAN") {
        head += ": " + c.id();
    } else if (id == "STIL" || id == "VMAP" || id == "NAME" || id == "back" || id == "PNAM" || id == "INAM") {
        const std::string name = c.s0();
        head += ": " + quoted(name);
        // A back surface joins the file's tags, and a SURF of its own may
        // follow.
        if (id == "back")
            m_tags.push_back(name);
    } else if (id == "ISEQ") {
        // Only the digit count and the first and last frames are shown; the fields between are
        // read and passed over.
        const uint32_t digits = c.u(1);
        c.u(1);
        c.u(2);
        c.u(2);
        const uint32_t first = c.u(2), last = c.u(2);
        const std::string prefix = c.s0();
        head += ": " + quoted(prefix) + " frames " + std::to_string(first) + ".." + std::to_string(last) + ", " +
                std::to_string(digits) + " digits, suffix " + quoted(c.s0());
    } else if (id == "XREF") {
        const uint32_t index = c.u(4);
        head += ": clip " + std::to_string(index) + " as " + quoted(c.s0());
    } else if (id == "SPAN") {
        head += ": " + c.id();
    } else if (id == "KEY ") {
        char text[64];
        // The time is read into its own variable because the order in which snprintf's arguments
        // are evaluated is unspecified, and reading both inside the call could swap time and
        // value.
        const float t = c.f();
        std::snprintf(text, sizeof text, ": time %g value %g", t, c.f());
        head += text;
    } else if (id == "FKEY") {
        // Counted from the size at 20 bytes a key; the keys themselves are not read.
        head += ": " + std::to_string(size / 20) + " keys";
    } else if (id == "COLR" || id == "DIFF" || id == "LUMI" || id == "SPEC" || id == "GLOS" || id == "REFL" ||
               id == "TRAN" || id == "SMAN") {
        char text[64];
        const float v = c.f();
        std::snprintf(text, sizeof text, ": %g", v);
        head += text;
    } else if (id == "SIDE" || id == "PROJ" || id == "AXIS" || id == "IMAG" || id == "ENAB") {
        head += ": " + std::to_string(c.u(2));
    }
    line(out, depth, head);
}

void Dumper::dumpChunk(const std::string& id, Cursor c, size_t at, uint32_t size)
{
    // Every note names the chunk by its offset in the file, since a file may hold many chunks with
    // one id.
    const std::string where = id + " at " + std::to_string(at);
    std::string head = id + " " + std::to_string(size);
    // These chunks describe geometry and so belong to a layer; one met before any LAYR is noted at
    // the end.
    const bool needsLayer = id == "PNTS" || id == "POLS" || id == "PTAG" || id == "VMAP" || id == "VMAD";
    if (id == "TAGS") {
        std::vector<std::string> tags;
        // TAGS is a run of padded strings that fills the chunk.
        while (c.left() > 0)
            tags.push_back(c.s0());
        head += ": " + std::to_string(tags.size()) + " tags";
        for (const std::string& tag : tags)
            head += " " + quoted(tag);
        m_tags.insert(m_tags.end(), tags.begin(), tags.end());
        line(out, 1, head);
    } else if (id == "LAYR") {
        const uint32_t number = c.u(2);
        c.u(2);
        char pivot[96];
        const float x = c.f(), y = c.f(), z = c.f();
        std::snprintf(pivot, sizeof pivot, " pivot (%g, %g, %g)", x, y, z);
        const std::string name = c.s0();
        head += ": layer " + std::to_string(number) + " " + quoted(name) + pivot;
        // The parent is optional and is read only when two bytes remain after the name.
        if (c.left() >= 2)
            head += " parent " + std::to_string(c.u(2));
        line(out, 1, head);
        // A new layer starts its own index ranges, so the point and face counts go back to zero.
        m_haveLayer = true;
        m_points = 0;
        m_faces = 0;
    } else if (id == "PNTS") {
        // Each point is three floats, 12 bytes; a 30-byte PNTS holds 2 points and 6 bytes beyond
        // them.
        line(out, 1, head + ": " + std::to_string(size / 12) + " points");
        m_points = size / 12;
        if (size % 12)
            note(2, where + " holds " + std::to_string(size % 12) + " bytes beyond its last whole point");
    } else if (id == "POLS") {
        const std::string type = c.id();
        uint64_t count = 0, corners = 0, empty = 0, missing = 0;
        while (c.left() > 0 && !c.isShort) {
            // Only the low ten bits are the corner count, so a polygon lists at most 1023 corners,
            // each a variable-length point index.
            const uint32_t n = c.u(2) & 0x3FF;
            bool outside = false;
            for (uint32_t i = 0; i < n; ++i)
                outside = c.vx() >= m_points || outside;
            ++count;
            corners += n;
            empty += n == 0;
            missing += outside;
        }
        line(out, 1, head + ": " + type + ", " + std::to_string(count) + " polygons, " + std::to_string(corners) +
                         " corners");
        if (c.isShort)
            note(2, where + ": its last polygon runs past the chunk");
        // Only FACE polygons set the layer's polygon count and get checked; other polygon types
        // are counted and shown.
        if (type == "FACE") {
            m_faces = count;
            if (empty)
                note(2, where + ": " + std::to_string(empty) + " polygons with no corners");
            if (missing)
                note(2, where + ": " + std::to_string(missing) + " polygons naming points the layer lacks");
        }
        // Cleared after its own note so the general "ends inside a value" note below is not added
        // as well.
        c.isShort = false;
    } else if (id == "PTAG") {
        const std::string type = c.id();
        uint64_t count = 0, missing = 0;
        // An entry is at least a two-byte index and a two-byte tag, so fewer than 4 bytes left
        // means a cut entry; a four-byte index near the end sets isShort instead.
        while (c.left() >= 4) {
            missing += c.vx() >= m_faces;
            c.u(2);
            ++count;
        }
        line(out, 1, head + ": " + type + ", " + std::to_string(count) + " entries");
        if (c.left() > 0 || c.isShort)
            note(2, where + ": its last entry is cut off");
        // Only SURF entries are checked against the layer's polygon count.
        if (type == "SURF" && missing)
            note(2, where + ": " + std::to_string(missing) + " entries naming polygons the layer lacks");
        c.isShort = false;
    } else if (id == "VMAP" || id == "VMAD") {
        const std::string type = c.id();
        const uint32_t dimension = c.u(2);
        const std::string name = c.s0();
        // Entries carry no length of their own, so the float count per entry, from the type or the
        // stored dimension, sets how far to skip; a TXUV entry is one index and 8 bytes of values.
        const uint32_t values = valuesPerEntry(type, dimension);
        uint64_t count = 0, missing = 0;
        while (c.left() > 0 && !c.isShort) {
            missing += c.vx() >= m_points;
            // A VMAD entry names a polygon as well as a point.
            if (id == "VMAD")
                missing += c.vx() >= m_faces;
            c.skip(4 * size_t(values));
            ++count;
        }
        line(out, 1, head + ": " + type + " " + quoted(name) + ", dimension " + std::to_string(dimension) + ", " +
                         std::to_string(count) + " entries");
        if (c.isShort)
            note(2, where + ": its last entry runs past the chunk");
        if (missing)
            note(2, where + ": " + std::to_string(missing) + " entries naming points or polygons the layer lacks");
        c.isShort = false;
    } else if (id == "ENVL") {
        line(out, 1, head + ": envelope " + std::to_string(c.u(2)));
        dumpSubChunks(c, 2);
    } else if (id == "CLIP") {
        line(out, 1, head + ": clip " + std::to_string(c.u(4)));
        dumpSubChunks(c, 2);
    } else if (id == "SURF") {
        const std::string name = c.s0();
        line(out, 1, head + ": surface " + quoted(name) + " source " + quoted(c.s0()));
        bool tagged = false;
        // The surface name must match a TAGS or back name seen earlier in the file; one that does
        // not is noted.
        for (const std::string& tag : m_tags)
            tagged = tagged || tag == name;
        if (!tagged)
            note(2, where + ": surface " + quoted(name) + " is not among the tags before it");
        dumpSubChunks(c, 2);
    } else {
        line(out, 1, head);
    }
    // Catches any read past this chunk in the branches that do not clear the flag themselves.
    if (c.isShort)
        note(2, where + " ends inside a value");
    if (needsLayer && !m_haveLayer)
        note(2, where + " comes before any LAYR");
}

void Dumper::dumpFile(const std::vector<uint8_t>& bytes)
{
    // Twelve bytes are the FORM id, its length and the form type.
    if (bytes.size() < 12) {
        line(out, 0, "not an IFF file: " + std::to_string(bytes.size()) + " bytes");
        damage.push_back("not an IFF file: " + std::to_string(bytes.size()) + " bytes");
        return;
    }
    Cursor c{bytes.data(), bytes.size(), 0};
    const std::string form = c.id();
    const uint32_t length = c.u(4);
    const std::string type = c.id();
    line(out, 0, form + " " + std::to_string(length) + " " + type + " (" + std::to_string(bytes.size()) + " bytes)");
    if (form != "FORM")
        note(1, "the file starts with " + quoted(form) + ", not FORM");
    // The walk ends where the FORM does, or where the file does when that
    // comes first, as the engine reads it.
    const uint64_t formEnd = uint64_t(8) + length;
    if (formEnd != bytes.size()) {
        note(1, "the FORM holds " + std::to_string(length) + " bytes, the file " + std::to_string(bytes.size() - 8) +
                    " after the FORM header");
        // Only a FORM shorter than the file moves the end, and never below the 12 header bytes
        // already read: with length 0 the end stays at 12 and no chunk is walked. A FORM longer
        // than the file leaves the end at the file's.
        if (formEnd < bytes.size())
            c.end = size_t(formEnd < 12 ? 12 : formEnd);
    }
    while (c.left() > 0) {
        // A chunk header is a four-byte id and a four-byte size.
        if (c.left() < 8) {
            note(1, std::to_string(c.left()) + " bytes of a cut-off chunk header");
            break;
        }
        const size_t at = c.pos;
        const std::string id = c.id();
        const uint32_t size = c.u(4);
        if (size > c.left()) {
            const std::string text = id + " " + std::to_string(size) + " at " + std::to_string(at) + ": truncated, " +
                                     std::to_string(c.left()) + " bytes left";
            line(out, 1, text);
            damage.push_back(text);
            break;
        }
        // Each chunk gets a cursor bounded to its size, and the walk steps by that size, padded to
        // even, however much dumpChunk read.
        dumpChunk(id, Cursor{c.data, c.pos + size, c.pos}, at, size);
        c.pos += size + (size & 1);
        if (c.pos > c.end)
            c.pos = c.end;
    }
}

} // namespace

// Looks only at the twelve-byte header; the messages quote the raw bytes rather than Cursor::id's
// text, so an unprintable byte shows as \xNN instead of '?'.
bool lwo2LooksLikeObject(const std::vector<uint8_t>& bytes, std::string& why)
{
    if (bytes.size() < 12) {
        why = "not an LWO2 object: only " + std::to_string(bytes.size()) + " bytes";
        return false;
    }
    Cursor c{bytes.data(), bytes.size(), 0};
    const std::string form = c.id();
    c.u(4);
    const std::string type = c.id();
    if (form != "FORM") {
        why = "not an LWO2 object: it starts with " + quoted(std::string(bytes.begin(), bytes.begin() + 4));
        return false;
    }
    if (type != "LWO2") {
        why = "not an LWO2 object: an IFF file of type " + quoted(std::string(bytes.begin() + 8, bytes.begin() + 12));
        return false;
    }
    return true;
}

std::string lwo2Dump(const std::vector<uint8_t>& bytes, std::vector<std::string>* damage)
{
    Dumper dumper;
    dumper.dumpFile(bytes);
    // `damage` may be null when only the text is wanted.
    if (damage)
        *damage = std::move(dumper.damage);
    return std::move(dumper.out);
}

namespace {

// One layer of a description; each face holds indexes into `points`, and faceSurfaces holds that
// face's surface name at the same position.
struct DescLayer {
    uint32_t number = 0;
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<uint32_t>> faces;
    std::vector<std::string> faceSurfaces;
    // Vertex maps by name, each a list of a point index and its values; std::map hands them to the
    // writer in name order.
    std::map<std::string, std::vector<std::pair<uint32_t, std::vector<float>>>> uv, weight, morph;
};

int axisCode(const std::string& text)
{
    return text == "x" ? 0 : text == "y" ? 1 : text == "z" ? 2 : -1;
}

} // namespace

bool lwo2Build(const std::string& description, std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<DescLayer> layers;
    std::vector<Lwo2Surface> surfaces;
    std::vector<std::pair<uint32_t, std::string>> clips;
    std::vector<std::string> tags;
    // Returns a tag name's index, adding the name the first time it is seen, so a name used by
    // several faces or surfaces gets one tag, and tags keep the order in which names first appear.
    auto tagOf = [&](const std::string& name) {
        for (size_t i = 0; i < tags.size(); ++i)
            if (tags[i] == name)
                return i;
        tags.push_back(name);
        return tags.size() - 1;
    };
    std::istringstream in(description);
    std::string text;
    int number = 0;
    // Stops parsing with the current line number in `error`; `bytes` is set only when the whole
    // description parses.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, text)) {
        ++number;
        // A # starts a comment that runs to the end of the line.
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.resize(hash);
        std::istringstream words(text);
        std::string word;
        if (!(words >> word))
            continue;
        auto floats = [&](size_t count, std::vector<float>& out) {
            out.resize(count);
            for (float& v : out)
                if (!(words >> v))
                    return false;
            return true;
        };
        std::vector<float> values;
        if (word == "layer") {
            DescLayer layer;
            if (!(words >> layer.number) || layer.number > 0xFFFF)
                return fail("layer needs a number from 0 to 65535");
            // The rest of the line, inner spaces included, is the layer name.
            std::getline(words >> std::ws, layer.name);
            layers.push_back(layer);
            continue;
        }
        if (word == "clip") {
            uint32_t index;
            std::string file;
            if (!(words >> index >> file) || index == 0 || index >= 32768)
                return fail("clip needs an index from 1 to 32767 and a file");
            clips.push_back({index, file});
            continue;
        }
        if (word == "surface") {
            Lwo2Surface s;
            if (!(words >> s.name))
                return fail("surface needs a name");
            tagOf(s.name);
            surfaces.push_back(s);
            continue;
        }
        const bool layerStatement =
            word == "point" || word == "face" || word == "uv" || word == "weight" || word == "morph";
        // Geometry statements apply to the most recent layer, so a layer must come first.
        if (layerStatement && layers.empty())
            return fail(word + " before any layer");
        if (word == "point") {
            if (!floats(3, values))
                return fail("point needs x y z");
            layers.back().points.push_back({values[0], values[1], values[2]});
        } else if (word == "face") {
            std::string surface;
            if (!(words >> surface))
                return fail("face needs a surface");
            std::vector<uint32_t> corners;
            uint32_t index;
            while (words >> index) {
                // A face may name only points already given on earlier lines: with three points,
                // index 3 fails.
                if (index >= layers.back().points.size())
                    return fail("face names point " + std::to_string(index) + " of " +
                                std::to_string(layers.back().points.size()));
                corners.push_back(index);
            }
            // 1 to 1023 corners, the most the ten-bit corner count holds.
            if (corners.empty() || corners.size() > 1023)
                return fail("a face has 1 to 1023 points");
            tagOf(surface);
            layers.back().faces.push_back(corners);
            layers.back().faceSurfaces.push_back(surface);
        } else if (word == "uv" || word == "weight" || word == "morph") {
            std::string map;
            uint32_t point;
            const size_t count = word == "uv" ? 2 : word == "weight" ? 1 : 3;
            if (!(words >> map >> point) || !floats(count, values))
                return fail(word + " needs a map, a point and " + std::to_string(count) + " values");
            if (point >= layers.back().points.size())
                return fail(word + " names a point the layer does not have");
            // Entries with the same map name collect across lines; uv takes 2 values, weight 1 and
            // morph 3.
            auto& maps = word == "uv" ? layers.back().uv : word == "weight" ? layers.back().weight : layers.back().morph;
            maps[map].push_back({point, values});
        } else {
            // Every other statement sets a property of the most recent surface, so before any
            // surface it is unknown.
            if (surfaces.empty())
                return fail("unknown statement " + word);
            Lwo2Surface& s = surfaces.back();
            if (word == "color") {
                if (!floats(3, values))
                    return fail("color needs r g b");
                s.color = {values[0], values[1], values[2]};
            } else if (word == "diffuse" || word == "luminosity" || word == "specular" || word == "glossiness" ||
                       word == "reflection" || word == "transparency") {
                static const std::map<std::string, std::string> ids{
                    {"diffuse", "DIFF"},    {"luminosity", "LUMI"}, {"specular", "SPEC"},
                    {"glossiness", "GLOS"}, {"reflection", "REFL"}, {"transparency", "TRAN"}};
                if (!floats(1, values))
                    return fail(word + " needs a value");
                s.values.push_back({ids.at(word), values[0]});
            } else if (word == "smoothing") {
                if (!floats(1, values))
                    return fail("smoothing needs degrees");
                // Degrees become radians: 90 gives about 1.5708.
                s.smoothing = float(values[0] * 3.14159265358979323846 / 180.0);
            } else if (word == "sides") {
                int sides = 0;
                if (!(words >> sides) || sides < 1 || sides > 3)
                    return fail("sides is 1, 2 or 3");
                s.sides = sides;
            } else if (word == "image") {
                Lwo2Block block;
                std::string kind, what;
                if (!(words >> block.image >> kind >> what))
                    return fail("image needs a clip, a projection and a map or axis");
                static const std::map<std::string, int> projections{
                    {"planar", 0}, {"cylindrical", 1}, {"spherical", 2}, {"cubic", 3}, {"uv", 5}};
                auto p = projections.find(kind);
                if (p == projections.end())
                    return fail("unknown projection " + kind);
                block.projection = p->second;
                if (kind == "uv") {
                    block.vmap = what;
                } else if ((block.axis = axisCode(what)) < 0) {
                    return fail("axis is x, y or z");
                }
                std::string channel;
                if (words >> channel) {
                    if (channel != "channel" || !(words >> block.channel) || block.channel.size() != 4)
                        return fail("channel needs a four-letter channel");
                }
                // The ordinal is one byte, 0x80 for a surface's first block and one more for each
                // block after it, so blocks keep their listed order.
                block.ordinal = std::string(1, char(0x80 + s.blocks.size()));
                s.blocks.push_back(block);
            } else {
                return fail("unknown statement " + word);
            }
        }
        std::string rest;
        // A word left over after a point, face, map or surface-property statement is an error.
        if (words >> rest)
            return fail("unexpected " + rest);
    }
    // The writer is fed in one order: tags, then each layer with its points, maps, polygons and
    // polygon tags, then clips, then surfaces.
    Lwo2Writer w;
    if (!tags.empty())
        w.tags(tags);
    for (const DescLayer& layer : layers) {
        w.layer(layer.number, layer.name);
        w.points(layer.points);
        for (const auto& [name, entries] : layer.uv)
            w.vmap("TXUV", 2, name, entries);
        for (const auto& [name, entries] : layer.weight)
            w.vmap("WGHT", 1, name, entries);
        for (const auto& [name, entries] : layer.morph)
            w.vmap("MORF", 3, name, entries);
        if (!layer.faces.empty()) {
            w.polygons(layer.faces);
            std::vector<uint16_t> faceTags;
            for (const std::string& s : layer.faceSurfaces)
                faceTags.push_back(uint16_t(tagOf(s)));
            w.polygonTags(faceTags);
        }
    }
    for (const auto& [index, file] : clips)
        w.clipStill(index, file);
    // Every tag gets a surface chunk, described or not.
    for (const std::string& tag : tags) {
        Lwo2Surface plain;
        plain.name = tag;
        const Lwo2Surface* described = &plain;
        // When a name is described more than once the last description wins; a tag with no
        // description gets a plain surface of that name.
        for (const Lwo2Surface& s : surfaces)
            if (s.name == tag)
                described = &s;
        w.surface(*described);
    }
    bytes = w.finish();
    return true;
}
