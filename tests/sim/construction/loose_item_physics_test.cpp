#include "sim/construction/loose_item_physics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sim/construction/item_size.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/loose_items.h"
#include "sim/construction/part_geometry.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/world.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/loose_worlds.h"
#include "tests/support/records.h"
#include "tests/support/world_digest.h"

namespace korvale {
namespace {

using namespace looserig;

constexpr float frame = 1.0f / 60.0f;

// Steps the World by whole frames, checking after each that it still validates.
void run(World& world, int frames, float dt = frame)
{
    for (int f = 0; f < frames; ++f) {
        world.stepLooseItems(dt);
        std::string message;
        ASSERT_TRUE(world.validateLooseItems(message)) << "frame " << f;
    }
}

// looseGroundWorld with an item (dry wood unless said) dropped from the held slot
// at height metres above the ground beside the player, at the pitch given.
World droppedWorld(double height, float pitch = 0.0f, int32_t kind = dryWood)
{
    World world = looseGroundWorld();
    world.hotbar[heldSlot] = test::itemOf(kind, 3);
    const double x = 21.0, z = 20.0;
    const Vec3 size = itemSize(test::itemOf(kind));
    const double lowest = std::fabs(std::cos(pitch)) * size.y / 2.0 + std::fabs(std::sin(pitch)) * size.z / 2.0;
    const Vec3 at{x, looseGround(world, x, z) + lowest + height, z};
    std::string message;
    EXPECT_TRUE(world.dropItem(2, heldSlot, 0, 1, message, 0.0f, pitch, 0.0f, at, false)) << message;
    return world;
}

TEST(StepLooseItems, UnusableFrameTimesChangeNothing)
{
    for (const float dt : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
        World world = droppedWorld(1.0);
        const World before = world;
        world.stepLooseItems(dt);
        world.stepLooseItemPhysics(dt);
        EXPECT_TRUE(world == before) << dt;
    }
}

TEST(StepLooseItems, FixedStepsWhateverTheFrames)
{
    // A 1 s frame counts as 0.25 s: 15 steps.
    World long1 = droppedWorld(1.0);
    World steps = long1;
    long1.stepLooseItems(1.0f);
    for (int i = 0; i < 15; ++i) {
        steps.stepLooseItems(frame);
    }
    EXPECT_EQ(long1.looseItems, steps.looseItems);
    EXPECT_NE(long1.looseItems, droppedWorld(1.0).looseItems);
    EXPECT_TRUE(long1.looseItemClockRunning);
    EXPECT_TRUE(long1.looseItems[0].hasPreviousPose);

    // 120 frames of 1/60 s and 60 of 1/30 s, with a falling build on board.
    World fine = busCargoWorld();
    fine.looseItems = droppedWorld(1.0).looseItems;
    fine.nextLooseItemId = 2;
    fine.assemblies[0].position.y += 2.0;
    fine.assemblies[0].falling = true;
    World coarse = fine;
    World again = fine;
    run(fine, 120);
    run(coarse, 60, 1.0f / 30.0f);
    run(again, 120);
    EXPECT_EQ(fine.looseItems, coarse.looseItems);
    EXPECT_EQ(fine.assemblies, coarse.assemblies);
    EXPECT_TRUE(fine == again);  // same World, same frames, same result to the bit
}

TEST(StepLooseItems, DroppedItemBouncesLittleThenRestsAndIsRetested)
{
    World world = droppedWorld(1.0);
    double impact = 0.0;
    double rebound = 0.0;
    int firstContact = -1;
    int restFrame = -1;
    for (int f = 0; f < 600 && restFrame < 0; ++f) {
        const double before = world.looseItems[0].velocity.y;
        run(world, 1);
        const LooseItem& item = world.looseItems[0];
        if (firstContact < 0 && item.velocity.y > before + 0.5) {
            firstContact = f;
            impact = -before;
        }
        if (firstContact >= 0) {
            rebound = std::max(rebound, item.velocity.y);
        }
        if (item.resting) {
            restFrame = f;
        }
    }
    ASSERT_GE(firstContact, 0);
    ASSERT_GE(restFrame, 0);
    EXPECT_GT(impact, 3.0);
    // The frame's last speed misses at most one frame of gravity before the touch.
    EXPECT_LE(rebound, 0.1 * (impact + 9.81 / 60.0) * 1.001);  // and float rounding
    EXPECT_GE(restFrame - firstContact, 90);  // at least 1.5 s slow and touching
    const LooseItem rested = world.looseItems[0];
    EXPECT_FALSE(rested.cargoCandidate);
    EXPECT_EQ(rested.velocity, Vec3{});
    EXPECT_NEAR(groundPenetration(world, looseItemBox(rested).box), 0.0f, 0.01f);

    // Lifted off its ground, it notices only at the next re-check, within 0.25 s.
    world.looseItems[0].position.y += 0.2;
    const World lifted = world;
    run(world, 1);
    EXPECT_EQ(world.looseItems[0].position, lifted.looseItems[0].position);
    EXPECT_TRUE(world.looseItems[0].resting);
    run(world, 15);
    EXPECT_FALSE(world.looseItems[0].resting);
    EXPECT_LT(world.looseItems[0].position.y, lifted.looseItems[0].position.y);
}

TEST(StepLooseItems, LongItemOnItsEndTipsOntoABroadFace)
{
    // A weathered plank, 2 m long, standing on its end and leaning 20 degrees.
    World world = droppedWorld(0.05, 1.22f, 1);
    const float standing = tiltedHalfHeight(world.looseItems[0], world.looseItems[0].pitch, 0.0f);
    run(world, 600);
    const LooseItem& item = world.looseItems[0];
    EXPECT_TRUE(item.resting);
    EXPECT_GT(standing, 0.9f);
    EXPECT_LT(tiltedHalfHeight(item, item.pitch, item.roll), 0.1f);
}

TEST(StepLooseItems, BusFloorTakesCargoAWorkbenchDoesNot)
{
    World bus = busCargoWorld();
    bus.playerPosition = aboveBusFloor(bus, 0.0) + Vec3{2.0, 0.0, 0.0};
    const double half = itemSize(test::itemOf(cannedFood)).y / 2.0;
    std::string message;
    ASSERT_TRUE(bus.dropItem(2, heldSlot, 0, 1, message, 0.2f, 0.0f, 0.0f, aboveBusFloor(bus, half + 0.1), false))
        << message;
    run(bus, 300);
    ASSERT_EQ(bus.looseItems[0].carrierPartId, busrig2::floorPanel);
    EXPECT_FALSE(bus.looseItems[0].cargoCandidate);

    // The bus moves; its cargo rides along at the next step.
    bus.assemblies[0].position.x += 5.0;
    bus.assemblies[0].yaw += 0.4f;
    run(bus, 1);
    const Vec3 floorTop = aboveBusFloor(bus, half);
    EXPECT_NEAR(bus.looseItems[0].position.y, floorTop.y, 0.02);
    EXPECT_LT(std::hypot(bus.looseItems[0].position.x - floorTop.x, bus.looseItems[0].position.z - floorTop.z),
              1.5);

    World bench = workbenchWorld();
    const Part& table = bench.parts[0];
    const Vec3 top = bench.partWorldPosition(table) + Vec3{0.0, partSize(table).y / 2.0 + half + 0.1, 0.0};
    bench.playerPosition = top + Vec3{2.0, 0.0, 0.0};
    ASSERT_TRUE(bench.dropItem(2, heldSlot, 0, 1, message, 0.2f, 0.0f, 0.0f, top, false)) << message;
    run(bench, 300);
    EXPECT_TRUE(bench.looseItems[0].resting);
    EXPECT_EQ(bench.looseItems[0].carrierPartId, 0);
    EXPECT_NEAR(bench.looseItems[0].position.y, top.y - 0.1, 0.03);
}

TEST(StepLooseItems, TerrainContactEndsCandidacy)
{
    World world = busCargoWorld();
    world.looseItems = droppedWorld(0.3).looseItems;
    world.nextLooseItemId = 2;
    run(world, 60);
    ASSERT_FALSE(world.looseItems[0].cargoCandidate);
    // Carried onto the bus floor after touching the ground: it lies there as a plain item.
    LooseItem& item = world.looseItems[0];
    item.resting = false;
    item.restTimer = 0.0f;
    item.position = aboveBusFloor(world, itemSize(item.item).y / 2.0 + 0.1);
    item.yaw = item.pitch = item.roll = 0.0f;
    run(world, 300);
    EXPECT_TRUE(world.looseItems[0].resting);
    EXPECT_EQ(world.looseItems[0].carrierPartId, 0);
}

// Two pieces of dry wood resting one on the other.
World stackedWoodWorld()
{
    World world = looseGroundWorld();
    LooseItem below = restingItem(world, 1, dryWood, 21.0, 20.0);
    LooseItem above = below;
    above.id = 2;
    above.position.y += itemSize(above.item).y;
    world.looseItems = {below, above};
    world.nextLooseItemId = 3;
    return world;
}

TEST(StepLooseItems, LostSupportWakesAtTheNextRecheck)
{
    World world = stackedWoodWorld();
    const LooseItem above = world.looseItems[1];
    run(world, 60);
    EXPECT_TRUE(world.looseItems[1].resting);
    EXPECT_EQ(world.looseItems[1].position, above.position);

    world.looseItems.erase(world.looseItems.begin());  // picked up
    run(world, 16);
    EXPECT_FALSE(world.looseItems[0].resting);
    EXPECT_LT(world.looseItems[0].position.y, above.position.y);
}

TEST(StepLooseItems, FarItemsAreFrozen)
{
    World world = droppedWorld(1.0);
    world.looseItems[0].position.x += 200.0;
    world.looseItems[0].velocity = {1.0, 0.0, 0.0};
    const World before = world;
    run(world, 30);
    EXPECT_EQ(world.looseItems[0].position, before.looseItems[0].position);
    EXPECT_EQ(world.looseItems[0].velocity, before.looseItems[0].velocity);

    // A server player nearby wakes it.
    world.activePlayerPositions = {before.looseItems[0].position};
    world.activePlayerPositionsInUse = true;
    run(world, 1);
    EXPECT_NE(world.looseItems[0].position, before.looseItems[0].position);
}

// Open ground: n cans dropped 1 m above it over a 10 m square around the player, each
// turned a little more than the last.
World droppedCans(int n)
{
    World world = looseGroundWorld();
    std::string message;
    for (int i = 0; i < n; ++i) {
        const double x = 15.0 + 10.0 * static_cast<double>(i % 14) / 13.0;
        const double z = 15.0 + 10.0 * static_cast<double>(i / 14) / 14.0;
        world.hotbar[heldSlot] = test::itemOf(cannedFood, 1);
        const Vec3 at{x, looseGround(world, x, z) + 1.0, z};
        EXPECT_TRUE(world.dropItem(2, heldSlot, 0, 1, message, 0.1f * static_cast<float>(i), 0.3f, 0.0f, at, true))
            << message;
    }
    return world;
}

TEST(StepLooseItems, RecordedRunsRepeatToTheBit)
{
    // Digests recorded from runs of the plain step, box by box; a faster step must land
    // on the same bits: items falling, tipping, stacking, settling among the camp's
    // vehicles, landing on and riding a bus floor, waking when their support goes.
    struct Case {
        const char* name;
        World world;
        int frames;
        uint64_t digest;
    };
    World camp = newCampWorld();
    camp.playerPosition = camp.campPosition + Vec3{0.0, 0.0, 8.0};
    for (int call = 0; call < 12; ++call) {
        camp.materializePickupsNear(24.0f, camp.playerPosition);  // the camp's stores, as arriving players see them
    }
    EXPECT_GT(camp.looseItems.size(), 40u);
    World served = camp;
    served.activePlayerPositions = {camp.campPosition, camp.campPosition + Vec3{150.0, 0.0, 0.0}};
    served.activePlayerPositionsInUse = true;
    World bus = busCargoWorld();
    bus.playerPosition = aboveBusFloor(bus, 0.0) + Vec3{2.0, 0.0, 0.0};
    std::string message;
    for (const double up : {0.1, 0.4, 0.7}) {
        bus.hotbar[heldSlot] = test::itemOf(cannedFood, 1);
        EXPECT_TRUE(bus.dropItem(2, heldSlot, 0, 1, message, 0.2f, 0.0f, 0.0f, aboveBusFloor(bus, up), false))
            << message;
    }
    World stacked = stackedWoodWorld();
    stacked.looseItems[0].position.y -= 0.3;  // sunk: the one above loses its support
    Case cases[] = {
        {"camp settling", camp, 320, 4908465281641286556ull},
        {"camp, two server players", served, 90, 2872913296928522661ull},
        {"two hundred cans", droppedCans(200), 150, 18099973230297231263ull},
        {"plank tipping", droppedWorld(0.05, 1.22f, 1), 240, 15166909817766465203ull},
        {"bus cargo", bus, 200, 10824047880546726737ull},
        {"stack losing its support", stacked, 60, 255288399653741695ull},
    };
    for (Case& c : cases) {
        for (int f = 0; f < c.frames; ++f) {
            c.world.stepLooseItems(frame);
            if (f == c.frames / 2 && !c.world.assemblies.empty()) {
                // Builds move under their cargo and resting items.
                c.world.assemblies[0].position.x += 0.5;
                c.world.assemblies[0].yaw += 0.2f;
            }
        }
        EXPECT_EQ(worldDigest(c.world), c.digest) << c.name;
    }
}

// The camp's stores fallen to rest around eight server players beside the camp.
const World& campAtRest()
{
    static const World rested = [] {
        World camp = newCampWorld();
        camp.playerPosition = camp.campPosition + Vec3{0.0, 0.0, 8.0};
        camp.activePlayerPositionsInUse = true;
        for (int id = 1; id <= 8; ++id) {
            camp.activePlayerPositions.push_back(camp.campPosition + Vec3{id - 4.5, 0.0, 8.0});
        }
        for (int call = 0; call < 12; ++call) {
            camp.materializePickupsNear(24.0f, camp.playerPosition);
        }
        for (int f = 0; f < 400; ++f) {
            camp.stepLooseItems(frame);
        }
        return camp;
    }();
    return rested;
}

// looseGroundWorld with three items dropped onto a part: the workbench of workbenchWorld,
// or with onBuild the floor of busCargoWorld's bus stripped of its frame (no vehicle, so
// they lie there as plain items); let rest for 300 frames.
World itemsRestingOnPart(bool onBuild)
{
    World world = onBuild ? busCargoWorld() : workbenchWorld();
    if (onBuild) {
        world.parts.pop_back();
        notePartListChanged(world);
    }
    const Part& support = world.parts[0];
    const Vec3 top = world.partWorldPosition(support) + Vec3{0.0, partSize(support).y / 2.0 + 0.15, 0.0};
    world.playerPosition = top + Vec3{2.0, 0.0, 0.0};
    std::string message;
    for (int k = 0; k < 3; ++k) {
        world.hotbar[heldSlot] = test::itemOf(k == 1 ? dryWood : cannedFood, 1);
        const Vec3 at = top + Vec3{0.12 * (k - 1), 0.0, 0.15 * (k - 1)};
        EXPECT_TRUE(world.dropItem(2, heldSlot, 0, 1, message, 0.3f * static_cast<float>(k), 0.0f, 0.0f, at, false))
            << message;
    }
    for (int f = 0; f < 300; ++f) {
        world.stepLooseItems(frame);
    }
    return world;
}

// Items lying at rest on open ground, on the chest's box and on each other, their
// support re-checks falling on different frames.
World itemsRestingOnGround()
{
    World world = stackedWoodWorld();
    const double x[] = {18.0, 19.0, 23.5, 24.0, 17.5};
    for (int k = 0; k < 5; ++k) {
        LooseItem item = restingItem(world, 3 + k, k % 2 == 0 ? cannedFood : dryWood, x[k], 21.0 + 0.7 * k);
        item.yaw = 0.4f * static_cast<float>(k);
        item.restTimer = 1.5f + 0.05f * static_cast<float>(k);
        world.looseItems.push_back(item);
    }
    const Storage& chestBox = world.storages[0];
    LooseItem onChest = restingItem(world, 8, cannedFood, 22.0, 20.0);
    onChest.position.y = chestBox.maxCorner.y + itemSize(onChest.item).y / 2.0;
    world.looseItems.push_back(onChest);
    world.nextLooseItemId = 9;
    return world;
}

// A can at rest on open ground, and two more at its height moved along x and along z to
// where the ground lies at least 10 cm lower: boxes alike but for one coordinate, the
// two moved ones hanging in the air.
World cansBesideOneAtRest()
{
    World world = looseGroundWorld();
    const LooseItem first = restingItem(world, 1, cannedFood, 20.0, 23.0);
    world.looseItems = {first};
    const double ground = looseGround(world, first.position.x, first.position.z);
    for (const Vec3& along : {Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 0.0, 1.0}}) {
        const std::size_t before = world.looseItems.size();
        for (double d = 0.25; d < 20.0 && world.looseItems.size() == before; d += 0.25) {
            for (const double e : {d, -d}) {
                LooseItem moved = first;
                moved.position = first.position + along * e;
                if (looseGround(world, moved.position.x, moved.position.z) < ground - 0.1) {
                    moved.id = static_cast<int32_t>(world.looseItems.size()) + 1;
                    world.looseItems.push_back(moved);
                    break;
                }
            }
        }
    }
    EXPECT_EQ(world.looseItems.size(), 3u);
    world.nextLooseItemId = 4;
    return world;
}

// looseGroundWorld with a 2 m plank lying flat at rest where the ground slopes, turned so
// that its box touches the ground; a quarter turn about the vertical leaves it hanging.
World plankOnASlope()
{
    World world = looseGroundWorld();
    LooseItem plank = restingItem(world, 1, 1, 20.0, 20.0);
    const auto penetrationAt = [&](float yaw) {
        LooseItem turned = plank;
        turned.yaw = yaw;
        return static_cast<double>(groundPenetration(world, looseItemBox(turned).box));
    };
    for (int k = 0; k < 3600; ++k) {
        plank.position = {10.0 + k % 60, 0.0, 10.0 + k / 60};
        const double along = penetrationAt(0.0f);
        const double across = penetrationAt(1.5707964f);
        if (std::fabs(along - across) > 0.1) {
            plank.yaw = along > across ? 0.0f : 1.5707964f;
            plank.position.y = std::max(along, across);
            world.looseItems = {plank};
            world.nextLooseItemId = 2;
            return world;
        }
    }
    ADD_FAILURE() << "no slope steep enough";
    return world;
}

void dropCanAt(World& world, const Vec3& at)
{
    world.playerPosition = at + Vec3{1.0, 0.0, 0.0};
    world.hotbar[heldSlot] = test::itemOf(cannedFood, 1);
    std::string message;
    EXPECT_TRUE(world.dropItem(2, heldSlot, 0, 1, message, 0.5f, 0.0f, 0.0f, at, false)) << message;
}

// Resting items are re-tested for support against everything around them; whatever a
// step keeps of those tests between steps must give what the plain step gives. Digests
// recorded from runs of the plain step, with the World edited between frames in every
// way that can take a resting item's support or change what it rests on.
TEST(StepLooseItems, RestingItemsFollowEveryEditAsThePlainStepDoes)
{
    using Edit = std::function<void(World&, int)>;
    struct Case {
        const char* name;
        World world;
        int frames;
        Edit edit;
        uint64_t digest;
    };
    const auto eraseItem = [](World& world, std::size_t i) { world.looseItems.erase(world.looseItems.begin() + i); };
    const auto eraseBuild = [](World& world, int32_t id) {
        std::erase_if(world.parts, [&](const Part& part) { return part.assemblyId == id; });
        std::erase_if(world.assemblies, [&](const Assembly& build) { return build.id == id; });
        notePartListChanged(world);
    };
    const std::vector<Case> cases{
        {"camp at rest", campAtRest(), 300, [](World&, int) {}, 8915625508767549888ull},
        {"camp, builds moved, parts removed, jeep moved", campAtRest(), 300,
         [](World& world, int f) {
             if (f == 40) {
                 for (Assembly& build : world.assemblies) {
                     build.position.x += 0.5;
                     build.yaw += 0.2f;
                 }
             } else if (f == 120) {
                 // Whatever holds up an item off the ground is taken away.
                 for (const LooseItem& item : world.looseItems) {
                     if (groundPenetration(world, looseItemBox(item).box) < -0.03f) {
                         std::erase_if(world.parts, [&](const Part& part) {
                             const Vec3 d = world.partWorldPosition(part) - item.position;
                             return std::hypot(d.x, d.z) < 1.5;
                         });
                     }
                 }
                 notePartListChanged(world);
             } else if (f == 200) {
                 world.jeepPosition.x += 3.0;
             }
         },
         9492057065202397927ull},
        {"camp, furniture shifted then put back", campAtRest(), 200,
         [](World& world, int f) {
             if (f == 30 || f == 90) {
                 for (Part& part : world.parts) {
                     if (part.assemblyId == 0 && !part.onJeep) {
                         part.position.y += f == 30 ? -0.04 : 0.04;
                     }
                 }
             }
         },
         14266686850932143278ull},
        {"camp, stores picked up, dropped and changed", campAtRest(), 240,
         [&](World& world, int f) {
             if (f == 20) {
                 eraseItem(world, 0);
                 eraseItem(world, 5);
             } else if (f == 50) {
                 dropCanAt(world, world.looseItems[3].position + Vec3{0.0, 0.6, 0.0});
             } else if (f == 80) {
                 LooseItem copy = world.looseItems.back();
                 copy.id = world.nextLooseItemId++;
                 copy.position.x += 0.7;
                 world.looseItems.insert(world.looseItems.begin(), copy);
             } else if (f == 110) {
                 world.looseItems[4].item = test::itemOf(dryWood, 1);  // same place, another size
             }
         },
         29728472889628664ull},
        {"camp, players walk away and come back", campAtRest(), 150,
         [](World& world, int f) {
             if (f == 20 || f == 70) {
                 for (Vec3& at : world.activePlayerPositions) {
                     at.x += f == 20 ? 400.0 : -400.0;
                 }
             }
         },
         15334173858647606583ull},
        {"on a workbench that moves", itemsRestingOnPart(false), 200,
         [](World& world, int f) {
             if (f == 10) {
                 world.parts[0].position.y += 0.002;
             } else if (f == 60) {
                 world.parts[0].position.x += 0.4;
             }
         },
         1238808408808346386ull},
        {"on a workbench that is taken away", itemsRestingOnPart(false), 120,
         [](World& world, int f) {
             if (f == 25) {
                 world.parts.clear();
                 notePartListChanged(world);
             }
         },
         12411413172703377908ull},
        {"on a build that moves", itemsRestingOnPart(true), 200,
         [](World& world, int f) {
             if (f == 20) {
                 world.assemblies[0].position.y -= 0.06;
             } else if (f == 70) {
                 world.assemblies[0].yaw += 0.5f;
             } else if (f == 130) {
                 world.assemblies[0].position.x += 1.2;
             }
         },
         3553005859040714452ull},
        {"on a build that is removed", itemsRestingOnPart(true), 120,
         [&](World& world, int f) {
             if (f == 33) {
                 eraseBuild(world, busrig2::bus);
             }
         },
         3454586657910021278ull},
        {"on the ground, the chest and each other", itemsRestingOnGround(), 200,
         [&](World& world, int f) {
             if (f == 17) {
                 world.looseItems[0].resting = false;  // the lower piece knocked from under the other
                 world.looseItems[0].velocity = {2.0, 1.0, 0.0};
             } else if (f == 50) {
                 world.storages.clear();  // the chest taken away from under its can
             } else if (f == 90) {
                 eraseItem(world, 2);
                 dropCanAt(world, world.looseItems[2].position + Vec3{0.0, 0.5, 0.0});
             }
         },
         15703324104837889058ull},
        {"records and angles changed where they lie", itemsRestingOnGround(), 160,
         [](World& world, int f) {
             if (f == 5) {
                 for (const std::size_t i : {3, 5, 6}) {
                     LooseItem& plank = world.looseItems[i];
                     plank.item = test::itemOf(kindValue(ItemKind::WeatheredPlank), 1);
                     if (i == 6) {
                         plank.roll = 1.5707964f;  // on its long edge
                     } else {
                         plank.pitch = 1.5707964f;  // on its end
                     }
                     plank.position.y = looseGround(world, plank.position.x, plank.position.z)
                                        + tiltedHalfHeight(plank, plank.pitch, plank.roll);
                 }
             } else if (f == 40) {
                 // The same box centres with far less height below them: two planks laid
                 // flat, the third turned into a can.
                 world.looseItems[3].pitch = 0.0f;
                 world.looseItems[6].roll = 0.0f;
                 world.looseItems[5].item = test::itemOf(cannedFood, 1);
             }
         },
         10518014954045030227ull},
        {"a plank turned a quarter on a slope", plankOnASlope(), 90,
         [](World& world, int f) {
             if (f == 20) {
                 world.looseItems[0].yaw = world.looseItems[0].yaw == 0.0f ? 1.5707964f : 0.0f;
             }
         },
         14023362518261451901ull},
        {"boxes alike but for one coordinate", cansBesideOneAtRest(), 60, [](World&, int) {},
         3485189130148339532ull},
        {"ground changing under them", itemsRestingOnGround(), 220,
         [](World& world, int f) {
             if (f == 30) {
                 world.seed += 1;
             } else if (f == 90) {
                 world.generation = 3;
             } else if (f == 150) {
                 world.seed -= 1;
                 world.generation = looseGroundWorld().generation;
             }
         },
         4902050085473045199ull},
    };
    // Twice over: the second pass meets whatever the first left kept on this thread.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            World world = c.world;
            for (int f = 0; f < c.frames; ++f) {
                c.edit(world, f);
                world.stepLooseItems(frame);
            }
            EXPECT_EQ(worldDigest(world), c.digest) << c.name << ", pass " << pass;
        }
    }
}

// itemsRestingOnGround with its loose items turned into planks standing on their ends,
// or with cans at the planks' box centres: the same positions and angles, other
// records, where a can hangs in the air.
World planksOnEnd(bool cansInstead)
{
    World world = itemsRestingOnGround();
    for (LooseItem& item : world.looseItems) {
        item.item = test::itemOf(kindValue(ItemKind::WeatheredPlank), 1);
        item.pitch = 1.5707964f;
        item.position.y = looseGround(world, item.position.x, item.position.z)
                          + tiltedHalfHeight(item, item.pitch, item.roll);
        if (cansInstead) {
            item.item = test::itemOf(cannedFood, 1);
        }
    }
    return world;
}

// Worlds stepped by turns on one thread, a copy among them, land where each lands
// stepped alone on a thread of its own, where nothing was kept before.
TEST(StepLooseItems, InterleavedWorldsAndCopiesStepAsAlone)
{
    const World worlds[] = {campAtRest(), itemsRestingOnPart(false), planksOnEnd(false), planksOnEnd(true)};
    constexpr int count = 4;
    uint64_t alone[count];
    for (int k = 0; k < count; ++k) {
        std::thread([&] {
            World world = worlds[k];
            for (int f = 0; f < 90; ++f) {
                world.stepLooseItems(frame);
            }
            alone[k] = worldDigest(world);
        }).join();
    }
    std::vector<World> turns(worlds, worlds + count);
    for (int f = 0; f < 90; ++f) {
        if (f == 45) {
            turns.push_back(turns[0]);  // a copy taken mid-way goes on from the same state
        }
        for (World& world : turns) {
            world.stepLooseItems(frame);
        }
    }
    for (int k = 0; k < count; ++k) {
        EXPECT_EQ(worldDigest(turns[k]), alone[k]) << k;
    }
    EXPECT_TRUE(turns[count] == turns[0]);
    EXPECT_NE(turns[2].looseItems[0].position, turns[3].looseItems[0].position);  // the cans fell
}

TEST(StepLooseBuilds, SawnOffBuildFallsAtMost35AndStaysDown)
{
    World world = busCargoWorld();
    world.assemblies[0].position.y += 100.0;
    world.assemblies[0].falling = true;
    double slowest = 0.0;
    for (int f = 0; f < 600 && world.assemblies[0].falling; ++f) {
        run(world, 1);
        slowest = std::min(slowest, world.assemblies[0].velocity.y);
    }
    ASSERT_FALSE(world.assemblies[0].falling);
    EXPECT_GE(slowest, -35.0);
    EXPECT_LT(slowest, -34.0);
    const Part& frame = world.parts[1];
    EXPECT_NEAR(groundPenetration(world, world.partBox(frame)), 0.0f, 0.01f);
    const World landed = world;
    run(world, 60);
    EXPECT_EQ(world.assemblies, landed.assemblies);
}

TEST(StepLooseBuilds, LandsOnAnotherBuildAndStopsFalling)
{
    World world = busCargoWorld();
    Assembly top;
    top.id = 2;
    top.position = aboveBusFloor(world, 1.0);
    top.falling = true;
    world.assemblies.push_back(top);
    world.nextAssemblyId = 3;
    Part plank = test::partOf(3, kindValue(PartKind::PlywoodPanel), 2, {});
    plank.size = {0.5, 0.1, 0.5};
    world.parts.push_back(plank);
    world.nextPartId = 4;
    run(world, 120);
    const Assembly& stopped = world.assemblies[1];
    EXPECT_FALSE(stopped.falling);
    EXPECT_EQ(stopped.velocity, Vec3{});
    EXPECT_NEAR(stopped.position.y, aboveBusFloor(world, 0.05).y, 0.01);
    EXPECT_FALSE(world.assemblies[0].falling);
}

}  // namespace
}  // namespace korvale
