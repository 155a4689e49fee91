/*
 * Builds the small fasteners of the jeep models from short tubes of kind 21; a bolt head gets a
 * washer, a stud does not. The axis must have unit length, because it is scaled directly by the
 * height or length.
 */
#include "render/models/jeep_fixings.h"

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

void addBoltHead(MeshBuilder& builder, Vector3 point, Vector3 axis, float radius, float height, uint32_t color)
{
    // The washer takes a fifth of the total height: a head 0.015 high has a 0.003 washer and 0.012
    // of hexagon.
    const Vector3 washerTop = add(point, scale(axis, 0.2f * height));
    builder.addTube(color, 21, 12, true, true, point, washerTop, 1.35f * radius, 1.35f * radius);
    builder.addTube(color, 21, 6, true, true, washerTop, add(point, scale(axis, height)), radius, 0.94f * radius);
}

void addHexStud(MeshBuilder& builder, Vector3 point, Vector3 axis, float radius, float length, uint32_t color)
{
    builder.addTube(color, 21, 6, true, true, point, add(point, scale(axis, length)), radius, 0.94f * radius);
}

}  // namespace korvale
