// The handlers of karts and wheels against the ground, walls and each other.
#include "game/race/ContactHandlers.h"

#include "engine/core/math/Random.h"
#include "engine/scene/CollisionObject.h"
#include "game/app/RaceSetup.h"
#include "game/app/TuningValues.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/Race.h"
#include "game/race/VectorOps.h"

#include <cmath>

namespace {

constexpr uint32_t kWallClass = 20;
// A kart leaning on a wall is carried along it at up to kGuideSpeed (m/s),
// by a force of up to kGuideGrip times its push against the wall. It leans
// on the wall when it comes at it no faster than kGuideImpact, and on a
// face of it when the wall's normal there rises no more than kGuideFace
// (the sine of its slope); front wheels turned from straight at the wall by
// less than kGuideLeast (the sine of the angle) show no way along it.
constexpr float kGuideSpeed = 6.0f;
constexpr float kGuideGrip = 3.0f;
constexpr float kGuideImpact = 1.0f;
constexpr float kGuideFace = 0.7f;
constexpr float kGuideLeast = 0.1f;

// A triangle of the floor whose normal rises more than kFloorFace (the
// sine of its slope's complement) is ground to drive on; a contact with it
// whose normal lies further than kFloorEdge (a cosine) from the triangle's
// own comes from one of its edges.
constexpr float kFloorFace = 0.7f;
constexpr float kFloorEdge = 0.5f;

constexpr int kWheelMode =
    dContactFDir1 | dContactSoftERP | dContactSoftCFM | dContactSlip1 | dContactSlip2 | dContactApprox1;

Vector3 toVector(const dReal* v)
{
    return {float(v[0]), float(v[1]), float(v[2])};
}

// Grip and drift of a wheel on the ground: friction across the axle, slip
// along the axle growing with the wheel's speed across it.
// The friction direction in the ground's plane. ODE takes the second
// friction direction as normal x fdir1: a first direction along the normal
// (a wheel at rest or dropping straight onto flat ground, as a kart put back
// on the track does) leaves that row empty, and the step ends in NaNs.
Vector3 inContactPlane(const Vector3& fdir, const Vector3& axis, const dReal* contactNormal)
{
    const Vector3 normal = toVector(contactNormal);
    Vector3 along = fdir - normal * vec::dot(normal, fdir);
    if (vec::lengthSquared(along) > 1e-6f * vec::lengthSquared(fdir) && vec::lengthSquared(along) > 1e-12f)
        return along;
    // Nothing of the motion across the axle lies on the ground: grip along
    // the direction the wheel rolls.
    along = vec::cross(normal, axis);
    if (vec::lengthSquared(along) > 1e-6f)
        return along;
    // The axle stands upright: any direction on the ground.
    dVector3 first, second;
    dPlaneSpace(contactNormal, first, second);
    return toVector(first);
}

ContactHandler wheelOnGround(ContactHandler answer, const CollisionObject& wheel, const Kart& kart, bool road,
                             const dContactGeom& contact)
{
    Vector3 fdir{0.0f, 1.0f, 0.0f};
    const Vector3 axis{wheel.m_axis[0], wheel.m_axis[1], wheel.m_axis[2]};
    if (wheel.m_body) {
        Vector3 v = toVector(dBodyGetLinearVel(wheel.m_body));
        if (v.length() == 0.0)
            v = {0.0f, 1.0f, 0.0f};
        fdir = vec::cross(axis, vec::cross(v, axis));
    }
    const float s = float(fdir.length());
    dSurfaceParameters& surface = answer.m_surface;
    surface.mode = kWheelMode;
    surface.mu = kart.m_mu;
    surface.soft_erp = wheelsERP;
    surface.soft_cfm = wheelsCFM;
    surface.slip1 = 0.0;
    surface.slip2 = 0.0;
    if (kart.m_gear != 0) {
        if (road) {
            float exponent = kart.m_driftExp;
            float slip = kart.m_slip;
            if (kart.m_oilHitSteps != 0) {
                exponent *= 3.0f;
                slip *= 4.0f;
            }
            surface.slip1 = slip;
            surface.slip2 = std::pow(s, exponent) * kart.m_drift;
        } else {
            surface.slip1 = kart.m_slip;
            surface.slip2 = s * kart.m_drift;
        }
    }
    fdir = inContactPlane(fdir, axis, contact.normal);
    fdir.normalize();
    answer.m_fdir1[0] = fdir.x;
    answer.m_fdir1[1] = fdir.y;
    answer.m_fdir1[2] = fdir.z;
    answer.m_fdir1[3] = 0.0;
    answer.m_createContact = true;
    return answer;
}

// A slippery contact of chassis parts, softened by the kart values.
ContactHandler slippery(ContactHandler answer)
{
    answer.m_surface.mu = 0.0;
    answer.m_surface.soft_erp = kartERP;
    answer.m_surface.soft_cfm = kartCFM;
    return answer;
}

// Where the kart's front wheels roll, along the ground: across their axles
// the way the kart faces.
Vector3 frontWheelHeading(const Kart& kart)
{
    Vector3 sum{0.0f, 0.0f, 0.0f};
    for (int corner : {Kart::FL, Kart::FR}) {
        const SceneObject* wheel = kart.m_wheel[corner];
        if (!wheel)
            continue;
        Vector3 rolling = vec::cross(Vector3{0.0f, 1.0f, 0.0f},
                                     Vector3{wheel->m_axis[0], wheel->m_axis[1], wheel->m_axis[2]});
        if (vec::dot(rolling, kart.m_forward) < 0.0f)
            rolling = rolling * -1.0f;
        if (vec::lengthSquared(rolling) > 1e-6f)
            sum = sum + vec::unit(rolling);
    }
    return vec::lengthSquared(sum) > 1e-6f ? vec::unit(sum) : kart.m_forward;
}

// How a wall lets go of a kart that leans on it. The wall holds nothing (it
// is slippery); the kart's own tyres do. They roll only the way the front
// wheels point and grip hard sideways, so once the nose lies against a wall
// every way forwards they allow runs into it, whichever way the wheels are
// turned, and the drive's push against the wall turns a kart that met it at
// an angle until its nose lies flat on it: a kart with its foot down stayed
// there, steered away or not, until it reversed. So the wall's face takes
// the kart along itself the way the front wheels point, as a bumper scrapes
// round a barrier: a kart steered away from the wall slides off it and
// drives free, one that meets it at an angle slides along it, one that
// meets it head-on with its wheels straight stays. Only a kart going
// forwards that leans on a face of the wall is carried, and never beyond
// kGuideSpeed along it: one that strikes a wall or scrapes along it faster
// meets the slippery wall it always met.
void guideAlongWall(ContactHandler& answer, const Kart& kart, const dContactGeom& contact, bool kartFirst)
{
    if (kart.m_gear != 1)
        return;
    // The contact's normal points into the first geom: here, out of the wall.
    const Vector3 out = toVector(contact.normal) * (kartFirst ? 1.0f : -1.0f);
    if (std::fabs(out.y) > kGuideFace || vec::dot(kart.m_velocity, out) < -kGuideImpact)
        return;
    // Level along the face, the way the front wheels point: a face that
    // leans back must not lift the kart onto it.
    const Vector3 level = vec::unit(vec::cross(Vector3{0.0f, 1.0f, 0.0f}, out));
    const float lean = vec::dot(frontWheelHeading(kart), level);
    if (std::fabs(lean) < kGuideLeast)
        return;
    const Vector3 way = lean > 0.0f ? level : level * -1.0f;
    if (vec::dot(kart.m_velocity, way) >= kGuideSpeed)
        return;
    dSurfaceParameters& surface = answer.m_surface;
    surface.mode |= dContactFDir1 | dContactMotion1 | dContactMu2;
    surface.mu = kGuideGrip;
    surface.mu2 = 0.0;
    // The kart's speed along fdir1 against the wall, which has no body:
    // ODE makes the kart the contact's first body whichever geom it is.
    surface.motion1 = kGuideSpeed;
    answer.m_fdir1[0] = way.x;
    answer.m_fdir1[1] = way.y;
    answer.m_fdir1[2] = way.z;
    answer.m_fdir1[3] = 0.0;
}

// Whether a contact of a kart's body with the floor comes from the edge of
// a triangle it could drive on. The floor is one mesh of triangles, and its
// inner edges (where a kerb's triangle meets the verge's on a ramp, say)
// stand as much in the way of a box crossing them as the faces do: the
// contact's normal lies along the ground, and the kart, its wheels rolling
// freely over the same seam, was stopped dead as at a wall. Such an edge is
// only a seam between two faces of the ground, each of which holds the body
// up where it reaches them.
bool onAFloorSeam(const dContactGeom& contact, bool kartFirst)
{
    const dGeomID floor = kartFirst ? contact.g2 : contact.g1;
    const int side = kartFirst ? contact.side2 : contact.side1;
    if (dGeomGetClass(floor) != dTriMeshClass || side < 0 || side >= dGeomTriMeshGetTriangleCount(floor))
        return false;
    dVector3 a, b, c;
    dGeomTriMeshGetTriangle(floor, side, &a, &b, &c);
    const Vector3 face = vec::cross(toVector(b) - toVector(a), toVector(c) - toVector(a));
    if (vec::lengthSquared(face) < 1e-12f)
        return false;
    Vector3 up = vec::unit(face);
    if (up.y < 0.0f)
        up = up * -1.0f;
    if (up.y < kFloorFace)
        return false;
    // The contact's normal points into the first geom.
    const Vector3 out = toVector(contact.normal) * (kartFirst ? 1.0f : -1.0f);
    return vec::dot(out, up) < kFloorEdge;
}

} // namespace

CollisionObject* RaceContactHandler::object(const dContactGeom& contact, uint32_t surfaceClass)
{
    for (dGeomID geom : {contact.g1, contact.g2}) {
        auto* object = static_cast<CollisionObject*>(dGeomGetData(geom));
        if (object && object->m_surfaceClass == surfaceClass)
            return object;
    }
    return nullptr;
}

CollisionObject* RaceContactHandler::other(const dContactGeom& contact, const CollisionObject* one)
{
    auto* first = static_cast<CollisionObject*>(dGeomGetData(contact.g1));
    auto* second = static_cast<CollisionObject*>(dGeomGetData(contact.g2));
    return first == one ? second : first;
}

Kart* RaceContactHandler::kartOf(const CollisionObject* object)
{
    if (!object)
        return nullptr;
    const uint32_t c = object->m_surfaceClass;
    return c == 2 || c == 3 || c == 6 ? static_cast<Kart*>(object->m_owner) : nullptr;
}

ContactHandler RaceContactHandler::noContact() const
{
    ContactHandler answer = *this;
    answer.m_createContact = false;
    return answer;
}

WheelRoadContact::WheelRoadContact(Race* race) : RaceContactHandler(race) {}

ContactHandler WheelRoadContact::onContact(const dContactGeom& contact)
{
    CollisionObject* wheel = object(contact, 6);
    Kart* kart = kartOf(wheel);
    if (!kart)
        return *this;
    kart->m_onRoughGround = 0;
    return wheelOnGround(*this, *wheel, *kart, true, contact);
}

WheelRoughContact::WheelRoughContact(Race* race) : RaceContactHandler(race) {}

ContactHandler WheelRoughContact::onContact(const dContactGeom& contact)
{
    CollisionObject* wheel = object(contact, 6);
    Kart* kart = kartOf(wheel);
    if (!kart)
        return *this;
    kart->m_onRoughGround = 1;
    Vector3 velocity;
    kart->getVelocity(velocity);
    if (velocity.length() > 4.0) {
        // Dust of the ground: snow, grass or sand, one of two looks each.
        const CollisionObject* ground = other(contact, wheel);
        const uint32_t kind = ground ? ground->m_surfaceClass : 0;
        const int32_t base = kind == 11 ? 4 : kind == 12 ? 6 : kind == 13 ? 2 : -1;
        if (base >= 0) {
            const float at[3] = {float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2])};
            const Vector3& h = kart->m_forward;
            const float direction[3] = {-h.x, -h.y + 0.5f, -h.z};
            m_race->spawnEffect(base + (engineRand() & 1), at, direction, 1.0f, 1);
        }
    }
    return wheelOnGround(*this, *wheel, *kart, false, contact);
}

ChassisScrapeContact::ChassisScrapeContact(Race* race) : RaceContactHandler(race) {}

ContactHandler ChassisScrapeContact::onContact(const dContactGeom& contact)
{
    ContactHandler answer = slippery(*this);
    auto* first = static_cast<CollisionObject*>(dGeomGetData(contact.g1));
    auto* second = static_cast<CollisionObject*>(dGeomGetData(contact.g2));
    if (first && second && (first->m_surfaceClass == kWallClass || second->m_surfaceClass == kWallClass)) {
        const bool kartFirst = first->m_surfaceClass != kWallClass;
        if (Kart* pressing = kartOf(kartFirst ? first : second))
            guideAlongWall(answer, *pressing, contact, kartFirst);
    } else if (first && second && (first->m_surfaceClass == 2) != (second->m_surfaceClass == 2) &&
               onAFloorSeam(contact, first->m_surfaceClass == 2)) {
        return noContact();
    }
    Kart* kart = kartOf(first && first->m_surfaceClass == 2 ? first : second);
    if (!kart)
        return answer;
    if (kart->m_index == 0 && kart->m_controller && kart->m_controller->getType() == KartController::Human)
        m_race->playCue(24);
    const float at[3] = {float(contact.pos[0]), float(contact.pos[1]), float(contact.pos[2])};
    const float none[3] = {0.0f, 0.0f, 0.0f};
    m_race->spawnEffect(13, at, none, 1.0f, 1);
    return answer;
}

KartKartContact::KartKartContact(Race* race) : RaceContactHandler(race) {}

ContactHandler KartKartContact::onContact(const dContactGeom& contact)
{
    const ContactHandler answer = slippery(*this);
    if (!m_race->m_setup || m_race->m_setup->gameType != Race::LastManStanding)
        return answer;
    Kart* karts[2] = {kartOf(static_cast<CollisionObject*>(dGeomGetData(contact.g1))),
                      kartOf(static_cast<CollisionObject*>(dGeomGetData(contact.g2)))};
    if (!karts[0] || !karts[1] || karts[0] == karts[1])
        return answer;
    // A kart driving straight at another rams it.
    for (int a = 0; a < 2; ++a) {
        Kart& attacker = *karts[a];
        Kart& victim = *karts[1 - a];
        if (attacker.m_controller && attacker.m_controller->getType() == KartController::Network)
            continue;
        const Vector3 toVictim = vec::unit(victim.m_position - attacker.m_position);
        if (vec::dot(attacker.m_forward, toVictim) > 0.707f && attacker.m_speed > 1.0f)
            victim.applyHit(18, attacker.m_index, 0, true);
    }
    return answer;
}

WheelWheelContact::WheelWheelContact(Race* race) : RaceContactHandler(race) {}

ContactHandler WheelWheelContact::onContact(const dContactGeom&)
{
    return slippery(*this);
}

WheelChassisContact::WheelChassisContact(Race* race) : RaceContactHandler(race) {}

ContactHandler WheelChassisContact::onContact(const dContactGeom&)
{
    return noContact();
}

Class35Contact::Class35Contact(Race* race) : RaceContactHandler(race) {}

ContactHandler Class35Contact::onContact(const dContactGeom&)
{
    return *this;
}
