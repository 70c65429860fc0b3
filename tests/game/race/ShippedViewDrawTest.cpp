// What each view of a race on our packed data set sends to the device: a
// kart draws its own parts (body, spoiler, painted parts, shadow) only into
// a view that can see them, and the effects a kart shows while a pickup
// works on it (hammer, health, quad damage, shield, shock, smoke) wait at a
// scale of nothing, which leaves them out of the drawing altogether.
#include "DialogRig.h"

#include "engine/core/render/Renderer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "game/race/Kart.h"
#include "game/race/SceneLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char* const kEffectsObject = "D:\\Zoprax9/3dobjects_extras/kart_effekte.lwo";
constexpr int32_t kEffectLayers = 6;

class ShippedViewDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.started());
        RaceSetup& s = rig.app->m_raceSetup;
        s = RaceSetup{};
        s.mode = 1;
        s.gameType = Race::SingleRace;
        s.level = rig.app->m_config.singleRaceTracks().front();
        s.laps = 3;
        const std::vector<KartInfo>& karts = rig.app->m_config.karts();
        for (int32_t i = 0; i < Race::kMaxKarts; ++i) {
            s.playerType[i] = i < 2 ? 2 + i : 4;
            s.kartName[i] = karts[size_t(i) % karts.size()].name;
            s.playerName[i] = karts[size_t(i) % karts.size()].name;
            s.startSlot[i] = i;
        }
        race = &rig.startRace();
        ASSERT_TRUE(race->loaded());
        rig.go();
        rig.frame();
    }

    // The draws one kart's own drawing sends into the view of `camera`.
    uint32_t kartDraws(Kart& kart, Camera* camera)
    {
        Renderer& renderer = *rig.renderer.renderer;
        const uint32_t before = renderer.m_drawCallCount;
        kart.render(float(race->raceClock()), 0.0f, camera);
        return renderer.m_drawCallCount - before;
    }

    DialogRig rig{false, 320, 240, "", DialogRig::ShippedData};
    TestRace* race = nullptr;
};

} // namespace

TEST_F(ShippedViewDraw, AKartDrawsItselfOnlyIntoTheViewsThatSeeIt)
{
    Camera* camera = race->m_cameras[0];
    ASSERT_NE(camera, nullptr);
    // The chase camera sees its own kart.
    EXPECT_GT(kartDraws(*race->m_karts[0], camera), 0u);
    // Far above the level and looking up, it sees no kart at all.
    const Matrix4 at = camera->getMatrix(race->raceClock());
    camera->m_target = nullptr;
    camera->m_headingController = camera->m_pitchController = ControlByChannel;
    const float place[6] = {at.at(3, 0), at.at(3, 1) + 2000.0f, at.at(3, 2), 0.0f, -1.5f, 0.0f};
    for (int32_t channel = PositionX; channel <= RotationB; ++channel) {
        camera->m_motion[channel].m_envelope.reset();
        camera->m_motion[channel].m_value = place[channel];
    }
    camera->invalidateMatrices();
    for (int32_t i = 0; i < race->m_kartCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kartDraws(*race->m_karts[i], camera), 0u);
    }
}

TEST_F(ShippedViewDraw, AKartsWaitingEffectsAreLeftOutOfEveryView)
{
    Scene& scene = *race->m_scene;
    std::vector<MeshObject*> effects;
    for (int32_t i = 0; i < race->m_kartCount; ++i)
        for (int32_t layer = 0; layer < kEffectLayers; ++layer)
            if (MeshObject* effect = lookup::instance(&scene, kEffectsObject, layer, i + 1))
                effects.push_back(effect);
    ASSERT_EQ(effects.size(), size_t(race->m_kartCount * kEffectLayers));
    // Only the effects stay in the scene's drawing: each view draws none.
    for (MeshObject* object : scene.m_objects)
        if (std::find(effects.begin(), effects.end(), object) == effects.end())
            object->m_hidden = 1;
    Renderer& renderer = *rig.renderer.renderer;
    auto sceneDraws = [&](int32_t view) {
        const uint32_t before = renderer.m_drawCallCount;
        scene.render(race->raceClock(), race->m_cameras[view]);
        return renderer.m_drawCallCount - before;
    };
    for (MeshObject* effect : effects)
        EXPECT_EQ(effect->m_motion[ScaleX].evaluate(race->raceClock()), 0.0f);
    EXPECT_EQ(sceneDraws(0), 0u);
    EXPECT_EQ(sceneDraws(1), 0u);
}
