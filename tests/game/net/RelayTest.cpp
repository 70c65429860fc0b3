// The relay over loopback: admission, forwarding, stored values, lock,
// barrier, departures, and clients that send what no client should. Every
// case ends with a host and a guest that still exchange chunks.
#include "support/LoopbackPeer.h"
#include "game/net/NetServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr uint16_t kGameId = 500;
constexpr uint16_t kSyncId = 499;

// Fields of a chunk that may not have come.
Bytes payloadOf(const std::optional<TestChunk>& chunk)
{
    return chunk ? chunk->payload : Bytes{0xEE, 0xEE, 0xEE};
}
int idOf(const std::optional<TestChunk>& chunk)
{
    return chunk ? chunk->id : -1;
}

// The relay handles each connection's chunks in order but connections side
// by side: once to has the chunk from sent after it, everything from sent
// before it took effect.
void sync(LoopbackPeer& from, LoopbackPeer& to)
{
    ASSERT_TRUE(from.sendChunk(kSyncId));
    ASSERT_EQ(idOf(to.readId(kSyncId)), kSyncId);
}

// The longest a thread of this process that only sleeps a millisecond at a
// time overslept while the watch ran: what a busy machine's scheduler took
// from threads here. A bound on a wall-clock gap allows for it, so that the
// bound catches the relay's pauses and not the machine's load.
class SchedulerWatch {
public:
    SchedulerWatch()
        : m_thread([this] {
              auto last = std::chrono::steady_clock::now();
              while (!m_stop) {
                  std::this_thread::sleep_for(1ms);
                  const auto now = std::chrono::steady_clock::now();
                  const double over = std::chrono::duration<double, std::milli>(now - last).count() - 1.0;
                  if (over > m_longestMs)
                      m_longestMs = over;
                  last = now;
              }
          })
    {
    }
    ~SchedulerWatch() { stop(); }
    double stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_longestMs;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_longestMs{0.0};
    std::thread m_thread;
};

class RelayTest : public ::testing::Test {
protected:
    static RelayConfig loopbackConfig()
    {
        RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        config.maxConnections = 12;
        // Long enough that a busy machine starting a connection's receive
        // thread never passes it between a join's connect and its message.
        config.unjoinedTimeout = 2.0;
        config.stallTimeout = 0.5;
        // These players trade ids of no game message, without a lobby.
        config.senderChecks = false;
        return config;
    }

    void SetUp() override { ASSERT_NE(relay->getPort(), 0); }

    // A client that joined with the given message and got the given slot;
    // receiveBuffer > 0 makes it a slow reader.
    std::unique_ptr<LoopbackPeer> join(uint16_t joinId, int expectedSlot, int receiveBuffer = 0)
    {
        auto peer = std::make_unique<LoopbackPeer>();
        EXPECT_TRUE(peer->connect(relay->getPort(), receiveBuffer));
        peer->sendChunk(joinId);
        const auto reply = peer->read();
        EXPECT_TRUE(reply);
        if (reply) {
            EXPECT_EQ(reply->id, 3);
            EXPECT_EQ(reply->payload, Bytes{uint8_t(expectedSlot)});
        }
        return peer;
    }
    std::unique_ptr<LoopbackPeer> joinHost() { return join(1, 0); }

    // Refused, with the reason the refusal carries.
    void expectRefused(uint16_t joinId, uint8_t reason)
    {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.connect(relay->getPort()));
        peer.sendChunk(joinId);
        const auto reply = peer.read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->id, 4);
        EXPECT_EQ(reply->payload, Bytes{reason});
        EXPECT_TRUE(peer.closedWithin());
    }

    // from sends a chunk that to must receive within a second.
    static void expectDelivered(LoopbackPeer& from, LoopbackPeer& to, uint16_t id = kGameId, const Bytes& payload = {7, 7})
    {
        ASSERT_TRUE(from.sendChunk(id, payload));
        const auto got = to.read(1000ms);
        ASSERT_TRUE(got) << "chunk " << id << " not delivered";
        EXPECT_EQ(got->id, id);
        EXPECT_EQ(got->payload, payload);
    }
    // The departure of the slot's player is the next chunk each peer gets.
    static void expectDeparture(int slot, std::initializer_list<LoopbackPeer*> peers)
    {
        for (LoopbackPeer* peer : peers) {
            const auto got = peer->read();
            ASSERT_TRUE(got) << "no departure of slot " << slot;
            EXPECT_EQ(got->id, 6);
            EXPECT_EQ(got->payload, Bytes{uint8_t(slot)});
        }
    }
    static void expectHealthy(LoopbackPeer& host, LoopbackPeer& guest)
    {
        expectDelivered(host, guest, kGameId, {1, 2, 3});
        expectDelivered(guest, host, kGameId + 1, {4});
    }

    std::unique_ptr<NetServer> relay = std::make_unique<NetServer>(loopbackConfig());
};

TEST_F(RelayTest, SixSlotsThenRefusals)
{
    expectRefused(2, relaymsg::kRefusedNoGame);
    auto host = joinHost();
    expectRefused(1, relaymsg::kRefusedHostTaken);
    std::vector<std::unique_ptr<LoopbackPeer>> guests;
    for (int slot = 1; slot < 6; ++slot)
        guests.push_back(join(2, slot));
    expectRefused(2, relaymsg::kRefusedFull); // the seventh
    guests[2]->sendChunk(6); // slot 3 leaves; the next guest gets it
    EXPECT_TRUE(guests[2]->closedWithin());
    expectDeparture(3, {host.get(), guests[0].get(), guests[1].get(), guests[3].get(), guests[4].get()});
    guests[2] = join(2, 3);
    expectHealthy(*host, *guests[0]);
}

TEST_F(RelayTest, LockRefusesGuestsUntilTheNextHost)
{
    auto host = joinHost();
    auto guest = join(2, 1);
    host->sendChunk(10, {1});
    sync(*host, *guest);
    expectRefused(2, relaymsg::kRefusedLocked);
    host->sendChunk(10, {0});
    sync(*host, *guest);
    auto second = join(2, 2);
    host->sendChunk(10, {1});
    sync(*host, *guest);
    host.reset();
    EXPECT_EQ(payloadOf(guest->readId(6)), Bytes{0});
    // A new host clears the lock, the slots and the stored values.
    host = joinHost();
    guest = join(2, 1);
    expectHealthy(*host, *guest);
}

TEST_F(RelayTest, ForwardsToEveryOtherSlotAndStoresTheLastPayload)
{
    auto host = joinHost();
    std::vector<std::unique_ptr<LoopbackPeer>> guests;
    for (int slot = 1; slot < 6; ++slot)
        guests.push_back(join(2, slot));
    // Track message 26 with one byte from slot 2.
    ASSERT_TRUE(guests[1]->sendChunk(26, {9}));
    for (int i = 0; i < 5; ++i) {
        LoopbackPeer& receiver = i == 1 ? *host : *guests[size_t(i)];
        const auto got = receiver.read(1000ms);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->id, 26);
        EXPECT_EQ(got->payload, Bytes{9});
    }
    EXPECT_TRUE(guests[1]->silentFor(100ms));

    // An empty payload is forwarded but leaves nothing to resend.
    ASSERT_TRUE(host->sendChunk(27));
    EXPECT_EQ(idOf(guests[0]->read()), 27);
    ASSERT_TRUE(host->sendChunk(28, {1, 2}));
    ASSERT_TRUE(host->sendChunk(28, {3}));
    for (int i = 0; i < 3; ++i) // 27, 28, 28 have passed the relay
        ASSERT_TRUE(guests[4]->read());
    guests[4]->sendChunk(8);
    const std::vector<std::pair<uint16_t, Bytes>> expected = {{26, {9}}, {28, {3}}, {9, {}}};
    for (const auto& [id, payload] : expected) {
        const auto got = guests[4]->readId(id);
        ASSERT_TRUE(got) << id;
        EXPECT_EQ(got->payload, payload);
    }
}

// Stored values are bounded by the ids and the chunk length alone: values
// far over half a megabyte together all come back to a late client.
TEST_F(RelayTest, EveryStoredValueComesBackWhateverTheirTotal)
{
    auto host = joinHost();
    auto guest = join(2, 1);
    constexpr int kValues = 40;
    for (int i = 0; i < kValues; ++i) {
        ASSERT_TRUE(host->sendChunk(uint16_t(600 + i), Bytes(30000, uint8_t(i))));
        ASSERT_EQ(idOf(guest->read()), 600 + i);
    }
    guest->sendChunk(8);
    for (int i = 0; i < kValues; ++i) {
        const auto got = guest->read();
        ASSERT_TRUE(got) << i;
        EXPECT_EQ(got->id, 600 + i);
        EXPECT_EQ(got->payload, Bytes(30000, uint8_t(i)));
    }
    EXPECT_EQ(idOf(guest->read()), 9);
}

// A host that floods the relay is slowed down to the pace its slow guest
// reads at; the guest gets every chunk in order and stays connected.
TEST_F(RelayTest, AFloodIsSlowedToTheReaderNotDroppedOnIt)
{
    auto host = joinHost();
    auto guest = join(2, 1, 4096);
    constexpr int kChunks = 200; // 6 MB
    std::thread flood([&] {
        for (int i = 0; i < kChunks; ++i)
            if (!host->sendChunk(uint16_t(kGameId + i % 3), Bytes(30000, uint8_t(i))))
                return;
    });
    int received = 0;
    for (; received < kChunks; ++received) {
        const auto got = guest->read();
        if (!got || got->id != kGameId + received % 3 || got->payload != Bytes(30000, uint8_t(received)))
            break;
        if (received % 16 == 0)
            std::this_thread::sleep_for(5ms);
    }
    // Should the guest have been lost, the relay drops it and reads the
    // rest of the flood, which lets the sending thread end.
    if (received < kChunks)
        guest->reset();
    flood.join();
    ASSERT_EQ(received, kChunks) << "the guest lost the flood at this chunk";
    expectHealthy(*host, *guest);
}

// Six players at the game's pose rate; the last stops reading, and the host
// sends almost five megabytes besides. While the stalled one is still in the game
// the five others get every pose and every byte; once its stall time is
// out it is dropped and its end told; nothing else is lost.
TEST_F(RelayTest, AStalledPlayerHoldsNobodyBackAndIsDroppedAfterItsStallTime)
{
    RelayConfig config = loopbackConfig();
    // Long enough that nothing here waits for it, until it is shortened.
    config.stallTimeout = 600.0;
    // Full well before the bulk is through, past what the kernel buffers.
    config.queueLimit = 256 * 1024;
    relay = std::make_unique<NetServer>(config);
    constexpr int kPlayers = 6, kStalled = 5, kFrames = 150, kBulkChunks = 160;
    constexpr uint16_t kPose = 37, kBulk = 600;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    peers.push_back(joinHost());
    for (int slot = 1; slot < kPlayers; ++slot)
        peers.push_back(join(2, slot, slot == kStalled ? 4096 : 0));

    struct Reader {
        std::vector<std::vector<uint32_t>> poses = std::vector<std::vector<uint32_t>>(kPlayers);
        int bulk = 0;
        bool broken = false; // something arrived that should not have
        bool complete = false, departed = false;
        double longestGapMs = 0.0;
    };
    std::vector<Reader> readers(kPlayers - 1);
    std::atomic<int> complete{0};
    std::atomic<bool> stallShortened{false};
    std::vector<std::thread> threads;
    for (int slot = 0; slot < kStalled; ++slot)
        threads.emplace_back([&, slot] {
            Reader& r = readers[size_t(slot)];
            LoopbackPeer& peer = *peers[size_t(slot)];
            auto last = std::chrono::steady_clock::now();
            while (!r.departed) {
                const auto got = peer.read();
                if (!got) {
                    r.broken = true;
                    break;
                }
                const auto now = std::chrono::steady_clock::now();
                if (got->id == kPose && got->payload.size() == 37 && got->payload[0] < kPlayers) {
                    r.longestGapMs = std::max(r.longestGapMs, std::chrono::duration<double, std::milli>(now - last).count());
                    last = now;
                    uint32_t seq;
                    std::memcpy(&seq, got->payload.data() + 1, 4);
                    r.poses[got->payload[0]].push_back(seq);
                } else if (got->id == kBulk && got->payload == Bytes(30000, uint8_t(r.bulk))) {
                    ++r.bulk;
                } else if (got->id == 6 && got->payload == Bytes{kStalled} && stallShortened) {
                    r.departed = true;
                } else {
                    r.broken = true;
                    break;
                }
                bool all = r.bulk == (slot == 0 ? 0 : kBulkChunks);
                for (int from = 0; from < kPlayers; ++from)
                    all = all && (from == slot || int(r.poses[size_t(from)].size()) == kFrames);
                if (all && !r.complete) {
                    r.complete = true;
                    ++complete;
                }
            }
        });
    const auto start = std::chrono::steady_clock::now();
    for (int slot = 0; slot < kPlayers; ++slot)
        threads.emplace_back([&, slot] {
            for (uint32_t frame = 0; frame < kFrames; ++frame) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * frame));
                Bytes pose(37, 0);
                pose[0] = uint8_t(slot);
                std::memcpy(pose.data() + 1, &frame, 4);
                peers[size_t(slot)]->sendChunk(kPose, pose);
                if (slot == 0 && frame == 20)
                    for (int i = 0; i < kBulkChunks; ++i)
                        peers[0]->sendChunk(kBulk, Bytes(30000, uint8_t(i)));
            }
        });
    // Everything reaches the five while the stalled one is still in the game.
    while (complete < kStalled && std::none_of(readers.begin(), readers.end(), [](const Reader& r) { return r.broken; }))
        std::this_thread::sleep_for(1ms);
    stallShortened = true;
    relay->setStallTimeout(0.5);
    for (std::thread& thread : threads)
        thread.join();
    for (int slot = 0; slot < kStalled; ++slot) {
        SCOPED_TRACE(slot);
        const Reader& r = readers[size_t(slot)];
        EXPECT_FALSE(r.broken) << "a pose or a byte went missing, or came out of place";
        EXPECT_TRUE(r.complete);
        EXPECT_TRUE(r.departed) << "the stalled one's end was not told";
        for (int from = 0; from < kPlayers; ++from) {
            if (from == slot)
                continue;
            std::vector<uint32_t> expected(kFrames);
            for (uint32_t i = 0; i < kFrames; ++i)
                expected[i] = i;
            EXPECT_EQ(r.poses[size_t(from)], expected) << "from " << from;
        }
        std::printf("slot %d: longest gap between poses %.1f ms\n", slot, r.longestGapMs);
    }
}

// Six players send a hundred poses a second each; one of them never reads.
// Its queue fills and stays full: it is dropped after the stall time, its
// departure told, while the other five get every pose in order without a
// pause; of the stalled one's poses they get those it sent before it went.
TEST_F(RelayTest, SixPlayersPlayOnWhileOneStopsReadingUntilItIsDropped)
{
    RelayConfig config = loopbackConfig();
    // Full within a few frames of poses: the stall shows early in the run.
    config.queueLimit = 2048;
    config.stallTimeout = 0.5;
    relay = std::make_unique<NetServer>(config);
    constexpr int kPlayers = 6, kStalled = 5, kFrames = 250;
    constexpr uint16_t kPose = 37;
    std::vector<std::unique_ptr<LoopbackPeer>> peers;
    peers.push_back(joinHost());
    for (int slot = 1; slot < kPlayers; ++slot)
        peers.push_back(join(2, slot, slot == kStalled ? 4096 : 0));

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto sinceStart = [start] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    struct Reader {
        std::vector<std::vector<uint32_t>> poses = std::vector<std::vector<uint32_t>>(kPlayers);
        bool broken = false;
        double departedAtMs = -1.0;
        double longestGapMs = 0.0, longestWaitMs = 0.0, latestMs = 0.0;
    };
    std::vector<Reader> readers(kStalled);
    std::atomic<int> sent[kPlayers] = {};
    SchedulerWatch watch;
    std::vector<std::thread> threads;
    for (int slot = 0; slot < kStalled; ++slot)
        threads.emplace_back([&, slot] {
            Reader& r = readers[size_t(slot)];
            double last = sinceStart();
            while (r.departedAtMs < 0.0) {
                const auto got = peers[size_t(slot)]->read(5000ms);
                const double now = sinceStart();
                if (!got) {
                    r.broken = true;
                    break;
                }
                if (got->id == 6 && got->payload == Bytes{kStalled}) {
                    r.departedAtMs = now;
                    break;
                }
                if (got->id != kPose || got->payload.size() != 13 || got->payload[0] >= kPlayers) {
                    r.broken = true;
                    break;
                }
                uint32_t seq;
                double sentAt;
                std::memcpy(&seq, got->payload.data() + 1, 4);
                std::memcpy(&sentAt, got->payload.data() + 5, 8);
                r.poses[got->payload[0]].push_back(seq);
                // The wait since the last pose, less the part before this
                // one was even sent: a pause of the senders is none of the
                // relay's.
                r.longestGapMs = std::max(r.longestGapMs, now - std::max(last, sentAt));
                r.longestWaitMs = std::max(r.longestWaitMs, now - last);
                r.latestMs = std::max(r.latestMs, now - sentAt);
                last = now;
            }
            // The rest of the others' poses, after the departure.
            for (;;) {
                bool all = true;
                for (int from = 0; from < kStalled; ++from)
                    all = all && (from == slot || int(r.poses[size_t(from)].size()) == kFrames);
                if (all || r.broken)
                    break;
                const auto got = peers[size_t(slot)]->read(5000ms);
                if (!got || got->id != kPose || got->payload.size() != 13 || got->payload[0] >= kStalled) {
                    r.broken = true;
                    break;
                }
                uint32_t seq;
                std::memcpy(&seq, got->payload.data() + 1, 4);
                r.poses[got->payload[0]].push_back(seq);
            }
        });
    for (int slot = 0; slot < kPlayers; ++slot)
        threads.emplace_back([&, slot] {
            for (uint32_t frame = 0; frame < kFrames; ++frame) {
                std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * frame));
                Bytes pose(13, 0);
                pose[0] = uint8_t(slot);
                const double sentAt = sinceStart();
                std::memcpy(pose.data() + 1, &frame, 4);
                std::memcpy(pose.data() + 5, &sentAt, 8);
                // The stalled one learns of its end only as its sends fail.
                if (!peers[size_t(slot)]->sendChunk(kPose, pose))
                    break;
                ++sent[slot];
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const double oversleptMs = watch.stop();
    // The machine's own stalls are not the relay's. A relay that waited on
    // the stalled reader held the others' poses until it dropped it, half a
    // second on, and one that waited a little on each write to it fell
    // further behind with every frame: either lies far beyond this bound,
    // which leaves room for a reader or sender thread that a loaded machine
    // (two cores, ThreadSanitizer) held back longer than the one sleeping
    // watch thread saw (a reader once waited 150 ms while the watch saw 13).
    const double bound = 250.0 + oversleptMs;
    for (int slot = 0; slot < kStalled; ++slot) {
        SCOPED_TRACE(slot);
        const Reader& r = readers[size_t(slot)];
        EXPECT_FALSE(r.broken) << "a pose went missing or something else came";
        EXPECT_GE(r.departedAtMs, config.stallTimeout * 1000.0) << "dropped before its stall time";
        for (int from = 0; from < kPlayers; ++from) {
            if (from == slot)
                continue;
            const size_t count = from == kStalled ? r.poses[size_t(from)].size() : size_t(kFrames);
            std::vector<uint32_t> expected(count);
            for (uint32_t i = 0; i < count; ++i)
                expected[i] = i;
            EXPECT_EQ(r.poses[size_t(from)], expected) << "from " << from;
        }
        EXPECT_LT(r.longestGapMs, bound) << "a pause beside the stalled reader";
        EXPECT_LT(r.latestMs, bound) << "a pose held back";
        std::printf("slot %d: longest gap %.1f ms (%.1f ms with the senders' own pauses), latest pose %.1f ms, "
                    "departure at %.0f ms\n",
                    slot, r.longestGapMs, r.longestWaitMs, r.latestMs, r.departedAtMs);
    }
    std::printf("the machine took up to %.1f ms from a sleeping thread meanwhile\n", oversleptMs);
    EXPECT_LT(sent[kStalled].load(), kFrames) << "the stalled one was never dropped";
}

TEST_F(RelayTest, SplitAndCoalescedChunksAreForwardedExactly)
{
    auto host = joinHost();
    auto guest = join(2, 1);
    const Bytes dribbled = chunkBytes(kGameId, {1, 2, 3, 4, 5});
    for (const uint8_t byte : dribbled) {
        ASSERT_TRUE(host->send({byte}));
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(payloadOf(guest->read()), (Bytes{1, 2, 3, 4, 5}));

    Bytes batch;
    for (int i = 0; i < 50; ++i) {
        const Bytes one = chunkBytes(uint16_t(100 + i), Bytes(size_t(i), uint8_t(i)));
        batch.insert(batch.end(), one.begin(), one.end());
    }
    ASSERT_TRUE(host->send(batch));
    for (int i = 0; i < 50; ++i) {
        const auto got = guest->read();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->id, 100 + i);
        EXPECT_EQ(got->payload, Bytes(size_t(i), uint8_t(i)));
    }
}

TEST_F(RelayTest, EveryDepartureIsAnnounced)
{
    auto host = joinHost();
    auto a = join(2, 1);
    auto b = join(2, 2);
    auto c = join(2, 3);
    // An open lobby's guest that leaves, and one that vanishes, are told.
    c->sendChunk(6);
    EXPECT_TRUE(c->closedWithin());
    expectDeparture(3, {host.get(), a.get(), b.get()});
    auto d = join(2, 3);
    d->reset();
    expectDeparture(3, {host.get(), a.get(), b.get()});
    // Locked: a guest's end, even a partial chunk and a reset, is announced.
    host->sendChunk(10, {1});
    sync(*host, *a);
    b->send({9, 0, 1});
    b->reset();
    expectDeparture(2, {host.get(), a.get()});
    host->close();
    EXPECT_EQ(payloadOf(a->readId(6)), Bytes{0});

    host = joinHost();
    a = join(2, 1);
    expectHealthy(*host, *a);
}

TEST_F(RelayTest, BarrierAnswersEveryWaiterOnceAllSlotsAgree)
{
    auto host = joinHost();
    auto a = join(2, 1);
    auto b = join(2, 2);
    host->sendChunk(11, dwordBytes(77));
    a->sendChunk(11, dwordBytes(77));
    EXPECT_TRUE(host->silentFor(100ms));
    b->sendChunk(11, dwordBytes(77));
    for (LoopbackPeer* peer : {host.get(), a.get(), b.get()}) {
        const auto got = peer->read();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->id, 11);
        EXPECT_EQ(got->payload, dwordBytes(77));
    }
    // A waiter that leaves mid-wait no longer holds the others back.
    host->sendChunk(11, dwordBytes(5));
    b->sendChunk(11, dwordBytes(5));
    a->close();
    EXPECT_EQ(payloadOf(host->readId(11)), dwordBytes(5));
    EXPECT_EQ(payloadOf(b->readId(11)), dwordBytes(5));
    expectHealthy(*host, *b);
}

// Hostile clients: each case runs beside a host and a guest that must keep
// working.
class RelayHostileTest : public RelayTest {
protected:
    void SetUp() override
    {
        RelayTest::SetUp();
        host = joinHost();
        guest = join(2, 1);
    }
    void TearDown() override { expectHealthy(*host, *guest); }

    std::unique_ptr<LoopbackPeer> host, guest;
};

TEST_F(RelayHostileTest, ImpossibleLengthsDropTheSender)
{
    for (const uint32_t length : {0u, 1u, 2u, 3u, 32000u, 65535u}) {
        auto bad = join(2, 2);
        ASSERT_TRUE(bad->send(rawChunk(length, kGameId, {1, 2, 3, 4})));
        EXPECT_TRUE(bad->closedWithin(1000ms)) << length;
        // Its end is told, and nothing of what it sent passes.
        expectDeparture(2, {host.get(), guest.get()});
    }
    EXPECT_TRUE(guest->silentFor(50ms));
}

TEST_F(RelayHostileTest, ShortProtocolPayloadsDropTheSender)
{
    const std::vector<Bytes> cases = {
        chunkBytes(7), chunkBytes(10), chunkBytes(11), chunkBytes(11, {1, 2, 3}),
    };
    for (const Bytes& bytes : cases) {
        auto bad = join(2, 2);
        ASSERT_TRUE(bad->send(bytes));
        EXPECT_TRUE(bad->closedWithin(1000ms));
        expectDeparture(2, {host.get(), guest.get()});
    }
    // Half a chunk, then an orderly close.
    auto partial = join(2, 2);
    partial->send({9, 0, 1});
    partial->close();
    expectDeparture(2, {host.get(), guest.get()});
    EXPECT_TRUE(guest->silentFor(50ms));
}

TEST_F(RelayHostileTest, LeaveAndRepeatJoinsNeverTouchOtherSlots)
{
    // 6 from a connection that never joined.
    LoopbackPeer stranger;
    ASSERT_TRUE(stranger.connect(relay->getPort()));
    stranger.sendChunk(6);
    EXPECT_TRUE(stranger.closedWithin());
    // A second join from an admitted guest is refused and ends it.
    auto twice = join(2, 2);
    twice->sendChunk(2);
    EXPECT_EQ(idOf(twice->read()), 4);
    EXPECT_TRUE(twice->closedWithin());
    expectDeparture(2, {host.get(), guest.get()});
    auto next = join(2, 2);
    next->sendChunk(1);
    EXPECT_EQ(idOf(next->read()), 4);
    EXPECT_TRUE(next->closedWithin());
    expectDeparture(2, {host.get(), guest.get()});
    EXPECT_TRUE(host->silentFor(50ms));
    auto third = join(2, 2);
    third->sendChunk(6);
    expectDeparture(2, {host.get(), guest.get()});
}

TEST_F(RelayHostileTest, OutsidersAreNeitherForwardedNorStored)
{
    LoopbackPeer stranger;
    ASSERT_TRUE(stranger.connect(relay->getPort()));
    stranger.sendChunk(kGameId, {6, 6});
    // Protocol ids from a member, and ids beyond the range, go nowhere.
    for (const uint16_t id : {0, 3, 4, 5, 9, 2000, 65535})
        host->sendChunk(id, {0});
    EXPECT_TRUE(guest->silentFor(100ms));
    guest->sendChunk(8);
    EXPECT_EQ(idOf(guest->read()), 9);
    EXPECT_TRUE(stranger.silentFor(10ms));
}

TEST_F(RelayHostileTest, DemotedGuestsOfAnEarlierGameAreOutsiders)
{
    auto old = join(2, 2);
    old->sendChunk(10, {1});
    sync(*old, *guest);
    host->close();
    EXPECT_EQ(payloadOf(guest->readId(6)), Bytes{0});
    EXPECT_EQ(payloadOf(old->readId(6)), Bytes{0});
    host = joinHost();
    auto fresh = join(2, 1);
    // guest and old lost their slots to the new game.
    old->sendChunk(kGameId, {1});
    guest->sendChunk(6);
    EXPECT_TRUE(guest->closedWithin());
    EXPECT_TRUE(fresh->silentFor(100ms));
    EXPECT_TRUE(host->silentFor(10ms));
    auto third = join(2, 2);
    third->sendChunk(6);
    expectDeparture(2, {host.get(), fresh.get()});
    guest = std::move(fresh);
    guest->sendChunk(8);
    EXPECT_EQ(idOf(guest->read()), 9);
}

TEST_F(RelayHostileTest, LoneBarrierWaitsWithoutHoldingAnything)
{
    guest->sendChunk(11, dwordBytes(3));
    auto leaver = join(2, 2);
    leaver->sendChunk(11, dwordBytes(3));
    leaver->reset();
    expectDeparture(2, {host.get(), guest.get()});
    EXPECT_TRUE(guest->silentFor(100ms));
    host->sendChunk(11, dwordBytes(3));
    EXPECT_EQ(idOf(guest->read()), 11);
    EXPECT_EQ(idOf(host->read()), 11);
}

// A member that reads nothing holds nobody back and is dropped after the
// stall time, its end told; nothing sent meanwhile is lost to the readers.
// What is checked is what arrives and in which order; the waits only end a
// test that would otherwise hang, however busy the machine.
TEST_F(RelayHostileTest, StalledReaderIsDroppedAfterTheStallTime)
{
    constexpr auto kPatience = 60s;
    // In the game before the flood begins: a member admitted only after it
    // would have nothing to stall on. Its acceptance is the last it reads.
    auto stalled = join(2, 2, 4096);
    const Bytes big(30000, 0x5A);
    // 12 MB: more than the kernel buffers and the stalled one's queue hold.
    bool guestTold = false;
    for (int i = 0; i < 400; ++i) {
        ASSERT_TRUE(host->sendChunk(kGameId, big));
        auto got = guest->read(kPatience);
        if (got && got->id == 6) {
            EXPECT_EQ(got->payload, Bytes{2});
            guestTold = true;
            got = guest->read(kPatience);
        }
        ASSERT_TRUE(got && got->id == kGameId && got->payload == big) << i;
    }
    // Told before the stalled one reads again: reading would be taking.
    const auto departure = [&](LoopbackPeer& peer) {
        const auto got = peer.read(kPatience);
        ASSERT_TRUE(got) << "no departure of the stalled member";
        EXPECT_EQ(got->id, 6);
        EXPECT_EQ(got->payload, Bytes{2});
    };
    departure(*host);
    if (!guestTold)
        departure(*guest);
    EXPECT_TRUE(stalled->closedWithin(kPatience));
}

// Connections that never join: silent ones wait without a place, the
// oldest giving way to newer ones, and go after the unjoined time; ones
// that speak but never join take places, and the oldest gives way to a
// player. Neither kind touches the players.
TEST_F(RelayHostileTest, ConnectionsThatNeverJoinGiveWayToPlayers)
{
    // Twelve silent ones for twelve places: the first goes for the last.
    std::vector<std::unique_ptr<LoopbackPeer>> silent;
    for (int i = 0; i < 13; ++i) {
        silent.push_back(std::make_unique<LoopbackPeer>());
        ASSERT_TRUE(silent.back()->connect(relay->getPort()));
    }
    EXPECT_TRUE(silent.front()->closedWithin());
    EXPECT_EQ(relay->connectionCount(), 2u) << "silent clients hold no connection";
    auto player = join(2, 2);
    player->sendChunk(6);
    expectDeparture(2, {host.get(), guest.get()});

    // Half a chunk each: they speak, and fill the ten free places.
    std::vector<std::unique_ptr<LoopbackPeer>> talkers;
    for (int i = 0; i < 10; ++i) {
        talkers.push_back(std::make_unique<LoopbackPeer>());
        ASSERT_TRUE(talkers.back()->connect(relay->getPort()));
        ASSERT_TRUE(talkers.back()->send({9, 0}));
    }
    for (int i = 0; i < 200 && relay->connectionCount() < 12; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(relay->connectionCount(), 12u);
    // One of them gives way (the one that spoke first).
    player = join(2, 2);
    player->sendChunk(6);
    expectDeparture(2, {host.get(), guest.get()});
    for (size_t i = 1; i < silent.size(); ++i)
        EXPECT_TRUE(silent[i]->closedWithin(4000ms)) << "silent " << i;
    for (size_t i = 0; i < talkers.size(); ++i)
        EXPECT_TRUE(talkers[i]->closedWithin(4000ms)) << "talker " << i;
}

// A client that takes its time before it asks to join still gets in.
TEST_F(RelayHostileTest, AClientThatSpeaksLateJoins)
{
    LoopbackPeer late;
    ASSERT_TRUE(late.connect(relay->getPort()));
    for (int i = 0; i < 200 && relay->silentCount() == 0; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(relay->silentCount(), 1u) << "held without a connection";
    late.sendChunk(2);
    const auto reply = late.read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->id, 3);
    late.sendChunk(6);
    expectDeparture(2, {host.get(), guest.get()});
}

// A crowd of idle connections and a client that reconnects without pause
// leave room for a real player, who joins at once.
TEST_F(RelayHostileTest, IdleAndReconnectingClientsLeaveRoomForARealJoin)
{
    std::vector<std::unique_ptr<LoopbackPeer>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<LoopbackPeer>());
        ASSERT_TRUE(idle.back()->connect(relay->getPort()));
    }
    std::atomic<bool> stop{false};
    std::atomic<int> cycles{0};
    std::thread reconnecting([&] {
        while (!stop) {
            LoopbackPeer peer;
            peer.connect(relay->getPort());
            ++cycles;
        }
    });
    // The relay is busy with all of them before the player comes.
    while (cycles < 200)
        std::this_thread::yield();
    SchedulerWatch watch;
    const auto start = std::chrono::steady_clock::now();
    auto player = join(2, 2);
    const auto took = std::chrono::steady_clock::now() - start;
    stop = true;
    reconnecting.join();
    const double tookMs = std::chrono::duration<double, std::milli>(took).count();
    const double oversleptMs = watch.stop();
    std::printf("joined in %.1f ms beside 200 idle connections and %d reconnections (the machine took up to %.1f ms)\n",
                tookMs, cycles.load(), oversleptMs);
    EXPECT_LT(tookMs, 1000.0 + oversleptMs);
    player->sendChunk(6);
    expectDeparture(2, {host.get(), guest.get()});
}

TEST_F(RelayHostileTest, ConnectCloseCyclesLeaveNoDescriptorOrThread)
{
    const int descriptors = openDescriptorCount();
    const int threads = threadCount();
    for (int i = 0; i < 200; ++i) {
        LoopbackPeer peer;
        ASSERT_TRUE(peer.connect(relay->getPort()));
        if (i % 2)
            peer.sendChunk(2);
        if (i % 3)
            peer.reset();
    }
    // Connections are accepted in order: once a later one is answered, the
    // relay has taken every earlier one from its backlog.
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        LoopbackPeer probe;
        ASSERT_TRUE(probe.connect(relay->getPort()));
        probe.sendChunk(2);
        answered = idOf(probe.read(1000ms)) == 3;
        probe.sendChunk(6);
        EXPECT_TRUE(probe.closedWithin());
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(answered);
    for (int i = 0; i < 300 && (relay->connectionCount() > 2 || threadCount() > threads ||
                                openDescriptorCount() > descriptors);
         ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(relay->connectionCount(), 2u);
    EXPECT_EQ(threadCount(), threads);
    EXPECT_EQ(openDescriptorCount(), descriptors);
    // Every guest that got in (several at a time) was told going; nothing
    // else came.
    for (auto [from, to] : {std::pair{host.get(), guest.get()}, std::pair{guest.get(), host.get()}}) {
        ASSERT_TRUE(from->sendChunk(kSyncId));
        for (auto got = to->read(); idOf(got) != kSyncId; got = to->read()) {
            ASSERT_EQ(idOf(got), 6);
            ASSERT_EQ(got->payload.size(), 1u);
            EXPECT_GE(got->payload[0], 2);
            EXPECT_LE(got->payload[0], 5);
        }
    }
}

TEST(Relay, ShutdownWithClientsConnectedJoinsEverything)
{
    // ThreadSanitizer starts a helper thread with the first thread it sees.
    std::thread([] {}).join();
    const int threads = threadCount();
    const int descriptors = openDescriptorCount();
    LoopbackPeer host, guest;
    {
        RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        NetServer relay(config);
        ASSERT_TRUE(host.connect(relay.getPort()));
        ASSERT_TRUE(guest.connect(relay.getPort()));
        host.sendChunk(1);
        ASSERT_TRUE(host.read());
    }
    EXPECT_TRUE(host.closedWithin());
    EXPECT_TRUE(guest.closedWithin());
    EXPECT_EQ(threadCount(), threads);
    host.close();
    guest.close();
    EXPECT_EQ(openDescriptorCount(), descriptors);
}

TEST(Relay, ASecondRelayOnATakenPortSaysSoOnceAndWaitsWithoutSpinning)
{
    RelayConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    NetServer first(config);
    config.port = first.getPort();
    const auto start = std::clock();
    NetServer second(config);
    EXPECT_EQ(second.getPort(), 0);
    EXPECT_FALSE(second.isListening());
    EXPECT_EQ(second.configuredPort(), first.getPort());
    std::this_thread::sleep_for(300ms);
    // A spinning retry would burn the whole 300 ms of processor time.
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 0.1);
    std::this_thread::sleep_for(1200ms);
    const std::vector<std::string> expected = {
        "port " + std::to_string(first.getPort()) + " is held by another program: no game can be hosted"};
    EXPECT_EQ(second.logLines(), expected) << "told once, not at every try";
}

// A connection is noted in the relay's log, not on the terminal.
TEST(Relay, ConnectionsAreLoggedNotPrinted)
{
    RelayConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    NetServer relay(config);
    testing::internal::CaptureStdout();
    LoopbackPeer peer;
    ASSERT_TRUE(peer.connect(relay.getPort()));
    peer.sendChunk(1);
    ASSERT_TRUE(peer.read());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(relay.logLines(), std::vector<std::string>{"got connection from 7f000001"});
}

TEST(Relay, ConfigurationComesFromTheEnvironment)
{
    struct Case {
        const char* address;
        const char* port;
        std::string expectedAddress;
        uint16_t expectedPort;
    };
    const Case cases[] = {
        {nullptr, nullptr, "", 12726},
        {"127.0.0.1", "0", "127.0.0.1", 0},
        {nullptr, "4000", "", 4000},
        {nullptr, "70000", "", 12726},
        {nullptr, "12ab", "", 12726},
    };
    for (const Case& c : cases) {
        c.address ? setenv("VORLUND_RELAY_ADDRESS", c.address, 1) : unsetenv("VORLUND_RELAY_ADDRESS");
        c.port ? setenv("VORLUND_RELAY_PORT", c.port, 1) : unsetenv("VORLUND_RELAY_PORT");
        const RelayConfig config = RelayConfig::fromEnvironment();
        EXPECT_EQ(config.address, c.expectedAddress);
        EXPECT_EQ(config.port, c.expectedPort);
    }
    unsetenv("VORLUND_RELAY_ADDRESS");
    unsetenv("VORLUND_RELAY_PORT");
}

} // namespace
