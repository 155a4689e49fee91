/*
 * Stages worlds by hand, drives the placement preview and the press, move and release gestures,
 * and checks the geometry, stock counts and part links that come out. PlacementSection works on
 * one App throughout, so snapping, hand rotations and drag state carry over from step to step
 * until something sets them again. Updates write app.placement and app.lastPlacementTarget, which
 * the checks then read, so an update has to come between a change of aim, stock or rotation and
 * the check that judges it. The outer function guards the run, tidies the App and writes the
 * summary with the capture names.
 */
#include "selftest/smoke/placement_smoke_check.h"

// One function, seven stages in a fixed order, each on its own freshly staged World:
// A first-cell anchor, B legacy stock, C scenery dragging, D edge picking, E the face
// grid and the gestures on a rotated member, F a held build with cargo, G a beam joined
// to a second build. Plain checks only write and count; a required one ends the
// remaining stages through the stop rule, which also lets go of a held build and the
// drag. The gestures call the App's own press, mouse and release handlers, so a press
// and its release judge a click exactly as a player's mouse would.

#include <algorithm>
#include <array>
#include <functional>
#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double cellHalf = 0.0625;  // metres, half a 12.5 cm grid cell
constexpr float pickReach = 5.0f;    // metres
constexpr float targetReach = 6.0f;  // metres along a ray that misses
constexpr std::size_t stockSlot = 4;
constexpr const char* captureFolderName = "placement-views";

// Length goes into sizeX but comes back as the placed part's z extent: the 1.6 m plank of stage B
// is checked through partSize(...).z. Callers that leave the sizes at zero state no measurements
// of their own.
ItemRecord stock(int32_t kind, int32_t count, float length = 0.0f, float width = 0.0f, float thickness = 0.0f)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = thickness;
    item.condition = 100.0f;
    return item;
}

double horizontal(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

// The id comes from the World's own counter, which moves on, so two builds staged in a row get
// different ids and stage G can tell the held build from the receiving one.
int32_t addBuild(World& world, const Vec3& position, float yaw, float pitch, float roll)
{
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = position;
    build.yaw = yaw;
    build.pitch = pitch;
    build.roll = roll;
    world.assemblies.push_back(build);
    return build.id;
}

// A part in a build; rotations about its own x, y and z axes (radians).
int32_t addMember(World& world, int32_t kind, int32_t build, const Vec3& local, const Vec3& size,
                  const Vec3& rotation, int32_t parent)
{
    AppendedPart appended;
    appended.kind = kind;
    appended.position = local;
    appended.size = size;
    appended.assemblyId = build;
    appended.parentPartId = parent;
    appended.pitch = static_cast<float>(rotation.x);
    appended.yaw = static_cast<float>(rotation.y);
    const int32_t id = appendPart(world, appended);
    // Roll and condition are written on the last part in the list, so this relies on appendPart
    // adding at the end. The change is noted after these edits so that it covers them too.
    world.parts.back().roll = static_cast<float>(rotation.z);
    world.parts.back().condition = 100.0f;
    notePartListChanged(world);
    return id;
}

class PlacementSection {
public:
    // Only references are kept, the callback's included, so the App, the report and the callback
    // must outlive the section.
    PlacementSection(App& app, FixtureReport& report, const std::function<void(App&, char)>& staged)
        : app(app), report(report), staged(staged)
    {
    }

    // B stages no World of its own and goes on from what A left, so those two must stay together
    // and in this order. From C on, each stage loads its World afresh.
    void run()
    {
        firstCellAnchor();
        legacyStock();
        sceneryDragging();
        edgePicking();
        rotatedFaceGrid();
        assemblyDragging();
        beamJoining();
    }

    const std::vector<std::string>& captureNames() const { return captures; }

private:
    App& app;
    FixtureReport& report;
    const std::function<void(App&, char)>& staged;
    std::vector<std::string> captures;

    // Lets a caller look at or adjust the World once it is staged and before the stage acts on it.
    // The letters sent are A, C, D, E, F and G; B makes no call. An empty callback is skipped, as
    // calling it would throw.
    void setUp(char stageLetter)
    {
        if (staged) {
            staged(app, stageLetter);
        }
    }

    World& world() { return app.world; }

    void check(bool condition, const char* sentence) { expect(report, condition, sentence); }
    void must(bool condition, const char* sentence) { require(report, condition, sentence); }

    void capture(const std::string& name)
    {
        AppCaptureSteps steps;
        steps.frames = 2;
        steps.hideNotice = true;
        const CaptureRule rule{CaptureRecording::Require, "Placement visual checkpoint saved successfully",
                               CaptureCounting::WhenPassed, true};
        captureApp(app, report, captureFolder(app, captureFolderName), name, steps, rule);
        // The name is kept only once captureApp has returned, so a capture that ends the run from
        // inside that call is not listed after the summary.
        captures.push_back(name);
    }

    // The staged World, first person, nothing left of an earlier section's aim.
    void stage()
    {
        loadStagedWorld(app, StagedLoad::PlacementSmoke);
        app.thirdPersonDistance = 0.0f;
        app.storageFirstCorner = false;
        app.attachFaceIndex = 0;
    }

    // Places the player so that the eye, not the feet, lands on the given point. A yaw of 0 looks
    // towards falling z. To look back at a target from an offset, callers pass atan2(offset.x,
    // offset.z).
    void standEyeAt(const Vec3& eye, float yaw)
    {
        World& w = world();
        w.inDriverSeat = false;
        w.playerPosition = Vec3{eye.x, eye.y - eyeHeightOf(w), eye.z};
        w.playerYaw = yaw;
    }

    // Sets the pitch alone, so the yaw must already face the point. Positive pitch looks up: from
    // an eye at (25, 5, 30) to (25, 3, 25) the distance is about 5.39 m and the pitch asin(-2 /
    // 5.39), about -0.38. A point on the eye itself gives 0 instead of a division by zero.
    void aimAt(const Vec3& point)
    {
        const Vec3 eye = app.aimCamera().position;
        const double distance = length(point - eye);
        world().playerPitch = distance == 0.0 ? 0.0f : static_cast<float>(std::asin((point.y - eye.y) / distance));
    }

    void setHandRotations(float x, float y, float z)
    {
        app.placementPitch = x;
        app.placementYaw = y;
        app.placementRoll = z;
    }

    void setSnapping(bool face, bool grid)
    {
        app.surfaceSnap = face;
        app.gridSnap = grid;
    }

    // The selected slot is clamped into the hotbar, so a selection of -1 reads slot 0 rather than
    // outside the array.
    int32_t heldCount() const
    {
        const int32_t slot = std::clamp(app.selectedHotbarSlot, 0, static_cast<int32_t>(app.world.hotbar.size()) - 1);
        return app.world.hotbar[static_cast<std::size_t>(slot)].count;
    }

    // Works out the first cell from the preview's own size and pose and compares it with the point
    // the App last aimed at; up to 0.4 mm apart passes.
    bool firstCellOnPlacementPoint()
    {
        return length(firstCellPoint(world(), app.placement.previewPart) - app.lastPlacementTarget.point) <= 0.0004;
    }

    // A release that is a click confirms the stock preview.
    PlacementRelease releaseStock()
    {
        const PlacementRelease release = releasePlacement(app);
        if (release.click) {
            app.confirmPlacement();
        }
        return release;
    }

    // A release that is a click puts the held build down; false when nothing was placed.
    bool releaseAssembly(PlacementRelease& release)
    {
        // The gesture is handed back in every case, while the && keeps placeHeldAssembly from
        // being called on a drag. Callers can thus tell a drag from a click that failed to place.
        release = releasePlacement(app);
        return release.click && app.placeHeldAssembly(false);
    }

    void firstCellAnchor()
    {
        stage();
        World& w = world();
        w.playerPosition = Vec3{25.0, 1.0, 25.0};
        w.playerYaw = 0.0f;
        // A positive pitch looks upwards, so the ray should meet nothing; the first check requires
        // that the target hit no surface.
        w.playerPitch = 0.35f;
        setUp('A');
        app.updateBuildPreview();
        const Part& preview = app.placement.previewPart;
        const bool firstCellFace = std::string(attachFaceAt(preview, app.attachFaceIndex).name) == "First grid cell";
        must(app.placement.valid && firstCellFace && !app.lastPlacementTarget.hitSurface,
             "Free stock placement exposes its first-cell anchor");
        check(firstCellOnPlacementPoint(), "A 2 m board's first 12.5 cm cell is under the placement point");
        // Along its length alone, the centre of a 2 m part lies 1 - 0.0625 = 0.9375 m from the
        // first cell. A preview hung by its centre would bring this distance to zero and fail.
        check(length(w.partWorldPosition(preview) - app.lastPlacementTarget.point) >= 0.0004,
              "Long stock no longer pivots around its geometric center");
        check(w.hotbar[stockSlot].count == 3 && w.parts.empty(),
              "Generating a placement preview consumes no material");
        setHandRotations(0.6f, 0.3f, -0.2f);
        app.updateBuildPreview();
        check(firstCellOnPlacementPoint(), "Yaw, pitch and roll all rotate the stock around the selected first cell");
        capture("01-first-cell-anchor.png");
    }

    // Goes on with the World, view and hand rotations of stage A and changes only the stock. For
    // the 1.6 by 0.32 m plank the first cell lies at (-0.0975, 0, -0.7375) from the centre.
    // Neither size is a whole number of 12.5 cm cells, so rounding the length to the grid would
    // fail the check.
    void legacyStock()
    {
        world().hotbar[stockSlot] = stock(kindValue(ItemKind::WeatheredPlank), 2, 1.6f, 0.32f, 0.1f);
        app.updateBuildPreview();
        check(firstCellOnPlacementPoint() && std::fabs(partSize(app.placement.previewPart).z - 1.6) <= 0.0001,
              "Legacy boards get the new anchor without changing their old measurements");
        // The first-cell offset has no y part, so the anchor lies midway through the thickness,
        // 0.018 m from either face of this 0.036 m sheet.
        world().hotbar[stockSlot] = stock(kindValue(ItemKind::CorrugatedMetalSheet), 2, 1.5f, 1.1f, 0.036f);
        app.updateBuildPreview();
        check(firstCellOnPlacementPoint(), "Thin legacy sheets keep the anchor centered inside their actual thickness");
    }

    void sceneryDragging()
    {
        stage();
        const Vec3 start{25.0, 3.0, 25.0};
        // A unit normal in the ratio 3 : 8 : -4. In its plane a step of 0.8 m along x alone lowers
        // y by 0.3 m, so a drag can stay in the plane and still change height, as the checks below
        // demand.
        const Vec3 n{0.31799937110087384, 0.8479983018753983, -0.42399915093769913};
        standEyeAt(Vec3{25.0, 5.0, 30.0}, 0.0f);
        aimAt(start);
        setUp('C');
        for (int pass = 1; pass <= 3; ++pass) {
            // Pass 1 has face snapping alone, pass 2 grid snapping alone, pass 3 neither. The
            // reset drops the drag of the pass before, so each one starts from the same contact
            // point.
            setSnapping(pass == 1, pass == 2);
            resetPlacementDrag(app);
            // The explicit target becomes the App's target; the press then holds it.
            app.stockDrag.explicitTarget = true;
            app.stockDrag.explicitHit = PlacementTarget{start, n, 0, true, false};
            app.computePlacementTarget(0, targetReach);
            app.stockDrag.explicitTarget = false;
            pressPlacement(app);
            movePlacementMouse(app, 85.0f, 45.0f);
            const PlacementTarget target = app.computePlacementTarget(0, targetReach);
            // The shift of the contact point. Its dot product with the unit normal is the distance
            // by which it left the sloped plane, in metres.
            const Vec3 d = target.point - start;
            const Vec3 right = app.stockDrag.dragRight;
            const Vec3 up = app.stockDrag.dragUp;
            check(target.partId == 0 && target.hitSurface && std::hypot(d.x, d.z) > 0.1,
                  "Dragging scenery retains its captured surface and visibly moves the contact point");
            if (pass == 1) {
                check(std::fabs(dot(d, n)) < 0.0001,
                      "Face snapping keeps terrain/scenery dragging exactly in the captured sloped plane");
            } else if (pass == 2) {
                check(std::fabs(dot(d, n)) < 0.0001,
                      "Grid snapping also constrains scenery dragging to its captured sloped plane");
            } else {
                // Without snapping the target must be start plus the raw drag offset. The second
                // half demands that this offset really leaves the plane, since otherwise the pass
                // could not be told from the two before it.
                check(length(d - app.stockDrag.dragOffset) <= 0.0004 && std::fabs(dot(d, n)) > 0.01,
                      "Disabling both snapping modes restores unrestricted view-relative dragging through scenery");
            }
            check(dot(d, right) > 0.0 && dot(d, up) < 0.0 && std::fabs(d.y) > 0.01,
                  "Scenery dragging follows screen right/down while retaining the slope's vertical movement");
            // The bare release is used, with no confirmPlacement behind it, so no pass leaves a
            // part in the way of the next.
            check(releaseKeepsPreview(releasePlacement(app)),
                  "Scenery drag release remains a preview adjustment without confirmation");
        }
    }

    void edgePicking()
    {
        stage();
        World& w = world();
        AppendedPart sheet;
        sheet.kind = kindValue(PartKind::FlatMetalSheet);
        sheet.position = Vec3{25.0, 3.0, 25.0};
        sheet.size = Vec3{1.0, 0.125, 1.0};
        appendPart(w, sheet);
        w.hotbar[stockSlot] = stock(kindValue(ItemKind::WoodenMbk), 3);
        setSnapping(true, true);
        // The sheet ends at x = 25.5 and its top is at y = 3.0625. The eye stands 2 m straight
        // above x = 25.499, so the ray comes down 1 mm inside the edge, where the side face is
        // very near but the normal must still be the top's.
        standEyeAt(Vec3{25.499, 5.0625, 25.0}, 0.0f);
        aimAt(Vec3{25.499, 3.0625, 25.0});
        setUp('D');
        app.draw();
        const AimHit hit = app.pickAimed(pickReach);
        must(hit.hit && hit.partId != 0, "A ray one millimeter inside a sheet edge still selects that sheet");
        check(hit.normal.y > 0.999 && std::fabs(hit.normal.x) < 0.001 && std::fabs(hit.normal.z) < 0.001,
              "Part picking retains the actual top entry face near a box corner");
        app.updateBuildPreview();
        const PlacementTarget& target = app.lastPlacementTarget;
        check(target.partId == 1 && target.normal.y > 0.999 && std::fabs(app.placement.aimPoint.y - 3.0625) <= 0.001,
              "Face snapping near an edge stays on the struck top rather than jumping sideways");
    }

    void rotatedFaceGrid()
    {
        stage();
        World& w = world();
        const int32_t build = addBuild(w, Vec3{30.0, 2.0, 30.0}, 0.4f, 0.13f, -0.08f);
        const int32_t memberId = addMember(w, kindValue(PartKind::WeatheredPlank), build, Vec3{},
                                           Vec3{0.375, 0.125, 4.0}, Vec3{0.15, 0.1, -0.1}, 0);
        const Part member = *w.findPart(memberId);
        const Vec3 centre = w.partWorldPosition(member);
        const Vec3 xAxis = w.partVectorToWorld(member, Vec3{1.0, 0.0, 0.0});
        const Vec3 yAxis = w.partVectorToWorld(member, Vec3{0.0, 1.0, 0.0});
        const Vec3 zAxis = w.partVectorToWorld(member, Vec3{0.0, 0.0, 1.0});
        // Along x the aim is 0.2575 m from the member's corner at -0.1875, in the third 0.125 m
        // cell, whose centre is 0.125. Along z it is 3.39 m from the corner at -2, in the 28th
        // cell, centred on 1.4375. Cells counted from the middle would give 0.0625 along x but the
        // same z, so only x tells the two apart.
        const Vec3 aimPoint = centre + xAxis * 0.07 + yAxis * 0.0625 + zAxis * 1.39;
        w.hotbar[stockSlot] = stock(kindValue(ItemKind::WoodenMbk), 3);
        setSnapping(true, true);
        setHandRotations(0.39f, 0.21f, -0.17f);
        const Vec3 lift = yAxis * 3.0;
        // The eye is moved out along the tilted face's own normal, so the ray meets the face
        // squarely; the yaw comes from the horizontal part of that offset.
        standEyeAt(aimPoint + lift, static_cast<float>(std::atan2(lift.x, lift.z)));
        aimAt(aimPoint);
        setUp('E');
        app.draw();
        app.updateBuildPreview();

        const Part& preview = app.placement.previewPart;
        must(app.placement.valid && app.lastPlacementTarget.partId == 1 && app.placement.targetPart == 1
                 && preview.assemblyId == 1,
             "Face placement targets the actual rotated member and retains its parent assembly");
        const Vec3 c = app.placement.aimPoint - centre;
        check(std::fabs(dot(c, xAxis) - 0.125) < 0.001 && std::fabs(dot(c, zAxis) - 1.4375) < 0.001,
              "Face grid measures cell centers from the target's corner rather than its middle");
        check(std::fabs(dot(c, yAxis) - 0.0625) < 0.001,
              "Grid snapping keeps the target contact exactly on the rotated face");
        // Compared exactly, without a tolerance: the hand angles must reach the preview unaltered,
        // even though the face they rest on is tilted.
        check(preview.pitch == 0.39f && preview.yaw == 0.21f && preview.roll == -0.17f,
              "Face snapping preserves the player's requested hand rotations");
        check(std::fabs(lowestCornerAbove(preview, yAxis)) < 0.001f,
              "The rotated source's nearest surface rests flush against the target plane");
        capture("02-rotated-face-grid.png");

        setSnapping(false, false);
        app.updateBuildPreview();
        check(firstCellOnPlacementPoint(), "Turning off snapping restores free placement and deliberate clipping");

        setSnapping(true, true);
        // The same angles the member has inside its build, so the stock lies parallel to it during
        // the gestures below.
        setHandRotations(0.15f, 0.1f, -0.1f);
        app.updateBuildPreview();
        const Vec3 before = app.placement.aimPoint;
        const float yaw = w.playerYaw;
        const float pitch = w.playerPitch;
        const std::size_t parts = w.parts.size();
        const int32_t held = heldCount();

        pressPlacement(app);
        movePlacementMouse(app, 120.0f, -80.0f);
        app.updateBuildPreview();
        check(horizontal(app.placement.aimPoint, before) > 0.05,
              "Holding and dragging moves the preview across the selected face");
        check(w.playerYaw == yaw && w.playerPitch == pitch,
              "Placement dragging leaves the first-person view orientation fixed");
        // releaseStock would confirm the placement if this release counted as a click, so
        // unchanged part and stock counts show that the drag was not taken for one.
        const PlacementRelease drag = releaseStock();
        must(drag.dragged && w.parts.size() == parts && heldCount() == held,
             "Releasing a drag neither places a part nor consumes stock");

        const Vec3 adjusted = app.placement.aimPoint;
        // A preview that still followed the view would shift with this turn of 0.25 rad; after a
        // drag it must hold its place.
        w.playerYaw += 0.25f;
        app.updateBuildPreview();
        check(length(app.placement.aimPoint - adjusted) <= 0.0004,
              "The dragged preview stays at its adjusted position after mouse release");

        // A press with no mouse move before the release is a click, and it places the preview
        // where the drag left it. The stock goes from 3 to 2.
        pressPlacement(app);
        const PlacementRelease click = releaseStock();
        must(click.pressPending && click.click && w.parts.size() == parts + 1 && heldCount() == held - 1,
             "A subsequent click confirms exactly one placement and consumes exactly one item");
        check(w.parts.back().assemblyId == 1 && w.parts.back().parentPartId == 1,
              "Confirmed face placement saves its connection to the selected target");
        check(releaseKeepsPreview(releasePlacement(app)),
              "A second release without another press cannot place a duplicate");

        // Until this reset the preview holds the dragged position whatever the view does, as
        // checked above; only after it can the new yaw and pitch move the aim point.
        resetPlacementDrag(app);
        w.playerYaw = 1.1f;
        w.playerPitch = 0.5f;
        app.updateBuildPreview();
        check(length(app.placement.aimPoint - adjusted) >= 0.0004,
              "Resetting alignment resumes placement from the current aiming ray");

        // Counted again, because the earlier click has already added a part and used up an item.
        // The move of one unit each way must stay under the drag threshold.
        const std::size_t partsBefore = w.parts.size();
        const int32_t heldBefore = heldCount();
        pressPlacement(app);
        movePlacementMouse(app, 1.0f, 1.0f);
        const PlacementRelease jitter = releaseStock();
        check(jitter.pressPending && !jitter.dragged && jitter.click && w.parts.size() == partsBefore + 1
                  && heldCount() == heldBefore - 1,
              "Sub-threshold mouse jitter remains a single click rather than a drag");
    }

    // The least height over the target plane through the contact point, along the
    // plane's normal, of the preview's eight box corners.
    float lowestCornerAbove(const Part& preview, const Vec3& normal)
    {
        // Measures each corner's height over the plane along the normal. A negative result means
        // that a corner cuts into the target, a positive one that there is a gap, and zero that
        // the part rests flush. A rotated part may touch with a single corner, so all eight are
        // tried.
        const Vec3 half = partSize(preview) * 0.5;
        const Vec3 centre = world().partWorldPosition(preview);
        double lowest = 1e9;
        for (const double sx : {-1.0, 1.0}) {
            for (const double sy : {-1.0, 1.0}) {
                for (const double sz : {-1.0, 1.0}) {
                    const Vec3 corner =
                        centre + world().partVectorToWorld(preview, Vec3{sx * half.x, sy * half.y, sz * half.z});
                    lowest = std::min(lowest, dot(corner - app.placement.aimPoint, normal));
                }
            }
        }
        return static_cast<float>(lowest);
    }

    void holdAssemblyTool()
    {
        World& w = world();
        w.hotbar[0] = stock(kindValue(ItemKind::AssemblyTool), 1);
        app.selectedHotbarSlot = 0;
    }

    void assemblyDragging()
    {
        stage();
        app.buildMode = false;
        World& w = world();
        const int32_t build = addBuild(w, Vec3{25.0, 2.0, 25.0}, 0.2f, 0.1f, -0.1f);
        const int32_t memberId =
            addMember(w, kindValue(PartKind::WeatheredPlank), build, Vec3{}, Vec3{0.375, 0.125, 3.0}, Vec3{}, 0);
        std::string message;
        // The corners are given in the build's own frame, so the cargo must travel with the build.
        // Their centre is (0, 0.7, 0.7), the point the capture below looks at.
        must(w.addStorage(false, message, build, 0.0f, 0.0f, 0.0f, Vec3{-0.5, 0.2, 0.2}, Vec3{0.5, 1.2, 1.2}),
             "Grab fixture contains assembly-local cargo");
        must(w.storages.back().contents.addItems(stock(kindValue(ItemKind::WoodenMbk), 3, 0.75f, 0.125f, 0.125f)),
             "Grab fixture cargo contains measured offcuts");
        holdAssemblyTool();
        const Part member = *w.findPart(memberId);
        const Vec3 xAxis = w.partVectorToWorld(member, Vec3{1.0, 0.0, 0.0});
        // Local x of 0.1875 is half of the member's 0.375 m width, so the point lies on its side
        // face, 0.75 m from the middle of its length. The eye then stands 2 m straight out from
        // that face.
        const Vec3 grabPoint = w.partWorldPosition(member) + w.partVectorToWorld(member, Vec3{0.1875, 0.0, -0.75});
        const Vec3 side = xAxis * 2.0;
        const float sideYaw = static_cast<float>(std::atan2(side.x, side.z));
        standEyeAt(grabPoint + side, sideYaw);
        aimAt(grabPoint);
        setUp('F');
        app.draw();
        const AimHit hit = app.pickAimed(pickReach);
        must(hit.hit && hit.partId != 0, "Assembly grab selects the aimed frame member");

        // A copy of the whole World from before the grab. The cancel further down is judged
        // against it and against cargoStart, so both must be taken before anything moves.
        const World reference = w;
        const Vec3 cargoStart = cargoPoint(w.storages.front().maxCorner);
        must(app.grabAssembly() && app.heldAssembly == build, "Assembly tool begins an anchored placement gesture");
        // The hold point is kept in the build's own frame, so it is turned into world space before
        // it is compared with the hit.
        check(length(w.assemblyPointToWorld(false, build, app.hold.point) - hit.point) <= 0.0004,
              "Existing assemblies retain the arbitrary selected grab point");

        w.playerYaw = 0.0f;
        w.playerPitch = 0.5f;
        app.updateAssemblyMove();
        pressPlacement(app);
        movePlacementMouse(app, 90.0f, -55.0f);
        setHandRotations(0.7f, -0.2f, 0.25f);
        app.updateAssemblyMove();
        PlacementRelease drag;
        releaseAssembly(drag);
        // The build must still be held and its restore World still kept: the release has neither
        // committed the move nor given up the way back.
        must(drag.dragged && app.heldAssembly == build && app.heldRestoreWorld.has_value(),
             "Drag release adjusts an assembly without attaching or dropping it");
        const Vec3 cargoMoved = cargoPoint(w.storages.front().maxCorner);
        const float movedBy = std::hypot(static_cast<float>(cargoMoved.x - cargoStart.x),
                                         static_cast<float>(cargoMoved.z - cargoStart.z));
        check(movedBy > 0.5f && cargoCount() == 3, "Assembly dragging moves cargo while preserving its exact contents");

        // The view moves for the picture alone. The stance is saved first and put back afterwards,
        // so the held build goes on from the view the drag was made with.
        const Vec3 position = w.playerPosition;
        const float yaw = w.playerYaw;
        const float pitch = w.playerPitch;
        const Vec3 cargoCentre = cargoPoint(Vec3{0.0, 0.7, 0.7});
        standEyeAt(cargoCentre + Vec3{2.3, 1.1, 1.6}, static_cast<float>(std::atan2(2.3, 1.6)));
        aimAt(cargoCentre);
        capture("03-dragged-assembly-cargo.png");
        w.playerPosition = position;
        w.playerYaw = yaw;
        w.playerPitch = pitch;

        app.cancelHeldAssembly();
        check(app.heldAssembly == 0 && !app.stockDrag.pinned
                  && length(cargoPoint(w.storages.front().maxCorner) - cargoStart) <= 0.0004,
              "Cancelling the drag restores cargo pose and clears the locked pointer");
        const bool sameMember = !w.parts.empty() && w.parts.front().id == reference.parts.front().id
                                && partSize(w.parts.front()).z == partSize(reference.parts.front()).z;
        check(sameMember && cargoEntries() && w.storages.front().contents.entries.front().item.sizeX == 0.75f,
              "Cancellation preserves part identity, dimensions and measured cargo");

        // grabPoint was worked out before the first grab; it is good again here only because the
        // cancel put the build back in its former pose.
        standEyeAt(grabPoint + side, sideYaw);
        aimAt(grabPoint);
        must(app.grabAssembly(), "Cancelled assemblies can be grabbed again");

        w.playerYaw = 0.0f;
        w.playerPitch = 0.5f;
        app.updateAssemblyMove();
        pressPlacement(app);
        movePlacementMouse(app, 45.0f, 0.0f);
        app.updateAssemblyMove();
        check(releaseKeepsPreview(releasePlacement(app)), "Second assembly drag also requires explicit confirmation");

        pressPlacement(app);
        PlacementRelease click;
        const bool placed = releaseAssembly(click);
        must(click.pressPending && click.click && placed && app.heldAssembly == 0,
             "Click after dragging commits the assembly placement exactly once");
        check(w.parts.size() == 1 && w.assemblies.size() == 1 && w.storages.size() == 1 && cargoCount() == 3,
              "Confirmed assembly move neither duplicates structures nor loses cargo");
    }

    // Needs a storage in the World, as front() on an empty list is undefined. Stage F requires its
    // cargo box to exist before it first calls this.
    Vec3 cargoPoint(const Vec3& local) { return world().storagePointToWorld(world().storages.front(), local); }

    bool cargoEntries() const
    {
        return !app.world.storages.empty() && !app.world.storages.front().contents.entries.empty();
    }

    // Gives 0 when the storage or its entries are gone, so lost cargo fails a check instead of
    // reading from an empty list.
    int32_t cargoCount() const
    {
        return cargoEntries() ? app.world.storages.front().contents.entries.front().item.count : 0;
    }

    void beamJoining()
    {
        stage();
        app.buildMode = false;
        World& w = world();
        const int32_t first = addBuild(w, Vec3{25.0, 3.0, 25.0}, 0.0f, 0.0f, 0.0f);
        const int32_t second = addBuild(w, Vec3{25.0, 3.0, 32.0}, 0.0f, 0.0f, 0.0f);
        const int32_t beam =
            addMember(w, kindValue(PartKind::WoodenMbk), first, Vec3{}, Vec3{0.125, 0.125, 4.0}, Vec3{}, 0);
        // The quarter turn about x stands this short member upright beside the beam's end, its
        // centre at local z = 1.875 while the beam ends at 2.
        const int32_t child = addMember(w, kindValue(PartKind::WoodenMbk), first, Vec3{0.4, 0.0, 1.875},
                                        Vec3{0.125, 0.125, 1.0}, Vec3{std::numbers::pi / 2.0, 0.0, 0.0}, beam);
        const int32_t receiver =
            addMember(w, kindValue(PartKind::WeatheredPlank), second, Vec3{}, Vec3{0.375, 0.125, 2.0}, Vec3{}, 0);
        holdAssemblyTool();
        setSnapping(true, true);

        // Along z the beam runs from 23 to 27 and the receiver from 31 to 33. The eye at 29 is 2 m
        // from both facing ends, so half a turn takes it from the grab to the target.
        const Vec3 eye{25.0, 3.0, 29.0};
        standEyeAt(eye, 0.0f);
        aimAt(Vec3{25.0, 3.0, 27.0});
        setUp('G');
        app.draw();
        must(app.grabAssembly() && app.hold.partId == beam,
             "A long beam can be grabbed at its end beside a shorter connected member");

        standEyeAt(eye, std::numbers::pi_v<float>);
        aimAt(Vec3{25.0, 3.0, 31.0});
        app.updateAssemblyMove();
        must(app.placement.targetPart == receiver && app.placement.valid,
             "Held beam end snaps onto a separate receiver's face");
        // In the held build's frame the short member's centre is about 0.42 m, hypot(0.4, 0.125),
        // from the grabbed end, and the beam's own centre is 2 m from it. A join that chose the
        // member nearest to the contact would take the wrong one, and the check below confirms
        // that the two can be told apart.
        const Vec3 contact = app.placement.aimPoint;
        const Part* shortMember = w.findPart(child);
        const Part* longMember = w.findPart(beam);
        check(shortMember != nullptr && longMember != nullptr
                  && horizontal(contact, w.partWorldPosition(*shortMember))
                         < horizontal(contact, w.partWorldPosition(*longMember)),
              "Join fixture distinguishes the selected beam from the nearer member center");

        const Vec3 position = w.playerPosition;
        const float yaw = w.playerYaw;
        const float pitch = w.playerPitch;
        // The eye is offset from the point it looks at by 3 in x and -3 in z, and atan2(3, -3) is
        // this yaw of three quarters of pi.
        standEyeAt(Vec3{28.0, 5.0, 27.0}, 3.0f * std::numbers::pi_v<float> / 4.0f);
        aimAt(Vec3{25.0, 3.0, 30.0});
        capture("04-selected-beam-connection.png");
        w.playerPosition = position;
        w.playerYaw = yaw;
        w.playerPitch = pitch;

        pressPlacement(app);
        PlacementRelease click;
        const bool joined = releaseAssembly(click);
        must(click.pressPending && click.click && joined, "Explicit click joins the selected beam end to its receiver");
        // Both members are looked up again by id instead of through the pointers taken before the
        // join, since the join may change the part list.
        const Part* joinedBeam = w.findPart(beam);
        const Part* joinedChild = w.findPart(child);
        check(joinedBeam != nullptr && joinedChild != nullptr && joinedBeam->parentPartId == receiver
                  && joinedChild->parentPartId == beam,
              "The selected member receives the joint while its child keeps the original connection");
        // One build remains, the receiver's: the held members now carry its id, and the part count
        // shows that none was lost or doubled.
        check(w.parts.size() == 3 && w.assemblies.size() == 1 && joinedBeam != nullptr && joinedChild != nullptr
                  && joinedBeam->assemblyId == second && joinedChild->assemblyId == second,
              "Joining preserves all member identities inside the destination assembly");
    }
};

}  // namespace

// Measured from the part's centre along its own axes, width on x and length on z, with the cell at
// the negative end of both. A 0.375 by 2 m board gives (-0.125, 0, -0.9375).
Vec3 firstCellOffset(double width, double length)
{
    return Vec3{-width / 2.0 + cellHalf, 0.0, -length / 2.0 + cellHalf};
}

Vec3 firstCellPoint(const World& world, const Part& part)
{
    const Vec3 size = partSize(part);
    return world.partWorldPosition(part) + world.partVectorToWorld(part, firstCellOffset(size.x, size.z));
}

void pressPlacement(App& app)
{
    app.beginPlacementDrag();
}

void movePlacementMouse(App& app, float dx, float dy)
{
    app.handlePlacementMouse(Vector2{dx, dy});
}

PlacementRelease releasePlacement(App& app)
{
    PlacementRelease release;
    // Both flags are read before consumeClick, so the result describes the press as it stood when
    // the button went up. A dragged flag with no press pending is reported as false.
    release.pressPending = app.stockDrag.pressPending;
    release.dragged = release.pressPending && app.stockDrag.dragged;
    release.click = app.consumeClick();
    return release;
}

// True after a drag and after a release with no press behind it. A press that ended as neither
// drag nor click gives false, so a lost click does not pass as a kept preview.
bool releaseKeepsPreview(const PlacementRelease& release)
{
    return !release.click && (release.dragged || !release.pressPending);
}

bool runPlacementSmokeCheck(App& app, std::ostream& report)
{
    return runPlacementSmokeCheck(app, report, {});
}

bool runPlacementSmokeCheck(App& app, std::ostream& report, const std::function<void(App&, char)>& staged)
{
    FixtureReport counters{report};
    // Built outside the guarded call, so the names of captures taken before a stop can still be
    // listed below.
    PlacementSection section(app, counters, staged);
    const bool finished = runGuarded(counters, stops::placementSmoke, [&section] { section.run(); }, [&app] {
        app.cancelHeldAssembly();
        resetPlacementDrag(app);
    });
    // These resets belong to a full run; the guard's callback covers the held build and the drag
    // after a stop. The summary and the capture lines are written either way.
    if (finished) {
        app.buildMode = false;
        app.placement = PlacementState{};
        resetPlacementDrag(app);
    }
    writeSummary(counters, SummaryForm::SemicolonCaptures, "Placement interaction");
    for (const std::string& name : section.captureNames()) {
        report << "Placement capture=" << name << '\n';
    }
    EnableCursor();
    return counters.failures == 0;
}

}  // namespace korvale
