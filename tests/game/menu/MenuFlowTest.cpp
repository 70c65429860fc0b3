// The game's flows through the menu and into the race, as the application
// runs them frame by frame on our data set: the recording device under the
// scenes and previews, the GUI on CEGUI's null renderer, the player's clicks
// injected. A single race on a track and back to the menu; the shop's
// purchases in the profile, on the preview kart and in the next race; a race
// of two players on this machine.
#include "MenuRig.h"

#include "engine/core/texture/Texture.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/DebugConsole.h"
#include "game/app/RaceSetup.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/Race.h"
#include "platform/d3d9/D3D9Backend.h"
#include "game/app/TextTable.h"
#include "support/AlteredArchive.h"
#include "support/RecordingWorld.h"
#include "support/RendererRig.h"

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

namespace {

const char* const kKartObject = "D:\\Zoprax9/3dobjects_cars/kart_01.lwo";
constexpr uint8_t kSpaceKey = 0x39;

// The recording backend for as long as the test's rigs live.
struct RecordingBackendScope {
    RecordingBackendScope() { selectD3D9Backend(D3D9Backend::Recording); }
    ~RecordingBackendScope() { selectD3D9Backend(D3D9Backend::Default); }
};

class MenuFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(renderer.start(320, 240));
        rig = std::make_unique<MenuRig>("menu-flow", renderer.renderer.get());
        rig->makers.makeMenu = [](Application* a, Renderer* r, WinInput* i) -> MenuStage* { return new Menu(a, r, i); };
        rig->makers.makeRace = [](Application* a, Renderer* r) -> RaceStage* { return new Race(a, r); };
    }
    void TearDown() override
    {
        rig.reset();
        altered.reset();
    }

    // The application started on the data set (or the files given), with a
    // profile of seven drivers, and its first frame, which makes the menu.
    void begin(Stream* files = nullptr)
    {
        std::string why;
        ASSERT_TRUE(rig->start(why, files)) << why;
        rig->addProfile();
        ProfileStore& store = *rig->app->m_profileStore;
        const std::vector<KartInfo>& karts = rig->app->m_config.karts();
        for (int32_t p = 1; p < 7; ++p) {
            store.setName(p, "driver " + std::to_string(p));
            store.setKart(p, karts[size_t(p) % karts.size()].name);
        }
        frame();
        ASSERT_EQ(rig->app->m_state, Application::StateMenu);
        settle();
        ASSERT_EQ(rig->shown(), "MainMenu");
    }

    // One application frame of `seconds`.
    void frame(double seconds = 0.05)
    {
        rig->clock.advanceSeconds(seconds);
        rig->app->update(&rig->input);
    }
    // Frames until `done` says so, at most `seconds` of them; whether it did.
    bool runUntil(const std::function<bool()>& done, double seconds, double step = 0.05)
    {
        for (double t = 0.0; t < seconds; t += step) {
            if (done())
                return true;
            frame(step);
        }
        return done();
    }
    // Frames until the menu's fades are over.
    void settle()
    {
        ASSERT_TRUE(runUntil([this] { return rig->current() && !rig->current()->fading(); }, 5.0));
        frame();
    }
    void walk(std::initializer_list<const char*> clicks)
    {
        for (const char* path : clicks) {
            SCOPED_TRACE(path);
            rig->click(path);
            settle();
        }
    }
    // From the start button's click to the race's first frame.
    Race& startRace(const char* button)
    {
        rig->click(button);
        EXPECT_TRUE(runUntil([this] { return rig->app->m_state == Application::StateRace; }, 5.0));
        Race* race = Race::current();
        EXPECT_NE(race, nullptr);
        return *race;
    }
    // The start key, then frames until GO.
    void driveOff(Race& race)
    {
        rig->input.m_keys[kSpaceKey] = 1;
        ASSERT_TRUE(runUntil([&race] { return race.m_started != 0; }, 8.0));
    }
    // The player wins the race at once: crosses the line after the last
    // lap, or in last man standing sees every other kart knocked out.
    void win(Race& race)
    {
        if (race.m_setup->gameType == Race::LastManStanding) {
            for (int32_t i = 1; i < race.m_kartCount; ++i)
                race.m_karts[i]->setEnergy(0);
        } else {
            race.m_karts[0]->m_lap = race.m_setup->laps + 1;
        }
    }
    // Frames from the end of a race until the menu is settled or the next
    // race runs; a dialog the race shows on its way is answered with its
    // button onwards.
    void leaveRace()
    {
        const char* const onwards[] = {"Results/BtnOk", "Ranking/BtnContinue", "Career/BtnStart"};
        bool ended = false;
        for (double t = 0.0; t < 30.0; t += 0.05) {
            const int32_t state = rig->app->m_state;
            if (state == Application::StateMenu && rig->current() && !rig->current()->fading())
                break;
            ended = ended || state != Application::StateRace;
            if (ended && state == Application::StateRace)
                return;
            if (state == Application::StateRace && !rig->input.m_guiBlocked)
                for (const char* button : onwards)
                    if (CEGUI::Window* w = rig->window(button); w && w->isEffectiveVisible() && !w->isDisabled())
                        rig->click(button);
            frame();
        }
        settle();
    }
    MeshObject* previewPart(int32_t layer)
    {
        return rig->app->m_previewScene->findObjectInstance(kKartObject, layer, 1);
    }

    RecordingWorld recording;
    RecordingBackendScope backend;
    RendererRig renderer;
    std::unique_ptr<MenuRig> rig;
    // Files the application reads instead of the data set's, when a test
    // alters one; they outlive the application.
    std::string alteredText;
    std::unique_ptr<AlteredArchive> altered;
};

TEST_F(MenuFlow, ASingleRaceRunsOnItsTrackAndComesBackToTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(begin());
    walk({"MainMenu/BtnLoadProfile", "Singleplayer/BtnSingleRace"});
    ASSERT_EQ(rig->shown(), "SingleRace");
    // The profile's kart turns over the kart picture.
    EXPECT_EQ(rig->app->m_previewCount, 1);
    const CEGUI::Rectf image = rig->window("SingleRace/ImgKart")->getUnclippedOuterRect().get();
    EXPECT_NEAR(rig->app->m_previewRects[0][0], image.left(), 1.0f);
    EXPECT_NEAR(rig->app->m_previewRects[0][3], image.bottom(), 1.0f);
    rig->click("SingleRace/BtnTrackInc");
    const std::string track = rig->app->m_config.singleRaceTracks()[1];

    Race& race = startRace("SingleRace/BtnStart");
    ASSERT_TRUE(race.loaded()) << "the race refused its set-up";
    EXPECT_EQ(race.m_setup->level, track);
    ASSERT_EQ(race.m_kartCount, 7);
    EXPECT_EQ(race.m_karts[0]->m_controller->getType(), KartController::Human);
    for (int32_t i = 1; i < 7; ++i)
        EXPECT_EQ(race.m_karts[i]->m_controller->getType(), KartController::Computer) << i;

    ASSERT_NO_FATAL_FAILURE(driveOff(race));
    win(race);
    ASSERT_NO_FATAL_FAILURE(leaveRace());
    ASSERT_EQ(rig->app->m_state, Application::StateMenu);
    // The single-player screen, or first the table the race's time entered.
    const std::string shown = rig->shown();
    EXPECT_TRUE(shown == "Singleplayer" || shown == "HighscoresSingle") << shown;
}

TEST_F(MenuFlow, PurchasesShowOnThePreviewKartAndInTheNextRace)
{
    ASSERT_NO_FATAL_FAILURE(begin());
    ProfileStore& store = *rig->app->m_profileStore;
    store.setKudos(0, 1000);
    walk({"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue", "Career/BtnShop"});
    ASSERT_EQ(rig->shown(), "Shop");
    EXPECT_EQ(rig->app->m_previewCount, 1);
    const CEGUI::Rectf image = rig->window("Shop/ImgKart")->getUnclippedOuterRect().get();
    EXPECT_NEAR(rig->app->m_previewRects[0][2], image.right(), 1.0f);
    SceneManager& previews = *rig->app->m_previewScenes;
    EXPECT_EQ(rig->app->m_previews[0].colour, previews.findTexture("D:\\Zoprax9\\textures_cars\\kart_blau_0001.bmp", 0));
    EXPECT_EQ(rig->app->m_previews[0].logo, nullptr);

    // An engine level, and the paint and logo each one on from what the
    // tiles show first (the blue worn, the first logo): yellow, the second
    // logo.
    for (const char* button : {"Shop/BtnEngine", "Shop/BtnColor", "Shop/BtnLogo"}) {
        SCOPED_TRACE(button);
        if (std::string(button) != "Shop/BtnEngine") {
            rig->click(std::string(button) + "Inc");
            frame();
        }
        rig->click(button);
        frame();
        ASSERT_TRUE(rig->window("Shop/Confirm")->isVisible());
        rig->click("Shop/Confirm/BtnYes");
        frame();
        EXPECT_FALSE(rig->window("Shop/Confirm")->isVisible());
    }
    const UpgradeTable& prices = rig->app->m_config.upgrades();
    EXPECT_EQ(store.getKudos(0), 1000 - prices.engine[1].price - prices.color[1].price - prices.logo[1].price);
    EXPECT_EQ(store.getEngine(0, 0), 1);
    EXPECT_EQ(store.getColor(0, 0), 1);
    EXPECT_EQ(store.getLogo(0, 0), 2);
    // The preview wears them at once: engine level 1's parts, the paint, the logo.
    EXPECT_EQ(rig->app->m_previews[0].colour, previews.findTexture("D:\\Zoprax9\\textures_cars\\kart_gelb_0001.bmp", 0));
    EXPECT_EQ(rig->app->m_previews[0].logo, previews.findTexture("D:\\Zoprax9\\textures_cars\\kartlogo_02.png", 0));
    ASSERT_NE(rig->app->m_previews[0].logo, nullptr);
    for (int32_t layer : {46, 51, 53})
        EXPECT_FALSE(previewPart(layer)->m_hidden) << layer;
    for (int32_t layer : {47, 48, 50, 54, 55})
        EXPECT_TRUE(previewPart(layer)->m_hidden) << layer;

    // Leaving the shop saves the profile.
    walk({"Shop/BtnBack"});
    ASSERT_EQ(rig->shown(), "Career");
    ProfileStore saved(store.path());
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.getEngine(0, 0), 1);
    EXPECT_EQ(saved.getColor(0, 0), 1);
    EXPECT_EQ(saved.getLogo(0, 0), 2);
    EXPECT_EQ(saved.getKudos(0), store.getKudos(0));

    // The career's next race carries them onto the player's kart.
    Race& race = startRace("Career/BtnStart");
    const RaceSetup& setup = rig->app->m_raceSetup;
    EXPECT_EQ(setup.mode, 3);
    const int32_t look[6] = {0, 0, 0, 1, 1, 2};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(setup.upgrades[0][k], look[k]) << k;
    ASSERT_TRUE(race.loaded()) << "the race refused its set-up";
    const Kart& kart = *race.m_karts[0];
    ASSERT_NE(kart.m_colourTexture, nullptr);
    ASSERT_NE(kart.m_logoTexture, nullptr);
    EXPECT_EQ(kart.m_colourTexture->m_name, "D:\\Zoprax9\\textures_cars\\kart_gelb_0001.bmp");
    EXPECT_EQ(kart.m_logoTexture->m_name, "D:\\Zoprax9\\textures_cars\\kartlogo_02.png");
    // The engine's level speeds the kart up beyond its class's own speed.
    EXPECT_FLOAT_EQ(kart.m_forwardSpeed, kart.m_baseForwardSpeed * prices.engine[1].speed);
}

TEST_F(MenuFlow, ATwoPlayerRaceStartsWithTwoViews)
{
    ASSERT_NO_FATAL_FAILURE(begin());
    walk({"MainMenu/BtnMultiplayer", "Multiplayer/BtnTwoPlayers"});
    ASSERT_EQ(rig->shown(), "TwoPlayers");
    EXPECT_EQ(rig->app->m_previewCount, 2);
    EXPECT_EQ(rig->app->m_previews[1].colour, rig->app->m_previewScenes->findTexture(
                                                  "D:\\Zoprax9\\textures_cars\\kart_gelb_0001.bmp", 0));
    std::string shown[2];
    for (int p = 0; p < 2; ++p) {
        ASSERT_NE(rig->app->m_previews[p].colour, nullptr);
        shown[p] = rig->app->m_previews[p].colour->m_name;
    }
    Race& race = startRace("TwoPlayers/BtnStart");
    ASSERT_TRUE(race.loaded()) << "the race refused its set-up";
    EXPECT_EQ(race.m_viewCount, 2);
    ASSERT_EQ(race.m_kartCount, 7);
    // The players race in the paints their previews showed, each computer
    // in one of its own.
    std::set<std::string> paints;
    for (int32_t i = 0; i < race.m_kartCount; ++i) {
        ASSERT_NE(race.m_karts[i]->m_colourTexture, nullptr) << i;
        paints.insert(race.m_karts[i]->m_colourTexture->m_name);
    }
    EXPECT_EQ(paints.size(), 7u);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(race.m_karts[p]->m_colourTexture->m_name, shown[p]) << p;
    EXPECT_EQ(race.m_karts[0]->m_controller->getType(), KartController::Human);
    EXPECT_EQ(race.m_karts[1]->m_controller->getType(), KartController::Human);
    EXPECT_EQ(race.m_karts[2]->m_controller->getType(), KartController::Computer);
    driveOff(race);
    EXPECT_TRUE(race.m_started);
}

// Three races of the 50 cc season on our tracks, each from the career's
// Start and on to the next: the coin race decided by the console, whose
// results show the coins each driver is paid by; the timed run, whose header
// names its target, given up from the pause dialog, which says what that
// costs; last man standing on the crater, where every driver has a named
// energy bar, won by knocking the others out one by one. None of them enters
// the highscores.
TEST_F(MenuFlow, CareerRacesOfEachKindOnOurTracks)
{
    ASSERT_NO_FATAL_FAILURE(begin());
    ProfileStore& store = *rig->app->m_profileStore;
    store.setLevel(0, 1);
    walk({"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue"});
    ASSERT_EQ(rig->shown(), "Career");
    Race& coinRace = startRace("Career/BtnStart");
    ASSERT_TRUE(coinRace.loaded()) << "the race refused its set-up";
    ASSERT_EQ(coinRace.m_setup->gameType, Race::CoinRace);
    auto results = [&](Race& race) {
        ASSERT_TRUE(runUntil([&] { return race.m_countdownPhase == 6; }, 5.0));
        ASSERT_TRUE(rig->window("Results")->isVisible());
    };
    auto text = [&](const std::string& path) { return std::string(rig->window(path)->getText().c_str()); };

    {
        SCOPED_TRACE("coin race");
        const int32_t kudos = store.getKudos(0);
        ASSERT_NO_FATAL_FAILURE(driveOff(coinRace));
        coinRace.m_karts[0]->m_coins = 2;
        coinRace.m_console->run("win");
        ASSERT_NO_FATAL_FAILURE(results(coinRace));
        EXPECT_EQ(text("Results/LblHeader"), "Coin race");
        EXPECT_EQ(text("Results/LblName01"), store.getName(0));
        EXPECT_EQ(text("Results/LblCoins01"), "2");
        EXPECT_EQ(store.getKudos(0), kudos + 30);
        for (int32_t r = 1; r <= 7; ++r) {
            const std::string n = "0" + std::to_string(r);
            EXPECT_TRUE(rig->window("Results/ImgCoin" + n)->isVisible()) << r;
            EXPECT_FALSE(text("Results/LblCoins" + n).empty()) << r;
        }
    }
    ASSERT_NO_FATAL_FAILURE(leaveRace());
    Race* timedRun = Race::current();
    ASSERT_NE(timedRun, nullptr);
    ASSERT_TRUE(timedRun->loaded()) << "the race refused its set-up";
    {
        SCOPED_TRACE("timed run");
        ASSERT_EQ(timedRun->m_setup->gameType, Race::TimedRun);
        EXPECT_EQ(text("Results/LblHeader"), "Timed run - 01:35:00");
        const int32_t kudos = store.getKudos(0);
        int32_t points[7];
        for (int32_t p = 0; p < 7; ++p)
            points[p] = store.getSeasonPoints(p, 0);
        ASSERT_NO_FATAL_FAILURE(driveOff(*timedRun));
        ASSERT_TRUE(runUntil([&] { return timedRun->raceClock() - timedRun->m_startTime > 1.0; }, 3.0));
        rig->escape();
        frame();
        ASSERT_TRUE(rig->window("Pause")->isVisible());
        EXPECT_TRUE(rig->window("Pause/Note")->isVisible());
        EXPECT_EQ(rig->window("Pause/Note/LblNote")->getText(), rig->app->m_textTable->getText(10370));
        rig->click("Pause/BtnExit");
        ASSERT_NO_FATAL_FAILURE(results(*timedRun));
        EXPECT_EQ(timedRun->m_karts[0]->m_rank, 6);
        EXPECT_EQ(text("Results/LblName07"), store.getName(0));
        EXPECT_EQ(text("Results/LblTime07"), "--:--:--");
        EXPECT_EQ(store.getKudos(0), kudos);
        EXPECT_EQ(store.getRank(0, 0, 2), 6);
        // The others are booked in their places on the road and paid.
        EXPECT_EQ(store.getSeasonPoints(0, 0), points[0]);
        for (int32_t p = 1; p < 7; ++p) {
            const int32_t rank = timedRun->m_karts[p]->m_rank;
            EXPECT_EQ(store.getRank(p, 0, 2), rank) << p;
            EXPECT_EQ(store.getSeasonPoints(p, 0), points[p] + (rank < 3 ? 3 - rank : 0)) << p;
        }
    }
    ASSERT_NO_FATAL_FAILURE(leaveRace());
    Race* arena = Race::current();
    ASSERT_NE(arena, nullptr);
    ASSERT_TRUE(arena->loaded()) << "the race refused its set-up";
    {
        SCOPED_TRACE("last man standing");
        ASSERT_EQ(arena->m_setup->level, "crater");
        ASSERT_EQ(arena->m_kartCount, 7);
        const CEGUI::Rectf powerup = rig->window("HUD/ImgPowerup")->getUnclippedOuterRect().get();
        for (int32_t bar = 0; bar < 7; ++bar) {
            const std::string path = "HUD/ImgEnergy1" + std::to_string(bar + 1);
            EXPECT_TRUE(rig->window(path)->isVisible()) << path;
            EXPECT_EQ(text(path), store.getName(bar)) << path;
            const CEGUI::Rectf r = rig->window(path)->getUnclippedOuterRect().get();
            EXPECT_TRUE(r.right() <= powerup.left() || r.bottom() <= powerup.top()) << path;
        }
        const int32_t points = store.getSeasonPoints(0, 0);
        ASSERT_NO_FATAL_FAILURE(driveOff(*arena));
        for (int32_t i = 1; i < 7; ++i) {
            arena->m_karts[i]->setEnergy(0);
            frame();
        }
        ASSERT_NO_FATAL_FAILURE(results(*arena));
        EXPECT_EQ(text("Results/LblHeader"), "Last man standing");
        // The player, then the others the reverse way they went out.
        for (int32_t p = 0; p < 7; ++p) {
            const int32_t rank = p == 0 ? 0 : 7 - p;
            EXPECT_EQ(arena->m_karts[p]->m_rank, rank) << p;
            EXPECT_EQ(text("Results/LblName0" + std::to_string(rank + 1)), store.getName(p)) << p;
        }
        EXPECT_EQ(store.getSeasonPoints(0, 0), points + 3);
    }
    rig->click("Results/BtnOk");
    frame();
    rig->click("Ranking/BtnBack");
    ASSERT_TRUE(runUntil([this] { return rig->app->m_state == Application::StateMenu; }, 5.0));
    settle();
    // Career races enter none of the highscore tables.
    Highscores& highscores = *rig->app->m_highscores;
    for (int32_t track = 0; track < 9; ++track)
        for (int32_t laps : {3, 5, 8})
            EXPECT_EQ(highscores.table(0, track, laps)->entry(0).time, -1.0f) << track << " " << laps;
    for (int32_t arenaIndex = 0; arenaIndex < Highscores::kArenas; ++arenaIndex)
        EXPECT_EQ(highscores.extraTable(0, arenaIndex)->entry(0).time, -1.0f) << arenaIndex;
    EXPECT_EQ(highscores.overallTable().entry(0).time, -1.0f);
}

// A class of two races (a single race and last man standing) won from the
// career screen: each race from the career's Start, the winning screen with
// its trophy after the last, and the career going on in the next class.
TEST_F(MenuFlow, ACareerClassWonShowsTheTrophyAndOpensTheNextClass)
{
    ASSERT_TRUE(rig->mount());
    rig->archive.openRead("config.xml");
    std::string config(rig->archive.length, '\0');
    rig->archive.read(config.data(), uint32_t(config.size()));
    rig->archive.close();
    const size_t from = config.find("<ccm class=\"50\">"), to = config.find("</ccm>", from);
    ASSERT_NE(from, std::string::npos);
    config.replace(from, to - from,
                   "<ccm class=\"50\"><tracklist>"
                   "<track name=\"harbour\" game=\"singlerace\" time=\"0\" laps=\"1\"/>"
                   "<track name=\"crater\" game=\"lastmanstanding\" time=\"0\" laps=\"0\"/>"
                   "</tracklist>");
    alteredText = config;
    altered = std::make_unique<AlteredArchive>(rig->archive, "config.xml", alteredText.c_str());
    ASSERT_NO_FATAL_FAILURE(begin(altered.get()));
    ProfileStore& store = *rig->app->m_profileStore;
    ASSERT_EQ(rig->app->m_config.careerTracks(0).size(), 2u);

    walk({"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue"});
    const char* const kinds[2] = {"single race", "last man standing"};
    for (int32_t r = 0; r < 2; ++r) {
        SCOPED_TRACE(kinds[r]);
        if (rig->app->m_state == Application::StateMenu) {
            ASSERT_EQ(rig->shown(), "Career");
            EXPECT_EQ(rig->window("Career/LblTrack0" + std::to_string(r + 1))->getProperty("TextColours"),
                      "tl:FFFFEC18 tr:FFFFEC18 bl:FFFFEC18 br:FFFFEC18");
            rig->click("Career/BtnStart");
            ASSERT_TRUE(runUntil([this] { return rig->app->m_state == Application::StateRace; }, 5.0));
        }
        Race* race = Race::current();
        ASSERT_NE(race, nullptr);
        ASSERT_TRUE(race->loaded()) << "the race refused its set-up";
        EXPECT_EQ(race->m_setup->mode, 3);
        EXPECT_EQ(race->m_setup->careerRace, r);
        EXPECT_EQ(race->m_setup->level, r == 0 ? "harbour" : "crater");
        ASSERT_NO_FATAL_FAILURE(driveOff(*race));
        win(*race);
        ASSERT_NO_FATAL_FAILURE(leaveRace());
    }
    // The season is over and won: the trophy, then the next class.
    ASSERT_EQ(rig->shown(), "Winning");
    EXPECT_EQ(rig->current()->trophyIndex(), 1);
    EXPECT_EQ(store.getCcm(), 1);
    EXPECT_EQ(rig->app->m_raceSetup.careerResult, 1);
    walk({"Winning/BtnOk"});
    ASSERT_EQ(rig->shown(), "Career");
    EXPECT_EQ(rig->window("Career/LblHeader")->getText(),
              rig->app->m_textTable->getText(5000) + " - " + rig->app->m_textTable->getText(2010));
    ProfileStore saved(store.path());
    ASSERT_TRUE(saved.load());
    EXPECT_EQ(saved.getCcm(), 1);
    EXPECT_EQ(saved.getLevel(1), 0);
}

} // namespace
