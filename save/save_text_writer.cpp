#include "save/save_text_writer.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "save/bodywork_section.h"
#include "save/identifier_sets.h"
#include "save/inventory_sections.h"
#include "save/number_text.h"
#include "save/radio_attachments.h"
#include "sim/characters/combat_section.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/gardening_section.h"
#include "sim/construction/loose_items_section.h"
#include "sim/creatures/bandits_section.h"
#include "sim/creatures/wildlife_section.h"
#include "sim/mechanics/engine_controls_section.h"
#include "sim/mechanics/fluids_section.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/mechanics/parking_brakes_section.h"
#include "sim/mechanics/vehicle_animation_section.h"
#include "sim/mechanics/vehicle_service_section.h"
#include "sim/mechanics/vehicle_signals_section.h"
#include "world/world.h"

// One pass over the World into one string stream. Every line's tokens are separated by
// one space; the counts of the derived lists are taken by a plain pass before their
// records so nothing is buffered twice. The header carries the newest revision and
// game version whatever the World was read from.

namespace korvale {
namespace {

void writeVector(std::ostream& out, const Vec3& v)
{
    out << ' ' << v.x << ' ' << v.y << ' ' << v.z;
}

int flag(bool value)
{
    return value ? 1 : 0;
}

void writeQuotedName(std::ostream& out, const std::string& name)
{
    out << '"';
    for (char c : name) {
        if (c == '"' || c == '\\') {
            out << '\\';
        }
        out << c;
    }
    out << '"';
}

void writeHeaderAndPlayer(std::ostream& out, const World& w)
{
    out << "KORVALE_SAVE " << SAVE_REVISION << '\n';
    out << "game 0.7.43\n";
    out << "generation " << w.generation << '\n';
    out << "seed " << w.seed << '\n';
    out << "player";
    writeVector(out, w.playerPosition);
    out << ' ' << w.playerYaw << ' ' << w.playerPitch << '\n';
    out << "vehicle";
    writeVector(out, w.jeepPosition);
    out << ' ' << w.jeepYaw << ' ' << w.jeepSpeed << ' ' << w.jeepOdometer << ' ' << w.jeepComponentMask << ' '
        << w.jeepPitch << ' ' << w.jeepRoll << ' ' << w.jeepWheelSpin << ' ' << w.jeepSteer << ' '
        << flag(w.jeepHeadlights) << ' ' << w.jeepRadioChannel << '\n';
    out << "motion";
    writeVector(out, w.jeepVelocity);
    writeVector(out, w.jeepAngularVelocity);
    out << ' ' << flag(w.jeepMotionValid) << ' ' << w.jeepGroundedWheels << ' ' << flag(w.jeepOnGround) << '\n';
    out << "driving " << flag(w.inDriverSeat) << '\n';
    out << "bed " << flag(w.bedSet);
    writeVector(out, w.bedPosition);
    out << '\n';
    out << "inventory " << w.legacyPlankCount << ' ' << w.legacySheetCount << ' ' << w.nextPartId << '\n';
    out << "collected " << w.collectedMask << '\n';
    out << "survival " << w.heatSeverity << ' ' << w.heatStress << ' ' << w.health << ' ' << w.timeOfDay << ' '
        << w.elapsedSeconds << '\n';
    out << "clock " << w.dayMinutes << ' ' << w.dayCount << '\n';
    out << "jump " << w.heightAboveGround << ' ' << w.verticalSpeed << '\n';
    out << "campfire " << flag(w.campfireLit) << '\n';
}

void writePartLine(std::ostream& out, const Part& p)
{
    out << "part " << p.id << ' ' << p.kind;
    writeVector(out, p.position);
    out << ' ' << p.yaw << ' ' << flag(p.onJeep) << ' ' << p.pitch << ' ' << p.roll;
    writeVector(out, p.size);
    out << ' ' << p.assemblyId << ' ' << p.parentPartId;
    writeVector(out, p.attachPoint);
    out << ' ' << p.flags << ' ' << p.condition << ' ' << p.turnAngle << ' ' << p.spinAngle << ' ' << p.steerRatio
        << ' ' << flag(p.steerReversed) << ' ' << p.axleWheelCondition[0] << ' ' << p.axleWheelCondition[1] << ' '
        << p.bearingMode << ' ' << flag(p.onRotatingFace) << ' ' << p.bearingSpeed << ' ' << p.bearingMaxSpeed
        << ' ' << p.bearingMaxTorque << ' ' << flag(p.bearingReversed);
    for (float tube : p.tubeCondition) {
        out << ' ' << tube;
    }
    out << '\n';
}

// A server writes the World's text for every snapshot, and most parts stand as they
// were in the last one: each part's line is kept per thread by the part's bytes,
// written as writeWorldText writes it (precision 17). Emptied whole past its limit.
constexpr std::size_t keptPartLineLimit = 8192;
constexpr std::streamsize partLinePrecision = 17;  // exact doubles: the whole text's precision

void writeParts(std::ostream& out, const World& w)
{
    out << "parts " << w.parts.size() << '\n';
    thread_local PartResultKeeper<std::string> lines(keptPartLineLimit);
    thread_local detail::WorldTextOutput scratch;
    const auto write = [](const Part& part) {
        scratch.str(std::string());
        scratch.precision(partLinePrecision);
        writePartLine(scratch, part);
        return scratch.str();
    };
    for (const Part& p : w.parts) {
        out << lines.get(p, write);
    }
}

void writeItemFields(std::ostream& out, const ItemRecord& item)
{
    out << ' ' << item.kind << ' ' << item.count << ' ' << item.sizeX << ' ' << item.sizeY << ' ' << item.sizeZ
        << ' ' << item.condition;
}

void writeInventories(std::ostream& out, const World& w)
{
    out << "pack\n";
    writeInventoryGrid(out, w.pack);
    out << "hotbar\n";
    for (const ItemRecord& item : w.hotbar) {
        out << "held";
        writeItemFields(out, item);
        out << '\n';
    }
    out << "chests " << w.nextStorageId << ' ' << w.storages.size() << '\n';
    for (const Storage& s : w.storages) {
        out << "chest " << s.id << ' ' << flag(s.onJeep);
        writeVector(out, s.minCorner);
        writeVector(out, s.maxCorner);
        out << ' ' << s.assemblyId << ' ' << s.yaw << ' ' << s.pitch << ' ' << s.roll << ' ' << s.condition << ' '
            << s.parentPartId << ' ' << flag(s.pivotsWithParent) << '\n';
        writeInventoryGrid(out, s.contents);
    }
}

void writeHistoryAndRadios(std::ostream& out, const World& w)
{
    writeIdentifierSet(out, "removed", w.removedResources);
    writeIdentifierSet(out, "suppressed", w.suppressedSites);
    out << "trees " << w.treeDamage.size() << '\n';
    for (const auto& [id, damage] : w.treeDamage) {
        out << id << ' ' << damage << '\n';
    }
    out << "beacons " << w.nextBeaconId << ' ' << w.beacons.size() << '\n';
    for (const RadioBeacon& b : w.beacons) {
        out << "beacon " << b.id;
        writeVector(out, b.position);
        out << ' ' << b.channel << ' ' << flag(b.transmitting) << ' ' << b.condition << '\n';
    }
}

void writeAssembliesAndDrops(std::ostream& out, const World& w)
{
    out << "assemblies " << w.nextAssemblyId << ' ' << w.assemblies.size() << '\n';
    for (const Assembly& a : w.assemblies) {
        out << "assembly " << a.id;
        writeVector(out, a.position);
        out << ' ' << a.yaw << ' ' << a.pitch << ' ' << a.roll << ' ' << flag(a.hitched) << ' ' << a.towedWheelAngle;
        writeVector(out, a.velocity);
        writeVector(out, a.angularVelocity);
        out << ' ' << a.speed << ' ' << a.groundedWheels << ' ' << flag(a.simulated) << ' ' << flag(a.settled)
            << '\n';
    }
    out << "drops " << w.nextLooseItemId << ' ' << w.looseItems.size() << '\n';
    for (const LooseItem& item : w.looseItems) {
        out << "drop " << item.id;
        writeVector(out, item.position);
        writeItemFields(out, item.item);
        out << '\n';
    }
}

void writeBodyAndSettings(std::ostream& out, const World& w)
{
    out << "vitals " << w.hunger << ' ' << w.thirst << ' ' << w.bodyTemperature << '\n';
    out << "character 2 " << static_cast<int32_t>(w.character.posture) << ' ' << flag(w.outfitChestAdded);
    for (int32_t kind : w.character.clothing) {
        out << ' ' << kind;
    }
    for (float condition : w.character.clothingCondition) {
        out << ' ' << condition;
    }
    out << '\n';
    out << "start " << flag(w.campEnabled) << ' ' << flag(w.jeepPresent);
    writeVector(out, w.campPosition);
    out << '\n';
    out << "component_condition";
    for (float condition : w.jeepComponentCondition) {
        out << ' ' << condition;
    }
    out << '\n';
    out << "custom_driver " << w.seatAssemblyId << ' ' << w.seatPartId << ' ' << w.seatSlot << '\n';
    out << "links " << w.mechanicalLinks.size() << '\n';
    for (const MechanicalLink& link : w.mechanicalLinks) {
        out << link.fromPartId << ' ' << link.toPartId << ' ' << link.type << '\n';
    }
    out << "lighting " << flag(w.campLampAdded) << ' ' << w.buildingLights.size() << '\n';
    for (const auto& [key, light] : w.buildingLights) {
        out << "building_light " << key << ' ' << flag(light.on) << ' ' << flag(light.switchRemoved) << ' '
            << light.fixtures.size() << '\n';
        for (const BuildingFixture& fixture : light.fixtures) {
            out << "fixture " << fixture.condition << ' ' << flag(fixture.removed);
            for (float tube : fixture.tubeCondition) {
                out << ' ' << tube;
            }
            out << '\n';
        }
    }
    out << "content " << w.contentRevision << '\n';
    out << "survival_rules 1 " << flag(w.hungerEnabled) << ' ' << flag(w.thirstEnabled) << '\n';
}

void writeVehicles(std::ostream& out, const World& w)
{
    out << "vehicles 1 " << flag(w.inPassengerSeat) << ' ' << flag(w.initialStockAdded) << ' '
        << w.discoveredVehicles.size() << '\n';
    for (uint64_t id : w.discoveredVehicles) {
        out << id << '\n';
    }
    out << "towing " << w.assemblies.size() << '\n';
    for (const Assembly& a : w.assemblies) {
        out << a.id << ' ' << a.towParentId << ' ' << a.couplerPartId << ' ' << a.hitchBallPartId << '\n';
    }
}

void writeWorkstations(std::ostream& out, const World& w)
{
    std::size_t count = 0;
    for (const Part& p : w.parts) {
        count += (p.workstationStorageA != 0 || p.workstationStorageB != 0) ? 1 : 0;
    }
    out << "workstations 1 " << count << '\n';
    for (const Part& p : w.parts) {
        if (p.workstationStorageA != 0 || p.workstationStorageB != 0) {
            out << p.id << ' ' << p.workstationStorageA << ' ' << p.workstationStorageB << '\n';
        }
    }
}

void writeStorageNames(std::ostream& out, const World& w)
{
    std::size_t count = 0;
    for (const Storage& s : w.storages) {
        count += s.name.empty() ? 0 : 1;
    }
    out << "storage_names 1 " << count << '\n';
    for (const Storage& s : w.storages) {
        if (!s.name.empty()) {
            out << s.id << ' ';
            writeQuotedName(out, s.name);
            out << '\n';
        }
    }
}

}  // namespace

std::string writeWorldText(const World& world, std::string& message)
{
    detail::WorldTextOutput out;
    out.precision(partLinePrecision);
    writeHeaderAndPlayer(out, world);
    writeParts(out, world);
    writeInventories(out, world);
    writeHistoryAndRadios(out, world);
    writeAssembliesAndDrops(out, world);
    writeBodyAndSettings(out, world);
    writeWildlife(out, world);
    writeBodyworkSection(out, world);
    writeVehicles(out, world);
    writeInventoryLayout(out, world);
    writeLooseItemSections(out, world);
    writeGardeningSection(out, world);
    writeEngineControlsSection(out, world);
    writeRadioAttachments(out, world);
    writeCombatSection(out, world);
    out << "day_night 1 " << world.nightShare << '\n';
    writeFluidsSection(out, world);
    writeFuelLinesSection(out, world);
    writeWorkstations(out, world);
    writeBanditsSection(out, world);
    // A World the service section cannot number gives no text, so the save fails and
    // the previous one stays whole.
    if (!writeVehicleServiceSection(out, world, message)) {
        return {};
    }
    writeParkingBrakesSection(out, world);
    writeStorageNames(out, world);
    writeVehicleAnimationSection(out, world);
    writeVehicleSignalsSection(out, world);
    out << "END\n";
    return std::move(out).str();
}

std::string serializeWorld(const World& world, std::string& message)
{
    return writeWorldText(world, message);
}

}  // namespace korvale
