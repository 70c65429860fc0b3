#pragma once
// What a copy of the game does in a race that watches the places
// (VORLUND_LAN_PLACES=1): the two players drive the racing line, the
// host's player at full pace from the start, the guest's slower and only
// once the host's kart leads on its machine, and the host holds its
// computer karts on the grid, so that no two karts are ever close enough
// for two machines to see them either way round. Each frame the places
// this machine gives both players go out as "places H G" lines whenever
// they change, and every whole second after the start as "second S H G"; H and
// G are the ranks (0 leads) of the host's kart and the guest's, and the own
// kart's rank is the one its HUD shows.
#include <cstdint>
#include <functional>
#include <string>

class Race;

class LanPlaces {
public:
    // On the grid: the drivers take over.
    LanPlaces(Race& race, bool host, std::function<void(const std::string&)> say);
    // Whether this run watches the places.
    static bool wanted();
    // After each frame; the seconds since the start, negative before it.
    void frame(double sinceStart);

private:
    int32_t hostKart() const;
    int32_t guestKart() const;

    Race& m_race;
    bool m_host;
    std::function<void(const std::string&)> m_say;
    bool m_guestOff = false;
    int32_t m_lastHost = -1;
    int32_t m_lastGuest = -1;
    int32_t m_lastSecond = -1;
};
