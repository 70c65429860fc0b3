// A driver at the keyboard on every circuit of the packed data set, driving
// as a person does: the arrow keys only, each on or off, chosen from where
// the road ahead lies as the chase camera shows it, 150 ms after it was
// shown, at the frame rates players have. It must finish three laps, each
// no slower than 1.3 times the best lap of a computer in the same kart, and
// leave the road at most once a lap; the computer's kart itself may be put
// back on the track at most once a lap. No rendering: the picture is the
// kart's pose, which is all the camera shows of where the road lies. Each
// circuit and frame rate is a case of its own, so that they run side by side.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/math/Random.h"
#include "game/app/ConfigRecords.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "game/race/Path.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr int32_t kLaps = 3;
constexpr uint32_t kSeed = 1;
// A person's reaction: the keys follow what the screen showed this long ago.
constexpr double kReaction = 0.15;
// The slowest lap the driver may drive, against the computer's best.
constexpr float kSlowestShare = 1.3f;
// Longer than three laps of any circuit take at a crawl.
constexpr double kRaceLimit = 400.0;
// Slots for the circuits, more than config.xml lists; a level past the list
// skips its cases, more levels than slots fail the first.
constexpr int32_t kCircuitSlots = 6;
// A stay off the road that ends this long before the next counts apart.
constexpr double kBackOnRoad = 1.0;
// Times in three laps a computer's kart may be put back on the track, once a
// lap (the fixed grip of the computer drivers can roll a kart over where a
// person's slides): each costs it a standing start.
constexpr int32_t kMostComputerPutBacks = kLaps;

// What the screen shows, when: how far to the left of the kart's nose the
// road ahead lies (radians), and how fast the kart goes.
struct Seen {
    double clock;
    float angle;
    float speed;
};

// Reads the road ahead as a person new to the game reads it off the screen:
// the middle of the road some way ahead, to the left of the kart's nose or
// to its right, and how that point swings across the screen. A person leads
// the swing by about their own lag, as players learn to. The middle is taken
// halfway between the computers' two side lanes, which the level lays either
// side of it; the racing line would teach the driver to clip every apex a
// metre from the snow, which a new player does not do.
class KeyDriver {
public:
    KeyDriver(const Path& left, const Path& right, double frame) : m_lead(kLead + frame)
    {
        const size_t n = std::min(left.points.size(), right.points.size());
        for (size_t i = 0; i < n; ++i)
            m_points.push_back((left.points[i] + right.points[i]) * 0.5f);
        m_along.assign(m_points.size() + 1, 0.0f);
        for (size_t i = 0; i < m_points.size(); ++i)
            m_along[i + 1] = m_along[i] + flat(m_points[(i + 1) % m_points.size()] - m_points[i]);
    }

    void see(const Kart& kart, double clock)
    {
        const Vector3 ahead = pointAhead(kart.m_position, kAhead + kAheadTime * kart.m_speed) - kart.m_position;
        const float angle = std::atan2(vec::dot(ahead, kart.m_side), vec::dot(ahead, kart.m_forward));
        m_seen.push_back({clock, angle, kart.m_speed});
    }

    // The keys for the next frame, from the newest view at least a
    // reaction old and the one before it.
    void act(double clock, uint8_t* keys)
    {
        // A hair under the reaction, so that the frame a reaction ago counts
        // however the clock's sums round.
        const double seenBy = clock - kReaction + 1e-6;
        while (m_seen.size() > 2 && m_seen[2].clock <= seenBy)
            m_seen.pop_front();
        if (m_seen.size() < 2 || m_seen[1].clock > seenBy)
            return;
        const Seen& before = m_seen[0];
        const Seen& s = m_seen[1];
        const float swing = (s.angle - before.angle) / float(s.clock - before.clock);
        const float angle = s.angle + swing * float(m_lead);
        const HumanKartController::Keys& k = HumanKartController::kKeySets[0];
        keys[k.left] = angle > kDeadBand ? 1 : 0;
        keys[k.right] = angle < -kDeadBand ? 1 : 0;
        // Off the throttle while the road bends away hard at speed.
        keys[k.throttle] = std::fabs(s.angle) < kLift || s.speed < kLiftSpeed ? 1 : 0;
        // Stuck for a while, the driver asks to be put back on the track;
        // the time before its first view is no time stuck.
        if (s.speed > kStuckSpeed || m_movingAt < 0.0)
            m_movingAt = s.clock;
        keys[k.reset] = s.clock - m_movingAt > kStuckSeconds ? 1 : 0;
        if (keys[k.reset])
            m_movingAt = s.clock;
    }

private:
    static constexpr float kDeadBand = 0.03f;
    static constexpr float kLift = 0.6f;
    static constexpr float kLiftSpeed = 10.0f;
    static constexpr float kStuckSpeed = 1.0f;
    static constexpr double kStuckSeconds = 3.0;
    // The swing is led by the reaction, the frame and about as long again
    // for the wheels to turn.
    static constexpr double kLead = 0.4;
    // Where on the road the driver looks: metres, and seconds at its speed.
    static constexpr float kAhead = 6.0f;
    static constexpr float kAheadTime = 0.6f;

    static float flat(const Vector3& d) { return std::hypot(d.x, d.z); }

    // The point of the line `distance` ahead of the one nearest to p,
    // searched near the last one, so that a road crossing itself on a
    // bridge keeps the driver on its own stretch.
    Vector3 pointAhead(const Vector3& p, float distance)
    {
        const size_t n = m_points.size();
        auto nearestIn = [&](size_t from, size_t count) {
            size_t best = from % n;
            float bestD = 1e30f;
            for (size_t k = 0; k < count; ++k) {
                const size_t i = (from + k) % n;
                const float d = flat(m_points[i] - p);
                if (d < bestD) {
                    bestD = d;
                    best = i;
                }
            }
            return std::make_pair(best, bestD);
        };
        auto [index, d] = nearestIn(m_index + n - 4, 40);
        if (!m_placed || d > 20.0f)
            index = nearestIn(0, n).first;
        m_placed = true;
        m_index = index;
        float s = m_along[index] + distance;
        const float total = m_along[n];
        s = std::fmod(s, total);
        const size_t i = size_t(std::upper_bound(m_along.begin(), m_along.end(), s) - m_along.begin()) - 1;
        const Vector3& a = m_points[i % n];
        const Vector3& b = m_points[(i + 1) % n];
        const float length = m_along[i + 1] - m_along[i];
        const float t = length > 0.0f ? (s - m_along[i]) / length : 0.0f;
        return a + (b - a) * t;
    }

    std::vector<Vector3> m_points;
    std::vector<float> m_along;
    std::deque<Seen> m_seen;
    double m_lead;
    double m_movingAt = -1.0;
    size_t m_index = 0;
    bool m_placed = false;
};

// The laps and the stays off the road of one kart, frame by frame.
struct LapWatch {
    int32_t lap = 0;
    std::vector<float> lapTimes;
    std::vector<int32_t> offRoad = std::vector<int32_t>(size_t(kLaps) + 2, 0);
    bool off = false;
    double onRoadSince = 0.0;
    // Times the race put the kart back on the track (rolled over, stuck, or
    // asked to by the driver), each also a stay off the road.
    int32_t putBacks = 0;
    PutBackWatch putBackWatch;

    void observe(const Kart& kart, double clock)
    {
        const bool putBack = putBackWatch.putBack(kart);
        if (putBack)
            ++putBacks;
        if (kart.m_lap > lap) {
            if (lap >= 1 && lap <= kLaps && kart.m_lapTime > 0.0f)
                lapTimes.push_back(kart.m_lapTime);
            lap = kart.m_lap;
        }
        const bool rough = kart.m_onRoughGround != 0 || putBack;
        if (rough && !off && lap >= 1 && lap <= kLaps && clock - onRoadSince > kBackOnRoad)
            ++offRoad[size_t(lap)];
        if (rough)
            off = true;
        if (!rough && off) {
            off = false;
            onRoadSince = clock;
        }
        if (rough)
            onRoadSince = clock;
    }
};

std::string laps(const std::vector<float>& times)
{
    std::string out;
    char text[16];
    for (float t : times) {
        std::snprintf(text, sizeof text, " %.1f", double(t));
        out += text;
    }
    return out;
}

class KeysOnCircuit : public ::testing::TestWithParam<int32_t> { // circuit slot
protected:
    void SetUp() override
    {
        const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
        ASSERT_TRUE(m_data.mount(m_disk, packed.c_str())) << packed;
    }

    // A single race of one kart on the circuit of `slot`, driven by the
    // computer (null maker) or by the test; null when there is no such
    // circuit.
    TestRace* race(RaceRig& rig, int32_t slot, bool computer)
    {
        engineSrand(kSeed);
        EXPECT_TRUE(rig.app->m_config.loadConfig(m_data)) << rig.app->m_config.error();
        const GameConfig& config = rig.app->m_config;
        const std::vector<std::string>& names = config.singleRaceTracks();
        EXPECT_LE(names.size(), size_t(kCircuitSlots));
        if (size_t(slot) >= names.size())
            return nullptr;
        // The record lives as long as the rig: the name outlives it.
        const LevelInfo* level = config.findLevel(names[size_t(slot)]);
        EXPECT_NE(level, nullptr);
        if (!level)
            return nullptr;
        m_levelName = level->name;
        RaceSetup& setup = rig.setUp(1, computer ? 4 : 1, m_levelName);
        // Each circuit in a kart of its own: their handling differs.
        const std::vector<KartInfo>& karts = config.karts();
        setup.kartName[0] = m_kartName = karts[size_t(slot) % karts.size()].name;
        TestRace& r = rig.make();
        if (!computer) {
            r.m_controllerMaker = [&rig](int32_t) { return new HumanKartController(&rig.input, 1); };
            r.m_finishControllerMaker = [](int32_t) { return new KartController(); };
        }
        r.load(&m_data, setup, &rig.input);
        EXPECT_TRUE(r.loaded());
        if (!r.loaded())
            return nullptr;
        rig.startRace();
        rig.input.m_keys[0x39] = 0;
        EXPECT_TRUE(r.m_started);
        return &r;
    }

    // The computer's best of three laps alone on the circuit.
    float computersBestLap(int32_t slot)
    {
        RaceRig rig;
        TestRace* r = race(rig, slot, true);
        if (!r)
            return 0.0f;
        LapWatch watch;
        const Kart& kart = *r->m_karts[0];
        while (!kart.m_finished && r->raceClock() < kRaceLimit) {
            rig.frame(0.1);
            watch.observe(kart, r->raceClock());
        }
        EXPECT_EQ(watch.lapTimes.size(), size_t(kLaps)) << "the computer did not finish";
        if (watch.lapTimes.empty())
            return 0.0f;
        std::printf("%s, %s, computer:%s, put back %d times\n", m_levelName.c_str(), m_kartName.c_str(),
                    laps(watch.lapTimes).c_str(), watch.putBacks);
        EXPECT_LE(watch.putBacks, kMostComputerPutBacks) << "the computer's kart was put back on the track";
        return *std::min_element(watch.lapTimes.begin(), watch.lapTimes.end());
    }

    ArchiveFile m_data;
    DiskFile m_disk{""};
    std::string m_levelName;
    std::string m_kartName;
};

// One case a circuit: the computer's pace is taken once and the driver then
// laps the circuit at each frame rate.
TEST_P(KeysOnCircuit, APersonAtTheKeysDrivesThreeLapsNearTheComputersPace)
{
    const int32_t slot = GetParam();
    const float best = computersBestLap(slot);
    if (m_levelName.empty())
        GTEST_SKIP() << "no circuit " << slot;
    ASSERT_GT(best, 0.0f);
    for (const int32_t rate : {60, 30, 20}) {
        SCOPED_TRACE(m_levelName + " at " + std::to_string(rate) + " frames a second");
        RaceRig rig;
        TestRace* r = race(rig, slot, false);
        ASSERT_NE(r, nullptr);
        const Kart& kart = *r->m_karts[0];
        ASSERT_FALSE(kart.m_controller->isAI());
        // The racing line and a lane either side of the middle.
        ASSERT_GE(r->m_pathCount, 3);
        ASSERT_EQ(r->m_paths[1].points.size(), r->m_paths[2].points.size());
        KeyDriver driver(r->m_paths[1], r->m_paths[2], 1.0 / double(rate));
        LapWatch watch;
        const double frame = 1.0 / double(rate);
        driver.see(kart, r->raceClock());
        while (!kart.m_finished && r->raceClock() < kRaceLimit) {
            driver.act(r->raceClock(), rig.input.m_keys);
            rig.frame(frame);
            driver.see(kart, r->raceClock());
            watch.observe(kart, r->raceClock());
        }
        int32_t offRoad = 0;
        for (int32_t n : watch.offRoad)
            offRoad += n;
        std::printf("%s, %s, keys at %d fps:%s (computer's best %.1f), off the road %d times (put back %d)\n",
                    m_levelName.c_str(), m_kartName.c_str(), rate, laps(watch.lapTimes).c_str(), double(best),
                    offRoad, watch.putBacks);
        ASSERT_EQ(watch.lapTimes.size(), size_t(kLaps)) << "the driver did not finish in " << kRaceLimit << " s";
        for (int32_t lap = 1; lap <= kLaps; ++lap) {
            EXPECT_LE(watch.lapTimes[size_t(lap - 1)], best * kSlowestShare) << "lap " << lap;
            EXPECT_LE(watch.offRoad[size_t(lap)], 1) << "lap " << lap;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Circuits, KeysOnCircuit, ::testing::Range(0, kCircuitSlots),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return "circuit" + std::to_string(info.param);
                         });

} // namespace
