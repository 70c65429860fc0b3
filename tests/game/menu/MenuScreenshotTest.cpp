// Every menu screen drawn on GL over our data set and read back: a picture
// with something on it, and the screen's title (or what stands for it)
// visibly drawn. With VORLUND_SCREENSHOT_DIR set, each picture is written
// there as NAME-WIDTHxHEIGHT.png to be looked at.
#include "MenuRig.h"

#include "engine/core/math/Random.h"
#include "engine/core/render/Renderer.h"
#include "game/app/RaceSetup.h"
#include "game/menu/ProfileStore.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"
#include "support/DeviceReadBack.h"
#include "support/RendererRig.h"
#include "tools/lib/PngWriter.h"

#include <CEGUI/PropertyHelper.h>
#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

namespace {

struct Shot {
    const char* screen;
    std::vector<const char*> clicks; // from the main menu
    const char* title;               // the window whose drawing is checked
};

const Shot kShots[] = {
    {"MainMenu", {}, "MainMenu/Logo"},
    {"Exit", {"MainMenu/BtnExit"}, "Exit/LblMessage"},
    {"Confirm", {"MainMenu/BtnNewProfile"}, "Confirm/LblMessage"},
    {"Profile", {"MainMenu/BtnNewProfile", "Confirm/BtnYes"}, "Profile/LblHeader"},
    {"Singleplayer", {"MainMenu/BtnLoadProfile"}, "Singleplayer/LblHeader"},
    {"SingleRace", {"MainMenu/BtnLoadProfile", "Singleplayer/BtnSingleRace"}, "SingleRace/LblHeader"},
    {"LastManStanding", {"MainMenu/BtnLoadProfile", "Singleplayer/BtnLastManStanding"}, "LastManStanding/LblHeader"},
    {"Ranking", {"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer"}, "Ranking/LblHeader"},
    {"Career", {"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue"}, "Career/LblHeader"},
    {"Shop", {"MainMenu/BtnLoadProfile", "Singleplayer/BtnCareer", "Ranking/BtnContinue", "Career/BtnShop"},
     "Shop/LblHeader"},
    {"Multiplayer", {"MainMenu/BtnMultiplayer"}, "Multiplayer/LblHeader"},
    {"TwoPlayers", {"MainMenu/BtnMultiplayer", "Multiplayer/BtnTwoPlayers"}, "TwoPlayers/LblHeader"},
    {"Join", {"MainMenu/BtnMultiplayer", "Multiplayer/BtnJoinGame"}, "Join/LblHeader"},
    {"Join_MessageBox", {"MainMenu/BtnMultiplayer", "Multiplayer/BtnJoinGame", "Join/BtnOk"},
     "Join_MessageBox/LblMessage"},
    {"Lobby", {"MainMenu/BtnMultiplayer", "Multiplayer/BtnCreateGame"}, "Lobby/LblHeader"},
    {"Options", {"MainMenu/BtnOptions"}, "Options/LblHeader"},
    {"HighscoresCareer", {"MainMenu/BtnHighscores"}, "HighscoresCareer/LblHeader"},
    {"HighscoresSingle", {"MainMenu/BtnHighscores", "HighscoresCareer/BtnGame01"}, "HighscoresSingle/LblHeader"},
    {"HighscoresLMS", {"MainMenu/BtnHighscores", "HighscoresCareer/BtnGame03"}, "HighscoresLMS/LblHeader"},
    {"Credits", {"MainMenu/BtnCredits"}, "Credits/LblHeader"},
    {"Language", {}, "Language/LblHeader"},
    {"Winning", {}, "Winning/LblText"},
};

class MenuScreenshots : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* sizes = std::getenv("VORLUND_SCREENSHOT_SIZE");
        if (sizes)
            std::sscanf(sizes, "%dx%d", &m_width, &m_height);
        ASSERT_TRUE(m_gl.start(m_width, m_height)) << "no display";
        m_rig = std::make_unique<MenuRig>("menu-shots", m_gl.renderer.get());
        std::string why;
        ASSERT_TRUE(m_rig->start(why)) << why;
        m_rig->addProfile();
        m_rig->addSeason();
    }
    void TearDown() override { m_rig.reset(); }

    std::vector<D3DCOLOR> pixels(const RECT& area) { return readBackBuffer(m_gl.device(), area); }
    RECT rectOf(CEGUI::Window* w) const
    {
        const CEGUI::Rectf r = w->getUnclippedOuterRect().get();
        return RECT{std::max(0, int(r.left())), std::max(0, int(r.top())), std::min(m_width, int(r.right())),
                    std::min(m_height, int(r.bottom()))};
    }
    void save(const std::string& name, const std::vector<D3DCOLOR>& argb) const
    {
        const char* dir = std::getenv("VORLUND_SCREENSHOT_DIR");
        if (!dir)
            return;
        std::vector<uint8_t> rgba;
        for (D3DCOLOR c : argb)
            for (int shift : {16, 8, 0})
                rgba.push_back(uint8_t(c >> shift));
        std::vector<uint8_t> png;
        {
            std::vector<uint8_t> withAlpha;
            for (size_t i = 0; i < rgba.size(); i += 3)
                withAlpha.insert(withAlpha.end(), {rgba[i], rgba[i + 1], rgba[i + 2], 255});
            png = writePng(m_width, m_height, withAlpha);
        }
        std::ofstream(std::string(dir) + "/" + name + "-" + std::to_string(m_width) + "x" + std::to_string(m_height)
                          + ".png",
                      std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }

    // The shop's part tiles show the part's level as gold pips and the next
    // level's price as white lettering; the two never lie on each other.
    void expectPartTilesKeepTheirPriceClearOfThePips(const std::vector<D3DCOLOR>& picture)
    {
        auto gold = [](D3DCOLOR c) {
            const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
            return r > 200 && g > 170 && b < 120;
        };
        for (const char* tile : {"Shop/BtnEngine", "Shop/BtnSpoiler", "Shop/BtnTires", "Shop/BtnSideskirts"}) {
            SCOPED_TRACE(tile);
            ASSERT_EQ(m_rig->window(tile)->getText().substr(0, 1), "$");
            const RECT r = rectOf(m_rig->window(tile));
            // The lettering stands in the tile's lowest 28 per cent.
            const LONG strip = r.bottom - (r.bottom - r.top) * 28 / 100;
            size_t pips = 0, underPrice = 0;
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    if (gold(picture[size_t(y) * size_t(m_width) + size_t(x)]))
                        ++(y >= strip ? underPrice : pips);
            EXPECT_GT(pips, 20u) << "no level shown";
            EXPECT_EQ(underPrice, 0u);
        }
    }

    // Every credits line between the bands stands out from what is drawn
    // behind it: the contrast of its text colour with the brighter part of
    // the picture under it, with the lines hidden, is that of readable text.
    // And nothing of the lines shows through the bands, title and way back,
    // above and below them: the bands look the same without the lines.
    void expectCreditsLinesReadOnTheirBackground()
    {
        CEGUI::Window* area = m_rig->window("Credits/Lines");
        ASSERT_NE(area, nullptr);
        std::vector<CEGUI::Window*> lines, all;
        bool underBand = false;
        for (size_t i = 0; i < area->getChildCount(); ++i) {
            CEGUI::Window* child = area->getChildAtIdx(i);
            const CEGUI::Rectf r = child->getUnclippedOuterRect().get();
            if (child->getText().empty())
                continue;
            all.push_back(child);
            if (r.top() > 0.16f * float(m_height) && r.bottom() < 0.85f * float(m_height))
                lines.push_back(child);
            underBand = underBand || r.top() < 0.15f * float(m_height) || r.bottom() > 0.86f * float(m_height);
        }
        ASSERT_GE(lines.size(), 3u);
        ASSERT_TRUE(underBand) << "no line under a band";
        // Two frames at the same time, one with the lines and one without:
        // the city behind them and the lines stand still in between.
        m_rig->frame(0.0);
        m_rig->frame(0.0);
        const std::vector<D3DCOLOR> shown = pixels(RECT{0, 0, m_width, m_height});
        for (CEGUI::Window* line : all)
            line->hide();
        m_rig->frame(0.0);
        const std::vector<D3DCOLOR> behind = pixels(RECT{0, 0, m_width, m_height});
        for (CEGUI::Window* line : all)
            line->show();
        for (const char* band : {"Credits/TopBand", "Credits/BottomBand"}) {
            SCOPED_TRACE(band);
            const RECT r = rectOf(m_rig->window(band));
            size_t changed = 0;
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x) {
                    const size_t at = size_t(y) * size_t(m_width) + size_t(x);
                    changed += (shown[at] & 0xFFFFFF) != (behind[at] & 0xFFFFFF);
                }
            EXPECT_EQ(changed, 0u) << "pixels of the band that the lines change";
        }
        auto luminance = [](D3DCOLOR c) {
            auto channel = [](uint32_t v) {
                const double s = double(v & 0xFF) / 255.0;
                return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * channel(c >> 16) + 0.7152 * channel(c >> 8) + 0.0722 * channel(c);
        };
        for (CEGUI::Window* line : lines) {
            SCOPED_TRACE(line->getText().c_str());
            // The text's own colour, the darkest of its corners.
            const CEGUI::ColourRect colours =
                CEGUI::PropertyHelper<CEGUI::ColourRect>::fromString(line->getProperty("TextColours"));
            double text = 1.0;
            for (const CEGUI::Colour& c : {colours.d_top_left, colours.d_top_right, colours.d_bottom_left,
                                           colours.d_bottom_right})
                text = std::min(text, luminance(c.getARGB()));
            // The brightest tenth of what lies behind the line.
            const RECT r = rectOf(line);
            std::vector<double> back;
            for (LONG y = r.top; y < r.bottom; ++y)
                for (LONG x = r.left; x < r.right; ++x)
                    back.push_back(luminance(behind[size_t(y) * size_t(m_width) + size_t(x)]));
            ASSERT_FALSE(back.empty());
            std::sort(back.begin(), back.end());
            const double bright = back[back.size() * 9 / 10];
            EXPECT_GE((text + 0.05) / (bright + 0.05), 4.5) << "text " << text << " on " << bright;
        }
    }

    int m_width = 1024;
    int m_height = 768;
    RendererRig m_gl;
    std::unique_ptr<MenuRig> m_rig;
};

TEST_F(MenuScreenshots, EveryScreenIsDrawnWithItsTitle)
{
    RelayConfig config;
    config.address = "127.0.0.1";
    config.port = 0;
    NetServer relay(config);
    NetControl& net = NetControl::getInstance();
    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.screen);
        const std::string screen = shot.screen;
        engineSrand(7);
        Menu::s_firstMenu = screen == "Winning" ? 0 : 1;
        m_rig->app->m_settings.language = screen == "Language" ? -1 : 1;
        RaceSetup& setup = m_rig->app->m_raceSetup;
        setup.mode = 3;
        setup.careerResult = 1;
        setup.ccm = 2;
        setup.highscoreSlot = -1;
        if (screen == "Shop") {
            // Every part bought once: each tile offers a silver level 2.
            ProfileStore& store = *m_rig->app->m_profileStore;
            store.setEngine(0, 0, 1);
            store.setSpoiler(0, 0, 1);
            store.setTires(0, 0, 1);
            store.setSideskirts(0, 0, 1);
        }
        m_rig->openMenu();
        m_rig->settle(0.3);
        for (const char* click : shot.clicks) {
            // The message box comes from a join that nothing answers.
            net.setPort(std::string(click) == "Join/BtnOk" ? 1 : relay.getPort());
            if (std::string(click) == "Join/BtnOk")
                m_rig->window("Join/EdtHost")->setText("127.0.0.1");
            m_rig->click(click);
            m_rig->settle(0.3);
        }
        ASSERT_EQ(m_rig->shown(), screen);
        m_rig->frame();
        const std::vector<D3DCOLOR> picture = pixels(RECT{0, 0, m_width, m_height});
        ASSERT_EQ(picture.size(), size_t(m_width) * size_t(m_height));
        save(screen, picture);
        if (screen == "Shop")
            expectPartTilesKeepTheirPriceClearOfThePips(picture);
        if (screen == "Credits")
            expectCreditsLinesReadOnTheirBackground();
        // Something is drawn: many colours, and not only the clear colour.
        std::set<D3DCOLOR> colours(picture.begin(), picture.end());
        EXPECT_GT(colours.size(), 200u);
        // The title: drawn, and gone again without it.
        CEGUI::Window* title = m_rig->window(shot.title);
        ASSERT_NE(title, nullptr) << shot.title;
        const RECT area = rectOf(title);
        const std::vector<D3DCOLOR> with = pixels(area);
        title->hide();
        m_rig->frame();
        const std::vector<D3DCOLOR> without = pixels(area);
        title->show();
        size_t changed = 0;
        for (size_t i = 0; i < with.size() && i < without.size(); ++i)
            changed += (with[i] & 0xFFFFFF) != (without[i] & 0xFFFFFF);
        EXPECT_GT(changed, with.size() / 50) << shot.title << " is not visibly drawn";
        if (screen == "Lobby")
            net.disconnect();
        m_rig->closeMenu();
    }
}

} // namespace
