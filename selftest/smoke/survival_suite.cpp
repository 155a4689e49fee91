/*
 * Holds the night's rest of the game and the suite that checks it together with eating, drinking
 * and saved needs. A rest is cut into short steps by restLoop(), and restThroughNight() advances
 * the World in them until morning or until health runs out. The suite copies the App's state,
 * starts a journey, and works through consumables, a save with needs disabled and a rest, in that
 * order. Its checks are counted without stopping the steps, so later steps set the values they
 * depend on themselves.
 */
#include "selftest/smoke/survival_suite.h"

// The suite makes a journey of its own on disk and leaves it there; everything it
// changes in the App is put back, also when an App or World operation throws (that
// becomes one more failed check and ends the steps).

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_store.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "sim/characters/player_input.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float morningHour = 7.0f;

// Two of a kind, so that using one leaves a count of 1, which differs both from nothing used and
// from an emptied slot.
ItemRecord consumables(int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 2;
    item.condition = 100.0f;
    return item;
}

// What the suite changes in the App and puts back.
struct SavedSurvivalApp {
    // A full copy of the World, not a reference, so the suite's changes to the App's World cannot
    // reach it.
    World world;
    App::Screen screen;
    bool newHunger;
    bool newThirst;
    std::string newWorldName;
    std::string journeyId;

    explicit SavedSurvivalApp(const App& app)
        : world(app.world), screen(app.screen), newHunger(app.newHunger), newThirst(app.newThirst),
          newWorldName(app.newWorldName), journeyId(app.journeyId)
    {
    }

    void restore(App& app) const
    {
        // Cancelled first, while the World the selection belongs to is still in play; the saved
        // World then replaces whatever that leaves behind.
        app.cancelInventorySelection();
        app.newHunger = newHunger;
        app.newThirst = newThirst;
        app.newWorldName = newWorldName;
        app.journeyId = journeyId;
        app.world = world;
        app.screen = screen;
        // Ends the notice raised by the rest, so it does not linger over the restored screen.
        app.noticeTime = 0.0f;
    }
};

class SurvivalSuite {
public:
    SurvivalSuite(App& app, FixtureReport& report) : app(app), report(report), directory(saveRootParent(app)) {}

    // newJourney() has to come first, since the reload check finds its save by the journey id. The
    // needs are switched on again before the rest because the save step leaves them off.
    void run()
    {
        expect(report, !app.online, "Survival App fixture is offline and isolated");
        newJourney();
        eatAndDrink();
        disabledNeedsSurviveSave();
        app.world.hungerEnabled = true;
        app.world.thirstEnabled = true;
        app.world.hunger = 100.0f;
        app.world.thirst = 100.0f;
        app.world.health = 100.0f;
        app.world.timeOfDay = 23.0f;
        restThroughNight(app);
        // The exact comparison with 07:00 holds because the rest assigns that very constant. Needs
        // start at 100, so the smallest drain shows.
        expect(report,
               app.world.timeOfDay == morningHour && app.world.hunger < 100.0f && app.world.thirst < 100.0f,
               "Rest advances needs rather than granting free full health");
    }

private:
    void capture(const std::string& fileName)
    {
        AppCaptureSteps steps;
        steps.frames = 2;
        steps.hideNotice = true;
        captureApp(app, report, directory, fileName, steps, CaptureRule{});
    }

    void newJourney()
    {
        // The two choices differ on purpose: a form that mixed them up or applied one to both
        // would fail the check.
        app.newHunger = false;
        app.newThirst = true;
        app.screen = App::Screen::NewJourney;
        capture("070-new-world-survival.png");
        app.newWorldName = "Survival test";
        app.startNewJourney();
        expect(report, !app.world.hungerEnabled && app.world.thirstEnabled,
               "New world reads independent survival choices");
    }

    void eatAndDrink()
    {
        app.cancelInventorySelection();
        app.buildMode = false;
        app.hudHidden = false;
        World& world = app.world;
        world.heatSeverity = 0;
        // The journey was started with hunger off, so it is switched on here for the food checks.
        world.hungerEnabled = true;
        // Low enough that nothing reaches 100: one bottle takes thirst from 15 to 50, and two cans
        // take hunger from 25 to 55 to 85. Whole numbers this small are exact in a float, so the
        // checks can use ==.
        world.hunger = 25.0f;
        world.thirst = 15.0f;
        world.health = 63.0f;
        world.hotbar[4] = consumables(kindValue(ItemKind::WaterBottle));
        world.hotbar[5] = consumables(kindValue(ItemKind::CannedFood));
        app.selectHotbarSlot(4);
        app.screen = App::Screen::Playing;
        capture("070-survival-needs.png");

        bool eaten = app.eatFood(false);
        expect(report, eaten && app.world.thirst == 50.0f && app.world.hotbar[4].count == 1,
               "Actual held-item action drinks one bottle");
        app.selectHotbarSlot(5);
        eaten = app.eatFood(false);
        expect(report, eaten && app.world.hunger == 55.0f && app.world.hotbar[5].count == 1,
               "Actual held-item action eats one can");

        // Emptied so that the first entry is certain to be the cans added next.
        app.world.pack.entries.clear();
        const bool added = app.world.pack.addItems(consumables(kindValue(ItemKind::CannedFood)));
        expect(report, added, "Add consumable inventory fixture");
        // The check above does not stop the suite, and front() on an empty list is undefined.
        if (!app.world.pack.entries.empty()) {
            // Selects one can by setting the fields directly, as the inventory screen has not been
            // opened yet.
            app.selectionGrid = InventoryGridKind::Pack;
            app.selectionId = app.world.pack.entries.front().id;
            app.moveQuantity = 1;
        }
        app.screen = App::Screen::Inventory;
        capture("070-inventory-consume.png");
        eaten = app.eatFood(true);
        expect(report,
               eaten && app.world.hunger == 85.0f && !app.world.pack.entries.empty() &&
                   app.world.pack.entries.front().item.count == 1 && app.selectionGrid == InventoryGridKind::None,
               "Inventory consume removes one and clears selection");
    }

    void disabledNeedsSurviveSave()
    {
        app.world.hungerEnabled = false;
        app.world.thirstEnabled = false;
        app.screen = App::Screen::Playing;
        capture("070-survival-disabled.png");
        app.screen = App::Screen::OptionsMenu;
        capture("070-survival-options.png");

        // Copied before saving, so the reloaded needs are compared with the values that went into
        // the save.
        const World expected = app.world;
        expect(report, app.saveJourney(false), "Survival App save succeeds");

        const SaveStore store{app.saveRoot};
        bool reloaded = false;
        World loaded;
        for (const PlaythroughEntry& entry : store.listPlaythroughs()) {
            // Other journeys in the same save root are passed over, as is one without saves, whose
            // front() would be undefined. If nothing matches, reloaded stays false and the check
            // fails.
            if (entry.id != app.journeyId || entry.saves.empty()) {
                continue;
            }
            World fresh;
            std::string failure;
            reloaded = store.load(entry.saves.front().path, fresh, failure);
            loaded = fresh;
        }
        expect(report,
               reloaded && !loaded.hungerEnabled && !loaded.thirstEnabled && loaded.hunger == expected.hunger &&
                   loaded.thirst == expected.thirst,
               "App save reload retains disabled needs and values");
    }

    App& app;
    FixtureReport& report;
    std::filesystem::path directory;
};

}  // namespace

// A third of a day is eight hours, the span from 23:00 to 07:00. For a day of 30 minutes that is
// about 600 seconds.
float restSeconds(float dayMinutes)
{
    return dayMinutes * (1.0f / 3.0f) * 60.0f;
}

// 25 seconds gives steps of 10, 10 and 5. Zero or negative seconds give no step and count as
// morning. A step that answers false is still counted, and it means no morning even when it was
// the last one.
RestOutcome restLoop(float seconds, const std::function<bool(float dt)>& step)
{
    RestOutcome outcome;
    float remaining = seconds;
    while (remaining > 0.0f) {
        // The last step takes exactly what remains, so the subtraction ends at zero.
        const float dt = std::min(remaining, restStepSeconds);
        ++outcome.steps;
        const bool alive = step(dt);
        remaining -= dt;
        if (!alive) {
            return outcome;
        }
    }
    outcome.morning = true;
    return outcome;
}

bool restThroughNight(App& app)
{
    World& world = app.world;
    // Time and vitals get the same dt, and health is looked at after each step, so a player who
    // runs out is stopped within ten seconds of rest and not at the end of the night.
    const RestOutcome outcome = restLoop(restSeconds(world.dayMinutes), [&world](float dt) {
        world.advanceTime(dt);
        world.advanceVitals(PlayerInput{}, dt);
        return world.health > 0.0f;
    });
    // The clock stays where the last step left it; 07:00 is set on the other path alone.
    if (!outcome.morning) {
        world.respawnPlayer();
        app.showNotice("You became critically depleted while resting and returned to your spawn.");
        return false;
    }
    // Assigned, not reached by adding up, so rounding in the steps or another bedtime does not
    // shift the hour.
    world.timeOfDay = morningHour;
    world.heatStress = 0.0f;
    app.showNotice("Rested until 07:00 / hunger and thirst continued while asleep.");
    return true;
}

int runSurvival070Suite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    // Taken before the suite touches the App. Since runGuarded() deals with what the steps throw,
    // the restore below runs after a broken suite too.
    const SavedSurvivalApp saved(app);
    runGuarded(report, stops::asFailedCheck, [&] { SurvivalSuite(app, report).run(); });
    saved.restore(app);
    writeSummary(report, SummaryForm::Semicolon, "0.7.0 survival App");
    return report.failures;
}

}  // namespace korvale
