#include "KeyDriver.h"

#include "engine/core/archive/ArchiveFile.h"
#include "engine/core/math/Random.h"
#include "game/app/WinInput.h"
#include "game/race/HumanKartController.h"
#include "game/race/Kart.h"
#include "game/race/Path.h"
#include "game/race/VectorOps.h"
#include "platform/win/Keyboard.h"
#include "platform/win/MessageQueue.h"

#include <algorithm>
#include <cmath>

namespace {

// The virtual key of each key the driver uses, as Windows names it.
BYTE virtualKeyOf(uint8_t dik)
{
    switch (dik) {
    case Keyboard::kUp: return VK_UP;
    case Keyboard::kDown: return VK_DOWN;
    case Keyboard::kLeft: return VK_LEFT;
    case Keyboard::kRight: return VK_RIGHT;
    case Keyboard::kDelete: return VK_DELETE;
    default: return 0;
    }
}

float flat(const Vector3& d)
{
    return std::hypot(d.x, d.z);
}

float wrapAngle(float a)
{
    return std::remainder(a, 6.2831853f);
}

// Where the driver looks: the road's middle this far ahead, metres and
// seconds at the kart's speed.
constexpr float kAhead = 6.0f;
constexpr float kAheadTime = 0.6f;
// How far along the road the driver judges the bends: from here to this
// far, metres and seconds at its speed, as the turn of the road's direction
// over stretches of kBendSpan metres, read every kBendStep.
constexpr float kBendFrom = 8.0f;
constexpr float kBendTime = 1.6f;
constexpr float kBendStep = 3.0f;
constexpr float kBendSpan = 12.0f;
// The road no further from the nose than kDeadBand (radians) is straight
// ahead; from kFullKey on the key stays down.
constexpr float kDeadBand = 0.04f;
constexpr float kFullKey = 0.2f;
// How hard a person learns to take a bend with this kart: metres a second
// squared across the road; a tenth faster than that, the brake.
constexpr float kCornering = 7.0f;
constexpr float kBrakeOver = 1.1f;
constexpr float kStuckSpeed = 1.0f;
constexpr double kStuckSeconds = 3.0;

} // namespace

void Keyboard::set(uint8_t dik, bool down)
{
    if (m_down[dik] == (down ? 1 : 0))
        return;
    m_down[dik] = down ? 1 : 0;
    // The message's key data as the platform writes it: the scan code, the
    // extended-key bit for the arrows' own block, and on a key up the
    // previous-state and transition bits.
    uint32_t bits = 1u | (uint32_t(dik & 0x7F) << 16);
    if (dik & 0x80)
        bits |= 1u << 24;
    if (!down)
        bits |= (1u << 30) | (1u << 31);
    m_input.handleMessage(m_input.m_window, down ? WM_KEYDOWN : WM_KEYUP, virtualKeyOf(dik), LPARAM(bits));
}

void Keyboard::releaseAll()
{
    for (int dik = 0; dik < 256; ++dik)
        set(uint8_t(dik), false);
}

void runFrame(RaceRig& rig, double seconds)
{
    rig.frame(seconds);
    rig.input.endFrame();
}

KeyDriver::KeyDriver(const Race& race, const Kart& kart, WinInput& input) : m_race(race), m_kart(kart), m_keys(input)
{
    std::fill(std::begin(m_movedAt), std::end(m_movedAt), -1e9);
    const Path& left = race.m_paths[1];
    const Path& right = race.m_paths[2];
    const size_t n = std::min(left.points.size(), right.points.size());
    for (size_t i = 0; i < n; ++i)
        m_points.push_back((left.points[i] + right.points[i]) * 0.5f);
    m_along.assign(m_points.size() + 1, 0.0f);
    for (size_t i = 0; i < m_points.size(); ++i)
        m_along[i + 1] = m_along[i] + flat(m_points[(i + 1) % m_points.size()] - m_points[i]);
}

void KeyDriver::frame(RaceRig& rig, double seconds)
{
    if (m_seen.empty())
        see(m_race.raceClock());
    act(m_race.raceClock());
    runFrame(rig, seconds);
    see(m_race.raceClock());
}

void KeyDriver::see(double clock)
{
    if (m_points.size() < 2)
        return;
    const Kart& k = m_kart;
    const Vector3 ahead = pointAhead(k.m_position, kAhead + kAheadTime * k.m_speed) - k.m_position;
    const float angle = std::atan2(vec::dot(ahead, k.m_side), vec::dot(ahead, k.m_forward));
    // The bend: the sharpest stretch of the road from here to where the
    // kart will be in a second and a half, as the turn of the road's
    // direction over a few metres.
    const float reach = kBendFrom + kBendTime * k.m_speed;
    std::vector<float> headings;
    for (float d = 0.0f; d <= reach; d += kBendStep) {
        const Vector3 a = pointAhead(k.m_position, d), b = pointAhead(k.m_position, d + kBendStep);
        headings.push_back(std::atan2(b.x - a.x, b.z - a.z));
    }
    const size_t span = size_t(kBendSpan / kBendStep);
    float sharpest = 0.0f;
    for (size_t i = span; i < headings.size(); ++i)
        sharpest = std::max(sharpest, std::fabs(wrapAngle(headings[i] - headings[i - span])) / kBendSpan);
    m_seen.push_back({clock, angle, sharpest, k.m_speed});
}

void KeyDriver::press(uint8_t dik, bool down, double clock)
{
    if (m_keys.down(dik) == down || clock - m_movedAt[dik] < kShortestPress - 1e-6)
        return;
    m_keys.set(dik, down);
    m_movedAt[dik] = clock;
}

void KeyDriver::steer(float angle, double clock)
{
    // Far off the road's middle the key stays down; nearer it, the key is
    // tapped, down for a share of the time that grows with how far off the
    // middle lies, each tap and each pause at least the shortest press.
    const uint8_t toward = angle > 0.0f ? Keyboard::kLeft : Keyboard::kRight;
    const uint8_t away = angle > 0.0f ? Keyboard::kRight : Keyboard::kLeft;
    press(away, false, clock);
    const float share = std::fabs(angle) <= kDeadBand ? 0.0f : std::min(1.0f, std::fabs(angle) / kFullKey);
    if (share <= 0.0f) {
        press(toward, false, clock);
        return;
    }
    const double down = share >= 0.5f ? kShortestPress * share / (1.0f - share) : kShortestPress;
    const double up = share >= 0.5f ? kShortestPress : kShortestPress * (1.0f - share) / share;
    const double since = clock - m_movedAt[toward];
    if (m_keys.down(toward))
        press(toward, share >= 1.0f || since < down - 1e-6, clock);
    else
        press(toward, since >= up - 1e-6, clock);
}

void KeyDriver::act(double clock)
{
    // The newest view at least a reaction old; a hair under it, so that the
    // frame a reaction ago counts however the clock's sums round.
    const double seenBy = clock - kReaction + 1e-6;
    while (m_seen.size() > 1 && m_seen[1].clock <= seenBy)
        m_seen.pop_front();
    if (m_seen.empty() || m_seen.front().clock > seenBy)
        return;
    const Seen& s = m_seen.front();
    steer(s.angle, clock);
    // The speed the bend ahead allows, from the kart's grip as a person
    // learns it; off the throttle above it, on the brake far above.
    const float allowed = s.bend > 0.0f ? std::sqrt(kCornering / s.bend) : 1e9f;
    press(Keyboard::kUp, s.speed < allowed, clock);
    press(Keyboard::kDown, s.speed > allowed * kBrakeOver, clock);
    // Stuck for a while, the driver asks to be put back on the track; the
    // time before its first view is no time stuck.
    if (s.speed > kStuckSpeed || m_movingAt < 0.0)
        m_movingAt = s.clock;
    const bool stuck = s.clock - m_movingAt > kStuckSeconds;
    press(Keyboard::kDelete, stuck, clock);
    if (stuck && m_keys.down(Keyboard::kDelete))
        m_movingAt = s.clock;
}

Vector3 KeyDriver::pointAhead(const Vector3& p, float distance)
{
    // The point of the line nearest to p is searched near the last one, so
    // that a road crossing itself on a bridge keeps the driver on its own
    // stretch.
    const size_t n = m_points.size();
    auto nearestIn = [&](size_t from, size_t count) {
        size_t best = from % n;
        float bestD = 1e30f;
        for (size_t k = 0; k < count; ++k) {
            const size_t i = (from + k) % n;
            const float d = flat(m_points[i] - p);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return std::make_pair(best, bestD);
    };
    auto [index, d] = nearestIn(m_index + n - 4, 40);
    if (!m_placed || d > 20.0f)
        index = nearestIn(0, n).first;
    m_placed = true;
    m_index = index;
    const float total = m_along[n];
    const float s = std::fmod(m_along[index] + distance, total);
    const size_t i = size_t(std::upper_bound(m_along.begin(), m_along.end(), s) - m_along.begin()) - 1;
    const Vector3& a = m_points[i % n];
    const Vector3& b = m_points[(i + 1) % n];
    const float length = m_along[i + 1] - m_along[i];
    const float t = length > 0.0f ? (s - m_along[i]) / length : 0.0f;
    return a + (b - a) * t;
}

void LapWatch::observe(const Kart& kart, double clock)
{
    // A stay off the road that ends this long before the next counts apart.
    constexpr double kBackOnRoad = 1.0;
    const bool putBack = m_putBackWatch.putBack(kart);
    if (putBack)
        ++putBacks;
    if (kart.m_lap > lap) {
        if (lap >= 1 && lap <= laps && kart.m_lapTime > 0.0f)
            lapTimes.push_back(kart.m_lapTime);
        lap = kart.m_lap;
    }
    const bool rough = kart.m_onRoughGround != 0 || putBack;
    if (rough && !m_off && lap >= 1 && lap <= laps && clock - m_onRoadSince > kBackOnRoad) {
        ++offRoad[size_t(lap)];
        offRoadAt.push_back({lap, clock, kart.m_position, kart.m_speed, putBack});
    }
    if (!rough && m_off)
        m_onRoadSince = clock;
    m_off = rough;
    if (rough)
        m_onRoadSince = clock;
}

int32_t LapWatch::offRoadTotal() const
{
    int32_t total = 0;
    for (int32_t n : offRoad)
        total += n;
    return total;
}

CircuitRun driveCircuit(ArchiveFile& data, const std::string& level, const std::string& kart, int32_t ccm,
                        int32_t framesPerSecond, int32_t laps, double limit)
{
    CircuitRun run;
    // The same power-ups on the road in every run.
    engineSrand(1);
    RaceRig rig;
    if (!rig.app->m_config.loadConfig(data))
        return run;
    RaceSetup& setup = rig.setUp(1, 1, level);
    setup.kartName[0] = kart;
    setup.ccm = ccm;
    setup.laps = laps;
    TestRace& race = rig.make();
    race.m_controllerMaker = [&rig](int32_t) { return new HumanKartController(&rig.input, 1); };
    race.m_finishControllerMaker = [](int32_t) { return new KartController(); };
    race.load(&data, setup, &rig.input);
    // The driver keeps to the middle between the side lanes.
    if (!race.loaded() || race.m_pathCount < 3 || race.m_paths[1].points.size() != race.m_paths[2].points.size())
        return run;
    run.loaded = true;
    rig.startRace();
    rig.input.m_keys[0x39] = 0;
    const Kart& k = *race.m_karts[0];
    KeyDriver driver(race, k, rig.input);
    LapWatch watch(laps);
    const double frame = 1.0 / double(framesPerSecond);
    while (!k.m_finished && race.raceClock() < limit) {
        driver.frame(rig, frame);
        watch.observe(k, race.raceClock());
    }
    run.finished = k.m_finished != 0;
    run.lapTimes = watch.lapTimes;
    run.offRoad = watch.offRoad;
    run.offRoadTotal = watch.offRoadTotal();
    run.offRoadAt = watch.offRoadAt;
    run.putBacks = watch.putBacks;
    return run;
}
