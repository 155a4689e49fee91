// A plain arch is drawn as 28 rows of two faces closed by edge strips and end
// caps; a holed one goes through the perforated patch routine, whose border bands
// take the place of strips and caps. Beading, blotches and brackets are the same
// in both builds except where a hole removes them.
#include "render/models/jeep_arches.h"

#include <cmath>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/jeep_corrosion.h"

namespace korvale {

using namespace detail;

namespace {

const uint32_t outerColor = packColor(134, 125, 91);
const uint32_t innerColor = packColor(72, 72, 60);
const uint32_t beadColor = packColor(159, 150, 118);
const uint32_t studColor = packColor(118, 113, 91);

constexpr int rows = 28;
// 0.004 less than the outer face's 0.68, so the bead's centre line lies just under the surface.
constexpr float beadRadius = 0.676f;

// Uses the same axle height of 0.58 and the same angle as the arch surface; the two must change
// together or the bead leaves the sheet.
Vector3 beadPoint(const JeepArch& arch, float x, float a)
{
    return {x, 0.58f + beadRadius * std::cos(a), arch.axleZ + beadRadius * std::sin(a)};
}

void addPlainSurface(MeshBuilder& builder, const JeepArch& arch)
{
    const float fr = static_cast<float>(rows);
    // Four face triangles and two strip quads a row, plus two end caps: (112 + 112 + 4) * 3 = 684
    // corners.
    builder.reserveRoom((4 * rows + 2 * 2 * rows + 4) * 3);
    // The sheet is straight along x, so one span in u is enough and just v is divided.
    for (int k = 0; k < rows; ++k) {
        const float va = static_cast<float>(k) / fr;
        const float vb = static_cast<float>(k + 1) / fr;
        const MeshVertex p0a = archSurfaceVertex(arch, 0, va, 0);
        const MeshVertex p0b = archSurfaceVertex(arch, 0, vb, 0);
        const MeshVertex p1a = archSurfaceVertex(arch, 1, va, 0);
        const MeshVertex p1b = archSurfaceVertex(arch, 1, vb, 0);
        builder.appendTriangle(p0a, p0b, p1b);
        builder.appendTriangle(p0a, p1b, p1a);
        const MeshVertex q0a = archSurfaceVertex(arch, 0, va, 1);
        const MeshVertex q0b = archSurfaceVertex(arch, 0, vb, 1);
        const MeshVertex q1a = archSurfaceVertex(arch, 1, va, 1);
        const MeshVertex q1b = archSurfaceVertex(arch, 1, vb, 1);
        // Corner order is the reverse of the outer face's, because this side faces the wheel.
        builder.appendTriangle(q0a, q1b, q0b);
        builder.appendTriangle(q0a, q1a, q1b);
        // Strips along u = 0 and u = 1 close the gap between the faces, reusing their positions so
        // that no crack opens.
        builder.addQuad(innerColor, 20, p0a.position, q0a.position, q0b.position, p0b.position);
        builder.addQuad(innerColor, 20, p1a.position, p1b.position, q1b.position, q1a.position);
    }
    auto outer = [&](float u, float v) { return archSurfaceVertex(arch, u, v, 0).position; };
    auto inner = [&](float u, float v) { return archSurfaceVertex(arch, u, v, 1).position; };
    builder.addQuad(innerColor, 20, outer(0, 0), outer(1, 0), inner(1, 0), inner(0, 0));
    builder.addQuad(innerColor, 20, outer(0, 1), inner(0, 1), inner(1, 1), outer(1, 1));
}

void addPerforatedSurface(MeshBuilder& builder, const JeepArch& arch)
{
    // The patch point carries (u, v), and the callback is the one the plain build uses, so both
    // builds lie on the same surface.
    const PatchSurface surface{arch.holes,
                               [&arch](Vector2 point, int face) {
                                   return archSurfaceVertex(arch, point.x, point.y, face);
                               },
                               builder};
    samplePerforatedSurface(surface, rows, 1);
}

// One bead along the outer face at parameter u; with holes it breaks into the
// runs of samples that keep clear of them.
void addBead(MeshBuilder& builder, const JeepArch& arch, float u, float x)
{
    if (arch.holes.empty()) {
        std::vector<Vector3> points;
        points.reserve(21);
        for (int k = 0; k <= 20; ++k) {
            points.push_back(beadPoint(arch, x, -1.0f + 0.1f * static_cast<float>(k)));
        }
        builder.addSweptTube(points, beadColor, 26, 6, 0.011f);
        return;
    }
    std::vector<Vector3> run;
    auto flush = [&] {
        // A lone sample between two holes has no length to sweep and is dropped.
        if (run.size() >= 2) {
            builder.addSweptTube(run, beadColor, 26, 6, 0.011f);
        }
        run.clear();
    };
    // Steps of 1/40 in v equal 0.05 radians, since the angle is 2v - 1. This is twice as fine as
    // the unbroken bead, so the breaks follow the holes more closely.
    for (int k = 0; k <= 40; ++k) {
        const float v = static_cast<float>(k) / 40.0f;
        if (holeDistance(arch.holes, u, v) > 0.006f) {
            run.push_back(beadPoint(arch, x, -1.0f + 0.05f * static_cast<float>(k)));
        } else {
            flush();
        }
    }
    // A run that reaches v = 1 has met no hole to end it.
    flush();
}

}  // namespace

std::vector<CorrosionHole> jeepArchHoles(const Finish& finish, bool rear, bool right)
{
    std::vector<CorrosionHole> holes;
    const int stage = jeepPerforationStage(finish);
    if (stage == 0) {
        return holes;
    }
    const uint32_t h = jeepWeatherHash(finish.weatherSeed);
    // An even hash keeps front left and rear right, an odd one rear left and front right.
    if (stage == 1 && ((h ^ (rear ? 1u : 0u) ^ (right ? 1u : 0u)) & 1u) != 0) {
        return holes;
    }
    // Three hash bits give eight variants, and the arches add 0, 233, 433 or 666 to the left
    // front's value, so the four start from different states.
    uint32_t x = (h & 7u) * 1297u + (rear ? 233u : 0u) + (right ? 338229480u : 338229047u);
    CorrosionHole a;
    const float r1 = jeepCorrosionDraw(x);
    const float r2 = jeepCorrosionDraw(x);
    // u grows toward +x on both sides, so the outer edge is u = 1 on the right and u = 0 on the
    // left; 0.86 and 0.14 mirror each other.
    a.centreU = right ? 0.86f : 0.14f;
    a.centreV = 0.1f + 0.14f * r1;
    // Centre and phase come from the same draws at either stage, so going from stage 1 to 2 widens
    // this hole in place.
    a.radiusU = stage == 1 ? 0.12f : 0.23f;
    a.radiusV = stage == 1 ? 0.038f : 0.065f;
    a.phase = 6.0f * r2;
    holes.push_back(a);
    if (stage == 2) {
        CorrosionHole b;
        const float r3 = jeepCorrosionDraw(x);
        const float r4 = jeepCorrosionDraw(x);
        // Centred on the outer edge itself, so the hole cuts through the rim.
        b.centreU = right ? 1.0f : 0.0f;
        b.centreV = 0.73f + 0.15f * r3;
        b.radiusU = 0.26f;
        b.radiusV = 0.085f;
        b.phase = 6.0f * r4;
        holes.push_back(b);
    }
    return holes;
}

// At u = v = 0.5 the angle is 0 and the outer point is (centreX, 1.26, axleZ), the crown of the
// arch; v = 1 is one radian toward the rear, at a height of about 0.947.
MeshVertex archSurfaceVertex(const JeepArch& arch, float u, float v, int face)
{
    const float a = 2.0f * v - 1.0f;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const Vector3 normal{0, c, s};
    Vector3 position{arch.centreX - 0.24f + 0.48f * u, 0.58f + 0.68f * c, arch.axleZ + 0.68f * s};
    MeshVertex vertex;
    if (face == 0) {
        vertex = makeVertex(position, normal, u, v, 20, outerColor);
    } else {
        // The normal has unit length, so the sheet is 0.017 thick everywhere and the inner radius
        // is 0.663.
        position = sub(position, scale(normal, 0.017f));
        vertex = makeVertex(position, negate(normal), u, v, 20, innerColor);
    }
    vertex.extra = arch.holes.empty() ? 0.0f : rustValue(arch.holes, u, v);
    return vertex;
}

void addJeepArch(MeshBuilder& builder, float axleZ, int side, const Finish& finish)
{
    const float s = static_cast<float>(side);
    const bool rear = axleZ > 0;
    JeepArch arch;
    arch.centreX = 1.04f * s;
    arch.axleZ = axleZ;
    arch.holes = jeepArchHoles(finish, rear, side > 0);

    if (arch.holes.empty()) {
        addPlainSurface(builder, arch);
    } else {
        addPerforatedSurface(builder, arch);
    }

    // u serves the hole test and x places the bead, so they must agree: -0.24 + 0.48 / 60 =
    // -0.232.
    addBead(builder, arch, 1.0f / 60.0f, arch.centreX - 0.232f);
    addBead(builder, arch, 59.0f / 60.0f, arch.centreX + 0.232f);

    // Inverts the surface's x formula for the blotch row near the outer edge: 0.9625 on the right,
    // 0.0375 on the left.
    const float blotchU = (0.222f * s + 0.24f) / 0.48f;
    for (int k = 0; k < 5; ++k) {
        const float a = (rear ? -0.84f : -0.88f) + 0.39f * static_cast<float>(k);
        // (a + 1) / 2 turns the angle back into v. The margin is wider than the bead's because a
        // blotch spreads around its centre.
        if (!arch.holes.empty() && holeDistance(arch.holes, blotchU, (a + 1.0f) / 2.0f) <= 0.04f) {
            continue;
        }
        const float c = std::cos(a);
        const float sn = std::sin(a);
        // Built from k and not from a count of blotches drawn, so leaving one out does not change
        // the seeds of the rest.
        const int seed = k + 3 * (side > 0 ? 1 : 0) + 8 * (rear ? 1 : 0);
        builder.addBlotch(seed, {arch.centreX + 0.222f * s, 0.58f + 0.68f * c, axleZ + 0.68f * sn}, {1, 0, 0},
                          {0, -sn, c}, {0, c, sn}, 0.012f, k % 2 == 0 ? 0.027f : 0.045f);
    }

    const Matrix identity = MatrixIdentity();
    for (const float z : {axleZ - 0.4f, axleZ + 0.4f}) {
        builder.addBevelledBox(innerColor, 21, {0.83f * s, 0.99f, z}, {0.1f, 0.21f, 0.055f}, 0.009f, identity);
        // The stud starts at 1.095, which is 0.99 plus half of 0.21, and ends at 1.113. At 0.4
        // from the axle the inner face is about 1.109 high and the outer about 1.130, so the tip
        // ends within the sheet.
        builder.addTube(studColor, 21, 6, true, true, {0.86f * s, 1.095f, z}, {0.86f * s, 1.113f, z}, 0.013f,
                        0.01222f);
    }
}

}  // namespace korvale
