/*
 * Saves and restores the charge of the World's batteries together with the instrument readings of
 * the jeep and the builds. One walk, forEachBattery, feeds the writer, the reader's completeness
 * check and the validator, so they agree on what counts as a battery. The reader looks its targets
 * up in the World, so parts, items, storages and builds must be in place before it runs. It stores
 * values as it goes and checks their ranges last, over the whole World.
 */
#include "sim/mechanics/vehicle_service_section.h"

#include <cmath>
#include <functional>
#include <istream>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/world.h"

// A battery record names where one battery lies: location 0 a placed part (owner the
// part id), 1 a pack entry (owner the entry id), 2 a hotbar slot (owner the slot),
// 3 a storage entry (owner the storage id, sub the entry id), 4 a loose item (owner
// its id); sub is 0 wherever it names nothing.

namespace korvale {

namespace {

// The reader accepts this number alone, so any change to the record layout needs a new one and a
// decision on what happens to saves carrying the old.
constexpr int32_t sectionRevision = 1;
// These location numbers are written into saves; renumbering one would make existing records point
// at another kind of place.
constexpr int32_t placedPart = 0;
constexpr int32_t packEntry = 1;
constexpr int32_t hotbarSlot = 2;
constexpr int32_t storageEntry = 3;
constexpr int32_t looseItem = 4;

// The lower bound admits the negative level that stands for a full sump, so a fresh
// VehicleControls with -1 passes.
constexpr float minOilLevel = -1.0f;
constexpr float maxOilLevel = 26.5f;
constexpr float minTemperature = -100.0f;
constexpr float maxTemperature = 200.0f;
constexpr double maxOdometer = 1e15;
// The trip may run ahead of the odometer by rounding alone.
constexpr double tripSlack = 0.001;

// Location, owner and sub together identify a battery, and the reader rejects a repeated triple.
// The charge is a copy, so changing a record does not touch the World until applyBatteryRecord
// runs.
struct BatteryRecord {
    int32_t location = 0;
    int32_t owner = 0;
    int32_t sub = 0;
    float charge = 0.0f;
};

// "12 V battery / 45 Ah" and "12 V battery / 100 Ah".

bool isBatteryItemKind(int32_t itemKind)
{
    return itemKind == kindValue(ItemKind::Battery45Ah) || itemKind == kindValue(ItemKind::Battery100Ah);
}

// Goes through the item a part corresponds to, so placed and carried batteries share one list of
// kinds.
bool isBatteryPart(const Part& part)
{
    return isBatteryItemKind(itemKindForPart(part.kind));
}

// Every battery of the World with its charge, in the order the section lists them.
void forEachBattery(const World& world, const std::function<void(const BatteryRecord&)>& visit)
{
    // This order shapes the written list only. The reader matches records by their triple and
    // takes them in any order.
    for (const Part& part : world.parts) {
        if (isBatteryPart(part)) {
            visit(BatteryRecord{placedPart, part.id, 0, part.batteryCharge});
        }
    }
    for (const InventoryEntry& entry : world.pack.entries) {
        if (isBatteryItemKind(entry.item.kind)) {
            visit(BatteryRecord{packEntry, entry.id, 0, entry.item.charge});
        }
    }
    // The slot index serves as the owner: a battery in the third slot at charge 50 is written as
    // "2 2 0 50".
    for (std::size_t slot = 0; slot < world.hotbar.size(); ++slot) {
        if (isBatteryItemKind(world.hotbar[slot].kind)) {
            visit(BatteryRecord{hotbarSlot, static_cast<int32_t>(slot), 0, world.hotbar[slot].charge});
        }
    }
    // A storage entry needs both ids: entry 3 of storage 7 at charge 80 becomes "3 7 3 80".
    for (const Storage& storage : world.storages) {
        for (const InventoryEntry& entry : storage.contents.entries) {
            if (isBatteryItemKind(entry.item.kind)) {
                visit(BatteryRecord{storageEntry, storage.id, entry.id, entry.item.charge});
            }
        }
    }
    for (const LooseItem& item : world.looseItems) {
        if (isBatteryItemKind(item.item.kind)) {
            visit(BatteryRecord{looseItem, item.id, 0, item.item.charge});
        }
    }
}

// Writes the charge to every battery the record names; false when it names none.
bool applyBatteryRecord(World& world, const BatteryRecord& record)
{
    // Turns true only when a charge is really written, so a record naming an item that is not a
    // battery counts as unmatched.
    bool matched = false;
    auto apply = [&matched, &record](float& charge) {
        charge = record.charge;
        matched = true;
    };
    switch (record.location) {
    case placedPart:
        for (Part& part : world.parts) {
            // Sub must be 0 here. Otherwise "0 5 0" and "0 5 1" would pass as distinct records for
            // part 5, and the total could come out right while another battery got no charge.
            if (record.sub == 0 && part.id == record.owner && isBatteryPart(part)) {
                apply(part.batteryCharge);
            }
        }
        break;
    case packEntry:
        for (InventoryEntry& entry : world.pack.entries) {
            if (record.sub == 0 && entry.id == record.owner && isBatteryItemKind(entry.item.kind)) {
                apply(entry.item.charge);
            }
        }
        break;
    case hotbarSlot:
        // The bounds come first, so a slot number from a damaged save ends the test before the
        // hotbar is indexed.
        if (record.sub == 0 && record.owner >= 0 && static_cast<std::size_t>(record.owner) < world.hotbar.size()
            && isBatteryItemKind(world.hotbar[static_cast<std::size_t>(record.owner)].kind)) {
            apply(world.hotbar[static_cast<std::size_t>(record.owner)].charge);
        }
        break;
    case storageEntry:
        for (Storage& storage : world.storages) {
            if (storage.id != record.owner) {
                continue;
            }
            for (InventoryEntry& entry : storage.contents.entries) {
                if (entry.id == record.sub && isBatteryItemKind(entry.item.kind)) {
                    apply(entry.item.charge);
                }
            }
        }
        break;
    case looseItem:
        for (LooseItem& item : world.looseItems) {
            if (record.sub == 0 && item.id == record.owner && isBatteryItemKind(item.item.kind)) {
                apply(item.item.charge);
            }
        }
        break;
    // An unknown location leaves matched false, which the reader reports as a record without an
    // item.
    default:
        break;
    }
    return matched;
}

// Covers the five readings the section stores. The trip is tied to the odometer: at 100 m a trip
// of 100.0005 passes and one of 100.002 fails.
bool instrumentsInRange(const VehicleControls& controls)
{
    return std::isfinite(controls.oilLevel) && controls.oilLevel >= minOilLevel && controls.oilLevel <= maxOilLevel
        && std::isfinite(controls.oilTemperature) && controls.oilTemperature >= minTemperature
        && controls.oilTemperature <= maxTemperature && std::isfinite(controls.engineTemperature)
        && controls.engineTemperature >= minTemperature && controls.engineTemperature <= maxTemperature
        && std::isfinite(controls.odometer) && controls.odometer >= 0.0 && controls.odometer <= maxOdometer
        && std::isfinite(controls.tripDistance) && controls.tripDistance >= 0.0
        && controls.tripDistance <= controls.odometer + tripSlack;
}

}  // namespace

void writeVehicleServiceRecord(std::ostream& out, int32_t vehicleId, const VehicleControls& controls)
{
    // The field order must stay in step with the extraction in readVehicleServiceSection, where
    // oil level also comes last. The stream's current precision decides how many digits survive.
    out << vehicleId << ' ' << controls.oilTemperature << ' ' << controls.engineTemperature << ' '
        << controls.odometer << ' ' << controls.tripDistance << ' ' << controls.oilLevel << '\n';
}

bool writeVehicleServiceBatteries(std::ostream& out, const World& world, std::string& message)
{
    // Collected before any output because the header needs the count and a refusal must leave the
    // stream untouched.
    std::vector<BatteryRecord> batteries;
    forEachBattery(world, [&batteries](const BatteryRecord& record) { batteries.push_back(record); });
    // A longer list would make a save its own reader refuses.
    if (batteries.size() > maxBatteryRecords) {
        message = "This world holds more batteries than a save can record (at most 32768).";
        return false;
    }
    out << "vehicle_service " << sectionRevision << ' ' << batteries.size() << '\n';
    for (const BatteryRecord& record : batteries) {
        out << record.location << ' ' << record.owner << ' ' << record.sub << ' ' << record.charge << '\n';
    }
    // The jeep adds one line whether or not the World has its jeep, so three builds give 4. The
    // reader insists on this exact number.
    out << world.assemblies.size() + 1 << '\n';
    return true;
}

bool writeVehicleServiceSection(std::ostream& out, const World& world, std::string& message)
{
    if (!writeVehicleServiceBatteries(out, world, message)) {
        return false;
    }
    // Id 0 stands for the jeep, and the reader maps it back to jeepControls.
    writeVehicleServiceRecord(out, 0, world.jeepControls);
    for (const Assembly& build : world.assemblies) {
        writeVehicleServiceRecord(out, build.id, build.controls);
    }
    return true;
}

bool readVehicleServiceSection(std::istream& in, World& world, std::string& message)
{
    int32_t revision = 0;
    long long count = 0;
    // The count is read as a signed number so that "-1" arrives negative and is refused instead of
    // wrapping to a huge value.
    if (!(in >> revision >> count) || revision != sectionRevision || count < 0
        || count > static_cast<long long>(maxBatteryRecords)) {
        message = "Invalid vehicle service records.";
        return false;
    }
    // Without this set, two batteries and the same record twice would satisfy the total below
    // while one battery kept its old charge.
    std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
    for (long long index = 0; index < count; ++index) {
        BatteryRecord record;
        if (!(in >> record.location >> record.owner >> record.sub >> record.charge)
            || !seen.emplace(record.location, record.owner, record.sub).second) {
            return false;
        }
        // The charge goes in unchecked; validateVehicleService at the end decides whether it lies
        // in range.
        if (!applyBatteryRecord(world, record)) {
            message = "Battery record has no matching item.";
            return false;
        }
    }
    // The records so far are distinct and matched, so this catches batteries the section left out:
    // three in the World against two records fails.
    long long batteries = 0;
    forEachBattery(world, [&batteries](const BatteryRecord&) { ++batteries; });
    if (batteries != count) {
        message = "Battery records are incomplete.";
        return false;
    }

    long long vehicles = 0;
    // Together with the distinct ids and the lookup below, the exact count means no vehicle is
    // left without its line.
    if (!(in >> vehicles) || vehicles != static_cast<long long>(world.assemblies.size()) + 1) {
        return false;
    }
    std::set<int32_t> seenVehicles;
    for (long long index = 0; index < vehicles; ++index) {
        int32_t vehicleId = 0;
        if (!(in >> vehicleId) || !seenVehicles.insert(vehicleId).second) {
            return false;
        }
        // Stays null for an id that belongs to no build, and the null test comes before the
        // extraction that would write through it.
        VehicleControls* controls = nullptr;
        if (vehicleId == 0) {
            controls = &world.jeepControls;
        } else if (Assembly* build = world.findAssembly(vehicleId); build != nullptr) {
            controls = &build->controls;
        }
        if (controls == nullptr
            || !(in >> controls->oilTemperature >> controls->engineTemperature >> controls->odometer
                    >> controls->tripDistance >> controls->oilLevel)) {
            return false;
        }
    }
    // Runs after the last line because it judges the World as a whole; a failure here leaves the
    // values in place too.
    return validateVehicleService(world, message);
}

bool validateVehicleService(const World& world, std::string& message)
{
    // The visitor cannot stop the walk, so the flag is carried along: one bad charge makes it
    // false and later good ones cannot restore it.
    bool chargesValid = true;
    forEachBattery(world, [&chargesValid](const BatteryRecord& record) {
        chargesValid = chargesValid && std::isfinite(record.charge) && record.charge >= 0.0f
            && record.charge <= 100.0f;
    });
    bool instrumentsValid = instrumentsInRange(world.jeepControls);
    for (const Assembly& build : world.assemblies) {
        instrumentsValid = instrumentsValid && instrumentsInRange(build.controls);
    }
    if (!chargesValid || !instrumentsValid) {
        message = "Invalid vehicle battery or instrument state.";
        return false;
    }
    return true;
}

}  // namespace korvale
