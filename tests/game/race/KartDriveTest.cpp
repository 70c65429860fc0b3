// The kart's drive on the fixture's rig: pedals, reverse, steering and its
// limit, the boost and hit modifiers, the timers, the upside-down reset.
#include "RaceRig.h"

#include "engine/scene/OdeJointItem.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kDegree = 0.017453292f;

// One kart on the ring with a controller the test sets each step.
class KartDrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig.setUp(1);
        m_rig.make().m_controllerMaker = [this](int32_t) {
            return new ScriptedController([this](ScriptedController& c) {
                c.m_throttle = m_throttle;
                c.m_brake = m_brake;
                c.m_steerLeft = m_left;
                c.m_steerRight = m_right;
                if (m_step)
                    m_step(*c.m_kart);
            });
        };
        ASSERT_TRUE(m_rig.load().loaded());
        m_rig.startRace();
        ASSERT_TRUE(m_rig.race->m_started);
    }
    Kart& kart() { return *m_rig.race->m_karts[0]; }
    float steeringAngle()
    {
        return float(dJointGetHinge2Angle1(static_cast<OdeJointItem*>(kart().m_wheelJoint[Kart::FL])->m_joint));
    }
    // Distance moved along the kart's own forward axis over `seconds`.
    float driveFor(double seconds)
    {
        const Vector3 from = kart().m_position, forward = kart().m_forward;
        m_rig.run(seconds, 0.05);
        return vec::dot(kart().m_position - from, forward);
    }

    RaceRig m_rig;
    float m_throttle = 0.0f, m_brake = 0.0f, m_left = 0.0f, m_right = 0.0f;
    std::function<void(Kart&)> m_step;
};

TEST_F(KartDrive, ThrottleDrivesForwardsToTheTopSpeed)
{
    m_throttle = 1.0f;
    EXPECT_GT(driveFor(2.0), 5.0f);
    m_rig.run(2.0);
    // The front wheels turn at the drive's speed: 80 x 0.7 radians a
    // second on wheels of 0.28.
    EXPECT_NEAR(kart().m_speed, 80.0f * 0.7f * 0.28f, 2.0f);
    EXPECT_EQ(kart().m_gear, 1);
}

TEST_F(KartDrive, BrakingWhileRollingStopsThenReverses)
{
    m_throttle = 1.0f;
    m_rig.run(1.5);
    m_throttle = 0.0f;
    m_brake = 1.0f;
    m_rig.run(5.0, 0.05, [this] { return kart().m_gear == 2; });
    EXPECT_EQ(kart().m_gear, 2);
    EXPECT_TRUE(kart().m_envelope[Kart::AnimReverse].active);
    EXPECT_LT(driveFor(2.0), -1.0f);
    // Throttle again: back to forward once the wheels are still.
    m_brake = 0.0f;
    m_throttle = 1.0f;
    m_rig.run(5.0, 0.05, [this] { return kart().m_gear == 1; });
    EXPECT_EQ(kart().m_gear, 1);
}

TEST_F(KartDrive, SteeringTurnsToTheLimitOfTheSpeed)
{
    // At a standstill the limit is steerangle.
    m_left = 1.0f;
    m_rig.run(0.5);
    EXPECT_NEAR(steeringAngle(), 30.0f * kDegree, 2.0f * kDegree);
    m_left = 0.0f;
    m_right = 1.0f;
    m_rig.run(0.5);
    EXPECT_NEAR(steeringAngle(), -30.0f * kDegree, 2.0f * kDegree);
    // Both at once centre the wheels.
    m_left = 1.0f;
    m_rig.run(0.5);
    EXPECT_NEAR(steeringAngle(), 0.0f, 1.0f * kDegree);
    // Above 12 units a second the limit is steeranglemin.
    m_left = 0.0f;
    m_right = 0.0f;
    m_throttle = 1.0f;
    m_rig.run(4.0);
    ASSERT_GT(kart().m_speed, 12.0f);
    m_left = 1.0f;
    m_rig.run(0.3);
    EXPECT_NEAR(steeringAngle(), 10.0f * kDegree, 2.0f * kDegree);
}

// The same kart driven from the keyboard (key set 1): a key is on or off,
// and a held key reaches the limit as the computer's full output does. The
// fixture's kart steers 30 degrees at a standstill, 10 from 12 units a
// second; the wheels ease towards the limit at the steering rate (0.05 of
// the way a step), so a tap turns them part of it.
struct KeyCase {
    const char* name;
    double throttleSeconds;
    bool left;
    double holdSeconds;
    float degrees;
    float within;
};

const KeyCase kKeyCases[] = {
    {"LeftAtAStandstill", 0.0, true, 1.0, 30.0f, 1.0f},
    {"RightAtAStandstill", 0.0, false, 1.0, -30.0f, 1.0f},
    // About 0.4 of the way (1 - 0.95^10); the frames round the steps.
    {"ATapOfLeft", 0.0, true, 0.1, 12.0f, 6.0f},
    {"LeftAtRacingSpeed", 4.0, true, 1.0, 10.0f, 1.0f},
    {"RightAtRacingSpeed", 4.0, false, 1.0, -10.0f, 1.0f},
};

class KeyDrive : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override
    {
        m_rig.setUp(1);
        m_rig.make().m_controllerMaker = [this](int32_t) { return new HumanKartController(&m_rig.input, 1); };
        ASSERT_TRUE(m_rig.load().loaded());
        m_rig.startRace();
        m_rig.input.m_keys[0x39] = 0;
        ASSERT_TRUE(m_rig.race->m_started);
        ASSERT_FALSE(kart().m_controller->isAI());
    }
    Kart& kart() { return *m_rig.race->m_karts[0]; }
    float steeringAngle()
    {
        return float(dJointGetHinge2Angle1(static_cast<OdeJointItem*>(kart().m_wheelJoint[Kart::FL])->m_joint));
    }

    RaceRig m_rig;
};

TEST_P(KeyDrive, AHeldKeyTurnsTheWheelsToTheLimitOfTheSpeed)
{
    const KeyCase& c = GetParam();
    const HumanKartController::Keys& keys = HumanKartController::kKeySets[0];
    uint8_t* held = m_rig.input.m_keys;
    held[keys.throttle] = c.throttleSeconds > 0.0 ? 1 : 0;
    m_rig.run(c.throttleSeconds, 0.01);
    if (c.throttleSeconds > 0.0)
        ASSERT_GT(kart().m_speed, 12.0f);
    const uint8_t key = c.left ? keys.left : keys.right;
    held[key] = 1;
    m_rig.run(c.holdSeconds, 0.01);
    EXPECT_NEAR(steeringAngle(), c.degrees * kDegree, c.within * kDegree);
    // Let go, the wheels come back to the middle.
    held[key] = 0;
    m_rig.run(0.05, 0.01);
    EXPECT_NEAR(steeringAngle(), 0.0f, 0.5f * kDegree);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyDrive, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(KartDrive, SteeringLeftTurnsTowardsTheKartsLeftSide)
{
    m_throttle = 1.0f;
    m_rig.run(1.0);
    const Vector3 side = kart().m_side, forward = kart().m_forward;
    m_left = 1.0f;
    m_rig.run(0.3);
    EXPECT_GT(vec::dot(kart().m_forward, side), 0.2f);
    EXPECT_GT(vec::dot(kart().m_forward, forward), 0.0f);
}

TEST_F(KartDrive, BoostsDriveFasterAndHitsSlowDown)
{
    m_throttle = 1.0f;
    m_rig.run(4.0);
    const float top = kart().m_speed;
    m_step = [](Kart& k) { k.m_boostSteps = 100; };
    m_rig.run(3.0);
    EXPECT_NEAR(kart().m_speed, top * 1.25f, top * 0.1f);
    m_step = [](Kart& k) { k.m_rocketHitSteps = 100; };
    m_rig.run(4.0);
    EXPECT_LT(kart().m_speed, 2.0f);
}

TEST_F(KartDrive, TimersCountDownAndAHoleBringsTheKartBack)
{
    kart().m_bananaHitSteps = 10;
    kart().m_holeSteps = 5;
    kart().m_gear = 0;
    m_rig.race->stepOnce();
    EXPECT_EQ(kart().m_bananaHitSteps, 9);
    EXPECT_EQ(kart().m_holeSteps, 4);
    for (int i = 0; i < 3; ++i)
        m_rig.race->stepOnce();
    // At 1 the kart asks to be put back, and the race does so at once.
    EXPECT_EQ(kart().m_holeSteps, 0);
    EXPECT_EQ(kart().m_bananaHitSteps, 0);
    EXPECT_EQ(kart().m_respawnRequest, 0);
    EXPECT_EQ(kart().m_gear, 1);
    EXPECT_LT(kart().m_lastRespawnPoint.length(), 1000.0);
}

// A kart that rolls over in a hole is put back at once; the hole's hold on
// its wheels goes with it, or it would stand there, put back again and
// again, for the rest of the race.
TEST_F(KartDrive, AKartPutBackOutOfAHoleDrivesOn)
{
    kart().applyHit(17, -1, 0, false);
    ASSERT_GT(kart().m_holeSteps, 0);
    ASSERT_EQ(kart().m_gear, 0);
    dMatrix3 upsideDown;
    dRFromAxisAndAngle(upsideDown, 0.0, 0.0, 1.0, 3.14159265358979);
    dBodySetRotation(kart().m_chassis->m_body, upsideDown);
    m_rig.race->stepOnce();
    EXPECT_EQ(kart().m_holeSteps, 0);
    EXPECT_EQ(kart().m_gear, 1);
    m_throttle = 1.0f;
    m_rig.run(2.0);
    EXPECT_GT(kart().m_speed, 5.0f);
}

TEST_F(KartDrive, AKartOnItsRoofIsPutBackOnTheTrack)
{
    m_throttle = 1.0f;
    m_rig.run(1.0);
    dMatrix3 upsideDown;
    dRFromAxisAndAngle(upsideDown, 0.0, 0.0, 1.0, 3.14159265358979);
    dBodySetRotation(kart().m_chassis->m_body, upsideDown);
    m_rig.race->stepOnce();
    // Back on the path, upright, heading along it.
    const Vector3 place = kart().m_lastRespawnPoint;
    EXPECT_NEAR(std::hypot(place.x, place.z), RaceFixture::kRingRadius, 0.5f);
    EXPECT_NEAR(place.y, 0.1f, 0.05f);
    m_throttle = 0.0f;
    m_rig.run(1.0);
    EXPECT_GT(kart().m_chassis->getMatrix(0.0).at(1, 1), 0.9f);
    const float s = std::atan2(place.z, place.x) * RaceFixture::kRingRadius;
    EXPECT_GT(vec::dot(kart().m_forward, RaceFixture::ringDirection(s)), 0.9f);
}

} // namespace
