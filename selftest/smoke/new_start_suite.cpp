/*
 * Drives the new-journey form's fields directly and calls the App's own start, save and reload,
 * then compares the resulting World with what the camp toggle promises. The canopy journey comes
 * first and is saved and read back while it is still open; the experimental one then replaces it
 * in the same App. One FixtureReport gathers the results, and its failure count is the return
 * value.
 */
#include "selftest/smoke/new_start_suite.h"

// Every check is counted and the run goes on. The canopy start's reload is judged only
// on a World really read back from its save: a reload that found nothing fails check 7
// rather than passing on the World still in memory.

#include <algorithm>
#include <string>

#include "app/core/app.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/smoke/smoke_aim.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t canopyGeneration = 4;

bool capture(App& app, FixtureReport& fixture, int frames, const std::string& fileName, const std::string& sentence)
{
    AppCaptureSteps steps;
    steps.frames = frames;
    return captureApp(app, fixture, saveRootParent(app), fileName, steps,
                      CaptureRule{CaptureRecording::FixedSentence, sentence});
}

void clearNotice(App& app)
{
    app.notice.clear();
    app.noticeTime = 0.0f;
}

// The hotbar's slots are judged by a count of zero in each, whatever kind a slot still carries;
// the pack is empty only when it has no entries.
bool handsEmpty(const World& world)
{
    return world.pack.entries.empty() &&
           std::all_of(world.hotbar.begin(), world.hotbar.end(), [](const ItemRecord& item) { return item.count == 0; });
}

}  // namespace

int runNewStartSuite(App& app, std::ostream& stream)
{
    FixtureReport fixture{stream};
    app.buildMode = false;
    app.connectionMode = false;
    app.hudHidden = false;
    app.placement = PlacementState{};

    app.newWorldName = "Canopy start validation";
    app.newSeedText = "922236";
    app.newExperimentalCamp = false;
    app.startNewJourney();
    expect(fixture,
           app.worldOpen && !app.journeyId.empty() && !app.world.campEnabled && !app.world.jeepPresent &&
               app.world.generation == canopyGeneration,
           "New world toggle creates natural canopy-only start");
    expect(fixture, app.world.parts.empty() && app.world.storages.empty() && handsEmpty(app.world),
           "Canopy-only start has no kit or outfit chest");
    expect(fixture, !app.aimedCampfire() && !app.aimedJeepDriverSeatSpot(),
           "Hidden starter facilities cannot be interacted with");

    // The slot is reset before it is filled, so no size or condition of an earlier item lingers.
    // With an engine in hand and no jeep in the World, the preview must name no jeep slot, which
    // shows as a negative jeepSlot.
    app.world.hotbar[4] = ItemRecord{};
    app.world.hotbar[4].kind = kindValue(ItemKind::GasolineEngine1600);
    app.world.hotbar[4].count = 1;
    app.selectedHotbarSlot = 4;
    app.updateBuildPreview();
    expect(fixture, app.placement.jeepSlot < 0 && !app.placement.valid, "Absent jeep has no ghost component sockets");

    app.world.hotbar[4] = ItemRecord{};
    // Copied before the save and reload, because the reload check measures the camp position read
    // back against it and allows less than 1 mm of drift.
    const Vec3 start = app.world.campPosition;
    app.world.playerPosition = Vec3{start.x + 13.0, start.y + 3.0, start.z + 16.0};
    aimAt(app, start);
    clearNotice(app);
    capture(app, fixture, 2, "canopy-only.png", "Canopy-only world capture");

    expect(fixture, app.saveJourney(false), "Canopy settings save");
    const bool reloaded = reloadJourneyIntoApp(app, true);
    expect(fixture,
           reloaded && !app.world.campEnabled && !app.world.jeepPresent && app.world.storages.empty() &&
               horizontalGap(app.world.campPosition, start) < 0.001,
           "Canopy start reload does not grant camp equipment");

    app.newExperimentalCamp = true;
    app.newWorldName = "Experimental start validation";
    app.startNewJourney();
    expect(fixture, app.world.campEnabled && app.world.jeepPresent && !app.world.storages.empty(),
           "Experimental camp retains testing supplies and wardrobe");

    // The form is put on screen by hand for the picture while the second journey stays open, so
    // Playing has to be set again afterwards.
    app.screen = App::Screen::NewJourney;
    clearNotice(app);
    capture(app, fixture, 1, "experimental-camp-option.png", "New world option capture");
    app.screen = App::Screen::Playing;
    writeSummary(fixture, SummaryForm::Semicolon, newStartTitle);
    return fixture.failures;
}

}  // namespace korvale
