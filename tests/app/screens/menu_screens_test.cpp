#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "tests/app/core/app_frame_fixture.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::Shot;

class MenuScreens : public AppFrames {
protected:
    // The load screen with the journeys on disk.
    void openLoadScreen()
    {
        app->setScreen(App::Screen::LoadJourney);
        step();
    }
    void clickJourneyRow(int k) { click(200.0f, 253.0f + 62.0f * static_cast<float>(k) + 28.0f); }
    void clickSnapshotRow(int r) { click(700.0f, 291.0f + 69.0f * static_cast<float>(r) + 30.0f); }
    void clickOlder() { click(620.0f, 746.0f); }
    void clickNewer() { click(470.0f, 746.0f); }
};

// The right end of the reddest text in a layout band: the window x of the last column
// holding a pixel with red above 150 and blue below 130 (accent and cream glyphs on the
// dark panels).
float textRightEdge(const Shot& shot, const Ui& ui, Rectangle band)
{
    const Vector2 from = ui.toScreen(band.x, band.y);
    const Vector2 to = ui.toScreen(band.x + band.width, band.y + band.height);
    float right = -1.0f;
    for (int y = static_cast<int>(from.y); y < static_cast<int>(to.y); ++y) {
        for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x) {
            const Color c = shot.at(static_cast<float>(x), static_cast<float>(y));
            if (c.r > 150 && c.b < 130 && static_cast<float>(x) > right) {
                right = static_cast<float>(x);
            }
        }
    }
    return right;
}

TEST_F(MenuScreens, TheVersionLineHasTwoSpacesAroundTheSlash)
{
    resize(1920, 1080);
    const Rectangle band{78.0f, 336.0f, 400.0f, 22.0f};
    const Shot menu(draw());
    // The same line drawn alone on a dark ground ends where the menu's does only when
    // the texts are equal.
    const auto inkEnd = [&](const char* text) {
        const Shot shot(frame([&] {
            DrawRectangleRec(app->ui.toScreen(Rectangle{0.0f, 0.0f, 590.0f, 900.0f}), Color{13, 24, 25, 255});
            app->ui.text(text, 78.0f, 338.0f, 17.0f, uiAccent, false);
        }));
        return textRightEdge(shot, app->ui, band);
    };
    const float right = textRightEdge(menu, app->ui, band);
    EXPECT_NEAR(right, inkEnd("TALMERAN  /  0.7.43"), 1.0f);
    EXPECT_GT(std::abs(right - inkEnd("TALMERAN / 0.7.43")), 3.0f);
    resize(1280, 720);
}

TEST_F(MenuScreens, ContinueAndLoadNeedAJourney)
{
    click(200.0f, 437.0f);  // CONTINUE
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    click(200.0f, 549.0f);  // LOAD JOURNEY
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
    EXPECT_FALSE(app->worldOpen);

    plantSave(journey("world-a", "Dunes"), manualSave(1), 77);
    app->saveList = SaveStore{app->saveRoot}.listPlaythroughs();
    click(200.0f, 549.0f);
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    app->setScreen(App::Screen::MainMenu);
    click(200.0f, 437.0f);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->world.seed, 77u);
}

TEST_F(MenuScreens, NewJourneyPreparesTheFormWithASixDigitSeedAndBegins)
{
    app->newWorldName = "Old name";
    app->newSeedText = "12345678";
    app->newHeatLevel = 1;
    click(200.0f, 493.0f);  // NEW JOURNEY
    EXPECT_EQ(app->screen, App::Screen::NewJourney);
    EXPECT_EQ(app->newWorldName, "Wanderer");
    ASSERT_FALSE(app->newSeedText.empty());
    EXPECT_LE(app->newSeedText.size(), 6u);
    EXPECT_EQ(app->newSeedText.find_first_not_of("0123456789"), std::string::npos) << app->newSeedText;
    EXPECT_EQ(app->newHeatLevel, 1);  // no journey open: the form keeps its heat

    app->newSeedText = "4242";
    click(280.0f, 789.0f);  // BEGIN JOURNEY
    EXPECT_EQ(app->screen, App::Screen::Playing) << app->notice;
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->world.seed, 4242u);

    app->worldOpen = false;
    app->setScreen(App::Screen::NewJourney);
    click(560.0f, 789.0f);  // BACK
    EXPECT_EQ(app->screen, App::Screen::MainMenu);

    // Over an open journey the form starts from its heat.
    app->worldOpen = true;
    app->world.heatSeverity = 3;
    click(200.0f, 493.0f);
    EXPECT_EQ(app->newHeatLevel, 3);
}

// BACK and DELETE SELECTED end above the backdrop's bottom border line, at the
// reference size and in a fitted window.
TEST_F(MenuScreens, TheJourneysBottomButtonsStayOffTheBorder)
{
    useSkin();
    app->hud.atlas = skin;
    journey("world-0", "Dust");
    for (const auto& [width, height] : {std::pair{1440, 900}, std::pair{1250, 800}}) {
        SCOPED_TRACE(width);
        resize(width, height);
        openLoadScreen();
        step();
        const Shot shot(draw());
        EXPECT_TRUE(uitest::bottomBorderUnbroken(shot, app->ui, 320.0f, {100.0f, 170.0f, 450.0f, 570.0f, 720.0f}));
    }
}

TEST_F(MenuScreens, TheJourneyListKeepsTheSelectionInView)
{
    for (int i = 0; i < 10; ++i) {
        journey("world-" + std::to_string(i), "Journey " + std::to_string(i));
    }
    openLoadScreen();
    ASSERT_EQ(app->saveList.size(), 10u);

    // The tenth selected: rows show the third to the tenth.
    app->selectedJourney = 9;
    clickJourneyRow(0);
    EXPECT_EQ(app->selectedJourney, 2);
    // The fifth selected: rows show the first to the eighth.
    app->selectedJourney = 4;
    clickJourneyRow(7);
    EXPECT_EQ(app->selectedJourney, 7);
    clickJourneyRow(0);
    EXPECT_EQ(app->selectedJourney, 0);

    click(108.0f, 766.0f);  // "<" is disabled on the first
    EXPECT_EQ(app->selectedJourney, 0);
    click(186.0f, 766.0f);  // ">"
    EXPECT_EQ(app->selectedJourney, 1);
    app->selectedJourney = 40;  // clamped
    step();
    EXPECT_EQ(app->selectedJourney, 9);
}

TEST_F(MenuScreens, SnapshotPagesMoveBySixAndClampAtTheEnd)
{
    journey("world-a", "Thirteen");
    for (int i = 0; i < 13; ++i) {
        plantSave("world-a", manualSave(i), static_cast<uint32_t>(i));
    }
    journey("world-b", "Six");
    for (int i = 0; i < 6; ++i) {
        plantSave("world-b", manualSave(i), static_cast<uint32_t>(i));
    }
    openLoadScreen();
    ASSERT_EQ(app->saveList.size(), 2u);
    const int32_t thirteen = app->saveList[0].id == "world-a" ? 0 : 1;
    ASSERT_EQ(app->saveList[static_cast<std::size_t>(thirteen)].saves.size(), 13u);

    clickJourneyRow(thirteen);
    struct Step {
        bool older;
        int32_t scroll;
    };
    const Step steps[] = {{true, 6}, {true, 7}, {true, 7}, {false, 1}, {false, 0}, {false, 0}};
    for (const Step& s : steps) {
        if (s.older) {
            clickOlder();
        } else {
            clickNewer();
        }
        EXPECT_EQ(app->snapshotListScroll, s.scroll);
    }

    clickJourneyRow(1 - thirteen);
    clickOlder();
    EXPECT_EQ(app->snapshotListScroll, 0);
}

TEST_F(MenuScreens, ASnapshotLoadsOnlyWhenItsPreviewLoaded)
{
    journey("world-a", "Mixed");
    plantSave("world-a", manualSave(2), 4242);
    plantSave("world-a", manualSave(1), 4241);
    openLoadScreen();
    ASSERT_EQ(app->saveList.size(), 1u);
    ASSERT_EQ(app->saveList[0].saves.size(), 2u);
    // The older one breaks after the list was read.
    test::plant(root() / "world-a" / manualSave(1), "not a save at all\n");

    const Rectangle message{1003.0f, 322.0f, 330.0f, 30.0f};
    const Color panel = [&] {
        const Shot shot(draw());
        return pixel(shot, 1340.0f, 700.0f);
    }();
    clickSnapshotRow(1);  // the broken one, older
    EXPECT_EQ(app->selectedSnapshot, 1);
    EXPECT_FALSE(app->selectedSnapshotValid);
    EXPECT_FALSE(app->selectedSnapshotError.empty());
    {
        const Shot shot(draw());
        EXPECT_GT(pixelsUnlike(shot, message, panel, 60), 100);  // "Cannot load this snapshot"
    }
    click(1080.0f, 802.0f);  // LOAD is disabled
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);
    EXPECT_FALSE(app->worldOpen);

    clickSnapshotRow(0);
    EXPECT_TRUE(app->selectedSnapshotValid);
    EXPECT_EQ(app->savePreviewWorld.seed, 4242u);
    click(1080.0f, 802.0f);
    EXPECT_EQ(app->screen, App::Screen::Playing);
    EXPECT_TRUE(app->worldOpen);
    EXPECT_EQ(app->world.seed, 4242u);
}

TEST_F(MenuScreens, TickedJourneysGoToTheDeleteConfirmation)
{
    journey("world-a", "A");
    journey("world-b", "B");
    openLoadScreen();
    click(570.0f, 856.0f);  // DELETE SELECTED (0) is disabled
    EXPECT_EQ(app->screen, App::Screen::LoadJourney);

    click(91.0f, 280.0f);  // tick the first
    EXPECT_EQ(app->tickedJourneys.size(), 1u);
    click(91.0f, 280.0f);  // and untick it
    EXPECT_TRUE(app->tickedJourneys.empty());
    click(145.0f, 811.0f);  // SELECT ALL
    EXPECT_EQ(app->tickedJourneys.size(), 2u);
    click(570.0f, 856.0f);
    EXPECT_EQ(app->screen, App::Screen::DeleteWorlds);
    EXPECT_EQ(app->journeysToDelete.size(), 2u);
}

TEST_F(MenuScreens, BackFromTheJourneysReturnsToTheScreenTheyWereOpenedFrom)
{
    journey("world-a", "Dunes");
    plantSave("world-a", manualSave(1), 77);
    app->saveList = SaveStore{app->saveRoot}.listPlaythroughs();  // LOAD JOURNEY needs a journey
    const auto backFromTheJourneys = [&] {
        EXPECT_EQ(app->screen, App::Screen::LoadJourney);
        click(170.0f, 856.0f);  // BACK
        return app->screen;
    };
    struct Case {
        const char* name;
        bool journeyOpen;
        App::Screen from;
        App::Screen back;
    };
    const Case cases[] = {
        {"main menu, nothing open", false, App::Screen::MainMenu, App::Screen::MainMenu},
        {"main menu over an open journey", true, App::Screen::MainMenu, App::Screen::MainMenu},
        {"pause", true, App::Screen::Pause, App::Screen::Pause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->worldOpen = c.journeyOpen;
        app->setScreen(c.from);
        if (c.from == App::Screen::MainMenu) {
            click(200.0f, 549.0f);  // LOAD JOURNEY
        } else {
            click(300.0f, 471.0f);  // LOAD GAME
        }
        EXPECT_EQ(backFromTheJourneys(), c.back);
    }

    // Back from a deletion confirmation, BACK still leads where it led.
    app->setScreen(App::Screen::MainMenu);
    click(200.0f, 549.0f);
    click(91.0f, 280.0f);   // tick the journey
    click(570.0f, 856.0f);  // DELETE SELECTED (1)
    ASSERT_EQ(app->screen, App::Screen::DeleteWorlds);
    click(600.0f, 800.0f);  // CANCEL
    EXPECT_EQ(backFromTheJourneys(), App::Screen::MainMenu);

    // Opened from play (F9), BACK pauses the journey.
    app->setScreen(App::Screen::Playing);
    app->setScreen(App::Screen::LoadJourney);
    EXPECT_EQ(backFromTheJourneys(), App::Screen::Pause);
}

}  // namespace
}  // namespace korvale
