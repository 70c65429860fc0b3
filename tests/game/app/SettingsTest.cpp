/*
 * Exercises Settings persistence: save writes an XML file into the player folder that
 * PlayerFolderRig provides, load and parse read it back with per-field range checks, and
 * loadOrReset falls back to defaults when the file is missing or rejected. settingsXml wraps a
 * body in a settings root, and expectSame compares every field. Each test builds its own rig, so
 * no file carries over between tests. The parse cases start from preset non-default values, so
 * each case shows whether a field was read, kept or replaced by its fallback.
 */
#include "game/app/Settings.h"

#include "support/PlayerFolderRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The default root attributes give version 0.4, the version parse accepts. Passing "" or another
// version tests the version check; for example, settingsXml("<language>2</language>", "") yields a
// settings root with no attributes around that body.
std::string settingsXml(const std::string& body, const std::string& rootAttributes = " version=\"0.4\"")
{
    return "<?xml version=\"1.0\" ?>\n<settings" + rootAttributes + ">" + body + "</settings>\n";
}

// Gamma is compared within an absolute 1e-6, while the other floats use EXPECT_FLOAT_EQ's few-ulp
// tolerance.
void expectSame(const Settings& a, const Settings& b)
{
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.multilanguage, b.multilanguage);
    EXPECT_EQ(a.gameversion, b.gameversion);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.windowed, b.windowed);
    EXPECT_FLOAT_EQ(a.brightness, b.brightness);
    EXPECT_FLOAT_EQ(a.contrast, b.contrast);
    EXPECT_NEAR(a.gamma, b.gamma, 1e-6);
    EXPECT_FLOAT_EQ(a.sfxVolume, b.sfxVolume);
    EXPECT_FLOAT_EQ(a.musicVolume, b.musicVolume);
    EXPECT_EQ(a.textureDetail, b.textureDetail);
    EXPECT_EQ(a.objectDetail, b.objectDetail);
    EXPECT_EQ(a.shadowDetail, b.shadowDetail);
}

TEST(SettingsTest, EveryFieldRoundTripsThroughThePlayerFolder)
{
    // Settings built without a path save into the rig's folder, as the later rig.read of
    // settings.xml shows.
    PlayerFolderRig rig;
    Settings written;
    written.language = 3;
    written.multilanguage = 1;
    // The ampersand and angle brackets must be escaped on write, which the expected file text
    // checks, and unescaped on load for expectSame to pass.
    written.gameversion = "1.1 DE & <co>";
    written.width = 1600;
    // Height 0, gamma 0.0 and texture detail -2 are edge values that the load-time range checks
    // must keep rather than replace.
    written.height = 0;
    written.windowed = 1;
    written.brightness = 0.25f;
    written.contrast = 1.0f;
    written.gamma = 0.0f;
    written.sfxVolume = 0.125f;
    written.musicVolume = 0.875f;
    written.textureDetail = -2;
    written.objectDetail = 1;
    written.shadowDetail = 0;
    // ASSERT stops the test here, so load never runs against a file that was not written.
    ASSERT_TRUE(written.save());

    Settings read;
    ASSERT_TRUE(read.load());
    // read starts from defaults, so every field that matches must have come from the file.
    expectSame(read, written);
    // The layout a reader of the file expects, element by element.
    EXPECT_EQ(rig.read("settings.xml"),
              "<?xml version=\"1.0\" ?>\n<settings version=\"0.4\">\n    <language>3</language>\n"
              "    <gameversion>1.1 DE &amp; &lt;co&gt;</gameversion>\n    <multilanguage>true</multilanguage>\n"
              "    <video>\n        <width>1600</width>\n        <height>0</height>\n"
              "        <windowed>true</windowed>\n        <brightness>0.250000</brightness>\n"
              "        <contrast>1.000000</contrast>\n        <gamma>0.000000</gamma>\n    </video>\n"
              "    <detail>\n        <texture>-2</texture>\n        <object>1</object>\n"
              "        <shadow>0</shadow>\n    </detail>\n    <volume>\n        <music>0.875000</music>\n"
              "        <sfx>0.125000</sfx>\n    </volume>\n</settings>\n");
}

// accepted is parse's expected result. check runs only for accepted cases; rejected ones pass
// nullptr and are checked for unchanged fields instead.
struct ParseCase {
    const char* name;
    std::string xml;
    bool accepted;
    std::function<void(const Settings&)> check;
};

TEST(SettingsTest, ValuesAreReadAndRangeCheckedAsTheFileHoldsThem)
{
    // The first seven cases must be rejected: a wrong version, a wrong root, an empty file,
    // malformed XML and two deeply nested inputs. In the second, the quoted '/>' inside each
    // attribute must not close its element. The remaining cases are accepted and show how each
    // field handles out-of-range or odd text.
    const ParseCase cases[] = {
        {"no version attribute", settingsXml("<language>2</language>", ""), true,
         [](const Settings& s) { EXPECT_EQ(s.language, 2); }},
        {"version 0.3", settingsXml("<language>2</language>", " version=\"0.3\""), false, nullptr},
        {"other root", "<options version=\"0.4\"><language>2</language></options>", false, nullptr},
        {"empty file", "", false, nullptr},
        {"malformed", "<settings version=\"0.4\"><language>2</settings>", false, nullptr},
        {"too deep", "<settings>" + std::string(5000, '<') + "</settings>", false, nullptr},
        {"nested deep", "<settings>" + [] { std::string s; for (int i = 0; i < 200; ++i) s += "<a x='/>'>"; return s; }(),
         false, nullptr},
        {"gamma 1.5", settingsXml("<video><gamma>1.5</gamma></video>"), true,
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.gamma, 1.0f); }},
        {"gamma nan", settingsXml("<video><gamma>nan</gamma></video>"), true,
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.gamma, 1.0f); }},
        {"brightness -0.1", settingsXml("<video><brightness>-0.1</brightness></video>"), true,
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.brightness, 0.5f); }},
        {"contrast inf", settingsXml("<video><contrast>inf</contrast></video>"), true,
         [](const Settings& s) { EXPECT_FLOAT_EQ(s.contrast, 0.5f); }},
        {"volumes", settingsXml("<volume><music>2</music><sfx>0.3xyz</sfx></volume>"), true,
         [](const Settings& s) {
             // Music 2 is out of range and falls back to 0.5. The sfx text "0.3xyz" yields 0.3, so
             // text after a leading number is ignored.
             EXPECT_FLOAT_EQ(s.musicVolume, 0.5f);
             EXPECT_FLOAT_EQ(s.sfxVolume, 0.3f);
         }},
        {"width -1, height 0", settingsXml("<video><width>-1</width><height>0</height></video>"), true,
         [](const Settings& s) {
             // Width -1 is replaced by 1024 while height 0 is kept: zero passes the check and a
             // negative value does not.
             EXPECT_EQ(s.width, 1024);
             EXPECT_EQ(s.height, 0);
         }},
        {"height -5, width huge", settingsXml("<video><height>-5</height><width>99999999999</width></video>"), true,
         [](const Settings& s) {
             // Height -5 falls back to 768. A width beyond the 32-bit range saturates to INT32_MAX
             // instead of taking the width default.
             EXPECT_EQ(s.height, 768);
             EXPECT_EQ(s.width, INT32_MAX);
         }},
        {"details out of range", settingsXml("<detail><texture>1</texture><object>2</object><shadow>-3</shadow></detail>"),
         true,
         [](const Settings& s) {
             // Each detail field has its own fallback: texture 1 becomes -1, object 2 becomes 0
             // and shadow -3 becomes -1.
             EXPECT_EQ(s.textureDetail, -1);
             EXPECT_EQ(s.objectDetail, 0);
             EXPECT_EQ(s.shadowDetail, -1);
         }},
        {"language 7", settingsXml("<language>7</language>"), true, [](const Settings& s) { EXPECT_EQ(s.language, 0); }},
        // Text that is no number names no language: the current one stays
        // (the default at start-up), rather than the first of the table.
        {"language text", settingsXml("<language>xx</language>"), true,
         [](const Settings& s) { EXPECT_EQ(s.language, 4); }},
        {"language with a sign and space", settingsXml("<language> +2</language>"), true,
         [](const Settings& s) { EXPECT_EQ(s.language, 2); }},
        {"windowed yes keeps", settingsXml("<video><windowed>yes</windowed></video>"), true,
         [](const Settings& s) { EXPECT_EQ(s.windowed, 1); }},
        {"windowed false", settingsXml("<video><windowed>false</windowed></video>"), true,
         [](const Settings& s) { EXPECT_EQ(s.windowed, 0); }},
        {"multilanguage empty", settingsXml("<multilanguage/>"), true,
         [](const Settings& s) { EXPECT_EQ(s.multilanguage, 1); }},
        {"multilanguage false", settingsXml("<multilanguage>false</multilanguage>"), true,
         [](const Settings& s) { EXPECT_EQ(s.multilanguage, 0); }},
        {"empty elements keep, then range-check", settingsXml("<language/><gameversion/><video><gamma/></video>"), true,
         [](const Settings& s) {
             // Empty elements leave the preset values in place. Language 4 and "start" pass their
             // checks, so they stay.
             EXPECT_EQ(s.language, 4);
             EXPECT_EQ(s.gameversion, "start");
             EXPECT_FLOAT_EQ(s.gamma, 1.0f); // the kept 7.0 fails the range check
         }},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The presets differ from the defaults, so a test can tell a value read from the file
        // apart from one left untouched.
        Settings s;
        s.language = 4;
        s.windowed = 1;
        s.gameversion = "start";
        s.gamma = 7.0f;
        std::string error;
        // The error text is streamed with a failed expectation to show why parse disagreed.
        EXPECT_EQ(s.parse(c.xml, &error), c.accepted) << error;
        if (c.accepted)
            c.check(s);
        else {
            // A rejected document must explain itself and must not have changed the fields it
            // reached before failing.
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(s.language, 4);
            EXPECT_EQ(s.gameversion, "start");
        }
    }
}

TEST(SettingsTest, StartUpWritesDefaultsAndKeepsADamagedFile)
{
    {
        PlayerFolderRig rig;
        // Language 3 must be overwritten, which shows the reset replaces the whole object and not
        // just the unset fields.
        Settings missing;
        missing.language = 3;
        EXPECT_FALSE(missing.loadOrReset());
        expectSame(missing, Settings());
        EXPECT_TRUE(std::filesystem::exists(rig.file("settings.xml")));
        EXPECT_FALSE(std::filesystem::exists(rig.file("settings.xml.bak")));
        Settings again;
        again.language = 3;
        // The second start-up reads the file the first one wrote, so it succeeds and yields that
        // file's language, 1.
        EXPECT_TRUE(again.loadOrReset());
        EXPECT_EQ(again.language, 1);
    }
    {
        PlayerFolderRig rig;
        // Version 0.3 makes parse reject this file. loadOrReset must copy it byte for byte to
        // settings.xml.bak before writing defaults over it.
        const std::string damaged = settingsXml("<language>2</language>", " version=\"0.3\"");
        rig.write("settings.xml", damaged);
        Settings s;
        s.language = 2;
        EXPECT_FALSE(s.loadOrReset());
        expectSame(s, Settings());
        EXPECT_EQ(rig.read("settings.xml.bak"), damaged);
        Settings reread;
        EXPECT_TRUE(reread.load());
        expectSame(reread, Settings());
    }
}

TEST(SettingsTest, AFailedWriteIsReported)
{
    PlayerFolderRig rig;
    // The player folder's place is taken by a plain file: nothing can be saved.
    rig.write("blocker", "x");
    // The constructor takes the file's path; here the parent of that path is the regular file
    // "blocker".
    Settings s((rig.file("blocker") / "settings.xml").string());
    EXPECT_FALSE(s.save());
    // load fails too, since no file exists at that path; it does not quietly yield defaults.
    EXPECT_FALSE(s.load());
}

} // namespace
