// The race's network messages: what another machine's messages do to the
// karts here (a remote kart follows its poses, plays its animations and
// finishes with its owner's time), what malformed ones are refused for, and
// what this machine's karts tell the others through a relay.
#include "MessagePayload.h"
#include "PowerupRig.h"

#include "engine/core/base/Report.h"
#include "engine/scene/SceneObject.h"
#include "game/app/RaceSetup.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"
#include "game/race/RemoteKart.h"
#include "game/race/VectorOps.h"
#include "support/RecordedReports.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

MessagePayload pose(int32_t kart, const Vector3& p, const Vector3& forward, const Vector3& side)
{
    return MessagePayload().byte(kart).vec(p).vec(forward).vec(side);
}

float readFloat(const std::vector<uint8_t>& bytes, size_t at)
{
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// Kart 2 is driven by another machine.
class RaceMessages : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_rig.loaded());
        m_rig.place(0, 100.0f);
        m_rig.place(1, 150.0f);
        m_rig.place(2, 200.0f);
        m_rig.steps(2);
        lastErrorText.assignCString("");
    }
    TestRace& race() { return m_rig.race(); }
    Kart& kart(int32_t i) { return m_rig.kart(i); }
    using Handler = void (Race::*)(const uint8_t*, int32_t);
    void receive(Handler handler, const MessagePayload& p) { (race().*handler)(p.data(), p.size()); }

    RecordedReports m_reports;
    PowerupRig m_rig{3, "testring", {2}};
};

} // namespace

TEST_F(RaceMessages, AKartDrivenElsewhereHasNoBodiesAndStandsStill)
{
    Kart& remote = kart(2);
    int32_t bodies = 0;
    remote.m_root->forEachChild([&bodies](SceneObject* item) { bodies += item->m_body ? 1 : 0; });
    EXPECT_EQ(bodies, 0);
    int32_t localBodies = 0;
    kart(0).m_root->forEachChild([&localBodies](SceneObject* item) { localBodies += item->m_body ? 1 : 0; });
    EXPECT_GT(localBodies, 0);
    Vector3 v{1.0f, 1.0f, 1.0f};
    remote.getVelocity(v);
    EXPECT_EQ(v.length(), 0.0f);
}

TEST_F(RaceMessages, ARemoteKartStandsAtItsLastPose)
{
    // Turned a quarter: forward along +x, the side axis as the kart keeps it.
    const Vector3 at{30.0f, 1.5f, -20.0f}, forward{1.0f, 0.0f, 0.0f}, side{0.0f, 0.0f, 1.0f};
    receive(&Race::onPoseMessage, pose(2, at, forward, side));
    m_rig.steps(1);
    race().updateTransforms();
    const Matrix4 root = kart(2).m_root->getMatrix(race().raceClock());
    EXPECT_FLOAT_EQ(root.at(3, 0), 30.0f);
    EXPECT_FLOAT_EQ(root.at(3, 1), 1.5f);
    EXPECT_FLOAT_EQ(root.at(3, 2), -20.0f);
    EXPECT_FLOAT_EQ(root.at(2, 0), 1.0f);
    EXPECT_FLOAT_EQ(root.at(0, 2), -1.0f);
    EXPECT_FLOAT_EQ(root.at(1, 1), 1.0f) << "up stays up";
    // A pose for a kart this machine drives changes nothing: it drives.
    const Vector3 before = kart(0).m_position;
    receive(&Race::onPoseMessage, pose(0, at, forward, side));
    EXPECT_FLOAT_EQ(kart(0).m_position.x, before.x);
    EXPECT_EQ(m_reports.last(), "");
}

// A kart on a slope sends its nose, pitched, and beside it the nose's
// horizontal perpendicular, as long as the cosine of the pitch: the pose is
// taken, and the kart drawn from unit axes at right angles, not squeezed by
// the slope; a nose straight up, with no side at all, keeps the last one.
TEST_F(RaceMessages, APoseOnASlopeIsTakenAndTheKartDrawnWhole)
{
    const double pitch = 20.0 * std::acos(-1.0) / 180.0, heading = 0.5;
    const Vector3 forward{float(std::sin(heading) * std::cos(pitch)), float(std::sin(pitch)),
                          float(std::cos(heading) * std::cos(pitch))};
    const Vector3 side = vec::sideOf(forward);
    ASSERT_NEAR(side.length(), std::cos(pitch), 1e-6);
    const Vector3 at{30.0f, 1.5f, -20.0f};
    auto expectWhole = [this](const Vector3& nose) {
        m_rig.steps(1);
        race().updateTransforms();
        const Matrix4 root = kart(2).m_root->getMatrix(race().raceClock());
        Vector3 rows[3];
        for (int r = 0; r < 3; ++r)
            rows[r] = {root.at(r, 0), root.at(r, 1), root.at(r, 2)};
        for (int r = 0; r < 3; ++r) {
            EXPECT_NEAR(rows[r].length(), 1.0, 1e-5) << "row " << r;
            EXPECT_NEAR(vec::dot(rows[r], rows[(r + 1) % 3]), 0.0f, 1e-5f) << "rows " << r << " and " << (r + 1) % 3;
        }
        EXPECT_NEAR(vec::distance(rows[2], nose), 0.0f, 1e-5f) << "the nose";
        return rows[1];
    };

    receive(&Race::onPoseMessage, pose(2, at, forward, side));
    EXPECT_EQ(m_reports.last(), "");
    EXPECT_FLOAT_EQ(kart(2).m_position.x, at.x);
    EXPECT_NEAR(expectWhole(forward).y, std::cos(pitch), 1e-5) << "up leans back with the nose";

    receive(&Race::onPoseMessage, pose(2, at, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(m_reports.last(), "");
    expectWhole({0.0f, 1.0f, 0.0f});
}

// Another machine that loaded its race first says its kart is ready while
// this one still builds its karts: the ready is kept for the kart to come.
TEST_F(RaceMessages, AReadyThatComesWhileTheKartsAreBuiltIsKept)
{
    const int32_t built = race().m_kartCount;
    race().m_kartCount = 0;
    receive(&Race::onReadyMessage, MessagePayload().byte(2));
    race().m_kartCount = built;
    EXPECT_EQ(race().m_ready[2], 1);
    EXPECT_EQ(m_reports.last(), "");
}

TEST_F(RaceMessages, ARemoteKartOnTheGridKeepsItsHeadingUntilItsFirstPose)
{
    Kart& remote = kart(2);
    const Matrix4 placed = remote.m_root->getMatrix(race().raceClock());
    m_rig.steps(3);
    race().updateTransforms();
    const Matrix4 stepped = remote.m_root->getMatrix(race().raceClock());
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(stepped.m[i], placed.m[i], 1e-4f) << i;
}

TEST_F(RaceMessages, ReadyAnimationAndFinishReachTheirKart)
{
    receive(&Race::onReadyMessage, MessagePayload().byte(2));
    EXPECT_EQ(race().m_ready[2], 1);
    receive(&Race::onUnusedMessage, MessagePayload().byte(1));

    Kart& remote = kart(2);
    receive(&Race::onAnimationMessage,
            MessagePayload().byte(2).byte(Kart::AnimCrash | 0x80).f32(0.5f).f32(0.1f).f32(0.2f).f32(3.0f));
    EXPECT_TRUE(remote.m_envelope[Kart::AnimCrash].active);
    EXPECT_FLOAT_EQ(remote.m_envelope[Kart::AnimCrash].hold, 3.0f);
    receive(&Race::onAnimationEndMessage, MessagePayload().byte(2).byte(Kart::AnimCrash).f32(0.25f));
    EXPECT_FLOAT_EQ(remote.m_envelope[Kart::AnimCrash].fadeOut, 0.25f);

    receive(&Race::onFinishMessage, MessagePayload().byte(2).f32(61.25f));
    EXPECT_EQ(remote.m_finished, 1);
    EXPECT_FLOAT_EQ(remote.m_finishTime, 61.25f);
    // Its own machine timed it: the lap count here changes nothing.
    EXPECT_TRUE(remote.updateFinished(70.0f, 3));
    EXPECT_FLOAT_EQ(remote.m_finishTime, 61.25f);
    // This machine times its own karts: another machine's word is ignored.
    receive(&Race::onFinishMessage, MessagePayload().byte(0).f32(5.0f));
    EXPECT_EQ(kart(0).m_finished, 0);
    EXPECT_EQ(m_reports.last(), "");
}

TEST_F(RaceMessages, ARemoteKartFinishesOnlyByItsMachinesWord)
{
    Kart& remote = kart(2);
    remote.m_lap = 4;
    EXPECT_FALSE(remote.updateFinished(20.0f, 3));
    EXPECT_EQ(remote.m_finished, 0);
    kart(0).m_lap = 4;
    EXPECT_TRUE(kart(0).updateFinished(20.0f, 3));
}

// The other machine's time for its kart can come after this machine has
// ranked the race with its own estimate: the driving machine's word takes
// the place in the next frame; a time no race takes, or one for a kart this
// machine drives, changes nothing.
TEST_F(RaceMessages, ATimeAfterTheResultsTakesItsPlaceAndNonsenseChangesNothing)
{
    kart(0).m_finished = 1;
    kart(0).m_finishTime = 50.0f;
    kart(1).m_finished = 1;
    kart(1).m_finishTime = 55.0f;
    race().m_countdownPhase = 0;
    race().showResults();
    ASSERT_EQ(race().m_countdownPhase, 6);
    EXPECT_EQ(race().m_standIn[2], 1);
    EXPECT_GT(kart(2).m_finishTime, 55.0f);
    EXPECT_EQ(kart(2).m_rank, 2);

    receive(&Race::onFinishMessage, MessagePayload().byte(2).f32(40.0f));
    EXPECT_EQ(race().m_standIn[2], 0);
    m_rig.rig.frame(0.05);
    const std::vector<int32_t> ranked{kart(0).m_rank, kart(1).m_rank, kart(2).m_rank};
    EXPECT_EQ(ranked, (std::vector<int32_t>{1, 2, 0}));

    receive(&Race::onFinishMessage, MessagePayload().byte(2).f32(1e9f));
    EXPECT_NE(m_reports.last().find("time 1e+09 out of range"), std::string::npos) << m_reports.last();
    receive(&Race::onFinishMessage, MessagePayload().byte(0).f32(1.0f));
    m_rig.rig.frame(0.05);
    EXPECT_FLOAT_EQ(kart(2).m_finishTime, 40.0f);
    EXPECT_FLOAT_EQ(kart(0).m_finishTime, 50.0f);
    EXPECT_EQ((std::vector<int32_t>{kart(0).m_rank, kart(1).m_rank, kart(2).m_rank}), ranked);
}

TEST_F(RaceMessages, MalformedMessagesAreRefusedWithAReport)
{
    struct Case {
        const char* what;
        Handler handler;
        MessagePayload payload;
        const char* report;
    };
    const Vector3 zero{}, ahead{0.0f, 0.0f, 1.0f}, left{-1.0f, 0.0f, 0.0f};
    const Case cases[] = {
        {"ready: a kart past the race's", &Race::onReadyMessage, MessagePayload().byte(3), "kart 3 is not in the race"},
        {"ready: a negative kart", &Race::onReadyMessage, MessagePayload().byte(0xFF), "kart -1 is not in the race"},
        {"ready: empty", &Race::onReadyMessage, MessagePayload(), "0 bytes"},
        {"ready: too long", &Race::onReadyMessage, MessagePayload().byte(1).byte(1), "2 bytes"},
        {"animation: a kart past the race's", &Race::onAnimationMessage,
         MessagePayload().byte(7).byte(1).f32(1).f32(0).f32(0).f32(1), "kart 7 is not in the race"},
        {"animation: an animation past the last", &Race::onAnimationMessage,
         MessagePayload().byte(2).byte(30).f32(1).f32(0).f32(0).f32(1), "animation 30 does not exist"},
        {"animation: a weight that is no number", &Race::onAnimationMessage,
         MessagePayload().byte(2).byte(1).f32(std::nanf("")).f32(0).f32(0).f32(1), "not a number"},
        {"animation: short", &Race::onAnimationMessage, MessagePayload().byte(2).byte(1).f32(1), "6 bytes long"},
        {"animation end: a negative animation", &Race::onAnimationEndMessage, MessagePayload().byte(2).byte(0x80).f32(0),
         "animation -128 does not exist"},
        {"animation end: a kart past the race's", &Race::onAnimationEndMessage, MessagePayload().byte(100).byte(1).f32(0),
         "kart 100 is not in the race"},
        {"finish: an endless time", &Race::onFinishMessage, MessagePayload().byte(2).f32(INFINITY), "not a number"},
        {"finish: a negative kart", &Race::onFinishMessage, MessagePayload().byte(0x80).f32(1), "kart -128"},
        {"finish: too long", &Race::onFinishMessage, MessagePayload().byte(2).f32(1).byte(0), "6 bytes"},
        {"pose: a kart past the race's", &Race::onPoseMessage, pose(3, zero, ahead, zero), "kart 3 is not"},
        {"pose: a position that is no number", &Race::onPoseMessage,
         pose(2, {std::nanf(""), 0, 0}, ahead, zero), "not a number"},
        {"pose: short", &Race::onPoseMessage, MessagePayload().byte(2).vec(zero), "13 bytes long"},
        {"hit: too long", &Race::onHitMessage, MessagePayload().byte(1).byte(3).byte(0).byte(0).byte(0), "5 bytes"},
        // Numbers all, but none that a kart's machine sends.
        {"pose: a position far off", &Race::onPoseMessage, pose(2, {1e20f, 0, 0}, ahead, left), "outside the level"},
        {"pose: a position at the float's end", &Race::onPoseMessage, pose(2, {0, -3e38f, 3e38f}, ahead, left),
         "outside the level"},
        {"pose: a position just past the level", &Race::onPoseMessage,
         pose(2, race().m_levelMax + Vector3{0, 1, 0}, ahead, left), "outside the level"},
        {"pose: no axes", &Race::onPoseMessage, pose(2, zero, zero, zero), "axes are not a kart's"},
        {"pose: a forward axis of two", &Race::onPoseMessage, pose(2, zero, ahead * 2.0f, left), "axes are not a kart's"},
        {"pose: axes at 45 degrees", &Race::onPoseMessage,
         pose(2, zero, ahead, Vector3{-0.70710678f, 0, 0.70710678f}), "axes are not a kart's"},
        {"pose: one axis twice", &Race::onPoseMessage, pose(2, zero, ahead, ahead), "axes are not a kart's"},
        {"pose: huge axes", &Race::onPoseMessage, pose(2, zero, {0, 0, 1e20f}, {-3e38f, 0, 0}), "axes are not a kart's"},
        // The side turned round would draw the kart inside out; a side that
        // leans, or one of unit length beside a nose that climbs, is no
        // kart's either.
        {"pose: the side turned round", &Race::onPoseMessage, pose(2, zero, ahead, left * -1.0f), "axes are not a kart's"},
        {"pose: a leaning side", &Race::onPoseMessage, pose(2, zero, ahead, Vector3{-0.8f, 0.6f, 0}),
         "axes are not a kart's"},
        {"pose: a unit side beside a climbing nose", &Race::onPoseMessage,
         pose(2, zero, Vector3{0, 0.5f, 0.8660254f}, left), "axes are not a kart's"},
        {"animation: a huge weight", &Race::onAnimationMessage,
         MessagePayload().byte(2).byte(1).f32(1e20f).f32(0).f32(0).f32(1), "out of range"},
        {"animation: a negative fade", &Race::onAnimationMessage,
         MessagePayload().byte(2).byte(1).f32(1).f32(-3e38f).f32(0).f32(1), "out of range"},
        {"animation: a negative hold", &Race::onAnimationMessage,
         MessagePayload().byte(2).byte(1).f32(1).f32(0).f32(0).f32(-1), "out of range"},
        {"animation end: a negative fade", &Race::onAnimationEndMessage, MessagePayload().byte(2).byte(1).f32(-2),
         "out of range"},
        {"animation end: a huge fade", &Race::onAnimationEndMessage, MessagePayload().byte(2).byte(1).f32(1e20f),
         "out of range"},
        {"finish: a negative time", &Race::onFinishMessage, MessagePayload().byte(2).f32(-1), "out of range"},
        {"finish: a time past a day", &Race::onFinishMessage, MessagePayload().byte(2).f32(3e38f), "out of range"},
        {"spawn: an unknown kind", &Race::onSpawnMessage,
         MessagePayload().byte(2).byte(99).vec(zero).vec(ahead), "kind 99 leaves no object"},
    };
    Kart& remote = kart(2);
    const Vector3 before = remote.m_position, forward = remote.m_forward, side = remote.m_side;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lastErrorText.assignCString("");
        receive(c.handler, c.payload);
        EXPECT_NE(m_reports.last().find(c.report), std::string::npos) << m_reports.last();
    }
    EXPECT_EQ(race().m_ready[2], 0);
    EXPECT_EQ(remote.m_finished, 0);
    // The kart keeps its last good pose, and the physics steps on with it.
    for (const auto& [now, was] : {std::pair{remote.m_position, before}, {remote.m_forward, forward}, {remote.m_side, side}}) {
        EXPECT_FLOAT_EQ(now.x, was.x);
        EXPECT_FLOAT_EQ(now.y, was.y);
        EXPECT_FLOAT_EQ(now.z, was.z);
    }
    m_rig.steps(3);
    EXPECT_TRUE(race().insideLevel(remote.m_position));
    for (int32_t i = 0; i < Kart::kAnimations; ++i)
        EXPECT_FALSE(remote.m_envelope[i].active && i != Kart::AnimDrive) << i;
}

namespace {

// The race's machine joined to a relay as host, with a second machine
// (a bare network control) as guest that records what it is sent.
class NetworkRace : public testing::Test {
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
        for (int32_t id = 31; id <= 38; ++id)
            m_guest.addHandler(id, -1, new Recorder(*this, id));
        m_guest.addHandler(41, -1, new Recorder(*this, 41));

        m_rig.setUp(3);
        RaceSetup& setup = m_rig.app->m_raceSetup;
        setup.mode = 2;
        setup.localSlot = 0;
        // Karts 0 and 1 are the host's, kart 2 the guest's.
        setup.lobbySlot[0] = setup.lobbySlot[1] = 0;
        setup.lobbySlot[2] = m_guest.getOwnSlot();
        m_rig.make().m_controllerMaker = [](int32_t player) -> KartController* {
            return player == 2 ? new KartController() : new ScriptedController(nullptr);
        };
        ASSERT_TRUE(m_rig.load().loaded());
    }
    void TearDown() override
    {
        m_rig.race.reset();
        m_guest.disconnect();
        NetControl::getInstance().setPort(RelayConfig::fromEnvironment().port);
    }
    struct Message {
        int32_t id;
        std::vector<uint8_t> bytes;
    };
    class Recorder : public NetHandler {
    public:
        Recorder(NetworkRace& test, int32_t id) : m_test(test), m_id(id) {}
        void operator()(const uint8_t* payload, int32_t size) override
        {
            std::lock_guard<std::mutex> lock(m_test.m_mutex);
            m_test.m_received.push_back({m_id, std::vector<uint8_t>(payload, payload + size)});
            m_test.m_changed.notify_all();
        }

    private:
        NetworkRace& m_test;
        int32_t m_id;
    };
    // The first message with the id the guest got within two seconds.
    std::vector<uint8_t> waitFor(int32_t id, size_t skip = 0)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::vector<uint8_t> found;
        m_changed.wait_for(lock, 2s, [&] {
            size_t seen = 0;
            for (const Message& m : m_received)
                if (m.id == id && seen++ == skip) {
                    found = m.bytes;
                    return true;
                }
            return false;
        });
        return found;
    }
    size_t count(int32_t id)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        size_t n = 0;
        for (const Message& m : m_received)
            n += m.id == id ? 1 : 0;
        return n;
    }
    Kart& kart(int32_t i) { return *m_rig.race->m_karts[i]; }
    void steps(int32_t n)
    {
        for (int32_t k = 0; k < n; ++k)
            m_rig.race->stepOnce();
    }
    // Chunks the guest sends to the race's machine are handled once it
    // answers a chunk of its own sent after them.
    void sendFromGuest(int32_t id, const MessagePayload& p)
    {
        m_guest.beginChunk(id);
        for (uint8_t b : p.bytes())
            m_guest.writeByte(b);
        m_guest.sendChunk();
    }

    RecordedReports m_reports;
    // Before the guest, whose receive thread records into them.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Message> m_received;
    NetServer m_relay{loopback()};
    NetControl m_guest;
    RaceRig m_rig;
};

} // namespace

TEST_F(NetworkRace, TheKartsDrivenHereTellTheirPosesFinishAndAnimations)
{
    TestRace& race = *m_rig.race;
    steps(3);
    EXPECT_EQ(count(37), 0u) << "no pose before the start";
    race.m_started = 1;
    steps(2);
    const std::vector<uint8_t> first = waitFor(37);
    ASSERT_EQ(first.size(), 37u);
    // Two karts driven here, a pose each per step; none for the remote one.
    const std::vector<uint8_t> fourth = waitFor(37, 3);
    ASSERT_EQ(fourth.size(), 37u);
    EXPECT_EQ(count(37), 4u);
    for (size_t n = 0; n < 4; ++n)
        EXPECT_NE(waitFor(37, n)[0], 2) << n;
    EXPECT_FLOAT_EQ(readFloat(first, 1), kart(first[0]).m_position.x);

    kart(1).playAnimation(Kart::AnimShoot, 1.0f, 0.1f, 0.2f, 0.5f, true, true, false);
    const std::vector<uint8_t> animation = waitFor(34);
    ASSERT_EQ(animation.size(), 18u);
    EXPECT_EQ(animation[0], 1);
    EXPECT_EQ(animation[1], Kart::AnimShoot | 0x80);
    EXPECT_FLOAT_EQ(readFloat(animation, 14), 0.5f);

    kart(1).m_lap = 4;
    race.checkFinished(42.5f);
    const std::vector<uint8_t> finish = waitFor(36);
    ASSERT_EQ(finish.size(), 5u);
    EXPECT_EQ(finish[0], 1);
    EXPECT_FLOAT_EQ(readFloat(finish, 1), 42.5f);

    // A hit on the remote kart goes to its machine.
    kart(2).applyHit(3, 0, 0, true);
    const std::vector<uint8_t> hit = waitFor(33);
    ASSERT_EQ(hit.size(), 4u);
    EXPECT_EQ(hit[0], 2);
    EXPECT_EQ(hit[1], 3);
}

// A machine drops a ready message that comes while it loads its race, and
// this one stops saying its own once its countdown runs: the ready of the
// machine that came last is answered at once, not a second later or never.
TEST_F(NetworkRace, TheLastMachineReadyHearsTheOthersAreWhenTheCountdownBegins)
{
    TestRace& race = *m_rig.race;
    m_rig.input.m_keys[0x39] = 1;
    m_rig.frame(0.01);
    ASSERT_FALSE(waitFor(31, 1).empty());
    EXPECT_EQ(count(31), 2u) << "a ready for each kart driven here";
    const double pressed = race.raceClock();
    sendFromGuest(31, MessagePayload().byte(2));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (race.m_countdownStart == -1.0f && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        m_rig.frame(0.001);
    }
    ASSERT_NE(race.m_countdownStart, -1.0f) << "the guest's ready never came";
    ASSERT_LT(race.raceClock() - pressed, Race::kReadyRepeat) << "the repeat would say it anyway";
    EXPECT_FALSE(waitFor(31, 3).empty()) << "no ready after the guest's";
    EXPECT_EQ(count(31), 4u);
}

TEST_F(NetworkRace, TheOtherMachinesMessagesMoveTheRemoteKart)
{
    sendFromGuest(37, pose(2, {10.0f, 2.0f, 3.0f}, {0, 0, 1}, {-1, 0, 0}));
    sendFromGuest(36, MessagePayload().byte(2).f32(12.0f));
    // A value the network reads without a kart of the race: dropped by size.
    sendFromGuest(37, MessagePayload().byte(2));
    Kart& remote = kart(2);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    auto finished = [&] {
        std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
        return remote.m_finished != 0;
    };
    while (!finished() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
    EXPECT_FLOAT_EQ(remote.m_finishTime, 12.0f);
    EXPECT_FLOAT_EQ(remote.m_position.x, 10.0f);
}

TEST_F(NetworkRace, ThePlayerWhoLeftHoldsTheRaceOpenNoMore)
{
    TestRace& race = *m_rig.race;
    race.m_started = 1;
    kart(0).m_lap = 4;
    kart(1).m_lap = 4;
    EXPECT_FALSE(race.checkFinished(30.0f)) << "the remote kart runs on";
    NetControl::getInstance().setGameLocked(true);
    // The lock is in place once the guest has seen a chunk sent after it.
    {
        NetControl& host = NetControl::getInstance();
        host.beginChunk(32);
        host.writeByte(0);
        host.sendChunk();
        ASSERT_FALSE(waitFor(32).empty());
    }
    m_guest.disconnect();
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    bool over = false;
    while (!over && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
        race.dropDepartedPlayers();
        over = race.checkFinished(31.0f);
    }
    EXPECT_TRUE(over);
    EXPECT_TRUE(NetControl::getInstance().isConnected()) << "the host plays on";
}

// The kart of a player who left goes off the road, poses still on their way
// move it no more, and it keeps its place in the race where it was.
TEST_F(NetworkRace, TheKartOfAPlayerWhoLeftLeavesTheRoadAndKeepsItsPlace)
{
    TestRace& race = *m_rig.race;
    race.m_started = 1;
    const Vector3 where = kart(0).m_position;
    sendFromGuest(37, pose(2, where, {0, 0, 1}, {-1, 0, 0}));
    const auto posed = [&] {
        std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
        return kart(2).m_position.x == where.x && kart(2).m_position.z == where.z;
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!posed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(posed());
    std::recursive_mutex& netLock = NetControl::getInstance().getLock();
    {
        std::lock_guard<std::recursive_mutex> lock(netLock);
        kart(2).m_lap = 3;
        race.updatePositions();
        EXPECT_EQ(kart(2).m_rank, 0) << "two laps ahead";
    }
    // The relay's news, as the race's machine takes it between frames.
    m_guest.disconnect();
    const auto told = std::chrono::steady_clock::now() + 10s;
    for (bool gone = false; !gone && std::chrono::steady_clock::now() < told;) {
        std::this_thread::sleep_for(1ms);
        std::lock_guard<std::recursive_mutex> lock(netLock);
        race.dropDepartedPlayers();
        gone = race.m_departed[2] != 0;
    }
    std::lock_guard<std::recursive_mutex> lock(netLock);
    ASSERT_TRUE(race.m_departed[2]);
    EXPECT_LT(kart(2).m_position.y, -100.0f) << "off the road";
    const MessagePayload late = pose(2, where, {0, 0, 1}, {-1, 0, 0});
    race.onPoseMessage(late.data(), late.size());
    EXPECT_LT(kart(2).m_position.y, -100.0f) << "a late pose does not bring it back";
    EXPECT_EQ(race.progressKey(kart(2)) & 255, race.positionValue(where)) << "it counts from where it was";
    race.updatePositions();
    EXPECT_EQ(kart(2).m_rank, 0) << "its place stays";
}

TEST_F(NetworkRace, LapCountsComeFromTheMachineThatDrivesTheKart)
{
    for (int32_t id : {46, 47, 48})
        m_guest.addHandler(id, -1, new Recorder(*this, id));
    TestRace& race = *m_rig.race;
    NetControl& net = NetControl::getInstance();
    auto frameEnd = [&] {
        std::lock_guard<std::recursive_mutex> lock(net.getLock());
        race.shareLapCounts();
        net.sendValues();
    };
    frameEnd();
    EXPECT_EQ(count(46) + count(47) + count(48), 0u) << "the grid's counts are every machine's";

    // Kart 1 came onto the line forwards: lap 1, check box 0, from side 2.
    kart(1).m_lap = 1;
    kart(1).m_direction = 0;
    kart(1).m_lineEntry = 2;
    frameEnd();
    EXPECT_EQ(waitFor(47), (std::vector<uint8_t>{1, 0, 0, 2}));
    frameEnd();
    EXPECT_EQ(count(47), 1u) << "sent once, when it changed";

    // The remote kart driven over the line here counts nothing by itself:
    // its machine says.
    Kart& remote = kart(2);
    race.m_started = 1;
    for (float s = -8.0f; s <= 8.0f; s += 0.5f) {
        std::lock_guard<std::recursive_mutex> lock(net.getLock());
        remote.m_position = RaceFixture::ringPoint(s);
        remote.m_forward = RaceFixture::ringDirection(s);
        race.stepOnce();
    }
    EXPECT_EQ(remote.m_lap, 0);
    EXPECT_EQ(remote.m_direction, 2);
    EXPECT_EQ(count(48), 0u) << "a remote kart's counts are never sent from here";

    // What its machine says, taken only when it is a count of this race:
    // a lap beyond the finish, a check box or a side that does not exist
    // are refused and the kart keeps its last good counts.
    const struct {
        MessagePayload counts;
        int32_t lap, direction, lineEntry;
        bool refused;
    } cases[] = {
        {MessagePayload().byte(1).byte(0).byte(0).byte(2), 1, 0, 2, false},
        {MessagePayload().byte(0x2C).byte(0x01).byte(0).byte(2), 1, 0, 2, true},
        {MessagePayload().byte(0x10).byte(0x27).byte(0).byte(2), 1, 0, 2, true},
        {MessagePayload().byte(0xFF).byte(0xFF).byte(1).byte(1), 1, 0, 2, true},
        {MessagePayload().byte(2).byte(0).byte(9).byte(1), 1, 0, 2, true},
        {MessagePayload().byte(2).byte(0).byte(1).byte(0xFF), 1, 0, 2, true},
        {MessagePayload().byte(4).byte(0).byte(1).byte(1), 4, 1, 1, false},
    };
    for (const auto& c : cases) {
        lastErrorText.assignCString("");
        sendFromGuest(48, c.counts);
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            frameEnd();
            std::lock_guard<std::recursive_mutex> lock(net.getLock());
            arrived = c.refused ? m_reports.last().find("value 48 refused") != std::string::npos
                                : remote.m_lap == c.lap && remote.m_direction == c.direction &&
                                      remote.m_lineEntry == c.lineEntry;
        }
        EXPECT_TRUE(arrived) << m_reports.last();
        EXPECT_EQ(remote.m_lap, c.lap);
        EXPECT_EQ(remote.m_direction, c.direction);
        EXPECT_EQ(remote.m_lineEntry, c.lineEntry);
    }

    // Once its machine has said that it finished, the kart drives on under
    // its finish driver, which counts each lap it drives: taken too.
    sendFromGuest(36, MessagePayload().byte(2).f32(50.0f));
    for (int32_t lap : {5, 6, 300}) {
        lastErrorText.assignCString("");
        sendFromGuest(48, MessagePayload().byte(lap & 0xFF).byte(lap >> 8).byte(0).byte(2));
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            frameEnd();
            std::lock_guard<std::recursive_mutex> lock(net.getLock());
            arrived = remote.m_lap == lap;
        }
        EXPECT_TRUE(arrived) << lap << ": " << m_reports.last();
        EXPECT_EQ(m_reports.last(), "");
    }
    EXPECT_EQ(count(48), 0u) << "what was taken over is not sent back";
}

TEST_F(NetworkRace, EnergiesComeFromTheMachineThatDrivesTheKartAndOnlyAsEnergies)
{
    for (int32_t id : {39, 41})
        m_guest.addHandler(id, -1, new Recorder(*this, id));
    NetControl& net = NetControl::getInstance();
    auto frameEnd = [&] {
        std::lock_guard<std::recursive_mutex> lock(net.getLock());
        net.sendValues();
    };
    frameEnd();
    Kart& remote = kart(2);
    {
        std::lock_guard<std::recursive_mutex> lock(net.getLock());
        kart(0).setEnergy(70);
        remote.setEnergy(30);
    }
    frameEnd();
    // Every kart starts full on every machine: a kart's energy goes out
    // when it changes, not before.
    EXPECT_EQ(waitFor(39), (std::vector<uint8_t>{70, 0, 0, 0})) << "the kart driven here tells its energy";

    auto energy = [](int32_t value) {
        const uint32_t bits = uint32_t(value);
        return MessagePayload().byte(bits & 0xFF).byte((bits >> 8) & 0xFF).byte((bits >> 16) & 0xFF).byte(bits >> 24);
    };
    const struct {
        int32_t id;
        int32_t value;
        int32_t remoteAfter;
        bool refused;
    } cases[] = {
        {41, 55, 55, false},
        {41, 101, 55, true},
        {41, -1, 55, true},
        {41, 1000000000, 55, true},
        {41, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        lastErrorText.assignCString("");
        sendFromGuest(c.id, energy(c.value));
        const auto deadline = std::chrono::steady_clock::now() + 2s;
        bool arrived = false;
        while (!arrived && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
            frameEnd();
            std::lock_guard<std::recursive_mutex> lock(net.getLock());
            arrived = c.refused ? m_reports.last().find("value 41 refused") != std::string::npos
                                : remote.energy() == c.remoteAfter;
        }
        EXPECT_TRUE(arrived) << m_reports.last();
        EXPECT_EQ(remote.energy(), c.remoteAfter);
    }
    // Another machine's word on a kart driven here is not taken; a ready
    // message sent after it shows it has been handled.
    sendFromGuest(39, energy(5));
    sendFromGuest(31, MessagePayload().byte(2));
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    bool handled = false;
    while (!handled && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
        std::lock_guard<std::recursive_mutex> lock(net.getLock());
        handled = m_rig.race->m_ready[2] != 0;
    }
    ASSERT_TRUE(handled);
    frameEnd();
    EXPECT_EQ(kart(0).energy(), 70);
    EXPECT_EQ(count(41), 0u) << "a remote kart's energy is never sent from here";
}
