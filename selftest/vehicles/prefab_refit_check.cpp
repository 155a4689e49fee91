/*
 * Drives the App through removing factory-fitted parts and putting them back, and checks that each
 * lands in its old pose, on its old parent, with its item record unchanged. RefitRun holds the
 * stages, which share one App: a stage replaces app.world, resets the placement flags, aims the
 * player, lets updateBuildPreview fill app.placement, and compares that with a pose recorded
 * beforehand. Aim comes from the rendered eye, so position and posture have to be set before
 * lookAt, and the preview refreshed after it. SavedRefitState brackets the whole run, while the
 * free functions at the end hold the scenario table, the slot and part searches, the site search
 * and the file reader.
 */
#include "selftest/vehicles/prefab_refit_check.h"

// Order of the run: the user copy (only with a fixture world), the jeep engine preview,
// then the eleven roadster scenarios, each on a fresh World. Every check is required, so
// the first failure throws out of the whole run; the App is put back and the summary
// written on every path. The user's file is read once into memory before any check and
// never opened for writing; the only files written are the captures in the report
// directory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "gfx/gfx.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// One number serves three purposes: the hotbar index that holds the engine item, the jeep
// component index given to jeepComponentOffset and compared with placement.jeepSlot, and the bit
// number in jeepComponentMask. Changing it for one use changes all three.
constexpr uint32_t engineSlot = 4;
// Bit 4 is clear here (0x76f ends in binary 0110 1111), which is the bit writeEngineLine tests
// with 1u << engineSlot. The engine must count as absent, or there would be no vacant place for
// the preview to find.
constexpr uint32_t jeepWithoutEngineOrHood = 0x76f;
constexpr double refitTolerance = 0.002;  // metres, and for unit directions
constexpr double aimReach = 12.0;         // metres of the raw camera ray
constexpr double staleWalk = 25.0;        // metres along +x after the drag

// A copy of the App state that the run overwrites, taken before the first stage and written back
// after the last. A field that a new stage changes has to be added in three places: the member
// list, the constructor's initialisers and restore. One left out of restore would leak from the
// check into whatever uses the App next.
struct SavedRefitState {
    World world;
    App::Screen screen;
    PlacementState placement;
    App::StockDrag stockDrag;
    bool buildMode;
    bool jeepAttachment;
    bool surfaceSnap;
    bool gridSnap;
    bool worldOpen;
    bool connectionMode;
    bool hudHidden;
    int32_t selectedHotbarSlot;
    float seatedChaseDistance;
    float thirdPersonDistance;
    float placementYaw;
    float placementPitch;
    float placementRoll;
    float heightOffset;
    float distanceOffset;
    InventoryGridKind selectionGrid;
    int32_t selectionId;
    int32_t attachFaceIndex;
    float sawOffset;
    App::FuelHoseTool fuelHoseTool;
    PlacementTarget lastPlacementTarget;
    std::string notice;
    float noticeTime;

    explicit SavedRefitState(const App& app)
        : world(app.world), screen(app.screen), placement(app.placement), stockDrag(app.stockDrag),
          buildMode(app.buildMode), jeepAttachment(app.jeepAttachment), surfaceSnap(app.surfaceSnap),
          gridSnap(app.gridSnap), worldOpen(app.worldOpen), connectionMode(app.connectionMode),
          hudHidden(app.hudHidden), selectedHotbarSlot(app.selectedHotbarSlot),
          seatedChaseDistance(app.seatedChaseDistance), thirdPersonDistance(app.thirdPersonDistance),
          placementYaw(app.placementYaw), placementPitch(app.placementPitch), placementRoll(app.placementRoll),
          heightOffset(app.heightOffset), distanceOffset(app.distanceOffset), selectionGrid(app.selectionGrid),
          selectionId(app.selectionId), attachFaceIndex(app.attachFaceIndex), sawOffset(app.sawOffset),
          fuelHoseTool(app.fuelHoseTool), lastPlacementTarget(app.lastPlacementTarget), notice(app.notice),
          noticeTime(app.noticeTime)
    {
    }

    // Assigns into the existing App and leaves the snapshot intact. The World is copied back
    // whole, so parts, inventory and player position staged by the run all go at once.
    void restore(App& app) const
    {
        app.world = world;
        app.screen = screen;
        app.placement = placement;
        app.stockDrag = stockDrag;
        app.buildMode = buildMode;
        app.jeepAttachment = jeepAttachment;
        app.surfaceSnap = surfaceSnap;
        app.gridSnap = gridSnap;
        app.worldOpen = worldOpen;
        app.connectionMode = connectionMode;
        app.hudHidden = hudHidden;
        app.selectedHotbarSlot = selectedHotbarSlot;
        app.seatedChaseDistance = seatedChaseDistance;
        app.thirdPersonDistance = thirdPersonDistance;
        app.placementYaw = placementYaw;
        app.placementPitch = placementPitch;
        app.placementRoll = placementRoll;
        app.heightOffset = heightOffset;
        app.distanceOffset = distanceOffset;
        app.selectionGrid = selectionGrid;
        app.selectionId = selectionId;
        app.attachFaceIndex = attachFaceIndex;
        app.sawOffset = sawOffset;
        app.fuelHoseTool = fuelHoseTool;
        app.lastPlacementTarget = lastPlacementTarget;
        app.notice = notice;
        app.noticeTime = noticeTime;
    }
};

// A point in the part's own frame: its offset from the part's centre on the part's axes.
Vec3 pointInPartFrame(const World& world, const Part& part, const Vec3& point)
{
    // Projecting the offset on the three part axes undoes the part's rotation, so the signs of the
    // result mean the same whatever way the build is facing. A point 0.6 back along axis 0 and 1.1
    // back along axis 2 gives (-0.6, 0, -1.1) for a car at any heading.
    const std::array<Vec3, 3> axes = world.partAxes(part);
    const Vec3 relative = point - world.partWorldPosition(part);
    return Vec3{dot(relative, axes[0]), dot(relative, axes[1]), dot(relative, axes[2])};
}

// Fields other than kind and count keep the defaults of ItemRecord.
ItemRecord singleItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    return item;
}

// Runs the stages against one App. It keeps references to the App, the report and the hooks, so
// these must outlive it; the runner builds it as a temporary that lives just for the call to
// run().
class RefitRun {
public:
    RefitRun(App& app, FixtureReport& report, const fs::path& directory, const fs::path& fixtureWorld,
             const PrefabRefitCheckHooks& hooks)
        : app(app), report(report), directory(directory), fixtureWorld(fixtureWorld), hooks(hooks),
          renderSceneFrame(aimCameraSceneFrame(app, sceneFrames::prefabRefit))
    {
    }

    // The stages may follow each other in one App because userCopy, jeepEngine and factoryRefit
    // each install their own World and call setPlacementFlags before checking anything.
    void run()
    {
        if (!fixtureWorld.empty()) {
            userCopy();
        }
        jeepEngine();
        for (int32_t index = 0; index < refitScenarioCount; ++index) {
            factoryRefit(index);
        }
    }

private:
    App& app;
    FixtureReport& report;
    fs::path directory;
    fs::path fixtureWorld;
    const PrefabRefitCheckHooks& hooks;
    std::function<void()> renderSceneFrame;

    // A false condition throws, and the code after a check relies on that: it dereferences
    // iterators, slots and findPart results that the check has just shown to exist. Making a check
    // non-fatal would need guards at those places.
    void check(bool condition, const std::string& sentence) { require(report, condition, sentence); }

    Vec3 renderedEye() const { return app.renderer.characterEyePoint(app.world, app.options.headBob); }

    // Solves the view angles from the eye as rendered, which depends on the player's position and
    // posture. Call it after crouchAt; moving the player afterwards leaves the angles pointing
    // past the target.
    void lookAt(const Vec3& target)
    {
        const ViewAngles angles = viewAnglesToward(renderedEye(), target, false);
        app.world.playerYaw = angles.yaw;
        app.world.playerPitch = angles.pitch;
    }

    // Puts the player on the ground at x, z, taking the height from the terrain. It leaves yaw and
    // pitch alone, so callers follow it with lookAt.
    void crouchAt(double x, double z)
    {
        World& world = app.world;
        world.character.posture = Posture::Crouching;
        world.playerPosition = Vec3{x, static_cast<double>(world.groundHeight(x, z)), z};
    }

    // The preview part is posed in its build's frame; its parent is the placement's target part.
    Vec3 previewWorldPosition() const
    {
        const Part& preview = app.placement.previewPart;
        return app.world.assemblyPointToWorld(preview.onJeep, preview.assemblyId, preview.position);
    }

    // The defaults, part 0 and not the jeep, are what is reported when the pick writes no result.
    struct RayOwner {
        int32_t partId = 0;
        bool jeep = false;
    };
    // The first thing the aim camera's centre ray meets within 12 m.
    RayOwner aimedOwner()
    {
        const ViewCamera camera = app.aimCamera();
        RayOwner owner;
        // The result comes back through the two pointers into owner. The direction is normalised
        // first, so the reach of 12 is in metres and does not depend on how far the camera's
        // target point lies from the camera.
        app.renderer.pickAimTarget(app.world, true, &owner.jeep, &owner.partId, static_cast<float>(aimReach),
                                   camera.position, unitOrZero(camera.target - camera.position), -1, nullptr,
                                   nullptr);
        return owner;
    }

    // Uses renderSceneFrame as the frame to draw while searching for a stand from which the given
    // part is hit. Callers treat a false result as a failed check, since recovery is meant to
    // start from a part the player can really aim at.
    bool aimPlayerAt(int32_t partId) { return searchRefitStand(app, partId, renderSceneFrame).found; }

    // The screen as last presented, exported; a failed export stops the run.
    void exportScreen(const std::string& fileName, const std::string& sentence)
    {
        // The namespace has to be spelled out, because the member function captureScene hides the
        // free function of the same name inside this class.
        korvale::captureScene(report, directory, fileName,
                              CaptureRule{CaptureRecording::Require, sentence, CaptureCounting::Always});
    }

    void captureScene(const std::string& fileName, bool withPreview, const WorldCamera& camera)
    {
        // The view receives a pointer to this local, so it must stay alive until the capture below
        // has been rendered. Without a preview an empty PlacementPreview is passed instead of a
        // null pointer.
        const PlacementPreview shown = withPreview ? app.placementPreview() : PlacementPreview{};
        SceneCaptureView view;
        view.camera = camera;
        view.settings = sceneFrames::prefabRefit;
        view.extras.preview = &shown;
        renderAndCaptureScene(app, report, view, directory, fileName,
                              CaptureRule{CaptureRecording::Require,
                                          "Actual side validation camera shows the wheel-to-kingpin fit",
                                          CaptureCounting::Always});
    }

    // Common starting point of each stage: factory snap on, grid snap off, build mode off, no
    // placement and no inventory selection. It runs after the stage's World is installed and
    // before a hotbar slot is selected, so that what selecting the slot switches on is not cleared
    // again.
    void setPlacementFlags()
    {
        app.screen = App::Screen::Playing;
        app.worldOpen = true;
        app.connectionMode = false;
        app.buildMode = false;
        app.jeepAttachment = false;
        app.surfaceSnap = true;
        app.gridSnap = false;
        app.seatedChaseDistance = 0.0f;
        app.placement = PlacementState{};
        app.cancelInventorySelection();
    }

    // Writes the three angles and two offsets directly, without a mouse gesture. The stages use
    // non-zero values to prove that something clears or keeps them, and zeros to get back to an
    // unadjusted preview.
    void explicitAdjustment(float yaw, float pitch, float roll, float distance, float height)
    {
        app.placementYaw = yaw;
        app.placementPitch = pitch;
        app.placementRoll = roll;
        app.distanceOffset = distance;
        app.heightOffset = height;
    }

    // Refits the missing front-left wheel in the loaded world, working on the decoded copy in
    // app.world. It first proves the preview with snap on, then with snap off, then behind an
    // occluder, and only then places the wheel, because the placement fills the slot the earlier
    // steps need vacant.
    void userCopy()
    {
        std::string text;
        World decoded;
        std::string message;
        const bool read = readProtectedWorldText(fixtureWorld, text);
        const bool loaded = read && deserializeWorld(text, decoded, message);
        // The decoder's message is attached only when the file was read but did not decode; a file
        // that could not be read has no decoder message to show.
        require(report, loaded, "Protected user-world copy loads through the production decoder",
                read && !loaded ? fixtureWorldDecodeLine(message) : std::string());
        app.world = std::move(decoded);
        setPlacementFlags();

        const int32_t slot = userCopyWheelSlot(app.world.hotbar);
        check(slot >= 0, "Actual user copy already holds its correctly measured removed wire wheel");
        const auto chassisAt = std::find_if(app.world.parts.begin(), app.world.parts.end(), [](const Part& part) {
            return part.kind == kindValue(PartKind::RoadsterFloor);
        });
        check(chassisAt != app.world.parts.end(), "Actual user copy retains the original roadster chassis");
        // Copied out of the parts list, because the world is replaced and its list grows later in
        // this stage, which would invalidate the iterator.
        const Part chassis = *chassisAt;
        const FittingSlot* vacant = nullptr;
        const std::vector<FittingSlot> slots = app.world.factoryFittingSlots(chassis);
        for (const FittingSlot& candidate : slots) {
            // Front-left is decided in the chassis's own frame, where it means negative x and
            // negative z. World coordinates would pick a different wheel for each heading of the
            // saved car.
            const Vec3 local = pointInPartFrame(app.world, chassis, candidate.worldPosition);
            if (!candidate.filled && candidate.part.kind == kindValue(PartKind::SpokedRoadWheel) && local.x < 0.0 &&
                local.z < 0.0) {
                vacant = &candidate;
                break;
            }
        }
        check(vacant != nullptr, "Actual user copy has the expected vacant front-left slot on its existing kingpin");
        // What is needed later is copied from the slot: its support, its world point and the held
        // item. They serve as the expected values after the placement has changed the world.
        const int32_t kingpin = vacant->supportPartId;
        const int32_t carId = chassis.assemblyId;
        const Vec3 slotPoint = vacant->worldPosition;
        const ItemRecord heldItem = app.world.hotbar[static_cast<std::size_t>(slot)];

        // The eye is read before the posture changes, and the player is then crouched on the
        // ground below it. The viewpoint therefore stays where the user's save had it, apart from
        // its height.
        const Vec3 eye = renderedEye();
        app.selectHotbarSlot(slot);
        crouchAt(eye.x, eye.z);
        lookAt(slotPoint + Vec3{0.0, 0.14, 0.0});
        resetPlacementDrag(app);

        renderSceneFrame();
        const RayOwner raw = aimedOwner();
        // The ray must miss the kingpin for the next check to mean anything: the preview then has
        // to reach the slot through the factory guide and not through a direct hit on the parent's
        // mesh.
        check(raw.partId != kingpin,
              "Actual camera ray through the empty wheel opening does not depend on hitting the tiny kingpin mesh");
        app.updateBuildPreview();
        const double error = horizontalDistance(previewWorldPosition(), slotPoint);
        // Written before the check that uses these values, so the report still holds them when
        // that check ends the run.
        report.report << "User-copy guide raw_owner=" << raw.partId
                      << " resolved_parent=" << app.placement.targetPart << " expected_parent=" << kingpin
                      << " valid=" << (app.placement.valid ? 1 : 0) << " preview_error=" << error << '\n';
        check(app.placement.valid && app.placement.targetPart == kingpin &&
                  app.placement.previewPart.assemblyId == carId && error < refitTolerance,
              "Actual held wheel previews at the original front-left mount through the user's normal viewpoint and "
              "aim");

        // Factory snap goes off and grid snap on, to show that the grid alone does not pull the
        // wheel to the slot. Either a different target or a preview more than 0.01 m away will do,
        // since a free placement may still rest against the kingpin.
        app.surfaceSnap = false;
        resetPlacementDrag(app);
        app.gridSnap = true;
        app.updateBuildPreview();
        check(app.placement.targetPart != kingpin ||
                  horizontalDistance(previewWorldPosition(), slotPoint) > 0.01,
              "Tab OFF does not select the empty factory guide even while the surface grid remains enabled");

        app.rotatePlacementByMouse(Vector2{33.0f, -11.0f});
        const float yaw = app.placementYaw;
        const float pitch = app.placementPitch;
        const float roll = app.placementRoll;
        app.updateBuildPreview();
        // Refers to the live preview, so it has to be read after updateBuildPreview. The sum above
        // 0.05 shows that the gesture turned something; without it, three zero angles would match
        // an unturned preview and pass.
        const Part& turned = app.placement.previewPart;
        check(std::fabs(yaw) + std::fabs(pitch) + std::fabs(roll) > 0.05f && std::fabs(turned.yaw - yaw) < 1e-4f &&
                  std::fabs(turned.pitch - pitch) < 1e-4f && std::fabs(turned.roll - roll) < 1e-4f,
              "The normal middle-mouse rotation gesture keeps its explicit free orientation with factory snap OFF");

        // Takes the test rotation out but keeps the current distance and height offsets, then
        // turns factory snap on again. The occluder test, the captures and the placement below all
        // need the snapped preview back.
        explicitAdjustment(0.0f, 0.0f, 0.0f, app.distanceOffset, app.heightOffset);
        app.surfaceSnap = true;
        app.gridSnap = false;
        resetPlacementDrag(app);
        app.updateBuildPreview();

        occluderControl(kingpin, slotPoint);

        renderSceneFrame();
        exportScreen("user-copy-front-left-preview.png", "Actual protected user-copy wheel preview captures");
        check(app.placement.slotSnapped, "Factory preview supplies the normal HUD's selected-position feedback");
        // The HUD is forced visible for this one draw and the former setting put back, so the
        // later captures are made as before.
        const bool hidden = app.hudHidden;
        app.hudHidden = false;
        app.draw();
        app.hudHidden = hidden;
        exportScreen("user-copy-front-left-normal-hud.png",
                     "Actual user-copy normal HUD shows the held wheel, optional snap controls and ready factory "
                     "position");
        const WorldCamera side =
            perspectiveCamera(app.world.assemblyPointToWorld(false, carId, Vec3{-2.3, 1.0, -2.0}), slotPoint, 43.0f);
        captureScene("user-copy-front-left-preview-side.png", true, side);

        // The reference for the comparison at the end, taken after the aiming and previews so that
        // only the placement lies between the two worlds. The next part id is noted too, because
        // the placed wheel is expected to receive it.
        const World before = app.world;
        const int32_t newId = app.world.nextPartId;
        // The order is that of a real click: press, refresh the preview, release, refresh again,
        // confirm. consumeClick must report a click and not a drag before confirmPlacement is
        // called.
        app.beginPlacementDrag();
        app.updateBuildPreview();
        check(app.consumeClick(), "Actual user-copy placement accepts the normal confirming press and release");
        app.updateBuildPreview();
        app.confirmPlacement();
        resetPlacementDrag(app);

        const Part* fitted = app.world.findPart(newId);
        check(fitted != nullptr && fitted->parentPartId == kingpin && fitted->assemblyId == carId &&
                  itemRecordsEqual(itemFromPart(*fitted), heldItem) &&
                  horizontalDistance(app.world.partWorldPosition(*fitted), slotPoint) < refitTolerance &&
                  app.world.hotbar[static_cast<std::size_t>(slot)].count == 0,
              "Actual user-copy wheel installs on its original bearing with correct dimensions and exactly one item "
              "consumed");

        // Undoes in a copy just what the placement should have changed: the new part, the emptied
        // hotbar slot and the id counter. Any other difference then shows up in the serialised
        // text.
        World after = app.world;
        std::erase_if(after.parts, [newId](const Part& part) { return part.id == newId; });
        notePartListChanged(after);
        after.hotbar[static_cast<std::size_t>(slot)] = heldItem;
        after.nextPartId = before.nextPartId;
        std::string beforeMessage;
        std::string afterMessage;
        const std::string beforeText = serializeWorld(before, beforeMessage);
        const std::string afterText = serializeWorld(after, afterMessage);
        // The test for non-empty text matters, because two serialisations that both failed with
        // empty results would otherwise compare as equal.
        check(!beforeText.empty() && beforeText == afterText,
              "Actual user-copy refit leaves the other wheels, parts, IDs, inventory, routes and state unchanged");

        app.placement = PlacementState{};
        renderSceneFrame();
        exportScreen("user-copy-front-left-installed.png", "Actual protected user-copy installed wheel captures");
        captureScene("user-copy-front-left-installed-side.png", false, side);
    }

    // A plywood panel halfway between the aim camera and the slot must hide the guide.
    void occluderControl(int32_t kingpin, const Vec3& slotPoint)
    {
        // The world is copied whole so that the panel can be removed by putting the copy back. The
        // caller must already have the snapped preview aimed at the slot.
        const World saved = app.world;
        const ViewCamera camera = app.aimCamera();
        const Vec3 view = camera.target - camera.position;
        Part panel;
        panel.kind = kindValue(PartKind::PlywoodPanel);
        panel.size = Vec3{0.8, 0.8, 0.125};
        panel.condition = 100.0f;
        panel.position = (camera.position + slotPoint) * 0.5;
        panel.attachPoint = panel.position;
        // The yaw follows the horizontal heading of the view, so the panel's thin z side (0.125)
        // lies along the line of sight and its 0.8 by 0.8 face covers the slot. A view along (1,
        // 0, 1) gives atan2(1, 1), about 0.785.
        panel.yaw = static_cast<float>(std::atan2(view.x, view.z));
        std::string message;
        check(app.world.placePart(0, message, panel),
              "A separate real construction panel supplies the guide-occlusion control");
        app.updateBuildPreview();
        check(app.placement.targetPart != kingpin,
              "A foreign construction panel blocks the factory guide instead of allowing selection through another "
              "build");
        // Putting the world back removes the panel but not the preview computed with it in place.
        // That is why the drag is reset and the preview rebuilt before returning to the captures.
        app.world = saved;
        resetPlacementDrag(app);
        app.updateBuildPreview();
    }

    // Offers the engine to a jeep that lacks one from two distances either side of the seven-metre
    // reach. At 6.3 m the preview must be snapped and valid; at 7.3 m it must still be snapped to
    // the same slot but no longer valid.
    void jeepEngine()
    {
        World world;
        world.setUpNewWorld(false);
        world.campEnabled = false;
        world.jeepPresent = true;
        world.initialStockAdded = true;
        // Read before campPosition is overwritten two lines below: the jeep takes the camp's
        // former place, and the camp is moved far away from it.
        const Vec3 start = world.campPosition;
        world.jeepPosition = Vec3{start.x, static_cast<double>(world.groundHeight(start.x, start.z)), start.z};
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.jeepComponentMask = jeepWithoutEngineOrHood;
        world.hotbar = Hotbar{};
        world.hotbar[engineSlot] = singleItem(kindValue(ItemKind::GasolineEngine1600));
        world.timeOfDay = 12.0f;
        if (hooks.jeepWorld) {
            hooks.jeepWorld(world);
        }
        app.world = std::move(world);
        setPlacementFlags();
        resetPlacementDrag(app);
        explicitAdjustment(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        app.selectHotbarSlot(static_cast<int32_t>(engineSlot));
        // toggleBuildMode flips the state, so it is called only when selecting the engine has not
        // already started build mode. An unconditional call could switch it off.
        if (!app.buildMode && !app.world.isPlayerSeated()) {
            app.toggleBuildMode();
        }

        const Vec3 enginePoint = app.world.jeepPointToWorld(jeepComponentOffset(engineSlot));
        enginePreviewFrom(6.3, enginePoint);
        writeEngineLine(enginePoint);
        check(app.placement.jeepSlot == static_cast<int32_t>(engineSlot) && app.placement.slotSnapped &&
                  app.placement.valid,
              "Native Jeep engine factory preview is available inside its ordinary seven-metre installation reach");
        enginePreviewFrom(7.3, enginePoint);
        check(app.placement.jeepSlot == static_cast<int32_t>(engineSlot) && app.placement.slotSnapped &&
                  !app.placement.valid,
              "Native Jeep factory guide remains visible but cannot approve installation beyond seven metres");
    }

    // Stands the player the given distance from the jeep along +z, aims at the engine's place and
    // rebuilds the preview. A frame is rendered before the preview is updated, as in the other
    // stages.
    void enginePreviewFrom(double behind, const Vec3& enginePoint)
    {
        const Vec3 jeep = app.world.jeepPosition;
        crouchAt(jeep.x, jeep.z + behind);
        lookAt(enginePoint);
        resetPlacementDrag(app);
        renderSceneFrame();
        app.updateBuildPreview();
    }

    // A line of diagnostics written before the engine check, so the values are on record if that
    // check fails. The radius is measured to the jeep's position, while the preview error is
    // measured to the engine's place.
    void writeEngineLine(const Vec3& enginePoint)
    {
        const World& world = app.world;
        const RayOwner owner = aimedOwner();
        const ItemRecord& held = world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)];
        report.report << "Native engine inside component=" << app.placement.jeepSlot
                      << " snapped=" << (app.placement.slotSnapped ? 1 : 0)
                      << " valid=" << (app.placement.valid ? 1 : 0)
                      << " radius=" << horizontalDistance(world.playerPosition, world.jeepPosition)
                      << " build=" << (app.buildMode ? 1 : 0) << " source_kind=" << held.kind
                      << " material=" << app.placement.previewPart.kind
                      << " mounted=" << ((world.jeepComponentMask & (1u << engineSlot)) != 0u ? 1 : 0)
                      << " offsets=" << app.distanceOffset << ',' << app.heightOffset
                      << " native_aim=" << (owner.jeep ? 1 : 0) << " mesh=" << owner.partId
                      << " preview_error=" << horizontalDistance(previewWorldPosition(), enginePoint) << '\n';
    }

    void stageScenarioWorld()
    {
        World world;
        world.setUpNewWorld(false);
        world.initialStockAdded = true;
        world.timeOfDay = 12.0f;
        world.heatSeverity = 0;
        world.hotbar[0] = singleItem(kindValue(ItemKind::Wrench));
        // With the pack emptied, cell 0,0 is free and the entry at the front of the list is the
        // recovered component once it has been moved there. factoryRefit counts on both.
        world.pack = InventoryGrid{};
        app.world = std::move(world);
        setPlacementFlags();
        app.selectHotbarSlot(0);
    }

    // One full cycle: spawn a car, record a component's pose, recover it, pass it through the
    // inventory, preview it, place it and compare with the record. Some steps belong to certain
    // rows only: row 0 adds the free rotation and stale drag controls, and row 2 moves the car in
    // the middle of a click. Reordering the scenario table would move these to other components.
    void factoryRefit(int32_t index)
    {
        const RefitScenario& scenario = refitScenarios()[static_cast<std::size_t>(index)];
        stageScenarioWorld();
        // Bound after stageScenarioWorld and valid to the end, since that function assigns into
        // app.world and the object itself stays the same.
        World& world = app.world;
        const RefitSite site = refitSite([&world](double x, double z) { return world.groundHeight(x, z); });
        const int32_t car = world.spawnRoadster(
            0.43f, 100.0f, Vec3{site.x, static_cast<double>(world.groundHeight(site.x, site.z)) + 0.1, site.z});
        check(car > 0, "Refit starts from a real factory Midget on natural terrain");
        if (hooks.scenarioWorld) {
            hooks.scenarioWorld(world, index);
        }
        // Recovery and refit both aim with the camera ray, and a closed lid would cover the
        // components that lie under it.
        for (Part& part : world.parts) {
            if (part.kind == kindValue(PartKind::RoadsterBonnet) || part.kind == kindValue(PartKind::RoadsterBootLid)) {
                part.setOpen(true);
            }
        }
        const int32_t componentId = refitScenarioComponent(world, scenario);
        check(componentId != 0, "Requested factory service component exists");
        // The steering is applied to the wheel's parent before the pose is recorded below, so the
        // expected position and axis are those of the turned wheel. With a steer of 0 the bearing
        // is left as spawned.
        if (scenario.steer != 0.0f) {
            const Part* wheel = world.findPart(componentId);
            if (Part* bearing = world.findPart(wheel->parentPartId)) {
                bearing->turnAngle = scenario.steer;
            }
        }

        // A copy, because recovery deletes the part. Its build id, parent id and local pose stay
        // usable, and world.partWorldPosition(remembered) can still work out where the component
        // belongs after the car has moved.
        const Part remembered = *world.findPart(componentId);
        const int32_t parentId = remembered.parentPartId;
        Vec3 position = world.partWorldPosition(remembered);
        Vec3 xAxis = world.partVectorToWorld(remembered, Vec3{1.0, 0.0, 0.0});
        const ItemRecord item = itemFromPart(remembered);
        check(aimPlayerAt(componentId), "Ordinary camera ray targets the actual component for recovery");
        app.recoverConstructionPiece(componentId);
        check(world.findPart(componentId) == nullptr, "Production recovery removes the picked component");
        const int32_t slot = recoveredItemSlot(world.hotbar, item);
        check(acceptedRecoverySlot(slot), "Recovered component arrives in a normal held inventory slot");

        // The stock goes from its arrival slot to the pack and from there to held index 5, which
        // the message calls slot six. From here on the code can use index 5 whichever slot the
        // recovery chose.
        app.selectInventoryStack(InventoryGridKind::Held, slot, false, false);
        check(app.moveSelectionToCell(InventoryGridKind::Pack, 0, 0) && !world.pack.entries.empty(),
              "Inventory click moves recovered stock into the backpack");
        app.selectInventoryStack(InventoryGridKind::Pack, world.pack.entries.front().id, false, false);
        check(app.moveSelectionToHeldSlot(5) && itemRecordsEqual(world.hotbar[5], item),
              "Inventory click returns the same stock to held slot six");

        // Deliberately non-zero, so that the test for zero yaw, distance and height further down
        // proves that selecting the part cleared them.
        explicitAdjustment(0.8f, 0.4f, 0.2f, 0.3f, 0.4f);
        app.selectHotbarSlot(5);
        // Selecting the item normally starts build mode. When it does not, the item must be one
        // that can hold liquid, and the toggle then stands for the B key; anything else fails
        // here.
        if (!app.buildMode) {
            check(itemLiquidCapacity(world.hotbar[5]) > 0.0f,
                  "Fluid equipment keeps its normal pouring selection until B requests placement");
            if (!world.isPlayerSeated()) {
                app.toggleBuildMode();
            }
        }
        check(app.buildMode && !app.fuelHoseTool.active && !app.connectionMode && app.placementYaw == 0.0f &&
                  app.distanceOffset == 0.0f && app.heightOffset == 0.0f,
              "Selecting the recovered part starts placement and clears the previous item's offsets and rotations");

        const Vec3 eye = renderedEye();
        crouchAt(eye.x, eye.z);
        lookAt(position);
        resetPlacementDrag(app);
        renderSceneFrame();
        app.updateBuildPreview();
        const double error = horizontalDistance(previewWorldPosition(), position);
        report.report << "Refit scenario=" << index << " material=" << remembered.kind
                      << " mesh_hit=" << aimedOwner().partId
                      << " parent=" << app.placement.targetPart << " expected_parent=" << parentId
                      << " preview_error=" << error << '\n';
        check(app.placement.valid && app.placement.targetPart == parentId && error < refitTolerance,
              "Actual aim and preview recover the correct factory pose and structural parent");

        if (index == 0) {
            freeRotationControl(position);
        }
        renderSceneFrame();
        if (index == 0 || index == 2 || index == 4 || index >= 6) {
            exportScreen("refit-preview-" + std::to_string(index) + ".png",
                         "Actual player-view refit preview captures");
        }

        // Both are read before the press, so the check after the placement can look for exactly
        // this id and a list longer by one.
        const int32_t newId = world.nextPartId;
        const std::size_t partCount = world.parts.size();
        app.beginPlacementDrag();
        // The car moves while the button is down. The shift alone is sqrt(0.12² + 0.07²), about
        // 0.139 m, against a tolerance of 0.002, so a preview frozen at its old world position
        // would fail. The expected position and axis are worked out again from the remembered
        // part, and the final comparison uses these new values.
        if (index == 2) {
            Assembly* build = world.findAssembly(car);
            build->position = build->position + Vec3{0.12, 0.0, 0.07};
            build->yaw += 0.09f;
            position = world.partWorldPosition(remembered);
            xAxis = world.partVectorToWorld(remembered, Vec3{1.0, 0.0, 0.0});
            app.updateBuildPreview();
            check(app.placement.valid && horizontalDistance(previewWorldPosition(), position) < refitTolerance,
                  "A normal click stays on the live turned-bearing slot when the car translates and yaws between "
                  "press and release");
        }
        app.updateBuildPreview();
        check(app.consumeClick(), "Normal press and release confirms placement");
        app.confirmPlacement();
        resetPlacementDrag(app);

        check(world.findPart(newId) != nullptr && world.parts.size() == partCount + 1 && world.hotbar[5].count == 0,
              "Normal placement consumes exactly the recovered stock and creates one component");
        // The part's x axis is compared as well as its position, because a wheel set in the right
        // place but without its steering turn would pass on position alone.
        const Part fitted = *world.findPart(newId);
        const Vec3 fittedAxis = world.partVectorToWorld(fitted, Vec3{1.0, 0.0, 0.0});
        check(fitted.parentPartId == parentId && fitted.assemblyId == car &&
                  itemRecordsEqual(itemFromPart(fitted), item) &&
                  horizontalDistance(world.partWorldPosition(fitted), position) < refitTolerance &&
                  std::fabs(fittedAxis.x - xAxis.x) < refitTolerance &&
                  std::fabs(fittedAxis.z - xAxis.z) < refitTolerance,
              "Completed refit preserves native dimensions, turned-wheel pose and the original carrier through the "
              "full UI path");

        // Comes last for this row, since it takes the wheel off again and walks the player away
        // from the car.
        if (index == 0) {
            staleDrag(newId, item);
        }
    }

    // Shows that with factory snap off the preview keeps the given yaw and pitch and stays more
    // than 0.01 m from the slot, even with the grid on. It ends with snap on, grid off and all
    // adjustments at zero, the state the capture and placement after it depend on.
    void freeRotationControl(const Vec3& position)
    {
        app.surfaceSnap = false;
        resetPlacementDrag(app);
        app.gridSnap = true;
        explicitAdjustment(0.31f, 0.17f, 0.08f, 0.09f, app.heightOffset);
        app.updateBuildPreview();
        const Part& free = app.placement.previewPart;
        check(std::fabs(free.yaw - 0.31f) < 1e-4f && std::fabs(free.pitch - 0.17f) < 1e-4f &&
                  horizontalDistance(previewWorldPosition(), position) > 0.01,
              "Factory snap OFF retains explicit free rotation and offsets even when the surface grid stays ON");
        app.surfaceSnap = true;
        resetPlacementDrag(app);
        app.gridSnap = false;
        explicitAdjustment(0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        app.updateBuildPreview();
    }

    // The wheel taken off again, pressed and dragged 8 pixels without a confirmation,
    // then the player walks away: the kept preview must not stay placeable.
    void staleDrag(int32_t fittedId, const ItemRecord& item)
    {
        World& world = app.world;
        app.selectHotbarSlot(0);
        check(aimPlayerAt(fittedId), "Refitted wheel can be targeted normally again");
        app.recoverConstructionPiece(fittedId);
        const int32_t slot = secondRecoverySlot(world.hotbar, item);
        check(slot >= 0, "Second ordinary recovery retains the same wheel");
        app.selectHotbarSlot(slot);
        app.updateBuildPreview();
        app.beginPlacementDrag();
        app.handlePlacementMouse(Vector2{8.0f, 0.0f});
        // The result is left unused, as the 8 pixels of movement make this a drag, and
        // confirmPlacement is not called. What matters is the preview still held when the player
        // moves.
        app.consumeClick();
        // The player goes 25 m along +x, more than twice the 12 m aim reach, and is set on the
        // ground there. The view angles are kept, so only the distance has changed when the
        // preview is refreshed.
        const double x = world.playerPosition.x + staleWalk;
        const double z = world.playerPosition.z;
        world.playerPosition = Vec3{x, static_cast<double>(world.groundHeight(x, z)), z};
        app.updateBuildPreview();
        check(!app.placement.valid, "A distant or stale factory placement stays outside ordinary build reach");
    }
};

}  // namespace

// The rows give kind, side, end and steer, where a 0 for side or end accepts either. Rows 2 and 3
// repeat the wheels of rows 0 and 1 with steers of 0.35 and -0.35. The row number has a meaning in
// factoryRefit, which picks its extra steps and captures by index.
const std::array<RefitScenario, refitScenarioCount>& refitScenarios()
{
    static const std::array<RefitScenario, refitScenarioCount> scenarios{{
        {kindValue(PartKind::SpokedRoadWheel), 1, -1, 0.0f},
        {kindValue(PartKind::SpokedRoadWheel), -1, -1, 0.0f},
        {kindValue(PartKind::SpokedRoadWheel), 1, -1, 0.35f},
        {kindValue(PartKind::SpokedRoadWheel), -1, -1, -0.35f},
        {kindValue(PartKind::SpokedRoadWheel), 1, 1, 0.0f},
        {kindValue(PartKind::SpokedRoadWheel), -1, 1, 0.0f},
        {69, 0, 0, 0.0f},  // compact radiator
        {71, 0, 0, 0.0f},  // 12 V battery
        {44, 0, 0, 0.0f},  // fuel gauge
        {43, 0, 0, 0.0f},  // speedometer
        {93, 0, 0, 0.0f},  // reference inline-four
    }};
    return scenarios;
}

// Returns the id of the first part in list order that has the kind and lies on the requested side
// and end, or 0 when none does. Positions are in the build's own frame, so the car's heading has
// no influence.
int32_t refitScenarioComponent(const World& world, const RefitScenario& scenario)
{
    for (const Part& part : world.parts) {
        if (part.kind != scenario.kind) {
            continue;
        }
        const Vec3& at = part.position;
        // A part exactly at x = 0 matches neither side, whereas z = 0 counts as the negative end.
        // For side -1 and end -1, a part at x = -0.6, z = -1.1 matches and one at x = 0.6 does
        // not.
        const bool sideMatches = scenario.side == 0 || (scenario.side < 0 ? at.x < 0.0 : at.x > 0.0);
        const bool endMatches = scenario.end == 0 || (scenario.end < 0 ? at.z <= 0.0 : at.z > 0.0);
        if (sideMatches && endMatches) {
            return part.id;
        }
    }
    return 0;
}

// Looks at indices 6, 5 and 4 in that order, so the highest one wins when several hold a wheel.
// The count must be exactly 1, because the stage later expects the slot to be empty after one
// placement. Gives -1 when there is none.
int32_t userCopyWheelSlot(const Hotbar& hotbar)
{
    for (const int32_t slot : {6, 5, 4}) {
        const ItemRecord& item = hotbar[static_cast<std::size_t>(slot)];
        if (item.kind == kindValue(ItemKind::SpokedRoadWheel) && item.count == 1) {
            return slot;
        }
    }
    return -1;
}

// Searches the whole hotbar from index 0 for a record equal in full, not just of the same kind, so
// a similar item in another condition is not taken for the recovered one. Gives -1 when nothing
// matches.
int32_t recoveredItemSlot(const Hotbar& hotbar, const ItemRecord& item)
{
    for (int32_t slot = 0; slot < static_cast<int32_t>(hotbarSlotCount); ++slot) {
        const ItemRecord& held = hotbar[static_cast<std::size_t>(slot)];
        if (held.count > 0 && itemRecordsEqual(held, item)) {
            return slot;
        }
    }
    return -1;
}

// Looks only at indices 4 to 6 and does not stop at the first match, so the last one wins: equal
// items at 4 and 6 give 6. Gives -1 when none matches.
int32_t secondRecoverySlot(const Hotbar& hotbar, const ItemRecord& item)
{
    int32_t found = -1;
    for (const int32_t slot : {4, 5, 6}) {
        const ItemRecord& held = hotbar[static_cast<std::size_t>(slot)];
        if (held.count > 0 && itemRecordsEqual(held, item)) {
            found = slot;
        }
    }
    return found;
}

// Also turns away the -1 that recoveredItemSlot returns for a missing item, so its caller needs no
// separate test.
bool acceptedRecoverySlot(int32_t slot)
{
    return slot >= 4 && slot <= 6;
}

// Picks the flattest of 64 grid points, 32 m apart, with x and z both running from 3872 to 4096.
// Flatness is the height range over the four corners of a 1.6 by 3.8 m footprint: corners at 10.0,
// 10.1, 10.2 and 10.3 give a spread of 0.3. The result depends only on the height function, so the
// same terrain gives the same site.
RefitSite refitSite(const std::function<double(double, double)>& groundHeight)
{
    RefitSite best;
    for (int i = -4; i <= 3; ++i) {
        const double x = 4000.0 + 32.0 * i;
        for (int j = 0; j <= 7; ++j) {
            const double z = 3872.0 + 32.0 * j;
            double low = groundHeight(x - 0.8, z - 1.9);
            double high = low;
            for (const double dx : {-0.8, 0.8}) {
                for (const double dz : {-1.9, 1.9}) {
                    const double h = groundHeight(x + dx, z + dz);
                    low = std::min(low, h);
                    high = std::max(high, h);
                }
            }
            // The strict comparison keeps the earlier point when two are equally flat, which makes
            // the choice independent of anything but the loop order.
            if (high - low < best.spread) {
                best = RefitSite{x, z, high - low};
            }
        }
    }
    return best;
}

bool readProtectedWorldText(const fs::path& path, std::string& text)
{
    // Cleared first, so each failing return leaves the caller with an empty string and not with
    // old or partial text.
    text.clear();
    // No link is followed and nothing but a regular file is read; the file is never
    // opened for writing.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat status {};
    // The type is tested on the open descriptor, not on the path, so the file examined is the one
    // then read. Opening without blocking lets a pipe get as far as this test and be refused,
    // where a plain open could wait for a writer.
    bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    std::string read;
    char buffer[65536];
    // Reads until a result of 0 marks the end of the file. Short reads are simply appended, and a
    // negative result gives up the whole read.
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ok = false;
        } else if (n == 0) {
            break;
        } else {
            read.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // The caller's string is filled only after a complete read; what was gathered before an error
    // is dropped.
    if (ok) {
        text = std::move(read);
    }
    return ok;
}

// Saves the App, runs the stages under the guard, puts the App back and then writes the summary.
// The return value comes from the failure count alone, so a run stopped by a failed check returns
// false.
bool runPrefabRefitCheck(App& app, std::ostream& stream, const fs::path& reportDirectory, const fs::path& fixtureWorld,
                         const PrefabRefitCheckHooks& hooks)
{
    const auto start = std::chrono::steady_clock::now();
    // Must come before the stages, which replace app.world and the placement settings from their
    // first lines on.
    const SavedRefitState saved(app);
    FixtureReport report{stream};
    std::error_code error;
    // The overload with an error code does not throw for a file system error, which matters here
    // because this line is outside the guard and ahead of the restore.
    fs::create_directories(reportDirectory, error);
    runGuarded(report, stops::prefabRefit,
               [&] { RefitRun(app, report, reportDirectory, fixtureWorld, hooks).run(); });
    saved.restore(app);
    writeSummary(report, SummaryForm::SemicolonCaptures, "Prefab UI refit");
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    // The time goes to standard output and not into the report, so the report's text does not
    // change with the speed of the machine on account of this line.
    std::printf("Prefab refit check wall time: %.1f s\n", wall.count());
    std::fflush(stdout);
    return report.failures == 0;
}

}  // namespace korvale
