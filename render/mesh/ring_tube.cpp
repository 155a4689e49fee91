/*
 * Builds a smooth fur tube as two triangles per cell between neighbouring rings. addRingTube walks
 * the cells and asks ringTubeVertex for each corner, which places the point on its ellipse,
 * estimates the normal from the points around it and picks the colour by height on the ring.
 * Nothing is cached between corners, and the triangles go to the builder through appendTriangle.
 */
#include "render/mesh/ring_tube.h"

#include <algorithm>
#include <cmath>

#include "render/mesh/mesh_math.h"

// Every grid point is evaluated afresh for each triangle corner it belongs to, so
// neighbouring triangles agree exactly; the seam takes its angle from segment 0.

namespace korvale {

namespace {

using detail::twoPi;

float ringAngle(int segment, int segments)
{
    // The normal at segment 0 asks for segment -1, and % keeps the sign: with 8 segments, (-1 + 8)
    // % 8 gives 7.
    const int wrapped = ((segment % segments) + segments) % segments;
    return static_cast<float>(wrapped) * twoPi / static_cast<float>(segments);
}

Vector3 ringPoint(const TubeRing& ring, float angle)
{
    return {std::cos(angle) * ring.halfWidth, ring.centreY + std::sin(angle) * ring.halfHeight, ring.z};
}

uint8_t channel(uint32_t color, int shift) { return static_cast<uint8_t>((color >> shift) & 0xffu); }

uint32_t rampColor(const TubeColors& colors, float k)
{
    uint32_t target = colors.back;
    float t = 0;
    if (k > 0) {
        // Heights within 0.2 of the middle keep the base tone; k = 0.6 gives t = 0.5, halfway to
        // the back tone.
        t = std::clamp((k - 0.2f) / 0.8f, 0.0f, 1.0f);
    } else {
        target = colors.belly;
        t = std::clamp((-0.2f - k) / 0.8f, 0.0f, 1.0f);
    }
    uint32_t result = 0xff000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const float from = channel(colors.base, shift);
        const float to = channel(target, shift);
        // With t in 0..1 the blend stays within 0..255, so no channel spills into the next.
        result |= static_cast<uint32_t>(static_cast<int>(from + (to - from) * t)) << shift;
    }
    return result;
}

}  // namespace

MeshVertex ringTubeVertex(const TubeRing* rings, int ringCount, int segments, const TubeColors& colors, int ring,
                          int segment)
{
    const float angle = ringAngle(segment, segments);
    const TubeRing& here = rings[ring];
    const Vector3 position = ringPoint(here, angle);

    const Vector3 around = detail::sub(ringPoint(here, ringAngle(segment + 1, segments)),
                                       ringPoint(here, ringAngle(segment - 1, segments)));
    // The clamps make this a one-sided difference at the first and last ring.
    const Vector3 along = detail::sub(ringPoint(rings[std::min(ring + 1, ringCount - 1)], angle),
                                      ringPoint(rings[std::max(ring - 1, 0)], angle));
    Vector3 normal = detail::normalizedOrZero(detail::cross(around, along));
    const Vector3 outward{position.x, position.y - here.centreY, 0};
    // The cross product's sign depends on the order of the rings, so it is checked against the
    // radial direction.
    if (detail::dot(normal, outward) < 0) {
        normal = detail::negate(normal);
    }

    MeshVertex vertex;
    vertex.position = position;
    vertex.normal = normal;
    vertex.uv = {static_cast<float>(segment) / static_cast<float>(segments),
                 static_cast<float>(ring) / static_cast<float>(ringCount - 1)};
    vertex.materialKind = materialValue(MaterialKind::Fur);
    vertex.color = rampColor(colors, std::sin(angle));
    return vertex;
}

void MeshBuilder::addRingTube(const TubeRing* rings, int ringCount, uint32_t baseColor, uint32_t backColor,
                              uint32_t bellyColor, int segments)
{
    // Fewer than two rings would divide by zero in v, and zero segments in the angle.
    if (ringCount < 2 || segments <= 0) {
        return;
    }
    const TubeColors colors{baseColor, backColor, bellyColor};
    auto at = [&](int ring, int segment) { return ringTubeVertex(rings, ringCount, segments, colors, ring, segment); };
    reserveRoom(static_cast<std::size_t>(segments) * static_cast<std::size_t>(ringCount - 1) * 6);
    for (int c = 0; c + 1 < ringCount; ++c) {
        for (int h = 0; h < segments; ++h) {
            // Corners wind outward for rings running from +z to -z. Unlike the normals, winding is
            // not corrected for the opposite order.
            appendTriangle(at(c, h), at(c + 1, h + 1), at(c, h + 1));
            appendTriangle(at(c, h), at(c + 1, h), at(c + 1, h + 1));
        }
    }
}

}  // namespace korvale
