/*
 * Tests the text-to-LWO2 builder, the chunk dump and the object sniffer from the tools library
 * against the engine loader, using the LwoRig fixture. A description is built with lwo2Build and
 * loaded back through the rig, so the layers, vertex maps and surfaces can be compared with what
 * the text asked for. Bad descriptions must fail with an error that names the line. lwo2Dump turns
 * bytes into an indented chunk tree and, when given a vector, also lists the damage it found.
 * lwo2LooksLikeObject gives a reason that is empty only when it accepts the bytes.
 */
#include "LwoRig.h"

#include "engine/core/texture/Texture.h"
#include "engine/lightwave/LwoVertexMaps.h"
#include "tools/lib/Lwo2Tools.h"

namespace {

using Lwo2ToolTest = LwoRig;

// One statement per line, and the leading "#" line is accepted. Paint and Metal become tags 0 and
// 1, as the dump's TAGS line shows and the face check below expects. The uv, weight and morph
// lines give a map name, a point index and then values: "uv UV 2 1 1" puts (1, 1) at point 2, and
// "morph Open 3 0 0 1" moves point 3 by (0, 0, 1). Layer 2 has no name and holds a single
// triangle.
const char* kDescription = R"(# a wedge of two surfaces
surface Paint
  color 1 0 0
  diffuse 0.8
  smoothing 45
  sides 3
  image 1 uv UV
surface Metal
  specular 0.5
  image 1 planar y channel DIFF
clip 1 Textures/check.bmp
layer 0 body
point 0 0 0
point 1 0 0
point 1 1 0
point 0 1 0
face Paint 0 1 2 3
face Metal 0 2 1
uv UV 0 0 0
uv UV 2 1 1
weight Grip 1 0.5
morph Open 3 0 0 1
layer 2
point 0 0 0
point 0 1 0
point 1 0 0
face Paint 0 1 2
)";

TEST_F(Lwo2ToolTest, BuiltObjectLoadsBackEqual)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // lwo2Build returns false and fills error when a description is bad; the text is streamed so
    // that a failure shows why.
    ASSERT_TRUE(lwo2Build(kDescription, bytes, error)) << error;
    LwoFile* file = load("wedge.lwo", bytes);
    ASSERT_NE(file, nullptr) << lastError();
    // Layers are indexed by layer number, so layers 0 and 2 leave an empty slot at 1.
    ASSERT_EQ(file->m_layers.size(), 3u);
    LwMesh* body = file->layer(0);
    ASSERT_NE(body, nullptr);
    // The mesh name is the file name, a colon, the layer number plus one, and then the layer's
    // name.
    EXPECT_EQ(body->m_name, "wedge.lwo:1 body");
    EXPECT_EQ(body->pointCount(), 4);
    ASSERT_EQ(body->polygonCount(), 2);
    EXPECT_EQ(body->m_polygons[0].points, (std::vector<uint32_t>{0, 1, 2, 3}));
    // The second face uses Metal, which is tag 1.
    EXPECT_EQ(body->m_polygons[1].surface, 1);
    EXPECT_EQ(body->m_points[2], Vector3(1, 1, 0));
    // The static_cast depends on the map named Grip being the weight map that the weight statement
    // wrote.
    auto* grip = static_cast<LwoWeightMap*>(body->findVertexMap("Grip"));
    ASSERT_NE(grip, nullptr);
    EXPECT_FLOAT_EQ(grip->weights[1], 0.5f);
    auto* open = static_cast<LwoMorphMap*>(body->findVertexMap("Open"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->offsets[3], Vector3(0, 0, 1));
    ASSERT_NE(file->layer(2), nullptr);
    EXPECT_EQ(file->layer(2)->polygonCount(), 1);

    // The rig keys surfaces as "file@surface".
    const Surface* paint = surface("wedge.lwo@Paint");
    ASSERT_NE(paint, nullptr);
    EXPECT_FLOAT_EQ(paint->m_color[0].m_value, 1.0f);
    EXPECT_FLOAT_EQ(paint->m_diffuse.m_value, 0.8f);
    // "smoothing 45" comes back as 1 here, not as the angle.
    EXPECT_EQ(paint->m_smoothing, 1);
    EXPECT_EQ(paint->m_doubleSided, 1);
    ASSERT_EQ(paint->m_imageLayers.size(), 1u);
    // The uv projection is stored as 5, which matches "PROJ 2: 5" in the dump.
    EXPECT_EQ(paint->m_imageLayers[0]->m_projection, 5);
    EXPECT_EQ(paint->m_imageLayers[0]->m_image->m_name, "Textures/check.bmp");
    ASSERT_NE(paint->m_imageLayers[0]->uvMap(0), nullptr);
    // The third component is 0 for a two-dimensional UV map.
    EXPECT_EQ(paint->m_imageLayers[0]->uvMap(0)->values[2], (LwoUVMap::Value{1, 1, 0}));
    const Surface* metal = surface("wedge.lwo@Metal");
    ASSERT_EQ(metal->m_imageLayers.size(), 1u);
    EXPECT_EQ(metal->m_imageLayers[0]->m_channel, lwoCode("DIFF"));
    // "planar y" gives axis 1.
    EXPECT_EQ(metal->m_imageLayers[0]->m_axis, 1);
    EXPECT_FLOAT_EQ(metal->m_specular.m_value, 0.5f);
}

TEST_F(Lwo2ToolTest, BadDescriptionsSayWhichLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"point 0 0 0", "line 1: point before any layer"},
        {"layer 0\npoint 0 0\n", "line 2: point needs x y z"},
        {"layer 0\npoint 0 0 0\nface A 0 1", "line 3: face names point 1 of 1"},
        {"layer 70000", "line 1: layer needs a number from 0 to 65535"},
        {"surface S\nsides 4", "line 2: sides is 1, 2 or 3"},
        {"surface S\nimage 1 sideways x", "line 2: unknown projection sideways"},
        {"launch", "line 1: unknown statement launch"},
        {"clip 0 a.bmp", "line 1: clip needs an index from 1 to 32767 and a file"},
        {"layer 0\npoint 0 0 0 0", "line 2: unexpected 0"},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(lwo2Build(text, bytes, error)) << text;
        // The whole string is compared, so any change in wording breaks these cases.
        EXPECT_EQ(error, expected);
    }
}

TEST_F(Lwo2ToolTest, DumpShowsTheTreeOfEveryFixture)
{
    std::vector<uint8_t> wedge;
    std::string error;
    ASSERT_TRUE(lwo2Build(kDescription, wedge, error));
    const std::string dump = lwo2Dump(wedge);
    // Each substring is searched for separately, so the order is not checked. Indentation grows by
    // two spaces per level of nesting. The sizes can be traced: PNTS 48 is 4 points of 12 bytes.
    // POLS 22 is the 4-byte FACE tag plus (2 + 4×2) plus (2 + 3×2), and 7 corners is 4 + 3. TAGS
    // 12 is "Paint\0" plus "Metal\0". PTAG 12 is SURF plus 2 entries of 2 + 2 bytes. LAYR 22 is 2
    // + 2 + a 12-byte pivot + "body\0" padded to 6.
    for (const char* expected :
         {"FORM ", " LWO2 (", "  TAGS 12: 2 tags \"Paint\" \"Metal\"", "  LAYR 22: layer 0 \"body\" pivot (0, 0, 0)",
          "  PNTS 48: 4 points", "  POLS 22: FACE, 2 polygons, 7 corners", "  PTAG 12: SURF, 2 entries",
          "  VMAP 30: TXUV \"UV\", dimension 2, 2 entries", "  CLIP 30: clip 1", "    STIL 20: \"Textures/check.bmp\"",
          "  SURF ", ": surface \"Paint\" source \"\"", "    BLOK ", "      IMAP ", ": ordinal \"\\x80\"",
          "        CHAN 4: COLR", "      TMAP 60", "        CNTR 14", "      PROJ 2: 5", "      VMAP 4: \"UV\""}) {
        EXPECT_NE(dump.find(expected), std::string::npos) << expected << "\n" << dump;
    }
    std::vector<uint8_t> cut = lwo2Cube();
    cut.resize(cut.size() - 5);
    // Removing the last 5 bytes of the cube makes the dump report truncation instead of failing
    // outright.
    EXPECT_NE(lwo2Dump(cut).find(": truncated, "), std::string::npos) << lwo2Dump(cut);
    // Two bytes cannot hold an IFF header, and the dump says how many bytes there were.
    EXPECT_EQ(lwo2Dump({1, 2}), "not an IFF file: 2 bytes\n");
    Lwo2Writer w;
    Lwo2Bytes broken;
    // A SURF body: the name "S", an empty source, and a DIFF sub-chunk whose header claims 90
    // bytes although only 2 follow, so it overruns by 90 − 2 = 88.
    broken.s0("S").s0("").subRaw("DIFF", 90, {0, 0});
    w.raw("SURF", broken.data);
    EXPECT_NE(lwo2Dump(w.finish()).find("DIFF 90: runs past its parent by 88 bytes"), std::string::npos);
}

// Every place where a file is cut short or contradicts itself is listed
// (the program then exits non-zero); sound files list nothing.
TEST_F(Lwo2ToolTest, DumpListsWhereAFileIsCutShortOrContradictsItself)
{
    std::vector<uint8_t> wedge;
    std::string error;
    ASSERT_TRUE(lwo2Build(kDescription, wedge, error));
    // The cube helper returns a fresh cube after change has edited it, so no case sees another
    // case's edits.
    auto cube = [](auto&& change) {
        std::vector<uint8_t> bytes = lwo2Cube();
        change(bytes);
        return bytes;
    };
    // The written helper runs write on a new writer and returns its finished bytes.
    auto written = [](auto&& write) {
        Lwo2Writer w;
        write(w);
        return w.finish();
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // The damage field is matched as a substring, both against the listed problems and against
        // the dump text.
        const char* damage; // "" for a sound file
    } cases[] = {
        {"cube", lwo2Cube(), ""},
        {"wedge", wedge, ""},
        {"cut short", cube([](auto& b) { b.resize(b.size() - 5); }), ": truncated, 37 bytes left"},
        {"bytes after the form", cube([](auto& b) { b.insert(b.end(), {'T', 'A', 'G'}); }), "the FORM holds"},
        {"no FORM", cube([](auto& b) { b[0] = 'X'; }), "not FORM"},
        {"polygons without corners", written([](Lwo2Writer& w) {
             w.layer(0);
             w.points(gridPoints(3));
             Lwo2Bytes b;
             // A polygon with zero corners, then a triangle 0 1 2; one empty polygon is expected.
             b.id4("FACE").u2(0).u2(3).u2(0).u2(1).u2(2);
             w.raw("POLS", b.data);
         }),
         "1 polygons with no corners"},
        {"points out of range", written([](Lwo2Writer& w) {
             w.layer(0);
             w.points(gridPoints(3));
             // Index 3 names a fourth point in a layer of three.
             w.polygons({{0, 1, 3}});
         }),
         "naming points the layer lacks"},
        {"polygon past its chunk", written([](Lwo2Writer& w) {
             w.layer(0);
             w.points(gridPoints(3));
             Lwo2Bytes b;
             // This polygon declares 3 corners but gives only 2 indices before the chunk ends.
             b.id4("FACE").u2(3).u2(0).u2(1);
             w.raw("POLS", b.data);
         }),
         "runs past the chunk"},
        {"tag of a missing polygon", written([](Lwo2Writer& w) {
             w.tags({"S"});
             w.layer(0);
             w.points(gridPoints(3));
             w.polygons({{0, 1, 2}});
             // One tag per polygon in order; the second entry names polygon 1, which the layer
             // does not have.
             w.polygonTags({0, 0});
         }),
         "naming polygons the layer lacks"},
        {"map entry cut off", written([](Lwo2Writer& w) {
             w.layer(0);
             w.points(gridPoints(3));
             Lwo2Bytes b;
             // A TXUV map of dimension 2 whose only entry holds one float, so the entry is cut
             // off.
             b.id4("TXUV").u2(2).s0("UV").u2(0).f4(0.5f);
             w.raw("VMAP", b.data);
         }),
         "runs past the chunk"},
        {"points before a layer", written([](Lwo2Writer& w) { w.points(gridPoints(3)); }), "before any LAYR"},
        {"part of a point", written([](Lwo2Writer& w) {
             w.layer(0);
             // 13 bytes are one 12-byte point plus a single stray byte.
             w.raw("PNTS", std::vector<uint8_t>(13, 0));
         }),
         "beyond its last whole point"},
        {"short layer", written([](Lwo2Writer& w) { w.raw("LAYR", {0, 0}); }), "ends inside a value"},
        {"surface without a tag", written([](Lwo2Writer& w) { w.surface(Lwo2Surface{}); }),
         "is not among the tags before it"},
        {"sub-chunk past its parent", written([](Lwo2Writer& w) {
             w.tags({"S"});
             Lwo2Bytes b;
             b.s0("S").s0("").subRaw("DIFF", 90, {0, 0});
             w.raw("SURF", b.data);
         }),
         "runs past its parent"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> damage;
        // Passing the vector makes lwo2Dump collect problems besides the tree text.
        const std::string dump = lwo2Dump(c.bytes, &damage);
        // An empty damage string marks a sound file, which must list nothing.
        if (*c.damage == 0) {
            EXPECT_TRUE(damage.empty()) << c.what << ": " << (damage.empty() ? "" : damage[0]) << "\n" << dump;
            continue;
        }
        bool listed = false;
        for (const std::string& problem : damage)
            listed = listed || problem.find(c.damage) != std::string::npos;
        EXPECT_TRUE(listed) << c.what << ": " << (damage.empty() ? "nothing listed" : damage[0]);
        EXPECT_NE(dump.find(c.damage), std::string::npos) << c.what << ": the tree shows it too\n" << dump;
    }
}

TEST_F(Lwo2ToolTest, OnlyLwo2ObjectsAreDumped)
{
    // The size is passed explicitly because the literals hold NUL bytes.
    auto bytes = [](const char* text, size_t size) { return std::vector<uint8_t>(text, text + size); };
    struct Case {
        std::vector<uint8_t> bytes;
        const char* why;
    };
    const Case cases[] = {
        {lwo2Cube(), ""},
        {{1, 2}, "not an LWO2 object: only 2 bytes"},
        {bytes("RIFF\0\0\0\4WAVEfmt ", 16), "not an LWO2 object: it starts with \"RIFF\""},
        {bytes("FORM\0\0\0\4LWOB", 12), "not an LWO2 object: an IFF file of type \"LWOB\""},
        {bytes("<?xml version=\"1.0\"?>", 21), "not an LWO2 object: it starts with \"<?xm\""},
    };
    for (const Case& c : cases) {
        std::string why;
        // lwo2LooksLikeObject must return true exactly when no reason is expected.
        EXPECT_EQ(lwo2LooksLikeObject(c.bytes, why), *c.why == 0) << c.why;
        EXPECT_EQ(why, c.why);
    }
}

} // namespace
