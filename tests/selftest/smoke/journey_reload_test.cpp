#include "selftest/smoke/journey_reload.h"

#include <gtest/gtest.h>

#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::openJourney;
using selftesttest::playingApp;

// A reload that finds nothing to read must say so and leave the World in memory alone,
// or a later check would judge the unsaved World as if it had come back from disk.
TEST(JourneyReload, NothingToReadAnswersNotLoadedAndKeepsTheWorld)
{
    App& app = playingApp();
    app.journeyId = "journey-that-was-never-saved";
    app.world.timeOfDay = 17.25f;
    World loaded;
    loaded.timeOfDay = 3.0f;
    EXPECT_FALSE(loadNewestSave(app, loaded));
    EXPECT_EQ(loaded.timeOfDay, 3.0f);
    for (const bool resetLoadScreen : {false, true}) {
        EXPECT_FALSE(reloadJourneyIntoApp(app, resetLoadScreen));
        EXPECT_EQ(app.world.timeOfDay, 17.25f);
        EXPECT_EQ(app.journeyId, "journey-that-was-never-saved");
    }
    app.journeyId.clear();
    EXPECT_FALSE(reloadJourneyIntoApp(app, false));
}

TEST(JourneyReload, ReadsTheNewestSaveOfTheOpenJourney)
{
    App& app = playingApp();
    openJourney(app, "Reload source");
    app.world.timeOfDay = 14.5f;
    ASSERT_TRUE(app.saveJourney(false));
    app.world.timeOfDay = 6.0f;

    World loaded;
    ASSERT_TRUE(loadNewestSave(app, loaded));
    EXPECT_EQ(loaded.timeOfDay, 14.5f);
    EXPECT_EQ(app.world.timeOfDay, 6.0f);

    ASSERT_TRUE(reloadJourneyIntoApp(app, true));
    EXPECT_EQ(app.world.timeOfDay, 14.5f);
    EXPECT_EQ(app.selectedSnapshot, 0);
}

}  // namespace
}  // namespace korvale
