/*
 * Builds and fills the career ranking shown after a race. The constructor loads Ranking.layout
 * through its screen manifest, keeps the header, back and continue widgets plus one row each of
 * kart portrait, name, time, points and kudos labels, and parents the hidden root to the
 * application's root window. fill reads every driver's season points, kudos and total time for the
 * current class from the profile store, sorts the drivers and writes one row per driver. It marks
 * gains against the before-values the caller passes. The destructor destroys the root window.
 */
#include "game/menu/RankingScreen.h"

#include "game/app/Application.h"
#include "game/app/Gui.h"
#include "game/app/TextTable.h"
#include "game/menu/CareerScreen.h"
#include "game/menu/ProfileStore.h"
#include "game/menu/ScreenManifest.h"
#include "game/race/RaceScoring.h"

#include <CEGUI/PropertyHelper.h>
#include <CEGUI/Window.h>
#include <CEGUI/WindowManager.h>

#include <cstdio>

RankingScreen::RankingScreen(Application* application)
    : m_application(application), m_textTable(application->m_textTable), m_profileStore(application->m_profileStore)
{
    // screenManifest throws if no manifest names this layout, and loadScreenLayout throws if any
    // listed window is missing, so each at() below finds its window.
    LoadedScreen screen = loadScreenLayout(screenManifest("Ranking.layout"));
    m_root = screen.root;
    m_windows = screen.windows;
    m_lblHeader = m_windows.at("Ranking/LblHeader");
    m_lblBack = m_windows.at("Ranking/LblBack");
    m_btnBack = m_windows.at("Ranking/BtnBack");
    m_lblContinue = m_windows.at("Ranking/LblContinue");
    m_btnContinue = m_windows.at("Ranking/BtnContinue");
    for (int r = 0; r < kRows; ++r) {
        // row adds the two-digit number: row 0 reads "Ranking/ImgKart01".
        m_imgKart[r] = screen.row("Ranking/ImgKart", r + 1);
        m_lblName[r] = screen.row("Ranking/LblName", r + 1);
        m_lblTime[r] = screen.row("Ranking/LblTime", r + 1);
        m_lblPoints[r] = screen.row("Ranking/LblPoints", r + 1);
        m_lblKudos[r] = screen.row("Ranking/LblKudos", r + 1);
    }
    application->m_rootWindow->addChild(m_root);
}

RankingScreen::~RankingScreen()
{
    CEGUI::WindowManager::getSingleton().destroyWindow(m_root);
}

void RankingScreen::fill(const int32_t* pointsBefore, const int32_t* kudosBefore)
{
    const int32_t ccm = m_profileStore ? m_profileStore->getCcm() : 0;
    // Continue is disabled once the current slot's career is over; with no store it stays enabled.
    m_btnContinue->setEnabled(!m_profileStore || !m_profileStore->isGameOver());
    m_lblBack->setText(m_textTable->getText(1080));
    m_lblContinue->setText(m_textTable->getText(1070));
    m_lblHeader->setText(CareerScreen::header(*m_textTable, ccm));
    // Without a store the class is 0, and only the header and button labels are set; the rows keep
    // whatever text they had.
    if (!m_profileStore)
        return;
    const ProfileStore& store = *m_profileStore;

    struct Record {
        int32_t player, points, pointsBefore, kudos, kudosBefore;
        float time;
    };
    Record records[kRows];
    // Entries are indexed by player number, so a given before-array needs one value per row; a
    // null array reads as 0.
    for (int32_t p = 0; p < kRows; ++p)
        records[p] = {p,
                      store.getSeasonPoints(p, ccm),
                      pointsBefore ? pointsBefore[p] : 0,
                      store.getKudos(p),
                      kudosBefore ? kudosBefore[p] : 0,
                      store.getTotalTime(p, ccm)};
    // Points down, then time up; of two drivers equal in both the one
    // further down the profile's list stands first.
    for (int32_t i = 1; i < kRows; ++i) {
        // Insertion sort: with 10 points each, a driver at 85.0 s goes above one at 90.0 s. A
        // driver with no set race time has a total of 0 and so goes above every equal-points
        // driver who has times.
        const Record r = records[i];
        int32_t j = i;
        for (; j > 0; --j) {
            const Record& above = records[j - 1];
            if (r.points > above.points || (r.points == above.points && r.time <= above.time))
                records[j] = above;
            else
                break;
        }
        records[j] = r;
    }

    for (int32_t row = 0; row < kRows; ++row) {
        const Record& r = records[row];
        const KartInfo* kart = m_application->findKart(store.getKart(r.player));
        // An unknown kart gives an empty image name, and imageOr is handed "Blanko" as the
        // fallback.
        m_imgKart[row]->setProperty("Image", gui::text(gui::imageOr("PortraitsSmall", kart ? kart->menuimage : std::string(), "Blanko")));
        m_lblName[row]->setText(gui::plainText(store.getName(r.player)));
        m_lblTime[row]->setText(scoring::formatTime(r.time).c_str());
        CEGUI::String points = CEGUI::PropertyHelper<int32_t>::toString(r.points) + " "
                               + m_textTable->getText(r.points == 1 ? 8501 : 8500);
        // A gain appears only when a before-array was given and the value rose; no change or a
        // drop shows the bare value.
        if (pointsBefore && r.points > r.pointsBefore)
            points += " (+" + CEGUI::PropertyHelper<int32_t>::toString(r.points - r.pointsBefore) + ")";
        m_lblPoints[row]->setText(points);
        std::string kudos = scoring::formatMoney(r.kudos);
        if (kudosBefore && r.kudos > r.kudosBefore)
            kudos += " (+" + scoring::formatMoney(int64_t(r.kudos) - r.kudosBefore) + ")";
        m_lblKudos[row]->setText(kudos.c_str());
    }
}
