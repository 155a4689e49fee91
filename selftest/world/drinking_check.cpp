/*
 * Stages an empty site and drinks from three kinds of vessel in turn: a placed barrel, a held can
 * and a loose tank. Thirst is never reset between them, so the expected totals build on each other
 * and the order of the drinks matters. The numbers follow 70 points per litre: 0.5 litres from the
 * barrel gives 35, and 0.25 from the can adds 17.5 to reach 52.5. The scene is finally written to
 * text and read into a second World, leaving the App's own in place.
 */
#include "selftest/world/drinking_check.h"

// Every drink goes through the F action and every prompt through the HUD's F label, so
// the check proves what a player's key reaches. The vessels are put straight into the
// World; only the aim, the key and the reading go through the App.

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/loose_item.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t canSlot = 4;
// Absorbs float rounding in litres and thirst points. Amounts that must not have been touched are
// compared exactly instead.
constexpr double tolerance = 0.001;

ItemRecord oneItem(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    return item;
}

FluidMixture water(float litres)
{
    FluidMixture mixture;
    mixture.water = litres;
    // Marks the amounts as set on purpose; the other fluids keep their default amounts.
    mixture.stored = true;
    return mixture;
}

bool near(double value, double expected)
{
    return std::abs(value - expected) <= tolerance;
}

void stageDrinkingWorld(App& app)
{
    app.cancelHeldAssembly();
    // Replaces the world that the new journey just made, so the seed used from here on is the
    // fresh World's own, not the one typed into the form.
    app.world = World{};
    World& world = app.world;
    world.campEnabled = false;
    world.jeepPresent = false;
    world.generation = 4;
    world.contentRevision = 3;
    // Far from the origin, where the vessels stand, so the camp is not near the scene.
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.initialStockAdded = true;
    world.outfitChestAdded = true;
    world.campLampAdded = true;
    world.weaponsCratePlaced = true;
    // Heat, hunger and thirst are turned off so that drinking is what moves the thirst value. The
    // checks on 35 and 52.5 depend on that.
    world.heatSeverity = 0;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.thirst = 0.0f;
    world.timeOfDay = 10.0f;
    world.hotbar = Hotbar{};
    world.hotbar[0] = oneItem(kindValue(ItemKind::Wrench));
    world.pack = InventoryGrid{};
}

void clearSite(World& world)
{
    // Both searches are centred on the player, so the position has to be set before this is
    // called. Sites are suppressed within 600 only when their id carries tag 1, while every world
    // item found within 40 is marked as removed.
    for (const PointOfInterest& site : world.pointsOfInterestNear(600.0f, world.playerPosition)) {
        if (identityTag(site.id) == 1) {
            world.suppressedSites.insert(site.id);
        }
    }
    for (const WorldItem& item : world.worldItemsNear(40.0f, world.playerPosition)) {
        world.markResourceRemoved(item.id);
    }
}

// Feet so the eye stands eyeRise above the vessel's centre, then the pitch toward that
// centre from the aim camera, and one frame so the reticle reads the new view.
void aimAt(App& app, const Vec3& vessel, double dx, double eyeRise, double dz, float yaw)
{
    World& world = app.world;
    world.playerPosition = Vec3{dx, vessel.y + eyeRise - eyeHeightOf(world), dz};
    world.playerYaw = yaw;
    // Read only after the position and yaw are set, because the pitch must be measured from where
    // the camera now is.
    const Vec3 camera = app.aimCamera().position;
    const double distance = length(vessel - camera);
    // A camera exactly on the vessel would divide by zero, so the pitch falls back to level. With
    // the eye 0.7 above the barrel and about 2.15 away, the pitch is about -0.33 radians.
    world.playerPitch = distance > 0.0 ? static_cast<float>(std::asin((vessel.y - camera.y) / distance)) : 0.0f;
    app.draw();
}

}  // namespace

bool runDrinkingCheck(App& app, std::ostream& stream, const DrinkingCheckHooks& hooks)
{
    FixtureReport report{stream};
    const std::filesystem::path views = captureFolder(app, "drinking-views");
    const auto capture = [&](const std::string& fileName) {
        AppCaptureSteps steps;
        steps.hideNotice = true;
        captureApp(app, report, views, fileName, steps, CaptureRule{});
    };

    app.newWorldName = "Vessel drinking validation";
    app.newSeedText = "1977";
    app.startNewJourney();

    stageDrinkingWorld(app);
    World& world = app.world;
    // The 4 must equal the generation set while staging, or the vessels would stand at the height
    // of another terrain.
    const double ground = terrainHeight(world.seed, 4, 0.0, 0.0);
    world.playerPosition = Vec3{0.0, ground, 2.0};
    app.selectedHotbarSlot = 0;
    app.buildMode = false;
    app.connectionMode = false;
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
    clearSite(world);
    // The hook runs before the barrel exists, so it can change the site but not the vessels.
    if (hooks.staged) {
        hooks.staged(world);
    }

    const Vec3 barrelCentre{0.0, ground + 0.52, 0.0};
    AppendedPart barrelRecord;
    barrelRecord.kind = kindValue(PartKind::SteelBarrel);
    barrelRecord.position = barrelCentre;
    const int32_t barrelId = appendPart(world, barrelRecord);
    // The new part is reached as the last in the list, so nothing may be appended between
    // appendPart and these lines.
    world.parts.back().condition = 100.0f;
    world.parts.back().contents = water(2.0f);

    aimAt(app, barrelCentre, 0.35, 0.7, 2.0, 0.17324567f);
    const VesselTarget barrel = app.pickReticleTarget();
    expect(report, barrel.present && barrel.key.kind == endpointPlacedPart && barrel.key.id == barrelId,
           "Reticle resolves a placed barrel as the drinking target");
    expect(report, app.eatDrinkActionText() == "Drink from vessel",
           "Context advertises drinking directly from the placed barrel");
    const bool drankBarrel = app.eatOrDrink();
    expect(report,
           drankBarrel && near(world.thirst, 35.0) && !world.parts.empty() &&
               near(partFluidMixture(world.parts.front()).water, 1.5),
           "Production F action drinks placed water without picking up its vessel");
    capture("0733-drink-placed-barrel.png");

    ItemRecord can = oneItem(kindValue(ItemKind::JerryCan));
    can.contents = water(0.25f);
    // The barrel still holds 1.5 litres and is still under the reticle, so the prompt has a real
    // choice between two drinkable vessels.
    world.hotbar[canSlot] = can;
    app.selectedHotbarSlot = canSlot;
    app.resetHeldVesselState();
    capture("0733-held-water-and-barrel.png");
    expect(report, app.eatDrinkActionText() == "Drink held water", "Held vessel takes priority over the aimed barrel");
    const bool drankCan = app.eatOrDrink();
    expect(report,
           drankCan && near(world.thirst, 52.5) && world.hotbar[canSlot].count == 1 &&
               near(mixtureVolume(itemFluidMixture(world.hotbar[canSlot])), 0.0),
           "Jerry can drinking keeps its empty reusable container and restores proportional hydration");

    // Refills the emptied can with the amount just drunk plus a trace of gasoline. The fuel is
    // then the only reason to refuse, and thirst has to stay at 52.5.
    FluidMixture fuelled = water(0.25f);
    fuelled.gasoline = 0.01f;
    world.hotbar[canSlot].contents = fuelled;
    const bool drankFuel = app.eatOrDrink();
    const FluidMixture after = world.hotbar[canSlot].contents;
    expect(report,
           !drankFuel && after.water == 0.25f && after.gasoline == fuelled.gasoline &&
               after.diesel == fuelled.diesel && after.oil == fuelled.oil && after.stored &&
               near(world.thirst, 52.5),
           "Held fuel mixture cannot be drunk as water");

    // Back to the wrench, since a vessel in the hand would take priority over the loose tank.
    app.selectedHotbarSlot = 0;
    world.parts.clear();
    // The list was cleared directly instead of through a helper, so the change has to be announced
    // by hand. The barrel has to go because the tank takes its place at the origin.
    notePartListChanged(world);
    const Vec3 tankCentre{0.0, ground + 0.2, 0.0};
    LooseItem tank;
    // Taking the id from the world's counter keeps it distinct from those of items dropped later.
    tank.id = world.nextLooseItemId++;
    tank.position = tankCentre;
    tank.item = oneItem(kindValue(ItemKind::FuelTank));
    tank.item.contents = water(0.5f);
    world.looseItems.push_back(tank);

    aimAt(app, tankCentre, 0.3, 0.8, 1.8, 0.16514869f);
    const VesselTarget loose = app.pickReticleTarget();
    expect(report,
           loose.present && loose.key.kind == endpointWorldItem &&
               identityTag(loose.key.worldItemId) == droppedItemTag,
           "Reticle resolves a loose tank without requiring placement");
    const bool drankTank = app.eatOrDrink();
    expect(report,
           drankTank && !world.looseItems.empty() && world.looseItems.back().item.count == 1 &&
               near(mixtureVolume(itemFluidMixture(world.looseItems.back().item)), 0.0),
           "Loose fuel tank holding pure water is drinkable and stays in the world");
    capture("0733-drink-loose-tank.png");

    std::string message;
    const std::string text = serializeWorld(world, message);
    World reloaded;
    // Empty text already counts as a failure and is not parsed. In both cases message is printed
    // below as the reason.
    const bool read = !text.empty() && deserializeWorld(text, reloaded, message);
    expect(report, read, "Drinking application scene saves and reloads safely");
    if (!read) {
        stream << "Scene validation: " << message << '\n';
    }

    writeSummary(report, SummaryForm::Blank, "0.7.33 drinking application");
    return report.failures == 0;
}

}  // namespace korvale
