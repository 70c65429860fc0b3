// The karts of our packed data set as the race loads them: every kart scene
// and driver scene of config.xml into one scene, one after the other, and
// every part the race looks up found under the name, layer and instance it
// asks for, with the bodies, joints and collision boxes it drives.
#include "KartSceneRig.h"

#include "engine/core/math/BoundingBox.h"
#include "engine/lightwave/LwoFile.h"
#include "engine/lightwave/Surface.h"
#include "engine/lightwave/TextureLayer.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/MixerChannel.h"
#include "engine/scene/MixerRecords.h"
#include "engine/scene/OdeJointItem.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const char* const kSuspensionObject = "D:\\Zoprax9/3dobjects_cars/kart_01.lwo";
const char* const kSmokeObject = "D:\\Zoprax9/3dobjects_extras/rauch.lwo";
const char* const kShadowObject = "D:\\Zoprax9/3dobjects_cars/kart_shadow.lwo";

// The driver's motions by animation id, and the kart's.
const char* const kCharacterMotions[] = {
    "Fahren",          "Lenken_LI",           "Lenken_RE",           "Rueckwaerts", "Rueckwaerts_LI",
    "Rueckwaerts_RE",  "Crash",               "Sieger",              "Verlierer",   "Ueberholen_LI",
    "Ueberholen_RE",   "Ueberholt_werden_LI", "Ueberholt_werden_RE", "Aktivieren",  "Schneeball",
    "Faser_schiessen", "huepfen",             "Speedup",             "Schleudern",  "Kuerbis_werfen",
    "panzer",          "Fallen",              "Fehlstart"};
const char* const kKartMotions[] = {"hammer", "health", "quaddamage", "schutzschild", "elektroschock", "rauch"};

// The layers the kart's look switches: tyre sets, side skirts, engine parts
// and spoilers, and the body.
std::vector<int32_t> lookLayers()
{
    // These are five single layers plus 25 to 64 without 49 and 52, so 5 + 40 - 2 = 43 layers, and
    // the data test expects each of them in every kart's copy of the kart object.
    std::vector<int32_t> layers{0, 1, 7, 18, 24};
    for (int32_t layer = 25; layer <= 64; ++layer)
        if (layer != 49 && layer != 52)
            layers.push_back(layer);
    return layers;
}

// Each test gets its own rig. Loads add to rig.scene until rig.newScene() is called, and the
// instance numbers the tests look up depend on that.
class KartData : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error(); }

    // This searches the actor's motions by exact name and returns the first match. It returns
    // nullptr when no motion has that name, which the caller turns into a failed assertion.
    const MixerMotion* motion(const MixerActor& actor, const std::string& name) const
    {
        for (const MixerMotion* m : actor.motions)
            if (m->name == name)
                return m;
        return nullptr;
    }

    KartSceneRig rig;
};

TEST_F(KartData, EveryKartAndDriverSceneHoldsWhatTheRaceLooksUp)
{
    const std::vector<KartInfo>& karts = rig.config.karts();
    // The data set must list exactly seven karts, and they are loaded one after another in this
    // order.
    ASSERT_EQ(karts.size(), 7u);
    // The value -1 means no kart has fixed the per-kart collision-box count yet. The first kart
    // sets it, and every later kart must match it.
    int32_t kartcolPerKart = -1;
    for (size_t i = 0; i < karts.size(); ++i) {
        const KartInfo& kart = karts[i];
        SCOPED_TRACE(kart.name);
        // All karts load into one scene in config order, so kart i's copy of any shared name is
        // instance n = i + 1. For example, kart 0 is instance 1 and kart 6 is instance 7.
        const int32_t n = int32_t(i) + 1;
        ASSERT_TRUE(rig.load(kart.kartFile)) << kart.kartFile;
        ASSERT_EQ(kart.kartObject, kSuspensionObject) << "the suspension bodies are looked up in this object";

        MeshObject* root = rig.scene->findObjectByName(kart.kartFile);
        ASSERT_NE(root, nullptr) << kart.kartFile;
        MeshObject* chassis = rig.part("chassis", -1, n);
        ASSERT_NE(chassis, nullptr) << "chassis";
        EXPECT_NE(chassis->m_body, nullptr) << "chassis";
        EXPECT_NE(rig.part("CameraTarget", -1, n), nullptr) << "CameraTarget";

        // Collision boxes: the same number in every kart, each riding the chassis.
        const int32_t kartcols = rig.scene->countInstances("kartcol", -1);
        // kartcol is counted over the whole scene, which by now holds n karts, so the total must
        // split evenly. With 3 boxes per kart, the count after the second kart is 6.
        ASSERT_EQ(kartcols % n, 0) << "kartcol";
        if (kartcolPerKart < 0)
            kartcolPerKart = kartcols;
        EXPECT_EQ(kartcols, kartcolPerKart * n) << "kartcol";
        EXPECT_GT(kartcolPerKart, 0) << "kartcol";
        for (int32_t k = 0; k < kartcolPerKart; ++k) {
            // Kart n's boxes come after all earlier karts' boxes. With 3 per kart, kart 2 checks
            // instances (2-1)*3+1+k, which are 4, 5 and 6.
            MeshObject* box = rig.part("kartcol", -1, (n - 1) * kartcolPerKart + 1 + k);
            ASSERT_NE(box, nullptr) << "kartcol " << k;
            ASSERT_EQ(box->m_itemType, uint32_t(ItemCollision)) << "kartcol " << k;
            // This cast is reached only after the item type was asserted to be a collision item.
            auto* c = static_cast<CollisionObject*>(box);
            EXPECT_EQ(c->m_surfaceClass, 2u) << "kartcol " << k;
            EXPECT_EQ(c->m_spaceIndex, uint32_t(KartSceneRig::KartSpace)) << "kartcol " << k;
            EXPECT_EQ(c->m_attachedTo, chassis) << "kartcol " << k;
        }

        // Wheels, wheel carriers and the joints between them.
        const std::string wheelNames[4] = {kart.wheelFL, kart.wheelFR, kart.wheelBL, kart.wheelBR};
        const std::string wheelJoints[4] = {kart.jointFLwheel, kart.jointFRwheel, kart.jointBLwheel,
                                            kart.jointBRwheel};
        const std::string springs[4] = {kart.jointFLsuspension, kart.jointFRsuspension, kart.jointBLsuspension,
                                        kart.jointBRsuspension};
        // These are the carrier layers of the suspension object, in the wheel order FL, FR, BL,
        // BR: front left is 11, front right 5, back left 19 and back right 13.
        const int32_t carrierLayers[4] = {11, 5, 19, 13};
        for (int w = 0; w < 4; ++w) {
            MeshObject* wheel = rig.part(wheelNames[w], -1, n);
            ASSERT_NE(wheel, nullptr) << wheelNames[w];
            ASSERT_EQ(wheel->m_itemType, uint32_t(ItemCollision)) << wheelNames[w];
            EXPECT_EQ(static_cast<CollisionObject*>(wheel)->m_surfaceClass, 6u) << wheelNames[w];
            EXPECT_EQ(static_cast<CollisionObject*>(wheel)->m_spaceIndex, uint32_t(KartSceneRig::KartSpace))
                << wheelNames[w];
            EXPECT_NE(wheel->m_body, nullptr) << wheelNames[w];
            // The carrier is kart n's copy of that layer. It needs a body because both this
            // wheel's joint and its spring connect to it.
            MeshObject* carrier = rig.part(kSuspensionObject, carrierLayers[w], n);
            ASSERT_NE(carrier, nullptr) << "layer " << carrierLayers[w];
            EXPECT_NE(carrier->m_body, nullptr) << "layer " << carrierLayers[w];

            MeshObject* joint = rig.part(wheelJoints[w], -1, n);
            ASSERT_NE(joint, nullptr) << wheelJoints[w];
            ASSERT_EQ(joint->m_itemType, uint32_t(ItemOdeJoint)) << wheelJoints[w];
            auto* j = static_cast<OdeJointItem*>(joint);
            // Front wheels (w 0 and 1) must use a two-axis hinge and back wheels a plain hinge. In
            // both cases the carrier is the joint's first object and the wheel its second.
            EXPECT_EQ(j->m_jointType, uint32_t(w < 2 ? JointHinge2 : JointHinge)) << wheelJoints[w];
            EXPECT_EQ(j->m_object1, carrier) << wheelJoints[w];
            EXPECT_EQ(j->m_object2, wheel) << wheelJoints[w];

            MeshObject* spring = rig.part(springs[w], -1, n);
            ASSERT_NE(spring, nullptr) << springs[w];
            ASSERT_EQ(spring->m_itemType, uint32_t(ItemOdeJoint)) << springs[w];
            auto* s = static_cast<OdeJointItem*>(spring);
            // The suspension is a slider from the chassis to the carrier. Its spring and damper
            // forces must equal this kart's config values exactly, as floats.
            EXPECT_EQ(s->m_jointType, uint32_t(JointSlider)) << springs[w];
            EXPECT_EQ(s->m_object1, chassis) << springs[w];
            EXPECT_EQ(s->m_object2, carrier) << springs[w];
            EXPECT_FLOAT_EQ(s->m_springForce, kart.spring) << springs[w];
            EXPECT_FLOAT_EQ(s->m_damperForce, kart.damper) << springs[w];
        }

        // Every layer the look switches, and the smoke.
        for (int32_t layer : lookLayers())
            EXPECT_NE(rig.part(kart.kartObject, layer, n), nullptr) << "layer " << layer << " of " << kart.kartObject;
        // The smoke object must have layers 0 to 4 in kart n's copy.
        for (int32_t layer = 0; layer < 5; ++layer)
            EXPECT_NE(rig.part(kSmokeObject, layer, n), nullptr) << "layer " << layer << " of " << kSmokeObject;

        // The driver, and the motions the race plays on it and on the kart.
        ASSERT_TRUE(rig.load(kart.characterFile)) << kart.characterFile;
        EXPECT_NE(rig.scene->findObjectByName(kart.characterFile), nullptr) << kart.characterFile;
        // This looks up instance 1 rather than n. The distinct-driver test requires each kart to
        // name a driver object of its own, so one copy per driver is expected.
        EXPECT_NE(rig.part(kart.characterObject, 0, 1), nullptr) << kart.characterObject;
        // Each entry pairs an actor name with its motion list and that list's length, so both
        // actors run through the same loop.
        const struct {
            const char* actor;
            const char* const* motions;
            size_t count;
        } actors[] = {{"Character", kCharacterMotions, std::size(kCharacterMotions)},
                      {"kart", kKartMotions, std::size(kKartMotions)}};
        for (const auto& a : actors) {
            // Mixer actors are looked up by the zero-based kart index i, whereas scene parts use
            // the one-based instance n.
            const MixerActor* actor = rig.scene->findObject(a.actor, int32_t(i));
            ASSERT_NE(actor, nullptr) << a.actor;
            for (size_t m = 0; m < a.count; ++m) {
                const MixerMotion* found = motion(*actor, a.motions[m]);
                ASSERT_NE(found, nullptr) << a.actor << " " << a.motions[m];
                // A motion found by name still fails here if it has no channels.
                EXPECT_FALSE(found->channels.empty()) << a.actor << " " << a.motions[m];
            }
        }
    }
}

TEST_F(KartData, TheKartObjectCarriesTheSurfacesTheRaceAndTheShopPaint)
{
    // Only the first kart is checked. Its surfaces are looked up under the kart object's path
    // joined to the surface name with '@'.
    const KartInfo& kart = rig.config.karts().front();
    ASSERT_TRUE(rig.load(kart.kartFile));
    for (const char* name : {"kart logo", "chromed metal", "kart kunststoff", "kart metal", "kart reifen"})
        EXPECT_NE(rig.manager->findSurface(kart.kartObject + "@" + name), nullptr) << name;
    Surface* paint = rig.manager->findSurface(kart.kartObject + "@kart logo");
    ASSERT_NE(paint, nullptr);
    // The paint surface must have two COLR image layers, numbered 1 and 2.
    EXPECT_NE(paint->findImageLayer(lwoCode("COLR"), 1), nullptr) << "the colour picture's layer";
    EXPECT_NE(paint->findImageLayer(lwoCode("COLR"), 2), nullptr) << "the logo's layer";
    EXPECT_NE(rig.scene->getLwoLayer(0, &rig.archive, kShadowObject), nullptr) << kShadowObject;
}

TEST_F(KartData, EveryDriverIsAnObjectOfItsOwnWithItsMenuScene)
{
    std::set<std::string> objects;
    for (const KartInfo& kart : rig.config.karts()) {
        SCOPED_TRACE(kart.name);
        // set::insert gives false in .second when the name is already present, so two karts that
        // name the same driver object fail here.
        EXPECT_TRUE(objects.insert(kart.characterObject).second) << "a driver of its own";
        ASSERT_TRUE(rig.load(kart.menuscene)) << kart.menuscene;
        MeshObject* model = rig.scene->findObjectByName(kart.menuscene);
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(model->m_children.empty()) << "the driver figure";
    }
}

// The scenes for looking at the karts (D:\Zoprax9\views\) show every kart
// on its four wheels: under each kart four tyres are shown, one at each
// corner where the race's kart has its wheel.
TEST_F(KartData, TheKartViewsShowEveryKartOnItsFourWheels)
{
    const std::vector<KartInfo>& karts = rig.config.karts();
    ASSERT_FALSE(karts.empty());
    ASSERT_TRUE(rig.load(karts.front().kartFile));
    const std::string wheelNames[4] = {karts.front().wheelFL, karts.front().wheelFR, karts.front().wheelBL,
                                       karts.front().wheelBR};
    Vector3 wheels[4];
    for (int w = 0; w < 4; ++w) {
        MeshObject* wheel = rig.part(wheelNames[w], -1, 1);
        ASSERT_NE(wheel, nullptr) << wheelNames[w];
        const Matrix4 at = wheel->getMatrix(0.0, true);
        // The world matrix keeps its translation in row 3, so these three entries are the wheel's
        // position.
        wheels[w] = {at.at(3, 0), at.at(3, 1), at.at(3, 2)};
    }
    // Only parts whose mesh id is in this set count as tyres in the views.
    const std::set<int32_t> tyres = {1, 7, 18, 24, 30, 31, 32, 33, 34, 35, 36, 37,
                                     38, 39, 40, 41, 42, 43, 44, 45, 61, 62, 63, 64};

    struct View {
        std::string file;
        int32_t karts;
    };
    // Each view is listed with the number of karts it must hold. One more single-kart view per
    // configured kart is appended below.
    std::vector<View> views = {{"D:\\Zoprax9\\views\\karts_front.lws", 7},
                               {"D:\\Zoprax9\\views\\karts_chase.lws", 7},
                               {"D:\\Zoprax9\\views\\upgrades.lws", 6}};
    for (const KartInfo& kart : karts)
        views.push_back({"D:\\Zoprax9\\views\\kart_" + kart.name + ".lws", 1});
    for (const View& view : views) {
        SCOPED_TRACE(view.file);
        // Each view starts from an empty scene, so the kart count and instance numbers cover this
        // view alone.
        rig.newScene();
        ASSERT_TRUE(rig.load(view.file));
        ASSERT_EQ(rig.scene->countInstances("kart", -1), view.karts);
        for (int32_t n = 1; n <= view.karts; ++n) {
            MeshObject* root = rig.part("kart", -1, n);
            ASSERT_NE(root, nullptr);
            Matrix4 toKart;
            // The inverse of the kart root's world matrix maps points into that kart's own frame,
            // where they can be compared with the wheel positions.
            Matrix4::inverseAffine(toKart, root->getMatrix(0.0, true));
            int32_t onCorner[4] = {};
            for (SceneObject* child : root->m_children) {
                auto* part = static_cast<MeshObject*>(child);
                BoundingBox* mesh = part->firstLodMesh();
                // Parts without a mesh, hidden parts and non-tyre meshes are left out of the
                // corner counts.
                if (!mesh || part->m_hidden || !tyres.count(part->meshId()))
                    continue;
                // Reading the points bounds the mesh.
                ASSERT_NE(mesh->points(), nullptr);
                // The mesh centre goes through the part's world matrix and then into the kart's
                // frame.
                const Vector3 centre =
                    SceneMath::transformPoint(SceneMath::transformPoint(mesh->m_center, part->getMatrix(0.0, true)),
                                              toKart);
                for (int w = 0; w < 4; ++w)
                    onCorner[w] += (centre - wheels[w]).length() < 0.1 ? 1 : 0;
            }
            for (int w = 0; w < 4; ++w)
                EXPECT_EQ(onCorner[w], 1) << "kart " << n << ": the tyres on " << wheelNames[w];
        }
    }
}

} // namespace
