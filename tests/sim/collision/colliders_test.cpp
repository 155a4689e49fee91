/*
 * Checks the box, ray, wheel and body tests against colliders, first with cases worked out by hand
 * and then with large scattered sets. The scattered results are folded bit by bit into digests and
 * compared with stored values, so the random numbers must be drawn in a fixed order. Another test
 * runs the prepared-list searches beside the one-box tests and demands the same index, hit and
 * push. The remaining ones check the world reach of a turned box and the conversion from
 * CollisionBox to Collider. Distances are in metres, and a hit's normal points from the collider
 * towards the tested body.
 */
#include "sim/collision/colliders.h"
#include "tests/support/bit_digest.h"
#include "tests/support/vec_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace korvale {
namespace {

using test::expectNear;

// The sine and cosine of 45 degrees, the square root of one half.
constexpr double quarterTurn = 0.70710678118654752;

// Leaves the axes at their defaults, which the cases below take to be the world's.
OrientedBox cube(const Vec3& centre, double half = 0.5)
{
    OrientedBox box;
    box.centre = centre;
    box.halfExtents = {half, half, half};
    return box;
}

// A box turned 45 degrees about the vertical.
OrientedBox diagonalBox(const Vec3& centre, const Vec3& halfExtents)
{
    OrientedBox box;
    box.centre = centre;
    box.halfExtents = halfExtents;
    // Seen along world x, a box with half extents of 0.5 reaches 0.5 * 0.7071 from each of its two
    // level axes, 0.7071 in all. That is why the rotated cases below subtract quarterTurn.
    box.axes = {Vec3{quarterTurn, 0.0, -quarterTurn}, Vec3{0.0, 1.0, 0.0}, Vec3{quarterTurn, 0.0, quarterTurn}};
    return box;
}

// A Collider lists the part before the owner, while a CollisionBox below lists the owner before
// the part. Both are plain ints, so a swap would compile unnoticed.
Collider collider(const OrientedBox& box, int32_t partId = 0)
{
    return Collider{box, partId, -1};
}

CollisionBox collisionBox(const OrientedBox& box)
{
    return CollisionBox{box, -1, 0};
}

TEST(BoxContact, OverlapsAndTouchesAgainstOneCollider)
{
    // The collider is a unit cube at the origin; the tested box a unit cube at start.
    struct Case {
        const char* name;
        OrientedBox other;
        Vec3 start;
        Vec3 motion;
        bool hit;
        // Share of the motion covered before the touch: 0 when already in contact, 1 when nothing
        // is met.
        float fraction;
        float depth;
        Vec3 normal;
    };
    const OrientedBox floor{Vec3{0.0, 0.0, 0.0}, Vec3{5.0, 0.0, 5.0}};  // no thickness at all
    // A gap of 1 mm under a motion of 10 mm gives a fraction of 0.1. For the rotated collider the
    // gap is 2.0 - 0.5 - 0.7071 = 0.7929 of a motion of 1. The flat floor is 1.5 - 0.5 = 1.0 m
    // below a box falling 2 m, so 0.5. At rest, an overlap of 0.05 mm is ignored, while moving
    // inward from the same place is a hit at once. Where boxes overlap, the axis with the least
    // overlap gives depth and normal: 0.3 in y against 0.9 in z.
    const Case cases[] = {
        {"touching, at rest", cube({}), {1.0, 0.0, 0.0}, {}, false, 1.0f, 0.0f, {}},
        {"touching, moving in", cube({}), {1.0, 0.0, 0.0}, {-0.5, 0.0, 0.0}, true, 0.0f, 0.0f, {1.0, 0.0, 0.0}},
        {"touching, moving away", cube({}), {1.0, 0.0, 0.0}, {0.5, 0.0, 0.0}, false, 1.0f, 0.0f, {}},
        {"touching, sliding along", cube({}), {1.0, 0.0, 0.0}, {0.0, 0.0, 0.5}, false, 1.0f, 0.0f, {}},
        {"1 mm apart, at rest", cube({}), {1.001, 0.0, 0.0}, {}, false, 1.0f, 0.0f, {}},
        {"1 mm apart, moving in", cube({}), {1.001, 0.0, 0.0}, {-0.01, 0.0, 0.0}, true, 0.1f, 0.0f, {1.0, 0.0, 0.0}},
        {"1 mm apart, too short", cube({}), {1.001, 0.0, 0.0}, {-0.0009, 0.0, 0.0}, false, 1.0f, 0.0f, {}},
        {"overlap within 0.1 mm, at rest", cube({}), {0.99995, 0.0, 0.0}, {}, false, 1.0f, 0.0f, {}},
        {"overlap within 0.1 mm, moving in", cube({}), {0.99995, 0.0, 0.0}, {-2.0, 0.0, 0.0}, true, 0.0f, 0.0f,
         {1.0, 0.0, 0.0}},
        {"present overlap", cube({}), {0.8, 0.0, 0.0}, {}, true, 0.0f, 0.2f, {1.0, 0.0, 0.0}},
        {"present overlap from below", cube({}), {0.0, -0.7, 0.1}, {}, true, 0.0f, 0.3f, {0.0, -1.0, 0.0}},
        {"rotated collider", diagonalBox({}, {0.5, 0.5, 0.5}), {2.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, true,
         static_cast<float>(1.5 - quarterTurn), 0.0f, {1.0, 0.0, 0.0}},
        {"flat collider", floor, {0.0, 1.5, 0.0}, {0.0, -2.0, 0.0}, true, 0.5f, 0.0f, {0.0, 1.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxContact contact = boxContactAgainstColliders(cube(c.start), {collider(c.other)}, c.motion);
        EXPECT_EQ(contact.hit, c.hit);
        EXPECT_NEAR(contact.fraction, c.fraction, 1e-4);
        EXPECT_NEAR(contact.depth, c.depth, 1e-5);
        expectNear(contact.normal, c.normal, 1e-5);
    }
}

TEST(BoxContact, KeepsEarliestTouchAndReportsItsPoint)
{
    // An empty list gives the same answer as a miss: a default contact.
    EXPECT_EQ(boxContactAgainstColliders(cube({}), {}, {1.0, 0.0, 0.0}), BoxContact{});

    // The gaps are 3.0, 1.5 and 2.0 m for a motion of 2 m. The nearest stands in the middle of the
    // list, so neither the first nor the last entry can pass by luck.
    const std::vector<Collider> colliders{collider(cube({4.0, 0.0, 0.0})), collider(cube({2.5, 0.3, 0.0})),
                                          collider(cube({3.0, 0.0, 0.0}))};
    const BoxContact contact = boxContactAgainstColliders(cube({}), colliders, {2.0, 0.0, 0.0});
    ASSERT_TRUE(contact.hit);
    EXPECT_NEAR(contact.fraction, 0.75, 1e-5);  // the second collider, met after 1.5 m
    expectNear(contact.normal, {-1.0, 0.0, 0.0}, 1e-5);
    // On the second collider's near face, 2.5 - 0.5 = 2.0.
    expectNear(contact.point, {2.0, 0.0, 0.0}, 1e-5);

    // Two present overlaps: the deeper wins although it comes later.
    const BoxContact deeper = boxContactAgainstColliders(
        cube({}), {collider(cube({0.9, 0.0, 0.0})), collider(cube({0.0, 0.6, 0.0}))}, {});
    ASSERT_TRUE(deeper.hit);
    EXPECT_NEAR(deeper.depth, 0.4, 1e-5);
    // The deeper collider lies above, so its normal pushes the tested box down. The overlaps are
    // 0.1 in x for the first and 0.4 in y for the second.
    expectNear(deeper.normal, {0.0, -1.0, 0.0}, 1e-5);
}

TEST(BoxMotionHitsWall, OnlySteepFacesStopTheBox)
{
    // Its top is at y = 0, so a unit cube with its centre at 0.5 rests exactly on it.
    const OrientedBox floor{Vec3{0.0, -0.5, 0.0}, Vec3{10.0, 0.5, 10.0}};
    OrientedBox slope = floor;  // tilted 30 degrees: its top normal is 0.87 vertical
    slope.axes = {Vec3{std::cos(0.5236), std::sin(0.5236), 0.0}, Vec3{-std::sin(0.5236), std::cos(0.5236), 0.0},
                  Vec3{0.0, 0.0, 1.0}};
    struct Case {
        const char* name;
        std::vector<Collider> colliders;
        Vec3 start;
        Vec3 motion;
        bool hits;
    };
    // The wall's near face is at 1.5 and the cube's leading face at 0.5, so the gap is 1.0: a
    // motion of 1.5 strikes and 0.9 does not. A box already inside a wall is not stopped, which
    // lets it move on and out. Floors and the gentle slope do not count as walls even when the box
    // lands on them.
    const Case cases[] = {
        {"no colliders", {}, {0.0, 0.5, 0.0}, {1.0, 0.0, 0.0}, false},
        {"sliding on a floor", {collider(floor)}, {0.0, 0.5, 0.0}, {1.0, 0.0, 0.0}, false},
        {"dropping onto a floor", {collider(floor)}, {0.0, 1.0, 0.0}, {0.0, -1.0, 0.0}, false},
        {"into a wall", {collider(cube({2.0, 0.5, 0.0}))}, {0.0, 0.5, 0.0}, {1.5, 0.0, 0.0}, true},
        {"short of a wall", {collider(cube({2.0, 0.5, 0.0}))}, {0.0, 0.5, 0.0}, {0.9, 0.0, 0.0}, false},
        {"already inside a wall", {collider(cube({0.5, 0.5, 0.0}))}, {0.0, 0.5, 0.0}, {0.2, 0.0, 0.0}, false},
        {"onto a gentle slope", {collider(slope)}, {0.0, 3.0, 0.0}, {0.0, -3.0, 0.0}, false},
        {"into a rotated wall", {collider(diagonalBox({2.0, 0.5, 0.0}, {0.5, 0.5, 0.5}))}, {0.0, 0.5, 0.0},
         {1.5, 0.0, 0.0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boxMotionHitsWall(cube(c.start), c.motion, c.colliders), c.hits);
        // The same question put as start, end and half extents must have the same answer.
        EXPECT_EQ(isBoxMoveBlocked(c.start, c.start + c.motion, {0.5, 0.5, 0.5}, c.colliders), c.hits);
    }
}

TEST(ColliderRayDistance, SlabCases)
{
    struct Case {
        const char* name;
        OrientedBox box;
        float maxDistance;
        Vec3 origin;
        Vec3 direction;
        float distance;
    };
    // A miss is -1, which keeps it apart from the 0 of a ray that starts inside. The answer is a
    // length in metres even when the direction is not of length 1: {4, 0, 0} still gives 3.0 - 0.5
    // = 2.5. A ray parallel to a face can strike just when it runs between the two planes, at y =
    // 0.4 but not at 0.6. No direction or a negative maximum strikes nothing.
    const Case cases[] = {
        {"head on", cube({}), 10.0f, {-3.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, 2.5f},
        {"direction not normalised", cube({}), 10.0f, {-3.0, 0.0, 0.0}, {4.0, 0.0, 0.0}, 2.5f},
        {"starting inside", cube({}), 10.0f, {0.2, 0.1, -0.3}, {0.0, 1.0, 0.0}, 0.0f},
        {"beyond the maximum", cube({}), 2.4f, {-3.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, -1.0f},
        {"pointing away", cube({}), 10.0f, {-3.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, -1.0f},
        {"parallel outside the slab", cube({}), 10.0f, {-3.0, 0.6, 0.0}, {1.0, 0.0, 0.0}, -1.0f},
        {"parallel inside the slab", cube({}), 10.0f, {-3.0, 0.4, 0.0}, {1.0, 0.0, 0.0}, 2.5f},
        {"rotated box", diagonalBox({}, {0.5, 0.5, 0.5}), 10.0f, {-3.0, 0.0, 0.0}, {1.0, 0.0, 0.0},
         static_cast<float>(3.0 - quarterTurn)},
        {"zero direction", cube({}), 10.0f, {-3.0, 0.0, 0.0}, {}, -1.0f},
        {"negative maximum", cube({}), -1.0f, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(collider(c.box).rayDistance(c.maxDistance, c.origin, c.direction), c.distance, 1e-5);
    }
}

TEST(CylinderContact, WheelAgainstBoxes)
{
    // A wheel of radius 0.3 and half width 0.1 with its axle along x, against a unit cube.
    struct Case {
        const char* name;
        Vec3 centre;
        bool hit;
        float depth;
        Vec3 normal;
    };
    // Two depths compete, one along the axle and one across it, and the smaller decides. At {0.55,
    // 0.6} the side is 0.1 - 0.05 = 0.05 deep and the rim 0.3 - 0.1 = 0.2, so the push goes along
    // x. At {0.52, 0.75} the side is 0.1 - 0.02 = 0.08 and the rim 0.3 - 0.25 = 0.05, so it goes
    // up. A centre inside the box gives no contact at all.
    const Case cases[] = {
        {"resting on top", {0.0, 0.7, 0.0}, true, 0.1f, {0.0, 1.0, 0.0}},
        {"clear above", {0.0, 0.85, 0.0}, false, 0.0f, {}},
        {"centre inside", {0.0, 0.0, 0.0}, false, 0.0f, {}},
        {"beside a face along the axle", {0.55, 0.3, 0.0}, true, 0.05f, {1.0, 0.0, 0.0}},
        {"side shallower than radial", {0.55, 0.6, 0.0}, true, 0.05f, {1.0, 0.0, 0.0}},
        {"side shallower, other face", {-0.55, 0.6, 0.0}, true, 0.05f, {-1.0, 0.0, 0.0}},
        {"radial shallower than side", {0.52, 0.75, 0.0}, true, 0.05f, {0.0, 1.0, 0.0}},
        {"past the face along the axle", {0.65, 0.3, 0.0}, false, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The axle is passed with a length of 2, yet the depths come out as for a unit axle: just
        // its direction counts.
        const BoxContact contact = cylinderContactAgainstColliders({collider(cube({}))}, 0.1f, 0.3f, c.centre,
                                                                   {2.0, 0.0, 0.0});
        EXPECT_EQ(contact.hit, c.hit);
        EXPECT_EQ(contact.fraction, c.hit ? 0.0f : 1.0f);
        EXPECT_NEAR(contact.depth, c.depth, 1e-5);
        expectNear(contact.normal, c.normal, 1e-5);
    }
    // An axle of 0.5 mm is too short to give a direction, so no contact is reported although the
    // wheel would touch.
    EXPECT_EQ(cylinderContactAgainstColliders({collider(cube({}))}, 0.1f, 0.3f, {0.0, 0.7, 0.0}, {0.0005, 0.0, 0.0}),
              BoxContact{});

    // The deepest of several contacts wins, with its collider's nearest point.
    const BoxContact deepest = cylinderContactAgainstColliders(
        {collider(cube({0.0, 0.0, 0.0})), collider(cube({0.0, 0.1, 0.0}))}, 0.1f, 0.3f, {0.0, 0.7, 0.0},
        {1.0, 0.0, 0.0});
    ASSERT_TRUE(deepest.hit);
    EXPECT_NEAR(deepest.depth, 0.2, 1e-5);
    // On top of the second cube, at 0.1 + 0.5 = 0.6. Its depth is 0.3 - 0.1 = 0.2 against 0.1 for
    // the first.
    expectNear(deepest.point, {0.0, 0.6, 0.0}, 1e-5);
}

TEST(BodyTests, StandingCylinderAndFootprintBox)
{
    const CollisionBox diagonal = collisionBox(diagonalBox({}, {0.5, 1.0, 0.5}));
    // Off the diagonal box's face: the cylinder of radius 0.28 stays clear, a box
    // footprint only 0.1 mm wider reaches into it along the face normal.
    const Vec3 feet{0.85 * quarterTurn, -0.5, 0.85 * quarterTurn};
    Vec3 push{9.0, 9.0, 9.0};
    // The feet are 0.85 m from the box's middle along its face normal. The round body needs 0.5 +
    // 0.28 = 0.78 m there and stays clear. A square footprint turns a corner to that face and
    // reaches 2 * 0.28 * 0.7071 = 0.396 m, so it needs 0.896 m and overlaps.
    EXPECT_FALSE(Collider::bodyPenetration(diagonal, feet, 0.28f, 0.91, 0.28f, push));
    // A test that finds nothing leaves the push as the caller set it.
    EXPECT_EQ(push, (Vec3{9.0, 9.0, 9.0}));
    ASSERT_TRUE(Collider::bodyPenetration(diagonal, feet, 0.2801, 0.91, 0.28f, push));
    EXPECT_NEAR(push.x, push.z, 1e-6);
    EXPECT_GT(push.x, 0.0);

    // Beside a cube the push leads out along the shallowest axis with 1.5 mm to spare.
    const CollisionBox block = collisionBox(cube({}));
    ASSERT_TRUE(Collider::bodyPenetration(block, {0.7, -0.5, 0.0}, 0.28f, 0.91, 0.28f, push));
    // The cube and the body together reach 0.5 + 0.28 = 0.78 from the middle. From 0.7 that leaves
    // 0.08 to go, plus the spare 1.5 mm.
    expectNear(push, {0.78 - 0.7 + 0.0015, 0.0, 0.0}, 1e-6);
    ASSERT_TRUE(Collider::bodyPenetration(block, {-0.7, -0.5, 0.0}, 0.28f, 0.91, 0.28f, push));
    expectNear(push, {-(0.78 - 0.7 + 0.0015), 0.0, 0.0}, 1e-6);
    // Only 0.1 mm beyond the reach of 0.78, which is already clear: the 1.5 mm is added to a push
    // but does not widen the test.
    EXPECT_FALSE(Collider::bodyPenetration(block, {0.7801, -0.5, 0.0}, 0.28f, 0.91, 0.28f, push));
}

TEST(BodyTests, SweepFindsTheFloorBelow)
{
    const CollisionBox floor = collisionBox(OrientedBox{Vec3{0.0, 0.0, 0.0}, Vec3{3.0, 0.05, 3.0}});
    const SweepHit landing = bodySweepAgainstCollider(floor, {0.0, 1.0, 0.0}, {0.0, -2.0, 0.0}, 0.28f, 0.91, 0.28f);
    ASSERT_TRUE(landing.hit);
    // The floor's top is at 0.05, so feet at 1.0 fall 0.95 of the 2 m: 0.475.
    EXPECT_NEAR(landing.fraction, 0.475, 1e-5);
    expectNear(landing.normal, {0.0, 1.0, 0.0}, 1e-5);

    // A fall of 0.9 ends 5 cm above the floor. In the next check the feet are 3.4 - 3.0 = 0.4 m
    // beyond the edge, more than the radius of 0.28, and fall past it.
    EXPECT_EQ(bodySweepAgainstCollider(floor, {0.0, 1.0, 0.0}, {0.0, -0.9, 0.0}, 0.28f, 0.91, 0.28f), SweepHit{});
    EXPECT_EQ(bodySweepAgainstCollider(floor, {3.4, 1.0, 0.0}, {0.0, -2.0, 0.0}, 0.28f, 0.91, 0.28f), SweepHit{});
    // A wider box footprint still lands on the floor's edge.
    EXPECT_TRUE(bodySweepAgainstCollider(floor, {3.4, 1.0, 0.0}, {0.0, -2.0, 0.0}, 0.5, 0.91, 0.28f).hit);
}

TEST(BodyTests, SeparatingAxesInOrder)
{
    const CollisionBox box = collisionBox(diagonalBox({1.0, 2.0, 3.0}, {0.5, 0.5, 0.5}));
    // The order is the three world axes, the box's three axes, then the nine cross products. World
    // axis i with box axis j stands at 6 + 3 * i + j, so z with the box's third axis is 6 + 6 + 2
    // = 14.
    const std::array<Vec3, 15> axes = Collider::separatingAxes(box);
    EXPECT_EQ(axes[0], (Vec3{1.0, 0.0, 0.0}));
    EXPECT_EQ(axes[2], (Vec3{0.0, 0.0, 1.0}));
    EXPECT_EQ(axes[3], box.box.axes[0]);
    EXPECT_EQ(axes[5], box.box.axes[2]);
    EXPECT_EQ(axes[6], cross(Vec3{1.0, 0.0, 0.0}, box.box.axes[0]));
    EXPECT_EQ(axes[8], cross(Vec3{1.0, 0.0, 0.0}, box.box.axes[2]));
    EXPECT_EQ(axes[9], cross(Vec3{0.0, 1.0, 0.0}, box.box.axes[0]));
    EXPECT_EQ(axes[14], cross(Vec3{0.0, 0.0, 1.0}, box.box.axes[2]));
}

// The separating-axis tests stop at the first axis that settles a pair apart. This
// digest of their full results over scattered boxes, bodies and motions was taken from
// the version that always tried every candidate axis; any difference in a hit, fraction,
// normal, depth, point or push changes it. A failure prints the new digest.
struct ScatterDigest : test::BitDigest {
    // Both digest tests start from this value, so changing it changes both stored digests.
    ScatterDigest() : BitDigest(0x243f6a8885a308d3ULL) {}
};

// splitmix64: the same sequence everywhere.
struct Scatter {
    // Each draw moves this on, so adding, dropping or reordering a draw anywhere changes
    // everything drawn after it, and with it the stored digests.
    uint64_t state;
    uint64_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    double uniform(double low, double high)
    {
        // Dropping 11 of 64 bits leaves 53, as many as a double holds exactly. Scaled by 2 to the
        // power of -53 they give a value from 0 up to but not including 1.
        return low + (high - low) * static_cast<double>(next() >> 11) * 0x1.0p-53;
    }
    // Values in braces are evaluated from left to right, so x, y and z are drawn in that order
    // with every compiler. As arguments of an ordinary function call their order would be open.
    Vec3 inBox(double half) { return {uniform(-half, half), uniform(-half, half), uniform(-half, half)}; }

    // Axis-aligned, turned about the vertical only, or turned every way, in thirds; built
    // with square roots alone so the digest does not rest on a maths library.
    std::array<Vec3, 3> axes()
    {
        const uint64_t turn = next() % 3;
        if (turn == 0) {
            return {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
        }
        // With turn 1 the vertical part is zero, and no number is drawn for it. The box's y axis
        // then stays upright.
        Vec3 x{uniform(-1.0, 1.0), turn == 1 ? 0.0 : uniform(-0.5, 0.5), uniform(-1.0, 1.0)};
        x = x * (1.0 / length(x));
        // Level and at right angles to x. Without the tilt added below, the third axis would stay
        // level in each box.
        Vec3 z = cross(x, Vec3{0.0, 1.0, 0.0});
        if (turn == 2) {
            z = z + Vec3{0.0, uniform(-0.4, 0.4), 0.0};
        }
        // The tilt may have given z a share along x. Taking that share out makes the two
        // perpendicular again, and z gets its unit length after that, because the subtraction
        // changes it.
        z = z - x * dot(z, x);
        z = z * (1.0 / length(z));
        // The cross product of two perpendicular unit vectors is a unit vector too, so the three
        // axes form a right-handed set.
        return {x, cross(z, x), z};
    }
    OrientedBox box(double spread)
    {
        OrientedBox b;
        b.centre = inBox(spread);
        b.halfExtents = {uniform(0.01, 0.9), uniform(0.01, 0.9), uniform(0.01, 0.9)};
        b.axes = axes();
        return b;
    }
    Vec3 motion()
    {
        // A quarter each for mostly falling, level walking, standing still and any direction.
        switch (next() % 4) {
        case 0:
            return {0.0, uniform(-1.5, 0.3), 0.0};
        case 1:
            return {uniform(-1.5, 1.5), 0.0, uniform(-1.5, 1.5)};
        case 2:
            return {};
        default:
            return inBox(2.0);
        }
    }
};

TEST(BodyTests, ScatteredResultsMatchTheFullAxisTests)
{
    Scatter scatter{7};
    ScatterDigest digest;
    int sweepHits = 0;
    int penetrations = 0;
    int walls = 0;
    int contacts = 0;
    for (int i = 0; i < 12000; ++i) {
        // One box in three is spread over 6 m and is often out of reach; the others stay within
        // 1.8 m. This mixes clear misses with close contacts.
        const CollisionBox target = collisionBox(scatter.box(i % 3 == 0 ? 6.0 : 1.8));
        const Vec3 feet = scatter.inBox(0.5) - Vec3{0.0, 0.5, 0.0};
        const Vec3 motion = scatter.motion();
        const bool cylinder = scatter.next() % 2 == 0;
        // Numbers are drawn for the footprint just when it is a box; a cylinder uses none, and the
        // sequence depends on that.
        const double ex = cylinder ? 0.28f : scatter.uniform(0.1, 0.6);
        const double ez = cylinder ? 0.28f : scatter.uniform(0.1, 0.6);
        const double h = scatter.uniform(0.2, 0.95);

        const SweepHit hit = bodySweepAgainstCollider(target, feet, motion, ex, h, ez);
        sweepHits += hit.hit ? 1 : 0;
        digest.add(hit.hit);
        digest.add(hit.fraction);
        digest.add(hit.normal);
        Vec3 push;
        const bool penetrates = Collider::bodyPenetration(target, feet, ex, h, ez, push);
        penetrations += penetrates ? 1 : 0;
        // The push goes into the digest after a miss as well, so writing to it without a hit would
        // show.
        digest.add(penetrates);
        digest.add(push);

        // A second box, placed about the same feet, tests the box forms against the same target
        // and motion.
        OrientedBox moving = scatter.box(0.5);
        moving.centre = moving.centre + feet;
        const std::vector<Collider> one{collider(target.box)};
        const bool wall = boxMotionHitsWall(moving, motion, one);
        walls += wall ? 1 : 0;
        digest.add(wall);
        const BoxContact contact = boxContactAgainstColliders(moving, one, motion);
        contacts += contact.hit ? 1 : 0;
        digest.add(contact.hit);
        digest.add(contact.fraction);
        digest.add(contact.depth);
        digest.add(contact.normal);
        digest.add(contact.point);
    }
    // Enough of every outcome for the digest to mean something.
    for (const int count : {sweepHits, penetrations, walls, contacts}) {
        EXPECT_GT(count, 200);
        EXPECT_LT(count, 11000);
    }
    std::printf("scattered collision digest %016llx (%d %d %d %d)\n", static_cast<unsigned long long>(digest.value()),
                sweepHits, penetrations, walls, contacts);
    EXPECT_EQ(digest.value(), 0xd2b929cd7687f32fULL);
}

TEST(BodyTests, EdgeResultsMatchTheFullAxisTests)
{
    // Boxes just touching, just apart and just overlapping the body along each world
    // axis, far from the origin, without extent, and with values that are not finite;
    // digest taken like the scattered one.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Negative gaps are overlaps. The steps around 1e-4 lie close to the overlap of 0.1 mm that
    // counts as mere touching.
    const double gaps[] = {-0.01, -1e-4, -1e-5, 0.0, 1e-6, 1e-5, 5e-5, 1e-4, 2e-4, 1e-3, 0.3};
    // At three million, neighbouring doubles are about 4.7e-10 apart. The smallest gap of 1e-6
    // still exists there, but it is visibly rounded.
    const double origins[] = {0.0, 1.0e4, -3.0e6};
    Scatter scatter{11};
    ScatterDigest digest;
    int hits = 0;
    const auto probe = [&](const CollisionBox& target, const Vec3& feet, const Vec3& motion, double ex, double h,
                           double ez) {
        const SweepHit hit = bodySweepAgainstCollider(target, feet, motion, ex, h, ez);
        hits += hit.hit ? 1 : 0;
        digest.add(hit.hit);
        digest.add(hit.fraction);
        digest.add(hit.normal);
        // Set to 7 so that the digest tells an untouched push from one set to zero.
        Vec3 push{7.0, 7.0, 7.0};
        digest.add(Collider::bodyPenetration(target, feet, ex, h, ez, push));
        digest.add(push);
    };
    for (const double origin : origins) {
        for (int axis = 0; axis < 3; ++axis) {
            for (const double gap : gaps) {
                for (const bool cylinder : {true, false}) {
                    const double ex = cylinder ? 0.28f : 0.35;
                    const double ez = cylinder ? 0.28f : 0.2;
                    const double h = 0.9;
                    CollisionBox target = collisionBox(cube({origin, origin, origin}, 0.5));
                    // About half of the cubes are turned. For those the gap is no longer exact,
                    // since a turned cube reaches farther than 0.5 along some axes.
                    if (scatter.next() % 2 == 0) {
                        target.box.axes = scatter.axes();
                    }
                    Vec3 feet{origin, origin - h, origin};
                    // In x and z the body is moved beside the cube. In y it goes below: with h =
                    // 0.9 the feet end at origin - 0.9 - 0.5 - 0.9 - gap, and the head, 1.8
                    // higher, is one gap under the cube's lower face.
                    const double reach[3] = {ex, h, ez};
                    (&feet.x)[axis] += (axis == 1 ? -1.0 : 1.0) * (0.5 + reach[axis] + gap);
                    for (const Vec3& motion : {Vec3{}, Vec3{0.0, -0.2, 0.0}, Vec3{-0.1, 0.0, 0.05}, scatter.motion()}) {
                        probe(target, feet, motion, ex, h, ez);
                        // The same direction with almost no length, to cover motions that barely
                        // differ from rest.
                        probe(target, feet, motion * 1e-8, ex, h, ez);
                    }
                }
            }
        }
    }
    // Values that are not finite, in each place a sweep reads.
    const CollisionBox plain = collisionBox(cube({0.0, 0.0, 0.0}, 0.5));
    // Each round puts one bad value into a box's centre, extent or axis, then also into the feet,
    // the motion, the width or the height. A plain box is among the targets, so some probes have
    // the bad value on the body's side alone.
    for (const double bad : {nan, inf, -inf}) {
        CollisionBox badCentre = plain;
        badCentre.box.centre.x = bad;
        CollisionBox badExtent = plain;
        badExtent.box.halfExtents.z = bad;
        CollisionBox badAxis = plain;
        badAxis.box.axes[1].x = bad;
        for (const CollisionBox& target : {plain, badCentre, badExtent, badAxis}) {
            probe(target, {0.9, -0.5, 0.0}, {0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
            probe(target, {bad, -0.5, 0.0}, {0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
            probe(target, {0.9, -0.5, 0.0}, {0.0, bad, 0.0}, 0.28f, 0.9, 0.28f);
            probe(target, {0.9, -0.5, 0.0}, {bad, 0.0, 0.0}, 0.28f, 0.9, 0.28f);
            probe(target, {0.9, -0.5, 0.0}, {0.0, -0.2, 0.0}, bad, 0.9, 0.3);
            probe(target, {5.0, -0.5, 0.0}, {0.0, -0.2, 0.0}, 0.28f, bad, 0.28f);
        }
    }
    EXPECT_GT(hits, 40);
    std::printf("edge collision digest %016llx (%d)\n", static_cast<unsigned long long>(digest.value()), hits);
    EXPECT_EQ(digest.value(), 0xbd8fb6edc91731a6ULL);
}

// Compares bit patterns, since == would take 0.0 and -0.0 as equal and a NaN as different from
// itself. Results computed from values that are not finite can therefore be compared too.
bool sameBits(const Vec3& a, const Vec3& b)
{
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y) &&
           std::bit_cast<uint64_t>(a.z) == std::bit_cast<uint64_t>(b.z);
}

bool sameBits(const SweepHit& a, const SweepHit& b)
{
    return a.hit == b.hit && std::bit_cast<uint32_t>(a.fraction) == std::bit_cast<uint32_t>(b.fraction) &&
           sameBits(a.normal, b.normal);
}

// A gathered list as walking meets it: boxes touching, grazing, overlapping and clear of
// the body at feet {origin, origin - 0.9, origin} along each axis and on each side, turned
// or not, edge-aligned with the body on two axes at once, flat, far, and with values
// that are not finite.
std::vector<CollisionBox> walkingList(double origin, Scatter& scatter)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The values from 0.7 to 0.76 lie around the slack of 0.75 that the test below passes to
    // prepareBodyTests. They place boxes just inside and just outside the region that decides
    // whether a box is kept.
    const double gaps[] = {-0.01, -1e-4, -1e-5, 0.0, 1e-6, 1e-5, 5e-5, 1e-4, 1.2e-4, 2e-4, 1e-3, 0.03, 0.3,
                            0.45, 0.7, 0.749, 0.7495, 0.751, 0.76, 1.0, 5.0};
    const Vec3 centre{origin, origin, origin};
    std::vector<CollisionBox> boxes;
    for (int axis = 0; axis < 3; ++axis) {
        for (const double side : {-1.0, 1.0}) {
            for (const double gap : gaps) {
                CollisionBox box = collisionBox(cube(centre, 0.5));
                // About one box in three is turned; the others keep the exact gap.
                if (scatter.next() % 3 == 0) {
                    box.box.axes = scatter.axes();
                }
                // The body reaches 0.28 (0.35 for the wide footprint) across and 0.9 up.
                (&box.box.centre.x)[axis] += side * (0.5 + (axis == 1 ? 0.9 : 0.28) + gap);
                boxes.push_back(box);
            }
        }
    }
    // Corners and edges flush with the body's.
    for (const double dx : {-0.78, 0.78}) {
        for (const double dy : {-1.4, 1.4}) {
            boxes.push_back(collisionBox(cube(centre + Vec3{dx, dy, 0.78}, 0.5)));
            boxes.push_back(collisionBox(cube(centre + Vec3{dx, 0.0, 0.78}, 0.5)));
        }
    }
    // Without extent, inside and just beside the body; a floor under it; far away.
    OrientedBox flat = cube(centre, 0.0);
    boxes.push_back(collisionBox(flat));
    // Moves the point from the body's middle to its side.
    flat.centre.x += 0.28;
    boxes.push_back(collisionBox(flat));
    // The floor's top is at -0.95 + 0.05 = -0.9, level with the feet.
    boxes.push_back(collisionBox(OrientedBox{centre - Vec3{0.0, 0.95, 0.0}, Vec3{3.0, 0.05, 3.0}}));
    // Far beyond any slack used below, so there is a box that a prepared list can leave out.
    boxes.push_back(collisionBox(cube(centre + Vec3{7.5, -0.2, -6.0}, 0.4)));
    for (const double bad : {nan, inf, -inf}) {
        // One box for each kind of bad value: in the centre, in the extent and in an axis.
        CollisionBox badCentre = collisionBox(cube(centre + Vec3{0.7, 0.0, 0.0}));
        badCentre.box.centre.z = bad;
        CollisionBox badExtent = collisionBox(cube(centre + Vec3{0.0, 0.0, 9.0}));
        badExtent.box.halfExtents.y = bad;
        CollisionBox badAxis = collisionBox(cube(centre + Vec3{0.0, 3.0, 0.0}));
        badAxis.box.axes[2].y = bad;
        boxes.insert(boxes.end(), {badCentre, badExtent, badAxis});
    }
    return boxes;
}

TEST(BodyTests, ListFormsAnswerAsTheOneBoxTests)
{
    // A prepared list weighs each box's world reach once and leaves out the boxes far
    // clear of the region about its place; every answer, the index found, the hit and
    // the push (left alone when nothing is found) must be those of the one-box tests run
    // box after box, for tests inside the region (near its edge too) and outside it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Scatter scatter{23};
    int sweepHits = 0;
    int penetrations = 0;
    int probes = 0;
    // One list serves all the rounds, so preparing it must replace whatever the round before left
    // in it.
    BodyTestList list;
    const auto check = [&](const std::vector<CollisionBox>& boxes, const Vec3& feet, const Vec3& motion, double ex,
                           double h, double ez) {
        ++probes;
        // Values that no search would produce, so an answer written without a hit is noticed.
        const SweepHit untouched{true, -3.0f, Vec3{5.0, 6.0, 7.0}};
        const Vec3 unpushed{-5.0, -6.0, -7.0};
        // Walks the list as a caller would: each search starts one past the last index found, and
        // an answer equal to the size means that nothing is left. The expected index comes from a
        // plain loop over the one-box test.
        for (std::size_t from = 0;;) {
            std::size_t expected = from;
            while (expected < boxes.size() && !bodySweepAgainstCollider(boxes[expected], feet, motion, ex, h, ez).hit) {
                ++expected;
            }
            SweepHit hit = untouched;
            const std::size_t found = nextBodySweepHit(boxes, list, from, feet, motion, ex, h, ez, hit);
            ASSERT_EQ(found, expected) << "sweep from " << from;
            if (found == boxes.size()) {
                EXPECT_TRUE(sameBits(hit, untouched));
                break;
            }
            EXPECT_TRUE(sameBits(hit, bodySweepAgainstCollider(boxes[found], feet, motion, ex, h, ez))) << found;
            ++sweepHits;
            from = found + 1;
        }
        for (std::size_t from = 0;;) {
            std::size_t expected = from;
            // Starts with the same value as the push below. Both keep it when nothing is found, so
            // one comparison covers hits and misses.
            Vec3 wanted = unpushed;
            while (expected < boxes.size() && !Collider::bodyPenetration(boxes[expected], feet, ex, h, ez, wanted)) {
                ++expected;
            }
            Vec3 push = unpushed;
            const std::size_t found = nextBodyPenetration(boxes, list, from, feet, ex, h, ez, push);
            ASSERT_EQ(found, expected) << "penetration from " << from;
            EXPECT_TRUE(sameBits(push, wanted)) << found;
            if (found == boxes.size()) {
                break;
            }
            ++penetrations;
            from = found + 1;
        }
    };
    struct Body {
        double ex, h, ez;
    };
    // The first body has equal widths, the other two have unequal ones.
    const Body bodies[] = {{0.28f, 0.9, 0.28f}, {0.35, 0.9, 0.2}, {0.2, 0.6, 0.35}};
    for (const double origin : {0.0, 1.0e4, -3.0e6}) {
        const std::vector<CollisionBox> boxes = walkingList(origin, scatter);
        // Half the height of 0.9 below the origin, which puts the body's middle on the point
        // walkingList builds around.
        const Vec3 feet{origin, origin - 0.9, origin};
        const Vec3 motions[] = {Vec3{},
                                Vec3{0.0, -0.015, 0.0},
                                Vec3{0.0, -0.035, 0.0},
                                Vec3{0.0, -0.23, 0.0},
                                Vec3{0.0, 0.22, 0.0},
                                Vec3{0.05, 0.0, -0.03},
                                Vec3{-0.4, 0.0, 0.0},
                                Vec3{0.0, 0.0, 1e-8},
                                scatter.motion()};
        // Probes about the place: there, and moved most of the slack towards a side.
        const Vec3 shifts[] = {Vec3{}, Vec3{0.7, 0.0, 0.0}, Vec3{0.0, -0.7, 0.0}, Vec3{0.0, 0.0, 0.7},
                               Vec3{-0.45, 0.2, -0.45}};
        for (const Body& body : bodies) {
            for (const double slack : {0.75, 0.05}) {
                prepareBodyTests(boxes, feet, body.ex, body.h, body.ez, slack, list);
                ASSERT_EQ(list.reaches.size(), boxes.size());
                // At least the box far to the side must have been left out; otherwise the shortcut
                // would go untested.
                EXPECT_LT(list.near.size(), boxes.size());
                for (const Vec3& shift : shifts) {
                    for (const Vec3& motion : motions) {
                        // Scales the shift to the slack in use: 0.7 of 0.75 becomes about 0.047 of
                        // 0.05, so the probe stays just inside the region.
                        check(boxes, feet + shift * (slack / 0.75), motion, body.ex, body.h, body.ez);
                    }
                }
            }
        }
        // Another body than the list's, and values that are not finite.
        prepareBodyTests(boxes, feet, 0.28f, 0.9, 0.28f, 0.75, list);
        // The list was prepared for widths of 0.28 and a height of 0.9. A wider, deeper or taller
        // body could touch boxes that were left out, and the answers must still be right. The tall
        // one starts 0.9 lower, so its middle stays in place.
        check(boxes, feet, Vec3{0.0, -0.2, 0.0}, 0.3, 0.9, 0.28f);
        check(boxes, feet, Vec3{0.0, -0.2, 0.0}, 0.28f, 0.9, 1.1);
        check(boxes, feet - Vec3{0.0, 0.9, 0.0}, Vec3{0.0, -0.2, 0.0}, 0.28f, 1.8, 0.28f);
        for (const double bad : {nan, inf}) {
            check(boxes, feet, Vec3{0.0, bad, 0.0}, 0.28f, 0.9, 0.28f);
            check(boxes, feet, Vec3{bad, 0.0, 0.0}, 0.28f, 0.9, 0.28f);
            check(boxes, feet + Vec3{bad, 0.0, 0.0}, Vec3{0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
            check(boxes, feet, Vec3{0.0, -0.2, 0.0}, bad, 0.9, 0.28f);
            check(boxes, feet, Vec3{0.0, -0.2, 0.0}, 0.28f, bad, 0.28f);
            check(boxes, feet, Vec3{0.0, -0.2, 0.0}, 0.28f, 0.9, bad);
        }
        for (const double bad : {nan, inf}) {
            prepareBodyTests(boxes, feet + Vec3{0.0, bad, 0.0}, 0.28f, 0.9, 0.28f, 0.75, list);
            // Without a finite place no box can be shown to be far away, so all of them stay in
            // the near list.
            EXPECT_EQ(list.near.size(), boxes.size());
            check(boxes, feet, Vec3{0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
            prepareBodyTests(boxes, feet, 0.28f, 0.9, 0.28f, bad, list);
            check(boxes, feet, Vec3{0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
        }
    }
    // Far beyond any finite sum: the offsets overflow.
    const std::vector<CollisionBox> far{collisionBox(cube({1.7e308, 0.0, 0.0})), collisionBox(cube({0.5, 0.0, 0.0}))};
    for (const Vec3& place : {Vec3{-1.7e308, -0.9, 0.0}, Vec3{0.0, -0.9, 0.0}}) {
        prepareBodyTests(far, place, 0.28f, 0.9, 0.28f, 0.75, list);
        check(far, {-1.7e308, -0.9, 0.0}, {0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
        check(far, {0.0, -0.9, 0.0}, {0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
    }
    // An empty list finds nothing.
    prepareBodyTests({}, {}, 0.28f, 0.9, 0.28f, 0.75, list);
    EXPECT_TRUE(list.reaches.empty());
    check({}, {}, {0.0, -0.2, 0.0}, 0.28f, 0.9, 0.28f);
    // Makes sure the comparison met plenty of hits and did not just agree on misses.
    EXPECT_GT(sweepHits, 2000);
    EXPECT_GT(penetrations, 1000);
    std::printf("list forms: %d probes, %d sweep hits, %d penetrations\n", probes, sweepHits, penetrations);
}

TEST(WorldReach, ReachesTheFarthestCornerAndFlagsValuesThatAreNotFinite)
{
    // Along each world axis a box reaches as far from its centre as its farthest corner;
    // unequal half extents on turned axes show any term taken from the wrong axis.
    Scatter scatter{41};
    for (int i = 0; i < 200; ++i) {
        OrientedBox box;
        box.centre = scatter.inBox(50.0);
        box.halfExtents = {scatter.uniform(0.01, 3.0), scatter.uniform(0.01, 3.0), scatter.uniform(0.01, 3.0)};
        box.axes = scatter.axes();
        const WorldReach reach = worldReachOf(box);
        ASSERT_TRUE(reach.finite);
        for (int k = 0; k < 3; ++k) {
            double farthest = 0.0;
            // Works the reach out the long way, over all eight corners. Bit j of the number picks
            // the side along box axis j: corner 5, binary 101, takes the plus side of axes 0 and 2
            // and the minus side of axis 1.
            for (int corner = 0; corner < 8; ++corner) {
                double along = 0.0;
                for (int j = 0; j < 3; ++j) {
                    const double side = (corner >> j & 1) != 0 ? 1.0 : -1.0;
                    along += side * (&box.halfExtents.x)[j] * (&box.axes[j].x)[k];
                }
                farthest = std::max(farthest, along);
            }
            EXPECT_NEAR(reach.extent[k], farthest, 1e-12) << i << " axis " << k;
        }
    }
    // One value that is not finite anywhere in the box, however the sums come out,
    // leaves the reach unknown and zero.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double bad : {nan, inf, -inf}) {
        // Counts through the box's 15 numbers: 0 to 2 are the centre, 3 to 5 the half extents and
        // 6 to 14 the axes. For example 11 gives axis (11 - 6) / 3 = 1 and component 5 % 3 = 2,
        // the z of the second axis.
        for (int at = 0; at < 15; ++at) {
            // One half extent is zero on purpose: multiplied by an infinite axis value it gives
            // NaN instead of infinity, so both outcomes occur.
            OrientedBox box = diagonalBox({1.0, 2.0, 3.0}, {0.5, 0.0, 0.25});
            (&box.centre.x)[at < 3 ? at : 0] = at < 3 ? bad : box.centre.x;
            if (at >= 3 && at < 6) {
                (&box.halfExtents.x)[at - 3] = bad;
            } else if (at >= 6) {
                (&box.axes[(at - 6) / 3].x)[(at - 6) % 3] = bad;
            }
            const WorldReach reach = worldReachOf(box);
            EXPECT_FALSE(reach.finite) << at;
            EXPECT_EQ(reach.extent, (std::array<double, 3>{})) << at;
        }
    }
    const WorldReach flat = worldReachOf(diagonalBox({1.0, 2.0, 3.0}, {0.5, 0.0, 0.25}));
    EXPECT_TRUE(flat.finite);
    // Along x the two level axes add 0.5 * 0.7071 and 0.25 * 0.7071. Along y the level axes add
    // nothing and the upright one has no extent, so the reach is exactly zero and still counts as
    // finite.
    EXPECT_NEAR(flat.extent[0], 0.75 * quarterTurn, 1e-15);
    EXPECT_EQ(flat.extent[1], 0.0);
}

TEST(ToColliders, SwapsOwnerAndPartKeepingOrder)
{
    // Owner 7 with part 12 must come out as part 12 with owner 7. The two ids differ, so a
    // conversion that copied them in place would fail.
    const std::vector<CollisionBox> boxes{CollisionBox{cube({1.0, 0.0, 0.0}), 7, 12},
                                          CollisionBox{cube({2.0, 0.0, 0.0}), -1, 0}};
    const std::vector<Collider> colliders = toColliders(boxes);
    ASSERT_EQ(colliders.size(), 2u);
    EXPECT_EQ(colliders[0], (Collider{cube({1.0, 0.0, 0.0}), 12, 7}));
    EXPECT_EQ(colliders[1], (Collider{cube({2.0, 0.0, 0.0}), 0, -1}));
}

}  // namespace
}  // namespace korvale
