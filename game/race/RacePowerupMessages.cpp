// The power-up messages other machines send: hits on the karts this
// machine drives, and power-up objects their karts spawned. Every field is
// checked before it selects a kart or a kind.
#include "game/race/Race.h"

#include "game/net/NetPayload.h"
#include "game/race/Extras.h"
#include "game/race/Kart.h"
#include "game/race/KartController.h"
#include "game/race/VectorOps.h"

#include <string>

namespace {

enum MessageId : int32_t { Hit = 33, Spawn = 38 };

} // namespace

// 33: i8 hit kart, i8 kind, u8 attacker, u8 flags.
void Race::onHitMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t target = in.readChar();
    const int32_t kind = in.readChar();
    const int32_t attacker = in.readByte();
    const uint8_t flags = in.readByte();
    if (!in.good() || in.remaining() != 0)
        return refuseReceived(Hit, "hit message", "it is " + std::to_string(size) + " bytes long");
    if (target < 0 || target >= m_kartCount || !m_karts[target])
        return refuseReceived(Hit, "hit message", "kart " + std::to_string(target) + " is not in the race");
    Kart& kart = *m_karts[target];
    // A kart driven elsewhere takes the hit on its own machine.
    if (!kart.m_controller || kart.m_controller->getType() == KartController::Network)
        return;
    kart.applyHit(kind, attacker, flags, false);
}

// 38: i8 owner, i8 kind, f32 position x, y, z, f32 direction x, y, z.
void Race::onSpawnMessage(const uint8_t* payload, int32_t size)
{
    NetPayload in(payload, size);
    const int32_t owner = in.readChar();
    const int32_t kind = in.readChar();
    Vector3 p, d;
    p.x = in.readFloat();
    p.y = in.readFloat();
    p.z = in.readFloat();
    d.x = in.readFloat();
    d.y = in.readFloat();
    d.z = in.readFloat();
    if (!in.good() || in.remaining() != 0)
        return refuseReceived(Spawn, "power-up spawn message",
                              "it is " + std::to_string(size) + " bytes long or carries a value that is not a number");
    // The machine that drives a kart spawns its objects; the object flies
    // from a place in the level along a heading.
    if (owner >= 0 && owner < m_kartCount && m_karts[owner] && !m_karts[owner]->drivenElsewhere())
        return refuseReceived(Spawn, "power-up spawn message", "kart " + std::to_string(owner) + " is driven here");
    if (!insideLevel(p))
        return refuseReceived(Spawn, "power-up spawn message", "its position is outside the level");
    if (!vec::nearlyUnit(d))
        return refuseReceived(Spawn, "power-up spawn message", "its direction is not of unit length");
    if (m_extras)
        m_extras->spawn(kind, p, d, owner);
}
