/*
 * Builds a hoop with two rear braces and the plates they stand on. The hoop's centre line is a
 * list of points made from two quarter arcs and two leg ends, which is swept into a tube; each
 * side then adds its brace, plates and bolts. The plates sit where the tubes end, so the leg and
 * brace coordinates must change together with the plate positions.
 */
#include "render/models/jeep_roll_bar_model.h"

#include <array>
#include <cmath>
#include <numbers>

#include "gfx/math.h"
#include "render/models/jeep_fixings.h"

namespace korvale {

namespace {

const uint32_t barColor = packColor(72, 77, 64);
const uint32_t hardwareColor = packColor(117, 119, 102);

// Nine points on the arc about (cx, cy), from `fromDegrees` down in 11.25 degree
// steps. Worked in double so the quarter points land exactly on the legs and bar.
void appendArc(std::vector<Vector3>& path, double cx, double cy, double fromDegrees)
{
    for (int k = 0; k < 9; ++k) {
        const double angle = (fromDegrees - 11.25 * k) * std::numbers::pi / 180.0;
        path.push_back(
            {static_cast<float>(cx + 0.22 * std::cos(angle)), static_cast<float>(cy + 0.22 * std::sin(angle)), 0.9f});
    }
}

}  // namespace

std::vector<Vector3> jeepRollBarHoopPath()
{
    std::vector<Vector3> path;
    path.reserve(20);
    path.push_back({-0.86f, 0.795f, 0.9f});
    // The arcs meet the legs at x -0.86 and 0.86 and the top bar at y 1.66 + 0.22 = 1.88. The bar
    // itself is simply the gap between the last point of this arc and the first of the next.
    appendArc(path, -0.64, 1.66, 180.0);
    appendArc(path, 0.64, 1.66, 90.0);
    path.push_back({0.86f, 0.795f, 0.9f});
    return path;
}

void buildJeepRollBarMesh(MeshBuilder& builder)
{
    builder.reserveRoom(1776 * 3);
    const Matrix identity = MatrixIdentity();
    builder.addSweptTube(jeepRollBarHoopPath(), barColor, 20, 12, 0.047f);
    for (const float s : {-1.0f, 1.0f}) {
        // Starts within the hoop's 0.047 radius, so the joint is hidden.
        builder.addSweptTube({{s * 0.825f, 1.71f, 0.921f},
                              {s * 0.813f, 1.64f, 1.01f},
                              {s * 0.8f, 0.87f, 1.77f},
                              {s * 0.8f, 0.795f, 1.82f}},
                             barColor, 20, 10, 0.04f);
        // Each pair holds x and z, so plate.y below is a depth and not a height.
        const std::array<Vector2, 2> plates{{{s * 0.86f, 0.9f}, {s * 0.8f, 1.82f}}};
        for (const Vector2 plate : plates) {
            const float x = plate.x;
            const float z = plate.y;
            builder.addBevelledBox(barColor, 20, {x, 0.792f, z}, {0.115f, 0.024f, 0.19f}, 0.006f, identity);
            for (const float bolt : {z - 0.064f, z + 0.064f}) {
                addBoltHead(builder, {x, 0.806f, bolt}, {0, 1, 0}, 0.011f, 0.01f, hardwareColor);
                builder.addTube(hardwareColor, 21, 6, true, true, {x, 0.7534f, bolt}, {x, 0.78f, bolt}, 0.006f, 0.006f);
            }
            // The radius of 0.049 is wider than either tube, so the collar surrounds both the leg
            // and the brace.
            builder.addTube(packColor(86, 87, 74), 21, 12, true, true, {x, 0.806f, z}, {x, 0.816f, z}, 0.049f, 0.049f);
        }
    }
}

}  // namespace korvale
