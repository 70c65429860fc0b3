#pragma once
#include "game/net/ChunkReader.h"
#include "game/net/ChunkWriter.h"
#include "game/net/NetHandler.h"
#include "game/app/Timer.h"
#include "platform/net/ClientSocket.h"
#include "platform/net/ConnectAttempt.h"

#include <atomic>
#include <bitset>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class NetValue;

// The game's connection to a relay: joins as host or guest, frames outgoing
// messages, hands received ones to the registered handlers or replicated
// values, and keeps the state that the menus and the race show.
//
// The network lock is recursive: handlers run under it on the receive
// thread and may send, lock the game or disconnect; the race frame holds it
// for its whole update. Nothing that holds it may connect (connect waits for
// the old receive thread).
class NetControl : public ClientSocket {
public:
    enum State {
        StateOk = 0,           // also after a connect whose socket dropped before any reply
        StateRefused = 1,      // refused by the relay, or no reply within 5 s
        StateHostLeft = 3,
        StatePlayerLeft = 4,   // another player left; the others play on
        StateDisconnected = 5, // this side left
        StateNoConnection = 6, // the name did not resolve or the TCP connect failed
    };
    // Why a join failed, in words a player understands (the menu's texts).
    enum class Failure : int32_t {
        None,
        NameNotFound,    // no machine of that name
        NobodyListening, // the machine is there, no game runs on it
        Unreachable,     // the machine does not answer at all
        NoGame,          // the game runs there, nobody hosts
        GameStarted,     // the game there is racing already
        GameFull,        // every place is taken
        HostTaken,       // hosting: the relay has a host already
        Refused,         // refused, no reason given
        NoAnswer,        // connected, but no relay answered in time
        Dropped,         // the connection ended before any answer
        Cancelled,       // the player gave up
    };
    enum class Joining { Idle, Pending, Joined, Failed };

    // How long the connection may take, and then the relay's answer.
    static constexpr double kConnectWait = 5.0;
    static constexpr int32_t kSlotCount = 6;

    // The game's one instance, made on first use.
    static NetControl& getInstance();
    // Further instances serve tests and tools; they connect to the port the
    // environment names (VORLUND_RELAY_PORT) unless told otherwise.
    NetControl();
    ~NetControl() override;

    void setPort(uint16_t port) { m_port = port; }
    uint16_t getPort() const { return m_port; }
    // Joins and waits for the outcome (tests and tools; the menu does not
    // wait): true once the relay gave a slot.
    bool connect(const std::string& host, bool asHost);
    // Starts joining without waiting: the name is resolved and the
    // connection made on a thread of its own, the relay's answer (within
    // kConnectWait on the control's timer) comes later. Port 0 is the
    // control's own. Not from a handler.
    void startConnect(const std::string& host, bool asHost, uint16_t port = 0);
    // Moves a join under way on and says where it stands; the menu asks
    // once a frame. Joined and Failed stay until the next start.
    Joining connectProgress();
    // Gives a join under way up (Failure::Cancelled); a name lookup still
    // running ends on its own.
    void cancelConnect();
    Failure getFailure() const { return m_failure; }
    void disconnect();
    int32_t getState() const { return m_state.load(); }
    int32_t getOwnSlot() const { return m_ownSlot.load(); }
    bool isResyncDone() const { return m_resyncDone.load(); }
    int32_t getBarrier() const { return m_barrier.load(); }
    // The slots (bit n for slot n) whose players left the game since the
    // last call. A handler registered for id 6 also hears of each departure,
    // in the order of the stream, with the slot as its one byte.
    uint32_t takeDepartedSlots() { return m_departedSlots.exchange(0); }
    // A departure dealt with elsewhere (the lobby's handler).
    void forgetDeparture(int32_t slot);
    // A departure the race must deal with after all (a player the host's
    // race still has).
    void noteDeparture(int32_t slot);
    // Bytes handed to the connection since it was made.
    uint64_t bytesSent() const { return m_bytesSent.load(); }

    // Handlers: the first entry with an id wins; the control owns them.
    void addHandler(int32_t nid, int32_t size, NetHandler* handler);
    void addHandler(const HandlerEntry& entry) { addHandler(entry.id, entry.size, entry.handler); }
    void removeHandler(int32_t nid);

    void addValue(NetValue* value);
    void removeValue(NetValue* value);
    NetValue* getValueId(int32_t id);

    // One chunk at a time, built and sent under the network lock: beginChunk
    // takes the lock and sendChunk releases it.
    void beginChunk(int32_t nid);
    void writeByte(uint8_t value);
    void writeWord(uint16_t value);
    void writeDword(uint32_t value);
    void writeFloat(float value);
    void sendChunk();

    // Payload bytes of the chunk being handled.
    int32_t readChunkSize() const { return m_reader.chunkSize(); }
    void setGameLocked(bool locked);
    // Sends the changed replicated values and commits all of them; the race
    // calls it once per frame after it released the lock.
    void sendValues();

    std::recursive_mutex& getLock() { return m_lock; }

    int32_t onReceive(const uint8_t* data, int32_t size) override;
    void onDisconnect() override;
    void onConnected() override;

private:
    // Handles one whole chunk; false ends the connection.
    bool handleChunk();
    Joining fail(Failure failure, int32_t state);
    // The first handler of the id, if any, with this payload.
    void notify(uint16_t nid, const uint8_t* payload, int32_t size);
    void dispatch(uint16_t nid);

    std::recursive_mutex m_lock;
    uint16_t m_port;
    std::vector<NetValue*> m_netValue;
    std::vector<HandlerEntry> m_handlers;
    // Handlers removed while a handler runs are freed once it returned.
    std::vector<NetHandler*> m_retired;
    int m_dispatching = 0;
    ChunkReader m_reader;
    ChunkWriter m_writer;
    bool m_chunkOpen = false;
    std::vector<uint8_t> m_payload;
    // The ids that reached no handler and no value, already told.
    std::bitset<2000> m_unknownIds;

    std::atomic<int32_t> m_state{StateOk};
    std::atomic<bool> m_accepted{false}, m_refused{false}, m_resyncDone{false};
    // The reason byte of the refusal (relaymsg::RefusalReason).
    std::atomic<uint8_t> m_refusal{0};
    // A join under way (main thread only).
    enum class Phase { Idle, Connecting, Answering, Joined, Failed };
    Phase m_phase = Phase::Idle;
    bool m_asHost = false;
    std::unique_ptr<ConnectAttempt> m_attempt;
    Timer m_answerTimer;
    Failure m_failure = Failure::None;
    std::atomic<int32_t> m_barrier{0};
    std::atomic<int32_t> m_ownSlot{0};
    std::atomic<uint32_t> m_departedSlots{0};
    std::atomic<uint64_t> m_bytesSent{0};
};
