// One copy of the game in a network game, as a test starts it (a process of
// its own): the application on the packed data set over the recording
// device and CEGUI's null renderer, its player's clicks and keys played by
// the script below. What it sees goes to standard output as lines that
// begin with "lan: ", for the test that started it.
//
// VORLUND_LAN_ROLE: "host" makes the game and starts the race once its
// guest is ready; "guest" joins VORLUND_LAN_JOIN (127.0.0.1 unless set) and
// says it is ready; "late" tries to join a game that is under way. Host and
// guest drive their karts after the start and cross the line
// VORLUND_LAN_FINISH seconds after it; then each waits for the race's
// results, or for the menu if the game went away under it, and stays until
// its standard input closes. With VORLUND_LAN_STAY=lobby host and guest stay
// in the lobby instead and tell what it shows (its rows, its message line,
// the host label, the game's settings and who is ready); "escape" on
// standard input presses Escape there. In a
// race, "leave" on standard input leaves it through the pause dialog.
// "prober" joins each address of VORLUND_LAN_PROBES in turn (one marked
// "cancel:" is given up with Escape while it connects) and tells each
// failure, then tries to create a game. The player's name is the profile's:
// VORLUND_LAN_NAME. The host waits for VORLUND_LAN_PLAYERS players (two
// unless set), and races on VORLUND_LAN_TRACK (a level's name; the first
// circuit unless set). With VORLUND_LAN_DRIVE=computer each player's kart is
// handed to its computer driver at the start and drives the circuit. With
// VORLUND_LAN_PLACES=1 the race is the one that watches the places
// (LanPlaces.h). The host tells what its relay noted once the results are in,
// as "relay " lines.
#include "LanPlaces.h"
#include "MenuRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "game/app/RaceSetup.h"
#include "game/menu/ProfileStore.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"
#include "game/race/AIKartController.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/Race.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/RecordingBackend.h"
#include "support/RecordingWorld.h"
#include "support/RendererRig.h"

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint8_t kSpaceKey = 0x39;
constexpr uint8_t kUpKey = 0xC8;
constexpr uint8_t kEscapeKey = 0x01;
// How long, in real time, the copy waits for anything before it gives up:
// only a copy that would otherwise hang gets there. A copy under
// ThreadSanitizer on a machine busy at several times its cores took over a
// minute for one step.
constexpr std::chrono::seconds kPatience{300};

std::string env(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

void say(const std::string& line)
{
    std::printf("lan: %s\n", line.c_str());
    std::fflush(stdout);
}

// What the test that started the copy said on standard input since the
// last look: a line, "" for nothing, or "stop" once it closed its end.
std::string heard()
{
    static std::string pending;
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 0) <= 0)
            return "";
        char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return "stop";
        pending.append(buffer, size_t(n));
    }
}

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at <= list.size() && !list.empty()) {
        const size_t comma = list.find(',', at);
        out.push_back(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

// A computer driver at the player's keys: it drives the circuit on the
// computers' handling and counts as the player, for whom the race waits.
class ComputerAtTheKeys : public AIKartController {
public:
    using AIKartController::AIKartController;
    // Asked first as it takes the wheel, when the kart takes the computers'
    // handling; the player's ever after.
    int32_t getType() const override { return m_asked++ ? Human : Computer; }

private:
    mutable int m_asked = 0;
};

// The race's handler of the other machines' poses, and after each pose the
// pitch of the kart it moved as the race took it: the steepest of them all.
// It runs on the receive thread under the network lock, as the race's own
// handler does. Looking at the karts once a frame instead saw only the
// last pose before each frame, and a loaded machine draws frames far apart
// in the other machines' race time: a kart's short pitch over a crest or a
// bump fell in between.
class PoseWatch : public NetHandler {
public:
    static constexpr int32_t kId = 37;
    static constexpr int32_t kSize = 37;

    PoseWatch(Race& race, double& steepest) : m_race(race), m_steepest(steepest) {}
    void operator()(const uint8_t* payload, int32_t size) override
    {
        m_race.onPoseMessage(payload, size);
        const int32_t index = size > 0 ? int32_t(int8_t(payload[0])) : -1;
        if (index < 0 || index >= m_race.m_kartCount)
            return;
        const Kart& kart = *m_race.m_karts[index];
        if (kart.drivenElsewhere() && !m_race.m_departed[index])
            m_steepest = std::max(m_steepest, std::fabs(double(kart.m_forward.y)));
    }

private:
    Race& m_race;
    double& m_steepest;
};

struct RecordingBackendScope {
    RecordingBackendScope() { selectD3D9Backend(D3D9Backend::Recording); }
    ~RecordingBackendScope() { selectD3D9Backend(D3D9Backend::Default); }
};

class LanCopy {
public:
    LanCopy()
        : m_role(env("VORLUND_LAN_ROLE", "host")), m_finish(std::atof(env("VORLUND_LAN_FINISH", "2").c_str())),
          m_join(env("VORLUND_LAN_JOIN", "127.0.0.1")), m_stay(env("VORLUND_LAN_STAY", "")),
          m_name(env("VORLUND_LAN_NAME", m_role == "host" ? "Hostess" : "Guest"))
    {
    }

    bool start()
    {
        if (!m_renderer.start(320, 240))
            return false;
        // Nothing reads the device's call list, which would grow by every
        // call of every frame.
        recordingBackend(m_renderer.device()).setLogging(false);
        m_rig = std::make_unique<MenuRig>("lan-" + m_role, m_renderer.renderer.get());
        m_rig->makers.makeMenu = [](Application* a, Renderer* r, WinInput* i) -> MenuStage* {
            return new Menu(a, r, i);
        };
        m_rig->makers.makeRace = [](Application* a, Renderer* r) -> RaceStage* { return new Race(a, r); };
        std::string why;
        if (!m_rig->start(why)) {
            say("failed " + why);
            return false;
        }
        m_rig->addProfile();
        m_rig->app->m_profileStore->setName(0, m_name, 0);
        frame();
        return until([this] { return menuSettled() && m_rig->shown() == "MainMenu"; });
    }

    // The script of the role; false when something did not come on time.
    bool play()
    {
        if (m_role == "host" || m_role == "prober")
            m_relay = std::make_unique<NetServer>(RelayConfig::fromEnvironment());
        if (!click("MainMenu/BtnMultiplayer"))
            return false;
        if (m_role == "prober")
            return probe();
        if (m_role == "host") {
            if (!click("Multiplayer/BtnCreateGame") || !inLobby())
                return false;
            say("lobby");
            if (m_stay == "lobby")
                return stayInLobby();
            if (!chooseTrack())
                return false;
            // Everyone but the host is ready: the start button says so; with
            // VORLUND_LAN_PLAYERS, once that many players are in the lobby.
            const int players = std::atoi(env("VORLUND_LAN_PLAYERS", "2").c_str());
            if (!until([this, players] {
                    int named = 0;
                    for (int row = 1; row <= 6; ++row)
                        named += text(("Lobby/ImgPlayerList/LblName0" + std::to_string(row)).c_str()).empty() ? 0 : 1;
                    return named >= players && !m_rig->window("Lobby/BtnStart")->isDisabled();
                }))
                return false;
            m_rig->click("Lobby/BtnStart");
        } else {
            if (!click("Multiplayer/BtnJoinGame"))
                return false;
            m_rig->window("Join/EdtHost")->setText(m_join);
            m_rig->click("Join/BtnOk");
            if (m_role == "late")
                return refused();
            if (!inLobby())
                return false;
            // The host's state is in once its row has a name.
            if (!until([this] { return !m_rig->window("Lobby/ImgPlayerList/LblName01")->getText().empty(); }))
                return false;
            say("lobby");
            if (m_stay == "lobby")
                return stayInLobby();
            m_rig->click("Lobby/BtnStart");
        }
        return race();
    }

private:
    // One frame of the game's clock, which never runs faster than the real
    // one, over any span: the other copies answer in real time, and the
    // game's waits for them (the host's state, the ready messages, a join's
    // answer) are measured on its own clock. A frame that took long (a race
    // loading on a busy machine) is not made up for by frames that follow
    // each other without a pause: a wait of five seconds that begins then
    // would run out in a fraction of that.
    void frame(double seconds = 0.1)
    {
        const auto due = m_lastFrame + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(seconds));
        if (due > std::chrono::steady_clock::now())
            std::this_thread::sleep_until(due);
        m_lastFrame = std::chrono::steady_clock::now();
        m_rig->clock.advanceSeconds(seconds);
        m_rig->app->update(&m_rig->input);
    }
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                say("timeout on " + where());
                return false;
            }
            frame();
        }
        return true;
    }
    bool menuSettled() const
    {
        return m_rig->app->m_state == Application::StateMenu && m_rig->current() && !m_rig->current()->fading() &&
               !m_rig->current()->connecting();
    }
    bool click(const char* path)
    {
        m_rig->click(path);
        return until([this] { return menuSettled(); });
    }
    bool inLobby()
    {
        if (!until([this] { return menuSettled(); }))
            return false;
        if (m_rig->shown() == "Lobby")
            return true;
        say("not in the lobby but on " + where());
        return false;
    }
    // The screen shown, and the message box's text when it is open.
    std::string where() const
    {
        std::string out = m_rig->app->m_state == Application::StateMenu ? m_rig->shown() : "the race";
        if (messageShown())
            out += std::string(" message ") + m_rig->window("Join_MessageBox/LblMessage")->getText().c_str();
        if (out == "Lobby") {
            out += " rows";
            for (int row = 1; row <= 6; ++row)
                out += std::string(" '") +
                       m_rig->window("Lobby/ImgPlayerList/LblName0" + std::to_string(row))->getText().c_str() + "'";
            out += " " + lobbySettings();
        }
        NetControl& net = NetControl::getInstance();
        // Which karts this machine has heard to be ready, before the start.
        if (Race* race = m_rig->app->m_state == Application::StateRace ? Race::current() : nullptr;
            race && !race->m_started) {
            std::lock_guard<std::recursive_mutex> lock(net.getLock());
            out += " ready ";
            for (int32_t i = 0; i < race->m_kartCount; ++i)
                out += race->m_ready[i] ? "1" : "0";
        }
        out += " net state " + std::to_string(net.getState()) + (net.isConnected() ? " connected" : " not connected");
        return out;
    }
    bool messageShown() const
    {
        CEGUI::Window* box = m_rig->window("Join_MessageBox");
        return box && box->isEffectiveVisible();
    }
    bool refused()
    {
        if (!until([this] { return messageShown() && !m_rig->current()->connecting(); }))
            return false;
        say(std::string("refused ") + m_rig->window("Join_MessageBox/LblMessage")->getText().c_str());
        return true;
    }
    std::string text(const char* path) const { return m_rig->window(path)->getText().c_str(); }

    // What the lobby shows of the game and its players besides their
    // names: class, laps, kind, track, each row's kart and ready icon, and
    // whether Start can be pressed.
    std::string lobbySettings() const
    {
        std::string out = text("Lobby/LblCcm") + "|" + text("Lobby/LblLaps") + "|" + text("Lobby/LblGame") + "|" +
                          text("Lobby/ImgTrack") + "|";
        for (int row = 1; row <= 6; ++row) {
            const std::string ready = m_rig->window("Lobby/ImgPlayerList/ImgReady0" + std::to_string(row))
                                          ->getProperty("Image").c_str();
            const std::string kart = m_rig->window("Lobby/ImgPlayerList/ImgKart0" + std::to_string(row))
                                         ->getProperty("Image").c_str();
            out += ready.find("IconReady") != std::string::npos     ? "R"
                   : ready.find("IconWaiting") != std::string::npos ? "W"
                                                                     : "-";
            out += kart.find("PortraitsSmall") != std::string::npos ? kart.substr(kart.rfind('/') + 1) + " " : "- ";
        }
        return out + (m_rig->window("Lobby/BtnStart")->isDisabled() ? "start off" : "start on");
    }

    // In the lobby until told to stop: what it shows as it changes, Escape
    // when the test says so, and what the menu says once out of it.
    bool stayInLobby()
    {
        say("host-label " + text("Lobby/ImgPlayerList/LblHost"));
        std::string rows, message, settings;
        const auto deadline = std::chrono::steady_clock::now() + 3 * kPatience;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string command = heard();
            if (command == "stop")
                return true;
            if (command == "escape")
                m_rig->escape();
            frame();
            if (m_rig->shown() != "Lobby" && menuSettled() && messageShown()) {
                say("menu notice " + text("Join_MessageBox/LblMessage"));
                return linger();
            }
            std::string now;
            for (int row = 1; row <= 6; ++row)
                now += (row > 1 ? "|" : "") + text(("Lobby/ImgPlayerList/LblName0" + std::to_string(row)).c_str());
            if (now != rows)
                say("rows " + now);
            rows = now;
            const std::string line = text("Lobby/LblMessage");
            if (line != message && !line.empty())
                say("message " + line);
            message = line;
            const std::string now2 = lobbySettings();
            if (now2 != settings)
                say("settings " + now2);
            settings = now2;
        }
        say("timeout on " + where());
        return false;
    }

    // The host's track, by its name, with the lobby's arrow.
    bool chooseTrack()
    {
        const std::string wanted = env("VORLUND_LAN_TRACK", "");
        if (wanted.empty())
            return true;
        const std::vector<std::string>& tracks = m_rig->app->m_config.singleRaceTracks();
        const auto at = std::find(tracks.begin(), tracks.end(), wanted);
        if (at == tracks.end()) {
            say("no circuit " + wanted);
            return false;
        }
        for (auto i = tracks.begin(); i != at; ++i)
            if (!click("Lobby/BtnTrackInc"))
                return false;
        say("track " + wanted);
        return true;
    }

    // Each address in turn: its failure as the player reads it, the Join box
    // back each time; then a game of its own.
    bool probe()
    {
        for (std::string address : split(env("VORLUND_LAN_PROBES", ""))) {
            const bool cancel = address.compare(0, 7, "cancel:") == 0;
            if (cancel)
                address.erase(0, 7);
            if (!click("Multiplayer/BtnJoinGame"))
                return false;
            m_rig->window("Join/EdtHost")->setText(address);
            if (cancel) {
                // The menu goes on while it connects; Escape gives up.
                m_rig->click("Join/BtnOk");
                int frames = 0;
                for (; frames < 30 && m_rig->current()->connecting(); ++frames)
                    frame();
                say("connecting for " + std::to_string(frames) + " frames: " + text("Join_MessageBox/LblMessage"));
                m_rig->escape();
                frame();
                say(std::string("cancelled ") + (m_rig->current()->connecting() ? "not " : "") + "back on " +
                    (m_rig->window("Join")->isVisible() ? "Join" : where()));
            }
            m_rig->click("Join/BtnOk");
            if (!until([this] { return messageShown() && !m_rig->current()->connecting(); }))
                return false;
            say("refused " + address + " " + text("Join_MessageBox/LblMessage"));
            // OK back to the Join box, Escape out of it.
            m_rig->click("Join_MessageBox/BtnOk");
            frame();
            m_rig->escape();
            if (!until([this] { return menuSettled() && !m_rig->window("Join")->isVisible(); }))
                return false;
        }
        m_rig->click("Multiplayer/BtnCreateGame");
        if (!until([this] { return messageShown() && !m_rig->current()->connecting(); }))
            return false;
        say("hosting " + text("Join_MessageBox/LblMessage"));
        return linger();
    }

    bool race()
    {
        if (!until([this] { return m_rig->app->m_state == Application::StateRace && Race::current(); }))
            return false;
        Race* race = Race::current();
        if (!race->loaded()) {
            say("refused race");
            return false;
        }
        const int32_t own = race->m_setup->localSlot;
        // In place of the race's own pose handler before any pose can come:
        // the machines send them only once every player is ready. The race
        // removes it with its other handlers when it ends.
        {
            NetControl& net = NetControl::getInstance();
            std::lock_guard<std::recursive_mutex> lock(net.getLock());
            m_steepestPose = 0.0;
            net.removeHandler(PoseWatch::kId);
            net.addHandler(PoseWatch::kId, PoseWatch::kSize, new PoseWatch(*race, m_steepestPose));
        }
        std::unique_ptr<LanPlaces> places;
        if (LanPlaces::wanted())
            places = std::make_unique<LanPlaces>(*race, m_role == "host", say);
        // The start key until every machine is ready and the lights go.
        if (!until([&] {
                if (places)
                    places->frame(-1.0);
                m_rig->input.m_keys[kSpaceKey] = 1;
                return race->m_started != 0;
            }))
            return false;
        m_rig->input.m_keys[kSpaceKey] = 0;
        say("racing " + std::to_string(race->m_kartCount));
        if (env("VORLUND_LAN_DRIVE", "") == "computer") {
            std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
            Kart& kart = *race->m_karts[own];
            KartController* driver = new ComputerAtTheKeys(race->m_setup->ccm);
            driver->addRef();
            if (kart.m_finishController)
                kart.m_finishController->release();
            kart.m_finishController = driver;
            kart.switchToFinishController();
        }
        const uint64_t sentBefore = NetControl::getInstance().bytesSent();
        const double startClock = race->raceClock();
        // Off down the road, over the line when the time has come.
        m_rig->input.m_keys[kUpKey] = 1;
        std::string message;
        bool departed[Race::kMaxKarts] = {};
        bool leaving = false;
        const bool ended = until([&] {
            if (Race::current() != race)
                return true;
            // "leave": the player pauses the race and leaves it.
            if (!leaving && heard() == "leave") {
                leaving = true;
                m_rig->input.m_keys[kEscapeKey] = 1;
                frame();
                m_rig->input.m_keys[kEscapeKey] = 0;
                m_rig->click("Pause/BtnExit");
                return false;
            }
            // Who left, as the message line says it and as the road shows.
            CEGUI::Window* line = m_rig->window("HUD/LblMessage");
            const std::string now = line && line->isVisible() ? line->getText().c_str() : "";
            if (!now.empty() && now != message)
                say("race message " + now);
            message = now;
            for (int32_t i = 0; i < race->m_kartCount; ++i) {
                if (race->m_departed[i] && !departed[i]) {
                    char text[96];
                    std::snprintf(text, sizeof text, "kart %d left, now at height %.0f", int(i),
                                  double(race->m_karts[i]->m_position.y));
                    say(text);
                }
                departed[i] = race->m_departed[i] != 0;
            }
            if (places)
                places->frame(race->raceClock() - startClock);
            if (race->raceClock() - startClock >= m_finish && !race->m_karts[own]->m_finished)
                race->m_karts[own]->m_lap = race->m_setup->laps + 1;
            return race->m_countdownPhase == 6;
        });
        m_rig->input.m_keys[kUpKey] = 0;
        if (!ended)
            return false;
        if (Race::current() != race)
            return leaving ? linger() : backInTheMenu();
        const double seconds = race->raceClock() - startClock;
        // The results are final once every machine's times for its karts
        // have come in, in place of this one's estimates.
        if (!until([&] {
                std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
                return Race::current() != race ||
                       std::none_of(std::begin(race->m_standIn), std::end(race->m_standIn), [](uint8_t s) { return s; });
            }))
            return false;
        if (Race::current() != race)
            return backInTheMenu();
        int32_t driven = 0;
        for (int32_t i = 0; i < race->m_kartCount; ++i) {
            const Kart& kart = *race->m_karts[i];
            driven += kart.m_controller && kart.m_controller->getType() != KartController::Network ? 1 : 0;
            char line[128];
            std::snprintf(line, sizeof line, "kart %d rank %d time %a", int(i), int(kart.m_rank), double(kart.m_finishTime));
            say(line);
        }
        char line[128];
        std::snprintf(line, sizeof line, "sent %llu bytes in %.2f s for %d karts",
                      static_cast<unsigned long long>(NetControl::getInstance().bytesSent() - sentBefore), seconds,
                      int(driven));
        say(line);
        // How steep the karts of the other machines went, as their poses put
        // them here.
        double steepest = 0.0;
        {
            std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
            steepest = m_steepestPose;
        }
        std::snprintf(line, sizeof line, "steepest remote kart %.0f degrees",
                      std::asin(std::min(steepest, 1.0)) * 180.0 / 3.14159265358979);
        say(line);
        if (m_relay)
            for (const std::string& noted : m_relay->logLines())
                say("relay " + noted);
        say("results");
        return linger();
    }

    bool backInTheMenu()
    {
        if (!until([this] { return menuSettled() && messageShown(); }))
            return false;
        say("menu " + m_rig->shown() + " notice " + m_rig->window("Join_MessageBox/LblMessage")->getText().c_str());
        return linger();
    }

    // The other copies may still need this one (its relay, its finish):
    // it runs on until it is told to stop.
    bool linger()
    {
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (heard() != "stop" && std::chrono::steady_clock::now() < deadline)
            frame();
        return true;
    }

    std::string m_role;
    double m_finish;
    std::string m_join;
    std::string m_stay;
    std::string m_name;
    std::chrono::steady_clock::time_point m_lastFrame = std::chrono::steady_clock::now();
    // Written by PoseWatch under the network lock; it outlives the race and
    // with it the handler.
    double m_steepestPose = 0.0;
    RecordingWorld m_recording;
    RecordingBackendScope m_backend;
    RendererRig m_renderer;
    std::unique_ptr<NetServer> m_relay;
    std::unique_ptr<MenuRig> m_rig;
};

} // namespace

TEST(LanCopy, Plays)
{
    LanCopy copy;
    ASSERT_TRUE(copy.start());
    EXPECT_TRUE(copy.play());
}
