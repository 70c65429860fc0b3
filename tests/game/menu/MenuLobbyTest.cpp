// The lobby against another machine played by a bare network control on a
// relay on loopback: as host, the start waits for the guest's ready and
// fills the empty places with computer drivers on karts of their own; as
// guest, the host's state comes first and the guest takes a kart nobody
// has, shows the host's choices and leaves when the host does.
#include "MenuRig.h"

#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"

#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// What the other machine was sent, by message id.
class Inbox {
public:
    class Handler : public NetHandler {
    public:
        Handler(Inbox& inbox, int32_t id) : m_inbox(inbox), m_id(id) {}
        void operator()(const uint8_t* payload, int32_t size) override
        {
            std::lock_guard<std::mutex> lock(m_inbox.m_mutex);
            m_inbox.m_messages.push_back({m_id, std::vector<uint8_t>(payload, payload + size)});
        }

    private:
        Inbox& m_inbox;
        int32_t m_id;
    };
    std::vector<std::vector<uint8_t>> of(int32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::vector<uint8_t>> out;
        for (const auto& m : m_messages)
            if (m.first == id)
                out.push_back(m.second);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> m_messages;
};

class MenuLobby : public ::testing::Test {
protected:
    static RelayConfig loopback()
    {
        RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        return config;
    }
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(rig.start(why)) << why;
        rig.addProfile();
        NetControl::getInstance().setPort(relay.getPort());
        other.setPort(relay.getPort());
        for (int32_t id = 21; id <= 30; ++id)
            other.addHandler(id, -1, new Inbox::Handler(inbox, id));
        rig.openMenu();
        rig.settle();
        rig.click("MainMenu/BtnMultiplayer");
        rig.settle();
    }
    void TearDown() override
    {
        rig.closeMenu();
        NetControl::getInstance().disconnect();
        other.disconnect();
        NetControl::getInstance().setPort(RelayConfig::fromEnvironment().port);
    }
    void send(int32_t id, std::initializer_list<int32_t> bytes) { sendAs(other, id, bytes); }
    static void sendAs(NetControl& peer, int32_t id, std::initializer_list<int32_t> bytes)
    {
        peer.beginChunk(id);
        for (int32_t b : bytes)
            peer.writeByte(uint8_t(b));
        peer.sendChunk();
    }
    // One more player, joining the relay as a guest.
    bool joinAnotherGuest(NetControl& peer)
    {
        peer.setPort(relay.getPort());
        return peer.connect("127.0.0.1", false);
    }
    // Menu frames until the condition holds; the bound only ends a test
    // that would otherwise hang, however busy the machine. The menu's clock
    // never runs ahead of the real one: its waits for the other machine
    // (the host's state) must not run out while that one is still busy.
    bool frameUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        auto last = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            const auto now = std::chrono::steady_clock::now();
            rig.frame(std::min(0.02, std::chrono::duration<double>(now - last).count()));
            last = now;
        }
        return done();
    }
    std::string text(const std::string& path) { return rig.window(path)->getText().c_str(); }
    // Joins the other machine's game from the Join box: true once the
    // lobby shows and the guest has asked the host for its state.
    bool joinAsGuest()
    {
        rig.click("Multiplayer/BtnJoinGame");
        rig.settle();
        rig.window("Join/EdtHost")->setText("127.0.0.1");
        rig.click("Join/BtnOk");
        rig.settle();
        return rig.shown() == "Lobby" && frameUntil([&] { return !inbox.of(28).empty(); });
    }
    // The host's answer to the state request: a single race of 3 laps on the
    // first track, the host waiting on kart 1, the guest's own slot as it
    // left it and nobody else.
    void sendHostState(int32_t own)
    {
        send(22, {0});
        send(26, {0});
        send(21, {0});
        send(24, {3});
        for (int32_t slot = 0; slot < 7; ++slot) {
            send(23, {slot, slot == 0 ? 1 : slot == own ? 0 : -1});
            send(27, {slot, slot == 0 || slot == own ? 0 : 2});
            send(25, {slot});
        }
    }
    std::string label(int32_t id) { return rig.app->m_textTable->getText(id).c_str(); }

    NetServer relay{loopback()};
    Inbox inbox;
    NetControl other;
    MenuRig rig{"menu-lobby"};
};

} // namespace

TEST_F(MenuLobby, TheHostStartsOnceTheGuestIsReadyWithComputersOnTheFreeKarts)
{
    rig.click("Multiplayer/BtnCreateGame");
    rig.settle();
    ASSERT_EQ(rig.shown(), "Lobby");
    ASSERT_TRUE(other.connect("127.0.0.1", false));
    const int32_t guest = other.getOwnSlot();
    // The guest as it enters: waiting, named, on kart 1.
    send(27, {guest, 0});
    send(25, {guest, 'G', 'u', 's'});
    send(23, {guest, 1});
    ASSERT_TRUE(frameUntil([&] { return text("Lobby/ImgPlayerList/LblName02") == "Gus"; }));
    EXPECT_TRUE(rig.window("Lobby/BtnStart")->isDisabled()) << "the guest is not ready";
    send(27, {guest, 1});
    ASSERT_TRUE(frameUntil([&] { return !rig.window("Lobby/BtnStart")->isDisabled(); }));

    rig.click("Lobby/BtnStart");
    EXPECT_EQ(rig.settle(), 2) << "the race starts";
    const RaceSetup& setup = rig.app->m_raceSetup;
    EXPECT_EQ(setup.mode, 2);
    EXPECT_EQ(setup.gameType, 0);
    EXPECT_EQ(setup.laps, 3);
    EXPECT_EQ(setup.localSlot, 0);
    std::set<std::string> karts;
    for (int32_t k = 0; k < RaceSetup::kPlayers; ++k) {
        SCOPED_TRACE(k);
        karts.insert(setup.kartName[k]);
        EXPECT_EQ(setup.lobbySlot[k], k);
        EXPECT_EQ(setup.startSlot[k], 6 - k);
        EXPECT_EQ(setup.upgrades[k][4], k) << "the colour of the place";
        EXPECT_EQ(setup.playerType[k], k == 0 ? 1 : k == guest ? 5 : 4);
    }
    EXPECT_EQ(karts.size(), 7u) << "every kart once";
    EXPECT_EQ(setup.playerName[guest], "Gus");
    // The guest heard the computers' karts and names, then the start.
    ASSERT_TRUE(frameUntil([&] { return !inbox.of(29).empty(); }));
    EXPECT_EQ(inbox.of(29).front(), std::vector<uint8_t>{2});
    EXPECT_GE(inbox.of(23).size(), 5u);
}

// A guest enters with its name, its ready state and its kart, one message
// each, and the host's frame may end after the name: that guest is a player
// from then on. The Start waits for it, and the race has it as the player it
// is, not as a computer in its place.
TEST_F(MenuLobby, AGuestHeardOnlyByItsNameIsAPlayerTheStartWaitsFor)
{
    rig.click("Multiplayer/BtnCreateGame");
    rig.settle();
    ASSERT_EQ(rig.shown(), "Lobby");
    ASSERT_TRUE(other.connect("127.0.0.1", false));
    const int32_t gus = other.getOwnSlot();
    send(25, {gus, 'G', 'u', 's'});
    send(27, {gus, 0});
    send(23, {gus, 1});
    send(27, {gus, 1});
    ASSERT_TRUE(frameUntil([&] { return !rig.window("Lobby/BtnStart")->isDisabled(); }));

    NetControl gwen;
    ASSERT_TRUE(joinAnotherGuest(gwen));
    const int32_t slot = gwen.getOwnSlot();
    const auto say = [&](int32_t id, std::initializer_list<int32_t> bytes) { sendAs(gwen, id, bytes); };
    say(25, {slot, 'G', 'w', 'e', 'n'});
    ASSERT_TRUE(frameUntil([&] { return text("Lobby/ImgPlayerList/LblName0" + std::to_string(slot + 1)) == "Gwen"; }));
    EXPECT_TRUE(rig.window("Lobby/BtnStart")->isDisabled()) << "a guest the host has heard of is not ready yet";

    say(27, {slot, 0});
    say(23, {slot, 2});
    say(27, {slot, 1});
    ASSERT_TRUE(frameUntil([&] { return !rig.window("Lobby/BtnStart")->isDisabled(); }));
    rig.click("Lobby/BtnStart");
    ASSERT_EQ(rig.settle(), 2) << "the race starts";
    const RaceSetup& setup = rig.app->m_raceSetup;
    for (int32_t k = 0; k < RaceSetup::kPlayers; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(setup.lobbySlot[k], k);
        EXPECT_EQ(setup.playerType[k], k == 0 ? 1 : k == gus || k == slot ? 5 : 4);
    }
    EXPECT_EQ(setup.playerName[slot], "Gwen");
    // Three players; the computers' karts and names went out for the
    // empty places only.
    ASSERT_TRUE(frameUntil([&] { return !inbox.of(29).empty(); }));
    EXPECT_EQ(inbox.of(29).front(), std::vector<uint8_t>{3});
    for (const std::vector<uint8_t>& kart : inbox.of(23))
        if (kart.front() == uint8_t(slot))
            EXPECT_EQ(kart, (std::vector<uint8_t>{uint8_t(slot), 2})) << "the host gave the guest's place to a computer";
    gwen.disconnect();
}

TEST_F(MenuLobby, TheGuestTakesTheHostsStateAndAKartNobodyHasThenLeavesWithTheHost)
{
    ASSERT_TRUE(other.connect("127.0.0.1", true));
    ASSERT_TRUE(joinAsGuest()) << "the guest reaches the lobby and asks for the state";
    // The host's answer: laps 5, the host on kart 1, the guest's slot as the
    // guest left it, nobody else.
    const int32_t own = NetControl::getInstance().getOwnSlot();
    send(22, {0});
    send(26, {0});
    send(21, {1});
    send(24, {5});
    for (int32_t slot = 0; slot < 7; ++slot) {
        const int32_t kart = slot == 0 ? 1 : slot == own ? 0 : -1;
        send(23, {slot, kart});
        send(27, {slot, slot == 0 || slot == own ? 0 : 2});
        if (slot == 0)
            send(25, {slot, 'H', 'o', 's', 't'});
        else
            send(25, {slot});
    }
    ASSERT_TRUE(frameUntil([&] {
        const auto karts = inbox.of(23);
        return !karts.empty() && karts.back() == std::vector<uint8_t>{uint8_t(own), 2};
    })) << "kart 1 is the host's: the guest takes kart 2";
    EXPECT_EQ(text("Lobby/LblLaps"), label(2034));
    EXPECT_EQ(text("Lobby/LblCcm"), label(2010));
    EXPECT_EQ(text("Lobby/ImgPlayerList/LblName01"), "Host");
    EXPECT_TRUE(rig.window("Lobby/BtnCcmInc")->isDisabled()) << "the host's choice";

    // A game kind and a slot that do not exist change nothing.
    send(22, {7});
    send(23, {9, 1});
    send(30, {0});
    ASSERT_TRUE(frameUntil([&] { return rig.menu->fading(); }));
    rig.settle();
    EXPECT_EQ(rig.shown(), "Join_MessageBox") << "the host left";
    EXPECT_EQ(text("Join_MessageBox/LblMessage"), label(20061));
    EXPECT_TRUE(rig.window("Multiplayer")->isVisible());
    EXPECT_EQ(text("Lobby/LblGame"), label(5010));
}

// A player leaves the lobby in the moment the host starts, and the host,
// which had not heard of it yet, counts it: the guest races the host's race,
// with that player's kart, which leaves the race at once.
TEST_F(MenuLobby, AGuestRacesThePlayerThatLeftAsTheHostStarted)
{
    ASSERT_TRUE(other.connect("127.0.0.1", true));
    ASSERT_TRUE(joinAsGuest());
    const int32_t own = NetControl::getInstance().getOwnSlot();
    sendHostState(own);
    NetControl xena;
    ASSERT_TRUE(joinAnotherGuest(xena));
    const int32_t gone = xena.getOwnSlot();
    const auto say = [&](int32_t id, std::initializer_list<int32_t> bytes) { sendAs(xena, id, bytes); };
    say(25, {gone, 'X', 'e', 'n', 'a'});
    say(27, {gone, 0});
    say(23, {gone, 3});
    say(27, {gone, 1});
    const std::string row = "Lobby/ImgPlayerList/LblName0" + std::to_string(gone + 1);
    ASSERT_TRUE(frameUntil([&] { return text(row) == "Xena"; }));
    say(30, {gone});
    xena.disconnect();
    ASSERT_TRUE(frameUntil([&] { return text(row).empty(); })) << "the guest heard that Xena left";

    // The host starts with the three of them.
    send(29, {3});
    const RaceSetup& setup = rig.app->m_raceSetup;
    ASSERT_TRUE(frameUntil([&] { return setup.mode == 2; })) << "the race starts";
    int32_t karts = 0;
    for (int32_t k = 0; k < RaceSetup::kPlayers; ++k)
        karts += setup.playerType[k] != 0 ? 1 : 0;
    EXPECT_EQ(karts, 3);
    EXPECT_EQ(setup.lobbySlot[2], gone);
    EXPECT_EQ(setup.playerName[2], "Xena");
    EXPECT_EQ(setup.playerType[2], 5);
    EXPECT_NE(NetControl::getInstance().takeDepartedSlots() & (1u << gone), 0u) << "its kart leaves the race at once";
}

namespace {

// The other players of a full game: a host and five guests.
// Six players in the lobby: each says its ready state there, so no place
// is one a newcomer may wait for.
struct FullGame {
    explicit FullGame(uint16_t port)
    {
        for (int i = 0; i < NetControl::kSlotCount; ++i) {
            players.push_back(std::make_unique<NetControl>());
            NetControl& player = *players.back();
            player.setPort(port);
            joined = player.connect("127.0.0.1", i == 0) && joined;
            player.beginChunk(27);
            player.writeByte(uint8_t(player.getOwnSlot()));
            player.writeByte(0);
            player.sendChunk();
        }
    }
    std::vector<std::unique_ptr<NetControl>> players;
    bool joined = true;
};

} // namespace

// A join refused for a full game says so; the address that worked is
// where the Join box starts next time, also in the menu after a race.
TEST_F(MenuLobby, AFullGameIsToldAndTheJoinBoxKeepsTheAddressThatWorked)
{
    FullGame full(relay.getPort());
    ASSERT_TRUE(full.joined);
    rig.click("Multiplayer/BtnJoinGame");
    rig.settle();
    rig.window("Join/EdtHost")->setText("127.0.0.1");
    rig.click("Join/BtnOk");
    rig.settle();
    EXPECT_EQ(rig.shown(), "Join_MessageBox");
    EXPECT_EQ(text("Join_MessageBox/LblMessage"), label(20016));
    rig.click("Join_MessageBox/BtnOk");
    rig.settle();
    EXPECT_TRUE(rig.window("Join")->isVisible()) << "back to the Join box";

    // A place comes free; the join works.
    full.players.back()->disconnect();
    ASSERT_TRUE(frameUntil([&] { return full.players.front()->getState() == NetControl::StatePlayerLeft; }));
    rig.click("Join/BtnOk");
    rig.settle();
    ASSERT_EQ(rig.shown(), "Lobby");
    rig.click("Lobby/BtnBack");
    rig.settle();
    // The menu as it is made again after a LAN race.
    rig.closeMenu();
    rig.app->m_raceSetup.mode = 2;
    rig.app->m_raceSetup.connectionLost = false;
    rig.openMenu();
    rig.settle();
    ASSERT_EQ(rig.shown(), "Multiplayer");
    rig.click("Multiplayer/BtnJoinGame");
    rig.settle();
    ASSERT_TRUE(rig.window("Join")->isVisible());
    EXPECT_EQ(text("Join/EdtHost"), "127.0.0.1");
}

// This program's relay already has a host (one that is not letting go):
// hosting is tried for a while, then the menu says why it failed.
TEST_F(MenuLobby, HostingBesideAnotherHostSaysSo)
{
    ASSERT_TRUE(other.connect("127.0.0.1", true));
    rig.click("Multiplayer/BtnCreateGame");
    rig.settle();
    EXPECT_EQ(rig.shown(), "Join_MessageBox");
    EXPECT_EQ(text("Join_MessageBox/LblMessage"), label(20018));
}

// Escape is Back in the Join box and in the lobby; the lobby starts from
// the profile's name, however the field was left, and names the host.
TEST_F(MenuLobby, EscapeIsBackAndTheLobbyStartsFromTheProfilesName)
{
    rig.click("Multiplayer/BtnJoinGame");
    rig.settle();
    ASSERT_TRUE(rig.window("Join")->isVisible());
    rig.escape();
    rig.settle();
    EXPECT_FALSE(rig.window("Join")->isVisible());
    EXPECT_EQ(rig.shown(), "Multiplayer");

    rig.window("Lobby/EdtName")->setText("Someone");
    rig.click("Multiplayer/BtnCreateGame");
    rig.settle();
    ASSERT_EQ(rig.shown(), "Lobby");
    EXPECT_EQ(text("Lobby/EdtName"), "Ada");
    EXPECT_EQ(text("Lobby/ImgPlayerList/LblName01"), "Ada");
    EXPECT_EQ(text("Lobby/ImgPlayerList/LblHost").compare(0, 6, "Host: "), 0) << text("Lobby/ImgPlayerList/LblHost");
    ASSERT_TRUE(other.connect("127.0.0.1", false));
    rig.escape();
    rig.settle();
    EXPECT_EQ(rig.shown(), "Multiplayer");
    ASSERT_TRUE(frameUntil([&] { return !inbox.of(30).empty(); })) << "the guest heard the host leave";
    EXPECT_EQ(inbox.of(30).back(), std::vector<uint8_t>{0});
}

// A guest that was ready agreed to one race: when the host changes class,
// laps, game kind or track it waits again, on the host and on its own
// machine; the host's Start goes with the last guest.
TEST_F(MenuLobby, TheHostsChangesUnreadyTheGuestsAndStartGoesWithTheLastGuest)
{
    rig.click("Multiplayer/BtnCreateGame");
    rig.settle();
    ASSERT_EQ(rig.shown(), "Lobby");
    ASSERT_TRUE(other.connect("127.0.0.1", false));
    const int32_t guest = other.getOwnSlot();
    send(27, {guest, 0});
    send(23, {guest, 1});
    const std::string waiting = "Speed/IconWaiting";
    const std::string readyIcon = "Speed/IconReady";
    const std::string guestRow = "Lobby/ImgPlayerList/ImgReady0" + std::to_string(guest + 1);
    for (const char* change : {"Lobby/BtnCcmInc", "Lobby/BtnLapsDec", "Lobby/BtnTrackInc", "Lobby/BtnGameInc"}) {
        SCOPED_TRACE(change);
        send(27, {guest, 1});
        ASSERT_TRUE(frameUntil([&] { return !rig.window("Lobby/BtnStart")->isDisabled(); }));
        EXPECT_EQ(rig.window(guestRow)->getProperty("Image"), readyIcon);
        rig.click(change);
        rig.frame(0.02);
        EXPECT_TRUE(rig.window("Lobby/BtnStart")->isDisabled()) << "the guest has not seen this race";
        EXPECT_EQ(rig.window(guestRow)->getProperty("Image"), waiting);
    }
    // Ready again, then gone: nobody is left to race.
    send(27, {guest, 1});
    ASSERT_TRUE(frameUntil([&] { return !rig.window("Lobby/BtnStart")->isDisabled(); }));
    other.disconnect();
    ASSERT_TRUE(frameUntil([&] { return rig.window("Lobby/BtnStart")->isDisabled(); }));
    EXPECT_EQ(rig.shown(), "Lobby");
}

TEST_F(MenuLobby, AGuestThatWasReadyWaitsAgainWhenTheHostChangesTheRace)
{
    ASSERT_TRUE(other.connect("127.0.0.1", true));
    ASSERT_TRUE(joinAsGuest());
    const int32_t own = NetControl::getInstance().getOwnSlot();
    sendHostState(own);
    ASSERT_TRUE(frameUntil([&] { return inbox.of(23).size() >= 2; }));
    const struct {
        int32_t id;
        int32_t value;
        bool unreadies;
    } cases[] = {
        {21, 0, false}, {24, 3, false}, {26, 0, false}, {22, 0, false}, // the state again: no change
        {21, 2, true},  {24, 8, true},  {26, 1, true},  {22, 3, true},
    };
    const std::vector<uint8_t> ready{uint8_t(own), 1}, waits{uint8_t(own), 0};
    int marker = 0;
    // Messages sent before a name are applied once the name shows.
    auto applied = [&] {
        const char name = char('a' + marker++ % 26);
        send(25, {0, name});
        return frameUntil([&] { return text("Lobby/ImgPlayerList/LblName01") == std::string(1, name); });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.value));
        if (!rig.window("Lobby/BtnStart")->isDisabled()) {
            rig.click("Lobby/BtnStart");
            ASSERT_TRUE(frameUntil([&] { return !inbox.of(27).empty() && inbox.of(27).back() == ready; }));
        }
        ASSERT_TRUE(rig.window("Lobby/BtnStart")->isDisabled());
        send(c.id, {c.value});
        ASSERT_TRUE(applied());
        EXPECT_EQ(!rig.window("Lobby/BtnStart")->isDisabled(), c.unreadies);
        EXPECT_EQ(!rig.window("Lobby/EdtName")->isDisabled(), c.unreadies);
        if (c.unreadies)
            EXPECT_TRUE(frameUntil([&] { return inbox.of(27).back() == waits; })) << "the host hears it";
        // Back to the first state.
        send(22, {0});
        send(26, {0});
        send(21, {0});
        send(24, {3});
        ASSERT_TRUE(applied());
    }
    // On a track past the first, the host answers another newcomer's state
    // request to every player: its game kind and track, as they were,
    // leave a ready guest ready.
    send(26, {2});
    ASSERT_TRUE(applied());
    rig.click("Lobby/BtnStart");
    ASSERT_TRUE(frameUntil([&] { return !inbox.of(27).empty() && inbox.of(27).back() == ready; }));
    send(22, {0});
    send(26, {2});
    ASSERT_TRUE(applied());
    EXPECT_TRUE(rig.window("Lobby/BtnStart")->isDisabled()) << "the guest waits again";
    EXPECT_EQ(inbox.of(27).back(), ready);
}
