/*
 * Plays through crafting, placing, lighting and bearing assembly on a staged World and counts what
 * fails. Most steps aim the player, trigger an App action and then read the World to see its
 * effect, while a few call the World directly. Stock and parts carry over: the crafted pit is the
 * one placed, lit and recovered, and the tubes put into the troffer are the ones counted on its
 * recovery. The bearing section clears the parts and starts again, so the lighting state is saved
 * before it. The camp lamp check uses a World of its own.
 */
#include "selftest/smoke/crafting_check.h"

// Steps run in a fixed order on one staged World, each through the action a player's key
// or click reaches. A failed check only counts, except a pit placement that leaves the
// World without any part: nothing after it has anything to act on, so the section ends
// there without its summary. Before every use, recovery, placement and pick the player's
// view is turned onto the target from the rendered eye, eight times, since the eye moves
// with the view.

#include <cmath>
#include <cstdint>
#include <ostream>
#include <sstream>

#include "app/core/app.h"
#include "app/interaction/aim_queries.h"
#include "gfx/gfx.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t litBit = 1;
constexpr int32_t steeringMode = 1;
constexpr float reach = 5.0f;
constexpr int aimPasses = 8;

// Repeats eye and angles until they settle: each pass reads the eye as the previous pass's yaw and
// pitch left it, then turns toward the target from there. The player's position must be set
// beforehand.
void aimAt(App& app, const Vec3& target)
{
    for (int pass = 0; pass < aimPasses; ++pass) {
        const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
        const ViewAngles view = viewAnglesToward(eye, target, false);
        app.world.playerYaw = view.yaw;
        app.world.playerPitch = view.pitch;
    }
}

ItemRecord heldStack(int32_t kind, int32_t count, float condition = 100.0f)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = condition;
    return item;
}

bool partExists(const World& world, int32_t id)
{
    return world.findPart(id) != nullptr;
}

// A missing part counts as unlit, so a check that something was switched off also has to ask
// partExists.
bool lit(const World& world, int32_t id)
{
    const Part* part = world.findPart(id);
    return part != nullptr && (part->flags & litBit) != 0;
}

// Falls back to the player's position when the part is gone, so a failed earlier step leads to
// failed checks and not to a null dereference.
Vec3 partCentre(const World& world, int32_t id)
{
    const Part* part = world.findPart(id);
    return part != nullptr ? world.partWorldPosition(*part) : world.playerPosition;
}

// The section's own part: the World's next id, free, everything else at the defaults.
int32_t appendSectionPart(World& world, int32_t kind, const Vec3& position)
{
    return appendPart(world, craftingSmokePart(kind, position));
}

// Hands back the player's starting feet position through start; later steps place their parts
// relative to it.
void stageWorld(App& app, Vec3& start)
{
    // Done while the old World is still in place, so no held build carries over into the new one.
    app.cancelHeldAssembly();
    World world;
    world.seed = 1977;
    world.generation = 2;
    world.timeOfDay = 9.0f;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{-500.0, 0.0, -500.0};
    world.jeepPosition = Vec3{-500.0, 0.0, -500.0};
    start = Vec3{210.0, terrainHeight(world.seed, world.generation, 210.0, 210.0), 210.0};
    world.playerPosition = start;
    world.pack = InventoryGrid{};
    world.hotbar = Hotbar{};
    world.parts.clear();
    world.storages.clear();
    world.assemblies.clear();
    world.mechanicalLinks.clear();
    world.outfitChestAdded = true;
    world.heatSeverity = 0;
    app.world = world;
    // Noted on app.world after the copy, since that is the World the following steps use.
    notePartListChanged(app.world);

    app.screen = App::Screen::Playing;
    app.buildMode = false;
    app.connectionMode = false;
    app.linkSource = 0;
    // The same slot the steps below fill with the stones, the pit and the handlebar.
    app.selectedHotbarSlot = 4;
    app.thirdPersonDistance = 0.0f;
    app.hudHidden = false;
    app.noticeTime = 0.0f;
    app.stockDrag = App::StockDrag{};
}

// A build-mode placement with the hand turns at 0 and no drag.
void prepareHandPlacement(App& app, bool gridSnap)
{
    app.buildMode = true;
    app.surfaceSnap = true;
    app.gridSnap = gridSnap;
    app.placementYaw = 0.0f;
    app.placementPitch = 0.0f;
    app.placementRoll = 0.0f;
    resetPlacementDrag(app);
}

// A failed capture is counted in the report, so callers can ignore the returned value.
bool captureScreen(App& app, FixtureReport& report, const std::string& fileName, const std::string& sentence)
{
    AppCaptureSteps oneDraw;
    oneDraw.frames = 1;
    oneDraw.hideNotice = true;
    return captureApp(app, report, saveRootParent(app), fileName, oneDraw,
                      CaptureRule{CaptureRecording::FixedSentence, sentence});
}

// Visits sites until one has a switch the player can really aim at, then uses and removes it. Only
// the first switch of each site is tried, and the last check fails if no site qualified. The
// player is left standing at the last site tried.
void scavengeBuildingSwitch(App& app, FixtureReport& report)
{
    World& world = app.world;
    bool reached = false;
    for (const PointOfInterest& site : world.pointsOfInterestNear(500.0f, Vec3{})) {
        const std::vector<LightSwitch> switches = world.lightSwitchesNear(24.0f, Vec3{site.x, site.y, site.z});
        if (switches.empty()) {
            continue;
        }
        const LightSwitch plate = switches.front();
        const Vec3 forward = rotateYawPitchRoll(plate.yaw, 0.0f, 0.0f, Vec3{0.0, 0.0, 1.0});
        // Stands 1.4 m out from the plate along the way it faces, with the feet 1.55 m below it.
        // For a yaw of 0 that is 1.4 m further along +z.
        world.playerPosition = Vec3{plate.position.x + 1.4 * forward.x, plate.position.y - 1.55,
                                    plate.position.z + 1.4 * forward.z};
        world.character = CharacterState{};
        aimAt(app, plate.position);
        app.draw();
        const AimedLight aimed = app.aimedLight(reach);
        // Something else may be hit first from this spot, or no light at all; the search then
        // moves on to the next site without counting a failure.
        if (!aimed.found || lightSwitchCode(aimed) != 1) {
            continue;
        }
        app.interact();
        expect(report, world.buildingLightingState(plate.structure).on,
               "POI wall switch is reachable through production ray interaction");
        // Recovers through the same aim as the use above, so nothing may move the player or the
        // view in between.
        app.recoverAimed();
        expect(report, world.buildingLightingState(plate.structure).switchRemoved,
               "POI switch scavenging persists its removal");
        reached = true;
        break;
    }
    expect(report, reached, "At least one generated building has an accessible wall switch");
}

// Runs on a local World, so the App's own is untouched. The part count must go 1, 1, then stay 0
// after the list is emptied, which means the grant has to be remembered apart from the lamp's
// presence.
void grantCampLamp(FixtureReport& report)
{
    World lampWorld;
    lampWorld.campEnabled = true;
    lampWorld.addCampLamp();
    const bool first = lampWorld.parts.size() == 1;
    lampWorld.addCampLamp();
    expect(report, first && lampWorld.parts.size() == 1, "Experimental camp lamp is granted exactly once");
    lampWorld.parts.clear();
    notePartListChanged(lampWorld);
    lampWorld.addCampLamp();
    expect(report, lampWorld.parts.empty(), "Recovered experimental camp lamp does not respawn");
}

// Empties the World of parts and builds and puts one bearing into build 1 at the start position.
// Returns the bearing's id and leaves the player close by, ready to aim.
int32_t stageBearing(App& app, const Vec3& start)
{
    World& world = app.world;
    world.parts.clear();
    world.storages.clear();
    world.assemblies.clear();
    world.mechanicalLinks.clear();
    world.nextPartId = 1;
    // Build 1 is created by hand below, so the next free id is 2.
    world.nextAssemblyId = 2;
    world.playerPosition = start;
    Assembly build;
    build.id = 1;
    build.position = start;
    world.assemblies.push_back(build);
    const int32_t bearing = appendSectionPart(world, kindValue(PartKind::Bearing), Vec3{0.0, 1.1, 0.0});
    // The reference points into the part list and holds only while nothing is added to it; here
    // the edits are finished first.
    Part& part = *world.findPart(bearing);
    // From here on the position counts in the build's frame, so the bearing sits 1.1 m above the
    // start point.
    part.assemblyId = 1;
    // A turned bearing makes the later socket check meaningful: at angle 0, ignoring the turn
    // would give the same position.
    part.turnAngle = 0.4f;
    notePartListChanged(world);
    // Only 0.3 m above the bearing and 0.85 m to its side along z, which keeps the target near.
    world.playerPosition = Vec3{start.x, start.y + 1.4, start.z + 0.85};
    return bearing;
}

}  // namespace

Vec3 viewDirection(const Vec3& from, const Vec3& to)
{
    const Vec3 d = to - from;
    const double l = length(d);
    // Equal points have no direction; the zero vector is returned to avoid dividing by zero.
    // Otherwise an offset of (0, 3, 4) has length 5 and gives (0, 0.6, 0.8).
    if (l == 0.0) {
        return Vec3{};
    }
    return Vec3{d.x / l, d.y / l, d.z / l};
}

std::string attachmentDiagnosticsLine(const AttachmentDiagnostics& d)
{
    std::ostringstream line;
    line << "Attachment diagnostics: target=" << d.targetPart << " parent=" << d.parentPart
         << " rotor=" << (d.rotor ? 1 : 0) << " ray=" << d.ray.x << "," << d.ray.y << "," << d.ray.z
         << " normal=" << d.normal.x << "," << d.normal.y << "," << d.normal.z << " message=" << d.notice << '\n';
    return line.str();
}

bool runCraftingSmokeCheck(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    Vec3 s;
    stageWorld(app, s);
    // Stays valid through the whole run, as the App's World is changed in place.
    World& world = app.world;

    app.draw();
    app.openCraftingMenu();
    expect(report, app.screen == App::Screen::PersonalCrafting, "P menu opens personal crafting without a workbench");

    // Nothing is carried yet, so this attempt must fail and leave no pit behind.
    bool crafted = app.craftFirePit();
    expect(report, !crafted && world.countCarried(kindValue(ItemKind::StoneFirePit)) == 0,
           "Personal crafting cannot create a pit without stones");

    // Three stones in the held slot and five in the pack make exactly eight. Neither stack is
    // enough alone, and a remaining count of 0 shows that both were drained.
    world.hotbar[4] = heldStack(kindValue(ItemKind::Stone), 3);
    world.pack.addItems(heldStack(kindValue(ItemKind::Stone), 5));
    crafted = app.craftFirePit();
    expect(report,
           crafted && world.countCarried(kindValue(ItemKind::Stone)) == 0 &&
               world.countCarried(kindValue(ItemKind::StoneFirePit)) == 1,
           "Personal recipe consumes eight carried stones across pack and held slots");

    captureScreen(app, report, "050-personal-crafting.png", "Personal crafting screen capture");

    // Puts the single crafted pit in the selected slot, wherever crafting stored it, and clears
    // everything else from the pack.
    world.pack = InventoryGrid{};
    world.hotbar[4] = heldStack(kindValue(ItemKind::StoneFirePit), 1);
    app.screen = App::Screen::Playing;
    prepareHandPlacement(app, app.gridSnap);
    aimAt(app, Vec3{s.x, s.y, s.z - 2.0});
    // The preview has to be worked out from the new aim before the placement is confirmed.
    app.updateBuildPreview();
    app.confirmPlacement();
    expect(report, world.parts.size() == 1 && world.parts.front().kind == kindValue(PartKind::StoneFirePit),
           "Crafted fire pit places through normal build transaction");
    // The lines below take the front of the list, which is undefined on an empty vector.
    if (world.parts.empty()) {
        return false;
    }

    const int32_t pit = world.parts.front().id;
    {
        Part& placed = world.parts.front();
        // Sets the pit at a known spot whatever the placement chose. Positions are stored in the
        // frame of the part's owner, so the world point is converted first.
        placed.position = world.worldPointToAssembly(placed.onJeep, placed.assemblyId,
                                                     Vec3{s.x, s.y + 0.175, s.z - 2.0});
        // Starts unlit, because the first use must light the pit and the second put it out.
        placed.flags = 0;
    }
    app.buildMode = false;
    app.placement = PlacementState{};
    aimAt(app, partCentre(world, pit));
    expect(report, app.interactionPrompt(-1).find("Light fire pit") != std::string::npos,
           "Aimed fire pit exposes the contextual E command");

    app.interact();
    expect(report, lit(world, pit) && world.campfireWarmth(s) > 0.0f,
           "E lights the player-built fire pit and provides nearby warmth");
    app.interact();
    expect(report, partExists(world, pit) && !lit(world, pit), "E extinguishes the player-built fire pit");

    // Placing used up the held pit, so exactly one carried afterwards means it came back once.
    app.recoverAimed();
    expect(report, !partExists(world, pit) && world.countCarried(kindValue(ItemKind::StoneFirePit)) == 1,
           "X recovers a crafted fire pit without duplicating it");

    const int32_t troffer =
        appendSectionPart(world, kindValue(PartKind::FluorescentTroffer), Vec3{s.x, s.y + 2.65, s.z - 2.0});
    {
        Part& fixture = *world.findPart(troffer);
        // Slots 0 and 2 hold tubes and -1 marks an empty slot. Filling slot 1 and emptying slot 2
        // below leaves {100, 70, -1, -1}, which is two tubes.
        fixture.tubeCondition = {100.0f, -1.0f, 25.0f, -1.0f};
        fixture.flags = litBit;
        fixture.condition = 80.0f;
    }
    aimAt(app, partCentre(world, troffer));
    app.interact();
    expect(report, app.screen == App::Screen::BuildingLighting && app.lightingTarget.light.partId == troffer,
           "Aimed placed troffer opens its four physical tube slots");

    world.hotbar[5] = heldStack(kindValue(ItemKind::FluorescentTube), 1, 70.0f);
    std::string message;
    // Taken from the opened lighting screen, so the installation and the removal act on the
    // fixture the player aimed at.
    const LightTarget selected = lightTargetOf(app.lightingTarget);
    // Fills tube slot 1 from hotbar slot 5. The odd condition of 70 differs from the other tubes,
    // so a default value would be noticed.
    const bool installed = world.installFluorescentTube(selected, 1, 5, message);
    const Part* fixture = world.findPart(troffer);
    expect(report, installed && fixture != nullptr && fixture->tubeCondition[1] == 70.0f && world.hotbar[5].count == 0,
           "Tube installation transfers exact condition from selected held stock");
    const bool removed = world.removeFluorescentTube(selected, 2, message);
    // Looked up again after the change instead of reusing the earlier pointer.
    fixture = world.findPart(troffer);
    expect(report, removed && fixture != nullptr && fixture->tubeCondition[2] == -1.0f,
           "Tube removal clears only the chosen fixture slot");

    captureScreen(app, report, "050-tube-settings.png", "Tube management screen capture");
    app.screen = App::Screen::Playing;

    const int32_t wallSwitch =
        appendSectionPart(world, kindValue(PartKind::WallLightSwitch), Vec3{s.x + 0.6, s.y + 1.4, s.z - 2.0});
    aimAt(app, partCentre(world, wallSwitch));
    app.interact();
    expect(report, lit(world, wallSwitch) && lit(world, troffer), "Placed switch turns on nearby standalone fixture");
    app.interact();
    expect(report, partExists(world, troffer) && !lit(world, troffer), "Placed switch turns its fixture off");

    aimAt(app, partCentre(world, troffer));
    // Counted after the removal above, so a tube already returned from slot 2 is not mistaken for
    // one of the two expected from the recovery.
    const int32_t tubesBefore = world.countCarried(kindValue(ItemKind::FluorescentTube));
    app.recoverAimed();
    expect(report,
           !partExists(world, troffer) && world.countCarried(kindValue(ItemKind::FluorescentTube)) == tubesBefore + 2
               && world.countCarried(kindValue(ItemKind::FluorescentTroffer)) == 1,
           "Recovering troffer returns its empty fixture plus every installed tube");

    scavengeBuildingSwitch(app, report);
    grantCampLamp(report);

    // Has to come before the bearing is staged, which clears the parts.
    expect(report, app.saveJourney(false), "Lighting and crafted item state save through application");

    const int32_t bearing = stageBearing(app, s);
    const Vec3 bearingCentre = partCentre(world, bearing);
    // Aimed at the exact middle, the ray must pass through the bore, so any answer but the bearing
    // is right.
    aimAt(app, bearingCentre);
    expect(report, app.pickAimed(reach).partId != bearing,
           "Bearing bore remains an open hole for visible-surface targeting");
    // Shifts the aim by 0.065 sideways and 0.054 up, about 0.085 m from the centre, which takes it
    // off the bore and onto solid material.
    aimAt(app, bearingCentre + Vec3{0.065, 0.054, 0.0});
    expect(report, app.pickAimed(reach).partId == bearing,
           "Socket placement fixture aims at the bearing within normal pitch limits");

    world.hotbar[4] = heldStack(kindValue(ItemKind::Handlebar), 1);
    app.selectedHotbarSlot = 4;
    prepareHandPlacement(app, true);
    app.jeepAttachment = false;
    app.updateBuildPreview();
    // Kept before confirming, because it is the preview's position that the placed part is
    // measured against.
    const Vec3 socket = app.placement.markerPoint;
    const std::size_t partsBefore = world.parts.size();
    app.confirmPlacement();
    const bool added = world.parts.size() == partsBefore + 1;
    // Copied by value with an empty Part as fallback, so the checks and diagnostics can read it
    // even when nothing was placed.
    const Part last = world.parts.empty() ? Part{} : world.parts.back();
    if (!expect(report, added && last.parentPartId == bearing && last.onRotatingFace,
                "Hardware build preview attaches source stem to rotating bearing face")) {
        // Gathered only on failure, to show which part was targeted, where the player looked and
        // how the preview's face was turned.
        AttachmentDiagnostics diagnostics;
        diagnostics.targetPart = app.placement.targetPart;
        diagnostics.parentPart = last.parentPartId;
        diagnostics.rotor = last.onRotatingFace;
        const ViewCamera aim = app.aimCamera();
        diagnostics.ray = viewDirection(aim.position, aim.target);
        const Part& preview = app.placement.previewPart;
        diagnostics.normal = world.partVectorToWorld(preview, attachFaceAt(preview, app.attachFaceIndex).normal);
        diagnostics.notice = app.notice;
        stream << attachmentDiagnosticsLine(diagnostics);
    }
    if (added) {
        // Turns the centre of face 0 into a world point: the part's position plus the rotated
        // offset. It must lie within 1 mm of the preview's marker, which a lost or doubled bearing
        // turn would break.
        const Vec3 face = world.partWorldPosition(last) + world.partVectorToWorld(last, attachFaceAt(last, 0).centre);
        expect(report, length(face - socket) < 0.001,
               "Committing onto a turned bearing preserves the preview's visible socket position");
    }

    const int32_t seat = appendSectionPart(world, kindValue(PartKind::DriverSeat), Vec3{0.0, 1.0, 1.0});
    // Puts the seat in the same build as the bearing; its position then counts in that build's
    // frame, and the part list change is noted afterwards.
    world.findPart(seat)->assemblyId = 1;
    notePartListChanged(world);
    app.buildMode = false;
    app.connectionMode = true;
    // With no source chosen, the first call picks the seat and the second completes the link to
    // the bearing.
    app.linkSource = 0;
    app.connectMechanicalLink(seat);
    app.connectMechanicalLink(bearing);
    const Part* steered = world.findPart(bearing);
    expect(report,
           world.mechanicalLinks.size() == 1 && world.mechanicalLinks.front().toPartId == bearing
               && steered != nullptr && steered->bearingMode == steeringMode,
           "Wire UI assigns driver seat directly to bearing and selects Steering mode");

    app.buildMode = false;
    app.connectionMode = false;
    // Names the part the Workbench screen is to show, so it is set before the capture draws.
    app.workstationPartId = bearing;
    app.screen = App::Screen::Workbench;
    captureScreen(app, report, "050-bearing-settings.png", "Bearing mode/settings screen capture");
    app.screen = App::Screen::Playing;

    // Reached even when checks have failed; the return value tells the two outcomes apart.
    writeSummary(report, SummaryForm::Semicolon, "0.5.0 application");
    return report.failures == 0;
}

}  // namespace korvale
