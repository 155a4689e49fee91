/*
 * Plays through a journey on the App and judges what each action leaves in the World, the
 * inventory or the save root. newJourneyToReload opens the journey, builds up a jeep, storage and
 * fire, and ends with a save and its reload; stacksToSnapshots swaps in fresh Worlds but stays in
 * that journey, so its save and the final deletion concern the same journey id. Steps lean on one
 * another through the App: hotbar slot 4, the selection, the current placement and the open
 * storage carry over. previewOwnSnapshot chooses the snapshot that the explicit load and the
 * deletion then act on.
 */
#include "selftest/smoke/interaction_section.h"

// One linear script on the smoke run's App: every step stages what a player could not
// reach by input (held slots, the selection, the stand point, the aim) and then calls
// the App operation the input reaches, so a check judges the player-visible result. A
// failed check does not stop the script; only an empty pack after the first transfer
// does, since every later inventory step would inspect nothing. Lines are flushed one
// by one so that a crash later in the run still leaves them in the report.

#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "save/save_store.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/fixed_items.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/resource_history.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double pi = 3.14159265358979323846;
// The same number serves as index into the component offsets, as the component asked of the World
// and as the slot the preview reports.
constexpr uint32_t driverSeatSlot = 5;
// One frame at 60 per second, so 60 steps make one second and 180 make three.
constexpr float frameStep = 1.0f / 60.0f;

// Held slot s becomes a fresh stack of kind times count.
void give(World& world, int32_t slot, int32_t kind, int32_t count)
{
    // The slot is overwritten, not added to. What it held is gone, and no inventory rule is asked,
    // so a tool slot or a stack limit does not stand in the way.
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    world.hotbar[static_cast<std::size_t>(slot)] = item;
}

void select(App& app, InventoryGridKind grid, int32_t id, int32_t quantity, bool rotated)
{
    // These four fields are the input of the moveSelection calls. The steps below pass quantity 0
    // to move a whole stack and a positive number to split off that many.
    app.selectionGrid = grid;
    app.selectionId = id;
    app.moveQuantity = quantity;
    app.placeRotated = rotated;
}

// Six rounds through the rendered eye, since turning the view moves the eye.
void aimAt(App& app, const Vec3& point)
{
    World& world = app.world;
    // Every round reads the eye again under the angles just set and corrects them. A single round
    // would aim from where the eye was before the turn.
    for (int round = 0; round < 6; ++round) {
        const Vec3 d = point - app.renderer.characterEyePoint(world, app.options.headBob);
        // Yaw 0 looks along negative z, hence the two minus signs: a point 5 ahead, d = (0, 0,
        // -5), gives 0, and a point on the positive x side, d = (1, 0, 0), gives minus a quarter
        // turn.
        world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
        world.playerPitch = static_cast<float>(std::atan2(d.y, std::hypot(d.x, d.z)));
    }
}

void stand(World& world, const Vec3& feet)
{
    // Only the position changes. Vertical speed and height above the ground keep their values,
    // which is why the jump step clears them itself.
    world.playerPosition = feet;
}

void stepBoth(World& driven, World& idle, int steps)
{
    PlayerInput throttle;
    throttle.forward = 1.0f;
    // Both Worlds take the same number of equal steps, so the throttle is the one difference in
    // what they are given.
    for (int i = 0; i < steps; ++i) {
        driven.stepSinglePlayer(throttle, true, frameStep);
        idle.stepSinglePlayer(PlayerInput{}, true, frameStep);
    }
}

void stepForward(World& world, int steps)
{
    PlayerInput throttle;
    throttle.forward = 1.0f;
    for (int i = 0; i < steps; ++i) {
        world.stepSinglePlayer(throttle, true, frameStep);
    }
}

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    // Height is left out, so a jeep that merely sinks onto its wheels has not moved by this
    // measure.
    return std::hypot(a.x - b.x, a.z - b.z);
}

Vec3 seatFitting(const World& world)
{
    // Goes through the jeep's present position and heading, so the point has to be asked for again
    // once the jeep has moved.
    return world.jeepPointToWorld(jeepComponentOffset(driverSeatSlot));
}

// Steps 1 to 15. False when the section stopped early.
bool newJourneyToReload(App& app, FixtureReport& report, const std::function<void(App&)>& afterStaging)
{
    // 1. A new journey on a default World with the camp furniture but no stock or lamp.
    app.newWorldName = "Interaction validation";
    app.newSeedText = "1977";
    app.startNewJourney();
    // The World that startNewJourney made is discarded, but the App keeps the journey open, and
    // later saves go under its id.
    app.world = World{};
    app.world.installCampFurniture();
    app.world.parts.clear();
    // The parts were cleared behind the World's back, so the change is noted by hand. The same
    // call follows the direct additions of the deck and the wall further down.
    notePartListChanged(app.world);
    app.world.storages.clear();
    app.world.assemblies.clear();
    app.world.outfitChestAdded = true;
    app.world.campLampAdded = true;
    // The hook runs when the World is stripped and before the first draw, so whatever it stages is
    // part of the scene from the start.
    if (afterStaging) {
        afterStaging(app);
    }
    app.draw();
    expect(report, app.world.jeepComponentMask == 0 && app.worldOpen && !app.journeyId.empty(),
           "New journey starts with a bare chassis");

    // 2. Salvage the first fixed item.
    World& world = app.world;
    const WorldItem salvage = legacyWorldItems(world.seed).at(0);
    // Standing 1.6 m towards positive z puts the item straight ahead at yaw 0.
    const double standZ = salvage.z + 1.6;
    stand(world, Vec3{salvage.x, terrainHeight(world.seed, world.generation, salvage.x, standZ), standZ});
    const std::array<double, 6> box = app.renderer.worldItemBounds(world, salvage);
    // The box lists the three minima and then the three maxima, so pairing 0 with 3, 1 with 4 and
    // 2 with 5 gives its centre. The aim follows the drawn item and not its stored position.
    aimAt(app, Vec3{(box[0] + box[3]) * 0.5, (box[1] + box[4]) * 0.5, (box[2] + box[5]) * 0.5});
    app.interact();
    // The item is the first of the list, which is why its mark is looked for in bit 0 of the mask.
    expect(report, app.world.hotbar[4].kind == kindValue(ItemKind::WeatheredPlank) && app.world.hotbar[4].count == 1 &&
                       (app.world.collectedMask & 1u) != 0,
           "Salvage goes into an available held slot");
    // Stance and aim are unchanged, so this repeats the very action that succeeded. The stack must
    // stay at one.
    app.interact();
    expect(report, app.world.hotbar[4].count == 1, "Consumed salvage cannot duplicate");

    // 3. Pack and held slots.
    select(app, InventoryGridKind::Held, 4, 0, true);
    const bool intoPack = app.moveSelectionToCell(InventoryGridKind::Pack, 0, 0);
    expect(report, intoPack && app.world.hotbar[4].count == 0, "Held item can rotate into the pack");
    // This guard has to stay ahead of the next front() call, which is undefined on an empty list.
    if (app.world.pack.entries.empty()) {
        report.report << "Interaction fixture stopped: pickup or initial transfer failed; no inventory entry to inspect."
                      << '\n';
        report.report.flush();
        return false;
    }
    const int32_t plankEntry = app.world.pack.entries.front().id;
    select(app, InventoryGridKind::Pack, plankEntry, 0, false);
    const bool intoToolSlot = app.moveSelectionToHeldSlot(0);
    expect(report, !intoToolSlot && app.world.pack.entries.size() == 1,
           "Tool-only slot rejects a plank without loss");
    // The entry is selected anew, so the second move does not depend on what the refused one left
    // in the selection. The id is still good because a refusal must leave the entry where it was.
    select(app, InventoryGridKind::Pack, plankEntry, 0, false);
    const bool backToHeld = app.moveSelectionToHeldSlot(4);
    expect(report, backToHeld && app.world.pack.entries.empty(), "Plank transfers back to a held slot");

    // 4. A held driver seat finds its fitting on the bare jeep.
    stand(app.world, Vec3{8.0, 0.0, 0.0});
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = -0.3f;
    app.selectedHotbarSlot = 4;
    // The plank from the last step is replaced by a single seat, so a count of 0 after the
    // placement shows that exactly this one was used.
    give(app.world, 4, kindValue(ItemKind::DriverSeat), 1);
    app.buildMode = false;
    app.jeepAttachment = true;
    aimAt(app, seatFitting(app.world));
    // The preview fills app.placement, and confirmPlacement acts on that. Stance, aim and slot
    // must therefore be in place before this call.
    app.updateBuildPreview();
    expect(report, app.placement.active && app.placement.jeepSlot == static_cast<int32_t>(driverSeatSlot) &&
                       app.placement.valid,
           "Held vehicle part automatically highlights its fitting");
    app.confirmPlacement();
    expect(report, app.world.hasJeepComponent(driverSeatSlot) && app.world.hotbar[4].count == 0,
           "Connecting a seat consumes exactly one component");

    // 5. Taking the seat.
    app.buildMode = false;
    // The point is given in the jeep's own frame, 2.1 m out on its negative x side, so it holds
    // for whatever pose the jeep has.
    stand(app.world, app.world.jeepPointToWorld(Vec3{-2.1, 0.0, 0.5}));
    aimAt(app, seatFitting(app.world));
    app.interact();
    expect(report, app.world.isPlayerSeated(), "Seat operates an incomplete vehicle");

    // 6. Throttle without an engine against no input at all, in lockstep.
    const Vec3 jeepBefore = app.world.jeepPosition;
    // The copy includes the seated player and the jeep's state of motion, so both Worlds settle
    // alike. Comparing against it, and not against the starting position, keeps that settling out
    // of the result.
    World idle = app.world;
    stepBoth(app.world, idle, 60);
    expect(report, horizontalDistance(app.world.jeepPosition, idle.jeepPosition) < 1e-4,
           "Without an engine, throttle produces the same passive settling as no input");

    // 7. Everything but the first wheel, fuelled and started.
    app.world.jeepComponentMask = 2046;
    // Tank and service parts are added before the ignition is used, because the component mask
    // alone has not supplied them.
    app.world.ensureVehicleFuelTank(0, true);
    app.world.ensureVehicleServiceParts(0);
    app.useIgnition();
    stepForward(app.world, 180);
    // The distance is measured from before the one-second settling of step 6, so it covers that
    // second as well as the three under throttle.
    expect(report, horizontalDistance(app.world.jeepPosition, jeepBefore) > 2.0 && app.world.jeepGroundedWheels < 4 &&
                       !app.world.isJeepTipped(),
           "Three-wheel jeep moves with reduced wheel support and remains stable");
    // The camera is asked for while the player is still seated, since this distance belongs to the
    // seated view. The interact call after it is the exit.
    app.seatedChaseDistance = 6.0f;
    const ViewCamera chase = app.viewCamera();
    expect(report, length(chase.position - chase.target) > 2.0, "Third-person camera sits outside the vehicle");
    app.interact();
    expect(report, !app.world.isPlayerSeated(), "Driver exits the incomplete vehicle");

    // 8. Jump.
    stand(app.world, Vec3{0.0, 0.0, 8.0});
    app.world.verticalSpeed = 0.0f;
    app.world.heightAboveGround = 0.0f;
    PlayerInput jump;
    jump.jump = true;
    app.world.stepSinglePlayer(jump, true, 0.05f);
    expect(report, app.world.heightAboveGround > 0.1f, "Jump lifts the first-person viewpoint");
    // One hundred frames are about 1.7 seconds of fall. The check asks for exactly 0, so landing
    // has to set the height to the ground and not merely come close.
    for (int i = 0; i < 100; ++i) {
        app.world.stepSinglePlayer(PlayerInput{}, true, frameStep);
    }
    expect(report, app.world.heightAboveGround == 0.0f, "Jump returns to the ground");

    // 9. Two sheets on the ground ray hit, turned about all three axes.
    stand(app.world, Vec3{0.0, 0.0, 8.0});
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = -0.6f;
    give(app.world, 4, kindValue(ItemKind::CorrugatedMetalSheet), 2);
    setBuildToggles(app, true, false, false, false);
    // Three different angles, so a mix-up of two axes would show up in the yaw and roll compared
    // below.
    app.placementPitch = 0.2f;
    app.placementYaw = 0.4f;
    app.placementRoll = 0.6f;
    app.updateBuildPreview();
    // Stock is placed by its first grid cell, so a sheet turned about x and z has its
    // centre well off the ground (0.175 m here) while the cell sits on the ray's hit:
    // the anchor is what must be on the ground.
    expect(report, std::abs(app.placement.markerPoint.y) <= 0.15 && app.placement.valid,
           "Construction uses the actual ground ray hit");
    const std::size_t partsBefore = app.world.parts.size();
    app.confirmPlacement();
    // The second confirmation comes without a new aim, so its sheet runs into the first. The stack
    // of two is just enough for both.
    app.confirmPlacement();
    expect(report, app.world.parts.size() == partsBefore + 2 && app.world.parts.back().yaw == 0.4f &&
                       app.world.parts.back().roll == 0.6f,
           "XYZ rotation and deliberate intersecting placements persist");

    // 10. Storage corners in the air, 30 m out.
    give(app.world, 4, kindValue(ItemKind::SmallChestHardware), 1);
    // Clears a corner that may still be pending, so the next placement counts as the first of the
    // pair.
    app.storageFirstCorner = false;
    // The 0 stands for no supporting part. The two corners span a 1.5 m cube in the air, and the
    // hardware has to survive both attempts because step 11 uses that same piece.
    placeAt(app, PlacementStand::InteractionSmoke, 0, Vec3{30.0, 0.0, 30.0});
    placeAt(app, PlacementStand::InteractionSmoke, 0, Vec3{31.5, 1.5, 31.5});
    expect(report, app.world.hotbar[4].count == 1 && app.world.storages.empty(),
           "Unsupported air storage is rejected without consuming hardware");

    // 11. Two corners on a deck sheet.
    Part deck;
    deck.id = app.world.nextPartId++;
    deck.kind = kindValue(PartKind::CorrugatedMetalSheet);
    // Centred here and 1.5 m wide, the deck covers x from 0 to 1.5 and z from 5 to 6.5.
    deck.position = Vec3{0.75, 0.0, 5.75};
    deck.size = Vec3{1.5, 0.125, 1.5};
    deck.condition = 100.0f;
    app.world.parts.push_back(deck);
    notePartListChanged(app.world);
    app.storageFirstCorner = false;
    const Vec3 s = partSize(deck);
    // The corner at the smallest x and z on the deck's top face. With the sizes given that is (0,
    // 0.0625, 5), and adding 1.5 on every axis gives the opposite corner of the cube.
    const Vec3 firstCorner{deck.position.x - s.x / 2.0, deck.position.y + s.y / 2.0, deck.position.z - s.z / 2.0};
    placeAt(app, PlacementStand::InteractionSmoke, deck.id, firstCorner);
    placeAt(app, PlacementStand::InteractionSmoke, 0, firstCorner + Vec3{1.5, 1.5, 1.5});
    const Vec3 corners = app.placement.storageCornerB - app.placement.storageCornerA;
    // Written before the check, so a failure can be read together with the dimensions, the
    // preview's state and the notice. The extents are made positive because the corner difference
    // is signed.
    report.report << storageSelectionLine(Vec3{std::abs(corners.x), std::abs(corners.y), std::abs(corners.z)},
                                          app.placement.valid, static_cast<int32_t>(app.world.storages.size()),
                                          app.storageFirstCorner, app.notice);
    report.report.flush();
    expect(report, app.world.storages.size() == 1 && app.world.storages.front().contents.cellCount == 216 &&
                       app.world.hotbar[4].count == 0,
           "Two-corner hardware creates 216 cells at 12 by 12 by 12 units");

    // 12. Cargo: a full sheet stack in, recovery refused while full, an empty one recovered.
    app.openStorageId = app.world.storages.empty() ? 0 : app.world.storages.front().id;
    give(app.world, 5, kindValue(ItemKind::CorrugatedMetalSheet), 5);
    select(app, InventoryGridKind::Held, 5, 0, false);
    const bool intoCargo = app.moveSelectionToCell(InventoryGridKind::Storage, 0, 0);
    expect(report, intoCargo && app.world.hotbar[5].count == 0, "Cargo accepts the same sheet stack limit");
    // From here the aim goes into the middle of the chest, which now holds the sheets. Recovery
    // has to leave both the chest and its contents alone.
    stand(app.world, Vec3{-1.0, 0.0, 5.75});
    aimAt(app, Vec3{0.75, 0.75, 5.75});
    app.recoverAimed();
    expect(report, app.world.storages.size() == 1 && !app.world.storages.front().contents.entries.empty(),
           "Occupied storage cannot be reclaimed or lose its contents");
    std::string ignored;
    // A second chest is added directly, from x 3 to 4.5, leaving 1.5 m between it and the full
    // one. The player stands in that gap at x 2, so the aim meets the empty chest.
    app.world.addStorage(false, ignored, 0, 0.0f, 0.0f, 0.0f, Vec3{3.0, 0.0, 5.0}, Vec3{4.5, 1.5, 6.5});
    stand(app.world, Vec3{2.0, 0.0, 5.75});
    aimAt(app, Vec3{3.75, 0.75, 5.75});
    app.recoverAimed();
    // Slot 4 was emptied by the storage placement, so the recovered hardware can land there. One
    // storage must remain, the full one.
    expect(report,
           app.world.hotbar[4].kind == kindValue(ItemKind::SmallChestHardware) && app.world.storages.size() == 1,
           "Empty storage hardware can be recovered for repositioning");

    // 13. The camp fire on and off.
    stand(app.world, campOffset() + Vec3{0.0, 0.0, 2.0});
    app.buildMode = false;
    aimAt(app, campOffset() + Vec3{0.0, 0.4, 0.0});
    app.interact();
    // Warmth is asked at the player's own position, 2 m from the fire, so a fire that is lit but
    // gives nothing there would fail.
    expect(report, app.world.campfireLit && app.world.campfireWarmth(app.world.playerPosition) > 0.0f,
           "Campfire interaction supplies light and warmth");
    app.interact();
    expect(report, !app.world.campfireLit, "Campfire switches off without fuel");

    // 14. A manual save of settings the reload must bring back.
    app.world.dayMinutes = 10.0f;
    app.world.dayCount = 3.25f;
    // The step before ended with the fire out. It is lit again here so that the reload has a
    // burning fire to bring back.
    app.world.campfireLit = true;
    // The reload compares part and storage counts with the saved World, so whatever a load adds to
    // a World without these marks would upset that comparison.
    app.world.initialStockAdded = true;
    app.world.weaponsCratePlaced = true;
    expect(report, app.saveJourney(false), "Version 0.5.1 application save succeeds");

    // 15. Reload through the journeys list.
    const World saved = app.world;
    app.saveList = SaveStore{app.saveRoot}.listPlaythroughs();
    bool reloaded = false;
    for (const PlaythroughEntry& journey : app.saveList) {
        if (journey.id == app.journeyId && !journey.saves.empty()) {
            // The World is emptied first, so a load that did nothing could not pass on values left
            // from the running game.
            app.world = World{};
            app.loadJourney(journey.saves.front(), journey.id);
            // This says only that a snapshot was found and its load was asked for. Whether the
            // load worked is judged from the restored fields below.
            reloaded = true;
            break;
        }
    }
    expect(report, reloaded && app.world.jeepComponentMask == saved.jeepComponentMask &&
                       app.world.parts.size() == saved.parts.size() &&
                       app.world.storages.size() == saved.storages.size() && app.world.dayMinutes == 10.0f &&
                       app.world.campfireLit && app.world.dayCount == 3.25f,
           "Save browser restores assemblies, storage, fire and lunar/world settings");
    return true;
}

// The first entry's count in a grid; 0 when it is empty.
int32_t firstCount(const InventoryGrid& grid)
{
    // Giving 0 for an empty grid lets the script run on after a failed move, with the failure
    // counted, where front() would be undefined.
    return grid.entries.empty() ? 0 : grid.entries.front().item.count;
}

int32_t firstId(const InventoryGrid& grid)
{
    return grid.entries.empty() ? 0 : grid.entries.front().id;
}

// The number of snapshots the save root lists for the journey; -1 when it is not listed.
int32_t listedSnapshots(const App& app, const std::string& journeyId)
{
    // Reads the save root anew and not the App's list, so the deletion check is answered by what
    // is on disk. A journey that has vanished gives -1, which cannot be taken for one with no
    // snapshots left.
    for (const PlaythroughEntry& journey : SaveStore{app.saveRoot}.listPlaythroughs()) {
        if (journey.id == journeyId) {
            return static_cast<int32_t>(journey.saves.size());
        }
    }
    return -1;
}

// Opens the journeys list and previews the current journey's newest snapshot into the
// preview World. Unresolved, nothing is selected, so nothing can be loaded or deleted.
SnapshotSelection previewOwnSnapshot(App& app)
{
    // The screen is opened before the choice is made, because the two indices must fit
    // app.saveList as it stands from then on.
    app.setScreen(App::Screen::LoadJourney);
    const SnapshotSelection selection = newestSnapshotOf(app.saveList, app.journeyId);
    app.selectedJourney = selection.journey;
    app.selectedSnapshot = selection.snapshot;
    // Cleared before the load is tried, so an unresolved choice cannot leave an earlier preview
    // marked as valid.
    app.selectedSnapshotValid = false;
    app.selectedSnapshotError.clear();
    if (selection.resolved()) {
        const SaveEntry& save =
            app.saveList[static_cast<std::size_t>(selection.journey)].saves[static_cast<std::size_t>(selection.snapshot)];
        app.savePreviewWorld = World{};
        // The snapshot is read into the preview World, which leaves the World being played
        // untouched.
        app.selectedSnapshotValid = SaveStore{app.saveRoot}.load(save.path, app.savePreviewWorld,
                                                                 app.selectedSnapshotError);
    }
    return selection;
}

// Steps 16 to 25.
void stacksToSnapshots(App& app, FixtureReport& report)
{
    // 16. Split stacks.
    app.world = World{};
    // The id belongs to a storage of the World just discarded, so it must not stay open over the
    // new one.
    app.openStorageId = 0;
    give(app.world, 4, kindValue(ItemKind::WeatheredPlank), 8);
    // Four of the eight are asked for, which should leave four in the slot. Of the four in the
    // pack, one goes to slot 5 next and three stay.
    select(app, InventoryGridKind::Held, 4, 4, false);
    const bool halfIntoPack = app.moveSelectionToCell(InventoryGridKind::Pack, 0, 0);
    expect(report, halfIntoPack && app.world.hotbar[4].count == 4,
           "Right-click splits half a stack without changing its source until placed");
    const int32_t packEntry = firstId(app.world.pack);
    select(app, InventoryGridKind::Pack, packEntry, 1, false);
    const bool oneToHeld = app.moveSelectionToHeldSlot(5);
    expect(report, oneToHeld && app.world.hotbar[5].count == 1 && firstCount(app.world.pack) == 3,
           "Selected split quantity transfers exactly to the hotbar");

    // 17. Quick transfers between pack, cargo and held slots.
    std::string ignored;
    app.world.addStorage(false, ignored, 0, 0.0f, 0.0f, 0.0f, Vec3{0.0, 0.0, 5.0}, Vec3{1.5, 1.5, 6.5});
    app.openStorageId = app.world.storages.empty() ? 0 : app.world.storages.back().id;
    // The storage is looked up again at each use, so no reference is held across a transfer. A
    // storage that is missing reads as an empty grid, and the checks then fail instead of
    // following a null pointer.
    const auto cargo = [&app]() -> const InventoryGrid& {
        static const InventoryGrid none;
        const Storage* storage = app.world.findStorage(app.openStorageId);
        return storage != nullptr ? storage->contents : none;
    };
    const bool packToCargo = app.quickTransferStack(InventoryGridKind::Pack, packEntry);
    expect(report, packToCargo && app.world.pack.entries.empty() && firstCount(cargo()) == 3,
           "Quick transfer sends pack contents to open cargo");
    const bool cargoToPack = app.quickTransferStack(InventoryGridKind::Storage, firstId(cargo()));
    expect(report, cargoToPack && cargo().entries.empty() && firstCount(app.world.pack) == 3,
           "Quick transfer sends cargo back to the pack");
    // Closing the storage is what changes the destination: the same call on a pack entry now
    // equips the held slots.
    app.openStorageId = 0;
    const bool packToHeld = app.quickTransferStack(InventoryGridKind::Pack, firstId(app.world.pack));
    // Seven is the four planks left in slot 4 by the split plus the three from the pack. The
    // single plank in slot 5 is not touched.
    expect(report, packToHeld && app.world.hotbar[4].count == 7 && app.world.pack.entries.empty(),
           "Quick transfer equips pack materials when no cargo is open");
    fillHandsWithHammersAndSheets(app.world);
    const bool intoFullPack = app.quickTransferStack(InventoryGridKind::Held, 4);
    expect(report, !intoFullPack && app.world.hotbar[4].count == 5,
           "Full destination rejects quick transfer without losing its source");

    // 18. A wheel off with the wrench and back through the placement flow.
    app.world = World{};
    app.world.jeepComponentMask = 2047;
    app.selectedHotbarSlot = 0;
    app.buildMode = false;
    const Vec3 wheel = app.world.jeepPointToWorld(jeepComponentOffset(0));
    // The stand point is 1.7 m from the wheel on its negative x side, which makes this wheel the
    // near one for the aim.
    stand(app.world, Vec3{wheel.x - 1.7, 0.0, wheel.z});
    aimAt(app, wheel);
    expect(report, app.aimedVehicle() == 0, "Wrench targets the visible near wheel fitting");
    app.recoverAimed();
    expect(report, !app.world.hasJeepComponent(0) && app.world.hotbar[4].kind == kindValue(ItemKind::Wheel),
           "Wrench removal returns a usable component");
    app.selectedHotbarSlot = 4;
    // The preview is worked out again after the slot changed from the tool to the wheel, since
    // confirmPlacement acts on the placement it finds.
    app.updateBuildPreview();
    app.confirmPlacement();
    expect(report, app.world.hasJeepComponent(0) && app.world.hotbar[4].count == 0,
           "Recovered wheel reconnects through the same placement flow");
    fillHandsWithHammersAndSheets(app.world);
    // The wrench goes in after the hands are filled, so the tool needed for the removal is there
    // while the wheel has nowhere to go.
    give(app.world, 0, kindValue(ItemKind::Wrench), 1);
    app.selectedHotbarSlot = 0;
    app.recoverAimed();
    expect(report, app.world.hasJeepComponent(0), "No inventory room leaves the original vehicle component installed");

    // 19. A wall where the driver would step out, and stale jump state.
    Part wall;
    wall.id = 1;
    wall.kind = kindValue(PartKind::CorrugatedMetalSheet);
    wall.yaw = static_cast<float>(pi / 2.0);
    // The wall stands 2.7 m out on the jeep's negative x side, just beyond the 2.1 m from which
    // the player got in during step 5, and is turned a quarter about the vertical.
    wall.position = app.world.jeepPointToWorld(Vec3{-2.7, 0.8, 0.0});
    wall.condition = 100.0f;
    app.world.parts.push_back(wall);
    // The wall took id 1 by hand, so the counter is moved past it to keep the next part from
    // getting the same id.
    app.world.nextPartId = 2;
    notePartListChanged(app.world);
    // The player is seated by setting the fields directly, and then given the speed and height of
    // someone in mid-jump. Leaving the seat has to clear both.
    app.world.inDriverSeat = true;
    app.world.inPassengerSeat = false;
    app.world.seatAssemblyId = 0;
    app.world.seatPartId = 0;
    app.world.seatSlot = 0;
    app.world.verticalSpeed = 3.0f;
    app.world.heightAboveGround = 1.0f;
    app.interact();
    expect(report, !app.world.isPlayerSeated() && !app.world.isBodyBlocked(app.world.playerPosition) &&
                       app.world.verticalSpeed == 0.0f && app.world.heightAboveGround == 0.0f,
           "Vehicle exit avoids a constructed wall and clears stale jump state");

    // 20. A camp radio placed, opened and heard by the jeep's radar.
    app.world = World{};
    app.selectedHotbarSlot = 4;
    give(app.world, 4, kindValue(ItemKind::CampRadio), 1);
    app.buildMode = true;
    app.jeepAttachment = false;
    stand(app.world, Vec3{0.0, 0.0, 8.0});
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = -0.6f;
    app.updateBuildPreview();
    app.confirmPlacement();
    expect(report, app.world.beacons.size() == 1 && app.world.hotbar[4].count == 0,
           "Camp radio places from inventory and consumes one item");
    // A copy, with a default beacon when none was placed. The test for a nonzero id below keeps
    // two zero ids from passing as a match in that case.
    const RadioBeacon placed = app.world.beacons.empty() ? RadioBeacon{} : app.world.beacons.front();
    stand(app.world, placed.position + Vec3{0.0, 0.0, 2.0});
    app.buildMode = false;
    aimAt(app, placed.position + Vec3{0.0, 0.3, 0.0});
    app.interact();
    expect(report, app.screen == App::Screen::RadioRadar && app.radioTarget == placed.id && placed.id != 0,
           "Aimed camp radio opens its channel settings");
    app.world.jeepComponentMask = 2047;
    // Points into the beacon list, so it stays good only while no beacon is added or removed. The
    // checks that use it just change the beacon's fields.
    RadioBeacon* radio = app.world.beacons.empty() ? nullptr : &app.world.beacons.front();
    if (radio != nullptr) {
        radio->channel = 4;
    }
    // One condition changes at a time: channel 3 against 4 gives no signal, 4 against 4 does, and
    // switching the transmitter off takes the signal away again.
    app.world.jeepRadioChannel = 3;
    expect(report, app.world.nearestBeaconForJeep(2500.0f).beacon == nullptr, "Radar ignores unmatched radio channels");
    app.world.jeepRadioChannel = 4;
    expect(report, app.world.nearestBeaconForJeep(2500.0f).beacon != nullptr,
           "Installed radar receives a matching active camp signal");
    if (radio != nullptr) {
        radio->transmitting = false;
    }
    expect(report, app.world.nearestBeaconForJeep(2500.0f).beacon == nullptr,
           "Disabled camp transmitter has no radar signal");
    if (radio != nullptr) {
        // Switched on again so that the radio is saved in working order. Step 24 looks for it on
        // channel 4.
        radio->transmitting = true;
    }

    // 21. A dead tree chopped into one log.
    const std::vector<WorldTree> trees = app.world.treesNear(220.0f, Vec3{});
    expect(report, !trees.empty(), "Starting region has harvestable dead trees");
    uint64_t treeId = 0;
    if (!trees.empty()) {
        const WorldTree tree = trees.front();
        // Kept outside this block because step 24 asks about the same tree after the load.
        treeId = tree.id;
        stand(app.world, Vec3{tree.x, terrainHeight(app.world.seed, app.world.generation, tree.x, tree.z + 2.0),
                              tree.z + 2.0});
        app.selectedHotbarSlot = 0;
        give(app.world, 0, kindValue(ItemKind::ScrapAxe), 1);
        aimAt(app, Vec3{tree.x, tree.y + 1.0, tree.z});
        for (int hit = 0; hit < 3; ++hit) {
            // No time passes between the calls, so the cooldown is cleared by hand before each
            // hit. The one after the loop does the same for the fourth.
            app.chopCooldown = 0.0f;
            app.chopDeadTree();
        }
        app.chopCooldown = 0.0f;
        const auto damage = app.world.treeDamage.find(tree.id);
        expect(report, damage != app.world.treeDamage.end() && damage->second == 3 &&
                           !app.world.isResourceRemoved(tree.id),
               "Three axe hits retain a partially chopped tree");
        // With the hands full, the log has to appear as a part in the World. Slot 4 still holding
        // sheets shows that it was not put there instead.
        fillHandsWithHammersAndSheets(app.world);
        give(app.world, 0, kindValue(ItemKind::ScrapAxe), 1);
        app.chopDeadTree();
        expect(report, app.world.isResourceRemoved(tree.id) && app.world.treeDamage.count(tree.id) == 0 &&
                           !app.world.parts.empty() &&
                           app.world.parts.back().kind == kindValue(PartKind::DeadwoodLog) &&
                           app.world.hotbar[4].kind == kindValue(ItemKind::CorrugatedMetalSheet),
               "Fourth axe hit drops physical timber even with a full inventory");
        const std::size_t partsFelled = app.world.parts.size();
        // The cooldown is cleared here too, so that it is the tree's removal and not the waiting
        // time that stops the fifth hit.
        app.chopCooldown = 0.0f;
        app.chopDeadTree();
        expect(report, app.world.parts.size() == partsFelled && !app.world.parts.empty() &&
                           partSize(app.world.parts.back()).z <= 4.0,
               "Depleted trees cannot duplicate their log, which is at most 4 m long");
    }

    // 22. Second save.
    app.world.jeepHeadlights = true;
    // The radio's settings screen has been open since step 20, so play is resumed before the save.
    app.screen = App::Screen::Playing;
    expect(report, app.saveJourney(false), "Radio, headlight and harvested tree state save through the application");

    // 23. Selecting a snapshot only previews it.
    app.world.seed = 6789;
    previewOwnSnapshot(app);
    expect(report, app.screen == App::Screen::LoadJourney && app.world.seed == 6789 && app.selectedSnapshotValid &&
                       app.savePreviewWorld.seed == 1977,
           "Selecting a snapshot previews settings without loading or replacing the active world");

    // 24. The explicit load.
    app.loadSelectedSave();
    expect(report, app.screen == App::Screen::Playing && app.world.seed == 1977 && app.world.jeepHeadlights &&
                       app.world.beacons.size() == 1 && app.world.beacons.front().channel == 4 &&
                       app.world.isResourceRemoved(treeId),
           "Explicit Load restores radio channel, lights and depleted resources");

    // 25. Deleting the newest snapshot of this journey, and only when it is this journey's.
    const SnapshotSelection selection = previewOwnSnapshot(app);
    if (!selection.resolved()) {
        // Both checks of this step are counted as failed, so the number of checks in the summary
        // stays the same whether or not a snapshot was found.
        expect(report, false, "Opening then cancelling deletion preserves the snapshot");
        expect(report, false, "Confirmed deletion removes only the selected isolated test snapshot");
        return;
    }
    const PlaythroughEntry& journey = app.saveList[static_cast<std::size_t>(selection.journey)];
    // Path, id and count are copied out before the deletion, because journey refers into
    // app.saveList, which may no longer look the same afterwards.
    const std::filesystem::path snapshot = journey.saves[static_cast<std::size_t>(selection.snapshot)].path;
    const std::string journeyId = journey.id;
    const int32_t snapshots = static_cast<int32_t>(journey.saves.size());
    app.screen = App::Screen::LoadJourney;
    expect(report, std::filesystem::exists(snapshot) && listedSnapshots(app, journeyId) == snapshots,
           "Opening then cancelling deletion preserves the snapshot");
    app.screen = App::Screen::DeleteSnapshot;
    // Takes no argument: it works on the journey and snapshot that previewOwnSnapshot put into the
    // App, so that call has to come first.
    app.deleteSelectedSnapshot();
    // The file must be gone and the fresh listing exactly one shorter, so a deletion that took a
    // second snapshot along would fail.
    expect(report, !std::filesystem::exists(snapshot) && listedSnapshots(app, journeyId) == snapshots - 1,
           "Confirmed deletion removes only the selected isolated test snapshot");
}

}  // namespace

std::string storageSelectionLine(const Vec3& extents, bool previewValid, int32_t chests, bool firstCornerPending,
                                 const std::string& notice)
{
    // The extents print without trailing zeros, so a 1.5 m cube reads "dimensions=1.5,1.5,1.5",
    // and the two flags appear as 1 or 0.
    std::ostringstream line;
    line << "Storage selected dimensions=" << extents.x << ',' << extents.y << ',' << extents.z
         << "; preview_valid=" << (previewValid ? 1 : 0) << "; chests=" << chests
         << "; first_corner_pending=" << (firstCornerPending ? 1 : 0) << "; result=" << notice << '\n';
    return line.str();
}

SnapshotSelection newestSnapshotOf(const std::vector<PlaythroughEntry>& journeys, const std::string& journeyId)
{
    SnapshotSelection selection;
    for (std::size_t i = 0; i < journeys.size(); ++i) {
        if (journeys[i].id == journeyId) {
            // The search goes on after a match, so if an id were listed twice the later entry
            // would win.
            selection.journey = static_cast<int32_t>(i);
        }
    }
    if (selection.journey < 0 || journeys[static_cast<std::size_t>(selection.journey)].saves.empty()) {
        // A journey that exists but has no saves gives a wholly unresolved selection, so no caller
        // is left with a journey index and no snapshot to go with it.
        return SnapshotSelection{};
    }
    // Index 0 is the newest, which relies on the save list being ordered newest first.
    selection.snapshot = 0;
    return selection;
}

bool runInteractionSmokeCheckStaged(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    report.flushEachLine = true;
    if (!newJourneyToReload(app, report, afterStaging)) {
        // An early stop returns before the summary, so a report without the "Interaction" summary
        // means that the script did not reach its second half.
        return false;
    }
    stacksToSnapshots(app, report);
    writeSummary(report, SummaryForm::Semicolon, "Interaction");
    // The script goes through play and menu screens, so the cursor is released explicitly once it
    // has run to the end.
    EnableCursor();
    return report.failures == 0;
}

bool runInteractionSmokeCheck(App& app, std::ostream& report)
{
    // The empty braces make a function object without a target, which the test before the hook's
    // call treats as nothing to run.
    return runInteractionSmokeCheckStaged(app, report, {});
}

}  // namespace korvale
