// The texts of the table on our packed data set, in every language: each
// fits inside its window with room to spare on both sides, drawn in the
// window's own font at the game's 1024 x 768 (the fonts scale with the
// height, the layouts with the window); a text the window wraps keeps to its
// height. Every screen of the menu is measured as the player reaches it after
// choosing the language, with every value its selectors show, and the race's
// display and dialogs with them.
#include "MenuRig.h"

#include "game/app/Gui.h"
#include "game/app/Hud.h"
#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"
#include "game/menu/ScreenManifest.h"
#include "platform/d3d9/D3D9Types.h"

#include <CEGUI/Font.h>
#include <CEGUI/LeftAlignedRenderedString.h>
#include <CEGUI/RenderedStringWordWrapper.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/falagard/WidgetLookManager.h>
#include <CEGUI/widgets/Combobox.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/ListboxItem.h>
#include <CEGUI/widgets/PushButton.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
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

const char* const kLanguages[5] = {"DE", "EN", "FR", "SP", "IT"};

// Windows whose text is typed, picked from a list or drawn by the widget's
// parts: their text is not a label's.
bool holdsLabel(const CEGUI::Window& window)
{
    for (const char* type : {"Editbox", "Combobox", "ComboDropList", "Listbox", "MultiColumnList", "Slider",
                             "Scrollbar", "Thumb"})
        if (window.getType().find(type) != CEGUI::String::npos)
            return false;
    return true;
}

// The height the window's look leaves its text: within the frame when the
// window shows one (the glyphs are cut off at its edge), else the window's.
float textHeight(const CEGUI::Window& window)
{
    const float outer = window.getUnclippedOuterRect().get().getHeight();
    CEGUI::WidgetLookManager& looks = CEGUI::WidgetLookManager::getSingleton();
    if (window.getLookNFeel().empty() || !looks.isWidgetLookAvailable(window.getLookNFeel()))
        return outer;
    const CEGUI::WidgetLookFeel& look = looks.getWidgetLook(window.getLookNFeel());
    const bool framed =
        window.isPropertyPresent("FrameEnabled") && window.getProperty("FrameEnabled") == "true";
    const CEGUI::String area = framed ? "WithFrameTextRenderArea" : "NoFrameTextRenderArea";
    if (!look.isNamedAreaDefined(area))
        return outer;
    return look.getNamedArea(area).getArea().getPixelRect(window).getHeight();
}

// How the text runs over its window, in words; "" when it fits. A window
// that wraps its words must hold all its lines in the height its look
// leaves them; one that does not, each line within the share of its width
// and all of them in that height.
std::string overflow(const CEGUI::Window& window)
{
    const CEGUI::Font* font = window.getFont();
    const CEGUI::Sizef size(window.getUnclippedOuterRect().get().getWidth(), textHeight(window));
    if (!font || size.d_width <= 0.0f || size.d_height <= 0.0f)
        return "";
    const bool wraps = window.isPropertyPresent("HorzFormatting") &&
                       window.getProperty("HorzFormatting").find("WordWrap") != CEGUI::String::npos;
    std::ostringstream out;
    if (wraps) {
        // Wrapped within the share of the width, as the other texts keep to it.
        CEGUI::RenderedStringWordWrapper<CEGUI::LeftAlignedRenderedString> wrapped(window.getRenderedString());
        wrapped.format(&window, CEGUI::Sizef(size.d_width * kFill, size.d_height));
        const float width = wrapped.getHorizontalExtent(&window);
        const float height = wrapped.getVerticalExtent(&window);
        if (width > size.d_width * kFill)
            out << "a word " << width << " wide in " << size.d_width;
        else if (height > size.d_height)
            out << wrapped.getFormattedLineCount() << " lines " << height << " high in " << size.d_height;
        return out.str();
    }
    const CEGUI::String& text = window.getTextVisual();
    size_t lines = 0;
    for (size_t start = 0; start <= text.length(); ++lines) {
        size_t end = text.find('\n', start);
        if (end == CEGUI::String::npos)
            end = text.length();
        const float width = font->getTextExtent(text.substr(start, end - start));
        if (width > size.d_width * kFill) {
            out << width << " wide in " << size.d_width;
            return out.str();
        }
        start = end + 1;
    }
    // Every line but the last takes the font's spacing, the last its height.
    const float height = float(lines - 1) * font->getLineSpacing() + font->getFontHeight();
    if (height > size.d_height)
        out << lines << " lines " << height << " high in " << size.d_height;
    return out.str();
}

// Every label under the root whose text is one of the table's, checked; what
// runs over, once each. Hidden windows count too where they show as the
// game goes on.
void checkLabels(const CEGUI::Window& root, const std::set<CEGUI::String>& table, const char* language,
                 size_t& checked, std::set<std::string>& over, bool hidden = false)
{
    for (size_t i = 0; i < root.getChildCount(); ++i) {
        const CEGUI::Window& child = *root.getChildAtIdx(i);
        if ((!hidden && !child.isVisible()) || !holdsLabel(child))
            continue;
        if (table.count(child.getText())) {
            ++checked;
            const std::string runs = overflow(child);
            if (!runs.empty())
                over.insert(std::string(language) + " " + child.getNamePath().c_str() + " \"" +
                            child.getText().c_str() + "\" in " + child.getFont()->getName().c_str() + ": " + runs);
        }
        checkLabels(child, table, language, checked, over, hidden);
    }
}

// Each value a selector shows, from one press of its button to the next.
struct Selector {
    const char* button;
    const char* label;
};
const Selector kSelectors[] = {
    {"SingleRace/BtnTrackInc", "SingleRace/ImgTrack"},      {"SingleRace/BtnCcmInc", "SingleRace/LblCcm"},
    {"SingleRace/BtnLapsInc", "SingleRace/LblLaps"},        {"LastManStanding/BtnTrackInc", "LastManStanding/ImgTrack"},
    {"TwoPlayers/BtnGameInc", "TwoPlayers/LblGame"},        {"TwoPlayers/BtnTrackInc", "TwoPlayers/ImgTrack"},
    {"TwoPlayers/BtnKart1Inc", "TwoPlayers/ImgKart1"},      {"TwoPlayers/BtnLapsInc", "TwoPlayers/LblLaps"},
    {"TwoPlayers/BtnCcmInc", "TwoPlayers/LblCcm"},          {"LastManStanding/BtnCcmInc", "LastManStanding/LblCcm"},
    {"Profile/BtnCharacterNext", "Profile/ImgCharacter"},
    // The paint and logo tiles: a price, the one in use, or one owned.
    {"Shop/BtnColorInc", "Shop/BtnColor"},                  {"Shop/BtnLogoInc", "Shop/BtnLogo"},
};

TEST(TextsFit, EveryLabelOfEveryScreenFitsItsWindowInEveryLanguage)
{
    MenuRig rig("texts-fit-screens");
    std::string why;
    ASSERT_TRUE(rig.start(why)) << why;
    rig.app->m_settings.multilanguage = 1;
    rig.addProfile();
    rig.addSeason();
    rig.openMenu();
    rig.settle();
    ASSERT_EQ(rig.shown(), "MainMenu");
    // Every screen's texts once: the ranking, career and shop are filled
    // as they are shown.
    for (const char* button : {"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue",
                               "Career/BtnShop"}) {
        rig.click(button);
        rig.settle();
    }

    for (uint32_t language : {0u, 2u, 3u, 4u, 1u}) {
        SCOPED_TRACE(kLanguages[language]);
        rig.click("Shop/BtnBack");
        rig.settle();
        ASSERT_EQ(rig.shown(), "Career");
        rig.click("Career/BtnBack");
        rig.settle();
        rig.click("Singleplayer/BtnBack");
        rig.settle();
        ASSERT_EQ(rig.shown(), "MainMenu");
        rig.click("MainMenu/BtnOptions");
        rig.settle();
        rig.choose("Options/CboLanguage", language);
        rig.click("Options/BtnOk");
        rig.settle();
        ASSERT_EQ(rig.shown(), "MainMenu");
        ASSERT_EQ(rig.app->m_textTable->language, language);
        for (const char* button : {"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue",
                                   "Career/BtnShop"}) {
            rig.click(button);
            rig.settle();
        }
        ASSERT_EQ(rig.shown(), "Shop");

        std::set<std::string> over;
        for (const Selector& selector : kSelectors) {
            CEGUI::Window* button = rig.window(selector.button);
            const CEGUI::Window* label = rig.window(selector.label);
            ASSERT_TRUE(button && label) << selector.button;
            for (int press = 0; press < 10; ++press) {
                CEGUI::WindowEventArgs args(button);
                button->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
                const std::string runs = overflow(*label);
                if (!runs.empty())
                    over.insert(std::string(kLanguages[language]) + " " + selector.label + " \"" +
                                label->getText().c_str() + "\" in " + label->getFont()->getName().c_str() + ": " +
                                runs);
            }
        }

        // The texts of the table in this language.
        std::set<CEGUI::String> table;
        for (int32_t id = 0; id < 100000; ++id)
            if (rig.app->m_textTable->hasText(language, id))
                table.insert(rig.app->m_textTable->getText(id));
        size_t checked = 0;
        std::set<std::string> roots;
        for (const ScreenManifest& screen : screenManifests())
            if (const CEGUI::Window* root = rig.window(screen.root); root && roots.insert(screen.root).second)
                checkLabels(*root, table, kLanguages[language], checked, over);
        EXPECT_GT(checked, 150u);
        // What a combo box shows in its box: every entry of its list, and
        // for the video modes, which follow the display, the widest a
        // display gives.
        for (const char* path : {"Options/CboVideoMode", "Options/CboLanguage"}) {
            auto* combo = dynamic_cast<CEGUI::Combobox*>(rig.window(path));
            ASSERT_NE(combo, nullptr) << path;
            std::vector<CEGUI::String> entries;
            for (size_t i = 0; i < combo->getItemCount(); ++i)
                entries.push_back(combo->getListboxItemFromIndex(i)->getText());
            D3DDISPLAYMODE widest{};
            widest.Width = 2560;
            widest.Height = 1600;
            for (const VideoMode& mode : Menu::videoModes({widest}, 960, 720))
                entries.push_back(mode.label);
            // The box's text runs from its text area's left edge to the
            // arrow at its right end.
            const CEGUI::Window& box = *combo->getEditbox();
            const CEGUI::Rectf text = CEGUI::WidgetLookManager::getSingleton()
                                          .getWidgetLook(box.getLookNFeel())
                                          .getNamedArea("TextArea")
                                          .getArea()
                                          .getPixelRect(box);
            const float arrow = combo->getPushButton()->getUnclippedOuterRect().get().left() -
                                box.getUnclippedOuterRect().get().left();
            const float room = std::min(text.right(), arrow) - text.left();
            for (const CEGUI::String& entry : entries) {
                const float width = box.getFont()->getTextExtent(entry);
                if (width > room)
                    over.insert(std::string(kLanguages[language]) + " " + path + " \"" + entry.c_str() + "\": " +
                                std::to_string(width) + " wide in " + std::to_string(room));
            }
        }
        // The message box says why a join failed, why a game cannot be
        // hosted, that the game is being joined and that a lobby ended.
        CEGUI::Window* message = rig.window("Join_MessageBox/LblMessage");
        ASSERT_NE(message, nullptr);
        const CEGUI::String shown = message->getText();
        for (int32_t id : {20010, 20011, 20012, 20013, 20014, 20015, 20016, 20017, 20018, 20020, 20030, 20040,
                           20061}) {
            CEGUI::String text = rig.app->m_textTable->getText(id);
            if (const size_t mark = text.find("%d"); mark != CEGUI::String::npos)
                text.replace(mark, 2, "65535");
            message->setText(text);
            const std::string runs = overflow(*message);
            if (!runs.empty())
                over.insert(std::string(kLanguages[language]) + " Join_MessageBox/LblMessage \"" + text.c_str() +
                            "\" in " + message->getFont()->getName().c_str() + ": " + runs);
        }
        message->setText(shown);
        // The lobby's choices, which only a lobby with a connection shows:
        // every value each can take, on host and guests alike.
        const struct {
            const char* window;
            std::vector<int32_t> texts;
        } lobbyChoices[] = {
            {"Lobby/LblGame", {5010, 5020}},
            {"Lobby/LblCcm", {2000, 2010, 2020}},
            {"Lobby/LblLaps", {2032, 2034, 2037}},
        };
        for (const auto& choice : lobbyChoices) {
            CEGUI::Window* label = rig.window(choice.window);
            ASSERT_NE(label, nullptr) << choice.window;
            const CEGUI::String before = label->getText();
            for (int32_t id : choice.texts) {
                label->setText(rig.app->m_textTable->getText(id));
                const std::string runs = overflow(*label);
                if (!runs.empty())
                    over.insert(std::string(kLanguages[language]) + " " + choice.window + " \"" +
                                label->getText().c_str() + "\" in " + label->getFont()->getName().c_str() + ": " +
                                runs);
            }
            label->setText(before);
        }
        for (const std::string& text : over)
            ADD_FAILURE() << text;
    }
}

// The race's display and dialogs, in each language: the HUD's captions and
// places with one view and with two, the pause dialog, and the results'
// headers and places of both results layouts.
TEST(TextsFit, TheRaceDisplayAndItsDialogsFitInEveryLanguage)
{
    MenuRig rig("texts-fit-race");
    std::string why;
    ASSERT_TRUE(rig.start(why)) << why;
    RaceSetup setup;
    ASSERT_FALSE(rig.app->m_config.singleRaceTracks().empty());
    setup.level = rig.app->m_config.singleRaceTracks().front();
    TextTable& table = *rig.app->m_textTable;
    const uint32_t language = table.language;

    std::vector<LoadedScreen> dialogs;
    dialogs.push_back(loadScreenLayout({"Pause.layout", "Pause", {"Pause/BtnContinue", "Pause/Note/LblNote"}}));
    dialogs.push_back(loadScreenLayout({"Results.layout", "Results", {"Results/LblHeader", "Results/LblRank01"}}));
    const struct {
        size_t dialog;
        const char* window;
        std::vector<int32_t> texts;
    } cases[] = {
        {0, "Pause/BtnContinue", {10340, 10350, 10360}},
        {0, "Pause/Note/LblNote", {10370}},
        // Single race, coin race, timed run, last man standing, a career's race.
        {1, "Results/LblHeader", {5010, 5040, 5030, 5020, 5015}},
        {1, "Results/LblRank01", {7000, 7010, 7020, 7030, 7040, 7050, 7060}},
    };
    std::set<std::string> over;
    for (uint32_t l = 0; l < 5; ++l) {
        table.language = l;
        for (int32_t views : {1, 2}) {
            Hud hud(rig.app.get(), &setup, views);
            size_t checked = 0;
            std::set<CEGUI::String> texts;
            for (int32_t id : {10600, 10610, 10620, 10630})
                texts.insert(table.getText(id));
            checkLabels(*rig.window("HUD"), texts, kLanguages[l], checked, over, true);
            EXPECT_EQ(checked, size_t(4 * views));
            // The times beside the captions, at their longest.
            for (int32_t view = 1; view <= views; ++view)
                for (const char* value : {"LblTotalTimeValue", "LblLapTimeValue", "LblBestLapTimeValue"}) {
                    CEGUI::Window& time =
                        *rig.window("HUD/" + std::string(value) + (views == 2 ? std::to_string(view) : ""));
                    const float width = time.getFont()->getTextExtent(Hud::formatTime(3599.99f));
                    if (width > time.getUnclippedOuterRect().get().getWidth() * kFill)
                        over.insert(std::string(time.getNamePath().c_str()) + ": " + std::to_string(width) + " wide");
                }
            for (int32_t rank = 0; rank < 7; ++rank) {
                hud.setRank(rank, 0);
                const CEGUI::Window& place = *rig.window(views == 2 ? "HUD/LblRankValue1" : "HUD/LblRankValue");
                if (const std::string runs = overflow(place); !runs.empty())
                    over.insert(std::string(kLanguages[l]) + " " + place.getText().c_str() + ": " + runs);
            }
        }
        for (const auto& c : cases) {
            CEGUI::Window* window = gui::find(dialogs[c.dialog].root, c.window);
            for (int32_t id : c.texts) {
                window->setText(table.getText(id));
                if (const std::string runs = overflow(*window); !runs.empty())
                    over.insert(std::string(kLanguages[l]) + " " + c.window + " \"" + window->getText().c_str() +
                                "\": " + runs);
            }
        }
    }
    for (const std::string& text : over)
        ADD_FAILURE() << text;
    for (const LoadedScreen& dialog : dialogs)
        CEGUI::WindowManager::getSingleton().destroyWindow(dialog.root);
    table.language = language;
}

} // namespace
