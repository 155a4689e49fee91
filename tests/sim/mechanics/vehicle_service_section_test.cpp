/*
 * Checks the text section that keeps battery charges and vehicle instruments in a save, and the
 * range check on the same state. One world with a battery in five kinds of place feeds the round
 * trip, the refusal table and the range table. For the round trip it is written out, copied,
 * scrambled and read back over the copy, which must then equal the start. The reader matches
 * records to batteries that are already in the world, so parts and items have to be there before
 * it runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "save/number_text.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/mechanics/vehicle_service_section.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace servicerig;

// Returns whatever reached the output even when the writer refuses. The verdict travels separately
// in written, which lets a test prove that a refusal put no text out.
std::string writeSection(const World& world, bool& written, std::string& message)
{
    detail::WorldTextOutput out;
    // Seventeen significant digits bring any double back exactly. With six, the jeep's odometer of
    // 123456.789 would be saved as 123457 and the round trip would fail.
    out.precision(17);
    written = writeVehicleServiceSection(out, world, message);
    return out.str();
}

// Takes the keyword off the stream first, because the section reader starts at the revision
// number. A wrong keyword is reported but does not stop the read.
bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    EXPECT_EQ(keyword, "vehicle_service");
    return readVehicleServiceSection(in, world, message);
}

// Callers give each place its own charge, so a record applied to the wrong battery shows up as a
// difference.
ItemRecord battery(float charge)
{
    ItemRecord item;
    item.kind = kindValue(ItemKind::Battery100Ah);
    item.count = 1;
    item.charge = charge;
    return item;
}

// One battery in each place a save records one: part 13, pack entry 3, hotbar slot 5,
// entry 2 of storage 4, loose item 6.
World batteriesEverywhereWorld()
{
    World world = serviceRigWorld();
    world.pack.entries.push_back(InventoryEntry{3, battery(61.5f), 0, 0, false, false});
    // Id counters stay one past the id just used, here 3 then 4, as they would after normal play.
    world.pack.nextEntryId = 4;
    world.hotbar[5] = battery(0.25f);
    Storage storage;
    storage.id = 4;
    // A stored battery needs two numbers to be found, the storage id and the entry id. They differ
    // here (4 and 2) so that swapping them would be noticed.
    storage.contents.entries.push_back(InventoryEntry{2, battery(99.0f), 0, 0, false, false});
    storage.contents.nextEntryId = 3;
    world.storages.push_back(storage);
    world.nextStorageId = 5;
    LooseItem loose;
    loose.id = 6;
    loose.item = battery(12.0f);
    world.looseItems.push_back(loose);
    world.nextLooseItemId = 7;

    world.jeepControls.odometer = 123456.789;
    world.jeepControls.tripDistance = 456.25;
    VehicleControls& truckControls = world.findAssembly(truck)->controls;
    truckControls.oilTemperature = 95.5f;
    truckControls.engineTemperature = 109.0f;
    truckControls.oilLevel = 2.75f;
    // A trip equal to the odometer is still valid, and 1e14 is a large reading that stays within
    // the accepted range.
    truckControls.odometer = 1e14;
    truckControls.tripDistance = 1e14;
    return world;
}

// Every charge and instrument set apart from world's, so a read must restore them.
World scrambled(World world)
{
    // The part at index 2 is the one saved under id 13: records go by id, this line by position.
    world.parts[2].batteryCharge = 100.0f;
    world.pack.entries[0].item.charge = 100.0f;
    world.hotbar[5].charge = 100.0f;
    world.storages[0].contents.entries[0].item.charge = 100.0f;
    world.looseItems[0].item.charge = 100.0f;
    // This also resets controls the section does not carry, such as the throttle. The starting
    // world must leave those at their defaults, or the round trip could not match.
    world.jeepControls = VehicleControls{};
    for (Assembly& build : world.assemblies) {
        build.controls = VehicleControls{};
    }
    return world;
}

TEST(VehicleServiceSection, RoundTripsChargesAndInstruments)
{
    const World world = batteriesEverywhereWorld();
    bool written = false;
    std::string message;
    const std::string text = writeSection(world, written, message);
    ASSERT_TRUE(written);
    // Searching backwards from position 0 makes this a "starts with" test. A record is place, id,
    // sub-id and charge, so "3 4 2 99" is storage 4, entry 2, charge 99. The prefix ends after the
    // vehicle count and the jeep's id 0, before the instrument values.
    EXPECT_EQ(text.rfind("vehicle_service 1 5\n0 13 0 50\n1 3 0 61.5\n2 5 0 0.25\n3 4 2 99\n4 6 0 12\n4\n0 ", 0), 0u)
        << text;

    World loaded = scrambled(world);
    ASSERT_TRUE(readSection(text, loaded, message)) << message;
    EXPECT_TRUE(loaded == world);
}

TEST(VehicleServiceSection, RefusesRecordsThatDoNotFitTheWorld)
{
    // A row is vehicle id, two temperatures, odometer, trip and oil level. The count of 4 is the
    // jeep, as vehicle 0, and three builds.
    const std::string vehicles = "4\n0 22 22 0 0 -1\n1 22 22 0 0 -1\n2 22 22 0 0 -1\n3 22 22 0 0 -1\n";
    const std::string others = "1 3 0 50\n2 5 0 50\n3 4 2 50\n4 6 0 50\n";
    struct Case { const char* name; std::string text; const char* sentence; };
    // Rows are valid up to the fault they name, so the sentence shows which check stopped the
    // read. "A battery left out" agrees with itself, four records announced and four given, and
    // fails because the world holds five. A trip of 10.01 on an odometer of 10 is past the
    // rounding allowance, while 10.0005 passes in the range table below.
    const Case cases[] = {
        {"more records than any save holds", "vehicle_service 1 32769\n", "Invalid vehicle service records."},
        {"negative count", "vehicle_service 1 -1\n", "Invalid vehicle service records."},
        {"unknown revision", "vehicle_service 2 5\n0 13 0 50\n" + others + vehicles,
         "Invalid vehicle service records."},
        {"no such part", "vehicle_service 1 5\n0 12 0 50\n" + others + vehicles,
         "Battery record has no matching item."},
        {"hotbar slot beyond the bar", "vehicle_service 1 5\n0 13 0 50\n1 3 0 50\n2 7 0 50\n3 4 2 50\n4 6 0 50\n"
             + vehicles, "Battery record has no matching item."},
        {"negative hotbar slot", "vehicle_service 1 5\n0 13 0 50\n1 3 0 50\n2 -1 0 50\n3 4 2 50\n4 6 0 50\n"
             + vehicles, "Battery record has no matching item."},
        {"sub set on a part", "vehicle_service 1 5\n0 13 1 50\n" + others + vehicles,
         "Battery record has no matching item."},
        {"unknown location", "vehicle_service 1 5\n5 13 0 50\n" + others + vehicles,
         "Battery record has no matching item."},
        {"a battery left out", "vehicle_service 1 4\n0 13 0 50\n1 3 0 50\n2 5 0 50\n3 4 2 50\n" + vehicles,
         "Battery records are incomplete."},
        {"charge out of range", "vehicle_service 1 5\n0 13 0 150\n" + others + vehicles,
         "Invalid vehicle battery or instrument state."},
        {"trip beyond the odometer", "vehicle_service 1 5\n0 13 0 50\n" + others
             + "4\n0 22 22 10 10.01 -1\n1 22 22 0 0 -1\n2 22 22 0 0 -1\n3 22 22 0 0 -1\n",
         "Invalid vehicle battery or instrument state."},
        // Failures no sentence names leave the caller's message as it was.
        {"repeated record", "vehicle_service 1 5\n0 13 0 50\n0 13 0 50\n" + others, "before"},
        {"wrong vehicle count", "vehicle_service 1 5\n0 13 0 50\n" + others + "3\n", "before"},
        {"unknown build", "vehicle_service 1 5\n0 13 0 50\n" + others
             + "4\n0 22 22 0 0 -1\n1 22 22 0 0 -1\n2 22 22 0 0 -1\n9 22 22 0 0 -1\n", "before"},
        {"repeated vehicle", "vehicle_service 1 5\n0 13 0 50\n" + others
             + "4\n0 22 22 0 0 -1\n1 22 22 0 0 -1\n1 22 22 0 0 -1\n3 22 22 0 0 -1\n", "before"},
        {"cut short", "vehicle_service 1 5\n0 13 0 50\n" + others + "4\n0 22 22\n", "before"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = batteriesEverywhereWorld();
        // Starting from a word that is no real sentence tells a message left alone from one that
        // was cleared.
        std::string message = "before";
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.sentence);
    }
}

TEST(VehicleServiceSection, NeverWritesMoreBatteriesThanItsReaderAccepts)
{
    // Writer and reader share this limit. Without the writer's own check, 32769 batteries would
    // give a save that the reader then refuses.
    const World tooMany = storedBatteriesWorld(maxBatteryRecords + 1);
    // Starts true so that the false expected below has to come from the writer.
    bool written = true;
    std::string message;
    const std::string refused = writeSection(tooMany, written, message);
    EXPECT_FALSE(written);
    EXPECT_EQ(message, "This world holds more batteries than a save can record (at most 32768).");
    EXPECT_EQ(refused, "");

    // At the limit the section is written and reads back.
    const World atLimit = storedBatteriesWorld(maxBatteryRecords);
    message.clear();
    const std::string text = writeSection(atLimit, written, message);
    ASSERT_TRUE(written) << message;
    World loaded = atLimit;
    for (Storage& storage : loaded.storages) {
        for (InventoryEntry& entry : storage.contents.entries) {
            // A read that skipped an entry would leave this 5 in place.
            entry.item.charge = 5.0f;
        }
    }
    ASSERT_TRUE(readSection(text, loaded, message)) << message;
    EXPECT_TRUE(loaded == atLimit);
}

TEST(ValidateVehicleService, ChecksChargesAndInstrumentRanges)
{
    // A plain function pointer is enough because the lambdas capture nothing. A row that needs a
    // local variable would not compile here.
    struct Case { const char* name; void (*change)(World&); bool valid; };
    // Rows sit on or just past a limit: 26.5 litres passes and 26.6 does not. The not-a-number row
    // matters because comparisons with NaN are false, so a check asking only "below 0 or above
    // 100" would let it through.
    const Case cases[] = {
        {"as built", [](World&) {}, true},
        {"oil level -1 means full", [](World& w) { w.jeepControls.oilLevel = -1.0f; }, true},
        {"largest sump", [](World& w) { w.jeepControls.oilLevel = 26.5f; }, true},
        {"oil level below -1", [](World& w) { w.jeepControls.oilLevel = -1.5f; }, false},
        {"oil level above 26.5", [](World& w) { w.findAssembly(bus)->controls.oilLevel = 26.6f; }, false},
        {"engine too hot to be real", [](World& w) { w.jeepControls.engineTemperature = 200.5f; }, false},
        {"oil too cold to be real", [](World& w) { w.jeepControls.oilTemperature = -100.5f; }, false},
        {"negative odometer", [](World& w) { w.jeepControls.odometer = -1.0; }, false},
        {"odometer beyond 1e15", [](World& w) { w.jeepControls.odometer = 2e15; }, false},
        {"trip within rounding of the odometer",
         [](World& w) { w.jeepControls.odometer = 10.0; w.jeepControls.tripDistance = 10.0005; }, true},
        {"loose battery charge not a number",
         [](World& w) { w.looseItems[0].item.charge = std::numeric_limits<float>::quiet_NaN(); }, false},
        {"hotbar battery over full", [](World& w) { w.hotbar[5].charge = 100.5f; }, false},
        {"stored battery below empty", [](World& w) { w.storages[0].contents.entries[0].item.charge = -1.0f; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = batteriesEverywhereWorld();
        c.change(world);
        std::string message;
        EXPECT_EQ(validateVehicleService(world, message), c.valid);
        // Every refusal gives the same sentence, whichever value is wrong, so the row name in the
        // trace is what identifies a failure.
        EXPECT_EQ(message, c.valid ? "" : "Invalid vehicle battery or instrument state.");
    }
}

}  // namespace
}  // namespace korvale
