#pragma once
// A single race as a player starts one from the menu: the person at the keys
// of KeyDriver.h from the back of the grid against six computers, three laps
// of a circuit of the packed data set. The race is a race when the computers
// keep up with the person without a procession of put-backs.
#include <cstdint>
#include <string>
#include <vector>

class ArchiveFile;

struct RaceWithComputers {
    // The race's bounds: the first computer in within this share of the
    // person's time, either side; two or more within the second; the
    // computers put back at most this often, a kart a lap.
    static constexpr float kFirstWithin = 0.10f;
    static constexpr float kTwoWithin = 0.20f;
    static constexpr int32_t kWithinCount = 2;
    static constexpr float kMostPutBacks = 0.3f;
    static constexpr int32_t kLaps = 3;
    static constexpr int32_t kComputers = 6;

    bool loaded = false;
    std::string level;
    int32_t ccm = 0;
    bool personFinished = false;
    float personTime = 0.0f;
    // The person's stays off the road and put-backs over the three laps.
    int32_t personOffRoad = 0;
    int32_t personPutBacks = 0;
    // Each computer's time over the line, by kart; negative while it had not
    // come in when the race could no longer be one (a fifth longer than the
    // person's time).
    std::vector<float> computerTimes;
    // Times the race put the computers back on the track, from the start to
    // their finish, and of those the ones within kCauseWindow seconds of a
    // power-up's hit (a hole's return among them) and, of the rest, of a
    // touch with another kart (centres nearer than kTouching); the others
    // rolled over or spun alone.
    static constexpr double kCauseWindow = 3.0;
    static constexpr float kTouching = 2.3f;
    int32_t computerPutBacks = 0;
    int32_t putBacksAfterHit = 0;
    int32_t putBacksAfterTouch = 0;
    // The computers' stays off the road, all of them together.
    int32_t computerOffRoad = 0;

    // The first computer in within kFirstWithin of the person's time, and
    // kWithinCount of them within kTwoWithin.
    bool firstWithin() const;
    bool twoWithin() const;
    // Each computer's time as a share of the person's, the earliest first;
    // one that had not come in counts as far behind.
    std::vector<float> shares() const;
    float putBacksPerKartLap() const;
    // Empty when the race is a race, else what it missed.
    std::string misses() const;
    // One line: the person's time, stays off the road and put-backs, the
    // computers' times as shares of it, their put-backs and stays off the road.
    std::string summary() const;
};

// The race on `level` in engine class `ccm` (0 to 2), the person's frames at
// `framesPerSecond`, its random numbers (power-ups, the computers' changes of
// line) from `seed`.
RaceWithComputers raceWithComputers(ArchiveFile& data, const std::string& level, int32_t ccm,
                                    int32_t framesPerSecond, uint32_t seed = 1);
