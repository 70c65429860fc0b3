// The race's dialogs: pause, the message box, the results, and after a
// career race the ranking, career and shop screens, with the buttons that
// lead from one to the next and finally set the race's result word.
#include "game/race/Race.h"

#include "game/app/Application.h"
#include "game/app/Gui.h"
#include "game/app/Hud.h"
#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"
#include "game/menu/CareerScreen.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/RankingScreen.h"
#include "game/menu/ScreenManifest.h"
#include "game/menu/ShopScreen.h"
#include "game/race/Kart.h"
#include "game/race/RaceScoring.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/MouseCursor.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>
#include <CEGUI/widgets/PushButton.h>

#include <cstdio>

namespace {

// Text numbers of the dialogs.
constexpr int32_t kTextOk = 1000;
constexpr int32_t kTextContinue = 10340;
constexpr int32_t kTextRestart = 10350;
constexpr int32_t kTextExit = 10360;
constexpr int32_t kTextGiveUpNote = 10370;
// The results' header by race kind: single race, coin race, timed run,
// last man standing; a career's single race is a "Race" as in its list.
constexpr int32_t kResultsHeader[4] = {5010, 5040, 5030, 5020};
constexpr int32_t kTextCareerRace = 5015;
// Place texts run 7000 (first) in steps of 10.
constexpr int32_t kTextFirstPlace = 7000;

using Handler = bool (Race::*)(const CEGUI::EventArgs&);

// Subscribes the member function to the button's click, called on the given race.
void onClick(CEGUI::Window* button, Handler handler, Race* race)
{
    button->subscribeEvent(CEGUI::PushButton::EventClicked, CEGUI::Event::Subscriber(handler, race));
}

// The modal state gives the window the GUI's input until it is released.
void showModal(CEGUI::Window* window)
{
    window->show();
    window->setModalState(true);
    window->activate();
}

// The modal state is released before hiding, so input returns to the other windows.
void hideModal(CEGUI::Window* window)
{
    window->setModalState(false);
    window->hide();
}

// The results' windows; the rows of a race over the track also have their
// coins.
std::vector<std::string> rowPaths(const char* root, bool coins)
{
    // With coins, each of the 7 rows adds five windows, giving 2 + 35 = 37 paths. Without them
    // each row adds three, giving 23. For example, row 3 with coins adds Results/LblRank03 through
    // Results/LblCoins03.
    std::vector<std::string> paths{std::string(root) + "/BtnOk", std::string(root) + "/LblHeader"};
    std::vector<const char*> patterns{"/LblRank%02d", "/LblName%02d", "/LblTime%02d"};
    if (coins)
        patterns.insert(patterns.end(), {"/ImgCoin%02d", "/LblCoins%02d"});
    for (int r = 1; r <= Race::kMaxKarts; ++r)
        for (const char* pattern : patterns) {
            char name[32];
            // "%02d" pads the row number to two digits: 3 gives "/LblRank03".
            std::snprintf(name, sizeof name, pattern, r);
            paths.push_back(root + std::string(name));
        }
    return paths;
}

} // namespace

// Without a GUI, root window or text table nothing is built and the load goes on, leaving every
// dialog pointer null. Otherwise it builds the pause dialog, the career and ranking screens, the
// message box, the shop and the results, advancing the loading bar from 0.9 to 0.975. A GUI
// exception anywhere stops the build with its message. Windows made before the exception stay
// assigned to their members.
bool Race::loadDialogs(std::string& why)
{
    if (!m_app || !m_app->m_guiSystem || !m_app->m_rootWindow || !m_app->m_textTable)
        return true;
    const TextTable& texts = *m_app->m_textTable;
    CEGUI::Window* root = m_app->m_rootWindow;
    auto progress = [this](float p) { m_app->setLoadingProgress(p); };
    CEGUI_TRY
    {
        LoadedScreen pause = loadScreenLayout({"Pause.layout", "Pause",
                                               {"Pause/BtnContinue", "Pause/BtnRestart", "Pause/BtnExit",
                                                "Pause/Note/LblNote"}});
        m_pauseWindow = pause.root;
        root->addChild(m_pauseWindow);
        m_pauseContinue = pause.windows.at("Pause/BtnContinue");
        m_pauseRestart = pause.windows.at("Pause/BtnRestart");
        m_pauseExit = pause.windows.at("Pause/BtnExit");
        m_pauseNote = pause.windows.at("Pause/Note/LblNote");
        m_pauseContinue->setText(texts.getText(kTextContinue));
        m_pauseRestart->setText(texts.getText(kTextRestart));
        m_pauseExit->setText(texts.getText(kTextExit));
        // Leaving a career race gives it up: the player is told so first.
        m_pauseNote->setText(texts.getText(kTextGiveUpNote));
        m_pauseNote->getParent()->setVisible(m_setup->mode == 3);
        onClick(m_pauseContinue, &Race::onPauseContinue, this);
        onClick(m_pauseRestart, &Race::onPauseRestart, this);
        onClick(m_pauseExit, &Race::onPauseExit, this);
        if (m_setup->mode == 3 || m_setup->mode == 2)
            m_pauseRestart->disable();
        progress(0.9f);

        const CEGUI::String brush = gui::image("Speed", "SemiTransparentBrush");
        m_careerScreen = new CareerScreen(m_app);
        m_careerScreen->root()->setProperty("Image", brush);
        onClick(m_careerScreen->shopButton(), &Race::onCareerShop, this);
        onClick(m_careerScreen->backButton(), &Race::onCareerBack, this);
        onClick(m_careerScreen->startButton(), &Race::onCareerStart, this);
        progress(0.92f);
        m_rankingScreen = new RankingScreen(m_app);
        m_rankingScreen->root()->setProperty("Image", brush);
        onClick(m_rankingScreen->backButton(), &Race::onRankingBack, this);
        onClick(m_rankingScreen->continueButton(), &Race::onRankingContinue, this);
        if (m_setup->mode == 3 && m_app->m_profileStore)
            for (int32_t p = 0; p < kMaxKarts; ++p) {
                // Taken at load, before the race books anything, so the ranking can show what this
                // race adds.
                m_kudosBefore[p] = m_app->m_profileStore->getKudos(p);
                m_seasonPointsBefore[p] = m_app->m_profileStore->getSeasonPoints(p, m_setup->ccm);
            }
        progress(0.93f);

        LoadedScreen message = loadScreenLayout(
            {"MessageBox.layout", "Game_MessageBox", {"Game_MessageBox/LblMessage", "Game_MessageBox/BtnOk"}});
        m_messageBox = message.root;
        root->addChild(m_messageBox);
        m_messageText = message.windows.at("Game_MessageBox/LblMessage");
        m_messageOk = message.windows.at("Game_MessageBox/BtnOk");
        m_messageOk->setText(texts.getText(kTextOk));
        onClick(m_messageOk, &Race::onMessageOk, this);
        progress(0.94f);

        m_shopScreen = new ShopScreen(m_app);
        m_shopScreen->root()->setProperty("Image", brush);
        onClick(m_shopScreen->backButton(), &Race::onShopBack, this);
        progress(0.95f);

        const bool lastManStanding = m_setup->gameType == LastManStanding;
        LoadedScreen results =
            loadScreenLayout({lastManStanding ? "Results2.layout" : "Results.layout", "Results",
                              rowPaths("Results", !lastManStanding)});
        m_resultsWindow = results.root;
        m_resultsOk = results.windows.at("Results/BtnOk");
        m_resultsOk->setText(texts.getText(kTextOk));
        onClick(m_resultsOk, &Race::onResultsOk, this);
        m_resultsHeader = results.windows.at("Results/LblHeader");
        const int32_t kind = m_setup->gameType;
        if (kind == SingleRace && m_setup->mode == 3) {
            // A career's single race is headed with its own text instead of kResultsHeader[0].
            m_resultsHeader->setText(texts.getText(kTextCareerRace));
        } else if (kind == TimedRun && careerTargetTime() > 0.0f) {
            // The rows show margins to this target time.
            m_resultsHeader->setText(texts.getText(kResultsHeader[kind]) + " - " +
                                     scoring::formatTime(careerTargetTime()).c_str());
        } else if (kind >= 0 && kind <= LastManStanding) {
            // A kind outside 0 to 3 leaves the header as the layout has it.
            m_resultsHeader->setText(texts.getText(kResultsHeader[kind]));
        }
        const CEGUI::String coin = gui::image("Icons", "Coin");
        for (int32_t r = 0; r < kMaxKarts; ++r) {
            // The layout numbers its rows from 1; the arrays count from 0.
            m_resultsRank[r] = results.row("Results/LblRank", r + 1);
            m_resultsName[r] = results.row("Results/LblName", r + 1);
            m_resultsTime[r] = results.row("Results/LblTime", r + 1);
            // Only rows with a kart get a place text. With 4 karts, rows 0 to 3 show texts 7000 to
            // 7030 and rows 4 to 6 stay empty.
            m_resultsRank[r]->setText(r < m_kartCount ? texts.getText(kTextFirstPlace + 10 * r) : "");
            m_resultsName[r]->setText("");
            m_resultsTime[r]->setText("");
            // The last man standing layout has no coin windows, so their pointers stay null for
            // that kind.
            if (lastManStanding)
                continue;
            m_resultsCoinImage[r] = results.row("Results/ImgCoin", r + 1);
            m_resultsCoins[r] = results.row("Results/LblCoins", r + 1);
            m_resultsCoinImage[r]->setProperty("Image", coin);
            // The coin image and count stay hidden until the results fill them.
            m_resultsCoinImage[r]->hide();
            m_resultsCoins[r]->setText("");
            m_resultsCoins[r]->hide();
        }
        root->addChild(m_resultsWindow);
        progress(0.975f);
    }
    CEGUI_CATCH(const CEGUI::Exception& e)
    {
        // The GUI's own message becomes the reason the race is refused.
        why = e.getMessage().c_str();
        return false;
    }
    return true;
}

// Only the three layouts added to the root window are destroyed here; the screens are objects that
// deleteScreens deletes. The pointers are cleared even when the window manager is gone, so a
// second call does nothing.
void Race::destroyDialogs()
{
    CEGUI::WindowManager* windows = CEGUI::WindowManager::getSingletonPtr();
    for (CEGUI::Window** window : {&m_pauseWindow, &m_resultsWindow, &m_messageBox}) {
        if (*window && windows)
            windows->destroyWindow(*window);
        *window = nullptr;
    }
}

// Cleared pointers make dialogShown and renderShopPreview skip these screens afterwards.
void Race::deleteScreens()
{
    delete m_rankingScreen;
    m_rankingScreen = nullptr;
    delete m_careerScreen;
    m_careerScreen = nullptr;
    delete m_shopScreen;
    m_shopScreen = nullptr;
}

// The message box is not checked, so it alone does not bring up the mouse cursor.
bool Race::dialogShown() const
{
    for (const CEGUI::Window* w :
         {m_rankingScreen ? m_rankingScreen->root() : nullptr, m_careerScreen ? m_careerScreen->root() : nullptr,
          m_shopScreen ? m_shopScreen->root() : nullptr, m_pauseWindow, m_resultsWindow})
        if (w && w->isVisible())
            return true;
    return false;
}

void Race::updateMouseCursor()
{
    if (!m_app || !m_app->m_guiSystem)
        return;
    CEGUI::MouseCursor& cursor = gui::context().getMouseCursor();
    if (dialogShown())
        cursor.show();
    else
        cursor.hide();
}

// The shop's kart picture rectangle, in screen coordinates, becomes the application's single
// preview slot, so the kart is drawn over it.
void Race::renderShopPreview()
{
    if (!m_app || !m_shopScreen || !m_shopScreen->root()->isVisible())
        return;
    const CEGUI::Rectf r = m_shopScreen->windows().at("Shop/ImgKart")->getUnclippedOuterRect().get();
    m_app->m_previewCount = 1;
    float* rect = m_app->m_previewRects[0];
    rect[0] = r.left();
    rect[1] = r.top();
    rect[2] = r.right();
    rect[3] = r.bottom();
    m_app->renderKartPreviews();
}

// The flag and the pause dialog always follow the argument. Outside a network race (mode 2), a
// speed factor of 0 also stops the race clock, and sound category 1 pauses with it.
void Race::setPaused(bool paused)
{
    m_paused = paused;
    if (m_pauseWindow) {
        if (paused)
            showModal(m_pauseWindow);
        else
            hideModal(m_pauseWindow);
    }
    // A network race never stops its clock.
    if (m_setup->mode != 2) {
        m_timer.m_speedFactor = paused ? 0.0 : 1.0;
        if (m_app)
            m_app->setCategoryPaused(1, paused);
    }
}

bool Race::onPauseContinue(const CEGUI::EventArgs&)
{
    setPaused(false);
    return true;
}

bool Race::onPauseRestart(const CEGUI::EventArgs&)
{
    setPaused(false);
    start();
    return true;
}

// Clears the flag directly instead of through setPaused, so the clock's speed factor is left as
// the pause set it.
bool Race::onPauseExit(const CEGUI::EventArgs&)
{
    if (m_pauseWindow)
        hideModal(m_pauseWindow);
    m_paused = false;
    if (m_setup->mode != 3) {
        m_result = 1;
        return true;
    }
    giveUp();
    return true;
}

// Example: with 5 karts and the player at rank 1, the karts at ranks 2, 3 and 4 move to 1, 2 and
// 3, and the player takes rank 4.
void Race::giveUp()
{
    updatePositions();
    // The player drops to the last place; everyone behind moves up one.
    Kart* own = m_karts[m_viewKart[0]];
    if (own) {
        for (int32_t i = 0; i < m_kartCount; ++i)
            if (m_karts[i]->m_rank > own->m_rank)
                --m_karts[i]->m_rank;
        own->m_rank = m_kartCount - 1;
    }
    uint8_t finishedBefore[kMaxKarts] = {};
    for (int32_t i = 0; i < m_kartCount; ++i) {
        Kart& kart = *m_karts[i];
        // Records which karts were already in, so their times survive the clearing below.
        finishedBefore[i] = kart.m_finished;
        // Every kart is put one lap past the set-up's laps, and any energy it had is moved into
        // m_energyLeft before being set to 0.
        kart.m_lap = m_setup->laps + 1;
        if (kart.energy() > 0) {
            m_energyLeft[i] = kart.energy();
            kart.setEnergy(0);
        }
    }
    // Marks the race as started and given up, and sets the countdown phase to racing.
    m_started = 1;
    m_abandoned = 1;
    m_countdownPhase = 0;
    // Every kart finishes now. A kart that was in keeps its time; in last
    // man standing a kart still in lasted until now; a kart still under way
    // on the track, and the player who gave up, have no time.
    checkFinished(float(raceClock()) - m_startTime);
    const bool lastManStanding = m_setup->gameType == LastManStanding;
    // Clears the times checkFinished just gave to karts that were not in before: the player's in
    // every kind, and every such kart outside last man standing.
    for (int32_t i = 0; i < m_kartCount; ++i)
        if (!finishedBefore[i] && (m_karts[i] == own || !lastManStanding))
            m_karts[i]->m_finishTime = -1.0f;
}

// Outside a career the race ends for the menu; in a career the standings follow and the HUD is
// hidden.
bool Race::onResultsOk(const CEGUI::EventArgs&)
{
    hideModal(m_resultsWindow);
    if (m_setup->mode != 3) {
        m_result = 1;
        return true;
    }
    showRanking();
    m_hud->setVisible(false);
    return true;
}

// Example: kudos were 100 before the race and 150 when last shown. If the shop has since spent 30,
// now is 120, so the before value becomes 100 - (150 - 120) = 70 and the gain of 50 still shows
// beside 120. On the first showing nothing is adjusted.
void Race::showRanking()
{
    if (m_app && m_app->m_profileStore)
        for (int32_t p = 0; p < kMaxKarts; ++p) {
            // What the shop took since the standings were last shown leaves
            // the race's gain beside the kudos as it was.
            const int32_t now = m_app->m_profileStore->getKudos(p);
            if (m_kudosShown[p] >= 0)
                m_kudosBefore[p] -= m_kudosShown[p] - now;
            m_kudosShown[p] = now;
        }
    m_rankingScreen->fill(m_seasonPointsBefore, m_kudosBefore);
    showModal(m_rankingScreen->root());
}

// Result 1 takes the application back to the menu.
bool Race::onRankingBack(const CEGUI::EventArgs&)
{
    hideModal(m_rankingScreen->root());
    m_result = 1;
    return true;
}

// The career screen is refreshed before it shows.
bool Race::onRankingContinue(const CEGUI::EventArgs&)
{
    m_careerScreen->refresh();
    hideModal(m_rankingScreen->root());
    showModal(m_careerScreen->root());
    return true;
}

bool Race::onCareerBack(const CEGUI::EventArgs&)
{
    hideModal(m_careerScreen->root());
    // The shop may have taken kudos since the standings were filled.
    showRanking();
    return true;
}

// The shop is refreshed before it shows.
bool Race::onCareerShop(const CEGUI::EventArgs&)
{
    m_shopScreen->refresh();
    hideModal(m_careerScreen->root());
    showModal(m_shopScreen->root());
    return true;
}

// The career screen is refreshed before it shows again.
bool Race::onShopBack(const CEGUI::EventArgs&)
{
    hideModal(m_shopScreen->root());
    m_careerScreen->refresh();
    showModal(m_careerScreen->root());
    return true;
}

// Result 2 asks the application for the set-up again.
bool Race::onCareerStart(const CEGUI::EventArgs&)
{
    m_result = 2;
    return true;
}

// Only consumes the click; the message box stays as it is.
bool Race::onMessageOk(const CEGUI::EventArgs&)
{
    return true;
}
