// The skin is a loft of an 11-point cross-section swept from the front end to the
// rear, 6 % narrower and 35 mm lower at the front; its normals are interpolated
// from per-station normals tilted slightly forward, ignoring the taper. The wings
// are quads written out band by band; the left wing lists its corners as given and
// the right wing in reverse, so both face outward.
#include "render/models/bus_bonnet.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/bus_body_panel.h"
#include "render/models/jeep_hood_panel.h"
#include "render/models/sheet_rust_grid.h"

namespace korvale {

using namespace detail;

namespace {

// The points run from the left edge over the crown to the right edge, at the full width of the
// rear end. stationNormal relies on this order to point outward, and skinVertex gives each of the
// ten segments an equal tenth of u, however long it is.
constexpr std::array<Vector2, 11> profile{{{-0.88f, 0.08f},
                                           {-0.87f, 0.25f},
                                           {-0.82f, 0.39f},
                                           {-0.72f, 0.48f},
                                           {-0.53f, 0.535f},
                                           {0.0f, 0.55f},
                                           {0.53f, 0.535f},
                                           {0.72f, 0.48f},
                                           {0.82f, 0.39f},
                                           {0.87f, 0.25f},
                                           {0.88f, 0.08f}}};

constexpr uint32_t insideColor = packColor(88, 91, 78);
constexpr uint32_t darkColor = packColor(36, 40, 35);
constexpr uint32_t brightColor = packColor(116, 121, 107);
constexpr uint32_t amberColor = packColor(202, 125, 36);
constexpr uint32_t lensColor = packColor(207, 207, 182);
constexpr float skinThickness = 0.022f;

// Takes the chord between the point's two neighbours and turns it a quarter turn outward. At the
// crown the chord (1.06, 0) gives (0, 1.06, -0.0265) before normalising. The clamped indices let
// the two edge points use the one neighbour they have.
Vector3 stationNormal(int k)
{
    const Vector2 a = profile[static_cast<std::size_t>(std::max(k - 1, 0))];
    const Vector2 b = profile[static_cast<std::size_t>(std::min(k + 1, 10))];
    return normalizedOrZero({a.y - b.y, b.x - a.x, -0.025f * (b.x - a.x)});
}

// Worked out on the first call and kept, because skinVertex reads two of these normals for every
// vertex it makes.
const std::array<Vector3, 11>& stationNormals()
{
    static const std::array<Vector3, 11> normals = [] {
        std::array<Vector3, 11> n{};
        for (int k = 0; k < 11; ++k) {
            n[static_cast<std::size_t>(k)] = stationNormal(k);
        }
        return n;
    }();
    return normals;
}

// V is fixed to +y, so axisU alone decides the facing: (-1, 0, 0) faces -z and (0, 0, -s) faces
// outward on side s. Every call passes the same seed and wear value of the finish.
void addPanel(MeshBuilder& mesh, const Finish& finish, Vector3 centre, Vector3 axisU, float width, float height,
              float thickness)
{
    addBodyPanel(mesh, busPaint, insideColor, centre, axisU, {0, 1}, width, height, thickness, finish.weatherSeed,
                 finish.wearB);
}

// A parabola peaking at 0.17 above z 0.3, the wheel arch's centre, and falling to 0.08 at the
// front end, z -0.94, where t is -1.
float wingCrown(float z)
{
    const float t = (z - 0.3f) / 1.24f;
    return 0.17f - 0.09f * t * t;
}

float wingLowerEdge(float z)
{
    float b = -0.47f;
    const float dz = z - 0.3f;
    if (std::fabs(dz) < 0.78f) {
        b = std::max(-0.47f, std::sqrt(0.6084f - dz * dz) - 0.72f);
    }
    // Keeps at least 12 mm of outer wall, whose top is the crown less 0.1. At z 0.3 the arch
    // reaches 0.06, but the crown of 0.17 limits the edge to 0.058.
    return std::min(b, wingCrown(z) - 0.112f);
}

// Sweeps 32 slices along z, each with five strips of top sheet and their underside, then the outer
// wall, its inner face and the lip joining them. s must be -1 or 1, as it both mirrors x and
// selects the winding.
void addWing(MeshBuilder& mesh, float s)
{
    const bool reverse = s > 0;
    auto quad = [&](uint32_t color, int kind, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
        if (reverse) {
            mesh.addQuad(color, kind, d, c, b, a);
        } else {
            mesh.addQuad(color, kind, a, b, c, d);
        }
    };
    // The strips run from x 0.83 to 1.25. The drop grows with the square of the distance and
    // reaches 0.1 at the last strip, so the top sheet ends exactly where the outer wall begins, at
    // the crown less 0.1.
    auto stripX = [s](int k) { return s * (0.83f + 0.42f * static_cast<float>(k) / 5.0f); };
    auto drop = [](int k) {
        const float t = static_cast<float>(k) / 5.0f;
        return -0.1f * t * t;
    };
    const float outer = 1.25f * s;
    const float inner = 1.231f * s;
    for (int i = 0; i < 32; ++i) {
        const float z0 = -0.94f + 1.88f * static_cast<float>(i) / 32.0f;
        const float z1 = -0.94f + 1.88f * static_cast<float>(i + 1) / 32.0f;
        const float c0 = wingCrown(z0);
        const float c1 = wingCrown(z1);
        for (int k = 1; k <= 5; ++k) {
            const float xa = stripX(k - 1);
            const float xb = stripX(k);
            const float ta = drop(k - 1);
            const float tb = drop(k);
            quad(busPaint, 20, {xa, c0 + ta, z0}, {xb, c0 + tb, z0}, {xb, c1 + tb, z1}, {xa, c1 + ta, z1});
            // The underside lies 18 mm lower and starts from z1 instead of z0, which turns its
            // winding over so that it faces down.
            quad(insideColor, 21, {xa, c1 + ta - 0.018f, z1}, {xb, c1 + tb - 0.018f, z1},
                 {xb, c0 + tb - 0.018f, z0}, {xa, c0 + ta - 0.018f, z0});
        }
        const float b0 = wingLowerEdge(z0);
        const float b1 = wingLowerEdge(z1);
        quad(busPaint, 20, {outer, b0, z0}, {outer, b1, z1}, {outer, c1 - 0.1f, z1}, {outer, c0 - 0.1f, z0});
        quad(insideColor, 21, {inner, c0 - 0.1f, z0}, {inner, c1 - 0.1f, z1}, {inner, b1, z1}, {inner, b0, z0});
        // Closes the 19 mm between the wall's two faces along the lower edge, wheel arch included.
        quad(darkColor, 22, {outer, b0, z0}, {inner, b0, z0}, {inner, b1, z1}, {outer, b1, z1});
    }
}

void addBonnetSide(MeshBuilder& mesh, const Finish& finish, float s)
{
    const Matrix id = MatrixIdentity();
    addWing(mesh, s);
    addPanel(mesh, finish, {1.04f * s, -0.225f, -0.944f}, {-1, 0, 0}, 0.42f, 0.49f, 0.018f);
    // The lamp is layered toward -z: the housing's front is at -0.9805, the lens sinks half a
    // millimetre into it and ends at -0.99, and the bars straddle the lens face out to -0.992, the
    // foremost point of the bonnet.
    mesh.addBevelledBox(darkColor, 22, {1.055f * s, -0.235f, -0.968f}, {0.35f, 0.235f, 0.025f}, 0.018f, id);
    mesh.addBevelledBox(lensColor, 27, {1.055f * s, -0.235f, -0.985f}, {0.295f, 0.18f, 0.01f}, 0.004f, id);
    for (const float dx : {-0.09f, 0.0f, 0.09f}) {
        mesh.addBox(brightColor, 27, {1.055f * s + dx, -0.235f, -0.991f}, {0.003f, 0.155f, 0.002f}, id);
    }
    mesh.addBevelledBox(amberColor, 24, {1.07f * s, -0.408f, -0.976f}, {0.23f, 0.07f, 0.02f}, 0.007f, id);
    // Paint outward, toward s x.
    addPanel(mesh, finish, {0.87f * s, -0.125f, 0.03f}, {0, 0, -s}, 1.66f, 0.31f, 0.02f);
    for (const float z : {-0.5f, 0.65f}) {
        mesh.addBevelledBox(darkColor, 22, {0.887f * s, -0.085f, z}, {0.025f, 0.135f, 0.052f}, 0.006f, id);
        // The same bolt shape that addBusBolt makes, at 0.011 / 0.007 of the standard radii:
        // 0.00945 becomes 0.01485. Both ends of each tube carry s, so the head points away from
        // the bonnet on either side.
        mesh.addTube(brightColor, 21, 12, true, true, {0.905f * s, -0.023f, z}, {0.9068f * s, -0.023f, z}, 0.01485f,
                     0.01485f);
        mesh.addTube(brightColor, 21, 6, true, true, {0.9068f * s, -0.023f, z}, {0.914f * s, -0.023f, z}, 0.011f,
                     0.01034f);
    }
    // Louvres from z -0.22 to 0.23, which keeps them between the latches at -0.5 and 0.65.
    for (int k = 0; k < 6; ++k) {
        mesh.addBox(darkColor, 22, {0.885f * s, -0.125f, -0.22f + 0.09f * static_cast<float>(k)},
                    {0.015f, 0.065f, 0.025f}, id);
    }
    mesh.addBevelledBox(amberColor, 24, {1.246f * s, -0.045f, -0.68f}, {0.008f, 0.06f, 0.13f}, 0.002f, id);
    mesh.addBevelledBox(brightColor, 21, {0.53f * s, -0.475f, -0.905f}, {0.14f, 0.05f, 0.07f}, 0.012f, id);
}

}  // namespace

namespace {

// Shared by bonnetSkinVertex and addBusBonnet, which differ only in where the rust value comes
// from. u must lie in 0..1, since it picks the profile segment without a lower check.
MeshVertex skinVertex(Vector2 point, int face, float rust)
{
    const float u = point.x;
    const float v = point.y;
    // The cap keeps u = 1 in segment 9, so that e + 1 stays inside the profile, while d comes from
    // the uncapped value and still reaches 1. For u = 0.25, e is 2 and d is 0.5, giving the
    // profile point (-0.77, 0.435).
    const int e = static_cast<int>(std::min(10.0f * u, 9.999999f));
    const float d = 10.0f * u - static_cast<float>(e);
    const Vector2 p0 = profile[static_cast<std::size_t>(e)];
    const Vector2 p1 = profile[static_cast<std::size_t>(e + 1)];
    const Vector2 p{p0.x + d * (p1.x - p0.x), p0.y + d * (p1.y - p0.y)};
    const Vector3 m0 = stationNormals()[static_cast<std::size_t>(e)];
    const Vector3 m1 = stationNormals()[static_cast<std::size_t>(e + 1)];
    Vector3 normal = normalizedOrZero(add(m0, scale(sub(m1, m0), d)));

    const float widthScale = 0.94f + 0.06f * v;
    const float lift = -0.035f * (1.0f - v);
    Vector3 position{widthScale * p.x, p.y + lift, -0.925f + 1.865f * v};
    uint32_t color = busPaint;
    if (face != 0) {
        // The inset must use the outward normal, so it comes before the normal is turned over.
        position = sub(position, scale(normal, skinThickness));
        normal = negate(normal);
        color = insideColor;
    }
    MeshVertex vertex = makeVertex(position, normal, u, v, 20, color);
    vertex.extra = rust;
    return vertex;
}

}  // namespace

MeshVertex bonnetSkinVertex(const std::vector<CorrosionHole>& holes, Vector2 point, int face)
{
    return skinVertex(point, face, rustValue(holes, point.x, point.y));
}

void addBusBonnet(MeshBuilder& builder, const Finish& finish)
{
    const Matrix id = MatrixIdentity();
    // Room for three vertices per triangle of a bonnet without holes.
    builder.reserveRoom(3 * static_cast<std::size_t>(busBonnetTriangles));

    const std::vector<CorrosionHole> holes = hoodCorrosionHoles(finish);
    // The grid takes the same 7 and 20 as the sampling call below, so change them together; the
    // triangle counts in the header depend on them too. The callback holds the grid by reference,
    // so it has to outlive the sampling.
    SheetRustGrid rust(holes, 7, 20);
    const PatchSurface skin{holes,
                            [&rust](Vector2 point, int face) {
                                return skinVertex(point, face, rust.at(point.x, point.y));
                            },
                            builder};
    samplePerforatedSurface(skin, 7, 20);

    // Grille face, toward -z.
    addPanel(builder, finish, {-0.745f, 0.015f, -0.94f}, {-1, 0, 0}, 0.19f, 0.87f, 0.022f);
    addPanel(builder, finish, {0.745f, 0.015f, -0.94f}, {-1, 0, 0}, 0.19f, 0.87f, 0.022f);
    // With the side panels these leave an opening of x -0.65..0.65 and y -0.29..0.35. The four
    // trim strips that follow cover its edges.
    addPanel(builder, finish, {0, 0.425f, -0.94f}, {-1, 0, 0}, 1.3f, 0.15f, 0.022f);
    addPanel(builder, finish, {0, -0.365f, -0.94f}, {-1, 0, 0}, 1.3f, 0.15f, 0.022f);

    builder.addBox(busPaint, 20, {-0.645f, 0.025f, -0.959f}, {0.025f, 0.65f, 0.026f}, id);
    builder.addBox(busPaint, 20, {0.645f, 0.025f, -0.959f}, {0.025f, 0.65f, 0.026f}, id);
    builder.addBox(busPaint, 20, {0, -0.295f, -0.959f}, {1.3f, 0.025f, 0.026f}, id);
    builder.addBox(busPaint, 20, {0, 0.345f, -0.959f}, {1.3f, 0.025f, 0.026f}, id);

    for (const float x : {-0.59f, 0.0f, 0.59f}) {
        builder.addBox(darkColor, 21, {x, 0.025f, -0.923f}, {0.018f, 0.61f, 0.018f}, id);
    }
    // The slats are 24 mm high at a 52 mm pitch, so the uprights behind them show through 28 mm
    // gaps. At 1.25 m wide they stop 7.5 mm short of the side trim.
    for (int i = 0; i < 12; ++i) {
        builder.addBevelledBox(busPaint, 20, {0, -0.255f + 0.052f * static_cast<float>(i), -0.971f},
                               {1.25f, 0.024f, 0.026f}, 0.006f, id);
    }
    builder.addBevelledBox(brightColor, 21, {0, 0.425f, -0.966f}, {0.17f, 0.035f, 0.016f}, 0.006f, id);

    addBonnetSide(builder, finish, -1.0f);
    addBonnetSide(builder, finish, 1.0f);
}

}  // namespace korvale
