#pragma once
// platform/net: TCP over POSIX sockets in place of Winsock 2, with one
// receive thread (std::thread) per connected socket. The classes count bytes
// and know nothing of what they carry. Only this folder includes socket headers.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A connected (or listening) TCP socket and its receive thread. Sends never
// block the caller and never raise SIGPIPE: what the kernel does not take at
// once waits in a queue that the receive thread writes out. A peer is
// dropped when it takes none of the bytes sent to it for the stall time
// (bytes in the kernel's send buffer that it has not acknowledged count as
// well as the queue), or when the queue passes a hard bound. A user that
// forwards what it reads may slow its senders (readyToReceive) while a
// receiver whose queue is full is still taking bytes.
class Socket {
public:
    // Queued bytes from which a receiver counts as full (queueFull), unless
    // told otherwise (setQueueLimit).
    static constexpr size_t kSendQueueLimit = 1 << 20;
    // Queued bytes no peer may leave unread: room for the relay's largest
    // answer (every stored value at once, 2000 chunks under 32000 bytes) on
    // top of a full queue.
    static constexpr size_t kSendQueueHardLimit = 80u << 20;
    // How long a peer may take none of its queued bytes before it is dropped.
    static constexpr std::chrono::milliseconds kDefaultStallTimeout{10000};
    // How long a closing socket keeps writing out its queue.
    static constexpr std::chrono::milliseconds kCloseGrace{1000};
    // The kernel's receive buffer of an outgoing connection. A process
    // that stops (a debugger, SIGSTOP, a machine that sleeps) no longer
    // reads, but its kernel goes on acknowledging what arrives until this
    // buffer is full: with the kernel's own default of megabytes, the
    // server would see the stall only after minutes of a race's traffic.
    static constexpr int kClientReceiveBuffer = 16 << 10;
    // Sets it on a socket not yet connected.
    static void limitReceiveBuffer(int sock);

    virtual ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // One received block, on the receive thread.
    virtual int32_t onReceive(const uint8_t* data, int32_t size);
    // The connection ended or is being closed; runs once per connection.
    virtual void onDisconnect();
    virtual bool isConnected() const;
    virtual int64_t getReceivedTotal() const;
    virtual int64_t getSentTotal() const;
    virtual int64_t getTotal() const;
    virtual uint32_t getReceived() const;
    virtual uint32_t getSent() const;
    virtual uint32_t getTraffic() const;
    // Runs last on the receive thread; the thread ends when it returns.
    virtual void exitThread();

    // Hands all of data to the connection: the count on success, 0 when the
    // socket is closed, failed or its peer was dropped for not reading.
    int32_t send(const void* data, int32_t size);
    // onDisconnect, then shut down both directions once the queued bytes are
    // out (or the grace time ran out). The socket stays open until closed.
    void disconnect();
    // Shuts down after the queued bytes are out, without onDisconnect here:
    // the receive thread reports the end.
    void shutdownAfterSend();

    bool threadFinished() const { return m_threadDone.load(); }
    void setStallTimeout(std::chrono::milliseconds timeout);
    void setQueueLimit(size_t bytes);
    // Bytes handed to send that the kernel has not taken yet.
    size_t queuedBytes();
    bool queueFull();
    // Full, and the peer took bytes within the last `recent`: worth waiting
    // for. A full receiver that took nothing for longer is stalled, and
    // waiting for it would only hold everyone else up.
    bool fullAndDraining(std::chrono::milliseconds recent);
    // Closing (asked to, or failed): what it still does is wind down.
    bool closing();
    // Received bytes waiting in the kernel that the receive thread has not
    // read yet.
    size_t unreadBytes();

protected:
    Socket();
    // Takes a connected descriptor (made non-blocking here) and starts the
    // receive thread when asked. The object must be complete by then.
    void attach(int sock, bool startThread);
    // Ends the connection at once, joins the receive thread and closes the
    // descriptor. Every class that overrides the hooks calls it in its own
    // destructor, before its members go.
    void closeSocket();
    // From onReceive: the receive loop ends after this block.
    void stopReading() { m_stopReading = true; }
    // Asked on the receive thread before each read. False leaves what the
    // peer sends in the kernel, so TCP slows the peer down, and the question
    // comes again a few milliseconds later; queued bytes still go out.
    virtual bool readyToReceive() { return true; }
    // Shut down both directions now (queued bytes are dropped).
    void shutdownNow();
    // Runs onDisconnect unless it already ran for this connection.
    void notifyDisconnect();
    bool onReceiveThread() const { return m_threadId.load() == std::this_thread::get_id(); }
    // Wakes the receive thread (or a waiting accept).
    void wake();
    void drainWake();

    int m_sock = -1;
    int m_wake = -1;
    std::atomic<bool> m_connected{false};

private:
    void receiveLoop();
    // Writes queued bytes until the kernel is full; false on a failed peer.
    bool flushLocked();
    // How long the receive loop may wait before it must look at the stall
    // clock again; -1 when nothing waits for the peer. True when the peer
    // stalled.
    bool stalledLocked(int* waitMs);
    // Sent bytes the peer has not acknowledged yet (the kernel's count).
    size_t unacknowledgedLocked() const;
    // The kernel took bytes: from now on the receive loop watches whether
    // the peer acknowledges them.
    void wroteLocked(size_t bytes, bool* wakeLoop);
    size_t pendingLocked() const { return m_queue.size() - m_queueHead; }
    void countSent(size_t bytes);

    std::thread m_thread;
    std::atomic<std::thread::id> m_threadId{};
    std::atomic<bool> m_threadDone{false};
    std::atomic<bool> m_disconnectNotified{false};
    bool m_stopReading = false; // receive thread only

    std::mutex m_sendMutex; // guards the queue, the close request and m_sock changes
    std::vector<uint8_t> m_queue;
    size_t m_queueHead = 0;
    bool m_closeRequested = false;
    bool m_failed = false;
    // A receive thread writes the queue out (set before it starts, so that
    // senders on other threads never look at the thread object itself).
    bool m_writer = false;
    // When bytes last started to wait for the peer, or it last took some.
    std::chrono::steady_clock::time_point m_lastProgress{};
    // When bytes last started to wait for the peer, or the peer last
    // acknowledged some: the stall clock. The kernel taking bytes into its
    // own send buffer is no sign of the peer, which may have stopped.
    std::chrono::steady_clock::time_point m_lastTaken{};
    std::chrono::milliseconds m_stallTimeout = kDefaultStallTimeout;
    size_t m_queueLimit = kSendQueueLimit;
    // Bytes the kernel took since attach, and how many of them the peer had
    // acknowledged when the receive loop last looked.
    uint64_t m_written = 0;
    uint64_t m_acknowledged = 0;
    // Written bytes may still wait for the peer's acknowledgement.
    bool m_watching = false;

    // Each pair grows by the same amounts; nothing resets them.
    std::atomic<uint64_t> m_received{0}, m_receivedTotal{0};
    std::atomic<uint64_t> m_sent{0}, m_sentTotal{0};
};
