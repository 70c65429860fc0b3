// The files the race, its HUD, its debug console and its effects name, read
// from our packed data set (build/bin/data.sar) as the game mounts it: each
// is there and is what its reader takes, and nothing they name inside is
// missing.
#include "KartSceneRig.h"

#include "engine/core/image/ImageFile.h"
#include "engine/lightwave/LwMesh.h"
#include "engine/lightwave/LwoFile.h"
#include "engine/lightwave/Surface.h"
#include "engine/scene/MeshObject.h"
#include "game/app/Hud.h"
#include "game/race/EffectManager.h"
#include "game/race/ExtraEffect.h"
#include "game/race/Kart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kMenu = "D:\\Zoprax9\\menu\\";

std::string missingNames(const ArchiveFile& archive)
{
    std::string out;
    for (const std::string& name : archive.missing().names())
        out += " " + name;
    return out;
}

// Brightness 0..255 of a pixel.
int brightness(uint32_t pixel)
{
    return int(((pixel >> 16 & 0xFF) + (pixel >> 8 & 0xFF) + (pixel & 0xFF)) / 3);
}

std::string readText(Stream& files, const std::string& name)
{
    std::unique_ptr<Stream> file = files.clone();
    if (!file->openRead(name.c_str()))
        return {};
    std::string text(file->length, '\0');
    if (file->length && file->read(text.data(), file->length) != file->length)
        text.clear();
    return text;
}

class RaceData : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(rig.open()) << rig.error(); }
    void TearDown() override
    {
        EXPECT_EQ(rig.archive.missing().count(), 0u) << "asked for and missing:" << missingNames(rig.archive);
    }

    KartSceneRig rig;
};

} // namespace

TEST_F(RaceData, EveryPowerUpObjectIsAModelOfAKartsSize)
{
    int32_t count = 0;
    const ExtraKindInfo* kinds = extraKinds(count);
    ASSERT_EQ(count, 7);
    for (int32_t i = 0; i < count; ++i) {
        const ExtraKindInfo& kind = kinds[i];
        SCOPED_TRACE(kind.model);
        MeshObject* model = rig.scene->loadObjectLayer(&rig.archive, kind.model, 0, rig.scene->m_root);
        ASSERT_NE(model, nullptr);
        auto* mesh = dynamic_cast<LwMesh*>(model->firstLodMesh());
        ASSERT_NE(mesh, nullptr);
        mesh->computeBounds();
        // As the race shows it: a snowball of a hand's breadth is lost on
        // the road, an oil slick wider than the road is no obstacle.
        const Vector3 size = (mesh->m_corners[7] - mesh->m_corners[0]) * kind.modelScale;
        const float largest = std::max({size.x, size.y, size.z});
        EXPECT_GE(largest, 0.4f);
        EXPECT_LE(largest, 3.0f);
    }
}

TEST_F(RaceData, EveryParticlePictureIsASoftPuffOfItsOwnColour)
{
    int32_t count = 0;
    const EffectManager::RaceLook* looks = EffectManager::raceLooks(count);
    ASSERT_EQ(count, 9);
    for (int32_t i = 0; i < count; ++i) {
        const EffectManager::RaceLook& look = looks[i];
        SCOPED_TRACE(look.texture);
        std::unique_ptr<ImageFile> picture = loadImage(rig.archive, look.texture, 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_GE(picture->width, 64);
        // Not the white square a missing picture draws.
        int darkest = 255;
        for (int32_t y = 0; y < picture->height; ++y)
            for (int32_t x = 0; x < picture->width; ++x)
                darkest = std::min(darkest, brightness(picture->pixel(x, y)));
        EXPECT_LT(darkest, 235);
        if (!look.alphaTexture)
            continue;
        std::unique_ptr<ImageFile> alpha = loadImage(rig.archive, look.alphaTexture, 0);
        ASSERT_NE(alpha, nullptr) << look.alphaTexture;
        EXPECT_EQ(alpha->width, picture->width);
        EXPECT_EQ(alpha->height, picture->height);
        // White is clear: clear all round the edge, so that no quad shows
        // its border; solid in places; and fading between the two.
        int edge = 0, solid = 0, between = 0;
        for (int32_t y = 0; y < alpha->height; ++y)
            for (int32_t x = 0; x < alpha->width; ++x) {
                const int clear = brightness(alpha->pixel(x, y));
                const bool border = x == 0 || y == 0 || x == alpha->width - 1 || y == alpha->height - 1;
                edge += border && clear < 250 ? 1 : 0;
                solid += clear < 80 ? 1 : 0;
                between += clear >= 80 && clear < 250 ? 1 : 0;
            }
        EXPECT_EQ(edge, 0);
        EXPECT_GT(solid, alpha->width * alpha->height / 40);
        EXPECT_GT(between, alpha->width * alpha->height / 20);
    }
}

TEST_F(RaceData, EveryLevelHasTheCollisionMeshesTheConsoleShows)
{
    const struct {
        const char* file;
        const char* surface;
    } meshes[] = {{"colmesh.lwo", "colmesh"},
                  {"colreset.lwo", "colreset"},
                  {"colmesh_floor_fahrbahn.lwo", "colmesh floor fahrbahn"}};
    ASSERT_FALSE(rig.config.levels().empty());
    for (const LevelInfo& level : rig.config.levels())
        for (const auto& m : meshes) {
            SCOPED_TRACE(level.name + ": " + m.file);
            MeshObject* object = rig.scene->loadObjectLayer(&rig.archive, (level.objectPath + m.file).c_str(), 0,
                                                            rig.scene->m_root);
            ASSERT_NE(object, nullptr);
            const auto* mesh = dynamic_cast<const LwMesh*>(object->firstLodMesh());
            ASSERT_NE(mesh, nullptr);
            ASSERT_NE(mesh->file(), nullptr);
            const std::string wanted = mesh->file()->m_name + "@" + m.surface;
            const auto& surfaces = mesh->file()->m_tagSurfaces;
            const auto found = std::find_if(surfaces.begin(), surfaces.end(),
                                            [&](const Surface* s) { return s && s->m_name == wanted; });
            ASSERT_NE(found, surfaces.end());
            // Unseen until the console shows it.
            EXPECT_EQ((*found)->m_transparency.m_value, 1.0f);
        }
}

TEST_F(RaceData, ACircuitDrawsLessGroundThanItsKartsDriveOn)
{
    // The drawn floor leaves out the ground under the road, its kerbs and
    // verges; the collider the karts drive on keeps all of it. An arena has
    // no road over its ground.
    auto triangles = [&](const std::string& name) {
        LwoFile* file = rig.scene->findOrLoadLwo(&rig.archive, name);
        size_t count = 0;
        if (file)
            for (const auto& layer : file->m_layers)
                if (layer)
                    for (const LwPolygon& polygon : layer->m_polygons)
                        count += polygon.points.size() >= 3 ? polygon.points.size() - 2 : 0;
        return count;
    };
    // A narrow road over a coarse grid covers no ground cell whole: the
    // circuits together leave some out.
    const std::vector<std::string>& arenas = rig.config.lastManStandingTracks();
    ASSERT_FALSE(rig.config.levels().empty());
    size_t circuitsDrawn = 0, circuitsDriven = 0;
    for (const LevelInfo& level : rig.config.levels()) {
        SCOPED_TRACE(level.name);
        const size_t drawn = triangles(level.objectPath + level.name + "_floor.lwo");
        const size_t driven = triangles(level.objectPath + "colmesh_floor_fahrbahn.lwo");
        ASSERT_GT(drawn, 0u);
        if (std::find(arenas.begin(), arenas.end(), level.name) != arenas.end()) {
            EXPECT_EQ(drawn, driven);
        } else {
            EXPECT_LE(drawn, driven);
            circuitsDrawn += drawn;
            circuitsDriven += driven;
        }
    }
    EXPECT_LT(circuitsDrawn, circuitsDriven);
}

TEST_F(RaceData, TheHudAndTheConsoleFindTheirFiles)
{
    for (const char* file : {"HUD.layout", "HUD2.layout", "DebugConsole.layout", "Countdown.imageset",
                             "Powerups.imageset", "Icons.imageset", "UTurn.png"})
        EXPECT_TRUE(rig.archive.exists((kMenu + file).c_str())) << file;
    // Every kind a kart can hold shows its own picture, none the empty
    // slot.
    const std::string powerups = readText(rig.archive, kMenu + "Powerups.imageset");
    ASSERT_FALSE(powerups.empty());
    for (int32_t kind = Kart::PowerupBoost; kind <= Kart::PowerupHole; ++kind) {
        if (kind >= Kart::PowerupHealth && kind <= Kart::PowerupHammer)
            continue; // used at once, never held
        const std::string image = Hud::powerupImage(kind);
        const std::string prefix = "Powerups/";
        ASSERT_EQ(image.rfind(prefix, 0), 0u) << "kind " << kind << ": " << image;
        EXPECT_NE(powerups.find("\"" + image.substr(prefix.size()) + "\""), std::string::npos) << image;
    }
}

TEST_F(RaceData, EveryPowerUpKindIsInTheGame)
{
    // The item boxes give 0-5, the health, quad-damage and hammer pickups
    // work as 6-8, the frog's first jump leaves its second and third: the
    // karts' specials must bring the rest, each kart its own.
    std::set<int32_t> kinds = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13};
    std::set<int32_t> specials;
    for (const KartInfo& kart : rig.config.karts()) {
        EXPECT_TRUE(specials.insert(kart.special).second) << kart.name << " shares its special";
        EXPECT_FALSE(kinds.count(kart.special)) << kart.name << ": an item box gives " << kart.special << " anyway";
        kinds.insert(kart.special);
    }
    EXPECT_EQ(kinds.size(), size_t(Kart::PowerupHole + 1));
    EXPECT_EQ(*kinds.begin(), 0);
    EXPECT_EQ(*kinds.rbegin(), int32_t(Kart::PowerupHole));
}

TEST_F(RaceData, EveryKartsPartsAreThere)
{
    ASSERT_FALSE(rig.config.karts().empty());
    for (const KartInfo& kart : rig.config.karts()) {
        SCOPED_TRACE(kart.name);
        for (const std::string* file :
             {&kart.kartFile, &kart.characterFile, &kart.menuscene, &kart.kartObject, &kart.characterObject})
            EXPECT_TRUE(rig.archive.exists(file->c_str())) << *file;
        // What the scenes name in turn: objects, pictures, the kart's
        // shadow, smoke and effects.
        EXPECT_TRUE(rig.load(kart.kartFile)) << kart.kartFile;
        EXPECT_TRUE(rig.load(kart.characterFile)) << kart.characterFile;
        rig.newScene();
    }
}
