// Texts that once ran over their windows, on our packed data set: in every
// language each of them fits inside its window with room to spare on both
// sides, drawn in the window's own font at the game's 1024 x 768 (the
// fonts scale with the height, the layouts with the window).
#include "MenuRig.h"

#include "game/app/Hud.h"
#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"

#include <CEGUI/Font.h>
#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A text may take this share of its window's width.
constexpr float kFill = 0.9f;

TEST(TextsFit, TheMenuChoicesAndTheRaceStartMessageFitTheirWindowsInEveryLanguage)
{
    MenuRig rig("texts-fit");
    std::string why;
    ASSERT_TRUE(rig.start(why)) << why;
    rig.addProfile();
    rig.openMenu();
    rig.settle();
    RaceSetup setup;
    ASSERT_FALSE(rig.app->m_config.singleRaceTracks().empty());
    setup.level = rig.app->m_config.singleRaceTracks().front();

    // The race's windows with the HUD of one view or of two (0: the menu's).
    const struct {
        int32_t views;
        const char* window;
        std::vector<int32_t> texts;
    } cases[] = {
        {0, "Singleplayer/BtnCareer", {5000}},
        {0, "Singleplayer/BtnSingleRace", {5010}},
        {0, "Singleplayer/BtnLastManStanding", {5020}},
        {0, "Multiplayer/BtnTwoPlayers", {1200}},
        {0, "Multiplayer/BtnCreateGame", {1210}},
        {0, "Multiplayer/BtnJoinGame", {1220}},
        // Press Space to start; waiting for the other drivers.
        {1, "HUD/WndStart/LblStart", {10300, 10310}},
        {2, "HUD/WndStart1/LblStart", {10300, 10310}},
        {2, "HUD/WndStart2/LblStart", {10300, 10310}},
    };
    TextTable& table = *rig.app->m_textTable;
    const uint32_t language = table.language;
    std::unique_ptr<Hud> hud;
    int32_t hudViews = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        if (c.views > 0 && hudViews != c.views) {
            hud.reset();
            hud = std::make_unique<Hud>(rig.app.get(), &setup, c.views);
            hudViews = c.views;
        }
        const CEGUI::Window* window = rig.window(c.window);
        ASSERT_NE(window, nullptr);
        const float width = window->getUnclippedOuterRect().get().getWidth();
        ASSERT_GT(width, 0.0f);
        for (uint32_t l = 0; l < 5; ++l) {
            table.language = l;
            for (int32_t id : c.texts) {
                const CEGUI::String& text = table.getText(id);
                ASSERT_FALSE(text.empty()) << id << " in language " << l;
                EXPECT_LE(window->getFont()->getTextExtent(text), width * kFill)
                    << "\"" << text.c_str() << "\" in a window " << width << " wide";
            }
        }
    }
    table.language = language;
}

} // namespace
