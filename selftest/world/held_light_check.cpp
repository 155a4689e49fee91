/*
 * Stages an empty-handed player at night in a new World, then changes one thing at a time, such as
 * the slot, lamp condition, posture or build mode, and compares the renderer's held light report
 * after each change. The second half moves the local player aside and draws a remote actor through
 * a fixed camera, with a lamp, without one, and then with no actor at all. The order matters: the
 * first lit frame is the baseline for the worn lamp, and the steps rely on the slots and
 * conditions left by those before them.
 */
#include "selftest/world/held_light_check.h"

// Every check is non-fatal and reads the renderer's reports of the frame just drawn, so a
// lamp or light that lingers for a frame fails where it lingers.

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/renderer_statistics.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/light_sources.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Shared by all captures of this run, so their results appear under one sentence whichever picture
// is concerned.
constexpr const char* exportSentence = "Held lantern view exports";

// Used for both the local hotbar and the remote actor, so the two halves of the run differ in who
// holds the lamp and not in the lamp.
ItemRecord campLamp(float condition)
{
    ItemRecord lamp;
    lamp.kind = kindValue(ItemKind::HangingCampLamp);
    lamp.count = 1;
    lamp.condition = condition;
    return lamp;
}

// Keeps references to the App, the report and the hooks, so all three must outlive the run.
class HeldLightRun {
public:
    HeldLightRun(App& app, FixtureReport& report, const HeldLightCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), directory(saveRootParent(app) / "held-light-views")
    {
    }

    void run()
    {
        // Staging comes first because it selects slot 6, which is empty; the first frames need
        // bare hands.
        stage();
        std::filesystem::create_directories(directory);

        frames();
        HeldLightReport r = app.renderer.heldLightReport();
        expect(report, r.lightsEmitted == 0 && !r.firstPersonLamp,
               "Empty hotbar selection has no held lamp or dynamic light");
        capture("01-empty-hands-night.png");

        app.selectedHotbarSlot = 4;
        frames();
        // Kept to the end of the run as the reading at full condition, against which the worn lamp
        // is measured.
        const HeldLightReport a = app.renderer.heldLightReport();
        capture("02-lantern-first-person-night.png");
        expect(report, a.firstPersonLamp && a.handPoseDrawn && a.lightsEmitted == 1,
               "Selecting a lantern draws its hand pose and exactly one dynamic light");
        expect(report, a.ringDistance < 0.001f && a.lightPower > 0.0f,
               "Visible lantern ring meets the hand and emits light");
        const LocalViewReport view = app.renderer.localViewReport();
        expect(report, !view.localBodyDrawn && !view.localHeadDrawn,
               "Held lantern preserves first-person head and torso protection");
        // Drawing the lamp must leave the World as it was: no part placed, and still one lamp in
        // the slot.
        expect(report, app.world.parts.empty() && app.world.hotbar[4].count == 1,
               "Held lantern does not create a placed item or consume stock");

        // At condition 25 the power must be a quarter of the first reading. If that was 0.8, the
        // accepted values lie between 0.199 and 0.201.
        app.world.hotbar[4].condition = 25.0f;
        frames();
        const HeldLightReport b = app.renderer.heldLightReport();
        capture("03-worn-lantern-night.png");
        expect(report, std::fabs(b.lightPower - 0.25f * a.lightPower) < 0.001f,
               "Carried lamp condition scales the same output used by world fixtures");

        // Full condition is restored first, so posture is the one difference from the first lit
        // frame.
        app.world.hotbar[4].condition = 100.0f;
        app.world.character.posture = Posture::Crouching;
        frames();
        const HeldLightReport c = app.renderer.heldLightReport();
        capture("04-lantern-crouched.png");
        expect(report, c.firstPersonLamp && c.handPoseDrawn && c.ringDistance < 0.001f,
               "Crouching keeps the held lantern attached to its hand");

        app.world.character.posture = Posture::Standing;
        // Asks the App directly, with no frame drawn. A count of 0 is its answer for no lamp in
        // the hand, although slot 4 is still selected and filled.
        app.buildMode = true;
        expect(report, app.heldLanternLight().count == 0, "Placement mode suppresses the independent hand lantern");

        app.buildMode = false;
        app.selectedHotbarSlot = 6;
        frames();
        const HeldLightReport d = app.renderer.heldLightReport();
        expect(report, !d.firstPersonLamp && !d.handPoseDrawn && d.lightsEmitted == 0,
               "Switching slots removes hand geometry and light in the next frame");

        // Slot 4 is selected again with a condition of 0. The lamp must still be drawn while its
        // light is gone, so model and light are judged separately.
        app.selectedHotbarSlot = 4;
        app.world.hotbar[4].condition = 0.0f;
        frames();
        const HeldLightReport e = app.renderer.heldLightReport();
        expect(report, e.firstPersonLamp && e.lightsEmitted == 0, "Broken lantern remains visible with no emitted light");

        app.world.hotbar[4].condition = 100.0f;
        // This spot is remembered for the remote actor and for the camera that looks at it, since
        // the local player is moved away next.
        const Vec3 p = app.world.playerPosition;
        const WorldCamera camera = perspectiveCamera(
            p + Vec3{static_cast<double>(2.7f), static_cast<double>(1.55f), static_cast<double>(-2.5f)},
            p + Vec3{0.0, static_cast<double>(1.15f), static_cast<double>(-0.15f)}, 46.0f);
        // Moves the local player 12 m along x and onto the terrain height there, out of the
        // actor's place. Slot 4 stays selected with a full lamp, so counting exactly one lamp and
        // one light also shows that the local lamp adds nothing to this scene.
        const double x = p.x + 12.0;
        app.world.playerPosition = Vec3{x, terrainHeight(app.world.seed, app.world.generation, x, p.z), p.z};
        app.world.timeOfDay = 10.0f;
        const auto remoteFrame = heldLightSceneFrame(app, camera);
        RemoteActor remote;
        remote.characterId = 42;
        remote.position = p;
        remote.lantern = campLamp(100.0f);
        const std::vector<RemoteActor> holding{remote};

        const HeldLightReport f = remoteFrame(holding);
        capture("05-remote-lantern-hand.png");
        expect(report, f.lampsDrawn == 1 && f.lightsEmitted == 1 && !f.firstPersonLamp,
               "Remote actor owns one visible lantern and one dynamic light");

        app.world.timeOfDay = 0.0f;
        remoteFrame(holding);
        capture("06-remote-lantern-night.png");

        // The copy keeps the same character id and position, so the empty hand is the only change
        // the renderer sees.
        std::vector<RemoteActor> emptyHanded = holding;
        emptyHanded.front().lantern = ItemRecord{};
        const HeldLightReport g = remoteFrame(emptyHanded);
        expect(report, g.lampsDrawn == 0 && g.lightsEmitted == 0,
               "Remote slot change removes the light without waiting for animation refresh");

        // Puts the lamp back for a frame, because the last one was empty-handed and the disconnect
        // needs a lit rig to remove. The empty list then stands for the actor leaving.
        remoteFrame(holding);
        const HeldLightReport h = remoteFrame({});
        expect(report, h.lampsDrawn == 0 && h.lightsEmitted == 0 && app.renderer.cacheStats().remoteRigs == 0,
               "Disconnect clears the remote rig and its light immediately");

        app.selectedHotbarSlot = 6;
        app.hudHidden = false;
    }

private:
    App& app;
    FixtureReport& report;
    const HeldLightCheckHooks& hooks;
    std::filesystem::path directory;

    // Ends any held assembly and placement drag before the old World is replaced, so neither
    // carries over into the new one.
    void stage()
    {
        app.cancelHeldAssembly();
        resetPlacementDrag(app);

        World world;
        world.campEnabled = false;
        world.jeepPresent = false;
        // The camp is both disabled and placed some 10 km away, and sites within 600 m of the
        // player are suppressed, which keeps other lights and objects out of the counts.
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.playerPosition = Vec3{200.0, terrainHeight(world.seed, world.generation, 200.0, 200.0), 200.0};
        world.timeOfDay = 0.0f;
        world.heatSeverity = 0;
        world.hungerEnabled = false;
        world.thirstEnabled = false;
        world.hotbar = Hotbar{};
        world.hotbar[4] = campLamp(100.0f);
        world.playerPitch = -0.13f;
        for (const PointOfInterest& site : world.pointsOfInterestNear(600.0f, world.playerPosition)) {
            // A set past its limit would make the World unloadable.
            if (world.suppressedSites.size() < maxSuppressedSites) {
                world.suppressedSites.insert(site.id);
            }
        }
        // Runs after the staging is complete but before the App takes the World, so a change made
        // by the hook is in force from the first frame.
        if (hooks.staged) {
            hooks.staged(world);
        }
        app.world = std::move(world);
        app.worldOpen = true;
        app.screen = App::Screen::Playing;
        app.buildMode = false;
        app.connectionMode = false;
        app.placement = PlacementState{};
        app.hudHidden = true;
        app.thirdPersonDistance = 0.0f;
        app.options.headBob = 0.0f;
        app.options.shadows = 1;
        app.remoteCharacters.clear();
        app.selectedHotbarSlot = 6;
    }

    // Reports are read after the second frame, so a change has one frame to settle.
    void frames()
    {
        app.draw();
        app.draw();
    }

    void capture(const std::string& fileName)
    {
        captureScene(report, directory, fileName, CaptureRule{CaptureRecording::FixedSentence, exportSentence});
    }
};

}  // namespace

bool runHeldLightCheck(App& app, std::ostream& stream, const HeldLightCheckHooks& hooks)
{
    FixtureReport report{stream};
    // The run is a temporary that ends with this statement; the summary then counts the finished
    // report.
    HeldLightRun(app, report, hooks).run();
    writeSummary(report, SummaryForm::Semicolon, "0.7.28 held lantern");
    return report.failures == 0;
}

}  // namespace korvale
