/*
 * Races one key-driven person against computer karts on a level and class, with a fixed seed and
 * frame rate, and records what happened. raceWithComputers builds a RaceRig, reloads the config
 * from the given archive, puts the person at the back of the grid, starts the race, and steps
 * frames until everyone is in or a deadline passes. It then tallies finish times, off-road counts
 * and put-backs, splitting computer put-backs by recent cause. The result's methods turn computer
 * times into shares of the person's time, sorted fastest first, and check them against the bounds.
 */
#include "RaceWithComputers.h"

#include "KeyDriver.h"
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/math/Random.h"
#include "game/app/ConfigRecords.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Longer than three laps of any circuit take the person at a crawl.
constexpr double kRaceLimit = 600.0;

} // namespace

std::vector<float> RaceWithComputers::shares() const
{
    std::vector<float> out;
    for (float t : computerTimes)
        out.push_back(t >= 0.0f && personTime > 0.0f ? t / personTime : INFINITY);
    std::sort(out.begin(), out.end());
    return out;
}

float RaceWithComputers::putBacksPerKartLap() const
{
    return float(computerPutBacks) / float(kComputers * kLaps);
}

bool RaceWithComputers::firstWithin() const
{
    const std::vector<float> s = shares();
    // With no shares there is no first computer, so the check fails.
    return !s.empty() && std::fabs(s[0] - 1.0f) <= kFirstWithin;
}

bool RaceWithComputers::twoWithin() const
{
    int32_t within = 0;
    for (float share : shares())
        within += std::fabs(share - 1.0f) <= kTwoWithin ? 1 : 0;
    return within >= kWithinCount;
}

std::string RaceWithComputers::misses() const
{
    // A race that never loaded, or that the person never finished, reports only that reason.
    // Otherwise an empty result means every bound was met.
    if (!loaded)
        return "the race did not load";
    if (!personFinished)
        return "the person did not finish";
    std::string out;
    if (!firstWithin())
        out += " first computer not within a tenth;";
    if (!twoWithin())
        out += " fewer than two computers within a fifth;";
    if (putBacksPerKartLap() > kMostPutBacks)
        out += " computers put back too often;";
    return out;
}

std::string RaceWithComputers::summary() const
{
    // The 200-character buffer is reused for each share and for the tail; snprintf truncates
    // anything longer.
    char text[200];
    std::snprintf(text, sizeof text, "%-9s %-5s person %6.1f s (off %d, put back %d), computers", level.c_str(),
                  ccm == 0 ? "50cc" : ccm == 1 ? "100cc" : "150cc", double(personTime), personOffRoad,
                  personPutBacks);
    std::string out = text;
    for (float share : shares()) {
        std::snprintf(text, sizeof text, " %5.2f", double(share));
        // Non-finite shares print as "   out", the same width as a number.
        out += std::isfinite(share) ? text : "   out";
    }
    const float kartLaps = float(kComputers * kLaps);
    std::snprintf(text, sizeof text,
                  ", put back %.2f a kart a lap (after a hit %.2f, a touch %.2f, neither %.2f), off %.2f a kart a lap",
                  double(putBacksPerKartLap()), double(float(putBacksAfterHit) / kartLaps),
                  double(float(putBacksAfterTouch) / kartLaps),
                  double(float(computerPutBacks - putBacksAfterHit - putBacksAfterTouch) / kartLaps),
                  double(float(computerOffRoad) / kartLaps));
    return out + text;
}

RaceWithComputers raceWithComputers(ArchiveFile& data, const std::string& level, int32_t ccm, int32_t framesPerSecond,
                                    uint32_t seed)
{
    RaceWithComputers out;
    out.level = level;
    out.ccm = ccm;
    RaceRig rig;
    // The same power-ups and path changes in every run of a seed.
    engineSrand(seed);
    if (!rig.app->m_config.loadConfig(data))
        return out;
    const std::vector<KartInfo>& karts = rig.app->m_config.karts();
    const int32_t count = RaceWithComputers::kComputers + 1;
    // Every kart starts as type 4, and kart 0 is then made the person.
    RaceSetup& setup = rig.setUp(count, 4, level);
    setup.ccm = ccm;
    setup.laps = RaceWithComputers::kLaps;
    // The person in the first kart, from the back of the grid, as a single
    // race from the menu sets them up.
    setup.playerType[0] = 1;
    for (int32_t i = 0; i < count; ++i) {
        // Names cycle through the config's karts: with 3 karts and 5 players, the names run k0,
        // k1, k2, k0, k1 by index.
        setup.kartName[i] = karts[size_t(i) % karts.size()].name;
        // Slots are reversed, so kart 0 starts in the last slot.
        setup.startSlot[i] = count - 1 - i;
    }
    TestRace& race = rig.make();
    race.load(&data, setup, &rig.input);
    // Paths 1 and 2 must exist with equal point counts; otherwise the result stays unloaded.
    if (!race.loaded() || race.m_kartCount != count || race.m_pathCount < 3 ||
        race.m_paths[1].points.size() != race.m_paths[2].points.size())
        return out;
    out.loaded = true;
    rig.startRace();
    // This releases the start key that startRace left held.
    rig.input.m_keys[0x39] = 0;
    // If GO never came, the result is loaded but the person is not finished.
    if (!race.m_started)
        return out;
    const Kart& person = *race.m_karts[0];
    KeyDriver driver(race, person, rig.input);
    std::vector<LapWatch> watches(static_cast<size_t>(count), LapWatch(RaceWithComputers::kLaps));
    const double frame = 1.0 / double(framesPerSecond);
    auto elapsed = [&race] { return race.raceClock() - double(race.m_startTime); };
    double deadline = kRaceLimit;
    // When each kart last had a power-up's hit on it, and last touched
    // another kart.
    std::vector<double> lastHit(size_t(count), -1e9), lastTouch(size_t(count), -1e9);
    for (;;) {
        driver.frame(rig, frame);
        const double clock = race.raceClock();
        bool allIn = true;
        // Each kart is watched until it finishes: after the line a
        // computer drives it, put back or not.
        for (int32_t i = 0; i < count; ++i) {
            const Kart& kart = *race.m_karts[i];
            // A busy controller counts as the kart being hit at this clock.
            if (kart.m_controller && kart.m_controller->isBusy())
                lastHit[size_t(i)] = clock;
            for (int32_t j = 0; j < count; ++j)
                if (j != i && vec::distance(kart.m_position, race.m_karts[j]->m_position) < RaceWithComputers::kTouching)
                    lastTouch[size_t(i)] = clock;
            // Hit and touch times keep updating for finished karts, which other karts may still
            // touch.
            if (kart.m_finished)
                continue;
            LapWatch& watch = watches[size_t(i)];
            const int32_t before = watch.putBacks;
            watch.observe(kart, clock);
            // Causes are only counted for computers, and a recent hit takes precedence over a
            // touch.
            if (i > 0 && watch.putBacks > before) {
                if (clock - lastHit[size_t(i)] <= RaceWithComputers::kCauseWindow)
                    ++out.putBacksAfterHit;
                else if (clock - lastTouch[size_t(i)] <= RaceWithComputers::kCauseWindow)
                    ++out.putBacksAfterTouch;
            }
        }
        for (int32_t i = 1; i < count; ++i)
            allIn = allIn && race.m_karts[i]->m_finished;
        if (person.m_finished && !out.personFinished) {
            out.personFinished = true;
            out.personTime = person.m_finishTime;
            // A computer further behind than the widest bound misses it,
            // whenever it comes in.
            deadline = double(out.personTime) * (1.0 + RaceWithComputers::kTwoWithin) + 1.0;
        }
        if ((out.personFinished && allIn) || elapsed() > deadline)
            break;
    }
    out.personOffRoad = watches[0].offRoadTotal();
    out.personPutBacks = watches[0].putBacks;
    for (int32_t i = 1; i < count; ++i) {
        const Kart& kart = *race.m_karts[i];
        // An unfinished computer gets −1, which shares() turns into infinity.
        out.computerTimes.push_back(kart.m_finished ? kart.m_finishTime : -1.0f);
        out.computerPutBacks += watches[size_t(i)].putBacks;
        out.computerOffRoad += watches[size_t(i)].offRoadTotal();
    }
    return out;
}
