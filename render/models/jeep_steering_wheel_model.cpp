/*
 * Places a three-spoke wheel through a centre, two in-plane axes and a normal, from which
 * wheelPoint derives the rim and spokes. The hub and column are plain coordinates already worked
 * out on that same axis, so moving the centre or changing the tilt means recomputing them too. The
 * selector decides which of the four helpers append their pieces.
 */
#include "render/models/jeep_steering_wheel_model.h"

#include <cmath>
#include <vector>

#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

constexpr Vector3 wheelCentre{-0.4f, 1.32f, -0.03f};
constexpr Vector3 axisA{1, 0, 0};
// axisA x axisB equals wheelNormal, so phi grows counter-clockwise seen from the normal's side.
// The spokes' corner order relies on this to face outward.
constexpr Vector3 axisB{0, 0.888358f, -0.45915133f};
constexpr Vector3 wheelNormal{0, 0.45915133f, 0.888358f};

const uint32_t darkRubber = packColor(31, 33, 30);
const uint32_t paleMetal = packColor(109, 111, 100);
const uint32_t darkMetal = packColor(64, 69, 59);

// The wheel's point at radius r, angle phi in its plane and offset o along its normal.
Vector3 wheelPoint(float r, float phi, float o)
{
    return add(add(add(wheelCentre, scale(axisA, r * std::cos(phi))), scale(axisB, r * std::sin(phi))),
               scale(wheelNormal, o));
}

void addRimAndSpokes(MeshBuilder& builder)
{
    std::vector<Vector3> rim;
    rim.reserve(41);
    for (int k = 0; k < 80; k += 2) {
        rim.push_back(wheelPoint(0.231f, static_cast<float>(k) * pi / 40.0f, 0));
    }
    // Repeating the first of the 40 points closes the ring exactly; a point computed at a full
    // turn could differ by rounding.
    rim.push_back(rim.front());
    builder.addSweptTube(rim, darkRubber, 22, 8, 0.0185f);

    for (int i = 0; i < 3; ++i) {
        // The angles are -90, 30 and 150 degrees: one spoke points down, two point up and
        // sideways.
        const float g = twoPi * static_cast<float>(i) / 3.0f - pi / 2.0f;
        const Vector3 p1 = wheelPoint(0.055f, g - 0.2f, 0.01f);
        // Radius 0.219 lies inside the rim's tube, which begins at 0.231 - 0.0185 = 0.2125, so the
        // spoke's end is hidden.
        const Vector3 p2 = wheelPoint(0.219f, g - 0.075f, 0.005f);
        const Vector3 p3 = wheelPoint(0.219f, g + 0.075f, 0.005f);
        const Vector3 p4 = wheelPoint(0.055f, g + 0.2f, 0.01f);
        const Vector3 back = scale(wheelNormal, -0.014f);
        const Vector3 q1 = add(p1, back);
        const Vector3 q2 = add(p2, back);
        const Vector3 q3 = add(p3, back);
        const Vector3 q4 = add(p4, back);
        builder.addQuad(paleMetal, 21, p1, p2, p3, p4);
        builder.addQuad(darkMetal, 21, q4, q3, q2, q1);
        builder.addQuad(paleMetal, 21, p1, q1, q2, p2);
        builder.addQuad(paleMetal, 21, p2, q2, q3, p3);
        builder.addQuad(paleMetal, 21, p3, q3, q4, p4);
        builder.addQuad(paleMetal, 21, p4, q4, q1, p1);
    }
}

void addHub(MeshBuilder& builder)
{
    // Measured along the normal from the wheel's centre, the three stacked tubes span -0.052 to
    // 0.021, 0.021 to 0.036 and 0.036 to 0.039.
    builder.addTube(paleMetal, 21, 20, true, true, {-0.4f, 1.2961f, -0.076195f}, {-0.4f, 1.3296f, -0.011344f}, 0.057f,
                    0.051f);
    builder.addTube(darkRubber, 22, 20, true, true, {-0.4f, 1.3296f, -0.011344f}, {-0.4f, 1.3365f, 0.0019809f}, 0.046f,
                    0.04f);
    builder.addTube(packColor(125, 126, 111), 21, 16, true, true, {-0.4f, 1.3365f, 0.0019809f},
                    {-0.4f, 1.3379f, 0.004646f}, 0.025f, 0.025f);
}

void addColumn(MeshBuilder& builder)
{
    // The last point is on the wheel's axis, 0.042 behind its centre and inside the hub, so the
    // joint holds while the wheel turns.
    builder.addSweptTube({{-0.4f, 1.16f, -0.34f}, {-0.4f, 1.23f, -0.23f}, {-0.4f, 1.3007f, -0.067311f}}, darkMetal, 21,
                         12, 0.025f);
}

void addColumnBolt(MeshBuilder& builder)
{
    builder.addTube(paleMetal, 21, 12, true, true, {-0.428f, 1.22f, -0.244f}, {-0.42976f, 1.22f, -0.244f}, 0.0108f,
                    0.0108f);
    builder.addTube(paleMetal, 21, 6, true, true, {-0.42976f, 1.22f, -0.244f}, {-0.438f, 1.22f, -0.244f}, 0.008f,
                    0.00752f);
}

}  // namespace

void buildJeepSteeringWheelModel(MeshBuilder& builder, int part)
{
    switch (part) {
    case 0:
        addRimAndSpokes(builder);
        addColumn(builder);
        addHub(builder);
        addColumnBolt(builder);
        break;
    case 1:
        addColumn(builder);
        addColumnBolt(builder);
        break;
    case 2:
        addRimAndSpokes(builder);
        addHub(builder);
        break;
    default:
        break;
    }
}

}  // namespace korvale
