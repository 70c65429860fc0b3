/*
 * Tests WinInput, which turns Win32 window messages, including SDL key events delivered through
 * the window's queue, into key flags, mouse state and calls on a GuiInputSink. A real window of a
 * private class routes its messages through inputProcedure to the WinInput that the fixture
 * publishes in g_input. Tests either push SDL events and pump the queue, or call handleMessage
 * directly through send. RecordingSink logs every GUI call as text, so whole call sequences
 * compare as vectors. endFrame ends a frame's per-frame state, and reset clears input the way
 * window activation does.
 */
#include "game/app/WinInput.h"

#include "engine/core/base/Report.h"
#include "game/app/GuiInputSink.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/SdlVideo.h"
#include "platform/win/Window.h"
#include "platform/win/WindowRecord.h"
#include "support/FakeClock.h"
#include "support/GlRequirement.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <string>
#include <vector>

namespace {

// Each call is logged as a short string. Positions and wheel values are truncated to int, and any
// button other than LeftButton is logged as the right one.
struct RecordingSink : GuiInputSink {
    std::vector<std::string> calls;
    void injectKeyDown(uint32_t scan) override { calls.push_back("down " + std::to_string(scan)); }
    void injectKeyUp(uint32_t scan) override { calls.push_back("up " + std::to_string(scan)); }
    void injectChar(uint32_t c) override { calls.push_back("char " + std::to_string(c)); }
    void injectMousePosition(float x, float y) override
    {
        calls.push_back("pos " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void injectMouseWheelChange(float d) override { calls.push_back("wheel " + std::to_string(int(d))); }
    void injectMouseButtonDown(Button b) override { calls.push_back(b == LeftButton ? "ldown" : "rdown"); }
    void injectMouseButtonUp(Button b) override { calls.push_back(b == LeftButton ? "lup" : "rup"); }
};

// The window procedure is a free function with no context, so it reaches the handler through this
// pointer. The pointer is null outside a test body, so messages during creation and destruction go
// to DefWindowProcA.
WinInput* g_input = nullptr;

LRESULT inputProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_input)
        return g_input->handleMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The function-local static registers the window class only on the first call; later calls return
// the same name.
const char* inputClass()
{
    static const char* name = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = inputProcedure;
        wc.lpszClassName = "WinInputTest";
        RegisterClassExA(&wc);
        return "WinInputTest";
    }();
    return name;
}

class WinInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The window is created and its startup messages are drained before any WinInput exists,
        // so those messages take the default path.
        m_window = CreateWindowExA(0, inputClass(), "input", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(m_window, nullptr);
        pump();
        m_input = new WinInput(&m_sink);
        g_input = m_input;
        m_input->attach(m_window);
        // These button states are class statics that outlive each WinInput, so they are zeroed
        // here so that every test starts with both buttons up.
        WinInput::s_previousLeft = WinInput::s_previousRight = 0;
    }
    void TearDown() override
    {
        // g_input is cleared before the delete, so messages sent during DestroyWindow cannot reach
        // the freed object. The later pump drains what destruction queued, and resetReportSwitch
        // undoes the reporting globals a test may change.
        g_input = nullptr;
        delete m_input;
        DestroyWindow(m_window);
        pump();
        resetReportSwitch();
    }
    // Draining the queue is what delivers pushed SDL events and timer messages to the handler.
    void pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    // send calls the handler directly and synchronously, so its effects can be checked on the next
    // line.
    void send(UINT message, WPARAM wParam, LPARAM lParam) { m_input->handleMessage(m_window, message, wParam, lParam); }
    // Coordinates pass through int16_t and WORD so that negative values are packed into the low
    // and high words the way Windows sends them.
    void move(int x, int y, WPARAM keys = 0) { send(WM_MOUSEMOVE, keys, MAKELPARAM(WORD(int16_t(x)), WORD(int16_t(y)))); }

    HWND m_window = nullptr;
    WinInput* m_input = nullptr;
    RecordingSink m_sink;
};

TEST_F(WinInputTest, KeyEventsBecomeScanCodeFlagsAndGuiKeys)
{
    REQUIRE_GL(m_window->sdl, "no SDL window: the video driver did not start");
    struct Case {
        SDL_Scancode key;
        Uint8 repeat;
        int flag;     // the key flag set by the press
        uint32_t gui; // the scan code the GUI gets
    };
    // For most keys the flag index and the GUI scan code are equal. Right Shift sets the same flag
    // as left Shift (0x2A) but the GUI gets 0x36. Keypad Enter sets flag 0x1C while the GUI gets
    // 0x9C.
    const Case cases[] = {
        {SDL_SCANCODE_A, 0, 0x1E, 0x1E},      {SDL_SCANCODE_Z, 0, 0x2C, 0x2C},
        {SDL_SCANCODE_7, 0, 0x08, 0x08},      {SDL_SCANCODE_LCTRL, 0, 0x1D, 0x1D},
        {SDL_SCANCODE_RCTRL, 0, 0x9D, 0x9D},  {SDL_SCANCODE_RALT, 0, 0xB8, 0xB8},
        {SDL_SCANCODE_LEFT, 0, 0xCB, 0xCB},   {SDL_SCANCODE_PAGEDOWN, 0, 0xD1, 0xD1},
        {SDL_SCANCODE_RSHIFT, 0, 0x2A, 0x36}, {SDL_SCANCODE_KP_ENTER, 0, 0x1C, 0x9C},
        {SDL_SCANCODE_KP_4, 0, 0x4B, 0x4B},   {SDL_SCANCODE_F1, 0, 0x3B, 0x3B},
        {SDL_SCANCODE_F12, 0, 0x58, 0x58},    {SDL_SCANCODE_SPACE, 0, 0x39, 0x39},
        {SDL_SCANCODE_ESCAPE, 0, 0x01, 0x01}, {SDL_SCANCODE_GRAVE, 0, 0x29, 0x29},
    };
    const Uint32 id = SDL_GetWindowID(m_window->sdl);
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.key));
        m_sink.calls.clear();
        // Steps 0 and 1 are presses, step 1 being the repeat; step 2 releases the key. After the
        // repeat the flag still reads 1 from the first press.
        for (int step = 0; step < 3; ++step) {
            const Uint32 type = step < 2 ? SDL_KEYDOWN : SDL_KEYUP;
            SDL_Event e{};
            e.type = type;
            e.key.windowID = id;
            e.key.keysym.scancode = c.key;
            // The second press is the key's auto-repeat.
            e.key.repeat = step == 1 ? 1 : 0;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
            pump();
            if (type == SDL_KEYDOWN)
                EXPECT_EQ(m_input->m_keys[c.flag], 1);
        }
        // Let go before any frame saw it: the flag is up, the press is kept
        // for the next frame.
        EXPECT_EQ(m_input->m_keys[c.flag], 0);
        EXPECT_TRUE(m_input->pressed(uint8_t(c.flag)));
        // endFrame drops the kept press, so the frame after it reads the key as not pressed.
        m_input->endFrame();
        EXPECT_FALSE(m_input->pressed(uint8_t(c.flag)));
        const std::string down = "down " + std::to_string(c.gui);
        // The repeated press reaches the GUI as a second key-down; there is only one key-up.
        std::vector<std::string> expected = {down, down, "up " + std::to_string(c.gui)};
        // Escape's and Enter's characters ride along, as Windows translates them.
        if (c.key == SDL_SCANCODE_ESCAPE)
            expected = {down, "char 27", down, "char 27", "up 1"};
        if (c.key == SDL_SCANCODE_KP_ENTER)
            expected = {down, "char 13", down, "char 13", "up 156"};
        EXPECT_EQ(m_sink.calls, expected);
    }
}

TEST_F(WinInputTest, RepeatLeavesTheFlagAndBlockedGuiHearsNothing)
{
    struct Case {
        UINT message;
        WPARAM vk;
        LPARAM lParam;
        bool blocked;
        int flag;
        uint8_t flagAfter;
        std::vector<std::string> gui;
    };
    // In a key message's lParam, bits 16 to 23 hold the scan code, bit 24 marks an extended key
    // and bit 30 marks a repeat. An extended key's flag index is its scan code plus 0x80; for
    // example, right Ctrl gives 0x1D + 0x80 = 0x9D.
    const LPARAM ext = LPARAM(1) << 24, repeat = LPARAM(1) << 30;
    // A blocked GUI still lets the key flag be set but forwards nothing to the sink. A repeated
    // key-down reaches the GUI but leaves the flag at 0.
    const Case cases[] = {
        {WM_KEYDOWN, 0x11, 0x1D << 16, false, 0x1D, 1, {"down 29"}},           // left Ctrl
        {WM_KEYDOWN, 0x11, (0x1D << 16) | ext, false, 0x9D, 1, {"down 157"}},  // right Ctrl
        {WM_KEYDOWN, 0x12, (0x38 << 16) | ext, false, 0xB8, 1, {"down 184"}},  // right Alt
        {WM_KEYDOWN, 'A', (0x1E << 16) | repeat, false, 0x1E, 0, {"down 30"}}, // a repeat sets nothing
        {WM_KEYDOWN, 'A', 0x1E << 16, true, 0x1E, 1, {}},
        {WM_KEYDOWN, 0x0C, 0, false, 255, 1, {"down 0"}}, // VK_CLEAR: the unused entry
        {WM_CHAR, 'x', 0, false, 0, 0, {"char 120"}},
        {WM_CHAR, 'x', 0, true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.vk));
        // The reset keeps each case from seeing flags set by the case before it.
        m_input->reset();
        m_sink.calls.clear();
        m_input->m_guiBlocked = c.blocked ? 1 : 0;
        send(c.message, c.vk, c.lParam);
        // WM_CHAR cases use flag 0, which skips the flag check.
        if (c.flag)
            EXPECT_EQ(m_input->m_keys[c.flag], c.flagAfter);
        EXPECT_EQ(m_sink.calls, c.gui);
        // The last character is recorded even when the GUI is blocked, as the blocked 'x' case
        // expects.
        if (c.message == WM_CHAR)
            EXPECT_EQ(m_input->m_lastChar, uint32_t(c.vk));
    }
    m_input->reset();
    // After reset the last character reads 255.
    EXPECT_EQ(m_input->m_lastChar, 255u);
}

TEST_F(WinInputTest, AKeyTappedBetweenTwoFramesCountsAsPressedForTheFrameAfter)
{
    // d: Space pressed, r: its auto-repeat, u: let go, |: a frame ends,
    // x: the input reset (the window activated), t: a reader takes the
    // press; then what a frame reads now: the key flag, which follows the
    // messages, and whether the key counts as pressed.
    const struct {
        const char* what;
        const char* steps;
        const char* flags;
        const char* presses;
    } cases[] = {
        {"a tap between two frames", "du?|?", "00", "10"},
        {"a tap with a repeat", "dru?|?", "00", "10"},
        {"held over a frame, let go", "d?|?u?|?", "1100", "1100"},
        {"tapped, then held", "dud?|?|?u?", "1110", "1110"},
        {"tapped twice", "dudu?|?", "00", "10"},
        {"tapped again in the next frame", "du?|?du?|?", "0000", "1010"},
        {"the window activated after a tap", "dux?|?", "00", "00"},
        {"a tap taken acts once", "dut?|?", "00", "00"},
        {"a held key taken", "dt?|?", "00", "00"},
    };
    // VK_SPACE with its scan code.
    const LPARAM space = LPARAM(0x39) << 16, repeat = LPARAM(1) << 30;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_input->reset();
        std::string flags, presses;
        for (const char* step = c.steps; *step; ++step) {
            switch (*step) {
            // Each step is a VK_SPACE message carrying scan code 0x39, so the flag index tested is
            // 0x39.
            case 'd': send(WM_KEYDOWN, 0x20, space); break;
            case 'r': send(WM_KEYDOWN, 0x20, space | repeat); break;
            // The key-up also sets bit 31, the release bit Windows puts on WM_KEYUP.
            case 'u': send(WM_KEYUP, 0x20, space | repeat | (LPARAM(1) << 31)); break;
            case '|': m_input->endFrame(); break;
            case 'x': m_input->reset(); break;
            // Taking a press clears the key flag as well: in "a held key taken" the flag reads 0
            // although no key-up came.
            case 't': m_input->takePress(0x39); break;
            // In "tapped twice", the two taps before the frame's end count as one press, which
            // that end then consumes, giving 10.
            default:
                flags += char('0' + m_input->m_keys[0x39]);
                presses += m_input->pressed(0x39) ? '1' : '0';
                break;
            }
        }
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(presses, c.presses);
    }
}

TEST_F(WinInputTest, KeyCodesBeyondTheTableAreRefused)
{
    // The error text starts as "x", so the final check shows whether the refused codes touched it.
    reportLevel = 3;
    reportToText = 1;
    lastErrorText.assignCString("x");
    uint8_t before[256];
    std::copy(std::begin(m_input->m_keys), std::end(m_input->m_keys), before);
    // wParam 256 and 0x10000 both lie outside the 256-entry key table. Neither may change any flag
    // or reach the GUI.
    send(WM_KEYDOWN, 256, 0);
    send(WM_KEYUP, 0x10000, 0);
    EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(m_input->m_keys)));
    EXPECT_STREQ(lastErrorText.c_str(), "");
    EXPECT_TRUE(m_sink.calls.empty());
}

TEST_F(WinInputTest, MouseDeltasWheelAndButtons)
{
    // With no earlier position there is nothing to subtract, so the delta stays 0.
    move(10, 20);
    EXPECT_EQ(m_input->m_mouseDeltaX, 0); // the first move after attaching
    // Deltas add up within a frame: X is (15-10) + (16-15) = 6, and Y is (17-20) + (27-17) = 7.
    move(15, 17);
    move(16, 27);
    EXPECT_EQ(m_input->m_mouseDeltaX, 6);
    EXPECT_EQ(m_input->m_mouseDeltaY, 7);
    EXPECT_EQ(m_input->m_mouseX, 16);
    EXPECT_EQ(m_input->m_mouseY, 27);
    // The packed words are read as signed: X moves from 16 to -5, so 6 + (-21) = -15.
    move(-5, -3); // signed words
    EXPECT_EQ(m_input->m_mouseDeltaX, -15);
    EXPECT_EQ(m_input->m_mouseY, -3);

    m_sink.calls.clear();
    // Each notch adds 120 to m_wheel, and the sink receives the frame's total over 60: 120 gives
    // 2, then 240 gives 4. A move resends the position and then the wheel total.
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), 0);
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(120)), 0);
    move(-5, -3);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"wheel 2", "wheel 4", "pos -5,-3", "wheel 4"}));
    EXPECT_EQ(m_input->m_wheel, 240);
    // endFrame clears the wheel total and both deltas.
    EXPECT_TRUE(m_input->endFrame());
    EXPECT_EQ(m_input->m_wheel, 0);
    EXPECT_EQ(m_input->m_mouseDeltaX, 0);
    EXPECT_EQ(m_input->m_mouseDeltaY, 0);
    m_sink.calls.clear();
    // After the clear, -90 / 60 = -1.5, which the sink's int truncation logs as -1.
    send(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(int16_t(-90))), 0);
    EXPECT_EQ(m_sink.calls, (std::vector<std::string>{"wheel -1"}));

    struct Step {
        UINT message;
        WPARAM keys;
        bool blocked;
        uint8_t left, right, middle;
        std::vector<std::string> gui;
    };
    // The middle button is tracked but never forwarded to the GUI. The right release that arrives
    // while the GUI is blocked is delivered by the next unblocked button message, which is why
    // WM_MBUTTONUP yields "rup".
    const Step steps[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, false, 1, 0, 0, {"ldown"}},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, false, 1, 1, 0, {"rdown"}},
        {WM_MBUTTONDOWN, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON, false, 1, 1, 1, {}},
        {WM_LBUTTONUP, MK_RBUTTON | MK_MBUTTON, false, 0, 1, 1, {"lup"}},
        {WM_RBUTTONUP, MK_MBUTTON, true, 0, 0, 1, {}}, // blocked: the GUI still thinks right is down
        {WM_MBUTTONUP, 0, false, 0, 0, 0, {"rup"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        m_sink.calls.clear();
        m_input->m_guiBlocked = s.blocked ? 1 : 0;
        send(s.message, s.keys, 0);
        EXPECT_EQ(m_input->m_leftButton, s.left);
        EXPECT_EQ(m_input->m_rightButton, s.right);
        EXPECT_EQ(m_input->m_middleButton, s.middle);
        EXPECT_EQ(m_sink.calls, s.gui);
    }
}

TEST_F(WinInputTest, AMouseThatRestsAQuarterSecondStartsAFreshDelta)
{
    FakeClock clock;
    // Attaching again puts the position timer on the FakeClock created after SetUp's attach.
    m_input->attach(m_window); // the position timer on the fake clock
    move(100, 100);
    move(101, 100);
    EXPECT_EQ(m_input->m_mouseDeltaX, 1);
    // Moves keep restarting the timer.
    clock.advanceMilliseconds(200);
    pump();
    move(103, 100);
    clock.advanceMilliseconds(200);
    pump();
    move(104, 100);
    EXPECT_EQ(m_input->m_mouseDeltaX, 4);
    // 250 ms of rest: the next move only learns the position.
    clock.advanceMilliseconds(249);
    pump();
    EXPECT_EQ(WinInput::s_positionValid, 1);
    clock.advanceMilliseconds(1);
    pump();
    EXPECT_EQ(WinInput::s_positionValid, 0);
    // The first move after the rest only records the position, leaving the deltas at 4 and 0. The
    // next move adds 2 and 1.
    move(300, 50);
    EXPECT_EQ(m_input->m_mouseDeltaX, 4);
    EXPECT_EQ(m_input->m_mouseDeltaY, 0);
    move(302, 51);
    EXPECT_EQ(m_input->m_mouseDeltaX, 6);
    EXPECT_EQ(m_input->m_mouseDeltaY, 1);
}

} // namespace
