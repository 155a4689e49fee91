// The log mill and a custom workbench: a squared log milled into gridbeams through its
// processing screen, and a rotated bench whose vise and saw mount clamp stock on its
// own working surface.

#include "app/core/app.h"
#include "selftest/smoke/workshop_steps.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/workstations.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t beamOutput = 2;

// Follows one log from placement through the processing screen to its beams. The stock is given
// length first, 3.75 by 0.375 by 0.375, while a placed part carries its length in z.
void logMill(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    const int32_t log =
        measuredPlacement(run, 0, 0.0f, 0.0f, 0.0f, stock(kindValue(ItemKind::DeadwoodLog), 1, 3.75f, 0.375f, 0.375f),
                          Vec3{30.0, 1.0, 10.0});
    app.selectedHotbarSlot = 0;
    aimFrom(app, Vec3{30.0, 1.0, 10.0}, 1.8, 1.0, 0.0);
    const bool used = app.useAimedPart();
    require(run.report, used && app.screen == App::Screen::Workbench && app.workstationPartId == log,
            "Equipped saw opens the selected physical log's processing menu");

    // Taken before milling, as the log is gone afterwards. A 0.375 square section holds 3 x 3
    // beams of 0.125, hence the nine parts expected below, with the same total volume.
    const float volume = partVolume(world);
    app.millLog(log, beamOutput);
    require(run.report, app.screen == App::Screen::Playing && world.parts.size() == 9,
            "Milling a squared log produces nine separate gridbeams through the App action");
    bool beams = true;
    for (const Part& part : world.parts) {
        beams = beams && part.kind == kindValue(PartKind::WoodenMbk) && nearly(partSize(part).z, 3.75);
    }
    expect(run.report, beams && nearly(partVolume(world), volume),
           "Milled beams inherit the harvested length and conserve usable wood");
}

// Turns the bench about all three axes, so that code which ignores yaw, pitch or roll puts the
// fittings or the clamped plank in a visibly wrong place.
void customBench(WorkshopRun& run)
{
    App& app = run.app;
    loadWorkshopWorld(app);
    World& world = app.world;
    const float yaw = 0.35f;
    const float pitch = 0.17f;
    const float roll = -0.13f;
    const Vec3 base{30.0, 1.0, 0.0};
    const int32_t bench =
        measuredPlacement(run, 0, yaw, pitch, roll, stock(kindValue(ItemKind::WorkbenchHardware), 1), base);
    aimFrom(app, base, 1.6, 1.5, 0.0);
    const bool used = app.useAimedPart();
    require(run.report, used && app.workstationPartId == bench, "A constructed hardware fitting opens its custom workbench");

    // Using the bench left its screen open; the game goes back to Playing before more parts are
    // placed.
    app.screen = App::Screen::Playing;
    // The offset is rotated by the bench's own angles, so 0.2 sideways and 0.15 up are measured
    // along the bench and not along the world axes. The saw mount mirrors it at -0.2.
    measuredPlacement(run, bench, yaw, pitch, roll, stock(kindValue(ItemKind::BenchVise), 1),
                      base + rotateYawPitchRoll(yaw, pitch, roll, Vec3{0.2, 0.15, 0.0}));
    measuredPlacement(run, bench, yaw, pitch, roll, stock(kindValue(ItemKind::SawMount), 1),
                      base + rotateYawPitchRoll(yaw, pitch, roll, Vec3{-0.2, 0.15, 0.0}));
    const std::string capabilities = workbenchCapabilityText(world, bench);
    expect(run.report,
           capabilities.find("vise") != std::string::npos && capabilities.find("saw mount") != std::string::npos,
           "Connected bench equipment supplies the intended workspace capabilities");

    // Two planks are supplied so that a count of 1 afterwards shows exactly one was used. The
    // length of 1.25 m is given explicitly and must turn up again in the clamped part.
    world.hotbar[4] = stock(kindValue(ItemKind::WeatheredPlank), 2, 1.25f, 0.375f, 0.125f);
    app.selectedHotbarSlot = 4;
    const Part& benchPart = *world.findPart(bench);
    // Direction and target point are worked out by value before the vise acts, because clamping
    // adds a part and benchPart may not stay valid after that.
    const Vec3 up = world.partVectorToWorld(benchPart, Vec3{0.0, 1.0, 0.0});
    const Vec3 expected = world.partWorldPosition(benchPart) + 0.125 * up;
    app.secureStockInVise(bench);
    // The clamped plank is the newest part, so it is read from the end of the list; the parent id
    // and length below confirm it.
    const Part& clamped = world.parts.back();
    expect(run.report,
           clamped.parentPartId == bench && world.hotbar[4].count == 1 && nearly(partSize(clamped).z, 1.25),
           "Vise action consumes one measured stock item and attaches it to the workbench");
    expect(run.report,
           nearlyAt(world.partWorldPosition(clamped), expected) &&
               nearlyAt(world.partVectorToWorld(clamped, Vec3{0.0, 1.0, 0.0}), up),
           "Clamping follows a rotated bench's surface normal and orientation");

    // The screen is opened by hand just for the picture and closed again, without another aim and
    // use.
    app.workstationPartId = bench;
    app.screen = App::Screen::Workbench;
    captureView(run, "03-custom-workbench.png");
    app.screen = App::Screen::Playing;

    app.selectedHotbarSlot = 0;
    // Emptying the selected slot leaves build mode with no item to preview, so the preview kind
    // must be noPartKind and the placement invalid.
    world.hotbar[0] = ItemRecord{};
    app.buildMode = true;
    app.updateBuildPreview();
    expect(run.report, app.placement.previewPart.kind == noPartKind && !app.placement.valid,
           "Build mode with empty hands cannot create a material part");
    // Draws one frame while build mode is on with nothing to preview, then leaves build mode.
    app.draw();
    app.buildMode = false;
}

}  // namespace

// Each check loads the workshop world itself, so neither relies on parts left by the other.
void runBenchChecks(WorkshopRun& run)
{
    logMill(run);
    customBench(run);
}

}  // namespace korvale
