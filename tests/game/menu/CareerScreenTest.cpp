// The career and ranking screens over our data set, filled from a profile
// the test writes: the class's races with their kinds and the player's
// places, and the season's table in its order with the last race's gains.
#include "MenuRig.h"

#include "game/app/TextTable.h"
#include "game/menu/CareerScreen.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/RankingScreen.h"
#include "game/menu/ShopScreen.h"
#include "game/race/RaceScoring.h"

#include <CEGUI/Font.h>
#include <CEGUI/Renderer.h>
#include <CEGUI/System.h>
#include <CEGUI/Window.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The career screen sets this TextColours value on the three labels of the race that comes next,
// and kWhite on every other row.
const char* const kGold = "tl:FFFFEC18 tr:FFFFEC18 bl:FFFFEC18 br:FFFFEC18";
const char* const kWhite = "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF";

class CareerScreens : public ::testing::Test {
protected:
    // The rig must start before any screen is built; the reason for a failure is printed.
    // addProfile gives the store a player to fill.
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(rig.start(why)) << why;
        rig.addProfile();
    }
    // Looks up the text id in the app's text table, in the language currently set there.
    CEGUI::String text(int32_t id) const { return rig.app->m_textTable->getText(id); }
    // Builds a numbered window name from a zero-based index; for example, row("Career/LblTrack",
    // 0) gives "Career/LblTrack01".
    static std::string row(const char* name, int32_t i)
    {
        char path[48];
        std::snprintf(path, sizeof path, "%s%02d", name, i + 1);
        return path;
    }
    ProfileStore& store() { return *rig.app->m_profileStore; }

    MenuRig rig{"career-screens"};
};

TEST_F(CareerScreens, CareerListsTheClassRacesWithTheirKindsAndPlaces)
{
    CareerScreen career(rig.app.get());
    // Class 0 is at level 2, race 0 has place 0 and race 1 has place 2, so row 2 is the race that
    // comes next.
    store().setCcm(0);
    store().setLevel(0, 2);
    store().setRank(0, 0, 0, 0);
    store().setRank(0, 0, 1, 2);
    store().setKudos(0, 0);
    career.refresh();
    const auto& w = career.windows();
    const std::vector<std::string>& tracks = rig.app->m_config.careerTracks(0);
    const std::vector<int32_t>& games = rig.app->m_config.careerGames(0);
    // Eight tracks are required. Any rows from kRows beyond the track count must be hidden.
    ASSERT_EQ(tracks.size(), 8u);
    // Indexed by each race's kind from careerGames, giving the text id shown in the game column.
    const int32_t gameTexts[4] = {5015, 5040, 5030, 5020};
    for (int32_t i = 0; i < CareerScreen::kRows; ++i) {
        SCOPED_TRACE(i);
        CEGUI::Window* track = w.at(row("Career/LblTrack", i));
        CEGUI::Window* game = w.at(row("Career/LblGame", i));
        CEGUI::Window* rank = w.at(row("Career/LblRank", i));
        if (size_t(i) >= tracks.size()) {
            EXPECT_FALSE(track->isVisible());
            EXPECT_FALSE(game->isVisible());
            EXPECT_FALSE(rank->isVisible());
            continue;
        }
        EXPECT_TRUE(track->isVisible());
        // Each track row shows the menu text of the level that findLevel returns for that track
        // name.
        EXPECT_EQ(track->getText(), text(rig.app->findLevel(tracks[size_t(i)])->menutext));
        EXPECT_EQ(game->getText(), text(gameTexts[games[size_t(i)]]));
        // Won, third, and not raced yet.
        EXPECT_EQ(rank->getText(), text(i == 0 ? 7000 : i == 1 ? 7020 : 7070));
        for (CEGUI::Window* label : {track, game, rank})
            EXPECT_EQ(label->getProperty("TextColours"), i == 2 ? kGold : kWhite);
    }
    EXPECT_EQ(w.at("Career/LblHeader")->getText(), text(5000) + " - " + text(2000));
    EXPECT_EQ(w.at("Career/LblKudos")->getText(), "$0");
    EXPECT_EQ(w.at("Career/LblStart")->getText(), text(1070));
    EXPECT_EQ(w.at("Career/LblBack")->getText(), text(1080));
    EXPECT_EQ(career.shopButton()->getText(), text(2050));
    // Nothing to spend: no shop.
    EXPECT_TRUE(career.shopButton()->isDisabled());
    EXPECT_FALSE(career.startButton()->isDisabled());

    // Money of 250 enables the shop, and game over disables the start button. Switching to class 1
    // changes the header's class text.
    store().setKudos(0, 250);
    store().setCcm(1);
    store().setGameOver(1);
    career.refresh();
    EXPECT_FALSE(career.shopButton()->isDisabled());
    EXPECT_TRUE(career.startButton()->isDisabled());
    EXPECT_EQ(w.at("Career/LblKudos")->getText(), "$250");
    EXPECT_EQ(w.at("Career/LblHeader")->getText(), text(5000) + " - " + text(2010));
    // The new class has not been raced: every place is still open, the
    // first race is next.
    EXPECT_EQ(w.at("Career/LblRank01")->getText(), text(7070));
    EXPECT_EQ(w.at("Career/LblTrack01")->getProperty("TextColours"), kGold);
    EXPECT_EQ(w.at("Career/LblTrack03")->getProperty("TextColours"), kWhite);
}

// Straight after a race the race's own career screen shows the list while
// the class's level still names the race just run; back in the menu the
// level has moved on. Both mark the race that comes next.
// The player's money reads alike wherever it is shown, in every language:
// the career's list, the season table with its gain, the shop.
TEST_F(CareerScreens, MoneyReadsTheSameOnEveryScreen)
{
    CareerScreen career(rig.app.get());
    RankingScreen ranking(rig.app.get());
    ShopScreen shop(rig.app.get());
    // The player's money before the race is 100, so a gain appears only when the amount exceeds
    // it. For example, 150 shows "$150 (+$50)", while 0 shows no loss.
    int32_t points[7] = {}, kudos[7] = {};
    kudos[0] = 100;
    for (const auto& [amount, shown] : {std::pair{150, "$150"}, std::pair{0, "$0"}, std::pair{123456, "$123456"}}) {
        store().setKudos(0, amount);
        // Every language must give the same money text as the first.
        for (uint32_t language = 0; language < 5; ++language) {
            SCOPED_TRACE(std::to_string(amount) + " in language " + std::to_string(language));
            rig.app->m_textTable->language = language;
            career.refresh();
            ranking.fill(points, kudos);
            shop.refresh();
            EXPECT_EQ(career.windows().at("Career/LblKudos")->getText(), shown);
            EXPECT_EQ(shop.windows().at("Shop/LblKudos")->getText(), shown);
            std::string row;
            // The player's row is found by name, because the table's order depends on points.
            for (int32_t r = 0; r < 7; ++r) {
                const std::string text = ranking.windows().at(this->row("Ranking/LblName", r))->getText().c_str();
                if (text == store().getName(0))
                    row = ranking.windows().at(this->row("Ranking/LblKudos", r))->getText().c_str();
            }
            EXPECT_EQ(row, amount > 100 ? std::string(shown) + " (+" + scoring::formatMoney(amount - 100) + ")"
                                        : std::string(shown));
        }
    }
    // A negative amount puts its sign before the dollar sign.
    EXPECT_EQ(scoring::formatMoney(-5), "-$5");
}

TEST_F(CareerScreens, CareerMarksTheNextRaceWhicheverWayItIsReached)
{
    CareerScreen career(rig.app.get());
    struct Case {
        const char* way;
        int32_t level;
        int32_t runs; // races with a place, from the first
        int32_t marked;
    };
    // The marked row follows the number of races that have a place, not the level: levels 2 and 3
    // with three places both mark row 3. With all eight run, no row is marked.
    const Case cases[] = {
        {"new season", 0, 0, 0},
        {"after the race, from the race", 2, 3, 3},
        {"after the race, from the menu", 3, 3, 3},
        {"the season's last race run", 7, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        // resetClass clears the places left by the previous case before the new ones are set.
        store().resetClass(0);
        store().setLevel(0, c.level);
        for (int32_t race = 0; race < c.runs; ++race)
            store().setRank(0, 0, race, race % 7);
        career.refresh();
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(career.windows().at(row("Career/LblTrack", i))->getProperty("TextColours"),
                      i == c.marked ? kGold : kWhite)
                << i;
    }
}

TEST_F(CareerScreens, RankingOrdersByPointsThenTimeAndShowsTheGains)
{
    RankingScreen ranking(rig.app.get());
    const std::vector<KartInfo>& karts = rig.app->m_config.karts();
    struct Driver {
        int32_t points;
        float time; // one race's time; 0 for none
        int32_t kudos;
    };
    // Drivers 1 and 3 tie on points, 1 faster; 5 and 6 tie on both, so 6
    // stands first.
    const Driver drivers[7] = {{40, 100.0f, 300}, {60, 90.0f, 20}, {10, 0.0f, 5},  {60, 95.5f, 40},
                               {0, 0.0f, 0},      {30, 80.0f, 7},  {30, 80.0f, 9}};
    // Only drivers with a positive time get a time for race 0; the others keep none.
    for (int32_t p = 0; p < 7; ++p) {
        store().setName(p, "driver " + std::to_string(p));
        store().setKart(p, karts[size_t(p)].name);
        store().setSeasonPoints(p, 0, drivers[p].points);
        if (drivers[p].time > 0.0f)
            store().setTime(p, 0, 0, drivers[p].time);
        store().setKudos(p, drivers[p].kudos);
    }
    // No configured kart is named "nobody", so driver 4's portrait falls back to "Blanko".
    store().setKart(4, "nobody");
    // Ranked by points, the order is 60, 60, 40, 30, 30, 10, 0.
    const int32_t order[7] = {1, 3, 0, 6, 5, 2, 4};

    // Gains appear only where the current value is higher. Driver 0 gets "(+10)" points and
    // "(+$50)" money, driver 3 only "(+10)" points, and driver 6 gets "(+10)" and "(+$9)".
    const int32_t pointsBefore[7] = {30, 60, 10, 50, 0, 30, 20};
    const int32_t kudosBefore[7] = {250, 20, 5, 40, 0, 7, 0};
    for (bool gains : {false, true}) {
        SCOPED_TRACE(gains);
        if (gains)
            ranking.fill(pointsBefore, kudosBefore);
        else
            ranking.fill();
        const auto& w = ranking.windows();
        for (int32_t r = 0; r < 7; ++r) {
            SCOPED_TRACE(r);
            const int32_t p = order[r];
            EXPECT_EQ(w.at(row("Ranking/LblName", r))->getText(), "driver " + std::to_string(p));
            const std::string image = w.at(row("Ranking/ImgKart", r))->getProperty("Image").c_str();
            EXPECT_EQ(image, "PortraitsSmall/" + (p == 4 ? std::string("Blanko") : karts[size_t(p)].menuimage));
            CEGUI::String points = std::to_string(drivers[p].points) + " " + text(8500);
            CEGUI::String kudos = "$" + std::to_string(drivers[p].kudos);
            if (gains && drivers[p].points > pointsBefore[p])
                points += " (+" + std::to_string(drivers[p].points - pointsBefore[p]) + ")";
            if (gains && drivers[p].kudos > kudosBefore[p])
                kudos += " (+$" + std::to_string(drivers[p].kudos - kudosBefore[p]) + ")";
            EXPECT_EQ(w.at(row("Ranking/LblPoints", r))->getText(), points);
            EXPECT_EQ(w.at(row("Ranking/LblKudos", r))->getText(), kudos);
        }
        // Times read minutes:seconds:hundredths. Driver 1's 90 s shows as 01:30:00 and driver 3's
        // 95.5 s as 01:35:50. Driver 4, with no time, shows zeros.
        EXPECT_EQ(w.at("Ranking/LblTime01")->getText(), "01:30:00");
        EXPECT_EQ(w.at("Ranking/LblTime02")->getText(), "01:35:50");
        EXPECT_EQ(w.at("Ranking/LblTime07")->getText(), "00:00:00");
        EXPECT_EQ(w.at("Ranking/LblHeader")->getText(), text(5000) + " - " + text(2000));
        EXPECT_EQ(w.at("Ranking/LblContinue")->getText(), text(1070));
        EXPECT_FALSE(ranking.continueButton()->isDisabled());
    }
    // Once the game is over, the continue button is disabled.
    store().setGameOver(1);
    ranking.fill();
    EXPECT_TRUE(ranking.continueButton()->isDisabled());
}

// The season's table as it stands late in a season: two-digit points with
// the last race's gain and four-digit money with its gain, in every
// language and on the narrowest screens the game offers. Every text fits
// its column (a label cuts off what does not), and the columns lie side by
// side inside the table's panel.
TEST_F(CareerScreens, RankingTextsFitTheirColumns)
{
    RankingScreen ranking(rig.app.get());
    const std::vector<KartInfo>& karts = rig.app->m_config.karts();
    int32_t pointsBefore[7], kudosBefore[7];
    for (int32_t p = 0; p < 7; ++p) {
        store().setKart(p, karts[size_t(p) % karts.size()].name);
        // Points run from 99 down by 7 per driver, except driver 6 with 1; money runs from 9999
        // down by 1111. Each earlier value is 3 points and $150 lower, so every row but driver 6's
        // shows both gains.
        store().setSeasonPoints(p, 0, p == 6 ? 1 : 99 - 7 * p);
        store().setKudos(p, 9999 - 1111 * p);
        for (int32_t race = 0; race < 16; ++race)
            store().setTime(p, 0, race, 599.99f); // 159:59:84 in all
        pointsBefore[p] = 99 - 7 * p - 3;
        kudosBefore[p] = 9999 - 1111 * p - 150;
    }
    CEGUI::System& system = CEGUI::System::getSingleton();
    // The display size is saved here and restored after the loop, so later tests see the rig's own
    // size.
    const CEGUI::Sizef original = system.getRenderer()->getDisplaySize();
    const auto& w = ranking.windows();
    for (const CEGUI::Sizef size : {CEGUI::Sizef(1024, 768), CEGUI::Sizef(1280, 1024), CEGUI::Sizef(640, 480)}) {
        system.notifyDisplaySizeChanged(size);
        for (uint32_t language = 0; language < TextTable::kLanguageCount; ++language) {
            SCOPED_TRACE(testing::Message() << size.d_width << "x" << size.d_height << " language " << language);
            rig.app->m_textTable->language = language;
            for (int32_t p = 0; p < 7; ++p)
                store().setName(p, text(karts[size_t(p) % karts.size()].menutext).c_str());
            ranking.fill(pointsBefore, kudosBefore);
            const CEGUI::Rectf panel = ranking.root()->getChild("Table")->getUnclippedOuterRect().get();
            for (int32_t r = 0; r < 7; ++r) {
                // Each row's columns are checked left to right, starting from the kart image's
                // right edge. Every label must start at or after the previous one's right edge,
                // and the last must end inside the panel.
                float right = w.at(row("Ranking/ImgKart", r))->getUnclippedOuterRect().get().right();
                for (const char* column : {"Ranking/LblName", "Ranking/LblTime", "Ranking/LblPoints", "Ranking/LblKudos"}) {
                    const CEGUI::Window* label = w.at(row(column, r));
                    const CEGUI::Rectf area = label->getUnclippedOuterRect().get();
                    const float extent = label->getFont()->getTextExtent(label->getText());
                    EXPECT_LE(extent, area.getWidth()) << row(column, r) << ": " << label->getText() << " " << extent << "/" << area.getWidth();
                    EXPECT_GE(area.left(), right) << row(column, r);
                    right = area.right();
                }
                EXPECT_LE(right, panel.right()) << r;
            }
        }
    }
    system.notifyDisplaySizeChanged(original);
    rig.app->m_textTable->language = 1;
    // One point is one.
    store().setSeasonPoints(6, 0, 1);
    // Driver 6, with 1 point, ranks last. The loop still finds the row by name, and single shows
    // that it was found.
    ranking.fill();
    bool single = false;
    for (int32_t r = 0; r < 7; ++r)
        if (w.at(row("Ranking/LblName", r))->getText() == store().getName(6)) {
            EXPECT_EQ(w.at(row("Ranking/LblPoints", r))->getText(), "1 " + text(8501));
            single = true;
        }
    EXPECT_TRUE(single);
}

} // namespace
