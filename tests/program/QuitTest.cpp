// The game program ended from outside in every state it can be in: in a
// race, in the results, back in the menu after a race and in a LAN lobby,
// each by a termination request (as a session's end sends it) and by a
// close of its window (as a window manager sends it). It must end on its
// own account with status 0, without a crash report and, in the sanitized
// build, without a finding. The program is quit_copy (copy/QuitCopy.cpp):
// the game with a menu and a race that play themselves to the state.
#include "support/GlRequirement.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Ample for the sanitized build on a busy machine: a state comes after a
// start, a race's load and a menu's.
constexpr auto kStateWait = 600s;
constexpr auto kEndWait = 300s;

// The shown top-level window of the display that the process owns (it
// owns hidden ones too); 0 for none.
Window windowOf(Display* display, Window under, pid_t pid)
{
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (pidAtom == None || !XQueryTree(display, under, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        XWindowAttributes attributes{};
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && pid_t(*reinterpret_cast<unsigned long*>(data)) == pid &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

// Asks the process's window to close, the way a window manager does.
bool closeWindowOf(pid_t pid)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window window = windowOf(display, DefaultRootWindow(display), pid);
    if (window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &e);
        XFlush(display);
    }
    XCloseDisplay(display);
    return window != 0;
}

struct Ending {
    const char* state;
    bool closeWindow;
};

void PrintTo(const Ending& ending, std::ostream* out)
{
    *out << ending.state << (ending.closeWindow ? ", its window closed" : ", a termination request");
}

class Quit : public testing::TestWithParam<Ending> {
protected:
    void SetUp() override
    {
        // The window's close needs an X display.
        REQUIRE_GL(std::getenv("DISPLAY") && *std::getenv("DISPLAY"), "DISPLAY names no X display");
        m_folder = fs::temp_directory_path() / ("vorlund-quit-" + std::to_string(getpid()) + "-" + GetParam().state +
                                                (GetParam().closeWindow ? "-close" : "-term"));
        fs::remove_all(m_folder);
        fs::create_directories(m_folder / "home");
        // A small window: the program draws every frame in software here.
        std::ofstream(m_folder / "home" / "settings.xml")
            << "<?xml version=\"1.0\" ?><settings version=\"0.4\"><video><width>640</width><height>480</height>"
               "<windowed>true</windowed></video></settings>";
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            close(m_output);
        if (!m_folder.empty() && !HasFailure())
            fs::remove_all(m_folder);
    }

    void start(const char* state)
    {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const std::string port = std::to_string(m_port.port());
        m_pid = fork();
        if (m_pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            close(out[1]);
            if (chdir(m_folder.c_str()) != 0)
                _exit(127);
            setenv("VORLUND_QUIT_STATE", state, 1);
            setenv("VORLUND_HOME", (m_folder / "home").c_str(), 1);
            setenv("VORLUND_NO_MESSAGE_BOXES", "1", 1);
            setenv("VORLUND_RELAY_ADDRESS", "127.0.0.1", 1);
            setenv("VORLUND_RELAY_PORT", port.c_str(), 1);
            execl(VORLUND_QUIT_COPY, VORLUND_QUIT_COPY, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        m_output = out[0];
    }

    // The copy's output until the line comes; false when it ended first or
    // the wait ran out.
    bool waitFor(const std::string& line)
    {
        const auto deadline = std::chrono::steady_clock::now() + kStateWait;
        std::string said;
        while (said.find(line + "\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_output, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t n = read(m_output, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            said.append(buffer, size_t(n));
        }
        return true;
    }

    // The exit status; -1 when it did not end in time, 128 + the signal
    // when a signal ended it.
    int status()
    {
        const auto deadline = std::chrono::steady_clock::now() + kEndWait;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            // Keep its standard output drained.
            char buffer[512];
            pollfd p{m_output, POLLIN, 0};
            if (m_output >= 0 && poll(&p, 1, 50) > 0 && read(m_output, buffer, sizeof buffer) <= 0) {
                close(m_output);
                m_output = -1;
            }
            if (m_output < 0)
                std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

    fs::path m_folder;
    // The copy's relay port, no other socket's while the test runs.
    ReservedLoopbackPort m_port;
    pid_t m_pid = -1;
    int m_output = -1;
};

TEST_P(Quit, EndsCleanly)
{
    const Ending& ending = GetParam();
    start(ending.state);
    ASSERT_TRUE(waitFor(std::string("quit: state ") + ending.state)) << "the program did not get there";
    if (ending.closeWindow)
        ASSERT_TRUE(closeWindowOf(m_pid)) << "no window of the program on the display";
    else
        ASSERT_EQ(kill(m_pid, SIGTERM), 0);
    EXPECT_EQ(status(), 0);
    for (const fs::directory_entry& entry : fs::directory_iterator(m_folder))
        if (entry.path().extension() == ".dmp") {
            std::ifstream report(entry.path());
            ADD_FAILURE() << "a crash report:\n" << std::string(std::istreambuf_iterator<char>(report), {});
        }
}

INSTANTIATE_TEST_SUITE_P(EveryState, Quit,
                         testing::Values(Ending{"race", false}, Ending{"race", true}, Ending{"results", false},
                                         Ending{"results", true}, Ending{"menu", false}, Ending{"menu", true},
                                         Ending{"lobby", false}, Ending{"lobby", true}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             return std::string(info.param.state) + (info.param.closeWindow ? "ByItsWindow" : "BySignal");
                         });

} // namespace
