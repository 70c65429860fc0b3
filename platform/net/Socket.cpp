/*
 * Base of every TCP connection: attach takes a connected descriptor, makes it non-blocking and can
 * start a receive thread running receiveLoop. send writes straight to the kernel while nothing is
 * queued and queues the rest under m_sendMutex; the loop flushes that queue on POLLOUT, reads into
 * onReceive, fails a connection whose outgoing bytes make no acknowledged progress for the stall
 * time, and on a close request keeps sending for up to kCloseGrace. Other threads interrupt its
 * poll through the m_wake eventfd. closeSocket shuts down, joins or detaches the thread and closes
 * the descriptor.
 */
#include "platform/net/Socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

void Socket::limitReceiveBuffer(int sock)
{
    const int bytes = kClientReceiveBuffer;
    ::setsockopt(sock, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

Socket::Socket()
{
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

Socket::~Socket()
{
    closeSocket();
    if (m_wake >= 0)
        ::close(m_wake);
}

int32_t Socket::onReceive(const uint8_t*, int32_t)
{
    return 0;
}

void Socket::onDisconnect() {}

bool Socket::isConnected() const
{
    return m_connected.load();
}

int64_t Socket::getReceivedTotal() const
{
    return int64_t(m_receivedTotal.load());
}

int64_t Socket::getSentTotal() const
{
    return int64_t(m_sentTotal.load());
}

int64_t Socket::getTotal() const
{
    return getReceivedTotal() + getSentTotal();
}

uint32_t Socket::getReceived() const
{
    return uint32_t(m_received.load());
}

uint32_t Socket::getSent() const
{
    return uint32_t(m_sent.load());
}

uint32_t Socket::getTraffic() const
{
    return getReceived() + getSent();
}

void Socket::exitThread() {}

void Socket::wake()
{
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
    }
}

void Socket::drainWake()
{
    uint64_t count;
    while (::read(m_wake, &count, sizeof count) > 0) {
    }
}

void Socket::countSent(size_t bytes)
{
    m_sent += bytes;
    m_sentTotal += bytes;
}

void Socket::attach(int sock, bool startThread)
{
    ::fcntl(sock, F_SETFL, ::fcntl(sock, F_GETFL) | O_NONBLOCK);
    {
        // Reset under the send mutex so a send on another thread sees either the old state or the
        // whole new one.
        std::lock_guard<std::mutex> guard(m_sendMutex);
        m_sock = sock;
        m_queue.clear();
        m_queueHead = 0;
        m_closeRequested = false;
        m_failed = false;
        m_written = 0;
        m_acknowledged = 0;
        m_watching = false;
        // Only a receive thread writes the queue out; without one, send fails instead of queueing.
        m_writer = startThread;
    }
    m_stopReading = false;
    m_disconnectNotified = false;
    m_threadDone = false;
    m_connected = true;
    if (startThread) {
        m_thread = std::thread([this] {
            m_threadId = std::this_thread::get_id();
            receiveLoop();
        });
    }
}

void Socket::closeSocket()
{
    // The shutdown and the wake make the receive loop's poll return, so the join below can finish.
    shutdownNow();
    if (m_thread.joinable()) {
        // A hook that closes its own socket cannot wait for itself; the
        // thread is then released and the descriptor closed here.
        if (onReceiveThread())
            m_thread.detach();
        else
            m_thread.join();
    }
    m_threadId = std::thread::id{};
    std::lock_guard<std::mutex> guard(m_sendMutex);
    // Closed under the send mutex, and send checks m_sock under it, so a send on another thread
    // never writes to a closed descriptor.
    if (m_sock >= 0)
        ::close(m_sock);
    m_sock = -1;
    m_writer = false;
    m_queue.clear();
    m_queueHead = 0;
    m_connected = false;
}

void Socket::shutdownNow()
{
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        if (m_sock >= 0)
            ::shutdown(m_sock, SHUT_RDWR);
        m_closeRequested = true;
    }
    wake();
}

void Socket::notifyDisconnect()
{
    // exchange makes onDisconnect run at most once per attach, whether disconnect or the loop's
    // end gets here first.
    if (!m_disconnectNotified.exchange(true))
        onDisconnect();
}

void Socket::shutdownAfterSend()
{
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        if (m_sock < 0)
            return;
        m_closeRequested = true;
        // Shut down at once when nothing is queued or no thread would write it out; otherwise the
        // receive loop sends what is left for up to kCloseGrace and then shuts down.
        if (pendingLocked() == 0 || !m_writer)
            ::shutdown(m_sock, SHUT_RDWR);
    }
    wake();
}

void Socket::disconnect()
{
    notifyDisconnect();
    shutdownAfterSend();
    m_connected = false;
}

void Socket::setStallTimeout(std::chrono::milliseconds timeout)
{
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        m_stallTimeout = timeout;
    }
    // The receive loop may be waiting out the old time.
    wake();
}

void Socket::setQueueLimit(size_t bytes)
{
    std::lock_guard<std::mutex> guard(m_sendMutex);
    m_queueLimit = bytes;
}

size_t Socket::queuedBytes()
{
    std::lock_guard<std::mutex> guard(m_sendMutex);
    return pendingLocked();
}

bool Socket::queueFull()
{
    std::lock_guard<std::mutex> guard(m_sendMutex);
    return pendingLocked() >= m_queueLimit;
}

bool Socket::fullAndDraining(std::chrono::milliseconds recent)
{
    std::lock_guard<std::mutex> guard(m_sendMutex);
    // True while the queue is at its limit but bytes reached the kernel within recent: slow rather
    // than stuck.
    return !m_closeRequested && !m_failed && pendingLocked() >= m_queueLimit &&
           std::chrono::steady_clock::now() - m_lastProgress < recent;
}

bool Socket::closing()
{
    std::lock_guard<std::mutex> guard(m_sendMutex);
    return m_closeRequested || m_failed;
}

size_t Socket::unreadBytes()
{
    std::lock_guard<std::mutex> guard(m_sendMutex);
    int count = 0;
    if (m_sock < 0 || ::ioctl(m_sock, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return size_t(count);
}

size_t Socket::unacknowledgedLocked() const
{
    int count = 0;
    // SIOCOUTQ gives the bytes still in the kernel's send queue for this socket.
    if (m_sock < 0 || ::ioctl(m_sock, SIOCOUTQ, &count) != 0 || count < 0)
        return 0;
    return size_t(count);
}

void Socket::wroteLocked(size_t bytes, bool* wakeLoop)
{
    countSent(bytes);
    m_written += bytes;
    if (!m_watching) {
        // The stall clock runs from the moment bytes start to wait.
        m_watching = true;
        // wakeLoop tells the caller to wake the loop, which may be blocked in a poll with no
        // timeout and must start sampling.
        m_lastProgress = m_lastTaken = std::chrono::steady_clock::now();
        *wakeLoop = true;
    }
}

bool Socket::stalledLocked(int* waitMs)
{
    *waitMs = -1;
    const auto now = std::chrono::steady_clock::now();
    size_t unacknowledged = 0;
    if (m_watching) {
        // Clamped so acknowledged never underflows. Example: 10000 written and 4000 still in the
        // kernel give 6000 acknowledged; if that was 5000 before, the stall clock restarts now.
        unacknowledged = std::min<uint64_t>(unacknowledgedLocked(), m_written);
        const uint64_t acknowledged = m_written - unacknowledged;
        if (acknowledged != m_acknowledged) {
            m_acknowledged = acknowledged;
            m_lastProgress = m_lastTaken = now;
        }
        m_watching = unacknowledged > 0;
    }
    // Nothing queued and nothing unacknowledged: no stall and no timeout for the loop.
    if (pendingLocked() == 0 && unacknowledged == 0)
        return false;
    // Measured from m_lastTaken, which only acknowledgements and the start of waiting move: bytes
    // that merely reach the kernel do not end a stall.
    const auto left = m_lastTaken + m_stallTimeout - now;
    if (left <= std::chrono::steady_clock::duration::zero())
        return true;
    *waitMs = int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    // Acknowledgements wake nobody: while bytes wait in the kernel the loop
    // looks again a few times per stall time.
    if (unacknowledged > 0) {
        // Example: a 2000 ms stall time gives 250, clamped to 100; a 20 ms one gives 2, raised to
        // 5.
        const int sample = int(std::clamp<int64_t>(m_stallTimeout.count() / 8, 5, 100));
        *waitMs = std::min(*waitMs, sample);
    }
    return false;
}

bool Socket::flushLocked()
{
    bool wakeLoop = false;
    while (pendingLocked() > 0) {
        const ssize_t n = ::send(m_sock, m_queue.data() + m_queueHead, pendingLocked(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_queueHead += size_t(n);
            m_lastProgress = std::chrono::steady_clock::now();
            wroteLocked(size_t(n), &wakeLoop);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel is full: the rest stays queued and the loop polls for POLLOUT again.
            return true;
        } else {
            // Any other error, or a send of 0, makes the caller fail the connection.
            return false;
        }
    }
    m_queue.clear();
    m_queueHead = 0;
    return true;
}

int32_t Socket::send(const void* data, int32_t size)
{
    if (!data || size <= 0)
        return 0;
    bool wakeLoop = false;
    {
        std::lock_guard<std::mutex> guard(m_sendMutex);
        if (m_sock < 0 || m_closeRequested || m_failed)
            return 0;
        const auto* bytes = static_cast<const uint8_t*>(data);
        size_t left = size_t(size);
        // Bytes go straight to the kernel only while nothing is queued, so they never overtake
        // queued ones.
        while (left > 0 && pendingLocked() == 0) {
            const ssize_t n = ::send(m_sock, bytes, left, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                bytes += n;
                left -= size_t(n);
                wroteLocked(size_t(n), &wakeLoop);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                break;
            } else {
                m_failed = true;
                return 0;
            }
        }
        if (left > 0) {
            // Without a receive thread nothing would write the queue out.
            if (!m_writer || pendingLocked() + left > kSendQueueHardLimit) {
                m_failed = true;
                ::shutdown(m_sock, SHUT_RDWR);
                return 0;
            }
            // The consumed prefix is erased once it is at least half the buffer. Example: 1000
            // bytes held with the head at 600, so the 600 are erased and the head returns to 0.
            if (m_queueHead > 0 && m_queueHead >= m_queue.size() / 2) {
                m_queue.erase(m_queue.begin(), m_queue.begin() + ptrdiff_t(m_queueHead));
                m_queueHead = 0;
            }
            if (pendingLocked() == 0 && !m_watching)
                m_lastProgress = m_lastTaken = std::chrono::steady_clock::now();
            m_queue.insert(m_queue.end(), bytes, bytes + left);
            wakeLoop = true;
        }
    }
    // Only a receive loop that was not watching needs telling: one that is
    // looks again on its own.
    if (wakeLoop)
        wake();
    // The whole size is reported even when part of it only sits in the queue.
    return size;
}

void Socket::receiveLoop()
{
    uint8_t buffer[4096];
    std::memset(buffer, 0, sizeof buffer);
    std::chrono::steady_clock::time_point closeDeadline{};
    bool closing = false;
    // While reading is held back the loop looks again this often.
    constexpr int kHeldBackMs = 5;
    for (;;) {
        const bool reading = closing || readyToReceive();
        short events = reading ? POLLIN : 0;
        // Closing polls every 50 ms to meet the grace deadline; reading waits for events; held
        // back looks again every kHeldBackMs.
        int timeout = closing ? 50 : reading ? -1 : kHeldBackMs;
        {
            std::lock_guard<std::mutex> guard(m_sendMutex);
            if (pendingLocked() > 0)
                events |= POLLOUT;
            if (m_closeRequested && !closing) {
                closing = true;
                closeDeadline = std::chrono::steady_clock::now() + kCloseGrace;
            }
            // The close completes once the queue is empty or kCloseGrace has run out, whichever
            // comes first.
            if (closing && (pendingLocked() == 0 || std::chrono::steady_clock::now() >= closeDeadline)) {
                ::shutdown(m_sock, SHUT_RDWR);
                break;
            }
            int stallWait = -1;
            // Stalls are not checked while closing: the grace deadline bounds that phase.
            if (!closing && stalledLocked(&stallWait)) {
                m_failed = true;
                ::shutdown(m_sock, SHUT_RDWR);
                break;
            }
            if (stallWait >= 0 && (timeout < 0 || stallWait < timeout))
                timeout = stallWait;
        }
        pollfd fds[2] = {{m_sock, events, 0}, {m_wake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents)
            drainWake();
        if (fds[0].revents & POLLOUT) {
            std::lock_guard<std::mutex> guard(m_sendMutex);
            if (!flushLocked()) {
                m_failed = true;
                break;
            }
        }
        // A peer that hung up is read to its end even while reading is
        // held back: nothing more can come after it.
        if (fds[0].revents & (reading ? (POLLIN | POLLHUP | POLLERR) : (POLLHUP | POLLERR))) {
            // One read of at most 4096 bytes per pass; poll reports the rest on the next one.
            const ssize_t n = ::recv(m_sock, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_received += uint64_t(n);
                m_receivedTotal += uint64_t(n);
                // Bytes read while closing are counted but not passed to onReceive.
                if (!closing)
                    onReceive(buffer, int32_t(n));
                // A set m_stopReading ends the loop after this batch.
                if (m_stopReading)
                    break;
            } else if (n == 0) {
                break;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                break;
            }
        }
    }
    m_connected = false;
    exitThread();
    // Set last, so anyone who sees it knows exitThread has already returned.
    m_threadDone = true;
}
