// Rock, blotch and leaf: small organic shapes with fixed palettes of their own.
// Their irregularity comes from a caller-owned xorshift32 state (rock) or from
// the seed through fixed sine lobes (blotch), so one input always gives one shape.
#include <cmath>

#include "render/mesh/mesh_builder.h"
#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

// One xorshift32 step, then the low 24 bits as a fraction in [0, 1].
float drawFraction(uint32_t& state)
{
    // A state of 0 stays 0 through all three shifts and would make every draw 0, so the caller
    // must start from a nonzero state.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // 24 bits fit a float exactly, so the largest value, 16777215, gives exactly 1.
    return static_cast<float>(state & 0xffffffu) / 16777215.0f;
}

}  // namespace

void MeshBuilder::addRock(uint32_t& state, Vector3 centre, Vector3 size)
{
    Vector3 outer[9];
    Vector3 inner[9];
    for (int k = 0; k < 9; ++k) {
        const float theta = static_cast<float>(2 * k) * pi / 9.0f;
        // Between 0.78 and 1.12 of the base radius. The inner ring reuses l, so a bulge in the
        // outline continues up the rock.
        const float l = 0.78f + 0.34f * drawFraction(state);
        outer[k] = {centre.x + std::cos(theta) * size.x * l, centre.y + 0.14f * size.y,
                    centre.z + std::sin(theta) * size.z * l};
        const float q2 = drawFraction(state);
        // The inner ring turns 0.14 rad ahead, shrinks to 0.7 and rises to 0.59..0.90.
        inner[k] = {centre.x + std::cos(theta + 0.14f) * size.x * l * 0.7f, centre.y + size.y * (0.59f + 0.31f * q2),
                    centre.z + std::sin(theta + 0.14f) * size.z * l * 0.7f};
    }
    const Vector3 apex{centre.x, centre.y + size.y, centre.z};
    reserveRoom(27 * 3);
    for (int k = 1; k <= 9; ++k) {
        // Wraps the last face round to point 0: k = 9 joins points 8 and 0.
        const int m = k % 9;
        // Drawn in separate statements because the evaluation order of function arguments is
        // unspecified; the order of draws decides which channel gets which value.
        const float g1 = drawFraction(state);
        const float g2 = drawFraction(state);
        const float g3 = drawFraction(state);
        // Red spans 138..157, green 119..132 and blue 91..103; a g1 of 0.5 gives 138 + 9 = 147.
        const uint32_t color = packColor(static_cast<uint8_t>(138 + static_cast<int>(19.0f * g1)),
                                         static_cast<uint8_t>(119 + static_cast<int>(13.0f * g2)),
                                         static_cast<uint8_t>(91 + static_cast<int>(12.0f * g3)));
        addQuad(color, 1, outer[k - 1], outer[m], inner[m], inner[k - 1]);
        addTriangle(color, 1, apex, inner[k - 1], inner[m]);
    }
}

void MeshBuilder::addBlotch(int seed, Vector3 centre, Vector3 axisU, Vector3 axisV, Vector3 normal, float radiusU,
                            float radiusV)
{
    // Unit axes leave the size to radiusU and radiusV alone, whatever the length of the vectors
    // passed in.
    const Vector3 n = normalizedOrZero(normal);
    const Vector3 u = normalizedOrZero(axisU);
    const Vector3 v = normalizedOrZero(axisV);
    // Turn the lobes so every triangle faces along the normal whatever the axes' handedness.
    const float k = dot(n, cross(u, v)) < 0 ? -1.0f : 1.0f;
    const float phase = 1.83f * static_cast<float>(seed);

    auto layer = [&](float lift, float shrink, uint32_t color, int kind) {
        const Vector3 c = add(centre, scale(n, lift));
        Vector3 q[7];
        for (int j = 0; j < 7; ++j) {
            // The lobe factor stays within 0.49..0.97, so the spot never reaches its full radii.
            // Both layers use the same phase, which makes the upper one a smaller copy of the
            // lower outline.
            const float lobe = 0.73f + 0.24f * std::sin(5.17f * static_cast<float>(j) + phase);
            const float theta = k * static_cast<float>(j) * twoPi / 7.0f;
            const Vector3 offset = add(scale(u, radiusU * shrink * std::cos(theta)),
                                       scale(v, radiusV * shrink * std::sin(theta)));
            q[j] = add(c, scale(offset, lobe));
        }
        for (int j = 1; j <= 7; ++j) {
            addTriangle(color, kind, c, q[j - 1], q[j % 7]);
        }
    };
    // The layers sit 0.9 mm and 1.2 mm above the surface, apart from it and from each other, so
    // they don't share a plane and flicker.
    layer(0.0009f, 1.0f, packColor(83, 65, 46), 25);
    // Seed 6 gets the lower layer alone, seed 7 both.
    if (seed % 3 != 0) {
        layer(0.0012f, 0.57f, packColor(104, 104, 89), 21);
    }
}

void MeshBuilder::addLeaf(int tint, Vector3 base, Vector3 tip, float halfWidth)
{
    // The outline runs up one edge to the tip at index 7 and back down the other. Entries k and 14
    // - k mirror each other: 3 and 11 both lie 0.43 along, at +1 and -1 across. Keep the pairs
    // matched when changing a value.
    static constexpr float along[14] = {0, 0.21f, 0.31f, 0.43f, 0.54f, 0.67f, 0.78f,
                                        1, 0.78f, 0.67f, 0.54f, 0.43f, 0.31f, 0.21f};
    static constexpr float across[14] = {0, 0.61f, 0.37f, 1, 0.70f, 0.87f, 0.47f,
                                         0, -0.47f, -0.87f, -0.70f, -1, -0.37f, -0.61f};
    const Vector3 stem = sub(tip, base);
    // Horizontal and square to the stem. A vertical stem gives a zero side, which collapses the
    // outline onto the stem line.
    const Vector3 side = normalizedOrZero({-stem.z, 0, stem.x});
    Vector3 p[14];
    for (int k = 0; k < 14; ++k) {
        p[k] = add(add(base, scale(stem, along[k])), scale(side, across[k] * halfWidth));
    }
    // Lifting the hub of the fan 18 mm above the stem line gives the blade a slight ridge instead
    // of a flat sheet.
    const Vector3 raised = add(add(base, scale(stem, 0.52f)), Vector3{0, 0.018f, 0});
    // Tint 2 gives (73, 116, 44) above and (55, 93, 32) below.
    const uint32_t upper = packColor(static_cast<uint8_t>(63 + 5 * tint), static_cast<uint8_t>(104 + 6 * tint),
                                     static_cast<uint8_t>(38 + 3 * tint));
    const uint32_t under = packColor(static_cast<uint8_t>(47 + 4 * tint), static_cast<uint8_t>(83 + 5 * tint), 32);
    reserveRoom(28 * 3);
    // Each fan triangle is added twice with two corners swapped, so each side has its own winding,
    // normal and colour.
    for (int i = 1; i <= 14; ++i) {
        addTriangle(upper, 6, raised, p[i - 1], p[i % 14]);
        addTriangle(under, 6, raised, p[i % 14], p[i - 1]);
    }
    addTube(packColor(108, 137, 61), 6, 5, true, true, base, tip, 0.0017f, 0.0017f);
}

}  // namespace korvale
