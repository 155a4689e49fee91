/*
 * Checks the construction geometry by setting up small worlds and boxes in memory and comparing
 * computed points, boxes and records with expected values. The groups lean on one another: sizes
 * and frame conversion come first, then box overlap, then storages, radios and parts placed
 * through those frames, and last ray hits, contact points and the exchange between parts and
 * items. Several tests share one fixture world whose build has id 1, so their numbers depend on
 * its angles and on the order of its parts. Tolerances matter: 1e-6 leaves room for rounding to
 * single precision, 1e-12 does not.
 */
#include "sim/construction/part_geometry.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/item_size.h"
#include "sim/construction/part.h"
#include "tests/support/frames_worlds.h"
#include "world/rotation.h"
#include "world/world.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

using test::expectNear;

constexpr double pi = std::numbers::pi;

// Sets the centre and half extents and leaves the axes at OrientedBox's defaults. The margin cases
// count on those defaults lining up with x, since they separate two cubes along x and expect them
// to touch at a centre distance of 1.0.
OrientedBox unitCubeAt(const Vec3& centre)
{
    OrientedBox box;
    box.centre = centre;
    box.halfExtents = {0.5, 0.5, 0.5};
    return box;
}

TEST(PartSize, UsesTheStoredSizeOnlyWhenAllThreeArePositive)
{
    struct Case { const char* name; int32_t kind; Vec3 size; Vec3 expected; };
    // The fallback replaces the whole size, not just the bad extent: {0.0, 2.0, 0.0} has a usable
    // 2.0 in y, yet the plank's full default is expected. A negative extent counts like a zero
    // one, and an unknown kind still gets a usable size, a cube of 0.125.
    const Case cases[] = {
        {"stored", kindValue(PartKind::WeatheredPlank), {0.5, 0.2, 3.0}, {0.5, 0.2, 3.0}},
        {"one zero extent",
         kindValue(PartKind::WeatheredPlank),
         {0.0, 2.0, 0.0},
         partKindDefaultSize(kindValue(PartKind::WeatheredPlank))},
        {"negative extent",
         kindValue(PartKind::Wheel),
         {1.0, -1.0, 1.0},
         partKindDefaultSize(kindValue(PartKind::Wheel))},
        {"camp cot default", kindValue(PartKind::CampCot), {}, {1.125, 0.5, 2.0}},
        {"unknown kind", 140, {}, {0.125, 0.125, 0.125}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Part part;
        part.kind = c.kind;
        part.size = c.size;
        EXPECT_EQ(partSize(part), c.expected);
    }
}

TEST(BuildFrame, WorldPointsRoundTripToFloatPrecision)
{
    World world = turnedBearingWorld();
    // Near 31250 a float moves in steps of about 0.002, far more than the 1e-6 allowed below. The
    // conversion therefore has to subtract the build's position in double precision and round
    // afterwards, when the numbers are small.
    world.assemblies[0].position = {-31250.5, 12.0, 4400.25};
    const Vec3 points[] = {{0.0, 0.0, 0.0}, {1.5, -0.25, 3.0}, {-7.0, 2.0, 0.125}};
    // 31 radians is nearly five full turns, and pitch and roll follow to 9.3 and -6.2, so the
    // conversions must cope with angles that have not been wrapped.
    for (const float yaw : {0.0f, 0.7f, -2.5f, 31.0f}) {
        world.assemblies[0].yaw = yaw;
        world.assemblies[0].pitch = yaw * 0.3f;
        world.assemblies[0].roll = -yaw * 0.2f;
        for (const Vec3& point : points) {
            for (const bool onJeep : {false, true}) {
                // Id 0 together with onJeep selects the jeep's frame, and id 1 without it selects
                // the build just turned, so one loop covers both carriers.
                const int32_t build = onJeep ? 0 : 1;
                const Vec3 inWorld = world.assemblyPointToWorld(onJeep, build, point);
                expectNear(world.worldPointToAssembly(onJeep, build, inWorld), point, 1e-6);
            }
        }
    }
    // Build-frame results come back in single precision, every component.
    const Vec3 back = world.worldPointToAssembly(false, 1, world.assemblyPointToWorld(false, 1, {0.1, 0.2, 0.3}));
    // Casting to float and back changes a double unless it already fits in single precision: 0.1
    // comes back as about 0.1000000015. Exact equality therefore shows that the component was
    // rounded, which a tolerance could not.
    EXPECT_EQ(back.x, static_cast<double>(static_cast<float>(back.x)));
    EXPECT_EQ(back.y, static_cast<double>(static_cast<float>(back.y)));
    EXPECT_EQ(back.z, static_cast<double>(static_cast<float>(back.z)));
}

// A NaN component gives false, because NaN is unequal to itself, so a broken conversion cannot
// pass as a rounded one.
bool isSinglePrecision(const Vec3& v)
{
    return v.x == static_cast<double>(static_cast<float>(v.x)) && v.y == static_cast<double>(static_cast<float>(v.y))
        && v.z == static_cast<double>(static_cast<float>(v.z));
}

TEST(BuildFrame, RoundedResultsAreExactlySinglePrecision)
{
    // Stored poses are rounded to float on every axis; an optimiser must not drop it.
    World world = turnedBearingWorld();
    // None of these three values fits in a float, so a function that skipped the rounding would be
    // caught. The last check of the test needs the same property the other way round: p has to
    // come back with its full digits.
    const Vec3 p{10.123456789, 2.987654321, -5.555555555};
    struct Case { const char* name; Vec3 value; };
    const Case cases[] = {
        {"world to build", world.worldPointToAssembly(false, 1, p)},
        {"inverse rotation", inverseRotateYawPitchRoll(0.7f, 0.2f, -0.1f, p)},
        {"vector into a build", world.vectorToParentFrame(false, 1, p)},
        {"vector into the jeep", world.vectorToParentFrame(true, 0, p)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(isSinglePrecision(c.value));
    }
    // The world frame hands vectors back untouched.
    EXPECT_EQ(world.vectorToParentFrame(false, 0, p), p);
}

TEST(BuildFrame, FrameChoiceFallsBackWhenTheBuildIsGone)
{
    const World world = turnedBearingWorld();
    const Vec3 point{1.0, 2.0, 3.0};
    const Assembly& build = world.assemblies[0];
    struct Case { const char* name; bool onJeep; int32_t build; Vec3 expected; };
    // The build is looked up first, so id 1 wins even with onJeep set. When the id finds nothing,
    // onJeep decides between the jeep and the plain world: id 99 leads to the jeep's frame in one
    // row and leaves the point as it is in another.
    const Case cases[] = {
        {"build", true, 1, build.position + rotateYawPitchRoll(build.yaw, build.pitch, build.roll, point)},
        {"vanished build on the jeep", true, 99, world.jeepPointToWorld(point)},
        {"jeep", true, 0, world.jeepPointToWorld(point)},
        {"vanished build in the world", false, 99, point},
        {"world", false, 0, point},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(world.assemblyPointToWorld(c.onJeep, c.build, point), c.expected, 1e-12);
        // partWorldPosition has to choose the frame by the same rule. No parent is set on this
        // part, so no bearing adds a turn and both calls can share one expected point.
        Part part;
        part.position = point;
        part.onJeep = c.onJeep;
        part.assemblyId = c.build;
        expectNear(world.partWorldPosition(part), c.expected, 1e-12);
    }
}

TEST(FindAssembly, FindsTheFirstRecordOfAnId)
{
    World world = turnedBearingWorld();
    // Copied by value before push_back, which may move the vector's elements. The addresses below
    // are taken after the vector has grown for the same reason; an earlier pointer could dangle.
    Assembly twin = world.assemblies[0];
    twin.position = {0.0, 99.0, 0.0};
    world.assemblies.push_back(twin);
    ASSERT_NE(world.findAssembly(1), nullptr);
    EXPECT_EQ(world.findAssembly(1), &world.assemblies[0]);
    EXPECT_EQ(world.assemblyById(1), &world.assemblies[0]);
    // Ids without a record, 0 and -1 among them, give null, so callers must test the pointer
    // before using it.
    EXPECT_EQ(world.findAssembly(0), nullptr);
    EXPECT_EQ(world.findAssembly(-1), nullptr);
    EXPECT_EQ(world.assemblyById(2), nullptr);
}

TEST(OrientedBoxOverlap, MarginWidensOrNarrowsContact)
{
    struct Case { const char* name; double gap; float margin; bool overlaps; };
    // The half extents add up to 1.0, so the cubes overlap while 1.0 + gap is at most 1.0 +
    // margin; the shared face with margin 0 shows that the limit is inclusive. The margin counts
    // once per pair: a gap of 0.15 with margin 0.1 is apart, though 2 * 0.1 would bridge it. With
    // a gap of -0.002 the centres are 0.998 apart, inside the 0.999 that margin -0.001 leaves.
    const Case cases[] = {
        {"0.15 m apart, margin 0.2", 0.15, 0.2f, true},
        {"0.15 m apart, margin 0.1", 0.15, 0.1f, false},
        {"sharing a face, margin 0", 0.0, 0.0f, true},
        {"sharing a face, storage margin", 0.0, -0.001f, false},
        {"2 mm into each other, storage margin", -0.002, -0.001f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parallel boxes: every cross-product axis is degenerate and must be skipped.
        const OrientedBox a = unitCubeAt({0.0, 0.0, 0.0});
        const OrientedBox b = unitCubeAt({1.0 + c.gap, 0.0, 0.0});
        EXPECT_EQ(a.overlaps(b, c.margin), c.overlaps);
        EXPECT_EQ(b.overlaps(a, c.margin), c.overlaps);
    }
}

TEST(OrientedBoxOverlap, TurnedBoxesSeparateOnAnEdgeAxis)
{
    // Two unit cubes turned 45 degrees about different axes, edge to edge: the
    // separating axis is a cross product of their edges, not a face normal.
    OrientedBox a = unitCubeAt({0.0, 0.0, 0.0});
    const double s = std::sqrt(0.5);
    // The rows are the box's own axes in world coordinates, a turned about z and b about x. They
    // must stay perpendicular and of unit length, or the half extents would no longer measure true
    // distances along them.
    a.axes = {Vec3{s, s, 0.0}, Vec3{-s, s, 0.0}, Vec3{0.0, 0.0, 1.0}};
    OrientedBox b = unitCubeAt({0.0, 0.0, 0.0});
    b.axes = {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, s, s}, Vec3{0.0, -s, s}};
    // a's edge along z reaches y = s; b's edge along x reaches y = -s from its centre.
    b.centre = {0.0, 2.0 * s + 0.05, 0.0};
    // The centres are 1.464 apart along y, more than the 1.414 the two edges reach together. On
    // a's face normal (s, s, 0) the same offset projects to 1.035, less than the boxes' combined
    // reach of 0.5 + 0.854, so a check of face normals alone would report contact.
    EXPECT_FALSE(a.overlaps(b, 0.0f));
    b.centre = {0.0, 2.0 * s - 0.05, 0.0};
    EXPECT_TRUE(a.overlaps(b, 0.0f));
}

// The corners are stored as given, without sorting, so a has to hold the lower value in each
// component. Carrier and angles stay at their defaults until the caller sets them.
Storage storageBetween(int32_t id, const Vec3& a, const Vec3& b)
{
    Storage storage;
    storage.id = id;
    storage.minCorner = a;
    storage.maxCorner = b;
    return storage;
}

TEST(StorageFrame, PointsRoundTripAndTheRegionTurnsAboutItsCentre)
{
    World world = turnedBearingWorld();
    Storage storage = storageBetween(1, {0.5, 0.0, -1.0}, {1.5, 0.5, 0.0});
    storage.assemblyId = 1;
    storage.yaw = 0.9f;
    storage.pitch = -0.3f;
    storage.roll = 0.2f;
    // Midpoint of the two corners, in x for instance (0.5 + 1.5) / 2 = 1.0. The region's own
    // rotation pivots here, so this point must land where the build's frame alone puts it.
    const Vec3 centre{1.0, 0.25, -0.5};
    expectNear(world.storagePointToWorld(storage, centre), world.assemblyPointToWorld(false, 1, centre), 1e-12);
    for (const Vec3& p : {Vec3{0.5, 0.0, -1.0}, Vec3{1.5, 0.5, 0.0}, Vec3{1.2, 0.1, -0.7}}) {
        expectNear(world.worldPointToStorage(storage, world.storagePointToWorld(storage, p)), p, 1e-6);
    }
    // A corner sits half a diagonal from the centre, turned by the region's rotation.
    const Vec3 corner = world.storagePointToWorld(storage, {1.5, 0.5, 0.0});
    // {0.5, 0.25, 0.5} is the corner minus the centre. The inner call applies the region's angles
    // and the outer one the build's, and swapping them would give another point. The literals 0.7,
    // 0.2 and -0.1 repeat the fixture's build angles and must change with them.
    const Vec3 expected = world.assemblyPointToWorld(false, 1, centre)
        + rotateYawPitchRoll(0.7f, 0.2f, -0.1f, rotateYawPitchRoll(0.9f, -0.3f, 0.2f, {0.5, 0.25, 0.5}));
    expectNear(corner, expected, 1e-12);

    const OrientedBox box = world.storageBox(storage);
    expectNear(box.centre, world.assemblyPointToWorld(false, 1, centre), 1e-12);
    // Half extents are measured along the box's own axes, so turning the region leaves them at
    // half of 1.0, 0.5 and 1.0.
    EXPECT_EQ(box.halfExtents, (Vec3{0.5, 0.25, 0.5}));
}

TEST(StorageFrame, OverlapUsesEachRegionsOwnCarrier)
{
    World world;
    Assembly build;
    build.id = 1;
    build.position = {10.0, 0.0, 0.0};
    build.yaw = static_cast<float>(pi / 2.0);
    world.assemblies.push_back(build);

    const Storage ground = storageBetween(1, {10.0, 0.0, -2.0}, {10.5, 0.5, 0.0});
    // After the quarter turn build-local x runs along world -z and local z along world
    // +x: local x 0..2, z 0..0.5 is world z 0..-2, x 10..10.5, the ground region's place.
    Storage onBuild = storageBetween(2, {0.0, 0.0, 0.0}, {2.0, 0.5, 0.5});
    onBuild.assemblyId = 1;
    // Comparing raw corners would fail here: the region on the build has local x from 0 to 2,
    // nowhere near the ground region at 10 to 10.5. Both have to be brought into one frame first,
    // whichever is passed first.
    EXPECT_TRUE(world.storagesOverlap(ground, onBuild));
    EXPECT_TRUE(world.storagesOverlap(onBuild, ground));
    // Shifted to world x 9.5..10: it shares only a face with the ground region.
    onBuild.minCorner.z = -0.5;
    onBuild.maxCorner.z = 0.0;
    // Meeting face to face must not count as overlap. The quarter turn is held as a float, whose
    // cosine is about -4e-8 instead of zero, so the answer must also survive tiny errors in where
    // that face lies.
    EXPECT_FALSE(world.storagesOverlap(ground, onBuild));
}

TEST(PartBox, AxesFollowBearingsAndTheBuild)
{
    const World world = turnedBearingWorld();
    // Picked by its place in the fixture's list, so reordering those parts changes the subject. It
    // has to be a part carried by bearings, or the comparison with the unturned axis below would
    // fail.
    const Part& hood = world.parts[4];
    const OrientedBox box = world.partBox(hood);
    expectNear(box.centre, world.partWorldPosition(hood), 1e-12);
    EXPECT_EQ(box.halfExtents, partSize(hood) * 0.5);
    const Vec3 units[3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    for (int i = 0; i < 3; ++i) {
        expectNear(box.axes[i], world.partVectorToWorld(hood, units[i]), 1e-12);
        EXPECT_NEAR(length(box.axes[i]), 1.0, 1e-6);  // single-precision sines
    }
    EXPECT_NEAR(dot(box.axes[0], box.axes[1]), 0.0, 1e-6);
    // The bearings turn the hood: without them its axes would be the build's turn of
    // its own angles only.
    const Vec3 unturned = rotateYawPitchRoll(0.7f, 0.2f, -0.1f, rotateYawPitchRoll(-0.4f, 0.2f, 0.3f, units[0]));
    EXPECT_GT(length(box.axes[0] - unturned), 0.1);
    // partsTouch does not exclude a part from itself, so code that looks for neighbours has to
    // skip the part's own id.
    EXPECT_TRUE(world.partsTouch(hood, hood, 0.0f));
}

TEST(Proxies, RadiosAndStoragesArePlacedLikeParts)
{
    const World world = turnedBearingWorld();
    RadioBeacon radio;
    radio.position = {1.5, 0.8, 0.2};
    radio.assemblyId = 1;
    radio.supportPartId = 2;  // the turned bearing
    radio.yaw = 0.4f;
    const Part proxy = radioBeaconAsPart(radio);
    EXPECT_EQ(proxy.id, 0);
    // The support has to arrive as the parent, since that is what lets the turned bearing carry
    // the radio along.
    EXPECT_EQ(proxy.parentPartId, 2);
    EXPECT_EQ(partSize(proxy), (Vec3{0.55, 0.36, 0.27}));
    // The radio's yaw of 0.4 is left out here, yet both positions must agree: a part's own angles
    // turn it about its position and do not move it.
    Part asPart;
    asPart.position = radio.position;
    asPart.assemblyId = 1;
    asPart.parentPartId = 2;
    expectNear(world.radioBeaconPosition(radio), world.partWorldPosition(asPart), 1e-12);

    Storage storage = storageBetween(9, {0.0, 0.0, 0.0}, {1.0, 0.5, 0.25});
    storage.pivotsWithParent = false;
    storage.parentPartId = 3;
    const Part storagePart = storageAsPart(storage);
    // The negated id keeps the proxy apart from positive part ids, so storage 9 cannot be taken
    // for part 9.
    EXPECT_EQ(storagePart.id, -9);
    EXPECT_EQ(storagePart.position, (Vec3{0.5, 0.25, 0.125}));
    EXPECT_EQ(storagePart.size, (Vec3{1.0, 0.5, 0.25}));
    EXPECT_FALSE(storagePart.onRotatingFace);
    EXPECT_EQ(storagePart.parentPartId, 3);
}

TEST(RayIntersectBox, ReportsTheFaceItEntersOrLeaves)
{
    const Vec3 half{1.0, 0.5, 2.0};
    struct Case {
        const char* name;
        float maxDistance;
        Vec3 origin, direction;
        bool hit;
        float distance;
        Vec3 point, normal;
    };
    // Distances are in world units even when the direction is not of unit length: from x = 5 with
    // direction -2 the face at x = 1 is 4.0 away, not 2.0. That is also why a reach of 3.0 falls
    // short from the same place. A ray starting inside reports the face it leaves by, with the
    // normal pointing outwards. A zero direction, a negative reach or a NaN origin counts as a
    // miss.
    const Case cases[] = {
        {"from +x", 10.0f, {5.0, 0.2, 0.3}, {-2.0, 0.0, 0.0}, true, 4.0f, {1.0, 0.2, 0.3}, {1.0, 0.0, 0.0}},
        {"from below", 10.0f, {0.0, -3.0, 0.0}, {0.0, 1.0, 0.0}, true, 2.5f, {0.0, -0.5, 0.0}, {0.0, -1.0, 0.0}},
        {"inside leaves through the far face", 10.0f, {0.0, 0.0, 1.0}, {0.0, 0.0, 1.0}, true, 1.0f,
         {0.0, 0.0, 2.0}, {0.0, 0.0, 1.0}},
        {"too short", 3.0f, {5.0, 0.2, 0.3}, {-1.0, 0.0, 0.0}, false, 0.0f, {}, {}},
        {"parallel and outside", 10.0f, {5.0, 0.6, 0.0}, {-1.0, 0.0, 0.0}, false, 0.0f, {}, {}},
        {"pointing away", 10.0f, {5.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, false, 0.0f, {}, {}},
        {"no direction", 10.0f, {5.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, false, 0.0f, {}, {}},
        {"negative reach", -1.0f, {0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, false, 0.0f, {}, {}},
        {"origin not finite", 10.0f, {std::nan(""), 0.0, 0.0}, {1.0, 0.0, 0.0}, false, 0.0f, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoxHit hit = rayIntersectBox(c.maxDistance, c.origin, c.direction, half);
        EXPECT_EQ(hit.hit, c.hit);
        // After a miss the remaining fields are not compared; the zeros in those rows are only
        // fillers.
        if (c.hit) {
            EXPECT_FLOAT_EQ(hit.distance, c.distance);
            expectNear(hit.point, c.point, 1e-6);
            EXPECT_EQ(hit.normal, c.normal);
        }
    }
    // The ray runs straight through the middle, so with 0.5 in place of -0.5 it would hit at x =
    // 1. A negative half extent has to give a miss instead.
    EXPECT_FALSE(rayIntersectBox(10.0f, {5.0, 0.0, 0.0}, {-1.0, 0.0, 0.0}, {1.0, -0.5, 1.0}).hit);
}

TEST(BoxContactPoint, LiesWhereTouchingBoxesMeet)
{
    const OrientedBox a = unitCubeAt({0.0, 0.0, 0.0});
    OrientedBox b = unitCubeAt({1.0, 0.3, 0.0});
    b.halfExtents = {0.5, 0.2, 0.2};
    // a ends at x = 0.5 where b begins, and b covers y from 0.1 to 0.5 of a's face. The expected
    // point is the middle of that shared patch; the middle of a's whole face would give y = 0.
    expectNear(boxContactPoint(a, b), {0.5, 0.3, 0.0}, 1e-6);
}

TEST(ItemFromPart, CarriesMeasurementsAndState)
{
    Part plank;
    plank.kind = kindValue(PartKind::WeatheredPlank);
    plank.size = {0.375, 0.125, 2.0};
    plank.condition = 100.0f;
    Finish worn;
    worn.weatherSeed = 5;
    worn.wearA = 0.25f;
    plank.finish = worn;
    const ItemRecord item = itemFromPart(plank);
    // Parts and items number their kinds separately: the ItemSize cases below use 6 for the wheel
    // item and 12 for the wheel part. The kind has to be translated, not copied.
    EXPECT_EQ(item.kind, kindValue(ItemKind::WeatheredPlank));
    EXPECT_EQ(item.count, 1);
    // The axes change places: the part's z goes to sizeX, x to sizeY and y to sizeZ. itemSize
    // reverses this order, so the two must change together.
    EXPECT_EQ(item.sizeX, 2.0f);    // length
    EXPECT_EQ(item.sizeY, 0.375f);  // width
    EXPECT_EQ(item.sizeZ, 0.125f);  // thickness
    EXPECT_EQ(item.finish, worn);

    Part tomato;
    tomato.kind = kindValue(PartKind::Tomato);
    tomato.size = {0.2, 0.2, 0.2};
    const ItemRecord food = itemFromPart(tomato);
    EXPECT_EQ(food.kind, kindValue(ItemKind::Tomato));
    // The 0.2 extents set above are dropped, so a tomato item carries no measurements.
    EXPECT_EQ(food.sizeX, 0.0f);
    EXPECT_EQ(food.sizeY, 0.0f);
    EXPECT_EQ(food.sizeZ, 0.0f);

    Part battery;
    battery.kind = kindValue(PartKind::Battery45Ah);
    battery.condition = 64.0f;
    battery.batteryCharge = 37.5f;
    const ItemRecord cell = itemFromPart(battery);
    EXPECT_EQ(cell.kind, kindValue(ItemKind::Battery45Ah));
    // Condition and charge hold different numbers, so a mix-up of the two fields would show.
    EXPECT_EQ(cell.condition, 64.0f);
    EXPECT_EQ(cell.charge, 37.5f);
}

TEST(ItemSize, IsTheSizeOfThePartTheItemBecomes)
{
    ItemRecord shortPlank;
    shortPlank.kind = kindValue(ItemKind::WeatheredPlank);
    shortPlank.count = 1;
    shortPlank.sizeX = 1.5f;
    shortPlank.sizeY = 0.375f;
    shortPlank.sizeZ = 0.125f;
    struct Case { const char* name; ItemRecord item; Vec3 expected; };
    // Leaves the measurements at their defaults, so itemSize has to work the size out from the
    // kind.
    const auto kindOnly = [](int32_t kind) {
        ItemRecord item;
        item.kind = kind;
        item.count = 1;
        return item;
    };
    // The measured plank holds {1.5, 0.375, 0.125} and has to come back as {0.375, 0.125, 1.5},
    // the part's order. Items without a part form still need a size. Expected values such as 0.3f
    // keep their suffix because the comparison is exact, and 0.3f widened to double is not 0.3.
    const Case cases[] = {
        {"measured plank", shortPlank, {0.375, 0.125, 1.5}},
        {"plank with default measurements", kindOnly(1), {0.375, 0.125, 2.0}},
        {"wheel", kindOnly(6), partKindDefaultSize(12)},
        {"clothing", kindOnly(29), {0.3f, 0.08f, 0.4f}},
        {"no part form", kindOnly(14), {0.16f, 0.1f, 0.45f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemSize(c.item), c.expected);
    }
}

}  // namespace
}  // namespace korvale
