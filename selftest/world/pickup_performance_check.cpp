/*
 * Runs one of two jobs on a continued save, chosen by a flag: a pickup regression, which takes a
 * loose dome light with E and draws it in the hotbar and the inventory, or a timing of full draws.
 * The entry point opens the report, loads the save and sets the same options for both. Both jobs
 * work directly on the App's World; the timings put the loaded one back, while the regression
 * leaves its changes in place.
 */
#include "selftest/world/pickup_performance_check.h"

// The report is this fixture's own unit-buffered file, so every line written before an
// exception survives; a report that did not open or went bad fails the run, since a lost
// FAIL line must never read as a pass.

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>

#include "app/core/app.h"
#include "app/screens/item_names.h"
#include "gfx/gfx.h"
#include "selftest/support/draw_timing.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

// Two layers of 16 x 16 boards.
constexpr int32_t timingBoardCount = 512;
constexpr uint32_t litFlag = 1u;

ItemRecord domeLight()
{
    ItemRecord item;
    item.kind = kindValue(ItemKind::DomeLight);
    item.count = 1;
    item.condition = 100.0f;
    return item;
}

Vec3 widened(float x, float y, float z)
{
    return Vec3{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

// From 1.2 m behind the lamp a fixed 0.9 rad look down passes about 2 cm beyond the
// far edge of the lamp as this game draws it (eye 1.61 m over the feet, the lamp 6 cm
// high), so the E press could never find it: the look goes down to the drawn lamp's
// centre instead, as a player would aim. Without a drawn lamp the fixed look stays.
float pitchOntoLamp(App& app, int32_t lampId)
{
    for (const WorldItem& item : app.world.worldItemsNear(12.0f, app.world.playerPosition)) {
        // Loose items appear among the world items under a derived identity, so the lamp's id is
        // converted before comparing.
        if (item.id != droppedItemIdentity(lampId)) {
            continue;
        }
        const std::array<double, 6> box = app.renderer.worldItemBounds(app.world, item);
        // The box holds the three minima and then the three maxima, so entries i and i + 3 average
        // to the centre.
        const Vec3 centre{(box[0] + box[3]) * 0.5, (box[1] + box[4]) * 0.5, (box[2] + box[5]) * 0.5};
        // The eye follows the player's position, so the player must already stand at the lamp when
        // this is called.
        const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
        const double across = std::hypot(centre.x - eye.x, centre.z - eye.z);
        // Negative when the lamp is below the eye. With the centre 1.58 m down and 1.2 m across,
        // atan2(-1.58, 1.2) is about -0.92 rad.
        return static_cast<float>(std::atan2(centre.y - eye.y, across));
    }
    return -0.9f;
}

// False at the first failing step, its line written.
bool pickupRegression(App& app, std::ostream& report)
{
    const auto lamp =
        std::find_if(app.world.looseItems.begin(), app.world.looseItems.end(),
                     [](const LooseItem& loose) { return loose.item.kind == kindValue(ItemKind::DomeLight); });
    if (lamp == app.world.looseItems.end()) {
        report << "FAIL no loose dome in copied save\n";
        return false;
    }
    // The id and position are copied because the pickup erases the element and makes the iterator
    // invalid.
    const int32_t lampId = lamp->id;
    const Vec3 at = lamp->position;
    app.world.inDriverSeat = false;
    app.world.playerPosition = Vec3{at.x, at.y, at.z + static_cast<double>(1.2f)};
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = pitchOntoLamp(app, lampId);
    report << "Copied save loaded; invoking E pickup\n";
    app.interact();
    // Searched by id, not by kind, since the save may hold other loose dome lights.
    if (std::any_of(app.world.looseItems.begin(), app.world.looseItems.end(),
                    [lampId](const LooseItem& loose) { return loose.id == lampId; })) {
        report << "FAIL pickup did not remove loose lamp\n";
        return false;
    }
    // Written before the draws, so a crash in them leaves this as the last line and shows where it
    // happened.
    report << "Pickup completed; drawing visible hotbar\n";
    app.draw();
    app.draw();
    report << "PASS hotbar draws after pickup\n";
    app.screen = App::Screen::Inventory;
    app.draw();
    report << "PASS inventory draws after pickup\n";
    // The loop includes RoadsterSoftTop, which is taken as the last kind. A kind added after it
    // needs both this bound and the one below moved, or its real label fails the "Unknown" test.
    for (int32_t kind = 0; kind <= kindValue(ItemKind::RoadsterSoftTop); ++kind) {
        if (itemShortName(kind).empty()) {
            report << "FAIL item label\n";
            return false;
        }
    }
    if (itemShortName(-1) != "Unknown" || itemShortName(kindValue(ItemKind::RoadsterSoftTop) + 1) != "Unknown") {
        report << "FAIL label boundary\n";
        return false;
    }
    report << "PASS all item labels and invalid bounds\n";

    app.screen = App::Screen::Playing;
    app.selectedHotbarSlot = 4;
    // Puts a known light into the selected slot for one draw, wherever the pickup placed the real
    // one, then empties the slot.
    app.world.hotbar[4] = domeLight();
    app.draw();
    app.world.hotbar[4] = ItemRecord{};
    app.selectedHotbarSlot = 0;

    // A new, empty pack leaves room for the light whatever the save was carrying.
    app.world.pack = InventoryGrid{};
    if (!app.world.pack.addItems(domeLight())) {
        report << "FAIL could not create grid lamp fixture\n";
        return false;
    }
    app.screen = App::Screen::Inventory;
    app.draw();
    report << "PASS dome in inventory grid draws\n";
    report << "PASS copied-save pickup regression complete\n";
    return true;
}

void drawTimings(App& app, std::ostream& report)
{
    const bool vsync = IsWindowState(FLAG_VSYNC_HINT);
    ClearWindowState(FLAG_VSYNC_HINT);
    SetTargetFPS(0);
    // The timing scene replaces the World, so the loaded one is kept as a full copy and restored
    // at the end.
    const World copied = app.world;
    measureAppDrawTiming(app, report, "copied_world");

    app.world = World{};
    app.world.playerPosition = Vec3{200.0, 1.0, 212.0};
    app.world.playerYaw = 0.0f;
    app.world.playerPitch = -0.12f;
    app.world.timeOfDay = 23.0f;
    app.world.dayCount = 14.0f;
    app.hudHidden = true;
    appendTimingBoards(app.world);
    measureAppDrawTiming(app, report, "512_boards_no_lamps");
    for (int32_t i = 0; i < 32; ++i) {
        appendTimingLamp(app.world, i);
        // Lamps add up in one scene: after index 7 there are 8 of them, and after the loop 32. The
        // boards stay the same, so the three timings differ only in lamps.
        if (i == 7) {
            measureAppDrawTiming(app, report, "512_boards_8_lamps");
        }
    }
    measureAppDrawTiming(app, report, "512_boards_32_lamps");
    // Fixed text, not read from the App. The quality and shadow values are set in
    // runPickupPerformanceCheck and have to be changed together with it.
    report << "1440x900, quality1, shadows2, 20 warmup + 120 samples, VSync disabled, uncapped full draw wall "
              "time; no long-session claim.\n";
    if (vsync) {
        SetWindowState(FLAG_VSYNC_HINT);
    }
    // The cap becomes 60 whatever it was before, while VSync returns only if it was on.
    SetTargetFPS(60);
    app.world = copied;
}

}  // namespace

void appendTimingBoards(World& world)
{
    for (int32_t j = 0; j < timingBoardCount; ++j) {
        AppendedPart board;
        board.kind = kindValue(PartKind::WeatheredPlank);
        // The index splits into column, row and layer. Board 273 has column 1, row 1 and layer 1,
        // so it lies at x 194.8, y 0.4, z 194.8.
        board.position = widened(194.0f + 0.8f * static_cast<float>(j % 16), 0.1f + 0.3f * static_cast<float>(j / 256),
                                 194.0f + 0.8f * static_cast<float>((j / 16) % 16));
        appendPart(world, board);
    }
}

void appendTimingLamp(World& world, int32_t index)
{
    AppendedPart lamp;
    lamp.kind = kindValue(PartKind::DomeLight);
    // Rows of eight: lamp 10 is third in the second row, at x 198.3, z 204.8. The pitch of pi
    // turns it upside down.
    lamp.position = widened(197.0f + 0.65f * static_cast<float>(index % 8), 2.2f,
                            204.0f + 0.8f * static_cast<float>(index / 8));
    lamp.pitch = 3.1415927f;
    appendPart(world, lamp);
    // Relies on appendPart adding at the end of parts. The bit is or-ed in, so other flags
    // survive.
    world.parts.back().flags |= litFlag;
}

bool runPickupPerformanceCheck(App& app, const fs::path& directory, bool diagnose)
{
    // Each job has its own file, emptied at every run. The directory is not created here, so it
    // must exist already.
    std::ofstream report(directory / (diagnose ? "pickup-report.txt" : "performance-report.txt"),
                         std::ios::out | std::ios::trunc);
    report.setf(std::ios::unitbuf);
    app.continueJourney();
    if (!app.worldOpen) {
        report << "FAIL no copied save\n";
        return false;
    }
    app.options.quality = 1;
    app.options.shadows = 2;
    app.hudHidden = false;
    app.noticeTime = 0.0f;
    app.buildMode = false;
    app.placement = PlacementState{};
    app.screen = App::Screen::Playing;
    bool passed = true;
    if (diagnose) {
        passed = pickupRegression(app, report);
    } else {
        drawTimings(app, report);
    }
    // The timings have no failing step of their own, so for them the result rests on the loaded
    // save and the state of the report.
    return passed && report.is_open() && report.good();
}

}  // namespace korvale
