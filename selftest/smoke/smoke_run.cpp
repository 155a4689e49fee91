/*
 * Walks the App through a scripted tour, saves a picture of each stop, then runs the smoke rows
 * and reduces everything to one exit value. Two hooks drive it: the one before an update stages
 * the scene due at that frame, and the one after a draw captures the screen and, at the tour's
 * last frame, writes the report and stops the App. Stagings build on the World left by earlier
 * stops, so their order matters. The verdict is meaningful once the App's loop has ended.
 */
#include "selftest/smoke/smoke_run.h"

// The run's state lives in one record that both the frame steps and the verdict share:
// the loop may end early (the window closed), and then the verdict still answers, with a
// failure, because the report was never written. Every row runs under a guard: what a
// row throws ends the run there with its name on standard error and the report closed,
// rather than leaving the client by an exception.

#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <utility>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_store.h"
#include "sim/characters/player_input.h"
#include "world/inventory_grid.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// One bit per Jeep component; the three-wheels stop clears bit 0 of it.
constexpr int32_t allJeepComponents = static_cast<int32_t>(maxJeepComponentMask);

ItemRecord items(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = 100.0f;
    return item;
}

// Leaves the height alone: stage puts a player who is not seated on the terrain after the staging
// has run.
void stand(App& app, double x, double z, float yaw, float pitch)
{
    app.world.playerPosition.x = x;
    app.world.playerPosition.z = z;
    app.world.playerYaw = yaw;
    app.world.playerPitch = pitch;
}

// The journeys list with the open journey's first save previewed, as a player picks it.
void previewFirstSnapshot(App& app)
{
    app.setScreen(App::Screen::LoadJourney);
    // Reset before the load, so a missing journey, a journey without saves or a failed load cannot
    // leave an older preview marked valid.
    app.selectedSnapshot = 0;
    app.selectedSnapshotValid = false;
    app.selectedSnapshotError.clear();
    if (app.selectedJourney >= 0 && static_cast<std::size_t>(app.selectedJourney) < app.saveList.size()) {
        const PlaythroughEntry& journey = app.saveList[static_cast<std::size_t>(app.selectedJourney)];
        if (!journey.saves.empty()) {
            std::string failure;
            // Starts from a default World so the load does not write over the previous preview's
            // contents.
            app.savePreviewWorld = World{};
            app.selectedSnapshotValid = SaveStore{app.saveRoot}.load(journey.saves.front().path, app.savePreviewWorld,
                                                                     failure);
        }
    }
    app.noticeTime = 0.0f;
}

// Places the player 16 by 25 from the landmark, about 29.7 away on the ground, with a fixed yaw.
// An index past the list leaves the player at the previous stop.
void standAtLandmark(App& app, std::size_t index, float pitch)
{
    const std::vector<PointOfInterest> landmarks = fixedLandmarks(app.world.seed, 2);
    if (index < landmarks.size()) {
        stand(app, landmarks[index].x + 16.0, landmarks[index].z + 25.0, 0.5f, pitch);
    }
}

// Each staged stop is captured eight frames after its staging, and the next staging comes four
// frames after that: 11 to 19, then 23 to 31. The menu has staging frame -1 and is captured as the
// App starts up. A new stop should keep clear of its neighbours' frames, since a staging that
// comes too early would change the picture before it.
std::vector<TourStop> buildTour()
{
    std::vector<TourStop> tour{
        {-1, {}, 7, "01-menu.png"},
        {11,
         [](App& app) {
             app.newWorldName = "Render validation";
             app.newSeedText = "1977";
             app.startNewJourney();
             // Discards the World startNewJourney left behind; the tour goes on from a
             // default-constructed one, whose seed applies to the landmarks below.
             app.world = World{};
             app.noticeTime = 0.0f;
             stand(app, 14.0, 6.0, 0.61f, -0.1f);
             EnableCursor();
         },
         19, "02-camp.png"},
        {23,
         [](App& app) {
             const Vec3 start = defaultStartPosition();
             stand(app, start.x + 15.0, start.z + 25.0, 0.38f, -0.08f);
         },
         31, "03-station.png"},
        {35,
         [](App& app) {
             app.world.jeepComponentMask = allJeepComponents;
             stand(app, 11.0, -0.5, 0.75f, -0.42f);
             // The stacks and placement flags are set before the preview is updated, so that it
             // can be worked out from them.
             app.world.hotbar[4] = items(kindValue(ItemKind::WeatheredPlank), 4);
             app.world.hotbar[5] = items(kindValue(ItemKind::CorrugatedMetalSheet), 2);
             app.buildMode = true;
             app.jeepAttachment = true;
             app.surfaceSnap = true;
             app.placementPitch = 0.1f;
             app.placementRoll = 0.2f;
             app.updateBuildPreview();
             if (app.placement.valid) {
                 app.confirmPlacement();
             }
             app.noticeTime = 0.0f;
             // Run again after the confirm, so the picture shows a preview made against the World
             // as it stands after the placement.
             app.updateBuildPreview();
         },
         43, "04-build.png"},
        {47,
         [](App& app) {
             // Leaves build mode and drops the pending placement, so neither carries over into the
             // later stops.
             app.buildMode = false;
             app.placement = PlacementState{};
             app.screen = App::Screen::OptionsMenu;
         },
         55, "05-options.png"},
        {59,
         [](App& app) {
             app.screen = App::Screen::Playing;
             // While this is set, stage does not move the player to terrain height.
             app.world.inDriverSeat = true;
             app.world.playerYaw = 0.0f;
             app.world.playerPitch = -0.02f;
         },
         67, "06-driving.png"},
        {71,
         [](App& app) {
             app.world.inDriverSeat = false;
             // Saving comes first because the preview below loads the journey's first save and
             // shows nothing valid without one.
             app.saveJourney(false);
             previewFirstSnapshot(app);
         },
         79, "07-saves.png"},
        {83, [](App& app) { app.screen = App::Screen::NewJourney; }, 91, "08-new-game.png"},
        {95, [](App& app) { app.screen = App::Screen::FieldGuide; }, 103, "09-guide.png"},
        {107,
         [](App& app) {
             app.world.pack.addItems(items(kindValue(ItemKind::Wheel), 1));
             app.world.pack.addItems(items(kindValue(ItemKind::CorrugatedMetalSheet), 5));
             app.world.pack.addItems(items(kindValue(ItemKind::SmallChestHardware), 2));
             std::string message;
             app.world.addStorage(false, message, 0, 0.0f, 0.0f, 0.0f, Vec3{1.0, 0.0, 8.0}, Vec3{2.5, 1.5, 9.5});
             // The outcome of addStorage is not read, so the list is checked instead. When it is
             // empty, the inventory opens with the pack alone filled and openStorageId unchanged.
             if (!app.world.storages.empty()) {
                 Storage& storage = app.world.storages.front();
                 storage.contents.addItems(items(kindValue(ItemKind::WeatheredPlank), 8));
                 storage.contents.addItems(items(kindValue(ItemKind::CorrugatedMetalSheet), 5));
                 app.openStorageId = storage.id;
             }
             app.screen = App::Screen::Inventory;
         },
         115, "10-inventory.png"},
        {119,
         [](App& app) {
             app.screen = App::Screen::Playing;
             app.world.inDriverSeat = true;
             app.world.playerYaw = -0.7f;
             app.world.playerPitch = -0.15f;
             app.seatedChaseDistance = 7.0f;
         },
         127, "11-third-person.png"},
        {131,
         [](App& app) {
             app.world.inDriverSeat = false;
             stand(app, -1.0, 3.0, 0.55f, -0.15f);
             // The fire-off stop changes only the fire, so the two night pictures share the
             // standing place, view and hour set here.
             app.world.timeOfDay = 23.0f;
             app.world.campfireLit = true;
         },
         139, "12-fire-on.png"},
        {143, [](App& app) { app.world.campfireLit = false; }, 151, "13-fire-off.png"},
        {155,
         [](App& app) {
             stand(app, 0.0, 8.0, 3.14159f, 0.72f);
             app.world.timeOfDay = 0.0f;
         },
         163, "14-night-sky.png"},
        {167,
         [](App& app) {
             standAtLandmark(app, 1, -0.03f);
             // Stays in force for the water tower, scrapyard and three-wheels stops, which set no
             // hour of their own.
             app.world.timeOfDay = 10.0f;
         },
         175, "15-diner.png"},
        {179, [](App& app) { standAtLandmark(app, 2, 0.1f); }, 187, "16-water-tower.png"},
        {191, [](App& app) { standAtLandmark(app, 3, -0.03f); }, 199, "17-scrapyard.png"},
        {203,
         [](App& app) {
             // Slot 0 is the first wheel.
             app.world.jeepComponentMask = allJeepComponents & ~1;
             // The previous stop left the player at a landmark, so the player is brought to the
             // Jeep before being seated.
             app.world.playerPosition = app.world.jeepPosition;
             app.world.inDriverSeat = true;
             // Stepped before the view is set, so the step cannot alter the angles and chase
             // distance chosen for the picture.
             app.world.stepSinglePlayer(PlayerInput{}, true, 0.2f);
             app.world.playerYaw = -0.7f;
             app.world.playerPitch = -0.15f;
             app.seatedChaseDistance = 6.0f;
         },
         211, "18-three-wheels.png"},
        {215,
         [](App& app) {
             app.world.jeepComponentMask = allJeepComponents;
             app.world.jeepHeadlights = true;
             app.world.timeOfDay = 23.0f;
             RadioBeacon beacon;
             // Takes the id from the World's counter and advances it, so the next beacon numbered
             // from it gets a different one.
             beacon.id = app.world.nextBeaconId++;
             beacon.position = Vec3{0.0, 0.0, 0.0};
             beacon.channel = 1;
             beacon.transmitting = true;
             beacon.condition = 100.0f;
             beacon.onRotatingFace = true;
             app.world.beacons.push_back(beacon);
             app.world.playerYaw = 0.35f;
             app.world.playerPitch = -0.12f;
             app.seatedChaseDistance = 7.0f;
         },
         223, "19-headlights-radar.png"},
        {227,
         [](App& app) {
             // The player is still seated and the beacon still present from the earlier stops;
             // only the view changes, from a chase distance of 7 to none.
             app.seatedChaseDistance = 0.0f;
             app.world.playerYaw = 0.0f;
             app.world.playerPitch = -0.15f;
         },
         235, "20-dashboard-radar.png"},
        {239,
         [](App& app) {
             if (!app.world.beacons.empty()) {
                 app.radioTarget = app.world.beacons.front().id;
             }
             app.screen = App::Screen::RadioRadar;
         },
         247, "21-radio-settings.png"},
        {251,
         [](App& app) {
             // Leaving the seat also makes stage set the player's height from the terrain again,
             // which replaces the y copied from the tree below.
             app.world.inDriverSeat = false;
             app.screen = App::Screen::Playing;
             app.world.timeOfDay = 10.0f;
             const std::vector<WorldTree> trees = app.world.treesNear(220.0f, Vec3{});
             if (!trees.empty()) {
                 app.world.playerPosition = Vec3{trees.front().x + 4.0, trees.front().y, trees.front().z + 6.0};
                 // Close to atan(4 / 6) = 0.588, the bearing that matches the 4 by 6 offset from
                 // the tree.
                 app.world.playerYaw = 0.59f;
                 app.world.playerPitch = 0.1f;
                 app.world.hotbar[0] = items(kindValue(ItemKind::ScrapAxe), 1);
                 app.selectedHotbarSlot = 0;
             }
         },
         259, "22-dead-tree.png"},
        {263,
         [](App& app) {
             // Repeats the previous stop's search with the same radius and centre, so that the
             // first result is the tree the player is already facing.
             const std::vector<WorldTree> trees = app.world.treesNear(220.0f, Vec3{});
             if (!trees.empty()) {
                 app.world.markResourceRemoved(trees.front().id);
             }
         },
         271, "23-harvested-stump.png"},
        {275,
         [](App& app) {
             const std::vector<PointOfInterest> sites = app.world.pointsOfInterestNear(650.0f, Vec3{3000.0, 0.0, 3000.0});
             if (!sites.empty()) {
                 app.world.playerPosition = Vec3{sites.front().x + 16.0, sites.front().y, sites.front().z + 25.0};
                 app.world.playerYaw = 0.5f;
                 app.world.playerPitch = -0.03f;
             }
         },
         283, "24-remote-poi.png"},
        {287,
         [](App& app) {
             // This also switches to the journeys list, so the delete screen must be set after it
             // or the picture would show the list.
             previewFirstSnapshot(app);
             app.screen = App::Screen::DeleteSnapshot;
         },
         295, "25-delete-confirm.png"},
    };
    return tour;
}

// Uses the steady clock, so a change of the system time during a row does not distort its
// duration.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

const std::vector<TourStop>& smokeTour()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<TourStop> tour = buildTour();
    return tour;
}

const TourStop* tourStagingAt(const std::vector<TourStop>& tour, uint64_t frame)
{
    for (const TourStop& stop : tour) {
        // The sign is tested before the cast because -1 would turn into the largest unsigned
        // value. The first match wins when two stops share a frame.
        if (stop.stagingFrame >= 0 && static_cast<uint64_t>(stop.stagingFrame) == frame) {
            return &stop;
        }
    }
    return nullptr;
}

const TourStop* tourCaptureAfter(const std::vector<TourStop>& tour, uint64_t framesDrawn)
{
    // Without this, 0 - 1 would wrap to the largest unsigned value.
    if (framesDrawn == 0) {
        return nullptr;
    }
    for (const TourStop& stop : tour) {
        // The count is one ahead of the frame's index: capture frame 19 is taken when 20 frames
        // have been drawn.
        if (static_cast<uint64_t>(stop.captureFrame) == framesDrawn - 1) {
            return &stop;
        }
    }
    return nullptr;
}

// Returns 0 for a pass and 1 otherwise. With 25 views expected, 24 captured fail the run even if
// every row passed.
int smokeVerdict(int32_t capturedViews, int32_t expectedViews, const std::vector<SmokeRowResult>& rows)
{
    bool passed = capturedViews == expectedViews;
    for (const SmokeRowResult& row : rows) {
        // The skipped flag is needed because a skipped row carries result 0, which
        // CountedNoFailure would accept as no failures.
        if (row.skipped || !smokeRowPassed(row.rule, row.result)) {
            passed = false;
        }
    }
    return passed ? 0 : 1;
}

// Held through a pointer, so its address stays put for the hooks that refer to it.
struct SmokeRun::Impl {
    fs::path directory;
    std::vector<TourStop> tour;
    std::vector<SmokeRow> rows;
    // Counts successful exports, not attempts, so a picture that could not be written makes the
    // verdict fail.
    int32_t capturedViews = 0;
    bool finished = false;  // the report was written and closed after every row ran
    // One entry per row that returned or was skipped; a row that throws adds none.
    std::vector<SmokeRowResult> results;

    void stage(App& app, uint64_t frame)
    {
        const TourStop* stop = tourStagingAt(tour, frame);
        // Covers both a frame without a stop and a stop whose staging is empty, as the menu's is.
        if (stop == nullptr || !stop->staging) {
            return;
        }
        stop->staging(app);
        // Runs after the staging so that it uses the new x and z. A seated player is left as the
        // staging placed them.
        if (!app.world.inDriverSeat) {
            const Vec3& p = app.world.playerPosition;
            app.world.playerPosition.y = terrainHeight(app.world.seed, app.world.generation, p.x, p.z);
        }
    }

    void capture(uint64_t framesDrawn)
    {
        const TourStop* stop = tourCaptureAfter(tour, framesDrawn);
        if (stop == nullptr) {
            return;
        }
        Image image = LoadImageFromScreen();
        if (ExportImage(image, (directory / stop->file).c_str())) {
            ++capturedViews;
        }
        UnloadImage(image);
    }

    // The header, the rows and the verdict's inputs; the App stops after it.
    void report(App& app)
    {
        // Set before anything can fail, so that each early return below still ends the App's loop.
        app.running = false;
        const fs::path reportPath = directory / "render-report.txt";
        std::ofstream stream(reportPath, std::ios::out | std::ios::trunc);
        // No row runs without a report to write to, and finished stays false, so the verdict is a
        // failure.
        if (!stream.is_open()) {
            std::fprintf(stderr, "Could not write the report %s.\n", reportPath.c_str());
            return;
        }
        // Written before the rows run, so the seed and triangle count describe the tour and not
        // what a row leaves behind.
        stream << "Captured views=" << capturedViews << "\nSeed=" << app.world.seed
               << "\nTriangles=" << app.renderer.triangleCount() << "\nFrames=" << smokeTourFrames << '\n';
        for (const SmokeRow& row : rows) {
            if (!row.call) {
                std::fprintf(stderr, "Smoke row %s is not part of this build; the run fails.\n", row.name.c_str());
                // Recorded and passed over, so the remaining rows still run and report although
                // the verdict is already lost.
                results.push_back(SmokeRowResult{row.rule, 0, true});
                continue;
            }
            const auto start = std::chrono::steady_clock::now();
            try {
                results.push_back(SmokeRowResult{row.rule, row.call(app, stream), false});
            } catch (const std::exception& error) {
                std::fprintf(stderr, "Smoke row %s stopped the run: %s\n", row.name.c_str(), error.what());
                stream.close();
                return;
            } catch (...) {
                std::fprintf(stderr, "Smoke row %s stopped the run: an unknown exception\n", row.name.c_str());
                stream.close();
                return;
            }
            std::fprintf(stderr, "Smoke row %s: %.1f s\n", row.name.c_str(), secondsSince(start));
        }
        stream.close();
        // Checked after the close because buffered text may reach the disk only then; a full disk
        // can show up here for the first time.
        if (stream.fail()) {
            std::fprintf(stderr, "Could not finish writing the report %s.\n", reportPath.c_str());
            return;
        }
        finished = true;
    }
};

SmokeRun::SmokeRun(std::filesystem::path directory, std::vector<TourStop> tour, std::vector<SmokeRow> rows)
    : impl(std::make_unique<Impl>())
{
    impl->directory = std::move(directory);
    impl->tour = std::move(tour);
    impl->rows = std::move(rows);
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
SmokeRun::~SmokeRun() = default;

ScriptedFrameSteps SmokeRun::frameSteps()
{
    // The hooks capture this raw pointer, so they must not be called once the SmokeRun is
    // destroyed.
    Impl* run = impl.get();
    ScriptedFrameSteps steps;
    steps.beforeUpdate = [run](App& app, uint64_t frame) { run->stage(app, frame); };
    steps.afterDraw = [run](App& app, uint64_t framesDrawn) {
        // Capturing before the report lets a picture taken on the last frame count in the report's
        // header and the verdict.
        run->capture(framesDrawn);
        // Equality makes the report run at one frame count only, even if more frames are drawn
        // before the loop stops.
        if (framesDrawn == static_cast<uint64_t>(smokeTourFrames)) {
            run->report(app);
        }
    };
    return steps;
}

int SmokeRun::verdict() const
{
    if (!impl->finished) {
        return 1;
    }
    // The tour's length is the number of expected views, so adding a stop raises the requirement
    // by itself.
    return smokeVerdict(impl->capturedViews, static_cast<int32_t>(impl->tour.size()), impl->results);
}

int32_t SmokeRun::capturedViews() const
{
    return impl->capturedViews;
}

}  // namespace korvale
