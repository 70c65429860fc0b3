/*
 * Runs the kart shop screen. The constructor loads the layout and wires each buying, paging and
 * dialog button to a member handler. refresh copies the profile's class, kudos, worn paint and
 * logo and part levels into fields, then redraws the tiles, the part buttons, the preview kart and
 * the stat bars from those fields. offer() and choice() read only these cached fields, so they are
 * as current as the last refresh. A purchase runs buy, then the confirm dialog, then onConfirmYes,
 * then wear, which writes the profile and refreshes; an owned paint or logo skips the question.
 * m_category carries the category from buy to the confirm handler.
 */
#include "game/menu/ShopScreen.h"

#include "game/app/Application.h"
#include "game/app/TextTable.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/ScreenManifest.h"
#include "game/race/RaceScoring.h"

#include <CEGUI/ImageManager.h>
#include <CEGUI/PropertyHelper.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/ProgressBar.h>
#include <CEGUI/widgets/PushButton.h>

#include <algorithm>
#include <cstdio>

ShopScreen::ShopScreen(Application* application)
    : m_application(application), m_textTable(application->m_textTable), m_profileStore(application->m_profileStore)
{
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    // setIcons later picks pictures named "Logos/..." and "Upgrades/..." from these two sets; the
    // destructor frees them by collection name.
    images.loadImageset("Logos.imageset");
    images.loadImageset("Upgrades.imageset");
    LoadedScreen screen = loadScreenLayout(screenManifest("Shop.layout"));
    m_root = screen.root;
    m_windows = std::move(screen.windows);
    application->m_rootWindow->addChild(m_root);
    // at() throws std::out_of_range if the layout has no window at that path, so every path used
    // in this file must exist in Shop.layout.
    m_btnBack = m_windows.at("Shop/BtnBack");
    m_confirm = m_windows.at("Shop/Confirm");
    m_denied = m_windows.at("Shop/Denied");
    using Handler = bool (ShopScreen::*)(const CEGUI::EventArgs&);
    const std::pair<const char*, Handler> buttons[] = {
        {"Shop/BtnColor", &ShopScreen::onBuyColor},         {"Shop/BtnColorInc", &ShopScreen::onColorInc},
        {"Shop/BtnColorDec", &ShopScreen::onColorDec},      {"Shop/BtnLogo", &ShopScreen::onBuyLogo},
        {"Shop/BtnLogoInc", &ShopScreen::onLogoInc},        {"Shop/BtnLogoDec", &ShopScreen::onLogoDec},
        {"Shop/BtnEngine", &ShopScreen::onBuyEngine},       {"Shop/BtnSpoiler", &ShopScreen::onBuySpoiler},
        {"Shop/BtnTires", &ShopScreen::onBuyTires},         {"Shop/BtnSideskirts", &ShopScreen::onBuySideskirts},
        {"Shop/Confirm/BtnYes", &ShopScreen::onConfirmYes}, {"Shop/Confirm/BtnNo", &ShopScreen::onConfirmNo},
        {"Shop/Denied/BtnOk", &ShopScreen::onDeniedOk},
    };
    // Back is not in this table, so this loop never subscribes it.
    for (const auto& [path, handler] : buttons)
        m_windows.at(path)->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(handler, this));
}

ShopScreen::~ShopScreen()
{
    // Destroying the root also removes its child windows, including both dialogs.
    CEGUI::WindowManager::getSingleton().destroyWindow(m_root);
    CEGUI::ImageManager& images = CEGUI::ImageManager::getSingleton();
    images.destroyImageCollection("Logos");
    images.destroyImageCollection("Upgrades");
}

namespace {

CEGUI::String dollars(int32_t value)
{
    return scoring::formatMoney(value).c_str();
}

// The four buttons' picture properties from one picture: pressed looks as
// under the mouse, disabled as at rest.
void setIcons(CEGUI::Window* button, const std::string& picture)
{
    // For example, "Logos/ColorBlue" gives "Logos/ColorBlue_Normal" and "Logos/ColorBlue_Hover".
    const std::string normal = picture + "_Normal", hover = picture + "_Hover";
    button->setProperty("IconNormal", normal);
    button->setProperty("IconHover", hover);
    button->setProperty("IconPushed", hover);
    button->setProperty("IconDisabled", normal);
}

// Indexed by the paint number the profile stores, 0 to 6.
const char* const kPaints[7] = {"Blue", "Yellow", "Green", "Orange", "Pink", "Red", "Black"};
// The logo pictures in the order the shop offers them.
const char* const kLogos[7] = {"Logo01", "Logo04", "Logo06", "Logo02", "Logo05", "Logo07", "Logo03"};

struct UpgradeKind {
    const char* button;
    const char* picture;
    int32_t name;        // text of the category's name
    // Adding the current level gives the description of the next level. With engine at level 0 the
    // text is 9000; at level 2 it is 9002.
    int32_t description; // text of level 1's description
};
// Engine, spoiler, tyres and side skirts, by category - 2.
const UpgradeKind kUpgrades[4] = {
    {"Shop/BtnEngine", "Engine", 2075, 9000},
    {"Shop/BtnSpoiler", "Spoiler", 2080, 9005},
    {"Shop/BtnTires", "Tires", 2085, 9015},
    {"Shop/BtnSideskirts", "Sideskirts", 2090, 9010},
};

// What a paint or logo tile says in place of a price.
constexpr int32_t kTextWorn = 2092;
constexpr int32_t kTextOwned = 2094;

int32_t wrap7(int32_t value)
{
    // C++ % keeps the sign of its left operand, so the extra +7 is needed: -1 gives (-1 + 7) % 7 =
    // 6, and 7 gives 0.
    return (value % 7 + 7) % 7;
}

} // namespace

void ShopScreen::refresh()
{
    const ProfileStore* store = m_profileStore;
    // Without a profile store, every cached value falls back to zero.
    m_class = store ? store->getCcm() : 0;
    m_kudos = store ? store->getKudos(0) : 0;
    // The tiles start on what the kart wears; a kart without a logo is
    // offered the first one.
    const int32_t colour = store ? store->getColor(0, m_class) : 0;
    const int32_t logo = store ? store->getLogo(0, m_class) : 0;
    m_colorSelection = colour >= 0 && colour <= 6 ? colour : 0;
    // The store keeps logos as 1 to 7, and the tiles use 0 to 6. A stored logo 3 gives selection
    // 2. Logo 0 or any other out-of-range value gives selection 0.
    m_logoSelection = logo >= 1 && logo <= 7 ? logo - 1 : 0;
    m_engine = store ? store->getEngine(0, m_class) : 0;
    m_spoiler = store ? store->getSpoiler(0, m_class) : 0;
    m_tires = store ? store->getTires(0, m_class) : 0;
    m_sideskirts = store ? store->getSideskirts(0, m_class) : 0;

    // -1 is outside the category range, so a confirm that arrives after a refresh charges nothing.
    m_category = -1;
    m_confirm->hide();
    m_denied->hide();
    m_windows.at("Shop/LblKudos")->setText(dollars(m_kudos));
    // showOffer disables a tile when there is no price entry; these loops turn the paint and logo
    // buttons back on before it runs again.
    for (const char* button : {"Shop/BtnColor", "Shop/BtnColorInc", "Shop/BtnColorDec"})
        m_windows.at(button)->setEnabled(true);
    for (const char* button : {"Shop/BtnLogo", "Shop/BtnLogoInc", "Shop/BtnLogoDec"})
        m_windows.at(button)->setEnabled(true);
    // These run after the fields above are set, because choice() and offer() read them.
    showColor();
    showLogo();
    for (int32_t category = CategoryEngine; category <= CategorySideskirts; ++category)
        showUpgrade(category);
    applyLook();
    updateStatBars();

    // Text table ids for the fixed labels, which are re-read on every refresh.
    const std::pair<const char*, int32_t> texts[] = {
        {"Shop/BtnBack", 1085},       {"Shop/LblHeader", 2050},      {"Shop/Confirm/BtnYes", 1010},
        {"Shop/Confirm/BtnNo", 1020}, {"Shop/Denied/BtnOk", 1000},   {"Shop/LblAccel", 30030},
        {"Shop/LblSpeed", 30040},     {"Shop/LblBrakes", 30050},     {"Shop/LblGrip", 30070},
        {"Shop/LblTurboTime", 30080}, {"Shop/LblStrength", 30090},
    };
    for (const auto& [path, id] : texts)
        m_windows.at(path)->setText(m_textTable->getText(id));
}

// The paint or logo chosen, and what a click on it does: nothing for the one
// the kart wears, put on again for one the player owns, else the price its
// question will ask. The tile follows every choice, so the two never
// disagree.
void ShopScreen::showOffer(int32_t category, const std::string& picture)
{
    // Any category other than paint goes to the logo tile.
    CEGUI::Window* button = m_windows.at(category == CategoryColor ? "Shop/BtnColor" : "Shop/BtnLogo");
    setIcons(button, picture);
    const UpgradeInfo* info = offer(category);
    // Without a price entry, choice() is skipped. The tile then shows no text and is disabled.
    switch (info ? choice(category) : Choice::ForSale) {
    case Choice::Worn: button->setText(m_textTable->getText(kTextWorn)); break;
    case Choice::Owned: button->setText(m_textTable->getText(kTextOwned)); break;
    case Choice::ForSale: button->setText(info ? dollars(info->price) : CEGUI::String()); break;
    }
    button->setEnabled(info != nullptr);
}

ShopScreen::Choice ShopScreen::choice(int32_t category) const
{
    // Parts, and the case with no store, always count as for sale.
    if (!m_profileStore || (category != CategoryColor && category != CategoryLogo))
        return Choice::ForSale;
    const ProfileStore& store = *m_profileStore;
    if (category == CategoryColor) {
        if (store.getColor(0, m_class) == m_colorSelection)
            return Choice::Worn;
        return store.ownsColor(0, m_class, m_colorSelection) ? Choice::Owned : Choice::ForSale;
    }
    // The +1 matches the store's 1-to-7 logo numbering.
    if (store.getLogo(0, m_class) == m_logoSelection + 1)
        return Choice::Worn;
    return store.ownsLogo(0, m_class, m_logoSelection + 1) ? Choice::Owned : Choice::ForSale;
}

void ShopScreen::showColor()
{
    showOffer(CategoryColor, std::string("Logos/Color") + kPaints[wrap7(m_colorSelection)]);
}

void ShopScreen::showLogo()
{
    showOffer(CategoryLogo, std::string("Logos/") + kLogos[wrap7(m_logoSelection)]);
}

// The next level's picture and price; a part at level 5 is sold out.
void ShopScreen::showUpgrade(int32_t category)
{
    // Only valid for the four part categories: kUpgrades is indexed by category minus
    // CategoryEngine.
    const UpgradeKind& kind = kUpgrades[category - CategoryEngine];
    CEGUI::Window* button = m_windows.at(kind.button);
    const int32_t current = *level(category);
    const bool soldOut = current >= 5;
    char picture[32];
    // The picture shows the next level. Level 0 gives "Upgrades/Engine01" and level 3 gives
    // "Engine04". Level 5 or above shows "05" under the sold-out layer. A negative level is
    // clamped to 0.
    std::snprintf(picture, sizeof picture, "Upgrades/%s%02d", kind.picture, soldOut ? 5 : std::max(current, 0) + 1);
    setIcons(button, picture);
    button->setProperty("TransparencyLayer", soldOut ? "Upgrades/SoldOut" : "Speed/FullTransparentBrush");
    // A sold-out part never looks up a price, so its button is disabled with no text.
    const UpgradeInfo* info = soldOut ? nullptr : offer(category);
    button->setText(info ? dollars(info->price) : CEGUI::String());
    button->setEnabled(info != nullptr);
}

const UpgradeInfo* ShopScreen::offer(int32_t category) const
{
    const UpgradeTable& table = m_application->m_config.upgrades();
    switch (category) {
    // Paint and logo entries are indexed by the tile's selection. Parts use level + 1, so level 0
    // offers entry 1 and entry 0 is never sold.
    case CategoryColor: return UpgradeTable::at(table.color, m_colorSelection);
    case CategoryLogo: return UpgradeTable::at(table.logo, m_logoSelection);
    case CategoryEngine: return UpgradeTable::at(table.engine, m_engine + 1);
    case CategorySpoiler: return UpgradeTable::at(table.spoiler, m_spoiler + 1);
    case CategoryTires: return UpgradeTable::at(table.tires, m_tires + 1);
    case CategorySideskirts: return UpgradeTable::at(table.sideskirts, m_sideskirts + 1);
    default: return nullptr;
    }
}

int32_t* ShopScreen::level(int32_t category)
{
    switch (category) {
    case CategoryEngine: return &m_engine;
    case CategorySpoiler: return &m_spoiler;
    case CategoryTires: return &m_tires;
    // Every category other than the first three returns the side skirts. Callers pass only part
    // categories.
    default: return &m_sideskirts;
    }
}

void ShopScreen::applyLook()
{
    if (!m_profileStore)
        return;
    const ProfileStore& store = *m_profileStore;
    // The preview uses the store's worn values, not the browsed tiles, so paging a paint does not
    // repaint the kart.
    m_application->applyKartLook(store.getKart(0), store.getSpoiler(0, m_class), store.getTires(0, m_class),
                                 store.getSideskirts(0, m_class), store.getLogo(0, m_class),
                                 store.getColor(0, m_class), store.getEngine(0, m_class), 0);
}

// The kart's six ratios, with the share of every upgrade's effect that the
// parts it carries give it: level L carries entries 1 to L of a list.
void ShopScreen::updateStatBars()
{
    // Without a store, all six ratios stay 0.
    float base[GameConfig::StatCount] = {};
    if (m_profileStore)
        m_application->kartStatRatios(m_profileStore->getKart(0), base);
    const UpgradeTable& table = m_application->m_config.upgrades();
    // The order here does not matter, because the loop only sums counts per factor.
    const std::pair<const std::vector<UpgradeInfo>*, int32_t> lists[4] = {
        {&table.engine, m_engine}, {&table.spoiler, m_spoiler}, {&table.sideskirts, m_sideskirts},
        {&table.tires, m_tires}};
    int32_t all[3] = {}, carried[3] = {}; // speed, drift, acceleration
    for (const auto& [list, carriedLevel] : lists)
        for (size_t i = 0; i < list->size(); ++i) {
            const UpgradeInfo& u = (*list)[i];
            // An entry counts toward a factor when its multiplier differs from 1.0.
            const int32_t changes[3] = {u.speed != 1.0f, u.drift != 1.0f, u.acceleration != 1.0f};
            for (int k = 0; k < 3; ++k) {
                all[k] += changes[k];
                // Entry 0 is never carried; entries 1 to the current level are. If entries 1 to 5
                // change speed and the level is 2, that list adds 2 carried out of 5 to speed.
                if (i >= 1 && int32_t(i) <= carriedLevel)
                    carried[k] += changes[k];
            }
        }
    // A factor no upgrade changes leaves its bar at the kart's own ratio.
    auto bar = [&](float ratio, int k) {
        // Each bar moves the share carried/all of the way from the kart's ratio to 1. A ratio of
        // 0.6 with 2 of 10 carried gives 0.6 + 0.4 × 0.2 = 0.68.
        return all[k] > 0 ? ratio + (1.0f - ratio) * float(carried[k]) / float(all[k]) : ratio;
    };
    auto percent = [](int32_t value) {
        // A value of 4 shows "+4%"; zero or less shows no text.
        return value >= 1 ? "+" + CEGUI::PropertyHelper<int32_t>::toString(value) + "%" : CEGUI::String();
    };
    struct Bar {
        const char* window;
        float value;
        CEGUI::String text;
    };
    // Engine 2, spoiler 1 and side skirts 0 give acceleration "+4%" and speed "+4%". Brakes, turbo
    // time and strength keep the kart's own ratio and show no text.
    const Bar bars[6] = {
        {"Shop/PrgAccel", bar(base[GameConfig::StatAcceleration], 2), percent(2 * m_engine)},
        {"Shop/PrgSpeed", bar(base[GameConfig::StatSpeed], 0), percent(m_engine + 2 * m_spoiler + m_sideskirts)},
        {"Shop/PrgGrip", bar(base[GameConfig::StatDrift], 1), percent(m_sideskirts + 2 * m_tires)},
        {"Shop/PrgBrakes", base[GameConfig::StatBrake], {}},
        {"Shop/PrgTurboTime", base[GameConfig::StatTurbo], {}},
        {"Shop/PrgStrength", base[GameConfig::StatMass], {}},
    };
    for (const Bar& b : bars) {
        // The layout must make these six windows ProgressBars for this static_cast to hold.
        auto* progress = static_cast<CEGUI::ProgressBar*>(m_windows.at(b.window));
        progress->setProgress(b.value);
        progress->setText(b.text);
    }
}

CEGUI::String ShopScreen::description(int32_t category)
{
    if (category < CategoryEngine || category > CategorySideskirts)
        return CEGUI::String();
    // With spoiler at level 1, this reads text 9006.
    return m_textTable->getText(kUpgrades[category - CategoryEngine].description + *level(category));
}

void ShopScreen::openDialog(CEGUI::Window* dialog, const CEGUI::String& message)
{
    // Any dialog other than the confirm dialog writes into the Denied dialog's label.
    if (dialog == m_confirm)
        m_windows.at("Shop/Confirm/LblMessage")->setText(message);
    else
        m_windows.at("Shop/Denied/LblMessage")->setText(message);
    dialog->show();
    // In CEGUI, a modal window takes the input, so the shop's other buttons ignore clicks until
    // closeDialog.
    dialog->setModalState(true);
    dialog->activate();
}

void ShopScreen::closeDialog(CEGUI::Window* dialog)
{
    dialog->hide();
    dialog->setModalState(false);
    // Focus goes back to the shop's root window.
    m_root->activate();
}

// The first step of a purchase: the question, or the refusal when the
// kudos do not reach the price.
void ShopScreen::buy(int32_t category)
{
    // This is set before the early returns, so m_category always names the last tile clicked.
    m_category = category;
    const UpgradeInfo* info = offer(category);
    if (!info)
        return;
    // Nothing to pay: the paint or logo worn stays, an owned one goes on.
    switch (choice(category)) {
    case Choice::Worn: return;
    // An owned paint or logo goes on without asking and costs nothing.
    case Choice::Owned: wear(category); return;
    case Choice::ForSale: break;
    }
    const CEGUI::String details = category >= CategoryEngine ? "\n\n" + description(category) : CEGUI::String();
    const int32_t cost = info->price;
    // Kudos equal to the price are enough: with 500 kudos, a price of 500 reaches the question.
    if (m_kudos < cost) {
        openDialog(m_denied, m_textTable->getText(2060) + details);
        return;
    }
    CEGUI::String message = m_textTable->getText(2055);
    const size_t upgrade = message.find("[UPGRADE]");
    if (upgrade != CEGUI::String::npos) {
        static const int32_t kNames[2] = {2065, 2070};
        // Paint maps to 2065 and logo to 2070, by category 0 or 1.
        const int32_t name = category < CategoryEngine ? kNames[category] : kUpgrades[category - CategoryEngine].name;
        // 9 and 7 are the lengths of "[UPGRADE]" and "[KUDOS]". "[KUDOS]" is only replaced when
        // "[UPGRADE]" was found.
        message.replace(upgrade, 9, m_textTable->getText(name));
        const size_t kudos = message.find("[KUDOS]");
        if (kudos != CEGUI::String::npos)
            message.replace(kudos, 7, CEGUI::PropertyHelper<int32_t>::toString(cost));
        message += details;
        openDialog(m_confirm, message);
    } else {
        // A question without the placeholder keeps what the label says.
        openDialog(m_confirm, m_windows.at("Shop/Confirm/LblMessage")->getText());
    }
}

bool ShopScreen::onBuyColor(const CEGUI::EventArgs&)
{
    buy(CategoryColor);
    return true;
}

bool ShopScreen::onBuyLogo(const CEGUI::EventArgs&)
{
    buy(CategoryLogo);
    return true;
}

bool ShopScreen::onBuyEngine(const CEGUI::EventArgs&)
{
    buy(CategoryEngine);
    return true;
}

bool ShopScreen::onBuySpoiler(const CEGUI::EventArgs&)
{
    buy(CategorySpoiler);
    return true;
}

bool ShopScreen::onBuyTires(const CEGUI::EventArgs&)
{
    buy(CategoryTires);
    return true;
}

bool ShopScreen::onBuySideskirts(const CEGUI::EventArgs&)
{
    buy(CategorySideskirts);
    return true;
}

// Every paint comes round in turn, the one worn too, so that the tile can
// always go back to what the kart wears.
bool ShopScreen::onColorInc(const CEGUI::EventArgs&)
{
    // Stepping past the last paint wraps round: selection 6 goes to 0, and 0 minus 1 goes to 6.
    m_colorSelection = wrap7(m_colorSelection + 1);
    showColor();
    return true;
}

bool ShopScreen::onColorDec(const CEGUI::EventArgs&)
{
    m_colorSelection = wrap7(m_colorSelection - 1);
    showColor();
    return true;
}

bool ShopScreen::onLogoInc(const CEGUI::EventArgs&)
{
    m_logoSelection = wrap7(m_logoSelection + 1);
    showLogo();
    return true;
}

bool ShopScreen::onLogoDec(const CEGUI::EventArgs&)
{
    m_logoSelection = wrap7(m_logoSelection - 1);
    showLogo();
    return true;
}

// The purchase, written into the profile at once (the owner saves it).
bool ShopScreen::onConfirmYes(const CEGUI::EventArgs&)
{
    // After a refresh m_category is -1, so Yes only closes the dialog and redraws the screen.
    const UpgradeInfo* info = m_category >= CategoryColor && m_category <= CategorySideskirts ? offer(m_category)
                                                                                            : nullptr;
    // choice() is checked again, so a paint or logo already owned or worn is not charged twice.
    if (info && m_profileStore && choice(m_category) == Choice::ForSale) {
        // The new total is clamped at zero.
        m_kudos = std::max(0, m_kudos - info->price);
        m_profileStore->setKudos(0, m_kudos);
        // wear writes the profile and refreshes; the refresh below runs again once the dialog is
        // closed.
        wear(m_category);
    }
    closeDialog(m_confirm);
    refresh();
    return true;
}

// What the category offers goes on the kart, in every class (the owner saves
// the profile); the preview and the tiles show it at once.
void ShopScreen::wear(int32_t category)
{
    if (!m_profileStore)
        return;
    ProfileStore& store = *m_profileStore;
    switch (category) {
    // Each part is set to the cached level + 1, so one purchase raises it by exactly one level.
    case CategoryColor: store.setColor(0, m_class, m_colorSelection); break;
    case CategoryLogo: store.setLogo(0, m_class, m_logoSelection + 1); break;
    case CategoryEngine: store.setEngine(0, m_class, m_engine + 1); break;
    case CategorySpoiler: store.setSpoiler(0, m_class, m_spoiler + 1); break;
    case CategoryTires: store.setTires(0, m_class, m_tires + 1); break;
    case CategorySideskirts: store.setSideskirts(0, m_class, m_sideskirts + 1); break;
    }
    // refresh calls applyLook as well, so the preview is redrawn twice.
    applyLook();
    refresh();
}

bool ShopScreen::onConfirmNo(const CEGUI::EventArgs&)
{
    // m_category stays set until the next refresh.
    closeDialog(m_confirm);
    return true;
}

bool ShopScreen::onDeniedOk(const CEGUI::EventArgs&)
{
    closeDialog(m_denied);
    return true;
}
