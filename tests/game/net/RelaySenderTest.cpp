// The relay with the game's rules, over loopback: a player speaks only for
// itself, the host for the game, a kart's driver for its kart. A hostile
// guest speaking the wire format sends every message it may not send; the
// host and the other guest never see one of them, while what each may say
// still passes. Places taken and never shown in a lobby are given back, and
// state requests are answered at a bounded rate.
#include "support/LanWire.h"
#include "game/net/NetServer.h"
#include "game/net/RelayCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kKartCount = 8;

RelayConfig rulesConfig(double entryTimeout = 30.0)
{
    RelayConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    config.lobbyEntryTimeout = entryTimeout;
    return config;
}

struct Forged {
    const char* what;
    uint16_t id;
    Bytes payload;
};

class RelaySenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        relay.setKartCount(kKartCount);
        ASSERT_EQ(host.join(relay.getPort(), true, wire::lobbyEntry(0, "Hostess", 0)), 0);
        view[0] = {0, 0, "Hostess"};
        ASSERT_EQ(hostile.join(relay.getPort(), false, wire::lobbyEntry(1, "Mallory", 1)), 1);
        answer({1, 0, "Mallory"});
        ASSERT_EQ(guest.join(relay.getPort(), false, wire::lobbyEntry(2, "Guest", 2)), 2);
        answer({2, 0, "Guest"});
        settle();
    }

    // The host answers the newcomer's state request, as its lobby does.
    void answer(const wire::SlotView& newcomer)
    {
        view[size_t(newcomer.kart)] = newcomer;
        ASSERT_TRUE(host.peer().readId(wire::StateRequest));
        host.peer().send(wire::stateAnswer(0, 0, 0, 3, view));
    }

    // Every chunk so far has reached its readers: a marker from each sender
    // arrives at every other peer after everything it sent before.
    void settle()
    {
        for (WirePeer* from : {&host, &hostile, &guest}) {
            const Bytes marker = wire::name(from->slot(), "sync");
            from->send(wire::LobbyName, marker);
            for (WirePeer* to : {&host, &hostile, &guest}) {
                if (to == from)
                    continue;
                for (;;) {
                    const auto got = to->peer().read(2000ms);
                    ASSERT_TRUE(got) << "slot " << from->slot() << " did not reach slot " << to->slot();
                    if (got->id == wire::LobbyName && got->payload == marker)
                        break;
                }
            }
        }
    }

    // What reaches a peer before the hostile guest's own, rightful marker.
    std::vector<TestChunk> before(WirePeer& to, uint16_t markerId, const Bytes& marker)
    {
        std::vector<TestChunk> seen;
        for (;;) {
            auto got = to.peer().read(2000ms);
            if (!got) {
                ADD_FAILURE() << "the rightful marker " << markerId << " did not reach slot " << to.slot();
                return seen;
            }
            if (got->id == markerId && got->payload == marker)
                return seen;
            seen.push_back(*got);
        }
    }

    // Each forged message reaches neither the host nor the other guest;
    // the marker, which the hostile guest may send, reaches both.
    void expectNoneArrives(const std::vector<Forged>& forged, uint16_t markerId, const Bytes& marker)
    {
        for (const Forged& f : forged)
            ASSERT_TRUE(hostile.send(f.id, f.payload)) << f.what;
        ASSERT_TRUE(hostile.send(markerId, marker));
        for (WirePeer* to : {&host, &guest})
            for (const TestChunk& chunk : before(*to, markerId, marker)) {
                const auto it = std::find_if(forged.begin(), forged.end(),
                                             [&](const Forged& f) { return f.id == chunk.id && f.payload == chunk.payload; });
                ADD_FAILURE() << "slot " << to->slot() << " got " << (it != forged.end() ? it->what : "a message")
                              << " (id " << chunk.id << ")";
            }
    }

    // The host fills the empty places with computer players and starts:
    // karts 0-2 are the three players', 3-6 the host's computers.
    void startRace()
    {
        for (int slot = 3; slot < 7; ++slot) {
            host.send(wire::LobbyKart, wire::slotValue(slot, slot));
            host.send(wire::LobbyName, wire::name(slot, "Computer"));
        }
        hostile.ready();
        guest.ready();
        host.send(wire::LobbyStart, {3});
        host.send(wire::Lock, {1});
        settle();
    }

    int logged(const std::string& text)
    {
        int count = 0;
        for (const std::string& line : relay.logLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    NetServer relay{rulesConfig()};
    WirePeer host, hostile, guest;
    std::array<wire::SlotView, 7> view;
};

TEST_F(RelaySenderTest, AGuestSpeaksForNoOtherSlotAndNeverForTheGame)
{
    const std::vector<Forged> forged = {
        {"the host's name", wire::LobbyName, wire::name(0, "Owned")},
        {"the other guest's name", wire::LobbyName, wire::name(2, "Owned")},
        {"the host's kart", wire::LobbyKart, wire::slotValue(0, 5)},
        {"the other guest's kart", wire::LobbyKart, wire::slotValue(2, 5)},
        {"the host ready", wire::LobbyReady, wire::slotValue(0, 1)},
        {"the other guest ready", wire::LobbyReady, wire::slotValue(2, 1)},
        {"a computer player's kart", wire::LobbyKart, wire::slotValue(6, 3)},
        {"the class", wire::LobbyCcm, {2}},
        {"the game kind", wire::LobbyGame, {3}},
        {"the laps", wire::LobbyLaps, {8}},
        {"the track", wire::LobbyTrack, {4}},
        {"the start", wire::LobbyStart, {2}},
        {"the other guest leaving", wire::LobbyLeave, {2}},
        {"the host leaving", wire::LobbyLeave, {0}},
        {"a slot that does not exist", wire::LobbyName, wire::name(7, "Nobody")},
        {"a kart the game lacks", wire::LobbyKart, wire::slotValue(1, kKartCount)},
        {"a ready state that does not exist", wire::LobbyReady, wire::slotValue(1, 3)},
        {"a kart message of the wrong length", wire::LobbyKart, {1, 2, 3}},
        {"a race message before the race", wire::Pose, wire::pose(1, {0, 0, 0})},
        {"an id the game never sends", 600, {1, 2}},
    };
    expectNoneArrives(forged, wire::LobbyName, wire::name(1, "Mallory"));

    // The lock is the host's: a new player still gets in.
    hostile.send(wire::Lock, {1});
    settle();
    WirePeer late;
    EXPECT_EQ(late.join(relay.getPort()), 3) << "a guest locked the game";

    // The host still decides, and names its computer players.
    host.send(wire::LobbyLaps, {5});
    host.send(wire::LobbyName, wire::name(6, "Computer"));
    EXPECT_EQ(guest.peer().readId(wire::LobbyLaps)->payload, Bytes{5});
    EXPECT_EQ(guest.peer().readId(wire::LobbyName)->payload, wire::name(6, "Computer"));

    // Each kind is logged once for its sender, however often it comes.
    hostile.send(wire::LobbyName, wire::name(0, "Again"));
    settle();
    EXPECT_EQ(logged("slot 1 may not send message 25"), 1);
    EXPECT_EQ(logged("slot 1 may not send message 10"), 1);
    EXPECT_EQ(logged("slot 2 may not send"), 0) << "a rightful player is never logged";
}

TEST_F(RelaySenderTest, TheHostAnswersAStateRequestForEverySlot)
{
    // The host's answer repeats the guests' slots; between answers it does
    // not speak for them.
    guest.send(wire::StateRequest);
    answer({2, 0, "Guest"});
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_EQ(guest.peer().readId(wire::LobbyName)->payload, wire::name(slot, view[size_t(slot)].name));
    host.send(wire::LobbyName, wire::name(1, "Renamed"));
    host.send(wire::LobbyName, wire::name(0, "Hostess"));
    EXPECT_EQ(guest.peer().readId(wire::LobbyName)->payload, wire::name(0, "Hostess"));
}

TEST_F(RelaySenderTest, AGuestDrivesOnlyItsOwnKartInTheRace)
{
    startRace();
    ASSERT_EQ(relay.driverOf(0), 0);
    ASSERT_EQ(relay.driverOf(1), 1);
    ASSERT_EQ(relay.driverOf(2), 2);
    ASSERT_EQ(relay.driverOf(3), 0) << "the computer players are the host's";

    const std::vector<Forged> forged = {
        {"the host's pose", wire::Pose, wire::pose(0, {1e20f, 0, 0})},
        {"the other guest's pose", wire::Pose, wire::pose(2, {0, 0, 0})},
        {"a computer's pose", wire::Pose, wire::pose(4, {0, 0, 0})},
        {"the other guest's finish", wire::Finish, wire::finish(2, 1.0f)},
        {"the host's finish", wire::Finish, wire::finish(0, 1.0f)},
        {"the other guest's animation", wire::AnimationStart, wire::animationStart(2, 3, 1, 0, 0, 1)},
        {"the host's animation end", wire::AnimationEnd, wire::animationEnd(0, 3, 0)},
        {"every kart ready", wire::KartReady, {0}},
        {"a computer ready", wire::KartReady, {3}},
        {"a power-up of the host's", wire::Spawn, wire::spawn(0, 2, {0, 0, 0}, {0, 0, 1})},
        {"the host's energy", wire::kEnergyId, dwordBytes(0)},
        {"the other guest's lap count", uint16_t(wire::kLapStateId + 2), wire::lapState(10000, 1, 0)},
        {"a computer's energy", uint16_t(wire::kEnergyId + 5), dwordBytes(100)},
        {"its own pose of the wrong length", wire::Pose, {1, 0, 0}},
        {"a kart that does not exist", wire::Pose, wire::pose(9, {0, 0, 0})},
        {"the start after the start", wire::LobbyStart, {3}},
    };
    expectNoneArrives(forged, wire::Pose, wire::pose(1, {5, 0, 5}));

    // Its own kart's messages and values pass, and so do hits it tells the
    // driver of another kart.
    for (const Forged& own : std::vector<Forged>{{"its finish", wire::Finish, wire::finish(1, 30.0f)},
                                                 {"its energy", uint16_t(wire::kEnergyId + 1), dwordBytes(90)},
                                                 {"a hit on the host's kart", wire::Hit, wire::hit(0, 12, 1, 0)}}) {
        hostile.send(own.id, own.payload);
        const auto got = host.peer().read();
        ASSERT_TRUE(got) << own.what;
        EXPECT_EQ(got->id, own.id) << own.what;
        EXPECT_EQ(got->payload, own.payload) << own.what;
    }
    // The host drives its computers.
    host.send(wire::Pose, wire::pose(4, {1, 2, 3}));
    EXPECT_EQ(guest.peer().readId(wire::Pose)->payload, wire::pose(4, {1, 2, 3}));
}

TEST_F(RelaySenderTest, StateRequestsAreAnsweredAtABoundedRate)
{
    for (int i = 0; i < 500; ++i)
        hostile.send(wire::StateRequest);
    hostile.send(wire::LobbyName, wire::name(1, "marker"));
    int requests = 0;
    for (const TestChunk& chunk : before(host, wire::LobbyName, wire::name(1, "marker")))
        requests += chunk.id == wire::StateRequest ? 1 : 0;
    // A burst of two, and one a second after that.
    EXPECT_GE(requests, 1);
    EXPECT_LE(requests, 4);
    EXPECT_EQ(logged("slot 1 may not send message 28"), 1);
}

namespace {

// What a peer receives up to and including the host's start.
std::vector<TestChunk> untilStart(WirePeer& to)
{
    std::vector<TestChunk> seen;
    for (;;) {
        auto got = to.peer().read(2000ms);
        if (!got) {
            ADD_FAILURE() << "the start did not reach slot " << to.slot();
            return seen;
        }
        seen.push_back(*got);
        if (got->id == wire::LobbyStart)
            return seen;
    }
}

// Where a chunk is among them; -1 when it is not.
int indexOf(const std::vector<TestChunk>& chunks, uint16_t id, const Bytes& payload)
{
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].id == id && chunks[i].payload == payload)
            return int(i);
    return -1;
}

} // namespace

// The host starts while a newcomer's lobby entry is still on its way to it
// (the relay passed it on, the host had not heard it): the host's race has
// a computer in that place. The newcomer goes, its going told to the others
// before the computer's kart, so that every machine races the host's race.
TEST_F(RelaySenderTest, APlayerTheHostHadNotHeardOfWhenItStartedMakesWayForItsComputer)
{
    WirePeer late;
    ASSERT_EQ(late.join(relay.getPort(), false, wire::lobbyEntry(3, "Late", 7)), 3);
    // The host has the state request, and starts before it answers it.
    ASSERT_TRUE(host.peer().readId(wire::StateRequest));
    hostile.ready();
    guest.ready();
    for (int slot = 3; slot < 7; ++slot) {
        host.send(wire::LobbyKart, wire::slotValue(slot, slot));
        host.send(wire::LobbyName, wire::name(slot, "Computer"));
    }
    host.send(wire::LobbyStart, {3});
    EXPECT_TRUE(late.peer().closedWithin());
    const std::vector<TestChunk> seen = untilStart(guest);
    const int entry = indexOf(seen, wire::LobbyKart, wire::slotValue(3, 7));
    const int gone = indexOf(seen, wire::Leave, {3});
    const int computer = indexOf(seen, wire::LobbyKart, wire::slotValue(3, 3));
    EXPECT_GE(entry, 0) << "the newcomer's entry reached the other guest";
    EXPECT_GT(gone, entry) << "its going was told";
    EXPECT_GT(computer, gone) << "the computer's kart came after its going";
    for (int kart = 0; kart < 7; ++kart)
        EXPECT_EQ(relay.driverOf(kart), kart == 1 || kart == 2 ? kart : 0) << kart;
    EXPECT_EQ(logged("slot 0 may not send"), 0) << "the host's race is the race";
}

// Last man standing has no computers: the host's start names the number of
// its players. A player it had not heard of, and a place nobody has entered
// the lobby from, go before the start reaches anyone.
TEST_F(RelaySenderTest, TheHostsStartKeepsTheHostsPlayersOnly)
{
    WirePeer late;
    ASSERT_EQ(late.join(relay.getPort(), false, wire::lobbyEntry(3, "Late", 7)), 3);
    WirePeer quiet;
    ASSERT_EQ(quiet.join(relay.getPort()), 4);
    hostile.ready();
    guest.ready();
    host.send(wire::LobbyStart, {3});
    for (WirePeer* gone : {&late, &quiet})
        EXPECT_TRUE(gone->peer().closedWithin()) << "slot " << gone->slot();
    const std::vector<TestChunk> seen = untilStart(guest);
    EXPECT_GE(indexOf(seen, wire::Leave, {3}), 0);
    EXPECT_GE(indexOf(seen, wire::Leave, {4}), 0);
    for (int kart = 0; kart < 7; ++kart)
        EXPECT_EQ(relay.driverOf(kart), kart < 3 ? kart : -1) << kart;
}

// A player leaves in the moment the host starts: the host had not heard of
// it and counts it among its players, so its race has that player's kart.
// So does the relay's: the kart is still the player's, and nobody drives it.
TEST_F(RelaySenderTest, APlayerThatLeftAsTheHostStartedKeepsItsKartInTheHostsRace)
{
    hostile.send(wire::LobbyLeave, {1});
    hostile.send(wire::Leave);
    ASSERT_TRUE(guest.peer().readId(wire::Leave));
    for (int slot = 3; slot < 7; ++slot) {
        host.send(wire::LobbyKart, wire::slotValue(slot, slot));
        host.send(wire::LobbyName, wire::name(slot, "Computer"));
    }
    guest.ready();
    host.send(wire::LobbyStart, {3});
    ASSERT_TRUE(guest.peer().readId(wire::LobbyStart));
    for (int kart = 0; kart < 7; ++kart)
        EXPECT_EQ(relay.driverOf(kart), kart == 1 || kart == 2 ? kart : 0) << kart;
}

// The host's answer to a state request repeats each guest's place as the
// host last heard it, which may be before the guest's own word came here:
// the relay goes by the guest's own word, and the guest drives its kart.
TEST_F(RelaySenderTest, AStaleAnswerOfTheHostsLeavesAGuestItsPlace)
{
    hostile.send(wire::StateRequest);
    std::array<wire::SlotView, 7> stale = view;
    stale[2] = wire::SlotView{};
    ASSERT_TRUE(host.peer().readId(wire::StateRequest));
    host.peer().send(wire::stateAnswer(0, 0, 0, 3, stale));
    settle();
    startRace();
    for (int kart = 0; kart < 7; ++kart)
        EXPECT_EQ(relay.driverOf(kart), kart == 1 || kart == 2 ? kart : 0) << kart;
}

TEST(RelayLobbyEntry, APlaceNobodyShowsInTheLobbyIsGivenBack)
{
    NetServer relay(rulesConfig(0.5));
    WirePeer host;
    ASSERT_EQ(host.join(relay.getPort(), true, wire::lobbyEntry(0, "Hostess", 0)), 0);
    // Five joins that never enter the lobby, one that does.
    std::vector<std::unique_ptr<WirePeer>> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(std::make_unique<WirePeer>());
        ASSERT_EQ(silent.back()->join(relay.getPort()), i + 1);
    }
    // The lobby entry goes with the join, so that no pause of this test
    // can make the player late.
    WirePeer player;
    ASSERT_EQ(player.join(relay.getPort(), false, wire::lobbyEntry(5, "Player", 1)), 5);
    for (auto& peer : silent)
        EXPECT_TRUE(peer->peer().closedWithin(5000ms)) << "slot " << peer->slot() << " kept its place";
    // Their places are free again: a real player gets one.
    WirePeer late;
    EXPECT_EQ(late.join(relay.getPort()), 1);
    EXPECT_TRUE(player.drain(500ms)) << "a player in the lobby keeps its place";
}

// A guest who finds every place taken waits for one held by a player not
// yet in the lobby, but not for the place of a player whose lobby entry has
// come and waits to be read (a relay slow to read it on a busy machine).
TEST(RelayLobbyEntry, APlayerWhoseEntryWaitsUnreadKeepsItsPlace)
{
    struct Outbox : RelayOutbox {
        void send(uint32_t, const uint8_t*, size_t) override {}
        void close(uint32_t connection) override { closed.insert(connection); }
        std::set<uint32_t> closed;
    } out;
    RelayRules rules;
    rules.lobbyEntryTimeout = 60.0;
    RelayCore relay(3.0, rules);
    std::set<uint32_t> unread;
    relay.setWaiting([&](uint32_t connection) { return unread.count(connection) > 0; });
    const auto join = [&](uint32_t connection, uint16_t id, double now) {
        const Bytes bytes = chunkBytes(id);
        relay.connect(connection, now);
        relay.receive(connection, bytes.data(), bytes.size(), now, out);
    };
    join(0, wire::JoinHost, 0.0);
    for (uint32_t connection = 1; connection <= 5; ++connection)
        join(connection, wire::JoinGuest, 0.0);
    ASSERT_EQ(relay.slotOf(1), 1);
    unread = {1};
    join(6, wire::JoinGuest, 2.5);
    EXPECT_EQ(out.closed.count(1), 0u) << "the place of a player whose entry waits went";
    EXPECT_EQ(out.closed.count(2), 1u) << "the place held longest by one not in the lobby goes";
    EXPECT_EQ(relay.slotOf(6), 2);
}

// Five connections that never enter the lobby take every free place and join
// again as soon as they are dropped: a real player joins at its first try
// every time, waiting at most for the time a place is held against it, and
// once in the lobby keeps its place while they go on.
TEST(RelayLobbyEntry, PlacesHeldByConnectionsThatJoinAgainGoToARealPlayer)
{
    RelayConfig config = rulesConfig(60.0);
    config.placeHold = 0.3;
    NetServer relay(config);
    WirePeer host;
    ASSERT_EQ(host.join(relay.getPort(), true, wire::lobbyEntry(0, "Hostess", 0)), 0);
    std::atomic<int> joined{0};
    std::vector<std::jthread> rejoining;
    for (int i = 0; i < 5; ++i)
        rejoining.emplace_back([&](std::stop_token stop) {
            while (!stop.stop_requested()) {
                WirePeer peer;
                if (peer.join(relay.getPort(), false) < 0) {
                    std::this_thread::sleep_for(1ms);
                    continue;
                }
                ++joined;
                // Held, silent, until the relay drops it.
                while (!stop.stop_requested() && peer.drain(20ms)) {
                }
            }
        });
    for (int i = 0; i < 500 && joined < 5; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(joined.load(), 5) << "the five did not take the free places";

    for (int attempt = 0; attempt < 5; ++attempt) {
        SCOPED_TRACE(attempt);
        WirePeer player;
        const int slot = player.join(relay.getPort(), false);
        ASSERT_GE(slot, 1) << "refused while places were held by connections outside the lobby";
        player.enterLobby("Player", 1);
        EXPECT_TRUE(player.drain(500ms)) << "the player lost its place in the lobby";
        player.send(wire::LobbyLeave, {uint8_t(slot)});
        player.send(wire::Leave);
    }
    for (std::jthread& t : rejoining)
        t.request_stop();
    rejoining.clear();
    EXPECT_TRUE(host.drain(100ms)) << "the host plays on";
}

} // namespace
