// Copies of the game in processes of their own meet through the host's
// relay on loopback: they fill the lobby, race and agree on the results; a
// copy that comes late is refused; a guest that vanishes leaves the host's
// race to run to its end, told who left, and its kart off the road; a host
// that vanishes sends its guest back to the menu with a message; a host on
// 127.0.0.2 meets guests named from their profiles and the lobby tells who
// left; a join that fails says why while the menu runs on. Each copy is the
// lan_copy program (copy/LanCopy.cpp) and reports what it sees as "lan: "
// lines.
#include "game/net/NetServer.h"

#include "support/LanWire.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Bounds that only end a test whose copies would otherwise hang: every wait
// here is for what a copy says or for its end, which a copy under
// ThreadSanitizer on a machine busy at several times its cores reaches
// minutes late. They lie beyond the copy's own patience for one step.
constexpr std::chrono::seconds kLineWait{400};
constexpr std::chrono::seconds kEndWait{300};

// One running copy: its standard input held open until stop(), its "lan: "
// lines collected as they come.
class Copy {
public:
    using Settings = std::vector<std::pair<std::string, std::string>>;
    // The role, when to finish, the relay's port, and further settings
    // (VORLUND_LAN_NAME, VORLUND_RELAY_ADDRESS, ...).
    Copy(const std::string& role, double finishAfter, uint16_t port, const Settings& settings = {}) : m_role(role)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            // What it logs goes with what it says, for the refusals.
            dup2(out[1], STDERR_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            setenv("VORLUND_LAN_ROLE", role.c_str(), 1);
            setenv("VORLUND_LAN_FINISH", std::to_string(finishAfter).c_str(), 1);
            setenv("VORLUND_RELAY_ADDRESS", "127.0.0.1", 1);
            setenv("VORLUND_RELAY_PORT", std::to_string(port).c_str(), 1);
            // A copy under ThreadSanitizer on a busy machine may take longer
            // than a player ever would between its join and the lobby.
            setenv("VORLUND_RELAY_ENTRY_TIME", "60", 1);
            for (const auto& [name, value] : settings)
                setenv(name.c_str(), value.c_str(), 1);
            execl(VORLUND_LAN_COPY, VORLUND_LAN_COPY, "--gtest_brief=1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = out[0];
    }
    ~Copy()
    {
        stop();
        if (m_pid > 0) {
            // A copy that does not end on its own is a finding; it goes.
            if (!waitFor(kEndWait)) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
            }
        }
        // What a copy said explains a failure better than its absence.
        if (testing::Test::HasFailure())
            for (const std::string& line : m_all)
                std::printf("[%s] %s\n", m_role.c_str(), line.c_str());
        if (m_output >= 0)
            close(m_output);
    }
    bool started() const { return m_pid > 0; }

    // Waits for a line that begins with `prefix`; the whole line, or "" when
    // none came in time or the copy ended.
    std::string waitLine(const std::string& prefix, std::chrono::seconds wait = kLineWait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            for (const std::string& line : m_lines)
                if (line.compare(0, prefix.size(), prefix) == 0)
                    return line;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count())))
                return "";
        }
    }
    // Waits for exactly this line, said after the line last found this way.
    bool saw(const std::string& line, std::chrono::seconds wait = kLineWait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            for (size_t i = m_seen; i < m_lines.size(); ++i)
                if (m_lines[i] == line) {
                    m_seen = i + 1;
                    return true;
                }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count())))
                return false;
        }
    }
    const std::vector<std::string>& lines() const { return m_lines; }
    // Everything it wrote, logs included.
    const std::vector<std::string>& output() const { return m_all; }
    // Takes in what it says for the whole wait.
    void listen(std::chrono::milliseconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (auto left = wait; left.count() > 0;
             left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()))
            if (!readSome(int(left.count())))
                std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
    // A line for the copy's standard input ("escape").
    void tell(const std::string& line)
    {
        const std::string text = line + "\n";
        if (m_input >= 0)
            [[maybe_unused]] ssize_t n = write(m_input, text.data(), text.size());
    }
    void stop()
    {
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
    }
    // The process stops (SIGSTOP) and goes on (SIGCONT), as under a
    // debugger or on a machine that sleeps.
    void freeze() { kill(m_pid, SIGSTOP); }
    void thaw() { kill(m_pid, SIGCONT); }
    void vanish()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
    // The copy's exit status once it ended by itself, -1 otherwise.
    int status()
    {
        if (m_pid > 0 && !waitFor(kEndWait))
            return -1;
        return m_status;
    }

private:
    bool readSome(int milliseconds)
    {
        pollfd p{m_output, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, size_t(n));
        size_t end;
        while ((end = m_pending.find('\n')) != std::string::npos) {
            const std::string line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            m_all.push_back(line);
            if (line.compare(0, 5, "lan: ") == 0)
                m_lines.push_back(line.substr(5));
        }
        return true;
    }
    bool waitFor(std::chrono::seconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                m_pid = -1;
                return true;
            }
            // Keep its pipe drained: a copy blocked on a full pipe never ends.
            readSome(50);
        }
        return false;
    }

    std::string m_role;
    std::vector<std::string> m_all;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_status = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
    size_t m_seen = 0;
};

// The "kart I rank R time T" lines of a copy, by kart.
std::map<int, std::string> results(const std::vector<std::string>& lines)
{
    std::map<int, std::string> out;
    for (const std::string& line : lines)
        if (line.compare(0, 5, "kart ") == 0)
            out[std::atoi(line.c_str() + 5)] = line;
    return out;
}

class LanGame : public testing::Test {
protected:
    ReservedLoopbackPort m_reserved;
    uint16_t m_port = m_reserved.port();
};

} // namespace

TEST_F(LanGame, HostAndGuestRaceAndAgreeOnTheResultsAndALateCopyIsRefused)
{
    Copy host("host", 2.0, m_port);
    ASSERT_TRUE(host.started());
    ASSERT_NE(host.waitLine("lobby"), "") << "the host made no game";
    Copy guest("guest", 3.5, m_port);
    ASSERT_NE(guest.waitLine("lobby"), "") << "the guest did not get into the lobby";
    const std::string racing = host.waitLine("racing");
    ASSERT_NE(racing, "") << "the race did not start on the host";
    EXPECT_EQ(racing, "racing 7") << "two players and five computer drivers";
    EXPECT_EQ(guest.waitLine("racing"), racing);

    Copy late("late", 0.0, m_port);
    EXPECT_EQ(late.waitLine("refused"), "refused That game has already started.");

    ASSERT_NE(host.waitLine("results"), "");
    ASSERT_NE(guest.waitLine("results"), "");
    const auto hostResults = results(host.lines());
    EXPECT_EQ(hostResults.size(), 7u);
    EXPECT_EQ(hostResults, results(guest.lines())) << "the same ranks and finish times on both";
    // The host's player before the guest's, on both.
    EXPECT_NE(hostResults.at(0).find("rank 0"), std::string::npos) << hostResults.at(0);
    EXPECT_NE(hostResults.at(1).find("rank 1"), std::string::npos) << hostResults.at(1);
    for (Copy* copy : {&host, &guest})
        std::printf("%s\n", copy->waitLine("sent").c_str());
    host.stop();
    guest.stop();
    EXPECT_EQ(guest.status(), 0);
    EXPECT_EQ(host.status(), 0);
    EXPECT_EQ(late.status(), 0);
}

TEST_F(LanGame, AGuestThatVanishesLeavesTheHostsRaceToItsEnd)
{
    Copy host("host", 3.0, m_port);
    ASSERT_NE(host.waitLine("lobby"), "");
    Copy guest("guest", 100.0, m_port);
    ASSERT_NE(guest.waitLine("racing"), "");
    ASSERT_NE(host.waitLine("racing"), "");
    guest.vanish();
    // The host is told who left, and the kart is taken off the road.
    EXPECT_EQ(host.waitLine("race message"), "race message Guest left the game.");
    EXPECT_EQ(host.waitLine("kart 1 left"), "kart 1 left, now at height -500");
    ASSERT_NE(host.waitLine("results"), "") << "the host's race did not end";
    EXPECT_NE(results(host.lines()).at(0).find("rank 0"), std::string::npos);
    host.stop();
    EXPECT_EQ(host.status(), 0);
}

TEST_F(LanGame, AHostThatVanishesSendsItsGuestBackToTheMenuWithAMessage)
{
    Copy host("host", 100.0, m_port);
    ASSERT_NE(host.waitLine("lobby"), "");
    Copy guest("guest", 100.0, m_port);
    ASSERT_NE(host.waitLine("racing"), "");
    ASSERT_NE(guest.waitLine("racing"), "");
    host.vanish();
    const std::string menu = guest.waitLine("menu");
    EXPECT_NE(menu.find("notice The connection to the game was lost."), std::string::npos) << menu;
    guest.stop();
    EXPECT_EQ(guest.status(), 0);
}

// Three copies race; one stops for 15 s. After the stall time the relay
// drops it: the others read that it left and its kart leaves the road,
// their race runs to its results, and the stopped copy, going on, is told
// that its game was lost.
TEST_F(LanGame, ACopyThatStopsInARaceIsDroppedAndToldWhenItGoesOn)
{
    Copy host("host", 25.0, m_port, {{"VORLUND_LAN_PLAYERS", "3"}});
    ASSERT_NE(host.waitLine("lobby"), "");
    Copy frozen("guest", 100.0, m_port, {{"VORLUND_LAN_NAME", "Frozen"}});
    ASSERT_NE(frozen.waitLine("lobby"), "");
    Copy guest("guest", 25.0, m_port, {{"VORLUND_LAN_NAME", "Guest"}});
    for (Copy* copy : {&host, &frozen, &guest})
        ASSERT_EQ(copy->waitLine("racing"), "racing 7");
    frozen.freeze();
    const auto stopped = std::chrono::steady_clock::now();
    for (Copy* copy : {&host, &guest}) {
        EXPECT_EQ(copy->waitLine("race message"), "race message Frozen left the game.");
        EXPECT_EQ(copy->waitLine("kart 1 left"), "kart 1 left, now at height -500");
    }
    // Stopped for 15 s whenever the others heard of it.
    std::this_thread::sleep_until(stopped + std::chrono::seconds(15));
    frozen.thaw();
    const std::string menu = frozen.waitLine("menu");
    EXPECT_NE(menu.find("notice The connection to the game was lost."), std::string::npos) << menu;
    ASSERT_NE(host.waitLine("results"), "");
    ASSERT_NE(guest.waitLine("results"), "");
    // The same places and times everywhere: the kart that left has no time
    // and comes last.
    const auto hostResults = results(host.lines());
    const auto guestResults = results(guest.lines());
    ASSERT_EQ(hostResults.size(), 7u);
    EXPECT_EQ(hostResults, guestResults);
    EXPECT_EQ(hostResults.at(1), "kart 1 rank 6 time -0x1p+0");
    for (Copy* copy : {&host, &frozen, &guest})
        copy->stop();
    for (Copy* copy : {&host, &frozen, &guest})
        EXPECT_EQ(copy->status(), 0);
}

TEST_F(LanGame, AHostThatLeavesTheRaceTellsItsGuestSo)
{
    Copy host("host", 100.0, m_port);
    ASSERT_NE(host.waitLine("lobby"), "");
    Copy guest("guest", 100.0, m_port);
    ASSERT_NE(host.waitLine("racing"), "");
    ASSERT_NE(guest.waitLine("racing"), "");
    host.tell("leave");
    const std::string menu = guest.waitLine("menu");
    EXPECT_NE(menu.find("notice The host left the game."), std::string::npos) << menu;
    guest.stop();
    host.stop();
    EXPECT_EQ(guest.status(), 0);
}

namespace {

// The last line that begins with `prefix`, "" when none came.
std::string lastLine(const std::vector<std::string>& lines, const std::string& prefix)
{
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->compare(0, prefix.size(), prefix) == 0)
            return *it;
    return "";
}

// Everything a guest may not say in a lobby: for the host's and the other
// guest's slots, and for the game.
const std::vector<std::pair<uint16_t, Bytes>>& forgedLobby()
{
    static const std::vector<std::pair<uint16_t, Bytes>> forged = {
        {wire::LobbyName, wire::name(0, "Owned")},   {wire::LobbyName, wire::name(2, "Owned")},
        {wire::LobbyKart, wire::slotValue(0, 6)},    {wire::LobbyKart, wire::slotValue(2, 6)},
        {wire::LobbyReady, wire::slotValue(0, 1)},   {wire::LobbyReady, wire::slotValue(2, 1)},
        {wire::LobbyCcm, {2}},                       {wire::LobbyGame, {3}},
        {wire::LobbyLaps, {8}},                      {wire::LobbyTrack, {1}},
        {wire::LobbyStart, {3}},                     {wire::LobbyLeave, {2}},
        {wire::LobbyLeave, {0}},                     {wire::Lock, {1}},
    };
    return forged;
}

} // namespace

// A hostile guest speaking the wire format sends every message it may not
// send: the host's and the other guest's lobbies stay as they were, and
// they see its own name change that came after.
TEST_F(LanGame, AGuestsForgedMessagesChangeNothingInTheOthersLobbies)
{
    Copy host("host", 0.0, m_port, {{"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Hostess"}});
    ASSERT_NE(host.waitLine("lobby"), "");
    WirePeer hostile;
    ASSERT_EQ(hostile.join(m_port, false, wire::lobbyEntry(1, "Mallory", 5)), 1);
    Copy guest("guest", 0.0, m_port, {{"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Guest"}});
    ASSERT_NE(guest.waitLine("lobby"), "");
    for (Copy* copy : {&host, &guest})
        ASSERT_TRUE(copy->saw("rows Hostess|Mallory|Guest|||"));
    hostile.drain();
    // The guest takes the first kart nobody has once the host's state has
    // come: both copies show that before anything is forged.
    const std::string settled = "settings 50 cc|3 laps|Single race|Harbour Loop|Wbrisk Wpepper Wtomo -- -- --";
    for (Copy* copy : {&host, &guest})
        ASSERT_NE(copy->waitLine(settled), "");
    const std::string hostBefore = lastLine(host.lines(), "settings");
    const std::string guestBefore = lastLine(guest.lines(), "settings");
    ASSERT_NE(hostBefore, "");

    for (const auto& [id, payload] : forgedLobby())
        ASSERT_TRUE(hostile.send(id, payload));
    hostile.send(wire::LobbyName, wire::name(1, "Marker"));
    for (Copy* copy : {&host, &guest})
        EXPECT_TRUE(copy->saw("rows Hostess|Marker|Guest|||")) << "the hostile guest's own name did not come";
    EXPECT_EQ(lastLine(host.lines(), "settings"), hostBefore);
    EXPECT_EQ(lastLine(guest.lines(), "settings"), guestBefore);
    for (Copy* copy : {&host, &guest}) {
        EXPECT_EQ(lastLine(copy->lines(), "message"), "");
        EXPECT_EQ(lastLine(copy->lines(), "menu"), "");
    }
    for (Copy* copy : {&host, &guest})
        copy->stop();
    EXPECT_EQ(guest.status(), 0);
    EXPECT_EQ(host.status(), 0);
}

// In a race the hostile guest sends, for the host's kart, the other guest's
// and a computer's, poses far off the level, finishes, lap counts, energies,
// animations, power-ups and ready messages: the race runs on to the same
// results on both machines, their karts' finishes their own.
TEST_F(LanGame, AGuestsForgedRaceMessagesChangeNothingInTheRace)
{
    Copy host("host", 3.0, m_port);
    ASSERT_NE(host.waitLine("lobby"), "");
    WirePeer hostile;
    ASSERT_EQ(hostile.join(m_port, false, wire::lobbyEntry(1, "Mallory", 5)), 1);
    Copy guest("guest", 3.0, m_port);
    ASSERT_NE(guest.waitLine("lobby"), "");
    std::atomic<bool> forged{false};
    // Stopped and joined on every way out, a failed assertion's too, so that
    // a failure is told with what the copies said.
    std::jthread player([&](std::stop_token stop) {
        hostile.ready();
        bool othersForged = false;
        int poses = 0;
        while (!stop.stop_requested()) {
            const auto chunk = hostile.peer().read(std::chrono::milliseconds(50));
            if (hostile.peer().atEnd())
                return;
            if (!chunk)
                continue;
            // Its own kart is ready when the others' are; it never moves. A
            // machine still loading its race drops a ready message and says
            // its own again until it has heard every kart's: as the game
            // repeats its own, this player answers each one it hears.
            if (chunk->id == wire::KartReady) {
                hostile.send(wire::KartReady, {1});
                if (!othersForged) {
                    othersForged = true;
                    hostile.send(wire::KartReady, {0});
                    hostile.send(wire::KartReady, {2});
                }
            }
            if (chunk->id != wire::Pose || ++poses != 100)
                continue;
            for (int kart : {0, 2, 3}) {
                hostile.send(wire::Pose, wire::pose(kart, {1e20f, -3e38f, 1e20f}, {0, 0, 0}, {1, 1, 0}));
                hostile.send(wire::Finish, wire::finish(kart, 1.0f));
                hostile.send(wire::kLapStateId + kart, wire::lapState(10000, 1, 0));
                hostile.send(wire::kEnergyId + kart, dwordBytes(0));
                hostile.send(wire::AnimationStart, wire::animationStart(kart, 3, 1e20f, -1, -1, 1e20f));
                hostile.send(wire::AnimationEnd, wire::animationEnd(kart, 3, -1));
                hostile.send(wire::Spawn, wire::spawn(kart, 2, {1e20f, 0, 0}, {0, 0, 0}));
            }
            // Its own kart finishes, as any player's does.
            hostile.send(wire::Finish, wire::finish(1, 2.0f));
            forged = true;
        }
    });
    const std::string racing = host.waitLine("racing");
    EXPECT_EQ(racing, "racing 7");
    EXPECT_EQ(guest.waitLine("racing"), racing);
    ASSERT_NE(host.waitLine("results"), "");
    ASSERT_NE(guest.waitLine("results"), "");
    player.request_stop();
    player.join();
    EXPECT_TRUE(forged) << "the race ended before the hostile guest sent its forgeries";
    const auto hostResults = results(host.lines());
    const auto guestResults = results(guest.lines());
    ASSERT_EQ(hostResults.size(), 7u);
    EXPECT_EQ(hostResults, guestResults) << "the same ranks and finish times on both";
    for (int kart : {0, 2, 3})
        EXPECT_EQ(hostResults.at(kart).find("time 0x1p+0"), std::string::npos) << hostResults.at(kart);
    EXPECT_EQ(lastLine(host.lines(), "kart 0 left"), "");
    for (Copy* copy : {&host, &guest})
        copy->stop();
    EXPECT_EQ(guest.status(), 0);
    EXPECT_EQ(host.status(), 0);
}

namespace {

// A listening socket that never accepts: the kernel takes connections to it,
// nobody answers them, and nothing else can listen there.
class DeafListener {
public:
    DeafListener(const char* address, uint16_t port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        inet_pton(AF_INET, address, &at.sin_addr);
        m_ok = bind(m_fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && listen(m_fd, 16) == 0;
    }
    ~DeafListener() { close(m_fd); }
    bool ok() const { return m_ok; }

private:
    int m_fd = -1;
    bool m_ok = false;
};

} // namespace

// The host's relay listens on 127.0.0.2 only; players are named from their
// profiles in every lobby; the lobby tells who left, whether the guest's
// copy vanished or the host went back (here with Escape).
TEST_F(LanGame, TheLobbyKnowsItsPlayersFromTheirProfilesAndTellsWhoLeft)
{
    Copy host("host", 0.0, m_port,
              {{"VORLUND_RELAY_ADDRESS", "127.0.0.2"}, {"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Hostess"}});
    ASSERT_NE(host.waitLine("lobby"), "") << "the host made no game on 127.0.0.2";
    EXPECT_EQ(host.waitLine("host-label").compare(0, 17, "host-label Host: "), 0) << host.waitLine("host-label");
    Copy guest("guest", 0.0, m_port,
               {{"VORLUND_LAN_JOIN", "127.0.0.2"}, {"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Guest"}});
    ASSERT_NE(guest.waitLine("lobby"), "") << "the guest did not get into the lobby";
    EXPECT_EQ(guest.waitLine("host-label"), "host-label Host: 127.0.0.2");
    EXPECT_TRUE(guest.saw("rows Hostess|Guest||||"));
    EXPECT_TRUE(host.saw("rows Hostess|Guest||||"));

    guest.vanish();
    EXPECT_TRUE(host.saw("rows Hostess|||||")) << "the row went";
    EXPECT_TRUE(host.saw("message Guest left the game."));

    Copy second("guest", 0.0, m_port,
                {{"VORLUND_LAN_JOIN", "127.0.0.2"}, {"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Gus"}});
    ASSERT_NE(second.waitLine("lobby"), "");
    EXPECT_TRUE(host.saw("rows Hostess|Gus||||"));
    host.tell("escape");
    EXPECT_EQ(second.waitLine("menu"), "menu notice The host left the game.");
    for (Copy* copy : {&host, &second})
        copy->stop();
    EXPECT_EQ(second.status(), 0);
    EXPECT_EQ(host.status(), 0);
}

// Each way a join fails is told in the player's words while the menu keeps
// running; a join under way is given up with Escape; a game cannot be
// hosted while another program holds the relay's port.
TEST_F(LanGame, AJoinThatFailsSaysWhyWhileTheMenuRunsOn)
{
    // 127.0.0.3: connections taken, never answered; its port taken for the
    // copy's own relay too. 127.0.0.4: nothing. 127.0.0.5: a relay nobody
    // hosts on.
    DeafListener deaf("127.0.0.3", m_port);
    ASSERT_TRUE(deaf.ok());
    RelayConfig empty;
    empty.address = "127.0.0.5";
    empty.port = m_port;
    NetServer relay(empty);
    ASSERT_TRUE(relay.isListening());
    Copy prober("prober", 0.0, m_port,
                {{"VORLUND_RELAY_ADDRESS", "127.0.0.3"},
                 {"VORLUND_LAN_PROBES", "nosuchcomputer.invalid,127.0.0.4,127.0.0.5,cancel:127.0.0.3"}});
    const std::vector<std::string> expected = {
        "refused nosuchcomputer.invalid No computer of that name was found.",
        "refused 127.0.0.4 The game is not running on that computer.",
        "refused 127.0.0.5 Nobody hosts a game on that computer.",
        "connecting for 30 frames: Connecting to the game...",
        "cancelled back on Join",
        "refused 127.0.0.3 The game on that computer does not answer.",
        "hosting Hosting is not possible: another program holds port " + std::to_string(m_port) + ".",
    };
    for (const std::string& line : expected)
        EXPECT_TRUE(prober.saw(line)) << line;
    prober.stop();
    EXPECT_EQ(prober.status(), 0);
}

namespace {

// The lines in which a copy, or the host's relay, tells of a refusal: a
// message or value from another machine that it did not take, an id it did
// not know, a message the relay dropped or a place it took back.
std::vector<std::string> refusals(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        for (const char* mark : {"refused", "not present", "may not send", "never entered"})
            if (line.find(mark) != std::string::npos) {
                out.push_back(line);
                break;
            }
    return out;
}

// A circuit the copies race on: the race time after which the players cross
// the line, and how steep (in degrees) the guests' copies of the karts other
// machines drive must have gone by then.
struct Circuit {
    const char* name;
    double finishAfter;
    int steepest;
};

// Every circuit. Canyon's computers have come over its hills and across the
// jump over the gulch after 45 s (10 to 26 degrees), pinewood's over its
// hills and through the bumps of the pack after 30 s (its road alone tilts a
// kart 4 to 8 degrees, the bumps past 10), and the guests' copies of them
// climbed past the 8 degrees beyond which a pose was once refused; on the
// others 15 s of racing, the finish and the laps the finish drivers drive on
// show what they send.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define LAN_UNDER_TSAN 1
#endif
#endif
// Under ThreadSanitizer the hilly circuits suffice: every circuit's race runs
// the same threads and locks, at two minutes a race there.
const Circuit kCircuits[] = {
    {"pinewood", 30.0, 10}, {"canyon", 45.0, 15},
#ifndef LAN_UNDER_TSAN
    {"harbour", 15.0, 0},   {"glacier", 15.0, 0}, {"oldtown", 15.0, 0}, {"volcano", 15.0, 0},
#endif
};

void PrintTo(const Circuit& circuit, std::ostream* out)
{
    *out << circuit.name;
}

class LanCircuit : public LanGame, public testing::WithParamInterface<Circuit> {};

} // namespace

// Three copies race on each circuit, each player's kart in the hands of a
// computer driver beside the host's computers: up and down the hills and
// over canyon's jump, every pose, lap count and energy a machine sends is
// taken by the others, whose karts follow it up the slopes, and nothing is
// refused anywhere, by a copy or by the relay.
TEST_P(LanCircuit, ThreeCopiesRaceAndRefuseNothing)
{
    const Circuit& circuit = GetParam();
    Copy host("host", circuit.finishAfter, m_port,
              {{"VORLUND_LAN_PLAYERS", "3"}, {"VORLUND_LAN_TRACK", circuit.name}, {"VORLUND_LAN_DRIVE", "computer"}});
    ASSERT_NE(host.waitLine(std::string("track ") + circuit.name), "") << "the host made no game";
    Copy gus("guest", circuit.finishAfter, m_port, {{"VORLUND_LAN_NAME", "Gus"}, {"VORLUND_LAN_DRIVE", "computer"}});
    ASSERT_NE(gus.waitLine("lobby"), "");
    Copy gwen("guest", circuit.finishAfter, m_port, {{"VORLUND_LAN_NAME", "Gwen"}, {"VORLUND_LAN_DRIVE", "computer"}});
    for (Copy* copy : {&host, &gus, &gwen})
        ASSERT_EQ(copy->waitLine("racing"), "racing 7");
    for (Copy* copy : {&host, &gus, &gwen})
        ASSERT_NE(copy->waitLine("results"), "");
    const auto hostResults = results(host.lines());
    EXPECT_EQ(hostResults.size(), 7u);
    EXPECT_EQ(results(gus.lines()), hostResults);
    EXPECT_EQ(results(gwen.lines()), hostResults);
    // Each guest notes the pitch of every pose it takes, however few frames
    // it draws: both take the host's karts' poses and each the other
    // guest's, so between them they saw every kart another machine drove.
    // That they saw the karts climb shows the steep poses were sent and taken.
    int steepest = 0;
    std::string seen;
    for (Copy* copy : {&gus, &gwen}) {
        const std::string line = copy->waitLine("steepest remote kart ");
        steepest = std::max(steepest, std::atoi(line.c_str() + std::string("steepest remote kart ").size()));
        seen += line + "; ";
    }
    EXPECT_GE(steepest, circuit.steepest) << seen;
    for (Copy* copy : {&host, &gus, &gwen})
        copy->stop();
    for (Copy* copy : {&host, &gus, &gwen}) {
        EXPECT_EQ(copy->status(), 0);
        EXPECT_EQ(refusals(copy->output()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Circuits, LanCircuit, testing::ValuesIn(kCircuits),
                         [](const testing::TestParamInfo<Circuit>& info) { return std::string(info.param.name); });

namespace {

// The names a "rows" line of a copy's lobby shows.
std::multiset<std::string> shownNames(const std::string& rows)
{
    std::multiset<std::string> names;
    std::stringstream in(rows.substr(rows.find(' ') + 1));
    for (std::string name; std::getline(in, name, '|');)
        if (!name.empty())
            names.insert(name);
    return names;
}

} // namespace

// Five connections take every free place of a game, never enter its lobby
// and join again as soon as they are dropped: a guest's copy joins at its
// first try, and both lobbies list the host and the guest only, while the
// five go on.
TEST_F(LanGame, ConnectionsThatHoldPlacesOutsideTheLobbyKeepNoGuestOut)
{
    // Time for a guest's copy under a sanitizer on a busy machine to enter
    // the lobby before its place could go to one of the five.
    Copy host("host", 0.0, m_port,
              {{"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Hostess"}, {"VORLUND_RELAY_PLACE_HOLD", "3"}});
    ASSERT_NE(host.waitLine("lobby"), "");
    std::atomic<int> joins{0};
    std::vector<std::jthread> holders;
    for (int i = 0; i < 5; ++i)
        holders.emplace_back([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                WirePeer holder;
                if (holder.join(m_port) < 0) {
                    std::this_thread::sleep_for(10ms);
                    continue;
                }
                ++joins;
                while (!stop.stop_requested() && holder.drain(20ms)) {
                }
            }
        });
    for (int i = 0; i < 1000 && joins < 5; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(joins.load(), 5) << "the five did not take the free places";

    Copy guest("guest", 0.0, m_port, {{"VORLUND_LAN_STAY", "lobby"}, {"VORLUND_LAN_NAME", "Guest"}});
    ASSERT_NE(guest.waitLine("lobby"), "") << "the guest's first try did not get it into the lobby";
    const std::multiset<std::string> players{"Guest", "Hostess"};
    for (Copy* copy : {&host, &guest}) {
        bool both = false;
        for (int i = 0; i < 100 && !both; ++i) {
            both = shownNames(lastLine(copy->lines(), "rows")) == players;
            if (!both)
                copy->listen(1000ms);
        }
        EXPECT_TRUE(both) << lastLine(copy->lines(), "rows");
    }
    // The five go on joining, and are dropped, beside the two.
    const int before = joins;
    for (int i = 0; i < 1000 && joins < before + 5; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_GE(joins.load(), before + 5);
    for (Copy* copy : {&host, &guest}) {
        copy->listen(500ms);
        EXPECT_EQ(shownNames(lastLine(copy->lines(), "rows")), players) << lastLine(copy->lines(), "rows");
        EXPECT_EQ(lastLine(copy->lines(), "message"), "") << "a player was said to leave";
    }
    for (std::jthread& holder : holders)
        holder.request_stop();
    holders.clear();
    for (Copy* copy : {&host, &guest})
        copy->stop();
    EXPECT_EQ(guest.status(), 0);
    EXPECT_EQ(host.status(), 0);
}
