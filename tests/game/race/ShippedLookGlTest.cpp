// Our packed data set alone (build/bin/data.sar) drawn on GL from the chase
// camera, as a player sees the race: each power-up object thrown or dropped,
// the dust the wheels throw on grass, sand and snow, and the exhaust's
// smoke. Each picture is drawn twice at the same moment, with what it shows
// and without it, so that what it adds is told apart from the level behind
// it; the pictures are written to the build folder's shots/ to be looked at.
#include "DialogRig.h"

#include "engine/core/math/Random.h"
#include "engine/scene/ParticleEmitter.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "game/race/EffectManager.h"
#include "game/race/ExtraEffect.h"
#include "game/race/Extras.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"
#include "support/DeviceReadBack.h"
#include "support/GlRequirement.h"
#include "tools/lib/PngWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 800, kHeight = 600;

void writeShot(const std::vector<D3DCOLOR>& pixels, const std::string& name)
{
    std::vector<uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (D3DCOLOR p : pixels)
        rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
    const std::filesystem::path folder = std::filesystem::path(std::getenv("VORLUND_BINARY_DIR")) / "shots";
    std::filesystem::create_directories(folder);
    const std::vector<uint8_t> png = writePng(kWidth, kHeight, rgba);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                         std::streamsize(png.size()));
}

float luminance(D3DCOLOR p)
{
    return 0.3f * float((p >> 16) & 0xFF) + 0.59f * float((p >> 8) & 0xFF) + 0.11f * float(p & 0xFF);
}

// What a picture adds to the same moment without it: the pixels it
// changed, and how much their brightness varies (a flat quad varies not).
struct Difference {
    int changed = 0;
    double spread = 0.0;
};

Difference compare(const std::vector<D3DCOLOR>& with, const std::vector<D3DCOLOR>& without)
{
    Difference d;
    double sum = 0.0, sumSquares = 0.0;
    for (size_t i = 0; i < with.size() && i < without.size(); ++i) {
        if (std::abs(luminance(with[i]) - luminance(without[i])) < 6.0f)
            continue;
        ++d.changed;
        const double l = luminance(with[i]);
        sum += l;
        sumSquares += l * l;
    }
    if (d.changed > 0) {
        const double mean = sum / d.changed;
        d.spread = std::sqrt(std::max(0.0, sumSquares / d.changed - mean * mean));
    }
    return d;
}

// The application on our data set alone with GL, its karts standing still
// unless the test drives them.
class ShippedLook : public ::testing::Test {
protected:
    void SetUp() override { engineSrand(5); }

    bool start(const std::string& levelName, int32_t views = 1)
    {
        rig = std::make_unique<DialogRig>(true, kWidth, kHeight, "", DialogRig::ShippedData);
        if (!rig->started())
            return false;
        rig->drivers = [this](TestRace&, int32_t player) -> KartController* {
            return new ComputerScript([this, player](ScriptedController& c) {
                if (player == 0 && drive)
                    drive(c);
            });
        };
        const GameConfig& config = rig->app->m_config;
        RaceSetup& s = rig->app->m_raceSetup;
        s = RaceSetup{};
        s.gameType = Race::SingleRace;
        s.level = levelName;
        s.laps = 3;
        // Two players on one machine: the screen split in two views.
        s.mode = views == 2 ? 1 : 0;
        for (int32_t i = 0; i < Race::kMaxKarts; ++i) {
            s.playerType[i] = 4;
            s.kartName[i] = config.karts()[size_t(i) % config.karts().size()].name;
            s.playerName[i] = s.kartName[i];
            s.startSlot[i] = i;
        }
        race = &rig->startRace();
        if (!race->loaded())
            return false;
        rig->go();
        // Until the start's message has gone.
        for (int32_t f = 0; f < 30; ++f)
            rig->frame(0.1);
        return race->m_started != 0;
    }

    // The frame as drawn now, and as drawn at the same moment with `hide`
    // done (and undone by `show` afterwards).
    Difference shoot(const std::string& name, const std::function<void()>& hide, const std::function<void()>& show)
    {
        rig->frame(0.0);
        const std::vector<D3DCOLOR> with = readBackBuffer(rig->renderer.device(), RECT{0, 0, kWidth, kHeight});
        hide();
        rig->frame(0.0);
        const std::vector<D3DCOLOR> without = readBackBuffer(rig->renderer.device(), RECT{0, 0, kWidth, kHeight});
        show();
        EXPECT_EQ(with.size(), size_t(kWidth * kHeight));
        writeShot(with, name);
        return compare(with, without);
    }

    std::unique_ptr<DialogRig> rig;
    TestRace* race = nullptr;
    std::function<void(ScriptedController&)> drive;
};

struct ObjectShot {
    int32_t kind;
    int32_t powerup;
    const char* name;
    // Shot this long after it was thrown.
    double after;
};

} // namespace

TEST_F(ShippedLook, TheExhaustSmokesAndEveryPowerUpObjectShows)
{
    const std::string level = "harbour";
    const bool started = start(level);
    REQUIRE_GL(rig && rig->started(), "the GL device or the application did not start");
    ASSERT_TRUE(started);
    Kart& own = *race->m_karts[0];
    Kart& other = *race->m_karts[1];
    Extras& extras = *race->m_extras;
    const Vector3 home{own.m_root->m_motion[PositionX].m_value, own.m_root->m_motion[PositionY].m_value,
                       own.m_root->m_motion[PositionZ].m_value};
    const Vector3 forward = vec::unit({own.m_forward.x, 0.0f, own.m_forward.z});
    const Vector3 side{forward.z, 0.0f, -forward.x};
    const Vector3 turned{0.0f, std::atan2(forward.x, forward.z), 0.0f};
    // The thrower stands across the road ahead of the camera's kart, to the
    // right, facing left: what it throws crosses the view.
    const Vector3 across{0.0f, std::atan2(-side.x, -side.z), 0.0f};
    const ObjectShot shots[] = {
        {ExtraRocket, Kart::PowerupRocket, "rocket", 0.04},
        {ExtraSnowball, Kart::PowerupSnowball, "snowball", 0.08},
        {ExtraPumpkin, Kart::PowerupPumpkin, "pumpkin", 0.1},
        {ExtraOil, Kart::PowerupOil, "oil", 0.3},
        {ExtraDecoy, Kart::PowerupDecoy, "decoy", 0.3},
        {ExtraBanana, Kart::PowerupBananas, "bananas", 0.3},
        {ExtraHole, Kart::PowerupHole, "hole", 0.3},
    };

    // The exhaust's smoke behind the kart the camera follows.
    const Difference smoke = shoot(
        "exhaust-smoke.png",
        [&] {
            for (SceneObject* puff : own.m_smoke)
                if (puff)
                    puff->m_hidden = 1;
        },
        [&] {
            for (SceneObject* puff : own.m_smoke)
                if (puff)
                    puff->m_hidden = 0;
        });
    EXPECT_GT(smoke.changed, kWidth * kHeight / 4000) << "the smoke hardly shows";
    EXPECT_GT(smoke.spread, 4.0) << "the smoke shows as flat quads";

    for (const ObjectShot& shot : shots) {
        SCOPED_TRACE(shot.name);
        own.setTransform(home, turned);
        other.setTransform(home + forward * 9.0f + side * 2.5f, across);
        other.resetEffects(true);
        rig->frame(0.05);
        other.m_powerup = shot.powerup;
        other.usePowerup();
        ASSERT_FALSE(extras.effects().empty());
        rig->frame(shot.after);
        std::vector<MeshObject*> models;
        for (ExtraEffect* e : extras.effects())
            models.push_back(e->model);
        const Difference d = shoot(
            "powerup-" + std::string(shot.name) + ".png",
            [&] {
                for (ExtraEffect* e : extras.effects())
                    e->model = nullptr;
            },
            [&] {
                size_t i = 0;
                for (ExtraEffect* e : extras.effects())
                    e->model = models[i++];
            });
        EXPECT_GT(d.changed, kWidth * kHeight / 4000) << "the object hardly shows";
        for (ExtraEffect* e : extras.effects())
            e->removeNow = 1;
        rig->frame(0.01);
    }
}

namespace {

// Looking back, the player sees the road behind, not the inside of their
// own driver: the look-back camera, placed by the kart's camera target,
// lies outside every shipped kart and driver.
TEST_F(ShippedLook, TheLookBackViewIsClearOfTheOwnKart)
{
    const bool started = start("harbour");
    REQUIRE_GL(rig && rig->started(), "the GL device or the application did not start");
    ASSERT_TRUE(started);
    // Each kart's driver in turn, seen from its own look-back camera.
    for (int32_t kart = 0; kart < race->m_kartCount; ++kart) {
        Kart& own = *race->m_karts[kart];
        SCOPED_TRACE("kart " + std::to_string(kart));
        race->m_viewKart[0] = kart;
        own.m_controller->m_lookBack = 1.0f;
        drive = [](ScriptedController& c) { c.m_lookBack = 1.0f; };
        rig->frame(0.1);
        ASSERT_EQ(race->m_cameraMode[0], Race::LookBack);
        // The kart and its driver out of the picture, and back.
        auto show = [&](bool on) {
            own.setLayersVisible(on);
            if (own.m_character) {
                own.m_character->m_hidden = on ? 0 : 1;
                own.m_character->forEachChild([on](SceneObject* part) { part->m_hidden = on ? 0 : 1; });
            }
        };
        const Difference d =
            shoot("look-back-" + std::to_string(kart) + ".png", [&] { show(false); }, [&] { show(true); });
        EXPECT_LT(d.changed, kWidth * kHeight / 100) << "the look-back view shows its own kart";
        own.m_controller->m_lookBack = 0.0f;
    }
}

class ShippedWindow : public ShippedLook, public ::testing::WithParamInterface<int32_t> {};

// The window shows a race frame pixel for pixel as it was drawn, the right
// way up: the level, the karts and the HUD, in one view and in two.
TEST_P(ShippedWindow, ShowsTheFrameAsDrawn)
{
    const int32_t views = GetParam();
    const bool started = start("harbour", views);
    REQUIRE_GL(rig && rig->started(), "the GL device or the application did not start");
    ASSERT_TRUE(started);
    ASSERT_EQ(race->m_viewCount, views);
    rig->frame(0.1);
    const std::vector<D3DCOLOR> drawn = readBackBuffer(rig->renderer.device(), RECT{0, 0, kWidth, kHeight});
    const std::vector<D3DCOLOR> shown = readWindowPixels(kWidth, kHeight);
    ASSERT_EQ(drawn.size(), size_t(kWidth * kHeight));
    ASSERT_EQ(shown.size(), drawn.size());
    // A picture of many colours, so that a turned or shifted one cannot pass.
    std::vector<D3DCOLOR> colours(drawn.begin(), drawn.end());
    std::sort(colours.begin(), colours.end());
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1000);
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        differing += (drawn[i] & 0xFFFFFF) != (shown[i] & 0xFFFFFF) ? 1 : 0;
    EXPECT_EQ(differing, 0) << "pixels the window shows other than drawn";
}

INSTANTIATE_TEST_SUITE_P(Views, ShippedWindow, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "_views"; });

struct Ground {
    const char* name;
    const char* level;
    int32_t types[2];
};

class ShippedDust : public ShippedLook, public ::testing::WithParamInterface<Ground> {};

} // namespace

TEST_P(ShippedDust, TheWheelsThrowTheGroundsDust)
{
    const Ground& ground = GetParam();
    const bool started = start(ground.level);
    REQUIRE_GL(rig && rig->started(), "the GL device or the application did not start");
    ASSERT_TRUE(started);
    Kart& own = *race->m_karts[0];
    EffectManager& effects = *race->m_effects;
    auto liveDust = [&] {
        int32_t live = 0;
        for (int32_t type : ground.types) {
            const auto [first, last] = effects.instances.equal_range(type);
            for (auto it = first; it != last; ++it)
                live += it->second->emitter->liveCount();
        }
        return live;
    };
    // Along the road, on the verge either side (between the kerb and the
    // barrier), until the wheels throw this ground's dust. These levels'
    // second and third AI lines lie as far left as right of the road's
    // middle.
    ASSERT_GE(race->m_pathCount, 3);
    const Path& left = race->m_paths[1];
    const Path& right = race->m_paths[2];
    ASSERT_TRUE(left.usable() && right.usable());
    drive = [](ScriptedController& c) { c.m_throttle = 1.0f; };
    bool dusty = false;
    for (float s = 40.0f; s < left.totalLength && !dusty; s += 60.0f)
        for (float across : {9.5f, -9.5f}) {
            const Vector3 l = left.pointAtDistance(s);
            Vector3 along;
            float lateral = 0.0f;
            const Vector3 r = right.closestPoint(l, along, lateral);
            const Vector3 at = (l + r) * 0.5f;
            along = vec::unit(left.pointAtDistance(s + 1.0f) - l);
            const Vector3 aside = vec::unit(Vector3{along.z, 0.0f, -along.x}) * across;
            own.setTransform(at + aside + Vector3{0.0f, 0.5f, 0.0f}, {0.0f, std::atan2(along.x, along.z), 0.0f});
            for (int32_t f = 0; f < 14 && liveDust() < 20; ++f)
                rig->frame(0.1);
            if (liveDust() >= 20) {
                dusty = true;
                break;
            }
        }
    ASSERT_TRUE(dusty) << "no " << ground.name << " found beside the road of " << ground.level;
    // The chase camera catches up with the kart on it.
    for (int32_t f = 0; f < 12 && own.m_onRoughGround && own.m_speed > 5.0f; ++f)
        rig->frame(1.0 / 30.0);
    // Particles are drawn as their emitters step: without emitters, none.
    std::vector<std::unique_ptr<ParticleEmitter>> emitters;
    const Difference d = shoot(
        std::string("dust-") + ground.name + ".png", [&] { emitters.swap(race->m_scene->m_emitters); },
        [&] { emitters.swap(race->m_scene->m_emitters); });
    EXPECT_GT(d.changed, kWidth * kHeight / 1000) << "the dust hardly shows";
    EXPECT_GT(d.spread, 4.0) << "the dust shows as flat quads";
}

INSTANTIATE_TEST_SUITE_P(Grounds, ShippedDust,
                         ::testing::Values(Ground{"grass", "harbour", {6, 7}}, Ground{"sand", "canyon", {2, 3}},
                                           Ground{"snow", "glacier", {4, 5}}),
                         [](const ::testing::TestParamInfo<Ground>& info) { return std::string(info.param.name); });
