// Building a race from its set-up: the level scene, the physics tables, the
// karts with their controllers, the pickups and checkpoints, then the start.
#include "game/race/Race.h"

#include "engine/core/render/Renderer.h"
#include "engine/core/base/Report.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/Application.h"
#include "game/app/DebugConsole.h"
#include "game/app/Hud.h"
#include "game/app/RaceSetup.h"
#include "game/app/TuningValues.h"
#include "game/race/AIKartController.h"
#include "game/race/EffectManager.h"
#include "game/race/Extras.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "game/race/RemoteKart.h"
#include "game/race/SceneLookup.h"

#include <CEGUI/Exceptions.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>

namespace {

// The pickup models placed in the levels, and the list each goes to.
const char* const kCoin = "D:\\Zoprax9/3dobjects_extras/coin.lwo";
const char* const kItemPickup = "D:\\Zoprax9/3dobjects_extras/extra_addon.lwo";
const char* const kSpecialPickup = "D:\\Zoprax9/3dobjects_extras/spezial_addon.lwo";
const char* const kHealthPickup = "D:\\Zoprax9/3dobjects_extras/health_addon.lwo";
const char* const kHammerPickup = "D:\\Zoprax9/3dobjects_extras/hammer_addon.lwo";
const char* const kQuadDamagePickup = "D:\\Zoprax9/3dobjects_extras/quaddamage_addon.lwo";

// Lap counting needs the line, the checkpoint after it and the one before.
constexpr int32_t kCheckpointsForLaps = 3;

} // namespace

// Every failure returns through refuse before m_loaded is set, and update does nothing until
// m_loaded is true, so a refused race never runs a frame. After start, updateTransforms evaluates
// every matrix once, so snapPathsToFloor works on the placed scene.
void Race::load(Stream* files, RaceSetup& setup, WinInput* input)
{
    m_setup = &setup;
    // These flags are cleared before the ready handler is registered, because that handler sets
    // them as messages arrive.
    for (uint8_t& ready : m_ready)
        ready = 0;
    // Players fill the slots from 0 without gaps.
    m_setupKartCount = 0;
    // Every nonzero player type counts, up to kMaxKarts. For example, types {1, 4, 0, 0} give 2.
    // This count is set before the ready handler is registered, because onReadyMessage checks kart
    // numbers against it while this machine is still loading.
    for (int32_t type : setup.playerType)
        m_setupKartCount += type != 0 && m_setupKartCount < kMaxKarts ? 1 : 0;
    if (setup.mode == 2)
        registerReadyHandler();
    // Mode 1 draws two views; every other mode draws one.
    m_viewCount = setup.mode == 1 ? 2 : 1;

    m_sceneManager = new SceneManager(m_renderer, "metascene");
    m_scene = m_sceneManager->loadScene("scene");
    for (Camera*& camera : m_cameras)
        camera = m_scene->addCamera(false);

    const LevelInfo* level = m_app ? m_app->findLevel(setup.level) : nullptr;
    if (!level)
        return refuse("no level named \"" + setup.level + "\"");
    std::string why;
    // The HUD has to exist before createKarts, which adds a marker to it for each kart.
    if (!loadHudAndConsole(why))
        return refuse(why);
    if (!loadLevel(files, *level))
        return refuse("the level scene " + level->filename + " does not load");
    if (m_app)
        m_app->openLoadingScreen(level->name, 0.0f, 0.5f, 1.0f);
    hideMouseCursor();
    auto progress = [this](float p) {
        if (m_app)
            m_app->setLoadingProgress(p);
    };
    loadPaths(files, *level);
    progress(0.1f);

    createSpaces();
    installContacts();
    dWorldSetQuickStepNumIterations(m_scene->m_world, 5);
    dWorldSetGravity(m_scene->m_world, 0.0, -18.0, 0.0);
    progress(0.2f);

    // On failure, the karts built so far stay in m_karts, and m_kartCount counts them.
    if (!createKarts(files, input, why))
        return refuse(why);
    // The local player of a network game comes from the lobby.
    if (setup.mode == 2 && (setup.localSlot < 0 || setup.localSlot >= m_kartCount))
        return refuse("the local player's slot " + std::to_string(setup.localSlot) + " holds no kart");
    m_extras = new Extras(files, m_scene);
    m_effects = new EffectManager(files, m_app, m_sceneManager, m_scene);
    m_effects->createRaceEffects();
    m_sceneManager->prepare(nullptr);
    // The level bounds are measured once all floor geometry is in place; insideLevel checks
    // received pose messages against them.
    measureLevel();
    for (int32_t i = 0; i < m_kartCount; ++i) {
        Kart* kart = m_karts[i];
        // The cast holds because createKarts builds a RemoteKart exactly when the primary
        // controller's type is Network.
        if (kart->m_controller && kart->m_controller->getType() == KartController::Network)
            static_cast<RemoteKart*>(kart)->makeKinematic();
    }

    findPickups();
    if (!numberCheckpoints(why))
        return refuse(why);
    progress(0.75f);
    loadMaps(files, *level);
    measureCheckpoints();
    if (!loadDialogs(why))
        return refuse(why);

    if (m_renderer)
        m_renderer->m_drawGadgets = 0;
    // The physics clock starts at zero with the timer; stepPhysics then steps until it reaches the
    // race clock.
    m_timer.start();
    m_physicsClock = 0.0f;
    for (int32_t v = 0; v < kMaxViews; ++v) {
        // In a network game every view follows the local player's slot; otherwise view v follows
        // kart v.
        m_viewKart[v] = setup.mode == 2 ? setup.localSlot : v;
        m_cameraDistance[v] = cameraDistance;
        m_cameraSpeedfactor[v] = cameraSpeedfactor;
        m_cameraHeight[v] = cameraHeight;
        m_cameraFov[v] = cameraFov;
    }
    // The rows the frame sets (WatchRow).
    m_console->addWatchInt("game::posmap", 0);
    m_console->addWatchInt("kart::check", 0);
    m_console->addWatchInt("kart::lap", 0);
    m_console->addWatchFloat("engine::fps", 0.0f);
    m_console->addWatchInt("engine::polys", 0);
    m_console->addWatchInt("engine::dipcalls", 0);
    m_console->addWatchFloat("kart::speed", 0.0f);
    // The remaining handlers are registered only now, when m_kartCount is final, since they check
    // kart numbers against it.
    if (setup.mode == 2)
        registerRaceHandlers();
    progress(1.0f);

    m_loaded = true;
    start();
    updateTransforms();
    snapPathsToFloor();

    if (setup.gameType == LastManStanding) {
        for (int32_t i = 0; i < m_kartCount; ++i)
            m_hud->setEnergyVisible(i, true);
        // The view's own bar first, then the others in kart order; each
        // bar carries its driver's name.
        for (int32_t view = 0; view < m_viewCount; ++view) {
            // Take three karts with the view following kart 1. Bar 0 names kart 1, bar 1 names
            // kart 0 and bar 2 names kart 2.
            m_hud->setEnergyText(0, setup.playerName[m_viewKart[view]], view);
            int32_t bar = 1;
            for (int32_t i = 0; i < m_kartCount; ++i)
                if (i != m_viewKart[view])
                    m_hud->setEnergyText(bar++, setup.playerName[i], view);
        }
    }
    m_hud->setVisible(true);
    if (m_app)
        m_app->closeLoadingScreen();
}

bool Race::loadHudAndConsole(std::string& why)
{
    CEGUI_TRY
    {
        m_hud = new Hud(m_app, m_setup, m_viewCount);
        m_console = new DebugConsole(this);
    }
    CEGUI_CATCH(const CEGUI::Exception& e)
    {
        // m_hud is assigned only once the Hud constructor has returned, so a non-null m_hud here
        // means the console threw.
        why = std::string(m_hud ? "the debug console" : "the HUD") + " does not load: " + e.getMessage().c_str();
        return false;
    }
    return true;
}

void Race::measureLevel()
{
    // The bounds are the union of the floor geoms' finite bounding boxes, each laid out as min x,
    // max x, min y, max y, min z, max z, grown on every side by a quarter of the largest extent.
    const dSpaceID floor = m_scene->getSpace(SpaceFloor).space;
    const int count = floor ? dSpaceGetNumGeoms(floor) : 0;
    bool found = false;
    Vector3 low, high;
    for (int i = 0; i < count; ++i) {
        dReal box[6];
        dGeomGetAABB(dSpaceGetGeom(floor, i), box);
        // A plane reaches without end: it bounds nothing.
        bool finite = true;
        for (dReal v : box)
            finite = finite && std::isfinite(v) && std::fabs(v) < dReal(kNoFloorReach);
        if (!finite)
            continue;
        const Vector3 a{float(box[0]), float(box[2]), float(box[4])}, b{float(box[1]), float(box[3]), float(box[5])};
        low = found ? Vector3{std::min(low.x, a.x), std::min(low.y, a.y), std::min(low.z, a.z)} : a;
        high = found ? Vector3{std::max(high.x, b.x), std::max(high.y, b.y), std::max(high.z, b.z)} : b;
        found = true;
    }
    // With no finite floor box, the previous bounds are kept.
    if (!found)
        return;
    // For example, a union spanning x 0 to 100, y -5 to 5 and z 0 to 40 has a largest extent of
    // 100 and a margin of 25. That gives a min of (-25, -30, -25) and a max of (125, 30, 65).
    const float margin = 0.25f * std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    m_levelMin = low - Vector3{margin, margin, margin};
    m_levelMax = high + Vector3{margin, margin, margin};
}

bool Race::insideLevel(const Vector3& p) const
{
    // Both ends are inclusive, so a point on a face counts as inside.
    return p.x >= m_levelMin.x && p.x <= m_levelMax.x && p.y >= m_levelMin.y && p.y <= m_levelMax.y &&
           p.z >= m_levelMin.z && p.z <= m_levelMax.z;
}

bool Race::loadLevel(Stream* files, const LevelInfo& level)
{
    return m_scene->loadLWS(files, level.filename, nullptr, 0.0f, 0.7f);
}

bool Race::makeControllers(int32_t playerType, WinInput* input, KartController*& primary, KartController*& second,
                           int32_t markerColours[2])
{
    const int32_t ccm = m_setup ? m_setup->ccm : 0;
    // Types 1 to 3 pair a human controller with an AI second. Type 4 uses one AI controller for
    // both. Type 5 uses one plain KartController for both. Any other type is refused.
    switch (playerType) {
    case 1:
    case 2:
    case 3:
        primary = new HumanKartController(input, playerType);
        second = new AIKartController(ccm);
        // The player of key set 3 is the second view's own kart.
        markerColours[0] = playerType == 3 ? 1 : 0;
        markerColours[1] = playerType == 3 ? 0 : 1;
        return true;
    case 4:
        primary = second = new AIKartController(ccm);
        markerColours[0] = markerColours[1] = 1;
        return true;
    case 5:
        primary = second = new KartController();
        markerColours[0] = markerColours[1] = 1;
        return true;
    default:
        return false;
    }
}

bool Race::createKarts(Stream* files, WinInput* input, std::string& why)
{
    // Players fill the slots from 0 without gaps.
    int32_t players = 0;
    // Players are counted over every slot, then built from slot 0 on. A zero type within those
    // first slots is refused: for example, types {1, 0, 4} give two players, and slot 1 fails
    // makeControllers.
    for (int32_t type : m_setup->playerType)
        players += type != 0 ? 1 : 0;
    for (int32_t i = 0; i < players; ++i) {
        const int32_t type = m_setup->playerType[i];
        KartController* primary = nullptr;
        KartController* second = nullptr;
        int32_t colours[2] = {1, 1};
        if (!makeControllers(type, input, primary, second, colours)) {
            reportAssertion("");
            why = "player " + std::to_string(i) + " has type " + std::to_string(type) + ", not 1 to 5";
            return false;
        }
        const KartInfo* info = m_app ? m_app->findKart(m_setup->kartName[i]) : nullptr;
        // A kart another machine drives follows its poses instead.
        const UpgradeTable* upgrades = m_app ? &m_app->m_config.upgrades() : nullptr;
        Kart* kart = primary->getType() == KartController::Network
                         ? new RemoteKart(files, m_scene, i, info, primary, second, m_setup->upgrades[i], upgrades,
                                          m_setup->ccm)
                         : new Kart(files, m_scene, i, info, primary, second, m_setup->upgrades[i], upgrades,
                                    m_setup->ccm);
        // The kart is stored and counted before its info and parts are checked, so a refused load
        // still holds it.
        m_karts[i] = kart;
        m_kartCount = i + 1;
        // A kart finishes at its last lap, except in last man standing,
        // where it counts on as long as it drives.
        kart->m_lapState.setLapLimit(m_setup->gameType == LastManStanding ? INT16_MAX
                                                                          : std::max(m_setup->laps, 0) + 1);
        kart->m_marker = m_hud->addMarker(colours[0], colours[1]);
        if (!info) {
            why = "no kart named \"" + m_setup->kartName[i] + "\"";
            return false;
        }
        if (!kart->m_missing.empty()) {
            why = "kart " + info->name + " lacks" + kart->m_missing;
            return false;
        }
        if (m_app)
            m_app->setLoadingProgress(0.2f + 0.05f * float(i + 1));
    }
    return true;
}

void Race::findPickups()
{
    struct PickupList {
        const char* model;
        std::vector<SceneObject*>* list;
        float progress;
    };
    // A progress of -1 means the bar does not move after that list.
    const PickupList lists[] = {
        {kCoin, &m_coins, 0.6f},
        {kItemPickup, &m_itemPickups, 0.65f},
        {kSpecialPickup, &m_specialPickups, 0.7f},
        {kHealthPickup, &m_healthPickups, -1.0f},
        {kHammerPickup, &m_hammerPickups, -1.0f},
        {kQuadDamagePickup, &m_quadDamagePickups, -1.0f},
    };
    for (const PickupList& p : lists) {
        const int32_t count = lookup::count(m_scene, p.model, 0);
        // Scene instances are numbered from 1, so n runs from 1 through count.
        for (int32_t n = 1; n <= count; ++n)
            p.list->push_back(lookup::instance(m_scene, p.model, 0, n));
        if (p.progress > 0.0f && m_app)
            m_app->setLoadingProgress(p.progress);
    }
    // Each envelope is reset before its value is set, so the channel holds that fixed value. All
    // pickups in these four lists are set to unit scale; coins and item pickups also get their
    // pitch set to zero.
    auto setChannels = [](const std::vector<SceneObject*>& list, bool pitch) {
        for (SceneObject* o : list) {
            for (int32_t c = ScaleX; c <= ScaleZ; ++c) {
                o->m_motion[c].m_envelope.reset();
                o->m_motion[c].m_value = 1.0f;
            }
            if (pitch) {
                o->m_motion[RotationP].m_envelope.reset();
                o->m_motion[RotationP].m_value = 0.0f;
            }
        }
    };
    setChannels(m_coins, true);
    setChannels(m_itemPickups, true);
    setChannels(m_hammerPickups, false);
    setChannels(m_quadDamagePickups, false);
}

void Race::measureCheckpoints()
{
    // These defaults stand whenever the level has fewer than three checks or the measured values
    // fail the ordering test below.
    m_checkValueAfterLine = 0;
    m_checkValueBeforeLine = 255;
    if (lookup::count(m_scene, "check", -1) < kCheckpointsForLaps)
        return;
    auto valueAt = [this](int32_t instance) {
        MeshObject* check = lookup::instance(m_scene, "check", -1, instance);
        // A missing instance gives 0, which the test below rejects as an after value and which is
        // smaller than any valid after value when read as a before value.
        if (!check)
            return 0;
        const Matrix4 m = check->getMatrix(0.0);
        return positionValue({m.at(3, 0), m.at(3, 1), m.at(3, 2)});
    };
    // Instances 2 and 3 are the check boxes just after and just before the line.
    const int32_t after = valueAt(2), before = valueAt(3);
    // Boxes that do not lie after and before the line tell nothing.
    if (after > 0 && before < 255 && after < before) {
        m_checkValueAfterLine = after;
        m_checkValueBeforeLine = before;
    }
}

bool Race::numberCheckpoints(std::string& why)
{
    const int32_t count = lookup::count(m_scene, "check", -1);
    for (int32_t n = 1; n <= count; ++n) {
        MeshObject* check = lookup::instance(m_scene, "check", -1, n);
        if (check && check->m_itemType == ItemCollision)
            static_cast<CollisionObject*>(check)->m_trigger = n - 1;
    }
    // A kart's last check box is one of these, on every machine.
    for (int32_t i = 0; i < m_kartCount; ++i)
        m_karts[i]->m_lapState.setCheckCount(count);
    // Last man standing counts no laps, so it needs no checks.
    if (m_setup->gameType != LastManStanding && count < kCheckpointsForLaps) {
        why = "the level has " + std::to_string(count) + " check objects; laps need " +
              std::to_string(kCheckpointsForLaps);
        return false;
    }
    return true;
}
