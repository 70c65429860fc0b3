/*
 * Terrain builds a level's ground, its water and lava, its platforms, the reset zones under them
 * and the sky dome, all from the level parameters and the centreline. The constructor finds the
 * bounds of the track's footprint and of any arena boundaries, then files each section into every
 * bucket of a kBucket grid that its footprint plus kBlend reaches. nearestTrack and height read
 * those buckets. height starts from natural (the noise or bowl shape, the basins and the jump
 * gulches), pulls it towards a level just under the road, and caps it beneath the footprint. build
 * runs buildGround, which samples height on a grid from gridLines, and then buildSky.
 */
#include "tools/trackgen/Terrain.h"

namespace track {

namespace {

// How far from the verge's edge the ground leans towards the track.
constexpr float kBlend = 30.0f;
// The ground stays this far below the road surface under the track.
constexpr float kUnder = 0.45f;

// A closed rectangle test: points on the edges count as inside, and `margin` widens every side.
bool inside(const Area& a, float x, float z, float margin = 0.0f)
{
    return x >= a.x0 - margin && x <= a.x1 + margin && z >= a.z0 - margin && z <= a.z1 + margin;
}

// 0 inside the area, 1 beyond `band` metres outside it.
float outside(const Area& a, float x, float z, float band)
{
    // dx and dz are how far the point lies beyond the box on each axis, 0 inside. Their hypot is
    // the distance to the rectangle: 4 m past x1 with band 8 gives smoothstep(0, 8, 4) = 0.5.
    const float dx = std::max({a.x0 - x, 0.0f, x - a.x1});
    const float dz = std::max({a.z0 - z, 0.0f, z - a.z1});
    return smoothstep(0.0f, band, std::hypot(dx, dz));
}

// Grid lines from lo to hi: `cell` apart over [coreLo, coreHi], growing
// by half again per cell beyond it.
std::vector<float> gridLines(float lo, float hi, float coreLo, float coreHi, float cell)
{
    // Worked example with lo -100, coreLo -20 and cell 6: lines at -20, -26, -35, -48.5, -68.75
    // and -99.125, each step 1.5 times the last and capped at 120 m, then lo itself at the front.
    std::vector<float> out;
    float step = cell;
    for (float v = coreLo; v > lo; v -= step, step = std::min(step * 1.5f, 120.0f))
        out.insert(out.begin(), v);
    out.insert(out.begin(), lo);
    // The core is split into equal cells no wider than `cell`: 50 m with cell 6 gives ceil(8.33) =
    // 9 cells of 5.56 m.
    const int inner = std::max(1, int(std::ceil((coreHi - coreLo) / cell)));
    for (int i = 1; i <= inner; ++i)
        out.push_back(coreLo + (coreHi - coreLo) * float(i) / float(inner));
    step = cell;
    // Beyond the core the first line sits one cell past coreHi, and the steps grow from there.
    for (float v = coreHi + step; v < hi; step = std::min(step * 1.5f, 120.0f), v += step)
        out.push_back(v);
    out.push_back(hi);
    return out;
}

} // namespace

Terrain::Terrain(const LevelParams& params, const Centreline& line) : m_params(params), m_line(line)
{
    m_x0 = m_z0 = 1e30f;
    m_x1 = m_z1 = -1e30f;
    for (const Section& s : line.sections()) {
        const float r = footprint(s);
        m_x0 = std::min(m_x0, s.centre.x - r);
        m_x1 = std::max(m_x1, s.centre.x + r);
        m_z0 = std::min(m_z0, s.centre.z - r);
        m_z1 = std::max(m_z1, s.centre.z + r);
    }
    // An arena's walls, and everything inside them, belong to its footprint.
    for (const Boundary& b : params.boundaries) {
        // A circle counts by its bounding square.
        const float x0 = b.circle ? b.x - b.radius : b.x0, x1 = b.circle ? b.x + b.radius : b.x1;
        const float z0 = b.circle ? b.z - b.radius : b.z0, z1 = b.circle ? b.z + b.radius : b.z1;
        m_x0 = std::min(m_x0, x0 - 1.0f);
        m_x1 = std::max(m_x1, x1 + 1.0f);
        m_z0 = std::min(m_z0, z0 - 1.0f);
        m_z1 = std::max(m_z1, z1 + 1.0f);
    }
    // The bucket grid reaches past the footprint by the blend and 40 m more, so points the blend
    // can touch find their sections.
    const float reach = kBlend + 40.0f;
    // floor, not truncation, so negative coordinates fall into the right bucket.
    m_bx0 = int(std::floor((m_x0 - reach) / kBucket));
    m_bz0 = int(std::floor((m_z0 - reach) / kBucket));
    m_bw = int(std::ceil((m_x1 + reach) / kBucket)) - m_bx0 + 1;
    m_bh = int(std::ceil((m_z1 + reach) / kBucket)) - m_bz0 + 1;
    m_buckets.assign(size_t(m_bw) * size_t(m_bh), {});
    for (const Section& s : line.sections()) {
        // Each section goes into every bucket within the blend's reach.
        const float r = footprint(s) + kBlend;
        // Every bucket touched by the square of half-side r around the section's centre; buckets
        // off the grid are dropped below.
        for (int bz = int(std::floor((s.centre.z - r) / kBucket)); bz <= int(std::floor((s.centre.z + r) / kBucket)); ++bz)
            for (int bx = int(std::floor((s.centre.x - r) / kBucket)); bx <= int(std::floor((s.centre.x + r) / kBucket));
                 ++bx) {
                const int i = bx - m_bx0, j = bz - m_bz0;
                if (i >= 0 && j >= 0 && i < m_bw && j < m_bh)
                    m_buckets[size_t(j) * size_t(m_bw) + size_t(i)].push_back(&s);
            }
    }
}

float Terrain::footprint(const Section& s) const
{
    // Half the road, 1 m for kerbs, the verge and 0.5 m: width 12 with kerbs and a 5 m verge gives
    // 6 + 1 + 5 + 0.5 = 12.5.
    return s.width * 0.5f + (s.kerbs ? 1.0f : 0.0f) + s.vergeWidth + 0.5f;
}

// Off the grid the result is nullptr with count 0. The pointer is into m_buckets, so it stays
// valid only while the buckets are unchanged.
const Section* const* Terrain::bucket(int bx, int bz, size_t& count) const
{
    const int i = bx - m_bx0, j = bz - m_bz0;
    count = 0;
    if (i < 0 || j < 0 || i >= m_bw || j >= m_bh)
        return nullptr;
    const auto& list = m_buckets[size_t(j) * size_t(m_bw) + size_t(i)];
    count = list.size();
    return list.data();
}

float Terrain::natural(float x, float z) const
{
    const LevelParams& p = m_params;
    float h = p.terrainLevel;
    // The hills are seeded from the level's name, so a level gets the same hills each run. The
    // noise is centred on zero and scaled to ±terrainA, with terrainB as its horizontal scale.
    if (p.terrain == "hills") {
        const uint32_t seed = hashName(p.name.c_str());
        h += p.terrainA * (fractalNoise(x / p.terrainB + 100.0f, z / p.terrainB + 100.0f, 4, seed) - 0.5f) * 2.0f;
    } else if (p.terrain == "bowl") {
        // The bowl rises by terrainA around the world origin between radius terrainB and 1.35
        // terrainB, for instance from 100 to 135 m.
        const float r = std::hypot(x, z);
        h += p.terrainA * smoothstep(p.terrainB, p.terrainB * 1.35f, r);
    }
    // Basins under water and lava, sloping down from their shores.
    for (const std::vector<Area>* list : {&p.waters, &p.lavas})
        for (const Area& a : *list)
            h = lerp(a.height - 3.0f, h, outside(a, x, z, 8.0f));
    // The jumps' gulches run across the land under the lip; the road's
    // edges hang down into them.
    for (const LevelParams::Jump& j : p.jumps) {
        // The lip is the section whose param lies nearest to the jump's control point index.
        float best = 1e9f;
        const Section* lip = nullptr;
        for (const Section& s : m_line.sections()) {
            const float d = std::fabs(s.param - float(j.at));
            if (d < best) {
                best = d;
                lip = &s;
            }
        }
        if (!lip)
            continue;
        // The gulch is centred 2 m past the lip. It is full depth within 1.5 m along and gone by 5
        // m, full within 40 m across and gone past 90 m.
        const Vector3 mid = lip->centre + lip->forward * 2.0f;
        const Vector3 rel(x - mid.x, 0.0f, z - mid.z);
        const float along = std::fabs(dot(rel, unit(Vector3(lip->forward.x, 0, lip->forward.z))));
        const float across = std::fabs(dot(rel, lip->flatLeft));
        const float depth = 2.2f * smoothstep(5.0f, 1.5f, along) * smoothstep(90.0f, 40.0f, across);
        // std::min, so a gulch only ever lowers the land, down to at most 1.6 m under the lip's
        // drop.
        h = std::min(h, lerp(h, lip->centre.y - kJumpLip - 1.6f, depth / 2.2f));
    }
    return h;
}

bool Terrain::hiddenUnderTrack(const std::vector<Vector3>& corners) const
{
    // Arenas never count, since their floor is the ground; nor do polygons of fewer than three
    // corners.
    if (m_params.road == "none" || corners.size() < 3)
        return false;
    // Points over the polygon, a fan of triangles each cut in kCuts along
    // both edges: every point of the polygon lies within `reach` of one.
    constexpr int kCuts = 4;
    float longest = 0.0f;
    for (size_t k = 0; k < corners.size(); ++k) {
        const Vector3& a = corners[k];
        const Vector3& b = corners[(k + 1) % corners.size()];
        longest = std::max(longest, std::hypot(b.x - a.x, b.z - a.z));
    }
    for (size_t k = 2; k < corners.size(); ++k)
        longest = std::max(longest, std::hypot(corners[k].x - corners[0].x, corners[k].z - corners[0].z));
    // The longest edge or diagonal from corner 0, split in kCuts, bounds how far any point of the
    // polygon lies from a sample.
    const float reach = longest / float(kCuts);
    // The section edges are straight between sections, a little inside the
    // curve they follow: this much is kept clear of the footprint's edge.
    constexpr float kClear = 0.75f;
    // The jumps' gulches: the land falls away under the road near a lip.
    constexpr float kNearLip = 45.0f;
    std::vector<const Section*> lips;
    for (const LevelParams::Jump& j : m_params.jumps) {
        const Section* lip = nullptr;
        float best = 1e9f;
        for (const Section& s : m_line.sections())
            if (std::fabs(s.param - float(j.at)) < best) {
                best = std::fabs(s.param - float(j.at));
                lip = &s;
            }
        if (lip)
            lips.push_back(lip);
    }
    // Below the road as the ground there is laid (kUnder), not a deck at
    // the road's own height.
    for (const Vector3& p : corners) {
        const Section* s = nullptr;
        nearestTrack(p.x, p.z, &s);
        // Every corner must lie under the low edge of the banked road less 0.25 m, the same level
        // height() keeps the ground below.
        if (!s || p.y > s->centre.y - std::fabs(std::sin(radians(s->bank))) * s->width * 0.5f - 0.25f)
            return false;
    }
    for (size_t k = 2; k < corners.size(); ++k) {
        const Vector3& a = corners[0];
        const Vector3& b = corners[k - 1];
        const Vector3& c = corners[k];
        // The barycentric grid with i + j <= kCuts gives 15 samples per fan triangle.
        for (int i = 0; i <= kCuts; ++i)
            for (int j = 0; i + j <= kCuts; ++j) {
                const float u = float(i) / float(kCuts), v = float(j) / float(kCuts);
                const float x = a.x + (b.x - a.x) * u + (c.x - a.x) * v;
                const float z = a.z + (b.z - a.z) * u + (c.z - a.z) * v;
                const Section* s = nullptr;
                const float d = nearestTrack(x, z, &s);
                // Under a bridge the ground stays in view, so nothing there is hidden.
                if (!s || s->bridge)
                    return false;
                const float edge = s->width * 0.5f + (s->kerbs ? 1.0f : 0.0f) + s->vergeWidth;
                // The sample plus its reach has to stay kClear inside the footprint's edge, which
                // here leaves out footprint()'s extra 0.5 m.
                if (d + reach > edge - kClear)
                    return false;
                for (const Section* lip : lips)
                    if (std::hypot(x - lip->centre.x, z - lip->centre.z) < kNearLip)
                        return false;
            }
    }
    return true;
}

float Terrain::nearestTrack(float x, float z, const Section** section) const
{
    size_t count = 0;
    // Only the point's own bucket is searched; it holds every section whose footprint and blend
    // reach it.
    const Section* const* list = bucket(int(std::floor(x / kBucket)), int(std::floor(z / kBucket)), count);
    float best = 1e30f;
    const Section* nearest = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const float d = std::hypot(x - list[i]->centre.x, z - list[i]->centre.z);
        if (d < best) {
            best = d;
            nearest = list[i];
        }
    }
    // An empty or off-grid bucket falls back to scanning every section. With no sections at all
    // the result is 1e30 and a null section.
    if (!nearest) {
        for (const Section& s : m_line.sections()) {
            const float d = std::hypot(x - s.centre.x, z - s.centre.z);
            if (d < best) {
                best = d;
                nearest = &s;
            }
        }
    }
    if (section)
        *section = nearest;
    return best;
}

float Terrain::height(float x, float z) const
{
    float h = natural(x, z);
    // An arena's floor is the ground itself, as it lies.
    if (m_params.road == "none")
        return h;
    size_t count = 0;
    const Section* const* list = bucket(int(std::floor(x / kBucket)), int(std::floor(z / kBucket)), count);
    float pull = 0.0f, target = 0.0f, weightSum = 0.0f, cap = 1e30f;
    for (size_t i = 0; i < count; ++i) {
        const Section& s = *list[i];
        const Vector3 rel(x - s.centre.x, 0.0f, z - s.centre.z);
        const float along = dot(rel, unit(Vector3(s.forward.x, 0.0f, s.forward.z)));
        // Sections well ahead or behind (more than 1.5 section spacings and 6 m along) are left
        // out, so only the ones beside the point shape it.
        if (std::fabs(along) > Centreline::kSpacing * 1.5f + 6.0f)
            continue;
        const float lateral = std::fabs(dot(rel, s.flatLeft));
        const float edge = footprint(s);
        // The road's low edge under its bank, then 0.25 m and kUnder below it. For example centre
        // 10 m, bank 10° and width 12 give 10 - 1.04 - 0.25 - 0.45 = 8.26.
        const float below = s.centre.y - std::fabs(std::sin(radians(s.bank))) * s.width * 0.5f - 0.25f - kUnder;
        // The cap reaches one grid cell past the footprint, so grid vertices beside the road
        // cannot poke through it. Bridges still cap, though they do not pull.
        if (lateral <= edge + m_params.cell)
            cap = std::min(cap, below);
        if (s.bridge)
            continue;
        // The weight is 1 over the footprint and falls to 0 kBlend metres past it.
        const float w = 1.0f - smoothstep(edge, edge + kBlend, lateral);
        if (w > 0.0f) {
            pull = std::max(pull, w);
            target += below * w;
            weightSum += w;
        }
    }
    // The height moves towards the weighted mean target by the strongest single weight, so land
    // right beside the road matches it fully.
    if (weightSum > 0.0f)
        h = lerp(h, target / weightSum, pull);
    return std::min(h, cap);
}

float Terrain::standHeight(float x, float z) const
{
    // The first platform containing the point wins.
    for (const Area& a : m_params.platforms)
        if (inside(a, x, z))
            return a.height;
    return height(x, z);
}

void Terrain::build(LevelModel& level) const
{
    buildGround(level);
    buildSky(level);
}

void Terrain::buildGround(LevelModel& level) const
{
    const LevelParams& p = m_params;
    // The grid is fine over the footprint plus 90 m, then coarsens out to 900 m past half the
    // larger extent.
    const float margin = 90.0f;
    const float cx = (m_x0 + m_x1) * 0.5f, cz = (m_z0 + m_z1) * 0.5f;
    const float outer = std::max(m_x1 - m_x0, m_z1 - m_z0) * 0.5f + 900.0f;
    const std::vector<float> xs = gridLines(cx - outer, cx + outer, m_x0 - margin, m_x1 + margin, p.cell);
    const std::vector<float> zs = gridLines(cz - outer, cz + outer, m_z0 - margin, m_z1 + margin, p.cell);
    std::vector<float> heights(xs.size() * zs.size());
    for (size_t j = 0; j < zs.size(); ++j)
        for (size_t i = 0; i < xs.size(); ++i)
            heights[j * xs.size() + i] = height(xs[i], zs[j]);

    const uint16_t ground = level.id(p.ground);
    Mesh& floor = level.floors[floorClass(p.ground)];
    auto vertex = [&](size_t i, size_t j) {
        const Vector3 v(xs[i], heights[j * xs.size() + i], zs[j]);
        return MeshVertex{v, v.x, v.z};
    };
    for (size_t j = 0; j + 1 < zs.size(); ++j)
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // A cell is dropped only when both of its opposite corners lie in the same platform,
            // whose deck replaces it.
            bool covered = false;
            for (const Area& a : p.platforms)
                covered = covered || (inside(a, xs[i], zs[j]) && inside(a, xs[i + 1], zs[j + 1]));
            if (covered)
                continue;
            // Seen from above, (i, j), (i, j+1), (i+1, j+1), (i+1, j) runs clockwise.
            floor.quad(ground, vertex(i, j), vertex(i, j + 1), vertex(i + 1, j + 1), vertex(i + 1, j));
        }

    // Water and lava: a surface to see and, just under it, a zone that
    // puts a kart back on the track.
    for (const std::vector<Area>* list : {&p.waters, &p.lavas}) {
        const bool lava = list == &p.lavas;
        for (const Area& a : *list) {
            const uint16_t m = level.id(lava ? "lava" : "water");
            const int nx = std::max(1, int((a.x1 - a.x0) / 20.0f)), nz = std::max(1, int((a.z1 - a.z0) / 20.0f));
            for (int j = 0; j < nz; ++j)
                for (int i = 0; i < nx; ++i) {
                    auto v = [&](int ii, int jj) {
                        const Vector3 q(lerp(a.x0, a.x1, float(ii) / float(nx)), a.height,
                                        lerp(a.z0, a.z1, float(jj) / float(nz)));
                        return MeshVertex{q, q.x, q.z};
                    };
                    level.scenery.quad(m, v(i, j), v(i, j + 1), v(i + 1, j + 1), v(i + 1, j));
                }
            // The reset zone runs from 6 m under the surface to 0.4 m under it, 2 m wider on each
            // side.
            addBox(level.reset, 0, Vector3(a.x0 - 2.0f, a.height - 6.0f, a.z0 - 2.0f),
                   Vector3(a.x1 + 2.0f, a.height - 0.4f, a.z1 + 2.0f));
            // A lengthwise shade through the lava's middle, reaching 20 m past its shores, leaves
            // the light at 1 but warms the tint that colourMap reads.
            if (lava)
                level.shades.push_back({Vector3(a.x0, 0, (a.z0 + a.z1) / 2), Vector3(a.x1, 0, (a.z0 + a.z1) / 2),
                                        (a.z1 - a.z0) / 2 + 20.0f, 1.0f, Rgb{1.25f, 0.85f, 0.7f}});
        }
    }

    // Platforms: a block with its facade, its top a floor.
    for (const Area& a : p.platforms) {
        // The block reaches 5 m under the ground at the platform's centre, so a slope leaves no
        // gap beneath it.
        const float base = height((a.x0 + a.x1) / 2, (a.z0 + a.z1) / 2) - 5.0f;
        const uint16_t top = level.id(a.material), facade = level.id(a.facade);
        addBox(level.scenery, facade, Vector3(a.x0, base, a.z0), Vector3(a.x1, a.height, a.z1), 1.0f / 6.0f, 2);
        Mesh& deck = level.floors[floorClass(a.material)];
        const int nx = std::max(1, int((a.x1 - a.x0) / 10.0f)), nz = std::max(1, int((a.z1 - a.z0) / 10.0f));
        for (int j = 0; j < nz; ++j)
            for (int i = 0; i < nx; ++i) {
                auto v = [&](int ii, int jj) {
                    const Vector3 q(lerp(a.x0, a.x1, float(ii) / float(nx)), a.height, lerp(a.z0, a.z1, float(jj) / float(nz)));
                    return MeshVertex{q, q.x, q.z};
                };
                deck.quad(top, v(i, j), v(i, j + 1), v(i + 1, j + 1), v(i + 1, j));
            }
    }

    // Whatever falls off the world lands here and is put back.
    float lowest = 1e30f;
    for (float h : heights)
        lowest = std::min(lowest, h);
    for (const Section& s : m_line.sections())
        lowest = std::min(lowest, s.centre.y);
    // A slab from 40 to 20 m under the lowest ground sample or section centre.
    addBox(level.reset, 0, Vector3(cx - outer, lowest - 40.0f, cz - outer), Vector3(cx + outer, lowest - 20.0f, cz + outer));
}

void Terrain::buildSky(LevelModel& level) const
{
    // A dome seen from inside, its picture's top row at the zenith, and a
    // band below the horizon in the horizon's colour.
    const uint16_t sky = level.id("sky");
    const int around = 32, up = 8;
    const Vector3 middle((m_x0 + m_x1) * 0.5f, -40.0f, (m_z0 + m_z1) * 0.5f);
    auto point = [&](int i, float elevation) {
        const float a = 2.0f * kPi * float(i) / float(around);
        const float r = kSkyRadius * std::cos(elevation);
        const Vector3 p = middle + Vector3(std::sin(a) * r, kSkyRadius * std::sin(elevation), std::cos(a) * r);
        const float v = 1.0f - std::max(elevation, 0.0f) / (kPi / 2);
        return MeshVertex{p, float(i) / float(around), v};
    };
    for (int i = 0; i < around; ++i)
        for (int k = -1; k < up; ++k) {
            // Ring k = -1 runs from 0.25 rad below the horizon up to it. Its v is 1, which is the
            // picture's bottom row.
            const float e0 = k < 0 ? -0.25f : (kPi / 2) * float(k) / float(up);
            const float e1 = (kPi / 2) * float(k + 1) / float(up);
            // Seen from the middle, this order runs clockwise.
            if (k + 1 == up)
                level.sky.triangle(sky, point(i, e0), point(i, e1), point(i + 1, e0));
            else
                level.sky.quad(sky, point(i, e0), point(i, e1), point(i + 1, e1), point(i + 1, e0));
        }
}

} // namespace track
