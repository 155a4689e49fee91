/*
 * Checks how attachStorage ties a storage region to a part, frees it again or refuses the request.
 * Each test starts from a prepared world, takes an existing region or adds one, and records its
 * box, or the whole world, before the call. Afterwards it compares the region's record and the box
 * that storageBox derives from it. Hanging and freeing must leave the region where it is in the
 * world, while a refusal must leave the entire world equal to the copy.
 */
#include "sim/construction/storage_attachment.h"

#include <string>

#include <gtest/gtest.h>

#include "sim/collision/oriented_box.h"
#include "sim/construction/part_geometry.h"
#include "tests/support/building_worlds.h"
#include "tests/support/removal_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/inventory_grid.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

void expectSameBox(const OrientedBox& a, const OrientedBox& b)
{
    // Centre and axes get a loose tolerance because the pose is re-expressed in another frame
    // using float angles. Half extents must agree to 1e-9, since attaching may move the frame but
    // never resize the box.
    expectNear(a.centre, b.centre, 1e-5);
    for (std::size_t i = 0; i < 3; ++i) {
        expectNear(a.axes[i], b.axes[i], 1e-5);
    }
    expectNear(a.halfExtents, b.halfExtents, 1e-9);
}

// A 0.5 m region lying in the world frame, centred on the world point.
int32_t addWorldRegion(World& world, const Vec3& centre, float yaw)
{
    Storage region;
    region.id = world.nextStorageId++;
    region.minCorner = centre - Vec3{0.25, 0.25, 0.25};
    region.maxCorner = centre + Vec3{0.25, 0.25, 0.25};
    region.yaw = yaw;
    // The grid shape is derived from the cell count between the two corners, so both corners have
    // to be set first.
    region.contents = gridShapeForCells(storageRegionCells(region.minCorner, region.maxCorner));
    world.storages.push_back(region);
    return region.id;
}

// The reference points into world.storages and stays valid only until that vector grows or is
// rebuilt.
const Storage& regionOf(const World& world, int32_t id)
{
    for (const Storage& storage : world.storages) {
        if (storage.id == id) {
            return storage;
        }
    }
    // Static, so the reference returned after a failed lookup outlives the call. ADD_FAILURE is
    // used because the fatal ASSERT macros cannot appear in a function that returns a value.
    static const Storage none;
    ADD_FAILURE() << "no region " << id;
    return none;
}

TEST(AttachStorage, HungRegionKeepsItsPlaceAndFollowsItsPart)
{
    World world = bearingRemovalWorld(0.3f);
    const Vec3 near = world.partWorldPosition(*world.findPart(bearingrig::wheel)) + Vec3{0.2, 0.6, 0.1};
    const int32_t id = addWorldRegion(world, near, 0.4f);
    const OrientedBox before = world.storageBox(regionOf(world, id));
    // Starts non-empty so that the check after the call proves success clears the message.
    std::string message = "stale";
    ASSERT_TRUE(world.attachStorage(id, bearingrig::wheel, true, message)) << message;
    EXPECT_EQ(message, "");
    const Storage& hung = regionOf(world, id);
    EXPECT_EQ(hung.assemblyId, 1);
    EXPECT_EQ(hung.parentPartId, bearingrig::wheel);
    EXPECT_TRUE(hung.pivotsWithParent);
    expectSameBox(world.storageBox(hung), before);

    // Turning the bearing and moving the build carry the region like its wheel.
    const auto inWheelFrame = [](const World& w, const Vec3& point) {
        // Projects the world offset from the wheel onto the wheel's own three axes. The resulting
        // coordinates stay constant for anything rigidly fixed to the wheel, however the wheel is
        // moved or turned.
        const Part& wheel = *w.findPart(bearingrig::wheel);
        const Vec3 d = point - w.partWorldPosition(wheel);
        return Vec3{dot(d, w.partVectorToWorld(wheel, {1.0, 0.0, 0.0})), dot(d, w.partVectorToWorld(wheel, {0.0, 1.0, 0.0})),
                    dot(d, w.partVectorToWorld(wheel, {0.0, 0.0, 1.0}))};
    };
    const Vec3 relative = inWheelFrame(world, world.storageBox(hung).centre);
    // Bearing angle, build position and build yaw all change before the next look at the box, so
    // it must follow the whole chain of transforms, not just one link.
    world.findPart(bearingrig::bearing)->turnAngle = -1.1f;
    world.assemblies.front().position = world.assemblies.front().position + Vec3{3.0, 0.5, -2.0};
    world.assemblies.front().yaw = -0.4f;
    const OrientedBox moved = world.storageBox(regionOf(world, id));
    expectNear(inWheelFrame(world, moved.centre), relative, 1e-5);
    // Confirms that the region really travelled through the world, in addition to keeping its
    // place beside the wheel.
    EXPECT_GT(length(moved.centre - before.centre), 1.0);
}

TEST(AttachStorage, DetachingFromATurnedBearingKeepsTheCurrentPose)
{
    World world = bearingRemovalWorld(0.3f);
    const OrientedBox before = world.storageBox(regionOf(world, bearingrig::crate));
    std::string message;
    // Part id 0 asks for detachment. The region loses its parent part but stays in assembly 1,
    // still at the pose it had while hung.
    ASSERT_TRUE(world.attachStorage(bearingrig::crate, 0, true, message)) << message;
    const Storage& free = regionOf(world, bearingrig::crate);
    EXPECT_EQ(free.parentPartId, 0);
    EXPECT_EQ(free.assemblyId, 1);
    expectSameBox(world.storageBox(free), before);
    // It no longer turns with the bearing.
    world.findPart(bearingrig::bearing)->turnAngle = 1.2f;
    expectSameBox(world.storageBox(regionOf(world, bearingrig::crate)), before);
}

TEST(AttachStorage, RefusalsLeaveTheWorldUnchanged)
{
    struct Case {
        const char* name;
        int32_t storageId;
        int32_t partId;
        Vec3 centreInJeep;  // of a new world-frame region to attach when storageId is 0
        const char* sentence;
    };
    // The reach case centres a 0.5 m region at z 20.3, spanning 20.05 to 20.55. The test below
    // accepts the same x and y at 19.5, spanning 19.25 to 19.75, so together they bracket the
    // limit.
    const Case cases[] = {
        {"missing region", 99, rollbarrig::bumper, {}, "Storage or its attachment target no longer exists."},
        {"missing part", rollbarrig::crate, 99, {}, "Storage or its attachment target no longer exists."},
        {"negative part", rollbarrig::crate, -3, {}, "Storage or its attachment target no longer exists."},
        {"beyond the jeep's reach", 0, rollbarrig::bumper, {0.0, 1.0, 20.3}, "Vehicle container is outside mounting bounds."},
        {"into another region", 0, rollbarrig::bumper, {1.3, 1.2, 0.5}, "Container storage regions overlap."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = jeepRollBarWorld();
        int32_t storageId = c.storageId;
        if (storageId == 0) {
            storageId = addWorldRegion(world, world.jeepPointToWorld(c.centreInJeep), world.jeepYaw);
        }
        // Copied after the extra region is added, so the final comparison covers only what
        // attachStorage itself changed.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.attachStorage(storageId, c.partId, false, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_EQ(world, before);
    }
}

TEST(AttachStorage, JeepRegionsWithinReachAndClearOfOthersAreHung)
{
    World world = jeepRollBarWorld();
    const int32_t id = addWorldRegion(world, world.jeepPointToWorld({0.0, 1.0, 19.5}), world.jeepYaw);
    std::string message;
    ASSERT_TRUE(world.attachStorage(id, rollbarrig::bumper, false, message)) << message;
    const Storage& hung = regionOf(world, id);
    EXPECT_TRUE(hung.onJeep);
    EXPECT_EQ(hung.assemblyId, 0);
    EXPECT_FALSE(hung.pivotsWithParent);
    // The corners are now in the jeep's frame: their midpoint must be the jeep point that was
    // converted to world coordinates when the region was added.
    expectNear((hung.minCorner + hung.maxCorner) * 0.5, Vec3{0.0, 1.0, 19.5}, 1e-5);
    std::string validation;
    EXPECT_TRUE(validateWorldContainers(world, validation)) << validation;
}

}  // namespace
}  // namespace korvale
