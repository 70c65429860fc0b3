#pragma once
// The objects power-ups leave on the track or send along it: the snowball,
// the oil slick, the rocket, the banana, the homing pumpkin, the hole and
// the decoy. The race loads layer 0 of each, scales it by its kind's factor
// and places its origin where the object is: the rocket and the pumpkin
// 1 m above the ground they follow, the snowball at its own middle, the
// decoy half a metre up, and the oil, the banana and the hole at the height
// of the kart's chassis that dropped them, 0.1 m (0.165 m for the banana)
// higher, on no ground probe: those three are modelled down to the ground
// under their origin. The banana is turned upside down by the race (a half
// turn about x) and is modelled upside down for it.
#include "tools/kartdata/KartConfig.h"
#include "tools/kartdata/ModelFile.h"

#include <string>
#include <vector>

struct PowerupObject {
    const char* entry;
    ModelFile model;
    // How the race shows it: its scale, the height of its origin over the
    // ground and its pitch (radians).
    float scale;
    float height;
    float pitch;
};

// Every object under the name the race loads it by. The kart's frame gives
// the chassis height the dropped objects hang from.
std::vector<PowerupObject> powerupObjects(const KartFrame& frame);
