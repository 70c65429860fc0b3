// The game program with its player's part scripted: the same start, main
// loop, window, device and shut-down as the game (game/main.cpp), with a
// menu and a race that play themselves to the state VORLUND_QUIT_STATE
// names and then wait there for the program to be ended from outside:
//   race     a single race, loaded, before its start;
//   results  a single race driven to its end, the results shown;
//   menu     back in the menu after such a race;
//   lobby    a LAN game made from the main menu, in its lobby.
// Reaching the state is said once on standard output as "quit: state NAME".
#include "game/app/Application.h"
#include "game/app/RaceSetup.h"
#include "game/app/WinInput.h"
#include "game/app/WinMain.h"
#include "game/menu/Menu.h"
#include "game/race/Kart.h"
#include "game/race/Race.h"
#include "platform/crash/CrashDump.h"
#include "platform/win/SdlVideo.h"

#include <CEGUI/Window.h>
#include <CEGUI/widgets/PushButton.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr uint8_t kSpaceKey = 0x39;

std::string& target()
{
    static std::string state = [] {
        const char* s = std::getenv("VORLUND_QUIT_STATE");
        return std::string(s ? s : "menu");
    }();
    return state;
}

// Whether a race has been run (and left) in this program.
bool g_raced = false;

void reached(const char* state)
{
    static bool said = false;
    if (said || target() != state)
        return;
    said = true;
    std::printf("quit: state %s\n", state);
    std::fflush(stdout);
}

class DrivenMenu : public Menu {
public:
    using Menu::Menu;

    int32_t update() override
    {
        const int32_t answer = Menu::update();
        const CEGUI::Window* screen = shownScreen();
        if (answer != 0 || fading() || !screen)
            return answer;
        const std::string shown = screen->getName().c_str();
        if (target() == "lobby") {
            if (shown == "MainMenu")
                click("MainMenu/BtnMultiplayer");
            else if (shown == "Multiplayer")
                click("Multiplayer/BtnCreateGame");
            else if (shown == "Lobby")
                reached("lobby");
            return answer;
        }
        if (g_raced) {
            reached("menu");
            return answer;
        }
        // A single race of one lap against a computer (two karts load
        // faster than seven), as the race screens set it up.
        Application& app = *Application::instance();
        RaceSetup& setup = app.m_raceSetup;
        setup = RaceSetup{};
        setup.gameType = 0;
        setup.level = app.m_config.singleRaceTracks().front();
        setup.laps = 1;
        const std::vector<KartInfo>& karts = app.m_config.karts();
        for (int32_t i = 0; i < 2; ++i) {
            setup.playerType[i] = i == 0 ? 1 : 4;
            setup.kartName[i] = karts[size_t(i) % karts.size()].name;
            setup.playerName[i] = "Driver " + std::to_string(i);
            setup.upgrades[i][4] = i;
        }
        return 2;
    }

private:
    void click(const char* path)
    {
        CEGUI::WindowEventArgs args(window(path));
        window(path)->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
    }
};

class DrivenRace : public Race {
public:
    using Race::Race;

    void update(WinInput* input) override
    {
        Race::update(input);
        if (!loaded() || m_result != 0)
            return;
        if (target() == "race") {
            reached("race");
            return;
        }
        g_raced = true;
        // The start key until the lights go, then every kart over the line.
        if (!m_started) {
            input->m_keys[kSpaceKey] = 1;
            return;
        }
        for (int32_t i = 0; i < m_kartCount; ++i)
            if (!m_karts[i]->m_finished)
                m_karts[i]->m_lap = m_setup->laps + 1;
        if (m_countdownPhase != 6)
            return;
        if (target() == "results")
            reached("results");
        else
            onResultsOk(CEGUI::EventArgs());
    }
};

} // namespace

int main(int argc, char** argv)
{
    installCrashSignalHandlers();
    holdCloseRequests();
    programStages().makeMenu = [](Application* application, Renderer* renderer, WinInput* input) -> MenuStage* {
        return new DrivenMenu(application, renderer, input);
    };
    programStages().makeRace = [](Application* application, Renderer* renderer) -> RaceStage* {
        return new DrivenRace(application, renderer);
    };
    return WinMain(nullptr, nullptr, argc > 1 ? argv[1] : nullptr, 1);
}
