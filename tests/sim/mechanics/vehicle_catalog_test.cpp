/*
 * Checks two linked things: the shared catalogue of built-in vehicles, and the fitting slots that
 * a world derives for the vehicle a given part belongs to. The slot tests set up a world, pick a
 * target part, ask for its slots and compare each slot's filled flag, support and world position
 * with the geometry the world itself reports. Catalogue rows serve as the expected values, so
 * counts and positions follow the builders instead of being written out here. Where a test edits
 * the part list directly, it announces the change before it asks for slots again.
 */
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Counts the index down on matching parts alone, because the short-circuit skips the decrement for
// other kinds; index 2 therefore gives the third match. The result points into world.parts, so it
// must not outlive a change to that list, which is why callers copy the part or take its id. Too
// few matches give null, and callers here dereference without asking, so the kind has to be
// present.
const Part* nthOfKind(const World& world, PartKind kind, int index = 0)
{
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(kind) && index-- == 0) {
            return &part;
        }
    }
    return nullptr;
}

// An unknown name fails the running test but still returns the first row, so the caller holds a
// valid reference and can go on.
const BuiltInVehicle& row(const char* name)
{
    for (const BuiltInVehicle& vehicle : builtInVehicleCatalog()) {
        if (vehicle.name == name) {
            return vehicle;
        }
    }
    ADD_FAILURE() << name;
    return builtInVehicleCatalog().front();
}

// A compact bus standing turned on a slope, with its entry door closed.
World closedCompactBus(int32_t& build)
{
    World world;
    world.jeepPresent = false;
    build = world.spawnCompactBus(0.7f, 100.0f, {30.0, 2.0, -12.0});
    world.findAssembly(build)->pitch = 0.05f;
    // The catalogue records hinged parts closed while the builder leaves the entry door open.
    // Shutting everything puts the build into the state that the catalogue row describes.
    for (Part& part : world.parts) {
        part.setOpen(false);
    }
    return world;
}

// The algorithm returns a signed count; the cast lets callers compare it with size() without
// mixing signs.
std::size_t countFilled(const std::vector<FittingSlot>& slots)
{
    return static_cast<std::size_t>(std::count_if(slots.begin(), slots.end(), [](const FittingSlot& s) { return s.filled; }));
}

TEST(BuiltInVehicleCatalog, RowsComeFromTheBuilders)
{
    const std::vector<BuiltInVehicle>& catalog = builtInVehicleCatalog();
    // Fatal on failure, because the lines below index rows 0 to 3.
    ASSERT_GE(catalog.size(), 4u);
    EXPECT_EQ(catalog[0].name, "Built-in Jeep");
    EXPECT_TRUE(catalog[0].isBuiltInJeep);
    EXPECT_EQ(catalog[0].rootKind, noPartKind);
    EXPECT_EQ(catalog[1].name, "Compact bus");
    EXPECT_EQ(catalog[1].rootKind, kindValue(PartKind::BusFrame));
    EXPECT_EQ(catalog[2].rootKind, kindValue(PartKind::ReferenceBusFrame));
    EXPECT_EQ(catalog[3].rootKind, kindValue(PartKind::TrailerBed));

    // A bus freshly spawned by the builder supplies the expected part count, so a change to the
    // builder does not need a new number here.
    World world;
    world.jeepPresent = false;
    world.spawnCompactBus(0.0f, 100.0f, {});
    const BuiltInVehicle& bus = catalog[1];
    ASSERT_EQ(bus.parts.size(), world.parts.size());
    // One entry per part, each -1: no bus part stands for a jeep component slot.
    EXPECT_EQ(bus.componentSlots, std::vector<int32_t>(bus.parts.size(), -1));
    // Hinged parts are recorded closed: the entry door the builder opens is shut.
    const auto door = std::find_if(bus.parts.begin(), bus.parts.end(),
                                   [](const Part& p) { return p.kind == kindValue(PartKind::BusEntryDoor); });
    ASSERT_NE(door, bus.parts.end());
    EXPECT_FALSE(door->isOpen());
    // The dome light hangs far under the roof's top: it is re-hung on a part it touches.
    const auto dome = std::find_if(bus.parts.begin(), bus.parts.end(),
                                   [](const Part& p) { return p.kind == kindValue(PartKind::DomeLight); });
    ASSERT_NE(dome, bus.parts.end());
    EXPECT_NE(dome->parentPartId, bus.parts.front().id);
}

TEST(FactoryFittingSlots, JeepSlotsFollowTheJeepAndItsComponents)
{
    struct Case {
        const char* name;
        bool jeep;
        uint32_t mask;
    };
    // The mask has one bit per jeep component, bits 0 to 10. 0x7FF sets all eleven; 0x2B3 sets
    // bits 0, 1, 4, 5, 7 and 9, so the radar at bit 10 is absent along with four others.
    const Case cases[] = {
        {"every component", true, 0x7FFu},
        {"some components, no radar", true, 0x2B3u},
        {"no jeep", false, 0x7FFu},
    };
    const BuiltInVehicle& jeepRow = builtInVehicleCatalog()[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.jeepPresent = c.jeep;
        world.jeepComponentMask = c.mask;
        world.jeepPosition = {5.0, 1.0, -2.0};
        world.jeepYaw = 1.1f;
        Part target;
        // The flag alone ties the target to the jeep; the part has no kind or place set, so the
        // slots cannot depend on them.
        target.onJeep = true;
        const std::vector<FittingSlot> slots = world.factoryFittingSlots(target);
        // The mask is still full in this case, so the empty result comes from the missing jeep.
        if (!c.jeep) {
            EXPECT_TRUE(slots.empty());
            continue;
        }
        ASSERT_EQ(slots.size(), jeepRow.parts.size());
        // Slots 0 to 9 follow the order of the mask bits and of the first ten catalogue parts. An
        // absent component keeps its slot and is merely unfilled, which is why the slot count
        // above is the same for both masks. The jeep is moved and turned, so the position check
        // covers the whole transform.
        for (uint32_t slot = 0; slot < 10; ++slot) {
            EXPECT_EQ(slots[slot].componentSlot, static_cast<int32_t>(slot));
            EXPECT_EQ(slots[slot].filled, (c.mask & (1u << slot)) != 0u) << slot;
            EXPECT_EQ(slots[slot].supportPartId, 0);
            expectNear(slots[slot].worldPosition, world.jeepPointToWorld(jeepRow.parts[slot].position), 1e-9);
        }
        // The radar is looked up by kind, so its index in the list is left open, while its filled
        // flag still has to follow bit 10.
        const auto radar = std::find_if(slots.begin(), slots.end(), [](const FittingSlot& s) {
            return s.part.kind == kindValue(PartKind::RadarScreen);
        });
        ASSERT_NE(radar, slots.end());
        EXPECT_EQ(radar->filled, (c.mask & (1u << 10)) != 0u);
    }
}

TEST(FactoryFittingSlots, LooseAndUnknownTargetsGetNone)
{
    World world;
    Part loose;
    loose.kind = kindValue(PartKind::Wheel);
    EXPECT_TRUE(world.factoryFittingSlots(loose).empty());
    Part onMissingBuild = loose;
    // No build was added to this world, so the id points at nothing and the answer must be empty,
    // not a failure.
    onMissingBuild.assemblyId = 7;
    EXPECT_TRUE(world.factoryFittingSlots(onMissingBuild).empty());
}

TEST(FactoryFittingSlots, FreshCompactBusIsFullAndAWheelPlaceFreesAndRefills)
{
    int32_t build = 0;
    World world = closedCompactBus(build);
    // Copied, not pointed to, since the part list is edited further down.
    const Part target = *nthOfKind(world, PartKind::Wheel, 2);
    const std::vector<FittingSlot> slots = world.factoryFittingSlots(target);
    // Every factory part but the frame hangs on another and gets a slot, all filled.
    EXPECT_EQ(slots.size(), row("Compact bus").parts.size() - 1);
    EXPECT_EQ(countFilled(slots), slots.size());
    for (const FittingSlot& slot : slots) {
        // A slot carries a template of the part to fit: it has no id of its own yet, but already
        // names the build and the parent it would hang on.
        EXPECT_EQ(slot.part.id, 0);
        EXPECT_EQ(slot.part.assemblyId, build);
        EXPECT_EQ(slot.part.parentPartId, slot.supportPartId);
        EXPECT_NE(slot.supportPartId, 0);
    }

    // Take the rear left wheel off: exactly its slot is free.
    const Part wheel = *nthOfKind(world, PartKind::Wheel, 2);
    // Measured while the wheel is still in place; this is where the freed slot has to appear.
    const Vec3 wheelAt = world.partWorldPosition(wheel);
    std::erase_if(world.parts, [&](const Part& p) { return p.id == wheel.id; });
    notePartListChanged(world);
    // Another wheel of the same bus is the target this time. The slots describe the whole vehicle,
    // so their number must not change.
    const std::vector<FittingSlot> without = world.factoryFittingSlots(*nthOfKind(world, PartKind::Wheel, 0));
    ASSERT_EQ(without.size(), slots.size());
    // Exactly one slot is unfilled, which also guarantees that the search below finds something to
    // dereference.
    ASSERT_EQ(countFilled(without), slots.size() - 1);
    const auto freeSlot = std::find_if(without.begin(), without.end(), [](const FittingSlot& s) { return !s.filled; });
    EXPECT_EQ(freeSlot->part.kind, kindValue(PartKind::Wheel));
    EXPECT_EQ(freeSlot->supportPartId, wheel.parentPartId);
    expectNear(freeSlot->worldPosition, wheelAt, 1e-6);

    // A road wheel set into the place fills it as a wheel would.
    Part road = wheel;
    // Parent and position are kept from the removed wheel, while id, kind and size change. The
    // place must therefore accept a different wheel kind even without the original size.
    road.id = world.nextPartId++;
    road.kind = kindValue(PartKind::SpokedRoadWheel);
    road.size = {};
    world.parts.push_back(road);
    notePartListChanged(world);
    EXPECT_EQ(countFilled(world.factoryFittingSlots(road)), slots.size());
}

TEST(FactoryFittingSlots, SlotsTurnWithATurnedBearing)
{
    int32_t build = 0;
    World world = closedCompactBus(build);
    // The lookup by id turns the read-only result into a part that can be changed. The reference
    // stays valid because no part is added or removed afterwards.
    Part& bearing = *world.findPart(nthOfKind(world, PartKind::Bearing, 0)->id);
    bearing.turnAngle = 0.4f;
    const Part wheel = *nthOfKind(world, PartKind::Wheel, 0);
    // The wheel has to hang on this very bearing, otherwise turning it would prove nothing about
    // the wheel's slot.
    ASSERT_EQ(wheel.parentPartId, bearing.id);
    const std::vector<FittingSlot> slots = world.factoryFittingSlots(wheel);
    const auto slot = std::find_if(slots.begin(), slots.end(), [&](const FittingSlot& s) {
        return s.supportPartId == bearing.id && s.part.kind == kindValue(PartKind::Wheel);
    });
    ASSERT_NE(slot, slots.end());
    EXPECT_TRUE(slot->filled);
    expectNear(slot->worldPosition, world.partWorldPosition(wheel), 1e-6);
    // Position alone would miss a slot that moved with the bearing but kept its old orientation,
    // so the three axes are compared as well.
    const std::array<Vec3, 3> axes = world.partAxes(wheel);
    for (int k = 0; k < 3; ++k) {
        expectNear(slot->axes[k], axes[k], 1e-6);
    }
    // Unturned, the slot would lie elsewhere.
    bearing.turnAngle = 0.0f;
    // The slot was computed while the bearing was turned by 0.4. The gap to the wheel's unturned
    // place shows that the match above was not true for any angle.
    EXPECT_GT(length(world.partWorldPosition(wheel) - slot->worldPosition), 0.01);
}

// A build of the compact bus's rear left wheel, with or without the rear axle and the
// other rear wheel; the frame was never placed.
World rearWheelsWithoutFrame(int32_t& build, bool axleAndBothWheels)
{
    World world;
    world.jeepPresent = false;
    std::string message;
    // A non-fatal check, because the fatal kind cannot be used in a function that returns a value.
    // The call also writes the new build's id for the caller.
    EXPECT_TRUE(createAssembly(world, build, message, {4.0, 0.0, 9.0}));
    world.findAssembly(build)->yaw = 0.3f;
    const Vec3 wheel{0.28f, 1.18f, 1.18f};
    if (!axleAndBothWheels) {
        // Parent 0 leaves the wheel hanging on no part, so nothing but its position hints at the
        // missing frame.
        world.addPrefabPart(build, kindValue(PartKind::Wheel), 0, 100.0f, 0.0f, {-1.23f, 0.64f, 2.35f}, wheel);
        return world;
    }
    const int32_t axle = world.addPrefabPart(build, kindValue(PartKind::TrailerAxle), 0, 100.0f, 0.0f,
                                             {0.0, 0.64f, 2.35f}, {});
    world.addPrefabPart(build, kindValue(PartKind::Wheel), axle, 100.0f, 0.0f, {-1.23f, 0.64f, 2.35f}, wheel);
    world.addPrefabPart(build, kindValue(PartKind::Wheel), axle, 100.0f, 0.0f, {1.23f, 0.64f, 2.35f}, wheel);
    return world;
}

TEST(FactoryFittingSlots, InfersTheMissingRootFromTheBestPose)
{
    const Part& frame = row("Compact bus").parts.front();
    struct Case {
        const char* name;
        bool axleAndBothWheels;
        Vec3 frameAt;  // build frame
        PartKind support;
        std::size_t filled;
    };
    // With the axle the rear-wheel pose explains the most parts; a lone wheel is
    // explained once by every wheel place and the first (front left) wins the tie.
    const Case cases[] = {
        {"axle and two wheels", true, frame.position, PartKind::TrailerAxle, 2},
        {"lone wheel", false, frame.position + Vec3{-1.23f, 0.64f, 2.35f} - Vec3{-1.23f, 0.64f, -3.95f},
         PartKind::Wheel, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t build = 0;
        const World world = rearWheelsWithoutFrame(build, c.axleAndBothWheels);
        const Part target = *nthOfKind(world, PartKind::Wheel, 0);
        const std::vector<FittingSlot> slots = world.factoryFittingSlots(target);
        ASSERT_FALSE(slots.empty());
        // The missing frame comes first in the list. Its support is a part that already stands, so
        // here the root hangs on the axle or wheel instead of the other way round.
        const FittingSlot& root = slots.front();
        EXPECT_EQ(root.part.kind, kindValue(PartKind::BusFrame));
        EXPECT_FALSE(root.filled);
        EXPECT_EQ(root.supportPartId, nthOfKind(world, c.support)->id);
        expectNear(root.worldPosition, world.assemblyPointToWorld(false, build, c.frameAt), 1e-5);
        // The wheels standing in their inferred places fill their slots.
        EXPECT_EQ(countFilled(slots), c.filled);
    }
}

TEST(FactoryFittingSlots, RootOfAnotherSizeGivesNone)
{
    int32_t build = 0;
    World world = rearWheelsWithoutFrame(build, true);
    // The kind is right but the size is not the catalogue frame's. Without any frame the same
    // wheels do get slots, so a root that does not match must stop the search rather than be
    // ignored.
    world.addPrefabPart(build, kindValue(PartKind::BusFrame), 0, 100.0f, 0.0f, {0.0, 0.55f, 0.0}, {3.0, 1.1, 10.0});
    EXPECT_TRUE(world.factoryFittingSlots(*nthOfKind(world, PartKind::Wheel, 0)).empty());
}

TEST(BuiltInVehicleCatalog, ThreadsShareOneCatalogue)
{
    // Both vectors get their full size before the threads start, and each thread writes its own
    // index, so no lock is needed and nothing is reallocated meanwhile.
    std::vector<const std::vector<BuiltInVehicle>*> seen(4, nullptr);
    std::vector<std::size_t> sizes(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 4; ++i) {
        threads.emplace_back([&seen, &sizes, i] {
            const std::vector<BuiltInVehicle>& catalog = builtInVehicleCatalog();
            seen[i] = &catalog;
            sizes[i] = catalog[1].parts.size();
        });
    }
    // Joining comes before reading: it makes the threads' writes visible here.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < 4; ++i) {
        // Equal addresses show that every thread got the same object, and the sizes show that it
        // was already filled when they read it.
        EXPECT_EQ(seen[i], &builtInVehicleCatalog());
        EXPECT_EQ(sizes[i], builtInVehicleCatalog()[1].parts.size());
    }
}

}  // namespace
}  // namespace korvale
