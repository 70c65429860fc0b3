#pragma once
#include "engine/core/math/Vector3.h"

// The few vector operations the race needs beyond Vector3's own.
namespace vec {

inline float dot(const Vector3& a, const Vector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3 cross(const Vector3& a, const Vector3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline float lengthSquared(const Vector3& a)
{
    return dot(a, a);
}

inline float distance(const Vector3& a, const Vector3& b)
{
    return float((a - b).length());
}

// The unit vector of a; a zero vector stays zero.
inline Vector3 unit(Vector3 a)
{
    a.normalize();
    return a;
}

// How far an axis another machine sent may be from unit length, and two
// axes from a right angle (the cosine between them): far more than a
// rotation matrix's rounding, far less than any turn that warps a kart.
constexpr float kAxisTolerance = 0.01f;

inline bool nearlyUnit(const Vector3& a)
{
    const double length = a.length();
    return length >= 1.0 - kAxisTolerance && length <= 1.0 + kAxisTolerance;
}

// Two axes of unit length at right angles (false for any that are not
// finite).
inline bool rightAngled(const Vector3& a, const Vector3& b)
{
    const double cosine = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    return nearlyUnit(a) && nearlyUnit(b) && cosine >= -kAxisTolerance && cosine <= kAxisTolerance;
}

// The side axis a kart keeps beside its nose: the nose's horizontal
// perpendicular, whose length is the cosine of the kart's pitch (none when
// the nose points straight up or down).
inline Vector3 sideOf(const Vector3& forward)
{
    return {-forward.z, 0.0f, forward.x};
}

// Whether two axes are those a kart keeps: a nose of unit length and, as its
// side, the nose's horizontal perpendicular (false for any that are not
// finite). Every pitch and roll of a kart passes.
inline bool kartAxes(const Vector3& forward, const Vector3& side)
{
    const Vector3 expected = sideOf(forward);
    auto near = [](double a, double b) { return a - b >= -kAxisTolerance && a - b <= kAxisTolerance; };
    return nearlyUnit(forward) && near(side.x, expected.x) && near(side.y, 0.0) && near(side.z, expected.z);
}

} // namespace vec
