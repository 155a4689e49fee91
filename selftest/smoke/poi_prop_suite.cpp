/*
 * Plays one salvage round trip through the App: it opens a fresh journey, recovers a barrel, a
 * pallet and a shelving unit, builds the barrel back into the world, then saves and reads the save
 * back. The stages run in a fixed order and lean on each other through fields: the prop list taken
 * after staging, copies of the three chosen props, and the part id of the placed barrel. The final
 * stage compares a separately loaded World against those fields. The run sits inside a guard, so
 * the summary and the failure count follow even when a stage stops early.
 */
#include "selftest/smoke/poi_prop_suite.h"

// The props are the first barrel west of the origin, the first pallet and the first
// shelving in the order World::propsNear lists them for the staged seed. Required checks
// stop the suite, since later steps stand on what they proved; the others are only
// counted. A stop with no failed check behind it (an exception from the App) still
// counts one failure, so it can never read as a pass.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// stage() puts tools in slots 0 to 2, so filling slot 4 with the barrel displaces none of them.
constexpr std::size_t barrelSlot = 4;
constexpr float propReach = 4.0f;

ItemRecord tool(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    return item;
}

// Exact counts, not minimums: four planks from the pallet, two sheets and one hardware from the
// shelving. A doubled yield fails as surely as a lost one. The barrel is left out because it was
// built back into the world by then.
bool carriesSalvage(const World& world)
{
    return world.countCarried(kindValue(ItemKind::WeatheredPlank)) == 4 &&
           world.countCarried(kindValue(ItemKind::CorrugatedMetalSheet)) == 2 &&
           world.countCarried(kindValue(ItemKind::SmallChestHardware)) == 1;
}

// Holds references to the App, the report and the hooks, so all three must outlive the run.
class PoiPropRun {
public:
    PoiPropRun(App& app, FixtureReport& report, const PoiPropHooks& hooks)
        : app(app), report(report), hooks(hooks), directory(app.saveRoot.parent_path())
    {
    }

    void run()
    {
        require(report, !app.online, "POI prop smoke runs in isolated offline world");
        app.newWorldName = "0.6.1 prop smoke";
        app.newSeedText = "1977";
        app.startNewJourney();
        require(report, app.worldOpen && !app.journeyId.empty(), "POI prop fixture owns an isolated save slot");
        stage();
        // Calling an empty std::function throws, hence the test. The hook comes before the listing
        // below, so props it changes in the World are seen that way by the stages.
        if (hooks.staged) {
            hooks.staged(app);
        }
        props = world().propsNear(1200.0f, Vec3{});
        barrel();
        pallet();
        shelving();
        saveAndReload();
    }

private:
    World& world() { return app.world; }

    // The hotbar is part of the World, so it is filled after the staged load. Later stages pick
    // tools by index: slot 0, the wrench, for the barrel and the shelving, and slot 1, the saw,
    // for the pallet.
    void stage()
    {
        loadStagedWorld(app, StagedLoad::SmokeVisual);
        world().hotbar = Hotbar{};
        world().hotbar[0] = tool(kindValue(ItemKind::Wrench));
        world().hotbar[1] = tool(kindValue(ItemKind::HandSaw));
        world().hotbar[2] = tool(kindValue(ItemKind::Hammer));
        app.selectedHotbarSlot = 0;
    }

    // The first listed prop of the kind passing the test, or nullptr.
    template <typename Test>
    const WorldProp* firstProp(int32_t kind, Test test) const
    {
        for (const WorldProp& prop : props) {
            if (prop.kind == kind && test(prop)) {
                // Points into props, which run() fills once and no stage changes afterwards. The
                // callers still take a copy, which serves as the reference once the prop is gone
                // from the World.
                return &prop;
            }
        }
        return nullptr;
    }

    // The yaw is not worked out from the target, so the caller must pass one that faces it; yaw 0
    // looks towards negative z. The pitch comes last because pitchToward is given just the target
    // and needs the eye already in place.
    void lookFrom(const Vec3& eye, float yaw, const Vec3& target)
    {
        placeEye(app, eye);
        world().playerYaw = yaw;
        pitchToward(app, target);
    }

    bool aimedIs(uint64_t id)
    {
        const AimedProp aimed = app.aimedSalvageProp(propReach);
        return aimed.found && aimed.id == id;
    }

    bool promptHas(const std::string& text)
    {
        return app.salvagePropPrompt().find(text) != std::string::npos;
    }

    void capture(const std::string& fileName)
    {
        AppCaptureSteps steps;
        steps.frames = 2;
        steps.hideNotice = true;
        captureApp(app, report, directory, fileName, steps, CaptureRule{});
    }

    // Follows one barrel from prop to pack item to hotbar item to placed part, checking at both
    // ends that its condition stays the same.
    void barrel()
    {
        const WorldProp* found = firstProp(barrelPropKind, [](const WorldProp& prop) { return prop.position.x < 0.0; });
        require(report, found != nullptr, "Legacy diner barrel is a discoverable world prop");
        // The requirement above ends the suite on nullptr, so the dereference is reached with a
        // real prop.
        barrelProp = *found;
        const WorldProp& b = barrelProp;

        // The eye is 1.6 up and 2.2 back, about 2.72 from the barrel (the root of 2.56 + 4.84),
        // which is inside propReach of 4.
        lookFrom(Vec3{b.position.x, b.position.y + 1.6f, b.position.z + 2.2f}, 0.0f, b.position);
        app.draw();
        require(report, aimedIs(b.id), "Camera ray selects the visible barrel");
        expect(report, promptHas("Recover (wrench)"), "Barrel contextual command names recovery and tool");
        capture("061-poi-barrel-interaction.png");

        // A copy of the whole World undoes the wall afterwards, including whatever else placing it
        // changed, such as the next part id.
        const World unwalled = world();
        Part wall;
        wall.kind = kindValue(PartKind::CorrugatedMetalSheet);
        // The sheet stands halfway along the view, 1.1 of 2.2. The quarter-turn pitch puts its 3.0
        // length upright, so it spans from 0.5 below the barrel's position to 2.5 above it. The
        // sight line falls from 1.6 to 0 and crosses at 0.8, well within the sheet.
        wall.position = Vec3{b.position.x, b.position.y + 1.0, b.position.z + 1.1f};
        wall.pitch = static_cast<float>(std::numbers::pi / 2.0);
        wall.size = Vec3{1.5, 0.125, 3.0};
        std::string message;
        require(report, world().placePart(0, message, wall), "Occlusion fixture sheet placed between camera and barrel");
        require(report, !app.aimedSalvageProp(propReach).found, "Prop ray cannot reach through a player-built wall");
        world() = unwalled;

        app.interact();
        require(report, world().isResourceRemoved(b.id) && world().countCarried(kindValue(ItemKind::SteelBarrel)) == 1,
                "Actual E interaction recovers a single barrel");
        // The ray may now meet another prop behind the barrel, so a hit is fine as long as its id
        // differs.
        const AimedProp after = app.aimedSalvageProp(propReach);
        expect(report, !after.found || after.id != b.id, "Recovered barrel stops being an interactable POI object");

        // Zero stands for no entry found. The count of one checked above means there is a single
        // barrel for the loop to find.
        int32_t entryId = 0;
        for (const InventoryEntry& entry : world().pack.entries) {
            if (entry.item.kind == kindValue(ItemKind::SteelBarrel)) {
                entryId = entry.id;
            }
        }
        ItemRecord recovered;
        // The removal happens inside the condition and is skipped when no entry was found. From
        // here until the next line the barrel exists just in recovered, so the slot assignment
        // must follow.
        require(report, entryId != 0 && world().pack.removeEntry(entryId, recovered),
                "Recovered barrel can enter a held building slot");
        world().hotbar[barrelSlot] = recovered;
        app.selectedHotbarSlot = static_cast<int32_t>(barrelSlot);
        app.buildMode = true;
        // No frame is drawn between selecting the slot and the check, so the preview is refreshed
        // by hand. The ghost below is a reference and follows later changes to the placement.
        app.updateBuildPreview();
        const PlacementState& ghost = app.placement;
        require(report,
                ghost.active && ghost.valid && ghost.previewPart.kind == kindValue(PartKind::SteelBarrel) &&
                    ghost.previewPart.condition == recovered.condition,
                "Production construction ghost preserves recovered barrel metadata");

        const double x = b.position.x + 2.0;
        const double z = b.position.z + 3.0;
        // The ground height is taken at the new x and z, not at the old barrel's, since the
        // terrain between them may slope.
        const float y = terrainHeight(world().seed, world().generation, x, z) + 0.52f;
        // Overwrites the aimed position, so the result does not hang on where the camera points.
        // Both assembly ids are zeroed with it, so no assembly picked up by the aim is carried
        // along.
        app.placement.previewPart.position = Vec3{x, y, z};
        app.placement.previewPart.assemblyId = 0;
        app.placement.targetAssembly = 0;
        // Read before confirming, because the placement uses this id up and moves the counter on.
        placedBarrel = world().nextPartId;
        app.confirmPlacement();
        const Part* placed = world().findPart(placedBarrel);
        require(report,
                placed != nullptr && placed->kind == kindValue(PartKind::SteelBarrel) &&
                    world().hotbar[barrelSlot].count == 0,
                "Normal App build placement consumes the recovered barrel");
        // The ghost was compared with the item and this compares with the original prop, so a loss
        // at either step shows.
        expect(report, placed->condition == b.condition, "Placed barrel retains original POI condition");

        app.buildMode = false;
        app.placement = PlacementState{};
        const Vec3 q = world().partWorldPosition(*placed);
        // The yaw matches the offset: atan2(1.5, 2.0) is 0.6435011, which turns the camera back to
        // the barrel.
        lookFrom(Vec3{q.x + 1.5f, q.y + 1.2f, q.z + 2.0f}, 0.6435011f, q);
        capture("061-recovered-barrel-placed.png");
    }

    void pallet()
    {
        const WorldProp* found = firstProp(palletPropKind, [](const WorldProp&) { return true; });
        require(report, found != nullptr, "Pallet exists at a landmark");
        palletProp = *found;
        const WorldProp& l = palletProp;
        lookFrom(Vec3{l.position.x, l.position.y + 1.6f, l.position.z + 2.2f}, 0.0f, l.position);
        // The barrel stage left its own slot selected, which is empty by now, so the saw has to be
        // chosen before recovering.
        app.selectedHotbarSlot = 1;
        app.draw();
        require(report, aimedIs(l.id), "Camera ray selects the low pallet");
        expect(report, promptHas("saw / axe"), "Pallet context names appropriate tools");
        // Takes no target and works on what the camera aims at, which is why the aim is a required
        // check first.
        app.recoverAimed();
        require(report,
                world().isResourceRemoved(l.id) && world().countCarried(kindValue(ItemKind::WeatheredPlank)) == 4,
                "Actual X interaction dismantles a pallet into four boards");
    }

    void shelving()
    {
        const WorldProp* found = firstProp(shelvingPropKind, [](const WorldProp&) { return true; });
        require(report, found != nullptr, "New building shelving is discoverable");
        shelvingProp = *found;
        const WorldProp& s = shelvingProp;
        // Aims at a post, not at the unit's centre. The offset is in the unit's own axes and
        // turned by its yaw; at yaw 0 the post lies 0.8775 along x and 0.3 along z from the
        // centre.
        const Vec3 reach = rotateYawPitchRoll(s.yaw, 0.0f, 0.0f, Vec3{0.8775f, 0.0f, 0.3f});
        const Vec3 post{s.position.x + reach.x, s.position.y, s.position.z + reach.z};
        // The eye offset turns with the unit as well, so the view is the same whichever way the
        // shelving faces. The camera yaw follows from the turned offset: at yaw 0 it is atan2(0,
        // 2.2), which is 0.
        const Vec3 eye = rotateYawPitchRoll(s.yaw, 0.0f, 0.0f, Vec3{0.0f, 0.7f, 2.2f});
        lookFrom(post + eye, static_cast<float>(std::atan2(eye.x, eye.z)), post);
        app.selectedHotbarSlot = 0;
        app.draw();
        require(report, aimedIs(s.id), "Camera ray selects an actual shelf post inside the new building");
        capture("061-poi-shelving-interaction.png");
        app.recoverAimed();
        require(report,
                world().isResourceRemoved(s.id) &&
                    world().countCarried(kindValue(ItemKind::CorrugatedMetalSheet)) == 2 &&
                    world().countCarried(kindValue(ItemKind::SmallChestHardware)) == 1,
                "Actual X interaction recovers sheets and chest hardware from shelving");
    }

    void saveAndReload()
    {
        const bool saved = app.saveJourney(false);
        if (!saved) {
            // Written before the requirement, which would end the suite and lose the App's reason.
            report.report << "Save diagnostic: " << app.notice << '\n';
        }
        require(report, saved, "Placed barrel and POI depletion save through App");

        // Loading into a World of its own keeps the running one out of the comparison, so the
        // checks see what the save holds.
        World reloaded;
        const bool loaded = loadNewestSave(app, reloaded);
        require(report,
                loaded && reloaded.isResourceRemoved(barrelProp.id) && reloaded.isResourceRemoved(palletProp.id) &&
                    reloaded.isResourceRemoved(shelvingProp.id),
                "Actual slot reload retains all scavenged prop removals");
        const Part* barrelPart = reloaded.findPart(placedBarrel);
        // The conditions are compared exactly, so a save format that rounds them would fail here.
        expect(report,
               barrelPart != nullptr && barrelPart->kind == kindValue(PartKind::SteelBarrel) &&
                   barrelPart->condition == barrelProp.condition,
               "Actual slot reload preserves placed barrel condition");
        expect(report, carriesSalvage(reloaded), "Actual slot reload preserves salvaged inventory");
    }

    App& app;
    FixtureReport& report;
    const PoiPropHooks& hooks;
    std::filesystem::path directory;
    std::vector<WorldProp> props;  // around the origin, as listed once after the staging
    WorldProp barrelProp;
    WorldProp palletProp;
    WorldProp shelvingProp;
    int32_t placedBarrel = 0;      // part id the placed barrel received
};

}  // namespace

int runPoiPropSuite(App& app, std::ostream& report)
{
    // The temporary hooks live until this call returns, which covers the reference the run keeps.
    return runPoiPropSuiteWith(app, report, PoiPropHooks{});
}

int runPoiPropSuiteWith(App& app, std::ostream& stream, const PoiPropHooks& hooks)
{
    FixtureReport report{stream};
    PoiPropRun suite(app, report, hooks);
    runGuarded(report, stops::smokePoiProps, [&] { suite.run(); });
    writeSummary(report, SummaryForm::CountsAfter, "0.6.1 POI prop application validation: ");
    return report.failures;
}

}  // namespace korvale
