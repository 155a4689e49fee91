/*
 * Pins the starting values of a default-constructed World and checks that World behaves as a plain
 * value under copy and move. The defaults tests compare fields with literals, so changing a
 * default in the type means changing it here too. The copy and move tests start from the populated
 * smallBuildWorld and compare whole worlds with operator==, so they rely on that function giving
 * equal worlds on every call. The tests share no state and can run in any order.
 */
#include "world/world.h"

#include "tests/support/worlds.h"
#include "world/item_kind.h"

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(WorldDefaults, NewWorldHasTheStartingValues)
{
    const World world;

    EXPECT_EQ(world.seed, 1977u);
    EXPECT_EQ(world.generation, 2);
    EXPECT_EQ(world.contentRevision, 2);
    EXPECT_EQ(world.saveRevision, 23);
    EXPECT_EQ(world.gameVersion, "0.7.43");

    EXPECT_EQ(world.playerPosition, (Vec3{0.0, 0.0, 8.0}));
    EXPECT_EQ(world.jeepPosition, (Vec3{8.0, 0.0, -4.0}));
    EXPECT_EQ(world.jeepComponentMask, 0u);
    for (float condition : world.jeepComponentCondition) {
        EXPECT_EQ(condition, 100.0f);
    }
    for (const Finish& finish : world.jeepComponentFinish) {
        EXPECT_EQ(finish, Finish{});
    }
    EXPECT_EQ(world.jeepBonnetAnimation, -1.0f);
    EXPECT_EQ(world.jeepRadioChannel, 1);
    EXPECT_TRUE(world.campEnabled);
    EXPECT_TRUE(world.jeepPresent);

    // Exact float comparison works here because these values, such as 48, 0.5 and 37, have exact
    // binary representations.
    EXPECT_EQ(world.timeOfDay, 9.0f);
    EXPECT_EQ(world.dayCount, 0.0f);
    EXPECT_EQ(world.dayMinutes, 48.0f);
    EXPECT_EQ(world.nightShare, 0.5f);
    EXPECT_EQ(world.heatSeverity, 2);
    EXPECT_TRUE(world.hungerEnabled);
    EXPECT_TRUE(world.thirstEnabled);

    EXPECT_EQ(world.hunger, 100.0f);
    EXPECT_EQ(world.thirst, 100.0f);
    EXPECT_EQ(world.bodyTemperature, 37.0f);
    EXPECT_EQ(world.heatStress, 0.0f);
    EXPECT_EQ(world.health, 100.0f);
    EXPECT_EQ(world.platformOwner, -1);
    EXPECT_EQ(world.sleepingBed, -1);
    EXPECT_EQ(world.claimedBed, 0);
    EXPECT_FALSE(world.inDriverSeat);
    EXPECT_FALSE(world.inPassengerSeat);

    EXPECT_EQ(world.pack.width, 10);
    EXPECT_EQ(world.pack.height, 6);
    // The cell count is held apart from the dimensions and has to agree with them: 10 x 6 = 60.
    EXPECT_EQ(world.pack.cellCount, 60);
    EXPECT_EQ(world.pack.nextEntryId, 1);
    EXPECT_TRUE(world.pack.entries.empty());

    // The kind is looked up by name, so renumbering the item kinds does not disturb this check.
    // EXPECT_STREQ compares the characters, not the pointers.
    EXPECT_STREQ(itemKindInfo(world.hotbar[0].kind).name, "Wrench");
    EXPECT_EQ(world.hotbar[0].count, 1);
    EXPECT_EQ(world.hotbar[0].condition, 100.0f);
    // Starts at 1 because slot 0 holds the wrench; the remaining slots must equal a default record
    // in every field that ItemRecord's operator== compares.
    for (std::size_t slot = 1; slot < world.hotbar.size(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(world.hotbar[slot], ItemRecord{});
    }

    EXPECT_EQ(world.nextPartId, 1);
    EXPECT_EQ(world.nextStorageId, 1);
    EXPECT_EQ(world.nextBeaconId, 1);
    EXPECT_EQ(world.nextAssemblyId, 1);
    EXPECT_EQ(world.nextLooseItemId, 1);
    EXPECT_EQ(world.nextCombatEffectId, 1u);
    EXPECT_EQ(world.nextCrashSequence, 1u);

    EXPECT_TRUE(world.activePlayerPositions.empty());
    EXPECT_TRUE(world.mechanicalLinks.empty());
    EXPECT_TRUE(world.fuelLines.empty());
    EXPECT_TRUE(world.fillHoses.empty());
    EXPECT_TRUE(world.seatOccupants.empty());
    EXPECT_TRUE(world.discoveredVehicles.empty());
    EXPECT_TRUE(world.practiceTargets.empty());
    EXPECT_TRUE(world.combatEffects.empty());
    EXPECT_TRUE(world.vehicleImpacts.empty());
    EXPECT_TRUE(world.crashEvents.empty());
    EXPECT_TRUE(world.buildingLights.empty());
    EXPECT_TRUE(world.gardens.empty());
    EXPECT_TRUE(world.searchedRegisters.empty());
    EXPECT_TRUE(world.parts.empty());
    EXPECT_TRUE(world.storages.empty());
    EXPECT_TRUE(world.removedResources.empty());
    EXPECT_TRUE(world.suppressedSites.empty());
    EXPECT_TRUE(world.treeDamage.empty());
    EXPECT_TRUE(world.beacons.empty());
    EXPECT_TRUE(world.assemblies.empty());
    EXPECT_TRUE(world.looseItems.empty());
    EXPECT_TRUE(world.wildlife.empty());
    EXPECT_TRUE(world.wildlifeSpawnRecord.empty());
    EXPECT_TRUE(world.bandits.empty());
    EXPECT_TRUE(world.banditSpawnRecord.empty());
}

TEST(WorldDefaults, CharacterStartsUnarmedAndUndressed)
{
    // The member is taken out of a temporary World into an object of its own, so it stays valid
    // after the temporary is gone.
    const CharacterState character = World{}.character;
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(character.clothing[slot], 0);
        EXPECT_EQ(character.clothingCondition[slot], 100.0f);
    }
    EXPECT_EQ(character.posture, Posture::Standing);
    EXPECT_EQ(character.combat.weaponKind, kindValue(ItemKind::Empty));
    // Hotbar slots count from 0, so -1 cannot name a real one.
    EXPECT_EQ(character.combat.hotbarSlot, -1);
    EXPECT_EQ(character.combat.phase, CombatPhase::Idle);
    EXPECT_EQ(character.combat.lastAction, CombatAction::None);
}

// Saved lists are read into default records, so these defaults are what a reader
// keeps for anything it does not overwrite.
TEST(WorldDefaults, RecordsReadFromSavesStartValid)
{
    const WildlifeAnimal animal;
    EXPECT_EQ(animal.randomState, 1u);  // a zero xorshift state would never move
    EXPECT_EQ(animal.health, 40.0f);
    EXPECT_EQ(animal.threatId, -1);

    const Storage storage;
    EXPECT_EQ(storage.condition, 100.0f);
    EXPECT_TRUE(storage.pivotsWithParent);
}

TEST(WorldCopy, CopyEqualsSourceAndSharesNothing)
{
    // One row of the copy test: a label for failure output and an edit that must make a copy
    // differ from its source.
    struct Case {
        const char* name;
        std::function<void(World&)> change;
    };
    // The edits reach into elements without checking for them, so smallBuildWorld has to supply
    // each one, for example a stored item in the first chest and a path for the first bandit. Each
    // edit must also change something: clearing an empty pack, or inserting an 8 already in the
    // spawn record, would leave the copy equal and fail the test.
    const Case cases[] = {
        {"part", [](World& w) { w.parts[1].condition = 10.0f; }},
        {"build", [](World& w) { w.assemblies[0].position.x = -3.0; }},
        {"chest contents", [](World& w) { w.storages[0].contents.entries[0].item.count = 1; }},
        {"chest name", [](World& w) { w.storages[0].name = "Tools"; }},
        {"pack", [](World& w) { w.pack.entries.clear(); }},
        {"hotbar", [](World& w) { w.hotbar[0].condition = 50.0f; }},
        {"clothing", [](World& w) { w.character.clothingCondition[0] = 1.0f; }},
        {"animal", [](World& w) { w.wildlife[0].health = 0.0f; }},
        {"bandit path", [](World& w) { w.bandits[0].path[0].z = 11.0; }},
        {"dummy marks", [](World& w) { w.practiceTargets.begin()->second.marks.clear(); }},
        {"tree damage", [](World& w) { w.treeDamage.begin()->second = 2; }},
        {"spawn record", [](World& w) { w.wildlifeSpawnRecord.insert(8); }},
        {"game version", [](World& w) { w.gameVersion = "0.7.44"; }},
    };
    const World source = smallBuildWorld();
    // Built by a second call instead of copied from source. If copies shared storage, a copied
    // reference would change together with source and hide the damage.
    const World pristine = smallBuildWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World copy = source;
        EXPECT_TRUE(copy == source);
        c.change(copy);
        // Fails if operator== ignores the edited field, so a new World field needs both a
        // comparison and a row in the table.
        EXPECT_FALSE(copy == source);
        EXPECT_TRUE(source == pristine);

        // Assignment into an existing World runs different code from copy construction, so the
        // same edit is repeated for it.
        World assigned;
        assigned = source;
        EXPECT_TRUE(assigned == source);
        c.change(assigned);
        EXPECT_TRUE(source == pristine);
    }
}

// A moved-from World has no promised contents, so source and donor are compared again only after
// they have been given a new value.
TEST(WorldMove, MovedFromWorldIsAssignableAndDestructible)
{
    const World expected = smallBuildWorld();

    World source = smallBuildWorld();
    World constructed = std::move(source);
    EXPECT_TRUE(constructed == expected);
    // Source is refilled by copy assignment, while donor below is refilled by move assignment from
    // a temporary.
    source = expected;
    EXPECT_TRUE(source == expected);

    World assigned;
    World donor = smallBuildWorld();
    assigned = std::move(donor);
    EXPECT_TRUE(assigned == expected);
    donor = World{};
    EXPECT_TRUE(donor == World{});

    // A moved-from value that is simply destroyed must not take the target with it.
    {
        World temporary = smallBuildWorld();
        // The target already holds a full world, so this also covers replacing old contents. The
        // comparison waits until the block has ended and the temporary's destructor has run.
        constructed = std::move(temporary);
    }
    EXPECT_TRUE(constructed == expected);
}

}  // namespace
}  // namespace korvale
