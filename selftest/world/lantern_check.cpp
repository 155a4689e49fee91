/*
 * Takes a hanging lamp through the App's own build path: aim, preview, confirm, physics, then a
 * second preview with another attachment face. LanternRun holds the tally and stages the World
 * before any aim is taken. Each view is set by pose, and updateBuildPreview has to follow it,
 * because the checks and confirmPlacement work on the preview that call leaves in the App. What
 * happens to the hung lamp is checked only if the placement produced a part.
 */
#include "selftest/world/lantern_check.h"

// Every check only counts. The roof point is taken as the world point it is for a camp
// at the origin, so a camp standing elsewhere leaves the aim on bare ground.

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/build_support.h"
#include "sim/construction/building_lighting.h"
#include "sim/construction/light_sources.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr const char* exportSentence = "Lantern application screenshot exported";

Vec3 singlePrecision(float x, float y, float z)
{
    // The values pass through float first, so 1.65f arrives as about 1.64999998 rather than the
    // double 1.65, and positions keep single-precision rounding.
    return Vec3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

class LanternRun {
public:
    LanternRun(App& app, std::ostream& out, const LanternCheckHooks& hooks) : report{out}, app(app), hooks(hooks) {}

    void run()
    {
        stage();
        const Vec3 roof = campShelterRoofPoint(7, 9);
        const Vec3 roofEye = singlePrecision(-1.3f, 1.65f, 2.2f);
        const Vec3 toRoof = roof - roofEye;
        const double roofDistance = length(toRoof);
        // Yaw is taken from target to eye, so yaw 0 looks towards negative z; pitch is the arcsine
        // of rise over distance and is positive upwards. The zero test keeps 0 / 0 out of the
        // arcsine.
        pose(roofEye, static_cast<float>(std::atan2(roofEye.x - roof.x, roofEye.z - roof.z)),
             roofDistance == 0.0 ? 0.0f : static_cast<float>(std::asin(toRoof.y / roofDistance)));
        app.updateBuildPreview();

        expect(report, app.lastPlacementTarget.partId == 0 && app.lastPlacementTarget.hitSurface,
               "Canopy mesh is the actual ray-hit surface");
        // Besides the preview's own valid flag, the World is asked separately whether the
        // previewed lamp has something to hang from.
        expect(report, app.placement.valid && app.world.isHangingLampSupported(app.placement.previewPart),
               "Grid-snapped ring preview reaches visible canopy surface");
        capture("0722-lantern-ring-preview.png");

        app.confirmPlacement();
        // expect hands back the outcome, and hanging reads parts.back(), which needs a list that
        // is not empty.
        if (expect(report, !app.world.parts.empty(), "App placement creates a lantern")) {
            hanging();
        }

        // hanging switches build mode off and clears the placement, so both the mode and the face
        // have to be set again before the next preview.
        app.buildMode = true;
        app.attachFaceIndex = 1;
        // The pitch is minus the arctangent of 1.65, about 59 degrees down. From an eye 1.65 high
        // the view meets height 0 one unit ahead, at x = 1, z = 1.
        pose(singlePrecision(1.0f, 1.65f, 2.0f), 0.0f, -1.0259324f);
        app.updateBuildPreview();
        expect(report,
               app.placement.valid && std::strcmp(attachFaceAt(app.placement.previewPart, 1).name, "Base") == 0,
               "Base anchor is available in the actual build preview");
        capture("0722-lantern-base-preview.png");

        app.buildMode = false;
        app.placement = PlacementState{};
    }

    FixtureReport report;

private:
    void stage()
    {
        // The held assembly, drag and cursor cache belong to the App, not the World, so replacing
        // the World alone would carry them over from an earlier fixture.
        app.cancelHeldAssembly();
        resetPlacementDrag(app);
        app.cursorMode = App::CursorModeCache{};
        World world;
        world.campEnabled = false;
        world.jeepPresent = false;
        world.heatSeverity = 0;
        world.hotbar = Hotbar{};
        world.hotbar[4].kind = kindValue(ItemKind::HangingCampLamp);
        world.hotbar[4].count = 3;
        world.hotbar[4].condition = 100.0f;
        if (hooks.staged) {
            hooks.staged(world);
        }
        app.world = std::move(world);
        app.selectedHotbarSlot = 4;
        app.screen = App::Screen::Playing;
        setBuildToggles(app, true, false, true, true);
        app.attachFaceIndex = 0;
        app.noticeTime = 0.0f;
        app.placement = PlacementState{};
        app.connectionMode = false;
    }

    // Lamp steps 5 to 7, run only once a part exists.
    void hanging()
    {
        // A copy, so it keeps the state from before the physics steps; the later position is read
        // from the list again, or a move would go unseen.
        const Part lamp = app.world.parts.back();
        const Vec3 placed = app.world.partWorldPosition(lamp);
        const Assembly* build = app.world.assemblyById(lamp.assemblyId);
        expect(report, build != nullptr && !build->falling,
               "App confirmed ring mounting stays attached");
        // 120 steps of 1/60 s make two seconds. The lamp may shift by less than 0.001 in that
        // time.
        for (int step = 0; step < 120; ++step) {
            app.world.stepLooseItems(1.0f / 60.0f);
        }
        const Vec3 after = app.world.partWorldPosition(app.world.parts.back());
        expect(report, length(after - placed) < 0.001, "Confirmed App lantern does not fall during physics");

        LightTarget target;
        target.partId = app.world.parts.back().id;
        std::string message;
        app.world.toggleLight(target, message);
        app.buildMode = false;
        app.placement = PlacementState{};
        const Vec3 eye = singlePrecision(0.0f, 1.7f, 4.5f);
        const Vec3 toLamp = placed - eye;
        pose(eye, static_cast<float>(std::atan2(eye.x - placed.x, eye.z - placed.z)),
             static_cast<float>(std::asin(toLamp.y / length(toLamp))));
        capture("0722-lantern-hanging.png");
    }

    // Feet below the eye by the posture's eye height.
    void pose(const Vec3& eye, float yaw, float pitch)
    {
        // The eye height depends on the character's current posture, so the posture has to be
        // settled before a pose is taken.
        const double eyeHeight = eyeHeightForPosture(static_cast<uint32_t>(app.world.character.posture));
        app.world.playerPosition = Vec3{eye.x, eye.y - eyeHeight, eye.z};
        app.world.playerYaw = yaw;
        app.world.playerPitch = pitch;
    }

    void capture(const std::string& fileName)
    {
        CaptureRule rule;
        rule.recording = CaptureRecording::FixedSentence;
        rule.sentence = exportSentence;
        captureApp(app, report, saveRootParent(app), fileName, AppCaptureSteps{}, rule);
    }

    // Both are references, so the run must not outlive the arguments of runLanternCheck.
    App& app;
    const LanternCheckHooks& hooks;
};

}  // namespace

bool runLanternCheck(App& app, std::ostream& report, const LanternCheckHooks& hooks)
{
    LanternRun run(app, report, hooks);
    run.run();
    writeSummary(run.report, SummaryForm::Semicolon, "0.7.22 lantern application");
    return run.report.failures == 0;
}

}  // namespace korvale
