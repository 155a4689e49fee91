/*
 * Checks that a beam or a towing ball placed on a spawned bus becomes part of that bus, moves with
 * it and survives a save and reload. AttachmentRun crosses the aim scenarios with the item modes,
 * staging a new World for each pair, then runs one section for the assembly tool and one for a bus
 * hidden by terrain. Its members h and bus are set again by each section and are read by the
 * helpers for aiming, point conversion and captures. saveState and restoreState bracket the whole
 * run, so the App's saved fields come back even when a required check ends it early.
 */
#include "selftest/vehicles/bus_attachment_check.h"

// Every run starts from a freshly staged World; after the staging the aim pick, the
// build preview, the press and release, the confirmation, recovery, the assembly tool's
// grab and join and the save store are the App's and the World's own. Moving the bus
// and parking the jeep are staging. A failed required check throws; the one handler
// writes the stop line and skips every remaining run and section.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "save/save_store.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr std::array<const char*, busAttachmentScenarios> scenarioNames{
    "front bumper", "rear bumper", "exterior side panel", "aisle deck", "hood grille detail"};

}  // namespace

// The range test comes before the cast, since a negative index would turn into a huge one.
// Out-of-range scenarios give an empty string.
std::string busAttachmentScenarioName(int32_t scenario)
{
    if (scenario < 0 || scenario >= busAttachmentScenarios) {
        return {};
    }
    return scenarioNames[static_cast<std::size_t>(scenario)];
}

// Gives the pair its own name in the save store: scenario 0 with mode 2 is "front bumper 2".
std::string busAttachmentWorldName(int32_t scenario, int32_t mode)
{
    return busAttachmentScenarioName(scenario) + " " + std::to_string(mode);
}

namespace {

constexpr std::size_t heldSlot = 4;
// Longer than the distance from eye to look point in each scenario, which runs from 1.45 (aisle
// deck) to about 2.35 (hood grille).
constexpr float pickReach = 5.0f;

// Where a scenario aims: the target, and whether its points are in the chassis frame
// (else the bus frame).
enum class Target { Chassis, SidePanel, Bonnet };
struct Scenario {
    Target target;
    bool chassisFrame;
    // look is the point aimed at and eye the point it is seen from. In each table row the two
    // differ along one axis, so the ray meets the surface head on in the target's own frame.
    Vec3 look;
    Vec3 eye;
};
// Indexed by scenario, so the rows must keep the order of scenarioNames. Front is negative z: the
// front bumper is at -5.26 and the rear one at 3.98, both owned by the chassis part. The side
// panel row aims at z -0.75, the same value attachment uses to find that panel.
const std::array<Scenario, busAttachmentScenarios> scenarios{{
    {Target::Chassis, true, Vec3{0.0, 0.15, -5.26}, Vec3{0.0, 0.15, -7.6}},
    {Target::Chassis, true, Vec3{0.6, 0.15, 3.98}, Vec3{0.6, 0.15, 6.2}},
    {Target::SidePanel, false, Vec3{-1.28, 1.55, -0.75}, Vec3{-3.6, 1.55, -0.75}},
    {Target::Chassis, true, Vec3{-0.3, 0.55, 0.3}, Vec3{-0.3, 2.0, 0.3}},
    {Target::Bonnet, false, Vec3{0.045, 1.313, -5.2455}, Vec3{0.045, 1.313, -7.6}},
}};

// Modes 0 and 1 hold the same beam and differ in the staging and in the jeep attachment toggle;
// mode 2 holds the towing ball.
ItemRecord heldItem(int32_t mode)
{
    ItemRecord item;
    item.count = 1;
    item.condition = 100.0f;
    if (mode == 2) {
        item.kind = kindValue(ItemKind::BallHitch);
    } else {
        item.kind = kindValue(ItemKind::WoodenMbk);
        item.sizeX = 0.75f;
        item.sizeY = 0.125f;
        item.sizeZ = 0.125f;
    }
    return item;
}

// Filled by position in saveState, so a field added here needs its value at the same place there
// and a line in restoreState. Neighbouring bools and floats would change places without a compile
// error.
struct SavedState {
    World world;
    App::Screen screen;
    std::string notice;
    float noticeTime;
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
    float freeAimDistance;
    int32_t attachFaceIndex;
    float seatedChase;
    float thirdPerson;
    PlacementState placement;
    App::StockDrag drag;
    int32_t heldAssembly;
    App::AssemblyHold hold;
    BuildReservation reservation;
    // The World kept while an assembly is held. It is saved along with heldAssembly and hold so
    // that the three still agree after the restore.
    std::optional<World> heldRestoreWorld;
};

SavedState saveState(const App& app)
{
    return SavedState{app.world,          app.screen,          app.notice,          app.noticeTime,
                      app.buildMode,      app.jeepAttachment,  app.surfaceSnap,     app.gridSnap,
                      app.selectedHotbarSlot, app.placementYaw, app.placementPitch, app.placementRoll,
                      app.heightOffset,   app.distanceOffset,  app.freeAimDistance, app.attachFaceIndex,
                      app.seatedChaseDistance, app.thirdPersonDistance, app.placement, app.stockDrag,
                      app.heldAssembly,   app.hold,            app.buildReservation, app.heldRestoreWorld};
}

// Takes saved by const reference, so the World is copied back and the saved state stays whole.
void restoreState(App& app, const SavedState& saved)
{
    app.world = saved.world;
    app.screen = saved.screen;
    app.notice = saved.notice;
    app.noticeTime = saved.noticeTime;
    setBuildToggles(app, saved.buildMode, saved.jeepAttachment, saved.surfaceSnap, saved.gridSnap);
    app.selectedHotbarSlot = saved.selectedSlot;
    app.placementYaw = saved.yaw;
    app.placementPitch = saved.pitch;
    app.placementRoll = saved.roll;
    app.heightOffset = saved.heightOffset;
    app.distanceOffset = saved.distanceOffset;
    app.freeAimDistance = saved.freeAimDistance;
    app.attachFaceIndex = saved.attachFaceIndex;
    app.seatedChaseDistance = saved.seatedChase;
    app.thirdPersonDistance = saved.thirdPerson;
    app.placement = saved.placement;
    app.stockDrag = saved.drag;
    app.heldAssembly = saved.heldAssembly;
    app.hold = saved.hold;
    app.buildReservation = saved.reservation;
    app.heldRestoreWorld = saved.heldRestoreWorld;
}

// Keeps references to the App, the report and the hooks, so it must not outlive the call that made
// it. One instance serves all sections.
class AttachmentRun {
public:
    AttachmentRun(App& app, FixtureReport& report, const BusAttachmentCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), frame(givenCameraSceneFrame(app, sceneFrames::busAttachment))
    {
    }

    void run()
    {
        try {
            folder = captureFolder(app, "bus-attachments");
            std::filesystem::create_directories(folder / "saves");
        } catch (const std::filesystem::filesystem_error&) {
            // The exports and saves into the missing folder then fail as ordinary checks.
            folder = saveRootParent(app) / "bus-attachments";
        }
        store.root = folder / "saves";
        // A failed required check throws out of these loops, so the remaining pairs and the two
        // sections after them are skipped as well.
        for (int32_t scenario = 0; scenario < busAttachmentScenarios; ++scenario) {
            for (int32_t mode = 0; mode < busAttachmentModes; ++mode) {
                attachment(scenario, mode);
            }
        }
        connectionTool();
        scenery();
    }

private:
    void attachment(int32_t scenario, int32_t mode)
    {
        stageWorld(app, SiteStaging::Attachment, mode == 1);
        // The order is build mode, jeep attachment, surface snap, grid snap. Mode 0 gives on, off,
        // on, off; mode 1 gives on, on, on, off; mode 2 gives on, on, off, on.
        setBuildToggles(app, true, mode != 0, mode != 2, mode == 2);
        World& world = app.world;
        h = terrainHeight(world.seed, world.generation, 0.0, 0.0);
        // Raised 5 above the terrain so that the ground stays out of the aim rays; scenery lowers
        // the bus for the opposite effect.
        bus = world.spawnCompactBus(0.43f, 85.0f, Vec3{0.0, h + 5.0, 0.0});
        if (Assembly* assembly = world.findAssembly(bus)) {
            // A slight tilt on both axes, so that a conversion between bus and world that ignored
            // pitch or roll would show up in the position checks.
            assembly->pitch = 0.035f;
            assembly->roll = -0.025f;
        }
        // A fully fitted jeep position 6 to the side at the same height: a rival target that the
        // placement must not choose.
        world.jeepPosition = Vec3{6.0, h + 5.0, 0.0};
        world.jeepComponentMask = maxJeepComponentMask;
        if (hooks.staged) {
            hooks.staged(world);
        }

        int32_t chassis = 0;
        int32_t bonnet = 0;
        int32_t sidePanel = 0;
        // The first part of each wanted kind in this bus wins, and 0 stands for not found. Part
        // positions are in the bus's frame, so the panel test works whatever the bus's heading: it
        // takes the window panel at negative x whose z is within 0.01 of -0.75.
        for (const Part& part : world.parts) {
            if (part.assemblyId != bus) {
                continue;
            }
            if (part.kind == kindValue(PartKind::BusFrame) && chassis == 0) {
                chassis = part.id;
            } else if (part.kind == kindValue(PartKind::BusBonnet) && bonnet == 0) {
                bonnet = part.id;
            } else if (part.kind == kindValue(PartKind::BusWindowPanel) && part.position.x < 0.0 &&
                       std::fabs(part.position.z + 0.75) <= 0.01 && sidePanel == 0) {
                sidePanel = part.id;
            }
        }
        // All three are required in each run, though a scenario aims at just one. The later
        // dereferences of findPart for the chassis and bonnet rely on this.
        require(report, chassis != 0 && bonnet != 0 && sidePanel != 0,
                "Bus fixture retains actual chassis, side panel and bonnet parts");

        const Scenario& sc = scenarios[static_cast<std::size_t>(scenario)];
        const int32_t target = sc.target == Target::Chassis ? chassis : (sc.target == Target::Bonnet ? bonnet : sidePanel);
        // Converted after the tilt was applied; points taken earlier would miss the surface by the
        // tilt.
        const Vec3 eye = scenarioPoint(sc, chassis, sc.eye);
        const Vec3 look = scenarioPoint(sc, chassis, sc.look);

        // Set after the staged hook, so a hook's change to this slot does not last.
        world.hotbar[heldSlot] = heldItem(mode);
        aim(eye, look);
        const AimHit picked = app.pickAimed(pickReach);
        report.report << "Attachment scenario=" << busAttachmentScenarioName(scenario) << " mode=" << mode
                      << " jeep=" << (world.jeepPresent ? 1 : 0) << " target=" << target
                      << " picked=" << picked.partId << "\n";
        require(report, picked.partId == target, "Real view ray identifies the bus surface's owning part");

        if (scenario == 4) {
            grilleProxy(bonnet, picked.distance);
        }

        app.updateBuildPreview();
        // Besides naming the target, the preview must already belong to the bus assembly and not
        // to the jeep, because confirmation is expected to commit just that part.
        require(report,
                app.placement.valid && app.placement.targetPart == target &&
                    app.lastPlacementTarget.partId == target && app.placement.previewPart.assemblyId == bus &&
                    !app.placement.previewPart.onJeep,
                "Preview selects the aimed bus assembly even when legacy jeep mounting is enabled");

        // The part count, the preview position and the next part id are read before confirming:
        // the id is the one the new part will get, and the position is what the placed part is
        // measured against.
        const std::size_t partsBefore = world.parts.size();
        const Vec3 q = previewWorldPosition();
        int32_t placedId = world.nextPartId;
        // click only shows that press and release count as a click; the placement itself is made
        // by confirmPlacement on the next line.
        require(report, click(), "A real placement click confirms the bus attachment");
        app.confirmPlacement();
        resetPlacementDrag(app);
        const Part* placed = world.findPart(placedId);
        require(report,
                placed != nullptr && world.parts.size() == partsBefore + 1 && world.hotbar[heldSlot].count == 0,
                "Placement consumes one item and adds exactly one part");
        // placed can be dereferenced here because the check above throws when it is null.
        require(report,
                placed->parentPartId == target && placed->assemblyId == bus && !placed->onJeep &&
                    horizontalDistance(world.partWorldPosition(*placed), q) < 0.002,
                "Placed beam or towing ball is structurally connected to the bus at its preview position");

        // The recover-and-refit detour and the two captures run for one pair only, the towing ball
        // on the front bumper.
        const bool frontBall = scenario == 0 && mode == 2;
        if (frontBall) {
            // The refitted ball is a new part with a new id, so placedId is replaced and the
            // motion and save checks below follow the new one.
            placedId = refitBall(placedId, target, partsBefore, eye, look, q);
            busAttachmentCapture(app, report, bus, folder, "01-front-hitch-attached.png");
        }

        // A copy, not a reference: the position and joint from before the motion are needed for
        // comparison after it.
        const Part mounted = *world.findPart(placedId);
        const Vec3 local = mounted.position;
        const Vec3 joint = mounted.attachPoint;
        if (Assembly* assembly = world.findAssembly(bus)) {
            // Moves and turns the assembly record alone; the part is not touched. The translation
            // by itself is 5 horizontally (4 and 3), against the 2.0 the check below asks for.
            assembly->position = assembly->position + Vec3{4.0, 1.0, 3.0};
            assembly->yaw += 0.57f;
            assembly->pitch += 0.12f;
            assembly->roll -= 0.09f;
        }
        const Part& moved = *world.findPart(placedId);
        const Vec3 afterMotion = world.partWorldPosition(moved);
        // Two sides of one rule: the world position must change and agree with the bus's new pose,
        // while the stored local position and joint stay within 0.00001 of what they were.
        expect(report,
               horizontalDistance(afterMotion, q) > 2.0 &&
                   horizontalDistance(afterMotion, world.assemblyPointToWorld(false, bus, local)) < 0.002 &&
                   std::fabs(moved.position.x - local.x) < 0.00001 && std::fabs(moved.position.z - local.z) < 0.00001 &&
                   std::fabs(moved.attachPoint.x - joint.x) < 0.00001 &&
                   std::fabs(moved.attachPoint.z - joint.z) < 0.00001,
               "The attached part follows translation, yaw, pitch and roll without changing its local joint");
        if (frontBall) {
            busAttachmentCapture(app, report, bus, folder, "02-front-hitch-after-bus-motion.png");
        }

        std::string failure;
        const std::string id = store.createWorld(busAttachmentWorldName(scenario, mode), failure);
        // An empty id means the world could not be created, and the save is then not tried.
        const bool saved = !id.empty() && store.save(id, world, false, failure);
        require(report, saved, "Mounted bus accessories save through the production save store");

        World loaded;
        bool reloaded = false;
        // Finds this run's world by its id, since the store also lists the worlds of earlier
        // pairs, and loads its first save. A world without saves leaves reloaded false.
        for (const PlaythroughEntry& entry : store.listPlaythroughs()) {
            if (entry.id == id && !entry.saves.empty()) {
                reloaded = store.load(entry.saves.front().path, loaded, failure);
                break;
            }
        }
        require(report, reloaded, "Bus accessory save reloads successfully");
        // world is a reference to app.world and stays usable, but part and assembly pointers taken
        // before this line do not. From here on things are looked up again by id.
        app.world = std::move(loaded);

        // Part and assembly ids must survive the save, so the ids from before it are used
        // unchanged. The position may differ by 0.003, slightly more than the 0.002 allowed before
        // saving.
        const Part* kept = app.world.findPart(placedId);
        require(report,
                kept != nullptr && kept->assemblyId == bus && kept->parentPartId == target && !kept->onJeep &&
                    horizontalDistance(app.world.partWorldPosition(*kept), afterMotion) < 0.003,
                "Reload keeps the correct bus, target part and world pose");
        require(report, app.world.findAssembly(bus) != nullptr, "Reload retains the accessory's bus assembly");

        // A second motion after loading tells a part still tied to the bus from one that was
        // merely stored at the right world position: the latter would stay at afterMotion.
        if (Assembly* assembly = app.world.findAssembly(bus)) {
            assembly->position.x -= 3.0;
            assembly->yaw -= 0.35f;
            assembly->roll += 0.07f;
        }
        const Vec3 again = app.world.partWorldPosition(*app.world.findPart(placedId));
        expect(report,
               horizontalDistance(again, app.world.assemblyPointToWorld(false, bus, local)) < 0.003 &&
                   horizontalDistance(again, afterMotion) > 1.0,
               "Reloaded accessories continue following the bus rather than remaining behind");
    }

    // The towing ball taken back into the hands and put back on the same bumper; the
    // id of the refitted ball.
    int32_t refitBall(int32_t ballId, int32_t target, std::size_t partsBefore, const Vec3& eye, const Vec3& look,
                      const Vec3& q)
    {
        World& world = app.world;
        // Taken before the recovery, because the part no longer exists afterwards and this record
        // is what the recovered and refitted balls are compared with.
        const ItemRecord ball = itemFromPart(*world.findPart(ballId));
        app.recoverConstructionPiece(ballId);
        int32_t slot = -1;
        // The ball may come back into another slot than the one it left, so the first slot whose
        // whole record matches is used. The search stops there; -1 means no match.
        for (int32_t i = 0; i < static_cast<int32_t>(world.hotbar.size()) && slot < 0; ++i) {
            if (itemRecordsEqual(world.hotbar[static_cast<std::size_t>(i)], ball)) {
                slot = i;
            }
        }
        // The part count must be back at its value from before the first placement: N, then N + 1
        // with the ball mounted, then N again. A slot of -1 throws here, so the indexing below is
        // in range.
        require(report,
                slot >= 0 && world.findPart(ballId) == nullptr && world.parts.size() == partsBefore &&
                    world.hotbar[static_cast<std::size_t>(slot)].kind == kindValue(ItemKind::BallHitch),
                "Recovering a freeplaced towing ball returns the ball item with its original condition");

        app.selectedHotbarSlot = slot;
        // The bus has not moved since the first placement, so the same eye and look points still
        // meet the bumper.
        aim(eye, look);
        app.updateBuildPreview();
        require(report,
                app.placement.valid && app.placement.targetPart == target &&
                    app.placement.previewPart.kind == kindValue(PartKind::BallHitch),
                "The recovered ball previews as a ball on the same bus bumper");

        const int32_t refitId = world.nextPartId;
        require(report, click(), "Recovered ball accepts the normal confirming placement click");
        app.confirmPlacement();
        resetPlacementDrag(app);
        const Part* refit = world.findPart(refitId);
        // Turns the new part back into an item and compares whole records, so a field lost on the
        // way from item to part and back fails the check.
        require(report,
                refit != nullptr && refit->parentPartId == target && refit->assemblyId == bus &&
                    itemRecordsEqual(itemFromPart(*refit), ball) &&
                    world.hotbar[static_cast<std::size_t>(slot)].count == 0 &&
                    horizontalDistance(world.partWorldPosition(*refit), q) < 0.002,
                "Reinstalled towing ball keeps its item identity, joint, condition and original bumper placement");
        return refitId;
    }

    // The renderer's hit on the grille names the bonnet, though the bonnet's collision
    // boxes lie farther along the same ray.
    void grilleProxy(int32_t bonnetId, float pickDistance)
    {
        const World& world = app.world;
        const ViewCamera camera = app.aimCamera();
        const Vec3 direction = unitOrZero(camera.target - camera.position);
        bool jeepHit = false;
        int32_t partId = 0;
        const AimHit hit = app.renderer.pickAimTarget(world, true, &jeepHit, &partId, pickReach, camera.position,
                                                      direction, -1, nullptr, nullptr);
        // The renderer's own pick must agree with the distance pickAimed reported, within 0.001,
        // which ties the two picking paths to the same point on the mesh.
        expect(report, hit.hit && partId == bonnetId && std::fabs(hit.distance - pickDistance) < 0.001f,
               "A protruding grille detail retains its bonnet identity instead of being treated as scenery");

        const Part& bonnet = *world.findPart(bonnetId);
        const std::array<Vec3, 3> axes = world.partAxes(bonnet);
        const Vec3 relative = camera.position - world.partWorldPosition(bonnet);
        // Projecting onto the bonnet's axes brings the ray into the part's own frame, where its
        // collider boxes are aligned with the axes. Distances along the ray keep their length, so
        // they compare directly with the renderer's hit.
        const Vec3 origin{dot(relative, axes[0]), dot(relative, axes[1]), dot(relative, axes[2])};
        const Vec3 along{dot(direction, axes[0]), dot(direction, axes[1]), dot(direction, axes[2])};
        // Starts at the full reach, so boxes the ray misses leave it at 5. A hit lowers it, and
        // the smallest distance remains.
        float nearest = pickReach;
        for (const LocalBox& box : bodyPartColliderBoxes(bonnet)) {
            const BoxHit boxHit = rayIntersectBox(pickReach, origin - box.centre, along, box.size * 0.5);
            if (boxHit.hit) {
                nearest = std::min(nearest, boxHit.distance);
            }
        }
        // A mesh hit at 2.30, for instance, needs the nearest box beyond 2.33. Without that gap
        // the scenario would not show a detail standing out from its collision boxes.
        expect(report, nearest > hit.distance + 0.03f,
               "Grille fixture exercises a visible mesh more than the old occlusion tolerance ahead of its proxy");
    }

    void connectionTool()
    {
        stageWorld(app, SiteStaging::Attachment, true);
        // The beam is moved with the assembly tool's grab and join, not with the item placement
        // that build mode serves.
        app.buildMode = false;
        World& world = app.world;
        h = terrainHeight(world.seed, world.generation, 0.0, 0.0);
        bus = world.spawnCompactBus(0.0f, 85.0f, Vec3{0.0, h + 5.0, 0.0});
        int32_t chassis = 0;
        for (const Part& part : world.parts) {
            if (part.assemblyId == bus && part.kind == kindValue(PartKind::BusFrame)) {
                chassis = part.id;
                break;
            }
        }
        world.jeepPosition = Vec3{6.0, h + 5.0, 0.0};
        world.jeepComponentMask = maxJeepComponentMask;
        ItemRecord tool;
        tool.kind = kindValue(ItemKind::AssemblyTool);
        tool.count = 1;
        world.hotbar[heldSlot] = tool;

        Part beam;
        beam.kind = kindValue(PartKind::WoodenMbk);
        // Lengthwise along z and centred at -9.0, the beam reaches from -9.375 to -8.625. The
        // later aim point, -8.625, is the end facing the eye.
        beam.size = Vec3{0.125, 0.125, 0.75};
        beam.position = Vec3{0.0, h + 5.7, -9.0};
        beam.condition = 100.0f;
        // Read before placePart, as the id the beam is about to receive.
        const int32_t beamId = world.nextPartId;
        std::string message;
        require(report, world.placePart(0, message, beam) && world.findPart(beamId) != nullptr,
                "Connection tool fixture has a separate loose beam assembly");
        // Remembered now because the join is expected to remove this assembly, and its absence is
        // checked by id.
        const int32_t beamAssembly = world.findPart(beamId)->assemblyId;

        // The eye stands between beam and bus: the beam's end is 1.025 away towards negative z and
        // the bumper 2.34 away towards positive z. It turns round on the spot between grabbing and
        // joining.
        const Vec3 eye{0.0, h + 5.7, -7.6};
        aim(eye, Vec3{0.0, h + 5.7, -8.625});
        const AimHit picked = app.pickAimed(pickReach);
        // Grabs only when the pick named the beam, so a wrong pick is not followed by taking hold
        // of something else.
        const bool grabbed = picked.partId == beamId && app.grabAssembly();
        require(report, grabbed && app.heldAssembly == beamAssembly && app.hold.partId == beamId,
                "Connection tool picks and grabs the actual loose beam through the normal cursor path");

        // Turned on for the join so that the jeep parked 6 to the side is a possible target, which
        // the bus must win.
        app.jeepAttachment = true;
        aim(eye, Vec3{0.0, h + 5.7, -5.26});
        app.updateAssemblyMove();
        require(report,
                app.placement.valid && app.placement.targetPart == chassis &&
                    app.lastPlacementTarget.partId == chassis,
                "Grabbed beam previews against the visible front bus bumper with jeep mode enabled");

        // The position after updateAssemblyMove, where the held beam is shown. The join must leave
        // it there within 0.002.
        const Vec3 b0 = world.partWorldPosition(*world.findPart(beamId));
        const std::size_t partsBefore = world.parts.size();
        const std::size_t assembliesBefore = world.assemblies.size();
        const bool clicked = click();
        // The join is tried only after a good click, and one required check covers both.
        const bool joined = clicked && app.placeHeldAssembly(false);
        require(report, clicked && joined, "A confirming click joins the held beam to the selected bus bumper");

        const Part& joinedBeam = *world.findPart(beamId);
        expect(report,
               joinedBeam.assemblyId == bus && joinedBeam.parentPartId == chassis && !joinedBeam.onJeep &&
                   horizontalDistance(world.partWorldPosition(joinedBeam), b0) < 0.002,
               "Connection tool commits the beam to the bus rather than the nearby jeep");
        // The beam changes owner without being copied, so the part count stays and the assembly
        // count drops by one. The tool remains in its slot, unlike a placed item, and no held
        // state or restore World is left behind.
        expect(report,
               world.parts.size() == partsBefore && world.assemblies.size() + 1 == assembliesBefore &&
                   world.findAssembly(beamAssembly) == nullptr && app.heldAssembly == 0 &&
                   !app.heldRestoreWorld.has_value() && world.hotbar[heldSlot].count == 1,
               "Joining retains every part, removes only the emptied source assembly and leaves the connection tool "
               "intact");

        // Copied before the bus moves, to work out where the beam should be afterwards.
        const Vec3 local = joinedBeam.position;
        if (Assembly* assembly = world.findAssembly(bus)) {
            assembly->position.x += 4.0;
            assembly->yaw = 0.65f;
            assembly->roll = 0.08f;
        }
        const Vec3 after = world.partWorldPosition(*world.findPart(beamId));
        expect(report,
               horizontalDistance(after, world.assemblyPointToWorld(false, bus, local)) < 0.002 &&
                   horizontalDistance(after, b0) > 1.0,
               "The joined loose beam moves and turns with the bus after the connection tool releases it");
    }

    void scenery()
    {
        stageWorld(app, SiteStaging::Attachment, false);
        World& world = app.world;
        h = terrainHeight(world.seed, world.generation, 0.0, 0.0);
        // With the bus 2 below the terrain height, the bumper point aimed at next lies 1.3 under
        // the ground.
        bus = world.spawnCompactBus(0.0f, 85.0f, Vec3{0.0, h - 2.0, 0.0});
        world.hotbar[heldSlot] = heldItem(0);
        // The ray drops 2.8 over 2.34 of forward travel, about 3.65 in length. On level ground at
        // h it meets the terrain after 1.5 / 2.8 of the way, near 1.95, well before the bumper.
        // The reach of 8 used below covers the whole distance, so range is not what hides the bus.
        aim(Vec3{0.0, h + 1.5, -7.6}, Vec3{0.0, h - 1.3, -5.26});

        const ViewCamera camera = app.aimCamera();
        const Vec3 direction = unitOrZero(camera.target - camera.position);
        bool jeepHit = false;
        int32_t partId = 0;
        const AimHit hit = app.renderer.pickAimTarget(world, true, &jeepHit, &partId, 8.0f, camera.position,
                                                      direction, -1, nullptr, nullptr);
        // A hit with part id 0 means that something was struck which no part owns. The renderer's
        // pick and the App's pick must both say so.
        expect(report, hit.hit && partId == 0 && app.pickAimed(8.0f).partId == 0,
               "Scenery in front of a bus still blocks the part picker");

        app.updateBuildPreview();
        expect(report, app.placement.targetPart == 0 && app.placement.previewPart.assemblyId != bus,
               "Blocked placement cannot secretly attach through terrain to a bus");
    }

    // A scenario point in world metres: from the chassis's frame or the bus's.
    Vec3 scenarioPoint(const Scenario& sc, int32_t chassis, const Vec3& point) const
    {
        const World& world = app.world;
        // Bus-frame points go through the assembly's pose alone. Chassis points start from the
        // chassis part's own world position and are turned by its axes, so they stay right
        // wherever that part sits in the bus.
        if (!sc.chassisFrame) {
            return world.assemblyPointToWorld(false, bus, point);
        }
        const Part& part = *world.findPart(chassis);
        return world.partWorldPosition(part) + world.partVectorToWorld(part, point);
    }

    // The rendered eye on eye, looking at look; then one frame from the aim camera.
    void aim(const Vec3& eye, const Vec3& look)
    {
        // Eye first, then the drag reset, then the frame: the callers pick or preview right
        // afterwards and need the new view with no press pending from before.
        standWithEyeAt(app, eye, look);
        resetPlacementDrag(app);
        frame(app.aimCamera());
    }

    // A press and its release with no pointer travel: a click unless the press was lost.
    bool click()
    {
        app.beginPlacementDrag();
        // Read between press and release. consumeClick stands first in the return expression so
        // that the press is consumed even when pressed is false.
        const bool pressed = app.stockDrag.pressPending;
        return app.consumeClick() && pressed;
    }

    // The preview part's position is local to its owner, the jeep or an assembly, and has to be
    // converted before it can be compared with a placed part.
    Vec3 previewWorldPosition() const
    {
        const Part& part = app.placement.previewPart;
        return app.world.assemblyPointToWorld(part.onJeep, part.assemblyId, part.position);
    }

    App& app;
    FixtureReport& report;
    const BusAttachmentCheckHooks& hooks;
    std::function<void(const WorldCamera&)> frame;
    std::filesystem::path folder;
    SaveStore store;
    // Terrain height at the origin of the current World, the base for the staged heights.
    double h = 0.0;
    int32_t bus = 0;
};

}  // namespace

bool runBusAttachmentCheck(App& app, std::ostream& stream, const BusAttachmentCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    const SavedState saved = saveState(app);
    AttachmentRun run(app, report, hooks);
    // A failed required check ends inside this call, so the restore and the summary below are
    // still reached.
    runGuarded(report, stops::busAttachment, [&] { run.run(); });
    restoreState(app, saved);
    writeSummary(report, SummaryForm::Blank, "Bus attachment App");
    return report.failures == 0;
}

}  // namespace korvale
