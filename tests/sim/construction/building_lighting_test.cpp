/*
 * Checks how switches, fixtures and fluorescent tubes change a World, both for the lights of
 * generated buildings and for lights placed as parts. A building's state is stored in
 * world.buildingLights under its structure key, and the record appears with the first change; a
 * placed light keeps its on bit and tubes in the Part itself. A refused action returns false, puts
 * a sentence in message and leaves the World equal to a copy taken beforehand. Removed switches,
 * fixtures and tubes become carried items, so lack of room is a reason to refuse.
 * validateBuildingLighting then defines which stored records and part tubes are legal.
 */
#include "sim/construction/building_lighting.h"

#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "sim/construction/light_sources.h"
#include "sim/construction/part_kind.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::fixtureTarget;
using test::itemOf;
using test::landmarkOfKind;
using test::lightPartOf;
using test::partTarget;


// Shared by the six actions that would have to create a record in a full store, so they all have
// to give the same sentence.
const char* const noRoomForRecords = "This world cannot record any more lighting changes.";

// One record holds a single condition for its whole stack, so tubeOf(60, 2) stands for two tubes
// at 60 each.
ItemRecord tubeOf(float condition, int32_t count = 1)
{
    ItemRecord tube = itemOf(kindValue(ItemKind::FluorescentTube), count);
    tube.condition = condition;
    return tube;
}

// Items of a kind carried, with their conditions, pack entries first.
std::vector<float> carriedConditions(const World& world, int32_t kind)
{
    std::vector<float> out;
    for (const InventoryEntry& entry : world.pack.entries) {
        // The kind test is part of the loop condition, so an entry of another kind adds nothing,
        // while a stack of 2 at 60 adds 60 twice.
        for (int32_t i = 0; i < entry.item.count && entry.item.kind == kind; ++i) {
            out.push_back(entry.item.condition);
        }
    }
    // The hotbar is read after the pack, so the order of the expected lists in the tests matters.
    for (const ItemRecord& held : world.hotbar) {
        for (int32_t i = 0; i < held.count && held.kind == kind; ++i) {
            out.push_back(held.condition);
        }
    }
    return out;
}

// A World whose fuel station (kind 0 landmark, key 1) has a stored state with fixture 0
// holding the given tubes, and a troffer part 5 and a dome light part 6 nearby.
World fixtureWorld(const std::array<float, 4>& tubes)
{
    World world;
    const PointOfInterest station = landmarkOfKind(world, 0);
    BuildingLighting state = world.buildingLightingState(station);
    // An uncommon value, so that a later check can tell whether the fixture's own condition
    // survived or moved to the carried item.
    state.fixtures[0].condition = 70.0f;
    state.fixtures[0].tubeCondition = tubes;
    // The state edited above is a copy, so it takes effect only once it is stored under the
    // structure's key.
    world.buildingLights[structureLightingKey(station)] = state;
    Part part = lightPartOf(5, kindValue(PartKind::FluorescentTroffer), {60.0, 3.0, -60.0}, true);
    part.tubeCondition = tubes;
    world.parts.push_back(part);
    world.parts.push_back(lightPartOf(6, kindValue(PartKind::DomeLight), {62.0, 3.0, -60.0}, true));
    // Parts 5 and 6 were added by hand, so the id counter has to be moved past them.
    world.nextPartId = 7;
    return world;
}

// Fills the building lighting store with site-tagged keys up to its limit.
void fillLightingStore(World& world)
{
    // Holds one fixture because validation rejects a record with an empty fixture list. The fields
    // are on, the fixtures and switchRemoved, in that order.
    BuildingLighting record{false, {BuildingFixture{}}, false};
    // The loop ends on the size of the store and not on i, so records that were already there
    // count toward the limit and a repeated key merely costs another pass.
    for (uint64_t i = 0; world.buildingLights.size() < maxBuildingLightingRecords; ++i) {
        world.buildingLights[(siteTag << identityTagShift) | (i + 1000)] = record;
    }
}

TEST(LightStructure, PresentOnlyWhereTheWorldGeneratesIt)
{
    const World world;
    const PointOfInterest station = landmarkOfKind(world, 0);
    auto moved = [&](double dx, double dy) {
        PointOfInterest site = station;
        site.x += dx;
        site.y += dy;
        return site;
    };
    PointOfInterest otherKind = station;
    otherKind.kind = kindValue(SiteKind::Diner);
    PointOfInterest otherId = station;
    // Only the id differs here; place and kind still match the station, so the id must be compared
    // on its own.
    otherId.id = (siteTag << identityTagShift) | 5;
    PointOfInterest notFinite = station;
    // Comparisons such as < and > are false for NaN, so a plain test for being too far away would
    // let this site through.
    notFinite.x = std::numeric_limits<double>::quiet_NaN();
    PointOfInterest far = station;
    far.x = 2.0e6;
    struct Case { const char* name; PointOfInterest site; bool present; };
    // The site passed in is checked against what the world generates at that place. An offset of
    // 0.01 in x is accepted and 0.1 is not, so the tolerance lies between them. Most rows change a
    // single field of the real station, which ties the result to that field.
    const Case cases[] = {
        {"fuel station", station, true},
        {"a centimetre off", moved(0.01, 0.0), true},
        {"ten centimetres off", moved(0.1, 0.0), false},
        {"too high", moved(0.0, 2.0e4), false},
        {"another kind", otherKind, false},
        {"another site id", otherId, false},
        {"landmark without lights", landmarkOfKind(world, 2), false},
        {"not finite", notFinite, false},
        {"beyond the world", far, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.isLightStructurePresent(c.site), c.present);
    }
}

TEST(BuildingSwitch, FirstToggleCreatesTheRecordAndLightsFollow)
{
    World world;
    const PointOfInterest station = landmarkOfKind(world, 0);
    // Read before any record exists, so these are the generated defaults that the stored record is
    // compared with below.
    const BuildingLighting defaults = world.buildingLightingState(station);
    // Old text in message shows that a successful toggle clears it.
    std::string message = "stale";
    ASSERT_TRUE(world.toggleBuildingSwitch(station, message));
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.buildingLights.size(), 1u);
    BuildingLighting expected = defaults;
    expected.on = true;
    // The new record must be the defaults with nothing but the on flag changed, so creating it may
    // not alter fixtures or tubes.
    EXPECT_EQ(world.buildingLights.at(1), expected);
    for (const LightSource& light : test::lightsOf(world.lightSourcesNear(40.0f, {48.0, 0.0, -65.0}), station)) {
        EXPECT_TRUE(light.on);
    }

    // A building's lights share one switch, so toggling fixture 2 flips the flag for the whole
    // building. The record then equals the defaults again, yet it stays in the store and is not
    // erased.
    ASSERT_TRUE(world.toggleLight(fixtureTarget(station, 2), message));
    ASSERT_EQ(world.buildingLights.size(), 1u);
    EXPECT_EQ(world.buildingLights.at(1), defaults);
}

TEST(BuildingSwitch, TakenSwitchKeepsTheLightsBurning)
{
    World world;
    const PointOfInterest station = landmarkOfKind(world, 0);
    std::string message;
    ASSERT_TRUE(world.toggleBuildingSwitch(station, message));
    ASSERT_TRUE(world.takeBuildingSwitch(station, message));
    EXPECT_EQ(message, "");
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::WallLightSwitch)), std::vector<float>{100.0f});
    // Taking the switch leaves the on flag as it was and only marks the switch as removed, so the
    // lights keep the state they had at that moment.
    EXPECT_TRUE(world.buildingLights.at(1).on);
    EXPECT_TRUE(world.buildingLights.at(1).switchRemoved);
    EXPECT_TRUE(test::switchesOf(world.lightSwitchesNear(40.0f, {48.0, 0.0, -65.0}), station).empty());
    const std::vector<LightSource> lights = test::lightsOf(world.lightSourcesNear(40.0f, {48.0, 0.0, -65.0}), station);
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_TRUE(lights[0].on);

    const World before = world;
    // Fixture lights are toggled through the building's switch, so with the switch gone this route
    // is refused as well, and the World must stay exactly as it was.
    EXPECT_FALSE(world.toggleLight(fixtureTarget(station, 1), message));
    EXPECT_EQ(message, "That switch has been removed.");
    EXPECT_TRUE(world == before);
}

TEST(LightActions, RefusalsLeaveTheWorldUnchanged)
{
    using Action = std::function<bool(World&, std::string&)>;
    const PointOfInterest station = landmarkOfKind(World{}, 0);
    PointOfInterest gone = station;
    // Five metres is far beyond the position tolerance, so no generated building matches this
    // site.
    gone.x += 5.0;
    auto plain = [](World&) {};
    struct Case {
        const char* name;
        std::function<void(World&)> setup;
        Action action;
        const char* sentence;
    };
    // Each row prepares a World, runs one action and names the exact sentence expected. Several
    // actions can fail for more than one reason, so a setup has to satisfy the checks that come
    // before the one under test; the row without room for the replaced tube, for instance, must
    // still carry a tube to install.
    const Case cases[] = {
        {"switch of no building", plain,
         [&](World& w, std::string& m) { return w.toggleBuildingSwitch(gone, m); }, "That light switch is unavailable."},
        {"taking the switch of no building", plain,
         [&](World& w, std::string& m) { return w.takeBuildingSwitch(gone, m); }, "That light switch is unavailable."},
        {"taking a switch twice",
         [&](World& w) { w.buildingLights[1] = BuildingLighting{false, {BuildingFixture{}}, true}; },
         [&](World& w, std::string& m) { return w.takeBuildingSwitch(station, m); }, "That switch has been removed."},
        {"switch without room", fillPackAndItemSlots,
         [&](World& w, std::string& m) { return w.takeBuildingSwitch(station, m); }, "Make room for the switch."},
        {"fixture of no building", plain,
         [&](World& w, std::string& m) { return w.toggleLight(fixtureTarget(gone, 0), m); },
         "That building fixture is unavailable."},
        {"fixture index past the list", plain,
         [&](World& w, std::string& m) { return w.toggleLight(fixtureTarget(station, 4), m); },
         "That fixture has already been removed."},
        {"negative fixture index", plain,
         [&](World& w, std::string& m) { return w.toggleLight(fixtureTarget(station, -1), m); },
         "That fixture has already been removed."},
        {"removed fixture",
         [&](World& w) {
             BuildingLighting state = w.buildingLightingState(station);
             state.fixtures[3].removed = true;
             // A removed fixture may not hold tubes, so all four slots are emptied along with
             // setting the flag. Otherwise the record would break the rule that
             // validateBuildingLighting enforces.
             state.fixtures[3].tubeCondition = {-1, -1, -1, -1};
             w.buildingLights[1] = state;
         },
         [&](World& w, std::string& m) { return w.removeFluorescentTube(fixtureTarget(station, 3), 0, m); },
         "That fixture has already been removed."},
        {"missing part", plain, [](World& w, std::string& m) { return w.toggleLight(partTarget(40), m); },
         "That fixture is no longer present."},
        {"a switch is no light", [](World& w) { w.parts.push_back(lightPartOf(40, kindValue(PartKind::WallLightSwitch), {}, false)); },
         [](World& w, std::string& m) { return w.toggleLight(partTarget(40), m); }, "That fixture is no longer present."},
        {"placed switch missing", [](World& w) { w.parts.push_back(lightPartOf(40, kindValue(PartKind::DomeLight), {}, false)); },
         [](World& w, std::string& m) { return w.togglePartSwitch(40, m); }, "That switch is unavailable."},
        {"placed switch broken",
         [](World& w) {
             w.parts.push_back(lightPartOf(40, kindValue(PartKind::WallLightSwitch), {}, false));
             w.parts.back().condition = 0.0f;
             // A light one metre from the switch gives it something to work, so the refusal comes
             // from the switch's condition of 0 and not from a lack of lights.
             w.parts.push_back(lightPartOf(41, kindValue(PartKind::DomeLight), {1.0, 0.0, 0.0}, false));
         },
         [](World& w, std::string& m) { return w.togglePartSwitch(40, m); }, "The switch is broken."},
        {"tube slot 4", plain,
         [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 0), 4, -1, m); },
         "Choose a valid tube position."},
        {"hotbar slot 7", plain,
         [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 0), 0, 7, m); },
         "Choose a valid tube position."},
        {"hotbar slot -2", plain,
         [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 0), 0, -2, m); },
         "Choose a valid tube position."},
        {"tube into a dome light", [](World& w) { w.parts.push_back(lightPartOf(40, kindValue(PartKind::DomeLight), {}, false)); },
         [](World& w, std::string& m) { return w.installFluorescentTube(partTarget(40), 0, -1, m); },
         "This light does not use fluorescent tubes."},
        {"no tube carried", plain,
         [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 0), 0, -1, m); },
         "Carry a fluorescent tube first."},
        {"named slot holds no tube", [](World& w) { w.pack.addItems(tubeOf(90.0f)); },
         [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 0), 0, 5, m); },
         "Carry a fluorescent tube first."},
        {"no room for the replaced tube",
         [](World& w) {
             fillPackAndItemSlots(w);
             // Installing uses one of the two tubes and leaves the other in slot 5. With
             // everything else full, the tube that comes out of the fixture has nowhere to go. A
             // single tube would have freed its own slot.
             w.hotbar[5] = tubeOf(90.0f, 2);  // the slot stays taken
         },
         [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 0), 0, 5, m); },
         "Make room for the removed tube."},
        {"take tube slot -1", plain,
         [&](World& w, std::string& m) { return w.removeFluorescentTube(fixtureTarget(station, 0), -1, m); },
         "Choose a valid tube position."},
        {"take from an empty slot", plain,
         [&](World& w, std::string& m) { return w.removeFluorescentTube(fixtureTarget(station, 0), 3, m); },
         "That tube position is empty."},
        {"take a tube from a dome light", [](World& w) { w.parts.push_back(lightPartOf(40, kindValue(PartKind::DomeLight), {}, false)); },
         [](World& w, std::string& m) { return w.removeFluorescentTube(partTarget(40), 0, m); },
         "That tube position is empty."},
        {"no room for a taken tube", fillPackAndItemSlots,
         [&](World& w, std::string& m) { return w.removeFluorescentTube(fixtureTarget(station, 0), 0, m); },
         "Make room for the removed tube."},
        {"no room for the fixture", fillPackAndItemSlots,
         [&](World& w, std::string& m) { return w.removeLightFixture(fixtureTarget(station, 0), m); },
         "Make room for the fixture and tubes."},
        {"no room for its four tubes",
         [&](World& w) {
             // All four slots count as filled, because 0 is a dead tube that still has to be
             // carried away. Only -1 marks an empty slot.
             BuildingLighting state = w.buildingLightingState(station);
             state.fixtures[1].tubeCondition = {90, 80, 0, 70};
             w.buildingLights[1] = state;
             // A completely full inventory gets the shorter sentence of the row above. This setup
             // gets past that check and fails on the tubes.
             test::fillPackLeaving(w, 2, 4);
         },
         [&](World& w, std::string& m) { return w.removeLightFixture(fixtureTarget(station, 1), m); },
         "Make room for the fixture and all installed tubes."},
        {"light part gone", plain, [](World& w, std::string& m) { return w.removeLightFixture(partTarget(40), m); },
         "That fixture is no longer present."},
        {"light part in an occupied build",
         [](World& w) {
             // Replaces the whole World, which is fine because the loop takes its comparison copy
             // only after setup has run.
             w = test::lightBuildWorld();
             w.seatOccupants.push_back(SeatOccupancy{7, test::lightrig::build, 9, true, 80.0f, 0});
         },
         [](World& w, std::string& m) { return w.removeLightFixture(partTarget(test::lightrig::troffer), m); },
         "Everyone must leave this vehicle before removing parts."},
        {"light part is a hitch's hardware",
         [](World& w) {
             w = test::lightBuildWorld();
             w.assemblies.push_back(Assembly{});
             w.assemblies.back().id = w.nextAssemblyId++;
             w.assemblies.back().hitched = true;
             // The connection is recorded on the added build and not on the dome light. Removing a
             // part therefore has to look for builds that name it as their hitch hardware.
             w.assemblies.back().hitchBallPartId = test::lightrig::dome;
         },
         [](World& w, std::string& m) { return w.removeLightFixture(partTarget(test::lightrig::dome), m); },
         "Unhitch this connection before removing its hardware."},
        {"no room for a light part",
         [](World& w) {
             w = test::lightBuildWorld();
             fillPackAndItemSlots(w);
         },
         [](World& w, std::string& m) { return w.removeLightFixture(partTarget(test::lightrig::dome), m); },
         "Make room for the fixture and tubes."},
        {"no room for a troffer part's tubes",
         [](World& w) {
             w = test::lightBuildWorld();
             test::fillPackLeaving(w, 2, 4);
         },
         [](World& w, std::string& m) { return w.removeLightFixture(partTarget(test::lightrig::troffer), m); },
         "Make room for the fixture and all installed tubes."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.setup(world);
        // Taken after setup, so the comparison below shows only what the action did. A partial
        // change, such as a spent tube or a new lighting record, would make the two differ.
        const World before = world;
        std::string message;
        EXPECT_FALSE(c.action(world, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(LightActions, FullLightingStoreRefusesNewRecordsOnly)
{
    World base;
    const PointOfInterest station = landmarkOfKind(base, 0);
    const PointOfInterest diner = landmarkOfKind(base, 1);
    // With a tube carried, the install action gets past the check for one and is stopped by the
    // full store instead.
    base.pack.addItems(tubeOf(90.0f));
    fillLightingStore(base);
    // Gives up one filler record so that the diner's can take its place. The store ends exactly at
    // its limit, and the station still has no record.
    base.buildingLights.erase(base.buildingLights.begin());
    base.buildingLights[structureLightingKey(diner)] = base.buildingLightingState(diner);
    ASSERT_EQ(base.buildingLights.size(), maxBuildingLightingRecords);

    using Action = std::function<bool(World&, std::string&)>;
    // Every one of these would be the station's first change and so would need a new record, which
    // the full store cannot take.
    const Action refused[] = {
        [&](World& w, std::string& m) { return w.toggleBuildingSwitch(station, m); },
        [&](World& w, std::string& m) { return w.toggleLight(fixtureTarget(station, 0), m); },
        [&](World& w, std::string& m) { return w.takeBuildingSwitch(station, m); },
        [&](World& w, std::string& m) { return w.installFluorescentTube(fixtureTarget(station, 3), 3, -1, m); },
        [&](World& w, std::string& m) { return w.removeFluorescentTube(fixtureTarget(station, 0), 0, m); },
        [&](World& w, std::string& m) { return w.removeLightFixture(fixtureTarget(station, 0), m); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(i);
        // Each action starts from its own copy, so one that changed something could not affect the
        // next.
        World world = base;
        std::string message;
        EXPECT_FALSE(refused[i](world, message));
        EXPECT_EQ(message, noRoomForRecords);
        EXPECT_TRUE(world == base);
    }
    // A building that already has a record changes as before, and the World stays valid.
    World world = base;
    std::string message;
    EXPECT_TRUE(world.toggleBuildingSwitch(diner, message));
    EXPECT_TRUE(world.buildingLights.at(structureLightingKey(diner)).on);
    // A store exactly at the limit is still valid; the validation test further down shows that one
    // record more is not.
    EXPECT_TRUE(world.validateBuildingLighting(message)) << message;
}

TEST(Tubes, DeadTubeComesBackWhenReplaced)
{
    // Slot 0 holds a dead tube at condition 0, while the slots at -1 are empty. The two must be
    // treated differently: only the dead tube is handed back.
    World world = fixtureWorld({0.0f, -1.0f, -1.0f, -1.0f});
    const PointOfInterest station = landmarkOfKind(world, 0);
    world.pack.addItems(tubeOf(80.0f));
    std::string message;
    // Fitting into an occupied slot is a swap: the carried tube at 80 goes in and the one at 0
    // comes out. The -1 lets the action search for a tube by itself.
    ASSERT_TRUE(world.installFluorescentTube(fixtureTarget(station, 0), 0, -1, message)) << message;
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTube)), std::vector<float>{0.0f});
    const BuildingLighting& state = world.buildingLights.at(1);
    EXPECT_EQ(state.fixtures[0].tubeCondition, (std::array<float, 4>{80.0f, -1.0f, -1.0f, -1.0f}));
    // The fixture's own condition is separate from that of its tubes and must not change with
    // them.
    EXPECT_EQ(state.fixtures[0].condition, 70.0f);
    EXPECT_FALSE(state.on);  // fitting a tube switches nothing on
}

TEST(Tubes, AnySlotSearchTakesThePackBeforeHotbarSlotsFourToSix)
{
    World world = fixtureWorld({-1.0f, -1.0f, -1.0f, -1.0f});
    // Three different conditions show where each tube came from: 70 from the pack, 60 from hotbar
    // slot 5 and 50 from slot 6.
    world.pack.addItems(tubeOf(70.0f));
    world.hotbar[5] = tubeOf(60.0f, 2);
    world.hotbar[6] = tubeOf(50.0f);
    std::string message;
    ASSERT_TRUE(world.installFluorescentTube(partTarget(5), 0, -1, message));
    EXPECT_EQ(world.findPart(5)->tubeCondition[0], 70.0f);
    EXPECT_TRUE(world.pack.entries.empty());
    ASSERT_TRUE(world.installFluorescentTube(partTarget(5), 1, -1, message));
    EXPECT_EQ(world.findPart(5)->tubeCondition[1], 60.0f);
    // Only one tube leaves the stack, so slot 5 goes from two to one and keeps its condition.
    EXPECT_EQ(world.hotbar[5], tubeOf(60.0f));
    // Naming slot 6 bypasses the search, which would have taken the tube still lying in slot 5.
    ASSERT_TRUE(world.installFluorescentTube(partTarget(5), 2, 6, message));
    EXPECT_EQ(world.findPart(5)->tubeCondition[2], 50.0f);
    // Using up the last item resets the slot to a default record, with no kind or condition left
    // behind.
    EXPECT_EQ(world.hotbar[6], ItemRecord{});
    // The troffer was created switched on, and fitting three tubes must not disturb that bit.
    EXPECT_TRUE(world.findPart(5)->flags & 1u);
}

TEST(Tubes, TakingOutGivesTheTubeAndEmptiesTheSlot)
{
    World world = fixtureWorld({90.0f, 0.0f, 55.0f, -1.0f});
    const PointOfInterest station = landmarkOfKind(world, 0);
    std::string message;
    // The same call serves placed parts and building fixtures; the target decides whether the part
    // or the stored record is changed. In both cases the slot becomes -1.
    ASSERT_TRUE(world.removeFluorescentTube(partTarget(5), 2, message));
    EXPECT_EQ(world.findPart(5)->tubeCondition, (std::array<float, 4>{90.0f, 0.0f, -1.0f, -1.0f}));
    // A dead tube can be taken out like any other, since a condition of 0 still means that the
    // slot is filled.
    ASSERT_TRUE(world.removeFluorescentTube(fixtureTarget(station, 0), 1, message));
    EXPECT_EQ(world.buildingLights.at(1).fixtures[0].tubeCondition, (std::array<float, 4>{90.0f, -1.0f, 55.0f, -1.0f}));
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTube)), (std::vector<float>{55.0f, 0.0f}));
}

TEST(Fixtures, TakingABuildingFixtureGivesItWithItsTubes)
{
    World world = fixtureWorld({90.0f, 0.0f, -1.0f, 40.0f});
    const PointOfInterest station = landmarkOfKind(world, 0);
    // A full copy and not a reference, because the record itself is changed by the removal below.
    const BuildingLighting before = world.buildingLights.at(1);
    std::string message;
    ASSERT_TRUE(world.removeLightFixture(fixtureTarget(station, 0), message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTroffer)), std::vector<float>{70.0f});
    // Three tubes come back from four slots: the empty slot at -1 yields nothing, and the dead
    // tube keeps its 0.
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTube)), (std::vector<float>{90.0f, 0.0f, 40.0f}));
    BuildingLighting expected = before;
    // The fixture stays in the list and is only marked as removed. Erasing it would shift the
    // others, and targets that name fixtures 1 to 3 would then point at the wrong ones.
    expected.fixtures[0].removed = true;
    expected.fixtures[0].tubeCondition = {-1.0f, -1.0f, -1.0f, -1.0f};
    EXPECT_EQ(world.buildingLights.at(1), expected);
    const std::vector<LightSource> lights = test::lightsOf(world.lightSourcesNear(40.0f, {48.0, 0.0, -65.0}), station);
    ASSERT_EQ(lights.size(), 3u);
    // The first light reported is now fixture 1, so the index still refers to the stored list and
    // not to the position among the remaining lights.
    EXPECT_EQ(lights[0].fixtureIndex, 1);
    EXPECT_EQ(test::switchesOf(world.lightSwitchesNear(40.0f, {48.0, 0.0, -65.0}), station).size(), 1u);
    EXPECT_TRUE(world.validateBuildingLighting(message)) << message;
}

TEST(Fixtures, TakingALightPartTakesItOutOfItsBuild)
{
    namespace rig = test::lightrig;
    World world = test::lightBuildWorld();
    world.pack.entries.clear();
    // The build must be resting beforehand, or the check at the end could not show that the
    // removal made it fall.
    ASSERT_FALSE(world.assemblies.front().falling);
    const uint64_t revision = world.partListRevision.value;
    std::string message = "stale";
    ASSERT_TRUE(world.removeLightFixture(partTarget(rig::troffer), message)) << message;
    EXPECT_EQ(message, "");
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTroffer)), std::vector<float>{70.0f});
    EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTube)), (std::vector<float>{90.0f, 0.0f, 40.0f}));

    EXPECT_EQ(world.findPart(rig::troffer), nullptr);
    ASSERT_EQ(world.parts.size(), 2u);
    // Only a difference is required, so that anything relying on the part list can notice the
    // change; how far the counter moves is left open.
    EXPECT_NE(world.partListRevision.value, revision);
    // What hung from the troffer hangs from the plank now, as the troffer did.
    EXPECT_EQ(world.findPart(rig::dome)->parentPartId, rig::plank);
    EXPECT_FALSE(world.findPart(rig::dome)->onRotatingFace);
    // A loose item is let go and not handed on to the plank: its carrier becomes 0, and it stops
    // resting so that it can drop.
    EXPECT_EQ(world.looseItems.front().carrierPartId, 0);
    EXPECT_FALSE(world.looseItems.front().resting);
    ASSERT_EQ(world.fillHoses.size(), 1u);
    EXPECT_EQ(world.fillHoses.front().tankPart, 9);
    // The troffer alone kept the build on the ground.
    ASSERT_EQ(world.assemblies.size(), 1u);
    EXPECT_TRUE(world.assemblies.front().falling);
    EXPECT_TRUE(world.validateBuildingLighting(message)) << message;
}

TEST(Fixtures, LastLightPartTakesItsEmptiedBuildAlong)
{
    struct Case {
        const char* name;
        int32_t kind;
        float condition;  // a fire pit does not wear
        int32_t assemblyId;
        bool storageOnBuild;
        int32_t item;
        bool buildStays;
    };
    // Build 1 loses its only part in the first three rows and goes with it. A storage that names
    // the build keeps it alive. In the last row build 1 never had a part, yet it stays, because
    // only the removed part's own build is considered for removal.
    const Case cases[] = {
        {"dome light", kindValue(PartKind::DomeLight), 35.0f, 1, false, itemKindForPart(kindValue(PartKind::DomeLight)), false},
        {"fire pit", kindValue(PartKind::StoneFirePit), 100.0f, 1, false, itemKindForPart(kindValue(PartKind::StoneFirePit)), false},
        {"camp lamp", kindValue(PartKind::HangingCampLamp), 35.0f, 1, false, 46, false},
        {"build keeps its storage", kindValue(PartKind::DomeLight), 35.0f, 1, true, itemKindForPart(kindValue(PartKind::DomeLight)), true},
        {"light of no build", kindValue(PartKind::DomeLight), 35.0f, 0, false, itemKindForPart(kindValue(PartKind::DomeLight)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.jeepPresent = false;
        world.pack.entries.clear();
        for (int32_t id : {1, 2}) {
            world.assemblies.push_back(Assembly{});
            world.assemblies.back().id = id;
        }
        world.nextAssemblyId = 3;
        Part light = lightPartOf(5, c.kind, {20.0, 0.0, 20.0}, true);
        light.assemblyId = c.assemblyId;
        light.condition = c.condition;
        world.parts.push_back(light);
        world.parts.push_back(lightPartOf(6, kindValue(PartKind::DomeLight), {24.0, 0.0, 20.0}, false));
        // Build 2 keeps a part throughout, so it has to survive in every row.
        world.parts.back().assemblyId = 2;
        world.nextPartId = 7;
        if (c.storageOnBuild) {
            Storage crate;
            crate.id = world.nextStorageId++;
            crate.assemblyId = 1;
            world.storages.push_back(crate);
        }
        std::string message;
        ASSERT_TRUE(world.removeLightFixture(partTarget(5), message)) << message;
        // The item takes over the part's condition, 35 for the worn lights and 100 for the fire
        // pit.
        EXPECT_EQ(carriedConditions(world, c.item), std::vector<float>{c.condition});
        // None of these kinds takes tubes, so no tube items may appear alongside the light.
        EXPECT_EQ(carriedConditions(world, kindValue(ItemKind::FluorescentTube)), std::vector<float>{});
        ASSERT_EQ(world.parts.size(), 1u);
        EXPECT_EQ(world.parts.front().id, 6);
        std::vector<int32_t> builds;
        for (const Assembly& build : world.assemblies) {
            builds.push_back(build.id);
        }
        EXPECT_EQ(builds, c.buildStays ? (std::vector<int32_t>{1, 2}) : (std::vector<int32_t>{2}));
    }
}

TEST(PartSwitch, LoneSwitchWiresLoneLightsWithinEightMetres)
{
    struct Case { const char* name; double distance; bool wired; };
    // The two distances lie just either side of the 8 m limit, which applies when switch and light
    // each stand alone.
    const Case cases[] = {{"7.9 m", 7.9, true}, {"8.1 m", 8.1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = test::wiredPairWorld(c.distance);
        world.parts.push_back(lightPartOf(3, kindValue(PartKind::StoneFirePit), {301.0, 0.0, 300.0}, false));
        std::string message = "stale";
        // A toggle flips the switch's own bit and gives the wired lights the same state. The
        // second call below therefore brings both back to 0.
        ASSERT_TRUE(world.togglePartSwitch(1, message));
        EXPECT_EQ(message, "");
        EXPECT_EQ(world.findPart(1)->flags, 1u);
        EXPECT_EQ(world.findPart(2)->flags, c.wired ? 1u : 0u);
        EXPECT_EQ(world.findPart(3)->flags, 0u);  // a fire pit is lit by hand only
        ASSERT_TRUE(world.togglePartSwitch(1, message));
        EXPECT_EQ(world.findPart(1)->flags, 0u);
        EXPECT_EQ(world.findPart(2)->flags, 0u);
    }
}

TEST(PartSwitch, BuildsJeepAndParentChainsDecideTheWiring)
{
    {
        SCOPED_TRACE("same build at any distance, not another build");
        // The pair starts out as separate builds only 2 m apart, close enough to be wired as lone
        // parts.
        World world = test::wiredPairWorld(2.0);
        world.parts[1].assemblyId = world.parts[0].assemblyId;  // the light joins the switch's build
        world.parts.push_back(lightPartOf(3, kindValue(PartKind::FluorescentTroffer), {303.0, 1.4, 300.0}, false));
        world.parts.back().assemblyId = 2;
        // At x 900 this light is hundreds of metres from the switch, yet it is wired because it
        // shares the build. Part 3 is near but belongs to build 2 and stays dark, so within a
        // larger build membership decides and distance does not.
        world.parts.push_back(lightPartOf(4, kindValue(PartKind::DomeLight), {900.0, 1.4, 300.0}, false));
        world.parts.back().assemblyId = world.parts[0].assemblyId;
        std::string message;
        ASSERT_TRUE(world.togglePartSwitch(1, message));
        EXPECT_EQ(world.findPart(2)->flags, 1u);
        EXPECT_EQ(world.findPart(3)->flags, 0u);
        EXPECT_EQ(world.findPart(4)->flags, 1u);
    }
    {
        SCOPED_TRACE("a simulated build stands no longer alone");
        World world = test::wiredPairWorld(2.0);
        // The distance is still 2 m, so the only thing that breaks the connection is that one
        // build no longer counts as standing alone.
        world.assemblies[0].simulated = true;
        std::string message;
        ASSERT_TRUE(world.togglePartSwitch(1, message));
        EXPECT_EQ(world.findPart(2)->flags, 0u);
    }
    {
        SCOPED_TRACE("jeep-mounted lights follow a jeep-mounted switch");
        World world;
        world.parts.push_back(lightPartOf(1, kindValue(PartKind::WallLightSwitch), {0.5, 1.0, 0.0}, false));
        world.parts.push_back(lightPartOf(2, kindValue(PartKind::DomeLight), {-0.5, 1.0, 0.0}, false));
        // This light is not mounted on the jeep, so the jeep's switch must leave it off while the
        // mounted one comes on.
        world.parts.push_back(lightPartOf(3, kindValue(PartKind::DomeLight), {8.0, 1.0, -4.0}, false));
        world.parts[0].onJeep = true;
        world.parts[1].onJeep = true;
        std::string message;
        ASSERT_TRUE(world.togglePartSwitch(1, message));
        EXPECT_EQ(world.findPart(2)->flags, 1u);
        EXPECT_EQ(world.findPart(3)->flags, 0u);
    }
    {
        SCOPED_TRACE("world-frame parts joined through parents");
        World world;
        world.parts.push_back(lightPartOf(10, kindValue(PartKind::WeatheredPlank), {0.0, 1.0, 50.0}, false));
        world.parts.push_back(lightPartOf(11, kindValue(PartKind::WallLightSwitch), {0.0, 1.5, 50.0}, false));
        world.parts.push_back(lightPartOf(12, kindValue(PartKind::DomeLight), {3.0, 2.0, 50.0}, false));
        // Sits about 1.1 m from the switch, whereas part 12 is about 3 m away. Only part 12 shares
        // plank 10 as its parent, and that common parent is what joins it to the switch.
        world.parts.push_back(lightPartOf(13, kindValue(PartKind::DomeLight), {1.0, 2.0, 50.0}, false));
        world.parts[1].parentPartId = 10;
        world.parts[2].parentPartId = 10;
        std::string message;
        ASSERT_TRUE(world.togglePartSwitch(11, message));
        EXPECT_EQ(world.findPart(12)->flags, 1u);
        EXPECT_EQ(world.findPart(13)->flags, 0u);  // near, but the switch hangs on a parent
    }
}

TEST(ToggleLight, PartLightsFlipTheirOwnBit)
{
    World world = fixtureWorld({-1.0f, -1.0f, -1.0f, -1.0f});
    // Switches pass over a fire pit, so direct toggling is the way to light it. This part starts
    // unlit, whereas dome light 6 starts lit, so the two calls cover both directions.
    world.parts.push_back(lightPartOf(7, kindValue(PartKind::StoneFirePit), {65.0, 0.0, -60.0}, false));
    std::string message;
    ASSERT_TRUE(world.toggleLight(partTarget(7), message));
    EXPECT_EQ(world.findPart(7)->flags, 1u);
    ASSERT_TRUE(world.toggleLight(partTarget(6), message));
    EXPECT_EQ(world.findPart(6)->flags, 0u);
    // The single record is the one fixtureWorld stored. Toggling placed lights must not add any
    // for a building.
    EXPECT_EQ(world.buildingLights.size(), 1u);
}

TEST(ValidateBuildingLighting, EachRuleHasItsSentence)
{
    const uint64_t site = (siteTag << identityTagShift) | 9;
    auto withRecord = [](uint64_t key, BuildingLighting record) {
        // Captures by copy, since the returned function runs in the loop below, long after this
        // call's parameters are gone.
        return [key, record](World& w) { w.buildingLights[key] = record; };
    };
    auto fixtures = [](std::vector<BuildingFixture> list) { return BuildingLighting{true, std::move(list), false}; };
    BuildingFixture removedWithTube;
    removedWithTube.removed = true;
    removedWithTube.tubeCondition[2] = 50.0f;
    BuildingFixture fine;
    // Negative zero compares equal to zero, so it lies within the range of 0 to 100 and must be
    // accepted.
    fine.condition = -0.0f;
    // Covers both ends of the tube range, 0 and 100, together with -1 for an empty slot.
    fine.tubeCondition = {0.0f, 100.0f, -1.0f, 25.0f};
    auto tubeOfPart = [](int32_t kind, float tube) {
        return [kind, tube](World& w) {
            w.parts.push_back(lightPartOf(3, kind, {}, false));
            w.parts.back().tubeCondition[1] = tube;
        };
    };
    struct Case { const char* name; std::function<void(World&)> setup; const char* sentence; };
    // An empty sentence marks a valid World. Among plain keys 4 is accepted while 0 and 5 are not,
    // and a site-tagged key is accepted where an item-tagged one is refused. An empty fixture list
    // and one of five are both rejected. Tubes allow exactly -1 below zero, so -0.5 is invalid.
    const Case cases[] = {
        {"valid", [&](World& w) { withRecord(site, fixtures({fine}))(w); w.buildingLights[4] = fixtures({fine}); }, ""},
        {"troffer part with tubes", tubeOfPart(kindValue(PartKind::FluorescentTroffer), 50.0f), ""},
        {"too many records",
         [](World& w) {
             // Fills the store to its limit, then adds key 1. That key carries no site tag and so
             // cannot replace a filler record, which leaves the store one over.
             fillLightingStore(w);
             w.buildingLights[1] = BuildingLighting{false, {BuildingFixture{}}, false};
         },
         "Too many modified building lighting records."},
        {"key 5", withRecord(5, fixtures({fine})), "Building lighting identity or fixture count is invalid."},
        {"key 0", withRecord(0, fixtures({fine})), "Building lighting identity or fixture count is invalid."},
        {"item-tagged key", withRecord((itemTag << identityTagShift) | 9, fixtures({fine})),
         "Building lighting identity or fixture count is invalid."},
        {"no fixtures", withRecord(site, fixtures({})), "Building lighting identity or fixture count is invalid."},
        {"five fixtures", withRecord(site, fixtures({fine, fine, fine, fine, fine})),
         "Building lighting identity or fixture count is invalid."},
        {"condition NaN", withRecord(site, fixtures({BuildingFixture{std::numeric_limits<float>::quiet_NaN()}})),
         "Fixture condition is invalid."},
        {"condition 100.5", withRecord(site, fixtures({BuildingFixture{100.5f}})), "Fixture condition is invalid."},
        {"tube 101", withRecord(site, fixtures({BuildingFixture{50.0f, {101.0f, -1.0f, -1.0f, -1.0f}}})),
         "Installed tube condition is invalid."},
        {"tube -0.5", withRecord(site, fixtures({BuildingFixture{50.0f, {-0.5f, -1.0f, -1.0f, -1.0f}}})),
         "Installed tube condition is invalid."},
        {"removed with a tube", withRecord(site, fixtures({removedWithTube})), "Removed fixture still contains tubes."},
        {"dome light with a tube", tubeOfPart(kindValue(PartKind::DomeLight), 50.0f), "Part tube slots are invalid."},
        {"troffer part tube 120", tubeOfPart(kindValue(PartKind::FluorescentTroffer), 120.0f), "Part tube slots are invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.setup(world);
        // The stale text matters for the valid rows, where validation has to clear message as well
        // as return true.
        std::string message = "stale";
        // The expected result follows from the sentence: validation returns true exactly when no
        // sentence is expected.
        EXPECT_EQ(world.validateBuildingLighting(message), std::string(c.sentence).empty());
        EXPECT_EQ(message, c.sentence);
    }
}

}  // namespace
}  // namespace korvale
