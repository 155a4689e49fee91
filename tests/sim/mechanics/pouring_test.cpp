/*
 * Tests how liquid moves between vessels in a World: planning and performing a physical pour,
 * direct transfers, filler hoses, drinking, and the check of stored contents. A LiquidEndpoint
 * names a vessel by where it is, and the helpers below build them for the common places;
 * PourInputs collects the arguments for planning. A pour request must meet the plan's conditions
 * before liquid moves, and a stack is split so that one vessel pours. Refusals are listed in
 * tables with their sentence, and where a World could change it is compared with a copy taken
 * before the call.
 */
#include "sim/mechanics/pouring.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>

#include "sim/mechanics/fluid_mixture.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/points_of_interest.h"
#include "world/world_pickups.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
// 80 degrees in radians, about 1.396. The planning cases refuse 65 degrees, so this tilt is past
// the limit at which pouring starts.
constexpr float tipped = 80.0f * std::numbers::pi_v<float> / 180.0f;

// Amounts are in litres. The stored flag tells a recorded mixture from an unset one: an unset
// water bottle counts as factory full, while liquid without the flag is refused as invalid.
FluidMixture mixtureOf(float water, float gasoline, float diesel, float oil, bool stored = true)
{
    return FluidMixture{water, gasoline, diesel, oil, stored};
}

// The second field carries the slot or entry id. The third names a storage and the fourth a world
// identity; both stay 0 here, and a pour refuses a pack entry whose storage field is set.
LiquidEndpoint hotbarSlot(int32_t slot)
{
    return LiquidEndpoint{endpointHotbarSlot, slot, 0, 0};
}

LiquidEndpoint packEntry(int32_t id)
{
    return LiquidEndpoint{endpointPackEntry, id, 0, 0};
}

LiquidEndpoint placedPart(int32_t id)
{
    return LiquidEndpoint{endpointPlacedPart, id, 0, 0};
}

LiquidEndpoint remoteFiller(int32_t id)
{
    return LiquidEndpoint{endpointRemoteFiller, id, 0, 0};
}

LiquidEndpoint worldItem(uint64_t id)
{
    return LiquidEndpoint{endpointWorldItem, 0, 0, id};
}

// Dropped items share the endpoint kind of generated things. The tag in the upper bits tells them
// apart, and the loose item id fills the lower bits.
LiquidEndpoint droppedItem(int32_t looseId)
{
    return worldItem((droppedItemTag << identityTagShift) | static_cast<uint64_t>(looseId));
}

VesselGeometry tankOpening(const World& world)
{
    return partVesselGeometry(world, *world.findPart(pour::tank));
}

// The pose of the item in the slot held over the tank's opening.
Part poseOverTank(const World& world, int32_t slot, float tilt = tipped, double height = 0.1,
                  const Vec3& shift = Vec3{})
{
    // The default height of 0.1 lies inside the accepted band; the planning cases refuse 0.01 and
    // 0.7.
    return heldPoseOver(world.hotbar[static_cast<std::size_t>(slot)], tankOpening(world).opening, tilt, height, shift);
}

// Everything World::planPour is given, for the jerry can held over the empty tank.
struct PourInputs {
    World world = pourWorld();
    ItemRecord held;
    Part pose;
    int32_t receiverId = pour::tank;
    float capacity = 0.0f;
    VesselGeometry receiver;
    FluidMixture contents;

    // Member initialisers run before this body, so the world exists when the pose and receiver are
    // computed from it. The values are copies: a case that changes the world afterwards must
    // recompute what depends on it.
    PourInputs()
    {
        held = world.hotbar[pour::canSlot];
        pose = poseOverTank(world, pour::canSlot);
        const Part& tank = *world.findPart(pour::tank);
        capacity = partLiquidCapacity(tank);
        receiver = tankOpening(world);
        contents = partFluidMixture(tank);
    }

    PourPlan plan() const { return world.planPour(held, pose, receiverId, capacity, receiver, contents); }
};

TEST(PlanPour, TippedCanOverTheTankPoursTwoLitresPerSecond)
{
    const PourInputs inputs;
    const PourPlan plan = inputs.plan();
    EXPECT_TRUE(plan.ok) << plan.message;
    EXPECT_EQ(plan.message, "");
    EXPECT_EQ(plan.litresPerSecond, 2.0f);
    EXPECT_EQ(plan.receiver, inputs.receiver);
    EXPECT_TRUE(plan.source.valid);
    test::expectNear(plan.source.opening, inputs.receiver.opening + Vec3{0.0, 0.1, 0.0}, 1e-6);

    EXPECT_EQ(pourLitresPerSecond(51), 0.25f);
    EXPECT_EQ(pourLitresPerSecond(50), 5.0f);
    EXPECT_EQ(pourLitresPerSecond(87), 5.0f);
}

TEST(PlanPour, EachFailureInOrderWithItsSentence)
{
    struct Case {
        const char* name;
        std::function<void(PourInputs&)> change;
        const char* sentence;
    };
    // A case spoils one part of a pour that would otherwise succeed, so the sentence identifies
    // the check that refused it. Near-limit cases show the ranges: a tilt of 1.134 is 65 degrees
    // and too little, and a mouth 0.01 above the opening is refused just like one 0.7 above.
    const Case cases[] = {
        {"held count zero", [](PourInputs& in) { in.held.count = 0; }, "Choose two liquid containers."},
        {"held can overfilled", [](PourInputs& in) { in.held.contents.water = 25.0f; },
         "Choose two liquid containers."},
        {"held pose not finite", [](PourInputs& in) { in.pose.roll = nan; }, "Choose two liquid containers."},
        {"held item has no opening", [](PourInputs& in) { in.held = itemOf(kindValue(ItemKind::WeatheredPlank)); },
         "Choose two liquid containers."},
        {"receiver has no opening", [](PourInputs& in) { in.receiver.valid = false; }, "Choose two liquid containers."},
        {"receiving contents overfill it", [](PourInputs& in) { in.contents.water = 70.0f; },
         "The receiving vessel has invalid contents."},
        {"receiving contents unflagged", [](PourInputs& in) { in.contents = mixtureOf(1.0f, 0, 0, 0, false); },
         "The receiving vessel has invalid contents."},
        {"held vessel beyond reach", [](PourInputs& in) { in.world.playerPosition.z += 3.0; },
         "Move closer to the vessel."},
        {"receiving opening beyond reach", [](PourInputs& in) { in.receiver.opening.z -= 5.0; },
         "Move closer to the vessel."},
        {"can held upright", [](PourInputs& in) { in.pose = poseOverTank(in.world, pour::canSlot, 0.0f); },
         "Tilt the held container to pour."},
        {"can tipped 65 degrees", [](PourInputs& in) { in.pose = poseOverTank(in.world, pour::canSlot, 1.134f); },
         "Tilt the held container to pour."},
        {"receiving opening sideways",
         [](PourInputs& in) {
             // A horizontal axis makes the opening face sideways; its position stays right, so
             // only the direction can fail.
             in.receiver.axis = Vec3{1.0, 0.0, 0.0};
         },
         "Turn the receiving opening upward."},
        {"mouth too high", [](PourInputs& in) { in.pose = poseOverTank(in.world, pour::canSlot, tipped, 0.7); },
         "Hold the pouring mouth just above the receiving opening."},
        {"mouth at the rim", [](PourInputs& in) { in.pose = poseOverTank(in.world, pour::canSlot, tipped, 0.01); },
         "Hold the pouring mouth just above the receiving opening."},
        {"mouth beside the opening",
         [](PourInputs& in) {
             // The 0.09 sideways shift is just too much: the same pose with 0.08 is accepted at
             // the end of the test.
             in.pose = poseOverTank(in.world, pour::canSlot, tipped, 0.1, Vec3{0.09, 0.0, 0.0});
         },
         "Align the two container openings."},
        {"sheet between eye and tank",
         [](PourInputs& in) {
             // The world is replaced first because the pose is computed from it. Receiver,
             // capacity and contents still come from the constructor's world.
             in.world = blockedPourWorld();
             in.pose = poseOverTank(in.world, pour::canSlot);
         },
         "Move to the visible side of the vessel."},
        {"held can empty", [](PourInputs& in) { in.held.contents = mixtureOf(0, 0, 0, 0); },
         "The held vessel is empty."},
        {"tank full", [](PourInputs& in) { in.contents = mixtureOf(0.0f, in.capacity, 0, 0); },
         "The receiving vessel is full."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PourInputs inputs;
        c.change(inputs);
        const PourPlan plan = inputs.plan();
        EXPECT_FALSE(plan.ok);
        EXPECT_EQ(plan.message, c.sentence);
        EXPECT_EQ(plan.litresPerSecond, 0.0f);
        // A refusal has no flow rate but still reports the receiver geometry it was given.
        EXPECT_EQ(plan.receiver, inputs.receiver);
    }

    // A slightly shifted mouth still lands within the rim and its slack.
    PourInputs inputs;
    inputs.pose = poseOverTank(inputs.world, pour::canSlot, tipped, 0.1, Vec3{0.08, 0.0, 0.0});
    EXPECT_TRUE(inputs.plan().ok) << inputs.plan().message;
}

TEST(PlanPourRequest, ResolvesTheReceiverOrRefuses)
{
    const World world = pourWorld();
    const ItemRecord& can = world.hotbar[pour::canSlot];
    const Part pose = poseOverTank(world, pour::canSlot);
    const PourPlan plan = world.planPourRequest(can, pose, placedPart(pour::tank));
    EXPECT_TRUE(plan.ok) << plan.message;
    EXPECT_EQ(plan.receiver, tankOpening(world));

    // The bottle slot does hold a vessel, yet a hotbar slot is refused as the receiver of a
    // physical pour; the other two ids match nothing.
    for (const LiquidEndpoint& gone : {placedPart(999), hotbarSlot(pour::bottleSlot), droppedItem(77)}) {
        const PourPlan refused = world.planPourRequest(can, pose, gone);
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.message, "A liquid container is no longer available.");
        EXPECT_TRUE(refused.source.valid);
    }
}

TEST(HandlePourRequest, OneSecondOfTippedCanMovesTwoLitres)
{
    World world = pourWorld();
    const Part pose = poseOverTank(world, pour::canSlot);
    float total = 0.0f;
    std::string message;
    // A request covers at most 0.1 s, so one second takes ten of them: 2 L/s times 0.1 s is 0.2 L
    // a step and 2 L in all.
    for (int step = 0; step < 10; ++step) {
        float poured = -1.0f;
        ASSERT_TRUE(world.handlePourRequest(pose, 0.1f, hotbarSlot(pour::canSlot), placedPart(pour::tank), message,
                                            &poured))
            << message;
        EXPECT_EQ(message, "");
        EXPECT_NEAR(poured, 0.2f, 1e-6f);
        total += poured;
    }
    const FluidMixture tank = world.findPart(pour::tank)->contents;
    const FluidMixture can = world.hotbar[pour::canSlot].contents;
    EXPECT_NEAR(total, 2.0f, 1e-5f);
    EXPECT_NEAR(tank.water, 2.0f, 1e-5f);
    EXPECT_NEAR(can.water, 8.0f, 1e-5f);
    EXPECT_TRUE(tank.stored);
    EXPECT_TRUE(can.stored);
    // Rounding never creates liquid.
    EXPECT_LE(static_cast<double>(tank.water) + can.water, 10.0);
}

TEST(HandlePourRequest, StepsAreBoundedToATenthOfASecond)
{
    struct Case {
        const char* name;
        float seconds;
        LiquidEndpoint source;
    };
    // The upper limit has a small tolerance: 0.10002 s is refused, 0.10001 s passes below. The
    // source must be a hotbar slot or a pack entry with no storage named; placed, dropped and
    // stored vessels are turned down because the player does not carry them.
    const Case cases[] = {
        {"0.2 s", 0.2f, hotbarSlot(pour::radiatorSlot)},
        {"just over the tolerance", 0.10002f, hotbarSlot(pour::radiatorSlot)},
        {"zero", 0.0f, hotbarSlot(pour::radiatorSlot)},
        {"negative", -0.05f, hotbarSlot(pour::radiatorSlot)},
        {"not a number", nan, hotbarSlot(pour::radiatorSlot)},
        {"infinite", infinity, hotbarSlot(pour::radiatorSlot)},
        {"placed part as source", 0.1f, placedPart(pour::tank)},
        {"dropped item as source", 0.1f, droppedItem(pour::droppedCan)},
        {"storage entry as source", 0.1f, LiquidEndpoint{endpointStorageEntry, 1, 1, 0}},
        {"pack entry naming a storage", 0.1f, LiquidEndpoint{endpointPackEntry, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = pourWorld();
        const World before = world;
        std::string message;
        // The 9 must be replaced by 0, so a caller adding up poured amounts gets nothing from a
        // refusal.
        float poured = 9.0f;
        EXPECT_FALSE(world.handlePourRequest(poseOverTank(world, pour::radiatorSlot), c.seconds, c.source,
                                             placedPart(pour::tank), message, &poured));
        EXPECT_EQ(message, "Invalid physical pour request.");
        EXPECT_EQ(poured, 0.0f);
        EXPECT_TRUE(world == before);
    }

    // The tolerance lets 0.10001 s through, but only 0.1 s of flow: 0.5 L at 5 L/s.
    World world = pourWorld();
    std::string message;
    float poured = 0.0f;
    ASSERT_TRUE(world.handlePourRequest(poseOverTank(world, pour::radiatorSlot), 0.10001f,
                                        hotbarSlot(pour::radiatorSlot), placedPart(pour::tank), message, &poured))
        << message;
    // EXPECT_FLOAT_EQ allows 4 units in the last place, far less than the 0.00005 L that the extra
    // 0.00001 s would add at 5 L/s.
    EXPECT_FLOAT_EQ(poured, 0.5f);
    EXPECT_FLOAT_EQ(world.findPart(pour::tank)->contents.water, 0.5f);
    EXPECT_FLOAT_EQ(world.hotbar[pour::radiatorSlot].contents.water, 1.5f);
}

TEST(HandlePourRequest, RefusalsLeaveTheWorldUnchanged)
{
    struct Case {
        const char* name;
        LiquidEndpoint source;
        LiquidEndpoint receiver;
        const char* sentence;
    };
    // A missing pack entry and an empty hotbar slot fail differently: the entry is reported as no
    // longer available, while the empty slot gets the sentence for an unsuitable vessel.
    const Case cases[] = {
        {"pack entry gone", packEntry(99), placedPart(pour::tank), "A liquid container is no longer available."},
        {"receiver gone", hotbarSlot(pour::canSlot), placedPart(999), "A liquid container is no longer available."},
        {"empty hotbar slot", hotbarSlot(3), placedPart(pour::tank), "Choose two liquid containers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = pourWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.handlePourRequest(poseOverTank(world, pour::canSlot), 0.1f, c.source, c.receiver,
                                             message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    // Here both endpoints resolve and the plan itself refuses; its sentence reaches the caller
    // unchanged.
    World upright = pourWorld();
    const World before = upright;
    std::string message;
    EXPECT_FALSE(upright.handlePourRequest(poseOverTank(upright, pour::canSlot, 0.0f), 0.1f, hotbarSlot(pour::canSlot),
                                           placedPart(pour::tank), message));
    EXPECT_EQ(message, "Tilt the held container to pour.");
    EXPECT_TRUE(upright == before);
}

TEST(HandlePourRequest, PouringFromAStackSeparatesOneBottle)
{
    World world = pourWorld();
    std::string message;
    float poured = 0.0f;
    ASSERT_TRUE(world.handlePourRequest(poseOverTank(world, pour::bottleSlot), 0.1f, hotbarSlot(pour::bottleSlot),
                                        placedPart(pour::tank), message, &poured))
        << message;
    // The bottle pours 0.25 L/s, so 0.1 s moves 0.025 L and leaves 0.475 L of the factory 0.5 L.
    EXPECT_NEAR(poured, 0.025f, 1e-7f);
    const ItemRecord& held = world.hotbar[pour::bottleSlot];
    // The stack of eight is split for the pour: one bottle stays in the hand and seven move to the
    // pack.
    EXPECT_EQ(held.count, 1);
    EXPECT_NEAR(held.contents.water, 0.475f, 1e-7f);
    EXPECT_TRUE(held.contents.stored);
    ASSERT_EQ(world.pack.entries.size(), 1u);
    EXPECT_EQ(world.pack.entries[0].item,
              itemOf(kindValue(ItemKind::WaterBottle), 7));  // the others unchanged, factory full
    EXPECT_NEAR(world.findPart(pour::tank)->contents.water, 0.025f, 1e-7f);

    World packed = pourWorld();
    // With no room for the seven other bottles the split cannot happen, and the pour is refused
    // before liquid moves.
    fillPack(packed);
    const World before = packed;
    EXPECT_FALSE(packed.handlePourRequest(poseOverTank(packed, pour::bottleSlot), 0.1f, hotbarSlot(pour::bottleSlot),
                                          placedPart(pour::tank), message, &poured));
    EXPECT_EQ(message, "Make room for the other containers before pouring.");
    // This variable still held 0.025 from the first pour, so the refusal must have reset it.
    EXPECT_EQ(poured, 0.0f);
    EXPECT_TRUE(packed == before);
}

TEST(SeparateHeldVessel, APackStackLeavesOneAndGivesTheRestAnEntry)
{
    World world = pourWorld();
    world.pack.entries.push_back(InventoryEntry{1, itemOf(kindValue(ItemKind::WaterBottle), 8), 0, 0, false, false});
    // The next id must stay above the ids in use; the split then takes 2 for its new entry.
    world.pack.nextEntryId = 2;
    std::string message;
    ASSERT_TRUE(world.separateHeldVessel(message, packEntry(1)));
    ASSERT_EQ(world.pack.entries.size(), 2u);
    EXPECT_EQ(world.pack.entries[0].item, itemOf(kindValue(ItemKind::WaterBottle), 1));
    // The single bottle keeps the original entry and its cell, so an endpoint naming entry 1 still
    // refers to the vessel being poured.
    EXPECT_EQ(world.pack.entries[0].cellX, 0);
    EXPECT_EQ(world.pack.entries[1].id, 2);
    EXPECT_EQ(world.pack.entries[1].item, itemOf(kindValue(ItemKind::WaterBottle), 7));
    EXPECT_TRUE(world.pack.isValid());

    // A single item stays as it is; nothing at all fails without a sentence.
    const World single = world;
    EXPECT_TRUE(world.separateHeldVessel(message, packEntry(1)));
    EXPECT_TRUE(world == single);
    message = "untouched";
    // Slot 3 is empty and entry 99 does not exist. The message stays as it was, so a caller must
    // supply its own sentence.
    EXPECT_FALSE(world.separateHeldVessel(message, hotbarSlot(3)));
    EXPECT_FALSE(world.separateHeldVessel(message, packEntry(99)));
    EXPECT_EQ(message, "untouched");
    EXPECT_TRUE(world == single);
}

TEST(TransferLiquid, MixturesAddUp)
{
    World world = pourWorld();
    world.hotbar[pour::bottleSlot] = itemOf(kindValue(ItemKind::WaterBottle), 1);  // one factory bottle: 0.5 L of water
    std::string message;
    // One litre is asked for but the bottle holds 0.5, so the amount is cut to what the source
    // has. The dropped can's 3 L of gasoline then becomes 3.5 L of mixture.
    ASSERT_TRUE(world.transferLiquid(message, 1.0f, hotbarSlot(pour::bottleSlot), droppedItem(pour::droppedCan)))
        << message;
    EXPECT_EQ(world.looseItems[0].item.contents, mixtureOf(0.5f, 3.0f, 0.0f, 0.0f));
    EXPECT_EQ(world.hotbar[pour::bottleSlot].contents, mixtureOf(0, 0, 0, 0));

    // Part of a mixed source keeps its proportions.
    ASSERT_TRUE(world.transferLiquid(message, 1.75f, droppedItem(pour::droppedCan), hotbarSlot(pour::canSlot)))
        << message;
    // Half of the 3.5 L moved, so half of each liquid went: 0.25 L of water and 1.5 L of gasoline.
    // The receiving can held 10 L of water and ends at 10.25.
    EXPECT_FLOAT_EQ(world.hotbar[pour::canSlot].contents.water, 10.25f);
    EXPECT_FLOAT_EQ(world.hotbar[pour::canSlot].contents.gasoline, 1.5f);
    EXPECT_FLOAT_EQ(world.looseItems[0].item.contents.water, 0.25f);
    EXPECT_FLOAT_EQ(world.looseItems[0].item.contents.gasoline, 1.5f);
}

TEST(TransferLiquid, AWholeSourceEndsEmptyAndStored)
{
    World world = pourWorld();
    // The two parts add up to the 1 L asked for. Comparing exactly with zeros shows that emptying
    // a source leaves no rounding residue.
    world.hotbar[pour::radiatorSlot].contents = mixtureOf(0.6f, 0.0f, 0.4f, 0.0f);
    // No contents are given for this can, and it counts as empty: afterwards it holds just what
    // was moved.
    world.pack.entries.push_back(InventoryEntry{1, itemOf(kindValue(ItemKind::JerryCan)), 0, 0, false, false});
    world.pack.nextEntryId = 2;
    std::string message;
    ASSERT_TRUE(world.transferLiquid(message, 1.0f, hotbarSlot(pour::radiatorSlot), packEntry(1))) << message;
    EXPECT_EQ(world.hotbar[pour::radiatorSlot].contents, mixtureOf(0, 0, 0, 0));
    EXPECT_EQ(world.pack.entries[0].item.contents, mixtureOf(0.6f, 0.0f, 0.4f, 0.0f));
}

TEST(TransferLiquid, RefusalsLeaveTheWorldUnchanged)
{
    struct Case {
        const char* name;
        float litres;
        LiquidEndpoint source;
        LiquidEndpoint receiver;
        const char* sentence;
    };
    const LiquidEndpoint can = hotbarSlot(fillerrig::canSlot);
    // Vessels are compared by what they refer to, not field by field: unused fields do not make a
    // slot another vessel, and a filler stands for the tank its hose is connected to. The amount
    // must be a number above zero and within an upper limit; 1e-12 meets that but is still refused
    // as too small to move.
    const Case cases[] = {
        {"filler without a hose", 1.0f, remoteFiller(fuelrig::trailerFiller), can,
         "Connect this filler to an intact tank fill opening first."},
        {"same slot", 1.0f, can, can, "Choose two different vessels."},
        {"same slot with stray fields", 1.0f, can, LiquidEndpoint{endpointHotbarSlot, fillerrig::canSlot, 4, 9},
         "Choose two different vessels."},
        {"filler and its own tank", 1.0f, remoteFiller(fuelrig::filler), placedPart(fuelrig::tank),
         "Choose two different vessels."},
        {"zero litres", 0.0f, can, placedPart(fuelrig::tank), "Choose a valid transfer amount."},
        {"negative litres", -1.0f, can, placedPart(fuelrig::tank), "Choose a valid transfer amount."},
        {"not a number", nan, can, placedPart(fuelrig::tank), "Choose a valid transfer amount."},
        {"more than any vessel", 2000.5f, can, placedPart(fuelrig::tank), "Choose a valid transfer amount."},
        {"receiver gone", 1.0f, can, packEntry(99), "A liquid container is no longer available."},
        {"engine is no vessel", 1.0f, can, placedPart(fuelrig::engine), "A liquid container is no longer available."},
        {"empty barrel as source", 1.0f, packEntry(vessels::barrelEntry), can, "The source vessel is empty."},
        {"full bottle as receiver", 1.0f, can, hotbarSlot(vessels::bottleSlot), "The receiving vessel is full."},
        {"too little to move", 1e-12f, can, placedPart(fuelrig::tank), "That transfer amount is too small."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fillerWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.transferLiquid(message, c.litres, c.source, c.receiver));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }

    // A stack gives its changed item to the pack; a full pack cannot take it.
    World packed = pourWorld();
    fillPack(packed);
    const World before = packed;
    std::string message;
    // A transfer differs from a pour here: the changed bottle would go to the pack and the rest
    // stay in the slot, so even 0.1 L needs pack room.
    EXPECT_FALSE(packed.transferLiquid(message, 0.1f, hotbarSlot(pour::bottleSlot), placedPart(pour::tank)));
    EXPECT_EQ(message, "Make room in the inventory for the changed container.");
    EXPECT_TRUE(packed == before);
}

TEST(TransferLiquid, AWorldItemBecomesLooseItems)
{
    const uint64_t barrelId = campThingId(itemTag, 1620);
    World world = campVesselsWorld();
    world.hotbar[4] = itemOf(kindValue(ItemKind::JerryCan), mixtureOf(10.0f, 0, 0, 0));
    ItemRecord barrelItem;
    Part proxy;
    int32_t id = 0;
    // Taken before the transfer, so that the loose item's position and yaw can be compared with
    // those of the generated barrel.
    ASSERT_TRUE(world.resolveVesselObject(worldItem(barrelId), barrelItem, proxy, id));
    const int32_t nextLoose = world.nextLooseItemId;

    std::string message;
    ASSERT_TRUE(world.transferLiquid(message, 2.0f, hotbarSlot(4), worldItem(barrelId))) << message;
    ASSERT_EQ(world.looseItems.size(), 1u);
    const LooseItem& loose = world.looseItems[0];
    EXPECT_EQ(loose.id, nextLoose);
    EXPECT_EQ(world.nextLooseItemId, nextLoose + 1);
    EXPECT_EQ(loose.item.kind, kindValue(ItemKind::SteelBarrel));
    EXPECT_EQ(loose.item.count, 1);
    EXPECT_EQ(loose.item.contents, mixtureOf(2.0f, 0, 0, 0));
    EXPECT_EQ(loose.position, proxy.position);
    EXPECT_EQ(loose.yaw, proxy.yaw);
    // The barrel stays where it stood, at rest and without velocity, so receiving liquid does not
    // make it move.
    EXPECT_TRUE(loose.resting);
    EXPECT_EQ(loose.velocity, Vec3{});
    // The generated barrel's identity is recorded as removed, otherwise the same barrel would
    // exist both there and as a loose item.
    EXPECT_TRUE(world.isResourceRemoved(barrelId));
    EXPECT_EQ(world.hotbar[4].contents, mixtureOf(8.0f, 0, 0, 0));

    // The generated barrel is gone; its loose item takes the next pour.
    EXPECT_FALSE(world.transferLiquid(message, 1.0f, hotbarSlot(4), worldItem(barrelId)));
    EXPECT_EQ(message, "A liquid container is no longer available.");
    ASSERT_TRUE(world.transferLiquid(message, 1.0f, hotbarSlot(4), droppedItem(loose.id))) << message;
    EXPECT_EQ(world.looseItems[0].item.contents, mixtureOf(3.0f, 0, 0, 0));
}

TEST(TransferLiquid, AFullRemovedSetRefusesToTakeAWorldItem)
{
    const uint64_t barrelId = campThingId(itemTag, 1620);
    World world = campVesselsWorld();
    world.hotbar[4] = itemOf(kindValue(ItemKind::JerryCan), mixtureOf(10.0f, 0, 0, 0));
    // Turning the barrel into a loose item needs one more removed identity, and the set is already
    // at its limit.
    fillRemovedResources(world, maxRemovedResources);
    const World before = world;
    std::string message;
    EXPECT_FALSE(world.transferLiquid(message, 2.0f, hotbarSlot(4), worldItem(barrelId)));
    EXPECT_EQ(message, "This world cannot record any more salvage.");
    EXPECT_TRUE(world == before);
}

TEST(TransferLiquid, LooseItemsStayWithinTheirLimits)
{
    const uint64_t barrelId = campThingId(itemTag, 1620);
    // A counter of 0 or one already at maxRecordId cannot supply the id for a new loose item, so
    // the barrel is not taken.
    for (const int32_t next : {0, maxRecordId}) {
        SCOPED_TRACE(next);
        World world = campVesselsWorld();
        world.hotbar[4] = itemOf(kindValue(ItemKind::JerryCan), mixtureOf(10.0f, 0, 0, 0));
        world.nextLooseItemId = next;
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.transferLiquid(message, 2.0f, hotbarSlot(4), worldItem(barrelId)));
        EXPECT_EQ(message, "Make room in the inventory for the changed container.");
        EXPECT_TRUE(world == before);
    }
}

TEST(FillerTransfer, FillsAndSiphonsTwoLitresPerSecond)
{
    World world = fillerWorld();
    const LiquidEndpoint can = hotbarSlot(fillerrig::canSlot);
    std::string message;
    float total = 0.0f;
    // Five steps of 0.1 s at 2 L/s move 1 L. Direction 0 sends the carried can's liquid into the
    // filler's tank, raising it from 30 to 31 L and lowering the can from 5 to 4.
    for (int step = 0; step < 5; ++step) {
        float moved = 0.0f;
        ASSERT_TRUE(world.handleFillerTransfer(fuelrig::filler, 0, message, &moved, 0.1f, can)) << message;
        total += moved;
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
    EXPECT_NEAR(world.findPart(fuelrig::tank)->contents.diesel, 31.0f, 1e-4f);
    EXPECT_NEAR(world.hotbar[fillerrig::canSlot].contents.diesel, 4.0f, 1e-5f);

    total = 0.0f;
    for (int step = 0; step < 5; ++step) {
        float moved = 0.0f;
        // Direction 1 siphons the same litre back, so tank and can return to 30 and 5 L.
        ASSERT_TRUE(world.handleFillerTransfer(fuelrig::filler, 1, message, &moved, 0.1f, can)) << message;
        total += moved;
    }
    EXPECT_NEAR(total, 1.0f, 1e-5f);
    const FluidMixture tank = world.findPart(fuelrig::tank)->contents;
    EXPECT_NEAR(tank.diesel, 30.0f, 1e-4f);
    EXPECT_EQ(tank.water, 0.0f);
    EXPECT_EQ(tank.gasoline, 0.0f);
    EXPECT_EQ(tank.oil, 0.0f);
    EXPECT_NEAR(world.hotbar[fillerrig::canSlot].contents.diesel, 5.0f, 1e-5f);
}

TEST(FillerTransfer, RefusalsLeaveTheWorldUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        int32_t filler;
        float seconds;
        LiquidEndpoint carried;
        const char* sentence;
    };
    const LiquidEndpoint can = hotbarSlot(fillerrig::canSlot);
    auto none = [](World&) {};
    // The first four are malformed requests: a step over 0.1 s, a NaN, a carried endpoint that is
    // a placed part, and one with a stray world id. The others are well formed and fail on the
    // state of the world or on what the ids refer to.
    const Case cases[] = {
        {"0.2 s", none, fuelrig::filler, 0.2f, can, "Invalid filler transfer request."},
        {"not a number", none, fuelrig::filler, nan, can, "Invalid filler transfer request."},
        {"carried placed part", none, fuelrig::filler, 0.1f, placedPart(fuelrig::barrel),
         "Invalid filler transfer request."},
        {"carried with a world id", none, fuelrig::filler, 0.1f,
         LiquidEndpoint{endpointHotbarSlot, fillerrig::canSlot, 0, 5}, "Invalid filler transfer request."},
        {"seated", [](World& w) { w.inPassengerSeat = true; }, fuelrig::filler, 0.1f, can,
         "Leave the seat before using the filler."},
        {"hose disconnected",
         [](World& w) {
             // The hose is taken off before the copy is made, so the comparison covers the
             // transfer alone.
             std::string ignored;
             w.disconnectFillHose(fuelrig::filler, true, ignored);
         },
         fuelrig::filler, 0.1f, can, "Connect this filler to an intact tank fill opening first."},
        {"a tank is no filler", none, fuelrig::tank, 0.1f, can,
         "Connect this filler to an intact tank fill opening first."},
        {"nothing held", none, fuelrig::filler, 0.1f, hotbarSlot(6), "Hold a liquid container to use the filler."},
        {"wrench held", none, fuelrig::filler, 0.1f, hotbarSlot(0), "Hold a liquid container to use the filler."},
        {"too far", [](World& w) { w.playerPosition.z -= 3.0; }, fuelrig::filler, 0.1f, can,
         "Move closer to the filler."},
        {"behind the filler", [](World& w) { w.playerPosition.z += 2.0; }, fuelrig::filler, 0.1f, can,
         "Move to the visible front of the filler."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fillerWorld();
        c.change(world);
        const World before = world;
        std::string message;
        float moved = 9.0f;
        EXPECT_FALSE(world.handleFillerTransfer(c.filler, 0, message, &moved, c.seconds, c.carried));
        EXPECT_EQ(message, c.sentence);
        EXPECT_EQ(moved, 0.0f);
        EXPECT_TRUE(world == before);
    }
}

TEST(DrinkFromContainer, HalfALitreOfWaterGivesThirtyFivePoints)
{
    World world = pourWorld();
    world.hotbar[pour::canSlot].contents = mixtureOf(3.0f, 0, 0, 0);
    const float thirst = world.thirst;
    float hydration = 0.0f;
    std::string message;
    ASSERT_TRUE(world.drinkFromContainer(hydration, message, hotbarSlot(pour::canSlot))) << message;
    // One drink takes 0.5 L from the 3 L can and is worth 35 points.
    EXPECT_EQ(hydration, 35.0f);
    EXPECT_EQ(world.hotbar[pour::canSlot].contents, mixtureOf(2.5f, 0, 0, 0));
    EXPECT_EQ(world.thirst, thirst);  // the caller adds the points

    // One factory bottle of a stack is drunk dry and goes to the pack.
    ASSERT_TRUE(world.drinkFromContainer(hydration, message, hotbarSlot(pour::bottleSlot))) << message;
    EXPECT_EQ(hydration, 35.0f);
    // Seven full bottles stay in the slot, and the emptied one becomes its own pack entry because
    // its contents no longer match the stack.
    EXPECT_EQ(world.hotbar[pour::bottleSlot], itemOf(kindValue(ItemKind::WaterBottle), 7));
    ASSERT_EQ(world.pack.entries.size(), 1u);
    EXPECT_EQ(world.pack.entries[0].item, itemOf(kindValue(ItemKind::WaterBottle), mixtureOf(0, 0, 0, 0)));
}

TEST(DrinkFromContainer, RefusalsLeaveTheWorldUnchanged)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        LiquidEndpoint endpoint;
        const char* sentence;
    };
    auto none = [](World&) {};
    // Drinking needs pure water: 0.01 L of oil in 3 L is enough to refuse. The last case drinks
    // from a good can but is refused because another vessel, the tank, holds unflagged liquid;
    // contents elsewhere in the world are checked too.
    const Case cases[] = {
        {"wrench", none, hotbarSlot(0), "Choose a water container."},
        {"part that is gone", none, placedPart(999), "Choose a water container."},
        {"gasoline", none, droppedItem(pour::droppedCan), "This mixture is not drinking water."},
        {"water with a drop of oil",
         [](World& w) { w.hotbar[pour::canSlot].contents = mixtureOf(3.0f, 0, 0, 0.01f); }, hotbarSlot(pour::canSlot),
         "This mixture is not drinking water."},
        {"empty tank", none, placedPart(pour::tank), "The container is empty."},
        {"bottle stack with a full pack", fillPack, hotbarSlot(pour::bottleSlot),
         "Make room for the empty or partially filled container."},
        {"another vessel is broken", [](World& w) { w.findPart(pour::tank)->contents = mixtureOf(1, 0, 0, 0, false); },
         hotbarSlot(pour::canSlot), "Invalid placed fluid contents."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = pourWorld();
        c.change(world);
        const World before = world;
        float hydration = 9.0f;
        std::string message;
        EXPECT_FALSE(world.drinkFromContainer(hydration, message, c.endpoint));
        EXPECT_EQ(message, c.sentence);
        // Hydration goes to 0 on refusal, so the points a caller adds cannot be left over from an
        // earlier drink.
        EXPECT_EQ(hydration, 0.0f);
        EXPECT_TRUE(world == before);
    }
}

TEST(DrainWaterBottle, OnlyAFullBottleOfWaterEmpties)
{
    InventoryGrid grid;
    // Entry 1 is a stack of two factory bottles and entry 5 a single bottle with its full 0.5 L
    // recorded. Entries 2 to 4 are not full bottles of pure water: one has 0.3 L, one is 0.49 L of
    // water plus 0.01 L of oil, and one is a jerry can.
    grid.entries = {
        InventoryEntry{1, itemOf(kindValue(ItemKind::WaterBottle), 2), 0, 0, false, false},
        InventoryEntry{2, itemOf(kindValue(ItemKind::WaterBottle), mixtureOf(0.3f, 0, 0, 0)), 1, 0, false, false},
        InventoryEntry{3, itemOf(kindValue(ItemKind::WaterBottle), mixtureOf(0.49f, 0, 0, 0.01f)), 2, 0, false, false},
        InventoryEntry{4, itemOf(kindValue(ItemKind::JerryCan), mixtureOf(5.0f, 0, 0, 0)), 4, 0, false, false},
        InventoryEntry{5, itemOf(kindValue(ItemKind::WaterBottle), mixtureOf(0.5f, 0, 0, 0)), 3, 0, false, false},
    };
    grid.nextEntryId = 6;
    ASSERT_TRUE(grid.isValid());
    for (const int32_t refused : {2, 3, 4, 99}) {
        SCOPED_TRACE(refused);
        InventoryGrid copy = grid;
        EXPECT_FALSE(drainWaterBottle(copy, refused));
        EXPECT_EQ(copy, grid);
    }

    InventoryGrid drained = grid;
    ASSERT_TRUE(drainWaterBottle(drained, 1));
    EXPECT_EQ(drained.entries[0].item, itemOf(kindValue(ItemKind::WaterBottle), 1));
    // One bottle of the stack of two is emptied and gets a new entry at the end, leaving one full
    // bottle in entry 1.
    EXPECT_EQ(drained.entries.back().item, itemOf(kindValue(ItemKind::WaterBottle), mixtureOf(0, 0, 0, 0)));
    ASSERT_TRUE(drainWaterBottle(drained, 5));
    EXPECT_TRUE(drained.isValid());
    // Empty bottles are counted over the whole grid, so the test holds whether the second empty
    // joins the first in a stack or keeps its own entry.
    int32_t empties = 0;
    for (const InventoryEntry& entry : drained.entries) {
        if (entry.item.kind == kindValue(ItemKind::WaterBottle) && entry.item.contents == mixtureOf(0, 0, 0, 0)) {
            empties += entry.item.count;
        }
    }
    EXPECT_EQ(empties, 2);
}

TEST(ValidateFluidContents, GroupsInOrder)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        const char* sentence;
    };
    // The cases follow five groups: pack, hotbar, storages, loose items and placed parts. Contents
    // fail for liquid without the stored flag, too much liquid, a negative or NaN amount, or
    // liquid in something that is not a vessel.
    const Case cases[] = {
        {"barrel in the pack with unflagged water",
         [](World& w) {
             w.pack.entries.push_back(InventoryEntry{
                 1, itemOf(kindValue(ItemKind::SteelBarrel), mixtureOf(1, 0, 0, 0, false)), 0, 0, false, false});
             w.pack.nextEntryId = 2;
         },
         "Invalid carried fluid contents."},
        {"overfilled can in the hotbar", [](World& w) { w.hotbar[pour::canSlot].contents.water = 25.0f; },
         "Invalid hotbar fluid contents."},
        {"wrench holding water", [](World& w) { w.hotbar[0].contents = mixtureOf(1, 0, 0, 0); },
         "Invalid hotbar fluid contents."},
        {"radiator in a crate overfilled",
         [](World& w) {
             Storage crate;
             crate.id = 1;
             crate.contents.entries.push_back(InventoryEntry{
                 1, itemOf(kindValue(ItemKind::CompactRadiator), mixtureOf(6, 0, 0, 0)), 0, 0, false, false});
             crate.contents.nextEntryId = 2;
             w.storages.push_back(crate);
         },
         "Invalid stored fluid contents."},
        {"dropped can with no number", [](World& w) { w.looseItems[0].item.contents.gasoline = nan; },
         "Invalid dropped fluid contents."},
        {"tank overfilled", [](World& w) { w.findPart(pour::tank)->contents.diesel = 61.0f; },
         "Invalid placed fluid contents."},
        {"sheet marked as holding something",
         [](World& w) {
             w.parts.push_back(test::partOf(3, kindValue(PartKind::CorrugatedMetalSheet), 0, Vec3{}));
             // The flag alone is enough: the sheet holds no liquid, but a part that is not a
             // vessel may not be marked as stored.
             w.parts.back().contents.stored = true;
         },
         "Invalid placed fluid contents."},
        {"hotbar before parts",
         [](World& w) {
             // Both the tank and the can are wrong; the sentence names the hotbar, which shows
             // that the hotbar is checked before the placed parts.
             w.findPart(pour::tank)->contents.diesel = 61.0f;
             w.hotbar[pour::canSlot].contents.water = -1.0f;
         },
         "Invalid hotbar fluid contents."},
    };
    std::string message;
    // The untouched world must pass first, otherwise the failures below would not prove that the
    // changes cause them.
    EXPECT_TRUE(validateFluidContents(pourWorld(), message)) << message;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = pourWorld();
        c.change(world);
        message.clear();
        EXPECT_FALSE(validateFluidContents(world, message));
        EXPECT_EQ(message, c.sentence);
    }
}

}  // namespace
}  // namespace korvale
