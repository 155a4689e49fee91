/*
 * Fittings assembled from plain boxes, tubes, quads and triangles, appended to the caller's
 * builder. The window is laid out once in across, height and depth terms and mapped to either
 * orientation by a small helper. Bolt rows place single bolts through addBusBolt, which other bus
 * models also call directly with their own sizes. The wheel house is written for the right side
 * and mirrored by its side factor.
 */
#include "render/models/bus_fittings.h"

#include <cmath>
#include <numbers>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"

namespace korvale {

using namespace detail;

namespace {

constexpr uint32_t sealColor = packColor(29, 34, 31);
constexpr uint32_t trimColor = packColor(77, 80, 72);
constexpr uint32_t glintColor = packColor(143, 164, 158);
constexpr uint32_t boltColor = packColor(136, 128, 99);
constexpr uint32_t linerColor = packColor(151, 149, 127);
constexpr uint32_t undersideColor = packColor(68, 73, 66);

// Window frame axes: a offsets along the across axis, y the height, d the depth.
struct WindowFrame {
    Vector3 centre;
    bool side;
    // For a side window the across offset goes to z and the depth to x: around the origin, (0.2,
    // 0.1, -0.004) becomes the point (-0.004, 0.1, 0.2). This swap mirrors the layout, so a lone
    // triangle would face opposite ways in the two orientations; boxes are not affected.
    Vector3 at(float a, float y, float d) const
    {
        return side ? Vector3{centre.x + d, centre.y + y, centre.z + a} : Vector3{centre.x + a, centre.y + y, centre.z + d};
    }
    // Must swap the axes just as at() does, or the bars would lie across their own positions.
    Vector3 size(float across, float height, float depth) const
    {
        return side ? Vector3{depth, height, across} : Vector3{across, height, depth};
    }
};

}  // namespace

void addBusWindow(MeshBuilder& builder, BusWindowFacing facing, bool split, float width, float height,
                  Vector3 centre)
{
    const WindowFrame f{centre, facing == BusWindowFacing::Side};
    const Matrix id = MatrixIdentity();
    const float w = width;
    const float h = height;

    // The seal is centred on the opening's edge. Its uprights are 50 mm taller than the opening,
    // so they cover the corners where the horizontal bars end.
    builder.addBox(sealColor, 22, f.at(-w / 2, 0, 0), f.size(0.036f, h + 0.05f, 0.042f), id);
    builder.addBox(sealColor, 22, f.at(0, -h / 2, 0), f.size(w, 0.035f, 0.042f), id);
    builder.addBox(sealColor, 22, f.at(w / 2, 0, 0), f.size(0.036f, h + 0.05f, 0.042f), id);
    builder.addBox(sealColor, 22, f.at(0, h / 2, 0), f.size(w, 0.035f, 0.042f), id);

    // The trim sits inside the seal and is 10 mm deeper, so it stands 5 mm proud on both faces.
    // Its horizontal bars are cut to end within the uprights.
    builder.addBox(trimColor, 21, f.at(-(w / 2 - 0.025f), 0, 0), f.size(0.014f, h, 0.052f), id);
    builder.addBox(trimColor, 21, f.at(0, -(h / 2 - 0.022f), 0), f.size(w - 0.04f, 0.014f, 0.052f), id);
    builder.addBox(trimColor, 21, f.at(w / 2 - 0.025f, 0, 0), f.size(0.014f, h, 0.052f), id);
    builder.addBox(trimColor, 21, f.at(0, h / 2 - 0.022f, 0), f.size(w - 0.04f, 0.014f, 0.052f), id);

    if (split) {
        builder.addBox(trimColor, 21, f.at(0, 0.12f * h, 0), f.size(w - 0.045f, 0.023f, 0.045f), id);
    }

    // Glints seen from both sides: each triangle then its reverse.
    const float outer = w / 2 - 0.035f;
    // For a width of 0.45 the glints run from 0.19 in to 0.055 from the middle. Below a width of
    // 0.34 this turns negative and the two glints cross the centre line.
    const float inner = w / 2 - 0.17f;
    const float top = h / 2;
    for (const float s : {-1.0f, 1.0f}) {
        const Vector3 a = f.at(s * outer, top - 0.04f, -0.004f);
        const Vector3 b = f.at(s * outer, top - 0.19f, -0.004f);
        const Vector3 c = f.at(s * inner, top - 0.04f, -0.004f);
        builder.addTriangle(glintColor, 24, a, b, c);
        builder.addTriangle(glintColor, 24, c, b, a);
    }

    if (split) {
        builder.addBox(trimColor, 21, f.at(-w / 4, 0.1f * h, 0), f.size(0.08f, 0.014f, 0.068f), id);
    }
}

// The head starts where the washer ends, and both lengths are measured along direction, so a
// direction that isn't unit length stretches the bolt. sizeScale changes only the radii; a caller
// enlarging a bolt evenly must scale the two lengths too.
void addBusBolt(MeshBuilder& builder, uint32_t color, int kind, Vector3 base, Vector3 direction, float sizeScale,
                float washerLength, float headLength)
{
    const Vector3 washerTop = add(base, scale(direction, washerLength));
    const Vector3 headTop = add(washerTop, scale(direction, headLength));
    builder.addTube(color, kind, 12, true, true, base, washerTop, 0.00945f * sizeScale, 0.00945f * sizeScale);
    builder.addTube(color, kind, 6, true, true, washerTop, headTop, 0.007f * sizeScale, 0.00658f * sizeScale);
}

void addBoltRow(MeshBuilder& builder, int count, Vector3 start, Vector3 end, Vector3 direction)
{
    if (count < 0) {
        return;
    }
    const Vector3 n = normalizedOrZero(direction);
    const Vector3 span = sub(end, start);
    for (int i = 0; i <= count; ++i) {
        // count is the number of gaps, so 4 places bolts at 0, 0.25, 0.5, 0.75 and 1. A count of 0
        // is handled apart to avoid dividing zero by zero.
        const float t = count == 0 ? 0.0f : static_cast<float>(i) / static_cast<float>(count);
        addBusBolt(builder, boltColor, 21, add(start, scale(span, t)), n, 1.0f, 0.0012f, 0.0048f);
    }
}

// Each step spans 9 degrees of a half circle from the rear of the axle over the top, 1.39 m up, to
// its front. The liner faces away from the wheel and the underside, 26 mm lower, faces it; there
// is no outer wall.
void addWheelHouse(MeshBuilder& builder, float side, float axleZ)
{
    const float xIn = 0.81f * side;
    const float xOut = 1.26f * side;
    // The same corner lists mirrored across x would face the other way; the left
    // side lists them in reverse so both houses face alike.
    const bool reverse = side < 0;
    auto quad = [&](uint32_t color, int kind, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        if (reverse) {
            builder.addQuad(color, kind, d, c, b, a);
        } else {
            builder.addQuad(color, kind, a, b, c, d);
        }
    };
    auto triangle = [&](Vector3 a, Vector3 b, Vector3 c) {
        if (reverse) {
            builder.addTriangle(linerColor, 20, c, b, a);
        } else {
            builder.addTriangle(linerColor, 20, a, b, c);
        }
    };
    for (int i = 1; i <= 20; ++i) {
        // Angles in double: sin(pi) then lands the arch's ends exactly at the axle
        // height instead of a rounding step below it.
        const double a0 = static_cast<double>(i - 1) * std::numbers::pi / 20.0;
        const double a1 = static_cast<double>(i) * std::numbers::pi / 20.0;
        const float y0 = static_cast<float>(0.64 + 0.75 * std::sin(a0));
        const float y1 = static_cast<float>(0.64 + 0.75 * std::sin(a1));
        const float z0 = static_cast<float>(axleZ + 0.75 * std::cos(a0));
        const float z1 = static_cast<float>(axleZ + 0.75 * std::cos(a1));
        quad(linerColor, 20, {xIn, y0, z0}, {xOut, y0, z0}, {xOut, y1, z1}, {xIn, y1, z1});
        quad(undersideColor, 21, {xIn, y1 - 0.026f, z1}, {xOut, y1 - 0.026f, z1}, {xOut, y0 - 0.026f, z0},
             {xIn, y0 - 0.026f, z0});
        // The inner wall fills the space under each step with two triangles down to axle height.
        // The first step has no height at its start and the last none at its end, so one triangle
        // is dropped from each: 40 less 2 leaves 38, and 80 from the quads make 118.
        if (y0 - 0.64f > 0.00001f) {
            triangle({xIn, 0.64f, z0}, {xIn, y0, z0}, {xIn, y1, z1});
        }
        if (y1 - 0.64f > 0.00001f) {
            triangle({xIn, 0.64f, z0}, {xIn, y1, z1}, {xIn, 0.64f, z1});
        }
    }
}

}  // namespace korvale
