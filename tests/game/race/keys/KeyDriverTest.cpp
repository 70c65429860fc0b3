// A person at the keys (tests/game/race/KeyDriver.h) on every circuit of the
// packed data set, at the frame rates players have: three laps, leaving the
// road at most once a lap. Each circuit and frame rate is a case of its own,
// so that they run side by side.
#include "KeyDriver.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "game/app/ConfigRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

constexpr int32_t kLaps = 3;
// Longer than three laps of any circuit take at a crawl.
constexpr double kRaceLimit = 400.0;
// Slots for the circuits, more than config.xml lists; a level past the list
// skips its cases, more levels than slots fail the first.
constexpr int32_t kCircuitSlots = 6;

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

class KeysOnCircuit : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> { // circuit slot, frame rate
};

TEST_P(KeysOnCircuit, APersonAtTheKeysDrivesThreeLapsOnTheRoad)
{
    const auto [slot, rate] = GetParam();
    ArchiveFile data;
    DiskFile disk{""};
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    ASSERT_TRUE(data.mount(disk, packed.c_str())) << packed;
    RaceRig probe;
    ASSERT_TRUE(probe.app->m_config.loadConfig(data)) << probe.app->m_config.error();
    const GameConfig& config = probe.app->m_config;
    const std::vector<std::string>& names = config.singleRaceTracks();
    ASSERT_LE(names.size(), size_t(kCircuitSlots));
    if (size_t(slot) >= names.size())
        GTEST_SKIP() << "no circuit " << slot;
    const std::string level = names[size_t(slot)];
    // Each circuit in a kart of its own: their handling differs.
    const std::string kart = config.karts()[size_t(slot) % config.karts().size()].name;
    const CircuitRun run = driveCircuit(data, level, kart, 0, rate, kLaps, kRaceLimit);
    ASSERT_TRUE(run.loaded) << level;
    std::printf("%s, %s, keys at %d fps:%s, off the road %d times (put back %d)\n", level.c_str(), kart.c_str(), rate,
                laps(run.lapTimes).c_str(), run.offRoadTotal, run.putBacks);
    ASSERT_TRUE(run.finished) << "the driver did not finish in " << kRaceLimit << " s";
    ASSERT_EQ(run.lapTimes.size(), size_t(kLaps));
    for (int32_t lap = 1; lap <= kLaps; ++lap)
        EXPECT_LE(run.offRoad[size_t(lap)], 1) << "lap " << lap;
}

INSTANTIATE_TEST_SUITE_P(Circuits, KeysOnCircuit,
                         ::testing::Combine(::testing::Range(0, kCircuitSlots), ::testing::Values(60, 30, 20)),
                         [](const ::testing::TestParamInfo<std::tuple<int32_t, int32_t>>& info) {
                             return "circuit" + std::to_string(std::get<0>(info.param)) + "_at" +
                                    std::to_string(std::get<1>(info.param)) + "fps";
                         });

} // namespace
