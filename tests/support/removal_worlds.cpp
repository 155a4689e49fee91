/*
 * Sets up two worlds without the jeep, each around a single assembly. In the first, parent ids
 * form a tree from the base through a bearing to the things it carries, some turning with it and
 * some not. In the second, the two parts have no parent set and differ in height, so only one
 * touches the ground.
 */
#include "tests/support/removal_worlds.h"

#include "sim/construction/part.h"
#include "sim/construction/radio_beacon.h"
#include "tests/support/records.h"
#include "world/storage.h"

namespace korvale {

using test::partOf;

World bearingRemovalWorld(float turnAngle)
{
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = 1;
    build.position = {10.0, 2.0, -5.0};
    // Three different non-zero angles, so a pose worked out with an axis skipped or swapped comes
    // out wrong.
    build.yaw = 0.7f;
    build.pitch = 0.2f;
    build.roll = -0.1f;
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;

    world.parts.push_back(partOf(bearingrig::base, kindValue(PartKind::WeatheredPlank), 1, {0.0, 0.0, 0.0}));
    Part bearing = partOf(bearingrig::bearing, kindValue(PartKind::Bearing), 1, {1.0, 0.5, 0.0});
    bearing.parentPartId = bearingrig::base;
    bearing.onRotatingFace = false;
    bearing.yaw = 0.3f;
    bearing.roll = 0.25f;
    bearing.turnAngle = turnAngle;
    bearing.bearingMode = 0;
    world.parts.push_back(bearing);
    // The face flag keeps its default here, while the fixed plank clears it; that is what
    // separates the two children of the same bearing.
    Part wheel = partOf(bearingrig::wheel, kindValue(PartKind::Wheel), 1, {1.4, 0.9, 0.2});
    wheel.parentPartId = bearingrig::bearing;
    wheel.yaw = 0.1f;
    wheel.pitch = -0.2f;
    world.parts.push_back(wheel);
    Part fixedPlank = partOf(bearingrig::fixedPlank, kindValue(PartKind::WeatheredPlank), 1, {0.6, 0.6, -0.3});
    fixedPlank.parentPartId = bearingrig::bearing;
    fixedPlank.onRotatingFace = false;
    world.parts.push_back(fixedPlank);
    Part topPlank = partOf(bearingrig::topPlank, kindValue(PartKind::WeatheredPlank), 1, {1.4, 1.5, 0.2});
    // Hangs from the wheel, so the bearing is reached only by following two parents: 5 to 3 to 2.
    topPlank.parentPartId = bearingrig::wheel;
    topPlank.roll = 0.4f;
    world.parts.push_back(topPlank);
    // Parts, storages and beacons count their ids separately, which is why the base, the crate and
    // one radio can all be 1.
    world.nextPartId = 6;

    Storage crate;
    crate.id = bearingrig::crate;
    crate.minCorner = {1.25, 0.75, 0.25};
    crate.maxCorner = {1.75, 1.25, 0.75};
    crate.assemblyId = 1;
    crate.yaw = 0.2f;
    crate.parentPartId = bearingrig::bearing;
    // Marks the region as following the bearing's turn, as its parent id alone does not say which
    // face it hangs from.
    crate.pivotsWithParent = true;
    world.storages.push_back(crate);
    world.nextStorageId = 2;

    RadioBeacon onWheel;
    onWheel.id = bearingrig::wheelRadio;
    onWheel.position = {1.4, 1.3, 0.5};
    onWheel.assemblyId = 1;
    // Radios name what they stand on through supportPartId, unlike parts and storages, which use
    // parentPartId.
    onWheel.supportPartId = bearingrig::wheel;
    onWheel.yaw = -0.4f;
    world.beacons.push_back(onWheel);
    RadioBeacon onBearing;
    onBearing.id = bearingrig::bearingRadio;
    onBearing.position = {1.0, 0.8, -0.2};
    onBearing.assemblyId = 1;
    onBearing.supportPartId = bearingrig::bearing;
    onBearing.pitch = 0.3f;
    world.beacons.push_back(onBearing);
    world.nextBeaconId = 3;
    return world;
}

World axleBuildWorld()
{
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = 1;
    build.position = {3.0, world.groundHeight(3.0, 2.0), 2.0};
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    Part axle = partOf(1, kindValue(PartKind::TrailerAxle), 1, {0.0, 3.0, 0.0});
    axle.flags = 3u;
    axle.axleWheelCondition = {80.0f, 60.0f};
    world.parts.push_back(axle);
    // The centre sits at half the 0.05 m thickness, so the underside is at 0, the height of the
    // build origin and of the ground there.
    Part plank = partOf(2, kindValue(PartKind::WeatheredPlank), 1, {0.0, 0.025, 1.5});
    plank.size = {0.25, 0.05, 2.0};
    world.parts.push_back(plank);
    world.nextPartId = 3;
    return world;
}

}  // namespace korvale
