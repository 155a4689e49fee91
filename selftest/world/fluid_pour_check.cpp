/*
 * Stages a can, two bottles and an empty tank, then follows litres as they move between held,
 * placed and loose vessels. Most steps have one rhythm: select a slot, update the held vessel,
 * tilt it, update again, then read the pour preview or pour. One world carries through the whole
 * run, so later amounts, poses and positions rest on earlier steps. Around the pours it also
 * checks wheel distance, dropping and inspection with empty hands, and captures pictures.
 */
#include "selftest/world/fluid_pour_check.h"

// The held vessel is driven only through the App's own handling: its target update, its
// pour control, its wheel handler, the vessels screen, the build preview and the drop
// key. The tilt is written as a middle-mouse drag writes it. No check stops the run.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t canSlot = 4;
constexpr int32_t bottleSlot = 5;
// Nothing is ever put in this slot, so selecting it means empty hands.
constexpr int32_t emptySlot = 6;
// The eleven lowest bits set, one for each component.
constexpr uint32_t allJeepComponents = 0x7ff;
// One pour step. The expected amounts depend on it: ten steps from the can move 2 litres, and one
// step from a bottle moves 0.025.
constexpr float stepSeconds = 0.1f;
constexpr float upsideDown = 3.14159298f;
constexpr float wheelNotches = 4.0f;  // 0.48 m of hold offset

double ground(const World& world, double x, double z)
{
    return terrainHeight(world.seed, world.generation, x, z);
}

ItemRecord items(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = 100.0f;
    return item;
}

// The eye point is worked out from the world and may shift as the view turns, so the angles are
// computed six times, each from the eye the previous round gave. Yaw 0 looks along negative z: a
// point 2 ahead and 1 below gives yaw 0 and pitch of about -0.46.
void aimAt(App& app, const Vec3& point)
{
    World& world = app.world;
    for (int round = 0; round < 6; ++round) {
        const Vec3 d = point - app.renderer.characterEyePoint(world, app.options.headBob);
        world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
        world.playerPitch = static_cast<float>(std::atan2(d.y, std::hypot(d.x, d.z)));
    }
}

// Turns are added to the tilt already there, first about the vertical axis and then about x.
// Swapping the two would give another pose whenever both are non-zero.
void tip(App& app, float yaw, float tilt)
{
    PoseAngles& angles = app.heldTilt;
    angles = rotateAnglesAboutAxis(angles.yaw, angles.pitch, angles.roll, yaw, Vec3{0.0, 1.0, 0.0});
    angles = rotateAnglesAboutAxis(angles.yaw, angles.pitch, angles.roll, tilt, Vec3{1.0, 0.0, 0.0});
}

void pourStep(App& app)
{
    // The target has to be refreshed before pouring, so the step acts on where the player looks
    // now and not on the previous aim.
    app.updateHeldVesselTarget();
    app.useLiquidVessel(true, false, stepSeconds);
}

float partVolume(const World& world, int32_t partId)
{
    const Part* part = world.findPart(partId);
    // A missing part gives -1, a volume no real vessel can have, so the comparisons with 2 litres
    // fail instead of reading through a null pointer.
    return part != nullptr ? mixtureVolume(partFluidMixture(*part)) : -1.0f;
}

// The selected item is held as a liquid vessel the wheel may move.
bool takesWheel(const App& app)
{
    // The cast makes a negative slot a huge index, so a valid slot has to be selected before this
    // is called.
    const ItemRecord& selected = app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)];
    return app.screen == App::Screen::Playing && !app.buildMode && !app.connectionMode && app.heldAssembly == 0 &&
           !app.world.isPlayerSeated() && selected.count > 0 && itemLiquidCapacity(selected) > 0.0f;
}

// The part lands at the end of world.parts, which the caller below uses to set its contents
// through back().
int32_t addPart(World& world, int32_t kind, const Vec3& position, const Vec3& size)
{
    AppendedPart part;
    part.kind = kind;
    part.position = position;
    part.size = size;
    return appendPart(world, part);
}

// The unused id fields must be zero as well, so a key that mixes a part with a storage or loose
// item does not pass.
bool isPlacedTarget(const VesselTarget& target, int32_t partId)
{
    return target.present && target.key.kind == endpointPlacedPart && target.key.id == partId &&
           target.key.storageId == 0 && target.key.worldItemId == 0;
}

bool isLooseTarget(const VesselTarget& target, uint64_t key)
{
    return target.present && target.key.kind == endpointWorldItem && target.key.id == 0 &&
           target.key.storageId == 0 && target.key.worldItemId == key;
}

}  // namespace

bool runFluidPourCheck(App& app, std::ostream& stream, const FluidPourCheckHooks& hooks)
{
    FixtureReport report{stream};
    const auto wheel = [&](bool shiftHeld, float notches) {
        // A hook can stand in for the App's wheel handler, which lets a run be made to fail on
        // purpose. Otherwise the App decides, and its result tells whether the wheel was used up.
        return hooks.wheel ? hooks.wheel(app, shiftHeld, notches) : app.adjustHeldVessel(shiftHeld, notches);
    };
    const auto capture = [&](const std::string& fileName) {
        CaptureRule rule;
        rule.recording = CaptureRecording::FixedSentence;
        rule.sentence = "Fluid application screenshot exported";
        captureApp(app, report, saveRootParent(app), fileName, AppCaptureSteps{}, rule);
    };
    const auto captureView = [&](const std::string& fileName, const Vec3& eye, const Vec3& target, float fovy) {
        SceneCaptureView view;
        view.frames = 3;
        view.camera = perspectiveCamera(eye, target, fovy);
        CaptureRule rule;
        rule.recording = CaptureRecording::FixedSentence;
        rule.sentence = "Physical vessel scene exported";
        renderAndCaptureScene(app, report, view, saveRootParent(app), fileName, rule);
    };

    // Done while the old world still exists, so that no held assembly is carried over into the new
    // one.
    app.cancelHeldAssembly();
    app.world = World{};
    World& world = app.world;
    world.setUpNewWorld(true);
    app.buildMode = false;
    app.placement = PlacementState{};
    app.hudHidden = false;
    app.noticeTime = 0.0f;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    world.hotbar = Hotbar{};
    world.hotbar[canSlot] = items(kindValue(ItemKind::JerryCan), 1);
    world.hotbar[canSlot].contents.gasoline = 14.0f;
    world.hotbar[canSlot].contents.stored = true;
    // The bottles are given no contents of their own, and the later checks expect such a bottle to
    // hold a full 0.5 litres.
    world.hotbar[bottleSlot] = items(kindValue(ItemKind::WaterBottle), 2);
    world.pack = InventoryGrid{};
    world.pack.addItems(items(kindValue(ItemKind::JerryCan), 1));
    const int32_t tank = addPart(world, kindValue(PartKind::FuelTank), Vec3{-4.0, ground(world, -4.0, 5.0) + 0.2, 5.0},
                                 Vec3{0.8f, 0.4f, 0.5});
    // Stored with no amounts set means an empty tank, so the first pour should read exactly what
    // left the can.
    world.parts.back().contents.stored = true;
    app.selectedHotbarSlot = canSlot;
    // The player stands 1.35 from the tank along z, and yaw 0 faces it.
    world.playerPosition = Vec3{-4.0, ground(world, -4.0, 6.35f), 6.35f};
    world.playerYaw = 0.0f;
    world.playerPitch = -0.3f;
    world.character.posture = Posture::Standing;
    app.thirdPersonDistance = 0.0f;
    world.timeOfDay = 10.0f;
    if (hooks.staged) {
        hooks.staged(world);
    }

    app.draw();
    // The tank never moves, so this opening serves as the aim point for the rest of the tank
    // scenes.
    const Vec3 o = partVesselGeometry(world, *world.findPart(tank)).opening;
    aimAt(app, o);
    app.updateHeldVesselTarget();
    expect(report, takesWheel(app) && isPlacedTarget(app.vesselTarget, tank),
           "Holding a vessel needs no build mode and reticle selects the tank");
    expect(report, !app.pourPreview.ready, "Upright held can cannot pour");
    capture("0726-pour-upright.png");

    // Kept so that tilting the vessel can be shown to leave the view exactly as it was.
    const float yaw = world.playerYaw;
    const float pitch = world.playerPitch;
    tip(app, -0.0f, upsideDown);
    app.updateHeldVesselTarget();
    expect(report, world.playerYaw == yaw && world.playerPitch == pitch,
           "Middle mouse rotation leaves camera aim unchanged");
    expect(report, app.pourPreview.ready, "Tipped visible mouth above tank is ready to pour");
    const Vec3 mouth = app.pourPreview.held.opening;
    stream << "Alignment: " << app.pourPreview.guidance << " source=" << mouth.x << ',' << mouth.y << ',' << mouth.z
           << " target=" << o.x << ',' << o.y << ',' << o.z << '\n';

    // Ten steps of 0.1 s at 0.2 litres each: the tank goes from 0 to 2 and the can from 14 to 12.
    for (int i = 0; i < 10; ++i) {
        pourStep(app);
    }
    expect(report, std::abs(partVolume(world, tank) - 2.0) < 0.001, "Holding pour transfers two litres in one second");
    expect(report, std::abs(mixtureVolume(itemFluidMixture(world.hotbar[canSlot])) - 12.0) < 0.001,
           "Held can loses the same two litres");
    capture("0726-pouring.png");
    // The same call with the pour control released. The volume must stay at 2, which shows that no
    // part of the flow is held back and added later.
    app.useLiquidVessel(false, false, stepSeconds);
    expect(report, !app.pourActive && std::abs(partVolume(world, tank) - 2.0) < 0.001,
           "Release stops without any deferred fluid transfer");
    // A point beside the tank at the height of its opening. The control is held down for one more
    // step, so only the lost target can stop the flow.
    aimAt(app, Vec3{-2.0, o.y, 5.0});
    pourStep(app);
    expect(report, !app.pourActive && std::abs(partVolume(world, tank) - 2.0) < 0.001,
           "Looking away stops pouring without spilling");
    capture("0726-held-only.png");

    app.selectedHotbarSlot = emptySlot;
    aimAt(app, o);
    app.updateHeldVesselTarget();
    capture("0726-target-only.png");
    expect(report, !takesWheel(app) && isPlacedTarget(app.pickReticleTarget(), tank),
           "Aimed vessel can be inspected with empty hands");

    app.selectedHotbarSlot = bottleSlot;
    // This update notices the new slot and clears the tilt, so it must come before tip. Tilting
    // first would have the pose wiped.
    app.updateHeldVesselTarget();
    expect(report, app.heldTilt.pitch == 0.0f && app.heldTilt.roll == 0.0f, "Hotbar selection resets vessel orientation");
    tip(app, -0.0f, upsideDown);
    app.updateHeldVesselTarget();
    // A bottle pours 0.025 litres a step, so four steps leave 0.4 of its 0.5. The second bottle of
    // the stack has to leave the slot, because one record cannot describe both a full and a
    // part-used bottle.
    for (int i = 0; i < 4; ++i) {
        pourStep(app);
    }
    expect(report,
           world.hotbar[bottleSlot].count == 1 &&
               std::abs(mixtureVolume(itemFluidMixture(world.hotbar[bottleSlot])) - 0.4) < 0.001,
           "Continuous pouring keeps the partially used bottle in the held slot");
    bool fullBottle = false;
    for (const InventoryEntry& entry : world.pack.entries) {
        // Looks for any full bottle in the pack, wherever the split placed it.
        fullBottle = fullBottle || (entry.item.kind == kindValue(ItemKind::WaterBottle) &&
                                    mixtureVolume(itemFluidMixture(entry.item)) == 0.5f);
    }
    expect(report, fullBottle, "Untouched bottle from stack stays full in inventory");

    app.openVesselScreen(tank);
    expect(report,
           app.selectedVesselValid && app.selectedVessel.kind == endpointPlacedPart && app.selectedVessel.id == tank &&
               app.selectedVessel.storageId == 0 && app.selectedVessel.worldItemId == 0,
           "Inspect selects the aimed vessel even when another vessel is held");
    capture("0726-fluid-inspection.png");

    resetPlacementDrag(app);
    app.setScreen(App::Screen::Playing);
    app.updateCursorMode(false);
    app.buildMode = true;
    app.connectionMode = false;
    app.updateBuildPreview();
    expect(report, app.placement.active && app.placement.previewPart.kind == kindValue(PartKind::WaterBottle),
           "Existing placement mode also accepts a water bottle");
    app.selectedHotbarSlot = canSlot;
    app.updateBuildPreview();
    capture("0726-jerry-can-preview.png");
    // Build mode has to end here, since takesWheel and the later held-vessel steps need ordinary
    // play.
    app.buildMode = false;
    app.placement = PlacementState{};

    world.jeepComponentMask = allJeepComponents;
    world.jeepComponentCondition.fill(100.0f);
    app.inspectedVehicleId = 0;
    app.screen = App::Screen::VehicleInspection;
    capture("0726-vehicle-fuel.png");

    world.timeOfDay = 10.0f;
    // Placed 0.75 from the tank, so that the camera target at x = -3.65 lies almost midway between
    // the two.
    addPart(world, kindValue(PartKind::JerryCan), Vec3{-3.25, ground(world, -3.25, 5.0) + 0.24f, 5.0},
            Vec3{0.34f, 0.48f, 0.22f});
    const double g = ground(world, -4.0, 5.0);
    captureView("0726-tank-and-can.png", Vec3{-2.15f, g + 1.5, 7.1f}, Vec3{-3.65f, g + 0.25, 5.0}, 50.0f);

    const int32_t bus = world.spawnCompactBus(0.0f, 100.0f, Vec3{10.0, ground(world, 10.0, 0.0), 0.0});
    const Part* busTank = nullptr;
    for (const Part& part : world.parts) {
        // The id must also be positive, so a zero or negative result from the spawn matches no
        // part at all.
        if (part.kind == kindValue(PartKind::FuelTank) && part.assemblyId == bus && bus > 0) {
            busTank = &part;
            break;
        }
    }
    // The check's own result guards the block, so a missing tank is counted as a failure and never
    // dereferenced. The pointer leads into world.parts and holds only until that list changes.
    if (expect(report, busTank != nullptr, "Factory bus has a physical fuel tank")) {
        const Assembly* build = world.findAssembly(bus);
        const Vec3 at = world.partWorldPosition(*busTank);
        // The offset is given in the bus's own axes and turned with it, so the camera stays 1.05
        // above and 2.2 along negative z from the tank however the bus stands.
        const Vec3 offset = rotateYawPitchRoll(build->yaw, build->pitch, build->roll, Vec3{0.0, 1.05, -2.2});
        captureView("0726-bus-tank-interior.png", at + offset, at, 65.0f);
    }

    app.screen = App::Screen::Playing;
    app.buildMode = false;
    app.selectedHotbarSlot = canSlot;
    aimAt(app, Vec3{-2.0, o.y, 5.0});
    // The first update settles the switch back to the can, which would otherwise clear the tilt.
    // The second one, after tip, carries the new angles into heldVesselPart.
    app.updateHeldVesselTarget();
    tip(app, -0.264f, 0.648f);
    app.updateHeldVesselTarget();
    // Pose and fluid are copied before the drop, because dropping empties the slot they describe.
    const Part heldPose = app.heldVesselPart;
    const FluidMixture heldFluid = world.hotbar[canSlot].contents;
    const std::size_t looseBefore = world.looseItems.size();
    app.dropSelectedItem(false);
    expect(report, world.looseItems.size() == looseBefore + 1 && world.hotbar[canSlot].count == 0,
           "Q drops exactly one held vessel");
    // Only when the list grew is its last entry the dropped can. Otherwise back() would read
    // another item, or an empty list.
    if (world.looseItems.size() > looseBefore) {
        const LooseItem& dropped = world.looseItems.back();
        expect(report,
               std::abs(dropped.yaw - heldPose.yaw) <= 0.0001f && std::abs(dropped.pitch - heldPose.pitch) <= 0.0001f &&
                   std::abs(dropped.roll - heldPose.roll) <= 0.0001f,
               "Q preserves the vessel rotation set by middle-mouse drag");
        expect(report, dropped.item.contents == heldFluid, "Q preserves every fluid component in the dropped vessel");
    }

    // Eight units along x from the tank, so the earlier vessels do not get in the way of the
    // reticle.
    world.playerPosition = Vec3{-12.0, ground(world, -12.0, 6.35f), 6.35f};
    app.thirdPersonDistance = 0.0f;
    LooseItem looseCan;
    looseCan.id = world.nextLooseItemId++;
    looseCan.position = Vec3{-12.0, ground(world, -12.0, 5.0) + 0.24f, 5.0};
    looseCan.item = items(kindValue(ItemKind::JerryCan), 1);
    looseCan.item.contents.gasoline = 3.0f;
    looseCan.item.contents.stored = true;
    world.looseItems.push_back(looseCan);
    // A loose item is addressed by one 64-bit key, its id in the low bits and the dropped-item tag
    // above them. The endpoint below needs this key, not the plain id.
    const uint64_t canKey = static_cast<uint64_t>(looseCan.id) | (droppedItemTag << identityTagShift);
    world.hotbar[bottleSlot] = items(kindValue(ItemKind::WaterBottle), 1);
    app.selectedHotbarSlot = bottleSlot;
    // No hotbar slot has the number -1, so the fresh bottle is not matched with a slot remembered
    // from the earlier pours.
    app.pourSlot = -1;
    app.draw();
    aimAt(app, looseCan.position);
    app.updateHeldVesselTarget();
    expect(report, isLooseTarget(app.vesselTarget, canKey), "Reticle on the body recognizes a dropped jerry can as receiver");
    // 80 degrees in radians, short of level, so this tests pouring from a bottle that is not
    // turned right over.
    tip(app, -0.0f, 1.39626348f);
    app.updateHeldVesselTarget();
    expect(report, app.pourPreview.ready, "An 80-degree bottle tilt aligns over a dropped can without tiny bung aiming");
    capture("0727-bottle-into-loose-can.png");

    // A single step, so just 0.025 litres of water should arrive.
    app.useLiquidVessel(true, false, stepSeconds);
    LiquidEndpoint canEndpoint;
    canEndpoint.kind = endpointWorldItem;
    canEndpoint.worldItemId = canKey;
    FluidMixture canFluid;
    float capacity = 0.0f;
    const bool resolved = world.resolveLiquidEndpoint(canEndpoint, canFluid, capacity);
    // The tolerance is ten times tighter than for the tank because the amount itself is so small.
    // The gasoline must be exactly 3, as pouring water in should not touch it.
    expect(report, resolved && std::abs(canFluid.water - 0.025) < 0.0001 && canFluid.gasoline == 3.0f,
           "Water bottle pours into jerry can retaining its gasoline mixture");

    app.selectedHotbarSlot = emptySlot;
    app.updateHeldVesselTarget();
    const VesselTarget inspected = app.pickReticleTarget();
    // Compares with the mixture read through the endpoint, so looking at the can and resolving its
    // key must agree.
    expect(report, isLooseTarget(inspected, canKey) && itemFluidMixture(inspected.item) == canFluid,
           "Empty hands still inspect dropped container contents");
    capture("0727-loose-looking-only.png");

    app.selectedHotbarSlot = bottleSlot;
    app.updateHeldVesselTarget();
    tip(app, -0.0f, upsideDown);
    app.updateHeldVesselTarget();
    // The mouth's position before the wheel moves it, taken for the distance check below.
    const Vec3 a = vesselGeometryAtPose(world.hotbar[bottleSlot], app.heldVesselPart).opening;

    const float offsetBefore = app.holdOffset;
    // The wheel is turned only if the vessel may take it, as in play. Four notches at 0.12 each
    // add 0.48, and the sum is held within -1.5 to 1.5, so an offset of 0 becomes 0.48 and one of
    // 1.2 would stop at 1.5.
    const bool farther = takesWheel(app) && wheel(true, wheelNotches);
    expect(report, farther && std::abs(app.holdOffset - std::clamp(offsetBefore + 0.48f, -1.5f, 1.5f)) < 0.0001f,
           "Shift-wheel is handled as vessel distance input");
    app.updateHeldVesselTarget();
    const Vec3 b = vesselGeometryAtPose(world.hotbar[bottleSlot], app.heldVesselPart).opening;
    // The limit is a little under the 0.48 of travel, leaving room for small differences in the
    // computed pose.
    expect(report, app.selectedHotbarSlot == bottleSlot && length(a - b) > 0.45f,
           "Shift-wheel moves the held vessel without selecting another hotbar slot");
    expect(report, !app.pourPreview.ready, "Moving the held mouth away from receiver stops flow");
    const float offsetFar = app.holdOffset;
    const bool nearer = takesWheel(app) && wheel(true, -wheelNotches);
    app.updateHeldVesselTarget();
    // Going back by the same four notches returns 0.48 to 0, and the mouth must be over the can
    // again.
    expect(report,
           nearer && std::abs(app.holdOffset - std::clamp(offsetFar - 0.48f, -1.5f, 1.5f)) < 0.0001f &&
               app.pourPreview.ready,
           "Opposite Shift-wheel restores mouth alignment");
    const float offsetPlain = app.holdOffset;
    // Without Shift the handler has to return false and change nothing, which leaves the wheel
    // free for picking a slot.
    const bool plainTaken = wheel(false, wheelNotches);
    expect(report, !plainTaken && app.holdOffset == offsetPlain && app.selectedHotbarSlot == bottleSlot,
           "Unmodified wheel remains available for hotbar selection");

    const Vec3 barrelCentre{-12.0, ground(world, -12.0, 3.0) + 0.52, 3.0};
    const int32_t barrel = addPart(world, kindValue(PartKind::SteelBarrel), barrelCentre, Vec3{});
    // With the player at z = 4.4 the loose can at z = 5 is behind the view, and the barrel at z =
    // 3 is the vessel ahead.
    world.playerPosition = Vec3{-12.0, ground(world, -12.0, 4.4f), 4.4f};
    // Clears any distance left by the wheel steps, so the alignment starts from the normal hold.
    app.holdOffset = 0.0f;
    aimAt(app, barrelCentre);
    // The bottle has stayed selected since it was turned upside down, so its tilt still holds and
    // no new tip is needed.
    app.updateHeldVesselTarget();
    expect(report, app.vesselTarget.present && app.vesselTarget.key.id == barrel && app.pourPreview.ready,
           "Aiming at barrel body aligns to its offset lid opening");
    capture("0727-barrel-body-alignment.png");
    app.selectedHotbarSlot = emptySlot;
    app.updateHeldVesselTarget();
    expect(report, isPlacedTarget(app.pickReticleTarget(), barrel), "Placed barrel contents remain visible with empty hands");

    writeSummary(report, SummaryForm::Semicolon, "0.7.27 fluid application");
    return report.failures == 0;
}

}  // namespace korvale
