/*
 * Accepts TCP clients on one listening socket through repeated listenAndAccept calls on one
 * accepting thread. An accepted client that has already gone is closed; one that has sent bytes,
 * or any client when holding is off, is admitted as a ServerConnection with its own receive
 * thread; a silent one is held in m_silent and polled with the listener until it speaks, leaves or
 * runs out its wait. admit reaps finished connections under m_connectionsMutex, counts only live
 * ones against the limit and asks makeRoom when full. stopListening sets m_stopped and writes the
 * wake eventfd so a poll in progress returns.
 */
#include "platform/net/ServerSocket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

ServerConnection::ServerConnection(int sock)
    : m_accepted(sock)
{
}

ServerConnection::~ServerConnection()
{
    closeSocket();
    // Only a connection never started still holds its descriptor here; start hands it to the
    // Socket base.
    if (m_accepted >= 0)
        ::close(m_accepted);
}

void ServerConnection::start()
{
    const int sock = m_accepted;
    // Cleared before attach so the destructor cannot close the descriptor a second time.
    m_accepted = -1;
    attach(sock, true);
}

void ServerConnection::onConnect(uint32_t) {}

void ServerConnection::exitThread()
{
    notifyDisconnect();
    shutdownNow();
    m_connected = false;
}

ServerSocket::ServerSocket() = default;

ServerSocket::~ServerSocket()
{
    stopListening();
    closeConnections();
    closeSilent();
}

void ServerSocket::holdSilentClients(size_t count, std::chrono::milliseconds wait)
{
    m_maxSilent = count;
    m_silentWait = wait;
}

size_t ServerSocket::silentCount()
{
    return m_silentCount.load();
}

void ServerSocket::closeSilent()
{
    for (const Silent& s : m_silent)
        ::close(s.sock);
    m_silent.clear();
    m_silentCount = 0;
}

ServerConnection* ServerSocket::createConnection(int sock)
{
    return new ServerConnection(sock);
}

bool ServerSocket::listen(uint16_t port)
{
    if (m_sock >= 0)
        return true;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    // An address that does not parse fails before any socket is made.
    if (!m_bindAddress.empty() && ::inet_pton(AF_INET, m_bindAddress.c_str(), &address.sin_addr) != 1)
        return false;
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0)
        return false;
    // A restarted program binds again while old connections sit in TIME_WAIT.
    const int one = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(sock, SOMAXCONN) < 0) {
        ::close(sock);
        return false;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&bound), &length);
    // With port 0 the kernel picked the port; it is read back here for getPort.
    m_port = ntohs(bound.sin_port);
    m_sock = sock;
    return true;
}

namespace {

// What waits on an accepted socket: bytes to read, or the client's end.
struct ClientState {
    bool gone = false;
    bool speaking = false;
};

ClientState clientState(int sock)
{
    pollfd fd{sock, POLLIN | POLLRDHUP, 0};
    int waiting = 0;
    ClientState state;
    // Nothing pending: neither speaking nor gone, so the client may be held.
    if (::poll(&fd, 1, 0) != 1)
        return state;
    state.speaking = ::ioctl(sock, FIONREAD, &waiting) == 0 && waiting > 0;
    // A client that sent bytes and then hung up counts as speaking, so what it sent still gets
    // read.
    state.gone = !state.speaking && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    return state;
}

} // namespace

bool ServerSocket::admit(int client, uint32_t peer)
{
    const int one = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool full;
    {
        std::lock_guard<std::mutex> guard(m_connectionsMutex);
        reapLocked();
        full = liveLocked() >= m_maxConnections;
    }
    // makeRoom runs with the mutex released, so an override may call members such as
    // connectionCount that lock it.
    if (full && !makeRoom()) {
        ::close(client);
        return false;
    }
    // The check below counts closing connections too: with the default 32, a 65th entry is refused
    // however few of them are live.
    std::lock_guard<std::mutex> guard(m_connectionsMutex);
    // Closing connections wind down quickly; a client that makes them
    // faster than that is turned away.
    if (m_connections.size() >= 2 * m_maxConnections) {
        ::close(client);
        return false;
    }
    ServerConnection* connection = createConnection(client);
    m_connections.emplace_back(connection);
    // onConnect runs before start, so the hook has returned before any byte is received.
    connection->onConnect(peer);
    connection->start();
    return true;
}

bool ServerSocket::take(int client, uint32_t peer)
{
    // A client that connected and went again (a port scan, a reconnecting
    // loop) is done with before it takes a place.
    const ClientState state = clientState(client);
    if (state.gone) {
        ::close(client);
        return false;
    }
    if (m_maxSilent == 0 || state.speaking)
        return admit(client, peer);
    // Full: the oldest held client is dropped. Example: with count 4 and four held, a fifth pushes
    // out the first.
    if (m_silent.size() >= m_maxSilent) {
        ::close(m_silent.front().sock);
        m_silent.erase(m_silent.begin());
    }
    m_silent.push_back({client, peer, std::chrono::steady_clock::now()});
    m_silentCount = m_silent.size();
    return false;
}

bool ServerSocket::listenAndAccept(uint16_t port, int timeoutMs)
{
    if (m_stopped || !listen(port))
        return false;
    int wait = timeoutMs;
    const auto now = std::chrono::steady_clock::now();
    if (!m_silent.empty()) {
        // The front entry is the oldest, so its expiry bounds the wait. Example: timeoutMs 1000
        // and 200 ms left for it gives 200; an expired one gives 0; timeoutMs -1 is clamped
        // against INT32_MAX instead.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_silent.front().since + m_silentWait - now);
        wait = int(std::clamp<int64_t>(left.count(), 0, wait < 0 ? INT32_MAX : wait));
    }
    // Index 0 is the listener, 1 the wake, and i + 2 the held client i.
    std::vector<pollfd> fds = {{m_sock, POLLIN, 0}, {m_wake, POLLIN, 0}};
    for (const Silent& s : m_silent)
        fds.push_back({s.sock, POLLIN | POLLRDHUP, 0});
    if (::poll(fds.data(), nfds_t(fds.size()), wait) < 0 || m_stopped)
        return false;
    if (fds[1].revents)
        drainWake();

    bool made = false;
    // The silent ones first: they came before anyone still in the backlog.
    std::vector<Silent> still;
    const auto after = std::chrono::steady_clock::now();
    for (size_t i = 0; i < m_silent.size(); ++i) {
        const Silent& s = m_silent[i];
        if (fds[i + 2].revents) {
            const ClientState state = clientState(s.sock);
            // admit comes before || made, so it runs even when made is already true.
            if (state.speaking)
                made = admit(s.sock, s.peer) || made;
            else if (state.gone)
                ::close(s.sock);
            else
                still.push_back(s);
        } else if (after - s.since >= m_silentWait) {
            ::close(s.sock);
        } else {
            still.push_back(s);
        }
    }
    m_silent.swap(still);

    // A burst is taken whole, so that the backlog never overflows while
    // the kernel holds back a real client's connection; a bounded number at
    // a time, so that a silent client gets its turn to speak.
    constexpr int kBurst = 32;
    // accept4 on the non-blocking listener fails once the backlog is empty, which ends the burst
    // early.
    for (int i = 0; i < kBurst && (fds[0].revents & POLLIN); ++i) {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int client = ::accept4(m_sock, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (client < 0)
            break;
        // Clients that take holds here are not in fds; they are polled from the next call on.
        made = take(client, ntohl(peer.sin_addr.s_addr)) || made;
    }
    m_silentCount = m_silent.size();
    return made;
}

void ServerSocket::stopListening()
{
    m_stopped = true;
    wake();
}

void ServerSocket::reapLocked()
{
    std::erase_if(m_connections, [](const std::unique_ptr<ServerConnection>& c) { return c->threadFinished(); });
}

size_t ServerSocket::liveLocked() const
{
    size_t live = 0;
    for (const auto& connection : m_connections)
        live += connection->threadFinished() || connection->closing() ? 0 : 1;
    return live;
}

size_t ServerSocket::connectionCount()
{
    std::lock_guard<std::mutex> guard(m_connectionsMutex);
    reapLocked();
    return m_connections.size();
}

void ServerSocket::closeConnections()
{
    std::vector<std::unique_ptr<ServerConnection>> connections;
    {
        std::lock_guard<std::mutex> guard(m_connectionsMutex);
        // Taken out under the mutex and destroyed after it is released, so the joins do not block
        // admit or connectionCount on other threads.
        connections.swap(m_connections);
    }
    connections.clear();
}
