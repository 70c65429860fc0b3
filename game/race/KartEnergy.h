#pragma once
#include "game/net/NetValue.h"

#include <cstdint>
#include <cstring>

// A kart's energy (0 to 100): a replicated value whose four bytes are an
// i32. A local change is marked for sending when the value's flags send.
// The machine that drives the kart sends its changes; the others take them
// over, when they are energies, and never send.
class KartEnergy : public NetValue {
public:
    static constexpr int32_t kFull = 100;

    void setDrivenHere(bool here) { m_flags = here ? kSendChanges : kTakeReceived; }
    // The energy every kart starts with on every machine, not marked for
    // sending: a machine still loading its race would hear it for no kart.
    void start(int32_t value) { std::memcpy(m_value, &value, sizeof value); }

    int32_t get() const
    {
        int32_t value;
        std::memcpy(&value, m_value, sizeof value);
        return value;
    }
    void set(int32_t value)
    {
        if (value == get())
            return;
        std::memcpy(m_value, &value, sizeof value);
        if (m_flags & kSendChanges)
            m_dirty = 1;
    }

protected:
    bool accepts(const uint8_t* received) const override
    {
        int32_t value;
        std::memcpy(&value, received, sizeof value);
        return value >= 0 && value <= kFull;
    }
};
