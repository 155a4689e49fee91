#pragma once

#include "sim/collision/oriented_box.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

struct Part;
struct RadioBeacon;
struct Storage;
struct World;

// The frame transforms of parts, builds, radios and storage regions are World members
// (World::assemblyPointToWorld, World::partBox, World::storagesOverlap, ...); this
// header holds the pure geometry beside them.

// Full extents x, y, z in metres along the part's own axes: its stored size when all
// three are above 0, else its kind's default (0.125 m each way for an unknown kind).
Vec3 partSize(const Part& part);

// R^T * vector for those angles, each component rounded to single precision.
Vec3 inverseRotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector);

// The inventory item a part becomes when it is taken back.
ItemRecord itemFromPart(const Part& part);

// Part-shaped proxies, so that the part transforms place radios and storage regions.
// A radio's proxy has id 0; a storage's proxy has the negated storage id, its centre as
// position and its extents as size.
Part radioBeaconAsPart(const RadioBeacon& radio);
Part storageAsPart(const Storage& storage);

// Result of rayIntersectBox, in the box's own frame.
struct BoxHit {
    bool hit = false;
    float distance = 0.0f;  // along the normalised ray
    Vec3 point;             // on the box surface
    Vec3 normal;            // face normal; each component -1, 0 or +1
    bool operator==(const BoxHit&) const = default;
};

// Slab test in single precision of a ray given in the box's frame against the box of
// those half extents; an origin inside reports the exit. No hit beyond maxDistance or
// for a zero or non-finite direction, a non-finite origin or bad extents.
BoxHit rayIntersectBox(float maxDistance, const Vec3& origin, const Vec3& direction, const Vec3& halfExtents);

// Where two touching boxes meet: the midpoint of their nearest points after eight
// alternating projections.
Vec3 boxContactPoint(const OrientedBox& a, const OrientedBox& b);

}  // namespace korvale

namespace korvale::detail {

// A direction in the frame chosen for (onJeep, assemblyId) turned into world axes.
Vec3 frameVectorToWorld(const World& world, bool onJeep, int32_t assemblyId, const Vec3& vector);

}  // namespace korvale::detail
