/*
 * Builds a level's closed centre line from its control points. Dense spline samples are taken with
 * a running length, then resampled into sections spaced evenly along that length. Each jump's
 * profile is added to the heights, direction frames are computed, and each section gets the level
 * defaults and stretch properties. Finally the verges are tapered and the line is checked for
 * crossing or running into itself. `build` must run first: `nearest`, `at` and `layOn` all read
 * the sections and `m_length` it leaves, and any failure comes back as false with a "file:line:
 * message" error.
 */
#include "tools/trackgen/Centreline.h"

#include <cstdio>

namespace track {

// Returns 0 outside ±kJumpRun. Before the lip it is a straight ramp from 0 up to kJumpLip; after
// it, the square of the remaining fraction. With 0.8 and 12, d = -6 gives 0.4, d = 0 gives 0.8,
// and d = 6 gives 0.8 × 0.5² = 0.2.
float jumpProfile(float d)
{
    if (d < -kJumpRun || d > kJumpRun)
        return 0.0f;
    if (d < 0.0f)
        return kJumpLip * (d + kJumpRun) / kJumpRun;
    const float f = 1.0f - d / kJumpRun;
    return kJumpLip * f * f;
}

namespace {

// Centripetal Catmull-Rom between p1 and p2 (alpha 0.5): no cusps or loops
// where control points bunch up.
Vector3 catmullRom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t)
{
    // Knot spacing is the square root of the chord length, floored at 1e-3 so that coincident
    // points never give a zero interval to divide by below.
    auto knot = [](const Vector3& a, const Vector3& b) {
        return std::max(std::sqrt(float((b - a).length())), 1e-3f);
    };
    const float t0 = 0.0f, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
    // t in 0..1 maps onto the knot span between p1 and p2, so t = 0 yields p1 and t = 1 yields p2.
    const float u = lerp(t1, t2, t);
    // A pyramid of linear blends: three between neighbouring points, then two between those, then
    // one. Each is weighted by where u lies in its own knot span.
    const Vector3 a1 = p0 * ((t1 - u) / (t1 - t0)) + p1 * ((u - t0) / (t1 - t0));
    const Vector3 a2 = p1 * ((t2 - u) / (t2 - t1)) + p2 * ((u - t1) / (t2 - t1));
    const Vector3 a3 = p2 * ((t3 - u) / (t3 - t2)) + p3 * ((u - t2) / (t3 - t2));
    const Vector3 b1 = a1 * ((t2 - u) / (t2 - t0)) + a2 * ((u - t0) / (t2 - t0));
    const Vector3 b2 = a2 * ((t3 - u) / (t3 - t1)) + a3 * ((u - t1) / (t3 - t1));
    return b1 * ((t2 - u) / (t2 - t1)) + b2 * ((u - t1) / (t2 - t1));
}

// Uniform scalar Catmull-Rom between v1 (t = 0) and v2 (t = 1), with v0 and v3 shaping the slopes.
// For example, values 0, 0, 10, 10 at t = 0.5 give 0.5 × (5 + 7.5 − 2.5) = 5.
float uniformCatmull(float v0, float v1, float v2, float v3, float t)
{
    return 0.5f * (2.0f * v1 + (v2 - v0) * t + (2.0f * v0 - 5.0f * v1 + 4.0f * v2 - v3) * t * t +
                   (3.0f * v1 - v0 - 3.0f * v2 + v3) * t * t * t);
}

// Works in the x-z plane only. `side` is the sign of a 2D cross product, so each segment's ends
// must lie on opposite sides of the other's line. A zero side counts with the negative ones, so
// touching or collinear cases are decided by that rule rather than reported separately.
bool segmentsCross(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d)
{
    auto side = [](const Vector3& p, const Vector3& q, const Vector3& r) {
        return (q.x - p.x) * (r.z - p.z) - (q.z - p.z) * (r.x - p.x);
    };
    const float d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

} // namespace

// Fills m_sections from params. It returns false with error set on a repeated point or an open
// road edge; otherwise it returns checkCrossings' result.
bool Centreline::build(const LevelParams& params, std::string& error)
{
    const std::vector<ControlPoint>& cp = params.points;
    const int n = int(cp.size());
    m_points = n;
    auto point = [&](int i) {
        // Indices wrap both ways, so neighbours of the first and last spans come from the loop's
        // other end. With n = 5, index -1 reads point 4 and index 6 reads point 1.
        const ControlPoint& c = cp[size_t((i % n + n) % n)];
        return Vector3(c.x, 0.0f, c.z);
    };
    // A pointer to member lets height, width and bank share one wrapped accessor.
    auto value = [&](int i, float ControlPoint::*field) { return cp[size_t((i % n + n) % n)].*field; };

    // Dense samples along the spline with their running length.
    struct Dense {
        Vector3 p;
        float param, width, bank;
        float length;
    };
    std::vector<Dense> dense;
    const int steps = 64;
    float length = 0.0f;
    for (int i = 0; i < n; ++i) {
        // Consecutive points closer than 0.5 metres in x-z are rejected. The message cites the
        // later point's line.
        if ((point(i + 1) - point(i)).length() < 0.5) {
            error = params.file + ":" + std::to_string(cp[size_t((i + 1) % n)].line) +
                    ": the point repeats the one before it";
            return false;
        }
        // There are 64 samples per span, with t from 0 to 63/64; t = 1 is the next span's first
        // sample, so no point is sampled twice.
        for (int k = 0; k < steps; ++k) {
            const float t = float(k) / float(steps);
            Vector3 p = catmullRom(point(i - 1), point(i), point(i + 1), point(i + 2), t);
            p.y = uniformCatmull(value(i - 1, &ControlPoint::height), value(i, &ControlPoint::height),
                                 value(i + 1, &ControlPoint::height), value(i + 2, &ControlPoint::height), t);
            const float w = uniformCatmull(value(i - 1, &ControlPoint::width), value(i, &ControlPoint::width),
                                           value(i + 1, &ControlPoint::width), value(i + 2, &ControlPoint::width), t);
            // Bank eases between the two points' values with smoothstep instead of the spline, so
            // it stays between them.
            const float b = lerp(value(i, &ControlPoint::bank), value(i + 1, &ControlPoint::bank), smoothstep(0, 1, t));
            if (!dense.empty())
                length += float((p - dense.back().p).length());
            // param is the span index plus its fraction. Width is floored at 4 metres.
            dense.push_back({p, float(i) + t, std::max(w, 4.0f), b, length});
        }
    }
    // The closing chord from the last sample back to the first completes the loop's length.
    length += float((dense.front().p - dense.back().p).length());
    // The section count is the length over kSpacing, rounded, and never below 8. For example, a
    // 1000 metre loop gives 500 sections with ds = 2.
    const int count = std::max(8, int(std::lround(length / kSpacing)));
    const float ds = length / float(count);
    m_length = length;

    // Even sections by interpolating the dense samples.
    m_sections.assign(size_t(count), Section());
    size_t j = 0;
    for (int i = 0; i < count; ++i) {
        const float s = float(i) * ds;
        // s only grows, so j only moves forward and the resampling is a single pass. j stops on
        // the last sample whose running length is below s.
        while (j + 1 < dense.size() && dense[j + 1].length < s)
            ++j;
        const Dense& a = dense[j];
        // Past the last dense sample, the partner is the first sample placed at the full length
        // with param n. This lets the final sections blend back toward the start.
        const Dense& b = j + 1 < dense.size() ? dense[j + 1] : Dense{dense[0].p, float(n), dense[0].width, dense[0].bank, length};
        // A zero-length gap gives t = 0 instead of dividing by zero.
        const float t = b.length > a.length ? (s - a.length) / (b.length - a.length) : 0.0f;
        Section& sec = m_sections[size_t(i)];
        sec.centre = lerp(a.p, b.p, t);
        sec.param = lerp(a.param, b.param, t);
        sec.width = lerp(a.width, b.width, t);
        sec.s = s;
        sec.bank = lerp(a.bank, b.bank, t);
    }

    // Jumps lie over the height.
    for (const LevelParams::Jump& jump : params.jumps) {
        // Picks the section whose param is nearest the jump's point index, measured around the
        // loop (the min with n − d), and takes its s as the lip.
        float sJump = 0.0f, best = 1e9f;
        for (const Section& sec : m_sections) {
            float d = std::fabs(sec.param - float(jump.at));
            d = std::min(d, float(n) - d);
            if (d < best) {
                best = d;
                sJump = sec.s;
            }
        }
        for (Section& sec : m_sections) {
            // The offset is wrapped into ±half the length, so a jump near the finish line also
            // shapes the sections on the other side of it.
            float d = sec.s - sJump;
            if (d > length / 2)
                d -= length;
            if (d < -length / 2)
                d += length;
            sec.centre.y += jumpProfile(d);
        }
    }

    // Frames are computed after the jumps so that forward climbs and falls with the raised
    // heights.
    frames();
    // The stretches' properties.
    for (int i = 0; i < count; ++i) {
        Section& sec = m_sections[size_t(i)];
        // The control point whose span holds the section. The modulo puts a param of exactly n
        // back on point 0.
        const int point = int(std::floor(sec.param)) % n;
        sec.line = cp[size_t(point)].line;
        sec.verge = params.verge;
        sec.vergeWidth = params.vergeWidth;
        sec.walls = params.walls;
        // The statement that decided the section's walls, for the message
        // below.
        int wallsLine = params.wallsLine ? params.wallsLine : sec.line;
        sec.barrier = params.barrier;
        // Kerbs need a road: with road "none" they are off here and in every stretch below.
        sec.kerbs = params.kerbs != 0 && params.road != "none";
        // Stretches apply in listed order, so a later one overrides an earlier one on each field
        // it sets. Negative walls or kerbs and empty strings leave the current value.
        for (const Stretch& st : params.stretches) {
            if (!inRange(sec, st.from, st.to))
                continue;
            if (st.bridge)
                sec.bridge = true;
            if (st.tunnel) {
                sec.tunnel = true;
                sec.tunnelMaterial = st.tunnelMaterial.empty() ? "rockwall" : st.tunnelMaterial;
            }
            if (!st.verge.empty()) {
                sec.verge = st.verge;
                sec.vergeWidth = st.vergeWidth;
            }
            // wallsLine follows the last stretch that set walls, so the open-edge message points
            // at it.
            if (st.walls >= 0) {
                sec.walls = st.walls;
                wallsLine = st.line;
            }
            if (!st.barrier.empty())
                sec.barrier = st.barrier;
            if (st.kerbs >= 0)
                sec.kerbs = st.kerbs != 0 && params.road != "none";
        }
        if (params.road == "none")
            sec.vergeWidth = 0.0f;
        // Bridges and tunnels always get walls 3 and a verge of at most 1 metre, whatever the
        // stretches said.
        if (sec.bridge || sec.tunnel) {
            sec.vergeWidth = std::min(sec.vergeWidth, 1.0f);
            sec.walls = 3;
        }
        // A circuit's road is the whole of its play area: an open side lets
        // a kart run off over the land, where the chase camera ends up in
        // the hills and the minimap loses it.
        if (params.road != "none" && sec.walls != 3) {
            // With bit 1 set the right edge is the one reported open; otherwise, including walls
            // 0, the left is named.
            char where[160];
            std::snprintf(where, sizeof where,
                          ": the road's %s edge is open near (%.0f, %.0f), and karts would drive off the level "
                          "(give it walls both)",
                          (sec.walls & 1) ? "right" : "left", std::round(sec.centre.x) + 0.0,
                          std::round(sec.centre.z) + 0.0);
            error = params.file + ":" + std::to_string(wallsLine) + where;
            return false;
        }
    }
    // Tapering runs only once all verge widths are resolved, and the crossing check then uses the
    // tapered widths.
    taperVerges();
    return checkCrossings(params, error);
}

void Centreline::taperVerges()
{
    // Where the verge narrows, as onto a bridge or into a tunnel, the wide
    // verge before it narrows gradually, never more than kVergeTaper metres
    // a metre: in one step the barrier turned in across the verge at over
    // 50 degrees, and a kart that ran into the pocket at its foot was held
    // between the two walls. Nothing widens, so no bridge's edge moves out
    // past its deck.
    const size_t count = m_sections.size();
    if (count == 0)
        return;
    // The largest change allowed between adjacent sections: 0.25 × 2 = 0.5 metres.
    const float step = kVergeTaper * kSpacing;
    // Round the loop twice each way, so that narrowing reaches past the
    // finish line.
    for (size_t k = 1; k < 2 * count; ++k) {
        const Section& before = m_sections[(k - 1) % count];
        Section& here = m_sections[k % count];
        // Each width is capped at its predecessor's plus step. Only min is taken, so no width ever
        // grows.
        here.vergeWidth = std::min(here.vergeWidth, before.vergeWidth + step);
    }
    for (size_t k = 2 * count - 1; k > 0; --k) {
        const Section& after = m_sections[k % count];
        Section& here = m_sections[(k - 1) % count];
        // The backward pass tapers the approach to a narrowing. Verges of 6, 6, 1 become 2, 1.5, 1
        // with a step of 0.5.
        here.vergeWidth = std::min(here.vergeWidth, after.vergeWidth + step);
    }
}

void Centreline::frames()
{
    const size_t count = m_sections.size();
    for (size_t i = 0; i < count; ++i) {
        Section& sec = m_sections[i];
        const Vector3 next = m_sections[(i + 1) % count].centre;
        const Vector3 prev = m_sections[(i + count - 1) % count].centre;
        // Uses a central difference over both neighbours, wrapping at the ends, so forward follows
        // the slope, jumps included.
        sec.forward = unit(next - prev);
        sec.flatLeft = leftOf(sec.forward);
        const float bank = radians(sec.bank);
        // Tilts the level left vector up by the bank angle: a positive bank gives a positive y and
        // raises the left edge. At 10° y is about 0.17.
        sec.left = unit(sec.flatLeft * std::cos(bank) + Vector3(0.0f, std::sin(bank), 0.0f));
    }
}

bool Centreline::inRange(const Section& section, int from, int to) const
{
    // The range is half-open [from, to) in param. When from ≥ to it wraps past the finish: from 5
    // to 2 holds params of 5 and up plus those below 2, and from == to holds every section.
    const float p = section.param;
    if (from < to)
        return p >= float(from) && p < float(to);
    return p >= float(from) || p < float(to);
}

bool Centreline::checkCrossings(const LevelParams& params, std::string& error) const
{
    const size_t n = m_sections.size();
    // Sections within 40 metres of each other along the loop (20 sections at kSpacing 2) are never
    // compared, since neighbours always lie close.
    const size_t skip = size_t(std::ceil(40.0f / kSpacing));
    // Passing over or under is allowed where one of the two is a bridge with
    // room under its deck.
    auto bridged = [](const Section& a, const Section& b) {
        return (a.bridge || b.bridge) && std::fabs(a.centre.y - b.centre.y) >= kClearance;
    };
    auto fail = [&](const Section& a, const Section& b, const char* what, const char* tail) {
        char where[96];
        // Adding 0 turns a rounded -0 into 0.
        std::snprintf(where, sizeof where, " near (%.0f, %.0f)", std::round(a.centre.x) + 0.0, std::round(a.centre.z) + 0.0);
        // The message gives a's position but b's source line.
        error = params.file + ":" + std::to_string(b.line) + ": " + what + where + tail;
        return false;
    };
    // Crossings first: near one, the roads also run close together.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < n; ++i) {
            const Section& a = m_sections[i];
            const Section& a2 = m_sections[(i + 1) % n];
            // j starts skip sections after i and stops skip sections before wrapping back to i, so
            // each pair is tested once and is at least skip apart both ways round.
            for (size_t j = i + skip; j < n && j + skip < n + i; ++j) {
                const Section& b = m_sections[j];
                const Section& b2 = m_sections[(j + 1) % n];
                if (bridged(a, b))
                    continue;
                // Pass 0 checks every pair for a crossing before pass 1 checks any pair for
                // closeness.
                if (pass == 0 && segmentsCross(a.centre, a2.centre, b.centre, b2.centre))
                    return fail(a, b, "the centre line crosses itself", " without a bridge");
                // The needed gap is half of each road's width, plus the narrower verge, plus 1
                // metre. Widths 12 and 12 with verges 2 and 3 need 15 metres.
                const float reach = (a.width + b.width) * 0.5f + std::min(a.vergeWidth, b.vergeWidth) + 1.0f;
                if (pass == 1 && distance2d(a.centre, b.centre) < reach)
                    return fail(a, b, "the road runs into itself", "");
            }
        }
    return true;
}

const Section& Centreline::nearest(float s) const
{
    // Wraps s into [0, length): on a 1000 metre loop, -3 becomes 997.
    s = std::fmod(s, m_length);
    if (s < 0.0f)
        s += m_length;
    // Rounds to the nearest section index. The modulo maps a round-up to the section count back
    // onto section 0.
    const size_t i = size_t(std::lround(s / (m_length / float(m_sections.size())))) % m_sections.size();
    return m_sections[i];
}

Section Centreline::at(float s) const
{
    s = std::fmod(s, m_length);
    if (s < 0.0f)
        s += m_length;
    const float ds = m_length / float(m_sections.size());
    // floor picks the section at or before s, and t blends toward the next one, wrapping after the
    // last.
    const size_t i = size_t(std::floor(s / ds)) % m_sections.size();
    const Section& a = m_sections[i];
    const Section& b = m_sections[(i + 1) % m_sections.size()];
    const float t = (s - float(i) * ds) / ds;
    // Only position, directions and width are blended; every other field, bank included, comes
    // from the earlier section.
    Section out = a;
    out.centre = lerp(a.centre, b.centre, t);
    out.forward = unit(lerp(a.forward, b.forward, t));
    out.left = unit(lerp(a.left, b.left, t));
    out.flatLeft = unit(lerp(a.flatLeft, b.flatLeft, t));
    out.width = lerp(a.width, b.width, t);
    out.s = s;
    return out;
}

} // namespace track
