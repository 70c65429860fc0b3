// The race's network messages from other machines (the power-up ones are in
// RacePowerupMessages.cpp), and the handlers' life with the race. Every
// field is checked before it selects a kart or an animation.
#include "game/race/Race.h"

#include "engine/core/base/Report.h"
#include "game/app/Application.h"
#include "game/app/Gui.h"
#include "game/app/Hud.h"
#include "game/app/RaceSetup.h"
#include "game/app/TextTable.h"
#include "game/net/NetControl.h"
#include "game/net/NetPayload.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/VectorOps.h"

#include <cstdio>
#include <string>

namespace {

// The race's message ids and their payload sizes.
struct RaceMessage {
    int32_t id;
    int32_t size;
    void (Race::*handler)(const uint8_t*, int32_t);
};
const RaceMessage kReady = {31, 1, &Race::onReadyMessage};
// In the order they are registered after loading.
const RaceMessage kLater[] = {
    {32, 1, &Race::onUnusedMessage},   {34, 18, &Race::onAnimationMessage}, {35, 6, &Race::onAnimationEndMessage},
    {33, 4, &Race::onHitMessage},      {36, 5, &Race::onFinishMessage},     {37, 37, &Race::onPoseMessage},
    {38, 26, &Race::onSpawnMessage},
};
const int32_t kRemovalOrder[] = {31, 32, 34, 35, 33, 36, 37, 38};
enum MessageId : int32_t { Ready = 31, AnimationStart = 34, AnimationEnd = 35, Finish = 36, Pose = 37 };

// What the karts' own animations use, with room: a blend weight, a fade and
// a hold beyond these come from no kart.
constexpr float kMaxAnimationWeight = 10.0f;
constexpr float kMaxAnimationFade = 10.0f;
constexpr float kMaxAnimationHold = 10000.0f;
// The fade-out of an animation end that keeps the envelope's own.
constexpr float kKeepFadeOut = -1.0f;
// A finish time (seconds since the start) beyond a day is nobody's.
constexpr float kMaxFinishTime = 86400.0f;
// The shortest horizontal side a remote kart is turned by (its nose within a
// thousandth of a degree of the vertical has none).
constexpr double kLeastSideLength = 1e-5;

// Whether the payload held exactly its fields, each of them a number;
// refused with the reason when not.
bool wellFormed(const NetPayload& in, int32_t id, int32_t size, const char* message)
{
    if (in.remaining() != 0 || !in.good()) {
        refuseReceived(id, message,
                       "it is " + std::to_string(size) + " bytes long or carries a value that is not a number");
        return false;
    }
    return true;
}

bool within(float value, float low, float high)
{
    return value >= low && value <= high;
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

Vector3 readVector(NetPayload& in)
{
    Vector3 v;
    v.x = in.readFloat();
    v.y = in.readFloat();
    v.z = in.readFloat();
    return v;
}

bool drivenElsewhere(const Kart& kart)
{
    return kart.drivenElsewhere();
}

} // namespace

void Race::registerReadyHandler()
{
    NetControl::getInstance().addHandler(HandlerEntry(kReady.id, kReady.size, kReady.handler, this));
    m_handlersRegistered = true;
}

void Race::registerRaceHandlers()
{
    NetControl& net = NetControl::getInstance();
    for (const RaceMessage& m : kLater)
        net.addHandler(HandlerEntry(m.id, m.size, m.handler, this));
}

void Race::removeRaceHandlers()
{
    if (!m_handlersRegistered)
        return;
    NetControl& net = NetControl::getInstance();
    net.disconnect();
    for (int32_t id : kRemovalOrder)
        net.removeHandler(id);
    m_handlersRegistered = false;
}

// 31: i8 kart.
void Race::onReadyMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t kart = in.readChar();
    if (!wellFormed(in, Ready, size, "ready message"))
        return;
    // Another machine's karts may be ready while this one still builds its
    // own: the race's karts are those its set-up names.
    if (kart < 0 || kart >= m_setupKartCount)
        return refuseReceived(Ready, "ready message", "kart " + std::to_string(kart) + " is not in the race");
    m_ready[kart] = 1;
}

void Race::onUnusedMessage(const uint8_t*, int32_t) {}

// 34: i8 kart, u8 animation (bit 7 the start flag), f32 weight, fade-in,
// fade-out, hold.
void Race::onAnimationMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t kart = in.readChar();
    const uint8_t bits = in.readByte();
    const float weight = in.readFloat();
    const float fadeIn = in.readFloat();
    const float fadeOut = in.readFloat();
    const float hold = in.readFloat();
    if (!wellFormed(in, AnimationStart, size, "animation message"))
        return;
    const int32_t id = bits & 0x7F;
    if (kart < 0 || kart >= m_kartCount)
        return refuseReceived(AnimationStart, "animation message", "kart " + std::to_string(kart) + " is not in the race");
    if (id >= Kart::kAnimations)
        return refuseReceived(AnimationStart, "animation message", "animation " + std::to_string(id) + " does not exist");
    if (!within(weight, 0.0f, kMaxAnimationWeight) || !within(fadeIn, 0.0f, kMaxAnimationFade) ||
        !within(fadeOut, 0.0f, kMaxAnimationFade) || !within(hold, 0.0f, kMaxAnimationHold))
        return refuseReceived(AnimationStart, "animation message",
                              "weight " + number(weight) + ", fades " + number(fadeIn) + " and " + number(fadeOut) +
                                  " or hold " + number(hold) + " out of range");
    if (drivenElsewhere(*m_karts[kart]))
        m_karts[kart]->playAnimation(id, weight, fadeIn, fadeOut, hold, (bits & 0x80) != 0, false, false);
}

// 35: i8 kart, i8 animation, f32 fade-out.
void Race::onAnimationEndMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t kart = in.readChar();
    const int32_t id = in.readChar();
    const float fadeOut = in.readFloat();
    if (!wellFormed(in, AnimationEnd, size, "animation end message"))
        return;
    if (kart < 0 || kart >= m_kartCount)
        return refuseReceived(AnimationEnd, "animation end message",
                              "kart " + std::to_string(kart) + " is not in the race");
    if (id < 0 || id >= Kart::kAnimations)
        return refuseReceived(AnimationEnd, "animation end message",
                              "animation " + std::to_string(id) + " does not exist");
    if (fadeOut != kKeepFadeOut && !within(fadeOut, 0.0f, kMaxAnimationFade))
        return refuseReceived(AnimationEnd, "animation end message", "fade " + number(fadeOut) + " out of range");
    if (drivenElsewhere(*m_karts[kart]))
        m_karts[kart]->endAnimation(id, fadeOut, false);
}

// 36: i8 kart, f32 finish time.
void Race::onFinishMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t index = in.readChar();
    const float time = in.readFloat();
    if (!wellFormed(in, Finish, size, "finish message"))
        return;
    if (index < 0 || index >= m_kartCount)
        return refuseReceived(Finish, "finish message", "kart " + std::to_string(index) + " is not in the race");
    if (!within(time, 0.0f, kMaxFinishTime))
        return refuseReceived(Finish, "finish message", "time " + number(time) + " out of range");
    Kart& kart = *m_karts[index];
    // This machine times its own karts.
    if (!drivenElsewhere(kart))
        return;
    kart.m_finished = 1;
    kart.m_finishTime = time;
    // Its finish driver counts the laps it drives on.
    kart.m_lapState.setFinished();
    kart.resetEffects(true);
    // After this machine has ranked the race its own estimate stood in
    // for this time: the next frame ranks again.
    if (m_countdownPhase == 6)
        m_lateFinish = 1;
    m_standIn[index] = 0;
    if (m_setup->gameType == LastManStanding)
        kart.leaveTrack();
}

// 37: i8 kart, f32 x3 position, f32 x3 forward axis, f32 x3 side axis.
void Race::onPoseMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t index = in.readChar();
    const Vector3 position = readVector(in);
    const Vector3 forward = readVector(in);
    const Vector3 side = readVector(in);
    if (!wellFormed(in, Pose, size, "pose message"))
        return;
    if (index < 0 || index >= m_kartCount)
        return refuseReceived(Pose, "pose message", "kart " + std::to_string(index) + " is not in the race");
    // The physics and the camera take the pose as it is: a place outside
    // the level, or axes that turn no solid kart, keep the last good one.
    if (!insideLevel(position))
        return refuseReceived(Pose, "pose message",
                              "position (" + number(position.x) + ", " + number(position.y) + ", " +
                                  number(position.z) + ") is outside the level");
    if (!vec::kartAxes(forward, side))
        return refuseReceived(Pose, "pose message", "its axes are not a kart's: a nose of unit length and its "
                                                    "horizontal perpendicular");
    Kart& kart = *m_karts[index];
    // A kart out of a last-man-standing race stays away, and so does the
    // kart of a player who left (a pose may still have been on its way).
    if (!drivenElsewhere(kart) || (m_setup->gameType == LastManStanding && kart.m_finished) || m_departed[index])
        return;
    kart.m_position = position;
    // The side the kart sent is as long as the cosine of its pitch: the
    // kart is drawn from unit axes, not squeezed on a slope.
    kart.m_forward = vec::unit(forward);
    const Vector3 flat = vec::sideOf(kart.m_forward);
    // A nose straight up or down has no horizontal perpendicular to speak
    // of: the last side, horizontal, is at right angles to it.
    if (flat.length() >= kLeastSideLength)
        kart.m_side = vec::unit(flat);
}

// "Name left the game." on the message line, and the kart off the road:
// nobody drives it any more. Where it was counts for its place and its
// estimated time.
void Race::dropDepartedPlayers()
{
    if (m_messageUntil >= 0.0 && raceClock() >= m_messageUntil) {
        m_messageUntil = -1.0;
        if (m_hud)
            m_hud->setMessage("");
    }
    const uint32_t slots = NetControl::getInstance().takeDepartedSlots();
    if (!slots)
        return;
    for (int32_t i = 0; i < m_kartCount; ++i) {
        const int32_t slot = m_setup->lobbySlot[i];
        if (slot < 0 || slot >= 32 || !(slots & (1u << slot)) || !drivenElsewhere(*m_karts[i]) || m_departed[i])
            continue;
        Kart& kart = *m_karts[i];
        m_departed[i] = 1;
        // Nor does it hold back the start.
        m_ready[i] = 1;
        m_departedAt[i] = kart.m_position;
        kart.leaveTrack();
        if (m_hud)
            m_hud->hideMarker(kart.m_marker);
        if (m_hud && m_app && m_app->m_textTable) {
            std::string text = m_app->m_textTable->getText(kTextPlayerLeft).c_str();
            const size_t at = text.find("%s");
            if (at != std::string::npos)
                text.replace(at, 2, gui::escaped(m_setup->playerName[i]));
            m_hud->setMessage(text);
            m_messageUntil = raceClock() + kMessageTime;
        }
    }
}
