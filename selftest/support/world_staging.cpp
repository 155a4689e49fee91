/*
 * Prepares known starting states for fixtures. stageWorld and loadStagedWorld replace the World
 * inside the App and reset the App's build and view state to suit, while campFreeWorld,
 * campFreeNoonWorld and jeepShowcaseWorld return separate Worlds and touch no App. The
 * AppendedPart builders only describe a part; appendPart gives it an id and puts it in a World.
 * Staging has to come before appending or filling the hands, because it throws away the parts and
 * items of the World it replaces.
 */
#include "selftest/support/world_staging.h"

// Every staging and load starts from a default World moved into the App: the previous
// World goes with everything in it, so the held-assembly state that refers to it is
// cancelled (loads) or dropped (the attachment site) first. The sites near the origin
// are suppressed after the generation is set, since the generation decides which
// sites exist.

#include <utility>

#include "app/core/app.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/finish.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t sheetStack = 5;
// Counts from 0, so this is the fifth slot; it is the slot that selectedHotbarSlot = 4 selects.
constexpr std::size_t targetSlot = 4;
constexpr double playingDistance = 6.0;  // metres along a ray that hits nothing

// The generated site the staged fixtures build on: far from the start point, no camp,
// the initial stock counted so that nothing is added later.
void stageSiteWorld(World& world, bool jeepPresent)
{
    // Writes only these fields and leaves the rest alone, so it must be given a default World to
    // yield a known one.
    world.generation = 3;
    world.campEnabled = false;
    world.initialStockAdded = true;
    world.jeepPresent = jeepPresent;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.hotbar = Hotbar{};
}

// The selection is a grid and an id, not a pointer, so it would outlive the World it was made in
// and could name a different entry in the next one.
void resetInventorySelection(App& app)
{
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
    app.placeRotated = false;
}

// A new World starts its part ids over, so a workstation id left from the old one could match a
// part appended later.
void clearSawAndWorkstation(App& app)
{
    app.sawOffset = 0.0f;
    app.workstationPartId = 0;
}

}  // namespace

ItemRecord heldItem(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

void resetPlacementAdjustment(App& app)
{
    app.placementYaw = 0.0f;
    app.placementPitch = 0.0f;
    app.placementRoll = 0.0f;
    app.heightOffset = 0.0f;
}

// Four bools in a row are easily swapped at a call: (true, false, true, false) means build mode
// and surface snap on, jeep attachment and grid snap off.
void setBuildToggles(App& app, bool build, bool jeepAttachment, bool surfaceSnap, bool gridSnap)
{
    app.buildMode = build;
    app.jeepAttachment = jeepAttachment;
    app.surfaceSnap = surfaceSnap;
    app.gridSnap = gridSnap;
}

// Once the set is full, further sites are left unsuppressed. An id already in the set may still be
// inserted, since that does not make it larger.
void suppressSitesNearOrigin(World& world)
{
    for (const PointOfInterest& site : world.pointsOfInterestNear(stagedSiteClearRadius, Vec3{})) {
        // A set past its limit would make the World unloadable.
        if (world.suppressedSites.size() < maxSuppressedSites || world.suppressedSites.count(site.id) != 0) {
            world.suppressedSites.insert(site.id);
        }
    }
}

void resetPlacementDrag(App& app)
{
    app.stockDrag = App::StockDrag{};
}

void stageWorld(App& app, SiteStaging site, bool jeepPresent)
{
    app.world = World{};
    World& world = app.world;
    stageSiteWorld(world, jeepPresent);
    app.screen = App::Screen::Playing;
    if (site == SiteStaging::Attachment) {
        world.timeOfDay = 10.5f;
        setBuildToggles(app, true, false, true, false);
        app.selectedHotbarSlot = 4;
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
        app.attachFaceIndex = 0;
        resetPlacementAdjustment(app);
        app.freeAimDistance = static_cast<float>(playingDistance);
        app.distanceOffset = 0.0f;
        resetPlacementDrag(app);
        // The three hold fields are cleared together with the kept copy below; a hold left in any
        // of them would refer to an assembly of the replaced World.
        app.heldAssembly = 0;
        app.hold = App::AssemblyHold{};
        app.buildReservation = BuildReservation{};
        // The World the kept copy belonged to is gone: nothing is put back.
        app.heldRestoreWorld.reset();
    } else {
        world.hotbar[0] = heldItem(kindValue(ItemKind::Wrench), 1);
        world.timeOfDay = 12.0f;
        // The 3 repeats the generation set by stageSiteWorld and has to change with it, or the
        // height would belong to other terrain. The jeep starts 5 above that ground: a height of
        // 12 puts it at y = 17.
        const float ground = terrainHeight(world.seed, 3, 0.0, 0.0);
        world.jeepPosition = Vec3{0.0, static_cast<double>(ground) + 5.0, 0.0};
        world.jeepComponentMask = maxJeepComponentMask;
        app.buildMode = false;
        app.selectedHotbarSlot = 0;
        app.thirdPersonDistance = 0.0f;
        // An option of the App, not part of the World: it stays 0 after this staging, as nothing
        // here puts it back.
        app.options.headBob = 0.0f;
    }
    suppressSitesNearOrigin(world);
}

void loadStagedWorld(App& app, StagedLoad load)
{
    // Runs while the old World is still in place, because the hold refers to it; after the
    // replacement below there would be nothing left to cancel against.
    app.cancelHeldAssembly();
    resetPlacementDrag(app);
    resetInventorySelection(app);
    app.world = World{};
    World& world = app.world;
    world.hotbar = Hotbar{};
    app.screen = App::Screen::Playing;
    app.placement = PlacementState{};
    // App fields that a case does not name keep whatever the previous fixture left.
    // PlacementInventory, for one, does not touch hudHidden, and only it resets rotationAxisMode.
    // A fixture that depends on such a field must set it itself.
    switch (load) {
    case StagedLoad::PlacementInventory:
        world.campEnabled = false;
        world.jeepPresent = false;
        world.playerPosition = Vec3{20.0, 8.0, 20.0};
        // The slot is selected while the hotbar is still empty; giveItemToSlotFour can fill it
        // afterwards.
        app.selectedHotbarSlot = 4;
        setBuildToggles(app, true, false, true, true);
        app.distanceOffset = 0.0f;
        app.rotationAxisMode = 0;
        app.attachFaceIndex = 0;
        resetPlacementAdjustment(app);
        break;
    case StagedLoad::WorkshopSmoke:
        // The installation records its pickup site as taken; only its parts and
        // storages are taken away again.
        world.installCampFurniture();
        world.parts.clear();
        // The list was emptied directly, so the change has to be announced by hand, as appendPart
        // does after adding.
        notePartListChanged(world);
        world.storages.clear();
        world.heatSeverity = 0;
        world.jeepPosition = Vec3{100.0, 0.0, 100.0};
        // These flags declare the stock, chest, lamp and crate as already supplied although the
        // World now holds no parts or storages, so the emptied place stays empty.
        world.initialStockAdded = true;
        world.outfitChestAdded = true;
        world.campLampAdded = true;
        world.weaponsCratePlaced = true;
        world.hotbar[0] = heldItem(kindValue(ItemKind::HandSaw), 1);
        setBuildToggles(app, false, false, false, false);
        app.selectedHotbarSlot = 0;
        app.sawMode = 2;
        clearSawAndWorkstation(app);
        app.hudHidden = false;
        resetPlacementAdjustment(app);
        app.distanceOffset = 0.0f;
        break;
    case StagedLoad::PlacementSmoke:
        world.heatSeverity = 0;
        // Unlike PlacementInventory, this case leaves the camp and jeep switches at the World's
        // defaults and only moves the jeep away from the origin.
        world.jeepPosition = Vec3{100.0, 0.0, 100.0};
        world.hotbar[targetSlot] = heldItem(kindValue(ItemKind::WeatheredPlank), 3);
        setBuildToggles(app, true, false, false, false);
        app.selectedHotbarSlot = 4;
        resetPlacementAdjustment(app);
        app.freeAimDistance = static_cast<float>(playingDistance);
        app.distanceOffset = 0.0f;
        app.hudHidden = false;
        app.seatedChaseDistance = 0.0f;
        app.notice.clear();
        app.noticeTime = 0.0f;
        break;
    case StagedLoad::SmokeVisual:
        world.campEnabled = false;
        world.jeepPresent = false;
        world.outfitChestAdded = true;
        world.campLampAdded = true;
        // Camp and jeep are switched off and also moved about 1273 from the origin, so a distance
        // measured to either is large whatever the switches say.
        world.campPosition = Vec3{900.0, 0.0, 900.0};
        world.jeepPosition = Vec3{900.0, 0.0, 900.0};
        world.timeOfDay = 11.0f;
        world.heatSeverity = 0;
        world.hotbar[0] = heldItem(kindValue(ItemKind::HandSaw), 1);
        setBuildToggles(app, false, false, false, false);
        app.selectedHotbarSlot = 0;
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
        app.sawMode = 1;
        clearSawAndWorkstation(app);
        app.hudHidden = false;
        break;
    }
}

// Takes the next free id and advances the counter: with nextPartId at 7 the part becomes 7 and the
// next one 8. The returned id is what a child passes as parentPartId, so parents are appended
// first. The parent and assembly are stored unchecked, and condition and finish keep the defaults
// of Part.
int32_t appendPart(World& world, const AppendedPart& appended)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = appended.kind;
    part.position = appended.position;
    part.yaw = appended.yaw;
    part.pitch = appended.pitch;
    part.size = appended.size;
    part.assemblyId = appended.assemblyId;
    part.parentPartId = appended.parentPartId;
    part.attachPoint = appended.attachPoint;
    world.parts.push_back(part);
    notePartListChanged(world);
    return part.id;
}

AppendedPart corrugationFloor(double groundHeight)
{
    AppendedPart part;
    part.kind = kindValue(PartKind::PlywoodPanel);
    part.position = Vec3{35.0, groundHeight - 0.1, 35.0};
    part.size = Vec3{9.0, 0.125, 8.0};
    return part;
}

// Parent 0 makes the part independent of any appended before it; the assembly number comes from
// firstBuildPart.
AppendedPart jeepCheckPart(int32_t kind, const Vec3& position, const Vec3& size)
{
    return firstBuildPart(kind, 0, position, size);
}

AppendedPart firstBuildPart(int32_t kind, int32_t parent, const Vec3& position, const Vec3& size)
{
    AppendedPart part;
    part.kind = kind;
    part.position = position;
    part.size = size;
    // Fixed at 1, so parts for another assembly go through customVehiclePart. attachPoint keeps
    // its default here.
    part.assemblyId = 1;
    part.parentPartId = parent;
    return part;
}

AppendedPart customVehiclePart(int32_t assemblyId, int32_t kind, int32_t parent, float yaw, float pitch,
                               const Vec3& position, const Vec3& size)
{
    AppendedPart part;
    part.kind = kind;
    part.position = position;
    part.yaw = yaw;
    part.pitch = pitch;
    part.size = size;
    part.assemblyId = assemblyId;
    part.parentPartId = parent;
    // The part attaches at its own position, a value the other builders leave unset.
    part.attachPoint = position;
    return part;
}

AppendedPart craftingSmokePart(int32_t kind, const Vec3& position)
{
    AppendedPart part;
    part.kind = kind;
    part.position = position;
    return part;
}

// Puts one item kind into slot 4, looking in the pack first and then in the other slots. From the
// pack a single item is taken; from another slot the whole stack moves. With planks in slot 4 and
// a Wrench in the pack, the planks go into the pack and one Wrench takes their place. False means
// that the kind was not found or the old stack found no room, and then the World is unchanged.
bool giveItemToSlotFour(World& world, int32_t itemKind)
{
    // Worked on copies: the hands change only when slot 4 ends up holding the kind.
    Hotbar hotbar = world.hotbar;
    InventoryGrid pack = world.pack;
    ItemRecord& slot = hotbar[targetSlot];
    if (slot.count > 0 || slot.kind != kindValue(ItemKind::Empty)) {
        if (slot.kind == itemKind) {
            return true;
        }
        if (!pack.addItems(slot)) {
            return false;
        }
        slot = ItemRecord{};
    }
    bool placed = false;
    for (const InventoryEntry& entry : pack.entries) {
        if (entry.item.kind == itemKind) {
            ItemRecord taken;
            if (!pack.takeItems(entry.id, 1, taken)) {
                return false;
            }
            slot = taken;
            placed = true;
            // Leaves at once, because takeItems may have changed the entries this loop is walking
            // over.
            break;
        }
    }
    for (std::size_t i = 0; !placed && i < hotbar.size(); ++i) {
        if (hotbar[i].count > 0 && hotbar[i].kind == itemKind) {
            slot = hotbar[i];
            if (i != targetSlot) {
                hotbar[i] = ItemRecord{};
            }
            placed = true;
        }
    }
    if (!placed) {
        return false;
    }
    // The only writes to the World. Both copies are stored together, so an item moved between pack
    // and hands is neither lost nor doubled.
    world.hotbar = hotbar;
    world.pack = std::move(pack);
    return true;
}

void fillHandsWithHammersAndSheets(World& world)
{
    world.pack = InventoryGrid{};
    // The body is empty on purpose: each success uses up room, and the first refusal ends the loop
    // with a pack that takes no further Hammer.
    while (world.pack.addItems(heldItem(kindValue(ItemKind::Hammer), 1))) {
    }
    for (std::size_t i = 0; i < 4; ++i) {
        world.hotbar[i] = heldItem(kindValue(ItemKind::Hammer), 1);
    }
    // Slots 0 to 3 hold one Hammer each, and every slot from 4 on holds five sheets, so no slot is
    // left empty.
    for (std::size_t i = 4; i < hotbarSlotCount; ++i) {
        world.hotbar[i] = heldItem(kindValue(ItemKind::CorrugatedMetalSheet), sheetStack);
    }
}

// Keeps the World's default jeep and time of day. Heat, hunger and thirst are off, so they do not
// interfere when a fixture lets time pass.
World campFreeWorld()
{
    World world;
    world.campEnabled = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.initialStockAdded = true;
    world.weaponsCratePlaced = true;
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    return world;
}

// Differs from campFreeWorld in removing the jeep and fixing the time at 12; it also leaves
// weaponsCratePlaced at its default.
World campFreeNoonWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.initialStockAdded = true;
    world.timeOfDay = 12.0f;
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    return world;
}

World jeepShowcaseWorld(float groundHeight)
{
    // 2047 is 2^11 - 1, the eleven lowest bits set.
    constexpr uint32_t allComponents = 2047;
    World world;
    world.seed = 1977;
    world.campEnabled = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.playerPosition = Vec3{10000.0, 0.0, 10000.0};
    world.timeOfDay = 10.5f;
    world.elapsedSeconds = 40.0f;
    world.jeepComponentMask = allComponents;
    world.jeepPosition = Vec3{8.0, groundHeight, -4.0};
    // The lookups depend on the seed and the jeep's position, so both are set before this point.
    // Sites are cleared to 700 around the jeep, twice the radius used for loose items.
    for (const PointOfInterest& site : world.pointsOfInterestNear(700.0f, world.jeepPosition)) {
        world.suppressedSites.insert(site.id);
    }
    for (const WorldItem& item : world.worldItemsNear(350.0f, world.jeepPosition)) {
        world.markResourceRemoved(item.id);
    }
    return world;
}

// Fixed numbers, as in rustySheetFinish, so a sheet gets the same finish on every run; the two
// differ in seed and in both wear values.
Finish freshSheetFinish()
{
    Finish finish;
    finish.weatherSeed = 111;
    finish.wearA = 0.15f;
    finish.wearB = 0.05f;
    return finish;
}

Finish rustySheetFinish()
{
    Finish finish;
    finish.weatherSeed = 1437;
    finish.wearA = 0.8f;
    finish.wearB = 0.94f;
    return finish;
}

// Only fills in a Part: no id is drawn and no World is changed. It sets condition and finish,
// which appendPart cannot, but the caller has to add the part and announce the change.
Part stagedPart(int32_t kind, const Vec3& position, const Vec3& size, float condition, const Finish& finish)
{
    Part part;
    part.kind = kind;
    part.position = position;
    part.size = size;
    part.condition = condition;
    part.finish = finish;
    return part;
}

}  // namespace korvale
