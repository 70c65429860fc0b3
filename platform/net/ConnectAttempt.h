#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One outgoing TCP connection in the making, on a thread of its own: the
// name is resolved (IPv4, first address) and the connection made there, so
// that the caller's thread never waits for either. The caller looks at the
// outcome whenever it likes and takes the connected descriptor. The first
// bytes for the other side (a greeting) go out on that thread as soon as
// the connection stands: a server that gives an unspoken connection only a
// few seconds hears from the caller however long the caller's own frames
// take.
class ConnectAttempt {
public:
    enum class Outcome {
        Pending,
        Connected,
        NameNotFound, // the name does not resolve
        Refused,      // the machine answered: nothing listens on the port
        Unreachable,  // no answer within the time, or no route to the machine
        Cancelled,
    };

    // Starts at once; the connection must be made, and the greeting handed
    // to the kernel, within `timeout`. A connection that has greeted the
    // other side and is then given up, or never taken, says the farewell
    // before it closes, so that the other side hears it was left.
    ConnectAttempt(const std::string& host, uint16_t port, std::chrono::milliseconds timeout,
                   std::vector<uint8_t> greeting = {}, std::vector<uint8_t> farewell = {});
    // Cancels. It waits for the thread only when it has finished: a name
    // lookup still running finishes on its own, its result thrown away.
    ~ConnectAttempt();
    ConnectAttempt(const ConnectAttempt&) = delete;
    ConnectAttempt& operator=(const ConnectAttempt&) = delete;

    Outcome outcome() const;
    // The connected descriptor, once, after Connected; -1 otherwise. The
    // caller owns it.
    int takeSocket();
    void cancel();

private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared, std::string host, uint16_t port, std::chrono::milliseconds timeout,
                    std::vector<uint8_t> greeting);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};
