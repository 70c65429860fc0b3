/*
 * Runs the relay: a listening thread accepts TCP clients, and each NetConnection feeds its bytes
 * to the shared RelayCore under the relay lock. RelayCore answers through the RelayOutbox methods
 * send, close and note. m_live maps connection ids to live connections: onConnect and onDisconnect
 * write it, and the outbox and the back-pressure check read it, each under m_lock. The listen loop
 * also expires unjoined connections about every 100 ms, and makeRoom evicts the connection the
 * core names as least needed when the listening socket asks for room.
 */
#include "game/net/NetServer.h"

#include <chrono>
#include <cstdio>

namespace {

// The first relay constructed: the constructor sets it only while it is null, and the destructor
// clears it only while it still points to that relay.
std::atomic<NetServer*> g_current{nullptr};
// Lines the relay keeps of what it noted.
constexpr size_t kLogLines = 256;

RelayRules rulesOf(const RelayConfig& config)
{
    RelayRules rules;
    rules.senderChecks = config.senderChecks;
    rules.lobbyEntryTimeout = config.lobbyEntryTimeout;
    rules.placeHold = config.placeHold;
    return rules;
}

} // namespace

NetConnection::NetConnection(NetServer& server, uint32_t id, int sock)
    : ServerConnection(sock), m_server(server), m_id(id)
{
    // Made on the listening thread; the settings change under the relay lock.
    std::lock_guard<std::mutex> guard(server.m_lock);
    // Seconds become whole milliseconds: 2.5 s gives 2500 ms, and anything finer is truncated.
    setStallTimeout(std::chrono::milliseconds(int64_t(server.m_config.stallTimeout * 1000.0)));
    setQueueLimit(server.m_config.queueLimit);
}

NetConnection::~NetConnection()
{
    closeSocket();
}

void NetConnection::onConnect(uint32_t peerAddress)
{
    m_peerAddress = peerAddress;
    char line[64];
    std::snprintf(line, sizeof line, "got connection from %x", peerAddress);
    m_server.log(line);
    std::lock_guard<std::mutex> guard(m_server.m_lock);
    // The core learns of the id before it is added to m_live, and both happen under the one lock.
    m_server.m_core.connect(m_id, NetServer::now());
    m_server.m_live[m_id] = this;
}

int32_t NetConnection::onReceive(const uint8_t* data, int32_t size)
{
    std::lock_guard<std::mutex> guard(m_server.m_lock);
    m_server.m_core.receive(m_id, data, size_t(size), NetServer::now(), m_server);
    // Every byte handed in is reported as consumed.
    return size;
}

bool NetConnection::readyToReceive()
{
    std::lock_guard<std::mutex> guard(m_server.m_lock);
    // Reading pauses while any other connection is full and still draining within kHoldBack. A
    // connection skips itself, so it is never held back by its own queue.
    for (const auto& [id, connection] : m_server.m_live)
        if (connection != this && connection->fullAndDraining(NetServer::kHoldBack))
            return false;
    return true;
}

void NetConnection::onDisconnect()
{
    std::lock_guard<std::mutex> guard(m_server.m_lock);
    m_server.m_core.disconnect(m_id, m_server);
    // Erased only after the core's disconnect, so sends or closes the core makes during it can
    // still find this entry.
    m_server.m_live.erase(m_id);
}

ServerConnection* NetListenSocket::createConnection(int sock)
{
    // Ids start at 1 and grow by one per accepted socket.
    return new NetConnection(m_server, m_nextId++, sock);
}

bool NetListenSocket::makeRoom()
{
    return m_server.makeRoom();
}

NetServer::NetServer()
    : NetServer(RelayConfig::fromEnvironment())
{
}

NetServer::NetServer(const RelayConfig& config)
    : m_config(config), m_core(config.unjoinedTimeout, rulesOf(config)), m_listen(*this)
{
    // The core asks through waitingLocked whether a connection has unread bytes; its callers
    // already hold m_lock.
    m_core.setWaiting([this](uint32_t id) { return waitingLocked(id); });
    m_listen.setBindAddress(config.address);
    m_listen.setMaxConnections(config.maxConnections);
    // A client that never speaks costs a descriptor for the unjoined time,
    // no thread, and gives way to newer ones.
    m_listen.holdSilentClients(config.maxConnections, std::chrono::milliseconds(int64_t(config.unjoinedTimeout * 1000.0)));
    // On failure m_port stays 0, so isListening is false until listenLoop binds the port.
    if (m_listen.listen(config.port))
        m_port = m_listen.getPort();
    NetServer* none = nullptr;
    g_current.compare_exchange_strong(none, this);
    m_thread = std::thread([this] { listenLoop(); });
}

NetServer::~NetServer()
{
    NetServer* self = this;
    g_current.compare_exchange_strong(self, nullptr);
    m_running = false;
    // The flag and stopListening end the loop; joining the thread before closing the connections
    // means no accept runs while they are torn down.
    m_listen.stopListening();
    m_thread.join();
    m_listen.closeConnections();
}

void NetServer::setStallTimeout(double seconds)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_config.stallTimeout = seconds;
    // Live connections are changed here; new ones read m_config.stallTimeout in their constructor.
    for (const auto& [id, connection] : m_live)
        connection->setStallTimeout(std::chrono::milliseconds(int64_t(seconds * 1000.0)));
}

void NetServer::setKartCount(int32_t count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_core.setKartCount(count);
}

int32_t NetServer::driverOf(int32_t kart)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_core.driverOf(kart);
}

NetServer* NetServer::current()
{
    return g_current.load();
}

std::string NetServer::localAddress() const
{
    // Listening on every interface, it answers on loopback too.
    return m_config.address.empty() || m_config.address == "0.0.0.0" ? "127.0.0.1" : m_config.address;
}

double NetServer::now()
{
    // The steady clock, so changes to the wall clock cannot shift timeouts.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NetServer::log(const std::string& line)
{
    std::lock_guard<std::mutex> guard(m_logMutex);
    // At 256 lines the oldest is dropped first.
    if (m_log.size() >= kLogLines)
        m_log.pop_front();
    m_log.push_back(line);
}

std::vector<std::string> NetServer::logLines()
{
    std::lock_guard<std::mutex> guard(m_logMutex);
    return {m_log.begin(), m_log.end()};
}

bool NetServer::waitingLocked(uint32_t connection) const
{
    const auto it = m_live.find(connection);
    // Reads m_live, so the caller must hold m_lock.
    return it != m_live.end() && it->second->unreadBytes() > 0;
}

bool NetServer::makeRoom()
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto victim = m_core.leastNeeded([this](uint32_t id) { return waitingLocked(id); });
    // No victim from the core means no room can be made.
    if (!victim)
        return false;
    m_core.evict(*victim, *this);
    return true;
}

void NetServer::listenLoop()
{
    // Short waits so that unjoined connections time out without a client.
    constexpr int kAcceptWaitMs = 100;
    constexpr double kExpireEvery = 0.1;
    double expired = now();
    bool toldTaken = false;
    while (m_running) {
        // A failed accept while not listening means the port could not be bound; the loop then
        // waits about a second in 100 ms steps, checking m_running so that destruction is not held
        // up.
        if (!m_listen.listenAndAccept(m_config.port, kAcceptWaitMs) && !m_listen.isListening()) {
            if (!toldTaken) {
                // Said once; the relay keeps trying quietly and takes the
                // port as soon as it is free.
                log("port " + std::to_string(m_config.port) + " is held by another program: no game can be hosted");
                toldTaken = true;
            }
            for (int i = 0; i < 10 && m_running; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        if (m_listen.isListening())
            m_port = m_listen.getPort();
        // A burst of connections is taken one after another, not held up
        // by the look at the unjoined ones.
        const double at = now();
        // Expiry runs at most once every 0.1 s, and only then is the relay lock taken.
        if (at - expired < kExpireEvery)
            continue;
        expired = at;
        std::lock_guard<std::mutex> guard(m_lock);
        m_core.expire(at, *this, [this](uint32_t id) { return waitingLocked(id); });
    }
}

void NetServer::send(uint32_t connection, const uint8_t* data, size_t size)
{
    // Reached from the core under the relay lock; an id that is already gone is ignored.
    const auto it = m_live.find(connection);
    if (it != m_live.end())
        it->second->send(data, int32_t(size));
}

void NetServer::close(uint32_t connection)
{
    const auto it = m_live.find(connection);
    if (it != m_live.end())
        it->second->shutdownAfterSend();
}
