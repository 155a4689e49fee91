#pragma once
// The built-in jeep's rolling chassis: everything that stays when every removable
// component is off (ladder frame, floor, dashboard, pedals, lamps, axles on leaf
// springs, shafts, tow hitch, mirrors and the four wheel arches).
//
// The jeep frame, shared by every jeep model: origin on the centreline midway
// between the axles at ground height; x to the right, y up, z toward the rear
// (the headlamps face -z); metres. Axles at z = -1.35 and +1.35, wheel centres at
// x = +-1.04, y = 0.58. The driver sits on the left.

#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

// The towing hitch point, the centre of the tow ball, in the jeep frame (metres).
constexpr Vector3 jeepHitchBallCentre{0.0f, 0.7f, 2.6f};

// Appends the chassis in the jeep frame. Only the wheel arches read the finish
// (seed and rust level wearB): below the perforation stage every finish gives the
// same list.
void buildJeepChassisModel(MeshBuilder& builder, Finish finish);

}  // namespace korvale
