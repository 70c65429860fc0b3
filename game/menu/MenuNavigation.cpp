// The ways between the menu's screens: every screen's entry and the handlers
// that lead from one screen to the next (fade the current one out, the next
// one in), the modal dialogs over the main menu and the multiplayer screen,
// and the language chosen at the first start.
#include "game/menu/Menu.h"

#include "game/app/Application.h"
#include "game/app/Gui.h"
#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"
#include "game/menu/CareerScreen.h"
#include "game/menu/DrawableText.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/RankingScreen.h"
#include "game/menu/ShopScreen.h"
#include "game/net/NetControl.h"
#include "game/net/NetServer.h"

#include <CEGUI/Window.h>
#include <CEGUI/widgets/Editbox.h>
#include <CEGUI/widgets/RadioButton.h>

#include <cstdio>
#include <thread>

namespace {


// A profile slot's eight state pictures from the Portraits imageset: the
// portrait P small, larger under the mouse and when pressed, framed when
// chosen, grey when disabled.
const struct {
    // CEGUI property name on the profile radio button that receives this picture.
    const char* property;
    // Appended to the portrait name passed to portrait(); the same suffix serves two states, e.g.
    // hover and pushed both show the large normal picture.
    const char* suffix;
} kSlotImages[8] = {
    {"NormalImage", "_Small_Normal"},          {"HoverImage", "_Large_Normal"},
    {"PushedImage", "_Large_Normal"},          {"DisabledImage", "_Small_Disabled"},
    {"SelectedNormalImage", "_Small_Selected"}, {"SelectedHoverImage", "_Large_Selected"},
    {"SelectedPushedImage", "_Large_Selected"}, {"SelectedDisabledImage", "_Small_Disabled"},
};

// How long hosting is tried again while this program's relay still holds
// the game of an earlier host (one that is leaving), and how often.
constexpr double kHostRetryTime = 2.0;
// Pause between two hosting attempts; with a two-second window this allows about twenty attempts
// before the failure is shown.
constexpr double kHostRetryPause = 0.1;

// Text-table ids: the message box's OK and Cancel labels, the "connecting" line, and the
// port-taken message, whose "%d" withNumber fills in.
constexpr int32_t kTextOk = 1000;
constexpr int32_t kTextCancel = 1040;
constexpr int32_t kTextConnecting = 20030;
constexpr int32_t kTextPortTaken = 20040;

// What the player is told when a join failed.
int32_t failureText(NetControl::Failure failure)
{
    using F = NetControl::Failure;
    // Each known join failure has its own text; any other value, including one added to
    // NetControl::Failure later, falls to the general text.
    switch (failure) {
    case F::NameNotFound:
        return 20011;
    case F::NobodyListening:
        return 20012;
    case F::Unreachable:
        return 20013;
    case F::NoGame:
        return 20014;
    case F::GameStarted:
        return 20015;
    case F::GameFull:
        return 20016;
    case F::NoAnswer:
        return 20017;
    case F::HostTaken:
        return 20018;
    default:
        return 20010;
    }
}

// "%d" in a text replaced by the number.
CEGUI::String withNumber(const CEGUI::String& text, int32_t number)
{
    // Only the first "%d" is replaced; a text without one is returned unchanged. Example: "port %d
    // busy" with 4000 becomes "port 4000 busy".
    std::string out = text.c_str();
    const size_t at = out.find("%d");
    if (at != std::string::npos)
        out.replace(at, 2, std::to_string(number));
    return gui::text(out);
}

} // namespace

// --- Screen entries ---------------------------------------------------------

void Menu::showMainMenu()
{
    // Without a profile store, slot 0 is shown as the selected one.
    const int32_t current = m_profileStore ? m_profileStore->getCurrentSlot() : 0;
    // Five slots; their radio buttons are named with slot + 1, so slot 0 is OptProfile01 and slot
    // 4 is OptProfile05.
    for (int32_t slot = 0; slot < 5; ++slot) {
        refreshProfileSlot(slot);
        static_cast<CEGUI::RadioButton*>(m_windows["MainMenu/OptProfile0" + std::to_string(slot + 1)])
            ->setSelected(slot == current);
    }
    // Load is enabled when the store as a whole holds any profile, not only the selected slot.
    m_windows["MainMenu/BtnLoadProfile"]->setEnabled(m_profileStore && !m_profileStore->isEmpty());
    previewsOff();
    fadeIn(m_screens["MainMenu"]);
}

// A used slot shows three lines: the name of its player 0, fitted by drawableText, then the
// creation date, then the time. An empty slot shows text 1104.
void Menu::refreshProfileSlot(int32_t slot)
{
    CEGUI::Window* button = m_windows["MainMenu/OptProfile0" + std::to_string(slot + 1)];
    const bool used = m_profileStore && !m_profileStore->isEmpty(slot);
    // An unused slot passes an empty kart name to portrait().
    const std::string kart = used ? m_profileStore->getKart(0, slot) : std::string();
    if (used)
        button->setText(gui::plainText(drawableText(*button, gui::text(m_profileStore->getName(0, slot)))) + "\n"
                        + gui::text(m_profileStore->getCreationDate(slot) + "\n" + m_profileStore->getCreationTime(slot)));
    else
        button->setText(m_textTable->getText(1104));
    // All eight image properties are set on every refresh, so a slot that was emptied loses the
    // old player's pictures.
    for (const auto& image : kSlotImages)
        button->setProperty(image.property, gui::text(portrait("Portraits", kart, image.suffix)));
}

void Menu::showSingleplayer()
{
    previewsOff();
    fadeIn(m_screens["Singleplayer"]);
}

void Menu::showMultiplayer()
{
    fadeIn(m_screens["Multiplayer"]);
}

void Menu::showCareer()
{
    m_career->refresh();
    fadeIn(m_career->root());
}

void Menu::showShop()
{
    previewsOff();
    m_shop->refresh();
    // The kart preview is placed for player 0 in the shop's kart picture after refresh() and
    // before the screen fades in.
    placeKartPreview(0, m_windows["Shop/ImgKart"]);
    fadeIn(m_shop->root());
}

void Menu::showWinning()
{
    const RaceSetup& setup = m_application->m_raceSetup;
    int32_t headline = 0, line = 0;
    if (setup.careerResult == 1 && setup.ccm >= 0 && setup.ccm <= 2) {
        m_trophyIndex = setup.ccm + 1;
        headline = 10500;
        line = 10510 + 10 * setup.ccm;
    } else if (setup.careerResult == 2) {
        m_trophyIndex = 4;
        headline = 10505;
        line = 10540;
    }
    // If neither case applied, headline stays 0, and both the label's earlier text and
    // m_trophyIndex stay unchanged.
    if (headline)
        m_windows["Winning/LblText"]->setText(m_textTable->getText(headline) + "\n" + m_textTable->getText(line));
    fadeIn(m_screens["Winning"]);
}

// Moves modality from the screen under the dialog to the dialog, then shows it and gives it focus.
// closeDialog reverses each step.
void Menu::openDialog(CEGUI::Window* over, CEGUI::Window* dialog)
{
    over->setModalState(false);
    dialog->setModalState(true);
    dialog->show();
    dialog->activate();
}

// Hides the dialog and gives modality and focus back to the window it was opened over. Callers
// must pass the same pair they used with openDialog.
void Menu::closeDialog(CEGUI::Window* dialog, CEGUI::Window* under)
{
    dialog->deactivate();
    dialog->hide();
    dialog->setModalState(false);
    under->setModalState(true);
    under->activate();
}

void Menu::showJoin()
{
    // The three Multiplayer buttons are hidden while Join is open. closeJoin shows them again.
    for (const char* button : {"Multiplayer/BtnTwoPlayers", "Multiplayer/BtnCreateGame", "Multiplayer/BtnJoinGame"})
        m_windows[button]->hide();
    CEGUI::Window* multiplayer = m_screens["Multiplayer"];
    // Multiplayer is released and deactivated before the Join dialog takes modality.
    multiplayer->setModalState(false);
    multiplayer->deactivate();
    openDialog(multiplayer, m_screens["Join"]);
    auto* host = static_cast<CEGUI::Editbox*>(m_windows["Join/EdtHost"]);
    // The last game joined, else this computer's name from the build.
    if (!m_application->m_lastJoinHost.empty())
        host->setText(gui::text(m_application->m_lastJoinHost));
    host->activate();
    // Puts the caret after the last character, so typing extends the host name instead of
    // inserting before it.
    host->setCaretIndex(host->getText().length());
}

void Menu::closeJoin()
{
    for (const char* button : {"Multiplayer/BtnTwoPlayers", "Multiplayer/BtnCreateGame", "Multiplayer/BtnJoinGame"})
        m_windows[button]->show();
    closeDialog(m_screens["Join"], m_screens["Multiplayer"]);
}

// Order: the Language screen fades out, the language is set, the settings are saved with it, and
// then the main menu is filled in the new language.
void Menu::languageChosen(int32_t language)
{
    fadeOut(m_screens["Language"]);
    setLanguage(language);
    m_application->m_settings.save();
    showMainMenu();
}

// --- The main menu and its dialogs --------------------------------------------

bool Menu::onMainMenuMultiplayer(const CEGUI::EventArgs&)
{
    switchTo(m_screens["MainMenu"], m_screens["Multiplayer"]);
    return true;
}

bool Menu::onMainMenuNewProfile(const CEGUI::EventArgs&)
{
    // If any profile exists, a new one is made only after the Confirm dialog; onConfirmYes goes on
    // to showProfile. With no store or an empty store, it goes straight there.
    if (m_profileStore && !m_profileStore->isEmpty()) {
        openDialog(m_screens["MainMenu"], m_screens["Confirm"]);
        return true;
    }
    fadeOut(m_screens["MainMenu"]);
    showProfile();
    return true;
}

bool Menu::onMainMenuLoadProfile(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["MainMenu"]);
    showSingleplayer();
    return true;
}

bool Menu::onMainMenuHighscores(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["MainMenu"]);
    showHighscoresCareer(true);
    return true;
}

bool Menu::onMainMenuOptions(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["MainMenu"]);
    showOptions();
    return true;
}

bool Menu::onMainMenuCredits(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["MainMenu"]);
    showCredits();
    return true;
}

bool Menu::onMainMenuExit(const CEGUI::EventArgs&)
{
    // Only onExitYes leaves the menu, by setting m_result to 1. onExitNo just hands modality back.
    openDialog(m_screens["MainMenu"], m_screens["Exit"]);
    return true;
}

// The first selected radio button becomes the current slot. Load is enabled only when that slot
// holds a profile.
bool Menu::onProfileSlotSelected(const CEGUI::EventArgs&)
{
    for (int32_t slot = 0; slot < 5; ++slot)
        if (static_cast<CEGUI::RadioButton*>(m_windows["MainMenu/OptProfile0" + std::to_string(slot + 1)])->isSelected()) {
            if (m_profileStore)
                m_profileStore->setCurrentSlot(slot);
            m_windows["MainMenu/BtnLoadProfile"]->setEnabled(m_profileStore && !m_profileStore->isEmpty(slot));
            break;
        }
    return true;
}

// The double-clicked slot becomes current. A filled slot goes on to single player, and an empty
// one to profile creation.
bool Menu::profileSlotDoubleClick(int32_t slot)
{
    if (m_profileStore)
        m_profileStore->setCurrentSlot(slot);
    fadeOut(m_screens["MainMenu"]);
    if (m_profileStore && !m_profileStore->isEmpty(slot))
        showSingleplayer();
    else
        showProfile();
    return true;
}

// The five double-click handlers map slots 1..5 to indices 0..4.
bool Menu::onMainMenuProfileSlot1DoubleClick(const CEGUI::EventArgs&) { return profileSlotDoubleClick(0); }
bool Menu::onMainMenuProfileSlot2DoubleClick(const CEGUI::EventArgs&) { return profileSlotDoubleClick(1); }
bool Menu::onMainMenuProfileSlot3DoubleClick(const CEGUI::EventArgs&) { return profileSlotDoubleClick(2); }
bool Menu::onMainMenuProfileSlot4DoubleClick(const CEGUI::EventArgs&) { return profileSlotDoubleClick(3); }
bool Menu::onMainMenuProfileSlot5DoubleClick(const CEGUI::EventArgs&) { return profileSlotDoubleClick(4); }

// The dialog is closed first, so MainMenu holds modality again before it fades out.
bool Menu::onExitYes(const CEGUI::EventArgs&)
{
    closeDialog(m_screens["Exit"], m_screens["MainMenu"]);
    fadeOut(m_screens["MainMenu"]);
    m_result = 1;
    return true;
}

bool Menu::onExitNo(const CEGUI::EventArgs&)
{
    closeDialog(m_screens["Exit"], m_screens["MainMenu"]);
    return true;
}

bool Menu::onConfirmYes(const CEGUI::EventArgs&)
{
    closeDialog(m_screens["Confirm"], m_screens["MainMenu"]);
    fadeOut(m_screens["MainMenu"]);
    showProfile();
    return true;
}

bool Menu::onConfirmNo(const CEGUI::EventArgs&)
{
    closeDialog(m_screens["Confirm"], m_screens["MainMenu"]);
    return true;
}

// --- Profile, single player, career ------------------------------------------

bool Menu::onProfileBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Profile"]);
    showMainMenu();
    return true;
}

// The ranking is filled before it fades in, so it never appears with stale rows.
bool Menu::onSingleplayerCareer(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Singleplayer"]);
    m_ranking->fill();
    fadeIn(m_ranking->root());
    return true;
}

bool Menu::onSingleplayerSingleRace(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Singleplayer"]);
    showSingleRace();
    return true;
}

bool Menu::onSingleplayerLastManStanding(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Singleplayer"]);
    showLastManStanding();
    return true;
}

bool Menu::onSingleplayerBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Singleplayer"]);
    showMainMenu();
    return true;
}

bool Menu::onRankingBack(const CEGUI::EventArgs&)
{
    fadeOut(m_ranking->root());
    showSingleplayer();
    return true;
}

bool Menu::onRankingContinue(const CEGUI::EventArgs&)
{
    fadeOut(m_ranking->root());
    showCareer();
    return true;
}

bool Menu::onCareerBack(const CEGUI::EventArgs&)
{
    fadeOut(m_career->root());
    showSingleplayer();
    return true;
}

bool Menu::onCareerShop(const CEGUI::EventArgs&)
{
    fadeOut(m_career->root());
    showShop();
    return true;
}

// Profile changes from the shop are written when leaving it, and the kart previews are turned off
// before returning to the career screen.
bool Menu::onShopBack(const CEGUI::EventArgs&)
{
    if (m_profileStore)
        m_profileStore->save();
    previewsOff();
    fadeOut(m_shop->root());
    showCareer();
    return true;
}

bool Menu::onSingleRaceBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["SingleRace"]);
    showSingleplayer();
    return true;
}

bool Menu::onLastManStandingBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["LastManStanding"]);
    showSingleplayer();
    return true;
}

// --- Multiplayer ---------------------------------------------------------------

bool Menu::onMultiplayerTwoPlayers(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Multiplayer"]);
    showTwoPlayers();
    return true;
}

// Hosting starts at once from the Multiplayer screen; the Join dialog is used only when joining.
bool Menu::onMultiplayerCreateGame(const CEGUI::EventArgs&)
{
    startJoining(true);
    return true;
}

bool Menu::onMultiplayerJoinGame(const CEGUI::EventArgs&)
{
    showJoin();
    return true;
}

bool Menu::onMultiplayerBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Multiplayer"]);
    showMainMenu();
    return true;
}

// The host text is copied into m_joinHost, which startJoining connects to and which a successful
// join keeps as the last host.
bool Menu::onJoinOk(const CEGUI::EventArgs&)
{
    m_joinHost = m_windows["Join/EdtHost"]->getText().c_str();
    startJoining(false);
    return true;
}

// Accepting the host in the edit box behaves exactly like OK.
bool Menu::onJoinHostAccepted(const CEGUI::EventArgs& e)
{
    return onJoinOk(e);
}

bool Menu::onJoinCancel(const CEGUI::EventArgs&)
{
    closeJoin();
    return true;
}

bool Menu::onJoinMessageOk(const CEGUI::EventArgs&)
{
    // While connecting the box's one button cancels.
    if (m_joinKind != JoinKind::None) {
        cancelJoining();
        return true;
    }
    closeJoinMessage();
    return true;
}

// Over the Join dialog, Join is hidden rather than left visible under the box, and
// closeJoinMessage shows it again. Over any other screen, openDialog is used. m_messageUnder
// records which case applies.
void Menu::showJoinMessage(CEGUI::Window* over, const CEGUI::String& text)
{
    m_messageUnder = over;
    m_windows["Join_MessageBox/LblMessage"]->setText(text);
    m_windows["Join_MessageBox/BtnOk"]->setText(m_textTable->getText(kTextOk));
    CEGUI::Window* box = m_screens["Join_MessageBox"];
    if (over == m_screens["Join"]) {
        over->setModalState(false);
        over->hide();
        box->setModalState(true);
        box->show();
        box->activate();
    } else {
        openDialog(over, box);
    }
}

// A null m_messageUnder falls back to the main menu. restoreMessageBox undoes the font and sizes
// that showNotices may have changed.
void Menu::closeJoinMessage()
{
    // Back to what it was opened over; the Join dialog was hidden under it.
    CEGUI::Window* under = m_messageUnder ? m_messageUnder : m_screens["MainMenu"];
    closeDialog(m_screens["Join_MessageBox"], under);
    restoreMessageBox();
    if (under == m_screens["Join"]) {
        under->show();
        m_windows["Join/EdtHost"]->activate();
    }
}

void Menu::startJoining(bool host)
{
    NetControl& net = NetControl::getInstance();
    CEGUI::Window* over = host ? m_screens["Multiplayer"] : m_screens["Join"];
    uint16_t port = 0;
    if (host) {
        // This program's own relay, wherever it listens.
        NetServer* relay = NetServer::current();
        if (relay && !relay->isListening()) {
            showJoinMessage(over, withNumber(m_textTable->getText(kTextPortTaken), relay->configuredPort()));
            return;
        }
        m_joinHost = relay ? relay->localAddress() : "127.0.0.1";
        port = relay ? relay->getPort() : 0;
        // The relay counts the race's karts as the players do, who refuse
        // a kart that the game does not have.
        if (relay)
            relay->setKartCount(int32_t(m_application->m_config.karts().size()));
        // The retry deadline is set only on the first attempt. Retries come back here while
        // m_joinKind is Hosting, so they keep it. Example: a first try at total 10.0 retries until
        // 12.0.
        if (m_joinKind == JoinKind::None)
            m_hostRetryUntil = m_timer.m_total + kHostRetryTime;
    }
    m_hostPort = port;
    net.startConnect(m_joinHost, host, port);
    m_joinKind = host ? JoinKind::Hosting : JoinKind::Joining;
    // Clears any pending retry; updateJoining now waits for this attempt's progress.
    m_hostRetryAt = -1.0;
    // The box is opened only once, so a retry neither reopens it nor changes what it was opened
    // over.
    if (!m_screens["Join_MessageBox"]->isVisible())
        showJoinMessage(over, m_textTable->getText(kTextConnecting));
    // While connecting, the box's single button reads Cancel; onJoinMessageOk checks m_joinKind to
    // treat it as such.
    m_windows["Join_MessageBox/BtnOk"]->setText(m_textTable->getText(kTextCancel));
}

// Does nothing unless a join or host attempt is running. Otherwise it either fires a due retry or
// reacts to the connection's progress.
void Menu::updateJoining()
{
    if (m_joinKind == JoinKind::None)
        return;
    NetControl& net = NetControl::getInstance();
    // A retry is pending: once m_timer.m_total reaches m_hostRetryAt, startJoining(true) runs
    // again and clears it. Until then, the connection state is not read.
    if (m_hostRetryAt >= 0.0) {
        if (m_timer.m_total >= m_hostRetryAt)
            startJoining(true);
        return;
    }
    switch (net.connectProgress()) {
    case NetControl::Joining::Idle:
    case NetControl::Joining::Pending:
        return;
    case NetControl::Joining::Joined: {
        // Reads the role before m_joinKind is cleared.
        const bool host = m_joinKind == JoinKind::Hosting;
        m_joinKind = JoinKind::None;
        m_windows["Join_MessageBox/BtnOk"]->setText(m_textTable->getText(kTextOk));
        CEGUI::Window* box = m_screens["Join_MessageBox"];
        box->deactivate();
        box->hide();
        box->setModalState(false);
        // The box was opened over Multiplayer when hosting, so Multiplayer only needs modality
        // back. A joiner remembers the host, and closeJoin restores the buttons and hands modality
        // from the hidden Join dialog back to Multiplayer.
        if (host) {
            m_screens["Multiplayer"]->setModalState(true);
        } else {
            m_application->m_lastJoinHost = m_joinHost;
            closeJoin();
        }
        fadeOut(m_screens["Multiplayer"]);
        showLobby(host);
        return;
    }
    case NetControl::Joining::Failed:
        break;
    }
    // The game of an earlier host may still be letting go of the relay.
    if (m_joinKind == JoinKind::Hosting && net.getFailure() == NetControl::Failure::HostTaken &&
        m_timer.m_total < m_hostRetryUntil) {
        m_hostRetryAt = m_timer.m_total + kHostRetryPause;
        return;
    }
    // The attempt ends; the box stays open with the failure text and an OK button, which then
    // closes it through closeJoinMessage.
    m_joinKind = JoinKind::None;
    m_windows["Join_MessageBox/LblMessage"]->setText(m_textTable->getText(failureText(net.getFailure())));
    m_windows["Join_MessageBox/BtnOk"]->setText(m_textTable->getText(kTextOk));
}

// Stops the connection, clears any pending retry and closes the box, returning to the window it
// was opened over.
void Menu::cancelJoining()
{
    NetControl::getInstance().cancelConnect();
    m_joinKind = JoinKind::None;
    m_hostRetryAt = -1.0;
    closeJoinMessage();
}

bool Menu::onTwoPlayersBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["TwoPlayers"]);
    previewsOff();
    showMultiplayer();
    return true;
}

// --- Credits, language, winning -------------------------------------------------

bool Menu::onCreditsBack(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Credits"]);
    showMainMenu();
    return true;
}

// The five language handlers pass indices 0..4 to setLanguage.
bool Menu::onLanguageDE(const CEGUI::EventArgs&)
{
    languageChosen(0);
    return true;
}

bool Menu::onLanguageEN(const CEGUI::EventArgs&)
{
    languageChosen(1);
    return true;
}

bool Menu::onLanguageFR(const CEGUI::EventArgs&)
{
    languageChosen(2);
    return true;
}

bool Menu::onLanguageSP(const CEGUI::EventArgs&)
{
    languageChosen(3);
    return true;
}

bool Menu::onLanguageIT(const CEGUI::EventArgs&)
{
    languageChosen(4);
    return true;
}

// The trophy is cleared. With no highscore slot (-1), it returns to the career screen; otherwise
// it shows the highscore screen.
bool Menu::onWinningOk(const CEGUI::EventArgs&)
{
    fadeOut(m_screens["Winning"]);
    m_trophyIndex = 0;
    if (m_application->m_raceSetup.highscoreSlot == -1)
        showCareer();
    else
        showHighscoresCareer(false);
    return true;
}
