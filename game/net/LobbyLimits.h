#pragma once
#include <cstdint>

// What the lobby's screen and the relay that carries it count alike.
namespace lobby {

// Player places: the host's (0), the guests' and a seventh for a computer
// player; a race has as many karts.
constexpr int32_t kSlots = 7;
// The players that left that both sides remember, the oldest forgotten
// first: a departure is matched against what each side last heard.
constexpr int32_t kRememberedDepartures = 64;

} // namespace lobby
