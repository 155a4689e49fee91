/*
 * Builds the roof module by stretching one cross-section along z. Each pair of neighbouring
 * profile points spans a flat strip, drawn once as outer skin and once, lower and reversed, as
 * ceiling; the bows follow the same points lower still. Rails and bolts are then set at fixed
 * positions mirrored in x.
 */
#include "render/models/bus_roof.h"

#include <array>

#include "render/mesh/mesh_math.h"
#include "render/models/bus_fittings.h"

namespace korvale {

using namespace detail;

namespace {

// The points run from -x to +x, and the normals and vertex order below depend on that direction.
// Nine points make eight strips.
constexpr std::array<Vector2, 9> roofProfile{{{-1.25f, -0.18f},
                                              {-1.2f, -0.08f},
                                              {-1.07f, 0.025f},
                                              {-0.84f, 0.115f},
                                              {0.0f, 0.18f},
                                              {0.84f, 0.115f},
                                              {1.07f, 0.025f},
                                              {1.2f, -0.08f},
                                              {1.25f, -0.18f}}};

constexpr uint32_t skinColor = packColor(180, 151, 75);
constexpr uint32_t ceilingColor = packColor(194, 193, 171);
constexpr uint32_t bowColor = packColor(174, 175, 155);
constexpr uint32_t railColor = packColor(76, 71, 50);
constexpr uint32_t boltColor = packColor(136, 128, 99);

}  // namespace

void addBusRoofSection(MeshBuilder& builder)
{
    // Three vertices per triangle, 2496 in all. Skin, ceiling and bows take 64 of the 832
    // triangles; a change to the profile, rails or bolts has to be matched in the constant.
    builder.reserveRoom(3 * static_cast<std::size_t>(busRoofSectionTriangles));
    for (std::size_t k = 0; k + 1 < roofProfile.size(); ++k) {
        const Vector2 p0 = roofProfile[k];
        const Vector2 p1 = roofProfile[k + 1];
        // The strip's direction turned a quarter turn to point out of the roof: the first strip,
        // (0.05, 0.1), gives (-0.1, 0.05), normalised to about (-0.894, 0.447). One normal per
        // strip keeps each facet flat.
        const Vector3 o = normalizedOrZero({p0.y - p1.y, p1.x - p0.x, 0});
        auto skin = [&](Vector2 p, float z, float u, float v) {
            return makeVertex({p.x, p.y, z}, o, u, v, 20, skinColor);
        };
        builder.appendTriangle(skin(p0, -0.5f, 0, 0), skin(p1, 0.5f, 1, 1), skin(p1, -0.5f, 1, 0));
        builder.appendTriangle(skin(p0, -0.5f, 0, 0), skin(p0, 0.5f, 0, 1), skin(p1, 0.5f, 1, 1));

        const Vector2 q0{p0.x, p0.y - 0.025f};
        const Vector2 q1{p1.x, p1.y - 0.025f};
        const Vector3 in = negate(o);
        auto ceiling = [&](Vector2 p, float z, float u, float v) {
            return makeVertex({p.x, p.y, z}, in, u, v, 20, ceilingColor);
        };
        // Opposite vertex order to the skin, so that the face agrees with its inward normal.
        builder.appendTriangle(ceiling(q0, -0.5f, 0, 0), ceiling(q1, -0.5f, 1, 0), ceiling(q1, 0.5f, 1, 1));
        builder.appendTriangle(ceiling(q0, -0.5f, 0, 0), ceiling(q1, 0.5f, 1, 1), ceiling(q0, 0.5f, 0, 1));
    }
    for (const Vector2 ends : {Vector2{-0.493f, -0.477f}, Vector2{0.477f, 0.493f}}) {
        for (std::size_t k = 0; k + 1 < roofProfile.size(); ++k) {
            const float x0 = roofProfile[k].x;
            // 4 mm below the ceiling, which hangs 0.025 under the profile, so that the two do not
            // share a plane.
            const float y0 = roofProfile[k].y - 0.029f;
            const float x1 = roofProfile[k + 1].x;
            const float y1 = roofProfile[k + 1].y - 0.029f;
            builder.addQuad(bowColor, 21, {x0, y0, ends.x}, {x1, y1, ends.x}, {x1, y1, ends.y}, {x0, y0, ends.y});
        }
    }
    for (const float s : {-1.0f, 1.0f}) {
        builder.addSweptTube({{1.235f * s, -0.16f, -0.5f}, {1.235f * s, -0.16f, 0.5f}}, railColor, 21, 6, 0.014f);
        for (const float z : {-0.45f, -0.225f, 0.0f, 0.225f, 0.45f}) {
            addBusBolt(builder, boltColor, 21, {1.2f * s, -0.07f, z}, {s, 0, 0}, 1.0f, 0.0012f, 0.0048f);
        }
    }
}

}  // namespace korvale
