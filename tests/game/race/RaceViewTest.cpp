// The race's views: two players split the screen, the chase camera on its
// leash, looking back, and the view widening with a boost.
#include "RaceRig.h"

#include "engine/scene/Camera.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(RaceView, TwoPlayersShareTheScreenTopAndBottom)
{
    RaceRig rig(false, 320, 240);
    RaceSetup& setup = rig.setUp(2);
    // Mode 1 with player types 2 and 3 is expected to give two views.
    setup.mode = 1;
    setup.playerType[0] = 2;
    setup.playerType[1] = 3;
    Race& race = rig.load();
    ASSERT_TRUE(race.loaded());
    ASSERT_EQ(race.m_viewCount, 2);
    rig.startRace();
    rig.frame(0.05);
    ASSERT_EQ(race.m_cameraMode[0], Race::ChaseCamera);
    ASSERT_EQ(race.m_cameraMode[1], Race::ChaseCamera);
    const D3DVIEWPORT9 top = race.m_cameras[0]->m_viewport;
    const D3DVIEWPORT9 bottom = race.m_cameras[1]->m_viewport;
    // The 240-pixel height splits into two 120-pixel halves, each the full 320 wide.
    EXPECT_EQ(top.Y, 0u);
    EXPECT_EQ(top.Height, 120u);
    EXPECT_EQ(bottom.Y, 120u);
    EXPECT_EQ(bottom.Height, 120u);
    EXPECT_EQ(top.Width, 320u);
    // Each view follows its own kart.
    EXPECT_EQ(race.m_cameras[0]->m_target, race.m_karts[0]->m_cameraTarget);
    EXPECT_EQ(race.m_cameras[1]->m_target, race.m_karts[1]->m_cameraTarget);
}

// Every test here drives one kart along path 0 at full pace. The script copies m_lookBack into the
// controller on each update, so a test can toggle it between runs. The maker is set between make
// and load because load creates the controllers.
class ChaseCamera : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_rig.setUp(1);
        TestRace& race = m_rig.make();
        race.m_controllerMaker = [this, &race](int32_t) {
            auto drive = followPath(race, 0.0f, 1.0f);
            return new ScriptedController([this, drive](ScriptedController& c) {
                drive(c);
                c.m_lookBack = m_lookBack;
            });
        };
        ASSERT_TRUE(m_rig.load().loaded());
        m_rig.startRace();
    }
    Race& race() { return *m_rig.race; }
    Kart& kart() { return *race().m_karts[0]; }
    RaceRig m_rig;
    float m_lookBack = 0.0f;
};

TEST_F(ChaseCamera, FollowsOnALeashThatGrowsWithSpeed)
{
    // 40 frames of 0.05 s make 2 s. On each frame the camera must stay within the leash, speed ×
    // speed factor + distance, of the raised target, with 0.05 of slack.
    for (int i = 0; i < 40; ++i) {
        m_rig.frame(0.05);
        Camera* camera = race().m_cameras[0];
        const Matrix4 t = kart().m_cameraTarget->getMatrix(0.0);
        const Vector3 target{t.at(3, 0), t.at(3, 1) + race().m_cameraHeight[0], t.at(3, 2)};
        const float allowed = kart().m_speed * race().m_cameraSpeedfactor[0] + race().m_cameraDistance[0];
        EXPECT_LE(vec::distance(camera->position(0.0), target), allowed + 0.05f) << i;
    }
    // The kart must actually be moving, or the speed part of the leash was never tested.
    EXPECT_GT(kart().m_speed, 5.0f);
    // Without a boost, the zoom stays at the base field of view.
    EXPECT_FLOAT_EQ(race().m_cameras[0]->m_zoomFactor.evaluate(0.0), race().m_cameraFov[0]);
}

TEST_F(ChaseCamera, StartsBehindAKartThatIsPutBack)
{
    m_rig.run(1.0);
    // The camera followed the kart off the road: far to its side.
    Camera* camera = race().m_cameras[0];
    const Vector3 side = vec::unit(Vector3{kart().m_forward.z, 0.0f, -kart().m_forward.x});
    // The camera is placed 30 units to the kart's side and 2 up. Invalidating its matrices makes
    // that position take effect before the respawn.
    const Vector3 off = kart().m_position + side * 30.0f + Vector3{0.0f, 2.0f, 0.0f};
    const float at[3] = {off.x, off.y, off.z};
    camera->setPosition(at);
    camera->invalidateMatrices();
    race().respawnKart(0);
    m_rig.frame(0.01);
    // Behind the kart on its line, not pulled in from the side.
    const Vector3 from = camera->position(0.0) - kart().m_position;
    const Vector3 forward = vec::unit(Vector3{kart().m_forward.x, 0.0f, kart().m_forward.z});
    const Vector3 across = vec::unit(Vector3{forward.z, 0.0f, -forward.x});
    // After one short frame, the camera must be behind the kart by at least 70% of the chase
    // distance and within 1 unit of its line.
    EXPECT_LT(vec::dot(from, forward), -race().m_cameraDistance[0] * 0.7f);
    EXPECT_LT(std::fabs(vec::dot(from, across)), 1.0f);
}

TEST_F(ChaseCamera, LookingBackWhileTheControlIsHeld)
{
    m_rig.run(0.5);
    m_lookBack = 1.0f;
    m_rig.run(0.2);
    EXPECT_EQ(race().m_cameraMode[0], Race::LookBack);
    Camera* camera = race().m_cameras[0];
    EXPECT_EQ(camera->m_parent, kart().m_cameraTarget);
    // It looks the way the kart came from.
    const Matrix4 m = camera->getMatrix(0.0);
    // The camera matrix's third row points against the kart's forward direction.
    EXPECT_LT(vec::dot({m.at(2, 0), m.at(2, 1), m.at(2, 2)}, kart().m_forward), -0.9f);
    m_lookBack = 0.0f;
    m_rig.run(0.2);
    EXPECT_EQ(race().m_cameraMode[0], Race::ChaseCamera);
    // Leaving look-back restores the chase camera and unparents it.
    EXPECT_EQ(camera->m_parent, nullptr);
}

TEST_F(ChaseCamera, ABoostWidensTheViewGraduallyAndBack)
{
    const float fov = race().m_cameraFov[0];
    const struct {
        int32_t steps; // left of a 5 s boost
        float zoom;
    } cases[] = {{500, fov}, {450, fov - 0.25f}, {300, fov - 0.5f}, {50, fov - 0.25f}};
    for (const auto& c : cases) {
        kart().m_boostSteps = c.steps;
        race().updateCameras();
        EXPECT_NEAR(race().m_cameras[0]->m_zoomFactor.evaluate(0.0), c.zoom, 1e-4f) << c.steps;
    }
}

} // namespace
