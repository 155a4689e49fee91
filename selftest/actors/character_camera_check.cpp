/*
 * Drives the local character's cameras through staged scenes and compares what the renderer
 * reports with what the geometry demands. One CameraRun holds copies of the App state it is about
 * to change, stages a fixed World, then walks through postures, a jump, a retracted camera, seats
 * and a loose panel. Each step writes body, view angles or chase distance straight into the App,
 * has a frame drawn or an eye point computed, and hands the verdict to the shared report. Steps
 * lean on the state the previous one leaves, above all chase distances of zero and the player at
 * the stand point.
 */
#include "selftest/actors/character_camera_check.h"

// Every check is soft: the run always reaches its restore and summary. The spare
// renderer is constructed but never loaded, so its eye points prove that the eye
// geometry needs neither GPU models nor a drawn frame.

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/renderer_reports.h"
#include "selftest/support/character_view_checks.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/vehicles/seats.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Serves both for distances between eye points and for the difference of two up vectors, so it
// must stay tight enough for either.
constexpr double eyeTolerance = 1e-4;
constexpr int32_t jeepPassengerSeat = -1;  // the jeep's passenger seat as a seat reference
// The eleven lowest bits set, 0x7ff being 2^11 - 1.
constexpr uint32_t wholeJeep = 0x7ff;

using Outfit = std::array<int32_t, clothingSlotCount>;
// The first entry is the bare body the others are measured against. The other two share their four
// middle slots and differ only in the first and last, 29 against 30 and 39 against 40.
constexpr std::array<Outfit, 3> outfits{{
    {0, 0, 0, 0, 0, 0},
    {29, 32, 34, 36, 38, 39},
    {30, 32, 34, 36, 38, 40},
}};

struct SeatedLook {
    float yaw;
    float pitch;
};
// Straight ahead, steeply down, far round to both sides and steeply up. The angles are radians, so
// 2.5 is about 143 degrees and looks behind the shoulder.
constexpr std::array<SeatedLook, 5> seatedLooks{{{0.0f, 0.0f}, {0.0f, -1.25f}, {2.5f, 0.0f}, {-2.5f, 0.0f},
                                                 {0.0f, 1.25f}}};

// Vehicle 0 means the jeep, whose seat is 0 for the driver, negative for the passenger or the id
// of a seat part placed on it. Any other vehicle is an assembly id and its seat is a part id.
struct SeatCase {
    std::string name;
    int32_t vehicle = 0;
    int32_t seat = 0;
};

class CameraRun {
public:
    // The copies are taken here, so the object has to be built before anything is staged.
    CameraRun(App& app, std::ostream& stream, const CharacterCameraHooks& hooks)
        : app(app), report{stream}, hooks(hooks), savedWorld(app.world), savedScreen(app.screen),
          savedHudHidden(app.hudHidden), savedOptions(app.options), savedRemotes(app.remoteCharacters),
          savedSeatedChase(app.seatedChaseDistance), savedOnFootChase(app.thirdPersonDistance)
    {
    }

    // The order matters: vehicleSeats() empties the part list, which leaves the panel of
    // chaseCameraCollision() as the only part its ray can meet. Restoring comes before the summary
    // and does not depend on any verdict.
    bool run()
    {
        folder = captureFolder(app, "character-camera-views");
        stage();
        for (int32_t posture = 0; posture < 7; ++posture) {
            stance(posture);
        }
        jumpApex();
        retractedChaseCamera();
        vehicleSeats();
        chaseCameraCollision();

        app.world = savedWorld;
        app.screen = savedScreen;
        app.hudHidden = savedHudHidden;
        app.options = savedOptions;
        app.remoteCharacters = savedRemotes;
        app.seatedChaseDistance = savedSeatedChase;
        app.thirdPersonDistance = savedOnFootChase;
        writeSummary(report, SummaryForm::SemicolonCaptures, characterCameraTitle);
        return report.failures == 0;
    }

private:
    App& app;
    FixtureReport report;
    // Held by reference, so the caller's hooks must outlive the run.
    const CharacterCameraHooks& hooks;
    const World savedWorld;
    const App::Screen savedScreen;
    const bool savedHudHidden;
    const Options savedOptions;
    const std::vector<RemoteCharacterView> savedRemotes;
    const float savedSeatedChase;
    const float savedOnFootChase;
    std::filesystem::path folder;
    Renderer spare;  // never loaded
    Vec3 ground;     // G: the on-foot stand point

    World& world() { return app.world; }
    CharacterState& body() { return app.world.character; }

    void captureShown(const std::string& name)
    {
        const CaptureRule rule{CaptureRecording::FixedSentence, "Camera visual checkpoint exports",
                               CaptureCounting::Always};
        captureScene(report, folder, name, rule);
    }

    // Builds the World aside and assigns it whole, so nothing of the player's own journey leaks
    // into the scene. The hook comes last and therefore sees, and can spoil, the finished state.
    void stage()
    {
        World staged;
        staged.seed = 1977;
        staged.campEnabled = false;
        staged.campPosition = Vec3{10000.0, 0.0, 10000.0};
        staged.initialStockAdded = true;
        // Needs the seed set above; taken earlier, the height would belong to another terrain and
        // the player would float or sink.
        ground = Vec3{200.0, terrainHeight(staged.seed, staged.generation, 200.0, 200.0), 200.0};
        staged.playerPosition = ground;
        staged.jeepPosition = Vec3{250.0, 0.0, 250.0};
        staged.timeOfDay = 10.0f;
        staged.elapsedSeconds = 12.0f;
        app.world = staged;
        app.screen = App::Screen::Playing;
        app.hudHidden = true;
        app.noticeTime = 0.0f;
        app.screenshotToastTime = 0.0f;
        app.options.shadows = 2;
        app.options.headBob = 1.0f;
        // Zero for both chase distances means first person; the later steps raise one of them for
        // a third-person frame and set it back.
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
        app.remoteCharacters.clear();
        if (hooks.staged) {
            hooks.staged(app);
        }
    }

    Vec3 onFootEye() { return app.renderer.characterEyePoint(world(), app.options.headBob); }

    // Checks one posture: first the eye geometry against the unloaded renderer, then each outfit
    // at three pitches, and at the end one picture in first and one in third person.
    void stance(int32_t posture)
    {
        body().clothing = outfits[0];
        body().clothingCondition.fill(100.0f);
        body().combat = CombatState{};
        body().running = false;
        body().posture = static_cast<Posture>(posture);
        body().stridePhase = 0.7f;
        // Postures 0 to 3 are checked in mid-stride and 4 to 6 at rest. Together with the stride
        // phase this gives the head bob something to act on.
        body().groundSpeed = posture < 4 ? 1.1f : 0.0f;
        world().playerYaw = 0.6f;
        world().playerPitch = 0.0f;

        // Two units up the feet are clear of the ground. The loaded renderer may follow drawn
        // ground that the spare one does not have, which could part the two results for a reason
        // other than the eye geometry.
        world().playerPosition = ground + Vec3{0.0, 2.0, 0.0};
        // The literal 1.0f has to equal the head bob set in stage(), because onFootEye() reads it
        // from the options.
        expect(report, length(spare.characterEyePoint(world(), 1.0f) - onFootEye()) < eyeTolerance,
               "On-foot eye geometry is available before initialization or first draw");
        world().playerPosition = ground;

        for (std::size_t n = 0; n < outfits.size(); ++n) {
            // The eye stands on the drawn ground, which the frames between outfits may
            // still be streaming in: the bare eye is taken again on the same ground.
            body().clothing = outfits[0];
            // From the second outfit on, the pitch is still 1.38 from the loop below. That does no
            // harm, since both readings of a pair share it.
            const Vec3 bare = onFootEye();
            body().clothing = outfits[n];
            expect(report, length(onFootEye() - bare) < eyeTolerance,
                   "Equipping hats, scarf and boots cannot move on-foot eyes before mesh rebuild");
            // Level, then about 79 degrees down and up, where the lens comes closest to the chest
            // and the hat.
            for (const float pitch : {0.0f, -1.38f, 1.38f}) {
                world().playerPitch = pitch;
                checkCameraPoses(app, report);
                // One posture is enough for the downward picture, so this yields three files, one
                // for each outfit.
                if (posture == 0 && pitch == -1.38f) {
                    captureShown("standing-down-outfit-" + std::to_string(n) + ".png");
                }
            }
        }

        const std::string stem = "stance-" + std::to_string(posture);
        world().playerPitch = -0.45f;
        app.draw();
        captureShown(stem + "-first-person.png");
        app.thirdPersonDistance = 4.0f;
        app.draw();
        // The report describes the latest frame, so it has to be read after the draw that follows
        // the switch to third person.
        const LocalViewReport view = app.renderer.localViewReport();
        expect(report, view.localHeadDrawn && view.exteriorLimbsDrawn && view.protectionRadius == 0.0f,
               "Switching to third person restores complete local head and body");
        captureShown(stem + "-third-person.png");
        // The next posture's pose checks expect first person again.
        app.thirdPersonDistance = 0.0f;
    }

    // Puts the body 0.8 above the ground while it still rises at 2.0. Position and
    // heightAboveGround are raised by the same amount so that they agree, and all three values are
    // put back for the steps that follow.
    void jumpApex()
    {
        // The posture loop ends on posture 6, so standing has to be set again.
        body().posture = Posture::Standing;
        body().groundSpeed = 0.0f;
        world().playerPosition = ground + Vec3{0.0, 0.8, 0.0};
        world().verticalSpeed = 2.0f;
        world().heightAboveGround = 0.8f;
        checkCameraPoses(app, report);
        world().playerPosition = ground;
        world().verticalSpeed = 0.0f;
        world().heightAboveGround = 0.0f;
    }

    // Imitates a chase camera pulled in all the way by giving drawFrame() a camera that sits at
    // the eyes. The renderer then has to hide the head because of where the camera is.
    void retractedChaseCamera()
    {
        world().playerYaw = 0.6f;
        // Relies on the on-foot chase distance being zero; otherwise the camera would stand behind
        // the body and no protection would be due.
        const ViewCamera eye = app.viewCamera();
        RemoteActor neighbour;
        neighbour.characterId = 42;
        // Two units away, near enough to show that hiding the local head leaves other heads alone.
        neighbour.position = Vec3{ground.x, ground.y, ground.z - 2.0};
        const std::vector<RemoteActor> remotes{neighbour};
        const PlacementPreview nothing{};
        BeginDrawing();
        app.renderer.drawFrame(world(), eye, &nothing, 1, 2, true, false, &remotes, 0, ItemRecord{});
        EndDrawing();
        const LocalViewReport view = app.renderer.localViewReport();
        expect(report, !view.localHeadDrawn && view.protectionRadius > 0.0f,
               "A chase camera retracted into the head automatically gains first-person protection");
        expect(report, view.remoteActorsDrawn == 1,
               "Local lens protection does not hide the head of a nearby remote player");
    }

    Part* partById(int32_t id) { return world().findPart(id); }

    // The position is in the carrier's own frame, as its small numbers show beside a stand point
    // at 200. A seat belongs either to an assembly or, with assembly 0 and onJeep set, to the
    // jeep.
    int32_t appendSeat(int32_t assemblyId, bool onJeep, const Vec3& position, float yaw)
    {
        AppendedPart seat;
        seat.kind = kindValue(PartKind::PassengerSeat);
        seat.position = position;
        seat.yaw = yaw;
        seat.pitch = -0.12f;
        seat.assemblyId = assemblyId;
        const int32_t id = appendPart(world(), seat);
        // Roll and onJeep are set on the stored part once it has an id. The pointer is used at
        // once, before another append could move the list.
        Part& part = *partById(id);
        part.roll = 0.15f;
        part.onJeep = onJeep;
        return id;
    }

    // Tilts both vehicles about two axes so that no seat's up vector is vertical; a camera that
    // simply used the world's up would fail in seat().
    void vehicleSeats()
    {
        world().jeepPosition = ground;
        world().jeepComponentMask = wholeJeep;
        world().jeepYaw = 0.7f;
        world().jeepPitch = 0.21f;
        world().jeepRoll = -0.18f;

        const int32_t bus = world().spawnCompactBus(-0.5f, 100.0f, Vec3{ground.x + 20.0, ground.y, ground.z});
        if (Assembly* build = world().findAssembly(bus)) {
            build->pitch = 0.17f;
            build->roll = 0.12f;
        }
        int32_t busDriver = 0;
        // Stays 0 if the bus has no driver seat, and the seat checks then report the trouble.
        for (const Part& part : world().parts) {
            if (part.kind == kindValue(PartKind::DriverSeat) && part.assemblyId == bus) {
                busDriver = part.id;
            }
        }
        const int32_t tilted = appendSeat(bus, false, Vec3{0.45, 1.5, 0.7}, 0.8f);
        const int32_t freePlaced = appendSeat(0, true, Vec3{0.0, 1.4, 1.1}, -1.1f);

        const SeatCase cases[5] = {{"jeep-driver", 0, 0},
                                   {"jeep-passenger", 0, jeepPassengerSeat},
                                   {"bus-driver", bus, busDriver},
                                   {"custom-tilted-passenger", bus, tilted},
                                   {"jeep-freeplaced-seat", 0, freePlaced}};
        for (const SeatCase& seatCase : cases) {
            seat(seatCase);
        }

        // The player leaves the seat while its part still exists; only then are parts, assemblies
        // and their storages removed.
        world().clearPlayerSeat();
        world().parts.clear();
        notePartListChanged(world());
        world().assemblies.clear();
        // Storages carried by the removed builds would be left hanging on nothing.
        std::erase_if(world().storages, [](const Storage& storage) { return storage.assemblyId != 0; });
    }

    void seat(const SeatCase& seatCase)
    {
        world().clearPlayerSeat();
        const SeatPose pose = world().seatPose(seatCase.vehicle, seatCase.seat, 0);
        expect(report, pose.valid, "Camera fixture has a usable vehicle seat");
        // Moves the body onto the seat, so distance cannot be the reason that entering fails.
        world().playerPosition = pose.seatPosition;
        std::string message;
        const bool entered = world().takeSeat(seatCase.vehicle, seatCase.seat, message, -1);
        // Without a seated player the remaining comparisons would mean nothing, so this case ends
        // here and the next one still runs.
        if (!expect(report, entered, "Camera fixture enters its actual driver or passenger seat")) {
            return;
        }

        app.seatedChaseDistance = 0.0f;
        // Taken in whatever outfit the previous step left on; every outfit below must give the
        // same point.
        const Vec3 anchor = app.renderer.seatedEyePoint(world());
        expect(report, length(spare.seatedEyePoint(world()) - anchor) < eyeTolerance,
               "Vehicle eye anchor works before model initialization in all seat types");
        for (const Outfit& outfit : outfits) {
            body().clothing = outfit;
            expect(report, length(app.renderer.seatedEyePoint(world()) - anchor) < eyeTolerance,
                   "Vehicle lens stays at the same physical eyes across all outfits");
            for (const SeatedLook& look : seatedLooks) {
                world().playerYaw = look.yaw;
                world().playerPitch = look.pitch;
                checkCameraPoses(app, report);
                // The pose was read before entering and the vehicle stands still, so the up vector
                // must be the seat's own whichever way the head turns.
                expect(report, length(app.viewCamera().up - pose.up) < eyeTolerance,
                       "Vehicle camera up follows the actual rotated and tilted seat");
            }
        }

        world().playerYaw = 0.0f;
        world().playerPitch = -0.2f;
        app.draw();
        captureShown(seatCase.name + "-first-person.png");
        app.seatedChaseDistance = 5.0f;
        app.draw();
        const LocalViewReport view = app.renderer.localViewReport();
        expect(report, view.localHeadDrawn && view.protectionRadius == 0.0f,
               "Vehicle third-person switch restores full actor geometry");
        captureShown(seatCase.name + "-third-person.png");
        app.seatedChaseDistance = 0.0f;
    }

    // The panel's centre is 2 units along z and it is 0.125 thick, so its near face lies 1.9375
    // from the ray's start. The limit of 2.1 accepts that face and rejects anything well behind
    // it, and the height of 3 keeps the ray off the ground.
    void chaseCameraCollision()
    {
        AppendedPart panel;
        panel.kind = kindValue(PartKind::PlywoodPanel);
        panel.position = Vec3{200.0, ground.y + 3.0, 202.0};
        panel.size = Vec3{2.0, 2.0, 0.125};
        appendPart(world(), panel);
        const AimHit hit = app.renderer.pickAimTarget(world(), false, nullptr, nullptr, 4.0f,
                                                      Vec3{200.0, ground.y + 3.0, 200.0}, Vec3{0.0, 0.0, 1.0}, 0,
                                                      nullptr, nullptr);
        expect(report, hit.hit && hit.distance < 2.1f,
               "A jeep chase camera still collides with loose world parts when its own domain is excluded");
    }
};

}  // namespace

bool runCharacterCameraCheck(App& app, std::ostream& report, const CharacterCameraHooks& hooks)
{
    // The temporary lives until run() has returned, so its copies and the spare renderer last for
    // the whole check.
    return CameraRun(app, report, hooks).run();
}

}  // namespace korvale
