/*
 * Follows one pallet from a generated prop to a pack entry, a hotbar item, a placed part and back
 * to a carried item, comparing its measurements on the way. The entry point builds the run object
 * and calls it inside a guard; the run first puts a fresh World in play, and each later step
 * starts from the state the step before it left, so the order is fixed. What links the steps is
 * the App's World plus three locals: the prop copy, the item record and the placed part's id.
 * Required checks cover the values that later lines dereference or act on.
 */
#include "selftest/world/pallet_check.h"

// The pallet goes through the App's own handlers: the aim queries, the prompt, E, the
// build preview and its confirmation. A failed required check throws; the handler's stop
// line makes sure a stopped run never passes.

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {


// The eye h above p, offset (dx, dz) from it, looking down at p with the given yaw.
void standAtOffset(App& app, const Vec3& p, float dx, float h, float dz, float yaw)
{
    World& world = app.world;
    const double ox = dx;
    const double oy = h;
    const double oz = dz;
    // The eye height comes off because playerPosition lies that far below the eye; the eye itself
    // then ends exactly h above p.
    world.playerPosition = Vec3{p.x + ox, p.y + oy - eyeHeightOf(world), p.z + oz};
    world.playerYaw = yaw;
    const double d = std::sqrt(ox * ox + oy * oy + oz * oz);
    // Only the pitch is derived; the caller must pass a yaw that faces p. For an offset of (0,
    // 1.6, 2.2), d is about 2.72 and the pitch asin(-1.6 / 2.72), about -0.63 rad. A zero offset
    // has no direction, so it gives 0 instead of dividing by zero.
    world.playerPitch = d > 0.0 ? static_cast<float>(std::asin(-oy / d)) : 0.0f;
}

// Holds references to the App, the report and the hooks, so all three must outlive it.
class PalletRun {
public:
    PalletRun(App& app, FixtureReport& report, const PalletCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), directory(saveRootParent(app))
    {
    }

    void run()
    {
        // Checked before stage() replaces the World, so a run stopped here leaves the App's World
        // as it was.
        require(report, !app.online, "Pallet application fixture is offline");
        stage();

        const std::vector<WorldProp> props = app.world.propsNear(1200.0f, Vec3{0.0, 0.0, 0.0});
        const WorldProp* found = nullptr;
        for (const WorldProp& prop : props) {
            if (prop.kind == palletPropKind) {
                found = &prop;
                break;
            }
        }
        require(report, found != nullptr, "Generated POI contains an intact pallet");
        // Copied so that its id, position, size and condition stay at hand after the pickup has
        // removed the prop from the World.
        const WorldProp pallet = *found;

        standAtOffset(app, pallet.position, 0.0f, 1.6f, 2.2f, 0.0f);
        app.draw();
        // The eye is about 2.72 m from the pallet's position, which is below both the 4.0 passed
        // here and the 3.2 passed to pickAimed for the placed pallet.
        const AimedProp aimed = app.aimedSalvageProp(4.0f);
        require(report, aimed.found && aimed.id == pallet.id, "Reticle selects a board on a generated pallet");
        expect(report, propRay(pallet.position + Vec3{0.25, 0.3, -0.42}, pallet.id) == pallet.id,
               "World item cards identify the visible furnishing mesh");
        // The pallet's own id goes in as the preset, so this passes only if the call overwrites it
        // with something else.
        expect(report, propRay(pallet.position + Vec3{0.25, 0.3, -0.315}, pallet.id) != pallet.id,
               "World item cards do not select empty furnishing bounds");
        expect(report, app.salvagePropPrompt().find("Pick up intact") != std::string::npos,
               "Pallet prompt distinguishes intact pickup from dismantling");
        capture("0728-pallet-pickup.png");

        app.interact();
        require(report,
                app.world.isResourceRemoved(pallet.id) &&
                    app.world.countCarried(kindValue(ItemKind::WoodenPallet)) == 1,
                "Actual E handler picks up a single intact pallet without tools");
        // 0 stands for no entry found. The required count of one above means there is a single
        // pallet to find.
        int32_t entryId = 0;
        for (const InventoryEntry& entry : app.world.pack.entries) {
            if (entry.item.kind == kindValue(ItemKind::WoodenPallet)) {
                entryId = entry.id;
            }
        }
        ItemRecord item;
        // removeEntry takes the pallet out of the pack and fills item, which is the reference for
        // every later comparison. The id is tested first, so nothing is removed when no entry
        // matched.
        require(report, entryId != 0 && app.world.pack.removeEntry(entryId, item),
                "Intact pallet has a normal inventory entry");
        // The axes change places: the item's X is the prop's z, its Y the prop's x and its Z the
        // prop's height. A prop of 1.2 x 0.15 x 1.0 becomes an item of 1.0 x 1.2 x 0.15.
        expect(report,
               item.sizeX == pallet.size.z && item.sizeY == pallet.size.x && item.sizeZ == pallet.size.y &&
                   item.condition == pallet.condition,
               "Inventory retains pallet dimensions and condition");
        expect(report, app.renderer.renderItemThumbnail(item).texture.id != 0,
               "Intact pallet has an inventory model preview");

        // The record left the pack above, so it is put by hand into the slot that is selected for
        // building; item remains as an unchanged copy.
        app.world.hotbar[4] = item;
        app.selectedHotbarSlot = 4;
        app.buildMode = true;
        app.cancelFuelHoseTool();
        resetPlacementDrag(app);
        const double sx = pallet.position.x + 3.0;
        const double sz = pallet.position.z + 3.0;
        // The ground height is taken at the new x and z, 3 m away on both axes, since the terrain
        // need not be level with the old spot.
        const Vec3 spot{sx, terrainHeight(app.world.seed, app.world.generation, sx, sz), sz};
        standAtOffset(app, spot, 0.0f, 1.6f, 2.2f, 0.0f);
        app.updateBuildPreview();
        require(report,
                app.placement.active && app.placement.valid &&
                    app.placement.previewPart.kind == kindValue(PartKind::WoodenPallet),
                "Actual building preview accepts an intact pallet");

        // Overrides the previewed position, so the result does not depend on where exactly the aim
        // met the ground. Half of sizeZ, the height, lifts the centre until the underside rests on
        // the terrain: 0.15 high means 0.075 up.
        app.placement.previewPart.position = Vec3{spot.x, spot.y + item.sizeZ / 2.0, spot.z};
        // Read before the confirmation, because the new part takes this id and the counter then
        // moves on.
        const int32_t placed = app.world.nextPartId;
        app.confirmPlacement();
        // This pointer is used only up to the second pickup, which removes the part; later checks
        // look it up by id.
        const Part* part = app.world.findPart(placed);
        require(report,
                part != nullptr && part->kind == kindValue(PartKind::WoodenPallet) && app.world.hotbar[4].count == 0,
                "Actual placement consumes exactly one pallet");
        expect(report, itemRecordsEqual(itemFromPart(*part), item), "Placed pallet keeps all inventory metadata");

        // Build mode must be off again, or the aim query below is skipped and aimedPart stays 0.
        app.buildMode = false;
        app.placement = PlacementState{};
        const Vec3 p = app.world.partWorldPosition(*part);
        // The yaw is atan2(1.4, 1.5) = 0.750929, which turns the view from this diagonal offset
        // back to the pallet.
        standAtOffset(app, p, 1.4f, 1.2f, 1.5f, 0.750929f);
        app.draw();
        expect(report, partRay(placed, Vec3{0.25, 0.3, -0.42}) == placed, "Renderer ray hits a visible pallet deck board");
        expect(report, partRay(placed, Vec3{0.25, 0.3, -0.315}) != placed,
               "Renderer ray passes through the gap between pallet boards");
        capture("0728-pallet-placed.png");

        standAtOffset(app, p, 0.0f, 1.6f, 2.2f, 0.0f);
        // Stays 0 when nothing is hit or the hit part is another kind, and the required check then
        // fails.
        int32_t aimedPart = 0;
        if (!app.buildMode && !app.connectionMode && !app.world.isPlayerSeated()) {
            const AimHit hit = app.pickAimed(3.2f);
            const Part* hitPart = app.world.findPart(hit.partId);
            if (hitPart != nullptr && hitPart->kind == kindValue(PartKind::WoodenPallet)) {
                aimedPart = hit.partId;
            }
        }
        require(report,
                aimedPart == placed && app.interactionPrompt(-1).find("Pick up intact") != std::string::npos,
                "Placed pallet exposes the same E pickup and X dismantle choices");

        app.interact();
        require(report,
                app.world.findPart(placed) == nullptr && app.world.countCarried(kindValue(ItemKind::WoodenPallet)) == 1,
                "Actual E handler recovers the placed pallet intact without tools");
        // The recovered pallet may land in the hotbar or in the pack, so both are searched. Hotbar
        // slots exist even when empty, hence the count test there.
        bool kept = false;
        for (const ItemRecord& held : app.world.hotbar) {
            kept = kept ||
                   (held.count > 0 && held.kind == kindValue(ItemKind::WoodenPallet) && itemRecordsEqual(held, item));
        }
        for (const InventoryEntry& entry : app.world.pack.entries) {
            kept = kept || (entry.item.kind == kindValue(ItemKind::WoodenPallet) && itemRecordsEqual(entry.item, item));
        }
        expect(report, kept, "Place and pick up cycle retains the pallet's dimensions and condition");
    }

private:
    App& app;
    FixtureReport& report;
    const PalletCheckHooks& hooks;
    std::filesystem::path directory;

    void stage()
    {
        app.cancelHeldAssembly();
        app.cancelInventorySelection();
        app.moveQuantity = 0;
        resetPlacementDrag(app);

        World world;
        world.campEnabled = false;
        world.jeepPresent = false;
        // Besides being switched off, the camp and the jeep are put about 1273 m from the origin,
        // beyond the 1200 given to the pallet search.
        world.campPosition = Vec3{900.0, 0.0, 900.0};
        world.jeepPosition = Vec3{900.0, 0.0, 900.0};
        world.initialStockAdded = true;
        world.campLampAdded = true;
        world.timeOfDay = 11.0f;
        world.heatSeverity = 0;
        world.hotbar = Hotbar{};
        // Runs after the staged values, so a hook can override them, and before the move, so a
        // throwing hook leaves the App's old World in place.
        if (hooks.staged) {
            hooks.staged(world);
        }
        app.world = std::move(world);
        app.selectedHotbarSlot = 4;
        app.seatedChaseDistance = 0.0f;
        app.thirdPersonDistance = 0.0f;
        app.buildMode = false;
        app.connectionMode = false;
        app.placement = PlacementState{};
        app.hudHidden = false;
        app.screen = App::Screen::Playing;
    }

    // The prop hit by a 0.6 m ray straight down from origin; the id given when the call
    // reports none.
    uint64_t propRay(const Vec3& origin, uint64_t preset)
    {
        uint64_t propId = preset;
        int32_t partId = 0;
        bool jeepHit = false;
        int32_t component = -1;
        // From a start 0.3 above the pallet's position, the 0.6 ray ends 0.3 below it.
        app.renderer.pickAimTarget(app.world, false, &jeepHit, &partId, 0.6f, origin, Vec3{0.0, -1.0, 0.0}, -1,
                                   &component, &propId);
        return propId;
    }

    // The part hit by a 0.6 m ray along the part's own -y from its offset point.
    int32_t partRay(int32_t partId, const Vec3& offset)
    {
        const Part* part = app.world.findPart(partId);
        if (part == nullptr) {
            return 0;
        }
        // Offset and direction are both turned by the part, so the same board and gap are probed
        // whatever its rotation.
        const Vec3 origin = app.world.partWorldPosition(*part) + app.world.partVectorToWorld(*part, offset);
        const Vec3 down = app.world.partVectorToWorld(*part, Vec3{0.0, -1.0, 0.0});
        int32_t hitPart = 0;
        bool jeepHit = false;
        int32_t component = -1;
        uint64_t propId = 0;
        app.renderer.pickAimTarget(app.world, false, &jeepHit, &hitPart, 0.6f, origin, down, -1, &component, &propId);
        return hitPart;
    }

    void capture(const std::string& fileName)
    {
        captureScene(report, directory, fileName, CaptureRule{CaptureRecording::FileName, {}});
    }
};

}  // namespace

bool runPalletCheck(App& app, std::ostream& stream, const PalletCheckHooks& hooks)
{
    FixtureReport report{stream};
    PalletRun run(app, report, hooks);
    runGuarded(report, stops::pallet, [&] { run.run(); });
    // Written after the guard, so a stopped run gets its summary too.
    writeSummary(report, SummaryForm::Semicolon, "0.7.28 pallet application");
    return report.failures == 0;
}

}  // namespace korvale
