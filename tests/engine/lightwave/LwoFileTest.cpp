/*
 * Tests the engine's LWO2 loader through the LwoRig fixture and the scene. Files load by name
 * through the rig, or through Scene::findOrLoadLwo, into the manager's cache, which the layer and
 * object lookups then use. The tests cover layer slots and names, tags and per-file surfaces, two-
 * and four-byte point indices, and padding and skipping of chunks. They also cover the FORM header
 * and its size check, and broken files that either fail without being cached or load what is
 * sound. Problems go to lastError, and every report also goes to the engine log sink when one is
 * set.
 */
#include "LwoRig.h"

#include "engine/core/base/EngineLog.h"
#include "engine/lightwave/LwoReader.h"
#include "engine/scene/MeshObject.h"

#include <cmath>
#include <sstream>

namespace {

using LwoFileTest = LwoRig;

TEST_F(LwoFileTest, CubeLoadsWithItsLayerSurfaceAndName)
{
    LwoFile* file = load("Objects/cube.lwo", lwo2Cube());
    ASSERT_NE(file, nullptr) << lastError();
    ASSERT_EQ(file->m_layers.size(), 1u);
    LwMesh* mesh = file->layer(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->pointCount(), 8);
    EXPECT_EQ(mesh->polygonCount(), 6);
    // Without a layer name, the mesh name is just the file name and the layer number plus one.
    EXPECT_EQ(mesh->m_name, "Objects/cube.lwo:1");
    EXPECT_EQ(mesh->m_layer, 0);
    EXPECT_EQ(mesh->m_polygons[0].points, (std::vector<uint32_t>{4, 6, 7, 5}));
    ASSERT_EQ(file->m_tagCount, 1);
    // A surface is keyed by the file name and the tag, so it belongs to this file.
    Surface* s = surface("Objects/cube.lwo@Default");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(file->tagSurface(0), s);
    EXPECT_EQ(s->m_loaded, 1);
    mesh->points();
    // m_radius is read after points(); sqrt(0.75) is the length of (0.5, 0.5, 0.5).
    EXPECT_FLOAT_EQ(mesh->m_radius, float(std::sqrt(0.75)));
    EXPECT_EQ(lastError(), "");
}

TEST_F(LwoFileTest, LayersWithGapsNamesParentsAndPolygonKinds)
{
    Lwo2Writer w;
    w.tags({"Default"});
    w.layer(0);
    w.points(gridPoints(4));
    // Polygons of three, two and one points are all kept as FACE polygons.
    w.polygons({{0, 1, 2}, {0, 1}, {3}});
    w.layer(2, "body", {1, 2, 3}, 0);
    w.points(gridPoints(4));
    w.polygons({{0, 1, 2, 3}}, "PTCH");
    // The unknown XTRA chunk is skipped without failing the load.
    w.raw("XTRA", {1, 2, 3, 4});
    LwoFile* file = load("gaps.lwo", w.finish());
    ASSERT_NE(file, nullptr) << lastError();
    ASSERT_EQ(file->m_layers.size(), 3u);
    EXPECT_EQ(file->layer(1), nullptr);
    ASSERT_NE(file->layer(0), nullptr);
    ASSERT_NE(file->layer(2), nullptr);
    EXPECT_EQ(file->layer(0)->m_name, "gaps.lwo:1");
    EXPECT_EQ(file->layer(2)->m_name, "gaps.lwo:3 body");
    EXPECT_EQ(file->layer(2)->m_pivot, Vector3(1, 2, 3));
    EXPECT_EQ(file->layer(0)->polygonCount(), 3);
    // Patches are counted, not kept.
    EXPECT_EQ(file->layer(2)->polygonCount(), 0);

    // getLwoLayer goes by layer number: the gap at 1 reports an error, and -1 and 3 are out of
    // range.
    EXPECT_EQ(scene->getLwoLayer(1, &files, "gaps.lwo"), nullptr);
    EXPECT_EQ(lastError(), "1 is not a valid layer number for gaps.lwo!\n");
    EXPECT_EQ(scene->getLwoLayer(-1, &files, "gaps.lwo"), nullptr);
    EXPECT_EQ(scene->getLwoLayer(3, &files, "gaps.lwo"), nullptr);
    EXPECT_EQ(scene->getLwoLayer(2, &files, "gaps.lwo"), file->layer(2));
}

TEST_F(LwoFileTest, FourByteIndicesPastFF00Points)
{
    // 0xFF10 points push indices past 0xFF00, where LWO2 writes a point index in four bytes
    // instead of two.
    const size_t count = 0xFF10;
    Lwo2Writer w;
    w.tags({"A", "B"});
    w.layer(0);
    w.points(gridPoints(count));
    // 0xFEFF still fits the two-byte form; 0xFF00 and above need four bytes. Both widths are mixed
    // within one polygon.
    w.polygons({{0, 0xFF05, 0xFF0F}, {0xFEFF, 0xFF00, 1}});
    // Polygon 0 gets tag 1 (B) and polygon 1 gets tag 0 (A).
    w.polygonTags({1, 0});
    LwoFile* file = load("big.lwo", w.finish());
    ASSERT_NE(file, nullptr) << lastError();
    LwMesh* mesh = file->layer(0);
    EXPECT_EQ(mesh->pointCount(), int32_t(count));
    EXPECT_EQ(mesh->m_polygons[0].points, (std::vector<uint32_t>{0, 0xFF05, 0xFF0F}));
    EXPECT_EQ(mesh->m_polygons[1].points, (std::vector<uint32_t>{0xFEFF, 0xFF00, 1}));
    EXPECT_EQ(mesh->m_polygons[0].surface, 1);
    EXPECT_EQ(mesh->m_polygons[1].surface, 0);
}

TEST_F(LwoFileTest, VxReadsTwoOrFourBytes)
{
    // A leading 0xFF byte marks the four-byte form, and the value is the next three bytes: 01 23
    // 45 gives 0x12345. Then 12 34 is read as a two-byte 0x1234.
    const std::vector<uint8_t> bytes{0xFF, 0x01, 0x23, 0x45, 0x12, 0x34};
    LwoReader r(bytes.data(), bytes.size());
    uint32_t width = 0;
    EXPECT_EQ(r.vx(&width), 0x12345u);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(r.vx(&width), 0x1234u);
    EXPECT_EQ(width, 2u);
    EXPECT_FALSE(r.isShort());
    // Once the bytes run out, vx returns 0 and the reader reports that it is short.
    EXPECT_EQ(r.vx(), 0u);
    EXPECT_TRUE(r.isShort());
}

TEST_F(LwoFileTest, SharedFileNameSharesSurfacesOtherFilesGetTheirOwn)
{
    LwoFile* a = load("a.lwo", lwo2Cube("Paint"));
    // The same name returns the cached file instead of loading it again.
    LwoFile* again = scene->findOrLoadLwo(&files, "a.lwo");
    LwoFile* b = load("b.lwo", lwo2Cube("Paint"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(again, a);
    EXPECT_EQ(manager->m_lwoFiles.size(), 2u);
    // Both files tag "Paint", yet each gets its own surface because the keys include the file
    // name.
    EXPECT_NE(a->tagSurface(0), b->tagSurface(0));
    EXPECT_EQ(a->tagSurface(0), surface("a.lwo@Paint"));
    EXPECT_EQ(b->tagSurface(0), surface("b.lwo@Paint"));
    // A second scene asks the same manager and gets the same file.
    Scene* other = manager->loadScene("other");
    EXPECT_EQ(other->findOrLoadLwo(&files, "a.lwo"), a);
}

// A file whose bytes 8 to 11 say LWO2 loads even when it does not start with
// "FORM", as damage that is reported; its length word then bounds nothing.
TEST_F(LwoFileTest, FormTagIsReportedButTheFormTypeDecides)
{
    std::vector<uint8_t> bytes = lwo2Cube();
    bytes[0] = 'X';
    bytes[4] = 0x7F; // no FORM, so no length to compare with the file's
    LwoFile* unformed = load("x.lwo", bytes);
    ASSERT_NE(unformed, nullptr) << lastError();
    EXPECT_EQ(unformed->layer(0)->polygonCount(), 6);
    EXPECT_EQ(lastError(), "x.lwo: it starts with \"XORM\", not FORM!\n");
    // Changing byte 11 makes the form type something other than LWO2, so the load fails and
    // returns nothing.
    bytes[8] = 'L';
    bytes[11] = '3';
    EXPECT_EQ(load("y.lwo", bytes), nullptr);
    EXPECT_EQ(lastError(), "y.lwo is not an LWO2 file!\n");
    // A missing file reports that it cannot be found and returns null.
    EXPECT_EQ(scene->findOrLoadLwo(&files, "missing.lwo"), nullptr);
    EXPECT_EQ(lastError(), "missing.lwo cannot be found!\n");
    // Asked for a layer, a file that cannot be found says so, not that the
    // layer number is wrong.
    EXPECT_EQ(scene->getLwoLayer(0, &files, "missing.lwo"), nullptr);
    EXPECT_EQ(lastError(), "missing.lwo cannot be found!\n");
}

TEST_F(LwoFileTest, OddChunksArePaddedAndUnknownChunksSkipped)
{
    std::vector<uint8_t> bytes;
    {
        Lwo2Writer x;
        // A chunk declared as 3 bytes is followed by a pad byte, so the reader must step over the
        // pad to stay on chunk boundaries.
        x.raw("ODD1", {1, 2, 3, 0}, 3);
        x.tags({"Default"});
        // An empty chunk of an unknown kind is skipped.
        x.raw("ZZZZ", {});
        x.layer(0);
        x.points(gridPoints(3));
        x.polygons({{0, 1, 2}});
        bytes = x.finish();
    }
    LwoFile* file = load("odd.lwo", bytes);
    ASSERT_NE(file, nullptr) << lastError();
    ASSERT_NE(file->layer(0), nullptr);
    EXPECT_EQ(file->layer(0)->polygonCount(), 1);
    EXPECT_EQ(file->m_tagCount, 1);
}

// Files that are broken in one place each: the load either fails with a
// report and caches nothing, or loads what is sound and drops the rest.
struct BrokenCase {
    const char* name;
    // make builds the broken file's bytes.
    std::vector<uint8_t> (*make)();
    // loads says whether load should return a file.
    bool loads;
    const char* report; // the start of the recorded report, "" for none
};

// Cutting 7 bytes leaves the FORM claiming more than the file holds, and the last chunk is cut
// short, so the load fails as truncated.
std::vector<uint8_t> truncatedCube()
{
    std::vector<uint8_t> bytes = lwo2Cube();
    bytes.resize(bytes.size() - 7);
    return bytes;
}

// Three bytes after the form are too few for a chunk header; the file still loads and reports the
// mismatch.
std::vector<uint8_t> halfHeader()
{
    std::vector<uint8_t> bytes = lwo2Cube();
    bytes.insert(bytes.end(), {'T', 'A', 'G'});
    return bytes;
}

// A 2-byte LAYR ends inside a value, so the file counts as damaged and does not load.
std::vector<uint8_t> shortLayer()
{
    Lwo2Writer w;
    w.raw("LAYR", {0, 0});
    w.raw("PNTS", std::vector<uint8_t>(12, 0));
    return w.finish();
}

// Points and polygons come before any LAYR; the file loads and reports the missing layer.
std::vector<uint8_t> geometryBeforeLayer()
{
    Lwo2Writer w;
    w.points(gridPoints(3));
    w.polygons({{0, 1, 2}});
    w.layer(0);
    return w.finish();
}

// PTAG names tag 7 before any TAGS chunk, so the polygon loads without a surface.
std::vector<uint8_t> tagsBeforeTagTable()
{
    Lwo2Writer w;
    w.layer(0);
    w.points(gridPoints(3));
    w.polygons({{0, 1, 2}});
    w.polygonTags({7});
    w.tags({"Late"});
    return w.finish();
}

// Polygon 0 names point 3 of three and is emptied, while polygon 1 is kept.
std::vector<uint8_t> pointsOutOfRange()
{
    Lwo2Writer w;
    w.layer(0);
    w.points(gridPoints(3));
    w.polygons({{0, 1, 3}, {0, 1, 2}});
    return w.finish();
}

std::vector<uint8_t> unterminatedTag()
{
    Lwo2Writer w;
    // 2000 bytes with no terminating zero give a tag that never ends.
    w.raw("TAGS", std::vector<uint8_t>(2000, 'a'));
    return w.finish();
}

// SURF comes before TAGS, so its name is not yet a known tag and the load fails.
std::vector<uint8_t> surfaceBeforeTags()
{
    Lwo2Writer w;
    w.layer(0);
    Lwo2Surface s;
    w.surface(s);
    w.tags({"Default"});
    return w.finish();
}

std::vector<uint8_t> subChunkPastItsChunk()
{
    Lwo2Writer w;
    w.tags({"Default"});
    Lwo2Bytes b;
    // The DIFF sub-chunk claims 400 bytes but holds 6.
    b.s0("Default").s0("").subRaw("DIFF", 400, {0, 0, 0, 0, 0, 0});
    w.raw("SURF", b.data);
    return w.finish();
}

std::vector<uint8_t> polygonPastItsChunk()
{
    Lwo2Writer w;
    w.layer(0);
    w.points(gridPoints(3));
    Lwo2Bytes b;
    // The polygon declares 3 corners, but only 2 indices fit in the chunk.
    b.id4("FACE").u2(3).u2(0).u2(1);
    w.raw("POLS", b.data);
    return w.finish();
}

std::vector<uint8_t> polygonsWithoutCorners()
{
    Lwo2Writer w;
    w.layer(0);
    w.points(gridPoints(3));
    Lwo2Bytes b;
    // Count 0, a triangle 0 1 2, and count 0 again: two empty polygons around one sound polygon.
    b.id4("FACE").u2(0).u2(3).u2(0).u2(1).u2(2).u2(0);
    w.raw("POLS", b.data);
    return w.finish();
}

std::vector<uint8_t> hugeChunk()
{
    Lwo2Writer w;
    w.layer(0);
    // PNTS claims 0x7FFFFFF0 bytes with only 24 present, which must read as truncated and not lead
    // to a huge read.
    w.raw("PNTS", std::vector<uint8_t>(24, 0), 0x7FFFFFF0);
    return w.finish();
}

const BrokenCase kBroken[] = {
    {"truncated", truncatedCube, false, "truncated.lwo is truncated"},
    {"bytes after the form", halfHeader, true, "bytes after the form.lwo: its FORM holds"},
    {"huge chunk", hugeChunk, false, "huge chunk.lwo is truncated"},
    {"short layer", shortLayer, false, "short layer.lwo is damaged"},
    {"geometry before layer", geometryBeforeLayer, true, "loadLWO2: missing LAYR chunk!"},
    {"tags before tag table", tagsBeforeTagTable, true,
     "tags before tag table.lwo: polygons naming surface tags the file lacks, drawn without a surface: 1!\n"},
    {"points out of range", pointsOutOfRange, true,
     "points out of range.lwo: polygons naming points their layer lacks, left out: 1!\n"},
    {"polygons without corners", polygonsWithoutCorners, true,
     "polygons without corners.lwo: polygons with no corners, left out: 2!\n"},
    {"unterminated tag", unterminatedTag, false, "unterminated tag.lwo is damaged"},
    {"surface before tags", surfaceBeforeTags, false, "surface surface before tags.lwo@Default not found"},
    {"sub-chunk past its chunk", subChunkPastItsChunk, false, "sub-chunk past its chunk.lwo is damaged"},
    {"polygon past its chunk", polygonPastItsChunk, false, "polygon past its chunk.lwo is damaged"},
};

TEST_F(LwoFileTest, BrokenFilesFailCleanlyOrLoadWhatIsSound)
{
    for (const BrokenCase& c : kBroken) {
        SCOPED_TRACE(c.name);
        // lastError is cleared so that each report belongs to this case alone.
        lastErrorText.assignCString("");
        const std::string name = std::string(c.name) + ".lwo";
        LwoFile* file = load(name, c.make());
        EXPECT_EQ(file != nullptr, c.loads);
        // rfind at position 0 checks that lastError starts with the expected report.
        EXPECT_EQ(lastError().rfind(c.report, 0), 0u) << lastError();
        // A failed load caches nothing, so the lookup gives the same null that load returned.
        EXPECT_EQ(manager->findLwoFile(name), file);
    }
    LwoFile* file = manager->findLwoFile("points out of range.lwo");
    ASSERT_NE(file, nullptr);
    // The polygon that named a missing point stays in place, but empty.
    EXPECT_TRUE(file->layer(0)->m_polygons[0].points.empty());
    EXPECT_EQ(file->layer(0)->m_polygons[1].points.size(), 3u);
    // The empty polygons keep their places, so that tags and maps of the
    // later ones still find them.
    file = manager->findLwoFile("polygons without corners.lwo");
    ASSERT_NE(file, nullptr);
    // The three polygons are empty, the triangle, and empty.
    ASSERT_EQ(file->layer(0)->m_polygons.size(), 3u);
    EXPECT_EQ(file->layer(0)->m_polygons[1].points, (std::vector<uint32_t>{0, 1, 2}));
    file = manager->findLwoFile("tags before tag table.lwo");
    ASSERT_NE(file, nullptr);
    // Tag 7 of a table of one is no tag: the polygon draws without a surface.
    EXPECT_EQ(file->layer(0)->m_polygons[0].surface, -1);
}

// The FORM's size bounds the walk when it ends before the file; a FORM
// claiming more than the file holds is walked to the file's end. Both are
// reported, and what lies within both loads.
TEST_F(LwoFileTest, TheFormSizeIsCheckedAgainstTheFile)
{
    const std::vector<uint8_t> cube = lwo2Cube();
    auto withFormSize = [&](int64_t delta) {
        std::vector<uint8_t> bytes = cube;
        // The new size is the true body size (the file minus its 8-byte header) plus delta. With
        // delta 16 the FORM claims cube.size() + 8 bytes, which is the figure in the first report.
        const uint32_t size = uint32_t(int64_t(cube.size()) - 8 + delta);
        // The size is written big-endian into bytes 4 to 7.
        for (int i = 0; i < 4; ++i)
            bytes[size_t(4 + i)] = uint8_t(size >> (24 - 8 * i));
        return bytes;
    };
    std::ostringstream log;
    // The sink receives every report, while lastError keeps only the latest one.
    setEngineLogSink(&log);
    LwoFile* longer = load("longer.lwo", withFormSize(16));
    ASSERT_NE(longer, nullptr) << lastError();
    EXPECT_NE(longer->layer(0), nullptr);
    const std::string size = std::to_string(cube.size() - 8);
    EXPECT_EQ(lastError(), "longer.lwo: its FORM holds " + std::to_string(cube.size() + 8) + " bytes, the file " +
                               size + " after the FORM header!\n");

    // Cut short: the walk ends at the FORM's end, which falls inside the
    // last chunk.
    EXPECT_EQ(load("shorter.lwo", withFormSize(-4)), nullptr);
    EXPECT_EQ(lastError().rfind("shorter.lwo is truncated", 0), 0u) << lastError();
    EXPECT_NE(log.str().find("shorter.lwo: its FORM holds " + std::to_string(cube.size() - 12)), std::string::npos)
        << log.str();

    lastErrorText.assignCString("");
    // An exact FORM size reports nothing.
    ASSERT_NE(load("exact.lwo", cube), nullptr);
    EXPECT_EQ(lastError(), "");
    // The sink is detached so later tests do not write into this stream.
    setEngineLogSink(nullptr);
}

// Damaged content goes and the rest loads; each kind of damage is reported
// once, with how much of it there was.
TEST_F(LwoFileTest, DamagedContentIsLeftOutWithOneReportPerKind)
{
    Lwo2Writer w;
    w.tags({"S"});
    w.layer(0);
    w.points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Polygon 1 names point 9 of three and is left out, which is the single point-range report.
    w.polygons({{0, 1, 2}, {0, 1, 9}, {0, 2, 1}});
    // Polygon 1 names tag 3 and polygon 2 tag 7 of one; polygons 3 and 4
    // do not exist.
    w.polygonTags({0, 3, 7, 0, 0});
    // Points 7 and 8 are out of range; with point 9 from the VMAD below, that makes the 3 map
    // entries reported.
    w.vmap("TXUV", 2, "UV", {{0, {0, 0}}, {7, {1, 1}}, {8, {1, 1}}, {2, {1, 0}}});
    // TXUV with dimension 3 here and WGHT with dimension 2 below are the 2 maps of an impossible
    // dimension.
    w.vmap("TXUV", 3, "Wide", {{0, {0, 0, 0}}});
    w.vmap("WGHT", 2, "Pair", {{0, {1, 1}}});
    // Entry (0, 5) names a missing polygon, (9, 0) a missing point, and (1, 0) is sound.
    w.vmad("TXUV", 2, "UV", {{0, 5, {0.5f, 0.5f}}, {9, 0, {0.5f, 0.5f}}, {1, 0, {0.25f, 0.25f}}});
    // A VMAD for a map that no VMAP named.
    w.vmad("TXUV", 2, "Nowhere", {{0, 0, {1, 1}}});
    std::ostringstream log;
    setEngineLogSink(&log);
    LwoFile* file = load("damaged.lwo", w.finish());
    setEngineLogSink(nullptr);
    ASSERT_NE(file, nullptr) << lastError();
    // One line per kind of damage, in this fixed order, each with its count.
    EXPECT_EQ(log.str(), "damaged.lwo: polygons naming points their layer lacks, left out: 1!\n"
                         "damaged.lwo: polygon tags naming polygons their layer lacks, left out: 2!\n"
                         "damaged.lwo: polygons naming surface tags the file lacks, drawn without a surface: 2!\n"
                         "damaged.lwo: vertex maps of a dimension their type cannot have, left out: 2!\n"
                         "damaged.lwo: vertex map entries naming points their layer lacks, left out: 3!\n"
                         "damaged.lwo: vertex map entries naming polygons their layer lacks, left out: 1!\n"
                         "damaged.lwo: polygon vertex maps naming maps their layer lacks, left out: 1!\n");
    // lastError holds only the last report.
    EXPECT_EQ(lastError(), "damaged.lwo: polygon vertex maps naming maps their layer lacks, left out: 1!\n");

    // What was sound is there.
    const LwMesh* mesh = file->layer(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_polygons[0].surface, 0);
    EXPECT_EQ(mesh->m_polygons[0].points.size(), 3u);
    EXPECT_TRUE(mesh->m_polygons[1].points.empty());
    // Polygon 1 is both emptied and left without a surface, since it had a bad point and tag 3.
    EXPECT_EQ(mesh->m_polygons[1].surface, -1);
    EXPECT_EQ(mesh->m_polygons[2].surface, -1);
    EXPECT_EQ(mesh->m_polygons[2].points.size(), 3u);
    EXPECT_EQ(file->tagSurface(0), surface("damaged.lwo@S"));
}

TEST_F(LwoFileTest, ObjectLayerBecomesAMeshObject)
{
    // The bytes go into the memory file system; loadObjectLayer finds them there by name.
    files.addFile("Objects/cube.lwo", lwo2Cube());
    MeshObject* object = scene->loadObjectLayer(&files, "Objects/cube.lwo", 0, scene->m_root);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->m_name, "Objects/cube.lwo");
    EXPECT_EQ(object->m_parent, scene->m_root);
    // The object's first LOD is the cached file's layer 0 mesh, and loading the object marks the
    // file prepared.
    EXPECT_EQ(object->firstLodMesh(), manager->findLwoFile("Objects/cube.lwo")->layer(0));
    EXPECT_EQ(object->meshId(), 0);
    EXPECT_TRUE(manager->findLwoFile("Objects/cube.lwo")->m_prepared);
    // Layer 4 is absent from the cube, so no object is made and the layer number is reported.
    EXPECT_EQ(scene->loadObjectLayer(&files, "Objects/cube.lwo", 4, nullptr), nullptr);
    EXPECT_EQ(lastError(), "4 is not a valid layer number for Objects/cube.lwo!\n");
}

} // namespace
