/*
 * Exercises the scene's per-frame render path against a recording Direct3D 9 device. A fixture
 * builds a scene through SceneRig and places LoggedMesh unit cubes that append their names to a
 * shared draw log. Each test renders frames and compares that log, the device's render states or
 * the backend's recorded calls with what it expects. Per-mesh m_onDraw hooks run inside a draw, so
 * a test can read device state at that moment or re-enter Scene::render to model nested views.
 * Static helpers such as sortVisible, warpCorners and ReflectionView::isBoxOutside are checked
 * directly with hand-built inputs.
 */
#include "engine/core/math/BoundingBox.h"
#include "engine/core/render/DeviceMatrix.h"
#include "engine/core/render/Material.h"
#include "engine/core/render/Renderer.h"
#include "engine/core/render/ShaderFloatParams.h"
#include "engine/core/render/ShaderIntParams.h"
#include "engine/scene/Antiportal.h"
#include "engine/scene/Bone.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/LensFlare.h"
#include "engine/scene/Light.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/ReflectionView.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/ShadowPass.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/Direct3DSurface9.h"
#include "platform/d3d9/RecordingBackend.h"
#include "support/RecordingWorld.h"
#include "support/SceneRig.h"
#include "tools/lib/TriangleWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A unit cube that writes its name into the draw log when drawn, with the
// fog switch as the device holds it at that moment.
class LoggedMesh : public BoundingBox {
public:
    // sortFlag is what depthSortFlag reports; the first test gives 1 to the glass meshes, which it
    // expects drawn after every flag-0 mesh.
    LoggedMesh(std::string name, std::vector<std::string>* log, uint8_t sortFlag = 0)
        : BoundingBox(nullptr, nullptr), m_log(log), m_sortFlag(sortFlag)
    {
        m_name = std::move(name);
        // The cube spans ±0.5 around its object's position, so a mesh placed at z 3 covers depths
        // 2.5 to 3.5, which is where the camera's near plane of 2.5 in the first test comes from.
        setMinMax(Vector3(-0.5f, -0.5f, -0.5f), Vector3(0.5f, 0.5f, 0.5f));
        m_valid = true;
    }
    // The bounds are fixed by the constructor, so there is nothing to recompute.
    void computeBounds() override {}
    const Vector3* points() override { return m_corners; }
    // The name is logged before the hook runs, so a hook that reads the log already finds this
    // mesh in it; the mirror test's slice of the log relies on that.
    void render() override
    {
        m_log->push_back(m_name);
        if (m_onDraw)
            m_onDraw();
    }
    uint8_t depthSortFlag() const override { return m_sortFlag; }
    // m_reflection is null except while a test's hook sets it around a nested render.
    const void* activeReflection() const override { return m_reflection; }

    // The log is not owned; the fixture points it at m_drawn.
    std::vector<std::string>* m_log;
    uint8_t m_sortFlag;
    // The hook is optional; an empty function is simply skipped.
    std::function<void()> m_onDraw;
    const void* m_reflection = nullptr;
};

class SceneRenderTest : public testing::Test {
protected:
    // fixedFunction selects the rig's fixed-function path; tests that pass false read the shader
    // parameter blocks instead and expect D3DRS_LIGHTING off.
    void start(bool fixedFunction)
    {
        ASSERT_TRUE(m_rig.start(64, 64, fixedFunction));
        m_scene = m_rig.scene;
        m_camera = m_scene->addCamera(true); // at the origin, looking along +Z
    }
    // The scene's antiportal list holds raw pointers to portals that m_portals owns, so the list
    // is emptied before m_portals deletes them, and both happen before the manager and its scene
    // are reset.
    void TearDown() override
    {
        if (m_scene)
            m_scene->m_antiportals.clear();
        m_portals.clear();
        m_rig.manager.reset();
    }

    // The mesh is owned by m_meshes and the object is parented to the root; the returned object
    // lets a test reparent it or change its flags.
    MeshObject* add(const std::string& name, float x, float y, float z, uint8_t sortFlag = 0)
    {
        m_meshes.push_back(std::make_unique<LoggedMesh>(name, &m_drawn, sortFlag));
        MeshObject* object = m_scene->addNullObject(name, m_scene->m_root);
        object->addLod(m_meshes.back().get(), 0.0f);
        // owned is cleared because the mesh belongs to m_meshes, not to the object.
        object->m_lods[0]->owned = 0;
        // Positions are written straight into the animated channels' current values, which the
        // render reads for any time passed to frame.
        object->m_motion[PositionX].m_value = x;
        object->m_motion[PositionY].m_value = y;
        object->m_motion[PositionZ].m_value = z;
        return object;
    }

    // A 4 x 4 occluder square across Z at `z`, its triangles facing the eye.
    Antiportal* addPortal(float z)
    {
        // Four corners (x, y, z) at (-2,-2), (2,-2), (-2,2) and (2,2), all at depth z.
        std::vector<float> positions = {-2, -2, z, 2, -2, z, -2, 2, z, 2, 2, z};
        // Clockwise seen from -Z, where the eye is.
        auto mesh = std::make_unique<TriangleSource>(positions, std::vector<uint32_t>{0, 2, 1, 1, 2, 3});
        mesh->setMinMax(Vector3(-2, -2, z), Vector3(2, 2, z));
        mesh->m_name = "Square";
        // The portal is created raw, then owned by m_portals while the scene's list keeps only a
        // pointer to it.
        auto* portal = new Antiportal(m_scene);
        portal->setName("Wall");
        portal->addLod(mesh.get(), 0.0f);
        portal->m_lods[0]->owned = 0;
        // initialize runs only after the LOD mesh is attached.
        portal->initialize();
        m_portalMeshes.push_back(std::move(mesh));
        m_portals.emplace_back(portal);
        m_scene->m_antiportals.push_back(portal);
        return portal;
    }

    // In these tests type 1 is a point light and type 2 a spot light; the light goes into the
    // scene's light list and under the root before setup is called.
    Light* addLight(int32_t type, float x, float y, float z)
    {
        auto* light = new Light(m_scene);
        m_scene->m_lights.push_back(light);
        m_scene->m_root->addChild(light);
        light->m_lightType = type;
        light->m_intensity.m_value = 1.0f;
        light->m_motion[PositionX].m_value = x;
        light->m_motion[PositionY].m_value = y;
        light->m_motion[PositionZ].m_value = z;
        // Every colour channel is set to 0.5.
        for (AnimatedValue& c : light->m_color)
            c.m_value = 0.5f;
        light->setup();
        return light;
    }

    // The log is cleared first, so the returned copy holds only this frame's draws, including any
    // made by nested renders.
    std::vector<std::string> frame(double time = 0.0)
    {
        m_drawn.clear();
        m_scene->render(time, m_camera);
        return m_drawn;
    }

    // Returns 0 if the device leaves the value untouched.
    DWORD state(D3DRENDERSTATETYPE which)
    {
        DWORD value = 0;
        m_rig.device()->GetRenderState(which, &value);
        return value;
    }

    // Declared before m_rig, so it is constructed before the rig and destroyed after it.
    RecordingWorld m_world;
    SceneRig m_rig;
    Scene* m_scene = nullptr;
    Camera* m_camera = nullptr;
    std::vector<std::string> m_drawn;
    // These vectors outlive the scene's use of their contents because TearDown resets the manager
    // before members are destroyed.
    std::vector<std::unique_ptr<LoggedMesh>> m_meshes;
    std::vector<std::unique_ptr<TriangleSource>> m_portalMeshes;
    std::vector<std::unique_ptr<Antiportal>> m_portals;
};

using Names = std::vector<std::string>;

} // namespace

// Flag-0 meshes draw near to far (3, then 5, then 10) and flag-1 meshes follow far to near (8,
// then 4); the offset x of "middle" does not change its place.
TEST_F(SceneRenderTest, OpaqueNearToFarThenBlendedFarToNear)
{
    start(true);
    add("far", 0, 0, 10);
    add("glassNear", 0, 0, 4, 1);
    add("near", 0, 0, 3);
    add("glassFar", 0, 0, 8, 1);
    add("middle", 0.5f, 0, 5);
    EXPECT_EQ(frame(), (Names{"near", "middle", "far", "glassFar", "glassNear"}));
    // The view's depth range follows what was drawn.
    EXPECT_NEAR(m_camera->m_nearPlane, 2.5f, 1e-4f);
    // 10.5 is the far face of the cube at z 10.
    EXPECT_NEAR(m_camera->m_farPlane, 10.5f, 1e-4f);

    // Each record is {object, depth, flag}; the shuffled depths and flags test the sort on its
    // own.
    std::vector<Scene::VisibleRecord> records = {
        {nullptr, 3.0f, 1}, {nullptr, 2.0f, 0}, {nullptr, -9.0f, 1}, {nullptr, 1.0f, 0}, {nullptr, -2.0f, 1}};
    // Flag-0 records come first in ascending depth, {1, 2}; the flag-1 records follow, also in
    // ascending depth value, {-9, -2, 3}.
    Scene::sortVisible(records);
    const float depths[] = {1.0f, 2.0f, -9.0f, -2.0f, 3.0f};
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(records[i].depth, depths[i]) << i;
}

// The expected lists are in depth order: straddling at 0.2, ahead at 5, child at 8, onUnderOff at
// 10.
TEST_F(SceneRenderTest, CulledObjectsAreNotDrawn)
{
    start(true);
    add("ahead", 0, 0, 5);
    add("behind", 0, 0, -5);
    add("wide", 100, 0, 5);
    add("high", 0, 100, 5);
    // At z 0.2 the cube spans -0.3 to 0.7, so it crosses the eye's plane and is still kept.
    add("straddling", 0, 0, 0.2f); // the near plane cuts it: still drawn
    MeshObject* flat = add("flat", 0, 0, 6);
    // With all three scales at zero the object is culled.
    for (int c = ScaleX; c <= ScaleZ; ++c)
        flat->m_motion[c].m_value = 0.0f;
    MeshObject* hidden = add("hidden", 0, 0, 7);
    // m_unseenByCamera hides only this object unless the renderer shows hidden objects.
    hidden->m_unseenByCamera = 1;
    MeshObject* child = add("child", 0, 0, 1);
    m_scene->m_root->removeChild(child);
    // The child's z of 1 is relative to its parent at 7, giving depth 8.
    hidden->addChild(child); // hidden parents still pass the walk on: at z 8
    // An object the game switched off stays undrawn even when the hidden
    // objects are shown; its children are drawn.
    MeshObject* off = add("off", 0, 0, 9);
    off->m_hidden = 1;
    MeshObject* onUnderOff = add("onUnderOff", 0, 0, 1);
    m_scene->m_root->removeChild(onUnderOff);
    off->addChild(onUnderOff); // at z 10
    // behind, wide and high lie outside the view; flat, hidden and off are not drawn.
    EXPECT_EQ(frame(), (Names{"straddling", "ahead", "child", "onUnderOff"}));

    m_rig.renderer()->m_showHiddenObjects = 1;
    // flat had all three scales at zero; putting one back to 1 makes it drawn on the next frame.
    flat->m_motion[ScaleY].m_value = 1.0f; // one scale left is enough
    // flat (6) and hidden (7) now join in depth order, while off stays undrawn.
    EXPECT_EQ(frame(), (Names{"straddling", "ahead", "flat", "hidden", "child", "onUnderOff"}));
}

TEST_F(SceneRenderTest, AntiportalHidesWhatLiesWhollyBehindIt)
{
    start(true);
    // The square spans x and y from -2 to 2 at depth 6.
    addPortal(6.0f);
    struct Case {
        const char* name;
        float x, y, z;
        bool drawn;
    };
    // behindOffCentre's outermost corner (2, -2) at depth 8.5 projects onto the square's plane at
    // about ±1.41, inside ±2, so it is hidden. peeking's outer face at x 4.5, depth 11.5 projects
    // to about 2.35, beyond the edge at 2, so part of it shows.
    const Case cases[] = {
        {"behind", 0, 0, 12, false},    {"behindOffCentre", 1.5f, -1.5f, 9, false},
        {"inFront", 0, 0, 4, true},     {"across", 0, 0, 6, true},
        {"peeking", 4.0f, 0, 12, true},
    };
    for (const Case& c : cases)
        add(c.name, c.x, c.y, c.z);
    auto drawn = [](const Names& names, const char* name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const Names seen = frame();
    for (const Case& c : cases)
        EXPECT_EQ(drawn(seen, c.name), c.drawn) << c.name;

    // Seen from its back, the occluder hides nothing: the object in front of
    // it now lies wholly behind it and is drawn all the same.
    m_camera->m_motion[PositionZ].m_value = 20.0f;
    // The camera moves to z 20 and turns half a turn, looking back along -Z at the square's back
    // face.
    m_camera->m_motion[RotationH].m_value = 3.14159265f;
    const Names fromBehind = frame();
    EXPECT_TRUE(drawn(fromBehind, "inFront"));
    EXPECT_TRUE(drawn(fromBehind, "behind"));
}

TEST_F(SceneRenderTest, FogFollowsTheSwitchTypeAndCamera)
{
    start(true);
    struct Case {
        uint32_t type;
        uint8_t fogSwitch;
        bool cameraStart;
        DWORD enabled;
        float start;
    };
    // Type 3 is D3DFOG_LINEAR and type 1 D3DFOG_EXP in Direct3D 9. Linear fog with the switch on
    // starts at the scene's minimum (5) or at the camera's own minimum (2) when the camera has
    // one; the switch off or the other type leaves fog off.
    const Case cases[] = {
        {3, 1, false, TRUE, 5.0f}, {3, 0, false, FALSE, 0.0f}, {3, 1, true, TRUE, 2.0f}, {1, 1, false, FALSE, 0.0f},
    };
    m_scene->m_fogMinDistance = 5.0f;
    m_scene->m_fogMaxDistance = 50.0f;
    m_camera->m_envMinDistance = 2.0f;
    for (const Case& c : cases) {
        // FOGSTART is reset before each frame so a case that expects 0.0 shows that the frame did
        // not write it.
        m_rig.device()->SetRenderState(D3DRS_FOGSTART, 0);
        m_scene->m_fogType = c.type;
        m_rig.renderer()->m_fogEnabled = c.fogSwitch;
        m_camera->m_hasEnvMinDistance = c.cameraStart ? 1 : 0;
        frame();
        EXPECT_EQ(state(D3DRS_FOGENABLE), c.enabled) << c.type << int(c.fogSwitch);
        float start;
        const DWORD bits = state(D3DRS_FOGSTART);
        // D3DRS_FOGSTART carries a float's bits in its DWORD, so the bits are copied into a float,
        // not converted.
        std::memcpy(&start, &bits, sizeof start);
        EXPECT_EQ(start, c.start) << c.type << int(c.fogSwitch);
        // The shader flag must match the fixed-function switch for every case.
        EXPECT_EQ(*m_rig.renderer()->m_shaderIntParams->m_isFogEnabled, c.enabled ? 1 : 0);
    }
    // The fixed-function path keeps device lighting on.
    EXPECT_EQ(state(D3DRS_LIGHTING), DWORD(TRUE));
}

// A sky unaffected by fog draws without it; the object drawn after it has
// the scene's fog again.
TEST_F(SceneRenderTest, ObjectsUnaffectedByFogDrawWithoutIt)
{
    start(true);
    m_scene->m_fogType = D3DFOG_LINEAR;
    m_scene->m_fogMinDistance = 5.0f;
    m_scene->m_fogMaxDistance = 50.0f;
    add("near", 0, 0, 5);
    MeshObject* sky = add("sky", 0, 0, 10);
    add("far", 0, 0, 15);
    sky->m_affectedByFog = 0;
    // One pair per draw: the device's fog switch and the shader fog flag at that moment.
    std::vector<std::pair<DWORD, int32_t>> seen;
    for (const auto& mesh : m_meshes)
        mesh->m_onDraw = [&] {
            seen.emplace_back(state(D3DRS_FOGENABLE), *m_rig.renderer()->m_shaderIntParams->m_isFogEnabled);
        };
    // Depths 5, 10 and 15 set the order, so the middle record belongs to the sky.
    EXPECT_EQ(frame(), (Names{"near", "sky", "far"}));
    const std::vector<std::pair<DWORD, int32_t>> expected = {{TRUE, 1}, {FALSE, 0}, {TRUE, 1}};
    EXPECT_EQ(seen, expected);
    // After the frame fog is on again, left by the last object.
    EXPECT_EQ(state(D3DRS_FOGENABLE), DWORD(TRUE));

    // Without scene fog nothing switches it on.
    m_scene->m_fogType = 0;
    seen.clear();
    frame();
    EXPECT_EQ(seen, (std::vector<std::pair<DWORD, int32_t>>(3, {FALSE, 0})));
}

// Each object hands the shaders its own bump displacement and writes its
// three material values into the surface it names before it draws.
TEST_F(SceneRenderTest, ObjectsSetTheirDisplacementAndMaterialValuesForTheirDraw)
{
    // A stub material whose only behaviour is to record the three values it is given.
    class ValuesMaterial : public Material {
    public:
        void evaluateMaterial(double, MaterialValues&) override {}
        MaterialLayer* findImageLayer(int32_t, int32_t) const override { return nullptr; }
        int32_t imageLayerCount() const override { return 0; }
        MaterialLayer* imageLayer(int32_t) const override { return nullptr; }
        void setObjectValues(const float values[3]) override { std::copy(values, values + 3, m_values); }
        float m_values[3] = {0, 0, 0};
    };
    // The shader path, where displacement is read from the shader int parameters.
    start(false);
    ValuesMaterial material;
    MeshObject* bumped = add("bumped", 0, 0, 5);
    MeshObject* plain = add("plain", 0, 0, 10);
    bumped->m_bumpDisplacement = 1;
    plain->m_objectMaterial = &material;
    const float values[3] = {0.25f, 0.5f, 0.75f};
    std::copy(values, values + 3, plain->m_objectMaterialValues);
    std::vector<int32_t> displacement;
    std::vector<float> firstValue;
    for (const auto& mesh : m_meshes)
        mesh->m_onDraw = [&] {
            displacement.push_back(*m_rig.renderer()->m_shaderIntParams->m_displacement);
            firstValue.push_back(material.m_values[0]);
        };
    EXPECT_EQ(frame(), (Names{"bumped", "plain"}));
    // plain draws with 0 although bumped drew with 1 just before, so the value is set again for
    // each object.
    EXPECT_EQ(displacement, (std::vector<int32_t>{1, 0}));
    // bumped, nearer at 5, draws before plain writes its values, so it sees 0; plain's own draw
    // sees 0.25.
    EXPECT_EQ(firstValue, (std::vector<float>{0.0f, 0.25f}));
    // All three values are copied, not only the first.
    EXPECT_EQ(material.m_values[2], 0.75f);
}

// The debug switches: the gadget display draws an object's line to its
// target and its bones; the collision display draws collision shapes that
// have no mesh. Neither draws anything while off.
TEST_F(SceneRenderTest, DebugSwitchesDrawTargetLinesBonesAndCollisionShapes)
{
    start(true);
    MeshObject* aiming = add("aiming", 0, 0, 5);
    aiming->m_target = add("target", 1, 0, 6);
    // The bone lives on the stack, so its pointer is removed from aiming before the test returns.
    Bone bone(m_scene);
    bone.m_restLength = 2.0f;
    aiming->m_bones.push_back(&bone);
    m_scene->addSpace(0, "top", SpaceRecord::NoParent);
    const float size[3] = {1, 1, 1};
    CollisionObject* shape = m_scene->addCollisionObject(ShapeBox, 0, 0, size, "shape");
    shape->m_motion[PositionZ].m_value = 4.0f;
    m_scene->m_root->addChild(shape);

    // Counts recorded calls that begin with "draw type 2 primitives N " (type 2 is
    // D3DPT_LINELIST); the trailing space stops a count of 1 from also matching 12.
    auto lines = [&](unsigned primitives) {
        const auto& calls = static_cast<RecordingBackend&>(m_rig.device()->backend()).calls();
        const std::string prefix = "draw type 2 primitives " + std::to_string(primitives) + " ";
        return std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    };
    // Returns the calls added by one frame, since the recording keeps every earlier call.
    auto linesOfAFrame = [&](unsigned primitives) {
        const auto before = lines(primitives);
        frame();
        return lines(primitives) - before;
    };
    // With both switches off neither a single line nor a twelve-line draw appears.
    EXPECT_EQ(linesOfAFrame(1), 0);
    EXPECT_EQ(linesOfAFrame(12), 0);
    m_rig.renderer()->m_drawGadgets = 1;
    EXPECT_EQ(linesOfAFrame(1), 1) << "the target line";
    // The bone's draw accounts for the one twelve-line draw; the shape adds none.
    EXPECT_EQ(linesOfAFrame(12), 1) << "the bone; the shape has no mesh to be drawn with";
    m_rig.renderer()->m_drawGadgets = 0;
    m_rig.renderer()->m_collisionDisplay = 1;
    // Under the collision display the box's edges are the one twelve-line draw, and the target
    // line is gone.
    EXPECT_EQ(linesOfAFrame(12), 1) << "the box's twelve edges";
    EXPECT_EQ(linesOfAFrame(1), 0);
    // Detaches the stack-allocated bone and undoes the shape's addChild before the objects go
    // away.
    aiming->m_bones.clear();
    m_scene->m_root->removeChild(shape);
}

TEST_F(SceneRenderTest, FixedFunctionLightsOnOffAcrossFrames)
{
    start(true);
    add("box", 0, 0, 5);
    std::vector<Light*> lights;
    for (int i = 0; i < 5; ++i)
        lights.push_back(addLight(1, float(i), 0, 5));
    IDirect3DDevice9* device = m_rig.device();
    frame();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(device->state().isLightEnabled(i)) << i;
    lights[1]->m_switchedOff = 1;
    lights[4]->m_switchedOff = 1;
    frame();
    // With lights 1 and 4 off, the three left fill device slots 0 to 2 and slots 3 and 4 go off,
    // so slots follow the count of lights in use, not each light's index.
    const bool expected[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(device->state().isLightEnabled(i), expected[i]) << i;

    // A second scene that sets fewer lights switches off what the first left
    // on, and the first scene's going away leaves nothing dangling.
    Scene* other = m_rig.manager->loadScene("other");
    Camera* otherCamera = other->addCamera(true);
    other->render(0.0, otherCamera);
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(device->state().isLightEnabled(i)) << i;
    frame();
    // After the first scene lights slot 0 again, one of its lights is removed and the other scene
    // must still turn slot 0 off.
    m_scene->removeLight(lights[0]);
    other->render(0.0, otherCamera);
    EXPECT_EQ(device->state().isLightEnabled(0), false);
}

TEST_F(SceneRenderTest, CandidateLightsAreBoundedAndRanked)
{
    start(false);
    MeshObject* box = add("box", 0, 0, 5);
    // Lights alternate between point and spot, from depth 5 down to 2.71 in steps of 0.01.
    for (int i = 0; i < 230; ++i)
        addLight(1 + i % 2, 0, 0, 5.0f - 0.01f * float(i)); // point and spot lights, ever farther off
    frame();
    const std::vector<ActiveLight>& list = box->m_lightList;
    // 230 lights are cut down to the candidate limit, listed by falling influence.
    ASSERT_EQ(list.size(), Scene::MaxCandidateLights);
    for (size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1].influence, list[i].influence) << i;
    ShaderIntParams& ints = *m_rig.renderer()->m_shaderIntParams;
    // Eight point and eight spot lights reach the shaders, and none of the distant kind.
    EXPECT_EQ(*ints.m_numActivePointLights, 8);
    EXPECT_EQ(*ints.m_numActiveSpotLights, 8);
    EXPECT_EQ(*ints.m_numActiveDistantLights, 0);
    // The shader path leaves device lighting off.
    EXPECT_EQ(state(D3DRS_LIGHTING), DWORD(FALSE));
}

TEST_F(SceneRenderTest, NestedRenderAdvancesParticlesOnlyOnce)
{
    start(true);
    MeshObject* mirror = add("mirror", 0, 0, 5);
    add("box", 0, 0, 8);
    int nested = 0;
    double particleTimeInside = 0.0;
    auto* mesh = static_cast<LoggedMesh*>(mirror->firstLodMesh());
    mesh->m_onDraw = [&] {
        // Guards recursion: the nested render draws the mirror again, and at depth 2 the hook
        // returns at once.
        if (m_scene->m_renderDepth > 1)
            return;
        ++nested;
        m_scene->render(2.0, m_camera);
        particleTimeInside = m_scene->m_lastParticleTime;
    };
    m_scene->m_lastParticleTime = 1.0;
    // The outer render logs the mirror, the nested one logs mirror and box, then the outer one
    // logs the box.
    EXPECT_EQ(frame(2.0), (Names{"mirror", "mirror", "box", "box"}));
    EXPECT_EQ(nested, 1);
    // Particle time is still 1.0 after the nested render returned, so only the outermost render
    // advances it, to 2.0 once it ends.
    EXPECT_EQ(particleTimeInside, 1.0);
    EXPECT_EQ(m_scene->m_lastParticleTime, 2.0);
    // The depth count falls back to 0 once both renders have returned.
    EXPECT_EQ(m_scene->m_renderDepth, 0);
}

TEST(SceneCornerWarp, HorizontalAngleMapsLinearly)
{
    const float a = 0.6f; // half-angle
    struct Case {
        float x, w, expectedRatio;
    };
    // After the widening, the view's edge (x / w = tan a) lands on 1.
    const Case cases[] = {{0.0f, 2.0f, 0.0f}, {std::tan(a) * 2.0f, 2.0f, 1.0f}, {-std::tan(a), 1.0f, -1.0f},
                          {std::tan(a / 2), 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        // Eight corners of four floats (x, y, z, w), all set alike so only corner 0 needs
        // checking.
        float corners[32] = {};
        for (int i = 0; i < 8; ++i) {
            corners[4 * i] = c.x;
            corners[4 * i + 3] = c.w;
        }
        Scene::warpCorners(corners, a);
        // A w of 0 is not divided by; x alone is compared instead.
        const float ratio = corners[3] == 0.0f ? corners[0] : corners[0] / corners[3];
        EXPECT_NEAR(ratio, c.expectedRatio, 1e-5f) << c.x << " " << c.w;
        // w becomes the corner's length in the x-w plane.
        EXPECT_NEAR(corners[3], std::sqrt(c.x * c.x + c.w * c.w), 1e-5f);
    }
}

namespace {

// The eight corners of an axis-aligned box as (x, y, unused, w) with an
// identity lens: view-space x, y and depth.
std::vector<float> boxCorners(Vector3 lo, Vector3 hi)
{
    std::vector<float> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(i & 4 ? hi.x : lo.x);
        out.push_back(i & 2 ? hi.y : lo.y);
        out.push_back(0.0f);
        out.push_back(i & 1 ? hi.z : lo.z);
    }
    return out;
}

// Flattens the vectors into x, y, z triples in one heap array owned by the returned pointer.
std::unique_ptr<float[]> normals(std::initializer_list<Vector3> list)
{
    auto out = std::make_unique<float[]>(list.size() * 3);
    size_t i = 0;
    for (const Vector3& n : list) {
        out[i++] = n.x;
        out[i++] = n.y;
        out[i++] = n.z;
    }
    return out;
}

} // namespace

TEST(ReflectionViewTest, KeepsOnlyWhatTheOutlineShowsInFrontOfTheMirror)
{
    // A mirror at depth 5 facing away from the eye; the outline is the
    // wedge |x| <= z through the eye.
    const float h = 0.70710678f;
    // The two normals give the inside tests z + x ≥ 0 and z - x ≥ 0.
    ReflectionView outlined(nullptr, Matrix4::identity(), Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, 1), 2,
                            normals({{h, 0, h}, {-h, 0, h}}), nullptr);
    ReflectionView open(nullptr, Matrix4::identity(), Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, 1), 0,
                        nullptr, nullptr);
    struct Case {
        const char* name;
        Vector3 lo, hi;
        bool outlinedCulls, openCulls;
    };
    // For x 10 to 12 at z 6 to 7 the largest z - x is 7 - 10 = -3, so every corner is outside that
    // plane. For x 5 to 8 the corner (5, 7) gives 2, so the box is not wholly outside. A box
    // reaching the mirror plane at z 5 is kept; boxes wholly on the eye's side of it are culled
    // with or without an outline.
    const Case cases[] = {
        {"ahead", {-1, -1, 8}, {1, 1, 9}, false, false},
        {"behind the mirror, inside the outline", {-1, -1, 2}, {1, 1, 3}, true, true},
        {"touching the mirror plane", {-1, -1, 4}, {1, 1, 5}, false, false},
        {"outside one outline plane", {10, -1, 6}, {12, 1, 7}, true, false},
        {"across an outline plane", {5, -1, 6}, {8, 1, 7}, false, false},
        {"outside, behind", {-12, -1, 1}, {-10, 1, 2}, true, true},
    };
    for (const Case& c : cases) {
        const std::vector<float> corners = boxCorners(c.lo, c.hi);
        EXPECT_EQ(outlined.isBoxOutside(corners.data()), c.outlinedCulls) << c.name;
        EXPECT_EQ(open.isBoxOutside(corners.data()), c.openCulls) << c.name;
    }

    // The world matrix places the mirrored eye: the inverse of the view.
    Matrix4 view = Matrix4::identity();
    // Row 3 holds the translation, so -2 in the view places the eye at x 2.
    view.at(3, 0) = -2.0f; // the eye at x = 2
    ReflectionView moved(nullptr, view, Vector3(0, 0, 0), Vector3(0, 0, 5), Vector3(0, 0, 1), 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(moved.getMatrix(0.0).at(3, 0), 2.0f);
    // The clone keeps the outline: it still culls the box beyond one outline plane.
    std::unique_ptr<SceneObject> copy(outlined.clone());
    const std::vector<float> wide = boxCorners({10, -1, 6}, {12, 1, 7});
    EXPECT_TRUE(copy->isBoxOutside(wide.data()));
}

TEST_F(SceneRenderTest, MirrorViewDrawsWhatLiesBeyondItButNotTheMirror)
{
    start(true);
    MeshObject* mirror = add("mirror", 0, 0, 5);
    add("near", 0, 0, 3);
    add("far", 0, 0, 9);
    m_scene->m_lastParticleTime = 1.0;
    // An unmirrored view through a mirror at depth 5, for the sake of the
    // cull: only what lies beyond the mirror plane is drawn, the mirror
    // itself never.
    ReflectionView view(m_scene, Matrix4::identity(), Vector3(0, 0, 0), Vector3(0, 0, 5.0f), Vector3(0, 0, 1), 0,
                        nullptr, m_camera);
    // Receives only the names the nested render logs.
    std::vector<std::string> drawn;
    auto* mesh = static_cast<LoggedMesh*>(mirror->firstLodMesh());
    mesh->m_onDraw = [&] {
        if (m_scene->m_renderDepth > 1)
            return;
        mesh->m_reflection = &view;
        // The log already holds "mirror" here, so the slice starts just after it.
        const size_t before = m_drawn.size();
        m_scene->render(3.0, &view);
        drawn.assign(m_drawn.begin() + long(before), m_drawn.end());
        mesh->m_reflection = nullptr;
    };
    // The nested render, through the mirror at depth 5, keeps far at 9 and drops near at 3 and the
    // mirror, whose mesh reports the view as its active reflection.
    EXPECT_EQ(frame(3.0), (Names{"near", "mirror", "far", "far"}));
    EXPECT_EQ(drawn, (Names{"far"}));
    // The outermost render's time is the one that advances particle time.
    EXPECT_EQ(m_scene->m_lastParticleTime, 3.0);
    EXPECT_EQ(view.viewport(), m_camera->viewport());
}

TEST_F(SceneRenderTest, FlarePassRunsForTheOutermostViewAndRestoresState)
{
    start(true);
    MeshObject* box = add("box", 0, 0, 5);
    Light* light = new Light(m_scene);
    m_scene->m_lights.push_back(light);
    m_scene->m_root->addChild(light);
    light->m_lightType = 1;
    light->m_lensFlareEnabled = 1;
    // Flare options are passed through unchanged.
    light->m_flareOptions = 0x19;
    light->m_flareIntensity.m_value = 1.0f;
    light->m_intensity.m_value = 1.0f;
    light->m_motion[PositionZ].m_value = 20.0f;
    light->setup();
    ASSERT_NE(light->m_lensFlare, nullptr);
    auto& recording = static_cast<RecordingBackend&>(m_rig.device()->backend());
    // Counts the calls the recording backend logs as beginQuery.
    auto queries = [&] {
        const auto& calls = recording.calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const std::string& c) { return c.rfind("beginQuery", 0) == 0; });
    };
    struct Case {
        uint8_t flareSwitch;
        DWORD cullMode;
        long queries;
    };
    // Each case sets a cull mode before the frame and expects it back afterwards, whether or not
    // the flare pass ran.
    const Case cases[] = {{1, D3DCULL_CW, 1}, {0, D3DCULL_NONE, 0}, {1, D3DCULL_NONE, 1}};
    // The color write mask is set in the renderer, and after a flare pass the device must hold it
    // again.
    m_rig.renderer()->m_colorWriteMask = 0x7;
    for (const Case& c : cases) {
        m_rig.renderer()->m_lensFlares = c.flareSwitch;
        m_rig.device()->SetRenderState(D3DRS_CULLMODE, c.cullMode);
        recording.clearCalls();
        frame();
        EXPECT_EQ(queries(), c.queries) << int(c.flareSwitch);
        EXPECT_EQ(state(D3DRS_CULLMODE), c.cullMode);
        if (c.queries) {
            EXPECT_EQ(state(D3DRS_COLORWRITEENABLE), 0x7u);
            EXPECT_EQ(state(D3DRS_ZENABLE), DWORD(TRUE));
            EXPECT_EQ(state(D3DRS_ALPHABLENDENABLE), DWORD(FALSE));
        }
    }
    // The light widens the depth range to reach its flare.
    EXPECT_GT(m_camera->m_farPlane, 19.9f);

    // A nested view issues no queries of its own.
    auto* mesh = static_cast<LoggedMesh*>(box->firstLodMesh());
    long inner = -1;
    // The nested render's own count is taken inside the outer frame's draw of the box.
    mesh->m_onDraw = [&] {
        if (m_scene->m_renderDepth > 1)
            return;
        const long before = queries();
        m_scene->render(0.0, m_camera);
        inner = queries() - before;
    };
    m_rig.renderer()->m_lensFlares = 1;
    recording.clearCalls();
    frame();
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(queries(), 1);
}

TEST_F(SceneRenderTest, ShadowMapLightsMustSeeTheObjectsThatReceiveShadows)
{
    start(false);
    MeshObject* box = add("box", 0, 0, 5);
    struct Case {
        float heading;
        int32_t shadowOptions;
        bool candidate;
    };
    // A shadow-map spot light at the eye, facing the box or turned away.
    const Case cases[] = {{0.0f, 7, true}, {3.14159265f, 7, false}, {3.14159265f, 3, true}};
    m_rig.renderer()->m_shadowDetail = 2;
    for (const Case& c : cases) {
        Light* light = new Light(m_scene);
        m_scene->m_lights.push_back(light);
        m_scene->m_root->addChild(light);
        light->m_lightType = 2;
        light->m_shadowType = 2;
        light->m_intensity.m_value = 1.0f;
        light->m_motion[RotationH].m_value = c.heading;
        light->m_nearPlane = 1.0f;
        light->m_farPlane = 20.0f;
        light->setup();
        // setup must not have switched the light away from shadow maps.
        ASSERT_EQ(light->m_shadowType, 2);
        box->m_shadowOptions = c.shadowOptions;
        frame();
        ASSERT_EQ(box->m_lightList.size(), c.candidate ? 1u : 0u) << c.heading << " " << c.shadowOptions;
        ShaderIntParams& ints = *m_rig.renderer()->m_shaderIntParams;
        EXPECT_EQ(*ints.m_numActiveSpotLights, c.candidate ? 1 : 0);
        EXPECT_EQ(*ints.m_numShadows, c.candidate ? 1 : 0);
        if (c.candidate && c.heading == 0.0f) {
            // The box centre, seen from the camera at the light, maps to the
            // middle of the shadow map.
            const float* m = m_rig.renderer()->m_shaderFloatParams->m_matWorldLightviewLightprojShadowbias;
            const float p[4] = {0, 0, 5, 1};
            float out[4] = {};
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    out[col] += p[row] * m[row * 4 + col];
            // Half a texel past the centre of a map m_shadowMapSize texels wide.
            const float o = 0.5f + 0.5f / float(light->m_shadowMapSize);
            EXPECT_NEAR(out[0] / out[3], o, 1e-4f);
            EXPECT_NEAR(out[1] / out[3], o, 1e-4f);
        }
        // Each case removes its light, so every frame has exactly one.
        m_scene->removeLight(light);
    }
}

TEST_F(SceneRenderTest, AFurtherViewOfTheSameFrameKeepsTheShadowMaps)
{
    start(false);
    MeshObject* caster = add("caster", 0, 0, 5);
    MeshObject* receiver = add("receiver", 0, 0, 8);
    // The caster (2) is drawn into the map; the receiver (4) is only drawn in the camera view.
    caster->m_shadowOptions = 2;
    receiver->m_shadowOptions = 4;
    int32_t shadowDraws = 0, viewDraws = 0;
    for (MeshObject* object : {caster, receiver})
        static_cast<LoggedMesh*>(object->firstLodMesh())->m_onDraw = [&] {
            // Adds to whichever counter matches the pass running at the time of the draw.
            ++(ShadowPass::active() ? shadowDraws : viewDraws);
        };
    m_rig.renderer()->m_shadowDetail = 2;
    Light* light = new Light(m_scene);
    m_scene->m_lights.push_back(light);
    m_scene->m_root->addChild(light);
    light->m_lightType = 2;
    light->m_shadowType = 2;
    light->m_shadowMapSize = 64;
    light->m_intensity.m_value = 1.0f;
    light->setup();
    ASSERT_NE(light->m_shadowMap, nullptr);

    struct Case {
        bool keep;
        int32_t shadowDraws;
    };
    // The first view draws the map; a further one keeps it; the next
    // frame's first view draws it again.
    for (const Case& c : {Case{false, 1}, Case{true, 0}, Case{false, 1}}) {
        SCOPED_TRACE(c.keep);
        shadowDraws = viewDraws = 0;
        m_scene->m_keepShadowMaps = c.keep;
        frame();
        EXPECT_EQ(shadowDraws, c.shadowDraws);
        EXPECT_EQ(viewDraws, 2);
    }
    // Resets the keep flag and removes the light so later frames start without them.
    m_scene->m_keepShadowMaps = false;
    m_scene->removeLight(light);
}

TEST_F(SceneRenderTest, ShadowMapIsDrawnFromTheLightBeforeTheCameraView)
{
    start(false);
    MeshObject* caster = add("caster", 0, 0, 5);
    MeshObject* receiver = add("receiver", 0, 0, 8);
    caster->m_shadowOptions = 2;
    receiver->m_shadowOptions = 4;
    IDirect3DDevice9* device = m_rig.device();
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
    // storage() identifies the surface behind the interface, so a draw's target can be matched to
    // the back buffer after the reference is released.
    const uint32_t screen = backBuffer->storage();
    backBuffer->Release();
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
    const uint32_t screenDepth = depth->storage();
    depth->Release();

    // Each draw: the name, whether it went into a shadow map, the bound
    // target and the viewport's width.
    struct Draw {
        std::string name;
        bool shadow;
        bool onScreen;
        DWORD width;
    };
    std::vector<Draw> draws;
    for (MeshObject* object : {caster, receiver}) {
        auto* mesh = static_cast<LoggedMesh*>(object->firstLodMesh());
        // The mesh is captured by value because the loop variable changes; everything else is read
        // through references.
        mesh->m_onDraw = [&, mesh] {
            IDirect3DSurface9* target = nullptr;
            device->GetRenderTarget(0, &target);
            const bool onScreen = target && target->storage() == screen;
            if (target)
                target->Release();
            D3DVIEWPORT9 viewport{};
            device->GetViewport(&viewport);
            draws.push_back({mesh->m_name, ShadowPass::active(), onScreen, viewport.Width});
        };
    }

    struct Case {
        int32_t shadowDetail;
        int32_t shadowType;
        int32_t mapSize;
        bool mapMade;
        bool mapDrawn;
    };
    // A shadow-map spot light at the eye, facing the objects; without the
    // detail or with ray-traced shadows there is no map to draw, and a map
    // larger than the off-screen depth surface is not drawn into.
    const Case cases[] = {{2, 2, 64, true, true},    {1, 2, 64, true, true}, {0, 2, 64, false, false},
                          {2, 1, 64, false, false}, {2, 2, 2048, true, false}};
    for (const Case& c : cases) {
        m_rig.renderer()->m_shadowDetail = c.shadowDetail;
        Light* light = new Light(m_scene);
        m_scene->m_lights.push_back(light);
        m_scene->m_root->addChild(light);
        light->m_lightType = 2;
        light->m_shadowType = c.shadowType;
        light->m_shadowMapSize = c.mapSize;
        light->m_intensity.m_value = 1.0f;
        light->setup();
        ASSERT_EQ(light->m_shadowMap != nullptr, c.mapMade) << c.shadowDetail;
        // The map size is read after setup and is the width expected for the map draw's viewport.
        const DWORD mapSize = DWORD(light->m_shadowMapSize);

        D3DVIEWPORT9 cameraViewport{};
        draws.clear();
        frame();
        // The viewport the frame leaves bound is taken as the camera's.
        device->GetViewport(&cameraViewport);

        std::vector<Draw> expected;
        // When drawn, the map pass comes first and draws only the caster, off screen, at the map's
        // width.
        if (c.mapDrawn)
            expected.push_back({"caster", true, false, mapSize});
        expected.push_back({"caster", false, true, cameraViewport.Width});
        expected.push_back({"receiver", false, true, cameraViewport.Width});
        ASSERT_EQ(draws.size(), expected.size()) << c.shadowDetail << " " << c.shadowType;
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_EQ(draws[i].name, expected[i].name) << i;
            EXPECT_EQ(draws[i].shadow, expected[i].shadow) << i;
            EXPECT_EQ(draws[i].onScreen, expected[i].onScreen) << i;
            EXPECT_EQ(draws[i].width, expected[i].width) << i;
        }
        // After the frame no shadow pass is active and the screen's depth surface is bound again.
        EXPECT_FALSE(ShadowPass::active());
        ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);
        EXPECT_EQ(depth->storage(), screenDepth);
        depth->Release();
        if (c.mapDrawn) {
            // The light's depth range spans what it sees, receivers too.
            EXPECT_NEAR(light->m_nearPlane, 4.5f, 0.01f);
            EXPECT_NEAR(light->m_farPlane, 8.5f, 0.01f);
        }
        // The camera's view and projection are what the device holds.
        D3DMATRIX view{}, projection{};
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
        // The device's view and projection must equal the camera's bit for bit, so the light's
        // transforms are not left behind.
        const D3DMATRIX cameraView = toD3D(m_camera->getInvMatrix(0.0, true));
        const D3DMATRIX cameraProjection = toD3D(m_camera->m_projection);
        EXPECT_EQ(std::memcmp(&view, &cameraView, sizeof view), 0);
        EXPECT_EQ(std::memcmp(&projection, &cameraProjection, sizeof projection), 0);
        const ShaderFloatParams& floats = *m_rig.renderer()->m_shaderFloatParams;
        EXPECT_EQ(std::memcmp(floats.m_projection.m, m_camera->m_projection.m, sizeof floats.m_projection.m), 0);
        m_scene->removeLight(light);
    }
}
