// The grid before the start on our packed data set, in every race kind and
// with one player or two on one machine: from the first frame the "Press
// Space to start" view shows until the countdown, every kart (the computers
// and the players alike) stands in its start box, and the place each view's
// HUD shows is the one its box gives. The boxes painted on a lined road are
// the seven the karts stand in, none beyond them.
#include "DialogRig.h"

#include "engine/lightwave/LwMesh.h"
#include "engine/lightwave/LwoFile.h"
#include "engine/lightwave/Surface.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "game/app/TextTable.h"
#include "game/race/Kart.h"
#include "game/race/SceneLookup.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Text of the first place; each place after it ten further on.
constexpr int32_t kTextFirstPlace = 7000;
// How far a kart's chassis may stand from its box's mark, across the
// ground: the box is 3.2 m long, a kart half that.
constexpr float kInBox = 0.8f;

struct GridCase {
    const char* name;
    int32_t mode;     // 0 one player, 1 two on one machine, 3 career
    int32_t gameType; // Race::Kind
    int32_t humans;   // karts driven from the keyboard, from kart 0
    int32_t karts;
    // The level's grid is straight: its painted marks are measured.
    bool marks = false;
};

// The level of a race kind: the career's for a coin race and a timed run,
// the first of its list otherwise (the first single race's grid lies on a
// straight).
std::string levelFor(const GameConfig& config, int32_t gameType)
{
    if (gameType == Race::LastManStanding)
        return config.lastManStandingTracks().front();
    if (gameType == Race::SingleRace)
        return config.singleRaceTracks().front();
    const std::vector<int32_t>& games = config.careerGames(0);
    for (size_t i = 0; i < games.size(); ++i)
        if (games[i] == gameType)
            return config.careerTracks(0)[i];
    return std::string();
}

// The set-up as the menus make it: the players at the back of the grid,
// the computers in front of them.
void setUp(RaceSetup& s, const GameConfig& config, const GridCase& c)
{
    s = RaceSetup{};
    s.mode = c.mode;
    s.gameType = c.gameType;
    s.level = levelFor(config, c.gameType);
    s.laps = c.gameType == Race::LastManStanding ? -1 : 3;
    s.careerRace = c.mode == 3 ? 1 : -1;
    const std::vector<KartInfo>& karts = config.karts();
    for (int32_t i = 0; i < c.karts; ++i) {
        s.playerType[i] = i >= c.humans ? 4 : c.humans == 1 ? 1 : 2 + i;
        s.kartName[i] = karts[size_t(i) % karts.size()].name;
        s.playerName[i] = karts[size_t(i) % karts.size()].name;
        s.startSlot[i] = c.karts - 1 - i;
    }
}

class ShippedGrid : public ::testing::TestWithParam<GridCase> {};

// Where kart i stands from its start box's mark, across the ground.
float fromBox(TestRace& race, int32_t i)
{
    MeshObject* box = lookup::instance(race.m_scene, "start", -1, race.m_setup->startSlot[i] + 1);
    if (!box)
        return 1e9f;
    const Matrix4 m = box->getMatrix(0.0);
    Vector3 at;
    race.m_karts[i]->getChassisPosition(at);
    return std::hypot(at.x - m.at(3, 0), at.z - m.at(3, 2));
}

Vector3 origin(MeshObject* object)
{
    const Matrix4 m = object->getMatrix(0.0);
    return {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
}

// How far the road's painted slot marks reach ahead of the front box and
// behind it, along the grid (from the back box to the front one); false
// when the road has none.
bool markedStretch(TestRace& race, float& first, float& last, float& length)
{
    MeshObject* front = lookup::instance(race.m_scene, "start", -1, 1);
    MeshObject* back = lookup::instance(race.m_scene, "start", -1, 7);
    if (!front || !back)
        return false;
    const Vector3 f = origin(front), b = origin(back);
    Vector3 along{f.x - b.x, 0.0f, f.z - b.z};
    length = std::hypot(along.x, along.z);
    along = {along.x / length, 0.0f, along.z / length};
    first = 1e9f;
    last = -1e9f;
    for (MeshObject* object : race.m_scene->m_objects) {
        const auto* mesh = dynamic_cast<const LwMesh*>(object->firstLodMesh());
        if (!mesh || !mesh->file())
            continue;
        const Matrix4 m = object->getMatrix(0.0);
        for (const LwPolygon& polygon : mesh->m_polygons) {
            const Surface* surface = mesh->surfaceAt(polygon.surface);
            if (!surface || surface->m_name != mesh->file()->m_name + "@gridroad")
                continue;
            for (uint32_t index : polygon.points) {
                if (index >= mesh->m_points.size())
                    continue;
                const Vector3& p = mesh->m_points[index];
                const float x = p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0);
                const float z = p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2);
                const float t = (x - f.x) * along.x + (z - f.z) * along.z;
                first = std::min(first, t);
                last = std::max(last, t);
            }
        }
    }
    return first <= last;
}

} // namespace

TEST_P(ShippedGrid, EveryKartStandsInItsBoxAndEachViewShowsItsPlace)
{
    const GridCase& c = GetParam();
    DialogRig rig(false, 320, 240, "", DialogRig::ShippedData);
    ASSERT_TRUE(rig.started());
    // The race's own drivers: the keyboard's and the computer's.
    rig.drivers = [](TestRace&, int32_t) -> KartController* { return nullptr; };
    setUp(rig.app->m_raceSetup, rig.app->m_config, c);
    ASSERT_FALSE(rig.app->m_raceSetup.level.empty());
    SCOPED_TRACE(rig.app->m_raceSetup.level);
    TestRace& race = rig.startRace();
    ASSERT_TRUE(race.loaded());
    ASSERT_EQ(race.m_kartCount, c.karts);
    const int32_t views = c.mode == 1 ? 2 : 1;
    ASSERT_EQ(race.m_viewCount, views);

    if (c.marks) {
        // The front box's line lies 1.3 m ahead of its kart, the next mark
        // of the road's pattern 3.2 m further; the back box's ticks run
        // 0.8 m back from its line, 1.3 m ahead of its kart, the next mark
        // 3.2 m behind that.
        float first = 0.0f, last = 0.0f, length = 0.0f;
        ASSERT_TRUE(markedStretch(race, first, last, length));
        EXPECT_GT(last, 1.3f);
        EXPECT_LT(last, 1.3f + 1.5f);
        EXPECT_LT(first, -length + 1.3f - 0.8f);
        EXPECT_GT(first, -length - 3.2f + 1.3f);
    }

    // The loaded race, then two seconds of the waiting grid.
    for (int32_t frame = 0; frame <= 40; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        for (int32_t i = 0; i < race.m_kartCount; ++i)
            EXPECT_LT(fromBox(race, i), kInBox) << "kart " << i << " (start slot " << race.m_setup->startSlot[i] << ")";
        if (frame > 0 && c.gameType != Race::LastManStanding)
            for (int32_t view = 0; view < views; ++view) {
                const int32_t kart = race.m_viewKart[view];
                // Slot k is the k-th box from the front: k karts stand ahead.
                const int32_t place = race.m_setup->startSlot[kart];
                EXPECT_EQ(race.m_karts[kart]->m_rank, place) << "view " << view;
                const std::string label = views == 1 ? "HUD/LblRankValue" : "HUD/LblRankValue" + std::to_string(view + 1);
                EXPECT_EQ(rig.text(label), rig.app->m_textTable->getText(kTextFirstPlace + 10 * place).c_str())
                    << "view " << view;
            }
        if (HasFailure())
            break;
        EXPECT_EQ(race.m_countdownStart, -1.0f);
        rig.frame(0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(
    RaceKinds, ShippedGrid,
    ::testing::Values(GridCase{"SingleRace", 0, Race::SingleRace, 1, 7, true},
                      GridCase{"CoinRace", 3, Race::CoinRace, 1, 7},
                      GridCase{"LastManStanding", 0, Race::LastManStanding, 1, 7},
                      GridCase{"TwoPlayers", 1, Race::SingleRace, 2, 7}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// Karts wait on the grid for as long as the players take to press Space:
// half a minute there leaves every kart where it settled, and at GO the
// computers drive off.
TEST(ShippedGridWait, KartsStandStillUntilGoAndDriveOffAtIt)
{
    DialogRig rig(false, 320, 240, "", DialogRig::ShippedData);
    ASSERT_TRUE(rig.started());
    rig.drivers = [](TestRace&, int32_t) -> KartController* { return nullptr; };
    setUp(rig.app->m_raceSetup, rig.app->m_config, GridCase{"SingleRace", 0, Race::SingleRace, 1, 7});
    TestRace& race = rig.startRace();
    ASSERT_TRUE(race.loaded());
    for (int32_t frame = 0; frame < 15; ++frame)
        rig.frame(0.1);
    Vector3 settled[Race::kMaxKarts];
    for (int32_t i = 0; i < race.m_kartCount; ++i)
        race.m_karts[i]->getChassisPosition(settled[i]);
    for (int32_t frame = 0; frame < 300; ++frame)
        rig.frame(0.1);
    auto moved = [&](int32_t i) {
        Vector3 at;
        race.m_karts[i]->getChassisPosition(at);
        return vec::distance(at, settled[i]);
    };
    for (int32_t i = 0; i < race.m_kartCount; ++i)
        EXPECT_LT(moved(i), 0.005f) << "kart " << i;
    rig.go();
    for (int32_t frame = 0; frame < 30; ++frame)
        rig.frame(0.1);
    for (int32_t i = 1; i < race.m_kartCount; ++i)
        EXPECT_GT(moved(i), 5.0f) << "computer " << i;
}
