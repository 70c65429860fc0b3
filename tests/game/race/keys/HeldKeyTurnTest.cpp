// How fast a held arrow key turns each kart of the packed data set, at a
// crawl and at racing speed: on the first circuit's start straight the kart
// runs up to a speed, then Left is held and its heading watched. A kart
// that a held key cannot turn at racing speed cannot be driven; one that
// spins round faster than a person can catch it cannot either.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "game/app/ConfigRecords.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr float kDegree = 0.017453292f;
// The wheels' radius: the drive's speed target is the wheels' spin.
constexpr float kWheelRadius = 0.28f;
// The key is held this long; the turn is measured over its second part,
// once the wheels have reached their angle.
constexpr double kHold = 0.6;
constexpr double kSettle = 0.3;

// Degrees a second of turn with Left held, at `speed`.
float yawRate(ArchiveFile& data, const std::string& kartName, float speed, float& reached)
{
    RaceRig rig;
    EXPECT_TRUE(rig.app->m_config.loadConfig(data));
    const GameConfig& config = rig.app->m_config;
    const std::string level = config.singleRaceTracks().at(0);
    RaceSetup& setup = rig.setUp(1, 1, level);
    setup.kartName[0] = kartName;
    // The fastest class, for the run-up to the straight's end.
    setup.ccm = 2;
    TestRace& race = rig.make();
    race.m_controllerMaker = [&rig](int32_t) { return new HumanKartController(&rig.input, 1); };
    race.load(&data, setup, &rig.input);
    EXPECT_TRUE(race.loaded());
    if (!race.loaded())
        return 0.0f;
    Kart& kart = *race.m_karts[0];
    const HumanKartController::Keys& keys = HumanKartController::kKeySets[0];
    rig.startRace();
    rig.input.m_keys[0x39] = 0;
    kart.m_forwardSpeed = speed / kWheelRadius;
    rig.input.m_keys[keys.throttle] = 1;
    rig.run(6.0, 0.01, [&] { return kart.m_speed > speed * 0.97f; });
    rig.run(0.3, 0.01);
    reached = kart.m_speed;
    rig.input.m_keys[keys.left] = 1;
    rig.run(kSettle, 0.01);
    const Vector3 forward = kart.m_forward, left = kart.m_side;
    rig.run(kHold - kSettle, 0.01);
    const float turn = std::atan2(vec::dot(kart.m_forward, left), vec::dot(kart.m_forward, forward));
    return turn / kDegree / float(kHold - kSettle);
}

TEST(HeldKey, TurnsEveryKartAtEverySpeed)
{
    ArchiveFile data;
    DiskFile disk{""};
    const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
    ASSERT_TRUE(data.mount(disk, packed.c_str())) << packed;
    RaceRig probe;
    ASSERT_TRUE(probe.app->m_config.loadConfig(data));
    for (const KartInfo& info : probe.app->m_config.karts()) {
        std::string line = info.name + ":";
        for (float speed : {6.0f, 18.0f}) {
            SCOPED_TRACE(info.name + " at " + std::to_string(speed));
            float reached = 0.0f;
            const float rate = yawRate(data, info.name, speed, reached);
            char text[48];
            std::snprintf(text, sizeof text, "  %.0f m/s %.0f deg/s", double(reached), double(rate));
            line += text;
            EXPECT_GT(reached, speed * 0.9f);
            // The circuits' bends (30 m at racing speed) need some 30
            // degrees a second; more than a half turn a second at racing
            // speed is beyond a person's 150 ms to catch.
            EXPECT_GT(rate, 28.0f);
            if (speed >= 15.0f)
                EXPECT_LT(rate, 180.0f);
        }
        std::printf("%s\n", line.c_str());
    }
}

} // namespace
