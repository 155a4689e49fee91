/*
 * Drives the pause menu and the screens around it by clicking at fixed layout positions, then
 * reads the state left on the App or counts pixels in a drawn frame. Tests set the screen, the
 * open-journey flag and the lists on the App directly, so they need not walk through earlier
 * menus. Empty rows, absent buttons and absent warnings are found by comparing a region with the
 * flat confirmation backdrop. Moving a button or a list row in the layout means moving the numbers
 * here as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "tests/app/core/app_frame_fixture.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::blended;
using uitest::Shot;

// The flat backdrop of the confirmations (no skin) over the window's clear colour.
const Color confirmationBackdrop = blended(Color{15, 26, 26, 247}, uiWindowClear);

// Builds journeys in memory, without saves, and writes nothing to disk. The ids run from world-0
// to world-(count - 1); a count of 0 gives an empty list.
std::vector<PlaythroughEntry> fakeJourneys(int count)
{
    std::vector<PlaythroughEntry> journeys;
    for (int i = 0; i < count; ++i) {
        journeys.push_back(PlaythroughEntry{"world-" + std::to_string(i), "World number " + std::to_string(i), {}});
    }
    return journeys;
}

class PauseScreens : public AppFrames {
protected:
    // Rows of the delete-worlds list that hold text.
    int rowsWithText(const Shot& shot) const
    {
        // The rows start 43 units apart: k = 0 covers y 292 to 322 and k = 7 covers 593 to 623. A
        // row adds 1 if more than 20 of its pixels differ from the backdrop, so a few stray pixels
        // do not make an empty row look filled.
        int rows = 0;
        for (int k = 0; k < 8; ++k) {
            rows += pixelsUnlike(shot, Rectangle{100.0f, 292.0f + 43.0f * static_cast<float>(k), 500.0f, 30.0f},
                                 confirmationBackdrop, 40) > 20;
        }
        return rows;
    }
    void clickNextPage() { click(317.0f, 674.0f); }
    void clickPreviousPage() { click(132.0f, 674.0f); }
};

TEST_F(PauseScreens, OnlineThePauseMenuHasFourButtons)
{
    struct Case {
        const char* name;
        float y;
        App::Screen after;
    };
    // DISCONNECT has to stay last: the offline check after the loop reads what that click left,
    // and a case after it would set online again.
    const Case cases[] = {
        {"RESUME", 329.0f, App::Screen::Playing},
        {"OPTIONS", 397.0f, App::Screen::OptionsMenu},
        {"FIELD GUIDE", 465.0f, App::Screen::FieldGuide},
        {"where SAVE & RETURN TO MENU sits offline", 654.0f, App::Screen::Pause},
        {"between the buttons", 510.0f, App::Screen::Pause},
        {"DISCONNECT", 554.0f, App::Screen::MainMenu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->online = true;
        app->worldOpen = true;
        app->screen = App::Screen::Pause;
        click(300.0f, c.y);
        EXPECT_EQ(app->screen, c.after);
    }
    EXPECT_FALSE(app->online);
    EXPECT_EQ(app->optionsReturnScreen, App::Screen::Pause);
    EXPECT_TRUE(app->saveList.empty());  // nothing was saved or listed
}

TEST_F(PauseScreens, SaveAndReturnKeepsTheJourneyOpen)
{
    journey("world-a", "Camp");
    app->worldOpen = true;
    app->journeyId = "world-a";
    app->world.seed = 31337;
    app->screen = App::Screen::Pause;

    // A held assembly refuses the save: the pause menu stays.
    app->heldAssembly = 5;
    click(300.0f, 654.0f);
    EXPECT_EQ(app->screen, App::Screen::Pause);
    EXPECT_EQ(app->notice, "Place or cancel the held assembly before saving.");
    // With the hold cleared the same click goes through, which shows that the held assembly alone
    // caused the refusal.
    app->heldAssembly = 0;

    click(300.0f, 654.0f);
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    EXPECT_EQ(app->notice, "Manual save created");
    EXPECT_TRUE(app->worldOpen);
    ASSERT_EQ(app->saveList.size(), 1u);
    EXPECT_EQ(app->saveList[0].saves.size(), 1u);
    click(200.0f, 437.0f);  // CONTINUE
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_EQ(app->world.seed, 31337u);
}

// An empty save left by a crash or a full disk does not stop SAVE GAME, and stays as it is.
TEST_F(PauseScreens, SaveGameWorksBesideAnEmptySave)
{
    journey("world-a", "Camp");
    plantSave("world-a", manualSave(0), 31337);
    const std::filesystem::path empty = root() / "world-a" / manualSave(1);
    test::plant(empty, "");
    app->worldOpen = true;
    app->journeyId = "world-a";
    app->world.seed = 31337;
    app->screen = App::Screen::Pause;

    click(300.0f, 410.0f);  // SAVE GAME
    EXPECT_EQ(app->notice, "Manual save created");
    EXPECT_EQ(app->screen, App::Screen::Pause);
    // Each .sav entry adds 1: the planted save, the empty one and the one made by the click give
    // 3. Writing the new save over the empty file would leave 2.
    std::size_t saves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(root() / "world-a")) {
        saves += entry.path().extension() == ".sav";
    }
    EXPECT_EQ(saves, 3u);
    // file_size throws for a missing file, so the test stops here if the empty save is gone.
    ASSERT_TRUE(std::filesystem::is_regular_file(empty));
    EXPECT_EQ(std::filesystem::file_size(empty), 0u);
}

TEST_F(PauseScreens, TheFieldGuideReopensOnItsPage)
{
    app->screen = App::Screen::FieldGuide;
    click(1200.0f, 850.0f);  // WORKSHOP >
    EXPECT_TRUE(app->fieldGuideWorkshop);
    click(1200.0f, 850.0f);  // BACK on the workshop page
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    // Leaving and entering again must not reset the workshop flag, so the guide opens on the page
    // it was left on.
    app->setScreen(App::Screen::FieldGuide);
    EXPECT_TRUE(app->fieldGuideWorkshop);
    click(240.0f, 850.0f);  // < BASIC CONTROLS
    EXPECT_FALSE(app->fieldGuideWorkshop);
    app->worldOpen = true;
    click(200.0f, 850.0f);  // BACK with a journey open
    EXPECT_EQ(app->screen, App::Screen::Pause);
}

TEST_F(PauseScreens, SeventeenWorldsTakeThreePages)
{
    // At eight rows a page, 17 worlds fill pages 0 and 1 and leave 17 - 16 = 1 row on page 2. The
    // scroll value counts pages, not rows.
    app->journeysToDelete = fakeJourneys(17);
    app->screen = App::Screen::DeleteWorlds;
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 8);
    }
    clickPreviousPage();  // disabled on the first page
    EXPECT_EQ(app->deleteListScroll, 0);
    clickNextPage();
    EXPECT_EQ(app->deleteListScroll, 1);
    clickNextPage();
    EXPECT_EQ(app->deleteListScroll, 2);
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 1);
    }
    clickNextPage();  // disabled on the last page
    EXPECT_EQ(app->deleteListScroll, 2);
    clickPreviousPage();
    EXPECT_EQ(app->deleteListScroll, 1);
    // A scroll past the end is pulled back to the last page by the next frame: 9 becomes 2.
    app->deleteListScroll = 9;
    step();
    EXPECT_EQ(app->deleteListScroll, 2);
}

TEST_F(PauseScreens, EightWorldsHaveNoPagingAndOneIsSingular)
{
    app->journeysToDelete = fakeJourneys(8);
    app->screen = App::Screen::DeleteWorlds;
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 8);
        // This strip covers both page buttons, which are clicked at x 132 and 317, y 674. A count
        // of 0 shows that they are not drawn at all, rather than drawn as disabled.
        EXPECT_EQ(pixelsUnlike(shot, Rectangle{100.0f, 656.0f, 250.0f, 37.0f}, confirmationBackdrop, 3), 0);
    }
    clickNextPage();
    EXPECT_EQ(app->deleteListScroll, 0);

    // The delete button's label ends where "DELETE 1 WORLD" ends.
    const auto labelRight = [&] {
        const Shot shot(draw());
        const Vector2 from = app->ui.toScreen(110.0f, 785.0f);
        const Vector2 to = app->ui.toScreen(460.0f, 818.0f);
        // Stays -1 when no bright pixel is found, far from the expected position, so a missing
        // label fails the test.
        float right = -1.0f;
        for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y) {
            for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
                if (shot.at(static_cast<float>(x), static_cast<float>(y)).r > 150) {
                    right = std::max(right, static_cast<float>(x));
                }
            }
        }
        return right;
    };
    const auto expectedRight = [&](const char* label) {
        // The label starts at layout x 117. Its width is measured at the scaled font size and
        // spacing, so it is already in pixels and is added after the conversion.
        return app->ui.toScreen(117.0f, 0.0f).x +
               MeasureTextEx(app->ui.font, label, 23.0f * app->ui.scale, 0.5f * app->ui.scale).x;
    };
    app->journeysToDelete = fakeJourneys(1);
    EXPECT_NEAR(labelRight(), expectedRight("DELETE 1 WORLD"), 3.0f);
    app->journeysToDelete = fakeJourneys(2);
    EXPECT_NEAR(labelRight(), expectedRight("DELETE 2 WORLDS"), 3.0f);
}

TEST_F(PauseScreens, NothingToDeleteDisablesTheButtonAndCancelKeepsTheList)
{
    app->screen = App::Screen::DeleteWorlds;
    click(280.0f, 800.0f);
    EXPECT_EQ(app->screen, App::Screen::DeleteWorlds);

    // These worlds exist only in memory, so a rescan of the save folder would not find them and
    // the count of 3 below would fail.
    app->saveList = fakeJourneys(3);
    app->selectedJourney = 2;
    app->journeysToDelete = fakeJourneys(2);
    click(600.0f, 800.0f);  // CANCEL
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_TRUE(app->journeysToDelete.empty());
    EXPECT_EQ(app->selectedJourney, 2);  // switched directly: no rescan
    EXPECT_EQ(app->saveList.size(), 3u);
}

TEST_F(PauseScreens, TheLastSnapshotWarningNeedsASingleSave)
{
    // Each call replaces the list and the selection and returns to the confirmation, so the click
    // after both calls starts from the journey with two saves.
    const auto warningPixels = [&](int saves) {
        PlaythroughEntry journey{"world-a", "Camp", {}};
        for (int i = 0; i < saves; ++i) {
            journey.saves.push_back(SaveEntry{"/nowhere/manual_" + std::to_string(i) + ".sav", "Manual - x",
                                              "2025-01-02 03:04:05 UTC", 60.0f, false});
        }
        app->saveList = {journey};
        app->selectedJourney = 0;
        app->selectedSnapshot = 0;
        app->screen = App::Screen::DeleteSnapshot;
        const Shot shot(draw());
        return pixelsUnlike(shot, Rectangle{100.0f, 450.0f, 500.0f, 26.0f}, confirmationBackdrop, 40);
    };
    EXPECT_GT(warningPixels(1), 100);
    EXPECT_EQ(warningPixels(2), 0);

    // KEEP SAVE goes back with the selection kept.
    click(680.0f, 567.0f);
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_EQ(app->selectedSnapshot, 0);
}

TEST_F(PauseScreens, AnInvalidSnapshotShowsOnlyTheWayBack)
{
    app->saveList = fakeJourneys(1);
    app->selectedJourney = 0;
    // fakeJourneys gives the world no saves, so index 3 points past the end and there is no
    // snapshot to describe.
    app->selectedSnapshot = 3;
    app->screen = App::Screen::DeleteSnapshot;
    const Shot shot(draw());
    EXPECT_EQ(pixelsUnlike(shot, Rectangle{100.0f, 270.0f, 420.0f, 330.0f}, confirmationBackdrop, 3), 0);
    EXPECT_GT(pixelsUnlike(shot, Rectangle{550.0f, 540.0f, 260.0f, 54.0f}, confirmationBackdrop, 3), 1000);
}

}  // namespace
}  // namespace korvale
