#pragma once
// Records the App's aim queries answer with, kept by the App where a screen works on
// what was aimed at (the building lighting screen's light).

#include <cstdint>

#include "sim/construction/building_lighting.h"
#include "sim/construction/light_sources.h"
#include "world/vec.h"

namespace korvale {

// A light fixture, building wall switch or switch part under the reticle.
struct AimedLight {
    bool found = false;
    bool isSwitch = false;         // a building wall switch or a switch part
    float distance = 0.0f;         // metres along the aim ray
    LightSource light;             // the aimed fixture; for a wall switch its building only
    LightSwitch wallSwitch;        // meaningful when buildingSwitch
    bool buildingSwitch = false;
    int32_t switchPartId = 0;      // a placed switch part (kind 27); 0 otherwise
    bool switchOn = false;         // the wall switch's position or the switch part's on bit
};

// A tree under the reticle.
struct AimedTree {
    bool found = false;
    uint64_t id = 0;
    Vec3 position;       // world metres, base of the trunk
    float scale = 1.0f;
};

// A furnishing under the reticle; tomatoSlot 0..5 when a ripe tomato of a planter is.
struct AimedFurnishing {
    int32_t partId = -1;  // -1 none
    int32_t tomatoSlot = -1;
};

// A fluid port under the reticle.
struct AimedFuelPort {
    int32_t partId = -1;  // -1 none; 0 the jeep's fuel port
    int32_t portType = 0; // 0 engine inlet or jeep port, 1 and 2 tank ports, 3 remote filler
    bool typeOne = false; // portType is 1
    Vec3 position;        // world metres
};

// A part that can take the assembly tool's current mechanical link.
struct AimedMechanicalPart {
    int32_t partId = 0;  // 0 none
    Vec3 point;          // world metres
};

}  // namespace korvale
