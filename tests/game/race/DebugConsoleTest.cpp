// The debug console of a race with the application's GUI: the key left of 1
// opens and closes it, its watches follow the selected kart, its commands
// change the race, its karts and the tuning values, and what it cannot do is
// answered in its log.
#include "DialogRig.h"

#include "engine/core/render/Renderer.h"
#include "engine/scene/MeshObject.h"
#include "engine/scene/Scene.h"
#include "game/app/DebugConsole.h"
#include "game/app/Gui.h"
#include "game/app/TuningValues.h"
#include "platform/win/Keyboard.h"
#include "platform/win/MessageQueue.h"
#include "game/race/Kart.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/InputEvent.h>
#include <CEGUI/Window.h>
#include <CEGUI/widgets/MultiColumnList.h>
#include <gtest/gtest.h>
#include <ode/ode.h>

namespace {

// The scan code the console toggles on. Tests either set it in WinInput's key array or send it in
// bits 16 and up of a key message's lParam.
constexpr uint8_t kConsoleKey = 0x29;

// The lines a command adds to the log (which is emptied first).
std::vector<std::string> typed(DebugConsole& console, const std::string& line)
{
    // Clearing first leaves only this command's answer in the log. Clearing also empties the
    // history, so a test that checks history must run its commands some other way.
    console.run("clear");
    console.run(line);
    std::vector<std::string> lines;
    const std::string& log = console.log();
    size_t start = 0;
    // Splits the log on newlines. For the last piece find returns npos, and substr then takes the
    // rest of the string. A trailing newline ends the loop with start equal to size, so no empty
    // last line is added. Example: "a\nb\n" gives {"a","b"}, and "a\n\nb" gives {"a","","b"}.
    while (start < log.size()) {
        const size_t end = log.find('\n', start);
        lines.push_back(log.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The echo of the command itself comes first.
    if (!lines.empty() && lines[0] == "> " + line)
        lines.erase(lines.begin());
    return lines;
}

// Each test gets a freshly started application with a three-kart race loaded but not started, and
// the console that race holds. Kart 0 is the human and karts 1 and 2 are computer drivers. One
// frame has already run before the test body.
class ConsoleRace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no step below uses an
        // application that never started.
        ASSERT_TRUE(rig.started());
        rig.setUp(3);
        race = &rig.startRace();
        ASSERT_TRUE(race->loaded());
        console = race->m_console;
        rig.frame();
    }
    // The ERP and CFM tuning values live outside the race. Resetting them keeps one test's changes
    // from reaching the next.
    void TearDown() override { resetTuningValues(); }

    DialogRig rig;
    TestRace* race = nullptr;
    DebugConsole* console = nullptr;
};

// Traces tokenize. Blanks split words except inside quotes. Quote marks are dropped and join with
// the text next to them, so a"b c"d is the single word "ab cd". An empty quoted pair gives no
// word, and an unclosed quote runs to the end of the line.
TEST(DebugConsoleWords, QuotesKeepBlanksInsideAWord)
{
    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"say \"hello world\"", {"say", "hello world"}},
        {"  spring   120  12 ", {"spring", "120", "12"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {}},
        {"", {}},
        {"quote \"unclosed words", {"quote", "unclosed words"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugConsole::tokenize(c.line), c.words) << c.line;
}

TEST_F(ConsoleRace, TheKeyLeftOfOneOpensAndClosesItOverTheRace)
{
    EXPECT_FALSE(console->isVisible());
    EXPECT_FALSE(rig.shown("DlgDebugConsole"));
    rig.input.m_keys[kConsoleKey] = 1;
    rig.frame();
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(rig.shown("DlgDebugConsole"));
    // Opening enables the frame and focuses the command line. Only the first 8 characters of the
    // message are compared.
    EXPECT_FALSE(console->frame()->isDisabled());
    EXPECT_TRUE(gui::find("DlgDebugConsole/EdtCommand")->isActive());
    EXPECT_EQ(rig.text("DlgDebugConsole/EdtMessage").substr(0, 8), "Welcome!");

    // While it is open the start key does not start the race.
    rig.input.m_keys[0x39] = 1;
    rig.frame();
    // A countdown start of -1 means the countdown has not begun, so the start key was swallowed
    // while the console was open.
    EXPECT_EQ(race->m_countdownStart, -1.0f);
    // Released before closing, so the start key is not held once the console is shut.
    rig.input.m_keys[0x39] = 0;

    rig.input.m_keys[kConsoleKey] = 1;
    rig.frame();
    EXPECT_FALSE(console->isVisible());
}

// The key's character reaches the GUI apart from the key itself, before the
// race's frame sees the key or after it: either way the command line holds
// only what the player typed after opening it, and closing it types nothing.
TEST_F(ConsoleRace, ItsOwnKeyTypesNothingIntoTheCommandLine)
{
    // Win32 key messages carry the scan code in lParam bits 16–23 and the repeat count (1) in the
    // low bits. The key-up adds bits 30 and 31: previously down, and now being released.
    const LPARAM scan = LPARAM(kConsoleKey) << 16;
    // One press and release of the console key through the message path. WM_CHAR for the backtick
    // arrives either before or after the frame that handles the key-down, covering both orders in
    // which the character can reach the GUI.
    auto consoleKey = [&](bool charFirst) {
        rig.input.handleMessage(nullptr, WM_KEYDOWN, VK_OEM_3, scan | 1);
        if (charFirst)
            rig.input.handleMessage(nullptr, WM_CHAR, '`', scan | 1);
        rig.frame();
        if (!charFirst)
            rig.input.handleMessage(nullptr, WM_CHAR, '`', scan | 1);
        rig.input.handleMessage(nullptr, WM_KEYUP, VK_OEM_3, scan | (LPARAM(3) << 30));
        rig.frame();
    };
    // Types text the way a keyboard would: key-down, WM_CHAR, then key-up for each character. A
    // double quote is sent as VK_OEM_7 with Shift held around it. Letters use their uppercase
    // code, which is their virtual-key code.
    auto type = [&](const std::string& text) {
        for (char c : text) {
            const bool shift = c == '"';
            const UINT vk = shift ? VK_OEM_7 : UINT(std::toupper(static_cast<unsigned char>(c)));
            if (shift)
                rig.input.handleMessage(nullptr, WM_KEYDOWN, VK_SHIFT, LPARAM(0x2A) << 16 | 1);
            rig.input.handleMessage(nullptr, WM_KEYDOWN, vk, 1);
            rig.input.handleMessage(nullptr, WM_CHAR, WPARAM(c), 1);
            rig.input.handleMessage(nullptr, WM_KEYUP, vk, LPARAM(3) << 30);
            if (shift)
                rig.input.handleMessage(nullptr, WM_KEYUP, VK_SHIFT, LPARAM(0x2A) << 16 | LPARAM(3) << 30);
        }
    };
    // Each round opens the console, types, closes, reopens and finally clears the line and closes.
    // The second order therefore starts with the console shut and the line empty.
    for (bool charFirst : {true, false}) {
        SCOPED_TRACE(charFirst ? "character before the frame" : "character after the frame");
        consoleKey(charFirst);
        ASSERT_TRUE(console->isVisible());
        // Empty right after opening, so the backtick of the opening key was not typed into the
        // line.
        EXPECT_EQ(rig.text("DlgDebugConsole/EdtCommand"), "");
        type("\"quote\"");
        EXPECT_EQ(rig.text("DlgDebugConsole/EdtCommand"), "\"quote\"");
        consoleKey(charFirst);
        EXPECT_FALSE(console->isVisible());
        consoleKey(charFirst);
        ASSERT_TRUE(console->isVisible());
        // The typed text survives closing, and neither the closing nor the reopening key added a
        // backtick.
        EXPECT_EQ(rig.text("DlgDebugConsole/EdtCommand"), "\"quote\"");
        gui::find("DlgDebugConsole/EdtCommand")->setText("");
        consoleKey(charFirst);
    }
}

TEST_F(ConsoleRace, WatchesShowTheSelectedKartAndTheEngine)
{
    auto* list = static_cast<CEGUI::MultiColumnList*>(gui::find("DlgDebugConsole/MclValue"));
    // Seven watch rows. Column 0 holds the names in this order and column 1 holds the values.
    ASSERT_EQ(list->getRowCount(), 7u);
    const char* const names[] = {"game::posmap", "kart::check", "kart::lap", "engine::fps",
                                 "engine::polys", "engine::dipcalls", "kart::speed"};
    for (CEGUI::uint row = 0; row < 7; ++row)
        EXPECT_EQ(list->getItemAtGridReference(CEGUI::MCLGridRef(row, 0))->getText(), names[row]);

    // Kart 1 gets a lap count of 3, so the lap watch shows which kart it follows.
    race->m_karts[1]->m_lap = 3;
    rig.frame();
    // Before any selection the watches follow kart 0. The posmap row shows positionValue of kart
    // 0's position.
    EXPECT_EQ(console->watchText(Race::WatchLap), std::to_string(race->m_karts[0]->m_lap));
    EXPECT_EQ(list->getItemAtGridReference(CEGUI::MCLGridRef(Race::WatchPosmap, 1))->getText(),
              std::to_string(race->positionValue(race->m_karts[0]->m_position)));
    // Selecting kart 1 moves the watches (and view 0) to it.
    typed(*console, "kart 1");
    // The frame after the command refreshes the list, so both watchText and the grid cell read 3.
    rig.frame();
    EXPECT_EQ(race->m_viewKart[0], 1);
    EXPECT_EQ(console->watchText(Race::WatchLap), "3");
    EXPECT_EQ(list->getItemAtGridReference(CEGUI::MCLGridRef(Race::WatchLap, 1))->getText(), "3");
}

TEST_F(ConsoleRace, CommandsAnswerAsTheTableSays)
{
    // help answers with 33 lines, and the line at index 3 pins one entry's wording.
    EXPECT_EQ(typed(*console, "help").size(), 33u);
    EXPECT_EQ(typed(*console, "help")[3], "light: toggle light");
    // quote prints each argument on its own line, so a quoted pair stays one line.
    EXPECT_EQ(typed(*console, "quote one \"two three\""), (std::vector<std::string>{"one", "two three"}));
    EXPECT_EQ(typed(*console, "quit"), (std::vector<std::string>{"quit()"}));
    // The camera count bounds "view camera". With 3 cameras, index 3 is refused and index 2 is
    // accepted.
    const int32_t cameras = race->m_scene->cameraCount();
    EXPECT_EQ(typed(*console, "scenestats"),
              (std::vector<std::string>{"num Cameras: " + std::to_string(cameras),
                                        "num Objects: " + std::to_string(race->m_scene->objectCount()),
                                        "num Lights: " + std::to_string(race->m_scene->lightCount())}));
    EXPECT_EQ(typed(*console, "view camera " + std::to_string(cameras)),
              (std::vector<std::string>{"camera does not exist"}));
    EXPECT_EQ(typed(*console, "view camera " + std::to_string(cameras - 1)),
              (std::vector<std::string>{"changed view to camera x"}));
    // A missing argument gives two lines: the error, then the syntax.
    EXPECT_EQ(typed(*console, "view camera"),
              (std::vector<std::string>{"not enough arguments", "syntax: view camera <cameraindex>"}));

    // wireframe toggles, so the expected answers depend on the renderer's state before the first
    // call. Two calls bring it back to that state.
    const uint8_t wireframe = race->m_renderer->m_wireframe;
    EXPECT_EQ(typed(*console, "wireframe"), (std::vector<std::string>{wireframe ? "wireframe(): off" : "wireframe(): on"}));
    EXPECT_EQ(typed(*console, "wireframe"), (std::vector<std::string>{wireframe ? "wireframe(): on" : "wireframe(): off"}));
    // Expects bounding boxes off at the start of the test, and the flag set to 1 afterwards.
    EXPECT_EQ(typed(*console, "bbox"), (std::vector<std::string>{"bbox(): on"}));
    EXPECT_EQ(race->m_renderer->m_drawBoundingBoxes, 1);
    // freeflight toggles view 0 between the free camera and its previous mode.
    EXPECT_EQ(typed(*console, "freeflight"), (std::vector<std::string>{"freeflight(): on"}));
    EXPECT_EQ(race->m_cameraMode[0], Race::FreeCamera);
    EXPECT_EQ(typed(*console, "freeflight"), (std::vector<std::string>{"freeflight(): off"}));
    EXPECT_EQ(typed(*console, "cameraheight 4.5"), (std::vector<std::string>{"camera height set"}));
    EXPECT_EQ(race->m_cameraHeight[0], 4.5f);
    EXPECT_EQ(typed(*console, "cameradistance 9"), (std::vector<std::string>{"camera distance set"}));
    EXPECT_EQ(race->m_cameraDistance[0], 9.0f);
    // camerafov sets view 0's field of view without answering.
    EXPECT_TRUE(typed(*console, "camerafov 1.2").empty());
    EXPECT_EQ(race->m_cameraFov[0], 1.2f);

    // The scene graph: the root at depth 1, every item once.
    const std::vector<std::string> tree = typed(*console, "scenegraph");
    // sg2 lists the same items by name alone, one per line, so its length matches scenegraph's.
    const std::vector<std::string> names = typed(*console, "sg2");
    ASSERT_FALSE(tree.empty());
    // scenegraph prefixes each name with a depth marker, and the root's line is "-  " followed by
    // its name.
    EXPECT_EQ(tree[0], "-  " + race->m_scene->m_root->m_name);
    EXPECT_EQ(tree.size(), names.size());
    EXPECT_EQ(names[0], race->m_scene->m_root->m_name);
    // mml is only checked to answer with something.
    EXPECT_FALSE(typed(*console, "mml").empty());

    // "clear" empties the log and the history.
    console->run("clear");
    EXPECT_EQ(console->log(), "");
    EXPECT_TRUE(console->history().empty());
}

TEST_F(ConsoleRace, KartAndTuningCommandsSetTheirValues)
{
    Kart& kart = *race->m_karts[0];
    // Each row pairs a command with a pointer to the Kart float it sets, and the loop reads the
    // value back through kart.*value. Angles are typed in degrees and stored in radians: 90 →
    // 1.5707964 and 45 → 0.7853982.
    const struct {
        const char* command;
        float Kart::*value;
        float expected;
    } values[] = {
        {"forwardspeed 31.5", &Kart::m_forwardSpeed, 31.5f}, {"forwardforce 2", &Kart::m_forwardForce, 2.0f},
        {"backwardspeed 7", &Kart::m_backwardSpeed, 7.0f},    {"backwardforce 0.25", &Kart::m_backwardForce, 0.25f},
        {"brakeforce 3", &Kart::m_brakeForce, 3.0f},          {"idleforce 0.5", &Kart::m_idleForce, 0.5f},
        {"slip 0.2", &Kart::m_slip, 0.2f},                    {"drift 0.3", &Kart::m_drift, 0.3f},
        {"driftexp 0.9", &Kart::m_driftExp, 0.9f},            {"mu 4", &Kart::m_mu, 4.0f},
        {"steerspeed 0.07", &Kart::m_steerSpeed, 0.07f},      {"steerangle 90", &Kart::m_steerAngle, 1.5707964f},
        {"steeranglemin 45", &Kart::m_steerAngleMin, 0.7853982f},
    };
    for (const auto& v : values) {
        // These setters answer nothing, so only an error would leave lines after the echo.
        EXPECT_TRUE(typed(*console, v.command).empty()) << v.command;
        EXPECT_FLOAT_EQ(kart.*(v.value), v.expected) << v.command;
    }
    // The four ERP/CFM values are not kart members, so they are checked through their addresses.
    // The expected value is parsed back from the command's second word: "kartCFM 0.01" gives
    // 0.01f.
    for (const auto& [command, value] :
         {std::pair{"kartERP 0.5", &kartERP}, {"kartCFM 0.01", &kartCFM}, {"wheelsERP 0.25", &wheelsERP},
          {"wheelsCFM 0.02", &wheelsCFM}}) {
        console->run(command);
        EXPECT_FLOAT_EQ(*value, std::stof(DebugConsole::tokenize(command)[1])) << command;
    }

    // A power-up to try, and none.
    EXPECT_TRUE(typed(*console, "powerup 17").empty());
    EXPECT_EQ(kart.m_powerup, 17);
    EXPECT_TRUE(typed(*console, "powerup -1").empty());
    EXPECT_EQ(kart.m_powerup, -1);

    // Masses: the body's total, and a mass of 0 or less is refused.
    dMass m;
    // mass sets the chassis body's total mass, read back from ODE with dBodyGetMass.
    console->run("mass 1.25");
    dBodyGetMass(kart.m_chassis->m_body, &m);
    EXPECT_NEAR(m.mass, 1.25, 1e-6);
    EXPECT_EQ(typed(*console, "mass 0"), (std::vector<std::string>{"mass: a mass must be above 0"}));
    EXPECT_EQ(typed(*console, "masswheels -1"), (std::vector<std::string>{"masswheels: a mass must be above 0"}));
    // A non-number is refused with one line of answer.
    EXPECT_EQ(typed(*console, "masssuspensions nan").size(), 1u);
    // None of the refused values changed the chassis mass; it is still 1.25.
    dBodyGetMass(kart.m_chassis->m_body, &m);
    EXPECT_NEAR(m.mass, 1.25, 1e-6);
    // masswheels sets each wheel body's mass separately.
    console->run("masswheels 0.2");
    for (SceneObject* wheel : kart.m_wheel) {
        dBodyGetMass(wheel->m_body, &m);
        EXPECT_NEAR(m.mass, 0.2, 1e-6);
    }
    // The race keeps stepping with the new values.
    rig.go();
    // Runs up to 2 s of frames until more than 1 s of race time has passed since GO. A finite
    // position shows the physics kept stepping with the changed masses and constants.
    rig.runUntil([&] { return race->raceClock() - race->m_startTime > 1.0; }, 2.0);
    EXPECT_TRUE(std::isfinite(kart.m_position.x));

    // "pos" places kart 0.
    console->run("pos 10 5 -20");
    // pos writes kart 0's root motion directly. Only x and z are checked.
    EXPECT_NEAR(kart.m_root->m_motion[PositionX].m_value, 10.0f, 1e-4f);
    EXPECT_NEAR(kart.m_root->m_motion[PositionZ].m_value, -20.0f, 1e-4f);
}

TEST_F(ConsoleRace, WhatItCannotDoIsAnsweredAndChangesNothing)
{
    // Recorded so it can be checked unchanged after all the refused commands.
    const float speed = race->m_karts[0]->m_forwardSpeed;
    const struct {
        const char* line;
        const char* answer;
    } cases[] = {
        {"fly", "unknown command \"fly\"; type \"help\" for the commands"},
        {"Help", "unknown command \"Help\"; type \"help\" for the commands"},
        {"forwardspeed", "not enough arguments"},
        {"forwardspeed fast", "forwardspeed: \"fast\" is not a number"},
        {"forwardspeed 1e999", "forwardspeed: \"1e999\" is not a number"},
        {"kart 3", "kart: there is no kart 3 (karts 0 to 2)"},
        {"kart -1", "kart: there is no kart -1 (karts 0 to 2)"},
        {"kill 2.5", "kill: \"2.5\" is not a whole number"},
        {"powerup 18", "powerup: there is no power-up 18 (0 to 17, -1 none)"},
        {"powerup -2", "powerup: there is no power-up -2 (0 to 17, -1 none)"},
        {"view camera two", "view: \"two\" is not a whole number"},
        {"colwall", "colwall: the level has no colmesh.lwo"},
        // Before the start nothing ends the race: it would never show its
        // results.
        {"win", "win: the race has not started"},
        {"loose", "loose: the race has not started"},
        {"finish", "finish: the race has not started"},
        {"kill 1", "kill: the race has not started"},
    };
    // Only the first answer line is compared, so any usage lines that follow do not matter.
    // Commands are case-sensitive ("Help" is unknown), and "1e999" overflows a float, so it counts
    // as not a number.
    for (const auto& c : cases) {
        const std::vector<std::string> answer = typed(*console, c.line);
        ASSERT_FALSE(answer.empty()) << c.line;
        EXPECT_EQ(answer[0], c.answer) << c.line;
    }
    EXPECT_EQ(race->m_karts[0]->m_forwardSpeed, speed);
    EXPECT_EQ(race->m_karts[0]->m_powerup, -1);
    EXPECT_EQ(race->m_viewKart[0], 0);
    // No kart finished, because win, loose, finish and kill were all refused before the start.
    for (int32_t i = 0; i < race->m_kartCount; ++i)
        EXPECT_FALSE(race->m_karts[i]->m_finished) << "kart " << i;
    // The start still comes.
    rig.go();
    EXPECT_TRUE(race->m_started);
}

TEST_F(ConsoleRace, WinEndsTheRaceWithTheSelectedKartFirst)
{
    // The race must have started, or win is refused.
    rig.go();
    console->run("kart 1");
    console->run("win");
    rig.frame();
    // The finish check saw every kart finished; the results keep the times.
    ASSERT_TRUE(rig.runUntil([&] { return race->m_countdownPhase == 6; }, 1.0));
    // The selected kart gets finish time 1.0 and rank 0. The other karts both get 3540, so it
    // alone leads.
    EXPECT_EQ(race->m_karts[1]->m_finishTime, 1.0f);
    EXPECT_EQ(race->m_karts[0]->m_finishTime, 3540.0f);
    EXPECT_EQ(race->m_karts[2]->m_finishTime, 3540.0f);
    EXPECT_EQ(race->m_karts[1]->m_rank, 0);
    // The first results row shows the selected kart's driver, named "driver <i>" by setUp.
    EXPECT_EQ(rig.text("Results/LblName01"), "driver 1");
}

TEST_F(ConsoleRace, LooseEndsTheRaceWithTheSelectedKartLast)
{
    rig.go();
    // With no kart selected, kart 0 is the one that loses and ranks last of 0..2.
    console->run("loose");
    ASSERT_TRUE(rig.runUntil([&] { return race->m_countdownPhase == 6; }, 1.0));
    EXPECT_EQ(race->m_karts[0]->m_finishTime, 3540.0f);
    EXPECT_EQ(race->m_karts[0]->m_rank, 2);
}

TEST_F(ConsoleRace, KillFinishesOneKartAtTheTimeOfTheRace)
{
    rig.go();
    // About half a second of race time passes, so the finish time is not zero.
    rig.runUntil([&] { return race->raceClock() - race->m_startTime > 0.5; }, 1.0);
    console->run("kill 2");
    EXPECT_TRUE(race->m_karts[2]->m_finished);
    // The finish time is the race clock minus the start time when kill ran, within 1e-4.
    EXPECT_NEAR(race->m_karts[2]->m_finishTime, float(race->raceClock()) - race->m_startTime, 1e-4f);
    EXPECT_FALSE(race->m_karts[1]->m_finished);
}

TEST_F(ConsoleRace, TheHistoryKeysBringBackEarlierCommands)
{
    // Opens the console through its key, which also focuses the command line.
    rig.input.m_keys[kConsoleKey] = 1;
    rig.frame();
    CEGUI::Window* line = gui::find("DlgDebugConsole/EdtCommand");
    // Each Return runs the line and empties it. The history keeps the newest command first.
    for (const char* command : {"quote a", "quote b", "quote c"}) {
        line->setText(command);
        line->activate();
        gui::context().injectKeyDown(CEGUI::Key::Return);
        EXPECT_EQ(line->getText(), "") << command;
    }
    EXPECT_EQ(console->history(), (std::vector<std::string>{"quote c", "quote b", "quote a"}));
    auto key = [&](CEGUI::Key::Scan k) {
        gui::context().injectKeyDown(k);
        return std::string(line->getText().c_str());
    };
    // ArrowUp walks from newest to oldest and stops at the oldest. ArrowDown walks back and stops
    // at the newest without going past it.
    EXPECT_EQ(key(CEGUI::Key::ArrowUp), "quote c");
    EXPECT_EQ(key(CEGUI::Key::ArrowUp), "quote b");
    EXPECT_EQ(key(CEGUI::Key::ArrowUp), "quote a");
    EXPECT_EQ(key(CEGUI::Key::ArrowUp), "quote a");
    EXPECT_EQ(key(CEGUI::Key::ArrowDown), "quote b");
    EXPECT_EQ(key(CEGUI::Key::ArrowDown), "quote c");
    EXPECT_EQ(key(CEGUI::Key::ArrowDown), "quote c");
    // The log was not cleared here, so it still holds the echo "> quote b" followed by its answer
    // "b".
    EXPECT_NE(console->log().find("> quote b\nb"), std::string::npos);
}

} // namespace
