/*
 * Builds ready-made worlds for testing parts that swing on hinges and what they carry. The main
 * one puts a door and a lid on one build, then loads the lid with planks, a storage region and a
 * radio that name it, or another plank, as their support. A second holds one part by itself, and a
 * last helper turns the first world's build position into a standing spot beside the door.
 */
#include "tests/support/hinge_worlds.h"

#include "sim/construction/part.h"
#include "sim/construction/radio_beacon.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"
#include "world/storage.h"

namespace korvale {

World hingeWorld()
{
    using namespace hingerig;
    World world;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    Assembly build;
    build.id = car;
    build.position = {openGroundX, ground, openGroundZ};
    world.assemblies.push_back(build);
    world.nextAssemblyId = car + 1;

    // The returned reference points into world.parts, and the next add may reallocate that vector,
    // so each part is finished before another is added.
    auto add = [&world](int32_t id, PartKind kind, const Vec3& position) -> Part& {
        world.parts.push_back(test::partOf(id, kindValue(kind), car, position));
        return world.parts.back();
    };
    add(door, PartKind::RoadsterDoor, {0.8, 0.6, 0.0});
    add(bootLid, PartKind::RoadsterBootLid, {0.0, 0.75, 1.6});
    Part& pivot = add(pivotPlank, PartKind::WeatheredPlank, {0.2, 0.85, 1.5});
    pivot.parentPartId = bootLid;
    pivot.attachPoint = {0.2, 0.8, 1.5};
    Part& loose = add(loosePlank, PartKind::WeatheredPlank, {-0.2, 0.85, 1.5});
    loose.parentPartId = bootLid;
    // Of the planks hung here, only this one writes the flag; the pivot and chain planks keep its
    // default.
    loose.onRotatingFace = false;
    Part& chain = add(chainPlank, PartKind::WeatheredPlank, {0.2, 0.95, 1.5});
    chain.parentPartId = pivotPlank;
    world.nextPartId = chainPlank + 1;

    Storage storage;
    storage.id = lidStorage;
    storage.assemblyId = car;
    storage.parentPartId = bootLid;
    storage.minCorner = {-0.25, 0.8, 1.7};
    storage.maxCorner = {0.25, 1.05, 1.95};
    world.storages.push_back(storage);
    world.nextStorageId = lidStorage + 1;

    RadioBeacon radio;
    radio.id = lidRadio;
    radio.assemblyId = car;
    radio.supportPartId = bootLid;
    radio.position = {0.0, 0.8, 1.3};
    world.beacons.push_back(radio);
    world.nextBeaconId = lidRadio + 1;

    world.jeepPosition = {openGroundX - 6.0, ground, openGroundZ};
    world.jeepComponentMask = maxJeepComponentMask;
    world.playerPosition = {openGroundX + 30.0, ground, openGroundZ};
    return world;
}

World lonePartWorld(PartKind kind)
{
    World world;
    world.jeepPresent = false;
    world.parts.push_back(test::partOf(1, kindValue(kind), 0, Vec3{0.0, 1.0, 0.0}));
    world.nextPartId = 2;
    world.playerPosition = {30.0, 0.0, 30.0};
    return world;
}

Vec3 doorPathSpot(const World& world)
{
    // 0.48 m out from the closed door's outer face, a third of the way back from its
    // hinge: the standing body's 0.28 m spheres clear it closed, and the door opening
    // toward +x meets them at about 26 degrees.
    const Assembly& build = world.assemblies.front();
    // The offset is added without turning it by the build's yaw, so it fits only an unturned
    // build, and the world must hold at least one assembly.
    return build.position + Vec3{1.3, 0.0, -0.1};
}

}  // namespace korvale
