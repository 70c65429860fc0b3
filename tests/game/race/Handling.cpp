#include "Handling.h"

#include "KeyDriver.h"
#include "RaceRig.h"

#include "engine/scene/CollisionObject.h"
#include "engine/scene/Scene.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

namespace {

constexpr float kDegree = 0.017453292f;
// The pad: a box of road (surface class 10) in the level's floor space
// (space 2), its top this high above everything a level holds.
constexpr float kPadTop = 500.0f;
constexpr float kPadSize = 4000.0f;
constexpr uint32_t kRoadClass = 10;
constexpr uint32_t kFloorSpace = 2;
constexpr uint32_t kBoxShape = 1;
// The kart runs up until its speed grows by less than this share in a
// second, or for this long.
constexpr float kTopSpeedGain = 0.005f;
constexpr double kRunUpLimit = 20.0;
// The steady arc: the key's hold, and when the wheels have turned.
constexpr double kArcHold = 3.0;
constexpr double kWheelsTurned = 0.3;
// The yaw rate's window.
constexpr double kYawWindow = 0.1;
// A hold's turn is read this long after the press.
constexpr double kTurnReadAt = 1.5;
// Lift-off and brake: the arc runs this long before, and the slip angle is
// watched this long after, while the kart moves faster than kMoving.
constexpr double kArcBefore = 1.5;
constexpr double kWatchAfter = 1.5;
constexpr double kBrakeHold = 0.5;
constexpr float kMoving = 2.0f;
// The longest a kart may take from a standstill to a crawl.
constexpr double kCrawlLimit = 5.0;

float headingOf(const Vector3& v)
{
    return std::atan2(v.x, v.z);
}

float wrapAngle(float a)
{
    return std::remainder(a, 6.2831853f);
}

// A kart on the pad, the keys and its clock.
class Pad {
public:
    Pad(ArchiveFile& data, const std::string& kartName, int32_t ccm, int32_t framesPerSecond)
        : m_frame(1.0 / double(framesPerSecond)), m_keys(m_rig.input)
    {
        m_rig.app->m_config.loadConfig(data);
        const GameConfig& config = m_rig.app->m_config;
        if (config.singleRaceTracks().empty())
            return;
        RaceSetup& setup = m_rig.setUp(1, 1, config.singleRaceTracks().front());
        setup.kartName[0] = kartName;
        setup.ccm = ccm;
        TestRace& race = m_rig.make();
        race.m_controllerMaker = [this](int32_t) { return new HumanKartController(&m_rig.input, 1); };
        race.load(&data, setup, &m_rig.input);
        if (!race.loaded())
            return;
        m_race = &race;
        m_kart = race.m_karts[0];
        m_rig.startRace();
        m_rig.input.m_keys[0x39] = 0;
        const float size[3] = {kPadSize, 2.0f, kPadSize};
        CollisionObject* pad = race.m_scene->addCollisionObject(kBoxShape, kRoadClass, kFloorSpace, size, "pad");
        const float centre[3] = {0.0f, kPadTop - 1.0f, 0.0f};
        pad->setPosition(centre);
        pad->invalidateMatrices();
        pad->getMatrix(0.0);
        m_kart->setTransform({0.0f, kPadTop + 0.05f, 0.0f}, {0.0f, 0.0f, 0.0f});
        m_putBacks.putBack(*m_kart);
        // Settled on its wheels.
        for (int i = 0; i < 10; ++i)
            frame();
    }

    bool ready() const { return m_kart != nullptr; }
    const Kart& kart() const { return *m_kart; }
    Keyboard& keys() { return m_keys; }
    // The race's clock, by which the keys are timed.
    double clock() const { return m_race->raceClock(); }
    // The simulation's clock: the kart moves only when it does.
    double physicsClock() const { return double(m_race->m_physicsClock); }
    float heading() const { return headingOf(m_kart->m_forward); }
    // Nose to travel, degrees; 0 while the kart hardly moves.
    float slip() const
    {
        if (m_kart->m_speed < kMoving)
            return 0.0f;
        return std::fabs(wrapAngle(headingOf(m_kart->m_velocity) - heading())) / kDegree;
    }
    bool putBack() { return m_putBacks.putBack(*m_kart); }

    void frame()
    {
        runFrame(m_rig, m_frame);
        m_headings.push_back({physicsClock(), heading()});
        while (m_headings.size() > 2 && m_headings[1].first <= physicsClock() - kYawWindow + 1e-6)
            m_headings.pop_front();
    }
    // Frames for `seconds` of the race's clock.
    void run(double seconds)
    {
        const double until = clock() + seconds - 1e-6;
        while (clock() < until)
            frame();
    }
    // Degrees a second over the last tenth of a second.
    float yawRate() const
    {
        const auto& [t0, h0] = m_headings.front();
        const double dt = physicsClock() - t0;
        return dt > 0.0 ? std::fabs(wrapAngle(heading() - h0)) / kDegree / float(dt) : 0.0f;
    }
    // Up held and no steering until the speed stops growing: the kart's
    // racing speed. False when it never moves.
    bool runUp()
    {
        m_keys.releaseAll();
        m_keys.set(Keyboard::kUp, true);
        const double start = clock();
        float before = m_kart->m_speed;
        double at = clock();
        while (clock() - start < kRunUpLimit) {
            frame();
            if (clock() - at >= 1.0) {
                if (m_kart->m_speed > kMoving && m_kart->m_speed - before < kTopSpeedGain * m_kart->m_speed)
                    return true;
                before = m_kart->m_speed;
                at = clock();
            }
        }
        return m_kart->m_speed > kMoving;
    }

private:
    RaceRig m_rig;
    double m_frame;
    Keyboard m_keys;
    TestRace* m_race = nullptr;
    Kart* m_kart = nullptr;
    PutBackWatch m_putBacks;
    std::deque<std::pair<double, float>> m_headings;
};

// Up and Left held together from the standstill the kart settled in: the
// yaw rate as the kart passes a crawl. Fills `fault` when it cannot be read.
float crawlYaw(Pad& pad, std::string& fault)
{
    const Kart& kart = pad.kart();
    Keyboard& keys = pad.keys();
    keys.set(Keyboard::kUp, true);
    keys.set(Keyboard::kLeft, true);
    const double started = pad.clock();
    while (kart.m_speed < Handling::kCrawl && pad.clock() - started < kCrawlLimit)
        pad.frame();
    const float yaw = pad.yawRate();
    keys.releaseAll();
    if (kart.m_speed < Handling::kCrawl)
        fault = "the kart never reached a crawl with a key held";
    else if (pad.putBack())
        fault = "put back on the track turning at a crawl";
    return yaw;
}

} // namespace

float measureCrawl(ArchiveFile& data, const std::string& kartName, int32_t ccm, int32_t framesPerSecond,
                   std::string& fault)
{
    Pad pad(data, kartName, ccm, framesPerSecond);
    if (!pad.ready()) {
        fault = "the race did not load";
        return 0.0f;
    }
    return crawlYaw(pad, fault);
}

Handling measureHandling(ArchiveFile& data, const std::string& kartName, int32_t ccm, int32_t framesPerSecond)
{
    Handling h;
    Pad pad(data, kartName, ccm, framesPerSecond);
    if (!pad.ready()) {
        h.fault = "the race did not load";
        return h;
    }
    const Kart& kart = pad.kart();
    Keyboard& keys = pad.keys();
    auto fail = [&](const char* what) {
        h.fault = what;
        return h;
    };

    h.crawlYaw = crawlYaw(pad, h.fault);
    if (!h.fault.empty())
        return h;

    // The steady arc.
    if (!pad.runUp())
        return fail("the kart never got going");
    ArcFigures& arc = h.arc;
    arc.speedBefore = kart.m_speed;
    arc.lowestYaw = arc.lowestSpeed = 1e9f;
    double yawSum = 0.0;
    int32_t yawCount = 0;
    keys.set(Keyboard::kLeft, true);
    const double pressed = pad.clock();
    while (pad.clock() - pressed < kArcHold - 1e-6) {
        pad.frame();
        if (pad.clock() - pressed < kWheelsTurned + kYawWindow - 1e-6)
            continue;
        const float yaw = pad.yawRate();
        yawSum += yaw;
        ++yawCount;
        arc.lowestYaw = std::min(arc.lowestYaw, yaw);
        arc.highestYaw = std::max(arc.highestYaw, yaw);
        arc.largestSlip = std::max(arc.largestSlip, pad.slip());
        arc.lowestSpeed = std::min(arc.lowestSpeed, kart.m_speed);
    }
    arc.meanYaw = yawCount ? float(yawSum / yawCount) : 0.0f;
    keys.set(Keyboard::kLeft, false);
    if (pad.putBack())
        return fail("put back on the track in the steady arc");

    // The holds, each from a straight run at racing speed.
    for (size_t i = 0; i < Handling::kHolds.size(); ++i) {
        if (!pad.runUp())
            return fail("the kart did not get going again");
        const float before = pad.heading();
        const double start = pad.clock();
        keys.set(Keyboard::kLeft, true);
        pad.run(Handling::kHolds[i]);
        keys.set(Keyboard::kLeft, false);
        pad.run(kTurnReadAt - (pad.clock() - start));
        h.turn[i] = std::fabs(wrapAngle(pad.heading() - before)) / kDegree;
    }
    if (pad.putBack())
        return fail("put back on the track after a hold");

    // Lift-off, then the brake, each in the steady arc.
    for (const bool brake : {false, true}) {
        if (!pad.runUp())
            return fail("the kart did not get going again");
        keys.set(Keyboard::kLeft, true);
        pad.run(kArcBefore);
        float& largest = brake ? h.brakeSlip : h.liftSlip;
        keys.set(brake ? Keyboard::kDown : Keyboard::kUp, brake);
        const double from = pad.clock();
        while (pad.clock() - from < kWatchAfter - 1e-6) {
            if (brake && pad.clock() - from >= kBrakeHold - 1e-6)
                keys.set(Keyboard::kDown, false);
            pad.frame();
            largest = std::max(largest, pad.slip());
        }
        keys.releaseAll();
        if (pad.putBack())
            return fail(brake ? "put back on the track after braking in a bend" : "put back on the track after lifting off in a bend");
    }
    return h;
}
