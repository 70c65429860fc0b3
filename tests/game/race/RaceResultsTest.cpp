// A race to its end with the application's GUI: the results dialog ranks the
// karts, a single player's time enters the highscores (highscores.dat), a
// career race books kudos, points, ranks and times into the profile
// (profiles.dat) and leads through ranking and career to the next race, and
// the pause dialog goes on, starts again or leaves.
#include "DialogRig.h"
#include "support/ShownText.h"

#include "game/app/DebugConsole.h"
#include "game/app/Gui.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "game/race/RaceScoring.h"
#include "game/race/VectorOps.h"

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

bool over(DialogRig& rig)
{
    return rig.race() && rig.race()->m_countdownPhase == 6;
}

// A few application frames, until the state machine reaches `state`.
bool reach(DialogRig& rig, int32_t state)
{
    for (int i = 0; i < 4 && rig.app->m_state != state; ++i)
        rig.frame();
    return rig.app->m_state == state;
}

// The race until its results show: at most two minutes of racing.
void raceToResults(DialogRig& rig)
{
    rig.go();
    ASSERT_TRUE(rig.runUntil([&] { return over(rig); }, 120.0)) << "the race did not end";
}

TEST(RaceResults, ASingleRaceIsRankedShownAndEntersTheHighscores)
{
    DialogRig rig;
    ASSERT_TRUE(rig.started());
    // A name that reads like formatting to the GUI shows as it stands.
    const std::string odd = "[colour='FFFF0000']Red\\";
    rig.setUp(3).playerName[1] = odd;
    TestRace& race = rig.startRace();
    ASSERT_TRUE(race.loaded());
    EXPECT_FALSE(rig.shown("Results"));
    EXPECT_EQ(rig.text("Results/LblHeader"), "Single race");
    // Rows beyond the karts are blank; the others have their place.
    EXPECT_EQ(rig.text("Results/LblRank01"), "1st");
    EXPECT_EQ(rig.text("Results/LblRank03"), "3rd");
    EXPECT_EQ(rig.text("Results/LblRank04"), "");

    raceToResults(rig);
    // The human finished; the two computer karts, at half pace, were half
    // way round and finish behind by estimate, one after the other.
    const Kart& human = *race.m_karts[0];
    const Kart& second = *race.m_karts[1];
    const Kart& third = *race.m_karts[2];
    EXPECT_EQ(human.m_rank, 0);
    EXPECT_TRUE(second.m_finished && third.m_finished);
    EXPECT_GT(second.m_finishTime, human.m_finishTime + 0.1f);
    EXPECT_GT(third.m_finishTime, human.m_finishTime + 0.1f);
    EXPECT_EQ(std::min(second.m_rank, third.m_rank), 1);
    EXPECT_EQ(std::max(second.m_rank, third.m_rank), 2);

    EXPECT_TRUE(rig.shown("Results"));
    EXPECT_TRUE(race.m_resultsWindow->getModalState());
    EXPECT_TRUE(race.dialogShown());
    EXPECT_EQ(rig.text("Results/LblName01"), "driver 0");
    EXPECT_EQ(rig.text("Results/LblTime01"), scoring::formatTime(human.m_finishTime));
    const ShownText oddName = shownText(*gui::find("Results/LblName" + std::string(second.m_rank == 1 ? "02" : "03")));
    EXPECT_EQ(oddName.text, odd);
    EXPECT_TRUE(oddName.plain);
    EXPECT_EQ(rig.text("Results/LblName04"), "");

    // The first time on this track enters its table at the top, on disk.
    EXPECT_EQ(rig.app->m_raceSetup.highscoreSlot, 0);
    Highscores saved;
    ASSERT_TRUE(saved.load());
    const HighscoreEntry& entry = saved.table(0, 0, 1)->entry(0);
    EXPECT_EQ(entry.name, "driver 0");
    EXPECT_EQ(entry.kart, "k0");
    EXPECT_FLOAT_EQ(entry.time, human.m_finishTime);

    // The race goes on behind the dialog until OK leads to the menu.
    rig.frame();
    EXPECT_EQ(race.result(), 0);
    rig.click("Results/BtnOk");
    EXPECT_FALSE(rig.shown("Results"));
    EXPECT_EQ(race.result(), 1);
    EXPECT_TRUE(reach(rig, Application::StateMenu));
    EXPECT_EQ(rig.app->m_race, nullptr);
    EXPECT_EQ(rig.menusMade, 1);
}

TEST(RaceResults, ATimeTooSlowForTheTableLeavesTheSlotEmptyAndTheFileAlone)
{
    DialogRig rig;
    ASSERT_TRUE(rig.started());
    HighscoreTable& table = *rig.app->m_highscores->table(0, 0, 1);
    for (int32_t i = 0; i < HighscoreTable::kEntries; ++i)
        table.insertAt(i, HighscoreEntry("k1", "fast", 0, 1.0f + float(i), 0));
    std::filesystem::remove(rig.playerFolder.file("highscores.dat"));
    rig.setUp(1);
    rig.startRace();
    raceToResults(rig);
    EXPECT_EQ(rig.app->m_raceSetup.highscoreSlot, -1);
    EXPECT_FALSE(std::filesystem::exists(rig.playerFolder.file("highscores.dat")));
}

TEST(RaceResults, ACareerRaceBooksTheProfileAndLeadsToTheNextRace)
{
    DialogRig rig;
    ASSERT_TRUE(rig.started());
    rig.addProfile();
    rig.setUp(3, 3);
    TestRace& race = rig.startRace();
    // Restarting is not offered in a career.
    EXPECT_TRUE(race.m_pauseRestart->isDisabled());
    EXPECT_EQ(race.m_kudosBefore[0], 100);
    raceToResults(rig);

    ProfileStore& store = *rig.app->m_profileStore;
    const int32_t award[3][2] = {{50, 3}, {25, 2}, {10, 1}};
    for (int32_t p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        const int32_t rank = race.m_karts[p]->m_rank;
        EXPECT_EQ(store.getRank(p, 0, 0), rank);
        EXPECT_FLOAT_EQ(store.getTime(p, 0, 0), race.m_karts[p]->m_finishTime);
        EXPECT_EQ(store.getKudos(p), 100 + p + award[rank][0]);
        EXPECT_EQ(store.getSeasonPoints(p, 0), award[rank][1]);
    }
    // Drivers not in the race are untouched.
    EXPECT_EQ(store.getKudos(5), 105);
    EXPECT_EQ(store.getRank(5, 0, 0), -1);
    // A career result does not go into the single-race tables.
    EXPECT_EQ(rig.app->m_raceSetup.highscoreSlot, -1);

    // Results, ranking, career, shop and back, then the next race.
    rig.click("Results/BtnOk");
    EXPECT_TRUE(rig.shown("Ranking"));
    EXPECT_TRUE(race.dialogShown());
    rig.click("Ranking/BtnContinue");
    EXPECT_FALSE(rig.shown("Ranking"));
    EXPECT_TRUE(rig.shown("Career"));
    rig.click("Career/BtnBack");
    EXPECT_TRUE(rig.shown("Ranking"));
    rig.click("Ranking/BtnContinue");
    rig.click("Career/BtnShop");
    EXPECT_TRUE(rig.shown("Shop"));
    EXPECT_FALSE(rig.shown("Career"));
    rig.frame();
    rig.click("Shop/BtnBack");
    EXPECT_TRUE(rig.shown("Career"));
    EXPECT_EQ(race.result(), 0);
    rig.click("Career/BtnStart");
    EXPECT_EQ(race.result(), 2);

    // The application books the season and saves it, then starts the next
    // race of the season: the coin race.
    ASSERT_TRUE(reach(rig, Application::StateStartRace));
    ProfileStore saved;
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.getKudos(0), store.getKudos(0));
    EXPECT_EQ(saved.getSeasonPoints(0, 0), award[store.getRank(0, 0, 0)][1]);
    EXPECT_EQ(saved.getRank(0, 0, 0), 0);
    EXPECT_EQ(saved.getLevel(0), 1);
    rig.frame();
    ASSERT_NE(rig.race(), nullptr);
    EXPECT_EQ(rig.app->m_raceSetup.gameType, Race::CoinRace);
    EXPECT_EQ(rig.app->m_raceSetup.careerRace, 1);
    EXPECT_TRUE(rig.race()->loaded());
}

// The standings, the career and the shop lie over a career race that goes
// on behind them: the player's driving keys are theirs and drive no kart;
// and back from a purchase, the standings show the money the shop left,
// beside what the race paid. The console's "win" leaves the player's kart
// in its own hands, as last man standing does.
TEST(RaceResults, TheStandingsShowTheMoneyAfterTheShopAndTheKeysDriveNothingBehindThem)
{
    DialogRig rig;
    ASSERT_TRUE(rig.started());
    rig.addProfile();
    rig.drivers = [&rig](TestRace& race, int32_t player) -> KartController* {
        if (player == 0)
            return new HumanKartController(&rig.input, 1);
        return new ComputerScript(followPath(race, 2.5f, 0.5f));
    };
    rig.setUp(3, 3);
    TestRace& race = rig.startRace();
    ASSERT_TRUE(race.loaded());
    rig.go();
    race.m_console->run("win");
    ASSERT_TRUE(rig.runUntil([&] { return over(rig); }, 10.0));
    ASSERT_EQ(race.m_karts[0]->m_controller->getType(), KartController::Human);
    rig.click("Results/BtnOk");
    ASSERT_TRUE(rig.shown("Ranking"));

    // The kart comes to rest after the start, with the computers, which
    // drive on behind the results, off the track; then the keys are held.
    constexpr uint8_t kUp = 0xC8, kLeft = 0xCB;
    Kart& player = *race.m_karts[0];
    for (int32_t i = 1; i < race.m_kartCount; ++i)
        race.m_karts[i]->leaveTrack();
    ASSERT_TRUE(rig.runUntil([&] { return player.m_speed < 0.05f; }, 10.0));
    const Vector3 before = player.m_position;
    rig.input.m_keys[kUp] = rig.input.m_keys[kLeft] = 1;
    for (int i = 0; i < 20; ++i)
        rig.frame();
    rig.input.m_keys[kUp] = rig.input.m_keys[kLeft] = 0;
    EXPECT_LT(vec::distance(player.m_position, before), 0.1f) << "the keys drove the kart";

    ProfileStore& store = *rig.app->m_profileStore;
    const int32_t paid = store.getKudos(0) - race.m_kudosBefore[0];
    ASSERT_GT(paid, 0);
    EXPECT_EQ(rig.text("Ranking/LblKudos01"), "$" + std::to_string(store.getKudos(0)) + " (+$" +
                                                  std::to_string(paid) + ")");
    rig.click("Ranking/BtnContinue");
    rig.click("Career/BtnShop");
    ASSERT_TRUE(rig.shown("Shop"));
    // A purchase, as the shop books it (the ring's data sells nothing).
    const int32_t left = store.getKudos(0) - 40;
    store.setKudos(0, left);
    rig.click("Shop/BtnBack");
    rig.click("Career/BtnBack");
    ASSERT_TRUE(rig.shown("Ranking"));
    EXPECT_EQ(rig.text("Ranking/LblKudos01"), "$" + std::to_string(left) + " (+$" + std::to_string(paid) + ")");
}

// Leaving a career race from the pause dialog, which says what it costs:
// the player is last without a time and is paid nothing; the others are
// booked and paid for the places and times the results show. In a race a
// kart already in keeps its time and one still under way has none; in last
// man standing a kart still in lasted until then, and those still in go by
// the energy they had left.
TEST(RaceResults, GivingUpACareerRaceBooksThePlayerLastAndTheOthersAsShown)
{
    struct Case {
        const char* name;
        int32_t kind;
        // Kart 1 and 2 in the order they end up, and what each is paid.
        int32_t ranks[3];
        const char* times[3]; // by kart; "time" for its own time
        int32_t kudos[3], points[3];
    };
    const Case cases[] = {
        {"a race: kart 2 was in, kart 1 still under way", Race::SingleRace, {2, 1, 0},
         {"--:--:--", "--:--:--", "time"}, {0, 25, 50}, {0, 2, 3}},
        {"last man standing: kart 2 was out, kart 1 still in", Race::LastManStanding, {2, 0, 1},
         {"--:--:--", "time", "time"}, {0, 0, 0}, {0, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogRig rig;
        ASSERT_TRUE(rig.started());
        rig.addProfile();
        rig.setUp(3, 3, c.kind);
        TestRace& race = rig.startRace();
        rig.go();
        rig.runUntil([] { return false; }, 2.0);
        // Kart 2 is in (over the line, or out of the fight), kart 1 not.
        if (c.kind == Race::LastManStanding) {
            race.m_karts[1]->setEnergy(30);
            race.m_karts[2]->setEnergy(0);
        } else {
            race.m_karts[2]->m_lap = race.m_setup->laps + 1;
        }
        rig.frame();
        ASSERT_TRUE(race.m_karts[2]->m_finished);
        ASSERT_FALSE(race.m_karts[1]->m_finished);
        const float kart2Time = race.m_karts[2]->m_finishTime;
        rig.runUntil([] { return false; }, 1.0);

        rig.input.m_keys[0x01] = 1;
        rig.frame();
        ASSERT_TRUE(rig.shown("Pause"));
        EXPECT_TRUE(rig.shown("Pause/Note"));
        EXPECT_EQ(rig.text("Pause/Note/LblNote"),
                  "Leaving a career race gives it up: you are placed last, win nothing, and cannot race it again.");
        rig.click("Pause/BtnExit");
        EXPECT_FALSE(rig.shown("Pause"));
        EXPECT_TRUE(race.m_abandoned);
        rig.frame();
        ASSERT_TRUE(over(rig));
        ASSERT_TRUE(rig.shown("Results"));
        const float elapsed = float(race.m_overTime) - race.m_startTime;

        ProfileStore& store = *rig.app->m_profileStore;
        for (int32_t p = 0; p < 3; ++p) {
            SCOPED_TRACE(p);
            const Kart& kart = *race.m_karts[p];
            EXPECT_EQ(kart.m_rank, c.ranks[p]);
            const std::string row = "0" + std::to_string(c.ranks[p] + 1);
            EXPECT_EQ(rig.text("Results/LblName" + row), "driver " + std::to_string(p));
            const bool timed = std::string(c.times[p]) == "time";
            EXPECT_EQ(rig.text("Results/LblTime" + row), timed ? scoring::formatTime(kart.m_finishTime) : c.times[p]);
            EXPECT_EQ(store.getRank(p, 0, 0), c.ranks[p]);
            EXPECT_FLOAT_EQ(store.getTime(p, 0, 0), timed ? kart.m_finishTime : -1.0f);
            EXPECT_EQ(store.getKudos(p), 100 + p + c.kudos[p]);
            EXPECT_EQ(store.getSeasonPoints(p, 0), c.points[p]);
        }
        // Kart 2 keeps the time it had; in last man standing kart 1 lasted
        // to the end.
        EXPECT_FLOAT_EQ(race.m_karts[2]->m_finishTime, kart2Time);
        if (c.kind == Race::LastManStanding)
            EXPECT_NEAR(race.m_karts[1]->m_finishTime, elapsed, 0.2f);
        // The ranking shows the gains of the drivers paid.
        rig.click("Results/BtnOk");
        ASSERT_TRUE(rig.shown("Ranking"));
        EXPECT_NE(rig.text("Ranking/LblPoints01").find("+3"), std::string::npos);
        EXPECT_NE(rig.text("Ranking/LblPoints02").find("+2"), std::string::npos);
        EXPECT_EQ(race.result(), 0);
    }
}

TEST(RaceResults, PauseGoesOnStartsAgainOrLeaves)
{
    DialogRig rig;
    ASSERT_TRUE(rig.started());
    rig.setUp(2);
    TestRace& race = rig.startRace();
    EXPECT_FALSE(race.m_pauseRestart->isDisabled());
    EXPECT_EQ(rig.text("Pause/BtnContinue"), "Continue");
    // Leaving costs nothing outside a career: no note.
    EXPECT_FALSE(race.m_pauseNote->getParent()->isVisible());
    rig.go();
    rig.runUntil([] { return false; }, 2.0);

    auto pause = [&] {
        rig.input.m_keys[0x01] = 1;
        rig.frame();
        ASSERT_TRUE(rig.shown("Pause"));
        EXPECT_TRUE(race.paused());
        EXPECT_EQ(race.m_timer.m_speedFactor, 0.0);
    };
    pause();
    // The clock stands while paused.
    const double clock = race.raceClock();
    rig.frame();
    EXPECT_EQ(race.raceClock(), clock);
    rig.click("Pause/BtnContinue");
    EXPECT_FALSE(rig.shown("Pause"));
    EXPECT_EQ(race.m_timer.m_speedFactor, 1.0);
    rig.frame();
    rig.frame();
    EXPECT_GT(race.raceClock(), clock);
    EXPECT_FALSE(race.dialogShown());

    pause();
    rig.click("Pause/BtnRestart");
    EXPECT_FALSE(rig.shown("Pause"));
    EXPECT_EQ(race.m_started, 0);
    EXPECT_EQ(race.m_countdownPhase, 1);
    EXPECT_EQ(race.m_karts[0]->m_lap, 0);

    pause();
    rig.click("Pause/BtnExit");
    EXPECT_EQ(race.result(), 1);
    EXPECT_TRUE(reach(rig, Application::StateMenu));
    EXPECT_EQ(rig.app->m_race, nullptr);
}

TEST(RaceResults, LastManStandingShowsItsOwnResults)
{
    DialogRig rig;
    ASSERT_TRUE(rig.started());
    rig.setUp(3, 0, Race::LastManStanding);
    TestRace& race = rig.startRace();
    EXPECT_EQ(rig.text("Results/LblHeader"), "Last man standing");
    rig.go();
    rig.frame();
    race.m_karts[2]->setEnergy(0);
    rig.frame();
    race.m_karts[1]->setEnergy(0);
    ASSERT_TRUE(rig.runUntil([&] { return over(rig); }, 5.0));
    // The survivor first, the first one out last.
    EXPECT_EQ(race.m_karts[0]->m_rank, 0);
    EXPECT_EQ(race.m_karts[1]->m_rank, 1);
    EXPECT_EQ(race.m_karts[2]->m_rank, 2);
    EXPECT_EQ(rig.text("Results/LblName01"), "driver 0");
    EXPECT_EQ(rig.text("Results/LblName03"), "driver 2");
    // nochecks is the first arena of the list.
    EXPECT_EQ(rig.app->m_raceSetup.highscoreSlot, 0);
    EXPECT_EQ(rig.app->m_highscores->extraTable(0, 0)->entry(0).name, "driver 0");
}

} // namespace
