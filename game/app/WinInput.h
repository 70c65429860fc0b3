#pragma once
#include "game/app/Input.h"

class GuiInputSink;

// The main window's keyboard and mouse messages turned into the polled
// state of Input and, unless the GUI is blocked, forwarded to the GUI.
class WinInput : public Input {
public:
    // The window timer that notices a resting mouse.
    static constexpr UINT_PTR kPositionTimer = 0xDEAD;
    static constexpr UINT kPositionTimerMs = 250;

    explicit WinInput(GuiInputSink* gui = nullptr);
    ~WinInput() override;

    bool attach(HWND window) override;
    void reset() override;
    LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Also forgets the presses of the frame that ended.
    bool endFrame() override;

    // The key is down, or went down since the last frame ended: a key
    // pressed and let go between two frames leaves no trace in the key
    // flags, and a driver's tap must still act for one frame.
    bool pressed(uint8_t code) const { return m_keys[code] || m_pressedSinceFrame[code]; }
    // pressed(), taken: the flag and the press are cleared, so that a key
    // that acts once a press acts once.
    bool takePress(uint8_t code);

    // Virtual key to DIK_ code; 0xFF for keys without one.
    uint8_t m_keyTable[256];
    HWND m_window = nullptr;
    // Set by the menu's fades: nothing reaches the GUI while it is set.
    uint8_t m_guiBlocked = 0;
    // By DIK_ code: the keys that went down (not by auto-repeat) since the
    // last frame ended. The key flags themselves follow the messages.
    uint8_t m_pressedSinceFrame[256] = {};

    // Whether the last known mouse position may start a movement delta.
    static uint8_t s_positionValid;
    // The button states the GUI was last told.
    static uint8_t s_previousLeft;
    static uint8_t s_previousRight;

    // The resting-mouse check the position timer runs.
    static void positionCheck(HWND window, UINT message, UINT_PTR id, DWORD time);

private:
    void buildKeyTable();
    void wheelStep(WPARAM wParam);
    void buttonStep(WPARAM wParam);
    uint32_t scanCodeOf(WPARAM wParam, LPARAM lParam) const;

    GuiInputSink* m_gui;
};
