// Every kart of a race of our packed data set in its own paint and logo: the
// seven karts in seven colours with seven logos and parts that carry the
// paint (side pods, an engine cover, painted rims, a spoiler) share one paint
// surface, yet each of those parts is drawn with its own kart's colour
// picture. One race frame on the recording device, in one view and in two:
// the draws with each kart's colour picture are exactly the kart's painted
// parts, once a view.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/texture/Texture.h"
#include "engine/lightwave/LwMesh.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/ConfigRecords.h"
#include "game/race/Kart.h"
#include "platform/d3d9/Direct3DTexture9.h"
#include "platform/d3d9/RecordingBackend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The look: spoiler, tyres, side pods, engine; colour and logo per kart.
constexpr int32_t kSpoiler = 2, kTyres = 3, kSkirts = 3, kEngine = 2;
const int32_t kTyreLayers[4] = {38, 39, 40, 41};
const int32_t kEngineLayers[3] = {47, 51, 54};
const char* const kPaints[7] = {"blau", "gelb", "gruen", "orange", "pink", "rot", "schwarz"};

// The layers of the look that are in the paint, the body's among them.
int32_t paintedParts(Race& race, const Kart& kart, const std::string& object)
{
    Surface* paint = race.m_scene->m_manager->findSurface(object + "@kart logo");
    EXPECT_NE(paint, nullptr);
    std::vector<int32_t> shown = {0, 24 + kSkirts, 55 + kSpoiler};
    shown.insert(shown.end(), std::begin(kTyreLayers), std::end(kTyreLayers));
    shown.insert(shown.end(), std::begin(kEngineLayers), std::end(kEngineLayers));
    int32_t painted = 0;
    for (int32_t layer : shown) {
        const auto* part = static_cast<const MeshObject*>(kart.m_layer[layer]);
        const auto* mesh = part ? dynamic_cast<const LwMesh*>(part->firstLodMesh()) : nullptr;
        EXPECT_NE(mesh, nullptr) << "layer " << layer;
        bool inPaint = false;
        for (const LwPolygon& polygon : mesh ? mesh->m_polygons : std::vector<LwPolygon>{})
            inPaint = inPaint || mesh->surfaceAt(polygon.surface) == paint;
        painted += inPaint ? 1 : 0;
    }
    return painted;
}

class KartPaint : public ::testing::TestWithParam<int32_t> {};

TEST_P(KartPaint, EachKartsPaintedPartsAreDrawnInItsOwnPaint)
{
    const int32_t views = GetParam();
    RaceRig rig;
    ArchiveFile data;
    DiskFile disk("");
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    ASSERT_TRUE(data.mount(disk, packed.c_str())) << packed;
    ASSERT_TRUE(rig.app->m_config.loadConfig(data)) << rig.app->m_config.error();
    const std::vector<KartInfo>& karts = rig.app->m_config.karts();
    ASSERT_FALSE(karts.empty());
    RaceSetup& setup = rig.setUp(Race::kMaxKarts, 4, rig.app->m_config.levels().front().name);
    setup.mode = views == 2 ? 1 : 0;
    for (int32_t i = 0; i < Race::kMaxKarts; ++i) {
        setup.kartName[i] = karts[size_t(i) % karts.size()].name;
        const int32_t look[6] = {kSpoiler, kTyres, kSkirts, kEngine, i, i + 1};
        std::copy(std::begin(look), std::end(look), setup.upgrades[i]);
        setup.playerType[i] = i < views ? 2 + i : 4;
    }
    TestRace& race = rig.make();
    race.load(&data, setup, &rig.input);
    ASSERT_TRUE(race.loaded());
    ASSERT_EQ(race.m_viewCount, views);
    rig.frame(0.05);

    char name[64];
    std::vector<std::string> storages;
    for (int32_t i = 0; i < race.m_kartCount; ++i) {
        const Kart& kart = *race.m_karts[i];
        ASSERT_NE(kart.m_colourTexture, nullptr);
        ASSERT_NE(kart.m_logoTexture, nullptr);
        EXPECT_EQ(kart.m_colourTexture->m_name, std::string("D:\\Zoprax9\\textures_cars\\kart_") + kPaints[i] + "_0001.bmp");
        std::snprintf(name, sizeof name, "D:\\Zoprax9\\textures_cars\\kartlogo_%02d.png", i + 1);
        EXPECT_EQ(kart.m_logoTexture->m_name, name);
        auto* texture = kart.m_colourTexture->getD3DTexture(0.0);
        ASSERT_NE(texture, nullptr);
        storages.push_back(" texture0 " + std::to_string(texture->storage()));
        for (int32_t j = 0; j < i; ++j)
            EXPECT_NE(storages[size_t(j)], storages.back()) << "the paints of karts " << j << " and " << i;
    }

    // One frame's draws.
    recordingBackend(rig.renderer.device()).setLogging(true);
    const size_t before = recordedCalls(rig.renderer.device(), "draw ").size();
    rig.frame(0.05);
    const std::vector<std::string> draws = recordedCalls(rig.renderer.device(), "draw ");
    for (int32_t i = 0; i < race.m_kartCount; ++i) {
        SCOPED_TRACE("kart " + std::to_string(i));
        int32_t inPaint = 0;
        for (size_t d = before; d < draws.size(); ++d) {
            const std::string& draw = draws[d];
            const size_t at = draw.find(storages[size_t(i)]);
            inPaint += at != std::string::npos &&
                               (at + storages[size_t(i)].size() == draw.size() ||
                                draw[at + storages[size_t(i)].size()] == ' ')
                           ? 1
                           : 0;
        }
        EXPECT_EQ(inPaint, views * paintedParts(race, *race.m_karts[i], karts.front().kartObject));
    }
}

INSTANTIATE_TEST_SUITE_P(Views, KartPaint, ::testing::Values(1, 2));

} // namespace
