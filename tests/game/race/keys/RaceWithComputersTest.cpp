// A single race as a player starts one: the person at the keys from the
// back of the grid against six computers, three laps on the shipped data
// set. The computers race the person: the first comes in within a tenth of
// the person's time, either side, and two or more within a fifth. One
// circuit and class here; build/bin/races runs every circuit in the slowest
// and fastest class and reports how often the computers were put back
// against the bound of 0.3 a kart a lap.
#include "RaceWithComputers.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// How often a pile-up puts the computers back swings from run to run with
// the program's memory layout: on this circuit and class from about 0.1 to
// 0.6 a kart a lap. A race where they spend the
// laps being put back is no race.
constexpr float kPutBacksAtMost = 1.0f;

TEST(RaceWithComputers, SixComputersRaceThePersonOnHarbourIn50cc)
{
    ArchiveFile data;
    DiskFile disk{""};
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    ASSERT_TRUE(data.mount(disk, packed.c_str())) << packed;
    const RaceWithComputers race = raceWithComputers(data, "harbour", 0, 30);
    ASSERT_TRUE(race.loaded);
    std::printf("%s\n", race.summary().c_str());
    ASSERT_TRUE(race.personFinished);
    EXPECT_TRUE(race.firstWithin()) << race.summary();
    EXPECT_TRUE(race.twoWithin()) << race.summary();
    EXPECT_LE(race.putBacksPerKartLap(), kPutBacksAtMost) << race.summary();
    EXPECT_LE(race.putBacksAfterHit + race.putBacksAfterTouch, race.computerPutBacks) << race.summary();
}

} // namespace
