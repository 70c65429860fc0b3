// Karts driven into the walls of every level of our packed data set,
// headless on the recording device: the barriers along a circuit's road and
// an arena's wall, at places spread round the level, and what else stands
// where a kart can drive (the start gantry's posts, an arena's rocks, crates
// and banks). Each kart comes at its wall head-on or at 45 degrees with its
// foot down until it leans on it, then holds Up and the steering key that
// turns it away from the wall, as a person at the keys does; within 3 s it
// must be clear of every wall. Karts that met a wall nose-first used to stay
// there whatever the driver steered, until they reversed.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/math/Random.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/Scene.h"
#include "game/app/ConfigRecords.h"
#include "game/race/Kart.h"
#include "game/race/Path.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr uint32_t kSeed = 5;
// Slots for the levels, one test case each; more levels than slots fail
// the first.
constexpr int32_t kLevelSlots = 9;
constexpr uint32_t kWallClass = 20;
constexpr uint32_t kFloorSpace = 2;
constexpr float kPi = 3.14159265f;
// Places evenly along the computers' first line, a wall looked for on
// either side of each, and on each side the place where the wall stands
// nearest the line (a bridge's, a tunnel's), found looking every kScan
// metres. With VORLUND_WALL_SWEEP=all the karts meet the walls every
// kSweepStride metres instead.
constexpr int32_t kPlaces = 8;
constexpr float kScan = 5.0f;
constexpr float kSweepStride = 10.0f;
// At most this many of a level's other barriers, each met at both angles;
// every one of them in the sweep.
constexpr size_t kObstacles = 6;
// A piece of wall no wider than this stands on its own (a post, a rock, a
// crate); the barriers and an arena's wall run on far longer.
constexpr float kObstacleSize = 12.0f;
// How far from the line a wall is looked for, and an obstacle's middle.
constexpr float kWallSearch = 40.0f;
constexpr float kObstacleSearch = 25.0f;
// Walking the line in strides of kJutStride metres, the barrier beside it
// may come nearer or go further by at most kJut metres a metre; what stands
// on its own stands at least kPassage metres from the next, measured between
// their corners within kFoot of the ground.
constexpr float kJutStride = 1.0f;
constexpr float kJut = 1.0f;
constexpr float kPassage = 2.5f;
constexpr float kFoot = 1.0f;
// The kart sets off this far from the wall, already rolling, and drives at
// it with its foot down for kApproach seconds: it meets the wall within
// half a second and leans on it for the rest.
constexpr float kRunUp = 3.0f;
constexpr float kRunUpSpeed = 4.0f;
// A start where the kart would stand in the wall moves back by up to this.
constexpr float kRunUpRoom = 1.0f;
constexpr double kApproach = 1.2;
// With Up and the key held it must leave the wall within kRelease seconds
// and then touch none for kClear.
constexpr double kRelease = 3.0;
constexpr double kClear = 0.5;
constexpr double kFrame = 0.05;
constexpr double kStep = 0.01;
// Karts of one batch start at least this far apart.
constexpr float kApart = 18.0f;
// The kart's chassis rides this far above the ground it stands on.
constexpr float kRideHeight = 0.6f;

// A driver at the keys: each key on or off, read by the kart as a person's.
class KeyDriver : public KartController {
public:
    int32_t getType() const override { return Human; }
    void update() override { ++m_steps; }
    int64_t m_steps = 0;
};

// What a kart did against the walls: the race's own wall handlers answer,
// this one only listens.
struct WallTouch {
    int64_t lastStep = -1; // the driver's step of the last contact
    Vector3 out;           // the wall's normal there, out of the wall
    bool touched = false;
};

class WallWatch : public ContactHandler {
public:
    WallWatch(ContactHandler* inner, std::map<const Kart*, WallTouch>& touches) : m_inner(inner), m_touches(touches)
    {
    }
    ContactHandler onContact(const dContactGeom& contact) override
    {
        auto* first = static_cast<CollisionObject*>(dGeomGetData(contact.g1));
        auto* second = static_cast<CollisionObject*>(dGeomGetData(contact.g2));
        const bool kartFirst = second && second->m_surfaceClass == kWallClass;
        CollisionObject* part = kartFirst ? first : second;
        if (part && (part->m_surfaceClass == 2 || part->m_surfaceClass == 6) && part->m_owner) {
            const Kart* kart = static_cast<const Kart*>(part->m_owner);
            WallTouch& t = m_touches[kart];
            t.touched = true;
            t.lastStep = static_cast<const KeyDriver*>(kart->m_controller)->m_steps;
            const float sign = kartFirst ? 1.0f : -1.0f;
            t.out = Vector3{float(contact.normal[0]), float(contact.normal[1]), float(contact.normal[2])} * sign;
        }
        return m_inner->onContact(contact);
    }
    int32_t maxCollisions() const override { return m_inner->maxCollisions(); }

private:
    ContactHandler* m_inner;
    std::map<const Kart*, WallTouch>& m_touches;
};

double tenths(float x) { return std::round(double(x) * 10.0) / 10.0; }

// Distances across the ground, from a point to a segment and between two
// segments that do not cross.
float toSegment(const Vector3& p, const Vector3& a, const Vector3& b)
{
    const float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
    const float t = len2 > 0.0f ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t));
}

float betweenSegments(const std::pair<Vector3, Vector3>& s, const std::pair<Vector3, Vector3>& t)
{
    return std::min({toSegment(s.first, t.first, t.second), toSegment(s.second, t.first, t.second),
                     toSegment(t.first, s.first, s.second), toSegment(t.second, s.first, s.second)});
}

// The nearest hit of a ray against some of the level's meshes.
struct Hit {
    Vector3 at, normal; // the normal faces the ray's start
    float distance = 0.0f;
    dGeomID geom = nullptr;
    int triangle = -1; // of a mesh
};

bool castRay(const std::vector<dGeomID>& geoms, const Vector3& from, const Vector3& direction, float length, Hit& hit)
{
    if (vec::lengthSquared(direction) < 1e-8f)
        return false;
    const Vector3 d = vec::unit(direction);
    dGeomID ray = dCreateRay(nullptr, length);
    dGeomRaySet(ray, from.x, from.y, from.z, d.x, d.y, d.z);
    dGeomRaySetClosestHit(ray, 1);
    bool found = false;
    for (dGeomID geom : geoms) {
        dContactGeom c;
        if (dCollide(ray, geom, 1, &c, sizeof c) < 1 || (found && float(c.depth) >= hit.distance))
            continue;
        found = true;
        hit.distance = float(c.depth);
        hit.at = Vector3{float(c.pos[0]), float(c.pos[1]), float(c.pos[2])};
        hit.normal = Vector3{float(c.normal[0]), float(c.normal[1]), float(c.normal[2])};
        if (vec::dot(hit.normal, d) > 0.0f)
            hit.normal = hit.normal * -1.0f;
        hit.geom = geom;
        hit.triangle = c.side2;
    }
    dGeomDestroy(ray);
    return found;
}

// One piece of the walls' meshes that touches no other: a barrier, an
// arena's wall, a post or an obstacle.
struct Piece {
    Vector3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
    dGeomID geom = nullptr;
    int id = 0;
    // The edges of its triangles that lie near the ground: its footprint.
    std::vector<std::pair<Vector3, Vector3>> foot;
    Vector3 middle() const { return (low + high) * 0.5f; }
    float width() const { return std::max(high.x - low.x, high.z - low.z); }
};

// The pieces of a wall mesh, its triangles joined where they share a
// corner, and the piece of each triangle.
std::vector<Piece> piecesOf(dGeomID mesh, std::vector<int>& pieceOf)
{
    const int count = dGeomTriMeshGetTriangleCount(mesh);
    std::vector<int> parent(size_t(count) * 3);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    // Every corner with its place to the centimetre; corners in the same
    // place join their triangles.
    struct Corner {
        long x, y, z;
        int index;
        bool operator<(const Corner& o) const { return std::tie(x, y, z) < std::tie(o.x, o.y, o.z); }
    };
    std::vector<Corner> corners;
    corners.reserve(size_t(count) * 3);
    std::vector<Vector3> points(size_t(count) * 3);
    for (int t = 0; t < count; ++t) {
        dVector3 v[3];
        dGeomTriMeshGetTriangle(mesh, t, &v[0], &v[1], &v[2]);
        for (int k = 0; k < 3; ++k) {
            const int index = t * 3 + k;
            points[size_t(index)] = Vector3{float(v[k][0]), float(v[k][1]), float(v[k][2])};
            if (k > 0)
                parent[size_t(find(index))] = find(t * 3);
            corners.push_back({std::lround(v[k][0] * 100.0), std::lround(v[k][1] * 100.0), std::lround(v[k][2] * 100.0),
                               index});
        }
    }
    std::sort(corners.begin(), corners.end());
    for (size_t i = 1; i < corners.size(); ++i)
        if (!(corners[i - 1] < corners[i]))
            parent[size_t(find(corners[i].index))] = find(corners[i - 1].index);
    std::map<int, Piece> pieces;
    pieceOf.assign(size_t(count), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        Piece& p = pieces[find(int(i))];
        p.geom = mesh;
        p.id = find(int(i));
        pieceOf[i / 3] = p.id;
        const Vector3& q = points[i];
        p.low = Vector3{std::min(p.low.x, q.x), std::min(p.low.y, q.y), std::min(p.low.z, q.z)};
        p.high = Vector3{std::max(p.high.x, q.x), std::max(p.high.y, q.y), std::max(p.high.z, q.z)};
    }
    for (size_t t = 0; t + 2 < points.size(); t += 3) {
        Piece& p = pieces[find(int(t))];
        for (size_t k = 0; k < 3; ++k) {
            const Vector3 &a = points[t + k], &b = points[t + (k + 1) % 3];
            if (a.y < p.low.y + kFoot && b.y < p.low.y + kFoot)
                p.foot.push_back({a, b});
        }
    }
    std::vector<Piece> out;
    for (const auto& [root, p] : pieces)
        out.push_back(p);
    return out;
}

// One kart's run at a wall.
struct WallRun {
    const char* kind = "";
    Vector3 wall;     // where it is aimed at
    Vector3 start;    // where it sets off, on the ground
    Vector3 heading;  // the way it drives
    float angle = 0;  // degrees between its way and the wall
    bool reached = false;
    bool left = false; // the key it held
    double freeAfter = -1.0;
    bool putBack = false;
};

class LevelWall : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override
    {
        engineSrand(kSeed);
        const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
        ASSERT_TRUE(m_data.mount(m_disk, packed.c_str())) << packed;
        ASSERT_TRUE(m_rig.app->m_config.loadConfig(m_data)) << m_rig.app->m_config.error();
    }
    void TearDown() override { m_rig.destroy(); }

    // Loads the level of the test's parameter with seven karts at the keys
    // and finds its walls and floors; false when it cannot.
    bool loadLevel()
    {
        const GameConfig& config = m_rig.app->m_config;
        EXPECT_LE(config.levels().size(), size_t(kLevelSlots));
        if (size_t(GetParam()) >= config.levels().size()) {
            [this] { GTEST_SKIP() << "no level " << GetParam(); }();
            return false;
        }
        m_level = config.levels()[size_t(GetParam())];
        for (const std::string& name : config.lastManStandingTracks())
            m_arena = m_arena || name == m_level.name;
        RaceSetup& setup = m_rig.setUp(Race::kMaxKarts, 1, m_level.name);
        for (int32_t i = 0; i < Race::kMaxKarts; ++i)
            setup.kartName[i] = config.karts()[size_t(i) % config.karts().size()].name;
        if (m_arena) {
            setup.gameType = Race::LastManStanding;
            setup.laps = -1;
        }
        TestRace& race = m_rig.make();
        race.m_controllerMaker = [this](int32_t) -> KartController* {
            m_drivers.push_back(new KeyDriver());
            return m_drivers.back();
        };
        race.load(&m_data, setup, &m_rig.input);
        if (!race.loaded() || m_drivers.size() != size_t(race.m_kartCount) || race.m_pathCount < 1 ||
            !race.m_paths[0].usable()) {
            ADD_FAILURE() << m_level.name << " does not load as a race with a usable line";
            return false;
        }
        for (MeshObject* o : race.m_scene->m_objects) {
            if (o->m_itemType != ItemCollision)
                continue;
            auto* c = static_cast<CollisionObject*>(o);
            if (c->m_geom && c->m_shapeType == ShapeTriMesh && c->m_surfaceClass == kWallClass)
                m_walls.push_back(c->m_geom);
            if (c->m_geom && c->m_shapeType == ShapeTriMesh && c->m_spaceIndex == kFloorSpace)
                m_floors.push_back(c->m_geom);
        }
        if (m_walls.empty() || m_floors.empty()) {
            ADD_FAILURE() << m_level.name << " has no walls or no floor";
            return false;
        }
        return true;
    }

    // The ground under p: the floor meshes' highest point below p + 3 m.
    bool groundAt(const Vector3& p, float& y) const
    {
        Hit hit;
        if (!castRay(m_floors, p + Vector3{0.0f, 3.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 12.0f, hit))
            return false;
        y = hit.at.y;
        return true;
    }

    // The first wall met going from p along `direction` over the ground,
    // looked for a hand's breadth to half a kart's height above it. None
    // past a step in the ground no kart drives up or down (a deck's edge
    // above or below).
    bool wallAlongGround(const Vector3& p, const Vector3& direction, float reach, Hit& hit) const
    {
        const Vector3 flat{direction.x, 0.0f, direction.z};
        if (vec::lengthSquared(flat) < 1e-8f)
            return false;
        const Vector3 d = vec::unit(flat);
        constexpr float kStride = 1.0f;
        constexpr float kStepUp = 0.6f;
        float before = 0.0f;
        for (float s = 0.0f; s < reach; s += kStride) {
            float y = 0.0f;
            if (!groundAt(p + d * s, y) || (s > 0.0f && std::fabs(y - before) > kStepUp))
                return false;
            before = y;
            if (castRay(m_walls, Vector3{p.x, y + 0.3f, p.z} + d * s, d, kStride + 0.1f, hit)) {
                hit.distance += s;
                return std::fabs(hit.normal.y) < 0.7f;
            }
        }
        return false;
    }

    // Whether a kart on the line can drive straight at a piece of wall: it
    // is the first wall met from the line's nearest point, over the ground.
    // Gives that point's index along the line and the hit.
    bool reachable(const Piece& piece, const std::vector<int>& pieceOf, int32_t& along, Hit& hit) const
    {
        const Path& line = m_rig.race->m_paths[0];
        const Vector3 middle = piece.middle();
        float nearest = 1e30f;
        Vector3 from;
        for (int32_t i = 0; i < line.count; ++i) {
            const Vector3& p = line.points[size_t(i)];
            const float d = std::hypot(p.x - middle.x, p.z - middle.z);
            if (d < nearest) {
                nearest = d;
                from = p;
                along = i;
            }
        }
        if (nearest > kObstacleSearch || piece.low.y > from.y + 0.3f || piece.high.y < from.y + 0.4f)
            return false;
        return wallAlongGround(from, middle - from, nearest + 1.0f, hit) && hit.geom == piece.geom &&
               hit.triangle >= 0 && size_t(hit.triangle) < pieceOf.size() && pieceOf[size_t(hit.triangle)] == piece.id;
    }

    // The runs at one wall point: head-on and at 45 degrees, the kart
    // setting off on open ground with a clear way to the wall.
    void aimAt(const Hit& hit, const char* kind, bool leanLeft)
    {
        Vector3 in = hit.normal * -1.0f;
        in.y = 0.0f;
        in = vec::unit(in);
        const Vector3 left{-in.z, 0.0f, in.x};
        for (float angle : {90.0f, 45.0f}) {
            const float a = (90.0f - angle) * kPi / 180.0f * (leanLeft ? 1.0f : -1.0f);
            WallRun r;
            r.kind = kind;
            r.angle = angle;
            r.wall = hit.at;
            r.heading = in * std::cos(a) + left * std::sin(a);
            // Further back where the kart set down at the run-up's start
            // would stand in the wall: a rock's bulge can reach nearer to
            // a kart coming at 45 degrees than the spot it is aimed at.
            for (float runUp = kRunUp; runUp <= kRunUp + kRunUpRoom; runUp += 0.5f) {
                const Vector3 from = hit.at - r.heading * runUp;
                float y = 0.0f;
                Hit clear;
                if (!groundAt(from, y) || !wallAlongGround(from, r.heading, runUp + 1.0f, clear) ||
                    clear.geom != hit.geom || vec::distance(clear.at, hit.at) > 1.0f)
                    break;
                r.start = Vector3{from.x, y, from.z};
                if (!kartTouchesAWall(r.start, r.heading)) {
                    m_runs.push_back(r);
                    break;
                }
            }
        }
    }

    // Whether a kart set down at `start` facing `heading`, as a run sets it
    // off, stands in any wall. The first kart is moved there to see; every
    // batch sets its karts down at their own starts again.
    bool kartTouchesAWall(const Vector3& start, const Vector3& heading)
    {
        Kart& kart = *m_rig.race->m_karts[0];
        kart.setTransform(start + Vector3{0.0f, kRideHeight, 0.0f}, {0.0f, std::atan2(heading.x, heading.z), 0.0f});
        bool touches = false;
        kart.m_root->forEachChild([&](SceneObject* part) {
            if (touches || part->m_itemType != ItemCollision)
                return;
            const dGeomID geom = static_cast<CollisionObject*>(part)->m_geom;
            dContactGeom contact;
            for (dGeomID wall : m_walls)
                touches = touches || (geom && dCollide(geom, wall, 1, &contact, sizeof contact) > 0);
        });
        return touches;
    }

    RaceRig m_rig;
    ArchiveFile m_data;
    DiskFile m_disk{""};
    LevelInfo m_level;
    bool m_arena = false;
    std::vector<KeyDriver*> m_drivers;
    std::vector<dGeomID> m_walls, m_floors;
    std::vector<WallRun> m_runs;
};

TEST_P(LevelWall, AKartSteeredAwayFromAWallGetsFree)
{
    if (!loadLevel() || IsSkipped())
        return;
    TestRace& race = *m_rig.race;
    const Path& line = race.m_paths[0];
    std::vector<KeyDriver*>& drivers = m_drivers;

    // The wall handlers, listened to.
    std::map<const Kart*, WallTouch> touches;
    std::vector<std::unique_ptr<WallWatch>> watches;
    ContactTable& table = race.m_scene->m_contactTable;
    for (uint32_t part : {2u, 6u}) {
        watches.push_back(std::make_unique<WallWatch>(table.m_handlers[part][kWallClass], touches));
        table.m_handlers[part][kWallClass] = table.m_handlers[kWallClass][part] = watches.back().get();
    }

    // The edges: the wall beside the line on either side (1 left, -1
    // right), at places along it.
    const char* sweep = std::getenv("VORLUND_WALL_SWEEP");
    const bool whole = sweep && std::string(sweep) == "all";
    auto across = [&](float s, float side) {
        const Vector3 along = vec::unit(line.pointAtDistance(s + 2.0f) - line.pointAtDistance(s));
        return Vector3{-along.z, 0.0f, along.x} * side;
    };
    std::vector<std::tuple<float, float, const char*>> edges;
    const int32_t places = whole ? std::max(1, int32_t(line.totalLength / kSweepStride)) : kPlaces;
    for (int32_t place = 0; place < places; ++place)
        for (float side : {1.0f, -1.0f})
            edges.emplace_back((float(place) + 0.5f) * line.totalLength / float(places), side, "barrier");
    for (float side : {1.0f, -1.0f}) {
        float nearest = kWallSearch, where = -1.0f;
        for (float s = 0.0f; s < line.totalLength && !whole; s += kScan) {
            Hit hit;
            if (wallAlongGround(line.pointAtDistance(s), across(s, side), kWallSearch, hit) &&
                hit.distance < nearest) {
                nearest = hit.distance;
                where = s;
            }
        }
        if (where >= 0.0f)
            edges.emplace_back(where, side, "narrowest barrier");
    }
    int32_t sides = 0;
    for (const auto& [s, side, kind] : edges) {
        Hit hit;
        if (!wallAlongGround(line.pointAtDistance(s), across(s, side), kWallSearch, hit))
            continue;
        ++sides;
        aimAt(hit, kind, sides % 2 == 0);
    }
    const size_t edgeRuns = m_runs.size();
    EXPECT_GE(sides, 4) << "too few walls found beside the line";

    // The other barriers: pieces of wall that stand on their own near the
    // line at its height, met from the line's nearest point with nothing
    // between; a spread of them round the level.
    std::vector<std::pair<int32_t, Hit>> found;
    for (dGeomID mesh : m_walls) {
        std::vector<int> pieceOf;
        for (const Piece& piece : piecesOf(mesh, pieceOf)) {
            if (piece.width() > kObstacleSize)
                continue;
            int32_t along = 0;
            Hit hit;
            if (reachable(piece, pieceOf, along, hit))
                found.push_back({along, hit});
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const size_t obstacles = whole ? found.size() : std::min(kObstacles, found.size());
    for (size_t k = 0; k < obstacles; ++k)
        aimAt(found[k * found.size() / obstacles].second, "post, rock or crate", k % 2 == 0);
    const size_t obstacleRuns = m_runs.size() - edgeRuns;

    m_rig.startRace();
    ASSERT_TRUE(race.m_started);

    // Seven karts at a time, well apart.
    std::vector<size_t> waiting(m_runs.size());
    std::iota(waiting.begin(), waiting.end(), size_t(0));
    std::vector<PutBackWatch> putBacks(size_t(race.m_kartCount));
    for (int32_t k = 0; k < race.m_kartCount; ++k)
        putBacks[size_t(k)].putBack(*race.m_karts[k]);
    while (!waiting.empty()) {
        std::vector<size_t> batch;
        for (auto it = waiting.begin(); it != waiting.end() && batch.size() < size_t(race.m_kartCount);) {
            bool apart = true;
            for (size_t b : batch)
                apart = apart && vec::distance(m_runs[b].start, m_runs[*it].start) >= kApart;
            if (apart) {
                batch.push_back(*it);
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (size_t k = 0; k < batch.size(); ++k) {
            const WallRun& r = m_runs[batch[k]];
            Kart& kart = *race.m_karts[int32_t(k)];
            kart.setTransform(r.start + Vector3{0.0f, kRideHeight, 0.0f},
                              {0.0f, std::atan2(r.heading.x, r.heading.z), 0.0f});
            const Vector3 v = r.heading * kRunUpSpeed;
            kart.m_root->forEachChild([&](SceneObject* part) {
                if (!part->m_body || part->m_itemType == ItemOdeJoint)
                    return;
                dBodySetLinearVel(part->m_body, v.x, v.y, v.z);
                dBodySetAngularVel(part->m_body, 0.0, 0.0, 0.0);
            });
            touches[&kart] = WallTouch();
            KeyDriver& keys = *drivers[k];
            keys.m_throttle = 1.0f;
            keys.m_steerLeft = keys.m_steerRight = 0.0f;
        }
        // The karts without a run this time stand on the line out of the way.
        std::vector<Vector3> taken;
        for (size_t b : batch)
            taken.insert(taken.end(), {m_runs[b].start, m_runs[b].wall});
        for (size_t k = batch.size(); k < drivers.size(); ++k) {
            drivers[k]->m_throttle = drivers[k]->m_steerLeft = drivers[k]->m_steerRight = 0.0f;
            for (float s = 0.0f; s < line.totalLength; s += 10.0f) {
                const Vector3 p = line.pointAtDistance(s);
                bool clear = true;
                for (const Vector3& q : taken)
                    clear = clear && vec::distance(p, q) >= kApart;
                if (!clear)
                    continue;
                const Vector3 along = line.pointAtDistance(s + 2.0f) - p;
                race.m_karts[int32_t(k)]->setTransform(p + Vector3{0.0f, kRideHeight, 0.0f},
                                                       {0.0f, std::atan2(along.x, along.z), 0.0f});
                taken.push_back(p);
                break;
            }
        }
        for (double t = 0.0; t < kApproach; t += kFrame)
            m_rig.frame(kFrame);

        // Up and the key that turns each kart away from its wall: the wall
        // lies to the right when its normal points to the kart's left.
        std::vector<int64_t> pressed(batch.size());
        for (size_t k = 0; k < batch.size(); ++k) {
            WallRun& r = m_runs[batch[k]];
            const Kart& kart = *race.m_karts[int32_t(k)];
            const WallTouch& t = touches[&kart];
            r.reached = t.touched;
            const float lean = vec::dot(t.out, kart.m_side);
            r.left = std::fabs(lean) > 0.1f ? lean > 0.0f : (batch[k] % 2 == 0);
            drivers[k]->m_steerLeft = r.left ? 1.0f : 0.0f;
            drivers[k]->m_steerRight = r.left ? 0.0f : 1.0f;
            pressed[k] = drivers[k]->m_steps;
        }
        const int64_t clearSteps = int64_t(kClear / kStep + 0.5);
        for (double t = 0.0; t < kRelease + kClear + kFrame; t += kFrame) {
            m_rig.frame(kFrame);
            bool all = true;
            for (size_t k = 0; k < batch.size(); ++k) {
                WallRun& r = m_runs[batch[k]];
                const Kart& kart = *race.m_karts[int32_t(k)];
                if (putBacks[k].putBack(kart))
                    r.putBack = true;
                const int64_t now = drivers[k]->m_steps, last = std::max(touches[&kart].lastStep, pressed[k]);
                if (r.freeAfter < 0.0 && now - last >= clearSteps && !r.putBack)
                    r.freeAfter = double(last - pressed[k]) * kStep;
                all = all && r.freeAfter >= 0.0;
            }
            if (all)
                break;
        }
    }

    int32_t failures = 0;
    double slowest = 0.0;
    for (const WallRun& r : m_runs) {
        const bool freed = r.reached && !r.putBack && r.freeAfter >= 0.0 && r.freeAfter <= kRelease;
        if (freed) {
            slowest = std::max(slowest, r.freeAfter);
            continue;
        }
        ++failures;
        std::string what = "stayed against a wall";
        if (!r.reached)
            what = "never reached it";
        else if (r.putBack)
            what = "was put back";
        else if (r.freeAfter >= 0.0) {
            char after[64];
            std::snprintf(after, sizeof after, "left it only after %.2f s", r.freeAfter);
            what = after;
        }
        ADD_FAILURE() << "a kart driven at " << r.angle << " degrees into the " << r.kind << " at (" << tenths(r.wall.x)
                      << ", " << tenths(r.wall.y) << ", " << tenths(r.wall.z) << ") from (" << tenths(r.start.x) << ", "
                      << tenths(r.start.z) << ") with Up and " << (r.left ? "Left" : "Right") << " " << what;
    }
    std::printf("%s: %zu karts at the edges and %zu at other barriers, %d not free within %.0f s; "
                "the slowest left after %.2f s\n",
                m_level.name.c_str(), edgeRuns, obstacleRuns, failures, kRelease, slowest);
}

// No wall leaves a pocket that holds a kart's nose, steered whichever way.
// Where a circuit's verge narrows, onto a bridge or into a tunnel, its
// barrier turns in gently: one that jutted across the verge in a single step
// left a pocket at its foot. And an arena's rocks, crates and banks stand a
// kart's passage apart: a cleft narrower than a kart between two of them
// held one.
TEST_P(LevelWall, TheWallsLeaveNoPocketToHoldAKart)
{
    if (!loadLevel() || IsSkipped())
        return;
    const Path& line = m_rig.race->m_paths[0];
    std::map<dGeomID, std::vector<int>> pieceOf;
    std::map<dGeomID, std::vector<int>> barriers;
    std::vector<Piece> standing, nearby;
    for (dGeomID mesh : m_walls)
        for (const Piece& piece : piecesOf(mesh, pieceOf[mesh])) {
            if (piece.width() > kObstacleSize) {
                barriers[mesh].push_back(piece.id);
                continue;
            }
            int32_t along = 0;
            Hit hit;
            if (reachable(piece, pieceOf[mesh], along, hit))
                standing.push_back(piece);
            const Vector3 middle = piece.middle();
            for (const Vector3& p : line.points)
                if (std::hypot(p.x - middle.x, p.z - middle.z) < kObstacleSearch + kObstacleSize &&
                    piece.low.y < p.y + 0.3f && piece.high.y > p.y + 0.4f) {
                    nearby.push_back(piece);
                    break;
                }
        }
    int32_t pockets = 0;

    // An arena's clefts: how far apart two pieces' footprints lie, where one
    // of them is in a kart's reach. (A circuit's posts and lamps stand by
    // its barriers, where the karts' runs above meet them.)
    for (size_t i = 0; i < standing.size() && m_arena; ++i)
        for (const Piece& other : nearby) {
            const Piece& a = standing[i];
            auto same = [](const Piece& p, const Piece& q) { return p.geom == q.geom && p.id == q.id; };
            // Two pieces both in reach are looked at once.
            bool before = false;
            for (size_t k = 0; k < i; ++k)
                before = before || same(standing[k], other);
            if (same(other, a) || before)
                continue;
            float gap = 1e30f;
            for (const auto& sa : a.foot)
                for (const auto& sb : other.foot)
                    gap = std::min(gap, betweenSegments(sa, sb));
            if (gap < kPassage && pockets++ < 10)
                ADD_FAILURE() << "a cleft " << tenths(gap) << " m wide between the pieces at (" << tenths(a.middle().x)
                              << ", " << tenths(a.middle().z) << ") and (" << tenths(other.middle().x) << ", "
                              << tenths(other.middle().z) << ")";
        }

    // The barriers: walking the line, how far the barrier beside it lies.
    auto onBarrier = [&](const Hit& hit) {
        const std::vector<int>& of = pieceOf[hit.geom];
        if (hit.triangle < 0 || size_t(hit.triangle) >= of.size())
            return false;
        const std::vector<int>& ids = barriers[hit.geom];
        return std::find(ids.begin(), ids.end(), of[size_t(hit.triangle)]) != ids.end();
    };
    for (float side : {1.0f, -1.0f}) {
        float before = -1.0f;
        for (float s = 0.0f; s < line.totalLength && !m_arena; s += kJutStride) {
            const Vector3 at = line.pointAtDistance(s);
            const Vector3 along = line.pointAtDistance(s + 0.5f) - line.pointAtDistance(s - 0.5f);
            const Vector3 out = Vector3{-along.z, 0.0f, along.x} * side;
            Hit hit;
            float reach = -1.0f;
            if (castRay(m_walls, at + Vector3{0.0f, 0.5f, 0.0f}, out, kWallSearch, hit) && onBarrier(hit))
                reach = hit.distance;
            if (reach >= 0.0f && before >= 0.0f && std::fabs(reach - before) > kJut * kJutStride && pockets++ < 10)
                ADD_FAILURE() << "the barrier on the " << (side > 0.0f ? "left" : "right") << " juts "
                              << tenths(reach - before) << " m across the verge in " << kJutStride << " m at ("
                              << tenths(hit.at.x) << ", " << tenths(hit.at.z) << ")";
            before = reach;
        }
    }
    EXPECT_EQ(pockets, 0);
    std::printf("%s: %zu pieces standing on their own where karts drive, %d pockets\n", m_level.name.c_str(),
                standing.size(), pockets);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWall, ::testing::Range(0, kLevelSlots));

} // namespace
