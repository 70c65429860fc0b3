/*
 * Builds a full application over the packed game data for race tests that go through the GUI. The
 * constructor mounts the archive, and the race fixture over it when asked. It installs stage
 * makers whose menu never leaves and whose races get their controllers from the rig's drivers
 * function, then seeds the random numbers and initializes. setUp fills the application's
 * RaceSetup, and startRace drives the state machine into a race. frame, runUntil and go advance
 * the shared clock and call update with the rig's input, while click, shown and text reach GUI
 * windows by path from the CEGUI root.
 */
#include "DialogRig.h"

#include "engine/core/io/DiskFile.h"
#include "engine/core/math/Random.h"
#include "game/app/Gui.h"
#include "game/menu/ProfileStore.h"
#include "support/AlteredArchive.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The menu the application makes after a race: it stays.
class StayingMenu : public MenuStage {
public:
    // It loads nothing and update always returns 0. The rig counts each one made in menusMade.
    void load(Stream*, RaceSetup&) override {}
    int32_t update() override { return 0; }
    void onLostDevice() override {}
    void onResetDevice() override {}
};

} // namespace

DialogRig::DialogRig(bool gl, int width, int height, const std::string& missing, Data data)
    : base(gl, width, height)
{
    // When the device did not start, m_started stays false, so started() reports the failure.
    if (!base.started())
        return;
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    DiskFile disk("");
    // A failed mount of the data set, or of the fixture over it, fails the test and leaves
    // m_started false.
    if (!files.mount(disk, packed.c_str()) || (data == FixtureOverShipped && !base.fixture.mountOn(files))) {
        ADD_FAILURE() << "cannot mount " << packed << (data == FixtureOverShipped ? " and the race fixture" : "");
        return;
    }
    drivers = [](TestRace& race, int32_t player) -> KartController* {
        // Player 0 gets followPath with 2.5 and 1.0. Computers get 0.5, with +2.5 for even players
        // and -2.5 for odd ones, so player 1 gets -2.5 and player 2 gets 2.5.
        if (player == 0)
            return new ScriptedController(followPath(race, 2.5f, 1.0f));
        return new ComputerScript(followPath(race, player % 2 == 0 ? 2.5f : -2.5f, 0.5f));
    };
    StageMakers makers;
    makers.makeMenu = [this](Application*, Renderer*, WinInput*) {
        ++menusMade;
        return new StayingMenu();
    };
    makers.makeRace = [this](Application* application, Renderer* r) {
        auto* race = new TestRace(application, r);
        // drivers is called only when the race asks for a controller. A test may therefore replace
        // it after construction and before startRace.
        race->m_controllerMaker = [this, race](int32_t player) { return drivers(*race, player); };
        return race;
    };
    app = std::make_unique<Application>(renderer.renderer.get(), makers);
    // The game seeds its random numbers from the time; a test's race plays
    // the same dust, power-ups and computers' choices every run.
    engineSrand(1);
    // With a name suffix given, the application reads through an AlteredArchive wrapping files
    // instead of files itself.
    if (!missing.empty())
        altered = std::make_unique<AlteredArchive>(files, missing, nullptr);
    m_started = app->init(altered ? altered.get() : &files);
    EXPECT_TRUE(m_started) << "the application did not start";
}

DialogRig::~DialogRig()
{
    // Before the archive it reads from.
    app.reset();
}

// Resets the whole RaceSetup before filling it. LastManStanding gets level nochecks with laps -1,
// and every other type gets testring with one lap. Players beyond kPlayers are ignored.
RaceSetup& DialogRig::setUp(int32_t players, int32_t mode, int32_t gameType)
{
    RaceSetup& s = app->m_raceSetup;
    s = RaceSetup{};
    s.mode = mode;
    s.gameType = gameType;
    s.level = gameType == Race::LastManStanding ? "nochecks" : "testring";
    s.ccm = 0;
    s.careerRace = 0;
    s.laps = gameType == Race::LastManStanding ? -1 : 1;
    for (int32_t i = 0; i < players && i < RaceSetup::kPlayers; ++i) {
        s.playerType[i] = i == 0 ? 1 : 4;
        s.kartName[i] = "k" + std::to_string(i);
        s.playerName[i] = "driver " + std::to_string(i);
        s.startSlot[i] = i;
    }
    return s;
}

void DialogRig::addProfile()
{
    ProfileStore& store = *app->m_profileStore;
    // Writes slot 0 from scratch with a name, kart and kudos (100 + p) per player, unlocks
    // testring and saves. A failed save fails the test.
    store.setCurrentSlot(0);
    store.resetSlot(0);
    store.setEmpty(0, 0);
    for (int32_t p = 0; p < ProfileStore::kPlayers; ++p) {
        store.setName(p, "driver " + std::to_string(p), 0);
        store.setKart(p, "k" + std::to_string(p), 0);
        store.setKudos(p, 100 + p, 0);
    }
    store.unlockTrack(0, "testring", 0);
    store.stampCreation(0);
    ASSERT_TRUE(store.save());
}

TestRace& DialogRig::startRace()
{
    // From the menu a race ended in, the way the menu's start leaves it.
    if (app->m_menu) {
        app->m_state = Application::StateMenuToRace;
        app->update(&input);
    }
    app->m_state = Application::StateStartRace;
    app->update(&input);
    // After the start-race update the application must already be running the race.
    EXPECT_EQ(app->m_state, Application::StateRace);
    return *race();
}

TestRace* DialogRig::race() const
{
    return static_cast<TestRace*>(app->m_race);
}

void DialogRig::frame(double seconds)
{
    // The clock advances before update, so the frame sees the elapsed time.
    base.clock.advanceSeconds(seconds);
    app->update(&input);
}

bool DialogRig::runUntil(const std::function<bool()>& until, double seconds, double step)
{
    // until is checked only after each frame, never before the first.
    for (double t = 0.0; t < seconds; t += step) {
        frame(step);
        if (until())
            return true;
    }
    return false;
}

void DialogRig::go()
{
    // The start key stays held. The wait below is up to 5 s in 0.05 s frames.
    input.m_keys[0x39] = 1;
    frame(0.05);
    EXPECT_TRUE(runUntil([this] { return race() && race()->m_started != 0; }, 5.0, 0.05));
}

void DialogRig::click(const std::string& path)
{
    CEGUI::Window* root = gui::context().getRootWindow();
    ASSERT_TRUE(root && root->isChild(path)) << path;
    const CEGUI::Rectf r = root->getChild(path)->getUnclippedOuterRect().get();
    CEGUI::GUIContext& gui = gui::context();
    const float x = (r.left() + r.right()) * 0.5f, y = (r.top() + r.bottom()) * 0.5f;
    // Moving one pixel off the centre first makes the move to the centre a real change of position
    // for CEGUI.
    gui.injectMousePosition(x + 1.0f, y);
    gui.injectMousePosition(x, y);
    gui.injectMouseButtonDown(CEGUI::LeftButton);
    gui.injectMouseButtonUp(CEGUI::LeftButton);
}

bool DialogRig::shown(const std::string& path) const
{
    CEGUI::Window* root = gui::context().getRootWindow();
    // Effective visibility is false when any parent is hidden.
    return root && root->isChild(path) && root->getChild(path)->isEffectiveVisible();
}

std::string DialogRig::text(const std::string& path) const
{
    CEGUI::Window* root = gui::context().getRootWindow();
    // Gives an empty string when the path does not exist.
    return root && root->isChild(path) ? root->getChild(path)->getText().c_str() : "";
}
