// Races the person at the keys (tests/game/race/KeyDriver.h) against six
// computers on every circuit of a data set, in the slowest and the fastest
// engine class, and prints for each race the person's time, each computer's
// time as a share of it and how often the computers were put back, against
// the bounds of a race a person can lose (tests/game/race/RaceWithComputers.h).
//
//   races [DATA.sar]   (default: data.sar beside the program)
#include "RaceRig.h"
#include "RaceWithComputers.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "game/app/ConfigRecords.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kClasses[] = {0, 2};
constexpr int32_t kFramesPerSecond = 30;

} // namespace

int main(int argc, char** argv)
{
    std::string packed = (std::filesystem::path(argv[0]).parent_path() / "data.sar").string();
    if (argc > 1)
        packed = argv[1];
    ArchiveFile data;
    DiskFile disk{""};
    if (!data.mount(disk, packed.c_str())) {
        std::fprintf(stderr, "races: cannot read %s\n", packed.c_str());
        return 1;
    }
    RaceRig probe;
    if (!probe.app->m_config.loadConfig(data)) {
        std::fprintf(stderr, "races: %s\n", probe.app->m_config.error().c_str());
        return 1;
    }
    std::printf("The person at the keys from the back of the grid against six computers, three laps at %d frames a "
                "second:\nthe person's time, each computer's as a share of it (first within %.2f either side, two "
                "within %.2f),\nthe computers' put-backs a kart a lap (at most %.1f).\n\n",
                kFramesPerSecond, double(RaceWithComputers::kFirstWithin), double(RaceWithComputers::kTwoWithin),
                double(RaceWithComputers::kMostPutBacks));
    int status = 0;
    for (const std::string& level : probe.app->m_config.singleRaceTracks())
        for (int32_t ccm : kClasses) {
            const RaceWithComputers race = raceWithComputers(data, level, ccm, kFramesPerSecond);
            const std::string misses = race.misses();
            if (!misses.empty())
                status = 2;
            std::printf("%s | %s\n", race.summary().c_str(), misses.empty() ? "ok" : ("MISSES:" + misses).c_str());
            std::fflush(stdout);
        }
    return status;
}
