#pragma once
// Model matrices of parts, poses and the built-in jeep's components, relative to
// the calling thread's render origin. Worked out in doubles, stored as floats.

#include <cstdint>

#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

struct Part;
struct World;

// Columns the part's own axes in world directions, translation its world centre.
Matrix partRenderTransform(const World& world, const Part& part);
// Columns the unit axes turned by the three angles (radians), translation position
// (world metres).
Matrix poseTransform(float yaw, float pitch, float roll, const Vec3& position);
// A built-in jeep component slot 0..10 on the jeep; the hood (7) as the jeep's hood
// part, opened; the wheels (0..3) spun and the front two (0, 1) steered.
Matrix jeepComponentTransform(const World& world, int32_t slot);
// The part spun about its own x axis by its wheel angle and moved side x half its
// size along x (side -1 or +1; 0 keeps it centred).
Matrix wheelPartTransform(const World& world, const Part& part, int side);

// The matrix with these columns and translation (bottom row 0, 0, 0, 1).
Matrix columnMatrix(const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& translation);
// left then right in column notation: the matrix of left x right.
Matrix composeTransforms(const Matrix& left, const Matrix& right);
// The matrix with its x, y and z columns scaled by scale's components.
Matrix scaledColumns(Matrix m, Vector3 scale);
// The jeep's steering wheel on its column: turned by angle (radians) about the
// column's z axis, then tilted back about x. Drawing and aim picking share it.
Matrix jeepSteeringWheelTurn(float angle);

}  // namespace korvale
