#pragma once
#include "platform/net/Socket.h"

#include <memory>
#include <string>

// The server side of one accepted client. The listening socket that made it
// owns it: it is reaped there once its receive thread has ended.
class ServerConnection : public Socket {
public:
    explicit ServerConnection(int sock);
    ~ServerConnection() override;

    // Starts the receive thread; the listening socket calls it once the
    // connection is complete and onConnect has run.
    void start();
    virtual void onConnect(uint32_t peerAddress);
    void exitThread() override;

private:
    int m_accepted;
};

// A listening TCP socket that accepts the clients waiting for it.
class ServerSocket : public Socket {
public:
    // Live connections (closing ones aside) beyond this are closed as soon
    // as they are accepted, unless makeRoom closes another one.
    static constexpr size_t kDefaultMaxConnections = 32;

    ServerSocket();
    ~ServerSocket() override;

    // An IPv4 address in dotted form; empty means all interfaces.
    void setBindAddress(const std::string& address) { m_bindAddress = address; }
    void setMaxConnections(size_t count) { m_maxConnections = count; }
    // Clients that have said nothing yet wait without a connection or a
    // thread of their own, at most `count` of them (the oldest goes for a
    // newer one) and at most `wait` each; the first byte a client sends
    // makes its connection. Off unless set: every client is made a
    // connection as it is accepted.
    void holdSilentClients(size_t count, std::chrono::milliseconds wait);
    size_t silentCount();

    // Creates, binds and listens when not yet listening; false when the bind
    // fails. Port 0 takes an ephemeral port (see getPort).
    bool listen(uint16_t port);
    bool isListening() const { return m_sock >= 0; }
    uint16_t getPort() const { return m_port; }

    // Listens when needed, then waits up to timeoutMs (-1: no limit) for
    // clients and takes every one that is waiting: createConnection, onConnect
    // with its IPv4 address (host order), start. True when a connection was
    // made; false on a failed bind, a time-out, clients refused or gone, or
    // after stopListening. A client that hung up before it was accepted and
    // sent nothing is closed at once: it costs no connection or thread.
    bool listenAndAccept(uint16_t port, int timeoutMs = -1);
    // Wakes a waiting listenAndAccept; later calls return false at once.
    void stopListening();
    // Ends every connection, joins its thread and frees it.
    void closeConnections();
    size_t connectionCount();

    virtual ServerConnection* createConnection(int sock);

protected:
    // Every place is taken: close a connection that matters less than a new
    // one (it then winds down and no longer counts). False when none does.
    virtual bool makeRoom() { return false; }

private:
    struct Silent {
        int sock;
        uint32_t peer;
        std::chrono::steady_clock::time_point since;
    };
    void reapLocked();
    // Connections that still count against the limit.
    size_t liveLocked() const;
    // A client becomes a connection, or is closed when there is no room.
    bool admit(int client, uint32_t peer);
    // An accepted client: closed when it has gone already, else admitted
    // or held until it speaks.
    bool take(int client, uint32_t peer);
    void closeSilent();

    std::string m_bindAddress;
    uint16_t m_port = 0;
    size_t m_maxConnections = kDefaultMaxConnections;
    size_t m_maxSilent = 0;
    std::chrono::milliseconds m_silentWait{0};
    std::atomic<bool> m_stopped{false};
    std::mutex m_connectionsMutex;
    std::vector<std::unique_ptr<ServerConnection>> m_connections;
    // Only the thread that accepts touches them; the count is for others.
    std::vector<Silent> m_silent;
    std::atomic<size_t> m_silentCount{0};
};
