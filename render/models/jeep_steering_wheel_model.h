#pragma once
// The jeep's steering assembly in the jeep frame: a three-spoke wheel (rim,
// spokes, hub, horn pad, emblem) on its column, at x = -0.4 before the driver.
// The wheel's plane is centred at (-0.4, 1.32, -0.03), tilted back about 27.3
// degrees, its normal (0, 0.45915133, 0.888358) toward the driver.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Part selector: 0 the whole assembly (1,044 triangles), 1 the column alone (144),
// 2 the wheel alone (900), so that the wheel can be drawn turned about its axis
// while the column stays. Other selectors append nothing.
void buildJeepSteeringWheelModel(MeshBuilder& builder, int part);

}  // namespace korvale
