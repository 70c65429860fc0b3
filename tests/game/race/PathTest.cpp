/*
 * Tests a race path that is loaded from a binary file, and the geometric queries it answers. Each
 * test builds file bytes with makePath and writePathFile, or damages them in place. It loads them
 * through a Path backed by an in-memory file system, reading any refusal report from a
 * RecordedReports. The tests check the loaded fields, whole-path queries, windowed queries that
 * wrap round a loop, walks by distance and the free function clampToCone. One test checks the
 * whole-path queries against a plain scan of every stored segment.
 */
#include "game/race/Path.h"

#include "support/RecordedReports.h"
#include "tools/lib/MemoryFileSystem.h"
#include "tools/lib/PathWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace {

// NaN serves both to damage floats inside file bytes and as a walk distance.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// A loop whose closing stretch, from the last point back to point 0, runs
// like segment 1 (+x, 10 m), as the file format expects of a loop:
//
//   3 (-10,10) ---------- 2 (10,10)
//   |                      |
//   4 (-10,0) -- 0 (0,0) - 1 (10,0)
const std::vector<Vector3> loopPoints = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {-10, 0, 10}, {-10, 0, 0}};
// An open line with a bend: 10 m along x, then 10 m along z.
const std::vector<Vector3> linePoints = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};

// Each component must match within 1e-4 on its own, so a failure names the axis that differs.
void expectNear(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Keeps the file system and the path together so that a second load lands on a path that already
// holds data, which the refusal test needs.
struct PathRig {
    MemoryFileSystem files;
    Path path;

    // Adds the bytes under the given name and then loads that name; the result is the path's own
    // success flag.
    bool load(const std::vector<uint8_t>& bytes, const char* name = "ai/path01.dat")
    {
        files.addFile(name, bytes);
        return path.load(files, name);
    }
    bool load(const PathFile& file) { return load(writePathFile(file)); }
};

// A failed load is flagged by the EXPECT, but the path is still returned as a copy.
Path loaded(const std::vector<Vector3>& points, bool closed, float halfWidth = 1.5f)
{
    PathRig rig;
    EXPECT_TRUE(rig.load(makePath(points, closed, halfWidth)));
    return rig.path;
}

// Copies the float's bytes in host order, while putIntAt writes the low byte first explicitly.
void putFloatAt(std::vector<uint8_t>& bytes, size_t at, float value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// For example, -3 is 0xFFFFFFFD as unsigned, so the bytes written are FD FF FF FF.
void putIntAt(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

TEST(PathTest, LoadsEveryFieldAndCopiesSegmentOneIntoEntryZero)
{
    PathFile file = makePath(loopPoints, true, 2.5f);
    file.spareFlag = 7;
    const std::vector<uint8_t> bytes = writePathFile(file);
    // The size is a 14-byte header, 12 bytes per point and 16 bytes (a length and a direction) for
    // each of segments 1 to count-1: 14 + 12n + 16(n-1) = 28n - 2, which is 138 bytes for five
    // points.
    ASSERT_EQ(bytes.size(), 28 * loopPoints.size() - 2);

    PathRig rig;
    ASSERT_TRUE(rig.load(bytes));
    const Path& path = rig.path;
    EXPECT_EQ(path.count, 5);
    EXPECT_EQ(path.closed, 1);
    EXPECT_EQ(path.spareFlag, 7);
    EXPECT_FLOAT_EQ(path.halfWidth, 2.5f);
    // 60 is the four stored segments (10 + 10 + 20 + 10) plus the 10 m closing stretch from point
    // 4 back to point 0.
    EXPECT_FLOAT_EQ(path.totalLength, 60.0f);
    EXPECT_EQ(path.points, loopPoints);
    // The file holds nothing for entry 0: it repeats segment 1's length, and entry 0 of directions
    // repeats segment 1's direction.
    const std::vector<float> lengths = {10, 10, 10, 20, 10};
    EXPECT_EQ(path.lengths, lengths);
    const std::vector<Vector3> directions = {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
    EXPECT_EQ(path.directions, directions);
    EXPECT_TRUE(path.usable());
}

// The damage offsets follow the three-point line's layout: half-width at byte 1, total length at
// 5, count at 10, points from 14, the lengths of segments 1 and 2 at 50 and 54, and their
// directions at 58 and 70. So "point not a number" hits point 1's y, "huge point" hits point 2's
// z, and "direction not a number" hits segment 2's y.
TEST(PathTest, BadFilesAreRefusedWithAReportAndLeaveThePathAsItWas)
{
    // 28 * 3 - 2 = 82 bytes, the size that the cut and padded cases quote as 81 and 83.
    const std::vector<uint8_t> good = writePathFile(makePath(linePoints, false));
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* report;
    } cases[] = {
        {"empty file", [](auto& b) { b.clear(); }, "0 bytes hold no path header"},
        {"header cut short", [](auto& b) { b.resize(13); }, "13 bytes hold no path header"},
        {"one point", [](auto& b) { b = writePathFile(makePath({{1, 2, 3}}, false)); }, "1 points"},
        {"no points", [](auto& b) { b = writePathFile(makePath({}, false)); }, "0 points"},
        {"negative count", [](auto& b) { putIntAt(b, 10, -3); }, "-3 points"},
        {"huge count", [](auto& b) { putIntAt(b, 10, 0x7FFFFFFF); }, "2147483647 points"},
        {"count above the size", [](auto& b) { putIntAt(b, 10, 4); }, "82 bytes do not fit 4 points"},
        {"a byte too many", [](auto& b) { b.push_back(0); }, "83 bytes do not fit 3 points"},
        {"a byte too few", [](auto& b) { b.pop_back(); }, "81 bytes do not fit 3 points"},
        {"half-width not a number", [](auto& b) { putFloatAt(b, 1, nan); }, "half-width"},
        {"negative half-width", [](auto& b) { putFloatAt(b, 1, -1.0f); }, "half-width"},
        {"total length infinite", [](auto& b) { putFloatAt(b, 5, INFINITY); }, "total length"},
        {"point not a number", [](auto& b) { putFloatAt(b, 14 + 12 + 4, nan); }, "point 1 is not a number"},
        {"huge point", [](auto& b) { putFloatAt(b, 14 + 24 + 8, 2.0e5f); }, "point 2 is not a number or lies beyond"},
        {"huge point beyond float", [](auto& b) { putFloatAt(b, 14, FLT_MAX); }, "point 0"},
        {"length not a number", [](auto& b) { putFloatAt(b, 50, nan); }, "segment 1 disagrees"},
        {"negative length", [](auto& b) { putFloatAt(b, 54, -10.0f); }, "segment 2 disagrees"},
        {"length off its points", [](auto& b) { putFloatAt(b, 54, 11.0f); }, "segment 2 disagrees"},
        {"direction off its points", [](auto& b) { putFloatAt(b, 58, 0.5f); }, "segment 1 disagrees"},
        {"direction not a number", [](auto& b) { putFloatAt(b, 74, nan); }, "segment 2 disagrees"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathRig rig;
        // A loop is loaded first so that the earlier state has content and differs from the
        // damaged line; a load that cleared or half-filled the path then shows up in the checks
        // below.
        ASSERT_TRUE(rig.load(writePathFile(makePath(loopPoints, true))));
        const Path before = rig.path;
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        RecordedReports reports;
        // The damaged bytes go under a second name, so the report must quote that name and not the
        // one the loop was loaded from.
        EXPECT_FALSE(rig.load(bytes, "ai/bad.dat"));
        EXPECT_NE(reports.last().find("AI path \"ai/bad.dat\": "), std::string::npos) << reports.last();
        EXPECT_NE(reports.last().find(c.report), std::string::npos) << reports.last();
        EXPECT_EQ(rig.path.points, before.points);
        EXPECT_EQ(rig.path.count, before.count);
        EXPECT_EQ(rig.path.closed, before.closed);
    }
}

// With no earlier load, the refused path keeps count 0 and reports itself unusable.
TEST(PathTest, AMissingFileIsReportedAndLeavesThePathEmpty)
{
    RecordedReports reports;
    MemoryFileSystem files;
    Path path;
    EXPECT_FALSE(path.load(files, "ai/path01.dat"));
    EXPECT_EQ(reports.last(), "AI path \"ai/path01.dat\": no such file");
    EXPECT_EQ(path.count, 0);
    EXPECT_FALSE(path.usable());
}

// Segment 1 has length zero. A walk of 2 m lands 2 m into segment 2, and (4,0,1), which lies 1 m
// from segment 2 but about 4.1 m from the empty segment at the origin, picks segment 2.
TEST(PathTest, ZeroLengthSegmentsLoadAndWalk)
{
    const Path path = loaded({{0, 0, 0}, {0, 0, 0}, {5, 0, 0}}, false);
    expectNear(path.pointAtDistance(0.0f), {0, 0, 0});
    expectNear(path.pointAtDistance(2.0f), {2, 0, 0});
    EXPECT_EQ(path.nearestSegment({4, 0, 1}), 2);
}

// The whole-path vertex search starts at point 1 and keeps the first of equally near points.
TEST(PathTest, NearestVertexNeverChoosesPointZero)
{
    const Path path = loaded(loopPoints, true);
    struct Case {
        Vector3 p;
        int32_t vertex;
    } cases[] = {
        {{0, 0, 0}, 1},      // on point 0, equally near 1 and 4: the first wins
        {{-1, 0, 0}, 4},     // nearest to point 0, then to 4
        {{10, 0, 9}, 2},
        {{-9, 0, 11}, 3},
        {{9, 0, -1}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.nearestVertex(c.p), c.vertex) << c.p.x << "," << c.p.z;
}

// Lateral is the distance to the path minus the half-width, with no side sign: (5,0,-1) lies 1 m
// off, so 1 - 1.5 = -0.5. The corner case (11,0,-1) is sqrt(2) from (10,0,0), which is both
// segment 1's end and segment 2's start, and the tie keeps segment 1.
TEST(PathTest, NearestSegmentAndClosestPointOverTheWholePath)
{
    const Path path = loaded(linePoints, false, 1.5f);
    struct Case {
        Vector3 p;
        int32_t segment;
        Vector3 closest;
        Vector3 direction;
        float lateral;
    } cases[] = {
        {{5, 0, 2}, 1, {5, 0, 0}, {1, 0, 0}, 0.5f},
        {{5, 0, -1}, 1, {5, 0, 0}, {1, 0, 0}, -0.5f},
        {{12, 0, 6}, 2, {10, 0, 6}, {0, 0, 1}, 0.5f},
        {{-3, 0, 4}, 1, {0, 0, 0}, {1, 0, 0}, 3.5f},   // before the start: its start point
        {{10, 0, 14}, 2, {10, 0, 10}, {0, 0, 1}, 2.5f}, // past the end
        {{11, 0, -1}, 1, {10, 0, 0}, {1, 0, 0}, std::sqrt(2.0f) - 1.5f}, // the corner: first wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        EXPECT_EQ(path.nearestSegment(c.p), c.segment);
        Vector3 direction;
        float lateral = 0;
        expectNear(path.closestPoint(c.p, direction, lateral), c.closest);
        expectNear(direction, c.direction);
        EXPECT_NEAR(lateral, c.lateral, 1e-5f);
        // segmentDirection scales the nearest segment's unit direction by its second argument.
        expectNear(path.segmentDirection(c.p, 3), c.direction * 3.0f);
    }
}

// The whole-path queries pass over the stretches that lie far from the
// point without looking at each segment: on a winding loop that crosses
// over itself on a bridge, and with its heights moved after loading as the
// race's floor probe moves them, they answer what a look at every segment
// answers, for points all over and around it.
TEST(PathTest, WholePathQueriesAnswerAsEverySegmentLookedAtDoes)
{
    std::vector<Vector3> points;
    const int n = 400;
    for (int i = 0; i < n; ++i) {
        const float a = 6.2831853f * float(i) / float(n);
        // A figure eight with a wobble, its one loop 5 m over the other
        // where they cross.
        points.push_back({60.0f * std::sin(a) + 3.0f * std::sin(7.0f * a), 5.0f * (a > 3.14159f ? 1.0f : 0.0f),
                          30.0f * std::sin(2.0f * a)});
    }
    // A figure eight of 400 points, loaded as a loop.
    Path path = loaded(points, true);
    // Every third point's height changes in place, so the stored lengths and directions no longer
    // match those points; both the path and the reference below keep using the stored values.
    for (int i = 0; i < n; i += 3)
        path.points[size_t(i)].y += 2.0f * std::sin(0.1f * float(i));

    // The reference projects p onto each stored segment 1 to count-1 along its stored direction
    // and clamps the projection to [0, length]. It keeps the first strictly nearest segment, and
    // along is the sum of the stored lengths before that segment plus the projection. It never
    // scans the closing stretch, matching a window from 1 to count.
    auto everySegment = [&](const Vector3& p, float& along, float& distance) {
        int32_t best = 1;
        float travelled = 0.0f;
        distance = FLT_MAX;
        for (int32_t i = 1; i < path.count; ++i) {
            const Vector3& a = path.points[size_t(i - 1)];
            const Vector3& d = path.directions[size_t(i)];
            // As the path projects: a stretch's end is its end point, which
            // a height moved after loading takes off the stretch's line.
            float t = float((p - a).x * d.x + (p - a).y * d.y + (p - a).z * d.z);
            Vector3 closest = a + d * t;
            if (t < 0.0f) {
                t = 0.0f;
                closest = a;
            } else if (t > path.lengths[size_t(i)]) {
                t = path.lengths[size_t(i)];
                closest = path.points[size_t(i)];
            }
            // The distance is measured to the clamped point, so a clamp at t = length measures to
            // the moved end point and not to a + d * length.
            const float e = float((p - closest).length());
            if (e < distance) {
                distance = e;
                best = i;
                along = travelled + t;
            }
            travelled += path.lengths[size_t(i)];
        }
        return best;
    };
    // Same tie rule as the path's own vertex search: starting at point 1, the first strictly
    // nearer point wins.
    auto everyVertex = [&](const Vector3& p) {
        int32_t best = 1;
        for (int32_t i = 2; i < path.count; ++i)
            if ((p - path.points[size_t(i)]).length() < (p - path.points[size_t(best)]).length())
                best = i;
        return best;
    };
    // The grid reaches past the figure (about ±63 m in x and ±30 m in z) at heights below, between
    // and above its two levels, so it samples points both near and far and on both sides of the
    // crossing.
    for (float x = -80.0f; x <= 80.0f; x += 7.3f)
        for (float z = -45.0f; z <= 45.0f; z += 6.1f)
            for (float y : {-3.0f, 2.5f, 8.0f}) {
                const Vector3 p{x, y, z};
                SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
                float along = 0.0f, distance = 0.0f;
                const int32_t segment = everySegment(p, along, distance);
                EXPECT_EQ(path.nearestSegment(p), segment);
                Vector3 direction;
                float lateral = 0.0f;
                path.closestPoint(p, direction, lateral);
                // Lateral follows the same rule as in the line test: the reference distance minus
                // the half-width.
                EXPECT_NEAR(lateral, distance - path.halfWidth, 1e-3f);
                EXPECT_NEAR(path.distanceAlongInWindow(p, 1, path.count), along, 1e-2f);
                EXPECT_EQ(path.nearestVertex(p), everyVertex(p));
            }
}

// Window indices are taken modulo count, from inclusive and to exclusive, and index count maps to
// 0, the closing stretch, which walks with entry 0's copy of segment 1. For p = (-3,0,1) in window
// 4..6, segment 4 gives 10 m, then from point 4 at (-10,0,0) along +x the projection is 7, so
// along is 17, the closest point is (-3,0,0) 1 m off, and lateral is 1 - 1 = 0.
TEST(PathTest, WindowsWrapToTheClosingStretch)
{
    const Path path = loaded(loopPoints, true, 1.0f);
    const Vector3 p = {-3, 0, 1};
    struct Case {
        const char* name;
        int32_t from, to;
        int32_t vertex, segment;
        Vector3 closest;
        float lateral;
        float along;
    } cases[] = {
        // Segment 4, then the closing stretch 4 -> 0 (index 0).
        {"across the end", 4, 6, 0, 0, {-3, 0, 0}, 0.0f, 17.0f},
        // The same stretch once round the loop further.
        {"second lap", 9, 11, 0, 0, {-3, 0, 0}, 0.0f, 17.0f},
        {"before the end", 2, 4, 3, 3, {-3, 0, 10}, 8.0f, 23.0f},
        {"one segment", 1, 2, 1, 1, {0, 0, 0}, std::sqrt(10.0f) - 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(path.nearestVertexInWindow(p, c.from, c.to), c.vertex);
        EXPECT_EQ(path.nearestSegmentInWindow(p, c.from, c.to), c.segment);
        Vector3 direction;
        float lateral = 0;
        // In window 2..4, along is 23: 10 m of segment 2 plus 13 m along segment 3 from (10,0,10)
        // heading -x, and the point lies 9 m off, so lateral is 8.
        expectNear(path.closestPointInWindow(p, direction, lateral, c.from, c.to), c.closest);
        EXPECT_NEAR(lateral, c.lateral, 1e-5f);
        EXPECT_NEAR(path.distanceAlongInWindow(p, c.from, c.to), c.along, 1e-5f);
    }
    // The walk crosses the closing stretch with segment 1's length.
    expectNear(path.pointAtDistanceInWindow(12.0f, 4, 6), {-8, 0, 0});
    // A negative distance walks back from the window's start point (-10,0,10) against segment 4's
    // direction (0,0,-1), reaching z = 12.
    expectNear(path.pointAtDistanceInWindow(-2.0f, 4, 6), {-10, 0, 12});
    // The window spans 20 m (segment 4 plus the closing stretch), so 25 m stops at point 0.
    expectNear(path.pointAtDistanceInWindow(25.0f, 4, 6), {0, 0, 0}); // past the window: its end
}

// A window whose from equals or passes its to holds nothing. The queries answer 1, the origin,
// FLT_MAX lateral and 0 along, and leave direction untouched.
TEST(PathTest, EmptyWindowsAnswerTheirFallbacks)
{
    const Path path = loaded(loopPoints, true);
    const Vector3 p = {5, 0, 0};
    Vector3 direction = {7, 7, 7};
    float lateral = 0;
    EXPECT_EQ(path.nearestVertexInWindow(p, 3, 3), 1);
    EXPECT_EQ(path.nearestSegmentInWindow(p, 4, 2), 1);
    expectNear(path.closestPointInWindow(p, direction, lateral, 3, 3), {0, 0, 0});
    expectNear(direction, {7, 7, 7});
    EXPECT_EQ(lateral, FLT_MAX);
    EXPECT_EQ(path.distanceAlongInWindow(p, 3, 3), 0.0f);
    // The walk in window 3..3 answers point 2, the start of segment 3.
    expectNear(path.pointAtDistanceInWindow(4.0f, 3, 3), loopPoints[2]);
}

TEST(PathTest, PointAtDistanceClampsAnOpenPathAndWrapsALoop)
{
    const Path line = loaded(linePoints, false);
    struct Case {
        float s;
        Vector3 point;
    } open[] = {
        {-1.0f, {0, 0, 0}}, {0.0f, {0, 0, 0}}, {4.0f, {4, 0, 0}}, {10.0f, {10, 0, 0}},
        {15.0f, {10, 0, 5}}, {20.0f, {10, 0, 10}}, {500.0f, {10, 0, 10}}, {nan, {10, 0, 10}},
    };
    // A NaN distance ends on the path's last point, as distances past the end do.
    for (const Case& c : open) {
        SCOPED_TRACE(c.s);
        expectNear(line.pointAtDistance(c.s), c.point);
    }

    const Path loop = loaded(loopPoints, true);
    // Adding whole multiples of totalLength (60 m) to a distance lands on the same point.
    for (float x : {0.0f, 5.0f, 14.5f, 33.0f, 49.0f}) {
        SCOPED_TRACE(x);
        expectNear(loop.pointAtDistance(loop.totalLength + x), loop.pointAtDistance(x));
        expectNear(loop.pointAtDistance(3 * loop.totalLength + x), loop.pointAtDistance(x));
    }
    // The stored segments end 10 m short of the total: the closing stretch
    // is not walked, and the walk stops at the last point.
    expectNear(loop.pointAtDistance(55.0f), loopPoints[4]);
    // A negative distance keeps its sign and runs back along segment 1's line.
    expectNear(loop.pointAtDistance(-2.0f), {-2, 0, 0});
}

TEST(PathTest, AStoredTotalBeyondTheSegmentsStopsAtTheLastPoint)
{
    PathFile file = makePath(linePoints, false);
    // A stored total of 100 m on a 20 m line.
    file.totalLength = 100.0f;
    PathRig rig;
    ASSERT_TRUE(rig.load(file));
    // Walking 50 m stops at the last point instead of running on along segment 2's line.
    expectNear(rig.path.pointAtDistance(50.0f), {10, 0, 10});
}

TEST(PathTest, APathWithoutPointsAnswersEveryQueryWithoutIndexingIt)
{
    Path empty;
    Path mismatched;
    // The arrays stay empty while count claims five points.
    mismatched.count = 5; // a count its arrays do not hold
    Path single;
    single.count = 1;
    single.points = {{1, 1, 1}};
    single.lengths = {1};
    single.directions = {{1, 0, 0}};
    // All three paths are unusable, and every query falls back to the same answers as an empty
    // window.
    for (const Path* path : {&empty, &mismatched, &single}) {
        EXPECT_FALSE(path->usable());
        const Vector3 p = {1, 2, 3};
        EXPECT_EQ(path->nearestVertex(p), 1);
        EXPECT_EQ(path->nearestVertexInWindow(p, 0, 10), 1);
        EXPECT_EQ(path->nearestSegment(p), 1);
        EXPECT_EQ(path->nearestSegmentInWindow(p, 0, 10), 1);
        Vector3 direction = {7, 7, 7};
        float lateral = 0;
        expectNear(path->closestPoint(p, direction, lateral), {0, 0, 0});
        expectNear(path->closestPointInWindow(p, direction, lateral, 0, 10), {0, 0, 0});
        expectNear(direction, {7, 7, 7});
        EXPECT_EQ(lateral, FLT_MAX);
        EXPECT_EQ(path->distanceAlongInWindow(p, 0, 10), 0.0f);
        expectNear(path->pointAtDistance(3.0f), {0, 0, 0});
        expectNear(path->pointAtDistanceInWindow(3.0f, 0, 10), {0, 0, 0});
        expectNear(path->segmentDirection(p, 2), {0, 0, 0});
    }
}

TEST(PathTest, ALoopOfNoLengthGivesFinitePoints)
{
    // Both points coincide, so every stored length and totalLength are zero, yet wrapping a loop
    // by that total must still give finite points.
    Path path = loaded({{2, 0, 2}, {2, 0, 2}}, true);
    ASSERT_EQ(path.totalLength, 0.0f);
    for (float s : {-5.0f, 0.0f, 5.0f}) {
        const Vector3 point = path.pointAtDistance(s);
        EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) << s;
    }
}

// A vector already within the cone's angle of the axis is kept. One outside it turns, in the plane
// it shares with the axis, onto the cone's edge: (-1,0,-1), at 135 degrees, turns to (-1,0,1) at
// 45 degrees and keeps its length sqrt(2).
TEST(PathTest, ClampToConeTurnsVectorsIntoTheConeKeepingTheirLength)
{
    const Vector3 axis = {0, 0, 1};
    const float c45 = std::sqrt(0.5f);
    struct Case {
        const char* name;
        Vector3 v;
        float cosLimit;
        Vector3 result;
    } cases[] = {
        {"zero", {0, 0, 0}, 0.707f, {0, 0, 0}},
        {"along the axis", {0, 0, 3}, 0.707f, {0, 0, 3}},
        {"inside", {1, 0, 4}, 0.707f, {1, 0, 4}},
        {"across", {2, 0, 0}, c45, {2 * c45, 0, 2 * c45}},
        {"behind to the left", {-1, 0, -1}, c45, {-1, 0, 1}},
        {"on the edge", {1, 0, 1}, c45, {1, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 r = clampToCone(c.v, c.cosLimit, axis);
        expectNear(r, c.result);
        // Every tabled case keeps its length; the straight-behind case below is left out of the
        // table because its length shrinks from 2 to 1.
        EXPECT_NEAR(r.length(), c.v.length(), 1e-5);
    }
    // Straight behind there is no side to turn by: the result lies along the
    // axis, shortened to the cone's cosine.
    expectNear(clampToCone({0, 0, -2}, 0.5f, axis), {0, 0, 1});
}

} // namespace
