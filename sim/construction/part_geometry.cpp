#include "sim/construction/part_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/construction/part.h"
#include "sim/construction/radio_beacon.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/storage.h"
#include "world/world.h"

// Frames: a record lives in its build's frame when its assemblyId names an existing
// build, else in the jeep's when onJeep is set, else in the world. A record whose build
// has vanished therefore falls back to the jeep or the world. The overlap, contact and
// ray tests round where the collision code expects single precision.

namespace korvale {

namespace {

constexpr Vec3 unitAxes[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

double component(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

void setComponent(Vec3& v, int i, double value)
{
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}

// Sum of the box's extents projected on a unit axis, rounded as the test needs.
float projectedRadius(const OrientedBox& box, const Vec3& axis)
{
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double projection = detail::roundedToFloat(std::fabs(dot(box.axes[i], axis)));
        sum += component(box.halfExtents, i) * projection;
    }
    return static_cast<float>(sum);
}

// The point of the box nearest to p, clamping in the box's axes in single precision.
Vec3 nearestPointInBox(const OrientedBox& box, const Vec3& p)
{
    // The offset is measured along each box axis and limited to the half extent, so a point
    // already inside comes back unchanged but for rounding.
    const Vec3 d = p - box.centre;
    Vec3 result = box.centre;
    for (int i = 0; i < 3; ++i) {
        const float extent = static_cast<float>(component(box.halfExtents, i));
        const float local = std::clamp(static_cast<float>(dot(d, box.axes[i])), -extent, extent);
        result = result + box.axes[i] * static_cast<double>(local);
    }
    return result;
}

}  // namespace

namespace detail {

// Turns the vector without moving it; points go through World::assemblyPointToWorld, which adds
// the origin as well.
Vec3 frameVectorToWorld(const World& world, bool onJeep, int32_t assemblyId, const Vec3& vector)
{
    if (const Assembly* build = world.assemblyById(assemblyId)) {
        return rotateYawPitchRoll(build->yaw, build->pitch, build->roll, vector);
    }
    if (onJeep) {
        return rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, vector);
    }
    return vector;
}

}  // namespace detail

// Separating-axis test: two boxes are apart if some axis among their 3 + 3 face normals and 9 edge
// cross products shows a gap, and the first such axis ends the search. Touching boxes count as
// overlapping at margin 0. A positive margin also accepts boxes with a gap up to that size, a
// negative one demands some depth.
bool OrientedBox::overlaps(const OrientedBox& other, float margin) const
{
    const Vec3 d = centre - other.centre;
    Vec3 candidates[15];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        candidates[count++] = axes[i];
    }
    for (int i = 0; i < 3; ++i) {
        candidates[count++] = other.axes[i];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            candidates[count++] = cross(axes[i], other.axes[j]);
        }
    }
    for (const Vec3& n : candidates) {
        const float len = std::sqrt(static_cast<float>(dot(n, n)));
        // Written as a negation so that a NaN length is skipped too.
        if (!(len >= 1e-5f)) {
            continue;  // parallel edges give no axis
        }
        const float inverse = 1.0f / len;
        const Vec3 axis = n * static_cast<double>(inverse);
        const float distance = static_cast<float>(std::fabs(dot(d, axis)));
        const float reach = projectedRadius(*this, axis) + projectedRadius(other, axis) + margin;
        if (distance > reach) {
            return false;
        }
    }
    return true;
}

// One extent that is not positive discards the whole stored size; defaults are not filled in axis
// by axis.
Vec3 partSize(const Part& part)
{
    if (part.size.x > 0.0 && part.size.y > 0.0 && part.size.z > 0.0) {
        return part.size;
    }
    return partKindDefaultSize(part.kind);
}

Vec3 inverseRotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector)
{
    return detail::roundedToFloat(detail::unrotateYawPitchRoll(yaw, pitch, roll, vector));
}

// Kinds that are not buildable keep the item's default size fields. For a buildable part of size
// 0.1, 0.05, 2 the item gets length 2, width 0.1 and thickness 0.05.
ItemRecord itemFromPart(const Part& part)
{
    ItemRecord item;
    item.kind = itemKindForPart(part.kind);
    item.count = 1;
    if (isBuildableItemKind(item.kind)) {
        // Items measure length, width, thickness; parts x, y, z with the length along z.
        const Vec3 size = partSize(part);
        item.sizeX = static_cast<float>(size.z);
        item.sizeY = static_cast<float>(size.x);
        item.sizeZ = static_cast<float>(size.y);
    }
    item.condition = part.condition;
    item.finish = part.finish;
    item.loadedShells = part.loadedShells;
    item.contents = part.contents;
    item.charge = part.batteryCharge;
    return item;
}

// The pose stays in the parent frame, as for a real part. The explicit size keeps partSize from
// falling back to the default of kind 0, which is only a placeholder.
Part radioBeaconAsPart(const RadioBeacon& radio)
{
    Part part;
    part.id = 0;
    part.kind = 0;
    part.position = radio.position;
    part.onJeep = radio.onJeep;
    part.assemblyId = radio.assemblyId;
    part.parentPartId = radio.supportPartId;
    part.yaw = radio.yaw;
    part.pitch = radio.pitch;
    part.roll = radio.roll;
    part.onRotatingFace = radio.onRotatingFace;
    part.size = {0.55, 0.36, 0.27};
    return part;
}

// The negated id cannot clash with real part ids, which start at 1. The corners describe the box
// before its rotation, which turns about the midpoint: corners at 1 and 3 on an axis give centre 2
// and size 2.
Part storageAsPart(const Storage& storage)
{
    Part part;
    part.id = -storage.id;
    part.kind = 0;
    part.position = (storage.minCorner + storage.maxCorner) * 0.5;
    part.size = storage.maxCorner - storage.minCorner;
    part.yaw = storage.yaw;
    part.pitch = storage.pitch;
    part.roll = storage.roll;
    part.onJeep = storage.onJeep;
    part.assemblyId = storage.assemblyId;
    part.parentPartId = storage.parentPartId;
    part.onRotatingFace = storage.pivotsWithParent;
    return part;
}

// Slab test against a box centred on the origin. The direction need not be of unit length; it is
// normalised here, so the distance comes out in the units of the origin. A ray starting inside the
// box hits the face it leaves through.
BoxHit rayIntersectBox(float maxDistance, const Vec3& origin, const Vec3& direction, const Vec3& halfExtents)
{
    const BoxHit miss;
    const double lengthSquared = dot(direction, direction);
    if (maxDistance < 0.0f || !std::isfinite(lengthSquared) || lengthSquared < 1e-12 || !isFinite(origin)) {
        return miss;
    }
    for (int i = 0; i < 3; ++i) {
        const double e = component(halfExtents, i);
        if (!std::isfinite(e) || e < 0.0) {
            return miss;
        }
    }
    const float inverseLength = 1.0f / std::sqrt(static_cast<float>(lengthSquared));
    float o[3];
    float v[3];
    float e[3];
    for (int i = 0; i < 3; ++i) {
        o[i] = static_cast<float>(component(origin, i));
        v[i] = static_cast<float>(component(direction, i)) * inverseLength;
        e[i] = static_cast<float>(component(halfExtents, i));
    }
    // The ray is inside all slabs handled so far between t0 and t1. Each axis can only narrow that
    // span, and the axis that last moved an end names the face there.
    float t0 = -std::numeric_limits<float>::infinity();
    float t1 = std::numeric_limits<float>::infinity();
    int entryAxis = -1;
    int exitAxis = -1;
    float entrySign = 0.0f;
    float exitSign = 0.0f;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this slab never crosses its faces: it misses if it starts outside
        // them, otherwise the axis sets no limit. This also avoids dividing by almost zero.
        if (std::fabs(v[i]) < 1e-8f) {
            if (o[i] < -e[i] || o[i] > e[i]) {
                return miss;
            }
            continue;
        }
        const float inverse = 1.0f / v[i];
        // From o = 3 along v = -1 with e = 1, near is 4 and far is 2. The swap puts them in order
        // and the signs go with them, so the ray enters at 2 through the +1 face.
        float near = (-e[i] - o[i]) * inverse;
        float far = (e[i] - o[i]) * inverse;
        float nearSign = -1.0f;
        float farSign = 1.0f;
        if (near > far) {
            std::swap(near, far);
            std::swap(nearSign, farSign);
        }
        if (near > t0) {
            t0 = near;
            entryAxis = i;
            entrySign = nearSign;
        }
        if (far < t1) {
            t1 = far;
            exitAxis = i;
            exitSign = farSign;
        }
        if (t0 > t1) {
            return miss;
        }
    }
    // A negative t0 means the origin is already past the entry, so the exit is used; if t1 is
    // negative too, the box lies behind and the ray misses.
    const bool fromOutside = t0 >= 0.0f;
    const float t = fromOutside ? t0 : t1;
    if (!std::isfinite(t) || t < 0.0f || t > maxDistance) {
        return miss;
    }
    const int axis = fromOutside ? entryAxis : exitAxis;
    const float sign = fromOutside ? entrySign : exitSign;
    BoxHit hit;
    hit.hit = true;
    hit.distance = t;
    for (int i = 0; i < 3; ++i) {
        // Clamping removes rounding overshoot past an edge, and on the hit axis the point is set
        // exactly on the face.
        float p = std::clamp(o[i] + v[i] * t, -e[i], e[i]);
        float n = 0.0f;
        if (i == axis) {
            p = sign * e[i];
            n = sign;
        }
        setComponent(hit.point, i, p);
        setComponent(hit.normal, i, n);
    }
    return hit;
}

// Projects a point back and forth between the boxes, starting at b's centre, and returns the
// middle of the last pair. For boxes apart this approaches the middle of the gap; for overlapping
// ones it settles on shared ground. If b's centre lies inside a, the result is that centre, up to
// rounding.
Vec3 boxContactPoint(const OrientedBox& a, const OrientedBox& b)
{
    Vec3 p = b.centre;
    Vec3 q = p;
    for (int i = 0; i < 8; ++i) {
        q = nearestPointInBox(a, p);
        p = nearestPointInBox(b, q);
    }
    return (q + p) * 0.5;
}

// Dropping const is allowed here because this overload is called on a World that is itself not
// const.
Assembly* World::findAssembly(int32_t id)
{
    return const_cast<Assembly*>(assemblyById(id));
}

// The pointer goes into the assemblies vector, so adding or erasing a build can leave it dangling.
const Assembly* World::assemblyById(int32_t id) const
{
    if (id <= 0) {
        return nullptr;
    }
    for (const Assembly& assembly : assemblies) {
        if (assembly.id == id) {
            return &assembly;
        }
    }
    return nullptr;
}

Vec3 World::assemblyPointToWorld(bool onJeep, int32_t assemblyId, const Vec3& point) const
{
    if (const Assembly* build = assemblyById(assemblyId)) {
        return build->position + rotateYawPitchRoll(build->yaw, build->pitch, build->roll, point);
    }
    if (onJeep) {
        return jeepPointToWorld(point);
    }
    return point;
}

// Undoes assemblyPointToWorld in reverse order: the origin is subtracted first, then the rotation
// is taken back.
Vec3 World::worldPointToAssembly(bool onJeep, int32_t assemblyId, const Vec3& point) const
{
    if (const Assembly* build = assemblyById(assemblyId)) {
        return inverseRotateYawPitchRoll(build->yaw, build->pitch, build->roll, point - build->position);
    }
    if (onJeep) {
        return worldPointToJeep(point);
    }
    return point;
}

// Two steps: partVectorInAssembly brings the vector from the part's axes into its parent frame,
// then the frame's own rotation is applied.
Vec3 World::partVectorToWorld(const Part& part, const Vec3& vector) const
{
    return detail::frameVectorToWorld(*this, part.onJeep, part.assemblyId, partVectorInAssembly(part, vector));
}

OrientedBox World::partBox(const Part& part) const
{
    OrientedBox box;
    box.centre = partWorldPosition(part);
    box.halfExtents = partSize(part) * 0.5;
    for (int i = 0; i < 3; ++i) {
        box.axes[i] = partVectorToWorld(part, unitAxes[i]);
    }
    return box;
}

bool World::partsTouch(const Part& a, const Part& b, float margin) const
{
    return partBox(a).overlaps(partBox(b), margin);
}

Vec3 World::radioBeaconPosition(const RadioBeacon& radio) const
{
    return partWorldPosition(radioBeaconAsPart(radio));
}

// The point is given in the coordinates of the storage's corners, so it becomes an offset from
// their midpoint before it is rotated.
Vec3 World::storagePointToWorld(const Storage& storage, const Vec3& point) const
{
    const Part proxy = storageAsPart(storage);
    const Vec3 offset = partVectorInAssembly(proxy, point - proxy.position);
    return partWorldPosition(proxy) + detail::frameVectorToWorld(*this, proxy.onJeep, proxy.assemblyId, offset);
}

// The box's world axes are perpendicular unit vectors, so dot products with them undo the
// rotation. Adding the midpoint returns to corner coordinates, the inverse of storagePointToWorld.
Vec3 World::worldPointToStorage(const Storage& storage, const Vec3& point) const
{
    const Part proxy = storageAsPart(storage);
    const Vec3 d = point - partWorldPosition(proxy);
    const Vec3 local = detail::roundedToFloat(Vec3{dot(partVectorToWorld(proxy, unitAxes[0]), d),
                                                   dot(partVectorToWorld(proxy, unitAxes[1]), d),
                                                   dot(partVectorToWorld(proxy, unitAxes[2]), d)});
    return proxy.position + local;
}

OrientedBox World::storageBox(const Storage& storage) const
{
    const Part proxy = storageAsPart(storage);
    OrientedBox box;
    box.centre = storagePointToWorld(storage, proxy.position);
    box.halfExtents = proxy.size * 0.5;
    for (int i = 0; i < 3; ++i) {
        box.axes[i] = partVectorToWorld(proxy, unitAxes[i]);
    }
    return box;
}

// The negative margin lets storages stand face to face. Two aligned unit cubes with centres 1
// apart have a reach of 0.5 + 0.5 - 0.001 = 0.999, so they count as apart.
bool World::storagesOverlap(const Storage& a, const Storage& b) const
{
    return storageBox(a).overlaps(storageBox(b), -0.001f);
}

}  // namespace korvale
