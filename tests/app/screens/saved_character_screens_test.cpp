/*
 * Tests the screens for choosing a saved character and for forgetting one, using real frames,
 * clicks at fixed positions and the colours of drawn pixels. Characters are planted by writing a
 * connection profiles file and having the App load it, so the lists come through the same loading
 * path as stored data. Each test then sets the screen directly, draws or clicks, and checks the
 * App's state. The click positions and row spacing must match the screens' layout.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "hosting/connection_profiles_file.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/app/core/screen_pixels.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::Shot;

// Pads i + 1 to 64 hexadecimal digits, so 0 gives 63 zeros and a 1. The 65th character of the
// buffer holds the terminator.
std::string identityOf(int i)
{
    char text[65];
    std::snprintf(text, sizeof text, "%064x", i + 1);
    return text;
}

// Built from the inside out: the dark colour over the cleared window, then the row's colour over
// that result. Both are slightly transparent, so the order affects the final value.
const Color selectedRow = uitest::blended(Color{73, 91, 80, 235}, uitest::blended(Color{15, 26, 26, 247}, uiWindowClear));

class SavedCharacterScreens : public AppFrames {
protected:
    void SetUp() override
    {
        // The base class goes first, because the next line already uses the App.
        AppFrames::SetUp();
        app->refreshSuspended = true;  // no network
    }
    // count characters, each saved for a server of its own, seen from another address.
    void plantCharacters(int count)
    {
        ConnectionProfiles profiles;
        for (int i = 0; i < count; ++i) {
            // The key returned for the server ties the character to it.
            const std::string key =
                profiles.rememberServer("Home " + std::to_string(i), "10.0.0." + std::to_string(i + 1), "", "");
            profiles.putCharacter(key, "Rider " + std::to_string(i), identityOf(i));
        }
        std::string message;
        ASSERT_TRUE(writeConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
        // Differs from every planted server's address for the counts used here, so all the
        // characters belong to other servers.
        app->joinAddress = "10.0.0.99";
        app->loadMultiplayerProfiles();
        ASSERT_EQ(app->charactersOfOtherServers().size(), static_cast<std::size_t>(count));
    }
    // The height at which row k is clicked and sampled: rows are 65 apart, so row 0 is at 306 and
    // row 1 at 371.
    static float rowY(int k) { return 278.0f + 65.0f * static_cast<float>(k) + 28.0f; }
    int rowsWithText(const Shot& shot) const
    {
        int rows = 0;
        for (int k = 0; k < 6; ++k) {
            // A row counts as filled with more than ten cream pixels. The strips are 40 high and
            // 65 apart, so text in one row is not counted in the next.
            rows += uitest::pixelsNear(*app, shot, Rectangle{110.0f, rowY(k) - 20.0f, 400.0f, 40.0f}, uiCream, 10) >
                    10;
        }
        return rows;
    }
    void clickUse() { click(300.0f, 805.0f); }
};

TEST_F(SavedCharacterScreens, SevenCharactersMakeTwoPagesAndUseNeedsAChoice)
{
    plantCharacters(7);
    app->screen = App::Screen::SavedCharacterChoice;
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 6);
    }
    clickUse();  // nothing chosen: off
    EXPECT_EQ(app->screen, App::Screen::SavedCharacterChoice);
    EXPECT_EQ(app->notice, "");

    click(220.0f, 698.0f);  // ">"
    EXPECT_EQ(app->savedCharacterPage, 1);
    {
        const Shot shot(draw());
        EXPECT_EQ(rowsWithText(shot), 1);
    }
    click(220.0f, 698.0f);  // off on the last page
    EXPECT_EQ(app->savedCharacterPage, 1);
    // A page past the end is brought back to the last one by the next frame.
    app->savedCharacterPage = 5;
    step();
    EXPECT_EQ(app->savedCharacterPage, 1);

    // Index 6 is the first row of the second page, after the six rows of the first.
    const SavedCharacter last = app->charactersOfOtherServers()[6];
    click(700.0f, rowY(0));
    EXPECT_EQ(app->recoveryChoice.identity, last.identity);
    EXPECT_EQ(app->recoveryChoice.address, last.address);
    EXPECT_EQ(app->recoveryChoice.key, last.key);
    clickUse();
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);
    EXPECT_EQ(app->selectedIdentity, last.identity);
}

TEST_F(SavedCharacterScreens, AChoiceWithoutAKeyMatchesOnIdentityAndAddress)
{
    plantCharacters(2);
    app->screen = App::Screen::SavedCharacterChoice;
    const std::vector<SavedCharacter> others = app->charactersOfOtherServers();
    struct Case {
        const char* name;
        App::RecoveryChoice choice;
        bool first;
        bool second;
    };
    // The two flags say whether the first and second rows should look selected. Identity and
    // address must both match; a key, when given, must match as well, so the second rider's key on
    // the first rider selects neither row.
    const Case cases[] = {
        {"no key", {others[1].identity, others[1].address, ""}, false, true},
        {"its key", {others[0].identity, others[0].address, others[0].key}, true, false},
        {"another key", {others[0].identity, others[0].address, others[1].key}, false, false},
        {"another address", {others[0].identity, others[1].address, ""}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->recoveryChoice = c.choice;
        const Shot shot(draw());
        // Sampled far to the right of the strip where rowsWithText looks for names, to read the
        // row's fill. Comparing with the flag also checks that unselected rows are not
        // highlighted.
        EXPECT_EQ(uitest::near(pixel(shot, 1320.0f, rowY(0)), selectedRow, 6), c.first);
        EXPECT_EQ(uitest::near(pixel(shot, 1320.0f, rowY(1)), selectedRow, 6), c.second);
    }
    click(650.0f, 805.0f);  // CANCEL
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);
}

TEST_F(SavedCharacterScreens, ForgettingAsksFirstAndKeepingChangesNothing)
{
    plantCharacters(1);
    // A copy, so it can be set as pending again after KEEP CHARACTER has cleared it.
    const SavedCharacter rider = app->charactersOfOtherServers()[0];
    const Rectangle nameBlock{100.0f, 255.0f, 900.0f, 240.0f};

    // Nothing to forget: the header and KEEP CHARACTER alone.
    app->pendingForgetCharacter.reset();
    app->screen = App::Screen::ForgetCharacter;
    {
        const Shot shot(draw());
        EXPECT_EQ(uitest::inkOver(*app, shot, nameBlock), 0);
    }
    // The position of FORGET LOCAL CHARACTER, which must do nothing while no character is pending.
    click(300.0f, 805.0f);
    EXPECT_EQ(app->screen, App::Screen::ForgetCharacter);
    EXPECT_EQ(app->notice, "");

    app->pendingForgetCharacter = rider;
    {
        const Shot shot(draw());
        EXPECT_GT(uitest::pixelsNear(*app, shot, nameBlock, uiAccent, 10), 10);
    }
    click(670.0f, 805.0f);  // KEEP CHARACTER
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);
    EXPECT_FALSE(app->pendingForgetCharacter.has_value());
    EXPECT_EQ(app->charactersOfOtherServers().size(), 1u);

    // Keeping the character cleared the pending one and left the screen, so both are set again.
    app->pendingForgetCharacter = rider;
    app->screen = App::Screen::ForgetCharacter;
    click(300.0f, 805.0f);  // FORGET LOCAL CHARACTER
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);
    EXPECT_EQ(app->notice, "Local character identity forgotten. The server character and inventory are unchanged.");
    EXPECT_TRUE(app->charactersOfOtherServers().empty());
}

}  // namespace
}  // namespace korvale
