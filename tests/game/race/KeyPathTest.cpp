// A key on its whole way to the kart: SDL's key events, the window messages
// the platform posts for them, the input's key state, the keyboard driver
// and the kart's steering, frame by frame as the main loop runs them (the
// frame, the input's end of frame, then the messages that came meanwhile).
#include "RaceRig.h"

#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Window.h"
#include "platform/win/WindowRecord.h"
#include "support/GlRequirement.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <string>
#include <vector>

namespace {

WinInput* g_input = nullptr;

LRESULT keyWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_input)
        return g_input->handleMessage(window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

// The keyboard driver, noting what it read in each step.
class NotingDriver : public HumanKartController {
public:
    using HumanKartController::HumanKartController;
    void update() override
    {
        HumanKartController::update();
        left.push_back(m_steerLeft != 0.0f);
    }
    std::vector<bool> left;
};

class KeyPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const char* name = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = keyWindowProcedure;
            wc.lpszClassName = "KeyPathTest";
            RegisterClassExA(&wc);
            return "KeyPathTest";
        }();
        m_window = CreateWindowExA(0, name, "keys", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr, nullptr,
                                   nullptr);
        ASSERT_NE(m_window, nullptr);
        pump();
        g_input = &m_rig.input;
    }
    void TearDown() override
    {
        g_input = nullptr;
        if (m_window)
            DestroyWindow(m_window);
        pump();
    }
    static void pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    void key(Uint32 type, SDL_Scancode code)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(m_window->sdl);
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    // One pass of the main loop: the race's frame, the input's end of frame,
    // then the messages that came in meanwhile.
    void pass(double seconds)
    {
        m_rig.frame(seconds);
        m_rig.input.endFrame();
        pump();
    }

    HWND m_window = nullptr;
    RaceRig m_rig;
};

TEST_F(KeyPath, ATapBetweenTwoFramesSteersForOneFrame)
{
    REQUIRE_GL(m_window && m_window->sdl, "no SDL window: the video driver did not start");
    m_rig.setUp(1);
    TestRace& race = m_rig.make();
    NotingDriver* driver = nullptr;
    race.m_controllerMaker = [&](int32_t) { return driver = new NotingDriver(&m_rig.input, 1); };
    m_rig.load();
    ASSERT_TRUE(race.loaded());
    ASSERT_NE(driver, nullptr);
    m_rig.startRace();
    m_rig.input.m_keys[0x39] = 0;
    const Kart& kart = *race.m_karts[0];
    // Frames of a slow machine: a tenth and a twentieth of a second.
    for (const double frame : {0.1, 0.05}) {
        SCOPED_TRACE(std::to_string(frame) + " s frames");
        pass(frame);
        // Left goes down and up while the frame before runs.
        key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
        key(SDL_KEYUP, SDL_SCANCODE_LEFT);
        driver->left.clear();
        pump();
        EXPECT_EQ(m_rig.input.m_keys[0xCB], 0) << "the key flag follows the messages";
        pass(frame);
        const size_t steps = driver->left.size();
        ASSERT_GT(steps, 0u);
        EXPECT_EQ(driver->left, std::vector<bool>(steps, true)) << "every step of the frame after the tap steers";
        EXPECT_GT(kart.m_steer, 0.0f) << "the wheels turned left";
        driver->left.clear();
        pass(frame);
        EXPECT_EQ(driver->left, std::vector<bool>(driver->left.size(), false)) << "and no step of the next";
        EXPECT_EQ(kart.m_steer, 0.0f);
    }
}

} // namespace
