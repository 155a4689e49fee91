/*
 * Exercises the save validator by breaking one known-good World at a time and checking the exact
 * sentence that comes back. Tables of rows feed expectRows, which builds a new world per row,
 * applies the row's mutation, calls validateWorld and compares both the verdict and the message.
 * Rows with an empty sentence mark values that must stay legal, often the near side of a limit
 * whose far side is another row. Rows that plant two faults at once pin the order of the checks,
 * because the first failing check supplies the message. Two plain tests cover isValidWorld and how
 * its handling of the message differs on success.
 */
#include "save/world_validator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/records.h"
#include "tests/support/validator_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;
using test::partOf;
using test::validatedWorld;

// A float NaN stays NaN when assigned to a double field, so this one constant serves both widths.
// Ordered comparisons with NaN are false, so a range check written as "below low or above high"
// would let it through; the not-a-number rows guard against that.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One mutation of validatedWorld and the sentence it must produce; an empty sentence
// means the mutated World still passes.
struct Row {
    // Goes to SCOPED_TRACE, so a failed expectation inside the shared loop tells which row it
    // belongs to.
    const char* name;
    // Receives the row's own World by reference and may change several fields, for instance to
    // keep an id counter consistent with a record it adds.
    std::function<void(World&)> mutate;
    // Compared in full, final punctuation included. A few expected sentences end without a full
    // stop, and adding one here would fail the row.
    std::string sentence;
};

// Runs the table through validateWorld, not isValidWorld, because the success branch relies on the
// message being left untouched. The EXPECT macros do not stop the loop, so one failing row does
// not hide the results of later ones.
void expectRows(const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built inside the loop so that mutations do not pile up. With a shared world, the first
        // bad row would decide the sentence for the rows after it.
        World world = validatedWorld();
        row.mutate(world);
        // A marker value that shows whether validateWorld wrote to the message. An empty string
        // could not tell "left alone" from "cleared".
        std::string message = "stale";
        const bool valid = validateWorld(world, message);
        if (row.sentence.empty()) {
            EXPECT_TRUE(valid) << message;
            EXPECT_EQ(message, "stale");
        } else {
            EXPECT_FALSE(valid);
            EXPECT_EQ(message, row.sentence);
        }
    }
}

// Looks a part up by id instead of by index, so rows do not depend on the order of the parts. With
// repeated ids the first match wins. The reference points into world.parts, so adding a part
// afterwards may invalidate it; rows that do both must call this after the push_back.
Part& partById(World& world, int32_t id)
{
    for (Part& part : world.parts) {
        if (part.id == id) {
            return part;
        }
    }
    // An unknown id means the fixture no longer matches the tests. Throwing makes that visible at
    // once instead of letting a mutation silently do nothing.
    throw std::out_of_range("no such part");
}

// Pins the difference between the two entry points on success: validateWorld leaves "stale" in
// place, while isValidWorld empties the message. The order matters, since the message must still
// hold "stale" when isValidWorld is first called for the clearing to be observable.
TEST(WorldValidator, DefaultAndFixtureWorldsPass)
{
    std::string message = "stale";
    EXPECT_TRUE(validateWorld(World{}, message));
    EXPECT_EQ(message, "stale");
    EXPECT_TRUE(isValidWorld(World{}, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(isValidWorld(validatedWorld(), message)) << message;
}

// Plants three faults in one world: generation, pitch and the mounting position of part 3. The
// orientation sentence has to come first although generation was changed before it, so the order
// of the checks decides and not the order of the edits.
TEST(WorldValidator, TheFirstFailingCheckDecides)
{
    World world = validatedWorld();
    world.generation = 1;
    world.playerPitch = 1.57f;
    partById(world, 3).position.x = 20.5;
    std::string message;
    EXPECT_FALSE(isValidWorld(world, message));
    EXPECT_EQ(message, "Orientation is invalid.");
    // Removes the pitch fault and keeps the other two. The generation sentence must now appear
    // while part 3 is still at x 20.5, which places the generation check ahead of the mounting
    // bounds.
    world.playerPitch = 0.0f;
    EXPECT_FALSE(isValidWorld(world, message));
    EXPECT_EQ(message, "World generation or resource history is invalid.");
}

// Sentences about weapons, ignition, fuel lines, storage, moving parts and the like have to reach
// the caller word for word. Anyone rewording one of them must change the matching row here as
// well.
TEST(WorldValidator, NeighbourValidatorsSpeakForThemselves)
{
    // The 12 rad/s row compares a whole diagnostic line. Numbers carry six decimals, so 12.0 reads
    // 12.000000, and assembly=1, wheels=0, hitched=0 and parent=0 come from the fixture's first
    // assembly; changing that assembly changes the expected text.
    expectRows({
        {"shells in a plank", [](World& w) { w.parts[0].loadedShells = 1; },
         "Invalid weapon or practice-target state."},
        {"oil level not a number", [](World& w) { w.jeepControls.oilLevel = nan; },
         "Invalid vehicle battery or instrument state."},
        {"negative engine speed", [](World& w) { w.jeepControls.rpm = -1.0f; }, "Invalid jeep ignition state."},
        {"fuel line without endpoints", [](World& w) { w.fuelLines.push_back(FuelLine{}); },
         "Fuel line has invalid, duplicate, or disconnected vehicle endpoints."},
        {"water in a wrench", [](World& w) { w.hotbar[0].contents.water = 1.0f; },
         "Invalid hotbar fluid contents."},
        {"wildlife clock 2", [](World& w) { w.wildlifeClock = 2.0f; }, "Invalid wildlife discovery clock"},
        {"bandit clock not a number", [](World& w) { w.banditClock = nan; }, "Invalid bandit population record"},
        {"overlapping chests", [](World& w) {
             // Copies the chest by value, gives it an unused id from the counter and empties it.
             // The copy still occupies the same region, so the overlap is what remains to be
             // reported, not a repeated id or repeated contents.
             Storage copy = w.storages[0];
             copy.id = w.nextStorageId++;
             copy.contents.entries.clear();
             w.storages.push_back(copy);
         }, "Container storage regions overlap."},
        {"swinging plank", [](World& w) { w.parts[0].openAnimation = 0.5f; }, "Invalid movable part animation"},
        {"tube in a plank", [](World& w) { w.parts[0].tubeCondition[0] = 50.0f; }, "Part tube slots are invalid."},
        {"bearing top speed 61 on a plank", [](World& w) { w.parts[0].bearingMaxSpeed = 61.0f; },
         "Invalid rotating part state."},
        {"build spinning at 12 rad/s", [](World& w) { w.assemblies[0].angularVelocity = {0.0, 12.0, 0.0}; },
         "Invalid assembly motion. assembly=1 field=angular_speed velocity=0.000000,0.000000,0.000000 "
         "angular=0.000000,12.000000,0.000000 speed=0.000000 wheels=0 hitched=0 parent=0"},
        {"lighting before the mechanics",
         [](World& w) {
             // Two faults that have single-fault rows above. The tube sentence must win over the
             // rotating part one, which fixes the order of those two checks.
             w.parts[0].tubeCondition[0] = 50.0f;
             w.parts[0].bearingMaxSpeed = 61.0f;
         },
         "Part tube slots are invalid."},
        {"the mechanics before the furniture",
         [](World& w) {
             // Continues the ordering pair above: the rotating part check must also run before the
             // bed identity check, since bed -2 alone yields "Invalid bed identity."
             w.parts[0].bearingMaxSpeed = 61.0f;
             w.sleepingBed = -2;
         },
         "Invalid rotating part state."},
        {"sleeping in bed -2", [](World& w) { w.sleepingBed = -2; }, "Invalid bed identity."},
        {"loose item speeding", [](World& w) { w.looseItems[0].velocity = {500.0, 0.0, 0.0}; },
         "Invalid loose-item physics or cargo attachment."},
    });
}

// Finish values are seed, two wear amounts, crop origin and crop size. Wear needs a nonzero seed:
// 0.2 is refused with seed 0 and accepted with seed 5. A crop must end inside the unit square, so
// slot 7 passes with origin 0.25 plus size 0.5, ending at 0.75. Slot 3 refuses both weathering and
// cropping, while slot 7 accepts them, so the rule depends on the slot.
TEST(WorldValidator, JeepBodywork)
{
    expectRows({
        {"body seed 0 with wear", [](World& w) { w.jeepBodyFinish.wearA = 0.2f; }, "Vehicle bodywork is invalid."},
        {"body weathered", [](World& w) { w.jeepBodyFinish = Finish{5, 0.2f, 0.3f, {0.0, 0.0}, {1.0, 1.0}}; }, ""},
        {"body crop past the edge", [](World& w) { w.jeepBodyFinish.cropOrigin.x = 0.5; },
         "Vehicle bodywork is invalid."},
        {"slot 3 weathered", [](World& w) { w.jeepComponentFinish[3].weatherSeed = 5; },
         "Component bodywork is invalid."},
        {"slot 3 cropped", [](World& w) { w.jeepComponentFinish[3].cropSize.x = 0.5; },
         "Component bodywork is invalid."},
        {"slot 7 weathered and cropped",
         [](World& w) { w.jeepComponentFinish[7] = Finish{5, 0.2f, 0.3f, {0.25, 0.0}, {0.5, 1.0}}; }, ""},
        {"slot 7 seed 0 with wear", [](World& w) { w.jeepComponentFinish[7].wearB = 0.1f; },
         "Component bodywork is invalid."},
    });
}

// Many rows come in pairs around a limit, such as x 1000000 against 1000000.5 or radio channel 99
// against 100. Negative zero passes for a component condition because -0.0 is not less than 0.
TEST(WorldValidator, PlayerJeepAndCamp)
{
    // Velocity 150.000001 must pass because floats near 150 are about 0.000015 apart, so narrowing
    // the double gives exactly 150. Comparing the double directly would break that row. 1e300 is
    // beyond the float range and must still be refused. Mask 2048 is bit 11 alone, one past the
    // eleven bits 0 to 10.
    expectRows({
        {"camp beyond the world", [](World& w) { w.campPosition.z = -1000000.5; }, "Camp position is invalid."},
        {"component condition 100.5", [](World& w) { w.jeepComponentCondition[4] = 100.5f; },
         "Vehicle component condition is invalid."},
        {"component condition -0", [](World& w) { w.jeepComponentCondition[4] = -0.0f; }, ""},
        {"component condition not a number", [](World& w) { w.jeepComponentCondition[10] = nan; },
         "Vehicle component condition is invalid."},
        {"a shoe on the head", [](World& w) { w.character.clothing[0] = 4; },
         "Character posture or clothing is invalid."},
        {"player at x 1000000", [](World& w) { w.playerPosition.x = 1000000.0; }, ""},
        {"player at x 1000000.5", [](World& w) { w.playerPosition.x = 1000000.5; },
         "Position is invalid or outside supported world bounds."},
        {"player at y 10001", [](World& w) { w.playerPosition.y = 10001.0; },
         "Position is invalid or outside supported world bounds."},
        {"jeep at infinity", [](World& w) { w.jeepPosition.z = infinity; },
         "Position is invalid or outside supported world bounds."},
        {"bed not a number", [](World& w) { w.bedPosition.x = nan; },
         "Position is invalid or outside supported world bounds."},
        {"pitch 1.56", [](World& w) { w.playerPitch = 1.56f; }, ""},
        {"pitch 1.57", [](World& w) { w.playerPitch = 1.57f; }, "Orientation is invalid."},
        {"player yaw 100001", [](World& w) { w.playerYaw = 100001.0f; }, "Orientation is invalid."},
        {"jeep yaw not a number", [](World& w) { w.jeepYaw = nan; }, "Orientation is invalid."},
        {"radio channel 0", [](World& w) { w.jeepRadioChannel = 0; }, "Vehicle state is invalid."},
        {"radio channel 99", [](World& w) { w.jeepRadioChannel = 99; }, ""},
        {"radio channel 100", [](World& w) { w.jeepRadioChannel = 100; }, "Vehicle state is invalid."},
        {"speed 101", [](World& w) { w.jeepSpeed = -101.0f; }, "Vehicle state is invalid."},
        {"odometer -1", [](World& w) { w.jeepOdometer = -1.0f; }, "Vehicle state is invalid."},
        {"component mask 2048", [](World& w) { w.jeepComponentMask = 2048; }, "Vehicle state is invalid."},
        {"jeep pitch 3.15", [](World& w) { w.jeepPitch = 3.15f; }, "Vehicle state is invalid."},
        {"jeep roll -3.142", [](World& w) { w.jeepRoll = -3.142f; }, ""},
        {"wheel spin 100001", [](World& w) { w.jeepWheelSpin = 100001.0f; }, "Vehicle state is invalid."},
        {"steering 1.5", [](World& w) { w.jeepSteer = 1.5f; }, "Vehicle state is invalid."},
        {"velocity 151", [](World& w) { w.jeepVelocity.y = -151.0; }, "Vehicle velocity is invalid."},
        {"velocity 150.000001 rounds to 150", [](World& w) { w.jeepVelocity.x = 150.000001; }, ""},
        {"velocity 1e300", [](World& w) { w.jeepVelocity.z = 1e300; }, "Vehicle velocity is invalid."},
        {"spin 31", [](World& w) { w.jeepAngularVelocity.x = 31.0; }, "Vehicle angular velocity is invalid."},
        {"five wheels on the ground", [](World& w) { w.jeepGroundedWheels = 5; }, "Vehicle contact count is invalid."},
        {"driving the jeep", [](World& w) { w.inDriverSeat = true; }, ""},
        {"driving without a driver seat", [](World& w) {
             // Clears bit 5, the driver seat, and leaves the other component bits as they were.
             // The plain "driving the jeep" row passes, so the lost seat is what causes the
             // refusal.
             w.inDriverSeat = true;
             w.jeepComponentMask &= ~(1u << 5);
         }, "Driving requires an installed driver seat."},
        {"driving without the jeep", [](World& w) {
             // The seat bit stays set here. The same sentence is expected, so driving depends on
             // the jeep being present as well as on its seat.
             w.inDriverSeat = true;
             w.jeepPresent = false;
         }, "Driving requires an installed driver seat."},
    });
}

// Covers counters, survival values, the clock, and identifiers that carry a tag in their top four
// bits. The accepted tags differ by collection, which is why similar-looking rows expect different
// sentences.
TEST(WorldValidator, CountersSurvivalClockAndHistory)
{
    // Collected resources are bits 0 to 38, so a mask of 1 << 39 names an unknown one. Shifting a
    // tag by 60 leaves the low bits for the identifier: the removed tree is tag 3 with identifier
    // 79, and it is refused with the tree damage sentence rather than the removed identifier one.
    // The "tree damage 4" row dereferences treeDamage.begin(), so the fixture must keep at least
    // one damaged tree.
    expectRows({
        {"100001 planks", [](World& w) { w.legacyPlankCount = 100001; }, "Inventory or part identifier is invalid."},
        {"negative sheets", [](World& w) { w.legacySheetCount = -1; }, "Inventory or part identifier is invalid."},
        {"part counter 0", [](World& w) { w.nextPartId = 0; }, "Inventory or part identifier is invalid."},
        {"part counter above 1e9", [](World& w) { w.nextPartId = 1000000001; },
         "Inventory or part identifier is invalid."},
        {"resource 38 collected", [](World& w) { w.collectedMask = uint64_t{1} << 38; }, ""},
        {"resource 39 collected", [](World& w) { w.collectedMask = uint64_t{1} << 39; },
         "Save refers to unknown salvage identifiers."},
        {"health -0", [](World& w) { w.health = -0.0f; }, ""},
        {"health 100.5", [](World& w) { w.health = 100.5f; }, "Survival state is invalid."},
        {"heat severity 4", [](World& w) { w.heatSeverity = 4; }, "Survival state is invalid."},
        {"heat severity -1", [](World& w) { w.heatSeverity = -1; }, "Survival state is invalid."},
        {"thirst not a number", [](World& w) { w.thirst = nan; }, "Survival state is invalid."},
        {"body at 71 degrees", [](World& w) { w.bodyTemperature = 71.0f; }, "Survival state is invalid."},
        {"time 24.5", [](World& w) { w.timeOfDay = 24.5f; }, "Survival state is invalid."},
        {"elapsed -1", [](World& w) { w.elapsedSeconds = -1.0f; }, "Survival state is invalid."},
        {"day of 9.5 minutes", [](World& w) { w.dayMinutes = 9.5f; }, "World clock or jump state is invalid."},
        {"day of 96 minutes", [](World& w) { w.dayMinutes = 96.0f; }, ""},
        {"night share 1.5", [](World& w) { w.nightShare = 1.5f; }, "World clock or jump state is invalid."},
        {"day count -1", [](World& w) { w.dayCount = -1.0f; }, "World clock or jump state is invalid."},
        {"jump 1001 m", [](World& w) { w.heightAboveGround = 1001.0f; }, "World clock or jump state is invalid."},
        {"falling at 101 m/s", [](World& w) { w.verticalSpeed = -101.0f; }, "World clock or jump state is invalid."},
        {"generation 1", [](World& w) { w.generation = 1; }, "World generation or resource history is invalid."},
        {"generation 4", [](World& w) { w.generation = 4; }, ""},
        {"generation 5", [](World& w) { w.generation = 5; }, "World generation or resource history is invalid."},
        {"content revision 9", [](World& w) { w.contentRevision = 9; },
         "World generation or resource history is invalid."},
        {"content revision -1", [](World& w) { w.contentRevision = -1; },
         "World generation or resource history is invalid."},
        {"removed tag 14", [](World& w) { w.removedResources.insert(uint64_t{14} << 60); }, ""},
        {"removed tag 4", [](World& w) { w.removedResources.insert(uint64_t{4} << 60); },
         "Removed resource identifier is invalid."},
        {"suppressed tag 2", [](World& w) { w.suppressedSites.insert(uint64_t{2} << 60); },
         "Excluded landmark identifier is invalid."},
        {"removed tree", [](World& w) { w.removedResources.insert((uint64_t{3} << 60) | 79u); },
         "Tree damage record is invalid."},
        {"tree damage 4", [](World& w) { w.treeDamage.begin()->second = 4; }, "Tree damage record is invalid."},
        {"tree tagged 2", [](World& w) { w.treeDamage[uint64_t{2} << 60] = 1; }, "Tree damage record is invalid."},
    });
}

// Checks counts, id counters and record contents for radios, the pack, loose items and assemblies.
// An id must lie below its next-id counter, so the "at the counter" rows use the first value that
// is too large.
TEST(WorldValidator, RadiosInventoryLooseItemsAndAssemblies)
{
    // The 2049 parts row fills the list with copies of one part, ids included. Repeated part ids
    // have their own sentence, so the size limit must be checked before the identifiers.
    expectRows({
        {"65 radios",
         [](World& w) {
             // Adds 64 radios to the fixture's one, making 65. Taking each id from the counter
             // keeps them distinct and below it, which leaves the count as the reason for refusal.
             for (int i = 0; i < 64; ++i) {
                 RadioBeacon radio;
                 radio.id = w.nextBeaconId++;
                 w.beacons.push_back(radio);
             }
         },
         "Radio beacon count or identifier is invalid."},
        {"radio counter 0", [](World& w) { w.nextBeaconId = 0; }, "Radio beacon count or identifier is invalid."},
        {"radio id at the counter", [](World& w) { w.beacons[0].id = w.nextBeaconId; },
         "Radio beacon record is invalid."},
        {"radio channel 0", [](World& w) { w.beacons[0].channel = 0; }, "Radio beacon record is invalid."},
        {"radio channel 100", [](World& w) { w.beacons[0].channel = 100; }, "Radio beacon record is invalid."},
        {"radio condition 101", [](World& w) { w.beacons[0].condition = 101.0f; }, "Radio beacon record is invalid."},
        {"radio twice",
         [](World& w) {
             // The second copy repeats the first radio's id. The counter is set to 3 so that the
             // list does not look inconsistent with it, and the repetition is what gets reported.
             w.beacons.push_back(w.beacons[0]);
             w.nextBeaconId = 3;
         },
         "Radio beacon record is invalid."},
        {"pack of 10 x 7",
         [](World& w) {
             // Height and cell count change together, 10 x 7 giving 70, so the row tests the
             // pack's shape and not a mismatch between the two numbers.
             w.pack.height = 7;
             w.pack.cellCount = 70;
         },
         "Inventory contents or layout are invalid."},
        {"overlapping pack entries",
         [](World& w) {
             // The two wrenches sit one cell apart, closer than their footprint allows. Entry ids
             // 1 and 2 with the next id at 3 are consistent, so the overlap is the fault under
             // test.
             w.pack.entries.push_back(InventoryEntry{1, itemOf(kindValue(ItemKind::Wrench)), 0, 0, false, false});
             w.pack.entries.push_back(InventoryEntry{2, itemOf(kindValue(ItemKind::Wrench)), 0, 1, false, false});
             w.pack.nextEntryId = 3;
         },
         "Inventory contents or layout are invalid."},
        {"sheet in a tool slot", [](World& w) { w.hotbar[1] = itemOf(kindValue(ItemKind::CorrugatedMetalSheet)); },
         "Inventory contents or layout are invalid."},
        {"loose counter 0", [](World& w) { w.nextLooseItemId = 0; }, "Dropped item limit or identifier is invalid."},
        {"2049 loose items",
         [](World& w) {
             // Every copy has the same id, yet the limit sentence is expected, so the count is
             // judged ahead of the single records. The counter at 3000 stays above the list size.
             w.looseItems.resize(2049, w.looseItems[0]);
             w.nextLooseItemId = 3000;
         },
         "Dropped item limit or identifier is invalid."},
        {"empty loose item", [](World& w) { w.looseItems[0].item = ItemRecord{}; }, "Dropped item record is invalid."},
        {"loose item id at the counter", [](World& w) { w.looseItems[0].id = w.nextLooseItemId; },
         "Dropped item record is invalid."},
        {"loose item below the world", [](World& w) { w.looseItems[0].position.y = -10000.5; },
         "Dropped item record is invalid."},
        {"assembly counter 0", [](World& w) { w.nextAssemblyId = 0; }, "Assembly count or identifier is invalid."},
        {"unhitched build with a towing parent, and 4097 discoveries",
         [](World& w) {
             // Combines two faults to fix their order: the towing check on assemblies must report
             // before the discovery limit. The loop inserts ids 0 to 4096, which is 4097 distinct
             // values.
             w.assemblies[0].towParentId = 3;
             for (uint64_t id = 0; id < 4097; ++id) {
                 w.discoveredVehicles.insert(id);
             }
         },
         "An unhitched assembly has a towing connection."},
        {"4097 discoveries",
         [](World& w) {
             // Repeats the discoveries without the towing fault, proving that they are refused in
             // their own right and that the row above really held two faults.
             for (uint64_t id = 0; id < 4097; ++id) {
                 w.discoveredVehicles.insert(id);
             }
         },
         "Too many vehicle discoveries."},
        {"assembly yaw not a number", [](World& w) { w.assemblies[0].yaw = nan; },
         "Assembly pose or identifier is invalid."},
        {"assembly wheel angle 100001", [](World& w) { w.assemblies[0].towedWheelAngle = 100001.0f; },
         "Assembly pose or identifier is invalid."},
        {"assembly id at the counter", [](World& w) { w.assemblies[0].id = w.nextAssemblyId; },
         "Assembly pose or identifier is invalid."},
        {"2049 parts", [](World& w) { w.parts.resize(2049, w.parts[3]); }, "Save contains too many constructed parts."},
    });
}

// The rows use the fixture's part ids: 1 is a plank and 2 a sheet, both in a build; 3 is a plank
// on the jeep and 4 a workbench. Several rules depend on the kind: the workbench may link to chest
// 1 and the plank may not, and the sheet may be weathered while the plank may not.
TEST(WorldValidator, PartChecksInTheirOrder)
{
    expectRows({
        {"workstation storage at the counter", [](World& w) { partById(w, 4).workstationStorageB = w.nextStorageId; },
         "Workstation storage identity is invalid."},
        {"workstation linked to the chest", [](World& w) { partById(w, 4).workstationStorageA = 1; }, ""},
        {"plank linked to the chest", [](World& w) { partById(w, 1).workstationStorageA = 1; },
         "Workstation storage identity is invalid."},
        {"weathered plank", [](World& w) { partById(w, 1).finish.weatherSeed = 5; }, "Part bodywork is invalid."},
        {"weathered sheet",
         [](World& w) {
             partById(w, 2).finish = Finish{5, 0.5f, 0.5f, {0.0, 0.0}, {1.0, 1.0}};
         },
         ""},
        {"sheet wear above 1",
         [](World& w) {
             partById(w, 2).finish = Finish{5, 1.5f, 0.5f, {0.0, 0.0}, {1.0, 1.0}};
         },
         "Part bodywork is invalid."},
        {"2 m sheet from 20 m of stock",
         [](World& w) {
             // The crop is the share of the original stock that the sheet was cut from, so stock
             // length is size divided by crop: 2.0 / 0.1 = 20 m, which is too long. Size is set
             // explicitly so that the result does not depend on the fixture's sheet.
             Part& sheet = partById(w, 2);
             sheet.size = {2.0, 0.036, 1.5};
             sheet.finish.cropSize.x = 0.1;
         },
         "Sheet crop exceeds its original stock bounds."},
        {"2 m sheet from 16 m of stock",
         [](World& w) {
             // Same sheet with 2.0 / 0.125 = 16 m, which is allowed. Since 0.125 is exact in
             // binary, the quotient lands on 16 without rounding error.
             Part& sheet = partById(w, 2);
             sheet.size = {2.0, 0.036, 1.5};
             sheet.finish.cropSize.x = 0.125;
         },
         ""},
        {"plank condition 99", [](World& w) { partById(w, 1).condition = 99.0f; }, "Part condition is invalid."},
        {"workbench condition 101", [](World& w) { partById(w, 4).condition = 101.0f; }, "Part condition is invalid."},
        {"axle wheel condition 101", [](World& w) { partById(w, 4).axleWheelCondition[1] = 101.0f; },
         "Axle wheel condition is invalid."},
        {"part id at the counter", [](World& w) { partById(w, 4).id = w.nextPartId; },
         "Constructed part identifiers are invalid or repeated."},
        {"part id 0", [](World& w) { partById(w, 4).id = 0; }, "Constructed part identifiers are invalid or repeated."},
        {"part id twice", [](World& w) { partById(w, 4).id = 3; },
         "Constructed part identifiers are invalid or repeated."},
        {"part kind 99", [](World& w) { partById(w, 4).kind = partKindCount; }, "Save contains an unknown material."},
        {"part beyond the world", [](World& w) { partById(w, 4).position.x = 1000000.5; },
         "Constructed part placement is invalid."},
        {"part roll not a number", [](World& w) { partById(w, 4).roll = nan; },
         "Constructed part placement is invalid."},
        {"size 0.005 m",
         [](World& w) {
             // Below the smallest allowed dimension; the 0.01 m row further down shows the nearby
             // value that still passes.
             partById(w, 4).size = {0.005, 0.1, 1.0};
         },
         "Constructed part dimensions are invalid."},
        {"size 16.5 m",
         [](World& w) {
             partById(w, 4).size = {1.0, 16.5, 1.0};
         },
         "Constructed part dimensions are invalid."},
        {"size 0.01 m",
         [](World& w) {
             partById(w, 4).size = {0.01, 0.1, 1.0};
         },
         ""},
        {"unknown build", [](World& w) { partById(w, 4).assemblyId = 9; }, "Constructed part attachment is invalid."},
        {"in a build and on the jeep", [](World& w) { partById(w, 1).onJeep = true; },
         "Constructed part attachment is invalid."},
        {"its own parent", [](World& w) { partById(w, 4).parentPartId = 4; },
         "Constructed part attachment is invalid."},
        {"attach point not a number", [](World& w) { partById(w, 4).attachPoint.y = nan; },
         "Constructed part attachment is invalid."},
        {"plank switched on", [](World& w) { partById(w, 1).flags = 1; }, "Constructed part fittings are invalid."},
        {"radar on channel 99",
         [](World& w) {
             // Takes the id from the counter and raises it, so the new part's identifier is valid.
             // For a radar screen flags holds a channel, and 99 passes; for the plank in the row
             // above, a flags value of 1 is already refused.
             w.parts.push_back(partOf(w.nextPartId++, kindValue(PartKind::RadarScreen), 0, {}));
             w.parts.back().flags = 99;
         },
         ""},
        {"radar on channel 100",
         [](World& w) {
             w.parts.push_back(partOf(w.nextPartId++, kindValue(PartKind::RadarScreen), 0, {}));
             w.parts.back().flags = 100;
         },
         "Constructed part fittings are invalid."},
        {"jeep plank at x 20", [](World& w) { partById(w, 3).position.x = 20.0; }, ""},
        {"jeep plank at x 20.5", [](World& w) { partById(w, 3).position.x = 20.5; },
         "Vehicle attachment is outside supported mounting bounds."},
    });
}

// Covers links between records: a part to its parent, a radio to its support, and an assembly to
// what it holds. Both ends of a link must belong to the same assembly or both to the jeep.
TEST(WorldValidator, ParentsRadioMountingsCyclesAndEmptyAssemblies)
{
    // Setting part 1's parent to 2 closes a loop because the fixture's sheet already hangs from
    // the plank.
    expectRows({
        {"missing parent", [](World& w) { partById(w, 2).parentPartId = 9; },
         "Constructed part parent is missing or belongs to another assembly."},
        {"parent on the jeep", [](World& w) { partById(w, 4).parentPartId = 3; },
         "Constructed part parent is missing or belongs to another assembly."},
        {"radio in an unknown build", [](World& w) { w.beacons[0].assemblyId = 9; },
         "Radio attachment or orientation is invalid."},
        {"radio support -1", [](World& w) { w.beacons[0].supportPartId = -1; },
         "Radio attachment or orientation is invalid."},
        {"radio pitch infinite", [](World& w) { w.beacons[0].pitch = std::numeric_limits<float>::infinity(); },
         "Radio attachment or orientation is invalid."},
        {"radio on a missing part", [](World& w) { w.beacons[0].supportPartId = 9; },
         "Radio support is missing or belongs to another assembly."},
        {"radio on the jeep's plank, in the build", [](World& w) { w.beacons[0].supportPartId = 3; },
         "Radio support is missing or belongs to another assembly."},
        {"radio on the jeep's plank", [](World& w) {
             // Part 3 rides on the jeep, so the radio must leave its build and be marked as on the
             // jeep too. Changing the support alone is the failing row just above.
             w.beacons[0].supportPartId = 3;
             w.beacons[0].assemblyId = 0;
             w.beacons[0].onJeep = true;
         }, ""},
        {"radio 21 m from the jeep", [](World& w) {
             // Support 0 mounts the radio straight on the jeep, with no part between. Its position
             // is then measured from the jeep, and 21 m exceeds the permitted distance.
             w.beacons[0].supportPartId = 0;
             w.beacons[0].assemblyId = 0;
             w.beacons[0].onJeep = true;
             w.beacons[0].position = {0.0, 0.0, -21.0};
         }, "Radio is outside its vehicle's attachment bounds."},
        {"radio on a missing jeep", [](World& w) {
             // Same direct mounting, but with no jeep in the world. It shares the out-of-bounds
             // sentence instead of having one of its own.
             w.beacons[0].supportPartId = 0;
             w.beacons[0].assemblyId = 0;
             w.beacons[0].onJeep = true;
             w.jeepPresent = false;
         }, "Radio is outside its vehicle's attachment bounds."},
        {"parts holding each other", [](World& w) { partById(w, 1).parentPartId = 2; },
         "Constructed part attachment cycle is invalid."},
        {"a chain onto a cycle", [](World& w) {
             // Builds a loop of three: part 4 hangs from head, head from tail, and tail from part
             // 4. No part is its own parent and no two hold each other directly, so finding this
             // takes following the parents further than one step. The new parts have assembly 0
             // like part 4, which lets them pass the same-assembly check first.
             Part tail = partOf(w.nextPartId++, kindValue(PartKind::WeatheredPlank), 0, {-20.0, 0.5, 22.0});
             tail.parentPartId = 4;
             w.parts.push_back(tail);
             Part head = partOf(w.nextPartId++, kindValue(PartKind::WeatheredPlank), 0, {-20.0, 0.5, 24.0});
             head.parentPartId = tail.id;
             w.parts.push_back(head);
             // Looked up after both push_back calls, since those may move the parts in memory and
             // leave an earlier reference dangling.
             partById(w, 4).parentPartId = head.id;
         }, "Constructed part attachment cycle is invalid."},
        {"an empty assembly", [](World& w) {
             // Its id is valid and unused, and no part or storage refers to it, so emptiness is
             // the sole reason for refusal.
             Assembly empty;
             empty.id = w.nextAssemblyId++;
             w.assemblies.push_back(empty);
         }, "An assembly must contain parts or cargo."},
        {"an assembly holding a chest", [](World& w) {
             // Same empty assembly, but the chest is assigned to it. Cargo alone is enough to make
             // an assembly valid, even without parts.
             Assembly cart;
             cart.id = w.nextAssemblyId++;
             w.assemblies.push_back(cart);
             w.storages[0].assemblyId = cart.id;
         }, ""},
    });
}

}  // namespace
}  // namespace korvale
