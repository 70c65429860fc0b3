#pragma once
#include "game/net/ChunkReader.h"
#include "game/net/LobbyLimits.h"

#include <array>
#include <bitset>
#include <functional>
#include <string>
#include <map>
#include <optional>

// Where the relay's decisions go: bytes for a connection, or its end.
class RelayOutbox {
public:
    virtual ~RelayOutbox() = default;
    virtual void send(uint32_t connection, const uint8_t* data, size_t size) = 0;
    // The relay is done with the connection: write out what is queued, then
    // shut it down.
    virtual void close(uint32_t connection) = 0;
    // A line for the relay's log.
    virtual void note(const std::string&) {}
};

// What the relay enforces beyond the protocol, and when.
struct RelayRules {
    // Who may say what: a lobby slot speaks for itself (the host also for
    // the computer players and while it answers a state request), the host
    // alone for the game (class, kind, laps, track, start, lock), and a
    // kart's driver alone for that kart's race messages and values. Ids
    // the game never sends are nobody's to send.
    bool senderChecks = true;
    // Seconds a player may hold a place without entering the lobby (0: no
    // limit; only with the sender checks).
    double lobbyEntryTimeout = 5.0;
    // Seconds it keeps that place against a guest who joins when every
    // place is taken (never beyond the entry time): the guest waits for it
    // and takes it then.
    double placeHold = 2.0;
    // State requests (and resend requests) a player may make: a burst of
    // this many, then one a second.
    double requestBurst = 2.0;
    double requestsPerSecond = 1.0;
};

// Protocol message ids (1-11); lobby, race and value ids lie above.
namespace relaymsg {
constexpr uint16_t kJoinHost = 1;
constexpr uint16_t kJoinGuest = 2;
constexpr uint16_t kAccepted = 3;
constexpr uint16_t kRefused = 4;
constexpr uint16_t kLeave = 6;
constexpr uint16_t kIgnored = 7;
constexpr uint16_t kResend = 8;
constexpr uint16_t kResendDone = 9;
constexpr uint16_t kLock = 10;
constexpr uint16_t kBarrier = 11;
// Ids up to this one are the protocol's own and never forwarded.
constexpr uint16_t kLastProtocolId = 11;
// The game's own ids: the lobby's messages (21-30), the race's (31-38) and
// the karts' replicated values (39-52).
constexpr uint16_t kFirstGameId = 21;
constexpr uint16_t kLastGameId = 52;
// Why a join was refused: the one byte a refusal carries. A client that
// reads no byte there takes it as a plain refusal.
enum RefusalReason : uint8_t {
    kRefusedUnspecified = 0,
    kRefusedNoGame = 1,     // a guest, and nobody hosts a game
    kRefusedLocked = 2,     // the game has started
    kRefusedFull = 3,       // every place is taken
    kRefusedHostTaken = 4,  // a host, and another one hosts already
};
} // namespace relaymsg

// The relay's state and its handling of every chunk, free of sockets and
// threads: connections are numbers, time is passed in, and every reply,
// forward and close goes to an outbox in order. The caller serialises calls
// (the relay lock).
//
// A game is a star: the host takes slot 0, guests slots 1-5. The relay
// forwards every game message to the other occupied slots and keeps its last
// payload per id, so a late client can ask for all of them again.
class RelayCore {
public:
    static constexpr int32_t kSlotCount = 6;

    // Lobby slots (the six players and a seventh place for a computer
    // player) and race karts, as the game counts them.
    static constexpr int32_t kLobbySlots = lobby::kSlots;

    explicit RelayCore(double unjoinedTimeout = 3.0, const RelayRules& rules = {})
        : m_unjoinedTimeout(unjoinedTimeout), m_rules(rules)
    {
    }

    // Whether bytes from a connection wait unread: a connection the relay
    // has not yet read is never judged for its silence.
    using Waiting = std::function<bool(uint32_t connection)>;

    // How the relay learns, where no call brings it, that a connection's
    // bytes wait unread (a player whose lobby entry is on its way keeps its
    // place).
    void setWaiting(Waiting waiting) { m_waiting = std::move(waiting); }

    void connect(uint32_t connection, double now);
    void receive(uint32_t connection, const uint8_t* data, size_t size, double now, RelayOutbox& out);
    // The connection ended, whatever the cause. Frees its slot once, and
    // tells the other players whose slot went.
    void disconnect(uint32_t connection, RelayOutbox& out);
    // Closes connections that have held no slot for the time-out, and
    // players that did not enter the lobby in time; gives the places of
    // those that have not entered it yet to guests who wait for one.
    void expire(double now, RelayOutbox& out, const Waiting& waiting);
    // The connection that matters least when every place is taken: the
    // oldest that holds no slot and never said anything, else the oldest
    // that holds no slot and has nothing waiting; none when every
    // connection plays or is about to join.
    std::optional<uint32_t> leastNeeded(const Waiting& waiting) const;
    // Ends a connection that holds no slot.
    void evict(uint32_t connection, RelayOutbox& out);

    int32_t slotOf(uint32_t connection) const;
    bool isLocked() const { return m_locked; }
    const std::vector<uint8_t>& lastValue(int32_t id) const { return m_lastValue[size_t(id)]; }
    size_t connectionCount() const { return m_connections.size(); }
    // The karts the game offers (0: unknown, every index counts): a lobby
    // kart beyond them is refused by every player, so the relay refuses it
    // too and counts the race's karts as the players do.
    void setKartCount(int32_t count) { m_kartCount = count; }
    // The lobby slot whose player drives the race's kart; -1 for none or
    // before a race started.
    int32_t driverOf(int32_t kart) const;

private:
    struct Connection {
        int32_t slot = -1;
        bool closed = false;
        bool waiting = false; // sent a barrier that is not yet answered
        uint32_t barrierValue = 0;
        double unjoinedSince = 0.0;
        bool heard = false; // sent at least one byte
        double joinedAt = 0.0;
        bool entered = false; // said something in the lobby since it joined
        // A guest join that found every place taken, some by players not
        // yet in the lobby: it waits for one of their places.
        bool seeking = false;
        double seekingSince = 0.0;
        double requests = 0.0; // state and resend requests it may still make
        double requestsAt = 0.0;
        std::bitset<chunk::kIdCount> told; // message ids refused and logged
        ChunkReader reader;
    };
    // What the relay knows of the lobby, as every player applies it.
    struct LobbySlot {
        int32_t kart = -1;
        int32_t ready = 2; // 2: no human player in the slot
        // When its player became one, counted over every player.
        uint64_t playerSince = 0;
    };
    static constexpr uint32_t kFree = ~0u;

    // Handles one chunk; false when the connection must be dropped.
    bool handleChunk(uint32_t id, Connection& c, double now, RelayOutbox& out);
    void joinHost(uint32_t id, Connection& c, double now, RelayOutbox& out);
    void joinGuest(uint32_t id, Connection& c, double now, RelayOutbox& out);
    void admit(uint32_t id, Connection& c, int32_t slot, double now, RelayOutbox& out);
    void setSeeking(Connection& c, bool seeking);
    // Gives the waiting guests, first come first served, the free places and
    // those held longest by players not yet in the lobby.
    void seat(double now, RelayOutbox& out);
    // Whether a guest may wait for a place: one is held by a player who has
    // not entered the lobby.
    bool placeToWaitFor() const;
    void refuse(uint32_t id, Connection& c, uint8_t reason, RelayOutbox& out);
    void forward(uint32_t id, const Connection& c, uint16_t nid, RelayOutbox& out);
    // Whether the connection may send the chunk being read; updates what
    // the relay knows of the lobby and the race when it may.
    bool entitled(Connection& c, uint16_t nid, double now, RelayOutbox& out);
    // The host gives a slot to a computer player as it starts the race:
    // whoever holds that slot is no player of the host's, and goes.
    void yieldToHost(int32_t slot, RelayOutbox& out);
    // The host starts with this many players: those it had not heard of
    // go, the newest first, and those that left after it last heard of
    // them keep their karts, so that every machine races the host's race.
    void keepHostsPlayers(int32_t humans, RelayOutbox& out);
    // The slot's player said its name, kart or ready: every machine counts
    // it as a player from then on, as the host does.
    void heardFrom(int32_t slot);
    // A player's place is empty again; the player is remembered.
    void leaveLobby(int32_t slot);
    bool speaksFor(const Connection& c, int32_t slot) const;
    bool drives(const Connection& c, int32_t kart) const;
    bool takeRequest(Connection& c, double now);
    void startRace();
    void clearLobby();
    // Logs, once a message id, that the connection may not send it.
    void dropped(Connection& c, uint16_t nid, RelayOutbox& out);
    void resend(uint32_t id, RelayOutbox& out);
    // Ends a connection: frees its slot, announces it, closes it.
    void end(uint32_t id, Connection& c, RelayOutbox& out);
    void releaseSlot(Connection& c, RelayOutbox& out);
    void releaseBarriers(RelayOutbox& out);
    void sendChunk(uint32_t to, uint16_t nid, const uint8_t* payload, size_t size, RelayOutbox& out);

    double m_unjoinedTimeout;
    RelayRules m_rules;
    std::array<LobbySlot, kLobbySlots> m_lobby;
    // The lobby slot that drives each race kart (slot 0 for the computer
    // players), fixed when the host starts the race.
    std::array<int32_t, kLobbySlots> m_driver{-1, -1, -1, -1, -1, -1, -1};
    bool m_racing = false;
    int32_t m_kartCount = 0;
    // State answers the host still owes, and whether it is giving one (it
    // begins with the game kind and ends with the last slot's name): while
    // it does it speaks for every slot.
    int32_t m_stateAnswers = 0;
    bool m_answering = false;
    std::map<uint32_t, Connection> m_connections;
    std::array<uint32_t, kSlotCount> m_slots{kFree, kFree, kFree, kFree, kFree, kFree};
    bool m_locked = false;
    // Guests waiting for a place.
    int32_t m_seeking = 0;
    Waiting m_waiting;
    // Players heard of in the lobby so far.
    uint64_t m_players = 0;
    // Players that left the lobby, the latest last, as the lobby had them:
    // a host that started before it heard of a departure races that
    // player's kart, and so does every guest.
    struct Departure {
        int32_t slot;
        LobbySlot place;
    };
    std::vector<Departure> m_departures;
    // The last payload of every id; the ids and the chunk length bound them
    // (2000 payloads under 32000 bytes).
    std::array<std::vector<uint8_t>, chunk::kIdCount> m_lastValue;
};
