// Races on our packed data set (build/bin/data.sar) alone, as ./run.sh
// ships it, run by the application with its GUI, HUD and console from the
// same archive: on every level seven computer drivers race while power-ups
// are used and effects shown (every kind and every effect on one level or
// another) and the console shows the level's collision meshes, and the file
// system is asked for no file the data set lacks; on the first circuit each kind of power-up object is
// thrown, moves as its kind does and hits a kart.
#include "DialogRig.h"

#include "engine/core/math/Random.h"
#include "engine/lightwave/LwMesh.h"
#include "engine/lightwave/LwoFile.h"
#include "engine/lightwave/Surface.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/ParticleEmitter.h"
#include "engine/scene/ParticleRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/core/texture/Texture.h"
#include "game/app/DebugConsole.h"
#include "game/race/EffectManager.h"
#include "game/race/ExtraEffect.h"
#include "game/race/Extras.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSeed = 3;
// A frame of the race in these tests: ten steps.
constexpr double kFrame = 0.1;
// The effect types the race makes pools for.
constexpr int32_t kEffectTypes = 9;
// Slots for the levels, one test case each; more levels fail the first.
constexpr int32_t kLevelSlots = 9;

std::string missingNames(const ArchiveFile& archive)
{
    std::string out;
    for (const std::string& name : archive.missing().names())
        out += " \"" + name + "\"";
    return out;
}

// The application on our data set alone, its race set up with seven karts
// of config.xml's on `level`.
class ShippedGame {
public:
    ShippedGame() : rig(false, 320, 240, "", DialogRig::ShippedData) {}

    // False when the application did not start.
    bool started() const { return rig.started(); }
    const GameConfig& config() const { return rig.app->m_config; }

    TestRace& race(const LevelInfo& level, bool arena)
    {
        RaceSetup& s = rig.app->m_raceSetup;
        s = RaceSetup{};
        s.gameType = arena ? Race::LastManStanding : Race::SingleRace;
        s.level = level.name;
        s.laps = arena ? -1 : 3;
        const std::vector<KartInfo>& karts = config().karts();
        for (int32_t i = 0; i < Race::kMaxKarts; ++i) {
            s.playerType[i] = 4;
            s.kartName[i] = karts[size_t(i) % karts.size()].name;
            s.playerName[i] = karts[size_t(i) % karts.size()].name;
            s.startSlot[i] = i;
        }
        return rig.startRace();
    }

    DialogRig rig;
};

// Runs a console command; the lines it printed.
std::string typed(DebugConsole& console, const std::string& line)
{
    console.run("clear");
    console.run(line);
    std::string log = console.log();
    if (log.rfind("> " + line, 0) == 0)
        log.erase(0, line.size() + 2);
    return log.find_first_not_of("\n") == std::string::npos ? std::string() : log;
}

// The transparency of a collision mesh's surface, as the console sees it;
// -1 when the race has no such mesh.
float meshTransparency(const Race& race, const LevelInfo& level, const std::string& file, const std::string& surface)
{
    MeshObject* object = race.m_scene->findObjectByName(level.objectPath + file);
    const auto* mesh = object ? dynamic_cast<const LwMesh*>(object->firstLodMesh()) : nullptr;
    if (!mesh || !mesh->file())
        return -1.0f;
    for (const Surface* s : mesh->file()->m_tagSurfaces)
        if (s && s->m_name == mesh->file()->m_name + "@" + surface)
            return s->m_transparency.m_value;
    return -1.0f;
}

class ShippedLevel : public ::testing::TestWithParam<int32_t> {};

} // namespace

TEST_P(ShippedLevel, ComputersRaceWithEveryPowerUpAndEffectAndNoFileIsMissing)
{
    engineSrand(kSeed);
    ShippedGame game;
    ASSERT_TRUE(game.started());
    const std::vector<LevelInfo>& levels = game.config().levels();
    ASSERT_FALSE(levels.empty());
    ASSERT_LE(levels.size(), size_t(kLevelSlots));
    if (size_t(GetParam()) >= levels.size())
        GTEST_SKIP() << "no level " << GetParam();
    const LevelInfo level = levels[size_t(GetParam())];
    SCOPED_TRACE(level.name);
    bool arena = false;
    for (const std::string& name : game.config().lastManStandingTracks())
        arena = arena || name == level.name;

    TestRace& race = game.race(level, arena);
    ASSERT_TRUE(race.loaded());
    ASSERT_EQ(race.m_kartCount, Race::kMaxKarts);
    game.rig.go();
    ASSERT_TRUE(race.m_started);

    // The console shows and hides each collision mesh of the level.
    const struct {
        const char* command;
        const char* file;
        const char* surface;
    } meshes[] = {{"colfloor", "colmesh_floor_fahrbahn.lwo", "colmesh floor fahrbahn"},
                  {"colwall", "colmesh.lwo", "colmesh"},
                  {"colreset", "colreset.lwo", "colreset"}};
    for (const auto& m : meshes) {
        EXPECT_EQ(meshTransparency(race, level, m.file, m.surface), 1.0f) << m.file;
        EXPECT_EQ(typed(*race.m_console, m.command), "") << m.command;
        EXPECT_EQ(meshTransparency(race, level, m.file, m.surface), 0.5f) << m.command;
        typed(*race.m_console, m.command);
        EXPECT_EQ(meshTransparency(race, level, m.file, m.surface), 1.0f) << m.command;
    }

    // The power-up kinds and the effect types shared out over the levels:
    // level i uses the kinds and shows the effects whose number leaves i
    // over when divided by the number of levels, each kind used by its own
    // kart (the frog's second and third jumps by karts that have not
    // jumped), so that every one is in a race on our data.
    const int32_t levelCount = int32_t(levels.size());
    ASSERT_GE(levelCount * Race::kMaxKarts, Kart::PowerupHole + 1);
    int32_t kartIndex = 0;
    for (int32_t kind = GetParam(); kind <= Kart::PowerupHole; kind += levelCount) {
        Kart& kart = *race.m_karts[kartIndex++ % race.m_kartCount];
        kart.m_powerup = kind;
        kart.usePowerup();
        // Used: the kart holds nothing, or the frog's next jump.
        const int32_t after = kind == Kart::PowerupFrog ? Kart::PowerupFrog2
                              : kind == Kart::PowerupFrog2 ? Kart::PowerupFrog3
                                                           : -1;
        EXPECT_EQ(kart.m_powerup, after) << "kind " << kind;
    }
    std::vector<std::pair<int32_t, ParticleFxInstance*>> shown;
    for (int32_t type = GetParam(); type < kEffectTypes; type += levelCount) {
        Kart& kart = *race.m_karts[type % race.m_kartCount];
        ParticleFxInstance* fx = race.m_effects->spawn(type, kart.m_position, {0.0f, 1.0f, 0.0f}, 2.0f, 1);
        ASSERT_NE(fx, nullptr) << "effect " << type;
        shown.push_back({type, fx});
    }
    for (int32_t f = 0; f < 10; ++f)
        game.rig.frame(kFrame);
    for (const auto& [type, fx] : shown) {
        // Textured puffs in the air: a picture, and its alpha picture for
        // all but the cloud.
        EXPECT_GT(fx->emitter->liveCount(), 0) << "effect " << type;
        ASSERT_NE(fx->renderer->m_texture, nullptr) << "effect " << type;
        EXPECT_GT(fx->renderer->m_texture->m_width, 0) << "effect " << type;
        if (type != 8) {
            ASSERT_NE(fx->renderer->m_alphaTexture, nullptr) << "effect " << type;
            EXPECT_GT(fx->renderer->m_alphaTexture->m_width, 0) << "effect " << type;
        }
    }
    // The computers drive on among what was thrown.
    for (int32_t f = 0; f < 10; ++f)
        game.rig.frame(kFrame);

    EXPECT_EQ(game.rig.files.missing().count(), 0u) << "asked for and missing:" << missingNames(game.rig.files);
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevel, ::testing::Range(0, kLevelSlots));

namespace {

// Each object kind: the power-up that throws it, where its target stands
// (ahead of the thrower for the flying kinds, on the object for the
// others), how it moves, and the timer its hit starts.
struct ObjectCase {
    int32_t kind;
    int32_t powerup;
    float targetAhead; // metres ahead of the thrower; 0: on the object
    enum Motion { Flies, Turns, Spins, Lies } motion;
    int32_t Kart::*hitTimer;
};

const ObjectCase kObjectCases[] = {
    {ExtraOil, Kart::PowerupOil, 0.0f, ObjectCase::Lies, &Kart::m_oilHitSteps},
    {ExtraRocket, Kart::PowerupRocket, 9.0f, ObjectCase::Flies, &Kart::m_rocketHitSteps},
    {ExtraDecoy, Kart::PowerupDecoy, 0.0f, ObjectCase::Turns, &Kart::m_decoyHitSteps},
    {ExtraSnowball, Kart::PowerupSnowball, 7.0f, ObjectCase::Flies, &Kart::m_snowballHitSteps},
    {ExtraBanana, Kart::PowerupBananas, 0.0f, ObjectCase::Spins, &Kart::m_bananaHitSteps},
    {ExtraPumpkin, Kart::PowerupPumpkin, 7.0f, ObjectCase::Flies, &Kart::m_pumpkinHitSteps},
    {ExtraHole, Kart::PowerupHole, 0.0f, ObjectCase::Lies, &Kart::m_holeSteps},
};

float headingOf(const Vector3& forward)
{
    return std::atan2(forward.x, forward.z);
}

} // namespace

TEST(ShippedObjects, EveryKindIsThrownMovesAndHitsAKart)
{
    engineSrand(kSeed);
    ShippedGame game;
    ASSERT_TRUE(game.started());
    // Karts that stand where they are put.
    game.rig.drivers = [](TestRace&, int32_t) -> KartController* { return new ComputerScript(nullptr); };
    ASSERT_FALSE(game.config().singleRaceTracks().empty());
    const LevelInfo* level = game.config().findLevel(game.config().singleRaceTracks().front());
    ASSERT_NE(level, nullptr);
    TestRace& race = game.race(*level, false);
    ASSERT_TRUE(race.loaded());
    game.rig.go();
    ASSERT_TRUE(race.m_started);
    Kart& thrower = *race.m_karts[0];
    Kart& target = *race.m_karts[1];
    Extras& extras = *race.m_extras;
    // The target waits beside the grid.
    const Vector3 home{thrower.m_root->m_motion[PositionX].m_value, thrower.m_root->m_motion[PositionY].m_value,
                       thrower.m_root->m_motion[PositionZ].m_value};
    const Vector3 forward = vec::unit({thrower.m_forward.x, 0.0f, thrower.m_forward.z});
    const Vector3 aside{forward.z * 6.0f, 0.0f, -forward.x * 6.0f};
    const Vector3 turned{0.0f, headingOf(forward), 0.0f};

    for (const ObjectCase& c : kObjectCases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        target.resetEffects(true);
        target.setEnergy(100);
        target.setTransform(home + aside, turned);
        thrower.setTransform(home, turned);
        game.rig.frame(kFrame);

        // Thrown: a new object of its kind with its model and its body.
        const size_t before = extras.effects().size();
        thrower.m_powerup = c.powerup;
        thrower.usePowerup();
        ASSERT_GT(extras.effects().size(), before);
        ExtraEffect* object = extras.effects().back();
        ASSERT_EQ(object->kind, c.kind);
        ASSERT_NE(object->model, nullptr);
        ASSERT_NE(object->body, nullptr);
        const Vector3 thrownAt = object->position;
        const float yaw = object->yaw, roll = object->roll, pitch = object->pitch;

        // Moves as its kind does, and is drawn.
        game.rig.frame(0.05);
        ASSERT_EQ(extras.effects().back(), object) << "gone before it was hit";
        const float travelled = vec::distance(object->position, thrownAt);
        switch (c.motion) {
        case ObjectCase::Flies:
            EXPECT_GT(travelled, 0.5f);
            EXPECT_GT(vec::dot(object->position - thrownAt, forward), 0.0f) << "it flies the way the kart looks";
            EXPECT_TRUE(roll != object->roll || pitch != object->pitch || yaw != object->yaw) << "it turns in flight";
            break;
        case ObjectCase::Turns:
        case ObjectCase::Spins:
            EXPECT_NE(object->yaw, yaw);
            EXPECT_LT(vec::distance({object->position.x, 0.0f, object->position.z}, {thrownAt.x, 0.0f, thrownAt.z}),
                      0.1f);
            break;
        case ObjectCase::Lies:
            EXPECT_LT(travelled, 0.01f);
            break;
        }

        // Hits the kart that meets it, once, and is gone (a hole stays a
        // while). The thrower makes room for a kart on what it dropped.
        if (c.targetAhead == 0.0f)
            thrower.setTransform(home - aside, turned);
        const Vector3 at = c.targetAhead > 0.0f ? home + forward * c.targetAhead
                                                : Vector3{object->position.x, home.y, object->position.z};
        target.setTransform(at, turned);
        bool hit = false;
        for (int32_t f = 0; f < 20 && !hit; ++f) {
            game.rig.frame(0.05);
            hit = target.*c.hitTimer != 0;
        }
        EXPECT_TRUE(hit) << "the object did not hit the kart";
        EXPECT_LT(target.energy(), 100);
        // A hit object ends in the step after its hit.
        game.rig.frame(0.01);
        bool stays = false;
        for (const ExtraEffect* e : extras.effects())
            stays = stays || e == object;
        if (c.kind == ExtraHole) {
            ASSERT_TRUE(stays);
            EXPECT_LE(object->lifetime, 300);
        } else {
            EXPECT_FALSE(stays);
        }
        // Clear the track for the next kind.
        for (ExtraEffect* e : extras.effects())
            e->removeNow = 1;
        game.rig.frame(0.01);
        EXPECT_TRUE(extras.effects().empty());
    }
    EXPECT_EQ(game.rig.files.missing().count(), 0u) << "asked for and missing:" << missingNames(game.rig.files);
}
