#pragma once
// What the App looks and aims through: the view camera, the aim ray and the liquid
// vessel or salvage prop under the reticle. Cameras are worked out on demand and keep
// no state.

#include <cstdint>

#include "render/renderer/world_camera.h"
#include "sim/construction/part.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

// The App's cameras are the frame's own record: position, target and up in world
// metres (doubles), a vertical field of view of playFieldOfView degrees, perspective.
using ViewCamera = WorldCamera;

constexpr float playFieldOfView = 74.0f;

// The aim camera's centre ray.
struct ViewRay {
    Vec3 origin;     // world metres
    Vec3 direction;  // unit; zero when the aim camera's target equals its position
};

// The liquid vessel under the reticle.
struct VesselTarget {
    // kind endpointPlacedPart (id = part), endpointWorldItem (worldItemId = the object's
    // key) or endpointRemoteFiller (id = the filler part).
    LiquidEndpoint key;
    ItemRecord item;  // the vessel as an item record, from the World's vessel resolver
    Part part;        // the vessel as a part record, from the same resolver
    bool present = false;
};

// The salvage prop under the reticle.
struct AimedProp {
    bool found = false;
    int32_t kind = 0;      // prop kind
    uint64_t id = 0;       // the prop's 64-bit key
    float distance = 0.0f; // metres along the aim ray
};

// The camera's centre ray: from its position toward its target.
ViewRay centreRay(const ViewCamera& camera);

// The look direction for yaw and pitch (radians): (-sin yaw cos pitch, sin pitch,
// -cos yaw cos pitch); yaw 0 looks along -z.
Vec3 lookDirection(float yaw, float pitch);

}  // namespace korvale
