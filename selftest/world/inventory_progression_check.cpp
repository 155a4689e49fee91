/*
 * Runs the App's frame update against a bare staged World and watches which open screen lets
 * simulation time pass. One World and App go through the steps in turn, so each step sets the
 * screen, label or open container it needs before calling updateFrames, and the time checks take a
 * new baseline first. Results gather in a FixtureReport, and the state copied at the start goes
 * back before the summary is written.
 */
#include "selftest/world/inventory_progression_check.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>

#include "app/core/app.h"
#include "selftest/support/fixture_report.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

// Printed as it stands in the summary rather than counted by the report, so it has to change with
// each expect added to or removed from the run.
constexpr int32_t checkCount = 8;
constexpr float frame = 1.0f / 60.0f;

void updateFrames(App& app, int frames, float dt)
{
    for (int i = 0; i < frames; ++i) {
        app.update(dt, false);
    }
}

// Nothing near the player: no camp, no jeep, the start point far away, no heat.
World lonelyWorld()
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.heatSeverity = 0;
    world.playerPosition = Vec3{0.0, world.groundHeight(0.0, 0.0), 0.0};
    world.character.posture = Posture::Standing;
    return world;
}

// A one-plank box around the player's position, as a new storage record otherwise.
Storage plankBox(const Vec3& at)
{
    // The box is one unit on each side, centred on the point in x and z and rising from it in y,
    // so the player starts inside it.
    Storage storage;
    storage.id = 1;
    storage.minCorner = Vec3{at.x - 0.5, at.y, at.z - 0.5};
    storage.maxCorner = Vec3{at.x + 0.5, at.y + 1.0, at.z + 0.5};
    storage.contents = InventoryGrid{};
    ItemRecord plank;
    plank.kind = kindValue(ItemKind::WeatheredPlank);
    plank.count = 1;
    plank.condition = 100.0f;
    storage.contents.addItems(plank);
    return storage;
}

}  // namespace

bool runInventoryProgressionCheck(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    const World savedWorld = app.world;
    const App::Screen savedScreen = app.screen;
    const Options savedOptions = app.options;
    const bool savedOpen = app.worldOpen;
    const float savedAutosave = app.autosaveTimer;

    app.world = lonelyWorld();
    app.worldOpen = true;
    app.options.autosaveSeconds = 0;
    app.autosaveTimer = 0.0f;
    app.openStorageId = 0;
    app.labelStorageId = 0;
    app.screen = App::Screen::Inventory;
    if (afterStaging) {
        afterStaging(app);
    }

    const float thirst = app.world.thirst;
    float elapsed = app.world.elapsedSeconds;
    // Sixty frames of 1/60 s add up to about one second; the bounds of 0.9 leave room for float
    // rounding in the sum.
    updateFrames(app, 60, frame);
    expect(report, app.world.elapsedSeconds > elapsed + 0.9f, "Inventory advances local world time");
    expect(report, app.world.thirst < thirst, "Inventory continues survival needs");
    expect(report, std::hypot(app.world.playerPosition.x, app.world.playerPosition.z) < 0.001,
           "Inventory does not move the player without gameplay input");
    expect(report, app.autosaveTimer > 0.9f, "Inventory advances the autosave timer");

    elapsed = app.world.elapsedSeconds;
    app.screen = App::Screen::Pause;
    updateFrames(app, 10, frame);
    // Exact equality works because a paused World leaves the value alone, while a single advanced
    // frame would add about 0.017 s.
    expect(report, app.world.elapsedSeconds == elapsed, "Main pause menu still pauses single-player simulation");

    app.screen = App::Screen::Inventory;
    app.labelStorageId = 1;
    elapsed = app.world.elapsedSeconds;
    updateFrames(app, 1, 0.1f);
    expect(report, app.world.elapsedSeconds > elapsed, "Container naming keeps inventory world progression");

    app.labelStorageId = 0;
    app.world.storages.push_back(plankBox(app.world.playerPosition));
    // The box got id 1 by hand, so the counter has to be at least 2 or the next storage made could
    // share that id.
    app.world.nextStorageId = std::max(app.world.nextStorageId, 2);
    app.openStorageId = 1;
    app.selectionGrid = InventoryGridKind::Storage;
    app.selectionId = app.world.storages.back().contents.entries.front().id;
    // Both corners shift alike, so the box keeps its size and now spans 99.5 to 100.5 units from
    // the player in x. The open id and the selection stay set here; the one update that follows
    // has to clear them.
    app.world.storages.back().minCorner.x += 100.0;
    app.world.storages.back().maxCorner.x += 100.0;
    updateFrames(app, 1, 0.01f);
    expect(report, app.openStorageId == 0 && app.selectionGrid == InventoryGridKind::None,
           "Moving storage out of reach closes its inventory and held transfer");
    const Storage* moved = app.world.findStorage(1);
    expect(report, moved != nullptr && !moved->contents.entries.empty() && moved->contents.entries.front().item.count == 1,
           "Out-of-reach invalidation preserves source stock");

    app.world = savedWorld;
    app.screen = savedScreen;
    app.options = savedOptions;
    app.worldOpen = savedOpen;
    app.autosaveTimer = savedAutosave;
    stream << checkCount << " inventory progression checks, " << report.failures << " failures\n";
    return report.failures == 0;
}

}  // namespace korvale
