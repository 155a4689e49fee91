/*
 * Builds a flat sheet with a front and a back face and holes derived from a seed and a rust level.
 * The holes feed both a rust grid and the surface sampler, which gets its vertices through a
 * callback that places a panel point on either face. A single vertex can also be requested
 * directly, with its rust computed from the holes instead of read from the grid.
 */
#include "render/models/bus_body_panel.h"

#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/sheet_rust_grid.h"

namespace korvale {

using namespace detail;

namespace {

// SplitMix64's finaliser folded to 32 bits; never 0, which would stall xorshift32.
uint32_t panelRandomState(uint32_t seed)
{
    uint64_t z = (static_cast<uint64_t>(seed) << 32) ^ 0x74b0d1c8d39e25ebull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z = z ^ (z >> 31);
    const uint32_t x = static_cast<uint32_t>(z >> 32) ^ static_cast<uint32_t>(z);
    return x == 0 ? 1u : x;
}

float panelDraw(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // The low 24 bits fit a float exactly, and dividing by 2^24 - 1 makes both 0 and 1 reachable.
    return static_cast<float>(x & 0xFFFFFFu) / 16777215.0f;
}

}  // namespace

std::vector<CorrosionHole> bodyPanelHoles(uint32_t seed, float rustLevel)
{
    std::vector<CorrosionHole> holes;
    // The negated test also turns away a NaN rust level. A level of 0.5 gives one hole, 0.8 gives
    // two.
    if (seed == 0 || !(rustLevel >= 0.43f)) {
        return holes;
    }
    const bool stageTwo = rustLevel >= 0.72f;
    uint32_t x = panelRandomState(seed);
    const float r1 = panelDraw(x);
    const float r2 = panelDraw(x);
    holes.push_back({0.15f + 0.7f * r1, 0.06f, stageTwo ? 0.12f : 0.065f, 0.07f, 6.0f * r2});
    if (stageTwo) {
        // Drawn after the first two, so the first hole keeps its place when rust passes 0.72 and
        // only its third value grows, from 0.065 to 0.12.
        const float r3 = panelDraw(x);
        holes.push_back({0.86f, 0.12f, 0.065f, 0.12f, 6.0f * r3});
    }
    return holes;
}

namespace {

MeshVertex panelVertex(const BodyPanelSurface& panel, Vector2 point, int face, float rust)
{
    // Panel coordinates are centred on 0.5: x = 0.75 on a width of 2 gives an offset of 0.5.
    const float su = (point.x - 0.5f) * panel.width;
    const float sv = (point.y - 0.5f) * panel.height;
    Vector3 position = add(add(panel.centre, scale(panel.axisU, su)), scale(panel.axisV, sv));
    Vector3 normal = panel.normal;
    uint32_t color = panel.frontColor;
    if (face != 0) {
        // The centre lies on the front face, and the back is set behind it by the thickness.
        position = sub(position, scale(panel.normal, panel.thickness));
        normal = negate(normal);
        color = panel.backColor;
    }
    MeshVertex vertex = makeVertex(position, normal, point.x, point.y, 20, color);
    vertex.extra = rust;
    return vertex;
}

}  // namespace

MeshVertex bodyPanelVertex(const BodyPanelSurface& panel, Vector2 point, int face)
{
    return panelVertex(panel, point, face, rustValue(panel.holes, point.x, point.y));
}

void addBodyPanel(MeshBuilder& builder, uint32_t frontColor, uint32_t backColor, Vector3 centre, Vector3 axisU,
                  Vector2 axisV, float width, float height, float thickness, uint32_t seed, float rustLevel)
{
    BodyPanelSurface panel;
    panel.frontColor = frontColor;
    panel.backColor = backColor;
    panel.centre = centre;
    panel.axisU = axisU;
    panel.axisV = {axisV.x, axisV.y, 0.0f};
    // The order of the axes decides which side is the front; swapping them would flip it. The axes
    // must have unit length for width and height to be true sizes.
    panel.normal = normalizedOrZero(cross(panel.axisU, panel.axisV));
    panel.width = width;
    panel.height = height;
    panel.thickness = thickness;
    panel.holes = bodyPanelHoles(seed, rustLevel);
    // Needs panel.holes filled first. The callback below holds panel and this grid by reference,
    // so both must outlive the sampling.
    SheetRustGrid rust(panel.holes, 5, 8);
    const PatchSurface surface{panel.holes,
                               [&panel, &rust](Vector2 point, int face) {
                                   return panelVertex(panel, point, face, rust.at(point.x, point.y));
                               },
                               builder};
    samplePerforatedSurface(surface, 5, 8);
}

}  // namespace korvale
