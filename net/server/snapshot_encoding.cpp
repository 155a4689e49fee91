/*
 * Turns the World into the snapshot text one client receives and queues it on that client's
 * connection. The send applies the receiver to the shared World, leaves out far loose items by way
 * of a copy, writes the body, picks the whole body or a line delta, and puts the sequence and
 * uptime in front. The connection carries the last sequence, the last body and the full snapshot
 * age from one send to the next; the choice of form rests on all three, so they must change in
 * step. Records of other characters are kept per thread, because several receivers can need the
 * same text.
 */
#include "net/server/snapshot_encoding.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/snapshot_delta.h"
#include "net/protocol/wire_messages.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/light_sources.h"
#include "world/world.h"
#include "world/item_kind.h"

// Body layout: a header line with the receiver's transient body and platform fields;
// the quoted save text, the count and the 47-field records of the other joined
// characters on one line; then the "combat_effects 1" and "vehicle_crashes 1" sections,
// one line per record. No line feed ends the body. Reals use 17 significant digits.

namespace korvale::net {

namespace {

constexpr double microsecondsPerSecond = 1000000.0;
constexpr double metricsIntervalSeconds = 1.0;
constexpr float spacingSmoothing = 0.15f;

void writeVec(WireWriter& w, const Vec3& v)
{
    w.real(v.x).real(v.y).real(v.z);
}

// The order of the calls is the wire order. With a vector counted as three, 22 fields come before
// the clothing loop and 13 after it, so the 47-field record rests on six clothing slots of two
// fields each.
void writeOtherCharacter(WireWriter& w, const PlayerState& r)
{
    w.integer(r.characterId).quoted(r.name);
    writeVec(w, r.position);
    w.real(r.yaw).real(r.pitch).real(r.jumpHeight).boolean(r.driver).boolean(r.passenger);
    w.integer(r.seatVehicle).integer(r.seatPart).integer(r.seatSlot).integer(r.platform);
    writeVec(w, r.platformOffset);
    w.real(r.platformYaw).integer(static_cast<int32_t>(r.body.posture)).real(r.body.stridePhase);
    w.real(r.body.groundSpeed).boolean(r.body.running);
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        w.integer(r.body.clothing[slot]).real(r.body.clothingCondition[slot]);
    }
    const CombatState& c = r.body.combat;
    w.integer(c.weaponKind).integer(c.hotbarSlot).boolean(c.aiming).integer(static_cast<int32_t>(c.phase));
    w.real(c.phaseTime).real(c.phaseDuration).real(c.cooldown);
    w.unsignedInteger(c.actionCounter).unsignedInteger(c.shotCounter).boolean(c.meleeHitDone);
    w.integer(static_cast<int32_t>(c.lastAction));
    const VisibleLamp lamp = visibleCarriedLamp(r);
    w.integer(lamp.kind).real(lamp.condition);
}

// Another character's record is the same in every receiver's body and stays while the
// character stands still: it is kept per thread by the bytes of every field it is
// written from (the whole body state and hotbar stand in for the lamp's inputs).
constexpr std::size_t keptRecordLimit = 256;  // characters; emptied whole beyond

// The returned reference points into the per-thread map and holds only until the next call on this
// thread, which may rewrite or clear entries; the caller copies the text at once. A field added to
// writeOtherCharacter must also go into the key here, or a change in it would leave the old text
// in use. The character id is not in the key bytes because it is the map's own key.
const std::string& otherCharacterText(const PlayerState& r)
{
    struct Kept {
        std::vector<unsigned char> key;
        std::string text;
    };
    thread_local std::map<int32_t, Kept> kept;
    thread_local std::vector<unsigned char> key;
    key.clear();
    // The length goes first so that names of different lengths cannot blend into the position
    // bytes that follow.
    appendValueBytes(key, r.name.size());
    key.insert(key.end(), r.name.begin(), r.name.end());
    appendValueBytes(key, r.position);
    appendValueBytes(key, r.yaw);
    appendValueBytes(key, r.pitch);
    appendValueBytes(key, r.jumpHeight);
    appendValueBytes(key, r.driver);
    appendValueBytes(key, r.passenger);
    appendValueBytes(key, r.seatVehicle);
    appendValueBytes(key, r.seatPart);
    appendValueBytes(key, r.seatSlot);
    appendValueBytes(key, r.platform);
    appendValueBytes(key, r.platformOffset);
    appendValueBytes(key, r.platformYaw);
    appendValueBytes(key, r.body);
    appendValueBytes(key, r.carriedLampSlot);
    appendValueBytes(key, r.hotbar);
    appendValueBytes(key, r.health);
    // Clearing must come before the lookup below, since it would leave that reference dangling.
    // Only an id not yet kept can trigger it: with 256 characters kept, a 257th empties the map
    // and starts again with itself.
    if (kept.size() >= keptRecordLimit && kept.count(r.characterId) == 0) {
        kept.clear();
    }
    Kept& entry = kept[r.characterId];
    // A newly made entry has empty text, so its record is written whatever the key holds.
    if (entry.text.empty() || entry.key != key) {
        WireWriter w;
        writeOtherCharacter(w, r);
        entry.text = std::move(w.text);
        // Copied, not moved, so that the per-thread key buffer keeps its storage for the next
        // call.
        entry.key = key;
    }
    return entry.text;
}

// Height is ignored and squared distances are compared, which needs no square root. An item whose
// largest extent is 2 has a limit of 770: at dx 770 and dz 0 both sides are 592900 and it stays,
// and only a greater distance makes it distant.
bool isDistantLooseItem(const LooseItem& item, const Vec3& feet)
{
    const Vec3 size = itemSize(item.item);
    const float r = static_cast<float>(std::max({size.x, size.y, size.z}) + snapshotLooseItemRange);
    const float dx = static_cast<float>(item.position.x - feet.x);
    const float dz = static_cast<float>(item.position.z - feet.z);
    return dx * dx + dz * dz > r * r;
}

}  // namespace

void removeDistantLooseItems(World& world, const Vec3& feet)
{
    std::erase_if(world.looseItems, [&feet](const LooseItem& item) { return isDistantLooseItem(item, feet); });
}

VisibleLamp visibleCarriedLamp(const PlayerState& state)
{
    const int32_t slot = state.carriedLampSlot;
    // The slot is checked against the hotbar before it is used as an index. The health test is
    // negated so that a NaN gives no lamp either, and a weapon in hand hides the lamp.
    if (slot < 0 || slot >= static_cast<int32_t>(state.hotbar.size()) || !(state.health > 0.0f) ||
        state.body.combat.weaponKind != kindValue(ItemKind::Empty)) {
        return {};
    }
    const ItemRecord& item = state.hotbar[static_cast<std::size_t>(slot)];
    if (!isCarriedLampLit(item, state.body, state.driver || state.passenger)) {
        return {};
    }
    return {item.kind, item.condition};
}

// Everything is gathered in a local string that is moved into body as the last step. The save text
// comes first because it is the only step that reports failure, before any other part has been
// built.
bool writeSnapshotBody(const World& world, const PlayerState& receiver, const Roster& roster,
                       const std::set<int32_t>& joined, uint64_t combatEffectCursor, uint64_t vehicleCrashCursor,
                       std::string& body, std::string& message, bool afresh)
{
    const std::string saveText = writePeerWorldText(world, message, afresh);
    if (saveText.empty()) {
        return false;
    }
    message.clear();

    WireWriter header;
    header.real(receiver.body.stridePhase).real(receiver.body.groundSpeed).boolean(receiver.body.running);
    header.integer(receiver.platform);
    writeVec(header, receiver.platformOffset);
    header.real(receiver.platformYaw);

    // The quoted save text goes straight into the body: it is most of it.
    std::string out = std::move(header.text);
    // Leaves room for escapes in the quoted text and for the sections after it, so that the large
    // text is seldom moved: a save text of 640000 bytes gets 10000 and 4096 bytes on top. A longer
    // body still grows as needed.
    out.reserve(out.size() + saveText.size() + saveText.size() / 64 + 4096);
    out += '\n';
    appendQuoted(out, saveText);
    WireWriter characters;
    // The receiver is subtracted only if it is in the set, to agree with the loop that skips it.
    // With joined 3, 5 and 9 and receiver 5, the count is 2 and the records are those of 3 and 9.
    characters.unsignedInteger(joined.size() - (joined.count(receiver.characterId) != 0 ? 1 : 0));
    for (const int32_t id : joined) {
        if (id == receiver.characterId) {
            continue;
        }
        if (afresh) {
            writeOtherCharacter(characters, roster.at(id));
        } else {
            // Kept text begins with the id and has no separator in front, so the space is added
            // here to give the same bytes as the afresh branch.
            characters.text += ' ';
            characters.text += otherCharacterText(roster.at(id));
        }
    }
    out += ' ';
    out += characters.text;

    // The count stands before the records, so the effects are passed over twice. Both loops must
    // use the same test against the cursor: with cursor 7 and ids 6 to 9, the count is 2 and
    // effects 8 and 9 follow.
    uint64_t effects = 0;
    for (const CombatEffect& e : world.combatEffects) {
        effects += e.id > combatEffectCursor ? 1 : 0;
    }
    WireWriter section;
    section.text = "combat_effects";
    section.integer(1).unsignedInteger(world.nextCombatEffectId).unsignedInteger(effects);
    out += '\n';
    out += section.text;
    for (const CombatEffect& e : world.combatEffects) {
        if (e.id <= combatEffectCursor) {
            continue;
        }
        WireWriter w;
        w.unsignedInteger(e.id).integer(e.ownerId).integer(e.kind).real(e.age);
        writeVec(w, e.position);
        w.unsignedInteger(e.impacts.size());
        for (const CombatImpact& i : e.impacts) {
            writeVec(w, i.point);
            writeVec(w, i.normal);
            w.integer(static_cast<int32_t>(i.surfaceKind)).integer(i.partId);
            writeVec(w, i.localPoint);
            writeVec(w, i.localNormal);
        }
        out += '\n';
        out += w.text;
    }

    uint64_t crashes = 0;
    for (const CrashEvent& c : world.crashEvents) {
        crashes += c.sequence > vehicleCrashCursor ? 1 : 0;
    }
    // Assigning the text drops the previous section line, already copied to the body, so the
    // writer can be used again.
    section.text = "vehicle_crashes";
    section.integer(1).unsignedInteger(world.nextCrashSequence).unsignedInteger(crashes);
    out += '\n';
    out += section.text;
    for (const CrashEvent& c : world.crashEvents) {
        if (c.sequence <= vehicleCrashCursor) {
            continue;
        }
        WireWriter w;
        w.unsignedInteger(c.sequence).integer(c.vehicleId).real(c.age).real(c.speed);
        out += '\n';
        out += w.text;
    }
    body = std::move(out);
    return true;
}

namespace {

// Text stays a template parameter so that a SharedText reaches buildLineDelta as it is, not as a
// plain view, and its kept line table can be used.
template <typename Text>
SnapshotForm chooseForm(uint64_t previousSequence, float fullSnapshotAge, const Text& base, const Text& body)
{
    const std::string_view bytes = body;
    // Sequence 0 means that nothing has been sent yet, so there is no base to copy lines from.
    if (previousSequence != 0 && fullSnapshotAge < fullSnapshotSeconds) {
        std::string delta = buildLineDelta(base, previousSequence, body);
        // For a body of 1000 bytes the limit is 900: a delta of 899 bytes is sent, one of 900 is
        // not. The division rounds down, so an empty body goes out as 'S'.
        if (delta.size() < bytes.size() * 9 / 10) {
            return {'D', std::move(delta)};
        }
    }
    return {'S', std::string(bytes)};
}

}  // namespace

SnapshotForm chooseSnapshotForm(uint64_t previousSequence, float fullSnapshotAge, std::string_view base,
                                std::string_view body)
{
    return chooseForm(previousSequence, fullSnapshotAge, base, body);
}

SnapshotForm chooseSnapshotForm(uint64_t previousSequence, float fullSnapshotAge, const SharedText& base,
                                const SharedText& body)
{
    return chooseForm(previousSequence, fullSnapshotAge, base, body);
}

std::string snapshotPayload(uint64_t sequence, double uptimeSeconds, std::string_view data)
{
    std::string payload;
    payload.reserve(16 + data.size());
    appendBigEndian64(payload, sequence);
    appendBigEndian64(payload, static_cast<uint64_t>(uptimeSeconds * microsecondsPerSecond));
    payload.append(data);
    return payload;
}

void GameServer::sendSnapshot(ServerConnection& connection, const std::set<int32_t>& joined)
{
    Impl& s = *impl;
    const double t0 = s.clock();
    const PlayerState& receiver = s.roster.at(connection.characterId);
    // Must come before the view is chosen and any copy is made, so that both hold this receiver's
    // state.
    receiver.applyTo(s.world);
    // The World is copied only when the receiver is to miss some of its loose items.
    const World* view = &s.world;
    World filtered;
    // Plain snapshots take the copy even when no item is distant, and also have the save text
    // written afresh.
    if (s.plainSnapshots || std::any_of(s.world.looseItems.begin(), s.world.looseItems.end(),
                                        [&receiver](const LooseItem& item) {
                                            return isDistantLooseItem(item, receiver.position);
                                        })) {
        filtered = s.world;
        removeDistantLooseItems(filtered, receiver.position);
        view = &filtered;
    }
    std::string body;
    std::string message;
    if (!writeSnapshotBody(*view, receiver, s.roster, joined, connection.combatEffectCursor,
                           connection.vehicleCrashCursor, body, message, s.plainSnapshots)) {
        // A World the save text cannot hold is not sent: the client keeps its last one.
        connection.snapshotDue = false;
        addLog(s, "Snapshot failed: " + message);
        return;
    }
    // The body is shared with the line table kept for its turn as this connection's base.
    const SharedText kept{std::make_shared<const std::string>(std::move(body))};
    // Runs before the sequence is raised, because a delta must name the sequence of the body it
    // copies from, which is the previous one.
    SnapshotForm form =
        chooseSnapshotForm(connection.snapshotSequence, connection.fullSnapshotAge, connection.lastFullSnapshot, kept);
    connection.snapshotSequence += 1;
    const std::string payload = snapshotPayload(connection.snapshotSequence, s.uptime, form.data);

    const double t1 = s.clock();
    // A time of 0 means there was no earlier snapshot to measure from. The first interval is taken
    // whole and later ones move the average by 0.15 of the difference: a spacing of 50 ms and an
    // interval of 70 ms give 53 ms.
    if (connection.lastSnapshotTime > 0.0) {
        const float interval = static_cast<float>((t1 - connection.lastSnapshotTime) * 1000.0);
        connection.snapshotSpacing = connection.snapshotSpacing == 0.0f
                                         ? interval
                                         : connection.snapshotSpacing +
                                               (interval - connection.snapshotSpacing) * spacingSmoothing;
    }
    connection.lastSnapshotTime = t1;
    s.timingRings[1].record((t1 - t0) * 1000.0);

    // A last time of 0 sends metrics with the first snapshot; after that at least a second passes
    // between them. They are queued ahead of the snapshot frame.
    if (connection.lastMetricsTime == 0.0 || t1 - connection.lastMetricsTime >= metricsIntervalSeconds) {
        ServerMetrics metrics = performanceSummary();
        metrics.wall_interval_ms = connection.snapshotSpacing;
        connection.connection.queueFrame('M', writeMetrics(metrics));
        connection.lastMetricsTime = t1;
    }
    connection.connection.queueFrame(form.kind, payload);
    // Kept after a 'D' as well as an 'S', since the next delta is built against the body of the
    // latest sequence, whichever form carried it.
    connection.lastFullSnapshot = kept;
    connection.snapshotDue = false;
    // A 'D' leaves the age alone, so a run of deltas cannot put off the next full snapshot by
    // itself.
    if (form.kind == 'S') {
        connection.fullSnapshotAge = 0.0f;
    }
}

}  // namespace korvale::net
