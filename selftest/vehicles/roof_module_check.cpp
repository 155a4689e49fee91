/*
 * Checks that a bus roof module can be recovered as stock, previewed, dragged and placed back
 * exactly where the factory had it. runRoofModuleCheck saves the App state, runs three scenarios
 * under one guard, then restores the state and writes the summary. RoofRun carries the shared bus
 * id and frame callback: stage must set the id before aim can convert bus-frame points to the
 * world. Within a scenario the steps build on one another, since toggles, yaw, height and drag
 * state persist until changed or reset, and the preview is compared only after updateBuildPreview
 * has run.
 */
#include "selftest/vehicles/roof_module_check.h"

// Each scenario stages a fresh World; after the staging every step goes through the
// App's own aim pick, recovery, build preview, press, release and confirmation. The
// drag alone is fed as the mouse handling would feed it, since a hidden window has no
// pointer. A failed required check throws; the one handler writes the stop line.

#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/interaction/interaction_vectors.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/part_removal.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

// Feeds one mouse movement into a held press; without a pending press it does nothing. Travel
// accumulates over calls, and once it reaches 4 pixels the drag latches, even if the mouse later
// returns. Movements of (3, 2) and (1, 0) give lengths of about 3.6 and then 4.5, so only the
// second starts the drag.
void dragPlacementPress(App::StockDrag& drag, Vector2 pixels)
{
    if (!drag.pressPending) {
        return;
    }
    drag.mouseTravel.x += pixels.x;
    drag.mouseTravel.y += pixels.y;
    if (std::hypot(drag.mouseTravel.x, drag.mouseTravel.y) >= 4.0f) {
        drag.dragged = true;
    }
    if (drag.dragged) {
        // The offset is rebuilt from the total travel, so the pixels spent below the threshold
        // count too and repeated calls add no error. Up is subtracted because positive mouse y
        // points down the screen.
        drag.dragOffset = (drag.dragRight * drag.mouseTravel.x - drag.dragUp * drag.mouseTravel.y) *
                          static_cast<double>(drag.metresPerPixel);
    }
}

namespace {

constexpr std::size_t roofModules = 7;
// Must stay at or above the 4 pixel threshold in dragPlacementPress, because each drag here is fed
// in a single call.
constexpr float dragPixels = 28.0f;

// Holds the World by value, hotbar included, so the scenarios can overwrite the App's own.
// Placement and drag state have no field here; restoreState resets them instead.
struct SavedState {
    World world;
    App::Screen screen;
    bool buildMode;
    bool jeepAttachment;
    bool surfaceSnap;
    bool gridSnap;
    int32_t selectedSlot;
    float yaw;
    float pitch;
    float roll;
    float heightOffset;
    float distanceOffset;
};

SavedState saveState(const App& app)
{
    // The values follow the field order of SavedState. The four adjacent flags are all bool, so
    // swapping two of them would still compile and restore the wrong toggles.
    return SavedState{app.world,        app.screen,      app.buildMode,      app.jeepAttachment,
                      app.surfaceSnap,  app.gridSnap,    app.selectedHotbarSlot, app.placementYaw,
                      app.placementPitch, app.placementRoll, app.heightOffset, app.distanceOffset};
}

void restoreState(App& app, const SavedState& saved)
{
    app.world = saved.world;
    app.screen = saved.screen;
    setBuildToggles(app, saved.buildMode, saved.jeepAttachment, saved.surfaceSnap, saved.gridSnap);
    app.selectedHotbarSlot = saved.selectedSlot;
    app.placementYaw = saved.yaw;
    app.placementPitch = saved.pitch;
    app.placementRoll = saved.roll;
    app.heightOffset = saved.heightOffset;
    app.distanceOffset = saved.distanceOffset;
    // The preview and the drag were built against the test World and can name its parts, so both
    // are cleared once the saved World is back.
    app.placement = PlacementState{};
    resetPlacementDrag(app);
}

Vec3 previewWorldPosition(const App& app)
{
    // The preview part's position is relative to its assembly, so it must be converted before it
    // can be compared with a world position on the tilted bus.
    const Part& part = app.placement.previewPart;
    return app.world.assemblyPointToWorld(part.onJeep, part.assemblyId, part.position);
}

// Where the preview meets what it is put against, and that point's offset from the
// preview's origin in the preview's own axes: the contact a press anchored on a factory
// seam, else the attaching face's centre on the snapped aim point.
struct SeamContact {
    Vec3 point;
    Vec3 offset;
};

SeamContact seamContact(const App& app)
{
    if (app.stockDrag.anchored) {
        return SeamContact{app.stockDrag.anchorAimPoint, app.stockDrag.anchorOffset};
    }
    return SeamContact{app.placement.aimPoint, attachFaceAt(app.placement.previewPart, app.attachFaceIndex).centre};
}

// Runs one scenario at a time against the App. It keeps references to the App, the report and the
// hooks, so all three must outlive it.
class RoofRun {
public:
    RoofRun(App& app, FixtureReport& report, const RoofModuleCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), frame(aimCameraSceneFrame(app, sceneFrames::roofModules))
    {
    }

    void scenario(int32_t s)
    {
        stage(s);
        World& world = app.world;

        // Roofs are copied because their ids and poses are needed after parts leave the World. The
        // other finds are pointers into world.parts, so their ids are taken before the first
        // recovery changes that container.
        std::vector<Part> roofs;
        const Part* leftPanel = nullptr;
        const Part* rearPanel = nullptr;
        const Part* windshield = nullptr;
        for (const Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::BusWindshield)) {
                windshield = &part;
            } else if (part.kind == kindValue(PartKind::BusRoofSection)) {
                roofs.push_back(part);
            } else if (part.kind == kindValue(PartKind::BusWindowPanel) && part.position.x < 0.0 &&
                       std::fabs(part.position.z - 0.05) <= 0.01) {
                leftPanel = &part;
            } else if (part.kind == kindValue(PartKind::BusRearPanel)) {
                rearPanel = &part;
            }
        }
        require(report, leftPanel != nullptr && rearPanel != nullptr && roofs.size() == roofModules,
                "Roof regression has separately removable first, middle and last modules");
        const int32_t leftPanelId = leftPanel->id;
        const int32_t rearPanelId = rearPanel->id;
        // A missing windshield is not part of the check above; its id then becomes 0, and only the
        // first scenario uses it.
        const int32_t windshieldId = windshield != nullptr ? windshield->id : 0;

        // Scenarios 0, 1 and 2 take modules 0, 3 and 6 of the seven. The item record and world
        // position taken here, before recovery, are the reference for every later comparison.
        const Part roof = roofs[static_cast<std::size_t>(3 * s)];
        const ItemRecord roofItem = itemFromPart(roof);
        const Vec3 o = world.partWorldPosition(roof);
        const double zr = roof.position.z;
        const double z1 = roofs[1].position.z;

        world.hotbar[0].kind = kindValue(ItemKind::Wrench);
        world.hotbar[0].count = 1;
        world.hotbar[0].condition = 100.0f;
        app.selectedHotbarSlot = 0;

        // Looks down from 1.6 m above the target point and 0.35 m to the side, about 1.64 m away
        // and so well within the 4 m pick range.
        aim(Vec3{0.35, 5.0, zr}, Vec3{0.0, 3.4, zr});
        frame();
        const AimHit onRoof = app.pickAimed(4.0f);
        require(report, onRoof.partId == roof.id, "The actual ray picks the selected roof skin before recovery");

        const std::size_t partsBefore = world.parts.size();
        app.recoverConstructionPiece(roof.id);
        // Stops at the first slot whose record equals the one taken from the roof. A slot still at
        // -1 fails the required check, which throws before the slot is used as an index.
        int32_t slot = -1;
        for (int32_t i = 0; i < static_cast<int32_t>(world.hotbar.size()) && slot < 0; ++i) {
            if (itemRecordsEqual(world.hotbar[static_cast<std::size_t>(i)], roofItem)) {
                slot = i;
            }
        }
        require(report, slot >= 0 && world.findPart(roof.id) == nullptr && world.parts.size() + 1 == partsBefore,
                "Recovering the aimed roof returns the real panel with its original stock and finish");

        // Clears the roof around the gap so the aim can reach the bodywork: the middle scenario
        // keeps no module at all, the last loses the one before it. The first keeps its neighbour,
        // which is its target.
        if (s == 1) {
            for (const Part& other : roofs) {
                eraseRecoveredPart(world, other.id);
            }
        } else if (s == 2) {
            eraseRecoveredPart(world, roofs[5].id);
        }
        const int32_t target = s == 0 ? roofs[1].id : (s == 1 ? leftPanelId : rearPanelId);
        // The bodywork the restored module hangs on: the factory layout holds the first
        // module on the windshield it touches, whatever neighbour the aim found.
        const int32_t joining = s == 0 ? windshieldId : target;

        // The side panel's top rail stands outboard of its box's centre line, so the middle
        // scenario aims 3 cm below the box's top edge and meets the rail's top instead of
        // grazing its inner corner.
        const std::array<Vec3, 3> eyes{Vec3{0.0, 2.75, z1 - 0.48}, Vec3{-2.1, 4.4, zr}, Vec3{0.5, 4.8, 3.72}};
        // The first view looks up from below the roof at a point 0.48 m short of the second
        // module's origin; the other two look down from above.
        const std::array<Vec3, 3> looks{Vec3{0.2, 3.37, z1 - 0.48}, Vec3{-1.22, 3.02, zr}, Vec3{0.2, 3.3, 3.72}};
        aim(eyes[static_cast<std::size_t>(s)], looks[static_cast<std::size_t>(s)]);
        app.selectedHotbarSlot = slot;
        app.buildMode = true;
        frame();
        const AimHit seam = app.pickAimed(5.0f);
        // Written before the required check, because that check throws on a wrong pick and the ids
        // and distance would be lost.
        if (seam.partId != target) {
            report.report << "Roof scenario=" << s << " target=" << target << " picked=" << seam.partId
                          << " distance=" << seam.distance << "\n";
        }
        require(report, seam.partId == target,
                "The real placement ray reaches the intended neighboring seam or upper body edge");

        // The grid alone cannot restore the middle module: the panel's top face holds one
        // grid cell across its thickness, 3 cm inboard of the factory gutter, and its cells
        // along the bus miss the module's place; the factory slot restores it with the grid on.
        const bool grid = s == 1;
        setBuildToggles(app, true, false, true, grid);
        app.updateBuildPreview();
        require(report,
                app.placement.valid && app.placement.targetPart == joining &&
                    horizontalDistance(previewWorldPosition(app), o) < 0.001,
                "Production ghost restores the exact factory position with face snap or grid snap");

        // No travel has been fed yet, so taking hold of the roof must leave it within 1 mm of its
        // factory place.
        app.beginPlacementDrag();
        app.updateBuildPreview();
        expect(report, horizontalDistance(previewWorldPosition(app), o) < 0.001,
               "Initial mouse press keeps the fitted roof in place without an anchor jump");

        dragPlacementPress(app.stockDrag, Vector2{dragPixels, 0.0f});
        app.updateBuildPreview();
        const Vec3 p2 = previewWorldPosition(app);
        // The preview has to move by the same vector as the aimed target, within 2 mm. If the
        // target moves 0.10 m, the roof must too: snapping back to the slot fails the 5 mm
        // minimum, and a jump to another gutter misses the expected point.
        const Vec3 anchorMove = app.lastPlacementTarget.point - app.stockDrag.dragStartTarget.point;
        require(report, horizontalDistance(p2, o) > 0.005 && length(p2 - (o + anchorMove)) <= 0.002,
                "A small mouse drag continuously offsets the fitted roof instead of resnapping or jumping gutters");

        // consumeClick also handles the release, so the call matters beyond its result. It must
        // return false here because the press turned into a drag.
        expect(report, !app.consumeClick(), "Releasing the roof drag adjusts the preview without placing the part");

        app.updateBuildPreview();
        expect(report, horizontalDistance(previewWorldPosition(app), p2) < 0.001,
               "The released roof preview retains the user's small drag offset");

        app.beginPlacementDrag();
        app.updateBuildPreview();
        // Read before consumeClick, which handles the release. This press has no travel, so it
        // must count as a click.
        const bool pressed = app.stockDrag.pressPending;
        const bool clicked = app.consumeClick();
        expect(report, horizontalDistance(previewWorldPosition(app), p2) < 0.001 && pressed && clicked,
               "The confirming click keeps the dragged pose and does not magnetize back to the factory seam");

        app.placementYaw = 0.19f;
        app.updateBuildPreview();
        const SeamContact contact = seamContact(app);
        // Turns the contact offset with the preview and adds it to the preview's origin, which
        // must land on the contact point again. With an offset of 1 m, a yaw of 0.19 rad shifts
        // the origin by about 0.19 m while the contact stays still.
        const Vec3 pivot =
            previewWorldPosition(app) + world.partVectorToWorld(app.placement.previewPart, contact.offset);
        expect(report,
               std::fabs(app.placement.previewPart.yaw - 0.19f) < 0.0001f && length(pivot - contact.point) < 0.001,
               "Manual rotation during a held roof adjustment pivots around its selected seam contact");

        // Yaw and drag are cleared first; otherwise the turned, dragged pose would carry over into
        // the comparison with the plain aim position.
        app.placementYaw = 0.0f;
        resetPlacementDrag(app);
        app.updateBuildPreview();
        setBuildToggles(app, true, false, false, false);
        app.updateBuildPreview();
        expect(report, horizontalDistance(previewWorldPosition(app), snapAtAim(app)) < 0.001,
               "Turning both snap modes off retains unrestricted roof placement");

        // A free slot near the aim takes back its own orientation unless the player has
        // pinned the preview by dragging it; the turn is made on the pinned preview.
        app.beginPlacementDrag();
        dragPlacementPress(app.stockDrag, Vector2{dragPixels, 0.0f});
        // Ends the press but keeps the drag, which is what pins the preview for the turn below;
        // the result is not needed.
        app.consumeClick();
        app.surfaceSnap = true;
        app.placementYaw = 0.37f;
        app.updateBuildPreview();
        expect(report,
               std::fabs(app.placement.previewPart.yaw - 0.37f) < 0.0001f &&
                   horizontalDistance(previewWorldPosition(app), o) > 0.05,
               "Manual roof rotation is preserved instead of being forced back to a factory mount");
        resetPlacementDrag(app);

        app.placementYaw = 0.0f;
        // Surface snap is still on and the drag has just been reset, so the height offset is the
        // only thing left that can keep the roof out of its factory slot.
        app.heightOffset = 0.25f;
        app.updateBuildPreview();
        expect(report, horizontalDistance(previewWorldPosition(app), snapAtAim(app)) < 0.001,
               "A deliberate height adjustment bypasses factory alignment");

        // Returns to the settings of the first fitted preview, with yaw and drag already cleared,
        // so that the confirmation places the roof in the factory slot.
        app.heightOffset = 0.0f;
        setBuildToggles(app, true, false, true, grid);
        app.updateBuildPreview();
        // Taken before confirming, since the new part receives this id and is looked up by it
        // afterwards.
        const int32_t newId = world.nextPartId;
        const std::size_t partsBeforePlacing = world.parts.size();
        app.confirmPlacement();
        const Part* placed = world.findPart(newId);
        require(report,
                placed != nullptr && world.parts.size() == partsBeforePlacing + 1 &&
                    world.hotbar[static_cast<std::size_t>(slot)].count == 0,
                "Confirming the recovered roof consumes one real item and creates one attached panel");

        // The parent must be the joining part, not always the aimed one: the first scenario aims
        // at the second module but expects the windshield.
        expect(report,
               placed->parentPartId == joining && placed->assemblyId == roof.assemblyId &&
                   horizontalDistance(world.partWorldPosition(*placed), o) < 0.001 &&
                   std::fabs(placed->yaw - roof.yaw) < 0.0001f && std::fabs(placed->pitch - roof.pitch) < 0.0001f &&
                   std::fabs(placed->roll - roof.roll) < 0.0001f,
               "Restored panel retains the factory transform and joins the actual touching bodywork");
        expect(report, itemRecordsEqual(itemFromPart(*placed), roofItem),
               "Reinstalling a roof preserves its dimensions, condition and individual body finish");

        if (s == 0) {
            capture(roof.assemblyId);
        }
    }

private:
    // Builds the World for scenario s and leaves the bus id for aim. Scenario 0 has a level bus; 1
    // and 2 tilt it by 0.09 and 0.18 in pitch and -0.07 and -0.14 in roll, so code that mixes bus
    // and world axes can pass the first and still fail later.
    void stage(int32_t s)
    {
        app.world = World{};
        World& world = app.world;
        world.generation = 1;
        world.campEnabled = false;
        world.jeepPresent = false;
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.initialStockAdded = true;
        world.hotbar = Hotbar{};
        world.timeOfDay = 10.5f;
        app.screen = App::Screen::Playing;
        setBuildToggles(app, false, false, true, false);
        resetPlacementAdjustment(app);
        app.distanceOffset = 0.0f;
        resetPlacementDrag(app);

        const float sf = static_cast<float>(s);
        // Uses the World's seed and generation, so the generation has to be set before this line
        // for the height to match the ground under the bus.
        const double h = terrainHeight(world.seed, world.generation, 0.0, 0.0);
        bus = world.spawnCompactBus(0.67f * sf, 85.0f, Vec3{0.0, h, 0.0});
        if (Assembly* assembly = world.findAssembly(bus)) {
            assembly->pitch = 0.09f * sf;
            assembly->roll = -0.07f * sf;
        }
        suppressSitesNearOrigin(world);
        // Runs last, so the hook sees the finished scene and nothing in the staging overwrites its
        // changes.
        if (hooks.staged) {
            hooks.staged(world);
        }
    }

    // The rendered eye on the bus-frame eye point, looking at the bus-frame point.
    void aim(const Vec3& eye, const Vec3& target)
    {
        standWithEyeAt(app, app.world.assemblyPointToWorld(false, bus, eye),
                       app.world.assemblyPointToWorld(false, bus, target));
        // Drops any drag held from an earlier aim, whose offset would otherwise shift the next
        // preview.
        resetPlacementDrag(app);
    }

    void capture(int32_t assemblyId)
    {
        const CaptureRule rule{CaptureRecording::FixedSentence,
                               "Reinstalled roof and adjoining seams visual checkpoint saved"};
        std::filesystem::path folder;
        try {
            folder = captureFolder(app, "bus-roof077");
        } catch (const std::filesystem::filesystem_error&) {
            // The export into the missing folder then fails as an ordinary check.
            folder = saveRootParent(app) / "bus-roof077";
        }
        SceneCaptureView view;
        view.frames = 1;
        view.camera = perspectiveCamera(app.world.assemblyPointToWorld(false, assemblyId, Vec3{4.5, 5.5, -4.8}),
                                        app.world.assemblyPointToWorld(false, assemblyId, Vec3{0.0, 3.05, -2.15}),
                                        50.0f);
        view.settings = sceneFrames::roofModules;
        renderAndCaptureScene(app, report, view, folder, "01-reinstalled-roof.png", rule);
    }

    App& app;
    FixtureReport& report;
    const RoofModuleCheckHooks& hooks;
    std::function<void()> frame;
    // Assembly id of the current scenario's bus, renewed by each stage call because every scenario
    // starts from a new World.
    int32_t bus = 0;
};

}  // namespace

// Saves the state before the first staging replaces the World. A failed required check ends the
// remaining scenarios too, but the guard returns here, so the restore and the summary still
// follow. Returns true only when no check failed.
bool runRoofModuleCheck(App& app, std::ostream& stream, const RoofModuleCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    const SavedState saved = saveState(app);
    RoofRun run(app, report, hooks);
    runGuarded(report, stops::roofModules, [&] {
        for (int32_t s = 0; s < 3; ++s) {
            run.scenario(s);
        }
    });
    restoreState(app, saved);
    writeSummary(report, SummaryForm::Blank, "Roof UI");
    return report.failures == 0;
}

}  // namespace korvale
