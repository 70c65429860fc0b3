// The wheels of the karts of our packed data set as the race draws them: on
// every level seven karts race for ten seconds, drive into the walls, one is
// thrown over, one turns hard at speed, one backs up, and all are put back on
// the track. After every frame each kart shows four tyres, each drawn round
// the point where the kart's frame holds its axle (the suspension moving it
// only along its line), its axle the one the frame holds (square to the
// steering pivot at the front); and each tyre has turned about that axle as
// the kart drove.
#include "RaceRig.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/io/DiskFile.h"
#include "engine/core/math/BoundingBox.h"
#include "engine/core/math/Random.h"
#include "engine/scene/MeshObject.h"
#include "game/app/ConfigRecords.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"

#include <gtest/gtest.h>

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kFrame = 1.0 / 30.0;
constexpr double kDrive = 10.0;
// How far a drawn tyre may be from where the frame holds it, across the
// suspension's line, and how far the suspension may carry it along it.
constexpr float kOnHub = 0.10f;
constexpr float kTravel = 0.25f;
// The axle square to the pivot (front) or along the frame's axle (back) to
// within about three degrees (the sine).
constexpr float kSquare = 0.05f;
// The tyre layers the stock look shows, front left to back right.
const int32_t kStockTyres[Kart::Corners] = {1, 7, 18, 24};
constexpr int32_t kLevelSlots = 12;
constexpr uint32_t kSeed = 7;
constexpr double kPi = std::numbers::pi;

Vector3 row(const Matrix4& m, int r)
{
    return {m.at(r, 0), m.at(r, 1), m.at(r, 2)};
}

Vector3 transform(const Vector3& p, const Matrix4& m)
{
    return SceneMath::transformPoint(p, m);
}

Vector3 turn(const Vector3& v, const Matrix4& m)
{
    return transform(v, m) - row(m, 3);
}

Matrix4 inverse(const Matrix4& m)
{
    Matrix4 out;
    Matrix4::inverseAffine(out, m);
    return out;
}

// Where the kart's frame holds a wheel at rest, in the chassis' own space,
// as the kart scene places its joints: the wheel joint's place, the line
// the suspension slides along, the steering pivot (front) and the axle.
struct Seat {
    Vector3 rest, slide, pivot, axle;
};

Seat seatOf(Kart& kart, int corner)
{
    const Matrix4 toChassis = inverse(kart.m_chassis->getLocalMatrix(0.0));
    const Matrix4 joint = kart.m_wheelJoint[corner]->getLocalMatrix(0.0);
    Seat s;
    s.rest = transform(row(joint, 3), toChassis);
    s.slide = vec::unit(turn(row(kart.m_suspensionJoint[corner]->getLocalMatrix(0.0), 0), toChassis));
    const bool front = corner < 2;
    s.pivot = front ? vec::unit(turn(row(joint, 0), toChassis)) : Vector3{};
    s.axle = vec::unit(turn(row(joint, front ? 1 : 0), toChassis));
    return s;
}

// What a tyre has done so far.
struct TyreWatch {
    Seat seat;
    Vector3 lastSpoke;
    bool seen = false;
    double turned = 0.0; // radians about its axle
    float worstOff = 0.0f, mostTravel = 0.0f, worstSkew = 0.0f;
};

class KartWheels : public ::testing::TestWithParam<int32_t> {
protected:
    const LevelInfo* mount(int32_t index)
    {
        engineSrand(kSeed);
        const std::string packed = std::string(std::getenv("VORLUND_BINARY_DIR")) + "/bin/data.sar";
        EXPECT_TRUE(m_data.mount(m_disk, packed.c_str())) << packed;
        EXPECT_TRUE(m_rig.app->m_config.loadConfig(m_data)) << m_rig.app->m_config.error();
        const std::vector<LevelInfo>& levels = m_rig.app->m_config.levels();
        EXPECT_LE(levels.size(), size_t(kLevelSlots));
        return size_t(index) < levels.size() ? &levels[size_t(index)] : nullptr;
    }

    // The four tyres the kart shows, against where its frame holds them.
    void check(const Race& race, int32_t k, TyreWatch (&watch)[Kart::Corners])
    {
        Kart& kart = *race.m_karts[k];
        const double time = race.raceClock();
        int32_t shown = 0;
        for (int32_t layer = 0; layer < Kart::kLayers; ++layer)
            if (kart.m_layer[layer] && !kart.m_layer[layer]->m_hidden)
                shown += std::count(std::begin(kStockTyres), std::end(kStockTyres), layer) ? 1 : 0;
        EXPECT_EQ(shown, 4) << "kart " << k << " at " << time;
        const Matrix4 toChassis = inverse(kart.m_chassis->getMatrix(time, true));
        for (int c = 0; c < Kart::Corners; ++c) {
            auto* tyre = static_cast<MeshObject*>(kart.m_layer[kStockTyres[c]]);
            ASSERT_NE(tyre, nullptr);
            BoundingBox* mesh = tyre->firstLodMesh();
            ASSERT_NE(mesh, nullptr);
            ASSERT_NE(mesh->points(), nullptr);
            const Matrix4 world = tyre->getMatrix(time, true);
            // The tyre's axle is its own X axis; in the chassis' space.
            const Vector3 axle = vec::unit(turn(row(world, 0), toChassis));
            TyreWatch& w = watch[c];
            const Seat& seat = w.seat;
            const Vector3 d = transform(transform(mesh->m_center, world), toChassis) - seat.rest;
            const float travel = vec::dot(d, seat.slide);
            w.worstOff = std::max(w.worstOff, float((d - seat.slide * travel).length()));
            w.mostTravel = std::max(w.mostTravel, std::fabs(travel));
            // The sine of the axle's skew: off square to the pivot, or off
            // the frame's axle.
            w.worstSkew = std::max(w.worstSkew, c < 2 ? std::fabs(vec::dot(axle, seat.pivot))
                                                      : float(vec::cross(axle, seat.axle).length()));
            // A spoke: the tyre's own up, square to its axle; how far it has
            // come round the axle since the last frame.
            const Vector3 up = turn(row(world, 1), toChassis);
            const Vector3 spoke = vec::unit(up - axle * vec::dot(up, axle));
            if (w.seen)
                w.turned += std::acos(std::clamp(vec::dot(spoke, w.lastSpoke), -1.0f, 1.0f));
            w.lastSpoke = spoke;
            w.seen = true;
        }
    }

    RaceRig m_rig;
    ArchiveFile m_data;
    DiskFile m_disk{""};
};

TEST_P(KartWheels, StayOnTheirHubsThroughWallsRollsAndResets)
{
    const LevelInfo* level = mount(GetParam());
    if (!level)
        GTEST_SKIP() << "no level " << GetParam();
    SCOPED_TRACE(level->name);
    RaceSetup& setup = m_rig.setUp(Race::kMaxKarts, 1, level->name);
    const std::vector<KartInfo>& karts = m_rig.app->m_config.karts();
    for (int32_t i = 0; i < Race::kMaxKarts; ++i)
        setup.kartName[i] = karts[size_t(i) % karts.size()].name;
    TestRace& race = m_rig.make();
    double start = 0.0;
    // Lanes across the road, then out into the walls on either side, then
    // back, all put back on the track at once; then the middle kart turns
    // hard at speed and the next one backs up.
    race.m_controllerMaker = [&race, &start](int32_t player) -> KartController* {
        auto inLane = followPath(race, 1.5f * float(player - 3), 1.0f);
        auto atWall = followPath(race, player % 2 ? -30.0f : 30.0f, 1.0f);
        return new ScriptedController([&race, &start, player, inLane, atWall](ScriptedController& c) {
            const double t = race.raceClock() - start;
            (t >= 3.0 && t < 6.0 ? atWall : inLane)(c);
            c.m_reset = t >= 6.0 && t < 6.01 ? 1.0f : 0.0f;
            if (t >= 6.5 && player == 3) {
                c.m_steerLeft = 1.0f;
                c.m_steerRight = 0.0f;
            }
            if (t >= 6.5 && player == 4) {
                c.m_throttle = 0.0f;
                c.m_brake = 1.0f;
            }
        });
    };
    race.load(&m_data, setup, &m_rig.input);
    ASSERT_TRUE(race.loaded());
    m_rig.startRace();
    m_rig.input.m_keys[0x39] = 0;
    ASSERT_TRUE(race.m_started);
    start = race.raceClock();

    TyreWatch watch[Race::kMaxKarts][Kart::Corners];
    for (int32_t k = 0; k < race.m_kartCount; ++k)
        for (int c = 0; c < Kart::Corners; ++c)
            watch[k][c].seat = seatOf(*race.m_karts[k], c);
    bool thrown = false;
    float hardestStop = 0.0f;
    std::vector<Vector3> lastVelocity(size_t(race.m_kartCount));
    while (race.raceClock() - start < kDrive && !HasFatalFailure()) {
        // Over it goes: kart 5 is thrown up and rolled about its length, the
        // whole kart as one body.
        if (!thrown && race.raceClock() - start >= 4.5) {
            Kart& kart = *race.m_karts[5];
            const Vector3 spin = kart.m_forward * 12.0f;
            const dReal* centre = dBodyGetPosition(kart.m_chassis->m_body);
            Vector3 lift;
            kart.getVelocity(lift);
            lift.y += 6.0f;
            kart.m_root->forEachChild([&](SceneObject* part) {
                if (!part->m_body || part->m_itemType == ItemOdeJoint)
                    return;
                const dReal* p = dBodyGetPosition(part->m_body);
                const Vector3 r{float(p[0] - centre[0]), float(p[1] - centre[1]), float(p[2] - centre[2])};
                const Vector3 v = lift + vec::cross(spin, r);
                dBodySetLinearVel(part->m_body, v.x, v.y, v.z);
                dBodySetAngularVel(part->m_body, spin.x, spin.y, spin.z);
            });
            thrown = true;
        }
        m_rig.frame(kFrame);
        for (int32_t k = 0; k < race.m_kartCount; ++k) {
            check(race, k, watch[k]);
            Vector3 v;
            race.m_karts[k]->getVelocity(v);
            hardestStop = std::max(hardestStop, float(vec::distance(v, lastVelocity[size_t(k)]) / kFrame));
            lastVelocity[size_t(k)] = v;
        }
    }
    for (int32_t k = 0; k < race.m_kartCount; ++k)
        for (int c = 0; c < Kart::Corners; ++c) {
            const TyreWatch& w = watch[k][c];
            std::printf("%s kart %d wheel %d: %.3f m off its hub, travel %.3f, skew %.3f, turned %.0f times\n",
                        level->name.c_str(), k, c, w.worstOff, w.mostTravel, w.worstSkew, w.turned / (2.0 * kPi));
            EXPECT_LT(w.worstOff, kOnHub) << "kart " << k << " wheel " << c;
            EXPECT_LT(w.mostTravel, kTravel) << "kart " << k << " wheel " << c;
            EXPECT_LT(w.worstSkew, kSquare) << "kart " << k << " wheel " << c;
            // Ten seconds at several metres a second turn a 0.28 m wheel a
            // few dozen times.
            EXPECT_GT(w.turned, 5.0 * 2.0 * kPi) << "kart " << k << " wheel " << c;
        }
    // The walls were met hard.
    std::printf("%s: the hardest stop %.0f m/s^2\n", level->name.c_str(), hardestStop);
    EXPECT_GT(hardestStop, 100.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, KartWheels, ::testing::Range(0, kLevelSlots));

} // namespace
