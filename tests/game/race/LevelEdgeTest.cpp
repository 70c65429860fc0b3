// Karts thrown at the edge of every level of our packed data set, headless
// on the recording device: from points all round each level's lap, on both
// sides and at several angles, a kart at its top speed heads straight out
// with its foot down, and none gets beyond the level's play area. A kart
// that did would reach the land past the track, where the minimap loses it
// and the chase camera ends up inside the hills.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/math/Random.h"
#include "engine/scene/SceneObject.h"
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
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSeed = 5;
// Slots for the levels, one test case each so that they run side by side;
// more levels than slots fail the first.
constexpr int32_t kLevelSlots = 9;
// One frame of the race here: twenty steps.
constexpr double kFrame = 0.2;
// Starting points this far apart along the computers' first line.
constexpr float kSpacing = 55.0f;
// Karts launched together start at least this far apart.
constexpr float kApart = 10.0f;
// Degrees between the kart's heading and the road's, to its left or right.
constexpr float kAngles[] = {30.0f, 60.0f, 90.0f};
// How long each kart drives out: at top speed time to cross the widest road
// at the flattest angle and to press on against what stops it.
constexpr double kCircuitRun = 2.5;
// An arena's lines run round its middle, well inside its wall.
constexpr double kArenaRun = 5.0;
// A circuit's play area: its road with the kerbs, the verges and the
// barrier, at most 7.5 + 1 + 4 + 0.5 m either side of the road's middle,
// and a margin. Every circuit has a computer line on each half of its road,
// so a kart within that reach of the middle lies within this of a line.
constexpr float kCircuitReach = 16.0f;
// A wheel's radius, to set the wheels turning with the kart.
constexpr float kWheelRadius = 0.28f;

const float kPi = 3.14159265f;

// Horizontal distance from p to the nearest point of the line.
float distanceToLine(const Path& path, const Vector3& p)
{
    float best = 1e30f;
    for (int32_t i = 0; i < path.count; ++i) {
        const Vector3& a = path.points[size_t(i)];
        const Vector3& b = path.points[size_t((i + 1) % path.count)];
        const float dx = b.x - a.x, dz = b.z - a.z;
        const float len2 = dx * dx + dz * dz;
        float t = len2 > 0.0f ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0.0f;
        t = std::fmax(0.0f, std::fmin(1.0f, t));
        best = std::fmin(best, std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t)));
    }
    return best;
}

// One kart's run out from the road.
struct EdgeRun {
    float along = 0.0f; // metres along the first line
    float angle = 0.0f; // degrees, + to the left
    Vector3 start;
    Vector3 farthest;
    float farthestReach = 0.0f;
    bool out = false;
};

class LevelEdge : public ::testing::TestWithParam<int32_t> {
protected:
    // The play area: within the level's minimap (which shows every kart on
    // it; an arena's lies a few metres beyond its wall) and, on a circuit,
    // within reach of the road.
    bool inPlay(const Race& race, const MapRect& map, bool arena, const Vector3& p, float& reach) const
    {
        reach = 1e30f;
        for (int32_t i = 0; i < race.m_pathCount; ++i)
            reach = std::fmin(reach, distanceToLine(race.m_paths[i], p));
        const bool onMap = p.x >= map.xmin && p.x <= map.xmax && p.z >= map.zmin && p.z <= map.zmax;
        return onMap && p.y > kFloor && (arena || reach <= kCircuitReach);
    }

    // Puts the kart on the line at its top speed, wheels turning: the
    // kart's top speed is the spin its motor drives the wheels to.
    static void launch(Kart& kart, const Vector3& at, const Vector3& heading)
    {
        kart.setTransform(at + Vector3{0.0f, 0.6f, 0.0f}, {0.0f, std::atan2(heading.x, heading.z), 0.0f});
        const Vector3 v = heading * (kart.m_baseForwardSpeed * kWheelRadius);
        kart.m_root->forEachChild([&](SceneObject* part) {
            if (!part->m_body || part->m_itemType == ItemOdeJoint)
                return;
            dBodySetLinearVel(part->m_body, v.x, v.y, v.z);
            dBodySetAngularVel(part->m_body, 0.0, 0.0, 0.0);
        });
        const Vector3 spin = vec::cross(Vector3{0.0f, 1.0f, 0.0f}, v) * (1.0f / kWheelRadius);
        for (SceneObject* wheel : kart.m_wheel)
            if (wheel && wheel->m_body)
                dBodySetAngularVel(wheel->m_body, spin.x, spin.y, spin.z);
    }

    static constexpr float kFloor = -30.0f;
    RaceRig m_rig;
    ArchiveFile m_data;
    DiskFile m_disk{""};
};

TEST_P(LevelEdge, NoKartDrivesOffThePlayArea)
{
    engineSrand(kSeed);
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    ASSERT_TRUE(m_data.mount(m_disk, packed.c_str())) << packed;
    ASSERT_TRUE(m_rig.app->m_config.loadConfig(m_data)) << m_rig.app->m_config.error();
    const GameConfig& config = m_rig.app->m_config;
    ASSERT_LE(config.levels().size(), size_t(kLevelSlots));
    if (size_t(GetParam()) >= config.levels().size())
        GTEST_SKIP() << "no level " << GetParam();
    const LevelInfo level = config.levels()[size_t(GetParam())];
    SCOPED_TRACE(level.name);
    bool arena = false;
    for (const std::string& name : config.lastManStandingTracks())
        arena = arena || name == level.name;

    RaceSetup& setup = m_rig.setUp(Race::kMaxKarts, 4, level.name);
    for (int32_t i = 0; i < Race::kMaxKarts; ++i)
        setup.kartName[i] = config.karts()[size_t(i) % config.karts().size()].name;
    if (arena) {
        setup.gameType = Race::LastManStanding;
        setup.laps = -1;
    }
    TestRace& race = m_rig.make();
    // Foot down, wheels straight.
    race.m_controllerMaker = [](int32_t) -> KartController* {
        return new ScriptedController([](ScriptedController& c) { c.m_throttle = 1.0f; });
    };
    race.load(&m_data, setup, &m_rig.input);
    ASSERT_TRUE(race.loaded());
    ASSERT_GE(race.m_pathCount, 1);
    const Path& line = race.m_paths[0];
    ASSERT_TRUE(line.usable());
    m_rig.startRace();
    ASSERT_TRUE(race.m_started);

    // Every starting point and angle; the karts run seven at a time from
    // neighbouring points, side by side and well apart.
    std::vector<EdgeRun> runs;
    for (float angle : kAngles)
        for (float side : {1.0f, -1.0f})
            for (float s = 5.0f; s < line.totalLength; s += kSpacing) {
                EdgeRun r;
                r.along = s;
                r.angle = angle * side;
                runs.push_back(r);
            }
    // Karts that drive out together start well apart: a short line (an
    // arena's) or the end of a closed one brings the other side's runs back
    // to a point already taken, and two karts set down inside each other
    // are flung apart, one of them high over the wall.
    std::vector<std::vector<size_t>> batches;
    for (size_t i = 0; i < runs.size(); ++i) {
        const Vector3 at = line.pointAtDistance(runs[i].along);
        const bool fits = !batches.empty() && batches.back().size() < size_t(race.m_kartCount) &&
                          std::all_of(batches.back().begin(), batches.back().end(), [&](size_t j) {
                              return vec::distance(line.pointAtDistance(runs[j].along), at) >= kApart;
                          });
        if (!fits)
            batches.emplace_back();
        batches.back().push_back(i);
    }
    const double runTime = arena ? kArenaRun : kCircuitRun;
    for (const std::vector<size_t>& batch : batches) {
        const size_t count = batch.size();
        for (size_t k = 0; k < count; ++k) {
            EdgeRun& r = runs[batch[k]];
            const Vector3 at = line.pointAtDistance(r.along);
            const Vector3 along = vec::unit(line.pointAtDistance(r.along + 2.0f) - at);
            const Vector3 left{along.z, 0.0f, -along.x};
            const float a = r.angle * kPi / 180.0f;
            const Vector3 flat = vec::unit(Vector3{along.x, 0.0f, along.z});
            r.start = at;
            launch(*race.m_karts[int32_t(k)], at, flat * std::cos(a) + left * std::sin(a));
        }
        for (double t = 0.0; t < runTime; t += kFrame) {
            m_rig.frame(kFrame);
            for (size_t k = 0; k < count; ++k) {
                EdgeRun& r = runs[batch[k]];
                const Vector3& p = race.m_karts[int32_t(k)]->m_position;
                float reach = 0.0f;
                if (!inPlay(race, level.minimapRect, arena, p, reach) && !r.out) {
                    r.out = true;
                    r.farthest = p;
                    r.farthestReach = reach;
                }
            }
        }
    }
    int32_t out = 0;
    for (const EdgeRun& r : runs) {
        if (!r.out)
            continue;
        ++out;
        ADD_FAILURE() << "a kart from " << r.along << " m along the line (" << r.start.x << ", " << r.start.z
                      << "), " << r.angle << " degrees off it, drove off the play area to (" << r.farthest.x
                      << ", " << r.farthest.y << ", " << r.farthest.z << "), " << r.farthestReach
                      << " m from the nearest line";
    }
    std::printf("%s: %zu karts driven at the edge, %d off the play area\n", level.name.c_str(), runs.size(), out);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelEdge, ::testing::Range(0, kLevelSlots));

} // namespace
