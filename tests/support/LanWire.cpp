#include "LanWire.h"

#include <cstring>

namespace wire {

Bytes floatBytes(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return dwordBytes(bits);
}

Bytes vectorBytes(const Vec3& v)
{
    Bytes out;
    for (float f : v) {
        const Bytes b = floatBytes(f);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

namespace {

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
    Bytes out = {uint8_t(slot)};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

Bytes pose(int kart, const Vec3& position, const Vec3& forward, const Vec3& side)
{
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
    return {uint8_t(lap), uint8_t(lap >> 8), uint8_t(direction), uint8_t(lineEntry)};
}

} // namespace wire

int WirePeer::join(uint16_t port, bool asHost)
{
    m_slot = -1;
    if (!m_peer.connect(port) || !send(asHost ? wire::JoinHost : wire::JoinGuest))
        return -1;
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
    send(wire::LobbyName, wire::name(m_slot, playerName));
    send(wire::LobbyReady, wire::slotValue(m_slot, 0));
    send(wire::LobbyKart, wire::slotValue(m_slot, kart));
    if (m_slot != 0)
        send(wire::StateRequest);
}

bool WirePeer::drain(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !m_peer.read(left))
            return m_peer.isOpen() && !m_peer.atEnd();
    }
}
