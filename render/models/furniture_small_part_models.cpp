// The chairs are authored at a nominal size and then scaled per axis about the
// origin (not the box centre) to their part kind's default size; the pedestal
// seat's jeep seat is first fitted about its own box centre, then raised onto
// the pedestal. Normals follow every scaling divided by the same factors and
// renormalised.
#include "render/models/furniture_small_part_models.h"

#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/mesh/mesh_math.h"
#include "render/models/driver_controls_pose.h"
#include "render/models/eight_point_prism.h"
#include "render/models/jeep_seat_model.h"
#include "render/models/jeep_steering_wheel_model.h"
#include "render/models/tool_fitting.h"
#include "sim/construction/build_support.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {

using namespace detail;

namespace {

Vector3 toVector(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// Sets nothing but the kind, so partSize answers for a part whose other fields still hold their
// initial values.
Vec3 defaultSize(PartKind kind)
{
    Part part;
    part.kind = kindValue(kind);
    return partSize(part);
}

// Scales every vertex by k per axis about the origin.
void scaleVertices(MeshBuilder& builder, Vector3 k)
{
    // Every factor must be non-zero, since the normals are divided by it, and positive, or the
    // triangles would turn inside out. With k = (2, 1, 1) the normal (0.6, 0.8, 0) becomes (0.3,
    // 0.8, 0) and then about (0.35, 0.94, 0), leaning away from the stretched axis as the
    // flattened slope does.
    for (MeshVertex& v : builder.vertices) {
        v.position = {v.position.x * k.x, v.position.y * k.y, v.position.z * k.z};
        v.normal = normalizedOrZero({v.normal.x / k.x, v.normal.y / k.y, v.normal.z / k.z});
    }
}

// The factors that bring a model of the nominal size to the target size, for use with
// scaleVertices. No nominal extent may be zero.
Vector3 ratio(const Vec3& target, Vector3 nominal)
{
    return {static_cast<float>(target.x / static_cast<double>(nominal.x)),
            static_cast<float>(target.y / static_cast<double>(nominal.y)),
            static_cast<float>(target.z / static_cast<double>(nominal.z))};
}

void cappedTube(MeshBuilder& b, uint32_t color, int kind, int segments, Vector3 start, Vector3 end, float r0, float r1)
{
    b.addTube(color, kind, segments, true, true, start, end, r0, r1);
}

const uint32_t chairFrame = packColor(81, 88, 83);

// The shapes must go on filling the nominal height of 0.95 exactly: the foot pads reach down to
// -0.475 and the back up to 0.475. buildDiningChairMesh divides by that nominal size, so a taller
// back here would make the finished chair exceed its part.
void addModularChair(MeshBuilder& b)
{
    const uint32_t upholstery = packColor(107, 88, 68);
    // Seat and back outlines fill the nominal 0.415 x 0.6 footprint: the seat from
    // the front edge z = -0.3, the back to the rear edge z = 0.3.
    addEightPointPrism(b, upholstery, 23, chamferedRectangle(0.415f, 0.57f, 0.03f), -0.09f, 0.04f, 0, -0.015f);
    addEightPointPrism(b, upholstery, 23, chamferedRectangle(0.325f, 0.11f, 0.02f), -0.005f, 0.475f, 0, 0.245f);
    b.addBox(chairFrame, 21, {0, -0.108f, 0.01f}, {0.415f - 0.04f, 0.035f, 0.44f}, MatrixIdentity());
    for (const float x : {-0.145f, 0.145f}) {
        for (const float z : {-0.19f, 0.19f}) {
            cappedTube(b, chairFrame, 21, 8, {x, -0.475f, z}, {x, -0.125f, z}, 0.017f, 0.017f);
            b.addBox(chairFrame, 21, {x, -0.464f, z}, {0.055f, 0.022f, 0.055f}, MatrixIdentity());
        }
    }
    const float reach = 0.415f / 2 - 0.035f;
    cappedTube(b, packColor(81, 69, 55), 23, 6, {-reach, -0.081f, -0.24f}, {reach, -0.081f, -0.24f}, 0.0035f,
               0.0035f);
}

// Fits the jeep seat to the target size, lifts it and appends the pedestal below. The result is
// taller than the target until buildDiningChairMesh scales the whole once more.
void addPedestalSeat(MeshBuilder& b, const Vec3& target)
{
    MeshBuilder seat;
    buildJeepSeatModel(seat, 0);
    // The bounds start from a real vertex, not from zero, so a seat lying wholly to one side of
    // the origin is still measured rightly. The seat must have at least one vertex, and some
    // extent on each axis for the division below.
    Vector3 low = seat.vertices.front().position;
    Vector3 high = low;
    for (const MeshVertex& v : seat.vertices) {
        low = {std::min(low.x, v.position.x), std::min(low.y, v.position.y), std::min(low.z, v.position.z)};
        high = {std::max(high.x, v.position.x), std::max(high.y, v.position.y), std::max(high.z, v.position.z)};
    }
    const Vector3 centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    const Vector3 k{static_cast<float>(target.x / static_cast<double>(high.x - low.x)),
                    static_cast<float>(target.y / static_cast<double>(high.y - low.y)),
                    static_cast<float>(target.z / static_cast<double>(high.z - low.z))};
    for (MeshVertex& v : seat.vertices) {
        const Vector3 p = sub(v.position, centre);
        // The seat is centred before it is scaled, so the lift of 0.17625 is added at full size
        // and does not depend on k.
        v.position = {p.x * k.x, p.y * k.y + 0.17625f, p.z * k.z};
        v.normal = normalizedOrZero({v.normal.x / k.x, v.normal.y / k.y, v.normal.z / k.z});
    }
    b.vertices.insert(b.vertices.end(), seat.vertices.begin(), seat.vertices.end());

    // The floor level: minus half the nominal height 1.162856 used in buildDiningChairMesh. After
    // that scaling the base plate rests at minus half the target height. Each piece above starts
    // at the height where the one under it ends.
    const float h = -0.581428f;
    addEightPointPrism(b, chairFrame, 21, chamferedRectangle(0.46f, 0.34f, 0.05f), h, h + 0.025f, 0, 0);
    cappedTube(b, chairFrame, 21, 14, {0, h + 0.025f, 0}, {0, h + 0.3325f, 0}, 0.085f, 0.085f);
    addEightPointPrism(b, chairFrame, 21, chamferedRectangle(0.36f, 0.36f, 0.04f), h + 0.3325f, h + 0.3525f, 0, 0);
    for (const float x : {-0.18f, 0.18f}) {
        for (const float z : {-0.11f, 0.11f}) {
            // A round washer 0.0022 thick, then a six-sided, slightly tapered bolt head starting
            // on top of it.
            cappedTube(b, chairFrame, 21, 12, {x, h + 0.025f, z}, {x, h + 0.0272f, z}, 0.0162f, 0.0162f);
            cappedTube(b, chairFrame, 21, 6, {x, h + 0.0272f, z}, {x, h + 0.0375f, z}, 0.012f, 0.01128f);
        }
    }
}

// The column's wheel: rim, three spokes and the hub with its horn cap, facing +z.
MeshBuilder columnWheel()
{
    MeshBuilder w;
    const uint32_t black = packColor(30, 32, 28);
    const uint32_t steel = packColor(136, 139, 127);
    std::vector<Vector3> rim;
    // The path has 33 points, and i % 32 makes the last one exactly equal to the first. Taking the
    // sine of a full turn instead would leave a tiny rounding error at the join.
    for (int i = 0; i <= 32; ++i) {
        const float a = static_cast<float>(i % 32) * twoPi / 32.0f;
        rim.push_back({0.158f * std::cos(a), 0.158f * std::sin(a), 0});
    }
    w.addSweptTube(rim, black, 22, 8, 0.012f);
    // The spokes lie at -90, 30 and 150 degrees. Each runs from radius 0.028, hidden inside the
    // hub of radius 0.034, to 0.146, which is the inner side of the rim (0.158 - 0.012).
    cappedTube(w, steel, 21, 6, {0, -0.028f, 0}, {0, -0.146f, 0}, 0.008f, 0.008f);
    cappedTube(w, steel, 21, 6, {0.0242f, 0.014f, 0}, {0.1264f, 0.073f, 0}, 0.008f, 0.008f);
    cappedTube(w, steel, 21, 6, {-0.0242f, 0.014f, 0}, {-0.1264f, 0.073f, 0}, 0.008f, 0.008f);
    cappedTube(w, steel, 21, 16, {0, 0, -0.012f}, {0, 0, 0.018f}, 0.034f, 0.034f);
    cappedTube(w, black, 22, 16, {0, 0, 0.018f}, {0, 0, 0.025f}, 0.026f, 0.026f);
    return w;
}

// Moves the wheel onto the column's mount: p -> hub + M p with the pose's basis
// rows as M's columns; normals by M's inverse transpose, renormalised.
void placeOnColumn(MeshBuilder& wheel, const SteeringColumnPose& pose)
{
    const Vec3& c0 = pose.basis[0];
    const Vec3& c1 = pose.basis[1];
    const Vec3& c2 = pose.basis[2];
    // The cross products of M's columns, divided by its determinant, are the columns of the
    // inverse transpose. For a right-handed orthonormal basis they equal c0, c1 and c2, and the
    // normals simply turn with the wheel. The basis must not be flat, or det would be zero.
    const Vec3 n0 = cross(c1, c2);
    const Vec3 n1 = cross(c2, c0);
    const Vec3 n2 = cross(c0, c1);
    const double det = dot(c0, n0);
    for (MeshVertex& v : wheel.vertices) {
        const Vec3 p{v.position.x, v.position.y, v.position.z};
        const Vec3 n{v.normal.x, v.normal.y, v.normal.z};
        v.position = toVector(pose.hubOffset + c0 * p.x + c1 * p.y + c2 * p.z);
        // Renormalising cancels the size of det but not its sign, so the division still matters
        // for a mirrored basis.
        const Vec3 m = (n0 * n.x + n1 * n.y + n2 * n.z) * (1.0 / det);
        v.normal = normalizedOrZero(toVector(m));
    }
}

// The factor s mirrors only the stub's end points, so the caller must already have applied it to
// blockCentre. The pivot stands at x = 0 and needs no mirroring, and sizes stay positive on both
// sides. The z of stubFrom and stubTo is ignored.
void addKnuckle(MeshBuilder& b, uint32_t block, uint32_t stub, float s, Vector3 blockCentre, Vector3 blockSize,
                float bevel, float pivotBottom, float pivotTop, float pivotRadius, Vector3 stubFrom, Vector3 stubTo,
                float stubRadius)
{
    b.addBevelledBox(block, 21, blockCentre, blockSize, bevel, MatrixIdentity());
    cappedTube(b, block, 21, 16, {0, pivotBottom, 0}, {0, pivotTop, 0}, pivotRadius, pivotRadius);
    cappedTube(b, stub, 21, 16, {stubFrom.x * s, stubFrom.y, 0}, {stubTo.x * s, stubTo.y, 0}, stubRadius,
               stubRadius);
}

}  // namespace

MeshBuilder buildCampShelterMesh()
{
    MeshBuilder b;
    const uint32_t post = packColor(102, 94, 73);
    for (const float x : {-4.0f, 4.0f}) {
        for (const float z0 : {-3.0f, 3.0f}) {
            const float s = z0 < 0 ? -1.0f : 1.0f;
            // Pegged outward from the post in both directions: the post at (4, 3) has its stake at
            // (4.88, 3.84). The factor s carries the sign of z0, so the stake at z0 = -3 goes to
            // -3.84.
            const Vector3 stake{1.22f * x, 0, z0 + 0.84f * s};
            cappedTube(b, post, 3, 10, {x, 0, z0}, {x, 2.6f, z0}, 0.045f, 0.045f);
            cappedTube(b, packColor(152, 134, 94), 5, 6, {x, 2.56f, z0}, {stake.x, 0.08f, stake.z}, 0.011f, 0.011f);
            cappedTube(b, post, 3, 6, stake, {stake.x, 0.18f, stake.z}, 0.025f, 0.025f);
        }
    }
    const uint32_t canvas = packColor(139, 132, 94);
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 16; ++j) {
            if (i == 19 && j >= 11 && j <= 13) {
                continue;  // the torn corner
            }
            // Neighbouring cells ask for their shared corners with the same indices, so the sheet
            // has no cracks. The indices run up to 20 and 16 inclusive.
            b.addQuad(canvas, 5, toVector(campShelterRoofPoint(i, j)), toVector(campShelterRoofPoint(i, j + 1)),
                      toVector(campShelterRoofPoint(i + 1, j + 1)), toVector(campShelterRoofPoint(i + 1, j)));
        }
    }
    cappedTube(b, packColor(117, 107, 76), 5, 6, {0, 2.94f, -3}, {0, 2.94f, 3}, 0.018f, 0.018f);
    return b;
}

MeshBuilder buildDiningChairMesh(int variant)
{
    MeshBuilder b;
    if (variant == 0) {
        addModularChair(b);
        scaleVertices(b, ratio(defaultSize(PartKind::DiningChair), {0.415f, 0.95f, 0.6f}));
    } else {
        const Vec3 target = defaultSize(PartKind::DriverSeat);
        addPedestalSeat(b, target);
        // The seat already has the target size here, so the nominal numbers must be the extents of
        // seat and pedestal assembled for the present default size. If the driver seat's default
        // size changes, they need measuring again.
        scaleVertices(b, ratio(target, {0.669999957f, 1.162856319f, 0.810934484f}));
    }
    return b;
}

MeshBuilder buildSteeringAssemblyMesh(int piece, bool fit)
{
    MeshBuilder b;
    buildJeepSteeringWheelModel(b, piece == 1 || piece == 2 ? piece : 0);
    const Vector3 mount = toVector(jeepComponentOffset(9));
    for (MeshVertex& v : b.vertices) {
        // Comes before the turn and the scaling, because both work about the origin and so about
        // the mount.
        v.position = sub(v.position, mount);
    }
    if (piece == 2) {
        // A rotation about x by about 27.3 degrees, taking the direction (0, 0.459, 0.888) to +z.
        // It keeps lengths, so the same function serves the normals and they need no
        // renormalising.
        const auto upright = [](Vector3 p) {
            return Vector3{p.x, 0.888358f * p.y - 0.45915133f * p.z, 0.45915133f * p.y + 0.888358f * p.z};
        };
        for (MeshVertex& v : b.vertices) {
            v.position = upright(v.position);
            v.normal = upright(v.normal);
        }
    } else if (fit) {
        const Vec3 size = defaultSize(PartKind::SteeringAssembly);
        for (MeshVertex& v : b.vertices) {
            // Must come before the scaling, which leaves only the origin in place and therefore
            // stretches this shift as well. The factors do not depend on the piece, so a fitted
            // column still matches the fitted whole.
            v.position.z += 0.09986526f;
        }
        scaleVertices(b, ratio(size, {0.499f, 0.445676243925f, 0.447113261399f}));
    }
    return b;
}

MeshBuilder buildSteeringColumnMesh(int type)
{
    MeshBuilder b;
    if (type != 2) {
        cappedTube(b, packColor(48, 54, 48), 21, 10, {0, -0.125f, -0.24f}, {0, 0, 0.025f}, 0.016f, 0.016f);
        b.addBevelledBox(packColor(136, 139, 127), 21, {0, -0.115f, -0.224f}, {0.065f, 0.025f, 0.032f}, 0.005f,
                         MatrixIdentity());
        // The column alone is returned in its authored size, as is the wheel alone below; only the
        // joined assembly is scaled to the part.
        if (type == 1) {
            return b;
        }
    }
    MeshBuilder wheel = columnWheel();
    if (type == 2) {
        return wheel;
    }
    // A fresh World and a Part with only its kind set give the mount's pose for a part in its
    // initial state.
    World world;
    Part part;
    part.kind = kindValue(PartKind::SteeringAssembly);
    placeOnColumn(wheel, steeringColumnPose(world, part));
    b.vertices.insert(b.vertices.end(), wheel.vertices.begin(), wheel.vertices.end());
    // The nominal width 0.34 is the rim's outer diameter, 2 * (0.158 + 0.012), so a change to the
    // rim in columnWheel has to be carried over here.
    scaleVertices(b, ratio(defaultSize(PartKind::SteeringAssembly), {0.34f, 0.32f, 0.48f}));
    return b;
}

MeshBuilder buildPivotKnuckleMesh(int side)
{
    MeshBuilder b;
    // A side of 0 counts as right.
    const float s = side < 0 ? -1.0f : 1.0f;
    const uint32_t color = packColor(69, 78, 68);
    // The block runs from the pivot's axis out to 0.2 on its side. The stub starts at 0.14, inside
    // the block, and so sticks out by 0.05.
    addKnuckle(b, color, color, s, {0.1f * s, -0.018f, 0}, {0.2f, 0.06f, 0.13f}, 0.015f, -0.02f, 0.06f, 0.055f,
               {0.14f, -0.05f, 0}, {0.25f, -0.05f, 0}, 0.055f);
    return b;
}

MeshBuilder buildSmallPivotKnuckleMesh(int side)
{
    MeshBuilder b;
    const float s = side < 0 ? -1.0f : 1.0f;
    // Laid out as the larger one: the block ends at 0.05 and the stub runs from 0.03 to 0.078,
    // leaving 0.028 outside.
    addKnuckle(b, packColor(99, 112, 103), packColor(151, 155, 144), s, {0.025f * s, -0.009f, 0},
               {0.05f, 0.034f, 0.065f}, 0.006f, -0.01f, 0.029f, 0.027f, {0.03f, -0.0189f, 0}, {0.078f, -0.0189f, 0},
               0.025f);
    return b;
}

// Each of these calls builds its list anew and uploads it again, so keep the returned model
// instead of calling per frame.
Model buildCampShelterModel() { return buildCampShelterMesh().toModel(false); }
Model buildDiningChairModel(int variant) { return buildDiningChairMesh(variant).toModel(false); }
Model buildSteeringAssemblyModel(int piece, bool fit) { return buildSteeringAssemblyMesh(piece, fit).toModel(false); }
Model buildSteeringColumnModel(int type) { return buildSteeringColumnMesh(type).toModel(false); }
Model buildPivotKnuckleModel(int side) { return buildPivotKnuckleMesh(side).toModel(false); }
Model buildSmallPivotKnuckleModel(int side) { return buildSmallPivotKnuckleMesh(side).toModel(false); }

}  // namespace korvale
