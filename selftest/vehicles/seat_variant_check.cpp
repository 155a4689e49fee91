/*
 * Carries three seats, a bus bench, a dining chair and a low seat, through recovery, placement,
 * the pack, a save and reload, dropping and pickup, and checks that each comes back as an equal
 * item record. stage() has to run first: it replaces the App's World, spawns the bus and copies
 * the three records and the bench's place into the run object. scenario() then compares the live
 * hotbar, pack and parts with those copies, which outlive the World swap midway. The steps build
 * on one another, as a seat must be back in a held slot before a later step can select it.
 */
#include "selftest/vehicles/seat_variant_check.h"

// Every step after the staging goes through the App's own actions (recovery, slot
// selection, preview and confirmation, inventory moves, Q, E). A failed required check
// throws; the one handler writes the stop line, which counts one more failure.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/placement_checks.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

int32_t seatHeldSlot(const Hotbar& hotbar, const ItemRecord& item)
{
    // Slots count from 1 and the array from 0, so slot 7 reads hotbar[6]. The lowest match wins,
    // which is why two equal records could not be told apart here.
    for (const int32_t slot : {5, 6, 7}) {
        const ItemRecord& held = hotbar[static_cast<std::size_t>(slot - 1)];
        if (held.count > 0 && held.kind != kindValue(ItemKind::Empty) && itemRecordsEqual(held, item)) {
            return slot;
        }
    }
    return 0;
}

int32_t differingIconPixels(const Image& first, const Image& second)
{
    // Equal sizes are settled first because the loop below indexes both pixel arrays with one
    // running index.
    if (first.data == nullptr || second.data == nullptr || first.width != second.width ||
        first.height != second.height) {
        return -1;
    }
    Color* a = LoadImageColors(first);
    Color* b = LoadImageColors(second);
    // One of the two conversions may have succeeded alone, so both arrays are released before
    // giving up.
    if (a == nullptr || b == nullptr) {
        UnloadImageColors(a);
        UnloadImageColors(b);
        return -1;
    }
    int32_t differing = 0;
    const int32_t count = first.width * first.height;
    for (int32_t i = 0; i < count; ++i) {
        // Alpha counts like the colour channels, and a pixel counts once however many channels
        // differ: (10, 20, 30, 255) against (11, 21, 30, 255) adds one.
        if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b || a[i].a != b[i].a) {
            ++differing;
        }
    }
    UnloadImageColors(a);
    UnloadImageColors(b);
    return differing;
}

bool iconsDifferVisibly(int32_t differingPixels)
{
    // 20 gives false and 21 gives true. The -1 of an unreadable or differently sized picture falls
    // below the limit too, so a failed readback cannot pass as a visible difference.
    return differingPixels >= 21;
}

namespace {

// Bus floor height above the ground under the bus origin, metres.
constexpr double busFloorRise = 0.9861176470588237;

// Compares axis by axis in metres with room for rounding: a width of 0.830005 matches 0.83, while
// 0.8301 does not.
bool sizesMatch(const Vec3& a, const Vec3& b)
{
    return std::fabs(a.x - b.x) <= 1e-5 && std::fabs(a.y - b.y) <= 1e-5 && std::fabs(a.z - b.z) <= 1e-5;
}

// Holds references to the App, the report and the hooks, so it must not outlive the call that made
// it.
class SeatVariantRun {
public:
    SeatVariantRun(App& app, FixtureReport& report, const SeatVariantCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), directory(saveRootParent(app))
    {
    }

    void stage()
    {
        std::filesystem::create_directories(directory);
        // Held assembly, inventory selection and drag state belong to the World about to be
        // replaced, so they are cleared while it is still in place.
        app.cancelHeldAssembly();
        app.cancelInventorySelection();
        app.moveQuantity = 0;
        resetPlacementDrag(app);

        World world;
        world.campEnabled = false;
        world.jeepPresent = false;
        world.generation = 3;
        world.contentRevision = 6;
        world.initialStockAdded = true;
        world.hungerEnabled = false;
        world.thirstEnabled = false;
        world.heatSeverity = 0;
        // With the camp switched off and also moved 10 km out on both axes, and nearby sites
        // suppressed, the ground around the origin stays free for the bus and the seats.
        world.campPosition = Vec3{10000.0, 0.0, 10000.0};
        world.timeOfDay = 13.0f;
        world.hotbar = Hotbar{};
        world.hotbar[0].kind = kindValue(ItemKind::Wrench);
        world.hotbar[0].count = 1;
        world.hotbar[0].condition = 100.0f;
        world.pack = InventoryGrid{};
        suppressSitesNearOrigin(world);
        app.world = std::move(world);

        app.screen = App::Screen::Playing;
        app.worldOpen = true;
        setBuildToggles(app, false, false, true, false);
        app.storageFirstCorner = false;
        app.attachFaceIndex = 0;
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
        app.freeAimDistance = 6.0f;
        app.distanceOffset = 0.0f;
        resetPlacementAdjustment(app);
        app.connectionMode = false;
        app.hudHidden = false;

        // Both records are made by itemFromPart, the same conversion the later checks apply to
        // placed parts, so the two sides of each comparison are built alike.
        Part lowSeatPart;
        lowSeatPart.kind = kindValue(PartKind::PassengerSeat);
        Part chairPart;
        chairPart.kind = kindValue(PartKind::DiningChair);
        app.world.hotbar[4] = itemFromPart(lowSeatPart);
        app.world.hotbar[5] = itemFromPart(chairPart);

        // The height depends on seed and generation, so it is read after the new World is in
        // place. The bus then stands on that height at the origin.
        h0 = terrainHeight(app.world.seed, app.world.generation, 0.0, 0.0);
        floor = h0 + busFloorRise;
        const int32_t bus = app.world.spawnReferenceBus(0.0f, 100.0f, Vec3{0.0, h0, 0.0});
        if (hooks.staged) {
            hooks.staged(app.world);
        }
        // Read back from the slots after the hook has run, so a change the hook makes to these
        // items becomes what the run expects of them.
        lowSeat = app.world.hotbar[4];
        chair = app.world.hotbar[5];
        for (const Part& part : app.world.parts) {
            // The bench is found by its place within the bus: x from -0.725 to -0.705 and z from
            // 1.34 to 1.36. Without a match benchFound stays false and the first required check
            // ends the run.
            if (part.assemblyId == bus && part.kind == kindValue(PartKind::BusBench) &&
                std::fabs(part.position.x + 0.715) <= 0.01 && std::fabs(part.position.z - 1.35) <= 0.01) {
                benchFound = true;
                benchId = part.id;
                benchParent = part.parentPartId;
                benchSize = partSize(part);
                // part.position is relative to the bus, so the point to look at is converted to
                // world coordinates.
                benchCentre = app.world.partWorldPosition(part);
                bx = part.position.x;
                bz = part.position.z;
                bench = itemFromPart(part);
                break;
            }
        }
        // The eye stands on the bus's centre line at standing height above the floor, 0.65 m short
        // of the bench in z. For a bench at z 1.35 that is z 0.70.
        aisle = Vec3{0.0, floor + eyeHeightOf(app.world), bz - 0.65};
    }

    void scenario()
    {
        // The three records must differ pairwise, since everything later finds a seat by record
        // equality; with two equal ones, slotOf() would report the lower slot for both.
        require(report,
                benchFound && bench.kind == kindValue(ItemKind::BusBench) && !itemRecordsEqual(bench, chair) &&
                    !itemRecordsEqual(bench, lowSeat) && !itemRecordsEqual(chair, lowSeat),
                "Bench, dining chair and original low seat begin as three separate stock options");
        expect(report,
               itemDisplayName(bench) == "Two-person bus bench" && itemDisplayName(chair) == "Modular dining chair" &&
                   itemDisplayName(lowSeat) == "Passenger seat",
               "All three seat options have specific readable names");
        compareIcons(chair);
        compareIcons(lowSeat);

        app.selectedHotbarSlot = 0;
        standWithEyeAt(app, aisle, benchCentre);
        resetPlacementDrag(app);
        drawFrames();
        app.recoverConstructionPiece(benchId);
        // Slots 5 and 6 already hold the low seat and the chair, so the bench has to land in 7.
        // The part must also be gone from the World, or recovery would have duplicated it.
        require(report, slotOf(bench) == 7 && app.world.findPart(benchId) == nullptr,
                "Normal recovery retains one complete bench beside the dining chair and low seat");

        // Slot selection counts from 0, so slot 7 becomes index 6. The check above rules out slot
        // 0, which would give -1.
        app.selectHotbarSlot(slotOf(bench) - 1);
        // bx and bz are bus coordinates used directly as world x and z. That works because the bus
        // is spawned at the origin without a turn; moving or turning it would call for a
        // conversion.
        const Vec3 floorTarget{bx, floor, bz};
        previewFromEye(app, aisle, floorTarget);
        const AimHit aimed = app.pickAimed(5.0f);
        // The plain aim ray and the placement preview must agree on the part that carried the
        // bench. A hit on a neighbouring seat would fit the next piece to the wrong parent.
        require(report, aimed.partId == benchParent && app.placement.targetPart == benchParent,
                "Real floor ray selects the bus frame after removing the bench");
        require(report,
                app.placement.valid && app.placement.previewPart.kind == kindValue(PartKind::BusBench) &&
                    sizesMatch(partSize(app.placement.previewPart), benchSize),
                "Normal slot selection and placement preview preserve the full bench");
        drawFrames();
        capture("0742-seat-bench-preview.png");

        // The next id is noted before confirming, because that is how the new part is found
        // afterwards. If nothing was placed, the lookup finds no part and the check below fails.
        int32_t placed = app.world.nextPartId;
        app.confirmPlacement();
        const Part* refit = app.world.findPart(placed);
        require(report,
                refit != nullptr && itemRecordsEqual(itemFromPart(*refit), bench) && refit->parentPartId == benchParent,
                "Ordinary fitted placement restores the same complete bench to the bus floor");
        recoverWithEmptyHands(placed);
        require(report, slotOf(bench) != 0, "Refitted bus bench recovers as the same bench item");

        // The bench has just been recovered, so its spot is free again. Each single seat is fitted
        // there and taken out before the next one, keeping the target clear.
        for (const ItemRecord* item : {&chair, &lowSeat}) {
            app.selectHotbarSlot(slotOf(*item) - 1);
            previewFromEye(app, aisle, floorTarget);
            require(report, app.placement.valid && app.placement.previewPart.kind == partKindForItem(item->kind),
                    "Preserved single-seat option previews independently on the empty bus floor");
            placed = app.world.nextPartId;
            app.confirmPlacement();
            const Part* inside = app.world.findPart(placed);
            require(report, inside != nullptr && itemRecordsEqual(itemFromPart(*inside), *item),
                    "Inside placement keeps the selected single-seat option rather than converting it to a bench");
            recoverWithEmptyHands(placed);
            require(report, slotOf(*item) != 0, "Inside single-seat recovery returns its specific stock option");
        }

        app.selectInventoryStack(InventoryGridKind::Held, slotOf(bench) - 1, false, false);
        // stage() left the pack empty, so cell 0, 0 is free for the bench.
        require(report, app.moveSelectionToCell(InventoryGridKind::Pack, 0, 0),
                "Actual inventory transfer moves the complete bench into the pack");
        // 0 stands for no match. The id is needed below to select this very stack in the pack.
        int32_t packEntry = 0;
        for (const InventoryEntry& entry : app.world.pack.entries) {
            if (itemRecordsEqual(entry.item, bench)) {
                packEntry = entry.id;
                break;
            }
        }
        require(report, packEntry != 0, "Pack entry retains the bench width and condition");

        app.labelStorageId = 0;
        resetPlacementDrag(app);
        app.screen = App::Screen::Inventory;
        app.focusedFieldId = -1;
        app.updateCursorMode(true);
        drawFrames();
        capture("0742-seat-variant-inventory.png");

        app.screen = App::Screen::Playing;
        app.selectInventoryStack(InventoryGridKind::Pack, packEntry, false, false);
        require(report, app.moveSelectionToHeldSlot(6), "Actual inventory transfer equips the exact bench stack");

        std::string message;
        const std::string text = serializeWorld(app.world, message);
        World loaded;
        const bool loadedOk = deserializeWorld(text, loaded, message);
        // The error and the save text are written out before the required check, because that
        // check throws and the evidence would otherwise be lost.
        if (!loadedOk) {
            report.report << "SAVE_ERROR " << message << '\n';
            std::ofstream(directory / "seat-before-roundtrip.sav", std::ios::binary) << text;
        }
        require(report, loadedOk, "Mixed bench, dining chair and low seat inventory survives ordinary save encoding");
        // From here on the run works on the reloaded World, so the drops, placements and
        // recoveries below also test what the save kept.
        app.world = std::move(loaded);
        require(report, slotOf(bench) != 0 && slotOf(chair) != 0 && slotOf(lowSeat) != 0,
                "Save reload preserves all three seat options independently");

        for (const ItemRecord* item : {&bench, &chair, &lowSeat}) {
            dropAndPickUp(*item);
        }

        const int32_t placedBench = checkGroundPlacement(app, report, bench, 3.3);
        const int32_t placedChair = checkGroundPlacement(app, report, chair, 4.65);
        const int32_t placedLowSeat = checkGroundPlacement(app, report, lowSeat, 5.65);
        for (const int32_t id : {placedBench, placedChair, placedLowSeat}) {
            const Part* part = app.world.findPart(id);
            const int32_t build = part != nullptr ? part->assemblyId : 0;
            // 300 steps of 1/120 s give each build 2.5 simulated seconds, so the later checks and
            // pictures see the seats after they had time to settle.
            for (int step = 0; step < 300; ++step) {
                app.world.stepBuildVehicles(PlayerInput{}, nullptr, true, build, 1.0f / 120.0f);
            }
        }
        // Looked up again by id after the stepping, so nothing relies on part pointers staying
        // valid while the World advances.
        const Part* outsideBench = app.world.findPart(placedBench);
        const Part* outsideChair = app.world.findPart(placedChair);
        const Part* outsideLowSeat = app.world.findPart(placedLowSeat);
        require(report,
                outsideBench != nullptr && outsideChair != nullptr && outsideLowSeat != nullptr &&
                    outsideBench->kind == kindValue(PartKind::BusBench) &&
                    outsideChair->kind == kindValue(PartKind::DiningChair) &&
                    outsideLowSeat->kind == kindValue(PartKind::PassengerSeat),
                "Padded bench, dining chair and low seat coexist as different placed models");
        expect(report, sizesMatch(partSize(*outsideBench), Vec3{0.83, 0.95, 0.6}),
               "Placed bench keeps the exact width of two dining chair modules");

        // Build mode, preview and HUD are cleared so that the pictures show the placed seats
        // without an overlay.
        app.buildMode = false;
        app.placement = PlacementState{};
        app.hudHidden = true;
        waitAndCapture("0742-seat-options-side-by-side.png",
                       perspectiveCamera(Vec3{7.2, h0 + 2.15, -2.5}, Vec3{4.5, h0 + 0.48, 1.35}, 43.0f));
        // The dereference relies on the required check above, which proved that the placed bench
        // exists.
        const Vec3 q = app.world.partWorldPosition(*app.world.findPart(placedBench));
        waitAndCapture("0742-seat-bench-padding-frame.png", perspectiveCamera(q + Vec3{1.0, 0.85, -1.9}, q, 39.0f));

        // Loaded into a scratch World and dropped, so this tests the save with all three seats
        // standing outside while the App keeps its live World.
        World scratch;
        const bool finalOk = deserializeWorld(serializeWorld(app.world, message), scratch, message);
        require(report, finalOk, "All three outside seat types survive the final world save round trip");

        app.hudHidden = false;
        app.selectedHotbarSlot = 0;
        const std::pair<int32_t, const ItemRecord*> outside[] = {
            {placedBench, &bench}, {placedChair, &chair}, {placedLowSeat, &lowSeat}};
        for (const auto& [id, item] : outside) {
            app.recoverConstructionPiece(id);
            require(report, slotOf(*item) != 0, "Recovering an outside bench or chair preserves its specific option");
        }
    }

private:
    App& app;
    FixtureReport& report;
    // A reference to the caller's hooks, which may be a temporary default argument; it lasts until
    // the check returns.
    const SeatVariantCheckHooks& hooks;
    std::filesystem::path directory;
    double h0 = 0.0;
    double floor = 0.0;
    bool benchFound = false;
    int32_t benchId = 0;
    int32_t benchParent = 0;
    Vec3 benchSize;
    Vec3 benchCentre;
    double bx = 0.0;
    double bz = 0.0;
    Vec3 aisle;
    // The records each later step must reproduce. They are copies, so moving items or replacing
    // app.world does not change them.
    ItemRecord bench;
    ItemRecord chair;
    ItemRecord lowSeat;

    // Searches the live hotbar on each call, so the answer follows every move; 0 means the item is
    // not in slots 5 to 7.
    int32_t slotOf(const ItemRecord& item) const { return seatHeldSlot(app.world.hotbar, item); }

    void drawFrames()
    {
        app.draw();
        app.draw();
    }

    void capture(const std::string& fileName)
    {
        captureScene(report, directory, fileName, CaptureRule{CaptureRecording::FileName, {}});
    }

    void compareIcons(const ItemRecord& other)
    {
        // Each thumbnail is copied into an image of its own before the next is rendered, so the
        // comparison holds even if the renderer reuses one texture.
        Image first = LoadImageFromTexture(app.renderer.renderItemThumbnail(bench).texture);
        Image second = LoadImageFromTexture(app.renderer.renderItemThumbnail(other).texture);
        const int32_t differing = differingIconPixels(first, second);
        UnloadImage(first);
        UnloadImage(second);
        expect(report, iconsDifferVisibly(differing), "The padded bench icon differs visibly from the separate single-seat icon");
    }

    // Build mode off, slot 1 chosen without the slot action, then the part recovered.
    void recoverWithEmptyHands(int32_t partId)
    {
        app.buildMode = false;
        // Index 0 holds the wrench from stage(), so none of the seats is the selected item during
        // recovery.
        app.selectedHotbarSlot = 0;
        app.recoverConstructionPiece(partId);
    }

    void dropAndPickUp(const ItemRecord& item)
    {
        app.buildMode = false;
        app.selectedHotbarSlot = slotOf(item) - 1;
        const double g = terrainHeight(app.world.seed, app.world.generation, 4.0, 1.35);
        // The eye is 1.5 m from the spot in z and 1.15 m above the point it looks at, so the item
        // is dropped with a downward view of open ground.
        standWithEyeAt(app, Vec3{4.0, g + 1.65, 2.85}, Vec3{4.0, g + 0.5, 1.35});
        resetPlacementDrag(app);
        app.dropSelectedItem(false);
        // A dropped item is expected at the end of the list. The empty test comes first because
        // back() needs an element, and the required check covers the two reads that follow.
        const bool dropped = !app.world.looseItems.empty() && itemRecordsEqual(app.world.looseItems.back().item, item);
        require(report, dropped, "Actual Q-drop preserves the selected seat type and dimensions");
        // Id and position are copied before the pickup, which should remove the entry they come
        // from.
        const int32_t looseId = app.world.looseItems.back().id;
        const Vec3 l = app.world.looseItems.back().position;
        // One metre above and 1.5 m beside the item puts the eye about 1.8 m away, looking
        // straight at it, so the pickup goes through the normal aim.
        standWithEyeAt(app, l + Vec3{0.0, 1.0, 1.5}, l);
        resetPlacementDrag(app);
        drawFrames();
        app.interact();
        bool remains = false;
        for (const LooseItem& loose : app.world.looseItems) {
            remains = remains || loose.id == looseId;
        }
        // Both halves matter: the item must be in a held slot and its loose entry gone, otherwise
        // a pickup that copied the item would pass.
        require(report, slotOf(item) != 0 && !remains, "Actual aimed pickup restores the same selected seat option");
    }

    void waitAndCapture(const std::string& fileName, const WorldCamera& camera)
    {
        TerrainWaitView view;
        view.camera = camera;
        view.limit = 300;
        view.readinessSentence = "Seat comparison waits for actual terrain and renderer readiness";
        // The wait comes before the picture so that it does not show terrain that is still
        // loading.
        waitForTerrain(app, report, view);
        capture(fileName);
    }
};

}  // namespace

bool runSeatVariantCheck(App& app, std::ostream& stream, const SeatVariantCheckHooks& hooks)
{
    FixtureReport report{stream};
    SeatVariantRun run(app, report, hooks);
    // Staging runs inside the guard as well, so a throw there is reported like one in the
    // scenario, and the summary is written in either case.
    runGuarded(report, stops::seatVariant, [&] {
        run.stage();
        run.scenario();
    });
    writeSummary(report, SummaryForm::Semicolon, "Seat Variant App");
    return report.failures == 0;
}

}  // namespace korvale
