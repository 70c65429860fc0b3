// The menu's kart preview over our packed data set, on the recording device
// (the GUI on CEGUI's null renderer): start-up loads the two preview stages
// and every kart's menu model, and the preview operations hang the models
// and switch the kart's parts.
#include "game/app/Application.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/math/BoundingBox.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/render/Renderer.h"
#include "engine/core/texture/Texture.h"
#include "engine/lightwave/Surface.h"
#include "engine/lightwave/TextureLayer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/RecordingBackend.h"
#include "support/PlayerFolderRig.h"
#include "support/RecordingWorld.h"
#include "support/RendererRig.h"
#include "support/ScopedWorkingDirectory.h"

#include "game/app/Gui.h"

#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Each preview's kart item is a copy of this object, and the look switches its layers.
const char* const kKartObject = "D:\\Zoprax9/3dobjects_cars/kart_01.lwo";

// A renderable that notes what the kart paint's two picture layers hold
// whenever it is drawn.
class PaintProbe : public BoundingBox {
public:
    // The bounds are fixed to a cube from -1 to 1. computeBounds is emptied so nothing recomputes
    // them.
    PaintProbe(Renderer* renderer, Surface* paint) : BoundingBox(renderer, nullptr), m_paint(paint)
    {
        setMinMax({-1, -1, -1}, {1, 1, 1});
    }
    void computeBounds() override {}
    // The base class's corner array is handed out as the mesh's points.
    const Vector3* points() override { return m_corners; }
    void render() override
    {
        // This records the textures in the paint's first two image layers at the moment the probe
        // is drawn, which is what the preview has swapped in. The paint needs at least two image
        // layers.
        m_seen.push_back({m_paint->m_imageLayers[0]->m_image, m_paint->m_imageLayers[1]->m_image});
    }
    // Each draw adds one Seen entry, so the entries follow the drawing order.
    struct Seen {
        Texture* colour;
        Texture* logo;
    };
    Surface* m_paint;
    std::vector<Seen> m_seen;
};

class KartPreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The packed data set is read from the build directory that VORLUND_BINARY_DIR names.
        const std::string archive = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
        DiskFile disk("");
        ASSERT_TRUE(m_archive.mount(disk, archive.c_str())) << archive;
        // The recording backend is chosen before the renderer rig starts, so the device it creates
        // records calls that tests read back. TearDown restores the default only after the
        // application is gone.
        selectD3D9Backend(D3D9Backend::Recording);
        ASSERT_TRUE(m_rig.start());
        m_app = std::make_unique<Application>(m_rig.renderer.get());
        // init loads both preview stages and every kart's menu model from the mounted archive.
        ASSERT_TRUE(m_app->init(&m_archive));
        ASSERT_NE(m_app->m_previewScene, nullptr);
    }
    void TearDown() override
    {
        // The application is destroyed first, while the renderer, archive and folders it used
        // still exist.
        m_app.reset();
        selectD3D9Backend(D3D9Backend::Default);
    }

    // Preview `index`'s copy of a layer of the kart object.
    MeshObject* part(int32_t layer, int32_t index)
    {
        Scene* scene = m_app->m_previewScene;
        // The preview index is zero-based and instances are one-based, so preview 0 holds instance
        // 1. An index with no copy gives nullptr instead of a lookup.
        return scene->countInstances(kKartObject, layer) > index
                   ? scene->findObjectInstance(kKartObject, layer, index + 1)
                   : nullptr;
    }
    // The switched layers of a preview that are drawn (the wheel carriers,
    // layers 5, 11, 13 and 19, are in every look).
    std::set<int32_t> shownLayers(int32_t index)
    {
        std::set<int32_t> shown;
        // Layer 0 is never reported, and the four carrier layers are skipped. A preview showing
        // tyres 30 to 33 therefore reports those four and not layer 5.
        for (int32_t layer = 1; layer <= 64; ++layer)
            if (MeshObject* object = part(layer, index);
                object && !object->m_hidden && layer != 5 && layer != 11 && layer != 13 && layer != 19)
                shown.insert(layer);
        return shown;
    }

    // This member is declared first, so the working directory changes before the player folder and
    // application are set up and is restored only after them.
    ScopedWorkingDirectory m_folder{"kart-preview"};
    PlayerFolderRig m_playerFolder;
    ArchiveFile m_archive;
    RendererRig m_rig;
    std::unique_ptr<Application> m_app;
};

TEST_F(KartPreview, StartUpLoadsBothPreviewStagesAndEveryKartsMenuModel)
{
    Application& app = *m_app;
    // Both preview stages are checked the same way: a chassis, a kart item hung under it, no menu
    // model yet, and every sampled layer present.
    for (int i = 0; i < 2; ++i) {
        const Application::KartPreview& preview = app.m_previews[i];
        ASSERT_NE(preview.chassis, nullptr) << i;
        ASSERT_NE(preview.kart, nullptr) << i;
        EXPECT_EQ(preview.chassis->m_name, "chassis");
        EXPECT_EQ(preview.kart->m_name, kKartObject);
        EXPECT_EQ(preview.kart->m_parent, preview.chassis); // the kart turns with its chassis
        EXPECT_EQ(preview.model, nullptr);
        // Every switched part of the kart object is in each copy.
        for (int32_t layer : {1, 24, 25, 29, 30, 45, 46, 55, 56, 60, 61, 64})
            EXPECT_NE(part(layer, i), nullptr) << "layer " << layer << " of preview " << i;
    }
    // The previews must hold separate copies, or switching one would change the other.
    EXPECT_NE(app.m_previews[0].chassis, app.m_previews[1].chassis);
    EXPECT_NE(app.m_previews[0].kart, app.m_previews[1].kart);

    const std::vector<KartInfo>& karts = app.m_config.karts();
    ASSERT_EQ(karts.size(), 7u);
    for (size_t i = 0; i < karts.size(); ++i) {
        // Menu models are indexed like the config's karts.
        SceneObject* model = app.m_kartMenuModels[i];
        ASSERT_NE(model, nullptr) << karts[i].name;
        EXPECT_EQ(model->m_name, karts[i].menuscene);
        EXPECT_EQ(model->m_parent, nullptr) << "kept apart until a preview shows it";
        EXPECT_FALSE(model->m_children.empty()) << "the driver figure";
    }
}

TEST_F(KartPreview, AttachMenuKartsHangsTheFirstTwoModelsUnderTheChassis)
{
    Application& app = *m_app;
    for (SceneObject* model : app.m_kartMenuModels)
        ASSERT_NE(model, nullptr);
    // A model some screen left elsewhere is taken down first.
    app.m_previews[1].chassis->addChild(app.m_kartMenuModels[5]);
    // The second round must leave each of the first two models under its chassis exactly once, not
    // add it again.
    for (int round = 0; round < 2; ++round) {
        app.attachMenuKarts();
        for (int i = 0; i < 2; ++i) {
            const Application::KartPreview& preview = app.m_previews[i];
            EXPECT_EQ(preview.model, app.m_kartMenuModels[i]);
            EXPECT_EQ(preview.model->m_parent, preview.chassis);
            EXPECT_EQ(std::count(preview.chassis->m_children.begin(), preview.chassis->m_children.end(),
                                 preview.model),
                      1);
        }
        for (int i = 2; i < 7; ++i)
            EXPECT_EQ(app.m_kartMenuModels[i]->m_parent, nullptr) << i;
    }
}

TEST_F(KartPreview, ApplyKartLookShowsTheChosenPartsOfOnePreview)
{
    // A case holds the four part levels, the switched layers that must be drawn, and the layer the
    // preview's spoiler must point at.
    struct Case {
        int32_t spoiler, tires, sideskirts, engine;
        std::set<int32_t> shown;
        int32_t spoilerLayer; // 0: none
    };
    // Cases with tire level 0 show layers 1, 7, 18 and 24, and level 2 shows 30 to 33. Spoiler
    // levels 1 to 5 map to layers 56 to 60, which are absent from the shown sets and are checked
    // through preview.spoiler instead.
    const Case cases[] = {
        {0, 0, 0, 0, {1, 7, 18, 24, 46, 50, 53}, 0},
        {1, 1, 1, 1, {34, 35, 36, 37, 25, 46, 51, 53}, 56},
        {3, 2, 4, 5, {30, 31, 32, 33, 28, 47, 51, 55}, 58},
        {5, 4, 5, 4, {61, 62, 63, 64, 29, 48, 50, 55}, 60},
        {2, 3, 2, 2, {38, 39, 40, 41, 26, 47, 51, 54}, 57},
        {4, 5, 3, 3, {42, 43, 44, 45, 27, 48, 51, 54}, 59},
        // Levels outside the tables show no part of that kind.
        {6, -1, 6, 6, {}, 0},
        {-1, 6, -1, -1, {}, 0},
    };
    Application& app = *m_app;
    // Preview 0's drawn layers are recorded once, and every case must leave them unchanged.
    const std::set<int32_t> otherBefore = shownLayers(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spoiler << " " << c.tires << " " << c.sideskirts << " " << c.engine);
        // Arguments are kart, spoiler, tires, sideskirts, logo, colour, engine and preview, so
        // every case targets preview 1 with logo 2 and colour 3.
        ASSERT_TRUE(app.applyKartLook("vela", c.spoiler, c.tires, c.sideskirts, 2, 3, c.engine, 1));
        EXPECT_EQ(shownLayers(1), c.shown);
        // The expected spoiler is preview 1's copy of the case's spoiler layer, or nullptr when
        // the case has none.
        EXPECT_EQ(app.m_previews[1].spoiler, c.spoilerLayer ? part(c.spoilerLayer, 1) : nullptr);
        EXPECT_EQ(shownLayers(0), otherBefore) << "the other preview is untouched";
    }
    // The kart's menu model replaced the previous one under the chassis.
    const size_t vela = 2;
    // vela must be config index 2, because the model checks below index m_kartMenuModels with it.
    ASSERT_EQ(app.m_config.karts()[vela].name, "vela");
    EXPECT_EQ(app.m_previews[1].model, app.m_kartMenuModels[vela]);
    EXPECT_EQ(app.m_kartMenuModels[vela]->m_parent, app.m_previews[1].chassis);
    // Switching preview 1 to another kart takes vela's model down and hangs that kart's model,
    // index 6, in its place.
    ASSERT_TRUE(app.applyKartLook("otto", 0, 0, 0, 0, 0, 0, 1));
    EXPECT_EQ(app.m_kartMenuModels[vela]->m_parent, nullptr);
    EXPECT_EQ(app.m_kartMenuModels[6]->m_parent, app.m_previews[1].chassis);
}

TEST_F(KartPreview, ApplyKartLookPicksTheColourAndLogoTextures)
{
    Application& app = *m_app;
    SceneManager& scenes = *app.m_previewScenes;
    // Logo 7 with colour 0 on preview 0. The two lookups below take the expected textures from the
    // preview scenes' manager.
    ASSERT_TRUE(app.applyKartLook("brisk", 0, 0, 0, 7, 0, 0, 0));
    EXPECT_EQ(app.m_previews[0].colour, scenes.findTexture("D:\\Zoprax9\\textures_cars\\kart_blau_0001.bmp", 0));
    EXPECT_EQ(app.m_previews[0].logo, scenes.findTexture("D:\\Zoprax9\\textures_cars\\kartlogo_07.png", 0));
    EXPECT_NE(app.m_previews[0].colour, nullptr);
    EXPECT_NE(app.m_previews[0].logo, nullptr);
    ASSERT_TRUE(app.applyKartLook("brisk", 0, 0, 0, 1, 6, 0, 0));
    EXPECT_EQ(app.m_previews[0].colour, scenes.findTexture("D:\\Zoprax9\\textures_cars\\kart_schwarz_0001.bmp", 0));
    EXPECT_EQ(app.m_previews[0].logo, scenes.findTexture("D:\\Zoprax9\\textures_cars\\kartlogo_01.png", 0));
    // Logo 0 and colours outside 0..6 choose none.
    for (auto [logo, colour] : {std::pair{0, 7}, std::pair{8, -1}}) {
        // Each pair puts logo or colour outside its range, and both textures must come back null.
        ASSERT_TRUE(app.applyKartLook("brisk", 0, 0, 0, logo, colour, 0, 0));
        EXPECT_EQ(app.m_previews[0].colour, nullptr);
        EXPECT_EQ(app.m_previews[0].logo, nullptr);
    }
}

TEST_F(KartPreview, RenderingTurnsEachShownPreviewAFixedStepInItsRectangle)
{
    Application& app = *m_app;
    app.attachMenuKarts();
    ASSERT_TRUE(app.applyKartLook("nix", 3, 1, 1, 1, 1, 1, 0));
    // The heading is the chassis's RotationH value, which each render of a shown preview advances.
    auto heading = [&](int i) { return app.m_previews[i].chassis->m_motion[RotationH].m_value; };
    // Rectangles are left, top, right and bottom in pixels. The first one gives viewport x 8, y 4,
    // width 40 - 8 = 32 and height 36 - 4 = 32.
    const float rects[2][4] = {{8, 4, 40, 36}, {30, 2, 60, 22}};
    // The eight floats fill both previews' rectangles in row order.
    std::copy(&rects[0][0], &rects[0][0] + 8, &app.m_previewRects[0][0]);

    app.m_previewCount = 1;
    app.renderKartPreviews();
    app.renderKartPreviews();
    // Two renders at 0.01 each turn preview 0 to 0.02. The renderer keeps the viewport of the last
    // preview drawn.
    EXPECT_FLOAT_EQ(heading(0), 0.02f);
    EXPECT_FLOAT_EQ(heading(1), 0.0f) << "a preview not shown stands still";
    EXPECT_EQ(app.m_renderer->m_viewportX, 8);
    EXPECT_EQ(app.m_renderer->m_viewportY, 4);
    EXPECT_EQ(app.m_renderer->m_width, 32);
    EXPECT_EQ(app.m_renderer->m_height, 32);

    // More previews than there are: the two turn.
    app.m_previewCount = 5;
    // A count of 5 is cut to the two previews that exist. Preview 0 reaches 0.03 and preview 1
    // reaches 0.01, and the viewport ends on the second rectangle: 60 - 30 = 30 wide and 22 - 2 =
    // 20 high.
    app.renderKartPreviews();
    EXPECT_FLOAT_EQ(heading(0), 0.03f);
    EXPECT_FLOAT_EQ(heading(1), 0.01f);
    EXPECT_EQ(app.m_renderer->m_viewportX, 30);
    EXPECT_EQ(app.m_renderer->m_width, 30);
    EXPECT_EQ(app.m_renderer->m_height, 20);
}

TEST_F(KartPreview, AnUnknownKartOrPreviewChangesNothing)
{
    Application& app = *m_app;
    ASSERT_TRUE(app.applyKartLook("tomo", 2, 2, 2, 2, 2, 2, 0));
    // The preview's state is copied so that each refused call can be compared against it.
    const Application::KartPreview before = app.m_previews[0];
    const std::set<int32_t> shown = shownLayers(0);
    struct Call {
        const char* kart;
        int32_t preview;
    };
    // An unknown name, an empty name, a name differing only in case, and preview indices 2 and -1
    // must all be refused. The "Tomo" call shows that the name match is case-sensitive.
    for (const Call& call : {Call{"nobody", 0}, Call{"", 0}, Call{"Tomo", 0}, Call{"tomo", 2}, Call{"tomo", -1}}) {
        SCOPED_TRACE(std::string(call.kart) + " " + std::to_string(call.preview));
        EXPECT_FALSE(app.applyKartLook(call.kart, 0, 0, 0, 0, 0, 0, call.preview));
        EXPECT_EQ(app.m_previews[0].model, before.model);
        EXPECT_EQ(app.m_previews[0].spoiler, before.spoiler);
        EXPECT_EQ(app.m_previews[0].colour, before.colour);
        EXPECT_EQ(shownLayers(0), shown);
        // tomo's menu model, index 1, must stay hung under preview 0's chassis.
        EXPECT_EQ(app.m_kartMenuModels[1]->m_parent, app.m_previews[0].chassis);
    }
}

TEST_F(KartPreview, EachPreviewDrawsWithItsOwnColourAndLogoInThePaint)
{
    Application& app = *m_app;
    SceneManager& scenes = *app.m_previewScenes;
    Surface* paint = scenes.findSurface(std::string(kKartObject) + "@kart logo");
    ASSERT_NE(paint, nullptr);
    ASSERT_EQ(paint->m_imageLayers.size(), 2u) << "the colour, then the logo";
    // These are the addresses of the two layers' image pointers. Both previews share this one
    // surface, so each preview's slots must point at these same addresses.
    Texture** colourSlot = &paint->m_imageLayers[0]->m_image;
    Texture** logoSlot = &paint->m_imageLayers[1]->m_image;
    // The object's own pictures, as its image blocks name them, loaded.
    Texture* ownColour = *colourSlot;
    Texture* ownLogo = *logoSlot;
    ASSERT_NE(ownColour, nullptr);
    ASSERT_NE(ownLogo, nullptr);
    EXPECT_EQ(ownColour->m_name, "D:/Zoprax9/textures_cars/kart_blau_0001.bmp");
    EXPECT_EQ(ownLogo->m_name, "D:/Zoprax9/textures_cars/kartlogo_01.png");

    app.attachMenuKarts();
    // brisk goes on preview 0 with spoiler 2, logo 3 and colour 5. tomo goes on preview 1 with
    // logo 6 and colour 1.
    ASSERT_TRUE(app.applyKartLook("brisk", 2, 0, 0, 3, 5, 0, 0));
    ASSERT_TRUE(app.applyKartLook("tomo", 0, 0, 0, 6, 1, 0, 1));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(app.m_previews[i].colourSlot, colourSlot) << i;
        EXPECT_EQ(app.m_previews[i].logoSlot, logoSlot) << i;
    }
    Texture* red = scenes.findTexture("D:\\Zoprax9\\textures_cars\\kart_rot_0001.bmp", 0);
    Texture* yellow = scenes.findTexture("D:\\Zoprax9\\textures_cars\\kart_gelb_0001.bmp", 0);
    Texture* logo3 = scenes.findTexture("D:\\Zoprax9\\textures_cars\\kartlogo_03.png", 0);
    Texture* logo6 = scenes.findTexture("D:\\Zoprax9\\textures_cars\\kartlogo_06.png", 0);
    for (Texture* t : {red, yellow, logo3, logo6})
        ASSERT_NE(t, nullptr);
    // The chosen pictures load like the object's own: the logos through
    // their .dds copies, as the loader reads no PNG.
    for (Texture* t : {ownColour, ownLogo, red, logo6})
        EXPECT_NE(t->getFirstTexture(), nullptr) << t->m_name;

    // Each preview's kart item draws through a probe, in turn and last of
    // everything the preview draws but its spoiler.
    PaintProbe probe(app.m_renderer, paint);
    // The probe item belongs to the preview scene and has the probe as its only level of detail.
    MeshObject probeItem(app.m_previewScene);
    probeItem.addLod(&probe, 0.0f);
    // The level of detail is marked not owned, since the probe is a local object of this test.
    probeItem.m_lods.front()->owned = 0;
    MeshObject* kartItems[2] = {app.m_previews[0].kart, app.m_previews[1].kart};
    // Both previews draw the same probe item, so m_seen gets one entry per preview in drawing
    // order, with preview 0 first.
    app.m_previews[0].kart = app.m_previews[1].kart = &probeItem;
    const float rects[2][4] = {{0, 0, 32, 32}, {32, 0, 64, 32}};
    std::copy(&rects[0][0], &rects[0][0] + 8, &app.m_previewRects[0][0]);
    app.m_previewCount = 2;
    app.renderKartPreviews();

    ASSERT_EQ(probe.m_seen.size(), 2u);
    EXPECT_EQ(probe.m_seen[0].colour, red);
    EXPECT_EQ(probe.m_seen[0].logo, logo3);
    EXPECT_EQ(probe.m_seen[1].colour, yellow);
    EXPECT_EQ(probe.m_seen[1].logo, logo6);
    EXPECT_EQ(*colourSlot, ownColour) << "the object's own pictures are back after the draw";
    EXPECT_EQ(*logoSlot, ownLogo);

    // No logo (0) and a colour outside 0..6 draw with empty slots, and the
    // object's pictures still come back; the layer lookup by image is right
    // again once the preview is drawn.
    probe.m_seen.clear();
    // Preview 0 gets logo 0 with colour 42, and preview 1 gets logo 9 with colour -3.
    ASSERT_TRUE(app.applyKartLook("brisk", 0, 0, 0, 0, 42, 0, 0));
    ASSERT_TRUE(app.applyKartLook("tomo", 0, 0, 0, 9, -3, 0, 1));
    app.renderKartPreviews();
    ASSERT_EQ(probe.m_seen.size(), 2u);
    for (const PaintProbe::Seen& seen : probe.m_seen) {
        EXPECT_EQ(seen.colour, nullptr);
        EXPECT_EQ(seen.logo, nullptr);
    }
    EXPECT_EQ(*colourSlot, ownColour);
    EXPECT_EQ(*logoSlot, ownLogo);
    EXPECT_EQ(paint->findImageLayer(lwoCode("COLR"), 1), paint->m_imageLayers[0].get());
    EXPECT_EQ(paint->findImageLayer(lwoCode("COLR"), 2), paint->m_imageLayers[1].get());

    // A preview that no look was applied to has no slots and leaves the
    // paint alone.
    probe.m_seen.clear();
    // With its slots cleared, preview 0 acts as if no look was applied and must draw with the
    // object's own pictures.
    app.m_previews[0].colourSlot = app.m_previews[0].logoSlot = nullptr;
    app.m_previewCount = 1;
    app.renderKartPreviews();
    ASSERT_EQ(probe.m_seen.size(), 1u);
    EXPECT_EQ(probe.m_seen[0].colour, ownColour);
    EXPECT_EQ(probe.m_seen[0].logo, ownLogo);

    // The real kart items are restored before returning, so the application is not left pointing
    // at probeItem, a local that dies with this test.
    app.m_previews[0].kart = kartItems[0];
    app.m_previews[1].kart = kartItems[1];
}

// The device's storage of a texture, 0 when it has none.
uint32_t storageOf(Texture* texture)
{
    // The texture's device object is taken at time 0.0, and a null texture gives 0.
    IDirect3DTexture9* device = texture ? texture->getD3DTexture(0.0) : nullptr;
    return device ? static_cast<IDirect3DBaseTexture9*>(device)->storage() : 0;
}

// The textures of stage 0 of each draw.
std::set<uint32_t> drawnTextures(IDirect3DDevice9* device)
{
    std::set<uint32_t> drawn;
    // Each recorded draw call is searched for " texture0 ", a 10-character token, so the number
    // starting at at + 10 is stage 0's storage. std::stoul stops at the first non-digit.
    for (const std::string& call : recordedCalls(device, "draw ")) {
        const size_t at = call.find(" texture0 ");
        if (at != std::string::npos)
            drawn.insert(uint32_t(std::stoul(call.substr(at + 10))));
    }
    return drawn;
}

TEST_F(KartPreview, TheDeviceDrawsEachPreviewsPaintWithItsColour)
{
    Application& app = *m_app;
    SceneManager& scenes = *app.m_previewScenes;
    Surface* paint = scenes.findSurface(std::string(kKartObject) + "@kart logo");
    ASSERT_NE(paint, nullptr);
    // The paint's own colour storage must not show up in any draw once a look is applied.
    const uint32_t own = storageOf(paint->m_imageLayers[0]->m_image);
    const uint32_t red = storageOf(scenes.findTexture("D:\\Zoprax9\\textures_cars\\kart_rot_0001.bmp", 0));
    const uint32_t yellow = storageOf(scenes.findTexture("D:\\Zoprax9\\textures_cars\\kart_gelb_0001.bmp", 0));
    ASSERT_NE(own, 0u);
    ASSERT_NE(red, 0u);
    ASSERT_NE(yellow, 0u);
    app.attachMenuKarts();
    ASSERT_TRUE(app.applyKartLook("brisk", 2, 0, 0, 3, 5, 0, 0));
    ASSERT_TRUE(app.applyKartLook("tomo", 0, 0, 0, 6, 1, 0, 1));
    const float rects[2][4] = {{0, 0, 32, 32}, {32, 0, 64, 32}};
    std::copy(&rects[0][0], &rects[0][0] + 8, &app.m_previewRects[0][0]);
    IDirect3DDevice9* device = app.m_renderer->m_device;

    app.m_previewCount = 1;
    // Recorded calls are cleared so that only this render's draws are counted.
    recordingBackend(device).clearCalls();
    app.renderKartPreviews();
    std::set<uint32_t> drawn = drawnTextures(device);
    EXPECT_TRUE(drawn.count(red)) << "the first preview's body in red";
    EXPECT_FALSE(drawn.count(yellow));
    EXPECT_FALSE(drawn.count(own)) << "nothing painted keeps the object's own colour";

    app.m_previewCount = 2;
    recordingBackend(device).clearCalls();
    app.renderKartPreviews();
    drawn = drawnTextures(device);
    EXPECT_TRUE(drawn.count(red));
    EXPECT_TRUE(drawn.count(yellow));
    EXPECT_FALSE(drawn.count(own));
}

// Every frame a menu screen turns a kart in holds the kart whole, driver and
// biggest parts included, at every turn and on displays of 4:3, 5:4 and 16:9,
// above the strip at the frame's foot where the driver's name is written.
TEST_F(KartPreview, EveryFrameHoldsItsKartWholeAboveItsCaption)
{
    Application& app = *m_app;
    Camera* camera = app.m_previewScene->m_currentCamera;
    ASSERT_NE(camera, nullptr);
    Matrix4 toCamera;
    // The inverse of the camera's world matrix maps world points into camera space for projecting.
    Matrix4::inverseAffine(toCamera, camera->getMatrix(0.0));
    // The caption's strip: the foot of a captioned image (its look's text
    // area starts at 78 % of its height).
    constexpr float kCaptionTop = 0.78f;
    const struct {
        const char* layout;
        const char* image;
    } frames[] = {{"Profile.layout", "ImgCharacter"}, {"SingleRace.layout", "ImgKart"},
                  {"LastManStanding.layout", "ImgKart"}, {"TwoPlayers.layout", "ImgKart1"},
                  {"TwoPlayers.layout", "ImgKart2"}, {"Shop.layout", "ImgKart"}, {"Lobby.layout", "ImgKart"}};
    // 1024x768 and 800x600 are 4:3, 1280x1024 is 5:4, and 1920x1080 is 16:9.
    const int displays[][2] = {{1024, 768}, {800, 600}, {1280, 1024}, {1920, 1080}};
    const std::vector<KartInfo>& karts = app.m_config.karts();
    for (const auto& frame : frames) {
        CEGUI::Window* root = gui::loadLayout(frame.layout);
        ASSERT_NE(root, nullptr) << frame.layout;
        // The frame's place as fractions of the screen and pixels.
        const CEGUI::USize size = root->getChild(frame.image)->getSize();
        for (const auto& display : displays) {
            // The frame's pixels follow CEGUI's unified dimension: scale times display plus
            // offset, floored. Scale 0.4 on 1024 with offset 0 gives 409.
            const float width = std::floor(size.d_width.d_scale * float(display[0]) + size.d_width.d_offset);
            const float height = std::floor(size.d_height.d_scale * float(display[1]) + size.d_height.d_offset);
            // The viewport takes the frame's size and aspect, and the lens is updated so the
            // projection matches that frame.
            app.m_renderer->setViewportRect(0, 0, int32_t(width), int32_t(height), width / height);
            camera->updateLens(0.0);
            const Matrix4& projection = camera->m_projection;
            // The picture's edges and the caption's top, as the projection
            // measures them: -1 to 1 across, 1 at the top.
            const float captionTop = 1.0f - 2.0f * kCaptionTop;
            // Extents start at 0 and only widen over every kart and turn, so one check per frame
            // and display covers all seven karts.
            float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
            for (const KartInfo& kart : karts) {
                // Preview 0 gets level 5 of spoiler, tires, sideskirts and engine for each kart.
                ASSERT_TRUE(app.applyKartLook(kart.name, 5, 5, 5, 1, 0, 5, 0));
                MeshObject* chassis = app.m_previews[0].chassis;
                // 24 steps of 2π/24, 15 degrees each, make one full turn.
                for (int step = 0; step < 24; ++step) {
                    // The heading's envelope is cleared before the heading value is written
                    // directly.
                    chassis->m_motion[RotationH].m_envelope.reset();
                    chassis->m_motion[RotationH].m_value = float(step) * 6.2831853f / 24.0f;
                    SceneObject::invalidateTree(chassis);
                    // This is a breadth-first walk that appends children to the vector being
                    // walked. It uses an index because the insert would invalidate iterators.
                    std::vector<SceneObject*> parts{chassis};
                    for (size_t k = 0; k < parts.size(); ++k) {
                        auto* part = static_cast<MeshObject*>(parts[k]);
                        parts.insert(parts.end(), part->m_children.begin(), part->m_children.end());
                        // The body and the spoiler are drawn by the preview itself.
                        const bool drawn = !part->m_hidden || part == app.m_previews[0].kart ||
                                           part == app.m_previews[0].spoiler;
                        BoundingBox* mesh = part->firstLodMesh();
                        if (!drawn || !mesh || !mesh->points())
                            continue;
                        const Matrix4 world = part->getMatrix(0.0, true);
                        for (const Vector3& corner : mesh->m_corners) {
                            const Vector3 q = SceneMath::transformPoint(SceneMath::transformPoint(corner, world), toCamera);
                            // Every corner must lie in front of the camera before x and y are
                            // divided by its depth.
                            ASSERT_GT(q.z, 0.0f);
                            // x adds the projection's (2,0) entry times depth, so a projection
                            // shifted sideways is measured as drawn.
                            const float x = (q.x * projection.at(0, 0) + q.z * projection.at(2, 0)) / q.z;
                            const float y = q.y * projection.at(1, 1) / q.z;
                            left = std::min(left, x);
                            right = std::max(right, x);
                            top = std::max(top, y);
                            bottom = std::min(bottom, y);
                        }
                    }
                }
            }
            SCOPED_TRACE(std::string(frame.layout) + " " + frame.image + " on " + std::to_string(display[0]) + "x" +
                         std::to_string(display[1]));
            EXPECT_GE(left, -1.0f);
            EXPECT_LE(right, 1.0f);
            EXPECT_LE(top, 1.0f);
            EXPECT_GE(bottom, captionTop);
        }
        // The layout's root is destroyed before the next layout is loaded.
        CEGUI::WindowManager::getSingleton().destroyWindow(root);
    }
}

} // namespace
