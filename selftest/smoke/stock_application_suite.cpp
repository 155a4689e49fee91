/*
 * Drives the App through two sawing and building workflows the way a player would, checking the
 * World after each action. The entry point builds a report on the caller's stream, runs the
 * workflow under a guard and then closes it outside that guard, so the closing step also follows a
 * stopped run. The first half cuts a placed plank thinner and carries it through a save; the
 * second stages the World again and turns boards into a panel that is placed and landed on. The
 * halves share the ground height h, and parts are looked up again by id after the App has changed
 * the World.
 */
#include "selftest/smoke/stock_application_suite.h"

// Every ordinary check is a requirement: the workflow builds on what each step left, so
// the first failure ends it (the stop line counts one failure more). The captures and
// the landing are only counted. Whatever happened, the closing step leaves the App on
// the playing screen with no preview, build mode off and the panel page closed.

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t filetCut = 1;
// First hotbar slot the second half uses. The boards go here and the search for the finished panel
// starts here, so slots 0 to 3 are neither searched nor overwritten.
constexpr std::size_t boardSlot = 4;
// The yaw must match the horizontal eye offset it is used with, as atan2(x, z): atan2(1.4, 0.7) =
// 1.1071488. Change the offset and this value together, or the view misses the part.
constexpr float benchYaw = 1.1071488f;
// The same rule for the offset (4.2, 3.8): atan2(4.2, 3.8) = 0.8353565.
constexpr float panelYaw = 0.8353565f;
constexpr double tolerance = 0.00001;

// The comparison is strict, so a value that is not a number fails, and so does the -1.0 that
// stands for a missing plank.
bool near(double value, double expected)
{
    return std::fabs(value - expected) < tolerance;
}

// The staging both halves start from: a fresh World far from the camp and the jeep,
// first person, the saw on filet. The hand saw stays in slot 0: the workbench's panel
// recipe refuses to cut without a saw carried.
void stageStockWorld(App& app)
{
    loadStagedWorld(app, StagedLoad::SmokeVisual);
    app.world.initialStockAdded = true;
    app.world.outfitChestAdded = true;
    app.plywoodPageOpen = false;
}

// One pass through the workflow: run() once, then close(). It keeps references to the App, the
// report and the hooks, so those must outlive it.
class StockWorkflow {
public:
    StockWorkflow(App& app, FixtureReport& report, const StockApplicationHooks& hooks)
        : app(app), report(report), hooks(hooks), directory(app.saveRoot.parent_path())
    {
    }

    void run()
    {
        // Checked before the form is filled in or a journey started, so an online App is left
        // without a new world slot.
        require(report, !app.online, "Stock application fixtures run in isolated single-player mode");
        app.newWorldName = "0.6.0 thin stock smoke";
        app.newSeedText = "1977";
        app.startNewJourney();
        require(report, app.worldOpen, "Thin stock validation owns an isolated world slot");
        stageStockWorld(app);
        // Sampled after staging, because the seed and generation come from the World now in play.
        // customPanel() stages again but goes on using this value.
        h = terrainHeight(world().seed, world().generation, 20.0, 0.0);
        // An empty std::function throws when called, hence the test.
        if (hooks.staged) {
            hooks.staged(app);
        }
        thinStock();
        customPanel();
    }

    void close()
    {
        app.placement = PlacementState{};
        app.buildMode = false;
        app.plywoodPageOpen = false;
        app.screen = App::Screen::Playing;
    }

private:
    World& world() { return app.world; }

    // Puts the player's eye at the part's origin plus offset, facing it along yaw.
    void aimAtPart(int32_t partId, const Vec3& offset, float yaw)
    {
        // A missing part leaves the eye where it was without reporting anything; the requirement
        // that follows the aim is what fails.
        const Part* part = world().findPart(partId);
        if (part == nullptr) {
            return;
        }
        // The eye is placed relative to the part's world position, in world axes, and the pitch is
        // worked out last, once the eye stands where it will look from.
        const Vec3 target = world().partWorldPosition(*part);
        placeEye(app, target + offset);
        world().playerYaw = yaw;
        pitchToward(app, target);
    }

    void capture(const std::string& fileName)
    {
        AppCaptureSteps steps;
        steps.frames = 2;
        steps.hideNotice = true;
        captureApp(app, report, directory, fileName, steps, CaptureRule{});
    }

    // Looks the plank up by id on each call, since a cut adds to the parts and a pointer kept from
    // before could dangle. A plank that is gone gives -1.0, which matches no expected thickness.
    double plankThickness() const
    {
        const Part* part = app.world.findPart(plank);
        return part != nullptr ? partSize(*part).y : -1.0;
    }

    // One cut from aim to result. finished is the thickness the plank must have afterwards, and
    // the preview must already show it as the cut position; partsAfter is the total number of
    // parts in the World, offcuts included.
    void filet(const std::string& previewSentence, double finished, const std::string& captureName,
               std::size_t partsAfter, const std::string& cutSentence)
    {
        aimAtPart(plank, sideOffset(), benchYaw);
        app.draw();
        app.sawAimedStock();
        // A reference, so the checks read what sawAimedStock() has just left in the App.
        const PlacementState& preview = app.placement;
        require(report,
                preview.sawPreview && preview.valid && preview.sawCutKind == filetCut && preview.sawPart == plank &&
                    near(preview.sawCutPosition, finished),
                previewSentence);
        // Taken between the preview and the cut, while the preview is still there to be drawn.
        capture(captureName);
        app.sawCut();
        // The plank must keep its id and shrink to the finished thickness, while the piece cut off
        // becomes a new part.
        require(report, world().parts.size() == partsAfter && near(plankThickness(), finished), cutSentence);
    }

    static Vec3 sideOffset() { return Vec3{1.4f, 0.0f, 0.7f}; }

    void thinStock()
    {
        Part plankPart;
        plankPart.kind = kindValue(PartKind::WeatheredPlank);
        plankPart.position = Vec3{20.0, h + 1.0, 0.0};
        std::string message;
        require(report, world().placePart(0, message, plankPart), "Placed plank available for the saw");
        // Relies on placePart() appending the new part. The requirement above has already ended
        // the workflow if nothing was placed.
        plank = world().parts.back().id;

        // The expected total of 2 is the plank plus one offcut, so the staged World must start
        // without parts. The second cut makes it 3 and halves 0.0625 to 0.03125.
        filet("Actual saw ray previews a midpoint thickness filet", 0.0625, "060-filet-first-preview.png", 2,
              "App saw action produces two half-thickness pieces");
        filet("Second actual ray previews quarter-thickness output", 0.03125, "060-filet-second-preview.png", 3,
              "Second App filet retains both quarter-thickness pieces");

        // Another halving would leave 0.015625. The preview must still appear but be marked
        // invalid, which tells a refused cut from a saw that found no wood.
        aimAtPart(plank, sideOffset(), benchYaw);
        app.draw();
        app.sawAimedStock();
        require(report, app.placement.sawPreview && !app.placement.valid,
                "Third filet preview rejects wood below minimum finished thickness");

        // Takes back the plank alone. The two offcuts stay placed, so the save below holds both
        // placed and held thin stock.
        app.recoverConstructionPiece(plank);
        require(report, world().findPart(plank) == nullptr, "Thin stock can be recovered through the App action");
        bool quarterHeld = false;
        for (const ItemRecord& held : world().hotbar) {
            // A held item has its thickness in sizeZ, while a placed part has it in size.y.
            quarterHeld =
                quarterHeld || (held.kind == kindValue(ItemKind::WeatheredPlank) && near(held.sizeZ, 0.03125));
        }
        require(report, quarterHeld, "Recovered plank remains quarter-thickness in held stock");

        require(report, app.saveJourney(false), "Placed and held thin stock save through the real application");
        // Loaded into a separate World, so the one in play is not replaced. The expected 0.0234375
        // is 0.03125 x 0.75, a quarter of the 0.09375 that one full board counts for in the panel
        // half (0.75 / 8).
        World reloaded;
        const bool loaded = loadNewestSave(app, reloaded);
        require(report, loaded && near(reloaded.carriedWoodUnits(), 0.0234375),
                "Held quarter plank keeps all three dimensions across an actual save load");
    }

    void customPanel()
    {
        // Staging again drops the offcuts and the recovered plank, so the wood total below starts
        // from the eight boards alone.
        stageStockWorld(app);
        Part benchPart;
        benchPart.kind = kindValue(PartKind::WorkbenchHardware);
        benchPart.position = Vec3{20.0, h + 1.0, 0.0};
        std::string message;
        require(report, world().placePart(0, message, benchPart), "Custom panel bench placed");
        const int32_t bench = world().parts.back().id;

        ItemRecord boards;
        boards.kind = kindValue(ItemKind::WeatheredPlank);
        boards.count = 8;
        world().hotbar[boardSlot] = boards;

        aimAtPart(bench, Vec3{1.4f, 0.4f, 0.7f}, benchYaw);
        app.draw();
        const bool opened = app.useAimedPart();
        require(report, opened && app.workstationPartId == bench && app.screen == App::Screen::Workbench,
                "Ray interaction opens the real workbench");

        app.plywoodPageOpen = true;
        // 32 units must come out as 4 m, so one unit is 0.125 m; thickness index 2 must give
        // 0.03125 m.
        app.plywoodWidthUnits = 32;
        app.plywoodLengthUnits = 32;
        app.plywoodThicknessIndex = 2;
        capture("060-custom-panel-workshop.png");

        app.makePlywoodPanels();
        require(report, near(world().carriedWoodUnits(), 0.75),
                "App panel recipe preserves total carried material volume");

        // The recipe may put the panel in a held slot or in the pack, so both are searched. A
        // count of 0 means not found, which fails the check below, and an entryId of 0 means it is
        // not in the pack.
        ItemRecord panel;
        panel.count = 0;
        int32_t slot = -1;
        int32_t entryId = 0;
        for (std::size_t held = boardSlot; held < hotbarSlotCount; ++held) {
            if (world().hotbar[held].kind == kindValue(ItemKind::PlywoodPanel)) {
                panel = world().hotbar[held];
                slot = static_cast<int32_t>(held);
            }
        }
        for (const InventoryEntry& entry : world().pack.entries) {
            if (entry.item.kind == kindValue(ItemKind::PlywoodPanel)) {
                panel = entry.item;
                entryId = entry.id;
            }
        }
        require(report,
                panel.count == 1 && near(panel.sizeX, 4.0) && near(panel.sizeY, 4.0) && near(panel.sizeZ, 0.03125),
                "App recipe creates the requested 4 x 4 m thin plywood panel");

        // A panel in the pack has to move to a held slot before it can be built. The leftover
        // boards are stowed before their slot is overwritten, as they would otherwise be lost.
        if (entryId != 0) {
            ItemRecord taken;
            require(report, world().pack.removeEntry(entryId, taken), "Panel can be taken from the inventory");
            require(report, world().pack.addItems(world().hotbar[boardSlot]),
                    "Remaining boards can be stowed to free a held slot");
            world().hotbar[boardSlot] = panel;
            slot = static_cast<int32_t>(boardSlot);
        }
        // Also keeps the -1 of a panel not found from being used as an index below.
        require(report, slot >= static_cast<int32_t>(boardSlot), "Custom panel is available in a held slot for building");

        app.selectedHotbarSlot = slot;
        app.screen = App::Screen::Playing;
        app.buildMode = true;
        // The placement is filled in by hand instead of by aiming, so the panel's position is
        // exact and the landing height can be calculated.
        app.placement = PlacementState{};
        app.placement.active = true;
        app.placement.valid = true;
        Part panelPart;
        panelPart.kind = kindValue(PartKind::PlywoodPanel);
        panelPart.onJeep = false;
        panelPart.position = Vec3{24.0, h + 1.0, 0.0};
        // Turns the item's axes into the part's, with thickness upwards: an item of 4 x 4 x
        // 0.03125 becomes a part of size (4, 0.03125, 4).
        panelPart.size = Vec3{panel.sizeY, panel.sizeZ, panel.sizeX};
        app.placement.previewPart = panelPart;
        // Read before confirming, because this is the id the new part will take. If the placement
        // is refused, no part has that id and the requirement fails.
        const int32_t placed = world().nextPartId;
        app.confirmPlacement();
        const Part* built = world().findPart(placed);
        require(report,
                built != nullptr && near(partSize(*built).y, 0.03125) &&
                    world().hotbar[static_cast<std::size_t>(slot)].count == 0,
                "Ordinary App placement consumes one panel and keeps its custom geometry");

        // Cleared before the capture so that the picture shows the built panel without a preview
        // over it.
        app.placement = PlacementState{};
        app.buildMode = false;
        app.selectedHotbarSlot = 0;
        aimAtPart(placed, Vec3{4.2f, 2.2f, 3.8f}, panelYaw);
        capture("060-custom-panel-placed.png");

        // Drops the player from about 4 m above the panel at 25 m/s. That is some 0.42 m per step,
        // over ten times the panel's thickness, so a collision test that looked at end positions
        // alone could miss it. The 120 steps cover two seconds.
        world().playerPosition = Vec3{24.0, h + 5.0, 0.0};
        world().verticalSpeed = -25.0f;
        for (int step = 0; step < 120; ++step) {
            world().stepWalking(PlayerInput{}, 1.0f / 60.0f);
        }
        // The panel's centre is at h + 1.0 and half its thickness is 0.015625, so its top lies at
        // h + 1.015625. The 0.004 allowed is less than that half, so coming to rest at the centre
        // fails.
        expect(report, std::fabs(world().playerPosition.y - (h + 1.015625)) < 0.004,
               "Player lands on the rendered quarter-thickness custom panel");

        require(report, app.saveJourney(false), "Custom panel geometry remains saveable after placement and collision");
    }

    App& app;
    FixtureReport& report;
    const StockApplicationHooks& hooks;
    std::filesystem::path directory;
    double h = 0.0;      // ground height at (20, 0), metres
    int32_t plank = 0;   // the fileted plank's part id
};

}  // namespace

int runStockApplicationSuite(App& app, std::ostream& report)
{
    // The temporary hooks live until this call returns, which is long enough for the workflow's
    // reference to them.
    return runStockApplicationSuiteWith(app, report, StockApplicationHooks{});
}

int runStockApplicationSuiteWith(App& app, std::ostream& stream, const StockApplicationHooks& hooks)
{
    FixtureReport report{stream};
    StockWorkflow workflow(app, report, hooks);
    runGuarded(report, stops::smokeStock, [&] { workflow.run(); });
    workflow.close();
    writeSummary(report, SummaryForm::Semicolon, "0.6.0 stock application");
    return report.failures;
}

}  // namespace korvale
