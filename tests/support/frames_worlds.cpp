/*
 * Builds two worlds in which things are carried by other things: one chains turned bearings on a
 * tilted build, the other loads the jeep and sets like cargo on a build. What carries a part is
 * recorded in its own fields (assemblyId, parentPartId or onJeep), and a loose item names its
 * carrier part. Ids come from the world's counters at creation, so reordering the blocks changes
 * the ids tests look up.
 */
#include "tests/support/frames_worlds.h"
#include "tests/support/records.h"

namespace korvale {

namespace {

using test::itemOf;

// Reserves the id but does not append, so the caller can set the owner and angles first. Parts
// must be pushed in the order they are made for ids to follow list order.
Part partOf(World& world, int32_t kind, const Vec3& position)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = kind;
    part.position = position;
    return part;
}

// Unlike partOf, this appends at once and returns the id that parts then store as their
// assemblyId.
int32_t addBuild(World& world, const Vec3& position, float yaw, float pitch, float roll)
{
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = position;
    build.yaw = yaw;
    build.pitch = pitch;
    build.roll = roll;
    world.assemblies.push_back(build);
    return build.id;
}

}  // namespace

World turnedBearingWorld()
{
    World world;
    world.jeepPosition = {4.0, 1.5, -3.0};
    world.jeepYaw = -0.6f;
    world.jeepPitch = 0.15f;
    world.jeepRoll = -0.2f;
    const int32_t build = addBuild(world, {10.0, 2.0, -5.0}, 0.7f, 0.2f, -0.1f);

    Part base = partOf(world, kindValue(PartKind::WeatheredPlank), {0.0, 0.0, 0.0});
    base.assemblyId = build;
    world.parts.push_back(base);

    Part bearing = partOf(world, kindValue(PartKind::Bearing), {1.0, 0.5, 0.0});
    bearing.assemblyId = build;
    bearing.parentPartId = base.id;
    bearing.yaw = 0.3f;
    bearing.roll = 0.25f;
    // The turn of the rotating face is kept apart from the yaw and roll the bearing is mounted
    // with. All three are nonzero, so leaving one out or mixing their order shows in the result.
    bearing.turnAngle = 0.5f;
    bearing.bearingMode = 0;
    world.parts.push_back(bearing);

    Part wheel = partOf(world, kindValue(PartKind::Wheel), {1.5, 0.5, 0.2});
    wheel.assemblyId = build;
    // Hanging the wheel from the bearing and not from the plank is what makes it follow the 0.5
    // rad turn.
    wheel.parentPartId = bearing.id;
    wheel.yaw = 0.1f;
    world.parts.push_back(wheel);

    Part inner = partOf(world, kindValue(PartKind::Bearing), {1.2, 1.0, 0.0});
    inner.assemblyId = build;
    inner.parentPartId = bearing.id;
    inner.pitch = 0.4f;
    inner.turnAngle = -0.8f;
    inner.bearingMode = 0;
    world.parts.push_back(inner);

    Part hood = partOf(world, kindValue(PartKind::Hood), {1.3, 1.5, 0.3});
    hood.assemblyId = build;
    // The hood sits at the end of the chain: it follows the inner bearing's -0.8 rad turn and,
    // through that bearing's parent, the outer one's 0.5 rad as well.
    hood.parentPartId = inner.id;
    hood.yaw = -0.4f;
    hood.pitch = 0.2f;
    hood.roll = 0.3f;
    world.parts.push_back(hood);

    Part onJeep = partOf(world, kindValue(PartKind::WeatheredPlank), {0.5, 1.2, 0.8});
    onJeep.onJeep = true;
    onJeep.yaw = 0.2f;
    world.parts.push_back(onJeep);
    return world;
}

World jeepCargoWorld()
{
    World world;
    const int32_t build = addBuild(world, {20.0, 0.0, 20.0}, 0.0f, 0.0f, 0.0f);

    // Mounted directly on the jeep.
    Part plank = partOf(world, kindValue(PartKind::WeatheredPlank), {0.0, 1.0, 0.0});
    plank.onJeep = true;
    world.parts.push_back(plank);
    Part shortPlank = partOf(world, kindValue(PartKind::WeatheredPlank), {0.5, 1.0, 0.0});
    shortPlank.onJeep = true;
    // At 1 m long this is half a plank; the one above leaves its size unset and so gets the kind's
    // default.
    shortPlank.size = {0.375, 0.125, 1.0};
    world.parts.push_back(shortPlank);
    Part sheet = partOf(world, kindValue(PartKind::CorrugatedMetalSheet), {0.0, 1.2, 0.5});
    sheet.onJeep = true;
    sheet.size = {0.5, 0.04, 1.0};
    world.parts.push_back(sheet);
    Part axle = partOf(world, kindValue(PartKind::TrailerAxle), {0.0, 0.4, 1.5});
    axle.onJeep = true;
    // Both low bits are set, so both wheels are fitted and belong to the axle's mass.
    axle.flags = 3;
    world.parts.push_back(axle);

    Storage chest;
    chest.id = world.nextStorageId++;
    chest.onJeep = true;
    chest.minCorner = {-0.5, 1.0, 0.5};
    chest.maxCorner = {0.0, 1.5, 1.0};
    chest.contents.entries.push_back(
        InventoryEntry{chest.contents.nextEntryId++, itemOf(kindValue(ItemKind::DryWood), 3), 0, 0, false, false});
    world.storages.push_back(chest);

    LooseItem wrench;
    wrench.id = world.nextLooseItemId++;
    wrench.item = itemOf(kindValue(ItemKind::Wrench), 1);
    // The wrench has no jeep flag of its own; it rides on the jeep because the plank carrying it
    // is mounted there.
    wrench.carrierPartId = plank.id;
    world.looseItems.push_back(wrench);

    // The same kinds on the build: none of it rides on the jeep.
    Part buildPlank = partOf(world, kindValue(PartKind::WeatheredPlank), {0.0, 0.0, 0.0});
    buildPlank.assemblyId = build;
    world.parts.push_back(buildPlank);
    // The copy keeps the corners and the three dry wood, so just the id and the owner differ. The
    // jeep flag must be cleared, or this chest would count as jeep cargo too.
    Storage buildChest = chest;
    buildChest.id = world.nextStorageId++;
    buildChest.onJeep = false;
    buildChest.assemblyId = build;
    world.storages.push_back(buildChest);
    LooseItem buildCargo = wrench;
    buildCargo.id = world.nextLooseItemId++;
    buildCargo.carrierPartId = buildPlank.id;
    world.looseItems.push_back(buildCargo);
    return world;
}

}  // namespace korvale
