#pragma once
// The jeep's roll bar in the jeep frame: a hoop over the seats at z = 0.9 with
// rounded top corners, two rear braces, and bolted base plates with collars.

#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The hoop's 20 path points: the left leg's foot, the left corner arc of radius
// 0.22 (9 points, from the top of the straight leg to the start of the top bar),
// the right corner arc (9 points, from the end of the top bar to the top of the
// right leg) and the right leg's foot. Arc end points are exact, so legs stay
// vertical and the top bar level.
std::vector<Vector3> jeepRollBarHoopPath();

// Appends the roll bar. 1,776 triangles.
void buildJeepRollBarMesh(MeshBuilder& builder);

}  // namespace korvale
