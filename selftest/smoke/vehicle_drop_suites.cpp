/*
 * Stages two play scenarios straight into the App's World and checks what the App's own actions
 * leave behind. Each step builds on the state left by the one before: the jeep flies, lands on its
 * roof, is loaded and then righted, while the stack is split, merged, refused and dropped again,
 * so steps cannot be reordered or removed on their own. Both suites replace the World and do not
 * put the old one back, so a caller that needs its World must keep a copy. Results collect in a
 * FixtureReport over the caller's stream, and its failure count is returned.
 */
#include "selftest/smoke/vehicle_drop_suites.h"

// Neither suite stops on a failed check. Where a check reads the first part, the last
// storage, its first entry or the newest loose item, a missing record fails the check
// instead of being read.

#include <cmath>
#include <numbers>
#include <ostream>
#include <system_error>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "world/item_kind.h"
#include "world/terrain.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// Zero-based index into the hotbar. The drop suite also selects this slot, so the actions and the
// checks look at the same item.
constexpr int32_t dropSlot = 4;

// The sizes stay at the record's defaults; a caller that needs measured stock sets them
// afterwards, as the drop suite does.
ItemRecord stack(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    item.condition = 100.0f;
    return item;
}

void vehicleView(App& app, FixtureReport& report, const std::string& fileName)
{
    const fs::path directory = saveRootParent(app) / "vehicle-views";
    std::error_code ignored;
    // The error_code overload keeps a failure here from throwing out of the suite; a directory
    // that already exists is no error either.
    fs::create_directories(directory, ignored);
    const CaptureRule rule{CaptureRecording::FixedSentence, "Vehicle visual checkpoint exported",
                           CaptureCounting::WhenPassed};
    captureApp(app, report, directory, fileName, AppCaptureSteps{}, rule);
}

void stepWorld(App& app, int32_t steps, float dt)
{
    // The input is empty on each step, so whatever moves is moved by the simulation and not by the
    // player.
    for (int32_t i = 0; i < steps; ++i) {
        app.world.stepSinglePlayer(PlayerInput{}, true, dt);
    }
}

const ItemRecord& dropSlotItem(const App& app)
{
    return app.world.hotbar[dropSlot];
}

// The count of the newest loose item; -1 when there is none.
int32_t newestLooseCount(const App& app)
{
    return app.world.looseItems.empty() ? -1 : app.world.looseItems.back().item.count;
}

}  // namespace

void aimAtWorldPoint(App& app, const Vec3& point)
{
    const Vec3& player = app.world.playerPosition;
    // A yaw of 0 faces -z: from (0, 0, 3) toward the origin this is atan2(0, 3) = 0. A point at +x
    // from a player at the origin gives atan2(-1, 0), a quarter turn the negative way.
    app.world.playerYaw = static_cast<float>(std::atan2(player.x - point.x, player.z - point.z));
    // Read after the yaw is written, because the camera's position depends on it.
    const Vec3 eye = app.aimCamera().position;
    const double distance = length(point - eye);
    // Positive looks up: a point 1 m below the eye and 2 m away gives asin(-0.5), about -0.52
    // radians. Without the zero test, 0 / 0 would put a NaN into the pitch.
    app.world.playerPitch = distance == 0.0 ? 0.0f : static_cast<float>(std::asin((point.y - eye.y) / distance));
}

int32_t runVehicleInteractionSuite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};

    // Done while the World the build belongs to is still in place; two lines on, the App has a
    // fresh one.
    app.cancelHeldAssembly();
    app.stockDrag = App::StockDrag{};
    app.world = World{};
    app.buildMode = false;
    app.placement = PlacementState{};
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
    app.noticeTime = 0.0f;
    app.world.heatSeverity = 0;
    app.world.jeepComponentMask = maxJeepComponentMask;
    app.world.jeepPitch = 0.3f;
    // High enough to stay airborne for the single step below: in 0.05 s the velocity alone carries
    // the jeep 0.1 m up and 0.75 m along, so the height check at 4 m has plenty of room.
    app.world.jeepPosition = Vec3{8.0, 5.0, -4.0};
    app.world.jeepVelocity = Vec3{0.0, 2.0, -15.0};
    app.world.jeepMotionValid = true;
    app.world.inDriverSeat = true;
    app.world.playerYaw = -0.8f;
    app.world.playerPitch = -0.1f;
    app.seatedChaseDistance = 8.0f;
    stepWorld(app, 1, 0.05f);

    expect(report, app.world.jeepGroundedWheels == 0 && app.world.jeepPosition.y > 4.0,
           "Application keeps an airborne jeep clear of the ground");
    vehicleView(app, report, "01-airborne-jeep.png");

    app.seatedChaseDistance = 0.0f;
    const ViewCamera driverCamera = app.viewCamera();
    // The body was staged at a pitch of 0.3, and sin 0.3 is about 0.30. The player's own look
    // pitch of -0.1 tilts the up vector by less than 0.1, so it cannot pass this check by itself.
    expect(report, std::abs(driverCamera.up.z) > 0.1, "Driver camera follows the body's pitch in flight");
    app.seatedChaseDistance = 8.0f;
    app.world.inDriverSeat = false;

    app.world.jeepPosition = Vec3{8.0, 2.0, -4.0};
    app.world.jeepYaw = 0.0f;
    // Half a turn of pitch puts the jeep on its roof. The flight's motion is cleared after the
    // pose is set, and the 300 steps below give it five seconds to drop and settle.
    app.world.jeepPitch = static_cast<float>(std::numbers::pi);
    app.world.jeepRoll = 0.0f;
    app.world.stopJeepMotion();
    app.world.playerPosition = Vec3{12.0, 0.0, -1.0};
    stepWorld(app, 300, 1.0f / 60.0f);
    expect(report, app.world.isJeepTipped() && app.world.jeepOnGround,
           "Application leaves a rolled jeep resting on its body");

    // The point goes through the jeep's present pose, so the aim follows the body to wherever it
    // came to rest.
    aimAtWorldPoint(app, app.world.jeepPointToWorld(Vec3{0.0, 1.0, 0.0}));
    expect(report, app.interactionPrompt(-1).find("HOLD V") != std::string::npos,
           "Nearby overturned jeep exposes its recovery control");
    vehicleView(app, report, "02-overturned-jeep.png");

    // One second of holding must not be enough. The release that follows has to bring the count
    // back to 0, so that the later hold of 2.01 s succeeds on its own time and not on this second.
    app.rightOverturnedVehicle(true, 1.0f);
    expect(report, app.world.isJeepTipped() && app.rightingHold == 1.0f,
           "A short recovery hold cannot instantly flip the jeep");
    app.rightOverturnedVehicle(false, 0.0f);
    expect(report, app.rightingHold == 0.0f && app.world.isJeepTipped(), "Releasing V cancels partial recovery");

    Part sheet;
    sheet.id = 1;
    sheet.kind = kindValue(PartKind::CorrugatedMetalSheet);
    sheet.onJeep = true;
    sheet.position = Vec3{0.0, 2.0, 0.0};
    app.world.parts.push_back(sheet);
    // The part was pushed straight into the list, so the next id is moved past it by hand to keep
    // ids unique, and the change to the list is announced.
    app.world.nextPartId = 2;
    notePartListChanged(app.world);
    std::string message;
    expect(report,
           app.world.addStorage(true, message, 0, 0.0f, 0.0f, 0.0f, Vec3{-0.5, 0.4, 0.0}, Vec3{0.5, 1.4, 1.0}),
           "Recovery fixture creates mounted storage");
    expect(report,
           !app.world.storages.empty() &&
               app.world.storages.back().contents.addItems(stack(kindValue(ItemKind::Wheel), 1)),
           "Recovery fixture stores a wheel");
    expect(report, app.saveJourney(false), "Application can save an overturned jeep and its cargo");

    app.rightOverturnedVehicle(true, 2.01f);
    expect(report, !app.world.isJeepTipped() && app.rightingHold == 0.0f, "Holding V completes upright recovery");
    // Compared exactly on purpose: 2.0 was written once, and righting should turn the jeep without
    // recomputing the mounted part's position.
    const bool partKept = !app.world.parts.empty() && app.world.parts.front().position.y == 2.0;
    const bool wheelKept = !app.world.storages.empty() && !app.world.storages.back().contents.entries.empty() &&
                           app.world.storages.back().contents.entries.front().item.kind == kindValue(ItemKind::Wheel);
    expect(report, partKept && wheelKept, "Recovery preserves mounted parts and container contents");

    app.noticeTime = 0.0f;
    vehicleView(app, report, "03-recovered-jeep.png");
    writeSummary(report, SummaryForm::SemicolonCaptures, "Vehicle interaction");
    EnableCursor();
    return report.failures;
}

int32_t runDropInteractionSuite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};

    app.world = World{};
    const double ground = terrainHeight(app.world.seed, 2, 200.0, 200.0);
    app.world.playerPosition = Vec3{200.0, ground, 200.0};
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = -0.5f;
    app.screen = App::Screen::Playing;
    app.buildMode = false;
    // Zeroed directly, since the World was just replaced and an old build id would refer to
    // nothing in it.
    app.heldAssembly = 0;
    app.selectedHotbarSlot = dropSlot;
    app.world.hotbar[dropSlot] = stack(kindValue(ItemKind::Wheel), 1);

    app.dropSelectedItem(false);
    expect(report, app.world.looseItems.size() == 1 && dropSlotItem(app).count == 0, "Q action drops selected wheel");
    app.interact();
    expect(report, app.world.looseItems.empty() && dropSlotItem(app).kind == kindValue(ItemKind::Wheel),
           "E retrieves dropped wheel");

    ItemRecord measured = stack(kindValue(ItemKind::WoodenMbk), 5);
    // These sizes are exact in binary, so the later comparison with 0.5f needs no tolerance.
    measured.sizeX = 0.5f;
    measured.sizeY = 0.125f;
    measured.sizeZ = 0.125f;
    app.world.hotbar[dropSlot] = measured;
    app.dropSelectedItem(false);
    expect(report, dropSlotItem(app).count == 4 && newestLooseCount(app) == 1, "Q action drops one from a stack");
    // False drops one item and true the whole stack: 5 becomes 4 with a loose 1, then 0 with a
    // loose 4.
    app.dropSelectedItem(true);
    expect(report, dropSlotItem(app).count == 0 && newestLooseCount(app) == 4, "Shift Q action drops remaining stack");
    // Two loose records lie on the ground, so it takes two pickups: 1 + 4 = 5 back in the slot.
    app.interact();
    app.interact();
    expect(report, app.world.looseItems.empty() && dropSlotItem(app).count == 5 && dropSlotItem(app).sizeX == 0.5f,
           "Pickup merges matching measured stock without changing dimensions");

    app.buildMode = true;
    app.placement = PlacementState{};
    // Asks for the whole stack, so a count still at 5 shows that the refused drop took nothing.
    app.dropSelectedItem(true);
    expect(report, dropSlotItem(app).count == 5, "Build drop requires a valid part preview");
    app.buildMode = false;
    app.screen = App::Screen::Inventory;
    app.dropSelectedItem(true);
    expect(report, dropSlotItem(app).count == 5, "Inventory screen cannot accidentally drop hotbar");

    app.screen = App::Screen::Playing;
    // This drop goes through; its loose stack is what the save, the full-inventory pickup and the
    // picture below work on.
    app.dropSelectedItem(true);
    expect(report, app.saveJourney(false), "Application saves loose measured stock");

    const std::size_t looseBefore = app.world.looseItems.size();
    // A grid refuses once full; the bound only guards against one that never does.
    for (int32_t i = 0; i < maxGridCells && app.world.pack.addItems(stack(kindValue(ItemKind::Hammer), 1)); ++i) {
    }
    for (int32_t slot = 0; slot < 4; ++slot) {
        app.world.hotbar[static_cast<std::size_t>(slot)] = stack(kindValue(ItemKind::Hammer), 1);
    }
    // With the hammers above, slots 0 to 6 now hold kinds other than the loose stack's, so no part
    // of it can merge into them.
    for (int32_t slot = 4; slot < 7; ++slot) {
        app.world.hotbar[static_cast<std::size_t>(slot)] = stack(kindValue(ItemKind::CorrugatedMetalSheet), 5);
    }
    app.interact();
    expect(report,
           app.world.looseItems.size() == looseBefore && !app.world.looseItems.empty() &&
               app.world.looseItems.front().item.count == 5,
           "Full inventory pickup leaves the entire drop intact");

    app.world.pack = InventoryGrid{};
    app.world.hotbar = Hotbar{};
    app.world.hotbar[0] = stack(kindValue(ItemKind::Wrench), 1);
    app.noticeTime = 0.0f;
    captureApp(app, report, saveRootParent(app), "dropped-stock.png", AppCaptureSteps{},
               CaptureRule{CaptureRecording::FixedSentence, "Dropped stock visual exported"});
    // The 10 is fixed text and not read from the report: nine expect calls plus the capture.
    // Adding or removing a check means changing it here and in the header's comment.
    stream << "Drop interaction checks=10; failures=" << report.failures << '\n';
    return report.failures;
}

}  // namespace korvale
