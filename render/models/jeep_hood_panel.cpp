// The skin is a loft of one cross-section of nine stations, tapered to 97 % of its
// width and drooping 0.019 m toward the front edge. Normals are interpolated from
// per-station normals that ignore the taper, tilted forward by the droop.
#include "render/models/jeep_hood_panel.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/jeep_corrosion.h"

namespace korvale {

using namespace detail;

namespace {

// The outermost spans have equal x at both ends, so height there cannot be found from x;
// placeHoodBlotch therefore searches only spans 1 to 6, where x strictly rises.
constexpr std::array<Vector2, 9> stations{{{-0.77f, 0.84f},
                                           {-0.77f, 1.058f},
                                           {-0.722f, 1.124f},
                                           {-0.58f, 1.157f},
                                           {0.0f, 1.167f},
                                           {0.58f, 1.157f},
                                           {0.722f, 1.124f},
                                           {0.77f, 1.058f},
                                           {0.77f, 0.84f}}};

const std::array<Vector3, 9>& stationNormals()
{
    // Built on the first call and kept, since the table depends on constants alone. Station 1 has
    // neighbours (-0.77, 0.84) and (-0.722, 1.124), giving about (-0.986, 0.167, -0.003).
    static const std::array<Vector3, 9> normals = [] {
        std::array<Vector3, 9> n{};
        for (int j = 0; j < 9; ++j) {
            const Vector2 before = stations[static_cast<std::size_t>(std::max(j - 1, 0))];
            const Vector2 after = stations[static_cast<std::size_t>(std::min(j + 1, 8))];
            const float dx = after.x - before.x;
            n[static_cast<std::size_t>(j)] = normalizedOrZero({before.y - after.y, dx, -0.017f * dx});
        }
        return n;
    }();
    return normals;
}

}  // namespace

std::vector<CorrosionHole> hoodCorrosionHoles(const Finish& finish)
{
    std::vector<CorrosionHole> holes;
    const int stage = jeepPerforationStage(finish);
    if (stage == 0) {
        return holes;
    }
    const uint32_t h = jeepWeatherHash(finish.weatherSeed);
    // Unsigned arithmetic wraps by design: low bits of 0 give 2538274323. The draws below all use
    // this x in a fixed sequence, so adding or reordering one changes the holes that an existing
    // seed produces.
    uint32_t x = (h & 7u) * 7919u - 1756692973u;
    // Picks one of two layouts mirrored about u = 0.5: 0.57, 0.15 and 1.0 for the first three
    // holes, or 0.43, 0.85 and 0.0.
    const bool flag = jeepCorrosionDraw(x) > 0.5f;

    CorrosionHole a;
    const float r2 = jeepCorrosionDraw(x);
    const float r3 = jeepCorrosionDraw(x);
    a.centreU = flag ? 0.57f : 0.43f;
    a.centreV = 0.1f + 0.05f * r2;
    // Centre and phase are settled by the same draws in both stages, so as rust advances the first
    // hole grows in place and does not jump. A draw of 0.5 puts centreV at 0.125.
    a.radiusU = stage == 1 ? 0.013f : 0.025f;
    a.radiusV = stage == 1 ? 0.043f : 0.085f;
    a.phase = 6.0f * r3;
    holes.push_back(a);
    if (stage == 1) {
        return holes;
    }

    CorrosionHole b;
    const float r4 = jeepCorrosionDraw(x);
    const float r5 = jeepCorrosionDraw(x);
    b.centreU = flag ? 0.15f : 0.85f;
    b.centreV = 0.48f + 0.2f * r4;
    b.radiusU = 0.045f;
    b.radiusV = 0.085f;
    b.phase = 6.0f * r5;
    holes.push_back(b);

    CorrosionHole c;
    const float r6 = jeepCorrosionDraw(x);
    const float r7 = jeepCorrosionDraw(x);
    // Centred on a side edge, so part of the hole lies beyond the skin and the rest cuts a notch
    // into that edge.
    c.centreU = flag ? 1.0f : 0.0f;
    c.centreV = 0.28f + 0.1f * r6;
    c.radiusU = 0.045f;
    c.radiusV = 0.095f;
    c.phase = 6.0f * r7;
    holes.push_back(c);

    CorrosionHole d;
    const float r8 = jeepCorrosionDraw(x);
    const float r9 = jeepCorrosionDraw(x);
    d.centreU = 0.35f + 0.27f * r8;
    // The radius of 0.045 exceeds the distance of 0.028 to the front edge, so this hole breaks
    // through that edge.
    d.centreV = 0.028f;
    d.radiusU = 0.045f;
    d.radiusV = 0.045f;
    d.phase = 6.0f * r9;
    holes.push_back(d);
    return holes;
}

MeshVertex hoodSurfaceVertex(const std::vector<CorrosionHole>& holes, float u, float v, int face)
{
    // Keeps e at 7 or less, so that station e + 1 exists; u = 1 would otherwise give e = 8 and
    // read past the table. For u = 0.45, d is 3.6, e is 3 and f is 0.6, giving x -0.232 and y
    // 1.163 before taper and droop.
    const float d = std::clamp(8.0f * u, 0.0f, 7.999999f);
    const int e = static_cast<int>(d);
    const float f = d - static_cast<float>(e);
    const Vector2 s0 = stations[static_cast<std::size_t>(e)];
    const Vector2 s1 = stations[static_cast<std::size_t>(e + 1)];
    const Vector2 p{s0.x + f * (s1.x - s0.x), s0.y + f * (s1.y - s0.y)};
    Vector3 position{p.x * (0.97f + 0.03f * v), p.y - 0.019f * (1.0f - v), 1.13f * v - 1.84f};
    const Vector3 n0 = stationNormals()[static_cast<std::size_t>(e)];
    const Vector3 n1 = stationNormals()[static_cast<std::size_t>(e + 1)];
    const Vector3 normal = normalizedOrZero(add(n0, scale(sub(n1, n0), f)));
    MeshVertex vertex;
    if (face == 0) {
        vertex = makeVertex(position, normal, u, v, 20, packColor(151, 141, 104));
    } else {
        position = sub(position, scale(normal, 0.018f));
        vertex = makeVertex(position, negate(normal), u, v, 20, packColor(66, 68, 60));
    }
    // With no holes the value is 0 and rustValue is not consulted.
    vertex.extra = holes.empty() ? 0.0f : rustValue(holes, u, v);
    return vertex;
}

void addPerforatedHoodSkin(MeshBuilder& builder, const std::vector<CorrosionHole>& holes)
{
    if (holes.empty()) {
        return;
    }
    // The callback captures the list by reference, which is enough because the surface is used
    // only within this call. Point x is u and point y is v.
    const PatchSurface surface{holes,
                               [&holes](Vector2 point, int face) {
                                   return hoodSurfaceVertex(holes, point.x, point.y, face);
                               },
                               builder};
    // The same five steps and eight spans as the plain sheet.
    samplePerforatedSurface(surface, 5, 8);
}

void placeHoodBlotch(MeshBuilder& builder, const std::vector<CorrosionHole>& holes, int seed, float x, float z)
{
    // Runs the surface formula backwards: z gives v, and dividing x by the taper gives the
    // position on the untapered section. For x -0.62 and z -1.823, v is 0.015, t is -0.639, the
    // span is 2, f is 0.585 and u is 0.323.
    const float v = (1.84f + z) / 1.13f;
    const float taper = 0.97f + 0.03f * v;
    const float t = x / taper;
    int span = -1;
    for (int e = 1; e <= 6; ++e) {
        // The half-open test gives a point exactly on a station to the span on its right, so it
        // matches one span only.
        if (stations[static_cast<std::size_t>(e)].x <= t && t < stations[static_cast<std::size_t>(e + 1)].x) {
            span = e;
            break;
        }
    }
    if (span < 0) {
        return;
    }
    const Vector2 s0 = stations[static_cast<std::size_t>(span)];
    const Vector2 s1 = stations[static_cast<std::size_t>(span + 1)];
    const float f = (t - s0.x) / (s1.x - s0.x);
    const float u = (static_cast<float>(span) + f) / 8.0f;
    if (!holes.empty() && holeDistance(holes, u, v) < 0.05f) {
        return;
    }
    // Height changes faster per unit of x where the skin is narrowed, hence the division by the
    // taper. The two directions passed to addBlotch lie in the surface, and the normal (-slope, 1,
    // -0.017) is perpendicular to both.
    const float slope = ((s1.y - s0.y) / (s1.x - s0.x)) / taper;
    const Vector3 centre{x, s0.y + f * (s1.y - s0.y) - 0.019f * (1.0f - v), z};
    builder.addBlotch(seed, centre, {1, slope, 0}, {0, 0.017f, 1}, normalizedOrZero({-slope, 1, -0.017f}),
                      0.025f + 0.008f * static_cast<float>(seed % 3), 0.006f);
}

void placeHoodBlotches(MeshBuilder& builder, const std::vector<CorrosionHole>& holes)
{
    // Seeds 1 to 7 run from x -0.62 to 0.58 while z cycles through -1.823, -1.820 and -1.817. The
    // seed also sets one size, 0.033, 0.041 or 0.025 for seeds 1, 2 and 3, so renumbering changes
    // the look.
    for (int i = 0; i < 7; ++i) {
        placeHoodBlotch(builder, holes, i + 1, -0.62f + 0.2f * static_cast<float>(i),
                        -1.823f + 0.003f * static_cast<float>(i % 3));
    }
    placeHoodBlotch(builder, holes, 9, -0.54f, -0.808f);
    placeHoodBlotch(builder, holes, 10, 0.52f, -0.795f);
}

}  // namespace korvale
