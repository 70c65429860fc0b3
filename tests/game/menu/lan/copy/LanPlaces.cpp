#include "LanPlaces.h"

#include "game/app/Application.h"
#include "game/app/Gui.h"
#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"
#include "game/race/AIKartController.h"
#include "game/race/Kart.h"
#include "game/race/Path.h"
#include "game/race/KartController.h"
#include "game/race/Race.h"

#include <CEGUI/GUIContext.h>
#include <CEGUI/Window.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The pace of each player's driver, of its kart's own top speed: the guest
// never catches the host.
constexpr float kHostPace = 1.0f;
constexpr float kGuestPace = 0.8f;
// How far beside the racing line the computer karts stand.
constexpr double kKerbside = 8.5;

// A player's kart driven along the racing line at a steady pace, without
// the rubber band: a player to the race (it holds the race open).
class LineDriver : public AIKartController {
public:
    explicit LineDriver(float pace) : AIKartController(0), m_pace(pace) {}
    int32_t getType() const override { return Human; }
    void update() override
    {
        AIKartController::update();
        if (m_kart)
            m_kart->m_forwardSpeed = m_kart->m_baseForwardSpeed * m_pace;
    }

private:
    float m_pace;
};

// A computer kart held where it stands.
class Parked : public KartController {
public:
    int32_t getType() const override { return Computer; }
};

void drive(Kart& kart, KartController* driver)
{
    driver->addRef();
    if (kart.m_controller)
        kart.m_controller->release();
    kart.m_controller = driver;
    driver->m_kart = &kart;
    driver->reset();
}

// Off the racing line, on its own side of the road, level with where it
// stood.
void parkBeside(Race& race, Kart& kart)
{
    const Path& line = race.m_paths[0];
    if (!line.usable())
        return;
    Vector3 along;
    float lateral = 0.0f;
    const Vector3 onLine = line.closestPoint(kart.m_position, along, lateral);
    Vector3 away = kart.m_position - onLine;
    away.y = 0.0f;
    if (away.length() < 0.5f)
        away = kart.m_side;
    away = away * float(kKerbside / away.length());
    kart.setTransform(onLine + away + Vector3{0.0f, 0.3f, 0.0f}, {0.0f, std::atan2(along.x, along.z), 0.0f});
}

// The rank the HUD shows, as the rank it stands for; -1 for none.
int32_t rankShown()
{
    CEGUI::Window* root = gui::context().getRootWindow();
    const Application* app = Application::instance();
    if (!root || !app || !app->m_textTable || !root->isChild("HUD/LblRankValue"))
        return -1;
    const std::string shown = root->getChild("HUD/LblRankValue")->getText().c_str();
    for (int32_t rank = 0; rank < Race::kMaxKarts; ++rank)
        if (shown == app->m_textTable->getText(7000 + 10 * rank).c_str())
            return rank;
    return -1;
}

} // namespace

LanPlaces::LanPlaces(Race& race, bool host, std::function<void(const std::string&)> say)
    : m_race(race), m_host(host), m_say(std::move(say))
{
    const int32_t own = m_race.m_setup->localSlot;
    if (m_host) {
        drive(*m_race.m_karts[own], new LineDriver(kHostPace));
        for (int32_t i = 0; i < m_race.m_kartCount; ++i) {
            Kart& kart = *m_race.m_karts[i];
            if (kart.m_controller && kart.m_controller->getType() == KartController::Computer) {
                drive(kart, new Parked);
                parkBeside(m_race, kart);
            }
        }
    } else {
        // Standing until the host leads.
        drive(*m_race.m_karts[own], new Parked);
    }
}

bool LanPlaces::wanted()
{
    const char* places = std::getenv("VORLUND_LAN_PLACES");
    return places && std::string(places) == "1";
}

int32_t LanPlaces::hostKart() const
{
    for (int32_t i = 0; i < m_race.m_kartCount; ++i)
        if (m_race.m_setup->lobbySlot[i] == 0)
            return i;
    return -1;
}

// The other player's kart: not the host's, and driven by a player.
int32_t LanPlaces::guestKart() const
{
    const RaceSetup& setup = *m_race.m_setup;
    for (int32_t i = 0; i < m_race.m_kartCount; ++i) {
        if (i == hostKart())
            continue;
        if (m_host ? setup.playerType[i] == 5 : i == setup.localSlot)
            return i;
    }
    return -1;
}

void LanPlaces::frame(double sinceStart)
{
    const int32_t host = hostKart(), guest = guestKart();
    if (host < 0 || guest < 0)
        return;
    const int32_t hostRank = m_race.m_karts[host]->m_rank;
    const int32_t guestRank = m_race.m_karts[guest]->m_rank;
    if (!m_host && !m_guestOff && hostRank == 0 && m_race.m_started) {
        m_guestOff = true;
        drive(*m_race.m_karts[guest], new LineDriver(kGuestPace));
    }
    const int32_t own = m_host ? hostRank : guestRank;
    if (m_race.m_started && rankShown() != own)
        m_say("hud shows " + std::to_string(rankShown()) + " for rank " + std::to_string(own));
    const std::string pair = std::to_string(hostRank) + " " + std::to_string(guestRank);
    if (hostRank != m_lastHost || guestRank != m_lastGuest) {
        m_lastHost = hostRank;
        m_lastGuest = guestRank;
        m_say("places " + pair);
    }
    const int32_t second = int32_t(sinceStart);
    if (sinceStart >= 0.0 && second != m_lastSecond) {
        m_lastSecond = second;
        m_say("second " + std::to_string(second) + " " + pair);
    }
}
