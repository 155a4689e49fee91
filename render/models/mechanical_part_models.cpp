/*
 * Builds the bearing, handlebar and drive shaft from capped tubes, eight-sided prisms and, for the
 * bearing, plain rings. The caller picks a part by kind and its triangles are appended to the
 * builder. For the bearing, the collar's colour also serves as a tag: the split function later
 * separates the collar from the body by comparing vertex colours. Changing or reusing that colour
 * therefore affects which pieces are kept.
 */
#include "render/models/mechanical_part_models.h"

#include <algorithm>
#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/eight_point_prism.h"
#include "sim/construction/part_kind.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t steel = packColor(148, 153, 145);
const uint32_t dark = packColor(53, 59, 55);
const uint32_t bearingBlue = packColor(66, 119, 146);
const uint32_t olive = packColor(97, 121, 109);
const uint32_t bronze = packColor(117, 82, 53);

void tube(MeshBuilder& builder, uint32_t color, int segments, Vector3 a, Vector3 b, float radius, int kind = 3)
{
    // Both ends are capped. Kind 3 applies unless the caller overrides it, as the handlebar's
    // grips do with 4.
    builder.addTube(color, kind, segments, true, true, a, b, radius, -1.0f);
}

void addBearing(MeshBuilder& builder)
{
    // The four rings are stacked along y and overlap by 0.001 where they meet, for example 0.019
    // under 0.02, so no gap opens between them.
    addBearingRing(builder, dark, bearingBlue, -0.045f, 0.02f, 0.105f, 0.046f);
    addBearingRing(builder, dark, dark, 0.019f, 0.028f, 0.101f, 0.047f);
    addBearingRing(builder, dark, bearingCollarColor, 0.027f, 0.051f, 0.087f, 0.045f);
    addBearingRing(builder, dark, steel, -0.051f, -0.044f, 0.1f, 0.046f);
    const PrismOutline lug = chamferedRectangle(0.046f, 0.044f, 0.009f);
    for (const float x : {-0.102f, 0.102f}) {
        for (const float z : {-0.07f, 0.07f}) {
            addEightPointPrism(builder, bearingBlue, 3, lug, -0.0445f, -0.0055f, x, z);
            tube(builder, steel, 6, {x, -0.003f, z}, {x, 0.012f, z}, 0.012f);
        }
    }
    for (const float x : {-0.046669f, 0.046669f}) {
        for (const float z : {-0.046669f, 0.046669f}) {
            // The screws lie at radius 0.046669 * sqrt(2) = 0.066, midway between the collar's
            // bore and its outside. They share the collar's colour so that they stay with it in a
            // split.
            tube(builder, bearingCollarColor, 6, {x, 0.051f, z}, {x, 0.058f, z}, 0.009f);
        }
    }
    // The fitting starts at x = 0.096, inside the housing's radius of 0.105, so its lower end is
    // hidden.
    tube(builder, steel, 8, {0.096f, -0.005f, 0}, {0.125f, 0.012f, 0}, 0.007f);
    tube(builder, steel, 8, {0.123f, 0.011f, 0}, {0.128f, 0.013f, 0}, 0.01f);
}

void addDriveShaft(MeshBuilder& builder)
{
    tube(builder, steel, 16, {0, 0, -0.37f}, {0, 0, 0.37f}, 0.036f);
    tube(builder, olive, 16, {0, 0, -0.27f}, {0, 0, -0.02f}, 0.042f);
    for (int k = 0; k < 10; ++k) {
        const float a = static_cast<float>(k) * twoPi / 10.0f;
        const float x = 0.039f * std::cos(a);
        const float y = 0.039f * std::sin(a);
        // Centred 0.039 from the axis, each spline is partly sunk in the shaft of radius 0.036 and
        // rises to 0.043.
        tube(builder, dark, 5, {x, y, 0.02f}, {x, y, 0.3f}, 0.004f);
    }
    const PrismOutline ear = chamferedRectangle(0.021f, 0.125f, 0.006f);
    // Both ends use the same pieces, with e mirroring them in z.
    for (const float e : {-1.0f, 1.0f}) {
        for (const float x : {-0.044f, 0.044f}) {
            // The ears reach z = 0.397 + 0.0625 = 0.4595, just past the start of the end flange at
            // 0.458, which joins the two.
            addEightPointPrism(builder, olive, 3, ear, -0.028f, 0.028f, x, 0.397f * e);
        }
        tube(builder, bronze, 12, {-0.06f, 0, 0.41f * e}, {0.06f, 0, 0.41f * e}, 0.022f);
        tube(builder, steel, 12, {0, -0.055f, 0.41f * e}, {0, 0.055f, 0.41f * e}, 0.018f);
        tube(builder, steel, 20, {0, 0, 0.458f * e}, {0, 0, 0.5f * e}, 0.06f);
        for (const float x : {-0.0297f, 0.0297f}) {
            for (const float y : {-0.0297f, 0.0297f}) {
                tube(builder, bronze, 6, {x, y, 0.497f * e}, {x, y, 0.507f * e}, 0.007f);
            }
        }
    }
}

void addHandlebar(MeshBuilder& builder)
{
    tube(builder, steel, 16, {0, -0.31f, 0}, {0, 0.19f, 0}, 0.023f);
    // Each row holds the clamp's lower y, its upper y and the height of its bolt, which is the
    // middle of the two.
    const float clamps[2][3] = {{-0.299f, -0.261f, -0.28f}, {-0.139f, -0.101f, -0.12f}};
    for (const auto& c : clamps) {
        tube(builder, olive, 14, {0, c[0], 0}, {0, c[1], 0}, 0.036f);
        tube(builder, bronze, 6, {-0.047f, c[2], 0.017f}, {0.047f, c[2], 0.017f}, 0.01f);
    }
    addEightPointPrism(builder, olive, 3, chamferedRectangle(0.115f, 0.067f, 0.012f), 0.1585f, 0.2215f, 0, 0);
    for (const float x : {-0.037f, 0.037f}) {
        for (const float z : {-0.019f, 0.019f}) {
            tube(builder, steel, 6, {x, 0.215f, z}, {x, 0.232f, z}, 0.009f);
        }
    }
    for (const float s : {-1.0f, 1.0f}) {
        const Vector3 bar[5] = {{0, 0.19f, 0},
                                {0.13f * s, 0.2f, 0},
                                {0.2f * s, 0.285f, 0.035f},
                                {0.255f * s, 0.29f, 0.075f},
                                {0.365f * s, 0.29f, 0.093f}};
        // Four separate capped tubes follow the five points, sharing the point at each bend.
        for (int k = 0; k < 4; ++k) {
            tube(builder, steel, 12, bar[k], bar[k + 1], 0.016f);
        }
        tube(builder, dark, 14, bar[3], bar[4], 0.024f, 4);
        // Runs from bar[3] at t = 0 to bar[4] at t = 1 with those coordinates written out again,
        // so the two must be changed together.
        const auto gripPoint = [s](float t) {
            return Vector3{0.255f * s + 0.11f * s * t, 0.29f, 0.075f + 0.018f * t};
        };
        for (int j = 0; j < 9; ++j) {
            const float t = static_cast<float>(j) / 9.0f;
            // Nine ribs of radius 0.0255 stand 0.0015 proud of the grip. The last ends at 8/9 +
            // 0.035 = 0.924, short of the grip's end.
            tube(builder, packColor(38, 42, 39), 12, gripPoint(t), gripPoint(t + 0.035f), 0.0255f, 4);
        }
        tube(builder, bronze, 12, {0.365f * s, 0.29f, 0.093f}, {0.377f * s, 0.29f, 0.095f}, 0.024f);
        tube(builder, steel, 8, {0.23f * s, 0.28f, 0.055f}, {0.25f * s, 0.265f, -0.015f}, 0.009f);
        tube(builder, steel, 8, {0.25f * s, 0.265f, -0.015f}, {0.35f * s, 0.265f, 0.015f}, 0.008f);
    }
}

}  // namespace

// Makes a hollow ring about the y axis from 32 steps of four quads: outside, bore, top and bottom.
// y0 must be below y1 and innerRadius below outerRadius, or faces turn inside out. Only the bore
// wall takes boreColor.
void addBearingRing(MeshBuilder& builder, uint32_t boreColor, uint32_t color, float y0, float y1, float outerRadius,
                    float innerRadius)
{
    const auto at = [](float r, float a, float y) { return Vector3{r * std::cos(a), y, r * std::sin(a)}; };
    for (int k = 0; k < 32; ++k) {
        const float a0 = static_cast<float>(k) * twoPi / 32.0f;
        const float a1 = static_cast<float>(k + 1) * twoPi / 32.0f;
        const float ro = outerRadius;
        const float ri = innerRadius;
        builder.addQuad(color, 3, at(ro, a0, y0), at(ro, a0, y1), at(ro, a1, y1), at(ro, a1, y0));
        builder.addQuad(boreColor, 3, at(ri, a0, y0), at(ri, a1, y0), at(ri, a1, y1), at(ri, a0, y1));
        builder.addQuad(color, 3, at(ri, a0, y1), at(ri, a1, y1), at(ro, a1, y1), at(ro, a0, y1));
        builder.addQuad(color, 3, at(ri, a0, y0), at(ro, a0, y0), at(ro, a1, y0), at(ri, a1, y0));
    }
}

void splitBearingModel(MeshBuilder& builder, int selector)
{
    // Selector 0 keeps the whole bearing, 1 keeps the collar alone, and any other value keeps the
    // rest.
    if (selector == 0) {
        return;
    }
    const bool keepCollar = selector == 1;
    std::vector<MeshVertex>& v = builder.vertices;
    v.erase(std::remove_if(v.begin(), v.end(),
                           [keepCollar](const MeshVertex& vertex) {
                               // Removes a vertex when its being collar-coloured differs from what
                               // is wanted. A quad has one colour, so its triangles go or stay
                               // whole, and remove_if keeps the order of the rest. The collar's
                               // dark bore wall counts as body. The test covers the entire
                               // builder, including anything appended before the bearing.
                               return (vertex.color == bearingCollarColor) != keepCollar;
                           }),
            v.end());
}

void addMechanicalPartModel(MeshBuilder& builder, int32_t partKind)
{
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::Bearing: addBearing(builder); break;
    case PartKind::Handlebar: addHandlebar(builder); break;
    case PartKind::DriveShaft: addDriveShaft(builder); break;
    // Other kinds append nothing and leave the builder as it was.
    default: break;
    }
}

}  // namespace korvale
