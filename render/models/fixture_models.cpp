/*
 * Builds the fire pit and the light fixtures from tubes, boxes and eight-point prisms laid out by
 * constants about a local origin. addFixtureModel is the entry point: it picks one builder
 * function by part kind, and that function appends its pieces to the caller's MeshBuilder.
 * domeLensVertex stands apart from this path, computing a single vertex of a curved lens and
 * returning it without touching a builder.
 */
#include "render/models/fixture_models.h"

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/eight_point_prism.h"
#include "sim/construction/part_kind.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t hardwareGrey = packColor(122, 130, 126);
const uint32_t dark = packColor(47, 53, 48);
const uint32_t fixtureCream = packColor(190, 187, 165);

void tube(MeshBuilder& builder, uint32_t color, int kind, int segments, Vector3 a, Vector3 b, float r0,
          float r1 = -1.0f)
{
    builder.addTube(color, kind, segments, true, true, a, b, r0, r1);
}

void addFirePit(MeshBuilder& builder)
{
    const uint32_t shades[3] = {packColor(114, 106, 85), packColor(124, 114, 92), packColor(134, 122, 99)};
    // One outline serves all twelve stones. The prism call only shifts it, so the stones stand on
    // a circle without being turned to face the centre.
    const PrismOutline stone = chamferedRectangle(0.26f, 0.25f, 0.065f);
    for (int k = 0; k < 12; ++k) {
        const float a = static_cast<float>(k) * pi / 6.0f;
        // Twelve is a multiple of the three shades, so the pattern also closes where the ring
        // meets itself: stone 11 has shade 2 and stone 0 shade 0.
        addEightPointPrism(builder, shades[k % 3], 1, stone, -0.175f, 0.025f, 0.61f * std::cos(a),
                           0.61f * std::sin(a));
    }
    tube(builder, packColor(43, 41, 36), 1, 24, {0, -0.173f, 0}, {0, -0.145f, 0}, 0.51f);
    for (int j = 0; j < 5; ++j) {
        const float h = static_cast<float>(72 * j) * pi / 180.0f;
        const float y = j % 2 == 1 ? 0.075f : -0.025f;
        const float x = 0.47f * std::cos(h);
        const float z = 0.47f * std::sin(h);
        tube(builder, packColor(67, 48, 30), 2, 10, {-x, y, -z}, {x, y, z}, 0.085f, 0.065f);
    }
}

void addCampLamp(MeshBuilder& builder)
{
    // The tubes are stacked, each starting at the height where the one below ends: -0.147, 0.07,
    // 0.095, 0.14. Changing one height means changing its neighbour too.
    tube(builder, dark, 3, 24, {0, -0.177f, 0}, {0, -0.147f, 0}, 0.077f);
    tube(builder, packColor(244, 218, 153), 12, 24, {0, -0.147f, 0}, {0, 0.07f, 0}, 0.065f, 0.06f);
    tube(builder, dark, 3, 24, {0, 0.07f, 0}, {0, 0.095f, 0}, 0.08f);
    tube(builder, packColor(105, 117, 95), 3, 28, {0, 0.095f, 0}, {0, 0.14f, 0}, 0.11f, 0.036f);
    tube(builder, hardwareGrey, 3, 16, {0, 0.14f, 0}, {0, 0.161f, 0}, 0.025f);
    for (int k = 0; k < 6; ++k) {
        const float a = static_cast<float>(k) * pi / 3.0f;
        const float x = 0.069f * std::cos(a);
        const float z = 0.069f * std::sin(a);
        // The guard wires stand at 0.069, just outside the glass at 0.065, and their ends are
        // buried in the base and the collar.
        tube(builder, hardwareGrey, 3, 6, {x, -0.148f, z}, {x, 0.08f, z}, 0.0035f);
    }
    const auto bailPoint = [](int k) {
        const float b = static_cast<float>(k) * pi / 24.0f;
        return Vector3{0.033f * std::cos(b), 0.188f + 0.033f * std::sin(b), 0};
    };
    // The point function divides half a circle into 24 steps, so the last call uses k + 1 = 24 and
    // ends the loop at x -0.033, opposite its start.
    for (int k = 0; k < 24; ++k) {
        tube(builder, hardwareGrey, 3, 6, bailPoint(k), bailPoint(k + 1), 0.004f);
    }
    tube(builder, fixtureCream, 13, 10, {0.075f, -0.163f, 0}, {0.089f, -0.163f, 0}, 0.014f);
}

void addTroffer(MeshBuilder& builder)
{
    const Matrix identity = MatrixIdentity();
    // The outline is 2 by 4 feet in metres. The side and end walls below are placed half their
    // thickness inside it: 0.2968 + 0.008 is 0.3048, half the width.
    addEightPointPrism(builder, fixtureCream, 3, chamferedRectangle(0.6096f, 1.2192f, 0.008f), 0.044f, 0.06f, 0, 0);
    for (const float x : {-0.2968f, 0.2968f}) {
        builder.addBox(fixtureCream, 3, {x, 0, 0}, {0.016f, 0.104f, 1.2032f}, identity);
    }
    for (const float z : {-0.6016f, 0.6016f}) {
        builder.addBox(fixtureCream, 3, {0, 0, z}, {0.58f, 0.104f, 0.016f}, identity);
    }
    for (const float x : {-0.283f, 0.283f}) {
        builder.addBox(hardwareGrey, 3, {x, -0.054f, 0}, {0.042f, 0.012f, 1.2192f}, identity);
    }
    for (const float z : {-0.59f, 0.59f}) {
        builder.addBox(hardwareGrey, 3, {0, -0.054f, z}, {0.55f, 0.012f, 0.04f}, identity);
    }
    const PrismOutline holder = chamferedRectangle(0.037f, 0.024f, 0.006f);
    for (const float x : {-0.215f, -0.0717f, 0.0717f, 0.215f}) {
        // The sign does two jobs: it picks the left or right flank of the reflector, and also the
        // -z or +z end for the lamp holder and its contact.
        for (const float m : {-1.0f, 1.0f}) {
            const Vector3 a{x, 0.036f, -0.579f};
            const Vector3 b{x + 0.06f * m, 0.006f, -0.579f};
            const Vector3 c{x + 0.06f * m, 0.006f, 0.579f};
            const Vector3 d{x, 0.036f, 0.579f};
            // Mirrored flanks run their corners the other way, so both face down
            // toward the room.
            if (m > 0) {
                builder.addQuad(packColor(211, 216, 205), 13, a, b, c, d);
            } else {
                builder.addQuad(packColor(211, 216, 205), 13, d, c, b, a);
            }
            addEightPointPrism(builder, fixtureCream, 13, holder, -0.0355f, 0.0275f, x, 0.584f * m);
            builder.addBox(dark, 4, {x, -0.024f, 0.57f * m}, {0.008f, 0.018f, 0.004f}, identity);
        }
    }
    addEightPointPrism(builder, dark, 3, chamferedRectangle(0.06f, 0.29f, 0.005f), 0.005f, 0.041f, 0, 0);
    for (const float x : {-0.27f, 0.27f}) {
        for (const float z : {-0.56f, 0.56f}) {
            tube(builder, hardwareGrey, 3, 6, {x, -0.06f, z}, {x, -0.054f, z}, 0.005f);
        }
    }
}

void addFluorescentTube(MeshBuilder& builder)
{
    tube(builder, packColor(235, 234, 211), 12, 16, {0, 0, -0.55f}, {0, 0, 0.55f}, 0.013f);
    // Every z is multiplied by the sign, so both ends are built from the middle outward: cap from
    // 0.55 to 0.573, then pins to 0.58.
    for (const float e : {-1.0f, 1.0f}) {
        tube(builder, hardwareGrey, 3, 16, {0, 0, 0.55f * e}, {0, 0, 0.573f * e}, 0.013f);
        for (const float x : {-0.004f, 0.004f}) {
            tube(builder, hardwareGrey, 3, 6, {x, 0, 0.573f * e}, {x, 0, 0.58f * e}, 0.0015f);
        }
    }
}

void addLightSwitch(MeshBuilder& builder)
{
    // The prism's height runs along y, so this plate stands upright, 0.14 tall. Shifted by
    // -0.0075, its front face lies at z 0.01, where the screws begin.
    addEightPointPrism(builder, fixtureCream, 3, chamferedRectangle(0.09f, 0.035f, 0.008f), -0.07f, 0.07f, 0,
                       -0.0075f);
    addEightPointPrism(builder, dark, 13, chamferedRectangle(0.041f, 0.01f, 0.004f), -0.032f, 0.032f, 0, 0.012f);
    // Tipped about x by about 13.75 degrees: the "on" position.
    Matrix tilt = MatrixIdentity();
    // Sine and cosine of one angle, so the lever keeps its size. Its upper end leans toward +z, by
    // about 4 mm at half its height.
    tilt.m5 = 0.971338f;
    tilt.m9 = -0.237703f;
    tilt.m6 = 0.237703f;
    tilt.m10 = 0.971338f;
    builder.addBox(fixtureCream, 13, {0, 0.008f, 0.02f}, {0.016f, 0.036f, 0.01f}, tilt);
    const Matrix identity = MatrixIdentity();
    for (const float y : {-0.053f, 0.053f}) {
        tube(builder, hardwareGrey, 3, 10, {0, y, 0.01f}, {0, y, 0.012f}, 0.004f);
        // The slot's front lies half a millimetre beyond the screw's end at 0.012, so it shows as
        // a dark line instead of sharing that face.
        builder.addBox(dark, 4, {0, y, 0.0123f}, {0.006f, 0.001f, 0.0004f}, identity);
    }
}

}  // namespace

// A kind without a case here adds nothing and leaves the builder as it was.
void addFixtureModel(MeshBuilder& builder, int32_t partKind)
{
    switch (static_cast<PartKind>(partKind)) {
    case PartKind::StoneFirePit: addFirePit(builder); break;
    case PartKind::HangingCampLamp: addCampLamp(builder); break;
    case PartKind::FluorescentTroffer: addTroffer(builder); break;
    case PartKind::FluorescentTube: addFluorescentTube(builder); break;
    case PartKind::WallLightSwitch: addLightSwitch(builder); break;
    default: break;
    }
}

// The lens is the upper half of an ellipsoid with half axes 0.05, 0.038 and 0.1. i runs round it
// in 40 steps and j from the rim at 0 to the top at 8, where y is 0.03125 and all i meet. i = 40
// repeats the place of i = 0 but with u = 1, which closes the texture seam.
MeshVertex domeLensVertex(int i, int j)
{
    const float t = (pi / 2.0f) * static_cast<float>(j) / 8.0f;
    const float a = twoPi * static_cast<float>(i) / 40.0f;
    const float ca = std::cos(a);
    const float sa = std::sin(a);
    const float ct = std::cos(t);
    const float st = std::sin(t);
    const Vector3 position{0.05f * ca * ct, 0.038f * st - 0.00675f, 0.1f * sa * ct};
    // On an ellipsoid the normal is not the direction from the centre; each component is divided
    // by its half axis. At i = 5, j = 0 that gives about (0.894, 0, 0.447), leaning toward the
    // narrow x side.
    const Vector3 normal = normalizedOrZero({ca * ct / 0.05f, st / 0.038f, sa * ct / 0.1f});
    return makeVertex(position, normal, static_cast<float>(i) / 40.0f, static_cast<float>(j) / 8.0f, 12,
                      packColor(255, 255, 255));
}

}  // namespace korvale
