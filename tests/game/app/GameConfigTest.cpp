/*
 * Drives GameConfig::loadConfig over config.xml texts built in memory and checks what it fills in,
 * what it leaves at defaults, what it reports and what it refuses. ConfigRig puts empty scene
 * files into a MemoryFileSystem, wraps each body in a root element, resets the global tuning
 * values and loads. The table-driven tests give every case a fresh rig, so records never carry
 * from one case to the next. Results are read back through the lookups, the reports list, the
 * missing list and the stat ratios.
 */
#include "game/app/GameConfig.h"

#include "game/app/TuningValues.h"
#include "tools/lib/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

// A file system holding config.xml and empty files under every name in
// `present`: a level or kart is added only when its files exist.
struct ConfigRig {
    // Only the presence of a scene file decides whether a level or kart loads, so each file is
    // added with no bytes.
    MemoryFileSystem files;
    GameConfig config;

    // The defaults are the level, kart and character scenes the fragments name; a fragment naming
    // any other file stands for data that lacks it.
    explicit ConfigRig(std::initializer_list<const char*> present = {"lv.lws", "k.lws", "c.lws"})
    {
        for (const char* name : present)
            files.addFile(name, std::vector<uint8_t>{});
    }
    // A root other than vrl9 lets a case feed a file with the wrong top element.
    // StatRatiosLeaveRoomForTheBestUpgrades calls this twice on one rig, loading a second text
    // under the same name.
    bool load(const std::string& body, const char* root = "vrl9")
    {
        std::string text = std::string("<?xml version=\"1.0\" ?><") + root + ">" + body + "</" + root + ">";
        files.addFile("config.xml", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        resetTuningValues();
        // After the reset this is a value no default has, so a case that expects a default sees
        // loadConfig restore it itself, even when the load fails.
        cameraFov = 99.0f; // loading starts from the defaults
        return config.loadConfig(files);
    }
};

// Every element is filled once, so each field can be traced to its record, along with the values
// that come from absent parts such as the stock upgrade and the unnamed track.
TEST(GameConfigTest, AWholeFileFillsEveryRecord)
{
    ConfigRig rig;
    ASSERT_TRUE(rig.load(R"(
      <game>
        <cameraFov>1.5</cameraFov><cameraDistance>5</cameraDistance><cameraHeight>0.75</cameraHeight>
        <cameraSpeedfactor>0.03</cameraSpeedfactor><kartERP>0.8</kartERP><kartCFM>0.001</kartCFM>
        <wheelsERP>0.9</wheelsERP><wheelsCFM>0.002</wheelsCFM>
        <upgrades>
          <engine speed="1.1" acceleration="1.2" drift="1.3" price="100"/>
          <spoiler price="50"/><logo speed="2"/><color/><color price="7"/>
        </upgrades>
      </game>
      <levels>
        <level name="track" filename="lv.lws">
          <menutext>40000</menutext><menuimage>img</menuimage><loadingscreen>load.png</loadingscreen>
          <aifiles path="ai\" lanes="4"><maps xmin="-1" xmax="2" zmin="-3" zmax="4"><speed>s.pcx</speed></maps></aifiles>
          <objectfiles path="obj/"/>
          <minimap filename="mini.png" xmin="1" xmax="2" zmin="3" zmax="4"/>
          <posmap filename="pos.pcx" xmin="5" xmax="6" zmin="7" zmax="8"/>
          <colormap filename="col.bmp" xmin="9" xmax="10" zmin="11" zmax="12"/>
          <music>3</music>
        </level>
      </levels>
      <karts>
        <kart name="k1" kart="k.lws" character="c.lws">
          <menuscene>menu.lws</menuscene><menutext>41000</menutext><menuimage>kimg</menuimage>
          <kartObject>kart.lwo</kartObject><characterObject>char.lwo</characterObject>
          <forwardSpeed>110</forwardSpeed><forwardForce>2</forwardForce><backwardSpeed>40</backwardSpeed>
          <backwardForce>3</backwardForce><brakeForce>12</brakeForce><idleForce>4</idleForce><mu>6</mu>
          <drift>0.5</drift><driftexp>2</driftexp><slip>0.1</slip><spring>150</spring><damper>15</damper>
          <mass>0.7</mass><turbotime>11</turbotime><masswheels>0.2</masswheels><masssuspensions>0.06</masssuspensions>
          <special>2</special><steerangle>45</steerangle><steeranglemin>90</steeranglemin><steerspeed>0.04</steerspeed>
        </kart>
      </karts>
      <singlerace><tracklist><track name="track"/><track/><track name="track"/></tracklist></singlerace>
      <lastmanstanding><tracklist><track name="arena"/></tracklist></lastmanstanding>
      <career>
        <ccm class="50"><tracklist><track name="track" game="timedrun" time="95.5" laps="1"/></tracklist></ccm>
        <ccm class="0"><tracklist><track name="b" game="coinrace"/></tracklist></ccm>
        <ccm class="150"><tracklist><track name="c" game="lastmanstanding" laps="0"/></tracklist></ccm>
      </career>)"))
        << rig.config.error();
    const GameConfig& c = rig.config;

    // The tuning values are globals rather than GameConfig members, so they are read directly
    // after the load; the order matches expected.
    const float tuning[] = {cameraFov, cameraDistance, cameraHeight, cameraSpeedfactor,
                            kartERP,   kartCFM,        wheelsERP,    wheelsCFM};
    const float expected[] = {1.5f, 5.0f, 0.75f, 0.03f, 0.8f, 0.001f, 0.9f, 0.002f};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(tuning[i], expected[i]) << i;

    // Engine, spoiler, sideskirts and tires start with a stock part at index 0 and append one
    // entry per element, so a list with no elements holds only the stock part. Logo and color have
    // no stock entry, and their index 0 is the first element.
    const UpgradeTable& u = c.upgrades();
    ASSERT_EQ(u.engine.size(), 2u);
    EXPECT_FLOAT_EQ(u.engine[0].speed, 1.0f); // the stock part
    EXPECT_FLOAT_EQ(u.engine[1].speed, 1.1f);
    EXPECT_FLOAT_EQ(u.engine[1].acceleration, 1.2f);
    EXPECT_FLOAT_EQ(u.engine[1].drift, 1.3f);
    EXPECT_EQ(u.engine[1].price, 100);
    ASSERT_EQ(u.spoiler.size(), 2u);
    EXPECT_EQ(u.spoiler[1].price, 50);
    // A factor the element leaves out defaults to 1.
    EXPECT_FLOAT_EQ(u.spoiler[1].drift, 1.0f);
    EXPECT_EQ(u.sideskirts.size(), 1u);
    EXPECT_EQ(u.tires.size(), 1u);
    ASSERT_EQ(u.logo.size(), 1u); // logo 0 is the first logo element
    EXPECT_FLOAT_EQ(u.logo[0].speed, 2.0f);
    ASSERT_EQ(u.color.size(), 2u);
    EXPECT_EQ(u.color[1].price, 7);

    const LevelInfo* level = c.findLevel("track");
    ASSERT_NE(level, nullptr);
    // The name lookup and the position lookup return the same record.
    EXPECT_EQ(level, c.levelAt(0));
    EXPECT_EQ(level->filename, "lv.lws");
    EXPECT_EQ(level->menutext, 40000);
    EXPECT_EQ(level->menuimage, "img");
    EXPECT_EQ(level->loadingscreen, "load.png");
    // The raw string keeps the backslash, and the AI path is stored exactly as written, separator
    // included.
    EXPECT_EQ(level->aiPath, "ai\\");
    EXPECT_EQ(level->lanes, 4);
    EXPECT_FLOAT_EQ(level->speedMapRect.xmin, -1.0f);
    EXPECT_FLOAT_EQ(level->speedMapRect.zmax, 4.0f);
    EXPECT_EQ(level->speedMap, "s.pcx");
    EXPECT_EQ(level->objectPath, "obj/");
    EXPECT_EQ(level->minimap, "mini.png");
    EXPECT_FLOAT_EQ(level->minimapRect.zmin, 3.0f);
    EXPECT_EQ(level->posmap, "pos.pcx");
    EXPECT_FLOAT_EQ(level->posmapRect.xmax, 6.0f);
    EXPECT_EQ(level->colormap, "col.bmp");
    EXPECT_FLOAT_EQ(level->colormapRect.zmax, 12.0f);
    EXPECT_EQ(level->music, 3);

    const KartInfo* kart = c.findKart("k1");
    ASSERT_NE(kart, nullptr);
    EXPECT_EQ(kart, c.kartAt(0));
    EXPECT_EQ(kart->kartFile, "k.lws");
    EXPECT_EQ(kart->characterFile, "c.lws");
    EXPECT_EQ(kart->menuscene, "menu.lws");
    EXPECT_EQ(kart->menutext, 41000);
    EXPECT_EQ(kart->menuimage, "kimg");
    EXPECT_EQ(kart->kartObject, "kart.lwo");
    EXPECT_EQ(kart->characterObject, "char.lwo");
    // Joint and wheel node names are absent from the text, so each is expected to equal its own
    // field name.
    EXPECT_EQ(kart->jointBRsuspension, "jointBRsuspension");
    EXPECT_EQ(kart->wheelFL, "wheelFL");
    const float values[] = {kart->forwardSpeed, kart->forwardForce, kart->backwardSpeed, kart->backwardForce,
                            kart->brakeForce,   kart->idleForce,    kart->mu,            kart->drift,
                            kart->driftexp,     kart->slip,         kart->spring,        kart->damper,
                            kart->mass,         kart->turbotime,    kart->masswheels,    kart->masssuspensions,
                            kart->steerspeed};
    // Same order as values; the 17 entries set the loop bound.
    const float read[] = {110, 2, 40, 3, 12, 4, 6, 0.5f, 2, 0.1f, 150, 15, 0.7f, 11, 0.2f, 0.06f, 0.04f};
    for (int i = 0; i < 17; ++i)
        EXPECT_FLOAT_EQ(values[i], read[i]) << i;
    EXPECT_EQ(kart->special, 2);
    // The steer angles are written in degrees and stored in radians: 45 * pi / 180 = 0.7853982 and
    // 90 * pi / 180 = 1.5707964.
    EXPECT_FLOAT_EQ(kart->steerangle, 0.7853982f);
    EXPECT_FLOAT_EQ(kart->steeranglemin, 1.5707964f);

    // Track lists keep their entries as written: an unnamed track becomes "" and a repeated name
    // stays. Neither list is matched against the levels, so "arena" is kept without a level.
    EXPECT_EQ(c.singleRaceTracks(), (std::vector<std::string>{"track", "", "track"}));
    EXPECT_EQ(c.lastManStandingTracks(), (std::vector<std::string>{"arena"}));
    // The index is the first matching position; "" sits at position 1.
    EXPECT_EQ(c.singleRaceTrackIndex(""), 1);
    EXPECT_EQ(c.lastManStandingTrackIndex("arena"), 0);

    // Class 50 and class 0 are one class.
    EXPECT_EQ(c.careerTracks(0), (std::vector<std::string>{"track", "b"}));
    // Game names become numbers, timedrun 2 and coinrace 1 here and lastmanstanding 3 below. A
    // track without time or laps gets 0.
    EXPECT_EQ(c.careerGames(0), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(c.careerTimes(0), (std::vector<float>{95.5f, 0.0f}));
    EXPECT_EQ(c.careerLaps(0), (std::vector<int32_t>{1, 0}));
    // No ccm falls into index 1, and class 150 lands in index 2.
    EXPECT_EQ(c.careerTrackCount(1), 0);
    EXPECT_EQ(c.careerTrackCount(2), 1);
    EXPECT_EQ(c.careerGames(2), (std::vector<int32_t>{3}));
}

// One table row: a label for SCOPED_TRACE, a config body, and checks run on the loaded config.
struct FragmentCase {
    const char* name;
    std::string body;
    std::function<void(const GameConfig&)> check;
};

TEST(GameConfigTest, FragmentsFollowTheReadingRules)
{
    const FragmentCase cases[] = {
        {"a repeated level name skips the element and its children",
         R"(<levels><level name="a" filename="lv.lws"><music>1</music></level>
                    <level name="a" filename="lv.lws"><music>2</music></level></levels>)",
         [](const GameConfig& c) {
             // The second "a" is dropped whole, its music 2 included, so the first record wins.
             ASSERT_EQ(c.levels().size(), 1u);
             EXPECT_EQ(c.levels()[0].music, 1);
         }},
        {"a level without name reuses the previous one and is skipped",
         R"(<levels><level name="a" filename="lv.lws"/><level filename="other.lws"/></levels>)",
         [](const GameConfig& c) { EXPECT_EQ(c.levels().size(), 1u); }},
        {"a level without filename reuses the previous file",
         R"(<levels><level name="a" filename="lv.lws"/><level name="b"/></levels>)",
         [](const GameConfig& c) {
             ASSERT_EQ(c.levels().size(), 2u);
             EXPECT_EQ(c.levels()[1].filename, "lv.lws");
         }},
        {"a level whose scene is missing is left out",
         R"(<levels><level name="gone" filename="missing.lws"/></levels>
            <singlerace><tracklist><track name="gone"/></tracklist></singlerace>)",
         [](const GameConfig& c) {
             // The level is left out, yet the single-race list keeps "gone", because track names
             // are not checked against levels.
             EXPECT_TRUE(c.levels().empty());
             EXPECT_EQ(c.findLevel("gone"), nullptr);
             EXPECT_EQ(c.singleRaceTracks().size(), 1u);
         }},
        {"defaults of a level without sub-elements",
         R"(<levels><level name="a" filename="lv.lws"><aifiles/><minimap filename="m.png"/></level></levels>)",
         [](const GameConfig& c) {
             // No menutext, no lanes attribute and a minimap without bounds give 99999, 3 and the
             // unit rect. With no maps element the speed map rect stays all zero, and music is 0.
             const LevelInfo& l = c.levels().at(0);
             EXPECT_EQ(l.menutext, 99999);
             EXPECT_EQ(l.lanes, 3);
             EXPECT_FLOAT_EQ(l.minimapRect.xmin, 0.0f);
             EXPECT_FLOAT_EQ(l.minimapRect.xmax, 1.0f);
             EXPECT_FLOAT_EQ(l.minimapRect.zmin, 0.0f);
             EXPECT_FLOAT_EQ(l.minimapRect.zmax, 1.0f);
             EXPECT_FLOAT_EQ(l.speedMapRect.xmax, 0.0f);
             EXPECT_EQ(l.music, 0);
         }},
        {"karts reuse names and need both files",
         R"(<karts><kart name="a" kart="k.lws" character="c.lws"/><kart kart="k.lws"/>
                   <kart name="b" character="missing.lws"/><kart name="c" character="c.lws"/></karts>)",
         [](const GameConfig& c) {
             // The unnamed kart repeats "a" and is skipped. "b" borrows k.lws but names a missing
             // character, and "c" borrows k.lws and loads with menutext 99999 and mass 0.6 as
             // defaults.
             ASSERT_EQ(c.karts().size(), 2u);
             EXPECT_EQ(c.karts()[1].name, "c");
             EXPECT_EQ(c.karts()[1].kartFile, "k.lws");
             EXPECT_EQ(c.karts()[1].menutext, 99999);
             EXPECT_FLOAT_EQ(c.karts()[1].mass, 0.6f);
         }},
        {"career classes and games",
         R"(<career><ccm class="75"><tracklist><track name="x" game="singlerace"/></tracklist></ccm>
                    <ccm><tracklist><track name="x" game="singlerace"/></tracklist></ccm>
                    <ccm class="1"><tracklist><track name="a" game="TimedRun"/><track game="coinrace"/>
                      <track name="b"/><track name="c" game="singlerace" laps="3"/></tracklist></ccm></career>)",
         [](const GameConfig& c) {
             // Class 75 and a ccm without a class add nothing to index 0. In class 1 the test
             // expects the mixed-case TimedRun, the track without a name and the track without a
             // game to be dropped, leaving only "c".
             EXPECT_EQ(c.careerTrackCount(0), 0);
             EXPECT_EQ(c.careerTracks(1), (std::vector<std::string>{"c"}));
             EXPECT_EQ(c.careerLaps(1), (std::vector<int32_t>{3}));
         }},
        {"attributes that are not numbers take their defaults",
         R"(<game><upgrades><engine speed="fast" price="cheap"/></upgrades></game>)",
         [](const GameConfig& c) {
             // Only the fallback values are checked, factor 1 and price 0, not whether a report
             // was made.
             EXPECT_FLOAT_EQ(c.upgrades().engine.at(1).speed, 1.0f);
             EXPECT_EQ(c.upgrades().engine.at(1).price, 0);
         }},
        {"missing tuning elements keep the defaults", "<game><kartCFM>0.5</kartCFM></game>",
         [](const GameConfig&) {
             // Only kartCFM changes; cameraFov goes back to 3.2 from the rig's 99.
             EXPECT_FLOAT_EQ(cameraFov, 3.2f);
             EXPECT_FLOAT_EQ(kartCFM, 0.5f);
         }},
    };
    // A new rig per case keeps levels, karts and tracks from an earlier fragment out of the next.
    for (const FragmentCase& fragment : cases) {
        SCOPED_TRACE(fragment.name);
        ConfigRig rig;
        ASSERT_TRUE(rig.load(fragment.body)) << rig.config.error();
        fragment.check(rig.config);
    }
}

// What the cases below put after their fragment: only the first of each
// top-level element is read, so the fragment leads and this fills the rest.
const std::string kRestOfAFile = R"(<game><cameraFov>2</cameraFov><upgrades><engine/></upgrades></game>
    <levels><level name="first" filename="lv.lws"/></levels>
    <singlerace><tracklist><track name="t"/></tracklist></singlerace>)";

// Each bad text is followed by kRestOfAFile. A failed load must show nothing from that valid tail:
// no levels, no tracks, only the stock engine, and cameraFov at 3.2 rather than 2.
TEST(GameConfigTest, UnreadableFilesFailNamingTheCauseAndLeaveEverythingEmpty)
{
    const struct {
        const char* name;
        std::string body;
        const char* root;
        // A substring the error must contain: the file name, the expected root, or a word about
        // nesting.
        const char* mentions;
    } cases[] = {
        {"malformed", "<levels>", "vrl9", "config.xml"},
        {"wrong root", "<levels/>", "vrl8", "vrl9"},
        {"nested too deep", std::string(300, '<'), "vrl9", "nest"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig rig;
        EXPECT_FALSE(rig.load(c.body + kRestOfAFile, c.root));
        EXPECT_NE(rig.config.error().find(c.mentions), std::string::npos) << rig.config.error();
        EXPECT_TRUE(rig.config.levels().empty());
        EXPECT_TRUE(rig.config.singleRaceTracks().empty());
        EXPECT_EQ(rig.config.upgrades().engine.size(), 1u);
        EXPECT_FLOAT_EQ(cameraFov, 3.2f);
    }
    // A file that is absent or empty fails before any body is read, and the absent one gets this
    // exact message naming the file.
    ConfigRig rig;
    EXPECT_FALSE(rig.config.loadConfig(rig.files, "missing.xml"));
    EXPECT_EQ(rig.config.error(), "missing.xml: is missing from the game's data");
    rig.files.addFile("empty.xml", std::vector<uint8_t>{});
    EXPECT_FALSE(rig.config.loadConfig(rig.files, "empty.xml"));
}

// One number a race cannot use costs that value (its default stands) or,
// in the career, that race; one report names it and everything else loads.
TEST(GameConfigTest, BadValuesAreSkippedWithOneReportEachAndTheRestLoads)
{
    // mentions is the path the single report must carry; check confirms the default kept or the
    // race dropped, and that values next to the bad one still load.
    const struct {
        const char* name;
        std::string body;
        const char* mentions;
        std::function<void(const GameConfig&)> check;
    } cases[] = {
        {"lanes 0", R"(<levels><level name="a" filename="lv.lws"><aifiles lanes="0"/></level></levels>)",
         "levels/level \"a\"/aifiles lanes", [](const GameConfig& c) { EXPECT_EQ(c.findLevel("a")->lanes, 3); }},
        {"mass 0",
         R"(<karts><kart name="k" kart="k.lws" character="c.lws"><mass>0</mass><mu>7</mu></kart></karts>)",
         "karts/kart \"k\"/mass",
         [](const GameConfig& c) {
             // Mass 0 is refused and falls back to 0.6, while mu 7 in the same kart still loads.
             EXPECT_FLOAT_EQ(c.findKart("k")->mass, 0.6f);
             EXPECT_FLOAT_EQ(c.findKart("k")->mu, 7.0f);
         }},
        {"speed nan",
         R"(<karts><kart name="k" kart="k.lws" character="c.lws"><forwardSpeed>nan</forwardSpeed></kart></karts>)",
         "karts/kart \"k\"/forwardSpeed", [](const GameConfig& c) { EXPECT_FLOAT_EQ(c.findKart("k")->forwardSpeed, 100.0f); }},
        {"tuning beyond f32", "<game><cameraDistance>1e300</cameraDistance></game>", "game/cameraDistance",
         [](const GameConfig&) { EXPECT_FLOAT_EQ(cameraDistance, 4.0f); }},
        {"negative price", R"(<game><upgrades><color price="-5" speed="1.5"/><color price="3"/></upgrades></game>)",
         "game/upgrades/color 0 price",
         [](const GameConfig& c) {
             // Refusing the price keeps the color element: its price stays 0 and its speed 1.5
             // loads. The report numbers it 0 because colors have no stock part, while tires below
             // are numbered 1 because their stock part is 0.
             ASSERT_EQ(c.upgrades().color.size(), 2u);
             EXPECT_EQ(c.upgrades().color[0].price, 0);
             EXPECT_FLOAT_EQ(c.upgrades().color[0].speed, 1.5f);
             EXPECT_EQ(c.upgrades().color[1].price, 3);
         }},
        {"negative factor", R"(<game><upgrades><tires speed="-1" drift="1.2"/></upgrades></game>)",
         "game/upgrades/tires 1 speed",
         [](const GameConfig& c) {
             ASSERT_EQ(c.upgrades().tires.size(), 2u);
             EXPECT_FLOAT_EQ(c.upgrades().tires[1].speed, 1.0f);
             EXPECT_FLOAT_EQ(c.upgrades().tires[1].drift, 1.2f);
         }},
        {"empty minimap", R"(<levels><level name="a" filename="lv.lws"><minimap filename="m" xmax="0"/></level></levels>)",
         "levels/level \"a\"/minimap",
         [](const GameConfig& c) {
             // xmax 0 equals the default xmin 0, an empty rect, so the whole rect goes back to 0,
             // 1, 0, 1 while the file name stays.
             const MapRect& r = c.findLevel("a")->minimapRect;
             EXPECT_EQ(c.findLevel("a")->minimap, "m");
             EXPECT_EQ((std::array{r.xmin, r.xmax, r.zmin, r.zmax}), (std::array{0.0f, 1.0f, 0.0f, 1.0f}));
         }},
        {"laps 200",
         R"(<career><ccm class="100"><tracklist><track name="a" game="singlerace" laps="200"/>
            <track name="b" game="coinrace" laps="2"/></tracklist></ccm></career>)",
         "career/ccm 100/track \"a\" laps",
         [](const GameConfig& c) {
             // In the career a bad value costs the race: "a" goes, and "b" becomes entry 0 of
             // class 100, which shares index 1.
             ASSERT_EQ(c.careerTrackCount(1), 1);
             EXPECT_EQ(c.careerTracks(1)[0], "b");
             EXPECT_EQ(c.careerLaps(1)[0], 2);
         }},
        {"negative time",
         R"(<career><ccm class="2"><tracklist><track name="a" game="timedrun" time="-4"/></tracklist></ccm></career>)",
         "career/ccm 2/track \"a\" time", [](const GameConfig& c) { EXPECT_EQ(c.careerTrackCount(2), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigRig rig;
        ASSERT_TRUE(rig.load(c.body + kRestOfAFile)) << rig.config.error();
        // Exactly one report per bad value, starting with the file name and then the element path.
        ASSERT_EQ(rig.config.reports().size(), 1u);
        const std::string& report = rig.config.reports()[0];
        EXPECT_EQ(report.rfind("config.xml: ", 0), 0u) << report;
        EXPECT_NE(report.find(c.mentions), std::string::npos) << report;
        c.check(rig.config);
        // The valid tail loads in every case, so one bad value never stops the rest.
        EXPECT_EQ(rig.config.singleRaceTracks(), std::vector<std::string>{"t"});
        EXPECT_FALSE(rig.config.levels().empty());
    }
    // Every bad value of one file is reported.
    ConfigRig rig;
    // Two bad values in one file give two reports. inf and -1e40 both fall back, to 3.2 and 1.
    ASSERT_TRUE(rig.load(R"(<game><cameraFov>inf</cameraFov><kartERP>-1e40</kartERP></game>)"));
    EXPECT_EQ(rig.config.reports().size(), 2u);
    EXPECT_FLOAT_EQ(cameraFov, 3.2f);
    EXPECT_FLOAT_EQ(kartERP, 1.0f);
}

// A level or kart left out because the data lacks a file it names is listed
// with that file, for the player to be told; one left out for repeating an
// earlier name is not.
TEST(GameConfigTest, LevelsAndKartsWithoutTheirFilesAreListed)
{
    // Level "b" lacks gone.lws and is listed. The second "a" repeats a name and the unnamed level
    // reuses "a", so neither is listed though their files are absent. Karts "m" and "n" each lack
    // one file, and the repeated "k" is not listed.
    ConfigRig rig;
    ASSERT_TRUE(rig.load(R"(
      <levels>
        <level name="a" filename="lv.lws"/><level name="b" filename="gone.lws"/>
        <level name="a" filename="gone.lws"/><level filename="other.lws"/>
      </levels>
      <karts>
        <kart name="k" kart="k.lws" character="c.lws"/><kart name="m" kart="k.lws" character="lost.lws"/>
        <kart name="n" kart="nokart.lws" character="c.lws"/><kart name="k" kart="x.lws"/>
      </karts>)"));
    EXPECT_EQ(rig.config.levels().size(), 1u);
    EXPECT_EQ(rig.config.karts().size(), 1u);
    std::vector<std::string> missing;
    for (const GameConfig::Missing& m : rig.config.missing())
        missing.push_back(m.name + " " + m.file);
    // Entries follow the text, levels before karts, each as name then file.
    EXPECT_EQ(missing, (std::vector<std::string>{"b gone.lws", "m lost.lws", "n nokart.lws"}));
}

TEST(GameConfigTest, EveryLookupMissesSafely)
{
    ConfigRig rig;
    ASSERT_TRUE(rig.load(R"(<levels><level name="a" filename="lv.lws"/></levels>
        <karts><kart name="k" kart="k.lws" character="c.lws"/></karts>
        <singlerace><tracklist><track name="x"/><track name="y"/></tracklist></singlerace>)"));
    const GameConfig& c = rig.config;
    EXPECT_EQ(c.findLevel("A"), nullptr);
    EXPECT_EQ(c.findLevel(""), nullptr);
    // The position lookups check both ends, down to INT32_MIN; name lookups match case exactly,
    // and "" finds nothing.
    EXPECT_EQ(c.levelAt(-1), nullptr);
    EXPECT_EQ(c.levelAt(1), nullptr);
    EXPECT_EQ(c.findKart("K"), nullptr);
    EXPECT_EQ(c.kartAt(1), nullptr);
    EXPECT_EQ(c.kartAt(INT32_MIN), nullptr);
    // An unknown name gives 0, the same index as the first entry.
    EXPECT_EQ(c.singleRaceTrackIndex("z"), 0);
    EXPECT_EQ(c.lastManStandingTrackIndex("x"), 0);
    // A class outside 0 to 2 gives an empty career rather than an index out of range.
    for (int32_t ccm : {-1, 3, INT32_MAX}) {
        EXPECT_EQ(c.careerTrackCount(ccm), 0);
        EXPECT_TRUE(c.careerTracks(ccm).empty());
        EXPECT_TRUE(c.careerTimes(ccm).empty());
    }
    // The slots start at 1 so the test sees the failed lookup write 0 into each one.
    float ratios[GameConfig::StatCount] = {1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(c.kartStatRatios("nobody", ratios));
    for (float r : ratios)
        EXPECT_EQ(r, 0.0f);
    // UpgradeTable::at checks bounds. The engine list holds only its stock part, so 1 and -1 miss,
    // and the empty color list misses even at 0.
    EXPECT_EQ(UpgradeTable::at(c.upgrades().engine, 1), nullptr);
    EXPECT_EQ(UpgradeTable::at(c.upgrades().engine, -1), nullptr);
    EXPECT_EQ(UpgradeTable::at(c.upgrades().color, 0), nullptr);
    EXPECT_NE(UpgradeTable::at(c.upgrades().engine, 0), nullptr);
}

// Each ratio divides a kart's stat by the best any kart could reach with the strongest upgrades,
// so it stays within 0 to 1.
TEST(GameConfigTest, StatRatiosLeaveRoomForTheBestUpgrades)
{
    ConfigRig rig;
    // One kart with the stock parts only: every ratio is 1, or 0 where its value is 0.
    ASSERT_TRUE(rig.load(R"(<karts><kart name="k" kart="k.lws" character="c.lws"/></karts>)"));
    float r[GameConfig::StatCount];
    ASSERT_TRUE(rig.config.kartStatRatios("k", r));
    // A lone stock kart is its own best. The fourth entry is the drift ratio, whose stock value is
    // 0.
    const float stock[] = {1, 1, 1, 0, 1, 1};
    for (int i = 0; i < GameConfig::StatCount; ++i)
        EXPECT_FLOAT_EQ(r[i], stock[i]) << i;

    // Second load on the same rig. The engine and the tires both raise speed, so their increments
    // add up.
    ASSERT_TRUE(rig.load(R"(<game><upgrades><engine speed="1.25" acceleration="1.5"/><tires speed="1.25" drift="1.5"/></upgrades></game>
        <karts><kart name="a" kart="k.lws" character="c.lws"><forwardSpeed>50</forwardSpeed><drift>2</drift><mass>0.3</mass></kart>
               <kart name="b" kart="k.lws" character="c.lws"><forwardForce>4</forwardForce><brakeForce>20</brakeForce><turbotime>40</turbotime></kart></karts>)"));
    ASSERT_TRUE(rig.config.kartStatRatios("a", r));
    // speed 50 / ((1 + 0.25 + 0.25) * 100), acceleration 1 / ((1 + 0.5) * 4), drift 2 / ((1 + 0.5) * 2)
    const float a[] = {50.0f / 150.0f, 1.0f / 6.0f, 0.5f, 2.0f / 3.0f, 0.5f, 0.25f};
    for (int i = 0; i < GameConfig::StatCount; ++i)
        EXPECT_FLOAT_EQ(r[i], a[i]) << i;
}

} // namespace
