#pragma once
#include "game/net/NetHandler.h"

#include <condition_variable>
#include <mutex>

// Holds its receive thread at the next chunk while it is held, until
// released: the copy of a player whose process was stopped. Held from the
// start unless made free; once released it never holds again.
class HeldHandler : public NetHandler {
public:
    explicit HeldHandler(bool held = true) : m_held(held) {}
    void operator()(const uint8_t*, int32_t) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_held; });
    }
    void hold()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_held = !m_released;
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_held = false;
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held;
    bool m_released = false;
};
