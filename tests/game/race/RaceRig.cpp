/*
 * Builds a race harness for tests. The constructor picks the recording D3D9 backend or a GL world,
 * starts the renderer, creates the Application, fixes the random seed and loads the fixture's
 * config. setUp fills the application's RaceSetup, make creates the TestRace once, and load feeds
 * it that set-up and the fixture's files. frame advances the fake clock and then updates the race;
 * run and startRace repeat it. A test that replaces controllers must set TestRace's makers after
 * make and before load, because loading is when makeControllers is called.
 */
#include "RaceRig.h"

#include "engine/core/math/Random.h"
#include "engine/core/render/Renderer.h"
#include "game/app/TuningValues.h"
#include "game/net/NetControl.h"
#include "game/race/AIKartController.h"
#include "game/race/Kart.h"
#include "game/race/VectorOps.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/RecordingBackend.h"

#include <gtest/gtest.h>

#include <algorithm>

void TestRace::playCue(uint32_t cue)
{
    // A cue counts as muted only when an application exists and its m_soundOff is nonzero; it is
    // still passed on to the base race.
    m_cues.push_back({cue, raceClock(), m_app && m_app->m_soundOff != 0});
    Race::playCue(cue);
}

bool TestRace::makeControllers(int32_t playerType, WinInput* input, KartController*& primary,
                               KartController*& second, int32_t markerColours[2])
{
    // The counter advances on every call, including calls that fall back to the base race.
    const int32_t player = m_nextPlayer++;
    // With no maker, or a player type outside 1..5, the race's own controllers are used.
    if (!m_controllerMaker || playerType < 1 || playerType > 5)
        return Race::makeControllers(playerType, input, primary, second, markerColours);
    primary = m_controllerMaker(player);
    // A maker that returns null also falls back to the type's own pair.
    if (!primary)
        return Race::makeControllers(playerType, input, primary, second, markerColours);
    second = m_finishControllerMaker ? m_finishControllerMaker(player) : new KartController();
    // The marker colours of the player type, as the race gives them.
    markerColours[0] = playerType == 1 || playerType == 2 ? 0 : 1;
    // Types 1 and 2 give {0, 1}, type 3 gives {1, 0}, and types 4 and 5 give {1, 1}.
    markerColours[1] = playerType == 3 ? 0 : 1;
    return true;
}

bool PutBackWatch::putBack(const Kart& kart)
{
    // The first call only records the point and returns false; later calls report any change of
    // the respawn point, however small.
    const bool moved = m_seen && vec::distance(kart.m_lastRespawnPoint, m_last) > 0.0f;
    m_last = kart.m_lastRespawnPoint;
    m_seen = true;
    return moved;
}

std::function<void(ScriptedController&)> followPath(Race& race, float offset, float pace)
{
    // The race is captured by reference, so it must outlive the script.
    return [&race, offset, pace](ScriptedController& c) {
        Kart& kart = *c.m_kart;
        const Path& path = race.m_paths[0];
        // Speed is set again on every step, so pace 0.5 halves the kart's base speed for as long
        // as the script runs.
        kart.m_forwardSpeed = kart.m_baseForwardSpeed * pace;
        // A point a little ahead on the line, moved across into the lane.
        const float s = path.distanceAlongInWindow(kart.m_position, 1, path.count + 1);
        const Vector3 ahead = path.pointAtDistance(s + 8.0f);
        // The direction between the points 8 and 9 units ahead gives the line's local heading.
        const Vector3 along = vec::unit(path.pointAtDistance(s + 9.0f) - ahead);
        // The vector {z, 0, -x} is the heading turned a quarter turn in the ground plane; for a
        // heading (0, 0, 1) and an offset of 2, the target moves by (2, 0, 0).
        const Vector3 target = ahead + Vector3{along.z, 0.0f, -along.x} * offset;
        const float left = vec::dot(vec::unit(target - kart.m_position), kart.m_side);
        c.m_throttle = 1.0f;
        // The gain is 3, clamped to 1: left = 0.2 steers 0.6, and left = 0.5 steers fully. Only
        // one of the two outputs is ever nonzero.
        c.m_steerLeft = left > 0.0f ? std::min(1.0f, 3.0f * left) : 0.0f;
        c.m_steerRight = left < 0.0f ? std::min(1.0f, -3.0f * left) : 0.0f;
        c.m_reset = 0.0f;
    };
}

RaceRig::RaceRig(bool gl, int width, int height)
{
    if (gl) {
        glWorld = std::make_unique<GlWorld>();
    } else {
        recordingWorld = std::make_unique<RecordingWorld>();
        // The backend is chosen before renderer.start, so the device is created on it.
        selectD3D9Backend(D3D9Backend::Recording);
    }
    resetTuningValues();
    m_started = renderer.start(width, height);
    if (!gl) {
        // Only the recording device is expected to start; GL may fail when there is no display.
        EXPECT_TRUE(m_started);
        // The device's call list would grow by every call of every frame;
        // a test that reads it turns it on for the frames it looks at.
        if (m_started)
            recordingBackend(renderer.device()).setLogging(false);
    }
    app = std::make_unique<Application>(renderer.renderer.get());
    // The game seeds its random numbers from the time; a test's race plays
    // the same dust, power-ups and computers' choices every run.
    engineSrand(1);
    EXPECT_TRUE(app->m_config.loadConfig(fixture.files())) << app->m_config.error();
}

RaceRig::~RaceRig()
{
    // The race is destroyed before the application it was built with, and the default backend is
    // restored for rigs created later.
    destroy();
    app.reset();
    selectD3D9Backend(D3D9Backend::Default);
}

RaceSetup& RaceRig::setUp(int32_t players, int32_t type, const std::string& level)
{
    RaceSetup& s = app->m_raceSetup;
    // Resetting the whole set-up first keeps nothing from an earlier set-up.
    s = RaceSetup{};
    s.mode = 0;
    s.gameType = Race::SingleRace;
    s.level = level;
    s.ccm = 0;
    s.laps = 3;
    // The player count is clamped to kPlayers; with 3 players, slots 0..2 get k0..k2.
    for (int32_t i = 0; i < players && i < RaceSetup::kPlayers; ++i) {
        s.playerType[i] = type;
        s.kartName[i] = "k" + std::to_string(i);
        s.playerName[i] = "player " + std::to_string(i);
        s.startSlot[i] = i;
    }
    return s;
}

TestRace& RaceRig::make()
{
    if (!race)
        race = std::make_unique<TestRace>(app.get(), renderer.renderer.get());
    return *race;
}

TestRace& RaceRig::load()
{
    make();
    race->load(&fixture.files(), app->m_raceSetup, &input);
    return *race;
}

void RaceRig::frame(double seconds)
{
    // The clock moves first, so the update sees the new time.
    clock.advanceSeconds(seconds);
    race->update(&input);
}

void RaceRig::run(double seconds, double step, const std::function<bool()>& until)
{
    // The until check runs after each frame, so at least one frame runs whenever seconds is
    // positive.
    for (double t = 0.0; t < seconds; t += step) {
        frame(step);
        if (until && until())
            return;
    }
}

void RaceRig::startRace()
{
    // The key stays held until a caller releases it.
    input.m_keys[0x39] = 1;
    frame(0.05);
    // GO is then awaited for at most 4 more seconds.
    run(4.0, 0.05, [this] { return race->m_started != 0; });
}

void RaceRig::destroy()
{
    race.reset();
}
