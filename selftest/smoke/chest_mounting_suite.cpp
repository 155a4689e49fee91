/*
 * Takes a premade chest through creation, grab, placement on the jeep, a jeep move, and a save and
 * reload, checking ownership, pose and cargo on the way. The storage id and a copy of the cargo
 * taken before the grab are the yardsticks for the later comparisons. mountChest works on the
 * App's live World and each step builds on the state the previous one left, so the steps cannot be
 * reordered. The outer function stages the World, runs the optional hook and clears up whether or
 * not the scenario finished.
 */
#include "selftest/smoke/chest_mounting_suite.h"

// Checks 1, 2, 5 and 7 guard everything after them (without a chest, a grab, a
// placement or the jeep's storage there is nothing left to judge); the rest are counted
// and the run goes on, so the summary's count is 12 plus the cargo entries compared. The
// reload check judges only a World that was really read back from the save.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/smoke/screen_export.h"
#include "selftest/smoke/smoke_aim.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t chestSeed = 1977;
constexpr int32_t terrainGeneration = 2;
constexpr uint32_t wholeJeep = 0x7ff;
constexpr float candidateReach = 6.0f;
const Vec3 jeepBodyPoint{0.0, 1.0, -1.2};  // on the jeep's rear body, its frame

// Reads the constants and not the World, so a new seed must be set through chestSeed, which stage
// uses too.
double groundAt(double x, double z)
{
    return terrainHeight(chestSeed, terrainGeneration, x, z);
}

void stage(App& app)
{
    app.world = World{};
    World& world = app.world;
    world.seed = chestSeed;
    world.jeepPosition = Vec3{100.0, groundAt(100.0, 100.0), 100.0};
    world.jeepComponentMask = wholeJeep;
    app.screen = App::Screen::Playing;
    app.buildMode = false;
    app.jeepAttachment = false;
    app.surfaceSnap = true;
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;
    resetPlacementDrag(app);
}

// The pointer refers to an element of the World's storage list, so it must be looked up again once
// that list changes or the World is reloaded. Null when no storage has the id.
const Storage* storageById(const World& world, int32_t id)
{
    for (const Storage& storage : world.storages) {
        if (storage.id == id) {
            return &storage;
        }
    }
    return nullptr;
}

// The midpoint is in the storage's own frame; callers convert it with storagePointToWorld before
// comparing positions.
Vec3 centreOf(const Storage& storage)
{
    return (storage.minCorner + storage.maxCorner) * 0.5;
}

// The held build's move ends on the built-in jeep, as a placement would join it.
bool moveTargetsJeep(const App& app)
{
    // A target part of 0 means no placed part is the target, so a jeep hit counts only when the
    // move is not joined to some other part.
    return app.placement.heldAssemblyPreview && app.placement.targetPart == 0 && app.lastPlacementTarget.hitJeep;
}

void standAndAim(App& app, const Vec3& feet, const Vec3& target)
{
    // The position is set before aiming, so that the view is worked out from the new spot.
    app.world.playerPosition = feet;
    aimAt(app, target);
}

// The chest's scenario up to the summary; false when a guard check stopped it.
bool mountChest(App& app, FixtureReport& fixture)
{
    World& world = app.world;
    // A World without the camp answers true and makes nothing: that is no chest either.
    const bool created = world.addOutfitChest() && !world.assemblies.empty() && !world.storages.empty() &&
                         world.parts.size() >= 2;
    if (!expect(fixture, created, "Create real premade outfit chest")) {
        return false;
    }
    // Puts the chest 10 m from the jeep along x and 1 m above the ground, well apart from its
    // later target.
    world.assemblies[0].position = Vec3{90.0, groundAt(90.0, 100.0) + 1.0, 100.0};
    const int32_t storageId = world.storages[0].id;
    // Copied by value, because the grab and the placement work on the live storage that this list
    // is later compared with.
    const std::vector<InventoryEntry> cargo = world.storages[0].contents.entries;

    // Index 1 is covered by the guard above, which demands at least two parts.
    const Vec3 panel = world.partWorldPosition(world.parts[1]);
    standAndAim(app, Vec3{panel.x, panel.y + 0.5, panel.z}, panel);
    app.draw();
    if (!expect(fixture, app.grabAssembly(), "Grab premade chest with its cargo")) {
        return false;
    }

    const Vec3 body = app.world.jeepPointToWorld(jeepBodyPoint);
    standAndAim(app, Vec3{body.x, body.y + 3.0, body.z}, body);
    // Works out the move's target again from the new view; without it the checks would read the
    // placement left from before the player moved.
    app.updateAssemblyMove();
    expect(fixture, !app.jeepAttachment && moveTargetsJeep(app) && app.placement.valid,
           "Jeep body is an automatic connection target without C");
    // A drag of zero followed by another update must leave the target as it was.
    app.handlePlacementMouse(Vector2{0.0f, 0.0f});
    app.updateAssemblyMove();
    expect(fixture, moveTargetsJeep(app), "Drag adjustment retains jeep target");
    if (!expect(fixture, app.placeHeldAssembly(false), "Confirm rigidly attaches premade chest")) {
        return false;
    }

    expect(fixture,
           std::all_of(app.world.parts.begin(), app.world.parts.end(),
                       [](const Part& part) { return part.onJeep && part.assemblyId == 0; }),
           "All six chest panels belong to jeep");
    const Storage* chest = storageById(app.world, storageId);
    if (!expect(fixture, chest != nullptr && chest->onJeep && chest->assemblyId == 0, "Chest inventory belongs to jeep")) {
        return false;
    }

    // Once the chest is mounted its frame is the jeep's, so this same point can go through both
    // conversions below.
    const Vec3 centre = centreOf(*chest);
    const Vec3 before = app.world.storagePointToWorld(*chest, centre);
    // A 20 m shift with a turn must carry the chest more than 10 m, and the storage's conversion
    // must agree with the jeep's own to within 1 mm horizontally.
    app.world.jeepPosition.x += 20.0;
    app.world.jeepYaw = 0.7f;
    app.world.jeepPitch = 0.1f;
    const Vec3 after = app.world.storagePointToWorld(*chest, centre);
    const Vec3 mapped = app.world.jeepPointToWorld(centre);
    expect(fixture, horizontalGap(before, after) > 10.0 && horizontalGap(after, mapped) < 0.001,
           "Chest follows translated and rotated jeep");
    const std::vector<InventoryEntry>& kept = chest->contents.entries;
    expect(fixture, kept.size() == cargo.size(), "All outfit cargo entries survive attachment");
    // Bounded by the shorter list, since a size mismatch above is only counted and the loop still
    // runs.
    for (std::size_t i = 0; i < std::min(kept.size(), cargo.size()); ++i) {
        expect(fixture, kept[i].item.kind == cargo[i].item.kind && kept[i].item.count == cargo[i].item.count,
               "Outfit type and count preserved");
    }

    expect(fixture, app.saveJourney(false), "Mounted chest saves");
    // The chest pointer and the kept reference look into the World before the reload and are not
    // used after it; mapped is a plain value and stays usable as the expected position.
    const bool reloaded = reloadJourneyIntoApp(app, false);
    const Storage* restored = reloaded ? storageById(app.world, storageId) : nullptr;
    expect(fixture,
           restored != nullptr && restored->onJeep &&
               horizontalGap(app.world.storagePointToWorld(*restored, centreOf(*restored)), mapped) < 0.001,
           "Reload retains rigid chest pose and owner");

    // The jeep was moved to x = 120, so this spot lies about 20 m from it. The view point is
    // within the 6 m reach, at roughly 2.8 m from the feet position.
    const double ground = groundAt(140.0, 100.0);
    standAndAim(app, Vec3{140.0, ground + 2.0, 102.0}, Vec3{140.0, ground, 100.0});
    resetPlacementDrag(app);
    expect(fixture, !app.placementCandidates(candidateReach).automaticVehicleTarget,
           "Terrain beside jeep is not an automatic vehicle target");

    // Converted afresh because the jeep has moved and turned since the first use of this point.
    const Vec3 body3 = app.world.jeepPointToWorld(jeepBodyPoint);
    standAndAim(app, Vec3{body3.x + 3.0, body3.y + 2.0, body3.z + 4.0}, body3);
    app.hudHidden = true;
    app.draw();
    exportScreen(saveRootParent(app) / "chest-mounted.png");
    app.hudHidden = false;
    return true;
}

}  // namespace

bool runChestMountingSuite(App& app, std::ostream& stream, const ChestMountingHooks& hooks)
{
    FixtureReport fixture{stream};
    stage(app);
    // Calling an empty std::function throws, hence the test.
    if (hooks.staged) {
        hooks.staged(app);
    }
    const bool finished = mountChest(app, fixture);
    if (finished) {
        writeSummary(fixture, SummaryForm::Semicolon, chestMountingTitle);
    }
    app.cancelHeldAssembly();
    return finished && fixture.failures == 0;
}

}  // namespace korvale
