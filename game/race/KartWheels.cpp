// Where the kart's wheel carriers and wheels are drawn: where its frame
// holds them. Every step the solver meets the joints between chassis,
// carriers and wheels only as far as its few iterations get, so a hard hit
// (a wall, a kerb met at speed, another kart) lets a light carrier or wheel
// yield from its joint by a hand's breadth for a step or two before the
// joints pull it back. The bodies go on as the solver left them; what the
// player sees is the kart as its joints define it: each carrier on its
// suspension's line at the travel it has (within the suspension's reach),
// each wheel on its carrier's axle,
// steered about its pivot and turned about its axle as far as its body
// turned.
#include "game/race/Kart.h"

#include "engine/scene/OdeJointItem.h"
#include "engine/scene/SceneObject.h"
#include "game/race/VectorOps.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

namespace {

// The suspension's travel either way from where it holds the wheel at
// rest; a hard hit can push a carrier's body further for a step.
constexpr float kMostTravel = 0.15f;

using SceneMath::product;
using SceneMath::transformPoint;

Matrix4 bodyMatrix(dBodyID body)
{
    const dReal* r = dBodyGetRotation(body);
    const dReal* p = dBodyGetPosition(body);
    Matrix4 m = Matrix4::identity();
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m.at(row, col) = float(r[col * 4 + row]);
    m.at(3, 0) = float(p[0]);
    m.at(3, 1) = float(p[1]);
    m.at(3, 2) = float(p[2]);
    return m;
}

Vector3 row(const Matrix4& m, int r)
{
    return {m.at(r, 0), m.at(r, 1), m.at(r, 2)};
}

// A direction turned by the matrix, without its translation.
Vector3 turn(const Vector3& v, const Matrix4& m)
{
    return {v.x * m.at(0, 0) + v.y * m.at(1, 0) + v.z * m.at(2, 0),
            v.x * m.at(0, 1) + v.y * m.at(1, 1) + v.z * m.at(2, 1),
            v.x * m.at(0, 2) + v.y * m.at(1, 2) + v.z * m.at(2, 2)};
}

Matrix4 inverse(const Matrix4& m)
{
    Matrix4 out;
    Matrix4::inverseAffine(out, m);
    return out;
}

// The shortest turn that takes unit vector a onto unit vector b, for row
// vectors (v' = v * R).
Matrix4 turnOnto(const Vector3& a, const Vector3& b)
{
    const Vector3 k = vec::cross(a, b);
    const float s = float(k.length()), c = vec::dot(a, b);
    Matrix4 r = Matrix4::identity();
    if (!(s > 1e-6f) || !(c > 0.0f))
        return r;
    const Vector3 n = k * (1.0f / s);
    const float t = 1.0f - c;
    // Rodrigues' rotation, column form R[i][j]; the row form is its transpose.
    const float col[3][3] = {
        {t * n.x * n.x + c, t * n.x * n.y - s * n.z, t * n.x * n.z + s * n.y},
        {t * n.x * n.y + s * n.z, t * n.y * n.y + c, t * n.y * n.z - s * n.x},
        {t * n.x * n.z - s * n.y, t * n.y * n.z + s * n.x, t * n.z * n.z + c},
    };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.at(i, j) = col[j][i];
    return r;
}

// Puts the object's drawn matrix at `world` through its local matrix.
void drawAt(SceneObject* object, const Matrix4& world, double time)
{
    object->m_localMatrix = object->m_parent ? product(world, inverse(object->m_parent->getMatrix(time, true))) : world;
    object->m_useLocalMatrix = 1;
}

} // namespace

void Kart::seatWheels()
{
    m_wheelsSeated = false;
    if (!m_chassis || !m_chassis->m_body)
        return;
    const Matrix4 toChassis = inverse(m_chassis->getMatrix(0.0, true));
    for (int c = 0; c < Corners; ++c) {
        SceneObject *carrier = m_suspension[c], *wheel = m_wheel[c];
        SceneObject *joint = m_wheelJoint[c], *spring = m_suspensionJoint[c];
        if (!carrier || !carrier->m_body || !wheel || !wheel->m_body || !joint || !spring)
            return;
        WheelSeat& seat = m_wheelSeat[c];
        seat.carrier = product(carrier->getMatrix(0.0, true), toChassis);
        seat.wheel = product(wheel->getMatrix(0.0, true), toChassis);
        // A slider slides along its item's X axis; a hinge-2 steers about
        // its X axis and rolls about its Y axis, a hinge rolls about its X
        // axis.
        const Matrix4 slide = spring->getMatrix(0.0, true), hinge = joint->getMatrix(0.0, true);
        seat.slide = vec::unit(turn(row(slide, 0), toChassis));
        seat.steers = c == FL || c == FR;
        seat.pivot = seat.steers ? vec::unit(turn(row(hinge, 0), toChassis)) : Vector3{};
        seat.axle = vec::unit(turn(row(hinge, seat.steers ? 1 : 0), toChassis));
        seat.ownAxle = vec::unit(turn(seat.axle, inverse(seat.wheel)));
        if (seat.slide.length() == 0.0 || seat.axle.length() == 0.0 || seat.ownAxle.length() == 0.0)
            return;
    }
    m_wheelsSeated = true;
}

void Kart::holdWheels(double time)
{
    if (!m_wheelsSeated)
        return;
    // A kart whose physics went (one another machine drives) is drawn from
    // its scene's placement again.
    bool bodies = m_chassis->m_body != nullptr;
    for (int c = 0; c < Corners; ++c)
        bodies = bodies && m_suspension[c]->m_body && m_wheel[c]->m_body;
    if (!bodies) {
        for (int c = 0; c < Corners; ++c)
            m_suspension[c]->m_useLocalMatrix = m_wheel[c]->m_useLocalMatrix = 0;
        m_wheelsSeated = false;
        return;
    }
    const Matrix4 chassis = bodyMatrix(m_chassis->m_body);
    const Matrix4 toChassis = inverse(chassis);
    for (int c = 0; c < Corners; ++c) {
        const WheelSeat& seat = m_wheelSeat[c];
        SceneObject *carrier = m_suspension[c], *wheel = m_wheel[c];
        // How far the suspension has travelled along its line, as far as a
        // kart's suspension goes.
        const Vector3 at = transformPoint(row(bodyMatrix(carrier->m_body), 3), toChassis);
        const Vector3 travel =
            seat.slide * std::clamp(vec::dot(at - row(seat.carrier, 3), seat.slide), -kMostTravel, kMostTravel);
        drawAt(carrier, product(product(seat.carrier, SceneMath::translation(travel.x, travel.y, travel.z)), chassis),
               time);

        // The wheel turned as its body turned, its axle then laid onto the
        // one its carrier holds: square to the steering pivot at the front,
        // the carrier's own at the back.
        Matrix4 spun = bodyMatrix(wheel->m_body);
        const Vector3 axle = vec::unit(turn(seat.ownAxle, spun));
        Vector3 held = turn(seat.axle, chassis);
        if (seat.steers) {
            const Vector3 pivot = turn(seat.pivot, chassis);
            const Vector3 square = axle - pivot * vec::dot(axle, pivot);
            if (square.length() > 0.5)
                held = vec::unit(square);
        }
        if (vec::dot(held, axle) < 0.0f)
            held = held * -1.0f;
        Matrix4 world = product(spun, turnOnto(axle, held));
        const Vector3 centre = transformPoint(row(seat.wheel, 3) + travel, chassis);
        world.at(3, 0) = centre.x;
        world.at(3, 1) = centre.y;
        world.at(3, 2) = centre.z;
        drawAt(wheel, world, time);
    }
}
