// A hostile machine in a network race: a raw peer on loopback that joined
// the host's relay as a guest speaks the wire format itself and sends poses,
// animations, finishes, spawns and replicated values with numbers that are
// numbers but no kart's (1e20, -3e38, axes of no length or askew, negative
// times, lap counts of 10,000), for its own kart and for every other one:
// the host's, its computer's and another guest's. The race runs on with
// every kart inside the level, the remote karts where their last good poses
// put them, and every count and energy in range.
#include "MessagePayload.h"
#include "RaceRig.h"

#include "game/app/RaceSetup.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"
#include "game/race/Extras.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"
#include "support/LoopbackPeer.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int32_t kKarts = 4;
// Kart 0 is the host's player, kart 1 its computer driver (both driven
// here), kart 2 the friendly guest's, kart 3 the hostile peer's.
constexpr int32_t kGuestKart = 2;
constexpr int32_t kHostileKart = 3;

MessagePayload pose(int32_t kart, const Vector3& p, const Vector3& forward, const Vector3& side)
{
    return MessagePayload().byte(kart).vec(p).vec(forward).vec(side);
}

MessagePayload dword(uint32_t value)
{
    return MessagePayload().byte(value & 0xFF).byte((value >> 8) & 0xFF).byte((value >> 16) & 0xFF).byte(value >> 24);
}

class HostilePeerRace : public testing::Test {
protected:
    static RelayConfig loopback()
    {
        RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        // The race's own checks, behind a relay that forwards every message
        // (the relay's rules on who may say what are tested with the relay).
        config.senderChecks = false;
        return config;
    }
    void SetUp() override
    {
        NetControl& net = NetControl::getInstance();
        net.setPort(m_relay.getPort());
        ASSERT_TRUE(net.connect("127.0.0.1", true));
        m_guest.setPort(m_relay.getPort());
        ASSERT_TRUE(m_guest.connect("127.0.0.1", false));
        ASSERT_TRUE(m_hostile.connect(m_relay.getPort()));
        ASSERT_TRUE(m_hostile.sendChunk(2));
        const auto accepted = m_hostile.readId(3);
        ASSERT_TRUE(accepted && accepted->payload.size() == 1);

        m_rig.setUp(kKarts);
        RaceSetup& setup = m_rig.app->m_raceSetup;
        setup.mode = 2;
        setup.localSlot = 0;
        setup.lobbySlot[0] = setup.lobbySlot[1] = 0;
        setup.lobbySlot[kGuestKart] = m_guest.getOwnSlot();
        setup.lobbySlot[kHostileKart] = accepted->payload[0];
        TestRace& race = m_rig.make();
        race.m_controllerMaker = [&race](int32_t player) -> KartController* {
            if (player >= kGuestKart)
                return new KartController();
            return new ScriptedController(followPath(race, 2.0f * float(player) - 1.0f, 0.5f));
        };
        ASSERT_TRUE(m_rig.load().loaded());
        // Under way, as the countdown's end leaves a race.
        race.m_started = 1;
        race.m_startTime = float(race.raceClock());
        for (int32_t i = 0; i < kKarts; ++i)
            race.m_karts[i]->m_gear = 1;
    }
    void TearDown() override
    {
        m_rig.race.reset();
        m_hostile.close();
        m_guest.disconnect();
        NetControl::getInstance().setPort(RelayConfig::fromEnvironment().port);
    }
    TestRace& race() { return *m_rig.race; }
    Kart& kart(int32_t i) { return *race().m_karts[i]; }
    void send(uint16_t id, const MessagePayload& p) { ASSERT_TRUE(m_hostile.sendChunk(id, p.bytes())); }
    // The hostile peer's chunks are all handled, and its values taken or
    // refused, once its ready message (sent last, on the same connection)
    // has arrived and a frame has run since.
    bool handled()
    {
        {
            std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
            race().m_ready[kHostileKart] = 0;
        }
        send(31, MessagePayload().byte(kHostileKart));
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            bool ready;
            {
                std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
                ready = race().m_ready[kHostileKart] != 0;
            }
            m_rig.frame(0.02);
            if (ready)
                return true;
        }
        return false;
    }

    RecordedReports m_reports;
    NetServer m_relay{loopback()};
    NetControl m_guest;
    LoopbackPeer m_hostile;
    RaceRig m_rig;
};

} // namespace

TEST_F(HostilePeerRace, AbsurdNumbersForAnyKartLeaveEveryKartInsideTheLevel)
{
    // A good pose of the peer's own kart first: where it stays.
    const Vector3 place = RaceFixture::ringPoint(RaceFixture::lapLength() * 0.5f) + Vector3{0, 1, 0};
    const Vector3 heading = RaceFixture::ringDirection(RaceFixture::lapLength() * 0.5f);
    const Vector3 side = vec::unit(vec::cross(heading, {0, 1, 0}));
    send(37, pose(kHostileKart, place, heading, side));
    ASSERT_TRUE(handled());
    ASSERT_FLOAT_EQ(kart(kHostileKart).m_position.x, place.x);
    const Vector3 guestAt = kart(kGuestKart).m_position, hostAt = kart(0).m_position;
    int32_t energies[kKarts];
    for (int32_t k = 0; k < kKarts; ++k)
        energies[k] = kart(k).energy();

    const Vector3 ahead{0, 0, 1}, left{-1, 0, 0}, zero{};
    const float absurd[] = {1e20f, -3e38f, 3e38f, -1e20f};
    for (int32_t k = 0; k < kKarts; ++k) {
        for (float v : absurd) {
            send(37, pose(k, {v, 1.0f, 0.0f}, ahead, left));
            send(37, pose(k, {0.0f, v, 0.0f}, ahead, left));
            send(37, pose(k, {place.x, place.y, v}, ahead, left));
            send(37, pose(k, place, {0, 0, v}, {v, 0, 0}));
            send(34, MessagePayload().byte(k).byte(Kart::AnimSmoke).f32(v).f32(v).f32(v).f32(v));
            send(35, MessagePayload().byte(k).byte(Kart::AnimSmoke).f32(v));
            send(36, MessagePayload().byte(k).f32(v));
            send(38, MessagePayload().byte(k).byte(3).vec({v, v, v}).vec(ahead));
            send(38, MessagePayload().byte(k).byte(3).vec(place).vec({v, 0, v}));
        }
        send(37, pose(k, place, zero, zero));
        send(37, pose(k, place, ahead, ahead));
        send(37, pose(k, place, ahead, {-0.6f, 0.0f, 0.8f}));
        send(36, MessagePayload().byte(k).f32(-1.0f));
        send(34, MessagePayload().byte(k).byte(Kart::AnimSmoke).f32(1.0f).f32(-0.5f).f32(0.0f).f32(-3.0f));
        // Energy (39 + kart) beyond full and below empty; laps (46 + kart)
        // of 10,000 and -1, a check box and a side that do not exist.
        send(uint16_t(39 + k), dword(1000000000));
        send(uint16_t(39 + k), dword(uint32_t(-5)));
        send(uint16_t(46 + k), MessagePayload().byte(0x10).byte(0x27).byte(0).byte(2));
        send(uint16_t(46 + k), MessagePayload().byte(0xFF).byte(0xFF).byte(7).byte(0x80));
    }
    ASSERT_TRUE(handled());
    m_rig.run(1.0, 0.02);

    std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
    EXPECT_EQ(race().m_result, 0) << "the race runs on";
    EXPECT_TRUE(NetControl::getInstance().isConnected());
    for (int32_t k = 0; k < kKarts; ++k) {
        SCOPED_TRACE(k);
        const Kart& c = kart(k);
        EXPECT_TRUE(race().insideLevel(c.m_position))
            << c.m_position.x << ", " << c.m_position.y << ", " << c.m_position.z;
        EXPECT_TRUE(vec::rightAngled(c.m_forward, c.m_side));
        EXPECT_EQ(c.m_finished, 0);
        EXPECT_EQ(c.energy(), energies[k]);
        EXPECT_EQ(c.m_lap, 0);
        EXPECT_EQ(c.m_direction, 2);
        EXPECT_FALSE(c.m_envelope[Kart::AnimSmoke].active);
    }
    EXPECT_TRUE(race().m_extras->effects().empty());
    EXPECT_FLOAT_EQ(kart(kHostileKart).m_position.x, place.x) << "its last good pose";
    EXPECT_FLOAT_EQ(kart(kHostileKart).m_position.z, place.z);
    EXPECT_FLOAT_EQ(kart(kGuestKart).m_position.x, guestAt.x) << "the other guest's kart stays where it was";
    EXPECT_GT(vec::distance(kart(0).m_position, hostAt), 1.0f) << "the host's kart drives on";
    EXPECT_NE(m_reports.last(), "") << "refused with a report";
}
