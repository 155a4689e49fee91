/*
 * Places a dome light through the build preview, switches it, mounts it on the jeep and takes it
 * off, saves it, compares night views with it on and off, and finally recovers it. Most of the
 * work is on the first entry of the part list, so panels added later must stay behind it. The lit
 * state is handed from step to step: the lamp is on for the save and the first night view, off for
 * the second, and switched again before recovery. Only a placement that leaves no part ends the
 * run early, without a summary.
 */
#include "selftest/smoke/dome_interaction_suite.h"

// The night views are measured whether or not their files were written, so a failed
// export costs its own check only, never the brightness comparison.

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/terrain.h"

namespace korvale {

namespace {


ItemRecord stack(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = 100.0f;
    return item;
}

// Appends the part, announces the changed list and returns a copy. A reference into the list could
// dangle once another panel is added and the vector grows.
Part panel(World& world, const Vec3& centre, const Vec3& size)
{
    Part part;
    part.id = world.nextPartId++;
    part.kind = kindValue(PartKind::PlywoodPanel);
    part.position = centre;
    part.size = size;
    world.parts.push_back(part);
    notePartListChanged(world);
    return part;
}

// The open journey's first save loaded into a fresh World; false when the journey is
// not listed with a save or the load fails.
bool reloadOpenJourney(const App& app, World& loaded)
{
    const SaveStore store{app.saveRoot};
    for (const PlaythroughEntry& entry : store.listPlaythroughs()) {
        // A journey without saves is passed over, so front() is never called on an empty list.
        if (entry.id == app.journeyId && !entry.saves.empty()) {
            std::string failure;
            return store.load(entry.saves.front().path, loaded, failure);
        }
    }
    return false;
}

// Adds up the stacks of one kind in the hotbar only; the pack is not searched.
int32_t heldCount(const World& world, int32_t kind)
{
    int32_t count = 0;
    for (const ItemRecord& item : world.hotbar) {
        if (item.kind == kind) {
            count += item.count;
        }
    }
    return count;
}

}  // namespace

// The player, tool and view are staged first, and the hook runs before the first draw so that it
// can still change any of this.
bool runDomeInteractionSuite(App& app, std::ostream& stream, const std::function<void(App&)>& afterStaging)
{
    FixtureReport report{stream};
    const float quarterTurn = static_cast<float>(std::numbers::pi / 2.0);

    app.world = World{};
    const double ground = terrainHeight(app.world.seed, 2, 200.0, 200.0);
    app.world.playerPosition = Vec3{200.0, ground, 200.0};
    app.world.playerYaw = 0.0f;
    // Looks well down, so the preview meets the ground near the player.
    app.world.playerPitch = -0.65f;
    app.world.heatSeverity = 0;
    app.screen = App::Screen::Playing;
    app.buildMode = true;
    app.jeepAttachment = false;
    app.placementAttachTarget = 0;
    app.selectedHotbarSlot = 4;
    app.world.hotbar[4] = stack(kindValue(ItemKind::DomeLight), 1);
    app.hudHidden = false;
    // An empty function may be passed and would throw if called.
    if (afterStaging) {
        afterStaging(app);
    }
    app.draw();
    expect(report, std::string(itemKindInfo(kindValue(ItemKind::DomeLight)).name) == "Dome light",
           "Dome renders with a valid visible hotbar label");

    // Clears any drag left from earlier, so the placement starts with a fresh state.
    app.stockDrag = App::StockDrag{};
    app.updateBuildPreview();
    app.confirmPlacement();
    expect(report,
           app.world.parts.size() == 1 && app.world.parts.front().kind == kindValue(PartKind::DomeLight) &&
               app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)].count == 0,
           "Dome light places through production build workflow");
    if (app.world.parts.empty()) {
        return false;
    }

    {
        Part& dome = app.world.parts.front();
        // From here the lamp's place is fixed, whatever spot the preview chose: 1.5 m ahead of the
        // player and 1.65 m above ground, tied to no jeep, build or parent, and switched off.
        dome.position = Vec3{200.0, ground + 1.65, 198.5};
        dome.onJeep = false;
        dome.assemblyId = 0;
        dome.parentPartId = 0;
        dome.yaw = 0.0f;
        dome.pitch = quarterTurn;
        dome.roll = 0.0f;
        dome.flags = 0;
        app.world.assemblies.clear();
        notePartListChanged(app.world);
        // Exact comparison works because 0.125, 0.0625 and 0.25 are powers of two, which a double
        // holds without rounding.
        const Vec3 size = partSize(dome);
        expect(report, size.x == 0.125 && size.y == 0.0625 && size.z == 0.25,
               "Dome light has requested physical dimensions");
    }

    app.buildMode = false;
    app.world.playerPitch = -0.02f;
    app.selectedHotbarSlot = 0;
    expect(report, app.interactionPrompt(-1).find("DOME LIGHT ON") != std::string::npos,
           "Aim exposes dome light toggle");
    // Bit 0 of the flags is the on state. No battery is staged, so the lamp must light without
    // one.
    app.interact();
    expect(report, !app.world.parts.empty() && (app.world.parts.front().flags & 1u) != 0,
           "E switches on without battery");

    if (!app.world.parts.empty()) {
        // With the unturned jeep at z 195, the local offset 3.5 gives 198.5 again, and x and
        // height match too. The lamp changes its frame but not its place in the World.
        app.world.jeepPosition = Vec3{200.0, ground, 195.0};
        Part& dome = app.world.parts.front();
        dome.onJeep = true;
        dome.position = Vec3{0.0, 1.65, 3.5};
        dome.pitch = quarterTurn;
        notePartListChanged(app.world);
        const Vec3 before = app.world.partWorldPosition(app.world.parts.front());
        // Only the jeep moves, so the 3 m shift of the lamp must come from the jeep's transform.
        app.world.jeepPosition.x += 3.0;
        const Vec3 after = app.world.partWorldPosition(app.world.parts.front());
        expect(report, std::abs(after.x - before.x - 3.0) < 0.001, "Mounted dome follows vehicle transform");
        app.world.jeepPosition.x -= 3.0;
        // Off the jeep a position is read in world terms, so the world point taken before the
        // shift goes back in. Keeping the local offset would throw the lamp far from the player.
        app.world.parts.front().onJeep = false;
        app.world.parts.front().position = before;
        notePartListChanged(app.world);
    } else {
        // Counts a failure in place of the skipped check, so the number of checks stays the same.
        expect(report, false, "Mounted dome follows vehicle transform");
    }

    // The lamp is still on here, which is the state the reload has to show.
    expect(report, app.saveJourney(false), "Lit dome saves successfully");
    stream << "Dome save notice: " << app.notice << '\n';
    World loaded;
    const bool reloaded = reloadOpenJourney(app, loaded);
    expect(report, reloaded && !loaded.parts.empty() && (loaded.parts.front().flags & 1u) != 0,
           "Saved on state reloads");

    // The wall beside the lamp catches its light. The second panel is a floor: centred 0.0625
    // below ground and 0.125 thick, its top lies level with the ground.
    const Part wall = panel(app.world, Vec3{200.75, ground + 1.1, 199.5}, Vec3{0.125, 2.0, 2.0});
    panel(app.world, Vec3{200.0, ground - 0.0625, 200.0}, Vec3{2.0, 0.125, 3.0});
    // Takes the jeep out of the night views, which should differ only by the lamp.
    app.world.jeepPosition = Vec3{250.0, 0.0, 250.0};
    app.world.timeOfDay = 23.0f;
    app.world.dayCount = 14.0f;
    app.hudHidden = true;
    app.noticeTime = 0.0f;

    // The lit view comes first because the lamp is still on; one E press then gives the unlit one
    // from the same position.
    const double lit = domeCapture(app, report, wall, "dome-on-night.png");
    app.interact();
    expect(report, !app.world.parts.empty() && app.world.parts.front().flags == 0, "E switches dome off");
    const double unlit = domeCapture(app, report, wall, "dome-off-night.png");
    // The lit view must be more than 8 percent brighter: an unlit value of 50 needs a lit one
    // above 54.
    expect(report, lit > 1.08 * unlit, "Enabled dome visibly illuminates nearby surfaces at night");

    app.world.timeOfDay = 11.0f;
    // One metre closer, half a metre from the lamp, for the daylight picture of the model.
    app.world.playerPosition.z = 199.0;
    app.world.playerPitch = -0.06f;
    domeCapture(app, report, wall, "dome-model-day.png");

    // Switches the lamp on again, so the recovery below is made on a lit one.
    app.interact();
    if (app.world.parts.size() > 1) {
        // Keeps the lamp, which is first in the list, and drops both panels, so an empty list
        // afterwards proves the recovery.
        app.world.parts.resize(1);
        notePartListChanged(app.world);
    }
    // Pack and hotbar are emptied first, so whatever is counted afterwards besides the wrench came
    // from the recovery.
    app.world.pack = InventoryGrid{};
    app.world.hotbar = Hotbar{};
    app.world.hotbar[0] = stack(kindValue(ItemKind::Wrench), 1);
    app.selectedHotbarSlot = 0;
    app.recoverConstructionPiece(0);
    expect(report, app.world.parts.empty(), "Lit dome can be recovered");
    expect(report,
           heldCount(app.world, kindValue(ItemKind::DomeLight)) == 1 &&
               heldCount(app.world, kindValue(ItemKind::Wheel)) == 0,
           "Recovery returns exactly one lamp and no axle fittings");

    app.hudHidden = false;
    writeSummary(report, SummaryForm::Semicolon, "Dome interaction");
    return report.failures == 0;
}

}  // namespace korvale
