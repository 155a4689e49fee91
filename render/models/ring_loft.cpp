/*
 * Turns a stack of horizontal ellipses into a closed-sided, open-ended surface. addRingLoft walks
 * the cells between neighbouring rings and asks ringLoftVertex for the corners, which in turn
 * samples ringLoftPoint at the corner and its four neighbours to get the normal. No state is kept
 * between calls, so a corner shared by several cells is recomputed with identical results.
 */
#include "render/models/ring_loft.h"

// Segment indices are wrapped onto 0..N - 1 before any angle is taken, so the seam
// column computes exactly the points and normals of the first one and the surface
// closes without a crack; only the texture coordinate keeps the unwrapped index.

#include <algorithm>
#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

int wrapSegment(int j, int n)
{
    // The remainder keeps the sign of j in C++, so with 16 segments -1 stays -1 and needs the
    // added 16 to become 15; 16 itself becomes 0.
    const int r = j % n;
    return r < 0 ? r + n : r;
}

float segmentAngle(int j, int n) { return static_cast<float>(wrapSegment(j, n)) * twoPi / static_cast<float>(n); }

// Skin rings in this band of heights carry the face.
constexpr float faceBandLow = 1.53f;
constexpr float faceBandHigh = 1.67f;

}  // namespace

Vector3 ringLoftPoint(const RingLoft& loft, int i, int j)
{
    const RingLoftRing& ring = loft.rings[static_cast<std::size_t>(i)];
    const float d = segmentAngle(j, loft.segments);
    // Five waves run around a ring, and the 1.9 radians of phase per ring keep the bumps from
    // lining up in vertical ridges.
    const float c = 1.0f + loft.amplitude * std::sin(5.0f * d + 1.9f * static_cast<float>(i));
    const float sinD = std::sin(d);
    const float x = std::cos(d) * ring.radiusX * c + ring.centreX;
    float z = sinD * ring.radiusZ * c + ring.centreZ;
    const float h = ring.y;
    if (loft.kind == kindValue(MaterialKind::Skin) && h > faceBandLow && h < faceBandHigh && sinD < 0.0f) {
        // A flattened face plane with two eye sockets pressed 6 mm into it.
        const float a = (h - 1.584f) / 0.024f;
        const float b = (std::fabs(x) - 0.048f) / 0.033f;
        // The power below 1 pushes the front outward into a plane: at sinD = -0.5 the depth is
        // 0.75 of radiusZ instead of 0.5. At the sides it falls to centreZ, where it meets the
        // untouched back half. The sockets are centred at height 1.584 and 0.048 either side of x
        // = 0.
        z = ring.centreZ - ring.radiusZ * std::pow(-sinD, 0.42f) - 0.006f * std::exp(-(a * a)) * std::exp(-(b * b));
    }
    return {x, h, z};
}

MeshVertex ringLoftVertex(const RingLoft& loft, int i, int j)
{
    const int rings = static_cast<int>(loft.rings.size());
    // On the end rings the index is clamped, so the slope there is taken from one side only.
    const Vector3 up = ringLoftPoint(loft, std::min(i + 1, rings - 1), j);
    const Vector3 down = ringLoftPoint(loft, std::max(i - 1, 0), j);
    const Vector3 next = ringLoftPoint(loft, i, j + 1);
    const Vector3 prev = ringLoftPoint(loft, i, j - 1);
    Vector3 normal = normalizedOrZero(cross(sub(up, down), sub(next, prev)));
    // With rings listed from top to bottom the cross product points inward and has to be turned
    // round.
    if (loft.rings.back().y < loft.rings.front().y) {
        normal = negate(normal);
    }
    const float f = 1.0f - 0.035f * std::max(0.0f, std::sin(segmentAngle(j, loft.segments)));
    auto shade = [f](uint8_t channel) { return static_cast<uint8_t>(static_cast<float>(channel) * f); };
    return makeVertex(ringLoftPoint(loft, i, j), normal,
                      static_cast<float>(j) / static_cast<float>(loft.segments),
                      static_cast<float>(i) / static_cast<float>(rings - 1), loft.kind,
                      packColor(shade(loft.red), shade(loft.green), shade(loft.blue)));
}

void addRingLoft(MeshBuilder& builder, const RingLoft& loft)
{
    const int rings = static_cast<int>(loft.rings.size());
    // Two rings are the least that form a cell, and the check also keeps rings - 1, a divisor in
    // ringLoftVertex, above zero.
    if (rings < 2 || loft.segments <= 0) {
        return;
    }
    const bool ascending = loft.rings.back().y > loft.rings.front().y;
    builder.reserveRoom(static_cast<std::size_t>(rings - 1) * static_cast<std::size_t>(loft.segments) * 6);
    for (int i = 0; i + 1 < rings; ++i) {
        for (int j = 0; j < loft.segments; ++j) {
            const MeshVertex a = ringLoftVertex(loft, i, j);
            const MeshVertex b = ringLoftVertex(loft, i + 1, j + 1);
            const MeshVertex c = ringLoftVertex(loft, i + 1, j);
            const MeshVertex d = ringLoftVertex(loft, i, j + 1);
            // Listing the rings downward mirrors a cell, so the corner order is swapped to keep
            // the front faces outward.
            if (ascending) {
                builder.appendTriangle(a, b, d);
                builder.appendTriangle(a, c, b);
            } else {
                builder.appendTriangle(a, d, b);
                builder.appendTriangle(a, b, c);
            }
        }
    }
}

}  // namespace korvale
