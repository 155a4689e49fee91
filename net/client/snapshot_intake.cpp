/*
 * Turns the text of a server snapshot into a checked World in two stages and carries short-lived
 * events from one snapshot to another. readSnapshotBody fills a PendingSnapshot through small
 * readers that share one WireReader, whose failed flag is tested after a run of reads.
 * finishSnapshot then decodes the save text and lays the body's values over the result.
 * RetainedEvents gathers the event lists of several bodies and writes those still alive into the
 * World that is presented.
 */
#include "net/client/snapshot_intake.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "net/protocol/wire_messages.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_reader.h"
#include "sim/characters/combat_effect.h"
#include "sim/characters/combat_effects.h"
#include "sim/characters/combat_state.h"
#include "sim/collision/posture.h"
#include "sim/construction/light_sources.h"
#include "sim/vehicles/seat.h"
#include "sim/vehicles/seats.h"
#include "world/item_kind.h"

// A body is read in the order the server writes it: the receiver's header line, the
// quoted save text, the other characters, then the combat-effect and vehicle-crash
// sections. Every value from the peer is range-checked as it is read; the World of
// the save text is decoded later, only for the bodies an update keeps, and the checks
// that need it (assemblies, seats, crash vehicles) run then.

namespace korvale::net {

namespace {

constexpr double maxMagnitude = 1e7;
// These maxima name the last enumerator accepted from the wire, so a value added to an enum after
// it is refused until the constant is moved.
constexpr std::int32_t maxPostureValue = static_cast<std::int32_t>(Posture::LyingOnSide);
constexpr std::int32_t maxCombatPhase = static_cast<std::int32_t>(CombatPhase::Stab);
constexpr std::int32_t maxCombatAction = static_cast<std::int32_t>(CombatAction::Stab);
constexpr std::uint64_t maxImpacts = 9;
// A remote player's record takes far more than this many bytes of body text, so a
// count above the save text's length over it cannot be honest.
constexpr std::size_t bytesPerRemotePlayer = 32;

bool finiteFloat(float value)
{
    // The bound is exclusive: 1e7 itself is refused, as are NaN and infinities.
    return std::isfinite(value) && std::fabs(value) < static_cast<float>(maxMagnitude);
}

// Doubles are checked as the float they will be drawn with.
bool finiteAsFloat(double value)
{
    // Rounding to float can decide the result: 9999999.9 becomes 10000000 as a float and is
    // refused.
    return finiteFloat(static_cast<float>(value));
}

bool finiteAsFloat(const Vec3& v)
{
    return finiteAsFloat(v.x) && finiteAsFloat(v.y) && finiteAsFloat(v.z);
}

void readVec(WireReader& r, Vec3& v)
{
    r.read(v.x).read(v.y).read(v.z);
}

// The next token must be exactly word.
bool readWord(WireReader& r, std::string_view word)
{
    if (r.failed) {
        return false;
    }
    while (r.at < r.text.size() && (r.text[r.at] == ' ' || r.text[r.at] == '\n' || r.text[r.at] == '\t'
                                    || r.text[r.at] == '\r' || r.text[r.at] == '\v' || r.text[r.at] == '\f')) {
        ++r.at;
    }
    const std::size_t end = r.at + word.size();
    // Near the end of the text substr returns fewer characters, so a cut-off word fails to match.
    // The character after the word must be a space, a newline or the end, so a longer token that
    // merely starts with the word is refused too.
    if (r.text.substr(r.at, word.size()) != word
        || (end < r.text.size() && r.text[end] != ' ' && r.text[end] != '\n')) {
        r.failed = true;
        return false;
    }
    r.at = end;
    return true;
}

bool readUnsigned32(WireReader& r, std::uint32_t& value)
{
    // Reading 64 bits first lets 4294967296 be refused instead of wrapping to 0. The failure is
    // also set on the reader, so a caller may ignore the result here and test r.failed later, as
    // readCombatState does.
    std::uint64_t wide = 0;
    r.read(wide);
    if (r.failed || wide > std::numeric_limits<std::uint32_t>::max()) {
        r.failed = true;
        return false;
    }
    value = static_cast<std::uint32_t>(wide);
    return true;
}

bool readCombatState(WireReader& r, CombatState& combat)
{
    std::int32_t phase = 0;
    std::int32_t action = 0;
    r.read(combat.weaponKind).read(combat.hotbarSlot).read(combat.aiming).read(phase);
    r.read(combat.phaseTime).read(combat.phaseDuration).read(combat.cooldown);
    readUnsigned32(r, combat.actionCounter);
    readUnsigned32(r, combat.shotCounter);
    r.read(combat.meleeHitDone).read(action);
    // The enum values are still plain integers here; the casts below rely on this range check.
    // weaponKind must also be a known item kind before isValidCombatState judges the state as a
    // whole.
    if (r.failed || combat.weaponKind < 0 || combat.weaponKind >= itemKindCount || phase < 0
        || phase > maxCombatPhase || action < 0 || action > maxCombatAction) {
        return false;
    }
    combat.phase = static_cast<CombatPhase>(phase);
    combat.lastAction = static_cast<CombatAction>(action);
    return isValidCombatState(combat);
}

// Reads one character in wire order: identity and pose, seat and platform, gait and clothing,
// combat, then the carried lamp. The order must match the writer, because the values carry no
// names. Whether the seat and platform exist cannot be told here, so finishSnapshot settles that
// once the World is decoded.
bool readRemotePlayer(WireReader& r, RemotePlayer& p)
{
    r.read(p.id).readQuoted(p.name);
    readVec(r, p.position);
    r.read(p.yaw).read(p.pitch).read(p.jumpHeight).read(p.driver).read(p.passenger);
    r.read(p.seatAssemblyId).read(p.seatPartId).read(p.seatSlot).read(p.platform);
    readVec(r, p.platformOffset);
    std::int32_t posture = 0;
    r.read(p.platformYaw).read(posture);
    CharacterState& body = p.character;
    r.read(body.stridePhase).read(body.groundSpeed).read(body.running);
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        r.read(body.clothing[slot]).read(body.clothingCondition[slot]);
    }
    // Tested after the whole run of reads, so no value is used from a record that broke off. A
    // platform of -1 is the lowest accepted.
    if (r.failed || !isPrintableText(p.name, maxPlayerName) || !finiteAsFloat(p.position) || !finiteFloat(p.yaw)
        || !finiteFloat(p.pitch) || !finiteFloat(p.jumpHeight) || p.platform < -1 || !finiteAsFloat(p.platformOffset)
        || !finiteFloat(p.platformYaw) || posture < 0 || posture > maxPostureValue) {
        return false;
    }
    for (const std::int32_t kind : body.clothing) {
        if (kind < 0 || kind >= itemKindCount) {
            return false;
        }
    }
    body.posture = static_cast<Posture>(posture);
    // isValid runs after posture, clothing and combat are all in place, because it judges the body
    // as a whole. A character cannot be driver and passenger at once.
    if (!readCombatState(r, body.combat) || !body.isValid() || (p.driver && p.passenger)) {
        return false;
    }
    std::int32_t lampKind = 0;
    float lampCondition = 0.0f;
    r.read(lampKind).read(lampCondition);
    // Both lamp values are present for every character, so the condition must lie in 0..100 even
    // when the kind says there is no lamp.
    if (r.failed || (lampKind != kindValue(ItemKind::Empty) && lampKind != kindValue(ItemKind::HangingCampLamp)) || !std::isfinite(lampCondition)
        || lampCondition < 0.0f || lampCondition > 100.0f) {
        return false;
    }
    if (lampKind == kindValue(ItemKind::HangingCampLamp)) {
        ItemRecord lamp;
        lamp.kind = kindValue(ItemKind::HangingCampLamp);
        lamp.count = 1;
        lamp.condition = lampCondition;
        // A lamp is accepted only if it would be lit for this body and seat state and no weapon is
        // in hand; otherwise the whole record is refused rather than the lamp being dropped.
        if (!isCarriedLampLit(lamp, body, p.driver || p.passenger) || body.combat.weaponKind != kindValue(ItemKind::Empty)) {
            return false;
        }
        p.carriedLamp = lamp;
    }
    if (p.seatSlot != 0 && p.seatSlot != 1) {
        return false;
    }
    const bool seated = p.driver || p.passenger;
    // A character on foot must have all three seat fields at 0, so stale seat values cannot travel
    // with someone who is not seated.
    return seated || (p.seatAssemblyId == 0 && p.seatPartId == 0 && p.seatSlot == 0);
}

bool readCombatEffects(WireReader& r, World& world)
{
    std::int32_t format = 0;
    std::uint64_t count = 0;
    readWord(r, "combat_effects");
    r.read(format).read(world.nextCombatEffectId).read(count);
    // The count is bounded before the resize below, so 25 effects are refused without allocating
    // room for them. A missing section word shows up here as well, through r.failed.
    if (r.failed || format != 1 || count > maxSnapshotCombatEffects) {
        return false;
    }
    world.combatEffects.resize(count);
    for (CombatEffect& effect : world.combatEffects) {
        std::uint64_t impacts = 0;
        r.read(effect.id).read(effect.ownerId).read(effect.kind).read(effect.age);
        readVec(r, effect.position);
        r.read(impacts);
        // Only a slash, a shot or a stab leaves an effect.
        const bool madeByStrike = effect.kind == static_cast<std::int32_t>(CombatAction::Slash)
                                  || effect.kind == static_cast<std::int32_t>(CombatAction::Shot)
                                  || effect.kind == static_cast<std::int32_t>(CombatAction::Stab);
        // At least one impact is required and at most 9 are allowed, and this is settled before
        // impacts is resized.
        if (r.failed || effect.ownerId <= 0 || !madeByStrike || impacts < 1 || impacts > maxImpacts) {
            return false;
        }
        effect.impacts.resize(impacts);
        for (CombatImpact& impact : effect.impacts) {
            std::int32_t surface = 0;
            readVec(r, impact.point);
            readVec(r, impact.normal);
            r.read(surface).read(impact.partId);
            readVec(r, impact.localPoint);
            readVec(r, impact.localNormal);
            if (r.failed || surface < 0 || surface > static_cast<std::int32_t>(SurfaceKind::Stone)
                || !finiteAsFloat(impact.point)
                || !finiteAsFloat(impact.normal) || !finiteAsFloat(impact.localPoint)
                || !finiteAsFloat(impact.localNormal)) {
                return false;
            }
            impact.surfaceKind = static_cast<SurfaceKind>(surface);
        }
    }
    // Rules that span the whole list are checked last, when the entries and the next id have all
    // been read.
    return isValidCombatEffectList(world);
}

bool readVehicleCrashes(WireReader& r, World& world)
{
    std::int32_t format = 0;
    std::uint64_t count = 0;
    readWord(r, "vehicle_crashes");
    r.read(format).read(world.nextCrashSequence).read(count);
    if (r.failed || format != 1 || count > maxSnapshotVehicleCrashes) {
        return false;
    }
    world.crashEvents.resize(count);
    for (CrashEvent& crash : world.crashEvents) {
        r.read(crash.sequence).read(crash.vehicleId).read(crash.age).read(crash.speed);
    }
    // The vehicle ids are not looked up here: this World holds no decoded assemblies yet, so
    // finishSnapshot does that.
    return !r.failed && validateCrashEvents(world);
}

bool sameSeat(const RemotePlayer& p, std::int32_t assemblyId, std::int32_t partId, std::int32_t slot)
{
    // Two riders may share an assembly and a part as long as their slots differ.
    return p.seatAssemblyId == assemblyId && p.seatPartId == partId && p.seatSlot == slot;
}

bool vehicleExists(World& world, std::int32_t vehicle)
{
    // Vehicle 0 stands for the jeep, which may be absent; other ids name an assembly.
    return vehicle == 0 ? world.jeepPresent : world.findAssembly(vehicle) != nullptr;
}

}  // namespace

bool readSnapshotBody(std::string_view body, PendingSnapshot& out, std::string& reason)
{
    reason.clear();
    World& world = out.world;
    WireReader r(body);
    Vec3 offset;
    r.read(world.character.stridePhase).read(world.character.groundSpeed).read(world.character.running);
    r.read(world.platformOwner);
    readVec(r, offset);
    r.read(world.platformYaw);
    if (r.failed || !finiteAsFloat(offset) || !finiteFloat(world.platformYaw)) {
        return false;
    }
    world.platformLocalPosition = offset;
    r.readQuoted(out.saveText);
    std::uint64_t count = 0;
    r.read(count);
    // Save text of 320 bytes allows at most 10 other characters, and text shorter than 32 bytes
    // allows none.
    if (r.failed || count > out.saveText.size() / bytesPerRemotePlayer || world.platformOwner < -1
        || !world.character.isValid()) {
        return false;
    }
    // Grown record by record: a count the records do not back costs nothing.
    out.remotePlayers.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        RemotePlayer player;
        if (!readRemotePlayer(r, player)) {
            return false;
        }
        out.remotePlayers.push_back(std::move(player));
    }
    // The two sections must come in this order, since each reader expects its own word as the next
    // token. They are also the only steps that give a reason; the other failures leave it empty.
    if (!readCombatEffects(r, world)) {
        reason = "Invalid combat effects.";
        return false;
    }
    if (!readVehicleCrashes(r, world)) {
        reason = "Invalid vehicle crash events.";
        return false;
    }
    // Text left over after the crash section makes the whole body fail.
    return r.atEnd();
}

bool finishSnapshot(PendingSnapshot&& pending, Snapshot& out, std::string& reason)
{
    reason.clear();
    World world;
    // Decoding comes first because it fills the World; the body's values are laid over it
    // afterwards and would otherwise be lost.
    if (!deserializeSnapshotWorld(pending.saveText, world, reason)) {
        return false;
    }
    const World& body = pending.world;
    // Only stride, ground speed and the running flag are taken from the body; the character's
    // other values stay as the save text gave them.
    world.character.stridePhase = body.character.stridePhase;
    world.character.groundSpeed = body.character.groundSpeed;
    world.character.running = body.character.running;
    world.platformOwner = body.platformOwner;
    world.platformLocalPosition = body.platformLocalPosition;
    world.platformYaw = body.platformYaw;
    // A platform whose assembly is gone is dropped to -1 and the snapshot survives, unlike a bad
    // seat below, which fails it. The same rule is applied to the other characters.
    if (world.platformOwner > 0 && world.findAssembly(world.platformOwner) == nullptr) {
        world.platformOwner = -1;
    }
    if (!world.character.isValid()) {
        return false;
    }

    const bool actingSeated = world.isPlayerSeated();
    std::vector<RemotePlayer>& players = pending.remotePlayers;
    for (std::size_t i = 0; i < players.size(); ++i) {
        RemotePlayer& p = players[i];
        if (p.platform > 0 && world.findAssembly(p.platform) == nullptr) {
            p.platform = -1;
        }
        if (!p.driver && !p.passenger) {
            continue;
        }
        const SeatPose pose = world.seatPose(p.seatAssemblyId, p.seatPartId, p.seatSlot);
        // The seat must exist in the decoded World, and its role must match the claimed one: a
        // passenger placed in a driver's seat is refused.
        if (!pose.valid || pose.driver != p.driver) {
            return false;
        }
        if (actingSeated && world.seatAssemblyId == p.seatAssemblyId && world.seatPartId == p.seatPartId
            && world.seatSlot == p.seatSlot) {
            return false;
        }
        // Looking only at earlier players compares each pair once: player 2 is checked against 0
        // and 1. The acting player is not in this list and is compared separately above.
        for (std::size_t j = 0; j < i; ++j) {
            if ((players[j].driver || players[j].passenger)
                && sameSeat(players[j], p.seatAssemblyId, p.seatPartId, p.seatSlot)) {
                return false;
            }
        }
    }

    world.combatEffects = body.combatEffects;
    world.nextCombatEffectId = body.nextCombatEffectId;
    world.crashEvents = body.crashEvents;
    world.nextCrashSequence = body.nextCrashSequence;
    // This has to wait for the decoded World, since crashes may name assemblies that only the save
    // text holds.
    for (const CrashEvent& crash : world.crashEvents) {
        if (!vehicleExists(world, crash.vehicleId)) {
            reason = "Invalid vehicle crash body.";
            return false;
        }
    }

    // The list is rebuilt from the seats just checked. The acting player gets character id 0 here,
    // while the others keep their own ids.
    world.seatOccupants.clear();
    if (actingSeated) {
        world.seatOccupants.push_back(SeatOccupancy{0, world.seatAssemblyId, world.seatPartId, world.inDriverSeat,
                                                    standardRiderMass, world.seatSlot});
    }
    for (const RemotePlayer& p : players) {
        if (p.driver || p.passenger) {
            world.seatOccupants.push_back(
                SeatOccupancy{p.id, p.seatAssemblyId, p.seatPartId, p.driver, standardRiderMass, p.seatSlot});
        }
    }

    out.world = std::move(world);
    out.remotePlayers = std::move(players);
    out.timing = pending.timing;
    return true;
}

void RetainedEvents::retain(const World& body, double serverTime)
{
    for (const CombatEffect& effect : body.combatEffects) {
        // A repeated id replaces both the event and its time, whatever the times are. Bodies
        // should therefore be retained oldest first, so that the newest copy stays.
        combatEffects.insert_or_assign(effect.id, std::make_pair(effect, serverTime));
    }
    // The map is sorted by id, so begin() is the smallest: with 26 effects the two lowest ids go.
    while (combatEffects.size() > maxSnapshotCombatEffects) {
        combatEffects.erase(combatEffects.begin());
    }
    for (const CrashEvent& crash : body.crashEvents) {
        vehicleCrashes.insert_or_assign(crash.sequence, std::make_pair(crash, serverTime));
    }
    while (vehicleCrashes.size() > maxSnapshotVehicleCrashes) {
        vehicleCrashes.erase(vehicleCrashes.begin());
    }
}

void RetainedEvents::writeInto(World& world, double serverTime) const
{
    // The lists are rebuilt in ascending id order, which the maps provide.
    world.combatEffects.clear();
    for (const auto& [id, entry] : combatEffects) {
        CombatEffect effect = entry.first;
        // An effect aged 0.2 at time 10.0 is 0.5 at 10.3 and stays; at 10.6 it would be 0.8 and is
        // left out. The max keeps an earlier serverTime from making it younger. Ageing a copy
        // leaves the stored entry as the base for the next call.
        effect.age += static_cast<float>(std::max(serverTime - entry.second, 0.0));
        // An id at or above the World's next id belongs to a later state than this World and is
        // held back.
        if (effect.age < combatEffectLifetime && id < world.nextCombatEffectId) {
            world.combatEffects.push_back(std::move(effect));
        }
    }
    world.crashEvents.clear();
    for (const auto& [id, entry] : vehicleCrashes) {
        CrashEvent crash = entry.first;
        crash.age += static_cast<float>(std::max(serverTime - entry.second, 0.0));
        // A crash retained from an earlier body may name a vehicle that this World no longer has,
        // so it is looked up again.
        if (crash.age < vehicleCrashLifetime && id < world.nextCrashSequence && vehicleExists(world, crash.vehicleId)) {
            world.crashEvents.push_back(crash);
        }
    }
}

}  // namespace korvale::net
