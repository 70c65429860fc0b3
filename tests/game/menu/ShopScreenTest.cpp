// The shop over our data set and a profile the test writes: what is on
// offer at which price, the question and the refusal, a purchase written into
// the profile at once, and the stat bars with their percentages.
#include "MenuRig.h"

#include "game/app/TextTable.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/ShopScreen.h"

#include <CEGUI/Window.h>
#include <CEGUI/widgets/ProgressBar.h>
#include <CEGUI/widgets/PushButton.h>
#include <gtest/gtest.h>

namespace {

class Shop : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string why;
        ASSERT_TRUE(rig.start(why)) << why;
        rig.addProfile();
        shop = std::make_unique<ShopScreen>(rig.app.get());
    }
    void TearDown() override { shop.reset(); }

    CEGUI::Window* w(const std::string& path) const { return shop->windows().at(path); }
    void press(const std::string& path)
    {
        CEGUI::WindowEventArgs args(w(path));
        w(path)->fireEvent(CEGUI::PushButton::EventClicked, args, CEGUI::PushButton::EventNamespace);
    }
    CEGUI::String text(int32_t id) const { return rig.app->m_textTable->getText(id); }
    ProfileStore& store() { return *rig.app->m_profileStore; }
    const UpgradeTable& prices() const { return rig.app->m_config.upgrades(); }
    std::string image(const std::string& path, const char* property) const
    {
        return w(path)->getProperty(property).c_str();
    }
    float bar(const char* path) const { return static_cast<CEGUI::ProgressBar*>(w(path))->getProgress(); }

    MenuRig rig{"shop"};
    std::unique_ptr<ShopScreen> shop;
};

TEST_F(Shop, RefreshShowsThePaintAndLogoWornAndOffersThePartsNextLevels)
{
    store().setKudos(0, 777);
    store().setColor(0, 0, 2);
    store().setLogo(0, 0, 3);
    store().setEngine(0, 0, 1);
    store().setTires(0, 0, 5);
    shop->refresh();
    EXPECT_EQ(w("Shop/LblKudos")->getText(), "$777");
    // The kart wears green and the third logo offered (stored as 3).
    EXPECT_EQ(shop->colorSelection(), 2);
    EXPECT_EQ(shop->logoSelection(), 2);
    EXPECT_EQ(image("Shop/BtnColor", "IconNormal"), "Logos/ColorGreen_Normal");
    EXPECT_EQ(image("Shop/BtnColor", "IconHover"), "Logos/ColorGreen_Hover");
    EXPECT_EQ(image("Shop/BtnColor", "IconPushed"), "Logos/ColorGreen_Hover");
    EXPECT_EQ(image("Shop/BtnColor", "IconDisabled"), "Logos/ColorGreen_Normal");
    EXPECT_EQ(image("Shop/BtnLogo", "IconNormal"), "Logos/Logo06_Normal");
    EXPECT_EQ(w("Shop/BtnColor")->getText(), text(2092));
    EXPECT_EQ(w("Shop/BtnLogo")->getText(), text(2092));
    // Engine level 1 offers level 2; the tyres are sold out.
    EXPECT_EQ(image("Shop/BtnEngine", "IconNormal"), "Upgrades/Engine02_Normal");
    EXPECT_EQ(image("Shop/BtnEngine", "TransparencyLayer"), "Speed/FullTransparentBrush");
    EXPECT_EQ(w("Shop/BtnEngine")->getText(), "$" + std::to_string(prices().engine[2].price));
    EXPECT_FALSE(w("Shop/BtnEngine")->isDisabled());
    EXPECT_EQ(image("Shop/BtnTires", "IconNormal"), "Upgrades/Tires05_Normal");
    EXPECT_EQ(image("Shop/BtnTires", "TransparencyLayer"), "Upgrades/SoldOut");
    EXPECT_EQ(w("Shop/BtnTires")->getText(), "");
    EXPECT_TRUE(w("Shop/BtnTires")->isDisabled());
    EXPECT_EQ(image("Shop/BtnSpoiler", "IconNormal"), "Upgrades/Spoiler01_Normal");
    EXPECT_EQ(w("Shop/LblHeader")->getText(), text(2050));
    EXPECT_EQ(w("Shop/BtnBack")->getText(), text(1085));
    EXPECT_FALSE(w("Shop/Confirm")->isVisible());
    EXPECT_FALSE(w("Shop/Denied")->isVisible());
    // A kart without a logo is offered the first one.
    store().setLogo(0, 0, 0);
    shop->refresh();
    EXPECT_EQ(shop->logoSelection(), 0);
    EXPECT_EQ(w("Shop/BtnLogo")->getText(), "$" + std::to_string(prices().logo[0].price));
}

TEST_F(Shop, PaintAndLogoChoicesComeRoundToWhatTheKartWears)
{
    store().setColor(0, 0, 6);
    shop->refresh();
    EXPECT_EQ(shop->colorSelection(), 6);
    for (int32_t expected : {5, 4, 3, 2, 1, 0, 6}) {
        press("Shop/BtnColorDec");
        EXPECT_EQ(shop->colorSelection(), expected);
    }
    EXPECT_EQ(w("Shop/BtnColor")->getText(), text(2092));
    press("Shop/BtnColorInc");
    EXPECT_EQ(shop->colorSelection(), 0);
    press("Shop/BtnColorDec");
    press("Shop/BtnColorDec");
    EXPECT_EQ(shop->colorSelection(), 5);
    EXPECT_EQ(image("Shop/BtnColor", "IconNormal"), "Logos/ColorRed_Normal");
    EXPECT_EQ(w("Shop/BtnColor")->getText(), "$" + std::to_string(prices().color[5].price));
    // Logos wrap the same way; the tile's price follows the logo on offer.
    for (int i = 0; i < 5; ++i)
        press("Shop/BtnLogoDec");
    EXPECT_EQ(shop->logoSelection(), 2);
    EXPECT_EQ(image("Shop/BtnLogo", "IconNormal"), "Logos/Logo06_Normal");
    EXPECT_EQ(w("Shop/BtnLogo")->getText(), "$" + std::to_string(prices().logo[2].price));
}

// Paints and logos once bought stay the player's: the tile shows what the
// kart wears after every purchase, going back to an owned one costs nothing
// and asks nothing, and every question asks the price its tile shows.
TEST_F(Shop, SwitchingBackToABoughtPaintOrLogoPaysNothingTwice)
{
    const int32_t yellow = prices().color[1].price, green = prices().color[2].price;
    const int32_t logo1 = prices().logo[0].price, logo2 = prices().logo[1].price;
    ASSERT_GT(yellow, 0);
    ASSERT_GT(logo1, 0);
    const int32_t start = yellow + logo1 + logo2 + 1;
    store().setKudos(0, start);
    shop->refresh();
    const std::string worn = text(2092).c_str(), owned = text(2094).c_str();
    auto dollars = [](int32_t price) { return "$" + std::to_string(price); };
    struct Step {
        const char* press; // an arrow, or a tile clicked
        const char* tile;  // the tile checked afterwards
        std::string says;  // what it says then
        bool asks;         // whether the click asked first (and Yes was pressed)
        int32_t spent;     // all kudos spent so far
        int32_t color, logo; // what the kart wears then
    };
    const Step steps[] = {
        {nullptr, "Shop/BtnColor", worn, false, 0, 0, 0},               // the stock blue
        {"Shop/BtnColor", "Shop/BtnColor", worn, false, 0, 0, 0},       // worn: nothing happens
        {"Shop/BtnColorInc", "Shop/BtnColor", dollars(yellow), false, 0, 0, 0},
        {"Shop/BtnColor", "Shop/BtnColor", worn, true, yellow, 1, 0},   // yellow bought and shown
        {"Shop/BtnColorInc", "Shop/BtnColor", dollars(green), false, yellow, 1, 0},
        {"Shop/BtnColorDec", "Shop/BtnColor", worn, false, yellow, 1, 0},
        {"Shop/BtnColorDec", "Shop/BtnColor", owned, false, yellow, 1, 0}, // the blue it wore
        {"Shop/BtnColor", "Shop/BtnColor", worn, false, yellow, 0, 0},  // blue again, for nothing
        {"Shop/BtnColorInc", "Shop/BtnColor", owned, false, yellow, 0, 0},
        {"Shop/BtnColor", "Shop/BtnColor", worn, false, yellow, 1, 0},  // yellow again, for nothing
        // A logo chosen as s is worn as s + 1.
        {nullptr, "Shop/BtnLogo", dollars(logo1), false, yellow, 1, 0},
        {"Shop/BtnLogo", "Shop/BtnLogo", worn, true, yellow + logo1, 1, 1},
        {"Shop/BtnLogoInc", "Shop/BtnLogo", dollars(logo2), false, yellow + logo1, 1, 1},
        {"Shop/BtnLogo", "Shop/BtnLogo", worn, true, yellow + logo1 + logo2, 1, 2},
        {"Shop/BtnLogoDec", "Shop/BtnLogo", owned, false, yellow + logo1 + logo2, 1, 2},
        {"Shop/BtnLogo", "Shop/BtnLogo", worn, false, yellow + logo1 + logo2, 1, 1},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        if (step.press) {
            const std::string shown = w(step.press)->getText().c_str();
            press(step.press);
            EXPECT_EQ(w("Shop/Confirm")->isVisible(), step.asks);
            if (w("Shop/Confirm")->isVisible()) {
                // The question asks what the tile shows, and Yes pays that.
                const std::string question = w("Shop/Confirm/LblMessage")->getText().c_str();
                EXPECT_NE(question.find(shown), std::string::npos) << shown << " / " << question;
                press("Shop/Confirm/BtnYes");
            }
        }
        EXPECT_EQ(w(step.tile)->getText(), step.says);
        EXPECT_EQ(store().getKudos(0), start - step.spent);
        EXPECT_EQ(w("Shop/LblKudos")->getText(), "$" + std::to_string(start - step.spent));
        EXPECT_EQ(store().getColor(0, 0), step.color);
        EXPECT_EQ(store().getLogo(0, 0), step.logo);
    }
    // What was bought is kept in the file.
    ASSERT_TRUE(store().save());
    ProfileStore read(store().path());
    ASSERT_TRUE(read.load());
    for (int32_t color = 0; color < 7; ++color)
        EXPECT_EQ(read.ownsColor(0, 2, color), color <= 1) << color;
    for (int32_t logo = 1; logo <= 7; ++logo)
        EXPECT_EQ(read.ownsLogo(0, 2, logo), logo == 1 || logo == 2) << logo;
}

TEST_F(Shop, BuyingAsksFirstAndWritesTheProfileAtOnce)
{
    struct Case {
        const char* button;
        int32_t name;        // the category's name in the question
        int32_t description; // the level text appended, 0 for none
    };
    store().setEngine(0, 0, 4);
    store().setSpoiler(0, 0, 2);
    const int32_t enginePrice = prices().engine[5].price;
    const int32_t spoilerPrice = prices().spoiler[3].price;
    const int32_t colourPrice = prices().color[1].price;
    const int32_t logoPrice = prices().logo[0].price;
    const int32_t kudos = enginePrice + spoilerPrice + colourPrice + logoPrice;
    store().setKudos(0, kudos);
    shop->refresh();
    const Case cases[] = {
        {"Shop/BtnEngine", 2075, 9004},
        {"Shop/BtnSpoiler", 2080, 9007},
        {"Shop/BtnColor", 2065, 0},
        {"Shop/BtnLogo", 2070, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The paint tile shows the blue worn; yellow is the paint for sale.
        if (std::string(c.button) == "Shop/BtnColor")
            press("Shop/BtnColorInc");
        const std::string price = w(c.button)->getText().c_str();
        press(c.button);
        ASSERT_TRUE(w("Shop/Confirm")->isVisible());
        EXPECT_TRUE(w("Shop/Confirm")->getModalState());
        CEGUI::String question = text(2055);
        question.replace(question.find("[UPGRADE]"), 9, text(c.name));
        question.replace(question.find("[KUDOS]"), 7, price.substr(1));
        if (c.description)
            question += "\n\n" + text(c.description);
        EXPECT_EQ(w("Shop/Confirm/LblMessage")->getText(), question);
        // No leaves everything as it was; yes buys.
        press("Shop/Confirm/BtnNo");
        EXPECT_FALSE(w("Shop/Confirm")->isVisible());
        EXPECT_FALSE(w("Shop/Confirm")->getModalState());
        press(c.button);
        press("Shop/Confirm/BtnYes");
        EXPECT_FALSE(w("Shop/Confirm")->isVisible());
    }
    // Every class carries the purchases; the kudos are spent to the last.
    for (int32_t ccm = 0; ccm < 3; ++ccm) {
        EXPECT_EQ(store().getEngine(0, ccm), 5);
        EXPECT_EQ(store().getSpoiler(0, ccm), 3);
        EXPECT_EQ(store().getColor(0, ccm), 1);
        EXPECT_EQ(store().getLogo(0, ccm), 1); // the first logo, chosen as 0
    }
    EXPECT_EQ(store().getKudos(0), 0);
    EXPECT_EQ(w("Shop/LblKudos")->getText(), "$0");
    EXPECT_TRUE(w("Shop/BtnEngine")->isDisabled());
    EXPECT_EQ(image("Shop/BtnEngine", "TransparencyLayer"), "Upgrades/SoldOut");
    // The tiles show what was bought.
    EXPECT_EQ(shop->colorSelection(), 1);
    EXPECT_EQ(shop->logoSelection(), 0);
    EXPECT_EQ(w("Shop/BtnColor")->getText(), text(2092));
}

TEST_F(Shop, TooFewKudosAreRefusedAndChangeNothing)
{
    store().setTires(0, 0, 1);
    const int32_t price = prices().tires[2].price;
    store().setKudos(0, price - 1);
    shop->refresh();
    press("Shop/BtnTires");
    EXPECT_FALSE(w("Shop/Confirm")->isVisible());
    ASSERT_TRUE(w("Shop/Denied")->isVisible());
    EXPECT_TRUE(w("Shop/Denied")->getModalState());
    EXPECT_EQ(w("Shop/Denied/LblMessage")->getText(), text(2060) + "\n\n" + text(9016));
    press("Shop/Denied/BtnOk");
    EXPECT_FALSE(w("Shop/Denied")->isVisible());
    EXPECT_FALSE(w("Shop/Denied")->getModalState());
    EXPECT_EQ(store().getTires(0, 0), 1);
    EXPECT_EQ(store().getKudos(0), price - 1);
    // A paint refused says so without a level's text.
    store().setKudos(0, 0);
    shop->refresh();
    press("Shop/BtnColorInc");
    press("Shop/BtnColor");
    EXPECT_EQ(w("Shop/Denied/LblMessage")->getText(), text(2060));
}

TEST_F(Shop, StatBarsAddTheCarriedUpgradesToTheKartsOwnRatios)
{
    float base[GameConfig::StatCount] = {};
    ASSERT_TRUE(rig.app->kartStatRatios("vela", base));
    shop->refresh();
    for (const char* text : {"Shop/PrgSpeed", "Shop/PrgAccel", "Shop/PrgGrip"})
        EXPECT_EQ(w(text)->getText(), "") << text;
    EXPECT_FLOAT_EQ(bar("Shop/PrgSpeed"), base[GameConfig::StatSpeed]);
    EXPECT_FLOAT_EQ(bar("Shop/PrgAccel"), base[GameConfig::StatAcceleration]);
    EXPECT_FLOAT_EQ(bar("Shop/PrgGrip"), base[GameConfig::StatDrift]);
    EXPECT_FLOAT_EQ(bar("Shop/PrgBrakes"), base[GameConfig::StatBrake]);
    EXPECT_FLOAT_EQ(bar("Shop/PrgTurboTime"), base[GameConfig::StatTurbo]);
    EXPECT_FLOAT_EQ(bar("Shop/PrgStrength"), base[GameConfig::StatMass]);

    store().setEngine(0, 0, 2);
    store().setSpoiler(0, 0, 1);
    store().setSideskirts(0, 0, 0);
    store().setTires(0, 0, 3);
    shop->refresh();
    EXPECT_EQ(w("Shop/PrgSpeed")->getText(), "+4%");
    EXPECT_EQ(w("Shop/PrgAccel")->getText(), "+4%");
    EXPECT_EQ(w("Shop/PrgGrip")->getText(), "+6%");
    // Of the ten parts that speed a kart up (engine and side skirts) it
    // carries two; of the ten that accelerate it (engine and tyres) five; of
    // the ten that help its grip (spoiler and tyres) four.
    auto share = [](float ratio, float part) { return ratio + (1.0f - ratio) * part; };
    EXPECT_FLOAT_EQ(bar("Shop/PrgSpeed"), share(base[GameConfig::StatSpeed], 0.2f));
    EXPECT_FLOAT_EQ(bar("Shop/PrgAccel"), share(base[GameConfig::StatAcceleration], 0.5f));
    EXPECT_FLOAT_EQ(bar("Shop/PrgGrip"), share(base[GameConfig::StatDrift], 0.4f));
    EXPECT_FLOAT_EQ(bar("Shop/PrgBrakes"), base[GameConfig::StatBrake]);

    // Everything at level 5 fills the three bars.
    store().setEngine(0, 0, 5);
    store().setSpoiler(0, 0, 5);
    store().setSideskirts(0, 0, 5);
    store().setTires(0, 0, 5);
    shop->refresh();
    EXPECT_FLOAT_EQ(bar("Shop/PrgSpeed"), 1.0f);
    EXPECT_FLOAT_EQ(bar("Shop/PrgAccel"), 1.0f);
    EXPECT_FLOAT_EQ(bar("Shop/PrgGrip"), 1.0f);
    EXPECT_EQ(w("Shop/PrgSpeed")->getText(), "+20%");
}

} // namespace
