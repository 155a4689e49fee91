/*
 * Drives the App's placement, recovery, drop and inventory calls on small hand-built Worlds and
 * checks what they leave behind. Placement sections share one path: stock a held slot, stage a
 * click, update the preview, copy what it shows, then confirm or drop and compare the result with
 * that copy. The sections run in a fixed order inside one guarded call, because the later ones
 * reuse the World, screen and held build of those before. An exception skips the sections still to
 * come, after which the App's build mode, drag, selection and screen are reset.
 */
#include "selftest/vehicles/placement_inventory_check.h"

// Eight sections, each ending in its inline checks; none stops the run. Sections A to D
// start from a freshly loaded World, E to G go on in D's and H in the World G put back,
// so the pack still holds E's remaining panel when the inventory is photographed. A
// click is staged by writing the hit into the placement drag state the way a press or a
// completed click leaves it, so the production preview takes it instead of its own aim
// ray.

#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/reframing.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Counted from 0. The sections stock this slot but read the result through selectedSlot, so the
// App has to have the same index selected.
constexpr std::size_t slotFour = 4;
constexpr float stepSeconds = 1.0f / 60.0f;

// Callers pass 0 for all three sizes when the dimensions do not matter to their check.
ItemRecord stack(int32_t kind, int32_t count, float x, float y, float z)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.sizeX = x;
    item.sizeY = y;
    item.sizeZ = z;
    item.condition = 100.0f;
    return item;
}

// A click on part at its local point with its local normal.
PlacementTarget hitOnPart(const World& world, const Part& part, const Vec3& local, const Vec3& normal,
                          int32_t hitId, bool hitFlag)
{
    // The point is turned into world axes and added to the part's position; the normal is only
    // turned, since a direction has no place.
    return PlacementTarget{world.partWorldPosition(part) + world.partVectorToWorld(part, local),
                           world.partVectorToWorld(part, normal), hitId, hitFlag, false};
}

// pressed: a press still held; else a completed click at the explicit point.
void stageClick(App& app, const PlacementTarget& hit, bool pressed)
{
    // Has to come first, as it would wipe the hit stored below.
    resetPlacementDrag(app);
    app.stockDrag.explicitHit = hit;
    // Start and current hit are the same, which makes this a click in place and not a drag.
    app.stockDrag.dragStartTarget = hit;
    // Exactly one of the two flags is set: pressPending for a press still held, explicitTarget for
    // a completed click.
    app.stockDrag.pressPending = pressed;
    app.stockDrag.explicitTarget = !pressed;
}

// Returns a reference into the World, so reading it after a confirm or drop gives the new count.
ItemRecord& selectedSlot(App& app)
{
    return app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)];
}

// The id is fixed at 1, so this fits only a World in which no build has that id yet. Section F can
// call it in D's World because neither D nor E appends a build.
int32_t appendBuild(World& world, const Vec3& position, float yaw, float pitch, float roll)
{
    Assembly build;
    build.id = 1;
    build.position = position;
    build.yaw = yaw;
    build.pitch = pitch;
    build.roll = roll;
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    return build.id;
}

// The position is in the build's own frame, and the part belongs to build 1, the id appendBuild
// gives out. Callers must raise nextPartId above the ids they used.
Part buildPart(int32_t id, int32_t kind, const Vec3& position, float yaw, float pitch, float roll)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.position = position;
    part.yaw = yaw;
    part.pitch = pitch;
    part.roll = roll;
    part.assemblyId = 1;
    return part;
}

// The pointer goes into the parts list and is lost once a part is added or erased.
const Part* firstOfKind(const World& world, int32_t kind)
{
    for (const Part& part : world.parts) {
        if (part.kind == kind) {
            return &part;
        }
    }
    return nullptr;
}

const Vec3 cargoOffset{0.2, 0.8, 0.3};

// The plank riding part 1 of F, with the World's next loose-item id.
LooseItem ridingPlank(World& world)
{
    // Takes an id and moves the World's counter on, but leaves adding the plank to the caller.
    LooseItem loose;
    loose.id = world.nextLooseItemId++;
    loose.item = stack(kindValue(ItemKind::WeatheredPlank), 1, 0.0f, 0.0f, 0.0f);
    loose.resting = true;
    // Refers to the part with id 1, which must exist in the World the plank is added to. The
    // plank's own position is left unset, so a correct one can only come from the simulation step.
    loose.carrierPartId = 1;
    loose.carrierOffset = cargoOffset;
    loose.carrierYaw = 0.1;
    loose.carrierPitch = 0.2;
    loose.carrierRoll = 0.3;
    return loose;
}

void hoodRefit(App& app, FixtureReport& report)
{
    loadStagedWorld(app, StagedLoad::PlacementInventory);
    World& world = app.world;
    const int32_t bus = world.spawnCompactBus(0.4f, 85.0f, Vec3{20.0, 5.0, 20.0});
    // The tilt is added after the spawn, so the hood has to be fitted on a bus that is pitched and
    // rolled as well as turned.
    if (Assembly* build = world.findAssembly(bus)) {
        build->pitch = 0.08f;
        build->roll = -0.04f;
    }
    const Part* bonnetFound = firstOfKind(world, kindValue(PartKind::BusBonnet));
    const Part* windshieldFound = firstOfKind(world, kindValue(PartKind::BusWindshield));
    // Without either part nothing below can be staged, so this leaves the section by exception and
    // the sections after it do not run.
    if (bonnetFound == nullptr || windshieldFound == nullptr) {
        throw std::runtime_error("The compact bus has no bonnet or windshield to refit against");
    }
    // Copied because the erase below makes both pointers invalid. The bonnet copy also keeps the
    // factory position that the preview is compared with.
    const Part bonnet = *bonnetFound;
    const Part windshield = *windshieldFound;
    std::erase_if(world.parts, [&](const Part& part) { return part.id == bonnet.id; });
    // The list was edited directly, so the World has to be told, here and after each hand-built
    // set of parts.
    notePartListChanged(world);
    world.hotbar[slotFour] = itemFromPart(bonnet);

    // The hit is low on the windshield, with the normal along its negative z, and is staged as a
    // press still held.
    stageClick(app, hitOnPart(world, windshield, Vec3{0.0, -0.7, -0.075}, Vec3{0.0, 0.0, -1.0}, windshield.id, true),
               true);
    app.updateBuildPreview();
    expect(report,
           app.placement.valid &&
               positionsMatch(world.partWorldPosition(app.placement.previewPart), world.partWorldPosition(bonnet)),
           "App preview restores a recovered hood to the actual factory seam");

    // A copy, because the confirmation may change the App's placement while the check still needs
    // the fitted pose.
    const Part preview = app.placement.previewPart;
    app.confirmPlacement();
    expect(report,
           selectedSlot(app).count == 0 && !world.parts.empty() &&
               world.parts.back().kind == kindValue(PartKind::BusBonnet) &&
               positionsMatch(world.partWorldPosition(world.parts.back()), world.partWorldPosition(preview)),
           "Hood confirmation consumes one item and commits exactly the fitted preview");
}

void foundationRemoval(App& app, FixtureReport& report)
{
    loadStagedWorld(app, StagedLoad::PlacementInventory);
    World& world = app.world;
    const float h = terrainHeight(world.seed, world.generation, 200.0, 200.0);
    world.playerPosition = Vec3{200.0, h, 202.0};
    appendBuild(world, Vec3{200.0, h, 200.0}, 0.0f, 0.0f, 0.0f);
    // A pitch of 1.5707964, a quarter turn, stands the beam upright, with its centre 1 m above the
    // terrain.
    world.parts.push_back(buildPart(1, kindValue(PartKind::WoodenMbk), Vec3{0.0, 1.0, 0.0}, 0.0f, 1.5707964f, 0.0f));
    Part plank = buildPart(2, kindValue(PartKind::WeatheredPlank), Vec3{0.0, 2.0625, 0.0}, 0.0f, 0.0f, 0.0f);
    // Makes the plank depend on the beam, so recovering part 1 takes away its support.
    plank.parentPartId = 1;
    world.parts.push_back(plank);
    world.nextPartId = 3;
    notePartListChanged(world);

    app.recoverConstructionPiece(1);
    const Assembly* build = world.findAssembly(1);
    // The plank must remain with its parent link back at 0, and its build must be marked as
    // falling.
    expect(report,
           world.parts.size() == 1 && world.parts[0].id == 2 && world.parts[0].parentPartId == 0 &&
               build != nullptr && build->falling,
           "Removing a grounded foundation releases its unsupported remaining structure");

    bool dropped = false;
    if (!world.parts.empty()) {
        const float y0 = static_cast<float>(world.partWorldPosition(world.parts[0]).y);
        // 120 steps of 1/60 second make 2 seconds. The plank's centre starts 2.0625 m above the
        // terrain, so there is room for the drop of more than 1 m that is asked for.
        for (int step = 0; step < 120; ++step) {
            world.stepLooseItems(stepSeconds);
        }
        // Tested again because stepping could have removed the part.
        dropped = !world.parts.empty() &&
                  static_cast<float>(world.partWorldPosition(world.parts[0]).y) < y0 - 1.0f;
    }
    expect(report, dropped, "The released structure settles after its supporting foundation is removed");
}

void rotatedDeckStorage(App& app, FixtureReport& report, const PlacementInventoryCheckHooks& hooks)
{
    loadStagedWorld(app, StagedLoad::PlacementInventory);
    World& world = app.world;
    // Build and deck each have a rotation of their own, so a corner worked out along world axes,
    // or with only one of the two, would miss.
    appendBuild(world, Vec3{20.0, 6.0, 20.0}, 0.6f, 0.12f, -0.08f);
    Part deck = buildPart(1, kindValue(PartKind::PlywoodPanel), Vec3{0.0, 1.0, 0.0}, 0.27f, 0.05f, -0.06f);
    deck.size = Vec3{2.0, 0.125, 2.0};
    world.parts.push_back(deck);
    world.nextPartId = 2;
    notePartListChanged(world);
    world.hotbar[slotFour] = stack(kindValue(ItemKind::SmallChestHardware), 1, 0.0f, 0.0f, 0.0f);
    if (hooks.deckStaged) {
        // The clicks below are computed from the local deck and the World's build. A hook that
        // moves the build shifts them; one that edits the part in the World does not.
        hooks.deckStaged(world);
    }

    // 0.0625 is half the deck's thickness, which puts the click on its top face, 0.75 from the
    // centre in both directions.
    const PlacementTarget first =
        hitOnPart(world, deck, Vec3{-0.75, 0.0625, -0.75}, Vec3{0.0, 1.0, 0.0}, 1, true);
    stageClick(app, first, false);
    app.updateBuildPreview();
    app.confirmPlacement();
    expect(report, app.storageFirstCorner, "Storage first click captures the rotated deck frame");

    // This point floats 0.625 above the top face, over the deck's centre, with hit id 0 because it
    // lies on no part. Together with the first it spans 0.75 by 0.625 by 0.75 in the deck's frame.
    PlacementTarget second = hitOnPart(world, deck, Vec3{0.0, 0.6875, 0.0}, Vec3{0.0, 1.0, 0.0}, 0, false);
    second.normal = first.normal;
    stageClick(app, second, false);
    app.updateBuildPreview();
    // Both corners are read before the confirmation, which ends this storage placement.
    const Vec3 cornerMin = app.placement.storageCornerA;
    const Vec3 cornerMax = app.placement.storageCornerB;
    app.confirmPlacement();
    expect(report, world.storages.size() == 1 && !app.storageFirstCorner && selectedSlot(app).count == 0,
           "Second corner commits an oriented storage region against the selected support");

    if (!world.storages.empty()) {
        const Storage& stored = world.storages.back();
        // The first click is the lower one on all three deck axes, -0.75, 0.0625 and -0.75 against
        // 0, 0.6875 and 0. It must therefore come back as the minimum corner and the second click
        // as the maximum.
        expect(report,
               positionsMatch(stored.minCorner, cornerMin) && positionsMatch(stored.maxCorner, cornerMax) &&
                   positionsMatch(world.storagePointToWorld(stored, stored.minCorner), first.point) &&
                   positionsMatch(world.storagePointToWorld(stored, stored.maxCorner), second.point),
               "Stored cargo corners exactly match the local-grid preview without world-axis offsets");
    }
}

void dropDuringPlacement(App& app, FixtureReport& report)
{
    loadStagedWorld(app, StagedLoad::PlacementInventory);
    World& world = app.world;
    world.hotbar[slotFour] = stack(kindValue(ItemKind::WoodenMbk), 3, 1.5f, 0.125f, 0.125f);
    // With both snaps off, the staged point and the three angles reach the preview without being
    // rounded to a surface or grid.
    app.surfaceSnap = false;
    app.gridSnap = false;
    app.placementYaw = 0.4f;
    app.placementPitch = 0.8f;
    app.placementRoll = -0.3f;
    // A point in the air that belongs to no part, so the dropped beam has nothing to rest on.
    stageClick(app, PlacementTarget{Vec3{20.0, 9.0, 18.0}, Vec3{0.0, 1.0, 0.0}, 0, false, false}, false);

    app.updateBuildPreview();
    // Kept from before the drop, which clears the staged click this preview came from.
    const Part preview = app.placement.previewPart;
    const Vec3 previewCentre = world.partWorldPosition(preview);
    const PoseAngles previewAngles = world.partWorldAngles(preview);
    app.dropSelectedItem(false);
    expect(report, world.looseItems.size() == 1 && selectedSlot(app).count == 2,
           "Q during placement releases exactly one measured item");

    if (!world.looseItems.empty()) {
        const LooseItem& dropped = world.looseItems.back();
        const Vec3 forward{0.0, 0.0, 1.0};
        // Compares where each pose sends the forward axis and not the raw angles, since different
        // angles can describe the same direction.
        const Vec3 droppedAxis = rotateYawPitchRoll(dropped.yaw, dropped.pitch, dropped.roll, forward);
        const Vec3 previewAxis =
            rotateYawPitchRoll(previewAngles.yaw, previewAngles.pitch, previewAngles.roll, forward);
        expect(report,
               positionsMatch(dropped.position, previewCentre) && positionsMatch(droppedAxis, previewAxis) &&
                   !dropped.resting,
               "Placement drop preserves the exact center and orientation and starts as physical falling stock");
    }
    expect(report, !app.stockDrag.explicitTarget && !app.stockDrag.pressPending,
           "Dropping clears the old pointer confirmation so release cannot also place the item");
}

void inventoryQuantityDrop(App& app, FixtureReport& report)
{
    World& world = app.world;
    // Build mode is still on from the placement sections; off, the drop is a plain inventory drop.
    app.buildMode = false;
    app.screen = App::Screen::Inventory;
    // An empty pack makes the panel stack its only entry, so front() is that stack.
    world.pack = InventoryGrid{};
    const ItemRecord panel = stack(kindValue(ItemKind::PlywoodPanel), 3, 1.25f, 0.75f, 0.03125f);
    expect(report, world.pack.addItems(panel), "Measured panel inventory fixture fits");

    const int32_t stackId = world.pack.entries.empty() ? 0 : world.pack.entries.front().id;
    app.selectionGrid = InventoryGridKind::Pack;
    app.selectionId = stackId;
    app.placeRotated = false;
    // Two of the three panels leave, so the pack must keep one and the loose item must hold two.
    app.moveQuantity = 2;
    app.dropSelectedInventoryItem();

    const bool remainder = !world.pack.entries.empty() && world.pack.entries.front().item.count == 1;
    // The dropped record has a count of 2 and panel has 3, so the comparison can hold only because
    // itemRecordsEqual leaves the count out.
    const bool droppedTwo = !world.looseItems.empty() && world.looseItems.back().item.count == 2 &&
                            itemRecordsEqual(world.looseItems.back().item, panel);
    expect(report, remainder && droppedTwo,
           "Inventory drop honors selected quantity and preserves panel dimensions without changing the remainder "
           "identity");
    expect(report,
           app.selectionGrid == InventoryGridKind::None && !world.pack.entries.empty() &&
               world.pack.entries.front().id == stackId,
           "Inventory drop cancels the selection while retaining the surviving stack ID");
}

void heldBuildCargo(App& app, FixtureReport& report)
{
    World& world = app.world;
    appendBuild(world, Vec3{20.0, 15.0, 20.0}, 0.0f, 0.0f, 0.0f);
    world.parts.push_back(buildPart(1, kindValue(PartKind::TrailerBed), Vec3{}, 0.0f, 0.0f, 0.0f));
    world.nextPartId = 2;
    notePartListChanged(world);
    // Marks the build as held, so the step below runs the player and the World without simulating
    // it.
    app.heldAssembly = 1;
    const LooseItem plank = ridingPlank(world);
    world.looseItems.push_back(plank);

    app.stepWorldExcludingHeldAssembly(PlayerInput{}, stepSeconds);
    const LooseItem* riding = nullptr;
    // Found by id, because the items dropped in D and E are still in the list.
    for (const LooseItem& loose : world.looseItems) {
        if (loose.id == plank.id) {
            riding = &loose;
        }
    }
    const Part* bed = world.findPart(1);
    // The bed sits unrotated at 20, 15, 20 and the offset is 0.2, 0.8, 0.3, so the plank must end
    // at 20.2, 15.8, 20.3.
    expect(report,
           riding != nullptr && bed != nullptr && riding->carrierPartId == 1 && riding->resting &&
               positionsMatch(riding->position,
                              world.partWorldPosition(*bed) + world.partVectorToWorld(*bed, cargoOffset)),
           "Moving-preview player simulation preserves loaded cargo links and exact parent pose");
}

void fullLoad(App& app, FixtureReport& report)
{
    World& world = app.world;
    // A full copy, since this section replaces the whole load and changes the camp, revision and
    // player position.
    const World kept = world;
    world.contentRevision = 3;
    world.campEnabled = true;
    world.playerPosition = Vec3{-7.0, terrainHeight(world.seed, world.generation, -7.0, 10.0), 10.0};
    world.looseItems.clear();
    // Fills the list to exactly its limit with planks on part 1, the bed that F left, each with an
    // id of its own.
    while (world.looseItems.size() < maxLooseItems) {
        world.looseItems.push_back(ridingPlank(world));
    }
    const std::set<uint64_t> removedBefore = world.removedResources;

    app.stepWorldExcludingHeldAssembly(PlayerInput{}, stepSeconds);
    // Loot brought in despite the full list would show either as a longer list or as a newly
    // removed resource.
    expect(report, world.looseItems.size() == maxLooseItems && world.removedResources == removedBefore,
           "A full moving load keeps its capacity reservation and cannot activate excess loose loot");
    // world is a reference to the App's World, so this puts G's starting state back in place. The
    // build F marked as held is let go afterwards.
    world = kept;
    app.heldAssembly = 0;
}

void thumbnailsAndCapture(App& app, FixtureReport& report)
{
    World& world = app.world;
    const ItemRecord shortBeam = stack(kindValue(ItemKind::WoodenMbk), 1, 0.5f, 0.125f, 0.125f);
    const ItemRecord longBeam = stack(kindValue(ItemKind::WoodenMbk), 1, 4.0f, 0.125f, 0.125f);
    const unsigned int shortId = app.renderer.renderItemThumbnail(shortBeam).texture.id;
    const unsigned int longId = app.renderer.renderItemThumbnail(longBeam).texture.id;
    bool shared = false;
    // Sharing is tried only when both textures exist and differ; otherwise shared stays false and
    // the check fails.
    if (shortId != 0 && longId != 0 && shortId != longId) {
        // Same kind and size with another count, so it must come back with the short beam's
        // texture.
        ItemRecord pair = shortBeam;
        pair.count = 2;
        shared = app.renderer.renderItemThumbnail(pair).texture.id == shortId;
    }
    expect(report, shared,
           "Model thumbnail cache distinguishes dimensions and shares the same appearance across stack counts");

    // These stacks only fill the picture, so it does not matter to the checks whether they fit.
    // The App still shows the Inventory screen that E switched to.
    world.pack.addItems(stack(kindValue(ItemKind::WoodenMbk), 3, 0.5f, 0.125f, 0.125f));
    world.pack.addItems(stack(kindValue(ItemKind::WoodenMbk), 2, 4.0f, 0.125f, 0.125f));
    world.pack.addItems(stack(kindValue(ItemKind::Wheel), 1, 1.18f, 0.28f, 1.18f));
    AppCaptureSteps steps;
    steps.frames = 2;
    steps.hideNotice = true;
    captureApp(app, report, saveRootParent(app), "inventory-078.png", steps,
               CaptureRule{CaptureRecording::FixedSentence, "Measured model inventory view exported"});
}

}  // namespace

// Also used on unit directions in the drop section. A distance equal to the tolerance already
// counts as a mismatch.
bool positionsMatch(const Vec3& a, const Vec3& b)
{
    return length(a - b) < placementMatchTolerance;
}

bool runPlacementInventoryCheck(App& app, std::ostream& stream, const PlacementInventoryCheckHooks& hooks)
{
    FixtureReport report{stream};
    runGuarded(report, stops::asFailedCheck, [&] {
        hoodRefit(app, report);
        foundationRemoval(app, report);
        rotatedDeckStorage(app, report, hooks);
        dropDuringPlacement(app, report);
        inventoryQuantityDrop(app, report);
        heldBuildCargo(app, report);
        fullLoad(app, report);
        thumbnailsAndCapture(app, report);
    });
    // Outside the guarded call, so it also runs after a section has thrown. The World the sections
    // end with stays in the App.
    app.buildMode = false;
    resetPlacementDrag(app);
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
    app.screen = App::Screen::Playing;
    writeSummary(report, SummaryForm::Semicolon, "0.7.8 placement/inventory");
    return report.failures == 0;
}

}  // namespace korvale
