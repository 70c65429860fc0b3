/*
 * Makes one outgoing connection on a worker thread that shares a reference-counted Shared block
 * with the ConnectAttempt object, so either may outlive the other. The worker resolves the name,
 * connects non-blocking and sends the greeting, polling the socket together with an eventfd
 * against one deadline, and reports through Shared::finish. The owner reads the outcome and takes
 * the descriptor under the same mutex; cancel sets the outcome and writes the eventfd so the
 * worker's poll returns. Whichever sets the outcome first keeps it, and a connection finished
 * after that is left with the farewell.
 */
#include "platform/net/ConnectAttempt.h"
#include "platform/net/Socket.h"

#include <cerrno>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

struct ConnectAttempt::Shared {
    std::mutex mutex;
    Outcome outcome = Outcome::Pending;
    int sock = -1;
    bool cancelled = false;
    int wake = -1;
    std::vector<uint8_t> farewell;
    // Written under the mutex but read by the destructor without it, only to choose between join
    // and detach.
    std::atomic<bool> finished{false};

    ~Shared()
    {
        if (sock >= 0)
            leave(sock);
        if (wake >= 0)
            ::close(wake);
    }
    // A greeted connection nobody wants: the farewell as far as the
    // kernel takes it without waiting, then the close.
    void leave(int connected) const
    {
        // MSG_DONTWAIT keeps a peer that does not read from holding up the close; whatever does
        // not fit in the send buffer is not sent.
        if (!farewell.empty())
            [[maybe_unused]] ssize_t n = ::send(connected, farewell.data(), farewell.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(connected);
    }
    // The first outcome stands; a connection nobody wants any more is closed.
    // Only a connection that greeted comes here with its descriptor.
    void finish(Outcome result, int connected)
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Example: cancel ran while the greeting was going out, so the Connected result arriving
        // here finds Cancelled and its descriptor is left with the farewell instead of stored.
        if (cancelled || outcome != Outcome::Pending) {
            if (connected >= 0)
                leave(connected);
        } else {
            outcome = result;
            sock = connected;
        }
        finished = true;
    }
};

ConnectAttempt::ConnectAttempt(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                               std::vector<uint8_t> greeting, std::vector<uint8_t> farewell)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_shared->farewell = std::move(farewell);
    // The thread holds its own shared_ptr to Shared, so the block lives on after the owner is
    // destroyed until the thread returns.
    m_thread = std::thread(&ConnectAttempt::run, m_shared, host, port, timeout, std::move(greeting));
}

ConnectAttempt::~ConnectAttempt()
{
    cancel();
    // Cancel has already written the wake, so a thread in poll ends soon; one still in getaddrinfo
    // cannot be woken, so an unfinished thread is detached rather than waited for.
    if (m_shared->finished)
        m_thread.join();
    else
        m_thread.detach();
}

ConnectAttempt::Outcome ConnectAttempt::outcome() const
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    return m_shared->outcome;
}

int ConnectAttempt::takeSocket()
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    const int sock = m_shared->sock;
    // Cleared so a second call returns -1 and ~Shared does not close a descriptor the caller now
    // owns.
    m_shared->sock = -1;
    return sock;
}

void ConnectAttempt::cancel()
{
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    if (m_shared->outcome == Outcome::Pending) {
        m_shared->outcome = Outcome::Cancelled;
        m_shared->cancelled = true;
        const uint64_t one = 1;
        // Nothing reads the eventfd back, so it stays readable for the worker's present poll and
        // every later one.
        [[maybe_unused]] ssize_t n = ::write(m_shared->wake, &one, sizeof one);
    }
}

void ConnectAttempt::run(std::shared_ptr<Shared> shared, std::string host, uint16_t port,
                         std::chrono::milliseconds timeout, std::vector<uint8_t> greeting)
{
    // Counted from before the lookup, which is not itself cut short: a slow lookup leaves less
    // time for the connect and the greeting.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        shared->finish(Outcome::NameNotFound, -1);
        return;
    }
    sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::freeaddrinfo(found);
    address.sin_port = htons(port);

    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) {
        shared->finish(Outcome::Unreachable, -1);
        return;
    }
    Socket::limitReceiveBuffer(sock);
    int error = 0;
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0) {
        error = errno;
        while (error == EINPROGRESS || error == EINTR) {
            // Rounded up, so 0.4 ms left polls for 1 ms instead of counting as expired; a poll
            // that times out comes back here with nothing left and becomes ETIMEDOUT.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                error = ETIMEDOUT;
                break;
            }
            pollfd fds[2] = {{sock, POLLOUT, 0}, {shared->wake, POLLIN, 0}};
            const int ready = ::poll(fds, 2, int(left.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            // The wake is looked at first, so a cancel wins even when the connect completed in the
            // same poll.
            if (fds[1].revents) {
                ::close(sock);
                shared->finish(Outcome::Cancelled, -1);
                return;
            }
            if (ready > 0 && fds[0].revents) {
                socklen_t length = sizeof error;
                if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                break;
            }
        }
    }
    if (error != 0) {
        ::close(sock);
        // Only ECONNREFUSED counts as Refused; a time-out, no route or any other error is
        // Unreachable.
        shared->finish(error == ECONNREFUSED ? Outcome::Refused : Outcome::Unreachable, -1);
        return;
    }
    for (size_t sent = 0; sent < greeting.size();) {
        const ssize_t n = ::send(sock, greeting.data() + sent, greeting.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if ((n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || left.count() <= 0) {
            ::close(sock);
            shared->finish(Outcome::Unreachable, -1);
            return;
        }
        pollfd fds[2] = {{sock, POLLOUT, 0}, {shared->wake, POLLIN, 0}};
        // Any other return, a time-out included, goes round to send again, where the deadline is
        // checked.
        if (::poll(fds, 2, int(left.count())) > 0 && fds[1].revents) {
            ::close(sock);
            shared->finish(Outcome::Cancelled, -1);
            return;
        }
    }
    shared->finish(Outcome::Connected, sock);
}
