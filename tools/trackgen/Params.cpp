/*
 * Reads a level's parameter text into LevelParams one line at a time. Each line is stripped of '#'
 * comments and split into words, then wrapped in a LineReader. The reader hands out values in
 * order, checks their ranges and keeps the first error with a "file:line:" prefix. statement
 * dispatches on the first word and must consume every word. Once every line has parsed,
 * parseParams checks the file as a whole: a level name, at least four points, point indices within
 * range, a boundary for an arena. It then fills in default lanes. Parsing stops at the first bad
 * line, which leaves out partly filled.
 */
#include "tools/trackgen/Params.h"

#include "tools/trackgen/Materials.h"
#include "tools/trackgen/Props.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace track {

namespace {

// A cursor over one line's words. The words must not be empty, because keyword() reads the first
// one; parseParams skips empty lines for this reason.
class LineReader {
public:
    LineReader(const std::string& file, int line, std::vector<std::string> words)
        : m_file(file), m_line(line), m_words(std::move(words))
    {
    }

    const std::string& keyword() const { return m_words[0]; }
    size_t remaining() const { return m_words.size() - m_next; }
    // Only the first message is kept, so later failures in a chained && cannot hide the cause. It
    // returns false so a caller can write `ok || r.fail(...)` or return it directly.
    bool fail(const std::string& message)
    {
        if (m_error.empty())
            m_error = m_file + ":" + std::to_string(m_line) + ": " + message;
        return false;
    }
    const std::string& error() const { return m_error; }
    bool failed() const { return !m_error.empty(); }

    bool word(std::string& out)
    {
        if (m_next >= m_words.size())
            return fail("\"" + keyword() + "\" needs more values");
        out = m_words[m_next++];
        return true;
    }
    // Looks at the next word without consuming it, for optional words such as "scale" or "back".
    bool peek(const char* text) const { return m_next < m_words.size() && m_words[m_next] == text; }
    // The default range is ±1e6, and the limits lo and hi count as inside.
    bool number(float& out, float lo = -1e6f, float hi = 1e6f)
    {
        std::string w;
        if (!word(w))
            return false;
        char* end = nullptr;
        errno = 0;
        const float v = std::strtof(w.c_str(), &end);
        // Rejects a word that does not start with a number, trailing text ("1.5x" stops at 'x')
        // and out-of-range values (errno set to ERANGE).
        if (end == w.c_str() || *end || errno)
            return fail("\"" + w + "\" is not a number");
        // Written as a negated range test, so NaN (strtof accepts "nan") fails as well.
        if (!(v >= lo && v <= hi))
            return fail("\"" + w + "\" lies outside " + trim(lo) + " to " + trim(hi));
        out = v;
        return true;
    }
    // The word is read as a float and must then be whole: "3" gives 3, and "2.5" fails with its
    // own message.
    bool integer(int& out, int lo, int hi)
    {
        float v = 0.0f;
        if (!number(v, float(lo), float(hi)))
            return false;
        if (v != std::floor(v))
            return fail("\"" + trim(v) + "\" is not a whole number");
        out = int(v);
        return true;
    }
    bool colour(Rgb& out) { return number(out.r, 0, 1) && number(out.g, 0, 1) && number(out.b, 0, 1); }
    // Reports any earlier failure. The option loops below ignore number()'s result and depend on
    // this to turn a bad value into an error.
    bool done()
    {
        if (failed())
            return false;
        if (m_next != m_words.size())
            return fail("\"" + m_words[m_next] + "\" is one value too many for \"" + keyword() + "\"");
        return true;
    }
    int line() const { return m_line; }

private:
    // Uses the stream's default format, so the default limit 1e6 shows as "1e+06".
    static std::string trim(float v)
    {
        std::ostringstream s;
        s << v;
        return s.str();
    }
    std::string m_file;
    int m_line;
    std::vector<std::string> m_words;
    // Starts at 1 to step over the keyword.
    size_t m_next = 1;
    std::string m_error;
};

bool material(LineReader& r, std::string& out, bool allowNone = false)
{
    // Built once and shared by every call. A name counts when the set finds it, and "none" is
    // taken only where allowNone is set.
    static const MaterialSet set;
    if (!r.word(out))
        return false;
    if (allowNone && out == "none")
        return true;
    return set.find(out) >= 0 || r.fail("there is no material \"" + out + "\"");
}

bool sides(LineReader& r, int& out)
{
    std::string w;
    if (!r.word(w))
        return false;
    // The index becomes the value: none 0, left 1, right 2, both 3.
    static const char* const names[] = {"none", "left", "right", "both"};
    for (int i = 0; i < 4; ++i)
        if (w == names[i]) {
            out = i;
            return true;
        }
    return r.fail("\"" + w + "\" is none of none, left, right, both");
}

bool prop(LineReader& r, std::string& out)
{
    return r.word(out) && (isPropKind(out) || r.fail("there is no scenery kind \"" + out + "\""));
}

// Optional "scale MIN [MAX]". MAX defaults to MIN and may not be below it. Any word left after MIN
// is read as MAX, so "scale" must come last: "scale 0.8 1.5" gives 0.8 to 1.5.
bool scaleRange(LineReader& r, Placement& p)
{
    if (!r.peek("scale"))
        return true;
    std::string skip;
    // Cannot fail, since peek has already seen the word.
    r.word(skip);
    if (!r.number(p.scaleMin, 0.05f, 20.0f))
        return false;
    p.scaleMax = p.scaleMin;
    return r.remaining() == 0 || r.number(p.scaleMax, p.scaleMin, 20.0f);
}

bool area(LineReader& r, Area& a)
{
    // The line is stored for messages reported after the whole file has been read.
    a.line = r.line();
    return r.number(a.height, -200, 200) && r.number(a.x0) && r.number(a.z0) && r.number(a.x1) && r.number(a.z1) &&
           ((a.x0 < a.x1 && a.z0 < a.z1) || r.fail("the corners must be given lower x and z first"));
}

// Each branch reads its own values and returns false on the first bad one. Every path that gets
// through ends in done(), which rejects left-over words.
bool statement(LineReader& r, LevelParams& p)
{
    const std::string& k = r.keyword();
    if (k == "level") {
        if (!r.word(p.name))
            return false;
    } else if (k == "sky") {
        if (!r.colour(p.zenith) || !r.colour(p.horizon))
            return false;
        // The cloud amount is optional.
        if (r.remaining() && !r.number(p.clouds, 0, 1))
            return false;
    } else if (k == "sun") {
        if (!r.number(p.sunHeading, -360, 360) || !r.number(p.sunElevation, 1, 90) || !r.colour(p.sunColour) ||
            !r.number(p.sunIntensity, 0, 4))
            return false;
    } else if (k == "ambient") {
        if (!r.colour(p.ambientColour) || !r.number(p.ambientIntensity, 0, 4))
            return false;
    } else if (k == "fog") {
        // fogEnd's lower limit is fogStart, so the fog can never end before it starts.
        if (!r.number(p.fogStart, 0, 5000) || !r.number(p.fogEnd, p.fogStart, 5000))
            return false;
    } else if (k == "paint") {
        Paintwork w;
        if (!material(r, w.material) || !r.colour(w.base))
            return false;
        // The accent falls back to the base colour, so accent holds a colour even when hasAccent
        // stays false.
        w.accent = w.base;
        if (r.remaining()) {
            if (!r.colour(w.accent))
                return false;
            w.hasAccent = true;
        }
        p.paints.push_back(w);
    } else if (k == "road") {
        if (!material(r, p.road, true))
            return false;
    } else if (k == "verge") {
        if (!material(r, p.verge) || !r.number(p.vergeWidth, 0, 40))
            return false;
    } else if (k == "walls") {
        if (!sides(r, p.walls))
            return false;
        p.wallsLine = r.line();
    } else if (k == "barrier") {
        if (!material(r, p.barrier))
            return false;
    } else if (k == "kerbs") {
        if (!r.integer(p.kerbs, 0, 1))
            return false;
    } else if (k == "ground") {
        if (!material(r, p.ground))
            return false;
    } else if (k == "terrain") {
        if (!r.word(p.terrain))
            return false;
        // Only hills and bowl take the two numbers. Afterwards, any terrain may be followed by
        // "cell" and "level" options in any order.
        if (p.terrain == "hills" || p.terrain == "bowl") {
            if (!r.number(p.terrainA, 0, 500) || !r.number(p.terrainB, 1, 5000))
                return false;
        } else if (p.terrain != "flat") {
            return r.fail("\"" + p.terrain + "\" is none of flat, hills, bowl");
        }
        while (r.remaining() && !r.failed()) {
            std::string w;
            r.word(w);
            if (w == "cell")
                r.number(p.cell, 2, 50);
            else if (w == "level")
                r.number(p.terrainLevel, -500, 500);
            else
                return r.fail("\"" + w + "\" is neither cell nor level");
        }
    } else if (k == "water" || k == "lava") {
        Area a;
        if (!area(r, a))
            return false;
        (k == "water" ? p.waters : p.lavas).push_back(a);
    } else if (k == "platform") {
        Area a;
        if (!area(r, a) || !material(r, a.material) || !material(r, a.facade))
            return false;
        p.platforms.push_back(a);
    } else if (k == "point") {
        ControlPoint c;
        // A point carries over everything from the previous point except bank, which resets to 0.
        // So "point 0 0 width 8" followed by "point 50 0" gives both points a width of 8.
        if (!p.points.empty()) {
            c = p.points.back();
            c.bank = 0.0f;
        }
        c.line = r.line();
        if (!r.number(c.x, -5000, 5000) || !r.number(c.z, -5000, 5000))
            return false;
        while (r.remaining() && !r.failed()) {
            std::string w;
            r.word(w);
            if (w == "width")
                r.number(c.width, -100, 100);
            else if (w == "height")
                r.number(c.height, -200, 200);
            else if (w == "bank")
                r.number(c.bank, -30, 30);
            else
                return r.fail("\"" + w + "\" is none of width, height, bank");
        }
        // The width is checked after the options, so an inherited or newly given width must lie
        // between 4 and the range limit of 100.
        if (!r.failed() && !(c.width > 0.0f))
            return r.fail("the road width must be above 0");
        if (!r.failed() && c.width < 4.0f)
            return r.fail("the road must be at least 4 m wide for a kart and its band");
        p.points.push_back(c);
    } else if (k == "stretch" || k == "bridge" || k == "tunnel") {
        Stretch s;
        s.line = r.line();
        // from and to are point indices. They are checked against the number of points only in
        // parseParams, because points may come later in the file.
        if (!r.integer(s.from, 0, 100000) || !r.integer(s.to, 0, 100000))
            return false;
        s.bridge = k == "bridge";
        s.tunnel = k == "tunnel";
        // A tunnel may name its material as the next word.
        if (s.tunnel && r.remaining() && !material(r, s.tunnelMaterial))
            return false;
        // Only "stretch" takes options. After a bridge or tunnel, any remaining word is rejected
        // by done().
        while (k == "stretch" && r.remaining() && !r.failed()) {
            std::string w;
            r.word(w);
            if (w == "verge")
                material(r, s.verge) && r.number(s.vergeWidth, 0, 40);
            else if (w == "walls")
                sides(r, s.walls);
            else if (w == "barrier")
                material(r, s.barrier);
            else if (w == "kerbs")
                r.integer(s.kerbs, 0, 1);
            else
                return r.fail("\"" + w + "\" is none of verge, walls, barrier, kerbs");
        }
        p.stretches.push_back(s);
    } else if (k == "jump") {
        LevelParams::Jump j;
        j.line = r.line();
        if (!r.integer(j.at, 0, 100000))
            return false;
        p.jumps.push_back(j);
    } else if (k == "lanes") {
        p.lanesLine = r.line();
        // Each "lanes" line replaces the lanes given before it.
        p.lanes.clear();
        while (r.remaining() && !r.failed()) {
            Lane lane;
            // Each lane may begin with "back", then gives either "racing" or an offset. "lanes
            // back racing 0.5 -0.5" makes three lanes: a back racing lane, one at 0.5 and one at
            // -0.5.
            if (r.peek("back")) {
                std::string skip;
                r.word(skip);
                lane.back = true;
            }
            if (r.peek("racing")) {
                std::string skip;
                r.word(skip);
                lane.racing = true;
            } else {
                if (!r.number(lane.offset, -100, 100))
                    return false;
                // The looser range check runs first, so an offset such as 1.5 gets this more
                // specific message.
                if (std::fabs(lane.offset) > 1.0f)
                    return r.fail("lane " + std::to_string(p.lanes.size() + 1) +
                                  " lies outside the road (offsets run from -1 to 1 across the usable width)");
            }
            p.lanes.push_back(lane);
        }
        // A bare "lanes" line leaves the list empty and fails here.
        if (p.lanes.empty() || p.lanes.size() > 9)
            return r.fail("a level has 1 to 9 lanes");
    } else if (k == "pickup") {
        Pickup q;
        q.line = r.line();
        if (!r.word(q.kind) || !r.number(q.fraction, 0, 1) || !r.number(q.offset, -1, 1))
            return false;
        static const char* const kinds[] = {"item", "special", "health", "hammer", "quaddamage"};
        if (std::find(std::begin(kinds), std::end(kinds), q.kind) == std::end(kinds))
            return r.fail("\"" + q.kind + "\" is none of item, special, health, hammer, quaddamage");
        p.pickups.push_back(q);
    } else if (k == "scatter" || k == "backdrop") {
        Placement s;
        s.how = k == "scatter" ? Placement::Scatter : Placement::Backdrop;
        s.line = r.line();
        if (!prop(r, s.prop) || !r.integer(s.count, 1, 5000) || !r.number(s.near, 0, 5000))
            return false;
        // Only a scatter has a far distance, and it may not be below near.
        if (s.how == Placement::Scatter && !r.number(s.far, s.near, 5000))
            return false;
        if (r.peek("inside") || r.peek("outside")) {
            std::string w;
            r.word(w);
            // inside gives 1 and outside gives -1. Without either word, where keeps its default.
            s.where = w == "inside" ? 1 : -1;
        }
        if (!scaleRange(r, s))
            return false;
        p.placements.push_back(s);
    } else if (k == "row") {
        Placement s;
        s.how = Placement::Row;
        s.line = r.line();
        if (!prop(r, s.prop) || !r.integer(s.from, 0, 100000) || !r.integer(s.to, 0, 100000) || !sides(r, s.sides) ||
            !r.number(s.offset, 0, 1000) || !r.number(s.spacing, 0.5f, 1000) || !scaleRange(r, s))
            return false;
        p.placements.push_back(s);
    } else if (k == "place") {
        Placement s;
        s.line = r.line();
        // A single placement. Its x and z use the default ±1e6 range, and "scale" sets the minimum
        // and maximum to one value.
        if (!prop(r, s.prop) || !r.number(s.x) || !r.number(s.z))
            return false;
        while (r.remaining() && !r.failed()) {
            std::string w;
            r.word(w);
            if (w == "heading") {
                r.number(s.heading, -360, 360);
            } else if (w == "scale") {
                r.number(s.scaleMin, 0.05f, 50.0f);
                s.scaleMax = s.scaleMin;
            } else {
                return r.fail("\"" + w + "\" is neither heading nor scale");
            }
        }
        p.placements.push_back(s);
    } else if (k == "boundary") {
        Boundary b;
        b.line = r.line();
        std::string shape;
        if (!r.word(shape))
            return false;
        if (shape == "circle") {
            b.circle = true;
            if (!r.number(b.x) || !r.number(b.z) || !r.number(b.radius, 5, 2000))
                return false;
        } else if (shape == "rect") {
            b.circle = false;
            if (!r.number(b.x0) || !r.number(b.z0) || !r.number(b.x1) || !r.number(b.z1))
                return false;
            if (!(b.x0 < b.x1 && b.z0 < b.z1))
                return r.fail("the corners must be given lower x and z first");
        } else {
            return r.fail("\"" + shape + "\" is neither circle nor rect");
        }
        if (!r.number(b.height, 0.2f, 100) || !material(r, b.material))
            return false;
        p.boundaries.push_back(b);
    } else if (k == "shot" || k == "menushot") {
        // Both statements fill a Shot the same way. set marks that the file gave one.
        Shot& s = k == "shot" ? p.shot : p.menuShot;
        s.set = true;
        if (!r.number(s.eye.x) || !r.number(s.eye.y) || !r.number(s.eye.z) || !r.number(s.target.x) ||
            !r.number(s.target.y) || !r.number(s.target.z))
            return false;
    } else {
        return r.fail("unknown statement \"" + k + "\"");
    }
    return r.done();
}

std::vector<std::string> words(const std::string& line)
{
    std::vector<std::string> out;
    // '#' starts a comment that runs to the end of the line, and the rest is split on whitespace.
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

bool parseParams(const std::string& path, const std::string& text, LevelParams& out, std::string& error)
{
    // out is reset, so nothing from an earlier call carries over.
    out = LevelParams();
    out.file = path;
    std::istringstream in(text);
    int number = 0;
    int levelLine = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::vector<std::string> w = words(line);
        if (w.empty())
            continue;
        // The last "level" line is remembered, so the whole-file checks can point at it.
        if (w[0] == "level")
            levelLine = number;
        LineReader r(path, number, std::move(w));
        if (!statement(r, out)) {
            error = r.error();
            return false;
        }
    }
    // Formats errors from the whole-file checks below, which have no LineReader to do it.
    auto whole = [&](int line, const std::string& message) {
        error = path + ":" + std::to_string(line) + ": " + message;
        return false;
    };
    if (out.name.empty())
        return whole(1, "the file names no level (a \"level NAME\" line)");
    const int pointCount = int(out.points.size());
    // The error points at the last point's line, or at the level line when no points were given.
    if (pointCount < 4)
        return whole(pointCount ? out.points.back().line : levelLine,
                     "the centre line needs at least 4 points, the file gives " + std::to_string(pointCount));
    // from and to are already at least 0 from their integer range, so only the upper end needs a
    // check.
    for (const Stretch& s : out.stretches)
        if (s.from >= pointCount || s.to >= pointCount)
            return whole(s.line, "the centre line has points 0 to " + std::to_string(pointCount - 1));
    for (const Placement& s : out.placements)
        if (s.how == Placement::Row && (s.from >= pointCount || s.to >= pointCount))
            return whole(s.line, "the centre line has points 0 to " + std::to_string(pointCount - 1));
    for (const LevelParams::Jump& j : out.jumps)
        if (j.at >= pointCount)
            return whole(j.line, "the centre line has points 0 to " + std::to_string(pointCount - 1));
    // Karts must not drive off the level: an arena's floor has no road whose
    // barriers would hold them, so its wall has to.
    if (out.road == "none" && out.boundaries.empty())
        return whole(levelLine, "an arena (road none) needs a boundary round it, or karts drive off the level");
    // Without a "lanes" line, the level gets three default lanes.
    if (out.lanes.empty())
        out.lanes = {{true, 0.0f}, {false, 0.45f}, {false, -0.45f}};
    return true;
}

bool readParams(const std::string& path, LevelParams& out, std::string& error)
{
    // Read in binary so the text arrives unchanged. A '\r' left at the end of a line is whitespace
    // to the word splitter, so it is dropped there.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ":0: cannot be read";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseParams(path, text, out, error);
}

} // namespace track
