// Races the person at the keys (tests/game/race/KeyDriver.h) against six
// computers on every circuit of a data set, in the slowest and the fastest
// engine class, and prints for each race the person's time, each computer's
// time as a share of it and how often the computers were put back, against
// the bounds of a race a person can lose (tests/game/race/RaceWithComputers.h).
//
//   races [--circuit NAME] [--seed N] [DATA.sar]
//     --circuit NAME  that circuit alone
//     --seed N        the races' random numbers (power-ups, the computers'
//                     changes of line) from N instead of 1
//     DATA.sar        default: data.sar beside the program
#include "RaceRig.h"
#include "RaceWithComputers.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "game/app/ConfigRecords.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kClasses[] = {0, 2};
constexpr int32_t kFramesPerSecond = 30;

} // namespace

int main(int argc, char** argv)
{
    std::string packed = (std::filesystem::path(argv[0]).parent_path() / "data.sar").string();
    std::string only;
    uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--circuit" && i + 1 < argc) {
            only = argv[++i];
        } else if (arg == "--seed" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(argv[++i], &end, 10);
            if (!end || *end || value > 0xFFFFFFFFul) {
                std::fprintf(stderr, "races: --seed takes a number from 0 to 4294967295\n");
                return 1;
            }
            seed = uint32_t(value);
        } else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: races [--circuit NAME] [--seed N] [DATA.sar]\n");
            return 1;
        } else {
            packed = arg;
        }
    }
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
                "within %.2f),\nthe computers' put-backs a kart a lap (at most %.1f): those within %.0f s of a power-up's hit, "
                "those within %.0f s\nof a touch with another kart, and the rest (rolled over or spun alone).\n\n",
                kFramesPerSecond, double(RaceWithComputers::kFirstWithin), double(RaceWithComputers::kTwoWithin),
                double(RaceWithComputers::kMostPutBacks), RaceWithComputers::kCauseWindow,
                RaceWithComputers::kCauseWindow);
    int status = 0;
    const std::vector<std::string> circuits = probe.app->m_config.singleRaceTracks();
    if (!only.empty() && std::find(circuits.begin(), circuits.end(), only) == circuits.end()) {
        std::fprintf(stderr, "races: the data set has no circuit %s\n", only.c_str());
        return 1;
    }
    for (const std::string& level : circuits)
        for (int32_t ccm : kClasses) {
            if (!only.empty() && level != only)
                continue;
            const RaceWithComputers race = raceWithComputers(data, level, ccm, kFramesPerSecond, seed);
            const std::string misses = race.misses();
            if (!misses.empty())
                status = 2;
            std::printf("%s | %s\n", race.summary().c_str(), misses.empty() ? "ok" : ("MISSES:" + misses).c_str());
            std::fflush(stdout);
        }
    return status;
}
