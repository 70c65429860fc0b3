#pragma once
#include "game/net/RelayConfig.h"
#include "game/net/RelayCore.h"
#include "platform/net/ServerSocket.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class NetServer;

// One accepted client of the relay.
class NetConnection : public ServerConnection {
public:
    NetConnection(NetServer& server, uint32_t id, int sock);
    ~NetConnection() override;

    int32_t onReceive(const uint8_t* data, int32_t size) override;
    void onDisconnect() override;
    void onConnect(uint32_t peerAddress) override;

    uint32_t getPeerAddress() const { return m_peerAddress; }

protected:
    // Nothing more is read from this client while another client's queue
    // is full and that client is still taking bytes: what it sends waits in
    // its own socket, and TCP slows it down to the pace of that reader. A
    // full client that took nothing for a moment holds nobody back.
    bool readyToReceive() override;

private:
    NetServer& m_server;
    uint32_t m_id;
    uint32_t m_peerAddress = 0;
};

class NetListenSocket : public ServerSocket {
public:
    explicit NetListenSocket(NetServer& server) : m_server(server) {}
    ServerConnection* createConnection(int sock) override;

protected:
    bool makeRoom() override;

private:
    NetServer& m_server;
    uint32_t m_nextId = 1;
};

// The relay server: a listening thread that accepts clients, and the relay
// state that every connection's chunks run through under one lock. Sends
// made under the lock only queue bytes. Every client has a queue of its
// own: a client that floods the relay is slowed to the pace of a full
// reader that still reads, while a reader that stops holds nobody back and
// is dropped once it took nothing for the stall time (its departure told
// like any other). Connections that never join give way to new ones, so a
// real player always finds a place.
class NetServer : private RelayOutbox {
public:
    // How long a full client that takes nothing still holds the others back.
    static constexpr std::chrono::milliseconds kHoldBack{40};

    // The game's relay: all interfaces, port 12726, unless the environment
    // says otherwise.
    NetServer();
    explicit NetServer(const RelayConfig& config);
    // Stops accepting, ends every connection and joins every thread before
    // the relay state goes.
    ~NetServer() override;

    // The program's own relay: the first one made and not yet gone; null
    // when there is none. The game hosts through it.
    static NetServer* current();

    // The bound port (0 while the port could not be bound).
    uint16_t getPort() const { return m_port.load(); }
    // The port it listens on or tries to.
    uint16_t configuredPort() const { return m_config.port; }
    bool isListening() const { return m_port.load() != 0; }
    // Where a client on this machine reaches it.
    std::string localAddress() const;
    size_t connectionCount() { return m_listen.connectionCount(); }
    // Clients that have said nothing yet (they hold no connection).
    size_t silentCount() { return m_listen.silentCount(); }
    // For every client, now and to come.
    void setStallTimeout(double seconds);
    // The karts the game offers, so that the relay counts a race's karts
    // as the players do.
    void setKartCount(int32_t count);
    // The lobby slot whose player drives a race kart; -1 for none.
    int32_t driverOf(int32_t kart);
    // What the relay noted (connections, a port it could not take), oldest
    // first; the last few hundred lines.
    std::vector<std::string> logLines();

private:
    friend class NetConnection;
    friend class NetListenSocket;
    static double now();
    void listenLoop();
    bool makeRoom();
    void log(const std::string& line);
    // Whether bytes from the connection wait unread (relay lock held).
    bool waitingLocked(uint32_t connection) const;
    void send(uint32_t connection, const uint8_t* data, size_t size) override;
    void close(uint32_t connection) override;
    void note(const std::string& line) override { log(line); }

    RelayConfig m_config;
    std::mutex m_lock; // the relay lock: slots, lock flag, stored values
    RelayCore m_core;
    std::unordered_map<uint32_t, NetConnection*> m_live;
    std::atomic<bool> m_running{true};
    std::atomic<uint16_t> m_port{0};
    std::mutex m_logMutex;
    std::deque<std::string> m_log;
    NetListenSocket m_listen;
    std::thread m_thread;
};
