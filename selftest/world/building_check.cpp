/*
 * Builds a small platform in a staged world, joins ten planks to it through the App, then saves
 * and reloads the result, noting each expectation in a FixtureReport. The stages depend on their
 * order: the stock selection leaves the plank slot active, the platform fixes the level and
 * assembly id that the board steps read, and the save comes last so that it holds the finished
 * structure. Timed calls raise shared peaks, which are judged once after the last drawn frame and
 * printed in the summary. The pose and text helpers at the end need no App.
 */
#include "selftest/world/building_check.h"

// Every board goes through the App's own placement calls in a player's order: the
// preview, a press that the pointer turns into a drag, the middle-button turn, the
// release, the rotation zeroed, a second press released as a click and the confirm.
// Steps that later ones build on are required: a failure throws, and the guard's stop
// line repeats the sentence, so a stopped run counts two failures.
// A stock piece turns about the face cell it is anchored by, so its centre swings with
// the rotation; what zeroing the rotation must keep is that face contact (the preview's
// marker point), not the centre.

#include <algorithm>
#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/support/draw_timing.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Both the x and the z of the platform's centre, in world metres; boardPose aims its z at the same
// value.
constexpr double site = 35.0;
// Upper limit in milliseconds for a single preview, confirm or frame. It is wide enough to catch a
// stall without judging ordinary frame speed.
constexpr double stallMs = 2000.0;

ItemRecord stock(int32_t kind, int32_t count, float length, float width, float thickness)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = thickness;
    return item;
}

// Fills a separate World and moves it into the App whole, so nothing of the previous one remains.
// The hotbar is emptied first, which leaves only the four stacks set here.
void stage(App& app)
{
    World world;
    world.setUpNewWorld(false);
    world.jeepPresent = false;
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.timeOfDay = 9.0f;
    world.hotbar = Hotbar{};
    world.hotbar[0] = stock(kindValue(ItemKind::HandSaw), 1, 0.0f, 0.0f, 0.0f);
    // Eight planks here and two in slot 6 make exactly the ten boards the run places, so a changed
    // count must be matched by the slot switch in connectBoard.
    world.hotbar[4] = stock(kindValue(ItemKind::WeatheredPlank), 8, 4.0f, 0.25f, 0.125f);
    world.hotbar[5] = stock(kindValue(ItemKind::PlywoodPanel), 5, 4.0f, 4.0f, 0.0625f);
    world.hotbar[6] = stock(kindValue(ItemKind::WeatheredPlank), 2, 4.0f, 0.25f, 0.125f);
    app.world = std::move(world);
    app.screen = App::Screen::Playing;
}

// Feet below the eye by the posture's eye height; the view angles as given.
void standWithView(App& app, const Vec3& eye, float yaw, float pitch)
{
    World& world = app.world;
    world.playerPosition = Vec3{eye.x, eye.y - eyeHeightOf(world), eye.z};
    world.playerYaw = yaw;
    world.playerPitch = pitch;
}

// Takes the angle from the sine, rise over line of sight, so looking down is negative. A zero
// distance gives 0 instead of a division by zero.
float pitchFor(double dy, double horizontal)
{
    const double d = std::sqrt(dy * dy + horizontal * horizontal);
    return d > 0.0 ? static_cast<float>(std::asin(dy / d)) : 0.0f;
}

// Runs the action and keeps the longest duration seen in peak.
template <typename Action>
void timeInto(double& peak, Action action)
{
    const double start = monotonicMilliseconds();
    action();
    peak = std::max(peak, monotonicMilliseconds() - start);
}

// Carries the state the stages share. It keeps references to the App, the report and the hooks, so
// all three must outlive it.
class BuildingRun {
public:
    BuildingRun(App& app, FixtureReport& report, const BuildingCheckHooks& hooks)
        : app(app), report(report), hooks(hooks)
    {
    }

    // The held assembly is cancelled while the old World is still in place, before stage replaces
    // it.
    void run()
    {
        app.cancelHeldAssembly();
        stage(app);
        if (hooks.staged) {
            hooks.staged(app.world);
        }
        selectStock();
        buildPlatform();
        for (int i = 0; i < 10; ++i) {
            connectBoard(i);
        }
        rotateWithoutTurning();
        overview();
        // Judged after overview so that its 60 frames count along with the ten drawn after the
        // boards. The peaks are maxima, so one slow call is enough to fail.
        expect(report, peaks.preview < stallMs && peaks.commit < stallMs && peaks.draw < stallMs,
               "Ten-board large-platform placement stays responsive (no multi-second preview/commit/frame "
               "stalls)");
        captureScene(report, saveRootParent(app), "0732-platform-placement.png",
                     CaptureRule{CaptureRecording::FixedSentence, "Production building screenshot captured"});
        saveAndReload();
    }

    BuildingPeaks peaks;

private:
    // Goes from planks to saw to panels and back to planks. The last selection matters, because
    // connectBoard relies on slot 4 being active until board 8.
    void selectStock()
    {
        app.selectHotbarSlot(4);
        require(report, app.buildMode && !app.jeepAttachment,
                "Selecting construction stock starts direct placement without a B-mode toggle or guessed vehicle "
                "attachment");
        app.selectHotbarSlot(0);
        require(report, !app.buildMode, "Selecting a saw keeps its ordinary cutting action");
        app.selectHotbarSlot(5);
        require(report, app.buildMode, "Wheel/number-key shared selection restores direct placement for panels");
        app.selectHotbarSlot(4);
    }

    // The post and the platform go straight through World::placePart rather than the App's
    // preview, so the staged hotbar stacks are left for the boards.
    void buildPlatform()
    {
        app.surfaceSnap = true;
        app.gridSnap = true;
        resetPlacementAdjustment(app);
        app.distanceOffset = 0.0f;

        World& world = app.world;
        // The level lies 1 m above the terrain at the centre. The post is 2 m tall and centred at
        // g - 1.025, so it reaches from 1.025 m below the ground there up to g - 0.025, slightly
        // into the panel, whose underside is at g - 0.04125.
        g = terrainHeight(world.seed, world.generation, site, site) + 1.0f;
        std::string message;
        Part post;
        post.kind = kindValue(PartKind::WoodenMbk);
        post.position = Vec3{site, g - 1.025, site};
        post.size = Vec3{0.25, 2.0, 0.25};
        const bool postPlaced = world.placePart(0, message, post);
        require(report, postPlaced, "Foundation post anchors the platform above uneven terrain");
        // The new part is taken to be the last in the list. The requirement above has to come
        // first, otherwise a refused placement would hand over some other part's id, or read an
        // empty list.
        const int32_t postId = world.parts.back().id;

        Part platform;
        platform.kind = kindValue(PartKind::PlywoodPanel);
        platform.position = Vec3{site, g - 0.01, site};
        platform.size = Vec3{4.0, 0.0625, 4.0};
        const bool platformPlaced = world.placePart(postId, message, platform);
        require(report, platformPlaced, "Large ground-anchored platform is accepted by production placement");
        platformAssembly = world.parts.back().assemblyId;
    }

    // Places one board and leaves the next one a clean drag state. The target, the slot and the
    // count are noted before the confirm, since the checks after it compare against them.
    void connectBoard(int i)
    {
        // Boards 0 to 7 use up the eight planks of slot 4, so boards 8 and 9 come from slot 6.
        if (i == 8) {
            app.selectHotbarSlot(6);
        }
        const BoardPose pose = boardPose(i, g);
        standWithView(app, pose.eye, pose.yaw, pose.pitch);

        resetPlacementDrag(app);
        timeInto(peaks.preview, [this] { app.updateBuildPreview(); });
        report.report << buildingPreviewLine(i, app.placement.targetPart, app.placement.valid,
                                             app.lastPlacementTarget.hitSurface, app.lastPlacementTarget.point.y,
                                             g);
        require(report, app.placement.targetPart > 0 && app.placement.valid,
                "Reticle preview targets the visible connected platform face");
        const int32_t target = app.placement.targetPart;

        // This press is followed by a pointer movement, so its release must not count as a click.
        // The later press has no movement after it and must count as one.
        app.beginPlacementDrag();
        if (app.stockDrag.pressPending) {
            app.handlePlacementMouse(boardPointerMove(i));
        }
        app.rotatePlacementByMouse(Vector2{20.0f, -5.0f});
        app.updateBuildPreview();
        expect(report, !app.consumeClick(), "Dragging adjusts the preview without placing or consuming stock");

        // Noted while the board is still turned, then compared with the marker after the turn is
        // zeroed. Only x and z are compared, to within 1 mm.
        const Vec3 kept = app.placement.markerPoint;
        const int32_t slot = app.selectedHotbarSlot;
        const int32_t keptCount = app.world.hotbar[static_cast<std::size_t>(slot)].count;
        resetPlacementAdjustment(app);
        app.updateBuildPreview();
        const Vec3 now = app.placement.markerPoint;
        expect(report, std::hypot(now.x - kept.x, now.z - kept.z) < 0.001,
               "Changing rotation preserves the locked face contact");

        app.beginPlacementDrag();
        require(report, app.consumeClick(), "A separate confirming click commits the adjusted piece");

        timeInto(peaks.commit, [this] { app.confirmPlacement(); });
        const World& world = app.world;
        // The emptiness test stands before back() because the condition stops at the first false
        // part. For board 0 the count must go from 8 to 7.
        require(report,
                world.hotbar[static_cast<std::size_t>(slot)].count == keptCount - 1 && !world.parts.empty() &&
                    world.parts.back().parentPartId == target,
                "Confirmed connection consumes exactly one board and retains the selected support");

        // The platform's id is looked up again after each board, so a joint that replaced the
        // assembly or set it falling shows up at that board.
        const Assembly* platform = app.world.findAssembly(platformAssembly);
        expect(report, platform != nullptr && !platform->falling,
               "Connected stationary boards remain one anchored assembly");

        resetPlacementDrag(app);
        timeInto(peaks.draw, [this] { app.draw(); });
    }

    // Previews a panel from almost straight above and turns it, without confirming, so no panel is
    // placed.
    void rotateWithoutTurning()
    {
        app.selectHotbarSlot(5);
        // Subtracted in single precision before widening, which gives about 0.009998 rather than
        // 0.01.
        const double dz = 35.01f - 35.0f;
        const Vec3 eye{site, g + 4.0, 35.01};
        const double dy = (g + 0.02) - eye.y;
        standWithView(app, eye, 0.0f, pitchFor(dy, dz));
        app.updateBuildPreview();
        const float yaw = app.world.playerYaw;
        const float pitch = app.world.playerPitch;
        app.rotationAxisMode = 0;
        app.rotatePlacementByMouse(Vector2{90.0f, 0.0f});
        app.updateBuildPreview();
        // One of the three angles is enough, so the check does not depend on which axis the
        // gesture turns.
        expect(report,
               std::fabs(app.placementYaw) > 0.1f || std::fabs(app.placementPitch) > 0.1f ||
                   std::fabs(app.placementRoll) > 0.1f,
               "Middle-mouse gesture applies a visible rotation");
        expect(report, app.world.playerYaw == yaw && app.world.playerPitch == pitch,
               "Object rotation does not rotate the player's view");
    }

    // Clears the pending placement first so that the frames and the screenshot after them show the
    // structure without a preview. The eye stands 6 m off in both x and z, which is where the
    // horizontal distance sqrt(72), about 8.49 m, comes from.
    void overview()
    {
        resetPlacementAdjustment(app);
        resetPlacementDrag(app);
        app.buildMode = false;
        app.placement = PlacementState{};
        standWithView(app, Vec3{41.0, g + 5.0, 41.0}, 0.7853982f, pitchFor(-4.5, std::sqrt(72.0)));
        for (int frame = 0; frame < 60; ++frame) {
            timeInto(peaks.draw, [this] { app.draw(); });
        }
    }

    void saveAndReload()
    {
        const SaveStore store{app.saveRoot};
        std::string failure;
        const std::string id = store.createWorld("Building placement regression 0.7.32", failure);
        // An empty id means the world was not created, and the save is then not attempted.
        const bool saved = !id.empty() && store.save(id, app.world, false, failure);
        require(report, saved, "Constructed platform save validates");

        // The save just written makes the listing non-empty; should it still come back
        // empty, the reload fails its check rather than reading past the list.
        const std::vector<PlaythroughEntry> worlds = store.listPlaythroughs();
        // Loaded into its own World, so the App's copy stays untouched for the part count
        // comparison below.
        World loaded;
        const bool reloaded = !worlds.empty() && !worlds.front().saves.empty() &&
                              store.load(worlds.front().saves.front().path, loaded, failure);
        require(report, reloaded, "Constructed platform reload validates");
        expect(report, loaded.parts.size() == app.world.parts.size(), "Reload preserves every connected board");
    }

    App& app;
    FixtureReport& report;
    const BuildingCheckHooks& hooks;
    // Platform level in world metres, set by buildPlatform; the board poses and the later views
    // are measured from it.
    float g = 0.0f;
    int32_t platformAssembly = 0;
};

// The classic locale keeps the decimal sign a point whatever the global locale is. The stream's
// default precision gives six significant digits, so 1234.5678 becomes 1234.57.
std::string formatted(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

}  // namespace

// The boards run from x = 33.35 to 36.725, inside the platform's span of 33 to 37. The aim height
// 0.02125 is the panel's centre at -0.01 plus half its thickness, 0.03125. Eye and aim share x, so
// the yaw is 0, and a drop of 2.97875 m over 0.02 m gives a pitch of about -1.564, nearly straight
// down.
BoardPose boardPose(int i, float g)
{
    const float x = 33.35f + 0.375f * static_cast<float>(i);
    BoardPose pose;
    pose.eye = Vec3{x, g + 3.0, 35.02};
    pose.aim = Vec3{x, g + 0.02125, site};
    pose.yaw = static_cast<float>(std::atan2(pose.aim.x - pose.eye.x, 0.02));
    pose.pitch = pitchFor(pose.aim.y - pose.eye.y, 0.02);
    return pose;
}

Vector2 boardPointerMove(int i)
{
    return Vector2{i % 2 == 0 ? -8.0f : 8.0f, 5.0f};
}

std::string buildingPreviewLine(int i, int targetPart, bool valid, bool surface, double anchorY, double ground)
{
    return "Preview " + std::to_string(i) + " target=" + std::to_string(targetPart) +
           " valid=" + (valid ? "1" : "0") + " surface=" + (surface ? "1" : "0") + " y=" + formatted(anchorY) +
           " ground=" + formatted(ground) + "\n";
}

std::string buildingSummaryLine(const FixtureReport& report, const BuildingPeaks& peaks, double totalMs)
{
    return summaryLine(SummaryForm::Blank, "Building0732", report) + " peak preview ms=" + formatted(peaks.preview) +
           " commit ms=" + formatted(peaks.commit) + " draw ms=" + formatted(peaks.draw) +
           " total ms=" + formatted(totalMs);
}

bool runBuildingCheck(App& app, std::ostream& stream, const BuildingCheckHooks& hooks)
{
    const double start = monotonicMilliseconds();
    FixtureReport report{stream};
    // Created outside the guarded call so that its peaks can still be read for the summary when
    // the run stops early.
    BuildingRun run(app, report, hooks);
    runGuarded(report, stops::building, [&] { run.run(); });
    report.report << buildingSummaryLine(report, run.peaks, monotonicMilliseconds() - start) << '\n';
    return report.failures == 0;
}

}  // namespace korvale
