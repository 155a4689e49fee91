#pragma once
// How the lighting code names what an aim query found (the records themselves are
// app/state/aimed_targets.h). The queries are App members
// (app/core/app.h): each casts the aim camera's centre ray and tests the shapes near
// the player in single precision relative to the ray origin, using the drawn scene
// once as the occluder. They never change the World or the App.

#include <cstdint>

#include "app/state/aimed_targets.h"
#include "render/renderer/aim_picking.h"
#include "sim/construction/building_lighting.h"
#include "sim/construction/light_sources.h"
#include "world/vec.h"

namespace korvale {

// How the light commands and the World's lighting actions name the aimed thing.
LightTarget lightTargetOf(const AimedLight& light);
// 0 a light, 1 a building wall switch, 2 a switch part.
int32_t lightSwitchCode(const AimedLight& light);

}  // namespace korvale
