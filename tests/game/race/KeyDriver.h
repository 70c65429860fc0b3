#pragma once
// A person at the keyboard, for tests that race a kart the way a player
// does: the keys go in as the window messages the platform posts for them,
// so that they take the whole way through the input to the keyboard driver.
#include "engine/core/math/Vector3.h"
#include "RaceRig.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class ArchiveFile;

class Kart;
class Path;
class WinInput;

// The keys of a keyboard, pressed and let go through the input's window
// messages: a key down when a key goes down (none again while it is held),
// a key up when it comes up.
class Keyboard {
public:
    explicit Keyboard(WinInput& input) : m_input(input) {}
    // dik: the key's DirectInput code, one of those below.
    void set(uint8_t dik, bool down);
    bool down(uint8_t dik) const { return m_down[dik] != 0; }
    void releaseAll();

    // Key set 1: the arrows, Space and Delete.
    static constexpr uint8_t kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD, kDelete = 0xD3;

private:
    WinInput& m_input;
    uint8_t m_down[256] = {};
};

// One frame as the program's main loop runs it: the race's frame, then the
// input's end of frame (the key messages for the next frame come after it).
void runFrame(RaceRig& rig, double seconds);

// Drives a kart round a circuit as a person new to the game does: the arrow
// keys only, each either down or up and, once moved, left so for at least a
// tenth of a second; chosen from what the screen showed 150 ms before;
// steering towards the middle of the road ahead, to the left of the kart's
// nose or to its right, without leading how that point swings across the
// screen: far off, the key stays down, nearer, it is tapped, down the longer
// the further off the middle lies; off the throttle when the bend ahead is
// too sharp for the kart's speed, on the brake when it is well too sharp;
// and asking to be put back when stuck. The picture is the kart's pose,
// which is all the chase view shows of where the road lies. The middle of
// the road is taken halfway between the computers' two side lanes (the
// race's paths 1 and 2), which the levels lay either side of it.
class KeyDriver {
public:
    KeyDriver(const Race& race, const Kart& kart, WinInput& input);

    // A frame of `seconds` with the keys the driver chose, then a look at
    // what it showed.
    void frame(RaceRig& rig, double seconds);

    // A person's reaction: the keys follow what the screen showed this long ago.
    static constexpr double kReaction = 0.15;
    // Nobody moves a key again sooner than this.
    static constexpr double kShortestPress = 0.1;

private:
    // What the screen shows, when: how far to the left of the kart's nose
    // the road ahead lies (radians), how sharp the sharpest bend ahead is
    // (radians a metre), and how fast the kart goes.
    struct Seen {
        double clock;
        float angle;
        float bend;
        float speed;
    };

    void see(double clock);
    void act(double clock);
    // Left or Right towards the road's middle, `angle` to the left.
    void steer(float angle, double clock);
    // Moves a key unless it moved less than kShortestPress ago.
    void press(uint8_t dik, bool down, double clock);
    // The middle of the road `distance` along it from the point nearest to p.
    Vector3 pointAhead(const Vector3& p, float distance);

    const Race& m_race;
    const Kart& m_kart;
    Keyboard m_keys;
    std::vector<Vector3> m_points;
    std::vector<float> m_along;
    std::deque<Seen> m_seen;
    double m_movedAt[256];
    double m_movingAt = -1.0;
    size_t m_index = 0;
    bool m_placed = false;
};

// Where and how a stay off the road began.
struct OffRoad {
    int32_t lap;
    double clock;
    Vector3 position;
    float speed;
    bool putBack;
};

// The laps and the stays off the road of one kart, frame by frame: a stay
// off the road begins when a wheel touches rough ground or the race puts the
// kart back on the track, and counts apart from the one before when the kart
// was back on the road for a second in between.
struct LapWatch {
    explicit LapWatch(int32_t laps) : laps(laps), offRoad(size_t(laps) + 2, 0) {}
    void observe(const Kart& kart, double clock);
    int32_t offRoadTotal() const;

    int32_t laps;
    int32_t lap = 0;
    std::vector<float> lapTimes;
    // Stays off the road begun in each lap (index 1 to laps).
    std::vector<int32_t> offRoad;
    std::vector<OffRoad> offRoadAt;
    // Times the race put the kart back on the track (rolled over, stuck, or
    // asked to).
    int32_t putBacks = 0;

private:
    bool m_off = false;
    double m_onRoadSince = 0.0;
    PutBackWatch m_putBackWatch;
};

// A single race of `laps` laps on `level` of the data set in `data`, the
// driver above in `kart` of engine class `ccm` at `framesPerSecond`, alone
// on the road; it ends when the kart finishes or after `limit` seconds.
struct CircuitRun {
    bool loaded = false;
    bool finished = false;
    std::vector<float> lapTimes;
    // Stays off the road begun in each lap (index 1 to laps) and in all.
    std::vector<int32_t> offRoad;
    int32_t offRoadTotal = 0;
    std::vector<OffRoad> offRoadAt;
    int32_t putBacks = 0;
};
CircuitRun driveCircuit(ArchiveFile& data, const std::string& level, const std::string& kart, int32_t ccm,
                        int32_t framesPerSecond, int32_t laps, double limit);
