// Prints how every kart of a data set handles at the keys, in the slowest
// and the fastest engine class at 20, 30 and 60 frames a second (the figures
// of tests/game/race/Handling.h against what a person can hold), and with
// --circuits the laps of the person at the keys (tests/game/race/KeyDriver.h)
// on every circuit at the same frame rates, in both classes, with where the
// driver left the road; --circuit NAME drives that circuit alone, without
// the karts' table.
//
//   handling [--circuits | --circuit NAME] [DATA.sar]   (default: data.sar beside the program)
#include "Handling.h"
#include "KeyDriver.h"
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "game/app/ConfigRecords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Every kart and every circuit is measured at each of these rates, in each class below, so each
// gets six rows.
constexpr int32_t kRates[] = {20, 30, 60};
// Engine classes as the rows print them: 0 is 50cc and 2 is 150cc.
constexpr int32_t kClasses[] = {0, 2};
constexpr int32_t kLaps = 3;
// Seconds of race clock that driveCircuit is given; a run still going by then is not finished and
// so prints FAILS.
constexpr double kRaceLimit = 400.0;
// Degrees a second that a held key must turn a kart at a crawl.
constexpr float kLeastCrawlYaw = 28.0f;

// What a person can hold, as the steady arc, the holds and the bend ask it.
std::string verdict(const Handling& h)
{
    // A measurement fault takes the place of the verdict, so none of that row's figures are
    // checked.
    if (!h.fault.empty())
        return h.fault;
    const ArcFigures& a = h.arc;
    // Each broken bound appends its own word, so a kart can fail several ways at once, e.g.
    // "FAILS: yaw slip".
    std::string why;
    if (a.meanYaw < 25.0f || a.meanYaw > 90.0f)
        why += " yaw";
    // The arc counts as steady only within a quarter of its mean: a mean of 40 deg/s allows 30 to
    // 50.
    if (a.lowestYaw < 0.75f * a.meanYaw || a.highestYaw > 1.25f * a.meanYaw)
        why += " unsteady";
    if (a.largestSlip >= 12.0f)
        why += " slip";
    if (a.lowestSpeed <= 0.6f * a.speedBefore)
        why += " speed";
    if (h.turn[0] < 1.0f)
        why += " tap";
    // Each hold must turn the kart further than the shorter hold before it; the word is appended
    // once per pair that does not, so it can repeat.
    for (size_t i = 1; i < h.turn.size(); ++i)
        if (h.turn[i] <= h.turn[i - 1])
            why += " holds";
    // With holds of 0.1 0.2 0.3 0.5 1.0 s, turn[1] and turn[4] are the holds twice as long as
    // turn[0] and turn[3], and may turn at most three times as far.
    if (h.turn[1] > 3.0f * h.turn[0] || h.turn[4] > 3.0f * h.turn[3])
        why += " doubling";
    if (h.liftSlip >= 15.0f)
        why += " lift-off";
    if (h.brakeSlip >= 15.0f)
        why += " brake";
    if (h.crawlYaw < kLeastCrawlYaw)
        why += " crawl";
    return why.empty() ? "ok" : "FAILS:" + why;
}

} // namespace

int main(int argc, char** argv)
{
    bool circuits = false;
    std::string only;
    // Without an archive argument, data.sar is looked for beside the program itself, whatever the
    // working directory.
    std::string packed = (std::filesystem::path(argv[0]).parent_path() / "data.sar").string();
    // Any argument that is not an option is taken as the archive, so the last such argument wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--circuits") == 0)
            circuits = true;
        else if (std::strcmp(argv[i], "--circuit") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            packed = argv[i];
    }
    ArchiveFile data;
    DiskFile disk{""};
    if (!data.mount(disk, packed.c_str())) {
        std::fprintf(stderr, "handling: cannot read %s\n", packed.c_str());
        return 1;
    }
    RaceRig probe;
    // Exit status 1 is kept for an unreadable archive or config, apart from 2, which means a
    // measured row failed.
    if (!probe.app->m_config.loadConfig(data)) {
        std::fprintf(stderr, "handling: %s\n", probe.app->m_config.error().c_str());
        return 1;
    }
    const GameConfig& config = probe.app->m_config;
    // Stays 0 only if every printed row is ok.
    int status = 0;

    // The karts' table is left out only when --circuit names one circuit; --circuits prints the
    // table first and then the laps.
    if (only.empty()) {
        std::printf("Steady arc (Left held 3 s at racing speed): speed before, mean yaw rate (lowest to highest "
                    "after 0.3 s), largest slip angle, lowest speed;\nholds of 0.1 0.2 0.3 0.5 1.0 s: heading 1.5 s "
                    "after the press; largest slip angle after lifting off and after braking 0.5 s in the arc;\nyaw "
                    "rate at %.0f m/s with Up and Left held from a standstill.\n\n",
                    double(Handling::kCrawl));
        std::printf("%-8s %-6s %4s | %5s %5s %11s %5s %5s | %5s %5s %5s %5s %5s | %5s %5s | %5s | %s\n", "kart",
                    "class", "fps", "m/s", "deg/s", "(range)", "slip", "m/s", "0.1", "0.2", "0.3", "0.5", "1.0", "lift",
                    "brake", "crawl", "");
        // For each kart, both classes at all three rates, each row a fresh measureHandling run.
        for (const KartInfo& kart : config.karts())
            for (int32_t ccm : kClasses)
                for (int32_t rate : kRates) {
                    const Handling h = measureHandling(data, kart.name, ccm, rate);
                    const ArcFigures& a = h.arc;
                    const std::string v = verdict(h);
                    if (v != "ok")
                        status = 2;
                    std::printf("%-8s %-6s %4d | %5.1f %5.1f %5.1f-%5.1f %5.1f %5.1f | %5.1f %5.1f %5.1f %5.1f "
                                "%5.1f | %5.1f %5.1f | %5.1f | %s\n",
                                kart.name.c_str(), ccm == 0 ? "50cc" : ccm == 1 ? "100cc" : "150cc", rate,
                                double(a.speedBefore), double(a.meanYaw), double(a.lowestYaw), double(a.highestYaw),
                                double(a.largestSlip), double(a.lowestSpeed), double(h.turn[0]), double(h.turn[1]),
                                double(h.turn[2]), double(h.turn[3]), double(h.turn[4]), double(h.liftSlip),
                                double(h.brakeSlip), double(h.crawlYaw), v.c_str());
                    // Flushed after each row so that progress shows while the long measurements
                    // run, even when output is piped.
                    std::fflush(stdout);
                }
    }
    if (circuits || !only.empty()) {
        std::printf("\nThe person at the keys, %d laps alone (laps in s; stays off the road; put-backs):\n\n", kLaps);
        const std::vector<std::string>& names = config.singleRaceTracks();
        for (size_t slot = 0; slot < names.size(); ++slot) {
            // Other circuits are skipped but the slot keeps counting, so the named circuit is
            // driven in the same kart as in a full run.
            if (!only.empty() && names[slot] != only)
                continue;
            // The kart follows the circuit's slot, wrapping round the list: with four karts, slot
            // 5 drives kart 1.
            const std::string kart = config.karts()[slot % config.karts().size()].name;
            for (int32_t ccm : kClasses)
                for (int32_t rate : kRates) {
                    const CircuitRun run = driveCircuit(data, names[slot], kart, ccm, rate, kLaps, kRaceLimit);
                    std::string lapText;
                    char text[16];
                    for (float t : run.lapTimes) {
                        std::snprintf(text, sizeof text, " %5.1f", double(t));
                        lapText += text;
                    }
                    // A run passes only if it finished with exactly kLaps lap times and left the
                    // road at most once in each lap; offRoad is read by lap number from 1.
                    bool ok = run.finished && run.lapTimes.size() == size_t(kLaps);
                    for (int32_t lap = 1; ok && lap <= kLaps; ++lap)
                        ok = run.offRoad[size_t(lap)] <= 1;
                    if (!ok)
                        status = 2;
                    std::printf("%-9s %-8s %-5s %2d fps |%s | off %d | put back %d | %s\n", names[slot].c_str(),
                                kart.c_str(), ccm == 0 ? "50cc" : ccm == 1 ? "100cc" : "150cc", rate, lapText.c_str(),
                                run.offRoadTotal, run.putBacks, ok ? "ok" : "FAILS");
                    // Each time the driver left the road gets its own indented line under the
                    // run's row.
                    for (const OffRoad& off : run.offRoadAt)
                        std::printf("    off the road in lap %d at %.1f s, at (%.0f, %.0f), %.1f m/s%s\n", off.lap,
                                    off.clock, double(off.position.x), double(off.position.z), double(off.speed),
                                    off.putBack ? ", put back" : "");
                    std::fflush(stdout);
                }
        }
    }
    return status;
}
