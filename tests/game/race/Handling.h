#pragma once
// How a kart handles at the keys, measured as vehicles are measured: on
// open level ground (a flat pad of road laid into the race's scene, clear
// of the level), at the kart's racing speed (its top speed with Up held),
// with the keys going in as window messages through the input to the
// keyboard driver at a given frame rate.
//
// - Steady arc: Left held for 3 s with Up held. Once the wheels have turned
//   (0.3 s on), the yaw rate, the angle between the kart's nose and its
//   direction of travel (the slip angle) and the speed. The yaw rate is the
//   heading's change over a tenth of a second, as a yaw-rate sensor's filter
//   would give it: a single 0.01 s step of the solver moves the heading by
//   a jittery amount.
// - In proportion: holds of Left of 0.1, 0.2, 0.3, 0.5 and 1.0 s, each
//   from a straight run; the heading's change 1.5 s after the press.
// - Lift-off and brake in a bend: in the steady arc, Up let go (for 1.5 s),
//   and separately Down pressed for 0.5 s (Up still held); the largest slip
//   angle from then on for 1.5 s, while the kart still moves.
// - At a crawl: Up and Left held together from a standstill; the yaw rate
//   as the kart passes kCrawl. Small as the lock at speed is, the kart must
//   still turn round a hairpin or off a wall at a crawl.
#include "engine/core/archive/ArchiveFile.h"

#include <array>
#include <cstdint>
#include <string>

struct ArcFigures {
    float speedBefore = 0.0f; // m/s, when the key went down
    float meanYaw = 0.0f;     // degrees a second, from 0.3 s to the end of the hold
    float lowestYaw = 0.0f, highestYaw = 0.0f;
    float largestSlip = 0.0f; // degrees, nose to travel
    float lowestSpeed = 0.0f; // m/s
};

struct Handling {
    static constexpr std::array<double, 5> kHolds = {0.1, 0.2, 0.3, 0.5, 1.0};

    ArcFigures arc;
    // Degrees of heading 1.5 s after each press of kHolds.
    std::array<float, kHolds.size()> turn{};
    // Largest slip angle (degrees) after lifting off and after braking.
    float liftSlip = 0.0f;
    float brakeSlip = 0.0f;
    // Degrees a second of turn at kCrawl metres a second.
    static constexpr float kCrawl = 6.0f;
    float crawlYaw = 0.0f;
    // Empty when every run could be made; else what went wrong (the kart was
    // put back on the track, or did not reach its speed).
    std::string fault;
};

// The kart `kartName` of the data set in `data`, in engine class `ccm` (0
// to 2), driven at `framesPerSecond`.
Handling measureHandling(ArchiveFile& data, const std::string& kartName, int32_t ccm, int32_t framesPerSecond);
// Just the turn at a crawl (Handling::crawlYaw); `fault` as Handling::fault.
float measureCrawl(ArchiveFile& data, const std::string& kartName, int32_t ccm, int32_t framesPerSecond,
                   std::string& fault);
