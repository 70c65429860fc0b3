#pragma once
#include "game/net/NetValue.h"

#include <algorithm>
#include <cstdint>

// A kart's lap counter with the check box it touched last and the side it
// came onto the finish line from: a replicated value, so that every machine
// places a kart by the laps its own machine counted. Its four bytes are the
// lap as an i16 (little-endian), then the check box and the side as i8.
// The machine that drives the kart sends its changes; the others take them
// over and never send.
class KartLapState : public NetValue {
public:
    struct Counts {
        int32_t lap = 0;
        int32_t direction = 2;
        int32_t lineEntry = 0;
        bool operator==(const Counts& o) const
        {
            return lap == o.lap && direction == o.direction && lineEntry == o.lineEntry;
        }
    };

    // The counts of a kart on the grid, not marked for sending.
    KartLapState() { store(Counts{}); }

    // Driven here: changes go out and nothing received is taken; driven
    // elsewhere: the other way round.
    void setDrivenHere(bool here) { m_flags = here ? kSendChanges : kTakeReceived; }
    // The highest lap a kart counts before it finishes (its laps and the
    // finish), and the level's check boxes (the last one's number); received
    // counts beyond them, or a side that does not exist, are not taken. A
    // kart counts no lap below 0.
    void setLapLimit(int32_t laps) { m_lapLimit = laps; }
    void setCheckCount(int32_t checks) { m_lastCheck = checks > 0 ? checks - 1 : 0; }
    // A kart that finished drives on under its finish driver and counts
    // every lap it drives: from then on any lap is one it may count.
    void setFinished() { m_lapLimit = INT16_MAX; }

    Counts get() const { return decode(m_value); }
    void set(const Counts& counts)
    {
        if (counts == get())
            return;
        store(counts);
        if (m_flags & kSendChanges)
            m_dirty = 1;
    }

protected:
    bool accepts(const uint8_t* received) const override
    {
        // The direction is the number of the check box the kart touched
        // last, or 2, where every kart starts.
        const Counts c = decode(received);
        return c.lap >= 0 && c.lap <= m_lapLimit && c.direction >= 0 && c.direction <= std::max(m_lastCheck, 2) &&
               c.lineEntry >= 0 && c.lineEntry <= 2;
    }

private:
    static Counts decode(const uint8_t* bytes)
    {
        Counts c;
        c.lap = int16_t(uint16_t(bytes[0] | (bytes[1] << 8)));
        c.direction = int8_t(bytes[2]);
        c.lineEntry = int8_t(bytes[3]);
        return c;
    }
    void store(const Counts& c)
    {
        const uint16_t lap = uint16_t(int16_t(c.lap));
        m_value[0] = uint8_t(lap & 0xFF);
        m_value[1] = uint8_t(lap >> 8);
        m_value[2] = uint8_t(int8_t(c.direction));
        m_value[3] = uint8_t(int8_t(c.lineEntry));
    }

    int32_t m_lapLimit = INT16_MAX;
    int32_t m_lastCheck = 2;
};
