/*
 * Aims ten held item kinds at the jeep and then at a plywood deck, and compares the joint and spot
 * of each preview with what the commit leaves in the World. The entry point keeps the App's World
 * and placement values, sets the build mode the items need, runs the two passes and puts
 * everything back. Each pass settles one eye, one target and one expected joint, takes every item
 * from preview to commit with them, and ends with a preview aimed at bare terrain. Failures from
 * both passes add up in one report, which decides the result.
 */
#include "selftest/vehicles/patch_attachment_check.h"

// Each item starts again from the pass's World copy, so one item's commit never feeds
// the next. The previews and commits go through the App's own build preview and
// confirmation from a placed eye, as a player's aim and click would. When the deck of
// pass 2 cannot be placed there is no deck to aim at or move: its items are skipped,
// the ground check still runs.

#include <array>
#include <cmath>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool atPreviewSpot(const Vec3& committed, const Vec3& preview)
{
    // Offsets of 1 mm in x and 1 mm in z give 1.41 mm and pass; 1.5 mm in both give 2.12 mm and
    // fail.
    return horizontalDistance(committed, preview) < 0.002;
}

namespace {

// Counted from 0. holdOne fills this slot and the run selects it, so both must use the same index.
constexpr int32_t heldSlot = 4;  // held slot 5
// The radio takes its own branch in checkItem because it commits a beacon; the other kinds must
// each add one part.
constexpr std::array<int32_t, 10> triedItems{
    kindValue(ItemKind::CampRadio), kindValue(ItemKind::WoodenMbk), 1, 20, 28, 15, 42, 7, 8, 25};

// The App values the check changes, as they were.
struct KeptPlacement {
    App::Screen screen;
    PlacementState placement;
    PlacementTarget lastPlacementTarget;
    App::StockDrag stockDrag;
    bool buildMode;
    bool jeepAttachment;
    bool surfaceSnap;
    bool gridSnap;
    bool storageFirstCorner;
    bool storageFirstCornerOnJeep;
    int32_t storageFirstCornerAssembly;
    bool storageFirstCornerPivot;
    Vec3 storageFirstCornerPoint;
    GridFrame storageFrame;
    int32_t selectedHotbarSlot;
    int32_t attachFaceIndex;
    int32_t placementAttachTarget;
    float thirdPersonDistance;
    float placementYaw;
    float placementPitch;
    float placementRoll;
    float heightOffset;
    float distanceOffset;
    std::string notice;
    float noticeTime;

    // Copies each value, so it has to be built before the run's first change to the App. A field
    // added here also needs its line in restore. The World is not among them; the caller keeps
    // that separately.
    explicit KeptPlacement(const App& app)
        : screen(app.screen), placement(app.placement), lastPlacementTarget(app.lastPlacementTarget),
          stockDrag(app.stockDrag), buildMode(app.buildMode), jeepAttachment(app.jeepAttachment),
          surfaceSnap(app.surfaceSnap), gridSnap(app.gridSnap), storageFirstCorner(app.storageFirstCorner),
          storageFirstCornerOnJeep(app.storageFirstCornerOnJeep),
          storageFirstCornerAssembly(app.storageFirstCornerAssembly),
          storageFirstCornerPivot(app.storageFirstCornerPivot), storageFirstCornerPoint(app.storageFirstCornerPoint),
          storageFrame(app.storageFrame), selectedHotbarSlot(app.selectedHotbarSlot),
          attachFaceIndex(app.attachFaceIndex), placementAttachTarget(app.placementAttachTarget),
          thirdPersonDistance(app.thirdPersonDistance), placementYaw(app.placementYaw),
          placementPitch(app.placementPitch), placementRoll(app.placementRoll), heightOffset(app.heightOffset),
          distanceOffset(app.distanceOffset), notice(app.notice), noticeTime(app.noticeTime)
    {
    }

    void restore(App& app) const
    {
        app.screen = screen;
        app.placement = placement;
        app.lastPlacementTarget = lastPlacementTarget;
        app.stockDrag = stockDrag;
        // The four toggles go back in one call, in the order build mode, jeep attachment, surface
        // snap, grid snap.
        setBuildToggles(app, buildMode, jeepAttachment, surfaceSnap, gridSnap);
        app.storageFirstCorner = storageFirstCorner;
        app.storageFirstCornerOnJeep = storageFirstCornerOnJeep;
        app.storageFirstCornerAssembly = storageFirstCornerAssembly;
        app.storageFirstCornerPivot = storageFirstCornerPivot;
        app.storageFirstCornerPoint = storageFirstCornerPoint;
        app.storageFrame = storageFrame;
        app.selectedHotbarSlot = selectedHotbarSlot;
        app.attachFaceIndex = attachFaceIndex;
        app.placementAttachTarget = placementAttachTarget;
        app.thirdPersonDistance = thirdPersonDistance;
        app.placementYaw = placementYaw;
        app.placementPitch = placementPitch;
        app.placementRoll = placementRoll;
        app.heightOffset = heightOffset;
        app.distanceOffset = distanceOffset;
        app.notice = notice;
        app.noticeTime = noticeTime;
    }
};

World passWorld()
{
    World world;
    // Seed and generation are fixed so that terrainHeight gives the same ground on each run;
    // checkGroundHit reads both again for its own spot.
    world.seed = 1977;
    world.generation = 3;
    world.campEnabled = false;
    world.initialStockAdded = true;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    // The 5 m of clearance keeps the terrain well below the point the items aim at. Pass 2 also
    // uses this position to place its deck.
    world.jeepPosition = Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, 0.0) + 5.0, 0.0};
    world.jeepComponentMask = maxJeepComponentMask;
    return world;
}

// Replaces the whole slot, so nothing of an earlier item remains. With a count of 1, using up
// exactly one item shows as a count of 0.
void holdOne(World& world, int32_t itemKind)
{
    ItemRecord item;
    item.kind = itemKind;
    item.count = 1;
    item.condition = 100.0f;
    world.hotbar[heldSlot] = item;
}

void placeEye(App& app, const Vec3& eye, const Vec3& target)
{
    standWithEyeAt(app, eye, target);
    // Drops any press or drag still stored, so the next preview follows the eye just placed and
    // not an older pointer state.
    resetPlacementDrag(app);
}

// The joined part is read from the placement's target, while the vehicle or build comes from the
// preview part. An invalid placement fails even when its ids happen to match.
bool previewJoins(const App& app, const AttachmentJoint& expected)
{
    const Part& preview = app.placement.previewPart;
    return app.placement.valid &&
           AttachmentJoint{preview.onJeep, preview.assemblyId, app.placement.targetPart} == expected;
}

// Moves the radio's vehicle 7 m along +x by its stored position alone.
void moveVehicle(World& world, const AttachmentJoint& joint)
{
    if (joint.onJeep) {
        // The jeep has no build id, so joint.build plays no part in this branch.
        world.jeepPosition.x += 7.0;
    } else if (Assembly* build = world.findAssembly(joint.build)) {
        // When no build has the id nothing moves, and the follow check in checkItem then fails.
        build->position.x += 7.0;
    }
}

void checkItem(App& app, FixtureReport& report, const World& passStart, int32_t itemKind, const Vec3& eye,
               const Vec3& target, const AttachmentJoint& expected)
{
    app.world = passStart;
    holdOne(app.world, itemKind);
    // With the toggle off, only the aim can lead the preview to the jeep.
    app.jeepAttachment = false;
    placeEye(app, eye, target);
    app.updateBuildPreview();
    expect(report, previewJoins(app, expected),
           "Every item preview uses the actual aimed vehicle/build even with C disabled");
    // Read before the confirmation, while the placement still describes this aim. The commit is
    // compared with this point, and so is the radio after its vehicle has moved.
    const Vec3 q = app.world.partWorldPosition(app.placement.previewPart);
    const std::size_t partsBefore = app.world.parts.size();
    app.confirmPlacement();
    World& world = app.world;
    expect(report, world.hotbar[heldSlot].count == 0, "A confirmed attachment consumes exactly its held item");

    if (itemKind == kindValue(ItemKind::CampRadio)) {
        // expect hands back its condition. Leaving here keeps front() from being called on an
        // empty list.
        if (!expect(report, world.beacons.size() == 1, "Radio placement creates one transmitter")) {
            return;
        }
        const RadioBeacon radio = world.beacons.front();
        expect(report,
               AttachmentJoint{radio.onJeep, radio.assemblyId, radio.supportPartId} == expected &&
                   atPreviewSpot(world.radioBeaconPosition(radio), q),
               "Radio commits the same parent and world pose as its preview");
        // Only the parent is moved; the beacon record itself is not touched, so a new position can
        // come only from its link to the parent.
        moveVehicle(world, expected);
        // The commit lay within 2 mm of q and the parent moved 7 m, so a radio that follows is at
        // least 6.998 m away. One stored at a fixed world position would still be near 0.
        expect(report, horizontalDistance(world.radioBeaconPosition(world.beacons.front()), q) > 6.9,
               "A radio follows its vehicle after placement");
        return;
    }
    // The exact count guards back() below and also catches a placement that adds two parts.
    if (!expect(report, world.parts.size() == partsBefore + 1, "Placement creates exactly one structural part")) {
        return;
    }
    const Part& newest = world.parts.back();
    expect(report,
           AttachmentJoint{newest.onJeep, newest.assemblyId, newest.parentPartId} == expected &&
               atPreviewSpot(world.partWorldPosition(newest), q),
           "Actual joint and pose match the aimed placement preview");
}

void checkGroundHit(App& app, FixtureReport& report, const World& passStart)
{
    app.world = passStart;
    // The toggle is set against the aim on purpose: the preview has to follow the ground that was
    // hit.
    app.jeepAttachment = true;
    holdOne(app.world, kindValue(ItemKind::WoodenMbk));
    const double g = terrainHeight(passStart.seed, passStart.generation, 20.0, 0.0);
    // The eye looks straight down from 2 m above the terrain, 20 m along x from where the pass
    // puts its jeep or deck. Nothing is confirmed here.
    placeEye(app, Vec3{20.0, g + 2.0, 0.0}, Vec3{20.0, g, 0.0});
    app.updateBuildPreview();
    const Part& preview = app.placement.previewPart;
    expect(report,
           app.placement.valid && !preview.onJeep && preview.assemblyId == 0 && app.placement.targetPart == 0,
           "A real ground hit overrides stale jeep mounting mode");
}

void runPass(App& app, FixtureReport& report, int32_t pass, const PatchAttachmentCheckHooks& hooks)
{
    World w = passWorld();
    if (hooks.staged) {
        // Runs before target and eye are worked out, so a hook that moves the jeep moves the aim
        // with it.
        hooks.staged(w, pass);
    }
    // Target and eye share x and z in the jeep's own frame, so the view runs down the jeep's
    // vertical axis from 2 m above the target.
    Vec3 target = w.jeepPointToWorld(Vec3{0.0, 1.5, -1.5});
    Vec3 eye = w.jeepPointToWorld(Vec3{0.0, 3.5, -1.5});
    AttachmentJoint expected{true, 0, 0};
    bool itemsRun = true;
    if (pass == 2) {
        // Without the jeep the deck is the one thing to attach to. The jeep's stored position
        // still serves as the anchor for the deck.
        w.jeepPresent = false;
        Part deck;
        deck.kind = kindValue(PartKind::PlywoodPanel);
        deck.position = Vec3{w.jeepPosition.x, w.jeepPosition.y + 1.0, w.jeepPosition.z};
        deck.size = Vec3{2.0, 0.125, 2.0};
        std::string message;
        itemsRun =
            expect(report, w.placePart(0, message, deck), "Attachment fixture deck creates a real custom assembly");
        if (itemsRun) {
            // The ids are read from the part in the World because the local deck was never given
            // any.
            const Part& placed = w.parts.back();
            expected = AttachmentJoint{false, placed.assemblyId, placed.id};
            // Half of the 0.125 thickness lifts the target from the deck's centre to its top face.
            target = w.partWorldPosition(placed) + Vec3{0.0, 0.0625, 0.0};
            eye = target + Vec3{0.0, 2.0, 0.0};
        }
    }
    if (itemsRun) {
        app.world = w;
        placeEye(app, eye, target);
        drawSceneFrame(app, app.aimCamera(), SceneFrameSettings{0, false, false, 1});
        for (const int32_t itemKind : triedItems) {
            checkItem(app, report, w, itemKind, eye, target, expected);
        }
    }
    // Uses the pass's own World, so in pass 2 the toggle is on while no jeep is present.
    checkGroundHit(app, report, w);
}

}  // namespace

bool runPatchAttachmentCheck(App& app, std::ostream& stream, const PatchAttachmentCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    // Both copies must be taken before the assignments below, which overwrite what they keep.
    const World keptWorld = app.world;
    const KeptPlacement kept(app);

    app.screen = App::Screen::Playing;
    // Build mode and surface snap are on, jeep attachment and grid snap off. checkItem and
    // checkGroundHit then set the jeep toggle again for their own case.
    setBuildToggles(app, true, false, true, false);
    // A storage corner still waiting for its second click must not carry over into the previews.
    app.storageFirstCorner = false;
    app.attachFaceIndex = 0;
    app.selectedHotbarSlot = heldSlot;
    app.thirdPersonDistance = 0.0f;
    resetPlacementAdjustment(app);
    app.distanceOffset = 0.0f;

    runPass(app, report, 1, hooks);
    runPass(app, report, 2, hooks);

    app.world = keptWorld;
    kept.restore(app);
    writeSummary(report, SummaryForm::Blank, "0.7.14 attachment App");
    return report.failures == 0;
}

}  // namespace korvale
