/*
 * Runs a scripted garden and destination tour inside the App and reports each step.
 * runGardenDestinationCheck saves the App's state, stages an empty World, runs GardenRun under a
 * guard and then restores. GardenRun works on app.world throughout, and its order matters:
 * destinations() clears the parts, storages and gardens that gardenFurniture() placed. Each wait
 * takes a StreamMark of the build counters, which waitForTerrainSettle hands to terrainSettledPass
 * on every frame. The free functions get their statistics, clock and boxes as arguments and touch
 * no App state.
 */
#include "selftest/world/garden_destination_check.h"

// One guarded scenario on a bare staged World: the clothing boxes, the three pieces of
// furniture placed and used through the player's paths, the garden picture, then the
// World cleared and three generated destinations photographed. Every picture waits for
// the terrain to settle in real time first: a stream that merely went quiet is not
// enough, every build begun after the view moved must have been published, so a wait
// never passes on the previous view's tiles; a move that needs no new build waits for
// nothing more than the quiet stream. The App's World and settings are put back whatever
// happened.

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "app/core/app.h"
#include "app/screens/item_actions.h"
#include "gfx/gfx.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/placement_checks.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/stream_settle.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/beds.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/reframing.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// Compared for equality, so a quiet stream with 15 active tiles is still not settled.
constexpr int32_t activeTilesWhenSettled = 16;
constexpr float stepSeconds = 1.0f / 60.0f;

// Holds references only, so the App, report and hooks must outlive it. It undoes nothing itself: a
// failed required check can end any of its methods midway, and the caller does the restoring.
class GardenRun {
public:
    GardenRun(App& app, FixtureReport& report, const GardenDestinationCheckHooks& hooks)
        : app(app), report(report), hooks(hooks)
    {
    }

    void run()
    {
        clothingBounds();
        gardenFurniture();
        destinations();
    }

private:
    App& app;
    FixtureReport& report;
    const GardenDestinationCheckHooks& hooks;

    World& world() { return app.world; }

    // The player stands at (x, eyeLevel - eye height, z) and looks at target from the
    // drawn eye.
    void aimAt(double x, double z, double eyeLevel, const Vec3& target)
    {
        // eyeLevel is a world height, not a height above the ground, so the feet go wherever the
        // current posture's eye height puts them. Changing the posture afterwards would move the
        // eye off this level.
        World& w = world();
        const double eye = eyeHeightForPosture(static_cast<uint32_t>(w.character.posture));
        w.playerPosition = Vec3{x, eyeLevel - eye, z};
        // Yaw 0 looks along -z: from (0, 1.8) to a target at (0, 0) this is atan2(0, 1.8) = 0. A
        // target towards +x gives a negative yaw.
        w.playerYaw = static_cast<float>(std::atan2(x - target.x, z - target.z));
        // The eye is asked for after the new position is in the World; asked earlier, it would
        // give the pitch for the previous place.
        const Vec3 d = target - app.renderer.characterEyePoint(w, app.options.headBob);
        const double distance = length(d);
        // A target 1 m below the eye and 2 m away gives asin(-0.5), about -0.52 rad. The zero test
        // avoids a division that would make the pitch NaN.
        w.playerPitch = distance == 0.0 ? 0.0f : static_cast<float>(std::asin(d.y / distance));
        resetPlacementDrag(app);
    }

    // Take it before the first frame of a new view is drawn. Builds begun by that frame would
    // otherwise be counted into the mark and not waited for.
    StreamMark mark() const { return streamMark(app.renderer.streamingStats()); }

    void settle(const StreamMark& before, const std::string& sentence)
    {
        // Only now is tested, and the clock is taken as a whole, so a hook that sets now must set
        // sleep as well.
        const WaitClock clock = hooks.clock.now ? hooks.clock : windowWaitClock();
        const bool settled = waitForTerrainSettle(
            before, [this] { app.draw(); }, [this] { return app.renderer.streamingStats(); }, clock.now,
            clock.sleep);
        require(report, settled, sentence);
    }

    // The back buffer as it stands, beside the save root.
    void picture(const std::string& fileName, const std::string& sentence)
    {
        const std::filesystem::path directory = saveRootParent(app);
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        captureScene(report, directory, fileName, CaptureRule{CaptureRecording::FixedSentence, sentence});
    }

    void clothingBounds()
    {
        // The first turn leaves the item upright and is the one held to the floating limit; the
        // second turns all three axes at once. The centre has three different coordinates, so a
        // swapped axis or a missing translation shows up.
        const PoseAngles turns[] = {{0.0f, 0.0f, 0.0f}, {0.7f, 0.35f, -0.2f}};
        const Vec3 centre{2.0, 3.0, 4.0};
        bool allInside = true;
        // Relies on the clothing kinds being consecutive in ItemKind, from CanvasCap to
        // DesertScarf.
        for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
            for (const PoseAngles& turn : turns) {
                WorldItem item;
                // The item is handed straight to the renderer and never added to the World, so the
                // same id can serve every pass.
                item.id = (droppedItemTag << identityTagShift) | 1u;
                item.partKind = partKindForItem(kind);
                item.kind = kind;
                item.count = 1;
                item.condition = 100.0f;
                item.x = centre.x;
                item.y = centre.y;
                item.z = centre.z;
                item.yaw = turn.yaw;
                item.pitch = turn.pitch;
                item.roll = turn.roll;
                ItemRecord record;
                record.kind = kind;
                record.count = 1;
                const Vec3 half = itemSize(record) * 0.5;
                // Starts inside out, so the first corner replaces both bounds.
                Vec3 low{1e30, 1e30, 1e30};
                Vec3 high{-1e30, -1e30, -1e30};
                // Bits 0, 1 and 2 of corner choose the sign of x, y and z: corner 5 is (+x, -y,
                // +z). Bounding the turned corners gives the physical box in world axes. For half
                // sizes (0.2, 0.1, 0.1) and no turn, it runs from (1.8, 2.9, 3.9) to (2.2, 3.1,
                // 4.1).
                for (int corner = 0; corner < 8; ++corner) {
                    const Vec3 local{(corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y,
                                     (corner & 4) ? half.z : -half.z};
                    const Vec3 p = rotateYawPitchRoll(turn.yaw, turn.pitch, turn.roll, local) + centre;
                    low = Vec3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                    high = Vec3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
                }
                const bool unrotated = turn.yaw == 0.0f && turn.pitch == 0.0f && turn.roll == 0.0f;
                const bool inside = clothingDrawnInsideBox(app.renderer.worldItemBounds(world(), item), low, high,
                                                           centre, unrotated);
                allInside = allInside && inside;
            }
        }
        require(report, allInside,
                "Rendered loose clothing is centered inside its physical bounds, including rotated drops, with no "
                "rig-height offset");
    }

    void gardenFurniture()
    {
        World& w = world();
        // Suppresses the generated sites within 600 m of the origin, where the garden is laid out;
        // destinations() lifts this again.
        for (const PointOfInterest& site : w.pointsOfInterestNear(600.0f, Vec3{})) {
            w.suppressedSites.insert(site.id);
        }
        w.playerPosition = Vec3{0.0, w.groundHeight(0.0, 0.0), 4.0};
        settle(mark(), "Garden fixture terrain is fully published before physical placement");

        // The three pieces stand at x = 0, 1.8 and -1.6. The aimAt calls below repeat these
        // values, so moving a piece means moving its viewpoint too.
        const int32_t planter =
            checkFurniturePlacement(app, report, kindValue(PartKind::PottedTomatoPlant), 0.0f, 0.0f);
        const int32_t collector = checkFurniturePlacement(app, report, kindValue(PartKind::DewCollector), 1.8f, -0.7f);
        const int32_t bedroll = checkFurniturePlacement(app, report, kindValue(PartKind::Bedroll), -1.6f, 0.0f);

        GardenState& garden = w.gardens[planter];
        garden.growth = 4.0f;
        garden.water = 0.7f;
        // The checks below count on slots 0 and 1 being ripe at 0.8 and slot 5 still growing at
        // 0.15.
        garden.tomatoGrowth = {0.8f, 0.8f, 0.8f, 0.55f, 0.3f, 0.15f};
        if (hooks.gardenStaged) {
            hooks.gardenStaged(w, planter);
        }
        // Looked up after the hook, which may have changed the parts. A missing planter throws,
        // and the guard around the run ends the check there.
        const Part* planterFound = w.findPart(planter);
        if (planterFound == nullptr) {
            throw std::runtime_error("The placed planter is gone");
        }
        // A copy, because a pointer into the part list need not survive later calls that change
        // the list.
        const Part planterPartCopy = *planterFound;
        // The base level for the heights below: a planter position at 5.1875 gives g = 5.0 and an
        // eye level of 6.55.
        const float g = static_cast<float>(w.partWorldPosition(planterPartCopy).y) - 0.1875f;
        const float eyeLevel = 1.55f + g;

        aimAt(0.0, 1.8, eyeLevel, w.tomatoPosition(planterPartCopy, 0));
        app.draw();
        app.draw();
        const AimedFurnishing ripe = app.aimedFurnishing();
        // The slot is tested as well as the part, since a hit on the pot names the same part with
        // a negative slot.
        require(report,
                ripe.partId == planter && ripe.tomatoSlot == 0 &&
                    app.interactionPrompt(-1).find("Harvest") != std::string::npos,
                "A visible ripe tomato offers the individual Harvest action");

        app.interact();
        // The count can be exactly 1 because the staged World starts with an empty pack and
        // hotbar. Slot 1 staying ripe shows that only the aimed fruit was taken.
        require(report,
                w.countCarried(kindValue(ItemKind::Tomato)) == 1 && !w.isTomatoRipe(planter, 0) &&
                    w.isTomatoRipe(planter, 1),
                "E picks the aimed tomato without removing its plant or other ripe fruit");

        aimAt(0.0, 1.8, eyeLevel, w.tomatoPosition(planterPartCopy, 5));
        // Compared as a whole string, so any extra text in the prompt fails.
        require(report, app.furniturePrompt() == "Growing",
                "An unripe tomato shows only Growing without a yield or timer");

        // A lower eye and a target only 0.2 above g bring the aim below the fruit. The player is
        // moved down for this; the posture stays the same.
        aimAt(0.0, 1.4, 1.1f + g, Vec3{0.0, 0.2f + g, 0.0});
        const AimedFurnishing pot = app.aimedFurnishing();
        require(report, pot.partId == planter && pot.tomatoSlot < 0, "The pot itself exposes its water compartment");

        app.interact();
        require(report, app.screen == App::Screen::Inventory && app.openStorageId > 0,
                "E opens planter water through the normal inventory screen");
        const Storage* water = w.findStorageOfPart(planter);
        require(report, water != nullptr && storageTitle(w, *water).find("WATER BOTTLES") != std::string::npos,
                "Planter storage explains its bottle-based watering");
        closeStorage();

        // If the collector is gone the aim stays where it was, and the storage lookup below
        // decides the check.
        if (const Part* part = w.findPart(collector)) {
            aimAt(1.8, 1.5, eyeLevel, w.partWorldPosition(*part));
        }
        app.interact();
        expect(report, app.screen == App::Screen::Inventory && w.findStorageOfPart(collector) != nullptr,
               "Dew collector opens its real water output compartment through E");
        closeStorage();

        if (const Part* part = w.findPart(bedroll)) {
            aimAt(-1.6, 1.8, eyeLevel, w.partWorldPosition(*part));
        }
        // E on a bed claims it (the spawn is set there) and does not lay the player
        // down; the bedroll supports resting when E claimed it and its resting place is
        // one the player can reach and lie in.
        app.interact();
        RestingPose rest;
        std::string restRefusal;
        expect(report, w.bedSet && w.claimedBed == bedroll && w.checkBedReach(bedroll, rest, restRefusal),
               "The placed bedroll supports the actual resting interaction");

        // The standing eye height subtracted below is right only while the character really
        // stands.
        w.character.posture = Posture::Standing;
        const double standingEye = eyeHeightForPosture(static_cast<uint32_t>(Posture::Standing));
        w.playerPosition = Vec3{3.1, (2.4f + g) - standingEye, 4.1};
        // This is atan2(2.9, 4.1), aimAt's formula from (3.1, 4.1) to the focus at (0.2, 0.0).
        // Moving either point means working it out again, while the pitch below follows by itself.
        w.playerYaw = 0.6156199f;
        const Vec3 focus{0.2, 0.75f + g, 0.0};
        const Vec3 d = focus - app.renderer.characterEyePoint(w, app.options.headBob);
        const double distance = length(d);
        w.playerPitch = distance == 0.0 ? 0.0f : static_cast<float>(std::asin(d.y / distance));
        resetPlacementDrag(app);
        app.noticeTime = 0.0f;
        settle(mark(), "Garden composition waits for its current streamed terrain");
        picture("garden-078.png", "Garden, dew collector and bedroll visual checkpoint exported");
    }

    // Resets both fields that E sets on opening a storage. With the Inventory screen left up, the
    // collector's check would find it there before E had done anything.
    void closeStorage()
    {
        app.screen = App::Screen::Playing;
        app.openStorageId = 0;
    }

    void destinations()
    {
        World& w = world();
        w.parts.clear();
        // The list was cleared directly, so the change has to be noted for whatever follows the
        // part list's revision. Storages, assemblies and gardens go too, so that none outlives its
        // part.
        notePartListChanged(w);
        w.storages.clear();
        w.assemblies.clear();
        w.gardens.clear();
        w.suppressedSites.clear();
        w.contentRevision = 3;
        w.character.posture = Posture::Standing;

        std::map<int32_t, PointOfInterest> sites;  // by kind, the first found of each
        // Searches up to 49 centres 1800 m apart and stops once three kinds are found. Circles of
        // 1100 m overlap by 400 m between neighbours, so a site can turn up twice; the count test
        // keeps the first of each kind.
        for (int j = -3; j <= 3 && sites.size() < 3; ++j) {
            for (int i = -3; i <= 3 && sites.size() < 3; ++i) {
                for (const PointOfInterest& site : w.pointsOfInterestNear(1100.0f, Vec3{1800.0 * i, 0.0, 1800.0 * j})) {
                    if (site.kind >= kindValue(SiteKind::LargeMetalShed) && sites.count(site.kind) == 0) {
                        sites.emplace(site.kind, site);
                    }
                }
            }
        }
        require(report, sites.size() == 3,
                "Three distinct generated destination types are available for visual inspection");

        // The map is ordered by kind, so the pictures come in the same order wherever the sites
        // were found.
        for (const auto& [kind, s] : sites) {
            const StreamMark before = mark();
            aimAt(s.x + 21.0, s.z + 29.0, s.y + 12.0, Vec3{s.x, s.y + 1.7f, s.z});
            settle(before, "Destination terrain and scenery finish publishing at the new location");
            const Vec3 site{s.x, s.y, s.z};
            for (int n = 0; n < 8; ++n) {
                w.materializePickupsNear(22.0f, site);
            }
            // 300 steps of 1/60 s give the pickups five simulated seconds to fall and come to rest
            // before they are photographed.
            for (int step = 0; step < 300; ++step) {
                w.stepLooseItems(stepSeconds);
            }
            app.noticeTime = 0.0f;
            // The back buffer still holds the settle wait's last frame, drawn before the pickups
            // existed, so a new frame is needed before the picture.
            app.draw();
            const std::string name = destinationPictureName(kind);
            picture(name + ".png", "Generated destination exterior checkpoint exported after streaming");

            const double eyeLevel = s.y + 1.65f;
            // Each kind has its own standing point and target, relative to the site. The last
            // branch takes whatever kind remains, the same split as in destinationPictureName.
            if (kind == kindValue(SiteKind::LargeMetalShed)) {
                aimAt(s.x, s.z + 6.0, eyeLevel, Vec3{s.x - 3.0, s.y + 0.9f, s.z - 6.8f});
            } else if (kind == kindValue(SiteKind::PorchBuilding)) {
                aimAt(s.x + 0.2f, s.z + 4.7f, eyeLevel, Vec3{s.x + 2.8f, s.y + 1.2f, s.z + 1.3f});
            } else {
                aimAt(s.x, s.z + 2.5f, eyeLevel, Vec3{s.x + 2.0, s.y + 1.1f, s.z - 3.5f});
            }
            // The wait draws at least one frame from the new viewpoint, so the picture can follow
            // without another draw.
            settle(mark(), "Destination interior is ready at normal player eye height");
            picture(name + "-interior.png", "Usable shelves, register or workshop finds interior checkpoint exported");
        }
    }
};

}  // namespace

StreamMark streamMark(const TerrainStreamStats& stats)
{
    return StreamMark{stats.completedBuilds, stats.initialBuilds + stats.backgroundBuilds};
}

bool terrainSettledPass(const TerrainStreamStats& stats, const StreamMark& mark)
{
    // From a mark of 40 completed and 40 started, a move that begins 3 builds fails at 42
    // completed (2 < 3) and passes at 43. With no build begun, 0 >= 0 passes. Across a wrap, going
    // from 4294967295 to 2 still counts as 3.
    const uint32_t published = stats.completedBuilds - mark.completed;
    const uint32_t begun = stats.initialBuilds + stats.backgroundBuilds - mark.started;
    return !stats.preparing && stats.pendingUploads == 0 && stats.activeTiles == activeTilesWhenSettled &&
           published >= begun;
}

bool waitForTerrainSettle(const StreamMark& mark, const std::function<void()>& drawFrame,
                          const std::function<TerrainStreamStats()>& stats, const std::function<double()>& clock,
                          const std::function<void(double)>& sleep)
{
    // The clock must move forward: success and both time limits depend on it, so a clock that
    // stands still would keep the loop going for good.
    const double start = clock();
    StreamStillness stillness;
    int settledPasses = 0;
    while (true) {
        drawFrame();
        const TerrainStreamStats now = stats();
        const bool settledNow = terrainSettledPass(now, mark);
        // One unsettled pass starts the count again: after three settled passes and a miss, four
        // more are needed.
        settledPasses = settledNow ? settledPasses + 1 : 0;
        // Four passes can go by with only three 5 ms sleeps between them, so the minimum time is
        // what gives a stream that has not yet reacted to the new view a chance to begin. Success
        // is tested before the limits, so a late settle still counts.
        if (settledPasses >= settlePassesNeeded && clock() - start > settleMinimumSeconds) {
            return true;
        }
        sleep(settleSleepSeconds);
        const double t = clock();
        // The first limit ends a stream that has stopped changing without settling; the second
        // bounds one that keeps changing and never settles.
        if (stillness.stillFor(now, t, settledNow) >= settleLimitSeconds ||
            t - start >= settleLimitSeconds * stillWaitOverallFactor) {
            return false;
        }
    }
}

bool clothingDrawnInsideBox(const std::array<double, 6>& drawn, const Vec3& physicalMin, const Vec3& physicalMax,
                            const Vec3& centre, bool unrotated)
{
    const Vec3 low{drawn[0], drawn[1], drawn[2]};
    const Vec3 high{drawn[3], drawn[4], drawn[5]};
    const Vec3 middle = (low + high) * 0.5;
    const double e = clothingFaceTolerance;
    // Needed beside the face test, since a small box could sit well off centre and still lie
    // inside the physical one.
    const bool centred = std::abs(middle.x - centre.x) <= clothingCentreTolerance &&
                         std::abs(middle.y - centre.y) <= clothingCentreTolerance &&
                         std::abs(middle.z - centre.z) <= clothingCentreTolerance;
    const bool inside = low.x >= physicalMin.x - e && low.y >= physicalMin.y - e && low.z >= physicalMin.z - e &&
                        high.x <= physicalMax.x + e && high.y <= physicalMax.y + e && high.z <= physicalMax.z + e;
    // Catches a centred box that is too short and seems to hover: with the physical bottom at
    // 2.900, a drawn bottom at 2.940 passes and 2.942 fails. A turned drop skips this test.
    const bool grounded = !unrotated || low.y - physicalMin.y < clothingFloatLimit;
    return centred && inside && grounded;
}

std::string destinationPictureName(int32_t kind)
{
    if (kind == kindValue(SiteKind::LargeMetalShed)) {
        return "freight-depot-078";
    }
    if (kind == kindValue(SiteKind::PorchBuilding)) {
        return "farm-supply-078";
    }
    // Serves every kind not named above. A further destination kind needs its own branch, or its
    // pictures would share these file names.
    return "roadhouse-078";
}

bool runGardenDestinationCheck(App& app, std::ostream& stream, const GardenDestinationCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    // A full copy, since app.world is overwritten below. A setting newly changed by the staging
    // needs a saved value here and a matching restore at the end.
    const World savedWorld = app.world;
    const App::Screen savedScreen = app.screen;
    const bool savedBuildMode = app.buildMode;
    const bool savedSurfaceSnap = app.surfaceSnap;
    const bool savedConnectionMode = app.connectionMode;
    const int32_t savedSlot = app.selectedHotbarSlot;
    const int32_t savedStorage = app.openStorageId;
    const float savedThirdPerson = app.thirdPersonDistance;

    World staged;
    staged.generation = 3;
    staged.campEnabled = false;
    staged.jeepPresent = false;
    staged.heatSeverity = 0;
    // Far outside the destination search, which reaches 3 x 1800 + 1100 = 6500 m along each axis.
    staged.campPosition = Vec3{10000.0, 0.0, 10000.0};
    staged.timeOfDay = 12.0f;
    staged.hotbar = Hotbar{};
    staged.pack = InventoryGrid{};
    app.world = staged;
    app.screen = App::Screen::Playing;
    app.buildMode = false;
    app.surfaceSnap = false;
    app.connectionMode = false;
    app.thirdPersonDistance = 0.0f;
    app.selectedHotbarSlot = 4;
    app.openStorageId = 0;
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
    resetPlacementDrag(app);

    // The guard returns here even when a check stops the run or something throws; without it the
    // restore below would be skipped.
    runGuarded(report, stops::gardenDestination, [&] {
        GardenRun run(app, report, hooks);
        run.run();
    });

    app.world = savedWorld;
    app.screen = savedScreen;
    app.buildMode = savedBuildMode;
    app.surfaceSnap = savedSurfaceSnap;
    app.connectionMode = savedConnectionMode;
    app.selectedHotbarSlot = savedSlot;
    app.openStorageId = savedStorage;
    app.thirdPersonDistance = savedThirdPerson;
    // Drag and selection are cleared, not restored, because they could still refer to things in
    // the staged World.
    resetPlacementDrag(app);
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
    writeSummary(report, SummaryForm::Blank, "Garden UI");
    return report.failures == 0;
}

}  // namespace korvale
