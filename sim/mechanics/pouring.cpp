// Every liquid move goes through transferLiquid and every write-back through
// storeEndpointContents. Endpoints and time steps arrive in gameplay commands, so each
// handler checks them in a fixed order before touching anything. A move that touches
// two single vessels writes both in place after checking both new mixtures; anything
// that splits a stack or turns a world item into loose items runs on a World copy
// that replaces the World only once the contents, pack and hotbar checks pass.

#include "sim/mechanics/pouring.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/collision/posture_tables.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part.h"
#include "world/inventory_grid.h"
#include "world/item.h"
#include "world/points_of_interest.h"
#include "world/storage.h"
#include "world/world.h"

namespace korvale {

namespace {

// Litres per second, chosen by pourLitresPerSecond from the kind of the held item.
constexpr float waterBottleFlow = 0.25f;
constexpr float jerryCanFlow = 2.0f;
constexpr float otherVesselFlow = 5.0f;

// Metres from the eye: to the held vessel, to either opening, to a filler's opening.
constexpr float heldReach = 3.5f;
constexpr float openingReach = 4.5f;
constexpr float fillerReach = 3.5f;
// The held opening pours once its axis leans this far from up (about 70 degrees).
constexpr double maxPouringAxisRise = 0.342;
// The receiving opening must face at least this much upward (60 degrees from level).
constexpr double minReceivingAxisRise = 0.5;
// Metres the held mouth may stand above the receiving opening.
constexpr double minMouthHeight = 0.025;
constexpr double maxMouthHeight = 0.65;
// Metres the stream may land beyond the receiving opening's rim.
constexpr double alignmentSlack = 0.045;
// Longest stream checked for obstacles, metres.
constexpr float streamReach = 0.75f;
// A filler is used from in front of its opening, with this much slack (metres).
constexpr double fillerFrontSlack = -0.02;
// Litres one transfer may move at most.
constexpr float maxTransferLitres = 2000.0f;
// Grain of the drained-bottle test: a bottle counts as full from here.
constexpr float fullBottleLitres = 0.49999f;

const char* const fullHistorySentence = "This world cannot record any more salvage.";

// Distances of the pour are compared rooted in single precision.
float singleDistance(const Vec3& a, const Vec3& b)
{
    const Vec3 d = a - b;
    return std::sqrt(static_cast<float>(dot(d, d)));
}

// The player position is the feet, so the eye rises and drops with the posture, and the reach and
// sight checks shift with it.
Vec3 eyePosition(const World& world)
{
    const float eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(world.character.posture));
    return world.playerPosition + Vec3{0.0, static_cast<double>(eyeHeight), 0.0};
}

// The tolerance only keeps a step slightly over the limit from being refused. Callers still clamp
// to maxLiquidRequestStep, so the excess moves no liquid.
bool isValidStep(float seconds)
{
    return std::isfinite(seconds) && seconds > 0.0f && seconds <= maxLiquidRequestStep + liquidRequestStepTolerance;
}

// Only a hotbar slot or an entry of the player's own pack counts as held. Handlers test this first
// because separateHeldVessel works on those two kinds alone.
bool isHeldEndpoint(const LiquidEndpoint& endpoint)
{
    return (endpoint.kind == endpointHotbarSlot || endpoint.kind == endpointPackEntry) && endpoint.storageId == 0;
}

// Fields that do not belong to the endpoint's kind are cleared so that two endpoints
// naming one vessel compare equal.
LiquidEndpoint normalisedEndpoint(const LiquidEndpoint& endpoint)
{
    LiquidEndpoint normal = endpoint;
    if (normal.kind != endpointStorageEntry) {
        normal.storageId = 0;
    }
    if (normal.kind == endpointWorldItem) {
        normal.id = 0;
    } else {
        normal.worldItemId = 0;
    }
    return normal;
}

// Measures through itemFluidMixture, as the planning code does, so the totals before and after a
// move are comparable. A missing item counts as 0 litres.
float effectiveTotal(const World& world, const LiquidEndpoint& endpoint)
{
    const ItemRecord* item = world.endpointItem(endpoint);
    return item != nullptr ? mixtureVolume(itemFluidMixture(*item)) : 0.0f;
}

// The pointer leads into the grid's entry list, so look the entry up again after adding to the
// grid or replacing it.
InventoryEntry* findEntry(InventoryGrid& grid, int32_t entryId)
{
    for (InventoryEntry& entry : grid.entries) {
        if (entry.id == entryId) {
            return &entry;
        }
    }
    return nullptr;
}

LooseItem* findLooseItem(World& world, int32_t looseId)
{
    for (LooseItem& loose : world.looseItems) {
        if (loose.id == looseId) {
            return &loose;
        }
    }
    return nullptr;
}

// Room for n more loose items in the list and in the id range.
bool canAddLooseItems(const World& world, int32_t n)
{
    // The sum is taken in 64 bits because the next id may lie close to the 32-bit limit. The
    // counter must still be within maxRecordId after n ids are handed out, not just the last id
    // used.
    return world.looseItems.size() + static_cast<std::size_t>(n) <= maxLooseItems && world.nextLooseItemId > 0
        && int64_t{world.nextLooseItemId} + n <= int64_t{maxRecordId};
}

// A loose item at rest where the world item's proxy stands.
LooseItem restingLooseItem(int32_t id, const ItemRecord& item, const Part& proxy)
{
    LooseItem loose;
    loose.id = id;
    loose.position = proxy.position;
    loose.item = item;
    loose.yaw = proxy.yaw;
    loose.pitch = proxy.pitch;
    loose.roll = proxy.roll;
    loose.resting = true;
    return loose;
}

// Hotbar, pack or storage entry: a single item takes the contents; a stack gives one
// item, with the new contents, to the pack (or to its own storage grid).
bool storeInventoryContents(World& world, const LiquidEndpoint& endpoint, const FluidMixture& contents)
{
    ItemRecord* item = world.endpointItem(endpoint);
    if (item == nullptr || item->count < 1) {
        return false;
    }
    // A single item keeps its place and needs no room, so this path cannot fail for lack of space.
    if (item->count == 1) {
        item->contents = contents;
        return true;
    }
    ItemRecord changed = *item;
    changed.count = 1;
    changed.contents = contents;
    if (endpoint.kind == endpointHotbarSlot) {
        // The pack is changed as a copy and the slot's count drops only after the item fits, so a
        // refusal leaves both as they were. A slot of 3 becomes a slot of 2 plus one changed item
        // in the pack; the endpoint then names the unchanged 2.
        InventoryGrid pack = world.pack;
        if (!pack.addItems(changed)) {
            return false;
        }
        --item->count;
        world.pack = std::move(pack);
        return true;
    }
    InventoryGrid& home = endpoint.kind == endpointStorageEntry ? world.findStorage(endpoint.storageId)->contents
                                                                : world.pack;
    // The count is lowered and the changed item added on a copy of the grid. If it does not fit,
    // the copy is dropped and no item is lost or doubled.
    InventoryGrid grid = home;
    --findEntry(grid, endpoint.id)->item.count;
    if (!grid.addItems(changed)) {
        return false;
    }
    home = std::move(grid);
    return true;
}

// A dropped stack keeps its id for the changed item; the rest lies beside it under
// the next loose-item id.
bool storeDroppedContents(World& world, const LiquidEndpoint& endpoint, const FluidMixture& contents)
{
    const ItemRecord* item = world.endpointItem(endpoint);
    if (item == nullptr || item->count < 1) {
        return false;
    }
    // The world item id carries a tag in its high bits, and the loose item's own id sits in the
    // bits below identityTagShift.
    const int32_t looseId = static_cast<int32_t>(endpoint.worldItemId & ((uint64_t{1} << identityTagShift) - 1u));
    LooseItem& loose = *findLooseItem(world, looseId);
    if (loose.item.count == 1) {
        loose.item.contents = contents;
        return true;
    }
    if (!canAddLooseItems(world, 1)) {
        return false;
    }
    // The rest is copied while the count is still the full one, and the original is edited before
    // push_back, because growing the list can invalidate the reference. A stack of 3 becomes 1
    // changed item under the old id and 2 unchanged ones under the new id.
    LooseItem rest = loose;
    rest.id = world.nextLooseItemId;
    --rest.item.count;
    loose.item.count = 1;
    loose.item.contents = contents;
    world.looseItems.push_back(std::move(rest));
    ++world.nextLooseItemId;
    return true;
}

// A generated item or an empty barrel prop leaves the world's generated content and
// lies on as loose items: the changed one, then the rest of its stack.
bool storeWorldItemContents(World& world, const LiquidEndpoint& endpoint, const FluidMixture& contents,
                            std::string& message)
{
    ItemRecord item;
    Part proxy;
    int32_t id = 0;
    // Generated content has no record to edit in place, so its item and a proxy for its pose are
    // produced here. The new loose items take their position and angles from that proxy.
    if (!world.resolveVesselObject(endpoint, item, proxy, id) || item.count < 1) {
        return false;
    }
    // A single item needs one loose record, a stack needs two however large it is. Room for both
    // is checked up front, so the second push cannot run out of ids or list space.
    const int32_t added = item.count > 1 ? 2 : 1;
    if (!canAddLooseItems(world, added)) {
        return false;
    }
    // Recorded first: a full history refuses before anything else changes, or the
    // item would lie in the world twice.
    if (!world.markResourceRemoved(endpoint.worldItemId)) {
        message = fullHistorySentence;
        return false;
    }
    ItemRecord changed = item;
    changed.count = 1;
    changed.contents = contents;
    world.looseItems.push_back(restingLooseItem(world.nextLooseItemId++, changed, proxy));
    if (added == 2) {
        ItemRecord rest = item;
        --rest.count;
        world.looseItems.push_back(restingLooseItem(world.nextLooseItemId++, rest, proxy));
    }
    return true;
}

// The checks every copied World passes before it replaces the live one; fallback is
// the sentence when none of them wrote one.
bool copyStaysValid(const World& copy, std::string& message, const char* fallback)
{
    // Only validateFluidContents writes a reason, and only when it fails. An empty reason
    // therefore means the pack or the hotbar was refused, and the caller's fallback sentence is
    // shown.
    std::string reason;
    if (!validateFluidContents(copy, reason) || !copy.pack.isValid() || !isValidHotbar(copy.hotbar)) {
        message = reason.empty() ? fallback : reason;
        return false;
    }
    return true;
}

bool gridFits(const InventoryGrid& grid)
{
    for (const InventoryEntry& entry : grid.entries) {
        if (!isValidMixture(entry.item.contents, itemLiquidCapacity(entry.item))) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The rate depends on the item kind alone; fill level and tilt do not change it.
float pourLitresPerSecond(int32_t itemKind)
{
    if (itemKind == kindValue(ItemKind::WaterBottle)) {
        return waterBottleFlow;
    }
    if (itemKind == kindValue(ItemKind::JerryCan)) {
        return jerryCanFlow;
    }
    return otherVesselFlow;
}

// Checks run from vessel validity through reach, tilt and alignment to sight lines, and the first
// failure supplies the message. Both geometries are filled in beforehand, so a refused plan still
// carries them. Nothing in the World changes, which lets planning run without a pour.
PourPlan World::planPour(const ItemRecord& held, const Part& heldPose, int32_t receiverId, float receiverCapacity,
                         const VesselGeometry& receiver, const FluidMixture& receiverContents) const
{
    PourPlan plan;
    plan.source = vesselGeometryAtPose(held, heldPose);
    plan.receiver = receiver;
    auto refuse = [&plan](const char* sentence) {
        plan.message = sentence;
        return plan;
    };
    if (held.count <= 0 || !isValidItemRecord(held) || !plan.source.valid || !receiver.valid) {
        return refuse("Choose two liquid containers.");
    }
    if (!isValidMixture(receiverContents, receiverCapacity)) {
        return refuse("The receiving vessel has invalid contents.");
    }
    const Vec3 eye = eyePosition(*this);
    // The comparisons are written as a negated "within reach", so a NaN distance is refused
    // instead of slipping through. The tilt, height and alignment checks below use the same form.
    if (!(singleDistance(eye, heldPose.position) <= heldReach)
        || !(singleDistance(eye, plan.source.opening) <= openingReach)
        || !(singleDistance(eye, receiver.opening) <= openingReach)) {
        return refuse("Move closer to the vessel.");
    }
    // The axis is compared by its upward component: an opening leaning 60 degrees from up has 0.5
    // and is refused, a level one has 0 and pours.
    if (!(plan.source.axis.y <= maxPouringAxisRise)) {
        return refuse("Tilt the held container to pour.");
    }
    if (!(receiver.axis.y >= minReceivingAxisRise)) {
        return refuse("Turn the receiving opening upward.");
    }
    // This is the drop straight down from the held mouth to the plane of the receiving opening,
    // not the distance along its axis. For a receiving axis of (0.6, 0.8, 0) and a mouth 0.4
    // directly above, the dot product is 0.32, and 0.32 / 0.8 gives back 0.4. The check on the
    // receiving axis above keeps the divisor at 0.5 or more.
    const Vec3 d = plan.source.opening - receiver.opening;
    const double mouthHeight = dot(d, receiver.axis) / receiver.axis.y;
    if (!(mouthHeight >= minMouthHeight && mouthHeight <= maxMouthHeight)) {
        return refuse("Hold the pouring mouth just above the receiving opening.");
    }
    // Taking the drop away leaves the point where the stream meets the opening's plane, relative
    // to its centre. With an upright axis and a mouth offset of (0.03, 0.2, 0), the stream lands
    // 0.03 from the centre. Squares are compared, so no root is needed.
    const Vec3 offset = d - Vec3{0.0, mouthHeight, 0.0};
    const double rim = static_cast<double>(receiver.radius) + alignmentSlack;
    if (!(dot(offset, offset) <= rim * rim)) {
        return refuse("Align the two container openings.");
    }
    const Vec3 streamEnd = plan.source.opening - Vec3{0.0, mouthHeight, 0.0};
    // Three lines must be clear: eye to held mouth, eye to receiving opening, and the falling
    // stream itself. The stream is at most 0.65 long by now, which fits within streamReach.
    if (!isLineClear(receiverId, openingReach, eye, plan.source.opening)
        || !isLineClear(receiverId, openingReach, eye, receiver.opening)
        || !isLineClear(receiverId, streamReach, plan.source.opening, streamEnd)) {
        return refuse("Move to the visible side of the vessel.");
    }
    // Amounts are judged last, so a badly held empty vessel is told about its pose first. Anything
    // up to negligibleLitres counts as empty here and as full below.
    if (!(mixtureVolume(itemFluidMixture(held)) > negligibleLitres)) {
        return refuse("The held vessel is empty.");
    }
    if (!(receiverCapacity - mixtureVolume(receiverContents) > negligibleLitres)) {
        return refuse("The receiving vessel is full.");
    }
    plan.ok = true;
    plan.litresPerSecond = pourLitresPerSecond(held.kind);
    return plan;
}

// Resolves the receiver to an item, a body and an id, then leaves the decision to planPour. If the
// receiver is gone, the plan still carries the held vessel's geometry next to the refusal.
PourPlan World::planPourRequest(const ItemRecord& held, const Part& heldPose, const LiquidEndpoint& receiver) const
{
    ItemRecord item;
    Part body;
    int32_t id = 0;
    if (!resolveVesselObject(receiver, item, body, id)) {
        PourPlan plan;
        plan.source = vesselGeometryAtPose(held, heldPose);
        plan.message = "A liquid container is no longer available.";
        return plan;
    }
    return planPour(held, heldPose, id, itemLiquidCapacity(item), partVesselGeometry(*this, body),
                    itemFluidMixture(item));
}

// Plans the pour again from the World's current state, then moves one time step's worth of liquid.
// On refusal the World is unchanged and the poured amount, if asked for, stays 0.
bool World::handlePourRequest(const Part& heldPose, float seconds, const LiquidEndpoint& source,
                              const LiquidEndpoint& receiver, std::string& message, float* pouredLitres)
{
    if (pouredLitres != nullptr) {
        *pouredLitres = 0.0f;
    }
    if (!isHeldEndpoint(source) || !isValidStep(seconds)) {
        message = "Invalid physical pour request.";
        return false;
    }
    const ItemRecord* held = endpointItem(source);
    if (held == nullptr) {
        message = "A liquid container is no longer available.";
        return false;
    }
    const PourPlan plan = planPourRequest(*held, heldPose, receiver);
    if (!plan.ok) {
        message = plan.message;
        return false;
    }
    // This is a wish, not a promise: a jerry can asks for 0.1 litres in a 0.05 second step, and
    // transferLiquid cuts that down to what the source holds and the receiver can take.
    const float litres = plan.litresPerSecond * std::min(seconds, maxLiquidRequestStep);
    const float before = mixtureVolume(itemFluidMixture(*held));
    if (held->count == 1) {
        if (!transferLiquid(message, litres, source, receiver)) {
            return false;
        }
    } else {
        // A held stack is split first so that the source endpoint names the single vessel being
        // poured. Otherwise the changed item would go to the pack while a hotbar endpoint went on
        // naming the untouched rest, and the amount measured below would be wrong. Split and
        // transfer share one copy, so a failed transfer also undoes the split.
        World copy = *this;
        if (!copy.separateHeldVessel(message, source) || !copy.transferLiquid(message, litres, source, receiver)) {
            return false;
        }
        *this = std::move(copy);
    }
    if (pouredLitres != nullptr) {
        *pouredLitres = before - effectiveTotal(*this, source);
    }
    message.clear();
    return true;
}

bool World::transferLiquid(std::string& message, float litres, const LiquidEndpoint& sourceIn,
                           const LiquidEndpoint& receiverIn)
{
    LiquidEndpoint source = normalisedEndpoint(sourceIn);
    LiquidEndpoint receiver = normalisedEndpoint(receiverIn);
    for (LiquidEndpoint* endpoint : {&source, &receiver}) {
        if (endpoint->kind != endpointRemoteFiller) {
            continue;
        }
        // A remote filler has no liquid of its own; its endpoint is replaced by the tank at the
        // end of its hose. This happens before the comparison below, so a filler and its own tank
        // are recognised as one vessel.
        const int32_t tankId = fillHoseTarget(endpoint->id);
        if (tankId == 0) {
            message = "Connect this filler to an intact tank fill opening first.";
            return false;
        }
        *endpoint = LiquidEndpoint{endpointPlacedPart, tankId, 0, 0};
    }
    if (source == receiver) {
        message = "Choose two different vessels.";
        return false;
    }
    if (!std::isfinite(litres) || !(litres > 0.0f) || litres > maxTransferLitres) {
        message = "Choose a valid transfer amount.";
        return false;
    }
    FluidMixture from;
    FluidMixture into;
    float fromCapacity = 0.0f;
    float intoCapacity = 0.0f;
    if (!resolveLiquidEndpoint(source, from, fromCapacity) || !resolveLiquidEndpoint(receiver, into, intoCapacity)) {
        message = "A liquid container is no longer available.";
        return false;
    }
    const float held = mixtureVolume(from);
    if (held <= negligibleLitres) {
        message = "The source vessel is empty.";
        return false;
    }
    // A receiver holding more than its capacity gives zero room rather than a negative amount, and
    // is reported as full.
    const float room = std::max(intoCapacity - mixtureVolume(into), 0.0f);
    if (room <= negligibleLitres) {
        message = "The receiving vessel is full.";
        return false;
    }
    // All fluids leave in the same proportion. Asking for 2 litres from 6 water and 2 gasoline,
    // with 5 litres of room, gives a share of 0.25: 1.5 water and 0.5 gasoline move, 4.5 and 1.5
    // stay.
    const float moved = std::min({litres, held, room});
    const bool whole = held <= moved;
    const float share = whole ? 1.0f : moved / held;

    FluidMixture newFrom = from;
    FluidMixture newInto = into;
    bool changed = false;
    for (int32_t index = 0; index < fluidCount; ++index) {
        const float oldFrom = fluidAmount(from, index);
        const float oldInto = fluidAmount(into, index);
        // When the whole content moves, the remainder is set to exactly 0 instead of being
        // computed, so no rounding residue stays in the source.
        const float leftFrom = whole ? 0.0f : oldFrom - share * oldFrom;
        float gotInto = (oldFrom - leftFrom) + oldInto;
        // Rounding must never create liquid: the pair may not hold more than before.
        if (static_cast<double>(leftFrom) + static_cast<double>(gotInto)
            > static_cast<double>(oldFrom) + static_cast<double>(oldInto)) {
            gotInto = std::nextafter(gotInto, oldInto);
        }
        // A fluid is written to both sides or to neither. If its share is too small to raise the
        // receiver's float value, the source keeps it too, and the liquid is not lost to rounding.
        if (gotInto > oldInto) {
            fluidAmount(newFrom, index) = leftFrom;
            fluidAmount(newInto, index) = gotInto;
            changed = true;
        }
    }
    // Reached when every fluid's share rounded away, for example a tiny amount poured into a
    // large, nearly full tank.
    if (!changed) {
        message = "That transfer amount is too small.";
        return false;
    }
    // The flag must be set even on a source emptied to zero: drainWaterBottle accepts a bottle
    // whose contents are not stored without looking at the amounts.
    newFrom.stored = true;
    newInto.stored = true;

    FluidMixture* fromInPlace = endpointContentsInPlace(source);
    FluidMixture* intoInPlace = endpointContentsInPlace(receiver);
    if (fromInPlace != nullptr && intoInPlace != nullptr) {
        // The pointers are compared as well as the endpoints, since two different endpoints could
        // still lead to the same contents. Both mixtures are checked before either is written, so
        // a refusal leaves both vessels unchanged.
        if (fromInPlace == intoInPlace || !isValidMixture(newFrom, fromCapacity)
            || !isValidMixture(newInto, intoCapacity)) {
            message = "Container transfer could not be stored safely.";
            return false;
        }
        *fromInPlace = newFrom;
        *intoInPlace = newInto;
        message.clear();
        return true;
    }
    // At least one side has to create or split items. Storing the source can use up pack space
    // that the receiver then needs; working on a copy means that a failure on the second store
    // also discards the first.
    World copy = *this;
    std::string reason;
    if (!copy.storeEndpointContents(source, newFrom, reason) || !copy.storeEndpointContents(receiver, newInto, reason)) {
        message = reason.empty() ? "Make room in the inventory for the changed container." : reason;
        return false;
    }
    if (!copyStaysValid(copy, message, "Container transfer could not be stored safely.")) {
        return false;
    }
    *this = std::move(copy);
    message.clear();
    return true;
}

// Leaves exactly one vessel at the endpoint and moves the others into the pack, so a stack of 3
// becomes 1 in place and 2 elsewhere. The contents are not changed. A single vessel succeeds
// without needing space.
bool World::separateHeldVessel(std::string& message, const LiquidEndpoint& endpoint)
{
    ItemRecord* item = endpointItem(endpoint);
    if (item == nullptr || item->count <= 0) {
        return false;
    }
    if (item->count == 1) {
        return true;
    }
    ItemRecord rest = *item;
    --rest.count;
    // Placement is tried on a copy of the pack, and the live pack and slot are touched only after
    // it succeeds.
    InventoryGrid grid = pack;
    bool placed = false;
    if (endpoint.kind == endpointHotbarSlot) {
        placed = grid.addItems(rest);
    } else {
        // A stack in the pack stays where it is; the rest becomes an entry of its own
        // rather than merging back into a stack.
        for (const bool rotated : {false, true}) {
            // Tries the unrotated shape over the whole grid, row by row from the top index, before
            // trying the rotated one. The placed flag ends both inner loops at the first fit.
            for (int32_t y = 0; y < grid.height && !placed; ++y) {
                for (int32_t x = 0; x < grid.width && !placed; ++x) {
                    if (grid.canPlaceIgnoring(x, y, rotated, 0, rest)) {
                        placed = grid.placeAt(x, y, rotated, rest);
                    }
                }
            }
            if (placed) {
                break;
            }
        }
    }
    if (!placed) {
        message = "Make room for the other containers before pouring.";
        return false;
    }
    if (endpoint.kind == endpointPackEntry) {
        // The entry is looked up only now because placing the rest may have moved the entries in
        // memory. The count drops on the copy, so pack and split become visible together.
        findEntry(grid, endpoint.id)->item.count = 1;
        pack = std::move(grid);
    } else {
        pack = std::move(grid);
        endpointItem(endpoint)->count = 1;
    }
    return true;
}

// Gives contents that can be overwritten without creating or moving items. Null for a stack, a
// remote filler or an endpoint without a record, which sends transferLiquid to its copying path.
FluidMixture* World::endpointContentsInPlace(const LiquidEndpoint& endpoint)
{
    if (endpoint.kind == endpointPlacedPart) {
        Part* part = findPart(endpoint.id);
        return part != nullptr ? &part->contents : nullptr;
    }
    if (endpoint.kind == endpointRemoteFiller) {
        return nullptr;
    }
    ItemRecord* item = endpointItem(endpoint);
    return item != nullptr && item->count == 1 ? &item->contents : nullptr;
}

// May change several records, and a caller may need a second store to succeed too, so callers run
// it on a World copy. The message is written only when the removal history is full; for other
// failures the caller supplies the sentence.
bool World::storeEndpointContents(const LiquidEndpoint& endpoint, const FluidMixture& contents, std::string& message)
{
    FluidMixture written = contents;
    written.stored = true;
    switch (endpoint.kind) {
    case endpointPlacedPart:
    case endpointRemoteFiller: {
        // The hose is followed at the time of writing, so a filler without a target fails here
        // like a missing part.
        const int32_t partId = endpoint.kind == endpointRemoteFiller ? fillHoseTarget(endpoint.id) : endpoint.id;
        Part* part = partId != 0 ? findPart(partId) : nullptr;
        if (part == nullptr) {
            return false;
        }
        part->contents = written;
        return true;
    }
    case endpointHotbarSlot:
    case endpointPackEntry:
    case endpointStorageEntry:
        return storeInventoryContents(*this, endpoint, written);
    case endpointWorldItem:
        // A dropped item already has a loose record to edit, while any other world item must first
        // be taken out of the generated content.
        if (identityTag(endpoint.worldItemId) == droppedItemTag) {
            return storeDroppedContents(*this, endpoint, written);
        }
        return storeWorldItemContents(*this, endpoint, written, message);
    default:
        return false;
    }
}

// Moves liquid between a held vessel and the tank behind a filler. Direction 0 empties the vessel
// into the tank; any other value fills the vessel from it. Position and sight are checked at the
// filler's opening, not at the tank.
bool World::handleFillerTransfer(int32_t fillerPartId, int32_t direction, std::string& message, float* movedLitres,
                                 float seconds, const LiquidEndpoint& carried)
{
    if (movedLitres != nullptr) {
        *movedLitres = 0.0f;
    }
    if (!isHeldEndpoint(carried) || carried.worldItemId != 0 || !isValidStep(seconds)) {
        message = "Invalid filler transfer request.";
        return false;
    }
    if (isPlayerSeated()) {
        message = "Leave the seat before using the filler.";
        return false;
    }
    const Part* filler = findPart(fillerPartId);
    if (filler == nullptr || filler->kind != kindValue(PartKind::RemoteFuelFiller) ||
        fillHoseTarget(fillerPartId) == 0) {
        message = "Connect this filler to an intact tank fill opening first.";
        return false;
    }
    const ItemRecord* item = endpointItem(carried);
    if (item == nullptr || !isValidItemRecord(*item) || !(itemLiquidCapacity(*item) > 0.0f)) {
        message = "Hold a liquid container to use the filler.";
        return false;
    }
    const VesselGeometry opening = partVesselGeometry(*this, *filler);
    const Vec3 eye = eyePosition(*this);
    if (!opening.valid || !(singleDistance(eye, opening.opening) <= fillerReach)) {
        message = "Move closer to the filler.";
        return false;
    }
    // The dot product is how far the eye stands in front of the opening's plane. Down to 0.02
    // metres behind it is tolerated; further back is refused even when the line is clear.
    if (!(dot(eye - opening.opening, opening.axis) >= fillerFrontSlack)
        || !isLineClear(fillerPartId, fillerReach, eye, opening.opening)) {
        message = "Move to the visible front of the filler.";
        return false;
    }
    FluidMixture contents;
    float capacity = 0.0f;
    if (!resolveLiquidEndpoint(carried, contents, capacity)) {
        message = "The carried vessel is no longer available.";
        return false;
    }
    const LiquidEndpoint fillerEndpoint{endpointRemoteFiller, fillerPartId, 0, 0};
    const LiquidEndpoint& source = direction == 0 ? carried : fillerEndpoint;
    const LiquidEndpoint& receiver = direction == 0 ? fillerEndpoint : carried;
    const float litres = fillerLitresPerSecond * std::min(seconds, maxLiquidRequestStep);
    const float before = mixtureVolume(contents);
    if (item->count == 1) {
        if (!transferLiquid(message, litres, source, receiver)) {
            return false;
        }
    } else {
        // The stack is split whichever way the liquid flows, so the carried endpoint names the one
        // vessel that changes, and its new total can be compared with the old one.
        World copy = *this;
        if (!copy.separateHeldVessel(message, carried) || !copy.transferLiquid(message, litres, source, receiver)) {
            return false;
        }
        *this = std::move(copy);
    }
    // The carried vessel loses or gains depending on direction, so the absolute difference is
    // reported.
    if (movedLitres != nullptr) {
        *movedLitres = std::fabs(effectiveTotal(*this, carried) - before);
    }
    message.clear();
    return true;
}

// Takes one drink from any endpoint that resolves to pure water. Hydration is 0 from the start and
// set only after the World has been replaced, so a refusal never reports a gain.
bool World::drinkFromContainer(float& hydration, std::string& message, const LiquidEndpoint& endpoint)
{
    hydration = 0.0f;
    FluidMixture contents;
    float capacity = 0.0f;
    if (!resolveLiquidEndpoint(endpoint, contents, capacity)) {
        message = "Choose a water container.";
        return false;
    }
    if (!isPureWaterMixture(contents)) {
        message = mixtureVolume(contents) > 0.0f ? "This mixture is not drinking water." : "The container is empty.";
        return false;
    }
    // With less than maxDrinkLitres left, the drink equals the content and the subtraction leaves
    // exactly 0.
    const float drink = std::min(contents.water, maxDrinkLitres);
    FluidMixture left = contents;
    left.water = contents.water - drink;
    left.stored = true;
    World copy = *this;
    std::string reason;
    // Drinking from a stack changes one item, which then needs a place of its own. This can fail
    // for lack of room even though liquid is only being removed.
    if (!copy.storeEndpointContents(endpoint, left, reason)) {
        message = reason.empty() ? "Make room for the empty or partially filled container." : reason;
        return false;
    }
    if (!copyStaysValid(copy, message, "The changed vessel could not be stored safely.")) {
        return false;
    }
    *this = std::move(copy);
    hydration = drink * hydrationPerLitre;
    message.clear();
    return true;
}

// Empties one full water bottle, taking it out of its stack if necessary. False leaves the grid
// unchanged.
bool drainWaterBottle(InventoryGrid& grid, int32_t entryId)
{
    const InventoryEntry* entry = findEntry(grid, entryId);
    if (entry == nullptr || entry->item.kind != kindValue(ItemKind::WaterBottle)) {
        return false;
    }
    const FluidMixture& contents = entry->item.contents;
    // Contents that are not stored pass without a look at the amounts. Stored contents must be
    // water alone and reach fullBottleLitres: 0.5 litres passes, 0.4 does not, nor does a full
    // bottle with a trace of oil.
    if (contents.stored
        && !(contents.water >= fullBottleLitres && contents.water > 0.0f && contents.gasoline == 0.0f
             && contents.diesel == 0.0f && contents.oil == 0.0f)) {
        return false;
    }
    // Taking the bottle out and adding it back both happen on a copy, so a bottle that no longer
    // fits after leaving its stack is not lost.
    InventoryGrid copy = grid;
    ItemRecord bottle;
    if (!copy.takeItems(entryId, 1, bottle)) {
        return false;
    }
    bottle.contents = FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true};
    if (!copy.addItems(bottle)) {
        return false;
    }
    grid = std::move(copy);
    return true;
}

// Checks mixtures against capacities in the pack, hotbar, storages, loose items and placed parts,
// in that order, and stops at the first failure. The message is left alone on success, which
// copyStaysValid relies on.
bool validateFluidContents(const World& world, std::string& message)
{
    if (!gridFits(world.pack)) {
        message = "Invalid carried fluid contents.";
        return false;
    }
    for (const ItemRecord& slot : world.hotbar) {
        if (!isValidMixture(slot.contents, itemLiquidCapacity(slot))) {
            message = "Invalid hotbar fluid contents.";
            return false;
        }
    }
    for (const Storage& storage : world.storages) {
        if (!gridFits(storage.contents)) {
            message = "Invalid stored fluid contents.";
            return false;
        }
    }
    for (const LooseItem& loose : world.looseItems) {
        if (!isValidMixture(loose.item.contents, itemLiquidCapacity(loose.item))) {
            message = "Invalid dropped fluid contents.";
            return false;
        }
    }
    // Placed parts take their capacity from the part itself; the groups above use the item's
    // capacity.
    for (const Part& part : world.parts) {
        if (!isValidMixture(part.contents, partLiquidCapacity(part))) {
            message = "Invalid placed fluid contents.";
            return false;
        }
    }
    return true;
}

}  // namespace korvale
