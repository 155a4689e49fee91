/*
 * Decides whether a build stays put or is marked falling, after a placement or after a change near
 * it. settleAssembly and recheckAssemblySupport both run updateAssemblyRest first, which assumes a
 * fall and looks for ground, and may then let catchOnHangingLamp cancel the fall. That order
 * matters, because the lamp step only clears the falling flag. recheckLampSupportsNear picks the
 * lamp-bearing builds around a point and sends each through the recheck. The lamp test casts short
 * rays against roof triangles computed on demand and against nearby colliders.
 */
#include "sim/construction/build_support.h"

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "sim/collision/colliders.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "world/world.h"

// A build rests while one of its parts reaches within 1.5 cm of the ground; otherwise
// it is marked falling and the loose-build step drops it. A free hanging camp lamp
// (no parent, not on the jeep) holds its build up when its "Top ring" or "Base" face
// touches the shelter roof or a fixed structure: a 5 cm ray through the face, starting
// 2.5 cm inside, must strike a surface that faces the lamp. Only placements catch a
// build that already falls; edits elsewhere re-run the ground test alone for it.

namespace korvale {

namespace {

constexpr int roofCellsX = 20;
constexpr int roofCellsZ = 16;
constexpr float faceRayLength = 0.05f;
constexpr double faceRayInset = 0.025;
constexpr float facingCosine = 0.55f;
constexpr double restTolerance = 0.015;  // metres above the ground that still rest

struct F3 {
    float x, y, z;
};

F3 toF3(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

F3 minus(const F3& a, const F3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dotF(const F3& a, const F3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

F3 crossF(const F3& a, const F3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double componentOf(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Leaves an opening at the edge of the roof, x from 3.6 to 4.0 and z from 1.125 to 2.25 relative
// to the shelter, where a lamp finds nothing to hang from.
bool isRoofCellMissing(int i, int j)
{
    return i == 19 && j >= 11 && j <= 13;
}

// The negated test sends NaN as well as near-zero vectors to the fallback, so the division is
// never by zero.
Vec3 unitOr(const Vec3& v, const Vec3& fallback)
{
    const double squared = dot(v, v);
    if (!(squared > 1e-12) || !std::isfinite(squared)) {
        return fallback;
    }
    return v * (1.0 / std::sqrt(squared));
}

bool isFreeHangingLamp(const Part& part)
{
    return part.kind == kindValue(PartKind::HangingCampLamp) && !part.onJeep && part.parentPartId == 0;
}

// Takes the origin relative to the shelter, as the roof points are. Each cell is split along the
// diagonal from p00 to p11, so the two triangles share that edge.
bool rayHitsShelterRoof(const Vec3& origin, const Vec3& direction)
{
    for (int i = 0; i < roofCellsX; ++i) {
        for (int j = 0; j < roofCellsZ; ++j) {
            if (isRoofCellMissing(i, j)) {
                continue;
            }
            const Vec3 p00 = campShelterRoofPoint(i, j);
            const Vec3 p01 = campShelterRoofPoint(i, j + 1);
            const Vec3 p11 = campShelterRoofPoint(i + 1, j + 1);
            const Vec3 p10 = campShelterRoofPoint(i + 1, j);
            if (rayHitsFacingTriangle(direction, origin, p00, p01, p11)
                || rayHitsFacingTriangle(direction, origin, p00, p11, p10)) {
                return true;
            }
        }
    }
    return false;
}

// The shelter's own roof boxes: the roof is tested as its true surface instead.
bool isShelterRoofBox(const OrientedBox& box, const Vec3& shelter)
{
    const Vec3 d = box.centre - shelter;
    if (std::fabs(d.x) > 4.1 || std::fabs(d.z) > 3.1 || d.y < 2.3 || d.y > 3.2) {
        return false;
    }
    // Finds the box axis nearest to vertical, whichever way the box is turned, and measures
    // thickness along it. Boxes 12 cm or thicker at roof height are kept as ordinary structures.
    std::size_t vertical = 0;
    for (std::size_t i = 1; i < 3; ++i) {
        if (std::fabs(box.axes[i].y) > std::fabs(box.axes[vertical].y)) {
            vertical = i;
        }
    }
    return componentOf(box.halfExtents, static_cast<int>(vertical)) < 0.06;
}

bool rayHitsFacingStructure(const std::vector<Collider>& colliders, const Vec3& shelter, const Vec3& origin,
                            const Vec3& direction)
{
    for (const Collider& collider : colliders) {
        // Colliders that belong to a part or have an owner are skipped, so a lamp cannot be held
        // up by another build or by its own.
        if (collider.partId != 0 || collider.ownerId != -1 || isShelterRoofBox(collider.box, shelter)) {
            continue;
        }
        const Vec3 offset = origin - collider.box.centre;
        const Vec3 localOrigin{dot(offset, collider.box.axes[0]), dot(offset, collider.box.axes[1]),
                               dot(offset, collider.box.axes[2])};
        const Vec3 localDirection{dot(direction, collider.box.axes[0]), dot(direction, collider.box.axes[1]),
                                  dot(direction, collider.box.axes[2])};
        const BoxHit hit = rayIntersectBox(faceRayLength, localOrigin, localDirection, collider.box.halfExtents);
        // The surface must face against the ray, within about 57 degrees of head-on. The sign
        // counts here, unlike in the triangle test, which accepts either side of the roof.
        if (hit.hit && static_cast<float>(dot(hit.normal, localDirection)) < -facingCosine) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Grid corner relative to the shelter: i from 0 to 20 spans x from -4 to 4, j from 0 to 16 spans z
// from -3 to 3. At i = 10, j = 0 the point is x = 0, z = -3 and y about 3.04, on the ridge.
Vec3 campShelterRoofPoint(int i, int j)
{
    constexpr float pi = 3.14159265f;
    const float x = 0.4f * static_cast<float>(i) - 4.0f;
    const float z = 0.375f * static_cast<float>(j) - 3.0f;
    const float y = 2.6f + 0.43f * (1.0f - std::fabs(x) / 4.0f) - 0.15f * std::sin((z + 3.0f) * pi / 6.0f)
                    + 0.027f * std::sin(4.0f * z + x);
    return {x, y, z};
}

// Solves for the barycentric coordinates u and w and the distance along the ray, in single
// precision. The direction must have unit length, since the distance limit and the facing test
// both rely on it. The 0.001 slack keeps a ray that runs along an edge shared by two triangles
// from slipping between them, and the negated comparisons refuse NaN.
bool rayHitsFacingTriangle(const Vec3& direction, const Vec3& origin, const Vec3& a, const Vec3& b, const Vec3& c)
{
    const F3 d = toF3(direction);
    const F3 fa = toF3(a);
    const F3 e1 = minus(toF3(b), fa);
    const F3 e2 = minus(toF3(c), fa);
    const F3 p = crossF(d, e2);
    const float det = dotF(e1, p);
    if (!(std::fabs(det) >= 1e-7f)) {
        return false;
    }
    const F3 s = minus(toF3(origin), fa);
    const float u = dotF(s, p) / det;
    if (!(u >= -0.001f && u <= 1.001f)) {
        return false;
    }
    const F3 q = crossF(s, e1);
    const float w = dotF(d, q) / det;
    if (!(w >= -0.001f) || !(u + w <= 1.001f)) {
        return false;
    }
    const float distance = dotF(e2, q) / det;
    if (!(distance >= 0.0f && distance <= faceRayLength)) {
        return false;
    }
    F3 normal = crossF(e1, e2);
    const float squared = dotF(normal, normal);
    if (squared > 1e-12f) {
        const float inverse = 1.0f / std::sqrt(squared);
        normal = {normal.x * inverse, normal.y * inverse, normal.z * inverse};
    } else {
        normal = {0.0f, 1.0f, 0.0f};
    }
    return std::fabs(dotF(normal, d)) > facingCosine;
}

bool World::isHangingLampSupported(const Part& lamp) const
{
    if (!isFreeHangingLamp(lamp)) {
        return false;
    }
    const Vec3 position = partWorldPosition(lamp);
    const std::vector<Collider> colliders = collidersNear(1.0f, position);
    const Vec3& shelter = campPosition;
    for (const AttachFace& face : attachFaces(lamp)) {
        const Vec3 facePoint = position + partVectorToWorld(lamp, face.centre);
        const Vec3 n = unitOr(partVectorToWorld(lamp, face.normal), Vec3{0.0, 1.0, 0.0});
        // Starting inside lets the ray cover 2.5 cm on either side of the face, so a lamp sunk
        // slightly into the surface still counts as touching.
        const Vec3 origin = facePoint - n * faceRayInset;
        const Vec3 t = facePoint - shelter;
        // Walks the roof grid only for faces near it. The box is 1 cm wider than the roof on each
        // side, and its height range contains every roof point.
        if (std::fabs(t.x) <= 4.01 && std::fabs(t.z) <= 3.01 && t.y >= 2.3 && t.y <= 3.2
            && rayHitsShelterRoof(origin - shelter, n)) {
            return true;
        }
        if (rayHitsFacingStructure(colliders, shelter, origin, n)) {
            return true;
        }
    }
    return false;
}

void World::updateAssemblyRest(int32_t assemblyId)
{
    Assembly* build = findAssembly(assemblyId);
    if (build == nullptr) {
        return;
    }
    // Falling is assumed until a part proves otherwise, so a build without parts stays marked as
    // falling. Angular velocity is left as it was.
    build->falling = true;
    build->velocity = {};
    static constexpr std::array<Vec3, 3> unit{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
    for (const Part& part : parts) {
        if (part.assemblyId != assemblyId) {
            continue;
        }
        const Vec3 centre = partWorldPosition(part);
        const Vec3 half = partSize(part) * 0.5;
        double reach = 0.0;
        for (int i = 0; i < 3; ++i) {
            // Adds up how far each half extent reaches downwards once the part is turned. Half
            // extents (1, 0.1, 0.5) give 0.1 when level and 1 when the x axis stands upright. The
            // ground is then sampled only below the part's centre.
            reach += std::fabs(partVectorToWorld(part, unit[static_cast<std::size_t>(i)]).y) * componentOf(half, i);
        }
        const double lowest = centre.y - reach;
        if (lowest <= static_cast<double>(groundHeight(centre.x, centre.z)) + restTolerance) {
            build->falling = false;
            return;
        }
    }
}

namespace {

// A resting, free build that a supported lamp holds up stops falling and moving.
void catchOnHangingLamp(World& world, int32_t assemblyId)
{
    const Assembly* build = world.assemblyById(assemblyId);
    // Simulated and hitched builds are left out, so a lamp brushing a roof does not halt a moving
    // vehicle.
    if (build == nullptr || build->simulated || build->hitched) {
        return;
    }
    for (const Part& part : world.parts) {
        if (part.assemblyId == assemblyId && world.isHangingLampSupported(part)) {
            Assembly* held = world.findAssembly(assemblyId);
            held->falling = false;
            held->velocity = {};
            held->angularVelocity = {};
            return;
        }
    }
}

}  // namespace

// For placements: the lamp test runs even if the build was falling before, so putting a lamp
// against a roof can catch it.
void World::settleAssembly(int32_t assemblyId)
{
    updateAssemblyRest(assemblyId);
    catchOnHangingLamp(*this, assemblyId);
}

void World::recheckAssemblySupport(int32_t assemblyId)
{
    const Assembly* build = assemblyById(assemblyId);
    if (build == nullptr) {
        return;
    }
    // Must be read before updateAssemblyRest, which marks the build as falling whenever it finds
    // no ground. Read afterwards, it would rule out the very builds that only a lamp holds up.
    const bool exempt = build->falling || build->simulated || build->hitched;
    updateAssemblyRest(assemblyId);
    if (!exempt) {
        catchOnHangingLamp(*this, assemblyId);
    }
}

void World::recheckLampSupportsNear(float radius, const Vec3& point)
{
    // Collecting ids first means a build with several lamps in range is rechecked once.
    std::set<int32_t> held;
    for (const Part& part : parts) {
        if (!isFreeHangingLamp(part) || part.assemblyId == 0) {
            continue;
        }
        const Assembly* build = assemblyById(part.assemblyId);
        if (build == nullptr || build->falling || build->simulated || build->hitched) {
            continue;
        }
        // Half the lamp's diagonal bounds it in any orientation, and the last 5 cm match the ray
        // length. A lamp with a 0.4 m diagonal and a radius of 1 m is considered up to 1.25 m
        // away.
        const float reach = static_cast<float>(0.5 * length(partSize(part))) + radius + 0.05f;
        const Vec3 d = partWorldPosition(part) - point;
        if (static_cast<float>(dot(d, d)) <= reach * reach) {
            held.insert(part.assemblyId);
        }
    }
    for (const int32_t id : held) {
        recheckAssemblySupport(id);
    }
}

}  // namespace korvale
