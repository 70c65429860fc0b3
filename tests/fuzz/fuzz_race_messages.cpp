// Feeds what other machines send during a network race into a running race:
// the race messages (31 to 38) and the karts' replicated values (energy 39
// to 45, lap counts 46 to 52), as bytes arriving on the race's connection.
// The input is a list of records (a byte that picks the id, a byte with the
// payload's length, the payload); they are framed as chunks and handed to
// the network control as one block, then the race runs two frames. Every
// kart must stay inside the level with its axes at right angles, its energy
// and its counts in range.
//
// One race serves every input (loading one costs far more than a run): on
// the race fixture's ring, the local kart standing on the grid and three
// karts driven elsewhere, joined as host to a relay on loopback (nobody
// else joins) so that replicated values are committed as in a game. It is loaded anew now and
// then, so that what earlier inputs left behind does not pile up.
#include "engine/core/base/Report.h"
#include "game/app/Application.h"
#include "game/app/RaceSetup.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/Race.h"
#include "game/race/VectorOps.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/Direct3DDevice9.h"
#include "platform/d3d9/RecordingBackend.h"
#include "support/FakeClock.h"
#include "support/RaceFixture.h"
#include "support/RendererRig.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kKarts = 4;
constexpr int32_t kFirstId = 31;
// Race messages 31 to 38, energies 39 to 45, lap counts 46 to 52.
constexpr int32_t kIds = 22;
constexpr int kRunsPerRace = 2000;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A player who leaves the kart on the grid.
class StandingDriver : public KartController {
public:
    int32_t getType() const override { return Human; }
};

class FuzzRace : public Race {
public:
    using Race::Race;

protected:
    bool makeControllers(int32_t playerType, WinInput*, KartController*& primary, KartController*& second,
                         int32_t markerColours[2]) override
    {
        primary = playerType == 1 ? new StandingDriver() : new KartController();
        second = playerType == 1 ? new KartController() : primary;
        markerColours[0] = markerColours[1] = 1;
        return true;
    }
};

class World {
public:
    World()
    {
        resetReportSwitch();
        reportLevel = ReportAssertion;
        reportToText = 1;
        NetControl::getInstance().setPort(m_relay.getPort());
        // The race's clock moves only with the frames.
        m_clock = std::make_unique<FakeClock>();
        selectD3D9Backend(D3D9Backend::Recording);
        recordingSetup() = RecordingSetup::standard();
        if (!m_rig.start(64, 64))
            std::abort();
        m_app = std::make_unique<Application>(m_rig.renderer.get());
        if (!m_app->m_config.loadConfig(m_fixture.files()))
            std::abort();
        RaceSetup& s = m_app->m_raceSetup;
        s.mode = 2;
        s.gameType = Race::SingleRace;
        s.level = "testring";
        s.laps = 3;
        s.localSlot = 0;
        for (int32_t i = 0; i < kKarts; ++i) {
            s.playerType[i] = i == 0 ? 1 : 5;
            s.kartName[i] = "k" + std::to_string(i);
            s.startSlot[i] = i;
            s.lobbySlot[i] = i;
        }
    }

    Race& race()
    {
        if (!m_race || ++m_runs > kRunsPerRace) {
            // A race leaves the game when it ends: the next one joins anew.
            m_race.reset();
            if (!NetControl::getInstance().connect("127.0.0.1", true))
                std::abort();
            m_race = std::make_unique<FuzzRace>(m_app.get(), m_rig.renderer.get());
            m_race->load(&m_fixture.files(), m_app->m_raceSetup, nullptr);
            if (!m_race->loaded())
                std::abort();
            m_race->m_started = 1;
            m_race->m_startTime = float(m_race->raceClock());
            m_runs = 0;
        }
        return *m_race;
    }

    void frame()
    {
        m_clock->advanceSeconds(0.02);
        m_race->update(nullptr);
        // The recording backend keeps every call it was given.
        if (auto* recording = dynamic_cast<RecordingBackend*>(&m_rig.device()->backend()))
            recording->clearCalls();
    }

private:
    NetServer m_relay{[] {
        RelayConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        return config;
    }()};
    std::unique_ptr<FakeClock> m_clock;
    RendererRig m_rig;
    RaceFixture m_fixture;
    std::unique_ptr<Application> m_app;
    std::unique_ptr<FuzzRace> m_race;
    int m_runs = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Never destroyed: at the process's exit the scene's statics may be
    // gone before it.
    static World& world = *new World;
    Race& race = world.race();

    std::vector<uint8_t> block;
    for (size_t at = 0; at + 2 <= size;) {
        const uint16_t id = uint16_t(kFirstId + data[at] % kIds);
        const size_t length = std::min<size_t>(data[at + 1] % 64, size - at - 2);
        const size_t total = length + 4;
        block.push_back(uint8_t(total & 0xFF));
        block.push_back(uint8_t(total >> 8));
        block.push_back(uint8_t(id & 0xFF));
        block.push_back(uint8_t(id >> 8));
        block.insert(block.end(), data + at + 2, data + at + 2 + length);
        at += 2 + length;
    }
    if (!block.empty())
        NetControl::getInstance().onReceive(block.data(), int32_t(block.size()));
    world.frame();
    world.frame();

    std::lock_guard<std::recursive_mutex> lock(NetControl::getInstance().getLock());
    check(race.m_kartCount == kKarts);
    for (int32_t i = 0; i < race.m_kartCount; ++i) {
        const Kart& kart = *race.m_karts[i];
        check(race.insideLevel(kart.m_position));
        check(vec::rightAngled(kart.m_forward, kart.m_side));
        check(kart.energy() >= 0 && kart.energy() <= 100);
        // A kart that finished counts on under its finish driver.
        check(kart.m_lap >= 0 && kart.m_lap <= (kart.m_finished ? INT16_MAX : race.m_setup->laps + 1));
        check(kart.m_direction >= 0 && kart.m_direction <= 2);
        check(kart.m_lineEntry >= 0 && kart.m_lineEntry <= 2);
        check(!kart.m_finished || (kart.m_finishTime >= 0.0f && std::isfinite(kart.m_finishTime)));
    }
    return 0;
}
