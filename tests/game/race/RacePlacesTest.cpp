// The places of the karts on our packed data set follow the true order of
// the karts on the track through the grid, the start, the finish line and
// wrong-way driving: a player who drives over the line and backs over it
// again at the start never leads the computers ahead of it. The true order
// is how far each kart has come, followed frame by frame on the level's
// position map without the race's lap counting.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/math/Random.h"
#include "game/app/ConfigRecords.h"
#include "game/race/Kart.h"
#include "game/race/Path.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The position map's values run from 1 on the finish line to 254 just
// before it.
constexpr int32_t kLapValues = 254;
// Two karts whose progress differs by at most this many values of the map
// may stand either way round (a value spans a few metres).
constexpr int32_t kSameSpot = 2;
constexpr double kFrame = 0.1;

// How far a kart has come, in map values, from the map under it frame by
// frame: it moves less than half a lap between two frames.
class Progress {
public:
    void follow(int32_t value)
    {
        if (value <= 0 || value >= 255)
            return;
        if (!m_known) {
            // The grid lies behind the line: less than a lap done.
            m_total = value > kLapValues / 2 ? value - kLapValues : value;
            m_known = true;
        } else {
            int32_t step = value - m_last;
            if (step < -kLapValues / 2)
                step += kLapValues;
            else if (step > kLapValues / 2)
                step -= kLapValues;
            m_total += step;
        }
        m_last = value;
    }
    int32_t total() const { return m_total; }

private:
    bool m_known = false;
    int32_t m_last = 0;
    int32_t m_total = 0;
};

TEST(RacePlaces, ABackerOverTheLineAtTheStartNeverLeadsAndEveryPlaceFollowsTheTrack)
{
    RaceRig rig;
    engineSrand(1);
    ArchiveFile data;
    DiskFile disk{""};
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    ASSERT_TRUE(data.mount(disk, packed.c_str())) << packed;
    ASSERT_TRUE(rig.app->m_config.loadConfig(data)) << rig.app->m_config.error();
    const GameConfig& config = rig.app->m_config;
    ASSERT_FALSE(config.singleRaceTracks().empty());
    const std::string level = config.singleRaceTracks().front();
    SCOPED_TRACE(level);

    // The player at the back of the grid, six computers ahead of it.
    RaceSetup& setup = rig.setUp(Race::kMaxKarts, 4, level);
    for (int32_t i = 0; i < Race::kMaxKarts; ++i) {
        setup.kartName[i] = config.karts()[size_t(i) % config.karts().size()].name;
        setup.startSlot[i] = Race::kMaxKarts - 1 - i;
    }
    setup.playerType[0] = 1;
    TestRace& race = rig.make();
    // Over the line and a few metres on, backwards until well behind it,
    // then on round the lap.
    enum Phase { Forwards, Backwards, OnAgain } phase = Forwards;
    race.m_controllerMaker = [&](int32_t player) -> KartController* {
        if (player != 0)
            return nullptr;
        auto drive = followPath(race, 0.0f, 1.0f);
        return new ScriptedController([&, drive](ScriptedController& c) {
            const int32_t value = race.positionValue(c.m_kart->m_position);
            if (phase == Forwards && c.m_kart->m_lap >= 1 && value >= 5 && value < kLapValues / 2)
                phase = Backwards;
            else if (phase == Backwards && value > kLapValues / 2 && value <= kLapValues - 8)
                phase = OnAgain;
            if (phase == Backwards) {
                // Braking, then backing, along the track: braking, the front
                // wheels hold the nose on the line as the locked back wheels
                // would swing it round; backing, they steer the tail along
                // the line towards a point behind it.
                drive(c);
                if (c.m_kart->m_gear == 2) {
                    const Kart& kart = *c.m_kart;
                    const Path& path = race.m_paths[0];
                    const float s = path.distanceAlongInWindow(kart.m_position, 1, path.count + 1);
                    const Vector3 behind = path.pointAtDistance(s - 8.0f);
                    const float left = vec::dot(vec::unit(behind - kart.m_position), kart.m_side);
                    c.m_steerLeft = std::clamp(3.0f * left, 0.0f, 1.0f);
                    c.m_steerRight = std::clamp(-3.0f * left, 0.0f, 1.0f);
                }
                c.m_throttle = 0.0f;
                c.m_brake = 1.0f;
            } else {
                drive(c);
                c.m_brake = 0.0f;
            }
        });
    };
    race.load(&data, setup, &rig.input);
    ASSERT_TRUE(race.loaded());
    ASSERT_EQ(race.m_kartCount, Race::kMaxKarts);

    std::vector<Progress> progress(size_t(race.m_kartCount));
    auto check = [&](const char* when) {
        for (int32_t i = 0; i < race.m_kartCount; ++i)
            progress[size_t(i)].follow(race.positionValue(race.m_karts[i]->m_position));
        // The first pair out of order in the frame, if any.
        for (int32_t i = 0; i < race.m_kartCount; ++i)
            for (int32_t j = 0; j < race.m_kartCount; ++j) {
                const int32_t ahead = progress[size_t(i)].total() - progress[size_t(j)].total();
                if (ahead > kSameSpot && race.m_karts[i]->m_rank > race.m_karts[j]->m_rank) {
                    ADD_FAILURE() << when << " at " << race.raceClock() << " s: kart " << i << " is " << ahead
                                  << " values ahead of kart " << j << " but placed " << race.m_karts[i]->m_rank
                                  << " to its " << race.m_karts[j]->m_rank;
                    return;
                }
            }
    };

    rig.input.m_keys[0x39] = 1;
    rig.frame(kFrame);
    rig.input.m_keys[0x39] = 0;
    while (!race.m_started && race.raceClock() < 10.0) {
        rig.frame(kFrame);
        check("on the grid");
    }
    ASSERT_TRUE(race.m_started);
    bool backedOver = false;
    bool ledBackwards = false;
    while (phase != OnAgain && race.raceClock() < 40.0) {
        rig.frame(kFrame);
        check(phase == Forwards ? "driving off" : "backing over the line");
        const Kart& player = *race.m_karts[0];
        if (phase == Backwards && race.positionValue(player.m_position) > kLapValues / 2) {
            backedOver = true;
            ledBackwards = ledBackwards || player.m_rank == 0;
        }
    }
    ASSERT_EQ(phase, OnAgain) << "the player did not get back behind the line";
    EXPECT_TRUE(backedOver);
    EXPECT_FALSE(ledBackwards) << "the player led while behind the line with every computer ahead";
    EXPECT_EQ(race.m_karts[0]->m_rank, race.m_kartCount - 1);
    // On round the lap and over the line again.
    for (double until = race.raceClock() + 10.0; race.raceClock() < until;) {
        rig.frame(kFrame);
        check("on again");
    }
    rig.destroy();
}

} // namespace
