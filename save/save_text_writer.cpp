#include "save/save_text_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <type_traits>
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
#include "sim/creatures/bandit.h"
#include "sim/creatures/bandits_section.h"
#include "sim/creatures/wildlife_section.h"
#include "sim/mechanics/engine_controls_section.h"
#include "sim/mechanics/fluids_section.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/mechanics/parking_brakes_section.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/mechanics/vehicle_animation_section.h"
#include "sim/mechanics/vehicle_service_section.h"
#include "sim/mechanics/vehicle_signals_section.h"
#include "world/game_version.h"
#include "world/world.h"

// One pass over the World into one string stream. Every line's tokens are separated by
// one space; the counts of the derived lists are taken by a plain pass before their
// records so nothing is buffered twice. The header carries the newest revision and
// game version whatever the World was read from. The heavier sections are kept per
// thread by the bytes of what they read (writeSection), since a server writes the text
// for every snapshot of every player.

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

void writeHeader(std::ostream& out, const World& w)
{
    out << "KORVALE_SAVE " << SAVE_REVISION << '\n';
    out << "game " << gameVersion << '\n';
    out << "generation " << w.generation << '\n';
    out << "seed " << w.seed << '\n';
    out << "player";
    writeVector(out, w.playerPosition);
    out << ' ' << w.playerYaw << ' ' << w.playerPitch << '\n';
}

void writeJeep(std::ostream& out, const World& w)
{
    out << "vehicle";
    writeVector(out, w.jeepPosition);
    out << ' ' << w.jeepYaw << ' ' << w.jeepSpeed << ' ' << w.jeepOdometer << ' ' << w.jeepComponentMask << ' '
        << w.jeepPitch << ' ' << w.jeepRoll << ' ' << w.jeepWheelSpin << ' ' << w.jeepSteer << ' '
        << flag(w.jeepHeadlights) << ' ' << w.jeepRadioChannel << '\n';
    out << "motion";
    writeVector(out, w.jeepVelocity);
    writeVector(out, w.jeepAngularVelocity);
    out << ' ' << flag(w.jeepMotionValid) << ' ' << w.jeepGroundedWheels << ' ' << flag(w.jeepOnGround) << '\n';
}

void writePlayerState(std::ostream& out, const World& w)
{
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

void writeParts(std::ostream& out, const World& w, bool afresh)
{
    out << "parts " << w.parts.size() << '\n';
    if (afresh) {
        for (const Part& p : w.parts) {
            writePartLine(out, p);
        }
        return;
    }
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

void writeBody(std::ostream& out, const World& w)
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
}

void writeCampAndJeepCondition(std::ostream& out, const World& w)
{
    out << "start " << flag(w.campEnabled) << ' ' << flag(w.jeepPresent);
    writeVector(out, w.campPosition);
    out << '\n';
    out << "component_condition";
    for (float condition : w.jeepComponentCondition) {
        out << ' ' << condition;
    }
    out << '\n';
}

void writeSeat(std::ostream& out, const World& w)
{
    out << "custom_driver " << w.seatAssemblyId << ' ' << w.seatPartId << ' ' << w.seatSlot << '\n';
}

// The links and the building lights: the same in every player's text.
void writeLinksAndLighting(std::ostream& out, const World& w)
{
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
}

void writeRules(std::ostream& out, const World& w)
{
    out << "content " << w.contentRevision << '\n';
    out << "survival_rules 1 " << flag(w.hungerEnabled) << ' ' << flag(w.thirstEnabled) << '\n';
}

void writeVehiclesHeader(std::ostream& out, const World& w)
{
    out << "vehicles 1 " << flag(w.inPassengerSeat) << ' ' << flag(w.initialStockAdded) << ' '
        << w.discoveredVehicles.size() << '\n';
}

// The discovered vehicles and the towing lines: the same in every player's text.
void writeVehicleRecords(std::ostream& out, const World& w)
{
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

// Sections that neither move nor differ between the players a server writes snapshots
// for are kept per thread, each by the bytes of everything it reads: a section is
// written again only when one of those bytes differs from every kept text's. The keys
// take whole records wherever a record is plain bytes, so a field added to one is in
// the key without a change here; the records listed field by field below are checked
// by size for the same reason. A key is compared with the World in place, piece by
// piece, and copied only when a text is made.
using SectionKey = std::vector<unsigned char>;
constexpr std::size_t keptTextsPerSection = 16;  // the players of a busy server each
// Keys and texts of one section beyond this many bytes drop the oldest, so a World
// near its list limits keeps only a few (the newest always stays).
constexpr std::size_t keptBytesPerSection = std::size_t{4} << 20;

static_assert(sizeof(Storage) == 168, "a field added to Storage must join putStorages");
static_assert(sizeof(InventoryGrid) == 40, "a field added to InventoryGrid must join putGrid");

// Takes a section's input bytes in order into a new key.
struct KeyBuilder {
    SectionKey& key;
    void bytes(const void* data, std::size_t size)
    {
        const auto* first = static_cast<const unsigned char*>(data);
        key.insert(key.end(), first, first + size);
    }
};

// Compares a section's input bytes in order with a kept key.
struct KeyMatcher {
    const SectionKey& key;
    std::size_t at = 0;
    bool same = true;
    void bytes(const void* data, std::size_t size)
    {
        if (!same || size == 0) {
            return;
        }
        same = key.size() - at >= size && std::memcmp(key.data() + at, data, size) == 0;
        at += size;
    }
    bool matched() const { return same && at == key.size(); }
};

template <typename Sink, typename T>
void putValue(Sink& sink, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    sink.bytes(&value, sizeof value);
}

template <typename Sink, typename T>
void putRecords(Sink& sink, const std::vector<T>& records)
{
    static_assert(std::is_trivially_copyable_v<T>);
    putValue(sink, records.size());
    sink.bytes(records.data(), records.size() * sizeof(T));
}

template <typename Sink>
void putGrid(Sink& sink, const InventoryGrid& grid)
{
    putValue(sink, grid.width);
    putValue(sink, grid.height);
    putValue(sink, grid.cellCount);
    putValue(sink, grid.nextEntryId);
    putRecords(sink, grid.entries);
}

template <typename Sink>
void putStorages(Sink& sink, const std::vector<Storage>& storages)
{
    putValue(sink, storages.size());
    for (const Storage& s : storages) {
        putValue(sink, s.id);
        putValue(sink, s.minCorner);
        putValue(sink, s.maxCorner);
        putValue(sink, s.onJeep);
        putGrid(sink, s.contents);
        putValue(sink, s.assemblyId);
        putValue(sink, s.yaw);
        putValue(sink, s.pitch);
        putValue(sink, s.roll);
        putValue(sink, s.condition);
        putValue(sink, s.parentPartId);
        putValue(sink, s.pivotsWithParent);
        putValue(sink, s.name.size());
        sink.bytes(s.name.data(), s.name.size());
    }
}

template <typename Sink>
void putIdentifiers(Sink& sink, const std::set<uint64_t>& ids)
{
    putValue(sink, ids.size());
    for (const uint64_t id : ids) {
        putValue(sink, id);
    }
}

// The loose items as stacks at their ids: a resting item's support clock runs every
// tick, and its place and motion are the drops' and loose physics' own inputs.
template <typename Sink>
void putLooseStacks(Sink& sink, const std::vector<LooseItem>& items)
{
    putValue(sink, items.size());
    for (const LooseItem& item : items) {
        putValue(sink, item.id);
        putValue(sink, item.item);
    }
}

// Every item the World holds outside its parts: the loose items' stacks, the pack, the
// hotbar and the storages.
template <typename Sink>
void putItems(Sink& sink, const World& w)
{
    putLooseStacks(sink, w.looseItems);
    putGrid(sink, w.pack);
    putValue(sink, w.hotbar);
    putStorages(sink, w.storages);
}

// The kept texts of one section, most recently used first.
struct KeptSection {
    struct Text {
        SectionKey key;
        std::string text;
    };
    std::vector<Text> texts;
    std::size_t bytes = 0;  // of every kept key and text
};

// A number standing for a group of inputs that several sections read, so that each of
// them compares a few bytes rather than the whole group: the same number for the same
// bytes while they stay among the last few groups seen on this thread, and a number
// never given before for any other.
class Stamps {
public:
    template <typename PutKey>
    uint64_t of(PutKey putKey)
    {
        for (auto entry = kept.begin(); entry != kept.end(); ++entry) {
            KeyMatcher matcher{entry->key};
            putKey(matcher);
            if (matcher.matched()) {
                std::rotate(kept.begin(), entry, entry + 1);
                return kept.front().stamp;
            }
        }
        kept.insert(kept.begin(), Entry{});
        KeyBuilder builder{kept.front().key};
        putKey(builder);
        kept.front().stamp = ++lastStamp;
        bytes += kept.front().key.size();
        while (kept.size() > 1 && (kept.size() > keptTextsPerSection || bytes > keptBytesPerSection)) {
            bytes -= kept.back().key.size();
            kept.pop_back();
        }
        return kept.front().stamp;
    }

private:
    struct Entry {
        SectionKey key;
        uint64_t stamp = 0;
    };
    std::vector<Entry> kept;  // most recently used first
    std::size_t bytes = 0;    // of every kept key
    // Shared by every group, so a number names one group's bytes only.
    static thread_local uint64_t lastStamp;
};

thread_local uint64_t Stamps::lastStamp = 0;

// Writes the section through write(stream) when afresh, else its kept text for the
// inputs putKey(sink) gives, made by write into a stream of the same precision when
// none is kept. write returns false (having written nothing kept) when the section
// cannot be written; that answer is never kept.
template <typename PutKey, typename Write>
bool writeSection(std::ostream& out, bool afresh, KeptSection& kept, PutKey putKey, Write write)
{
    if (afresh) {
        return write(out);
    }
    for (auto text = kept.texts.begin(); text != kept.texts.end(); ++text) {
        KeyMatcher matcher{text->key};
        putKey(matcher);
        if (matcher.matched()) {
            std::rotate(kept.texts.begin(), text, text + 1);
            const std::string& found = kept.texts.front().text;
            out.write(found.data(), static_cast<std::streamsize>(found.size()));
            return true;
        }
    }
    thread_local detail::WorldTextOutput scratch;
    scratch.str(std::string());
    scratch.precision(out.precision());
    if (!write(scratch)) {
        return false;
    }
    kept.texts.insert(kept.texts.begin(), KeptSection::Text{});
    KeyBuilder builder{kept.texts.front().key};
    putKey(builder);
    kept.texts.front().text = std::move(scratch).str();
    kept.bytes += kept.texts.front().key.size() + kept.texts.front().text.size();
    while (kept.texts.size() > 1
           && (kept.texts.size() > keptTextsPerSection || kept.bytes > keptBytesPerSection)) {
        kept.bytes -= kept.texts.back().key.size() + kept.texts.back().text.size();
        kept.texts.pop_back();
    }
    const std::string& made = kept.texts.front().text;
    out.write(made.data(), static_cast<std::streamsize>(made.size()));
    return true;
}

// The clocks a peer's text carries at the start of their cycles.
constexpr float peerWildlifeClock = 0.0f;
constexpr float peerBanditClock = 0.0f;

std::string writeText(const World& world, std::string& message, bool afresh, bool forPeers)
{
    thread_local KeptSection jeep, parts, inventories, history, drops, camp, wildlife, bodywork, layout, loose,
        lighting, towing, controls, weapons, fluids, fuelLines, workstations, bandits, service, instruments, closing;
    const auto always = [](auto writer, const World& w) {
        return [writer, &w](std::ostream& o) {
            writer(o, w);
            return true;
        };
    };

    // Room for a text as long as the last one, so the kept sections are copied in once.
    thread_local std::size_t lastLength = 0;
    detail::WorldTextOutput out;
    std::string room;
    room.reserve(lastLength + lastLength / 8);
    out.str(std::move(room));
    out.precision(partLinePrecision);
    // The part list and the items are read by several sections each: they are compared
    // once here, and those sections are keyed by their stamps.
    thread_local Stamps partStamps, itemStamps;
    const uint64_t partsStamp = afresh ? 0 : partStamps.of([&](auto& k) { putRecords(k, world.parts); });
    const uint64_t itemsStamp = afresh ? 0 : itemStamps.of([&](auto& k) { putItems(k, world); });
    // Of the parts the bodywork reads only what names a finish and the finish, so a build
    // settling by a hair leaves it as it was; they are compared only when the parts change.
    thread_local Stamps finishStamps;
    thread_local uint64_t finishesOfParts = 0;  // the parts stamp the finishes were taken at
    thread_local uint64_t finishesStamp = 0;
    if (!afresh && partsStamp != finishesOfParts) {
        finishesStamp = finishStamps.of([&](auto& k) {
            putValue(k, world.parts.size());
            for (const Part& p : world.parts) {
                putValue(k, p.id);
                putValue(k, p.kind);
                putValue(k, p.finish);
            }
        });
        finishesOfParts = partsStamp;
    }
    const uint64_t partFinishes = finishesStamp;
    writeHeader(out, world);
    // The jeep's lines are the same in every player's text, and the same at rest.
    writeSection(
        out, afresh, jeep,
        [&](auto& k) {
            putValue(k, world.jeepPosition);
            putValue(k, world.jeepYaw);
            putValue(k, world.jeepSpeed);
            putValue(k, world.jeepOdometer);
            putValue(k, world.jeepComponentMask);
            putValue(k, world.jeepPitch);
            putValue(k, world.jeepRoll);
            putValue(k, world.jeepWheelSpin);
            putValue(k, world.jeepSteer);
            putValue(k, world.jeepHeadlights);
            putValue(k, world.jeepRadioChannel);
            putValue(k, world.jeepVelocity);
            putValue(k, world.jeepAngularVelocity);
            putValue(k, world.jeepMotionValid);
            putValue(k, world.jeepGroundedWheels);
            putValue(k, world.jeepOnGround);
        },
        always(writeJeep, world));
    writePlayerState(out, world);
    writeSection(out, afresh, parts, [&](auto& k) { putValue(k, partsStamp); },
                 [&](std::ostream& o) {
                     writeParts(o, world, afresh);
                     return true;
                 });
    writeSection(
        out, afresh, inventories,
        [&](auto& k) {
            putValue(k, itemsStamp);
            putValue(k, world.nextStorageId);
        },
        always(writeInventories, world));
    writeSection(
        out, afresh, history,
        [&](auto& k) {
            putIdentifiers(k, world.removedResources);
            putIdentifiers(k, world.suppressedSites);
            putValue(k, world.treeDamage.size());
            for (const auto& [id, damage] : world.treeDamage) {
                putValue(k, id);
                putValue(k, damage);
            }
            putValue(k, world.nextBeaconId);
            putRecords(k, world.beacons);
        },
        always(writeHistoryAndRadios, world));
    writeSection(
        out, afresh, drops,
        [&](auto& k) {
            // The builds' and items' fields the lines hold: an engine warming or an item's
            // support clock leaves the section as it was.
            putValue(k, world.assemblies.size());
            for (const Assembly& a : world.assemblies) {
                putValue(k, a.id);
                putValue(k, a.position);
                putValue(k, a.yaw);
                putValue(k, a.pitch);
                putValue(k, a.roll);
                putValue(k, a.hitched);
                putValue(k, a.towedWheelAngle);
                putValue(k, a.velocity);
                putValue(k, a.angularVelocity);
                putValue(k, a.speed);
                putValue(k, a.groundedWheels);
                putValue(k, a.simulated);
                putValue(k, a.settled);
            }
            putValue(k, world.looseItems.size());
            for (const LooseItem& item : world.looseItems) {
                putValue(k, item.id);
                putValue(k, item.position);
                putValue(k, item.item);
            }
            putValue(k, world.nextAssemblyId);
            putValue(k, world.nextLooseItemId);
        },
        always(writeAssembliesAndDrops, world));
    writeBody(out, world);
    writeSection(
        out, afresh, camp,
        [&](auto& k) {
            putValue(k, world.campEnabled);
            putValue(k, world.jeepPresent);
            putValue(k, world.campPosition);
            putValue(k, world.jeepComponentCondition);
        },
        always(writeCampAndJeepCondition, world));
    writeSeat(out, world);
    writeSection(
        out, afresh, lighting,
        [&](auto& k) {
            putRecords(k, world.mechanicalLinks);
            putValue(k, world.campLampAdded);
            putValue(k, world.buildingLights.size());
            for (const auto& [key, light] : world.buildingLights) {
                putValue(k, key);
                putValue(k, light.on);
                putValue(k, light.switchRemoved);
                putRecords(k, light.fixtures);
            }
        },
        always(writeLinksAndLighting, world));
    writeRules(out, world);
    const float wildlifeClock = forPeers ? peerWildlifeClock : world.wildlifeClock;
    writeSection(
        out, afresh, wildlife,
        [&](auto& k) {
            putRecords(k, world.wildlife);
            putIdentifiers(k, world.wildlifeSpawnRecord);
            putValue(k, wildlifeClock);
        },
        [&](std::ostream& o) {
            writeWildlife(o, world, wildlifeClock);
            return true;
        });
    writeSection(
        out, afresh, bodywork,
        [&](auto& k) {
            putValue(k, world.jeepBodyFinish);
            putValue(k, world.jeepComponentFinish);
            putValue(k, partFinishes);
            putValue(k, itemsStamp);
        },
        always(writeBodyworkSection, world));
    writeVehiclesHeader(out, world);
    writeSection(
        out, afresh, towing,
        [&](auto& k) {
            putIdentifiers(k, world.discoveredVehicles);
            putValue(k, world.assemblies.size());
            for (const Assembly& a : world.assemblies) {
                putValue(k, a.id);
                putValue(k, a.towParentId);
                putValue(k, a.couplerPartId);
                putValue(k, a.hitchBallPartId);
            }
        },
        always(writeVehicleRecords, world));
    writeSection(
        out, afresh, layout,
        [&](auto& k) { putValue(k, itemsStamp); },
        always(writeInventoryLayout, world));
    // The other players' texts of the same moment take it whole; the next moment's rest
    // timers are written into the lines kept around them. A peer's text holds resting
    // items' timers still, so it is taken whole while nothing moves.
    writeSection(
        out, afresh, loose,
        [&](auto& k) {
            putValue(k, world.looseItems.size());
            for (const LooseItem& i : world.looseItems) {
                putValue(k, i.id);
                putValue(k, i.yaw);
                putValue(k, i.pitch);
                putValue(k, i.roll);
                putValue(k, i.velocity);
                putValue(k, i.angularVelocity);
                putValue(k, i.resting);
                putValue(k, forPeers ? peerRestTimer(i) : i.restTimer);
                putValue(k, i.carrierPartId);
                putValue(k, i.carrierOffset);
                putValue(k, i.carrierYaw);
                putValue(k, i.carrierPitch);
                putValue(k, i.carrierRoll);
                putValue(k, i.cargoCandidate);
            }
            putValue(k, world.assemblies.size());
            for (const Assembly& a : world.assemblies) {
                putValue(k, a.id);
                putValue(k, a.falling);
            }
        },
        [&](std::ostream& o) {
            (afresh ? writeLooseItemSections : writeLooseItemSectionsKept)(o, world, forPeers);
            return true;
        });
    writeGardeningSection(out, world);
    writeSection(
        out, afresh, controls,
        [&](auto& k) {
            putValue(k, world.jeepControls);
            putRecords(k, world.assemblies);
        },
        always(writeEngineControlsSection, world));
    writeRadioAttachments(out, world);
    writeCombatStateLine(out, world);
    writeSection(
        out, afresh, weapons,
        [&](auto& k) {
            putValue(k, itemsStamp);
            putValue(k, partsStamp);
        },
        always(writeLoadedWeapons, world));
    writePracticeTargets(out, world);
    out << "day_night 1 " << world.nightShare << '\n';
    writeSection(
        out, afresh, fluids,
        [&](auto& k) {
            putValue(k, itemsStamp);
            putValue(k, partsStamp);
        },
        always(writeFluidsSection, world));
    writeSection(
        out, afresh, fuelLines,
        [&](auto& k) {
            putValue(k, world.fuelLines.size());
            for (const FuelLine& line : world.fuelLines) {
                putValue(k, line.tankPart);
                putValue(k, line.enginePart);
                putRecords(k, line.route);
            }
            putValue(k, world.fillHoses.size());
            for (const FillHose& hose : world.fillHoses) {
                putValue(k, hose.fillerPart);
                putValue(k, hose.tankPart);
                putRecords(k, hose.supports);
            }
        },
        always(writeFuelLinesSection, world));
    writeSection(out, afresh, workstations, [&](auto& k) { putValue(k, partsStamp); },
                 always(writeWorkstations, world));
    // The bandit clock runs every tick: its header line is written afresh.
    writeBanditsHeader(out, world, forPeers ? peerBanditClock : world.banditClock);
    writeSection(
        out, afresh, bandits,
        [&](auto& k) {
            putValue(k, world.bandits.size());
            for (const Bandit& b : world.bandits) {
                putValue(k, b.id);
                putValue(k, b.homeSiteId);
                putValue(k, b.outfitVariant);
                putValue(k, b.state);
                putValue(k, b.targetId);
                putValue(k, b.position);
                putValue(k, b.home);
                putValue(k, b.goal);
                putValue(k, b.lastSeen);
                putValue(k, b.heading);
                putValue(k, b.health);
                putValue(k, b.actionTimer);
                putValue(k, b.searchTimer);
                putValue(k, b.gaitPhase);
                putValue(k, b.speed);
                putValue(k, b.corpseAge);
                putValue(k, b.speedAtDeath);
                putValue(k, b.lootDropped);
                putValue(k, b.weaveTimer);
                putValue(k, b.weaveTimeLeft);
                putValue(k, b.weaveSide);
                putValue(k, b.weaveCount);
            }
            putIdentifiers(k, world.banditSpawnRecord);
        },
        always(writeBanditRecords, world));
    // A World the service section cannot number gives no text, so the save fails and
    // the previous one stays whole. The batteries and the builds' instruments are kept
    // apart from the jeep's line: the parked jeep's odometer creeps every tick.
    const bool numbered = writeSection(
        out, afresh, service,
        [&](auto& k) {
            putValue(k, itemsStamp);
            putValue(k, partsStamp);
            putValue(k, world.assemblies.size());
        },
        [&](std::ostream& o) { return writeVehicleServiceBatteries(o, world, message); });
    if (!numbered) {
        return {};
    }
    writeVehicleServiceRecord(out, 0, world.jeepControls);
    writeSection(
        out, afresh, instruments,
        [&](auto& k) {
            putValue(k, world.assemblies.size());
            for (const Assembly& a : world.assemblies) {
                putValue(k, a.id);
                putValue(k, a.controls.oilTemperature);
                putValue(k, a.controls.engineTemperature);
                putValue(k, a.controls.odometer);
                putValue(k, a.controls.tripDistance);
                putValue(k, a.controls.oilLevel);
            }
        },
        [&](std::ostream& o) {
            for (const Assembly& a : world.assemblies) {
                writeVehicleServiceRecord(o, a.id, a.controls);
            }
            return true;
        });
    writeSection(
        out, afresh, closing,
        [&](auto& k) {
            putValue(k, world.jeepParkingBrake);
            putValue(k, world.jeepBonnetOpen);
            putValue(k, world.jeepBonnetAnimation);
            putValue(k, world.jeepBrakeLamp);
            putValue(k, world.jeepReverseLamp);
            putValue(k, world.assemblies.size());
            for (const Assembly& a : world.assemblies) {
                putValue(k, a.id);
                putValue(k, a.parkingBrake);
                putValue(k, a.brakeLamp);
                putValue(k, a.reverseLamp);
            }
            putValue(k, itemsStamp);
            putValue(k, partsStamp);
        },
        [&](std::ostream& o) {
            writeParkingBrakesSection(o, world);
            writeStorageNames(o, world);
            writeVehicleAnimationSection(o, world);
            writeVehicleSignalsSection(o, world);
            return true;
        });
    out << "END\n";
    std::string text = std::move(out).str();
    lastLength = text.size();
    return text;
}

}  // namespace

std::string writeWorldText(const World& world, std::string& message)
{
    return writeText(world, message, false, false);
}

std::string writeWorldTextAfresh(const World& world, std::string& message)
{
    return writeText(world, message, true, false);
}

std::string writePeerWorldText(const World& world, std::string& message, bool afresh)
{
    return writeText(world, message, afresh, true);
}

std::string serializeWorld(const World& world, std::string& message)
{
    return writeWorldText(world, message);
}

}  // namespace korvale
