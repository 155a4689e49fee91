// A trailer built from stock: frame, axle, coupler and a chest of offcuts; grabbed at a
// point, refused a save while held, put back, joined to a second build, hitched, towed,
// parked and saved, then reloaded through the App.

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/smoke/smoke_aim.h"
#include "selftest/smoke/workshop_steps.h"
#include "sim/characters/player_input.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pickReach = 5.0f;
constexpr float driveStep = 1.0f / 60.0f;
// 180 steps of 1/60 second make three simulated seconds of driving.
constexpr int32_t driveSteps = 180;

// One corner of the first storage stands for the pose of the whole chest: it shifts when the build
// moves and also when it turns. Without a storage the result is the zero vector.
Vec3 chestCorner(const World& world)
{
    return world.storages.empty() ? Vec3{} : world.storagePointToWorld(world.storages.front(), world.storages.front().maxCorner);
}

// The pointer leads into the world's own storage, so it is fetched again after the drive and after
// the reload.
const InventoryEntry* firstCargo(const World& world)
{
    if (world.storages.empty() || world.storages.front().contents.entries.empty()) {
        return nullptr;
    }
    return &world.storages.front().contents.entries.front();
}

// A build that no longer exists counts as not hitched, so checks that expect false also test that
// the assembly is still there.
bool hitched(const World& world, int32_t build)
{
    const Assembly* assembly = world.assemblyById(build);
    return assembly != nullptr && assembly->hitched;
}

}  // namespace

// One long scenario in which each stage builds on the last, carrying the part ids of frame, axle,
// coupler and second beam forward. Results that later stages rely on are required; the others are
// only expected, so a failure there is recorded and the steps go on.
void runTrailerChecks(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    // The frame is placed with support 0, while the axle and coupler name the frame as their
    // support. The coupler's z of 23 is half the beam's 4.0 length from the frame's placement
    // point at 25.
    const int32_t frame =
        measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::WoodenMbk), 1, 4.0f, 0.125f, 0.125f),
                          Vec3{25.0, 0.8, 25.0});
    const int32_t trailer = world.findPart(frame)->assemblyId;
    const int32_t axle = measuredPlacement(run, frame, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::TrailerAxle), 1),
                                           Vec3{25.0, 0.58, 26.0});
    const int32_t coupler = measuredPlacement(run, frame, 0.0f, 0.0f, 0.0f,
                                              stock(kindValue(ItemKind::TrailerCoupler), 1), Vec3{25.0, 0.7, 23.0});
    // Sets the two lowest flag bits by hand. The check after the reload reads them back to show
    // that the axle's fittings were saved.
    world.findPart(axle)->flags |= 3u;
    world.hotbar[4] = stock(kindValue(ItemKind::SmallChestHardware), 1);
    app.selectedHotbarSlot = 4;
    app.storageFirstCorner = false;
    // The two clicks are opposite corners of a box one unit long on each axis, for which 64 cells
    // are required. The first lies at 0.8 + 0.125 / 2 = 0.8625, the height of the beam's top.
    placeAtPoint(run, frame, Vec3{24.4375, 0.8625, 25.25});
    placeAtPoint(run, 0, Vec3{25.4375, 1.8625, 26.25});
    require(run.report,
            world.storages.size() == 1 && world.storages.front().assemblyId == trailer &&
                world.storages.front().contents.cellCount == 64,
            "Corner selection attaches real custom cargo to the trailer's frame");

    // The chest must be the open storage before the move, since the target is named only as the
    // Storage grid and a cell.
    app.openStorageId = world.storages.front().id;
    world.hotbar[5] = stock(kindValue(ItemKind::WoodenMbk), 3, 0.75f, 0.125f, 0.125f);
    app.selectionGrid = InventoryGridKind::Held;
    app.selectionId = 5;
    // With a quantity of 0 the whole stack is expected to move: the check wants none of the three
    // offcuts left in slot 5.
    app.moveQuantity = 0;
    const bool moved = app.moveSelectionToCell(InventoryGridKind::Storage, 0, 0);
    require(run.report, moved && world.hotbar[5].count == 0,
            "Offcut cargo transfers through the normal held-to-container interaction");

    app.openStorageId = 0;
    world.hotbar[0] = stock(kindValue(ItemKind::AssemblyTool), 1);
    app.selectedHotbarSlot = 0;
    // At z 24.25 the point is on the frame but clear of the chest, which starts at z 25.25.
    const Vec3 grabPoint{25.0, 0.8, 24.25};
    aimFrom(app, grabPoint, 1.5, 1.2, 0.0);
    const AimHit pick = app.pickAimed(pickReach);
    require(run.report, pick.partId == frame, "Assembly tool selects the chosen point on the frame");

    // A full copy from before the grab, used after the cancel to compare the numbers of assemblies
    // and parts.
    const World grabbed = world;
    const Vec3 cornerBefore = chestCorner(world);
    const bool took = app.grabAssembly();
    require(run.report, took && app.heldAssembly == trailer, "Point grab carries the full connected trailer assembly");
    // The hold point is stored relative to the assembly, so it is turned back into world space
    // before being compared with the point the ray hit.
    expect(run.report, nearlyAt(world.assemblyPointToWorld(false, trailer, app.hold.point), pick.point),
           "Grab anchor is the selected surface point rather than the lowest part");

    // Turning, raising and pushing the build away at once must carry the chest along; its corner
    // has to shift by more than 0.5 horizontally.
    app.placementYaw = 0.8f;
    app.placementPitch = 0.2f;
    app.placementRoll = -0.3f;
    app.heightOffset = 3.0f;
    app.distanceOffset = 2.0f;
    app.updateAssemblyMove();
    expect(run.report,
           app.placement.heldAssemblyPreview && app.placement.valid && horizontalGap(chestCorner(world), cornerBefore) > 0.5,
           "Rotating and moving the grabbed build also transforms its cargo");
    captureView(run, "04-assembly-anchor-preview.png");
    // Must be tried while the build is still held, because a refused save is the expected result.
    expect(run.report, !app.saveJourney(false), "Transient grabbed placement cannot be saved as a finished construction");

    app.cancelHeldAssembly();
    require(run.report,
            world.assemblies.size() == grabbed.assemblies.size() && world.parts.size() == grabbed.parts.size() &&
                nearlyAt(chestCorner(world), cornerBefore),
            "Cancelling grab restores the entire assembly and cargo to the original pose");
    const InventoryEntry* cargo = firstCargo(world);
    // Exact comparison is sound here, as 0.75 has an exact binary form.
    expect(run.report, cargo != nullptr && cargo->item.count == 3 && cargo->item.sizeX == 0.75f,
           "Grab cancellation preserves dimensional cargo counts");

    const int32_t second =
        measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::WoodenMbk), 1, 2.0f, 0.125f, 0.125f),
                          Vec3{28.0, 0.8, 25.0});
    // measuredPlacement works through slot 4, so the assembly tool in slot 0 has to be selected
    // again before the second grab.
    app.selectedHotbarSlot = 0;
    aimFrom(app, grabPoint, 1.5, 1.2, 0.0);
    require(run.report, app.grabAssembly(), "Assembly can be grabbed again after cancellation");

    // The look now goes to the second beam while the trailer is held, which makes that beam the
    // target of the preview. The turns and offsets left from the earlier preview are cleared
    // before the update.
    aimFrom(app, world.partWorldPosition(*world.findPart(second)), 1.5, 1.0, 1.0);
    app.placementYaw = 0.0f;
    app.placementPitch = 0.0f;
    app.placementRoll = 0.0f;
    app.heightOffset = 0.0f;
    app.distanceOffset = 0.0f;
    app.updateAssemblyMove();
    require(run.report, app.placement.targetPart == second && app.placement.valid,
            "Placement preview identifies the distinct target frame for rigid attachment");
    const bool joined = app.placeHeldAssembly(false);
    require(run.report, joined && app.heldAssembly == 0, "Confirming the preview rigidly joins the two connected builds");
    // Read from the second beam after the join, since the earlier trailer id need not be the one
    // that remains. Frame and chest must both carry this id, and the later steps use it.
    const int32_t build = world.findPart(second)->assemblyId;
    expect(run.report,
           world.assemblies.size() == 1 && world.findPart(frame)->assemblyId == build &&
               world.storages.front().assemblyId == build,
           "Rigid join combines parent frames while preserving cargo ownership");

    const Vec3 mouth = world.partWorldPosition(*world.findPart(coupler));
    // Brings the jeep to the coupler instead of moving the trailer. Position and component mask
    // are set before the hitch is toggled.
    world.jeepPosition = Vec3{mouth.x, mouth.y - 0.7, mouth.z - 2.6};
    world.jeepComponentMask = maxJeepComponentMask;
    aimFrom(app, mouth, 1.5, 1.4, 0.0);
    // The same call hitches and unhitches, depending on the current state and on the coupler being
    // aimed at, so the order of these calls matters throughout.
    app.toggleTrailerHitch();
    require(run.report, hitched(world, build), "Aimed coupler attaches the constructed trailer to the jeep hitch");
    expect(run.report,
           !world.findPart(frame)->onJeep && world.findPart(frame)->assemblyId == build && !world.storages.front().onJeep,
           "Towing keeps frame and cargo in a separate articulated assembly");

    world.ensureVehicleFuelTank(0, true);
    const Vec3 cornerParked = chestCorner(world);
    // Seat and engine state are set directly, so the drive does not depend on the entering or
    // starting steps.
    world.inDriverSeat = true;
    world.jeepControls.engineState = EngineState::Running;
    PlayerInput drive;
    drive.forward = 1.0f;
    drive.right = 0.0f;
    drive.steer = 0.15f;
    // The stored wheel angle wraps at half a turn, so the roll is summed step by step.
    double roll = 0.0;
    for (int32_t step = 0; step < driveSteps; ++step) {
        // The assembly is looked up on both sides of the step, so no pointer is kept across it. If
        // the build vanished, no roll would be added and the check after the drive would fail.
        const Assembly* before = world.findAssembly(build);
        const float angle = before != nullptr ? before->towedWheelAngle : 0.0f;
        world.stepSinglePlayer(drive, true, driveStep);
        if (const Assembly* after = world.findAssembly(build)) {
            roll += wheelTurn(angle, after->towedWheelAngle);
        }
    }
    expect(run.report, horizontalGap(chestCorner(world), cornerParked) > 1.0,
           "Driving the jeep tows the player-built cargo and frame");
    // Only the horizontal gap is measured, so a difference in height does not count here.
    expect(run.report,
           horizontalGap(world.hitchPointPosition(*world.findPart(coupler)), world.jeepHitchBallPosition()) < 0.001,
           "Articulated towing maintains the visible coupler-mouth-to-hitch contact");
    cargo = firstCargo(world);
    expect(run.report, world.findAssembly(build) != nullptr && roll > 0.01 && cargo != nullptr && cargo->item.count == 3,
           "Trailer wheels roll while stored offcuts remain intact");

    app.thirdPersonDistance = 12.0f;
    world.playerYaw = -0.85f;
    world.playerPitch = -0.2f;
    captureView(run, "05-custom-trailer-cargo.png");
    // Put back to zero before the next aimFrom, whose pitch is worked out from the camera's
    // position.
    app.thirdPersonDistance = 0.0f;

    // aimFrom takes the player out of the seat but does not stop the jeep, so the trailer is still
    // moving and the toggle must be refused. After stopJeepMotion the same call has to work, first
    // to unhitch and then to hitch again.
    aimFrom(app, world.partWorldPosition(*world.findPart(coupler)), 1.5, 1.4, 0.0);
    app.toggleTrailerHitch();
    expect(run.report, hitched(world, build), "Moving trailer cannot be unhitched through its interaction");
    world.stopJeepMotion();
    app.toggleTrailerHitch();
    expect(run.report, world.findAssembly(build) != nullptr && !hitched(world, build),
           "Stopped trailer can be unhitched without dismantling it");
    app.toggleTrailerHitch();
    require(run.report, hitched(world, build), "Parked trailer can reconnect through the same interaction");

    // A measured stack in a held slot, so the reload check covers sizes there as well as inside
    // the chest.
    world.hotbar[6] = stock(kindValue(ItemKind::WeatheredPlank), 2, 1.25f, 0.375f, 0.125f);
    require(run.report, app.saveJourney(false), "App saves the custom frame, fittings, hitch and measured cargo");
    const std::vector<PlaythroughEntry> listing = SaveStore{app.saveRoot}.listPlaythroughs();
    const PlaythroughEntry* journey = findJourney(listing, run.journeyPath);
    require(run.report, journey != nullptr, "Saved workshop snapshot is available to the load browser");

    // A real copy is needed because world refers to app.world, which is emptied next. Emptying it
    // first means that whatever the checks find afterwards came from the load.
    const World saved = world;
    app.world = World{};
    app.loadJourney(journey->saves.front(), run.journeyPath);
    World& reloaded = app.world;
    require(run.report,
            reloaded.parts.size() == saved.parts.size() && reloaded.storages.size() == 1 &&
                reloaded.assemblies.size() == 1,
            "App load restores the complete custom construction");
    // Looked up by the id from before the save, so part ids must survive a reload; the assembly id
    // in build is relied on in the same way.
    const Part* reloadedAxle = reloaded.findPart(axle);
    cargo = firstCargo(reloaded);
    expect(run.report,
           hitched(reloaded, build) && reloadedAxle != nullptr && (reloadedAxle->flags & 3u) == 3u &&
               reloaded.hotbar[6].sizeX == 1.25f && cargo != nullptr && cargo->item.sizeX == 0.75f,
           "App save/load retains joint type, axle fittings and all measured stock");
    expect(run.report, nearlyAt(chestCorner(reloaded), chestCorner(saved)),
           "Cargo world pose is unchanged by saving and reopening the trailer");

    // The App is left on this screen with the reloaded trailer world, and runScreenshotChecks
    // starts from there.
    app.screen = App::Screen::FieldGuide;
    app.fieldGuideWorkshop = true;
    captureView(run, "06-workshop-controls.png");
}

}  // namespace korvale
