#pragma once
// The game's LAN messages as bytes, for tests that speak the wire format
// themselves (a hostile or scripted peer): every lobby and race message and
// replicated value with any values, well-formed or absurd, and a peer that
// joins a relay and plays a player's part through them.
#include "LoopbackPeer.h"

#include <array>
#include <string>

namespace wire {

// Message ids as the game sends them.
enum Id : uint16_t {
    JoinHost = 1, JoinGuest = 2, Accepted = 3, Refused = 4, Leave = 6, Lock = 10,
    LobbyCcm = 21, LobbyGame = 22, LobbyKart = 23, LobbyLaps = 24, LobbyName = 25,
    LobbyTrack = 26, LobbyReady = 27, StateRequest = 28, LobbyStart = 29, LobbyLeave = 30,
    KartReady = 31, Unused32 = 32, Hit = 33, AnimationStart = 34, AnimationEnd = 35,
    Finish = 36, Pose = 37, Spawn = 38,
};
// Replicated values: a kart's energy and its lap state, by kart index.
constexpr uint16_t kEnergyId = 39;
constexpr uint16_t kLapStateId = 46;

using Vec3 = std::array<float, 3>;

Bytes floatBytes(float value);
Bytes vectorBytes(const Vec3& v);

// Lobby messages (payloads only).
Bytes slotValue(int slot, int value); // 23 kart, 27 ready
Bytes name(int slot, const std::string& text); // 25
// Race messages (payloads only).
Bytes pose(int kart, const Vec3& position, const Vec3& forward = {0, 0, 1}, const Vec3& side = {1, 0, 0});
Bytes finish(int kart, float seconds);
Bytes animationStart(int kart, int animation, float weight, float fadeIn, float fadeOut, float hold);
Bytes animationEnd(int kart, int animation, float fadeOut);
Bytes hit(int kart, int kind, int attacker, int flags);
Bytes spawn(int owner, int kind, const Vec3& position, const Vec3& direction);
// A lap state value: lap, direction, line entry.
Bytes lapState(int lap, int direction, int lineEntry);

// Whole chunks: what a lobby sends on entry for its slot (name, ready 0,
// kart, and a guest's state request), and the host's answer to a state
// request from its view of the slots (kart -1 and ready 2 for no player).
Bytes lobbyEntry(int slot, const std::string& playerName, int kart);
struct SlotView {
    int kart = -1;
    int ready = 2;
    std::string name;
};
Bytes stateAnswer(int game, int track, int ccm, int laps, const std::array<SlotView, 7>& slots);

} // namespace wire

// A player's copy in bytes: joins a relay on loopback, enters the lobby as
// the game does, and sends whatever a test makes it say.
class WirePeer {
public:
    // Joins as guest (or host); the slot given, or -1 when refused or no
    // answer came. `after` goes out with the join in one write, before
    // the answer (a lobby entry for the slot the join is sure to get).
    int join(uint16_t port, bool asHost = false, const Bytes& after = {});
    int slot() const { return m_slot; }
    // What the lobby sends on entry: name, ready 0, kart; a guest then asks
    // for the host's state.
    void enterLobby(const std::string& playerName, int kart);
    void ready(int state = 1) { send(wire::LobbyReady, wire::slotValue(m_slot, state)); }
    bool send(uint16_t id, const Bytes& payload = {}) { return m_peer.sendChunk(id, payload); }
    // Reads and drops what has come, up to the wait; false once closed.
    bool drain(std::chrono::milliseconds wait = std::chrono::milliseconds(50));
    LoopbackPeer& peer() { return m_peer; }

private:
    LoopbackPeer m_peer;
    int m_slot = -1;
};
