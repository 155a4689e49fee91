/*
 * Builds worlds for tests of a player on foot: ledges, slab edges, a deck, clothing and a ladder.
 * The ground scenes take their heights from the terrain at the open ground point and place blocks
 * relative to it. Steps that can fail report through gtest and still return a world, so these
 * helpers belong inside a running test.
 */
#include "tests/support/onfoot_worlds.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/records.h"
#include "world/points_of_interest.h"

namespace korvale {

using test::itemOf;

namespace {

ItemRecord garment(int32_t kind, float condition)
{
    ItemRecord item = itemOf(kind);
    item.condition = condition;
    return item;
}

}  // namespace

World standingOnOpenGround()
{
    World world;
    world.playerPosition = {openGroundX, world.groundHeight(openGroundX, openGroundZ), openGroundZ};
    return world;
}

int32_t addBlock(World& world, double x, double z, double topY, const Vec3& size)
{
    Part block;
    block.id = world.nextPartId++;
    block.kind = kindValue(PartKind::WeatheredPlank);
    // The position is the block's centre: a top at 2 m with a height of 1.5 m puts it at 1.25 m.
    block.position = {x, topY - size.y / 2.0, z};
    block.size = size;
    world.parts.push_back(block);
    return block.id;
}

World ledgeWorld(double height)
{
    World world = standingOnOpenGround();
    world.playerYaw = facingPlusZ;
    const Vec3 feet = world.playerPosition;
    // The centre is 2.28 m ahead of the feet. Half the block's depth is 1.5 m, so the near face
    // lies 0.78 m from the feet, 0.28 m of which is allowed for the body. Being 1.5 m high, the
    // block reaches down to foot level or below for heights up to 1.5 m.
    addBlock(world, feet.x, feet.z + 0.28 + 0.5 + 1.5, feet.y + height, {3.0, 1.5, 3.0});
    return world;
}

World slabEdgeWorld(double height)
{
    World world;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    // Along z the slab runs from 5.5 m behind the player to 0.5 m in front. Its thickness grows
    // with the height, so its bottom stays 0.5 m below the ground height at the player.
    addBlock(world, openGroundX, openGroundZ + 0.5 - 3.0, ground + height, {6.0, height + 0.5, 6.0});
    // The feet start 1.5 mm above the surface, so they do not begin inside the slab.
    world.playerPosition = {openGroundX, ground + height + 0.0015, openGroundZ};
    world.playerYaw = facingPlusZ;
    return world;
}

World deckWorld()
{
    World world;
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = {openGroundX, ground, openGroundZ};
    world.assemblies.push_back(build);
    Part deck;
    deck.id = world.nextPartId++;
    deck.kind = kindValue(PartKind::WeatheredPlank);
    deck.assemblyId = build.id;
    // Relative to the build: the centre at 0.5 m plus half the thickness of 0.2 m gives the top at
    // 0.6 m used for the player below.
    deck.position = {0.0, 0.5, 0.0};
    deck.size = {6.0, 0.2, 6.0};
    world.parts.push_back(deck);
    world.playerPosition = {openGroundX + 1.0, ground + 0.6 + 0.0015, openGroundZ};
    return world;
}

World wardrobeWorld()
{
    World world;
    // clothing and clothingCondition are matched by index, so both must be set for the same slot.
    world.character.clothing[1] = 32;
    world.character.clothingCondition[1] = 40.0f;
    world.character.clothing[2] = 34;
    world.character.clothingCondition[2] = 45.0f;
    EXPECT_TRUE(world.pack.addItems(garment(31, 80.0f)));
    EXPECT_TRUE(world.pack.addItems(garment(33, 75.0f)));
    world.hotbar[4] = garment(29, 70.0f);

    std::string message;
    // The chest region is 1 m square and 0.5 m high, centred 3 m along -x from the open ground
    // point.
    EXPECT_TRUE(world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, {openGroundX - 3.5, 0.0, openGroundZ - 0.5},
                                 {openGroundX - 2.5, 0.5, openGroundZ + 0.5}));
    Storage& chest = world.storages.back();
    EXPECT_TRUE(chest.contents.addItems(garment(31, 60.0f)));
    EXPECT_TRUE(chest.contents.addItems(garment(33, 50.0f)));
    return world;
}

// The loop's condition does the adding and ends when addItems refuses a full stack. Held slots
// from 4 on are overwritten whatever they held; slots 0 to 3 are left alone.
void fillPackAndItemSlots(World& world)
{
    // Bearings: one cell, eight to a stack.
    while (world.pack.addItems(itemOf(kindValue(ItemKind::Bearing), 8))) {
    }
    for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
        world.hotbar[slot] = itemOf(kindValue(ItemKind::Bearing));
    }
}

LadderWorld fuelStationLadderWorld()
{
    LadderWorld result;
    World& world = result.world;
    for (const PointOfInterest& site : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            // Moves the player beside the ladder first, because the search below reaches only 2 m
            // from the player.
            world.playerPosition = {site.x + 6.75, site.y, site.z - 16.8};
            break;
        }
    }
    const std::vector<Ladder> ladders = world.laddersNear(2.0f, world.playerPosition);
    if (ladders.empty()) {
        // ADD_FAILURE marks the test as failed without stopping it, so the caller still gets a
        // result, with a default Ladder.
        ADD_FAILURE() << "no ladder at the fuel station";
        return result;
    }
    result.ladder = ladders.front();
    world.playerPosition = result.ladder.foot;
    world.playerYaw = facingPlusZ;  // towards the ladder
    return result;
}

}  // namespace korvale
