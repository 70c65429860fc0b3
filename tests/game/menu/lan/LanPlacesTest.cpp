// Two copies of the game race each other through the host's relay on
// loopback and show the same places for both players from the start to the
// finish, in agreement with the final ranking. The copies are lan_copy in
// its places mode (copy/LanPlaces.h): the host's player drives off at once,
// the guest's once the host leads, and the computer karts stay on the grid.
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// One copy in its places mode; its "lan: " lines, read until it ends.
class PlacesCopy {
public:
    PlacesCopy(const char* role, double finishAfter, uint16_t port)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            for (int fd : {in[0], in[1], out[0], out[1]})
                close(fd);
            setenv("VORLUND_LAN_ROLE", role, 1);
            setenv("VORLUND_LAN_PLACES", "1", 1);
            setenv("VORLUND_LAN_FINISH", std::to_string(finishAfter).c_str(), 1);
            setenv("VORLUND_RELAY_ADDRESS", "127.0.0.1", 1);
            setenv("VORLUND_RELAY_PORT", std::to_string(port).c_str(), 1);
            // Time enough to enter the lobby for a copy on a busy machine.
            setenv("VORLUND_RELAY_ENTRY_TIME", "60", 1);
            execl(VORLUND_LAN_COPY, VORLUND_LAN_COPY, "--gtest_brief=1", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_input = in[1];
        m_output = out[0];
    }
    ~PlacesCopy()
    {
        stop();
        if (m_pid > 0 && !ended(60s)) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
    }
    bool started() const { return m_pid > 0; }
    // Waits for a line that begins with `prefix`: "" when none came in time.
    std::string waitLine(const std::string& prefix, std::chrono::seconds wait = 180s)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (size_t seen = 0;;) {
            for (; seen < m_lines.size(); ++seen)
                if (m_lines[seen].compare(0, prefix.size(), prefix) == 0)
                    return m_lines[seen];
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count())))
                return "";
        }
    }
    // The lines that begin with `prefix`, the prefix taken off.
    std::vector<std::string> lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : m_lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                out.push_back(line.substr(prefix.size()));
        return out;
    }
    void stop()
    {
        if (m_input >= 0)
            close(m_input);
        m_input = -1;
    }
    int status()
    {
        return m_pid > 0 && !ended(60s) ? -1 : m_status;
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
        for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
            if (m_pending.compare(0, 5, "lan: ") == 0)
                m_lines.push_back(m_pending.substr(5, end - 5));
            m_pending.erase(0, end + 1);
        }
        return true;
    }
    bool ended(std::chrono::seconds wait)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                m_pid = -1;
                return true;
            }
            readSome(50);
        }
        return false;
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_status = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
};

// The rank in a copy's "kart I rank R time T" result line of kart i; -1
// when there is none.
int resultRank(const PlacesCopy& copy, int kart)
{
    for (const std::string& line : copy.lines("kart ")) {
        std::istringstream in(line);
        int index = -1, rank = -1;
        std::string word;
        in >> index >> word >> rank;
        if (index == kart && word == "rank")
            return rank;
    }
    return -1;
}

// The places of the host's and the guest's kart as they go, one overtaking
// at a time: the host's kart from the back of the grid past the guest's and
// the five computers, then the guest's past the computers. At the end the
// guest, whose clock may run ahead of the host's, can come in first by the
// real clock and lose the place again when the host's earlier time comes.
const char* const kCourse[] = {"6 5", "5 6", "4 6", "3 6", "2 6", "1 6", "0 6",
                               "0 5", "0 4", "0 3", "0 2", "0 1", "1 0", "0 1"};

// The first of the places that does not follow the course in its order;
// "" when all do.
std::string offCourse(const std::vector<std::string>& places)
{
    size_t at = 0;
    for (const std::string& pair : places) {
        while (at < std::size(kCourse) && pair != kCourse[at])
            ++at;
        if (at == std::size(kCourse))
            return pair;
    }
    return "";
}

} // namespace

TEST(LanPlaces, BothMachinesShowTheSamePlacesForBothPlayersFromTheGridToTheFinish)
{
    const ReservedLoopbackPort reserved;
    const uint16_t port = reserved.port();
    // The host's player leads for the whole race and finishes first.
    PlacesCopy host("host", 10.0, port);
    ASSERT_TRUE(host.started());
    ASSERT_NE(host.waitLine("lobby"), "") << "the host made no game";
    PlacesCopy guest("guest", 12.0, port);
    ASSERT_NE(host.waitLine("results"), "") << "the race did not end on the host";
    ASSERT_NE(guest.waitLine("results"), "") << "the race did not end on the guest";

    // "places H G": the ranks of the host's and the guest's kart, each time
    // they changed on that machine; "second S H G" the same every second.
    // Each machine shows them in the one order they can go in, but may miss
    // some (two overtakings within one of its frames, or within the time a
    // pose takes to come).
    for (PlacesCopy* copy : {&host, &guest}) {
        SCOPED_TRACE(copy == &host ? "the host" : "the guest");
        const std::vector<std::string> places = copy->lines("places ");
        ASSERT_FALSE(places.empty());
        EXPECT_EQ(places.front(), "6 5") << "from the back of the grid";
        EXPECT_EQ(places.back(), "0 1") << "in the order of the finish";
        EXPECT_EQ(offCourse(places), "");
        std::vector<std::string> seconds;
        for (const std::string& second : copy->lines("second "))
            seconds.push_back(second.substr(second.find(' ') + 1));
        EXPECT_GE(seconds.size(), 10u);
        EXPECT_EQ(offCourse(seconds), "");
        EXPECT_TRUE(copy->lines("hud shows ").empty()) << copy->lines("hud shows ").front();
    }
    // The last places are the final ranking's, on both machines.
    for (PlacesCopy* copy : {&host, &guest}) {
        EXPECT_EQ(resultRank(*copy, 0), 0);
        EXPECT_EQ(resultRank(*copy, 1), 1);
    }
    host.stop();
    guest.stop();
    EXPECT_EQ(guest.status(), 0);
    EXPECT_EQ(host.status(), 0);
}
