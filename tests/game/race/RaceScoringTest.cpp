// The rules that rank and pay a finished race, case by case.
#include "game/race/RaceScoring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// In the table, kind 0 pays 50/25/10 kudos to ranks 0..2 and ignores coins. Kind 1 pays 15/10/5/1
// per coin: 4 coins win 60, and no coins pay 0. Kind 2 pays by margin, rank aside: above 20 s pays
// 150, above 10 s up to 20 s pays 100, above 0 up to 10 s pays 50, and 0 or less pays nothing.
// Kind 3 and unknown kinds pay no kudos. Points are 3/2/1 for ranks 0..2 in every kind.
TEST(RaceScoring, CareerAwardsByKindRankCoinsAndMargin)
{
    struct Case {
        const char* name;
        int32_t kind, rank, coins;
        float margin;
        int32_t kudos, points;
    };
    const Case cases[] = {
        {"single race won", 0, 0, 9, 0.0f, 50, 3},
        {"single race second", 0, 1, 0, 0.0f, 25, 2},
        {"single race third", 0, 2, 0, 0.0f, 10, 1},
        {"single race fourth", 0, 3, 0, 0.0f, 0, 0},
        {"single race last", 0, 6, 0, 0.0f, 0, 0},
        {"coin race won with 4 coins", 1, 0, 4, 0.0f, 60, 3},
        {"coin race second with 4 coins", 1, 1, 4, 0.0f, 40, 2},
        {"coin race third with 4 coins", 1, 2, 4, 0.0f, 20, 1},
        {"coin race fifth with 4 coins", 1, 4, 4, 0.0f, 4, 0},
        {"coin race won without coins", 1, 0, 0, 0.0f, 0, 3},
        {"timed run 21 s under", 2, 0, 0, 21.0f, 150, 3},
        {"timed run 20 s under", 2, 0, 0, 20.0f, 100, 3},
        {"timed run 12 s under", 2, 0, 0, 12.0f, 100, 3},
        {"timed run 10 s under", 2, 0, 0, 10.0f, 50, 3},
        {"timed run just under", 2, 1, 0, 0.01f, 50, 2},
        {"timed run on the target", 2, 0, 0, 0.0f, 0, 3},
        {"timed run over the target", 2, 0, 0, -5.0f, 0, 3},
        {"last man standing won", 3, 0, 5, 30.0f, 0, 3},
        {"last man standing third", 3, 2, 0, 0.0f, 0, 1},
        {"an unknown kind pays points only", 7, 0, 3, 30.0f, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case checks both fields of the award, so kudos and season points must come from the
        // same call.
        const scoring::Award award = scoring::careerAward(c.kind, c.rank, c.coins, c.margin);
        EXPECT_EQ(award.kudos, c.kudos);
        EXPECT_EQ(award.seasonPoints, c.points);
    }
}

// In the timed cases, order lists karts from first place and rank[i] is kart i's place. In
// last-man-standing cases, order lists karts by ascending time (ties by ascending energy, then
// later kart first), and rank counts from the end of that order. For times {2,3,3,3} and energy
// {0,40,90,10}, order is {0,3,1,2}, so kart 2 ranks 0 and kart 0 ranks 3.
TEST(RaceScoring, RanksGoByFinishTimeTiesToTheLaterKartOrTheEnergyLeft)
{
    struct Case {
        const char* name;
        std::vector<float> times;
        bool lastManStanding;
        std::vector<int32_t> energyLeft; // none when empty
        std::vector<int32_t> order, rank;
    };
    const Case cases[] = {
        {"in order", {10.0f, 11.0f, 12.0f}, false, {}, {0, 1, 2}, {0, 1, 2}},
        {"reversed", {12.0f, 11.0f, 10.0f}, false, {}, {2, 1, 0}, {2, 1, 0}},
        {"a tie puts the later kart in front", {10.0f, 10.0f, 9.0f}, false, {}, {2, 1, 0}, {2, 1, 0}},
        {"all equal: the last kart first", {5.0f, 5.0f, 5.0f, 5.0f}, false, {}, {3, 2, 1, 0}, {3, 2, 1, 0}},
        {"last man standing: out last is first", {3.0f, 8.0f, 5.0f}, true, {}, {0, 2, 1}, {2, 0, 1}},
        // The player out first, three computers still in when it is over:
        // they share the time and go by the energy they had left.
        {"last man standing: the fuller kart outlasts the others", {2.0f, 3.0f, 3.0f, 3.0f}, true,
         {0, 40, 90, 10}, {0, 3, 1, 2}, {3, 1, 0, 2}},
        {"last man standing: equal energy, the earlier kart first", {2.0f, 3.0f, 3.0f}, true, {0, 50, 50},
         {0, 2, 1}, {2, 0, 1}},
        {"energy counts only between equal times", {4.0f, 3.0f}, true, {0, 100}, {1, 0}, {0, 1}},
        {"one kart", {42.0f}, false, {}, {0}, {0}},
        // Players who left the game have no time: behind every timed kart,
        // in kart order.
        {"untimed karts last, in kart order", {-1.0f, 12.0f, -1.0f, 10.0f}, false, {}, {3, 1, 0, 2}, {2, 1, 3, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t n = int32_t(c.times.size());
        // Prefilling with -1 makes any entry the call leaves unwritten fail the comparison.
        std::vector<int32_t> order(size_t(n), -1), rank(size_t(n), -1);
        // A null energy pointer is passed when the case has no energy list.
        scoring::rankByTime(c.times.data(), n, c.lastManStanding, order.data(), rank.data(),
                            c.energyLeft.empty() ? nullptr : c.energyLeft.data());
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(rank, c.rank);
    }
}

TEST(RaceScoring, KartsStillUnderWayFinishBehindTheLastOneAtItsPace)
{
    // The last finish at 153 s over three laps: 0.2 s a position unit.
    const float latest = 153.0f;
    const int32_t laps = 3;
    // A unit is the last time spread over laps × 255 positions: 153 / 765 = 0.2 s.
    const float unit = latest / (3.0f * 255.0f);
    struct Case {
        const char* name;
        std::vector<scoring::Unfinished> karts;
        std::vector<int> randoms;
        std::vector<float> times;
    };
    // Per the table, a kart on lap L at position p still has (laps − L) × 255 + (255 − p) units to
    // go, with the lap capped at laps. A random 0 adds a 0.1 s gap and 32767 adds 1.0 s, and the
    // gaps accumulate from kart to kart. In the third case the gaps run 0.1, 0.2, 1.2, and the
    // last kart has 2 × 255 units left.
    const Case cases[] = {
        {"on the line of the last lap",
         {{3, 255}},
         {0},
         {latest + 0.1f}},
        {"half a lap to go, the slowest gap",
         {{3, 127}},
         {32767},
         {latest + 1.0f + 128.0f * unit}},
        {"the gaps add up, the rest of the way does not",
         {{2, 0}, {3, 255}, {1, 255}},
         {0, 0, 32767},
         {latest + 0.1f + 255.0f * unit + 255.0f * unit, latest + 0.2f, latest + 1.2f + 2.0f * 255.0f * unit}},
        {"a lap counter past the laps adds no laps",
         {{5, 255}},
         {0},
         {latest + 0.1f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t next = 0;
        std::vector<float> times(c.karts.size(), -1.0f);
        scoring::estimateFinishTimes(latest, laps, c.karts.data(), int32_t(c.karts.size()), times.data(),
                                     [&] { return c.randoms[next++]; });
        // Each kart draws exactly one random number, in kart order.
        EXPECT_EQ(next, c.randoms.size());
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_NEAR(times[i], c.times[i], 1e-3f) << i;
    }
    // Without laps there is no pace: only the gaps.
    const scoring::Unfinished kart{0, 0};
    float time = 0.0f;
    // With zero laps the only thing added is the 0.1 s gap for a random 0.
    scoring::estimateFinishTimes(10.0f, 0, &kart, 1, &time, [] { return 0; });
    EXPECT_FLOAT_EQ(time, 10.1f);
}

TEST(RaceScoring, TimesAreMinutesSecondsAndHundredths)
{
    // Hundredths are truncated: 61.234 gives 01:01:23 and 0.009 gives 00:00:00. From 3600 s up the
    // text holds at 59:59:99, while negative times and NaN show dashes.
    const std::pair<float, const char*> cases[] = {
        {61.234f, "01:01:23"}, {0.0f, "00:00:00"},     {-1.0f, "--:--:--"},   {3599.999f, "59:59:99"},
        {7200.0f, "59:59:99"}, {3600.0f, "59:59:99"},  {0.009f, "00:00:00"},  {59.99f, "00:59:99"},
        {600.5f, "10:00:50"},  {-0.001f, "--:--:--"}, {std::nanf(""), "--:--:--"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(scoring::formatTime(seconds), text) << seconds;
}

TEST(RaceScoring, AResultRowShowsTheTimeTheMarginOrNothing)
{
    struct Case {
        const char* name;
        float finish;
        bool timedRun;
        float target;
        const char* text;
    };
    // A timed run shows target minus finish, signed + when under or on the target and − when over:
    // 60 − 48 gives +00:12:00, and 60 − 62.5 gives −00:02:50.
    const Case cases[] = {
        {"a race's finish time", 75.5f, false, 0.0f, "01:15:50"},
        {"a kart without a time", -1.0f, false, 0.0f, "--:--:--"},
        {"a timed run without a time", -1.0f, true, 60.0f, "--:--:--"},
        {"a timed run 12 s under the target", 48.0f, true, 60.0f, "+00:12:00"},
        {"a timed run on the target", 60.0f, true, 60.0f, "+00:00:00"},
        {"a timed run 2.5 s over the target", 62.5f, true, 60.0f, "-00:02:50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scoring::resultTime(c.finish, c.timedRun, c.target), c.text);
    }
}

} // namespace
