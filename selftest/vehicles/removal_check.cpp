/*
 * Stages removal scenes in the App's World, points the eye at a component or part, calls the
 * recovery and compares the World and the carried counts with what was there before. Two jeep
 * scenes come first, each on its own staging. The bus scene then stays in the App, and the last
 * two steps work on that bus and on the ids stored with it, so the five steps must keep their
 * order. One shared report counts the failures that decide the return value. The caller's World
 * and view settings are copied before the first staging and written back after the last step.
 */
#include "selftest/vehicles/removal_check.h"

// No check stops the run: a component or bus part the reticle cannot reach gives its one
// failing line and the run goes on with the next, so one broken mesh never hides the
// others. Each X is judged by what the hands gained, not by the notice text.

#include <array>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {

namespace {

// Must stay the slot of the Hood row in componentOrder; sheetOverHood places its sheet by it and
// checks that this component is still there.
constexpr uint32_t hoodSlot = 7;
constexpr float aimReach = 5.0f;                 // metres, the X key's pick
constexpr double beamPoseTolerance = 0.001;      // metres

// The checks act on slot alone; name only goes into the report lines, which is why four rows can
// share "Wheel".
struct JeepComponent {
    uint32_t slot;
    const char* name;
};
// A recovered component is not put back, so each row is aimed at with the earlier recovered rows
// already gone. The engine in slot 4 comes last, when the hood, wheels and seats no longer stand
// in the way. A new order changes what each view can see.
constexpr std::array<JeepComponent, 11> componentOrder{{
    {7, "Hood"},
    {0, "Wheel"},
    {1, "Wheel"},
    {2, "Wheel"},
    {3, "Wheel"},
    {8, "Roll bar"},
    {10, "Radar screen"},
    {9, "Steering assembly"},
    {6, "Passenger seat"},
    {5, "Driver seat"},
    {4, "1.6L inline-four gasoline engine"},
}};

// Tried in this order; the first that aims at the component wins.
const std::array<Vec3, 10>& jeepViewOffsets()
{
    // Single-precision values widened to double: 0.4f becomes about 0.400000006, not 0.4.
    const double low = static_cast<double>(0.4f);
    const double high = static_cast<double>(1.2f);
    // World-axis offsets from the component, added without turning them by the jeep's heading:
    // from above first, then the four sides at 2 m, the four corners, and from below last.
    static const std::array<Vec3, 10> offsets{
        Vec3{0.0, 2.0, 0.0},     Vec3{-2.0, low, 0.0},     Vec3{2.0, low, 0.0},    Vec3{0.0, low, -2.0},
        Vec3{0.0, low, 2.0},     Vec3{-1.5, high, -1.5},   Vec3{1.5, high, -1.5},  Vec3{-1.5, high, 1.5},
        Vec3{1.5, high, 1.5},    Vec3{0.0, -1.5, 0.0},
    };
    return offsets;
}

// These are part kinds, not item kinds; busParts converts each with itemKindForPart before it
// counts what is carried.
constexpr std::array<int32_t, 5> busPartKinds{34, 35, 12, 40, 61};

// One Wrench in the first slot, the rest empty, an empty pack; the selected slot stays.
void resetInventory(World& world)
{
    world.hotbar = Hotbar{};
    world.hotbar[0].kind = kindValue(ItemKind::Wrench);
    world.hotbar[0].count = 1;
    world.pack.entries.clear();
}

// Goes through the whole list without stopping, so the last match stays: matching ids 12 and 31 in
// list order give 31. The result is 0 when no part has the kind.
int32_t lastPartOfKind(const World& world, int32_t kind)
{
    int32_t id = 0;
    for (const Part& part : world.parts) {
        if (part.kind == kind) {
            id = part.id;
        }
    }
    return id;
}

// The pointer leads into world.parts and holds only until that list changes, so busParts copies
// the id out before it recovers the part.
const Part* firstPartOfKind(const World& world, int32_t kind)
{
    for (const Part& part : world.parts) {
        if (part.kind == kind) {
            return &part;
        }
    }
    return nullptr;
}

// Filled by position in runRemovalCheck, so a new field needs its value at the same place in that
// list and its own line in the restore.
struct SavedApp {
    World world;
    App::Screen screen;
    bool buildMode;
    int32_t selectedSlot;
    float chaseDistance;
    float headBob;
};

// Keeps references to the App, the report and the hooks, which must outlive it. busId and beamId
// are 0 until busHoodUnderBeam sets them for towing.
class RemovalRun {
public:
    RemovalRun(App& app, FixtureReport& report, const RemovalCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), frame(aimCameraSceneFrame(app, sceneFrames::removal))
    {
    }

    void jeepComponents()
    {
        stageWorld(app, SiteStaging::Removal, true);
        if (hooks.jeepStaged) {
            hooks.jeepStaged(app.world);
        }
        frame();
        for (const JeepComponent& component : componentOrder) {
            World& world = app.world;
            const Vec3 target = world.jeepPointToWorld(jeepComponentOffset(component.slot));
            bool aimed = false;
            for (const Vec3& offset : jeepViewOffsets()) {
                standWithEyeAt(app, target + offset, target);
                if (app.aimedJeepComponent() == static_cast<int32_t>(component.slot)) {
                    aimed = true;
                    break;
                }
            }
            if (!expect(report, aimed, std::string("Exact visible Jeep mesh targets ") + component.name)) {
                continue;
            }
            const int32_t kind = jeepComponentItemKind(component.slot);
            // The first component is recovered with whatever the staging left in the inventory, so
            // the check asks for a gain of exactly one over this count, not for a fixed total.
            const int32_t before = app.world.countCarried(kind);
            app.recoverAimed();
            expect(report,
                   !app.world.hasJeepComponent(component.slot) && app.world.countCarried(kind) == before + 1,
                   std::string("X recovers factory Jeep ") + component.name + ": " + app.notice);
            resetInventory(app.world);
        }
    }

    void sheetOverHood()
    {
        // A fresh staging is needed because jeepComponents has taken the hood off.
        stageWorld(app, SiteStaging::Removal, true);
        World& world = app.world;
        const Vec3 hood = world.jeepPointToWorld(jeepComponentOffset(hoodSlot));
        AppendedPart sheet;
        sheet.kind = kindValue(PartKind::CorrugatedMetalSheet);
        // The sheet will be marked as a jeep part, whose position is in the jeep's frame, so the
        // place 0.7 m above the hood in world axes is converted first.
        sheet.position = world.worldPointToJeep(hood + Vec3{0.0, 0.7, 0.0});
        sheet.size = Vec3{2.0, static_cast<double>(0.08f), 2.0};
        const int32_t sheetId = appendPart(world, sheet);
        world.findPart(sheetId)->onJeep = true;

        // The eye is 2.7 m above the hood and looks straight down at the sheet 0.7 m above it. The
        // ray meets the sheet after about 2 m, well within aimReach, with the hood next on the
        // same line.
        standWithEyeAt(app, hood + Vec3{0.0, 2.7, 0.0}, hood + Vec3{0.0, 0.7, 0.0});
        frame();
        expect(report, app.pickAimed(aimReach).partId == sheetId && app.aimedJeepComponent() == -1,
               "Custom attachment in front of a Jeep component owns the reticle");
        app.recoverAimed();
        expect(report, app.world.findPart(sheetId) == nullptr && app.world.hasJeepComponent(hoodSlot),
               "X removes the visible custom sheet without stealing the hidden Jeep hood");
    }

    // Leaves the bus World in the App for the steps after it.
    void busHoodUnderBeam()
    {
        stageWorld(app, SiteStaging::Removal, false);
        busId = app.world.spawnCompactBus(0.0f, 100.0f, app.world.jeepPosition);
        frame();
        World& world = app.world;
        const int32_t bonnetId = lastPartOfKind(world, kindValue(PartKind::BusBonnet));
        const int32_t frameId = lastPartOfKind(world, kindValue(PartKind::BusFrame));

        // The beam hangs from the bonnet, so recovering the bonnet takes its parent away. Its
        // world position is noted first, to show later that it did not move.
        AppendedPart beam;
        beam.kind = kindValue(PartKind::WoodenMbk);
        beam.position = Vec3{static_cast<double>(0.8f), static_cast<double>(2.1f), static_cast<double>(-4.2f)};
        beam.size = Vec3{0.125, 0.125, 0.5};
        beam.assemblyId = busId;
        beam.parentPartId = bonnetId;
        beamId = appendPart(world, beam);
        const Vec3 beamBefore = world.partWorldPosition(*world.findPart(beamId));

        // The search also has to leave the eye at the stand it found, since recoverAimed below
        // takes whatever is under the reticle.
        if (!expect(report, searchRemovalStand(app, bonnetId).found,
                    "Factory bus hood can be selected through its visible mesh")) {
            return;
        }
        frame();
        captureScene(report, saveRootParent(app), "0726-bus-hood-removal.png",
                     CaptureRule{CaptureRecording::FixedSentence, "Removal reference capture exported"});
        app.recoverAimed();
        expect(report,
               app.world.findPart(bonnetId) == nullptr && app.world.countCarried(kindValue(ItemKind::BusBonnet)) == 1,
               "X recovers a matching factory bus hood even when it supports an added beam: " + app.notice);
        // Looked up again by id, because the recovery changes the part list and an older pointer
        // could dangle.
        const Part* kept = app.world.findPart(beamId);
        expect(report,
               kept != nullptr && kept->parentPartId == frameId &&
                   length(app.world.partWorldPosition(*kept) - beamBefore) < beamPoseTolerance,
               "Attached custom beam stays at the same pose and inherits the remaining frame");
    }

    void busParts()
    {
        for (const int32_t kind : busPartKinds) {
            const Part* part = firstPartOfKind(app.world, kind);
            if (!expect(report, part != nullptr, "Factory bus has removal test component")) {
                continue;
            }
            const int32_t partId = part->id;
            const int32_t itemKind = itemKindForPart(kind);
            const std::string name = itemKindInfo(itemKind).name;
            // Emptied before each recovery, so a count of exactly 1 is what this X gained.
            resetInventory(app.world);
            if (!expect(report, searchRemovalStand(app, partId).found, "Reticle targets bus " + name)) {
                continue;
            }
            app.recoverAimed();
            expect(report, app.world.findPart(partId) == nullptr && app.world.countCarried(itemKind) == 1,
                   "X recovers bus " + name + ": " + app.notice);
        }
    }

    void towing()
    {
        World& world = app.world;
        int32_t trailerId = 0;
        std::string message;
        if (createAssembly(world, trailerId, message, Vec3{})) {
            Assembly& trailer = *world.findAssembly(trailerId);
            trailer.hitched = true;
            trailer.towParentId = busId;
            trailer.couplerPartId = 900;
            trailer.hitchBallPartId = 901;
        }
        resetInventory(world);
        // Recovers by id without aiming, so this step tests the removal rule and not the reticle.
        app.recoverConstructionPiece(beamId);
        expect(report, app.world.findPart(beamId) == nullptr,
               "Ordinary parts remain removable from a vehicle towing a trailer");
    }

private:
    App& app;
    FixtureReport& report;
    const RemovalCheckHooks& hooks;
    std::function<void()> frame;
    int32_t busId = 0;
    int32_t beamId = 0;
};

}  // namespace

bool runRemovalCheck(App& app, std::ostream& stream, const RemovalCheckHooks& hooks)
{
    FixtureReport report{stream};
    const SavedApp saved{app.world,
                         app.screen,
                         app.buildMode,
                         app.selectedHotbarSlot,
                         app.thirdPersonDistance,
                         app.options.headBob};

    RemovalRun run(app, report, hooks);
    run.jeepComponents();
    run.sheetOverHood();
    run.busHoodUnderBeam();
    run.busParts();
    run.towing();

    app.world = saved.world;
    app.screen = saved.screen;
    app.buildMode = saved.buildMode;
    app.selectedHotbarSlot = saved.selectedSlot;
    app.thirdPersonDistance = saved.chaseDistance;
    app.options.headBob = saved.headBob;
    writeSummary(report, SummaryForm::Semicolon, "0.7.26 vehicle removal application");
    return report.failures == 0;
}

}  // namespace korvale
