/*
 * Builds one kart from its kart scene and driver scene, and provides the helpers that move it and
 * switch its physics. The constructor first links its controllers. It then loads the kart scene,
 * finds the parts, seats the wheels, applies the look, loads the driver and its animations, and
 * sets the drive values from the record, the engine class and the upgrades. A lookup that fails
 * appends a name to m_missing instead of stopping the build. setTransform moves the root and then
 * rebuilds bodies, joints and geoms in that order; setPhysicsEnabled and holdStill switch
 * everything under the root.
 */
#include "game/race/Kart.h"

#include "engine/lightwave/LwoFile.h"
#include "engine/scene/CollisionObject.h"
#include "engine/scene/MixerRecords.h"
#include "engine/scene/OdeJointItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "game/app/ConfigRecords.h"
#include "game/race/KartController.h"
#include "game/race/Race.h"
#include "game/race/SceneLookup.h"

#include <ode/ode.h>

#include <cmath>

namespace {

// The suspension bodies are layers of our one kart object.
const char* const kKartObjectFile = "D:\\Zoprax9/3dobjects_cars/kart_01.lwo";
// The layer of kKartObjectFile holding each corner's suspension body, in Corner order (FL, FR, BL,
// BR).
const int32_t kSuspensionLayers[Kart::Corners] = {11, 5, 19, 13};
const char* const kSmokeObject = "D:\\Zoprax9/3dobjects_extras/rauch.lwo";
const char* const kShadowObject = "D:\\Zoprax9/3dobjects_cars/kart_shadow.lwo";

// Replicated energy values are numbered from here by kart index.
constexpr int32_t kEnergyIdBase = 39;
// The lap counts of karts 0 to 6 follow the energies.
constexpr int32_t kLapStateIdBase = 46;

// The animation ids taken from the driver ("Character") and the kart's own
// actor ("kart"), by their motion names.
struct AnimationName {
    int32_t id;
    const char* actor;
    const char* motion;
};
// Ids run 0 to 29 in Animation order. A missing actor or motion leaves that slot of m_animation
// null. Ids 21 and 26 name the same motion, so both slots end up pointing at it.
const AnimationName kAnimationNames[Kart::kAnimations] = {
    {0, "Character", "Fahren"},
    {1, "Character", "Lenken_LI"},
    {2, "Character", "Lenken_RE"},
    {3, "Character", "Rueckwaerts"},
    {4, "Character", "Rueckwaerts_LI"},
    {5, "Character", "Rueckwaerts_RE"},
    {6, "Character", "Crash"},
    {7, "Character", "Sieger"},
    {8, "Character", "Verlierer"},
    {9, "Character", "Ueberholen_LI"},
    {10, "Character", "Ueberholen_RE"},
    {11, "Character", "Ueberholt_werden_LI"},
    {12, "Character", "Ueberholt_werden_RE"},
    {13, "Character", "Aktivieren"},
    {14, "Character", "Schneeball"},
    {15, "kart", "hammer"},
    {16, "kart", "health"},
    {17, "kart", "quaddamage"},
    {18, "Character", "Faser_schiessen"},
    {19, "Character", "huepfen"},
    {20, "Character", "Speedup"},
    {21, "Character", "Schleudern"},
    {22, "Character", "Kuerbis_werfen"},
    {23, "kart", "schutzschild"},
    {24, "kart", "elektroschock"},
    {25, "Character", "panzer"},
    {26, "Character", "Schleudern"},
    {27, "kart", "rauch"},
    {28, "Character", "Fallen"},
    {29, "Character", "Fehlstart"},
};

// Sets a body's total mass, keeping the shape of its mass distribution.
void setMass(SceneObject* object, float mass)
{
    // dMassAdjust scales by the ratio of the new mass to the old one, so the current mass must be
    // positive as well. A zero, negative, NaN or infinite target leaves the body untouched.
    if (!object || !object->m_body || !std::isfinite(mass) || !(mass > 0.0f) || !(object->m_mass.mass > 0.0))
        return;
    // Adjusted on a copy so that the stored record and the ODE body change together or not at all.
    dMass m = object->m_mass;
    dMassAdjust(&m, mass);
    // ODE stops the process on a mass it rejects.
    if (!dMassCheck(&m))
        return;
    object->m_mass = m;
    // For example, a record of mass 2 adjusted to 4 also has its inertia tensor doubled.
    dBodySetMass(object->m_body, &m);
}

// Rebuilds the bodies under `item`, parents before their children, so that
// a child's body is placed by its parent's new matrix.
void rebuildBodies(SceneObject* item)
{
    // Depth first: each child is rebuilt before its own children.
    for (SceneObject* child : item->m_children) {
        // Joints are skipped here; setTransform creates them in a later pass, after every body
        // under the root has been rebuilt.
        if (child->m_body && child->m_itemType != ItemOdeJoint) {
            child->createBody();
            SceneObject::invalidateTree(child);
        }
        rebuildBodies(child);
    }
}

} // namespace

Kart::Kart(Stream* files, Scene* scene, int32_t index, const KartInfo* info, KartController* driver,
           KartController* finishDriver, const int32_t* look, const UpgradeTable* upgrades, int32_t ccm)
    : m_index(index), m_scene(scene)
{
    // Ids are offset by kart index so each kart's replicated values differ; for example, kart 2
    // uses energy id 41 and lap state id 48.
    m_energy.setId(index + kEnergyIdBase);
    m_controller = driver;
    m_finishController = finishDriver;
    // Under a network controller the replicated values are written on the other machine and only
    // read here.
    m_drivenElsewhere = driver && driver->getType() == KartController::Network;
    m_lapState.setId(index + kLapStateIdBase);
    m_lapState.setDrivenHere(!m_drivenElsewhere);
    m_energy.setDrivenHere(!m_drivenElsewhere);
    // Both controllers get their reference and back pointer before anything can fail, so the
    // destructor's releases match on every path, the early return included.
    for (KartController* c : {driver, finishDriver}) {
        if (c) {
            c->addRef();
            c->m_kart = this;
        }
    }
    // Nothing is loaded without a scene or record; a non-empty m_missing makes the race refuse the
    // kart.
    if (!scene || !info) {
        m_missing = "kart record";
        return;
    }
    // A failed load does not stop the build; the lookups that follow add their own names.
    if (!scene->loadLWS(files, info->kartFile, nullptr, 0.0f, 0.7f))
        m_missing += " " + info->kartFile;
    findParts(files, *info);
    if (m_root)
        SceneObject::invalidateTree(m_root);
    seatWheels();
    // Used for both the look and the tuning when no look is given: all upgrade levels 0, colour
    // entry -1, logo 0.
    static const int32_t stock[6] = {0, 0, 0, 0, -1, 0};
    applyLook(files, look ? look : stock);
    loadCharacter(files, *info);
    applyTuning(*info, upgrades, look ? look : stock, ccm);

    // Ranks start at the kart's index.
    m_rank = m_previousRank = index;
    m_energy.start(KartEnergy::kFull);
    // Every other starting value is the member's own.
    playAnimation(AnimDrive, 1.0f, 0.1f, 0.1f, 10000.0f, false, true, false);
    endAnimation(AnimReverse, -1.0f, true);
    for (int32_t i = 0; i < kLayers; ++i) {
        // A layer that is not found, or is hidden in the scene, counts as invisible.
        m_layer[i] = lookup::instance(scene, info->kartObject, i, index + 1);
        m_layerVisible[i] = m_layer[i] && !m_layer[i]->m_hidden ? 1 : 0;
    }
    // The controller is reset only once every part and drive value has been set.
    if (m_controller)
        m_controller->reset();
}

Kart::~Kart()
{
    // Either may be the other: each reference is dropped on its own.
    if (m_finishController)
        m_finishController->release();
    if (m_controller)
        m_controller->release();
}

void Kart::findParts(Stream* files, const KartInfo& info)
{
    // Scene instances count from 1, so kart 0 looks up instance 1.
    const int32_t instance = m_index + 1;
    auto find = [&](const std::string& name, bool needed) -> MeshObject* {
        MeshObject* object = lookup::instance(m_scene, name, -1, instance);
        if (!object && needed)
            m_missing += " " + name;
        return object;
    };
    // The kart scene's own root is the one its load just made.
    m_root = lookup::last(m_scene, info.kartFile);
    m_chassis = find("chassis", true);
    // Layer 0 of the kart object is the painted body; it is hidden in the scene because render
    // draws it.
    m_body = lookup::instance(m_scene, info.kartObject, 0, instance);
    if (m_body)
        m_body->m_hidden = 1;
    else
        m_missing += " " + info.kartObject;
    // Rows follow Corner order, each holding the wheel joint and then the suspension joint.
    const std::string* jointNames[Corners][2] = {
        {&info.jointFLwheel, &info.jointFLsuspension},
        {&info.jointFRwheel, &info.jointFRsuspension},
        {&info.jointBLwheel, &info.jointBLsuspension},
        {&info.jointBRwheel, &info.jointBRsuspension},
    };
    const std::string* wheelNames[Corners] = {&info.wheelFL, &info.wheelFR, &info.wheelBL, &info.wheelBR};
    for (int c = 0; c < Corners; ++c) {
        m_wheelJoint[c] = find(*jointNames[c][0], true);
        m_suspensionJoint[c] = find(*jointNames[c][1], true);
        m_wheel[c] = find(*wheelNames[c], true);
        m_suspension[c] = lookup::instance(m_scene, kKartObjectFile, kSuspensionLayers[c], instance);
        if (!m_suspension[c])
            m_missing += " suspension layer " + std::to_string(kSuspensionLayers[c]);
        // The drive sets motors on these joints and reads the wheels' bodies.
        for (SceneObject* joint : {m_wheelJoint[c], m_suspensionJoint[c]})
            if (joint && joint->m_itemType != ItemOdeJoint)
                m_missing += " " + joint->m_name + " (not a joint)";
        // A wheel needs both a body and a collision geom.
        if (m_wheel[c] && (!m_wheel[c]->m_body || m_wheel[c]->m_itemType != ItemCollision))
            m_missing += " " + m_wheel[c]->m_name + " (no body and geom)";
        if (m_wheel[c])
            m_wheel[c]->m_owner = this;
    }
    if (m_chassis && !m_chassis->m_body)
        m_missing += " chassis (no body)";
    if (!m_root)
        m_missing += " " + info.kartFile + " (root)";

    // Masses are set only after every part has been looked up; setMass skips null parts.
    for (int c = 0; c < Corners; ++c) {
        setMass(m_suspension[c], info.masssuspensions);
        setMass(m_wheel[c], info.masswheels);
    }
    setMass(m_chassis, info.mass);
    setSpring(info.spring, info.damper);
    m_cameraTarget = find("CameraTarget", true);

    // Every kart scene carries the same number of chassis collision parts.
    const int32_t perKart = lookup::count(m_scene, "kartcol", -1) / instance;
    // The kartcol count divided by index + 1 gives each kart's share only when karts 0 to m_index
    // have been built. For example, kart 2 with 12 parts loaded gets 4, at instances 9 to 12.
    for (int32_t k = 0; k < perKart; ++k)
        if (MeshObject* part = lookup::instance(m_scene, "kartcol", -1, m_index * perKart + 1 + k))
            part->m_owner = this;
    // Smoke pieces are layers 0 to 4 of the smoke object.
    for (int32_t k = 0; k < kSmoke; ++k)
        m_smoke[k] = lookup::instance(m_scene, kSmokeObject, k, instance);

    const float unit[3] = {1.0f, 1.0f, 1.0f};
    // The probe is a ray 100 long in the race's ray space. It stays disabled here, so it tests
    // nothing until it is enabled again.
    m_groundRay = m_scene->addCollisionObject(ShapeRay, 3, Race::SpaceRay, unit, "");
    if (m_groundRay->m_geom) {
        dGeomRaySetLength(m_groundRay->m_geom, 100.0);
        dGeomDisable(m_groundRay->m_geom);
    }
    m_groundRay->m_owner = this;
    // The kart draws its shadow itself.
    m_shadow = m_scene->loadObjectLayer(files, kShadowObject, 0, nullptr);
    if (m_shadow)
        m_shadow->m_hidden = 1;
}

void Kart::loadCharacter(Stream* files, const KartInfo& info)
{
    if (!m_scene->loadLWS(files, info.characterFile, nullptr, 0.0f, 0.7f))
        m_missing += " " + info.characterFile;
    // The driver rides on the painted body.
    m_character = lookup::last(m_scene, info.characterFile);
    // Parenting the driver to the painted body makes the driver follow the body's matrix.
    if (m_character && m_body)
        m_body->addChild(m_character);
    // For each entry, the first motion with exactly that name on this kart's actor fills the slot.
    for (const AnimationName& a : kAnimationNames) {
        MixerActor* actor = m_scene->findObject(a.actor, m_index);
        if (!actor)
            continue;
        for (MixerMotion* motion : actor->motions)
            if (motion && motion->name == a.motion) {
                m_animation[a.id] = motion;
                break;
            }
    }
    m_exclusiveAnimation = -1;

    // The surfaces applyTint recolours: the listed surfaces of the kart object, looked up as
    // object@surface, plus every tag surface of the driver object.
    static const char* const tinted[] = {"chromed metal", "kart kunststoff", "kart logo", "kart metal",
                                         "kart reifen"};
    SceneManager* manager = m_scene->m_manager;
    if (!manager)
        return;
    for (const char* name : tinted)
        if (Surface* surface = manager->findSurface(info.kartObject + "@" + name))
            m_tintSurfaces.push_back(surface);
    if (LwoFile* file = manager->findLwoFile(info.characterObject))
        for (Surface* surface : file->m_tagSurfaces)
            if (surface)
                m_tintSurfaces.push_back(surface);
}

void Kart::applyTuning(const KartInfo& info, const UpgradeTable* upgrades, const int32_t* look, int32_t ccm)
{
    static const float classFactor[3] = {0.7f, 0.85f, 1.0f};
    // A class outside 0 to 2 takes the factor of class 0. Only the forward speed scales; for
    // example, class 1 with a record speed of 20 gives 17.
    const float factor = classFactor[ccm >= 0 && ccm <= 2 ? ccm : 0];
    // The base fields keep the class-scaled speeds from before upgrades apply.
    m_forwardSpeed = m_baseForwardSpeed = info.forwardSpeed * factor;
    m_forwardForce = info.forwardForce;
    m_backwardSpeed = m_baseBackwardSpeed = info.backwardSpeed;
    m_backwardForce = info.backwardForce;
    m_brakeForce = info.brakeForce;
    m_idleForce = info.idleForce;
    m_reverseThreshold = 0.2f;
    m_mu = info.mu;
    m_slip = info.slip;
    m_drift = info.drift;
    m_driftExp = info.driftexp;
    m_steerSpeed = info.steerspeed;
    m_steerAngle = info.steerangle;
    m_steerAngleMin = info.steeranglemin;
    m_turboTime = info.turbotime;
    m_special = info.special;
    // A computer driver gets fixed grip, drift and steering in place of the record's, but keeps
    // its speeds and forces.
    if (m_controller && m_controller->getType() == KartController::Computer)
        useComputerHandling(0.3f, 0.002f);
    if (!upgrades)
        return;
    // The look's levels come from profiles and peers: a level the tables do
    // not have changes nothing.
    const std::vector<UpgradeInfo>* lists[4] = {&upgrades->spoiler, &upgrades->sideskirts, &upgrades->engine,
                                                &upgrades->tires};
    // Look entries are reordered to match the tables: spoiler 0, side skirts 2, engine 3, tyres 1.
    // Factors compound, so two upgrades with speed 1.1 give 1.21.
    const int32_t levels[4] = {look[0], look[2], look[3], look[1]};
    for (int k = 0; k < 4; ++k)
        if (const UpgradeInfo* u = UpgradeTable::at(*lists[k], levels[k])) {
            m_forwardSpeed *= u->speed;
            m_forwardForce *= u->acceleration;
        }
    for (int k = 0; k < 4; ++k)
        if (const UpgradeInfo* u = UpgradeTable::at(*lists[k], levels[k]))
            m_drift *= u->drift;
}

void Kart::useComputerHandling(float slip, float drift)
{
    // Both steering angles are set to π/4, so the computer's maximum and minimum angles are equal.
    m_mu = 5.0f;
    m_slip = slip;
    m_drift = drift;
    m_driftExp = 1.0f;
    m_steerAngle = m_steerAngleMin = 0.7853982f;
    m_reverseThreshold = 0.05f;
}

void Kart::setTransform(const Vector3& position, const Vector3& rotation)
{
    if (!m_root)
        return;
    const float p[3] = {position.x, position.y, position.z};
    const float r[3] = {rotation.x, rotation.y, rotation.z};
    m_root->setPosition(p);
    m_root->setRotation(r, false);
    SceneObject::invalidateTree(m_root);
    // The matrices are invalidated first so bodies are rebuilt from the new pose. Joints are
    // created after all bodies, then collision items are initialised, and finally the tree is
    // invalidated again before the position is cached.
    rebuildBodies(m_root);
    m_root->forEachChild([](SceneObject* item) {
        if (item->m_itemType == ItemOdeJoint)
            item->createBody();
    });
    m_root->forEachChild([](SceneObject* item) {
        if (item->m_itemType == ItemCollision)
            item->initialize();
    });
    SceneObject::invalidateTree(m_root);
    getChassisPosition(m_position);
}

void Kart::getVelocity(Vector3& out)
{
    // Zero when there is no chassis body.
    out = {0.0f, 0.0f, 0.0f};
    if (m_chassis && m_chassis->m_body) {
        const dReal* v = dBodyGetLinearVel(m_chassis->m_body);
        out = {float(v[0]), float(v[1]), float(v[2])};
    }
}

void Kart::getChassisPosition(Vector3& out)
{
    if (!m_chassis)
        return;
    // The translation sits in row 3 of the matrix; getBodyForward reads the z axis from row 2.
    const Matrix4 m = m_chassis->getMatrix(0.0);
    out = {m.at(3, 0), m.at(3, 1), m.at(3, 2)};
}

void Kart::getBodyForward(Vector3& out)
{
    if (!m_body)
        return;
    const Matrix4 m = m_body->getMatrix(0.0);
    out = {m.at(2, 0), m.at(2, 1), m.at(2, 2)};
}

void Kart::predictPosition(float seconds, Vector3& out) const
{
    // A straight-line guess from the cached position, forward axis and speed, with no turning;
    // speed 10 over 0.5 s moves 5 along m_forward.
    out = m_position + m_forward * (m_speed * seconds);
}

void Kart::setSpring(float spring, float damper)
{
    for (SceneObject* joint : m_suspensionJoint)
        if (joint && joint->m_itemType == ItemOdeJoint) {
            static_cast<OdeJointItem*>(joint)->m_springForce = spring;
            static_cast<OdeJointItem*>(joint)->m_damperForce = damper;
        }
}

void Kart::setSmoke(SceneObject* target)
{
    for (SceneObject* smoke : m_smoke)
        if (smoke)
            smoke->m_target = target;
}

void Kart::setEnergy(int32_t energy)
{
    // Clamped to 0 to 100; for example, 130 becomes 100.
    m_energy.set(energy < 0 ? 0 : energy > 100 ? 100 : energy);
}

void Kart::setPhysicsEnabled(bool on)
{
    if (!m_root)
        return;
    // Clearing m_held lets a later holdStill act from a known state.
    m_held = 0;
    m_root->forEachChild([on](SceneObject* item) {
        if (item->m_body)
            on ? dBodyEnable(item->m_body) : dBodyDisable(item->m_body);
        if (item->m_itemType == ItemCollision)
            if (dGeomID geom = static_cast<CollisionObject*>(item)->m_geom)
                on ? dGeomEnable(geom) : dGeomDisable(geom);
    });
    // When switched off, the shadow is dropped and m_holeSteps becomes -1, which marks the kart as
    // out of the race.
    if (!on) {
        m_shadow = nullptr;
        m_holeSteps = -1;
    }
}

void Kart::holdStill(bool on)
{
    // Nothing happens when the state already matches.
    if (!m_root || bool(m_held) == on)
        return;
    // A kart whose chassis is already disabled is not held, so releasing the hold can never
    // re-enable it.
    if (on && !(m_chassis && m_chassis->m_body && dBodyIsEnabled(m_chassis->m_body)))
        return;
    m_held = on ? 1 : 0;
    m_root->forEachChild([on](SceneObject* item) {
        if (dBodyID body = item->m_body) {
            // A held body gathers what the kart adds to it each step; it
            // comes back without it, and with the settled kart's last
            // (all but zero) velocities.
            dBodySetForce(body, 0.0, 0.0, 0.0);
            dBodySetTorque(body, 0.0, 0.0, 0.0);
            // Only the bodies are switched; geoms keep colliding.
            on ? dBodyDisable(body) : dBodyEnable(body);
        }
    });
}

void Kart::playCue(uint32_t cue)
{
    // Without a current race no cue plays.
    if (Race* race = Race::current())
        race->playCue(cue);
}
