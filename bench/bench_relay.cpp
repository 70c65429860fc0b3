// The relay on loopback with six clients (NetControl, as the game uses it)
// sending pose-sized chunks (37 payload bytes): the forwarding throughput
// when every client sends as fast as the others keep up, the forwarding
// latency at the game's rate of 100 chunks per second and client, and the
// same latency seen by five clients while the sixth has stopped reading.
// With a bulk send of six megabytes from the first client half a second
// in, the stalled client's queue runs full past the kernel's buffers; the
// same bulk without a stalled client is the figure to compare with. Each
// run reports the median, 99th percentile and largest forwarding latency
// and the longest gap between two poses at any receiver. Each runs with the
// relay's checks of who may say what (argument 1: every client has entered
// the lobby and the host started the race, so that each pose comes from
// its kart's driver) and without them (0), side by side.
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"
#include "game/net/RelayCore.h"
#include "support/HeldHandler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kClients = 6;
constexpr int32_t kPoseId = 37;
constexpr int32_t kPoseBytes = 37;
// The bulk goes out as the host's name: a message of any length that the
// host may send.
constexpr int32_t kBulkId = 25;
constexpr int32_t kBulkBytes = 30000;
constexpr int kBulkChunks = 200;

int64_t nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Counts poses and the time each took from its sender.
class PoseCounter : public NetHandler {
public:
    void operator()(const uint8_t* payload, int32_t size) override
    {
        int64_t sent;
        std::memcpy(&sent, payload + 1, sizeof sent);
        const int64_t now = nowNs();
        m_latencyUs.push_back(double(now - sent) / 1000.0);
        if (m_lastNs)
            m_longestGapUs = std::max(m_longestGapUs, double(now - m_lastNs) / 1000.0);
        m_lastNs = now;
        m_count.fetch_add(1, std::memory_order_release);
    }
    std::vector<double> m_latencyUs; // read under the client's lock
    int64_t m_lastNs = 0;
    double m_longestGapUs = 0.0;
    std::atomic<int64_t> m_count{0};
};


void sendBytes(NetControl& net, int32_t id, std::initializer_list<uint8_t> bytes)
{
    net.beginChunk(id);
    for (const uint8_t b : bytes)
        net.writeByte(b);
    net.sendChunk();
}

struct Game {
    explicit Game(bool checks)
    {
        RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        config.senderChecks = checks;
        relay = std::make_unique<NetServer>(config);
        for (int i = 0; i < kClients; ++i) {
            clients.push_back(std::make_unique<NetControl>());
            clients.back()->setPort(relay->getPort());
            clients.back()->connect("127.0.0.1", i == 0);
        }
        // Each player takes the kart of its slot and the host starts: the
        // race's kart i is slot i's. Without the checks the same messages
        // go out, so that both runs differ in the checks alone.
        for (int i = 0; i < kClients; ++i) {
            sendBytes(*clients[size_t(i)], 27, {uint8_t(i), 0});
            sendBytes(*clients[size_t(i)], 23, {uint8_t(i), uint8_t(i)});
        }
        // The host starts once every entry is through.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sendBytes(*clients[0], 29, {uint8_t(kClients)});
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (checks && relay->driverOf(kClients - 1) != kClients - 1 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        started = !checks || relay->driverOf(kClients - 1) == kClients - 1;
    }
    ~Game()
    {
        clients.clear();
        relay.reset();
    }
    void sendBulk(int client)
    {
        NetControl& net = *clients[size_t(client)];
        for (int i = 0; i < kBulkChunks; ++i) {
            net.beginChunk(kBulkId);
            for (int32_t b = 0; b < kBulkBytes; ++b)
                net.writeByte(uint8_t(b));
            net.sendChunk();
        }
    }
    void sendPose(int client)
    {
        NetControl& net = *clients[size_t(client)];
        uint8_t pose[kPoseBytes] = {uint8_t(client)};
        const int64_t sent = nowNs();
        std::memcpy(pose + 1, &sent, sizeof sent);
        net.beginChunk(kPoseId);
        for (const uint8_t byte : pose)
            net.writeByte(byte);
        net.sendChunk();
    }

    std::unique_ptr<NetServer> relay;
    std::vector<std::unique_ptr<NetControl>> clients;
    bool started = true;
};

double percentile(std::vector<double>& values, double p)
{
    if (values.empty())
        return 0.0;
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size())));
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(at), values.end());
    return values[at];
}

void BM_RelayThroughput(benchmark::State& state)
{
    const bool checks = state.range(0) != 0;
    constexpr int kRounds = 20000;
    constexpr int kWindow = 200; // rounds a sender may run ahead of its receivers
    for (auto _ : state) {
        Game game(checks);
        if (!game.started) {
            state.SkipWithError("the race did not start");
            break;
        }
        std::vector<PoseCounter*> counters;
        for (auto& client : game.clients) {
            counters.push_back(new PoseCounter);
            client->addHandler(kPoseId, kPoseBytes, counters.back());
        }
        const auto start = Clock::now();
        auto delivered = [&] {
            int64_t least = INT64_MAX;
            for (PoseCounter* c : counters)
                least = std::min(least, c->m_count.load(std::memory_order_acquire));
            return least;
        };
        for (int round = 0; round < kRounds; ++round) {
            for (int c = 0; c < kClients; ++c)
                game.sendPose(c);
            while (delivered() < int64_t(kClients - 1) * (round - kWindow))
                std::this_thread::yield();
        }
        while (delivered() < int64_t(kClients - 1) * kRounds)
            std::this_thread::yield();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        state.counters["chunks_per_s"] = double(kClients) * (kClients - 1) * kRounds / seconds;
    }
}

// Takes bulk chunks and drops them.
class BulkSink : public NetHandler {
public:
    void operator()(const uint8_t*, int32_t) override {}
};

// Every client but the stalled ones sends a pose each 10 ms for two seconds.
void runAtGameRate(benchmark::State& state, bool sixthStalls, bool bulk)
{
    constexpr int kFrames = 200;
    const bool checks = state.range(0) != 0;
    for (auto _ : state) {
        Game game(checks);
        if (!game.started) {
            state.SkipWithError("the race did not start");
            break;
        }
        std::vector<PoseCounter*> counters;
        HeldHandler* staller = nullptr;
        const int senders = sixthStalls ? kClients - 1 : kClients;
        for (int c = 0; c < kClients; ++c) {
            if (c < senders) {
                counters.push_back(new PoseCounter);
                game.clients[size_t(c)]->addHandler(kPoseId, kPoseBytes, counters.back());
            } else {
                staller = new HeldHandler;
                game.clients[size_t(c)]->addHandler(kPoseId, kPoseBytes, staller);
            }
            game.clients[size_t(c)]->addHandler(kBulkId, -1, new BulkSink);
        }
        const auto start = Clock::now();
        std::vector<std::thread> threads;
        for (int c = 0; c < senders; ++c)
            threads.emplace_back([&, c] {
                for (int frame = 0; frame < kFrames; ++frame) {
                    std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * frame + c));
                    game.sendPose(c);
                    if (bulk && c == 0 && frame == 50)
                        game.sendBulk(c);
                }
            });
        for (auto& thread : threads)
            thread.join();
        const auto deadline = Clock::now() + std::chrono::seconds(2);
        auto done = [&] {
            for (PoseCounter* c : counters)
                if (c->m_count.load(std::memory_order_acquire) < int64_t(senders - 1) * kFrames)
                    return false;
            return true;
        };
        while (!done() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Handlers run under their client's lock: the samples are copied under it.
        std::vector<double> all;
        int64_t received = 0;
        double longestGap = 0.0;
        for (int c = 0; c < senders; ++c) {
            std::lock_guard<std::recursive_mutex> guard(game.clients[size_t(c)]->getLock());
            all.insert(all.end(), counters[size_t(c)]->m_latencyUs.begin(), counters[size_t(c)]->m_latencyUs.end());
            received += counters[size_t(c)]->m_count.load();
            longestGap = std::max(longestGap, counters[size_t(c)]->m_longestGapUs);
        }
        if (staller)
            staller->release();
        state.counters["received"] = double(received);
        state.counters["expected"] = double(int64_t(senders) * (senders - 1) * kFrames);
        state.counters["median_us"] = percentile(all, 0.5);
        state.counters["p99_us"] = percentile(all, 0.99);
        state.counters["max_us"] = percentile(all, 1.0);
        state.counters["gap_ms"] = longestGap / 1000.0;
    }
}

// The relay's own work for one pose, without sockets: six players in a
// started race, each chunk handed to the relay and forwarded to the five
// others. The time of each hand-over is taken; the median and 99th
// percentile per chunk are the part of the forwarding latency that the
// relay adds.
class CountingOutbox : public RelayOutbox {
public:
    void send(uint32_t, const uint8_t*, size_t size) override { bytes += size; }
    void close(uint32_t) override {}
    size_t bytes = 0;
};

void BM_RelayCoreForward(benchmark::State& state)
{
    const bool checks = state.range(0) != 0;
    constexpr int kChunks = 200000;
    RelayRules rules;
    rules.senderChecks = checks;
    RelayCore core(3.0, rules);
    CountingOutbox out;
    auto chunk = [](uint16_t id, std::initializer_list<uint8_t> payload) {
        std::vector<uint8_t> bytes = {uint8_t(payload.size() + 4), 0, uint8_t(id), uint8_t(id >> 8)};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    };
    for (uint32_t c = 0; c < uint32_t(kClients); ++c) {
        core.connect(c + 1, 0.0);
        const auto join = chunk(c == 0 ? 1 : 2, {});
        core.receive(c + 1, join.data(), join.size(), 0.0, out);
        for (const auto& entry : {chunk(27, {uint8_t(c), 0}), chunk(23, {uint8_t(c), uint8_t(c)})})
            core.receive(c + 1, entry.data(), entry.size(), 0.0, out);
    }
    const auto start = chunk(29, {uint8_t(kClients)});
    core.receive(1, start.data(), start.size(), 0.0, out);
    std::vector<std::vector<uint8_t>> poses;
    for (int c = 0; c < kClients; ++c) {
        std::vector<uint8_t> pose = chunk(kPoseId, {uint8_t(c)});
        pose.resize(size_t(kPoseBytes) + 4);
        pose[0] = uint8_t(pose.size());
        poses.push_back(pose);
    }
    for (auto _ : state) {
        std::vector<double> ns;
        ns.reserve(kChunks);
        for (int i = 0; i < kChunks; ++i) {
            const int c = i % kClients;
            const auto before = Clock::now();
            core.receive(uint32_t(c + 1), poses[size_t(c)].data(), poses[size_t(c)].size(), 1.0, out);
            ns.push_back(double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - before).count()));
        }
        state.counters["median_ns"] = percentile(ns, 0.5);
        state.counters["p99_ns"] = percentile(ns, 0.99);
        state.counters["forwarded_bytes"] = double(out.bytes);
    }
}

void BM_RelayLatency100Hz(benchmark::State& state)
{
    runAtGameRate(state, false, false);
}

void BM_RelayLatencySixthStalled(benchmark::State& state)
{
    runAtGameRate(state, true, false);
}

void BM_RelayLatencyBulk(benchmark::State& state)
{
    runAtGameRate(state, false, true);
}

void BM_RelayLatencyBulkSixthStalled(benchmark::State& state)
{
    runAtGameRate(state, true, true);
}

BENCHMARK(BM_RelayCoreForward)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayThroughput)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayLatency100Hz)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayLatencySixthStalled)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayLatencyBulk)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelayLatencyBulkSixthStalled)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
