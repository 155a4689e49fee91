#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/collision/oriented_box.h"
#include "world/vec.h"

namespace korvale {

struct CollisionBox;

// A solid box as vehicle, item, bed, creature and sight-line code see it. A world
// collider (structure, prop, tree, boulder) has partId 0 and a negative ownerId.
struct Collider {
    OrientedBox box;
    int32_t partId = 0;    // part the box belongs to; 0 for none (world, storages, the jeep itself)
    int32_t ownerId = -1;  // build carrying it (>= 1); 0 the built-in jeep; -1 none

    // Distance (metres) along the normalised direction at which the ray enters the box:
    // 0 when the origin is inside, -1 when it misses within maxDistance, when
    // maxDistance is negative or the direction is shorter than 1e-6.
    float rayDistance(float maxDistance, const Vec3& origin, const Vec3& direction) const;

    // The on-foot body (feet position, half extents along world x, y, z; a standing
    // 0.28 by 0.28 footprint is an upright cylinder) against one box. False, pushOut
    // unchanged, unless they overlap by more than 1e-4 m on every candidate axis; else
    // pushOut moves the body out along the shallowest axis with 1.5 mm to spare.
    static bool bodyPenetration(const CollisionBox& collider, const Vec3& feet, double halfX, double halfHeight,
                                double halfZ, Vec3& pushOut);

    // The 15 candidate axes of the body tests, not normalised: world x, y, z; the box's
    // three axes; then world axis i cross box axis j, i outer, j inner.
    static std::array<Vec3, 15> separatingAxes(const CollisionBox& collider);

    bool operator==(const Collider&) const = default;
};

// The same content as the gathering routines produce it, owner first.
struct CollisionBox {
    OrientedBox box;
    int32_t ownerId = -1;  // as Collider::ownerId
    int32_t partId = 0;    // as Collider::partId
    bool operator==(const CollisionBox&) const = default;
};

// Element by element, keeping the order.
std::vector<Collider> toColliders(const std::vector<CollisionBox>& boxes);
// toColliders into out, replacing what it held (its storage is kept).
void toCollidersInto(const std::vector<CollisionBox>& boxes, std::vector<Collider>& out);

// Result of a box or wheel test against a collider list.
struct BoxContact {
    bool hit = false;
    float fraction = 1.0f;  // share of the motion before the first touch; 0 for a present overlap
    float depth = 0.0f;     // metres of a present overlap; 0 for a touch along the motion
    Vec3 normal;            // unit; push-out direction, or against the motion for a touch; zero without hit
    Vec3 point;             // nearest point of the collider box; zero without hit
    bool operator==(const BoxContact&) const = default;
};

// Result of one body sweep against one box.
struct SweepHit {
    bool hit = false;
    float fraction = 1.0f;  // share of the motion before the touch; 1 without hit
    Vec3 normal;            // entry axis, against the motion; zero without hit
    bool operator==(const SweepHit&) const = default;
};

// True when the box, moved along the motion (metres), strikes a collider on a face
// whose normal is less than 0.65 vertical. A present overlap does not count.
bool boxMotionHitsWall(const OrientedBox& box, const Vec3& motion, const std::vector<Collider>& colliders);

// boxMotionHitsWall for an axis-aligned box moved straight from start to end centre.
bool isBoxMoveBlocked(const Vec3& startCentre, const Vec3& endCentre, const Vec3& halfExtents,
                      const std::vector<Collider>& colliders);

// A wheel: cylinder of half width (metres, along the axis) and radius around the centre.
// The deepest penetration; the empty contact for a direction shorter than 0.001.
BoxContact cylinderContactAgainstColliders(const std::vector<Collider>& colliders, float halfWidth, float radius,
                                           const Vec3& centre, const Vec3& axisDirection);

// The earliest touch of the box moving along the motion, or its present overlap
// (fraction 0) when it overlaps a collider by more than 1e-4 m.
BoxContact boxContactAgainstColliders(const OrientedBox& box, const std::vector<Collider>& colliders,
                                      const Vec3& motion);

// The on-foot body (feet, half extents ex, h, ez as for Collider::bodyPenetration)
// swept along the motion against one box.
SweepHit bodySweepAgainstCollider(const CollisionBox& collider, const Vec3& feet, const Vec3& motion, double ex,
                                  double h, double ez);

// A box's reach along the world axes, worked out once for the many body tests a walking
// substep runs against one gathered list.
struct WorldReach {
    std::array<double, 3> extent{};  // half extent along world x, y, z (metres)
    bool finite = false;             // centre, half extents and axes all finite
};

WorldReach worldReachOf(const OrientedBox& box);

// Appends worldReachOf of the boxes from index reaches.size() on, so that a gathering
// whose kept boxes bring their reaches works out only those of the boxes made afresh.
void appendReachesOf(const std::vector<CollisionBox>& boxes, std::vector<WorldReach>& reaches);

// A gathered list prepared for the many tests of one body about one place: each box's
// world reach, and the boxes that a test may find while its body, swept, stays within
// slack metres of the place along every world axis. The others lie so far clear of
// that region that the one-box tests' world-axis shortcut rules each of them out for
// any such test.
struct BodyTestList {
    std::vector<WorldReach> reaches;  // one per box, in order
    std::vector<uint32_t> near;       // indices of the boxes not ruled out, ascending
    Vec3 centre;                      // the body's centre at the place
    double ex = 0.0;                  // the body's half extents, as for bodySweepAgainstCollider
    double h = 0.0;
    double ez = 0.0;
    double slack = 0.0;               // metres
};

// Prepares list for the boxes and a body with feet at feet, replacing what it held (its
// storage is kept).
void prepareBodyTests(const std::vector<CollisionBox>& boxes, const Vec3& feet, double ex, double h, double ez,
                      double slack, BodyTestList& list);
// prepareBodyTests for a list whose reaches a gathering gave already: list.reaches holds
// worldReachOf of each box, in order, and is kept.
void prepareBodyTestsWithReaches(const std::vector<CollisionBox>& boxes, const Vec3& feet, double ex, double h,
                                 double ez, double slack, BodyTestList& list);

// The first box at index from or later (list prepared from boxes) that
// Collider::bodyPenetration finds the body in, push set as it sets it; boxes.size(), push
// unchanged, when none. Answers as the one-box test bit for bit, wherever the feet are.
std::size_t nextBodyPenetration(const std::vector<CollisionBox>& boxes, const BodyTestList& list, std::size_t from,
                                const Vec3& feet, double ex, double h, double ez, Vec3& push);

// The first box at index from or later that bodySweepAgainstCollider finds a hit on,
// with that hit; boxes.size(), hit unchanged, when none. Answers as the one-box sweep
// bit for bit, wherever the feet are and however far the motion.
std::size_t nextBodySweepHit(const std::vector<CollisionBox>& boxes, const BodyTestList& list, std::size_t from,
                             const Vec3& feet, const Vec3& motion, double ex, double h, double ez, SweepHit& hit);

}  // namespace korvale
