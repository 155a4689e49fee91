#include <cstdint>

#include <gtest/gtest.h>

#include "sim/collision/posture_tables.h"
#include "sim/construction/item_size.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/records.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr uint64_t generatedId = (itemTag << identityTagShift) | (12345ULL << 12) | 7ULL;
constexpr uint64_t generatedIdIndex0 = (itemTag << identityTagShift) | (12345ULL << 12);
constexpr uint64_t droppedId = (droppedItemTag << identityTagShift) | 3ULL;

WorldItem itemAt(uint64_t id, int32_t kind, const Vec3& position)
{
    WorldItem item;
    item.id = id;
    item.kind = kind;
    item.count = 1;
    item.x = position.x;
    item.y = position.y;
    item.z = position.z;
    return item;
}

// The player on open ground faces -z; a hammer dropped 2 m ahead floats at eye height.
struct Scene {
    World world = standingOnOpenGround();
    Vec3 eye = world.playerPosition + Vec3{0.0, static_cast<double>(eyeHeightForPosture(0)), 0.0};
    WorldItem hammer = itemAt(droppedId, 5, eye + Vec3{0.0, 0.0, -2.0});
};

TEST(IsItemReachable, ClearAndBlockedLines)
{
    Scene scene;
    World& world = scene.world;
    EXPECT_TRUE(world.isItemReachable(scene.hammer, 4.0f));
    EXPECT_FALSE(world.isItemReachable(scene.hammer, 1.5f));  // out of reach

    // A wall across the line hides every point of the item.
    World walled = world;
    addBlock(walled, scene.eye.x, scene.eye.z - 1.0, scene.eye.y + 2.0, {3.0, 6.0, 0.1});
    EXPECT_FALSE(walled.isItemReachable(scene.hammer, 4.0f));

    // A wall ending 1 cm past the item's middle hides its nearest point but not the
    // corners on its +x side.
    addBlock(world, scene.eye.x - 0.745, scene.eye.z - 1.0, scene.eye.y + 2.0, {1.51, 6.0, 0.1});
    const double nearFace = scene.hammer.z + itemSize(test::itemOf(kindValue(ItemKind::Hammer))).z / 2.0;
    EXPECT_FALSE(world.isLineClear(0, 4.0f, scene.eye, Vec3{scene.hammer.x, scene.eye.y, nearFace}));
    EXPECT_TRUE(world.isItemReachable(scene.hammer, 4.0f));
}

TEST(IsItemReachable, GeneratedPickupsRestOnTheGround)
{
    // A generated pickup's position is the ground it lies on and its box sits 2.5 cm
    // above; a dropped item's position is its box's centre. Both lie 2 m ahead, turned
    // alike (id index 0: yaw 0). A thin wall 1 m ahead rises just above every line to
    // the dropped box, and stays below the lines to the raised box's far top edge.
    Scene scene;
    World& world = scene.world;
    const Vec3 spot{scene.eye.x, world.groundHeight(scene.eye.x, scene.eye.z - 2.0), scene.eye.z - 2.0};
    const Vec3 half = itemSize(test::itemOf(kindValue(ItemKind::Hammer))) * 0.5;
    const double wallFar = 1.01;
    const auto crossing = [&](double height) {
        return scene.eye.y + (height - scene.eye.y) * wallFar / (2.0 + half.z);
    };
    const double wallTop = (crossing(spot.y + half.y) + crossing(spot.y + 2.0 * half.y + 0.025)) / 2.0;
    addBlock(world, scene.eye.x, scene.eye.z - 1.0, wallTop, {3.0, wallTop - spot.y + 1.0, 0.02});

    EXPECT_TRUE(world.isItemReachable(itemAt(generatedIdIndex0, 5, spot), 4.0f));
    EXPECT_FALSE(world.isItemReachable(itemAt(droppedId, 5, spot), 4.0f));
}

TEST(IsItemReachable, VesselsStandWhereTheirProxyStands)
{
    // A panel hangs from 2 m to 6 m above the ground between the player and items
    // recorded 3 m up. A jerry can is reached at its stand-in, resting on the ground
    // below the panel; a hammer recorded at the same place is not.
    Scene scene;
    World& world = scene.world;
    const double ground = world.playerPosition.y;
    addBlock(world, scene.eye.x, scene.eye.z - 1.0, ground + 6.0, {3.0, 4.0, 0.1});
    const Vec3 high{scene.eye.x, ground + 3.0, scene.eye.z - 2.0};
    EXPECT_TRUE(world.isItemReachable(itemAt(generatedId, 80, high), 4.0f));
    EXPECT_FALSE(world.isItemReachable(itemAt(generatedId, 5, high), 4.0f));
}

}  // namespace
}  // namespace korvale
