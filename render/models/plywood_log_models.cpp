/*
 * Appends the plywood panel and the log to a builder the caller supplies, and keeps no state
 * between calls. The panel walks an eight-cornered outline and stacks coloured side bands between
 * sorted heights, sending each triangle through addPlanarUvTriangle. The log walks its sectors
 * once, adding two bark triangles and both end pieces per sector through logVertex and addLogEnd.
 * Corner order decides which way a triangle faces throughout, so it must survive any edit.
 */
#include "render/models/plywood_log_models.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

// The gap between the two radii is the width of the bark rim seen on the log's ends, 10.5 mm.
constexpr float logRadius = 0.1875f;
constexpr float logInnerRadius = 0.177f;
constexpr int logSectors = 18;

MeshVertex logVertex(Vector3 position, Vector3 normal, float u, float v, uint32_t color)
{
    return makeVertex(position, normal, u, v, kindValue(MaterialKind::Wood), color);
}

// One end of the log in the sector a0..a1: the bark rim quad and the end-grain
// triangle, wound to face along sign.
void addLogEnd(MeshBuilder& builder, float z, float sign, float a0, float a1, uint32_t bark, uint32_t endGrain)
{
    const Vector3 n{0, 0, sign};
    const auto at = [&](float r, float a) { return Vector3{r * std::cos(a), r * std::sin(a), z}; };
    const auto vertex = [&](Vector3 p, uint32_t color) { return logVertex(p, n, p.x, p.y, color); };
    const MeshVertex outer0 = vertex(at(logRadius, a0), bark);
    const MeshVertex outer1 = vertex(at(logRadius, a1), bark);
    const MeshVertex inner0 = vertex(at(logInnerRadius, a0), bark);
    const MeshVertex inner1 = vertex(at(logInnerRadius, a1), bark);
    const MeshVertex centre = vertex({0, 0, z}, endGrain);
    // These repeat the positions of inner0 and inner1 in the other colour. Sharing the vertices
    // would blend bark into end grain across the triangle instead of leaving a sharp edge.
    const MeshVertex grain0 = vertex(at(logInnerRadius, a0), endGrain);
    const MeshVertex grain1 = vertex(at(logInnerRadius, a1), endGrain);
    // Angles grow counter-clockwise seen from +z; the -z end runs the other way.
    if (sign > 0) {
        builder.appendTriangle(inner0, outer0, outer1);
        builder.appendTriangle(inner0, outer1, inner1);
        builder.appendTriangle(centre, grain0, grain1);
    } else {
        builder.appendTriangle(inner0, outer1, outer0);
        builder.appendTriangle(inner0, inner1, outer1);
        builder.appendTriangle(centre, grain1, grain0);
    }
}

}  // namespace

void addPlanarUvTriangle(MeshBuilder& builder, int kind, uint32_t color, Vector3 a, Vector3 b, Vector3 c)
{
    // The normal follows from the corner order, so swapping two corners turns the lighting round
    // along with the winding.
    const Vector3 n = faceNormal(a, b, c);
    builder.appendTriangle(makeVertex(a, n, a.x, a.z, kind, color), makeVertex(b, n, b.x, b.z, kind, color),
                           makeVertex(c, n, c.x, c.z, kind, color));
}

void buildPlywoodPanelModel(MeshBuilder& builder, uint32_t faceColor, uint32_t glueColor)
{
    // Corners as (x, z), so p.y below is a z coordinate. The 7 mm chamfers make eight edges, and
    // the order gives the outward side faces and the opposite windings of the top and bottom fans.
    const std::array<Vector2, 8> outline{{{-0.493f, -0.5f},
                                          {0.493f, -0.5f},
                                          {0.5f, -0.493f},
                                          {0.5f, 0.493f},
                                          {0.493f, 0.5f},
                                          {-0.493f, 0.5f},
                                          {-0.5f, 0.493f},
                                          {-0.5f, -0.493f}}};
    std::array<float, 16> heights{};
    heights[0] = -0.0625f;
    heights[1] = 0.0625f;
    // Each glue line adds its lower and upper edge: d = 0 is centred at -0.051 and gives -0.0525
    // and -0.0495.
    for (int d = 0; d < 7; ++d) {
        const float middle = -0.051f + 0.017f * static_cast<float>(d);
        heights[2 + 2 * d] = middle - 0.0015f;
        heights[3 + 2 * d] = middle + 0.0015f;
    }
    // The panel's own faces sit in slots 0 and 1, so only sorting puts the top last and makes
    // neighbouring heights bound one band. The colouring by parity below depends on this.
    std::sort(heights.begin(), heights.end());
    const float top = heights[15];
    const float bottom = heights[0];
    for (std::size_t k = 0; k < outline.size(); ++k) {
        const Vector2 p = outline[k];
        const Vector2 q = outline[(k + 1) % outline.size()];
        for (int i = 1; i < 16; ++i) {
            // Odd bands are wood and even ones glue: band 1 runs from -0.0625 to -0.0525, band 2
            // from there to -0.0495. The fifteen bands therefore start and end with wood.
            const uint32_t color = i % 2 == 1 ? faceColor : glueColor;
            const float h0 = heights[i - 1];
            const float h1 = heights[i];
            addPlanarUvTriangle(builder, kindValue(MaterialKind::Wood), color, {p.x, h0, p.y}, {p.x, h1, p.y},
                                {q.x, h1, q.y});
            addPlanarUvTriangle(builder, kindValue(MaterialKind::Wood), color, {p.x, h0, p.y}, {q.x, h1, q.y},
                                {q.x, h0, q.y});
        }
        addPlanarUvTriangle(builder, kindValue(MaterialKind::Wood), faceColor, {0, top, 0}, {q.x, top, q.y},
                            {p.x, top, p.y});
        addPlanarUvTriangle(builder, kindValue(MaterialKind::Wood), faceColor, {0, bottom, 0}, {p.x, bottom, p.y},
                            {q.x, bottom, q.y});
    }
}

void buildDeadwoodLogModel(MeshBuilder& builder, uint32_t barkColor, uint32_t endGrainColor)
{
    // Eight triangles a sector, two of bark and three at each end, with three vertices each: 432
    // in all.
    builder.reserveRoom(3 * 8 * logSectors);
    for (int s = 0; s < logSectors; ++s) {
        const float a0 = twoPi * static_cast<float>(s) / static_cast<float>(logSectors);
        // The last sector ends at a full turn, not back at 0, so u runs on to about 1.178 there
        // instead of jumping back across one sector.
        const float a1 = twoPi * static_cast<float>(s + 1) / static_cast<float>(logSectors);
        const Vector3 n0{std::cos(a0), std::sin(a0), 0};
        const Vector3 n1{std::cos(a1), std::sin(a1), 0};
        const auto bark = [&](Vector3 n, float a, float z) {
            return logVertex({logRadius * n.x, logRadius * n.y, z}, n, logRadius * a, z, barkColor);
        };
        // Each corner takes the radial normal of its own angle, which shades the 18 flat sectors
        // as one round surface.
        const MeshVertex back0 = bark(n0, a0, -2.0f);
        const MeshVertex back1 = bark(n1, a1, -2.0f);
        const MeshVertex front0 = bark(n0, a0, 2.0f);
        const MeshVertex front1 = bark(n1, a1, 2.0f);
        builder.appendTriangle(back0, back1, front1);
        builder.appendTriangle(back0, front1, front0);
        addLogEnd(builder, -2.0f, -1.0f, a0, a1, barkColor, endGrainColor);
        addLogEnd(builder, 2.0f, 1.0f, a0, a1, barkColor, endGrainColor);
    }
}

}  // namespace korvale
