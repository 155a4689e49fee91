/*
 * Drives one weathered hood item through a single chain of App and World calls in which a step
 * starts from what the one before it left, so the order of the steps is part of the check. stage
 * swaps in a fresh World with the hood in held slot 4, and carriesTestFinish is the yardstick
 * applied along the way. A failed check is counted and the chain carries on, which is why reaching
 * for a first part, pack entry or loose item is guarded by a test for empty. The caller's World is
 * copied before the staging and written back at the end.
 */
#include "selftest/vehicles/bodywork_transfer_check.h"

// Every step after the staging is an App action a player's input reaches; the only
// direct writes are the staging, bringing the jeep back for the fitting, aiming at its
// empty hood fitting, and moving the player between the sites.

#include <cmath>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t testIdentity = 19360123;
constexpr float testPaintWear = 0.83f;
constexpr float testCorrosion = 0.72f;
constexpr float finishTolerance = 0.00001f;
constexpr uint32_t hoodSlot = 7;
constexpr int32_t testSlot = 4;
// 2047 sets bits 0 to 10, so clearing the bit of slot 7 (128) gives 1919: a jeep complete except
// for its hood.
constexpr uint32_t allComponents = 2047;
// About 86 degrees, just short of straight down (1.571).
constexpr float pickupPitch = 1.5f;  // radians below the horizon

// Filled by position in runBodyworkTransferCheck, so the field order must match the initialiser
// there. The two neighbouring bools could be swapped without a compile error; secondary holds the
// App's jeepAttachment flag.
struct SavedState {
    World world;
    App::Screen screen;
    PlacementState placement;
    bool buildMode;
    bool secondary;
    int32_t selectedSlot;
};

void stage(App& app, const BodyworkTransferCheckHooks& hooks)
{
    app.cancelHeldAssembly();
    app.stockDrag = App::StockDrag{};
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.playerPosition = Vec3{200.0, terrainHeight(world.seed, world.generation, 200.0, 200.0), 200.0};
    world.playerYaw = 0.0f;
    world.playerPitch = -0.35f;
    ItemRecord hood = bodyworkTestHood();
    if (hooks.hood) {
        hooks.hood(hood);
    }
    world.hotbar[testSlot] = hood;
    if (hooks.staged) {
        hooks.staged(world);
    }
    app.world = std::move(world);
    app.screen = App::Screen::Playing;
    app.thirdPersonDistance = 0.0f;
    app.selectedHotbarSlot = testSlot;
    // Build mode on; jeep attachment, surface snap and grid snap off, so the first preview is a
    // free placement and not a fitting to a vehicle.
    setBuildToggles(app, true, false, false, false);
    resetPlacementAdjustment(app);
    app.distanceOffset = 0.0f;
}

void standAt(World& world, double x, double z, float pitch)
{
    world.playerPosition = Vec3{x, terrainHeight(world.seed, world.generation, x, z), z};
    world.playerYaw = 0.0f;
    world.playerPitch = pitch;
}

}  // namespace

ItemRecord bodyworkTestHood()
{
    ItemRecord hood;
    hood.kind = kindValue(ItemKind::Hood);
    hood.count = 1;
    hood.condition = 64.0f;
    hood.finish.weatherSeed = testIdentity;
    hood.finish.wearA = testPaintWear;
    hood.finish.wearB = testCorrosion;
    return hood;
}

bool carriesTestFinish(const Finish& finish)
{
    return finish.weatherSeed == testIdentity && std::fabs(finish.wearA - testPaintWear) < finishTolerance &&
           std::fabs(finish.wearB - testCorrosion) < finishTolerance;
}

bool runBodyworkTransferCheck(App& app, std::ostream& stream, const BodyworkTransferCheckHooks& hooks)
{
    FixtureReport report{stream};
    const SavedState saved{app.world,     app.screen,          app.placement,
                           app.buildMode, app.jeepAttachment, app.selectedHotbarSlot};
    stage(app, hooks);
    World& world = app.world;
    // Reads the slot anew at each call, so the checks see what the latest step left there.
    const auto held = [&world]() -> const ItemRecord& { return world.hotbar[testSlot]; };

    app.updateBuildPreview();
    // A negative jeepSlot proves the preview is a free placement; the later fitting step expects
    // slot 7 in the same field.
    expect(report,
           app.placement.valid && app.placement.jeepSlot < 0 && carriesTestFinish(app.placement.previewPart.finish),
           "Actual hood placement preview retains item appearance");

    app.confirmPlacement();
    // The size is tested first, so front() is not reached on an empty list. Condition 64 is exact
    // in a float, hence the plain equality where the wear values need a tolerance.
    expect(report,
           world.parts.size() == 1 && carriesTestFinish(world.parts.front().finish) &&
               world.parts.front().condition == 64.0f && held().count == 0,
           "Local free-placement transaction preserves appearance separately from condition");

    if (!world.parts.empty()) {
        app.recoverConstructionPiece(world.parts.front().id);
    }
    expect(report, world.parts.empty() && held().kind == kindValue(ItemKind::Hood) && carriesTestFinish(held().finish),
           "Recovering placed bodywork returns its original appearance");

    app.selectionGrid = InventoryGridKind::Held;
    app.selectionId = testSlot;
    app.moveQuantity = 0;
    app.placeRotated = false;
    const bool packed = app.moveSelectionToCell(InventoryGridKind::Pack, 0, 0);
    expect(report,
           packed && world.pack.entries.size() == 1 && carriesTestFinish(world.pack.entries.front().item.finish),
           "App transfer into the pack preserves bodywork");
    if (!world.pack.entries.empty()) {
        app.selectionGrid = InventoryGridKind::Pack;
        app.selectionId = world.pack.entries.front().id;
        app.moveQuantity = 0;
        const bool unpacked = app.moveSelectionToHeldSlot(testSlot);
        expect(report, unpacked && carriesTestFinish(held().finish), "App transfer out of the pack preserves bodywork");
    }

    // Clears the free-placement result, so the jeep slot checked below has to come from the new
    // preview.
    app.buildMode = false;
    app.placement = PlacementState{};
    world.jeepPresent = true;
    world.jeepPosition = Vec3{200.0, world.playerPosition.y, 196.0};
    world.jeepComponentMask = allComponents & ~(1u << hoodSlot);

    const Vec3 fitting = world.jeepPointToWorld(jeepComponentOffset(hoodSlot));
    const Vec3 d = fitting - app.aimCamera().position;
    // Yaw 0 faces negative z and a negative pitch looks down. With d = (0, -1, -4) the yaw is
    // atan2(0, 4) = 0 and the pitch atan2(-1, 4), about -0.245.
    world.playerYaw = static_cast<float>(std::atan2(-d.x, -d.z));
    world.playerPitch = static_cast<float>(std::atan2(d.y, std::hypot(d.x, d.z)));

    app.updateBuildPreview();
    expect(report, app.placement.jeepSlot == static_cast<int32_t>(hoodSlot) && app.placement.valid,
           "Original hood fitting remains targetable by the actual preview");

    app.confirmPlacement();
    expect(report,
           world.hasJeepComponent(hoodSlot) && carriesTestFinish(world.jeepComponentFinish[hoodSlot]) &&
               world.jeepComponentCondition[hoodSlot] == 64.0f,
           "Local jeep installation retains the exact scavenged bodywork");

    ItemRecord removed;
    std::string message;
    // The three results are chained: a hood that did not come off, or came off with another
    // finish, is not put into the inventory.
    const bool off = world.removeJeepComponent(hoodSlot, removed, message);
    const bool kept = off && carriesTestFinish(removed.finish);
    const bool stored = kept && app.addItemToInventory(removed);
    expect(report, off && kept && stored, "Installed bodywork can return to held stock without rerolling");

    // The jeep is taken away and the player moved to open ground at 240, 240, so the drop and the
    // pickup do not involve the fitting just used.
    world.jeepPresent = false;
    standAt(world, 240.0, 240.0, -0.25f);
    app.dropSelectedItem(false);
    expect(report, world.looseItems.size() == 1 && carriesTestFinish(world.looseItems.front().item.finish),
           "Actual drop action preserves weathering identity");

    if (!world.looseItems.empty()) {
        const Vec3 at = world.looseItems.front().position;
        world.playerPosition = Vec3{at.x, terrainHeight(world.seed, world.generation, at.x, at.z), at.z};
        // E takes what the reticle is on: standing on the hood, the player looks down at it.
        world.playerPitch = -pickupPitch;
        // Other items within 12 m are marked removed so that none of them can take the reticle in
        // place of the hood.
        for (const WorldItem& item : world.worldItemsNear(12.0f, world.playerPosition)) {
            if (item.kind != kindValue(ItemKind::Hood)) {
                world.markResourceRemoved(item.id);
            }
        }
        app.interact();
    }
    expect(report, world.looseItems.empty() && carriesTestFinish(held().finish),
           "E pickup returns the dropped hood with the same appearance");

    // The round trip stays in memory: the World becomes text and is read into a separate World,
    // leaving the staged one as it was.
    const std::string text = serializeWorld(world, message);
    World loaded;
    const bool read = deserializeWorld(text, loaded, message);
    expect(report, read && carriesTestFinish(loaded.hotbar[testSlot].finish),
           "App-transferred hood retains appearance through world encoding");

    app.world = saved.world;
    app.screen = saved.screen;
    app.placement = saved.placement;
    app.buildMode = saved.buildMode;
    app.jeepAttachment = saved.secondary;
    app.selectedHotbarSlot = saved.selectedSlot;
    // The inventory selection is cleared, not put back, since its id may name a pack entry of the
    // staged World.
    app.selectionGrid = InventoryGridKind::None;
    app.selectionId = 0;
    app.moveQuantity = 0;
    writeSummary(report, SummaryForm::Semicolon, "0.7.4 bodywork App transfer");
    return report.failures == 0;
}

}  // namespace korvale
