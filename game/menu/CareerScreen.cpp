/*
 * Builds the career screen from its layout and fills it from the profile store and the
 * configuration. It shows a header naming the class, the kudos balance, and one row per career
 * race with its track, game kind and place won. The race that Start leads to is highlighted. The
 * constructor attaches the root to the application's root window and the destructor destroys it.
 * refresh rewrites every label from the current state each time it is called.
 */
#include "game/menu/CareerScreen.h"

#include "game/app/Application.h"
#include "game/app/TextTable.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/ScreenManifest.h"
#include "game/race/RaceScoring.h"

#include <CEGUI/PropertyHelper.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

CareerScreen::CareerScreen(Application* application)
    : m_application(application), m_textTable(application->m_textTable), m_profileStore(application->m_profileStore)
{
    LoadedScreen screen = loadScreenLayout(screenManifest("Career.layout"));
    m_root = screen.root;
    m_windows = screen.windows;
    m_lblBack = m_windows.at("Career/LblBack");
    m_btnBack = m_windows.at("Career/BtnBack");
    m_lblStart = m_windows.at("Career/LblStart");
    m_btnStart = m_windows.at("Career/BtnStart");
    m_btnShop = m_windows.at("Career/BtnShop");
    m_lblHeader = m_windows.at("Career/LblHeader");
    m_lblKudos = m_windows.at("Career/LblKudos");
    // Row windows are numbered from 1 in the layout, so index i takes row i + 1.
    for (int i = 0; i < kRows; ++i) {
        m_lblTrack[i] = screen.row("Career/LblTrack", i + 1);
        m_lblGame[i] = screen.row("Career/LblGame", i + 1);
        m_lblRank[i] = screen.row("Career/LblRank", i + 1);
    }
    application->m_rootWindow->addChild(m_root);
}

CareerScreen::~CareerScreen()
{
    CEGUI::WindowManager::getSingleton().destroyWindow(m_root);
}

CEGUI::String CareerScreen::header(const TextTable& texts, int32_t ccm)
{
    CEGUI::String header = texts.getText(5000);
    if (ccm >= 0 && ccm <= 2)
        header += " - " + texts.getText(2000 + 10 * ccm);
    return header;
}

void CareerScreen::refresh()
{
    // Without a profile store the screen shows class 0, zero kudos and no places, with Start
    // enabled and Shop disabled.
    const int32_t ccm = m_profileStore ? m_profileStore->getCcm() : 0;
    m_btnStart->setEnabled(!m_profileStore || !m_profileStore->isGameOver());
    m_btnShop->setEnabled(m_profileStore && m_profileStore->getKudos(0) > 0);
    m_btnShop->setText(m_textTable->getText(2050));
    m_lblBack->setText(m_textTable->getText(1080));
    m_lblStart->setText(m_textTable->getText(1070));
    m_lblHeader->setText(header(*m_textTable, ccm));
    const int32_t kudos = m_profileStore ? m_profileStore->getKudos(0) : 0;
    m_lblKudos->setText(scoring::formatMoney(kudos).c_str());

    const std::vector<std::string>& tracks = m_application->m_config.careerTracks(ccm);
    const std::vector<int32_t>& games = m_application->m_config.careerGames(ccm);
    // The race the Start button leads to. Right after a race (the race's
    // own career screen) the class's level still names the race just run,
    // which has its place already; the application moves the level on only
    // when the race is over. Either way the list marks the same race.
    int32_t current = m_profileStore ? m_profileStore->getLevel(ccm) : 0;
    // Example: at level 3, when race 3 already has a rank, row 4 is highlighted.
    if (m_profileStore && m_profileStore->getRank(0, ccm, current) != -1)
        ++current;
    for (int i = 0; i < kRows; ++i) {
        CEGUI::Window* row[3] = {m_lblTrack[i], m_lblGame[i], m_lblRank[i]};
        // Rows past the class's track list are hidden and keep their old texts.
        const bool shown = size_t(i) < tracks.size();
        for (CEGUI::Window* w : row)
            w->setVisible(shown);
        if (!shown)
            continue;
        const LevelInfo* level = m_application->findLevel(tracks[size_t(i)]);
        // A track the application cannot find shows an empty name.
        m_lblTrack[i]->setText(level ? m_textTable->getText(level->menutext) : CEGUI::String());
        // A kind the game does not know keeps the text it had.
        static const int32_t kGameTexts[4] = {5015, 5040, 5030, 5020};
        // games may be shorter than tracks, and a missing entry counts as -1; game 0 shows text
        // 5015 and game 3 shows text 5020.
        const int32_t game = size_t(i) < games.size() ? games[size_t(i)] : -1;
        if (game >= 0 && game <= 3)
            m_lblGame[i]->setText(m_textTable->getText(kGameTexts[game]));
        const int32_t rank = m_profileStore ? m_profileStore->getRank(0, ccm, i) : -1;
        // An empty place (-1) shows text 7070; place 2 shows 7020.
        m_lblRank[i]->setText(m_textTable->getText(rank == -1 ? 7070 : 7000 + 10 * rank));
        const char* colours = i == current ? "tl:FFFFEC18 tr:FFFFEC18 bl:FFFFEC18 br:FFFFEC18"
                                           : "tl:FFFFFFFF tr:FFFFFFFF bl:FFFFFFFF br:FFFFFFFF";
        for (CEGUI::Window* w : row)
            w->setProperty("TextColours", colours);
    }
}
