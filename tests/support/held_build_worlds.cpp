/*
 * Prepares two worlds around builds that a player can hold: a car loaded with a crate, a radio and
 * a loose item, and a raft of planks beside the camp with another plank falling nearby. Both start
 * from a world made by another helper and place their additions relative to the car or the player.
 */
#include "tests/support/held_build_worlds.h"

#include <string>
#include <vector>

#include "sim/vehicles/part_list_revision.h"
#include "tests/support/build_car_worlds.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/records.h"

namespace korvale {

namespace {

constexpr int32_t dryWood = 14;
constexpr int32_t cannedFood = 52;

}  // namespace

World loadedCarWorld()
{
    using namespace buildcar;
    World world = buildCarWorld();
    world.playerPosition = {4.0, 0.0, 0.0};
    world.playerYaw = 1.5707964f;  // facing -x, towards the car

    std::string message;
    // A crate on the frame's top face (frame top at 0.95 m in the car's frame).
    world.addStorage(false, message, car, 0.0f, 0.0f, 0.0f, {-0.5, 0.95, 0.2}, {0.0, 1.45, 0.7});
    // Relies on addStorage having just appended the crate, which makes it the last storage in the
    // list.
    world.storages.back().contents.addItems(test::itemOf(dryWood, 3));

    Part radio;
    radio.assemblyId = car;
    radio.position = {0.4, 0.95, 0.5};
    world.placeRadio(frame, message, 100.0f, radio);

    LooseItem bystander;
    bystander.id = heldrig::bystander;
    bystander.item = test::itemOf(cannedFood, 1);
    bystander.position = {0.0, 0.05, 4.0};
    bystander.resting = true;
    // Copying the bystander keeps its item and resting state, so the two differ in id and
    // position, and then in being attached.
    LooseItem rider = bystander;
    rider.id = heldrig::rider;
    rider.position = {0.3, 0.99, -0.6};
    world.looseItems.push_back(bystander);
    world.looseItems.push_back(rider);
    // Attaches the element stored in the list; attaching the local rider would leave the stored
    // copy loose.
    world.attachLooseItemToPart(world.looseItems.back(), frame);
    world.nextLooseItemId = 3;
    return world;
}

World campRaftWorld()
{
    World world = newCampWorld();
    const Vec3 at = world.playerPosition + Vec3{6.0, 0.0, 0.0};
    Assembly raft;
    raft.id = world.nextAssemblyId++;
    raft.position = {at.x, world.groundHeight(at.x, at.z), at.z};
    world.assemblies.push_back(raft);
    std::vector<Part> planks;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 5; ++column) {
            Part plank;
            plank.id = world.nextPartId++;
            plank.kind = kindValue(PartKind::WeatheredPlank);
            plank.assemblyId = raft.id;
            plank.size = {0.375, 0.125, 2.0};
            // Neighbours touch without overlapping: 5 columns of 0.375 m make 1.875 m and 8 rows
            // of 0.125 m make 1 m. The 0.0625 m offset, half a thickness, rests the bottom row on
            // the build's origin at ground level.
            plank.position = {column * 0.375, 0.0625 + row * 0.125, 0.0};
            planks.push_back(plank);
        }
    }
    // The 40 planks go ahead of the parts already in the world although their ids were issued
    // later, so list order does not follow id order here.
    world.parts.insert(world.parts.begin(), planks.begin(), planks.end());
    // A plank let go 1.5 m up on the player's other side, falling while the raft is held.
    const Vec3 drop = world.playerPosition + Vec3{-4.0, 0.0, 1.0};
    Assembly falling;
    falling.id = world.nextAssemblyId++;
    falling.position = {drop.x, world.groundHeight(drop.x, drop.z) + 1.5, drop.z};
    falling.falling = true;
    world.assemblies.push_back(falling);
    Part loose;
    loose.id = world.nextPartId++;
    loose.kind = kindValue(PartKind::WeatheredPlank);
    loose.assemblyId = falling.id;
    loose.size = {0.375, 0.125, 2.0};
    loose.position = {0.0, 0.0625, 0.0};
    world.parts.push_back(loose);
    // Called once, after both the insertion at the front and the append at the end.
    notePartListChanged(world);
    world.playerPitch = -0.4f;
    return world;
}

}  // namespace korvale
