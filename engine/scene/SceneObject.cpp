/*
 * Places each scene item in the world and keeps the item tree. Nine animated channels (position,
 * heading/pitch/bank and scale), together with the pivot, the rotation order and the target and
 * path controllers, are composed into a world matrix. That matrix and its inverse stay cached
 * until invalidateMatrices clears their flags. An item with a rigid body takes its placement from
 * the ODE body instead, and setPosition, setRotation and createBody push channel values back into
 * the body. Parent links are plain pointers that addChild, removeChild, remove and removeTree keep
 * in step with the parent's m_children; matrices are row-vector style with translation in row 3,
 * and in a product a·b, a applies first.
 */
#include "engine/scene/SceneObject.h"

#include "engine/core/base/Profiler.h"
#include "engine/core/base/Report.h"
#include "engine/scene/ChannelCopy.h"
#include "engine/scene/ItemDisplay.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SceneMath {

// A rotation about x (0), y (1) or z (2) by the angle in radians, for a row vector multiplied on
// the left; any other axis value yields the identity.
Matrix4 axisRotation(int32_t axis, float angle)
{
    Matrix4 m = Matrix4::identity();
    const float c = std::cos(angle), s = std::sin(angle);
    switch (axis) {
    case 0:
        m.at(1, 1) = c;
        m.at(1, 2) = s;
        m.at(2, 1) = -s;
        m.at(2, 2) = c;
        break;
    case 1:
        m.at(0, 0) = c;
        m.at(0, 2) = -s;
        m.at(2, 0) = s;
        m.at(2, 2) = c;
        break;
    case 2:
        m.at(0, 0) = c;
        m.at(0, 1) = s;
        m.at(1, 0) = -s;
        m.at(1, 1) = c;
        break;
    default:
        break;
    }
    return m;
}

// Translation sits in row 3, where transformPoint reads it.
Matrix4 translation(float x, float y, float z)
{
    Matrix4 m = Matrix4::identity();
    m.at(3, 0) = x;
    m.at(3, 1) = y;
    m.at(3, 2) = z;
    return m;
}

Matrix4 scaling(float x, float y, float z)
{
    Matrix4 m = Matrix4::identity();
    m.at(0, 0) = x;
    m.at(1, 1) = y;
    m.at(2, 2) = z;
    return m;
}

// The point passes through a first, then b, as row vectors do.
Matrix4 product(const Matrix4& a, const Matrix4& b)
{
    Matrix4 out;
    Matrix4::multiplyAffineAffine(out, a, b);
    return out;
}

// Treats p as the row vector (x, y, z, 1), so row 3 adds the translation; the fourth column is not
// read.
Vector3 transformPoint(const Vector3& p, const Matrix4& m)
{
    return {p.x * m.at(0, 0) + p.y * m.at(1, 0) + p.z * m.at(2, 0) + m.at(3, 0),
            p.x * m.at(0, 1) + p.y * m.at(1, 1) + p.z * m.at(2, 1) + m.at(3, 1),
            p.x * m.at(0, 2) + p.y * m.at(1, 2) + p.z * m.at(2, 2) + m.at(3, 2)};
}

// Under transformPoint, axis 0 maps (x, y, z) to (z, y, -x) and axis 1 maps it to (x, -z, y); any
// other axis gives the identity.
Matrix4 viewAxisMatrix(int32_t axis)
{
    Matrix4 m = Matrix4::identity();
    if (axis == 0) {
        m.at(0, 0) = 0.0f;
        m.at(0, 2) = -1.0f;
        m.at(2, 0) = 1.0f;
        m.at(2, 2) = 0.0f;
    } else if (axis == 1) {
        m.at(1, 1) = 0.0f;
        m.at(1, 2) = 1.0f;
        m.at(2, 1) = -1.0f;
        m.at(2, 2) = 0.0f;
    }
    return m;
}

} // namespace SceneMath

using namespace SceneMath;

namespace {

// The names the motion mixer matches channels by.
const char* const motionChannelNames[MotionChannelCount] = {
    "Position.X", "Position.Y", "Position.Z", "Rotation.H", "Rotation.P",
    "Rotation.B", "Scale.X",    "Scale.Y",    "Scale.Z"};

// The lower bound is tested first, so with low above high a value below low still returns low.
float clampTo(float value, float low, float high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Times its enclosing scope in the profiler section of that index: it starts on construction and
// stops on destruction, early returns included.
struct ProfileScope {
    explicit ProfileScope(int32_t index) : m_index(index) { Profiler::start(index); }
    ~ProfileScope() { Profiler::stop(m_index); }
    int32_t m_index;
};

} // namespace

// Scale channels start at 1 so a fresh item has unit size; every cached matrix starts as identity,
// and the mass stays zero until set, which createBody's dMassCheck refuses.
SceneObject::SceneObject(Scene* scene, uint32_t itemType)
    : m_renderer(scene ? scene->m_renderer : nullptr), m_itemType(itemType), m_scene(scene)
{
    for (int32_t i = 0; i < MotionChannelCount; ++i)
        m_motion[i].m_name = motionChannelNames[i];
    for (int32_t i = ScaleX; i <= ScaleZ; ++i)
        m_motion[i].m_value = 1.0f;
    dMassSetZero(&m_mass);
    m_worldMatrix = Matrix4::identity();
    m_invWorldMatrix = Matrix4::identity();
    m_projection = Matrix4::identity();
    m_fixedMatrix = Matrix4::identity();
    m_localMatrix = Matrix4::identity();
    m_display = std::make_unique<ItemDisplay>(this);
}

// Copies placement, limits and cached matrices with their valid flags, so the copy stands where
// the source does until its flags are cleared; it gets a display of its own.
SceneObject::SceneObject(const SceneObject& source)
    : m_renderer(source.m_renderer), m_itemType(source.m_itemType), m_scene(source.m_scene)
{
    for (int32_t i = 0; i < MotionChannelCount; ++i)
        copyAnimatedValue(m_motion[i], source.m_motion[i]);
    std::memcpy(m_pivotPosition, source.m_pivotPosition, sizeof m_pivotPosition);
    std::memcpy(m_pivotRotation, source.m_pivotRotation, sizeof m_pivotRotation);
    m_headingController = source.m_headingController;
    m_pitchController = source.m_pitchController;
    m_bankController = source.m_bankController;
    m_pathLookAhead = source.m_pathLookAhead;
    std::memcpy(m_rotationOrder, source.m_rotationOrder, sizeof m_rotationOrder);
    // m_ownedObjects stays empty: its elements belong to the source.
    m_hasEnvMinDistance = source.m_hasEnvMinDistance;
    m_hasEnvMaxDistance = source.m_hasEnvMaxDistance;
    m_envMinDistance = source.m_envMinDistance;
    m_envMaxDistance = source.m_envMaxDistance;
    if (source.m_portalPlanes) {
        m_portalPlanes = std::make_unique<float[]>(12);
        std::memcpy(m_portalPlanes.get(), source.m_portalPlanes.get(), 12 * sizeof(float));
    }
    // The body lives in the source's world and is destroyed with the
    // source; the copy makes its own with createBody when it needs one.
    m_mass = source.m_mass;
    m_autoDisable = source.m_autoDisable;
    m_goalObject = source.m_goalObject;
    m_matchGoalOrientation = source.m_matchGoalOrientation;
    // The copy follows the same parent but is not one of its children, and
    // takes no children: they stay linked to (and are removed with) the
    // source, so a tree removal of the copy cannot delete them twice.
    m_parent = source.m_parent;
    m_target = source.m_target;
    m_worldMatrix = source.m_worldMatrix;
    m_invWorldMatrix = source.m_invWorldMatrix;
    m_projection = source.m_projection;
    m_fixedMatrix = source.m_fixedMatrix;
    m_viewport = source.m_viewport;
    m_matrixValid = source.m_matrixValid;
    m_invMatrixValid = source.m_invMatrixValid;
    m_projectionValid = source.m_projectionValid;
    m_depthRangeSet = source.m_depthRangeSet;
    m_farLimit = source.m_farLimit;
    m_name = source.m_name;
    m_limitPosition = source.m_limitPosition;
    std::memcpy(m_minPosition, source.m_minPosition, sizeof m_minPosition);
    std::memcpy(m_maxPosition, source.m_maxPosition, sizeof m_maxPosition);
    m_rotationLimitFlags = source.m_rotationLimitFlags;
    std::memcpy(m_minRotation, source.m_minRotation, sizeof m_minRotation);
    std::memcpy(m_maxRotation, source.m_maxRotation, sizeof m_maxRotation);
    m_owner = source.m_owner;
    std::memcpy(m_axis, source.m_axis, sizeof m_axis);
    m_useLocalMatrix = source.m_useLocalMatrix;
    m_localMatrix = source.m_localMatrix;
    m_display = std::make_unique<ItemDisplay>(this);
}

SceneObject::~SceneObject()
{
    // Children deleted later must not reach back to this item.
    for (SceneObject* child : m_children) {
        if (child->m_parent == this)
            child->m_parent = nullptr;
    }
    destroyBody();
}

ViewState* SceneObject::view() const
{
    return m_scene ? m_scene->view() : nullptr;
}

// The channels' values at the time, in the parent's space, since composeMotion adds the parent
// afterwards.
Vector3 SceneObject::position(double time)
{
    return {m_motion[PositionX].evaluate(time), m_motion[PositionY].evaluate(time),
            m_motion[PositionZ].evaluate(time)};
}

// Returns x = -pitch, y = heading, z = -bank; rotationPart and setRotation undo the same
// negations.
Vector3 SceneObject::channelAngles(double time)
{
    return {-m_motion[RotationP].evaluate(time), m_motion[RotationH].evaluate(time),
            -m_motion[RotationB].evaluate(time)};
}

// Reentry guard: a goal or target chain that leads back to this item gets the plain channel angles
// instead of recursing without end.
Vector3 SceneObject::getRotationAngles(double time)
{
    if (m_evaluatingAngles)
        return channelAngles(time);
    m_evaluatingAngles = true;

    Vector3 angles;
    // Matching the goal's orientation takes the goal's angles whole and skips this item's own
    // controllers.
    if (m_matchGoalOrientation && m_goalObject) {
        angles = m_goalObject->getRotationAngles(time);
        m_evaluatingAngles = false;
        return angles;
    }

    angles = channelAngles(time);
    const bool towardTarget = m_target != nullptr;
    // The target's pivot goes to world space through the target's matrix, then into this item's
    // parent space, where position() lies. Heading is atan2(dx, dz) and pitch the elevation over
    // the horizontal distance: a target 1 along z and 1 along x gives heading π/4.
    if ((m_headingController == ControlPointAtTarget && towardTarget) ||
        (m_pitchController == ControlPointAtTarget && towardTarget)) {
        const Vector3 pivot(m_target->m_pivotPosition[0], m_target->m_pivotPosition[1],
                            m_target->m_pivotPosition[2]);
        Vector3 target = transformPoint(pivot, m_target->getMatrix(time));
        if (m_parent)
            target = transformPoint(target, m_parent->getInvMatrix(time));
        const Vector3 pos = position(time);
        const float dx = target.x - pos.x, dy = target.y - pos.y, dz = target.z - pos.z;
        if (m_headingController == ControlPointAtTarget)
            angles.y = std::atan2(dx, dz);
        if (m_pitchController == ControlPointAtTarget)
            angles.x = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    }
    // Aligning to the path samples this item's own motion now and m_pathLookAhead later, both
    // carried to world space by the parent, and points along that step. With no movement, atan2(0,
    // 0) gives 0. Each controller sets only its own angle, so heading and pitch can follow
    // different rules.
    if (m_headingController == ControlAlignToPath || m_pitchController == ControlAlignToPath) {
        const double ahead = time + m_pathLookAhead;
        Vector3 p0 = position(time);
        Vector3 p1 = position(ahead);
        if (m_parent) {
            p0 = transformPoint(p0, m_parent->getMatrix(time));
            p1 = transformPoint(p1, m_parent->getMatrix(ahead));
        }
        const float dx = p1.x - p0.x, dy = p1.y - p0.y, dz = p1.z - p0.z;
        if (m_headingController == ControlAlignToPath)
            angles.y = std::atan2(dx, dz);
        if (m_pitchController == ControlAlignToPath)
            angles.x = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    }
    m_evaluatingAngles = false;
    return angles;
}

Matrix4 SceneObject::rotationPart(double time)
{
    const Vector3 angles = getRotationAngles(time);
    // The axis rotations take the x- and z-angles negated, so that each
    // axis turns by its channel value.
    const float byAxis[3] = {-angles.x, angles.y, -angles.z};
    // Each rotation-order entry picks an axis: 0 is x with pitch, 1 is y with heading, 2 is z with
    // bank; an entry outside 0..2 contributes the identity.
    auto axis = [&](int32_t selector) {
        const float angle = (selector >= 0 && selector < 3) ? byAxis[selector] : 0.0f;
        return axisRotation(selector, angle);
    };
    // The rotation named by m_rotationOrder[2] is applied first and [0] last, followed by the
    // pivot rotation about z, x, then y.
    Matrix4 m = product(axis(m_rotationOrder[2]), axis(m_rotationOrder[1]));
    m = product(m, axis(m_rotationOrder[0]));
    m = product(m, axisRotation(2, m_pivotRotation[2]));
    m = product(m, axisRotation(0, m_pivotRotation[0]));
    return product(m, axisRotation(1, m_pivotRotation[1]));
}

// Moves the pivot to the origin, scales, rotates, moves to the channel position and optionally
// into the parent's world, so a point at the pivot lands exactly at the channel position.
Matrix4 SceneObject::composeMotion(double time, bool withParent)
{
    Matrix4 m = product(translation(-m_pivotPosition[0], -m_pivotPosition[1], -m_pivotPosition[2]),
                        scaling(m_motion[ScaleX].evaluate(time), m_motion[ScaleY].evaluate(time),
                                m_motion[ScaleZ].evaluate(time)));
    m = product(m, rotationPart(time));
    const Vector3 pos = position(time);
    m = product(m, translation(pos.x, pos.y, pos.z));
    if (withParent && m_parent)
        m = product(m, m_parent->getMatrix(time));
    return m;
}

// The matrix comes from one of three sources, in this priority: a set local matrix with the
// parent's world on top, an ODE body, or the animated channels.
void SceneObject::evaluateMotion(double time)
{
    static ProfileSection section("getMatrix");
    ProfileScope scope(section.index());
    if (m_useLocalMatrix) {
        m_worldMatrix = m_parent ? product(m_localMatrix, m_parent->getMatrix(time)) : m_localMatrix;
    } else if (m_body) {
        // The body's pose becomes m_fixedMatrix, and only the pivot and scale channels still
        // apply; rotation and position channels are ignored while a body exists.
        setBodyTransform(dBodyGetRotation(m_body), dBodyGetPosition(m_body));
        // The body lives in world space: no parent factor.
        Matrix4 m = product(translation(-m_pivotPosition[0], -m_pivotPosition[1], -m_pivotPosition[2]),
                            scaling(m_motion[ScaleX].evaluate(time), m_motion[ScaleY].evaluate(time),
                                    m_motion[ScaleZ].evaluate(time)));
        m_worldMatrix = product(m, m_fixedMatrix);
    } else {
        m_worldMatrix = composeMotion(time, true);
    }
    m_matrixValid = 1;
}

// The cache ignores the time once filled: between invalidations every call returns the matrix
// built for the first time asked. A call made while this item's own matrix is being built, through
// a parent, target or goal cycle, returns the previous matrix instead of recursing.
Matrix4 SceneObject::getMatrix(double time, bool)
{
    if (!m_matrixValid && !m_evaluatingMatrix) {
        m_evaluatingMatrix = true;
        evaluateMotion(time);
        m_evaluatingMatrix = false;
    }
    return m_worldMatrix;
}

// The inverse has its own flag, so it matches the world matrix only because invalidateMatrices
// clears both flags together.
void SceneObject::computeInvMatrix(double time)
{
    static ProfileSection section("getInvMatrix");
    ProfileScope scope(section.index());
    Matrix4::inverseAffine(m_invWorldMatrix, getMatrix(time, false));
    m_invMatrixValid = 1;
}

Matrix4 SceneObject::getInvMatrix(double time, bool)
{
    if (!m_invMatrixValid)
        computeInvMatrix(time);
    return m_invWorldMatrix;
}

// Rotation only, without pivot, scale or position, chained through every ancestor.
// m_evaluatingMatrix also serves as the guard here: called while this item's matrix is being
// built, the parent's rotation is left out.
Matrix4 SceneObject::getWorldRotation(double time)
{
    Matrix4 m = rotationPart(time);
    if (m_parent && !m_evaluatingMatrix) {
        m_evaluatingMatrix = true;
        m = product(m, m_parent->getWorldRotation(time));
        m_evaluatingMatrix = false;
    }
    return m;
}

Matrix4 SceneObject::getLocalMatrix(double time)
{
    return composeMotion(time, false);
}

// ODE's dMatrix3 is a row-major 3×4 matrix, so the row-vector Matrix4 goes in transposed (element
// row, col comes from at(col, row)), with each row's fourth entry set to 0.
void SceneObject::getOdeRotation(dMatrix3 rotation, double time)
{
    const Matrix4 w = getWorldRotation(time);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            rotation[row * 4 + col] = w.at(col, row);
        rotation[row * 4 + 3] = 0.0;
    }
}

// The inverse of getOdeRotation: transposes the body's 3×4 rotation back into rows 0 to 2 and puts
// the body's position in row 3, giving a full world matrix.
void SceneObject::setBodyTransform(const dReal* r, const dReal* pos)
{
    Matrix4& m = m_fixedMatrix;
    for (int row = 0; row < 3; ++row) {
        m.at(row, 0) = float(r[row]);
        m.at(row, 1) = float(r[row + 4]);
        m.at(row, 2) = float(r[row + 8]);
        m.at(row, 3) = 0.0f;
    }
    m.at(3, 0) = float(pos[0]);
    m.at(3, 1) = float(pos[1]);
    m.at(3, 2) = float(pos[2]);
    m.at(3, 3) = 1.0f;
}

// Sets the static channel values, clamped where limits are on. With a body, the body moves to the
// channel position at time 0 carried through the parent's matrix, and its velocities, force and
// torque are zeroed, so the move carries no motion over.
void SceneObject::setPosition(const float p[3])
{
    for (int i = 0; i < 3; ++i) {
        float v = p[i];
        if (m_limitPosition)
            v = clampTo(v, m_minPosition[i], m_maxPosition[i]);
        m_motion[PositionX + i].m_value = v;
    }
    if (!m_body)
        return;
    Vector3 at = position(0.0);
    if (m_parent)
        at = transformPoint(at, m_parent->getMatrix(0.0, true));
    dBodySetPosition(m_body, at.x, at.y, at.z);
    dBodySetLinearVel(m_body, 0, 0, 0);
    dBodySetAngularVel(m_body, 0, 0, 0);
    dBodySetForce(m_body, 0, 0, 0);
    dBodySetTorque(m_body, 0, 0, 0);
}

// Takes angles in the order and signs that channelAngles returns, so passing its result back
// leaves the channels as they were. Limit flag bits 1, 2 and 4 clamp pitch, heading and bank in
// channel units, only when clamp is set. A body gets the resulting world rotation at time 0,
// parent included.
void SceneObject::setRotation(const float a[3], bool clamp)
{
    float pitch = -a[0], heading = a[1], bank = -a[2];
    if (clamp) {
        if (m_rotationLimitFlags & 1)
            pitch = clampTo(pitch, m_minRotation[0], m_maxRotation[0]);
        if (m_rotationLimitFlags & 2)
            heading = clampTo(heading, m_minRotation[1], m_maxRotation[1]);
        if (m_rotationLimitFlags & 4)
            bank = clampTo(bank, m_minRotation[2], m_maxRotation[2]);
    }
    m_motion[RotationH].m_value = heading;
    m_motion[RotationP].m_value = pitch;
    m_motion[RotationB].m_value = bank;
    if (m_body) {
        dMatrix3 r;
        getOdeRotation(r, 0.0);
        dBodySetRotation(m_body, r);
    }
}

// Moves the static channel values by d; a body is not moved.
void SceneObject::translate(const float d[3])
{
    float now[3], moved[3];
    for (int i = 0; i < 3; ++i) {
        now[i] = m_motion[PositionX + i].m_value;
        moved[i] = now[i] + d[i];
    }
    if (m_limitPosition) {
        // A step that runs far past a bound is taken as a jump that the
        // limit cannot make sense of, and is dropped rather than clamped.
        float clamped[3];
        double overshoot = 0.0, kept = 0.0;
        for (int i = 0; i < 3; ++i) {
            clamped[i] = clampTo(moved[i], m_minPosition[i], m_maxPosition[i]);
            overshoot += double(moved[i] - clamped[i]) * (moved[i] - clamped[i]);
            kept += double(clamped[i] - now[i]) * (clamped[i] - now[i]);
        }
        // Example with the x limit at 1 from x 0: a step of 1.2 overshoots by 0.2 against 1 kept
        // and ends at 1; a step of 2 overshoots by 1 against 1, and 3 > 1 drops it. At a bound any
        // outward step is dropped because kept is 0, while a zero step passes because 0 > 0 fails.
        if (3.0 * std::sqrt(overshoot) > std::sqrt(kept))
            return;
        std::memcpy(moved, clamped, sizeof moved);
    }
    for (int i = 0; i < 3; ++i)
        m_motion[PositionX + i].m_value = moved[i];
}

void SceneObject::setPivotPosition(const float p[3])
{
    std::memcpy(m_pivotPosition, p, sizeof m_pivotPosition);
}

// Pre-order walk: the first child, else the next sibling of this item or of its nearest ancestor
// that has one, and null after the last item of the whole tree. The walk is not confined to a
// subtree, so a caller walking only one must stop it itself.
SceneObject* SceneObject::nextInHierarchy() const
{
    if (!m_children.empty())
        return m_children.front();
    for (const SceneObject* node = this; node->m_parent; node = node->m_parent) {
        const std::vector<SceneObject*>& siblings = node->m_parent->m_children;
        auto it = std::find(siblings.begin(), siblings.end(), node);
        if (it != siblings.end() && ++it != siblings.end())
            return *it;
    }
    return nullptr;
}

// Also true for the item itself, so addChild refuses an item as its own child.
bool SceneObject::isAncestorOf(const SceneObject* object) const
{
    for (const SceneObject* node = object; node; node = node->m_parent) {
        if (node == this)
            return true;
    }
    return false;
}

// Refuses null and any link that would form a cycle. Otherwise it detaches the child from its old
// parent first, so the child is listed under one parent only, and appends it last.
bool SceneObject::addChild(SceneObject* child)
{
    if (!child || child->isAncestorOf(this)) {
        reportError("scene item cannot be its own ancestor");
        return false;
    }
    if (child->m_parent)
        child->m_parent->removeChild(child);
    child->m_parent = this;
    m_children.push_back(child);
    return true;
}

// Erases only the first listing; the child's parent is cleared only if it points here, so a child
// already moved elsewhere keeps its new parent.
void SceneObject::removeChild(SceneObject* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end())
        m_children.erase(it);
    if (child && child->m_parent == this)
        child->m_parent = nullptr;
}

// Clears the cached matrices of root and of every descendant, children before their parents.
void SceneObject::invalidateTree(SceneObject* root)
{
    for (SceneObject* child : root->m_children)
        invalidateTree(child);
    root->invalidateMatrices();
}

// Visits every descendant, each after its own descendants; this item itself is not visited.
void SceneObject::forEachChild(const std::function<void(SceneObject*)>& visit)
{
    for (SceneObject* child : m_children) {
        child->forEachChild(visit);
        visit(child);
    }
}

// Deletes the subtree bottom-up, last child first. Each remove() erases the child from this list,
// which is what ends the loop; afterwards object points to freed memory.
void SceneObject::removeTree(SceneObject* object)
{
    while (!object->m_children.empty())
        removeTree(object->m_children.back());
    object->remove();
}

// Marks the world, inverse and projection matrices and the depth range stale, so the next getter
// rebuilds them; the result is always false.
bool SceneObject::invalidateMatrices()
{
    m_matrixValid = 0;
    m_invMatrixValid = 0;
    m_projectionValid = 0;
    m_depthRangeSet = 0;
    return false;
}

// Deletes this item, so it must have been made with new and must not be touched afterwards; its
// children are not deleted but lose their parent link in the destructor.
void SceneObject::remove()
{
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = nullptr;
    delete this;
}

// Rebuilds the body from scratch, destroying any old one first. The rotation channels' static
// values are set to their time-0 values, and setPosition and dBodySetRotation give the body the
// matching world pose at rest.
void SceneObject::createBody()
{
    destroyBody();
    if (!m_scene)
        return;
    dMatrix3 r;
    // ODE aborts the process on a mass it rejects; scene data can carry one
    // (a zero radius with a mass set), so such an item simply gets no body.
    if (!dMassCheck(&m_mass)) {
        reportError("invalid mass: no rigid body made");
        return;
    }
    m_body = dBodyCreate(m_scene->m_world);
    dBodySetMass(m_body, &m_mass);
    dBodySetAutoDisableFlag(m_body, m_autoDisable);
    const Vector3 at = position(0.0);
    const float p[3] = {at.x, at.y, at.z};
    setPosition(p);
    m_motion[RotationH].m_value = m_motion[RotationH].evaluate(0.0);
    m_motion[RotationP].m_value = m_motion[RotationP].evaluate(0.0);
    m_motion[RotationB].m_value = m_motion[RotationB].evaluate(0.0);
    getOdeRotation(r, 0.0);
    dBodySetRotation(m_body, r);
}

// Does nothing without a body and leaves m_body null, so repeated calls are harmless.
void SceneObject::destroyBody()
{
    if (m_body) {
        dBodyDestroy(m_body);
        m_body = nullptr;
    }
}
