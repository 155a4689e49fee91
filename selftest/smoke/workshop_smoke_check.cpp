/*
 * Runs the workshop section from start to verdict: it opens a journey, takes eight vehicle
 * components one at a time through placing, saving, loading, stowing, aiming and recovery, then
 * calls the step groups in a fixed order. One WorkshopRun is passed by reference through the steps
 * and gathers the report, the capture names and the journey identifier. Each component pass loads
 * the staged world afresh, whereas the screenshot group goes on with the trailer group's world.
 * The result is true when the failure count stayed at zero.
 */
#include "selftest/smoke/workshop_smoke_check.h"

// The section owns its counters and capture list. A failed required check or any
// standard exception ends the steps: the stop line, the held build put back and the HUD
// shown again, then the summary; so a failed required check counts twice.

#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_store.h"
#include "selftest/smoke/workshop_steps.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pickReach = 5.0f;

// Takes one item kind through its whole life in a fresh world. The exact counts checked here (one
// part, no item left, one item back) hold only because the staged world starts without parts.
void componentPass(WorkshopRun& run, int32_t kind)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    app.buildMode = true;
    app.selectedHotbarSlot = 4;
    world.hotbar[4] = stock(kind, 1);
    const double ground = terrainHeight(world.seed, 2, 200.0, 200.0);
    world.playerPosition = Vec3{200.0, ground, 200.0};
    world.playerYaw = 0.0f;
    world.playerPitch = -0.65f;
    // All three angles are non-zero so that a rotation lost on the way would show; the roll of
    // 0.15 is compared again once the part exists.
    app.placementYaw = 0.3f;
    app.placementPitch = 0.1f;
    app.placementRoll = 0.15f;
    resetPlacementDrag(app);
    app.updateBuildPreview();
    require(run.report, app.placement.valid && app.placement.jeepSlot == -1 && app.placement.axleSocketPart == 0,
            "Vehicle component uses free placement in B mode");

    app.draw();
    app.confirmPlacement();
    require(run.report, world.parts.size() == 1 && world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)].count == 0,
            "Free component placement consumes exactly one item");
    // The id is kept instead of a reference, and the part is looked up again in each block below,
    // so nothing depends on where the list stores it.
    const int32_t partId = world.parts.front().id;
    expect(run.report,
           itemKindForPart(world.parts.front().kind) == kind && nearly(world.parts.front().roll, 0.15),
           "Free component retains identity and requested rotation");

    require(run.report, app.saveJourney(false), "Free component saves through current schema");

    // Stays false when the journey is not listed, the load fails or the part differs. The save is
    // read into a separate World, so the live one goes on unchanged.
    bool reloaded = false;
    const SaveStore store{app.saveRoot};
    const std::vector<PlaythroughEntry> listing = store.listPlaythroughs();
    if (const PlaythroughEntry* journey = findJourney(listing, run.journeyPath)) {
        World loaded;
        std::string failure;
        reloaded = store.load(journey->saves.front().path, loaded, failure) && loaded.parts.size() == 1 &&
                   itemKindForPart(loaded.parts.front().kind) == kind;
    }
    expect(run.report, reloaded, "Free component reloads with matching identity");

    {
        // Puts the component on the jeep by editing its fields directly: it leaves its assembly
        // and parent, and its position now counts from the jeep. Moving the jeep 3.0 along x must
        // then move the part's world x by the same amount.
        Part& part = *world.findPart(partId);
        part.onJeep = true;
        part.assemblyId = 0;
        part.parentPartId = 0;
        part.position = Vec3{0.0, 2.0, 0.0};
        world.assemblies.clear();
        notePartListChanged(world);
        const double before = world.partWorldPosition(part).x;
        world.jeepPosition.x += 3.0;
        const double after = world.partWorldPosition(part).x;
        expect(run.report, nearly(after, before + 3.0), "Stowed component follows jeep movement");
    }

    {
        Part& part = *world.findPart(partId);
        part.onJeep = false;
        // Sets the part free again, 1.6 above the player's feet and 2 units ahead, since yaw 0
        // looks towards negative z. With its angles at zero, the 0.3 upward offset used for the
        // roll bar stays vertical.
        part.position = Vec3{200.0, world.playerPosition.y + 1.6, 198.0};
        part.yaw = 0.0f;
        part.pitch = 0.0f;
        part.roll = 0.0f;
        notePartListChanged(world);
    }
    app.buildMode = false;
    app.selectedHotbarSlot = 0;
    const Part& part = *world.findPart(partId);
    const Vec3 centre = world.partWorldPosition(part);
    // The eye stands 1.5 away and 0.2 above the centre, about 1.51 in all and well within
    // pickReach.
    aimFrom(app, centre, 0.0, 0.2, 1.5);
    if (kind == kindValue(ItemKind::RollBar)) {
        expect(run.report, app.pickAimed(pickReach).partId != partId,
               "Rollbar opening does not act like an invisible solid selection box");
        // The first ray went through the opening at the part's centre. This one goes to a point
        // 0.3 above the centre of attachment face 0, on the upright, and the player is left aiming
        // there for the recovery below.
        const Part& bar = *world.findPart(partId);
        const Vec3 upright =
            world.partWorldPosition(bar) + world.partVectorToWorld(bar, attachFaceAt(bar, 0).centre + Vec3{0.0, 0.3, 0.0});
        aimFrom(app, upright, 0.0, 0.2, 1.5);
        expect(run.report, app.pickAimed(pickReach).partId == partId,
               "Rollbar upright is selectable through visible geometry");
    }

    app.draw();
    captureView(run, "component-" + std::to_string(kind) + ".png");

    // Recovery depends on where the last aimFrom left the view: the upright for a roll bar, the
    // centre for the other kinds. heldCount covers held slots and pack together, so a piece
    // returned twice would read 2 and fail.
    app.recoverConstructionPiece(0);
    if (!expect(run.report, world.parts.empty() && heldCount(world, kind) == 1,
                "Free component recovers exactly once through normal targeting")) {
        run.report.report << "Recovery kind=" << kind << " notice=" << app.notice << "\n";
    }
}

void runSteps(WorkshopRun& run)
{
    App& app = run.app;
    // Remembered so that a refused start can be told from a new journey; with no world open it is
    // empty, and any new identifier differs from it.
    const std::string journeyBefore = app.worldOpen ? app.journeyId : std::string();
    app.newWorldName = "Workshop application validation";
    app.newSeedText = "1977";
    app.startNewJourney();
    // A refused start leaves the previous journey open; the section must not save into it.
    require(run.report, app.worldOpen && !app.journeyId.empty() && app.journeyId != journeyBefore,
            "Workshop validation owns a separate save slot");
    // Has to be set before the first component pass, which finds its own save by this identifier.
    run.journeyPath = app.journeyId;

    for (const int32_t kind : {6, 7, 8, 9, 10, 11, 12, 15}) {
        componentPass(run, kind);
    }
    runSawChecks(run);
    runBenchChecks(run);
    runRecoveryChecks(run);
    runTrailerChecks(run);
    runScreenshotChecks(run);
}

}  // namespace

bool runWorkshopSmokeCheck(App& app, std::ostream& report)
{
    WorkshopRun run{app, FixtureReport{report}, {}, {}};
    runGuarded(run.report, stops::workshopSmoke, [&] { runSteps(run); },
               [&] {
                   // A stop between grabbing and placing in runTrailerChecks would leave the build
                   // held, and one during the screenshot step would leave the HUD hidden.
                   app.cancelHeldAssembly();
                   app.hudHidden = false;
               });
    // captureView asks for no counting of its own, so the total is taken from the name list here,
    // before the summary is written.
    run.report.captures = static_cast<int32_t>(run.captures.size());
    writeSummary(run.report, SummaryForm::SemicolonCaptures, "Workshop interaction");
    for (const std::string& name : run.captures) {
        report << "Workshop capture=" << name << "\n";
    }
    EnableCursor();
    return run.report.failures == 0;
}

}  // namespace korvale
