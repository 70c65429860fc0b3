// The menu's life: construction, loading every screen under the loading
// screen, the first screen, and the teardown before a race or the end.
#include "game/menu/Menu.h"

#include "engine/core/display/DisplayManager.h"
#include "engine/core/math/Random.h"
#include "engine/core/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/Application.h"
#include "game/app/FatalError.h"
#include "game/app/GuiResourceProvider.h"
#include "game/app/Gui.h"
#include "game/app/RaceSetup.h"
#include "game/menu/CareerScreen.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/RankingScreen.h"
#include "game/menu/ShopScreen.h"
#include "game/net/NetControl.h"

#include <CEGUI/Exceptions.h>
#include <CEGUI/GUIContext.h>
#include <CEGUI/ImageManager.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <algorithm>

// Cleared by the first Menu that gets past the language choice and shows the main menu; later
// menus start from the race that was just run.
uint8_t Menu::s_firstMenu = 1;

namespace {

// loadScenes picks one of these at random as the background.
const char* const kBackgrounds[4] = {
    "D:\\Zoprax9\\menu\\menu_bg_scenes\\menu_bg_paris.lws",
    "D:\\Zoprax9\\menu\\menu_bg_scenes\\menu_bg_london.lws",
    "D:\\Zoprax9\\menu\\menu_bg_scenes\\menu_bg_berlin.lws",
    "D:\\Zoprax9\\menu\\menu_bg_scenes\\menu_bg_sydney.lws",
};

struct TrophyScene {
    const char* name;
    const char* file;
};
// Indices 0 to 3 match m_trophies, and each scene is loaded under its name.
const TrophyScene kTrophies[4] = {
    {"winnerBronze", "D:\\Zoprax9\\menu\\winner\\pokal_bronze.lws"},
    {"winnerSilver", "D:\\Zoprax9\\menu\\winner\\pokal_silver.lws"},
    {"winnerGold", "D:\\Zoprax9\\menu\\winner\\pokal_gold.lws"},
    {"looser", "D:\\Zoprax9\\menu\\winner\\trostpreis.lws"},
};

// Created in this order, destroyed in this order with these progress values.
const char* const kImagesets[4] = {"Vorlund", "Flags", "Portraits", "Tracks"};
// Paired by index with kImagesets; these values continue the rising progress of the screen
// teardown, so the bar only moves forward.
const float kImagesetTeardown[4] = {0.78f, 0.8f, 0.9f, 0.95f};

struct Teardown {
    const char* screen;
    float progress;
};
// A screen missing from m_screens is skipped, but its step still moves the progress bar.
const Teardown kScreenTeardown[] = {
    {"Language", 0.05f},     {"MainMenu", 0.1f},          {"Exit", 0.125f},           {"Confirm", 0.15f},
    {"Singleplayer", 0.2f},  {"SingleRace", 0.25f},       {"LastManStanding", 0.3f},  {"Multiplayer", 0.35f},
    {"Join", 0.37f},         {"Join_MessageBox", 0.4f},   {"TwoPlayers", 0.45f},      {"Lobby", 0.5f},
    {"Credits", 0.53f},      {"Options", 0.58f},          {"HighscoresCareer", 0.6f}, {"HighscoresSingle", 0.63f},
    {"Winning", 0.68f},      {"HighscoresLMS", 0.7f},     {"Profile", 0.73f},
};

constexpr int32_t kWindowWidth = 960;
constexpr int32_t kWindowHeight = 720;

} // namespace

Menu::Menu(Application* application, Renderer* renderer, WinInput* input)
    : m_application(application), m_renderer(renderer), m_input(input),
      m_textTable(application ? application->m_textTable : nullptr),
      m_profileStore(application ? application->m_profileStore : nullptr)
{
    // A window keeps the size it has; from the full screen it opens at
    // 960 x 720, or smaller on a smaller desktop.
    int32_t windowWidth = kWindowWidth, windowHeight = kWindowHeight;
    std::vector<D3DDISPLAYMODE> adapterModes;
    if (renderer && renderer->m_displayManager && renderer->m_displayManager->m_settings) {
        DisplayManager& display = *renderer->m_displayManager;
        // A negative adapterIndex reads as adapter 0; an index past the adapter list leaves the
        // mode list empty and the default size in place.
        const size_t adapter = size_t(std::max(display.m_settings->adapterIndex, 0));
        if (adapter < display.m_adapters.size()) {
            const AdapterInfo& info = display.m_adapters[adapter];
            adapterModes = info.modes;
            // A desktop of 800 x 600 gives an 800 x 600 window, while a larger desktop keeps 960 x
            // 720.
            if (info.currentMode.Width > 0 && info.currentMode.Height > 0) {
                windowWidth = int32_t(std::min<UINT>(UINT(windowWidth), info.currentMode.Width));
                windowHeight = int32_t(std::min<UINT>(UINT(windowHeight), info.currentMode.Height));
            }
        }
    }
    // When already windowed, the current base size wins over both.
    if (renderer && renderer->m_windowed && renderer->m_baseWidth > 0 && renderer->m_baseHeight > 0) {
        windowWidth = renderer->m_baseWidth;
        windowHeight = renderer->m_baseHeight;
    }
    m_videoModes = videoModes(adapterModes, windowWidth, windowHeight);
    if (renderer)
        renderer->m_renderEnabled = 0;
}

std::vector<VideoMode> Menu::videoModes(const std::vector<D3DDISPLAYMODE>& adapterModes, int32_t windowWidth,
                                        int32_t windowHeight)
{
    std::vector<VideoMode> modes;
    for (const D3DDISPLAYMODE& mode : adapterModes) {
        // Sizes that would not survive the conversion to int32_t are skipped.
        if (mode.Width > uint32_t(INT32_MAX) || mode.Height > uint32_t(INT32_MAX))
            continue;
        const VideoMode entry(int32_t(mode.Width), int32_t(mode.Height), 0);
        // The first mode of a size stands for every refresh rate and format.
        if (entry.width >= 800 && entry.height >= 600 && std::find(modes.begin(), modes.end(), entry) == modes.end())
            modes.push_back(entry);
    }
    // The windowed entry is added after sorting, so it is always last. Example: 640x480 and
    // 1024x768 at two refresh rates give 1024x768, then Windowed.
    std::sort(modes.begin(), modes.end());
    // The window is always there to go back to, also from the full screen
    // and on a display with a single mode.
    VideoMode window(windowWidth, windowHeight, 1);
    window.label = "Windowed";
    modes.push_back(window);
    return modes;
}

void Menu::load(Stream* fileSystem, RaceSetup& setup)
{
    // Reset at each load; 1 marks a failed start for the destructor.
    m_result = 0;
    m_fileSystem = fileSystem;
    Application& app = *m_application;
    app.openLoadingScreen("", 0.0f, 0.5f, 1.0f);
    gui::context().getMouseCursor().hide();
    app.m_previewCount = 0;
    // Zeroes eight floats starting at m_previewRects[0][0], treating the array as contiguous.
    std::fill(&app.m_previewRects[0][0], &app.m_previewRects[0][0] + 8, 0.0f);

    loadScenes(fileSystem);
    app.setLoadingProgress(0.55f);

    // The file each step reads, for the message when it fails.
    std::string file;
    GuiResourceProvider* provider = app.m_resourceProvider;
    // Every imageset and layout load runs inside this one try, so the first failure stops all
    // later ones.
    CEGUI_TRY
    {
        for (const char* set : kImagesets) {
            file = std::string(set) + ".imageset";
            // Clearing the last file before each load makes failedFile name only a file touched by
            // this step.
            if (provider)
                provider->forgetLastFile();
            CEGUI::ImageManager::getSingleton().loadImageset(file);
        }
        struct Step {
            float progress;
            // Each build member loads its screen, and file holds the layout's name for the error
            // message.
            void (Menu::*build)();
            const char* file;
        };
        const Step steps[] = {
            {0.6f, &Menu::buildMainMenu, "MainMenu.layout"},
            {0.625f, &Menu::buildExit, "Exit.layout"},
            {0.635f, &Menu::buildConfirm, "Confirm.layout"},
            {0.642f, &Menu::buildProfile, "Profile.layout"},
            {0.65f, &Menu::buildSingleplayer, "Singleplayer.layout"},
            {0.675f, &Menu::buildSingleRace, "SingleRace.layout"},
            {0.7f, &Menu::buildLastManStanding, "LastManStanding.layout"},
            {0.725f, &Menu::buildRanking, "Ranking.layout"},
            {0.735f, &Menu::buildCareer, "Career.layout"},
            {0.75f, &Menu::buildShop, "Shop.layout"},
            {0.775f, &Menu::buildMultiplayer, "Multiplayer.layout"},
            {-1.0f, &Menu::buildJoin, "Join.layout"},
            {0.8f, &Menu::buildTwoPlayers, "TwoPlayers.layout"},
            {0.825f, &Menu::buildLobby, "Lobby.layout"},
            {0.85f, &Menu::buildOptions,
             app.m_settings.multilanguage ? "Options.layout" : "Options2.layout"},
            {0.875f, &Menu::buildHighscoresCareer, "HighscoresCareer.layout"},
            {0.9f, &Menu::buildHighscoresSingle, "HighscoresSingle.layout"},
            {0.925f, &Menu::buildHighscoresLMS, "HighscoresLMS.layout"},
            {0.95f, &Menu::buildCredits, "Credits.layout"},
            {0.975f, &Menu::buildLanguage, "Language.layout"},
            {-1.0f, &Menu::buildWinning, "Winning.layout"},
        };
        for (const Step& step : steps) {
            // Steps with -1 leave the bar where it is.
            if (step.progress >= 0.0f)
                app.setLoadingProgress(step.progress);
            file = step.file;
            if (provider)
                provider->forgetLastFile();
            (this->*step.build)();
        }
        app.setLoadingProgress(1.0f);
    }
    CEGUI_CATCH(const CEGUI::Exception& e)
    {
        // The file that failed, which need not be the step's own: a layout
        // loads further files, an imageset its picture. The run ends with
        // this message and a failed status.
        std::string named = provider ? provider->failedFile(file) : std::string();
        if (named.empty())
            named = "the GUI file \"" + file + "\" is missing or damaged.";
        reportFatalError("The game cannot start: " + named + "\n" + e.getMessage().c_str());
        // The early return skips closeLoadingScreen, showing the cursor and setting m_built;
        // m_result 1 also makes the destructor open the plain loading screen.
        m_loadFailed = true;
        m_result = 1;
        return;
    }
    m_built = true;

    app.closeLoadingScreen();
    gui::context().getMouseCursor().show();
    m_fadeInStart = m_fadeOutStart = 0.0f;
    m_fadeInWindow = m_fadeOutWindow = nullptr;
    chooseFirstScreen(setup);
    applyLanguageTexts();
    m_timer.start();
}

void Menu::loadScenes(Stream* fileSystem)
{
    // The scenes are drawn by the device: without one there is nothing to load.
    if (!m_renderer || !m_renderer->m_device)
        return;
    // The menu owns this manager and deletes it at the end of the destructor.
    m_scenes = new SceneManager(m_renderer, "metascene");
    m_background = m_scenes->loadScene("sceneBackground");
    // engineRand() % 4 picks one of the four backgrounds.
    m_background->loadLWS(fileSystem, kBackgrounds[engineRand() % 4], nullptr, 0.0f, 0.7f);
    for (int i = 0; i < 4; ++i) {
        m_trophies[i] = m_scenes->loadScene(kTrophies[i].name);
        m_trophies[i]->loadLWS(fileSystem, kTrophies[i].file, nullptr, 0.0f, 0.7f);
    }
    // prepare runs once, after the background and all four trophies are loaded.
    m_scenes->prepare(nullptr);
}

void Menu::chooseFirstScreen(const RaceSetup& setup)
{
    Application& app = *m_application;
    // With no language chosen yet, the language screen comes first and s_firstMenu stays set, so a
    // later Menu still opens on the main menu.
    if (app.m_settings.language == -1) {
        fadeIn(m_screens["Language"]);
        return;
    }
    if (s_firstMenu) {
        showMainMenu();
        s_firstMenu = 0;
        return;
    }
    // Mode 3 leads to the winning or career screen, 0 to a highscore table or the singleplayer
    // screen, and 2 to multiplayer; any other mode returns to the main menu.
    switch (setup.mode) {
    case 3:
        if (setup.careerResult != 0)
            showWinning();
        else
            showCareer();
        break;
    case 0:
        // A race with a highscore slot opens its own table, selected by the class, laps and track
        // taken from that race.
        if (setup.gameType == 0 && setup.highscoreSlot != -1) {
            m_singleCcm = setup.ccm;
            m_singleLaps = setup.laps;
            m_singleTrack = app.m_config.singleRaceTrackIndex(setup.level);
            showHighscoresSingle(false);
        } else if (setup.gameType == 3 && setup.highscoreSlot != -1) {
            m_lmsCcm = setup.ccm;
            m_lmsArena = app.m_config.lastManStandingTrackIndex(setup.level);
            showHighscoresLMS(false);
        } else {
            showSingleplayer();
        }
        break;
    case 2:
        // A race that lost its game says so over the multiplayer screen:
        // the host that left, or the connection.
        m_connectionNotice = !setup.connectionLost ? 0
                             : NetControl::getInstance().getState() == NetControl::StateHostLeft ? kTextHostLeft
                                                                                                 : kTextConnectionLost;
        showMultiplayer();
        break;
    default:
        showMainMenu();
        break;
    }
}

Menu::~Menu()
{
    // A join still in progress is cancelled before the lobby handlers are removed.
    if (m_joinKind != JoinKind::None)
        NetControl::getInstance().cancelConnect();
    removeLobbyHandlers();
    Application& app = *m_application;
    // After a failed load the plain loading screen opens; otherwise it opens for the level about
    // to be raced.
    if (m_result == 1)
        app.openLoadingScreen("", 0.0f, 0.0f, 1.0f);
    else
        app.openLoadingScreen(app.m_raceSetup.level, 0.0f, 0.0f, 0.5f);
    gui::context().getMouseCursor().hide();
    m_focus.clear();
    // The three screen objects are deleted before the window teardown below.
    delete m_career;
    delete m_ranking;
    delete m_shop;
    m_career = nullptr;
    m_ranking = nullptr;
    m_shop = nullptr;
    CEGUI::WindowManager& windows = CEGUI::WindowManager::getSingleton();
    for (const Teardown& step : kScreenTeardown) {
        const auto it = m_screens.find(step.screen);
        if (it != m_screens.end())
            windows.destroyWindow(it->second);
        app.setLoadingProgress(step.progress);
    }
    // Emptying both maps after the windows are destroyed keeps window() from returning any of
    // them.
    m_screens.clear();
    m_windows.clear();
    // The imagesets are destroyed only after every screen window is gone.
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    for (int i = 0; i < 4; ++i) {
        images.destroyImageCollection(kImagesets[i]);
        app.setLoadingProgress(kImagesetTeardown[i]);
    }
    delete m_scenes;
    m_scenes = nullptr;
    app.setLoadingProgress(1.0f);
}

// Looks up a child window by path first, then a screen by the same name; returns null when neither
// map holds it.
CEGUI::Window* Menu::window(const std::string& path) const
{
    const auto it = m_windows.find(path);
    if (it != m_windows.end())
        return it->second;
    const auto screen = m_screens.find(path);
    return screen != m_screens.end() ? screen->second : nullptr;
}
