/*
 * Builds the game's LAN payloads and chunks byte by byte, and runs WirePeer, a scripted client
 * over a LoopbackPeer. Numbers go out little-endian, and floats go out as their raw IEEE bits
 * through dwordBytes. Every value is narrowed to one byte with uint8_t unless a wider field is
 * written, so out-of-range values wrap instead of failing; for example, slot 300 goes out as 44.
 */
#include "LanWire.h"

#include <cstring>

namespace wire {

Bytes floatBytes(float value)
{
    uint32_t bits;
    // memcpy copies the float's bit pattern without an aliasing cast; 1.0f goes out as 00 00 80
    // 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return dwordBytes(bits);
}

Bytes vectorBytes(const Vec3& v)
{
    Bytes out;
    // Twelve bytes in all: x, then y, then z.
    for (float f : v) {
        const Bytes b = floatBytes(f);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

namespace {

// A local concatenation that takes the left side by value and appends the right, so the builders
// below can read as a + b + c.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

Bytes slotValue(int slot, int value)
{
    return {uint8_t(slot), uint8_t(value)};
}

Bytes name(int slot, const std::string& text)
{
    // The text follows the slot byte with no length or terminator; the chunk's length field bounds
    // it.
    Bytes out = {uint8_t(slot)};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes pose(int kart, const Vec3& position, const Vec3& forward, const Vec3& side)
{
    // The payload is 1 + 3 × 12 = 37 bytes.
    return Bytes{uint8_t(kart)} + vectorBytes(position) + vectorBytes(forward) + vectorBytes(side);
}

Bytes finish(int kart, float seconds)
{
    return Bytes{uint8_t(kart)} + floatBytes(seconds);
}

Bytes animationStart(int kart, int animation, float weight, float fadeIn, float fadeOut, float hold)
{
    return Bytes{uint8_t(kart), uint8_t(animation)} + floatBytes(weight) + floatBytes(fadeIn) + floatBytes(fadeOut) +
           floatBytes(hold);
}

Bytes animationEnd(int kart, int animation, float fadeOut)
{
    return Bytes{uint8_t(kart), uint8_t(animation)} + floatBytes(fadeOut);
}

Bytes hit(int kart, int kind, int attacker, int flags)
{
    return {uint8_t(kart), uint8_t(kind), uint8_t(attacker), uint8_t(flags)};
}

Bytes spawn(int owner, int kind, const Vec3& position, const Vec3& direction)
{
    return Bytes{uint8_t(owner), uint8_t(kind)} + vectorBytes(position) + vectorBytes(direction);
}

Bytes lapState(int lap, int direction, int lineEntry)
{
    // The lap takes two bytes, low byte first: lap 300 gives 2C 01.
    return {uint8_t(lap), uint8_t(lap >> 8), uint8_t(direction), uint8_t(lineEntry)};
}

Bytes lobbyEntry(int slot, const std::string& playerName, int kart)
{
    Bytes out = chunkBytes(LobbyName, name(slot, playerName)) + chunkBytes(LobbyReady, slotValue(slot, 0)) +
                chunkBytes(LobbyKart, slotValue(slot, kart));
    // Slot 0 sends no state request; every other slot ends with an empty StateRequest chunk.
    return slot == 0 ? out : out + chunkBytes(StateRequest);
}

Bytes stateAnswer(int game, int track, int ccm, int laps, const std::array<SlotView, 7>& slots)
{
    Bytes out = chunkBytes(LobbyGame, {uint8_t(game)}) + chunkBytes(LobbyTrack, {uint8_t(track)}) +
                chunkBytes(LobbyCcm, {uint8_t(ccm)}) + chunkBytes(LobbyLaps, {uint8_t(laps)});
    // Each of the 7 slots adds its kart, ready and name chunks, in that order.
    for (int slot = 0; slot < 7; ++slot) {
        const SlotView& s = slots[size_t(slot)];
        out = out + chunkBytes(LobbyKart, slotValue(slot, s.kart)) + chunkBytes(LobbyReady, slotValue(slot, s.ready)) +
              chunkBytes(LobbyName, name(slot, s.name));
    }
    return out;
}

} // namespace wire

int WirePeer::join(uint16_t port, bool asHost, const Bytes& after)
{
    // Cleared first so that a failed join leaves slot() at -1.
    m_slot = -1;
    // The join chunk and `after` go out together in a single send.
    Bytes greeting = chunkBytes(asHost ? wire::JoinHost : wire::JoinGuest);
    greeting.insert(greeting.end(), after.begin(), after.end());
    if (!m_peer.connect(port) || !m_peer.send(greeting))
        return -1;
    // Skips every other chunk until Refused, or until Accepted with a one-byte payload; an
    // Accepted of any other length is skipped too. Each read waits its default time, and a read
    // that yields nothing ends the join with -1.
    for (;;) {
        const std::optional<TestChunk> reply = m_peer.read();
        if (!reply)
            return -1;
        if (reply->id == wire::Refused)
            return -1;
        if (reply->id == wire::Accepted && reply->payload.size() == 1)
            return m_slot = reply->payload[0];
    }
}

void WirePeer::enterLobby(const std::string& playerName, int kart)
{
    m_peer.send(wire::lobbyEntry(m_slot, playerName, kart));
}

bool WirePeer::drain(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Stops when the deadline passes or a read yields nothing; the result is true only while
        // the socket is open and the far end has not closed.
        if (left.count() <= 0 || !m_peer.read(left))
            return m_peer.isOpen() && !m_peer.atEnd();
    }
}
