// The end of a race: the karts still under way get estimated times, every
// kart is ranked, a career race books its ranks, times, kudos and season
// points into the profile, a single player's time goes into the highscores,
// and the results dialog shows the order.
#include "game/race/Race.h"

#include "game/app/Application.h"
#include "game/app/Gui.h"
#include "game/app/RaceSetup.h"
#include "game/menu/Highscores.h"
#include "game/menu/ProfileStore.h"
#include "game/race/Kart.h"
#include "game/race/RaceScoring.h"

#include "engine/core/math/Random.h"

#include <CEGUI/Window.h>

namespace {

// A race over without a results dialog (no GUI) leaves for the menu this
// long after it was over.
constexpr double kLeaveAfterSeconds = 3.0;

// The audio variable that chooses the music: the results' tune.
constexpr uint32_t kMusicVariable = 7;
constexpr float kResultsMusic = -2.0f;

// A coin race pays the computer drivers for coins they are not counted for.
constexpr int kComputerCoinsModulo = 13;


} // namespace

float Race::careerTargetTime() const
{
    if (!m_app || !m_setup)
        return 0.0f;
    const std::vector<float>& times = m_app->m_config.careerTimes(m_setup->ccm);
    const int32_t r = m_setup->careerRace;
    return r >= 0 && size_t(r) < times.size() ? times[size_t(r)] : 0.0f;
}

void Race::showResults()
{
    if (m_countdownPhase == 6) {
        if (!m_resultsWindow && raceClock() - m_overTime >= kLeaveAfterSeconds)
            m_result = 1;
        return;
    }
    if (m_countdownPhase != 0)
        return;
    m_countdownPhase = 6;
    m_overTime = raceClock();
    if (!m_abandoned && m_setup->gameType != LastManStanding)
        finishRemainingKarts();
    storeResults();
    fillResultsTable();
    if (m_resultsWindow) {
        m_resultsWindow->show();
        m_resultsWindow->setModalState(true);
        m_resultsWindow->activate();
    }
    if (m_app) {
        m_app->m_soundOff = 1;
        m_app->stopCategory(1);
    }
}

void Race::fillResultsTable()
{
    const bool timedRun = m_setup->gameType == TimedRun;
    const bool coinRace = m_setup->gameType == CoinRace;
    const float target = careerTargetTime();
    for (int32_t i = 0; i < m_kartCount; ++i) {
        const Kart& kart = *m_karts[i];
        const int32_t row = kart.m_rank;
        if (row < 0 || row >= kMaxKarts || !m_resultsTime[row])
            continue;
        m_resultsTime[row]->setText(scoring::resultTime(kart.m_finishTime, timedRun, target));
        m_resultsName[row]->setText(gui::plainText(m_setup->playerName[i]));
        if (coinRace && m_resultsCoins[row]) {
            m_resultsCoins[row]->setText(std::to_string(m_resultCoins[i]));
            m_resultsCoins[row]->show();
            m_resultsCoinImage[row]->show();
        }
    }
}

// Another machine's time for its kart came after this machine ranked the
// race (its own estimate stood in for it): the places are taken again, so
// that every machine shows the order the driving machines timed.
void Race::rerankAfterLateFinish()
{
    if (m_countdownPhase != 6 || m_abandoned || m_setup->gameType == LastManStanding)
        return;
    rankKarts();
    fillResultsTable();
}

void Race::finishRemainingKarts()
{
    if (m_kartCount < 1)
        return;
    float latest = m_karts[0]->m_finishTime;
    for (int32_t i = 1; i < m_kartCount; ++i)
        if (m_karts[i]->m_finished && m_karts[i]->m_finishTime > latest)
            latest = m_karts[i]->m_finishTime;

    scoring::Unfinished unfinished[kMaxKarts];
    int32_t indices[kMaxKarts];
    int32_t count = 0;
    for (int32_t i = 0; i < m_kartCount; ++i) {
        Kart& kart = *m_karts[i];
        if (kart.m_finished)
            continue;
        // A player who left the game has no time: nobody would send one,
        // and an estimate of each machine's own could place the kart
        // differently on each. It ranks behind the karts that stayed.
        if (m_departed[i]) {
            kart.m_finishTime = -1.0f;
            kart.m_finished = 1;
            continue;
        }
        const int32_t key = progressKey(kart);
        unfinished[count] = {key >> 8, key & 255};
        indices[count++] = i;
    }
    float times[kMaxKarts];
    scoring::estimateFinishTimes(latest, m_setup->laps, unfinished, count, times, engineRand);
    for (int32_t n = 0; n < count; ++n) {
        Kart& kart = *m_karts[indices[n]];
        kart.m_finishTime = times[n];
        // Marked finished as the other machines mark it on the announcement,
        // so that crossing the line later cannot change the time booked.
        kart.m_finished = 1;
        kart.sendFinish();
        m_standIn[indices[n]] = kart.drivenElsewhere() ? 1 : 0;
    }
}

void Race::rankKarts()
{
    float times[kMaxKarts];
    int32_t order[kMaxKarts];
    int32_t rank[kMaxKarts];
    for (int32_t i = 0; i < m_kartCount; ++i)
        times[i] = m_karts[i]->m_finishTime;
    const bool lastManStanding = m_setup->gameType == LastManStanding;
    scoring::rankByTime(times, m_kartCount, lastManStanding, order, rank, lastManStanding ? m_energyLeft : nullptr);
    // A race given up keeps the order the give-up left: the player last,
    // the others in their places on the track. In last man standing the
    // times give that order: the player, without a time, counts as out
    // first.
    if (!m_abandoned || lastManStanding)
        for (int32_t i = 0; i < m_kartCount; ++i)
            m_karts[i]->m_rank = rank[i];
}

void Race::storeResults()
{
    rankKarts();

    // The coins a coin race pays by: the player's own, a computer driver's
    // by chance, as it collects none.
    if (m_setup->gameType == CoinRace)
        for (int32_t p = 0; p < m_kartCount; ++p)
            m_resultCoins[p] = p == 0 ? m_karts[0]->m_coins : engineRand() % kComputerCoinsModulo;

    ProfileStore* store = m_app ? m_app->m_profileStore : nullptr;
    const int32_t ccm = m_setup->ccm;
    const int32_t race = m_setup->careerRace;
    if (m_setup->mode == 3 && store && ccm >= 0 && ccm < ProfileStore::kClasses && race >= 0 &&
        race < ProfileStore::kRaces) {
        const float target = careerTargetTime();
        for (int32_t p = 0; p < m_kartCount; ++p) {
            const Kart& kart = *m_karts[p];
            store->setRank(p, ccm, race, kart.m_rank);
            // A kart without a time (one still under way when the race was
            // given up) books none.
            const bool timed = kart.m_finishTime >= 0.0f;
            store->setTime(p, ccm, race, timed ? kart.m_finishTime : -1.0f);
            int32_t kudos = store->getKudos(p);
            int32_t points = store->getSeasonPoints(p, ccm);
            // The player who gave the race up is paid nothing; the others
            // are paid for the places they had.
            if (!m_abandoned || p != m_viewKart[0]) {
                const int32_t coins = m_setup->gameType == CoinRace ? m_resultCoins[p] : 0;
                const float margin = timed ? target - kart.m_finishTime : 0.0f;
                const scoring::Award award = scoring::careerAward(m_setup->gameType, kart.m_rank, coins, margin);
                kudos += award.kudos;
                points += award.seasonPoints;
            }
            store->setKudos(p, kudos);
            store->setSeasonPoints(p, ccm, points);
        }
    }

    Highscores* highscores = m_app ? m_app->m_highscores : nullptr;
    if (m_setup->mode == 0 && highscores && m_kartCount > 0) {
        m_setup->highscoreSlot = -1;
        HighscoreTable* table = nullptr;
        if (m_setup->gameType == SingleRace) {
            table = highscores->table(ccm, m_app->m_config.singleRaceTrackIndex(m_setup->level), m_setup->laps);
        } else if (m_setup->gameType == LastManStanding) {
            // Each arena of the track list has its table; a track beyond the
            // three goes to the first.
            const int32_t arena = m_app->m_config.lastManStandingTrackIndex(m_setup->level);
            table = highscores->extraTable(ccm, arena >= 0 && arena < Highscores::kArenas ? arena : 0);
        }
        if (table) {
            const int32_t player = m_viewKart[0];
            const HighscoreEntry entry(m_setup->kartName[player], m_setup->playerName[player], 0,
                                       m_karts[player]->m_finishTime, 0);
            m_setup->highscoreSlot = table->insert(entry);
            if (m_setup->highscoreSlot != -1)
                highscores->save();
        }
    }
    if (m_app)
        m_app->setGlobalVariable(kMusicVariable, kResultsMusic);
}
