// The outcome of a career race of each kind, as the results dialog shows it
// and the profile books it, decided by the debug console and by the race's
// own finishes: the places, the times (a timed run's margins under the
// target the header names), the coins a coin race pays by, the kudos and
// season points of every driver; and the single-race and last-man-standing
// highscores, which career races do not enter. One application runs the
// races one after another, each left through the ranking to the menu.
#include "DialogRig.h"

#include "game/app/DebugConsole.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"
#include "game/race/Kart.h"
#include "game/race/RaceScoring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr int32_t kKarts = 4;
// The fixture's career: a single race, a coin race, a timed run and last
// man standing, in that order, in every class.
constexpr int32_t kCareerRace[4] = {0, 1, 2, 3};
const float kTarget = float(RaceFixture::kCareerTargetTime);

std::string row(int32_t rank)
{
    return "0" + std::to_string(rank + 1);
}

class CareerOutcomes : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.started());
        rig.addProfile();
        // Only career races run here: the highscores start empty, on disk
        // too, and must stay so.
        ASSERT_TRUE(std::filesystem::exists(rig.playerFolder.file("highscores.dat")));
        highscoresBefore = std::filesystem::file_size(rig.playerFolder.file("highscores.dat"));
    }

    // A career race of that kind up to GO, with the kudos and points every
    // driver had before it.
    TestRace& begin(int32_t kind)
    {
        rig.setUp(kKarts, 3, kind).careerRace = kCareerRace[kind];
        TestRace& race = rig.startRace();
        EXPECT_TRUE(race.loaded());
        for (int32_t p = 0; p < kKarts; ++p) {
            kudosBefore[p] = store().getKudos(p);
            pointsBefore[p] = store().getSeasonPoints(p, 0);
        }
        rig.go();
        return race;
    }
    // Frames until the results show.
    void toResults(TestRace& race)
    {
        ASSERT_TRUE(rig.runUntil([&] { return race.m_countdownPhase == 6; }, 120.0)) << "the race did not end";
        ASSERT_TRUE(rig.shown("Results"));
    }
    // Results, ranking, back to the menu: the application books the season
    // step and deletes the race.
    void leave()
    {
        rig.click("Results/BtnOk");
        ASSERT_TRUE(rig.shown("Ranking"));
        rig.click("Ranking/BtnBack");
        ASSERT_TRUE(rig.runUntil([&] { return rig.app->m_state == Application::StateMenu; }, 1.0));
    }
    ProfileStore& store() { return *rig.app->m_profileStore; }
    int32_t kudosGained(int32_t p) { return store().getKudos(p) - kudosBefore[p]; }
    int32_t pointsGained(int32_t p) { return store().getSeasonPoints(p, 0) - pointsBefore[p]; }

    // Every driver's season points go by place: 3, 2, 1, then none.
    void expectPointsByPlace(const TestRace& race)
    {
        const int32_t points[kKarts] = {3, 2, 1, 0};
        for (int32_t p = 0; p < kKarts; ++p)
            EXPECT_EQ(pointsGained(p), points[race.m_karts[p]->m_rank]) << "driver " << p;
    }
    // A coin race shows each driver's coins, and pays 15, 10, 5 or 1 kudos
    // a coin by place; the player's are the ones collected. Other kinds
    // show no coins.
    void expectCoins(const TestRace& race, int32_t playerCoins)
    {
        const bool coinRace = race.m_setup->gameType == Race::CoinRace;
        const int32_t perCoin[kKarts] = {15, 10, 5, 1};
        for (int32_t p = 0; p < kKarts; ++p) {
            SCOPED_TRACE("driver " + std::to_string(p));
            const int32_t rank = race.m_karts[p]->m_rank;
            EXPECT_EQ(rig.shown("Results/LblCoins" + row(rank)), coinRace);
            EXPECT_EQ(rig.shown("Results/ImgCoin" + row(rank)), coinRace);
            if (!coinRace)
                continue;
            const std::string shown = rig.text("Results/LblCoins" + row(rank));
            ASSERT_FALSE(shown.empty());
            const int32_t coins = std::stoi(shown);
            EXPECT_GE(coins, 0);
            EXPECT_LE(coins, 12);
            if (p == 0)
                EXPECT_EQ(coins, playerCoins);
            EXPECT_EQ(kudosGained(p), perCoin[rank] * coins);
        }
    }

    DialogRig rig;
    int32_t kudosBefore[kKarts] = {};
    int32_t pointsBefore[kKarts] = {};
    uintmax_t highscoresBefore = 0;
};

// "win" and "loose" on the player's kart in each kind: first (last) whatever
// the kind, last man standing included, and paid as the place says.
TEST_F(CareerOutcomes, TheConsoleDecidesARaceOfEveryKind)
{
    struct Case {
        const char* name;
        int32_t kind;
        const char* command;
        int32_t playerRank;
        const char* header;
        const char* playerTime;
        const char* othersTime;
        int32_t playerKudos;
    };
    const Case cases[] = {
        {"race won", Race::SingleRace, "win", 0, "Race", "00:01:00", "59:00:00", 50},
        {"coin race won", Race::CoinRace, "win", 0, "Coin race", "00:01:00", "59:00:00", 15 * 3},
        // The margins under the target of one minute.
        {"timed run won", Race::TimedRun, "win", 0, "Timed run - 01:00:00", "+00:59:00", "-58:00:00", 150},
        {"last man standing won", Race::LastManStanding, "win", 0, "Last man standing", "59:00:00", "00:01:00", 0},
        {"last man standing lost", Race::LastManStanding, "loose", kKarts - 1, "Last man standing", "00:01:00",
         "59:00:00", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRace& race = begin(c.kind);
        EXPECT_EQ(rig.text("Results/LblHeader"), c.header);
        race.m_karts[0]->m_coins = 3;
        race.m_console->run(c.command);
        ASSERT_NO_FATAL_FAILURE(toResults(race));

        EXPECT_EQ(race.m_karts[0]->m_rank, c.playerRank);
        for (int32_t p = 0; p < kKarts; ++p) {
            const std::string r = row(race.m_karts[p]->m_rank);
            EXPECT_EQ(rig.text("Results/LblName" + r), "driver " + std::to_string(p));
            EXPECT_EQ(rig.text("Results/LblTime" + r), p == 0 ? c.playerTime : c.othersTime) << p;
            EXPECT_EQ(store().getRank(p, 0, kCareerRace[c.kind]), race.m_karts[p]->m_rank);
        }
        EXPECT_EQ(kudosGained(0), c.playerKudos);
        expectPointsByPlace(race);
        expectCoins(race, 3);
        ASSERT_NO_FATAL_FAILURE(leave());
    }
    // Career races enter none of the race tables; the file is as it was.
    Highscores saved;
    ASSERT_TRUE(saved.load());
    for (int32_t track = 0; track < 2; ++track)
        for (int32_t laps : {1, 3, 5, 8})
            EXPECT_EQ(saved.table(0, track, laps)->entry(0).time, -1.0f) << track << " " << laps;
    for (int32_t arena = 0; arena < Highscores::kArenas; ++arena)
        EXPECT_EQ(saved.extraTable(0, arena)->entry(0).time, -1.0f) << arena;
    EXPECT_EQ(saved.overallTable().entry(0).time, -1.0f);
    EXPECT_EQ(std::filesystem::file_size(rig.playerFolder.file("highscores.dat")), highscoresBefore);
}

// Races ended by their own rules: the player over the line with the coins
// collected, or round the ring under the target time; in last man standing the player out
// first, when the karts still in share the time and go by their energy.
TEST_F(CareerOutcomes, RealFinishesArePlacedShownAndPaid)
{
    // A coin race won with four coins.
    {
        SCOPED_TRACE("coin race");
        TestRace& race = begin(Race::CoinRace);
        race.m_karts[0]->m_coins = 4;
        race.m_karts[0]->m_lap = race.m_setup->laps + 1;
        ASSERT_NO_FATAL_FAILURE(toResults(race));
        EXPECT_EQ(race.m_karts[0]->m_rank, 0);
        EXPECT_EQ(rig.text("Results/LblCoins01"), "4");
        EXPECT_EQ(kudosGained(0), 60);
        expectPointsByPlace(race);
        expectCoins(race, 4);
        ASSERT_NO_FATAL_FAILURE(leave());
    }
    // A timed run: the player round the ring well under the minute, the
    // computers at half pace estimated behind.
    {
        SCOPED_TRACE("timed run");
        TestRace& race = begin(Race::TimedRun);
        ASSERT_NO_FATAL_FAILURE(toResults(race));
        const float time = race.m_karts[0]->m_finishTime;
        ASSERT_GT(kTarget - time, 20.0f) << "the player was not quick enough for the test";
        EXPECT_EQ(race.m_karts[0]->m_rank, 0);
        EXPECT_EQ(rig.text("Results/LblTime01"), "+" + scoring::formatTime(kTarget - time));
        EXPECT_EQ(kudosGained(0), 150);
        for (int32_t p = 1; p < kKarts; ++p) {
            const Kart& kart = *race.m_karts[p];
            const std::string shown = rig.text("Results/LblTime" + row(kart.m_rank));
            EXPECT_EQ(shown, kart.m_finishTime > kTarget ? "-" + scoring::formatTime(kart.m_finishTime - kTarget)
                                                         : "+" + scoring::formatTime(kTarget - kart.m_finishTime));
        }
        expectPointsByPlace(race);
        expectCoins(race, 0);
        ASSERT_NO_FATAL_FAILURE(leave());
    }
    // Last man standing: the player out first; the others still in last to
    // the end together, the fullest first.
    {
        SCOPED_TRACE("last man standing");
        TestRace& race = begin(Race::LastManStanding);
        rig.frame();
        race.m_karts[1]->setEnergy(40);
        race.m_karts[2]->setEnergy(90);
        race.m_karts[3]->setEnergy(10);
        race.m_karts[0]->setEnergy(0);
        ASSERT_NO_FATAL_FAILURE(toResults(race));
        const int32_t ranks[kKarts] = {3, 1, 0, 2};
        for (int32_t p = 0; p < kKarts; ++p) {
            EXPECT_EQ(race.m_karts[p]->m_rank, ranks[p]) << p;
            EXPECT_EQ(rig.text("Results/LblName" + row(ranks[p])), "driver " + std::to_string(p));
        }
        // The survivors a second after the player went out.
        EXPECT_FLOAT_EQ(race.m_karts[2]->m_finishTime, race.m_karts[0]->m_finishTime + 1.0f);
        EXPECT_EQ(kudosGained(2), 0);
        expectPointsByPlace(race);
        ASSERT_NO_FATAL_FAILURE(leave());
    }
}

} // namespace
