#pragma once
// Records the App's aim queries answer with. The queries themselves are App members
// (app/core/app.h): each casts the aim camera's centre ray and tests the shapes near
// the player in single precision relative to the ray origin, using the drawn scene
// once as the occluder. They never change the World or the App.

#include <cstdint>

#include "render/renderer/aim_picking.h"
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

// How the light commands and the World's lighting actions name the aimed thing.
LightTarget lightTargetOf(const AimedLight& light);
// 0 a light, 1 a building wall switch, 2 a switch part.
int32_t lightSwitchCode(const AimedLight& light);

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
