// Names come from the player's files and from other machines: the GUI reads
// '[' as the start of a formatting tag (a picture, a font, a colour, another
// window) and '\' as an escape in any window's text, so a name must reach
// its window escaped. Each odd name here shows exactly as it was typed, on
// every screen that shows names, and drawing them throws nothing; a name
// typed into the profile's box is kept as typed.
#include "MenuRig.h"
#include "support/ShownText.h"

#include "game/app/Gui.h"
#include "game/app/Hud.h"
#include "game/app/RaceSetup.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Five at a time: the profile buttons, the ranking's and tables' first rows.
const std::vector<std::vector<std::string>> kNames = {
    {"[image='Nope/x']", "[font='Nope']", "[colour='FFFF0000']Red", "a\\", "[window='Nope']"},
    {"[font='Comic-34']Big", "\\[x]", "[", "x[]y\\\\", "[image='Speed/IconReady']"},
};

// The windows' shown texts, each required plain.
std::multiset<std::string> shownIn(const MenuRig& rig, const std::vector<std::string>& paths)
{
    std::multiset<std::string> out;
    for (const std::string& path : paths) {
        const CEGUI::Window* window = rig.window(path);
        EXPECT_NE(window, nullptr) << path;
        if (!window)
            continue;
        const ShownText shown = shownText(*window);
        EXPECT_TRUE(shown.plain) << path << " draws \"" << window->getText().c_str() << "\" formatted";
        out.insert(shown.text);
    }
    return out;
}

// Every window drawn once, as a frame draws them.
void drawAll()
{
    CEGUI::GUIContext& context = gui::context();
    context.markAsDirty();
    context.draw();
}

std::vector<std::string> rows(const std::string& pattern, int count)
{
    std::vector<std::string> out;
    for (int i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, pattern.c_str(), i);
        out.push_back(name);
    }
    return out;
}

TEST(ShownNames, OddNamesShowAsTypedOnEveryScreenThatShowsNames)
{
    for (const std::vector<std::string>& names : kNames) {
        SCOPED_TRACE(names.front());
        MenuRig rig("shown-names");
        std::string why;
        ASSERT_TRUE(rig.start(why)) << why;
        ProfileStore& store = *rig.app->m_profileStore;
        rig.addProfile();
        rig.addSeason();
        const std::multiset<std::string> expected(names.begin(), names.end());
        for (int32_t slot = 0; slot < int32_t(names.size()); ++slot) {
            if (slot > 0) {
                store.resetSlot(slot);
                store.setEmpty(0, slot);
                store.setKart(0, "vela", slot);
            }
            store.setName(0, names[size_t(slot)], slot);
        }
        // The computer drivers of the season carry the others.
        for (int32_t player = 1; player < int32_t(names.size()); ++player)
            store.setName(player, names[size_t(player)], 0);
        Highscores& scores = *rig.app->m_highscores;
        for (const std::string& name : names)
            scores.overallTable().insert(HighscoreEntry("vela", name, 100, 60.0f, 0));

        rig.openMenu();
        rig.settle();
        ASSERT_EQ(rig.shown(), "MainMenu");
        ASSERT_NO_THROW(drawAll());
        // The profile buttons: the name, then the kart on a line of its own.
        std::multiset<std::string> buttons;
        for (const std::string& shown : shownIn(rig, rows("MainMenu/OptProfile%02d", int(names.size()))))
            buttons.insert(shown.substr(0, shown.find('\n')));
        EXPECT_EQ(buttons, expected);

        rig.click("MainMenu/BtnHighscores");
        rig.settle();
        ASSERT_EQ(rig.shown(), "HighscoresCareer");
        ASSERT_NO_THROW(drawAll());
        EXPECT_EQ(shownIn(rig, rows("HighscoresCareer/LblName%02d", int(names.size()))), expected);
        rig.click("HighscoresCareer/BtnBack");
        rig.settle();

        rig.click("MainMenu/BtnLoadProfile");
        rig.settle();
        rig.click("Singleplayer/BtnCareer");
        rig.settle();
        ASSERT_EQ(rig.shown(), "Ranking");
        ASSERT_NO_THROW(drawAll());
        std::multiset<std::string> ranked = shownIn(rig, rows("Ranking/LblName%02d", 7));
        for (const std::string& name : names) {
            const auto it = ranked.find(name);
            EXPECT_NE(it, ranked.end()) << name << " is not in the ranking";
            if (it != ranked.end())
                ranked.erase(it);
        }

        // The HUD's energy bars carry the drivers' names.
        rig.closeMenu();
        RaceSetup setup;
        ASSERT_FALSE(rig.app->m_config.singleRaceTracks().empty());
        setup.level = rig.app->m_config.singleRaceTracks().front();
        auto hud = std::make_unique<Hud>(rig.app.get(), &setup, 1);
        for (int32_t bar = 0; bar < int32_t(names.size()); ++bar)
            hud->setEnergyText(bar, names[size_t(bar)], 0);
        ASSERT_NO_THROW(drawAll());
        EXPECT_EQ(shownIn(rig, rows("HUD/ImgEnergy1%d", int(names.size()))), expected);
    }
}

TEST(ShownNames, ANameTypedWithTagsAndBackslashesIsKeptAsTyped)
{
    MenuRig rig("shown-names-typed");
    std::string why;
    ASSERT_TRUE(rig.start(why)) << why;
    rig.openMenu();
    rig.settle();
    rig.click("MainMenu/BtnNewProfile");
    rig.settle();
    ASSERT_EQ(rig.shown(), "Profile");
    const std::string typed = "[font='x']\\";
    CEGUI::Window* edit = rig.window("Profile/EdtName");
    edit->setText("");
    for (char c : typed)
        CEGUI::System::getSingleton().getDefaultGUIContext().injectChar(CEGUI::utf32(uint8_t(c)));
    EXPECT_EQ(edit->getText(), typed.c_str());
    ASSERT_NO_THROW(drawAll());
    rig.click("Profile/BtnOk");
    rig.settle();
    EXPECT_EQ(rig.app->m_profileStore->getName(0, 0), typed);
    ProfileStore stored;
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.getName(0, 0), typed);
}

} // namespace
