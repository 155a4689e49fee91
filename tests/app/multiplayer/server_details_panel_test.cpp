/*
 * Checks the text helpers behind the server details panel with plain calls, then drives the panel
 * itself in a window. The text cases pass their own width function or plain data, so they need no
 * App. The panel cases write a profiles file, load it into the App, select the server and draw; a
 * click runs through the same draw call, so the panel takes its input while it paints. Results are
 * read back from App fields or by counting bright pixels in a layout rectangle. Click points and
 * rectangles are layout units tied to the panel's layout, so moving a control means changing them
 * here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/multiplayer/server_details_panel.h"
#include "hosting/connection_profiles_file.h"
#include "tests/app/screens/ui_fixture.h"

namespace korvale {
namespace {

using uitest::Shot;

// Ten units per byte: 57 bytes fit in 570.
float tenPerByte(const std::string& text)
{
    return 10.0f * static_cast<float>(text.size());
}

// The break goes at the last blank that still leaves the first line within the width; that one
// blank is dropped and the rest is kept as it is. In the second case the text has 78 bytes and the
// last blank among the first 57 is at index 50, so the first line is the 50 a's and the second
// keeps its three inner blanks.
TEST(ServerDetailsText, DescriptionBreaksAtBlanksAndCutsLongWords)
{
    struct Case { const char* name; std::string text; std::string first; std::string second; };
    const std::string word(80, 'w');
    // An 80-byte word has no blank to break at, so it is cut after 57 bytes and 23 go to the
    // second line. With a blank in front, breaking there would leave the first line empty, so the
    // cut falls at the width again: the blank and 56 letters, then the other 24.
    const Case cases[] = {
        {"fits", "Quiet dunes", "Quiet dunes", ""},
        {"breaks before a blank", std::string(50, 'a') + " " + std::string(20, 'b') + "   tail",
         std::string(50, 'a'), std::string(20, 'b') + "   tail"},
        {"a word wider than the line", word, word.substr(0, 57), word.substr(57)},
        {"a blank only at the start", " " + word, (" " + word).substr(0, 57), word.substr(56)},
        {"empty", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DescriptionLines lines = splitDescription(c.text, 570.0f, tenPerByte);
        EXPECT_EQ(lines.first, c.first);
        EXPECT_EQ(lines.second, c.second);
    }
}

// Names may repeat on one server, so the label adds the first six characters of the identity, but
// only when another character shares the name. The play time also needs a last join whose identity
// is this character's.
TEST(ServerDetailsText, CharactersOfOneNameAreToldApartByIdentityAndLastJoin)
{
    // The two identities differ from their first character, so the six-character tags 3f9a1c and
    // 77b0e2 tell the two Bobs apart.
    const std::string bob1 = "3f9a1c" + std::string(58, 'a');
    const std::string bob2 = "77b0e2" + std::string(58, 'b');
    const std::vector<SavedCharacter> characters = {
        {"127.0.0.1:27840", "Bob", bob1, "127.0.0.1:27840"},
        {"127.0.0.1:27840", "Ann", std::string(64, 'c'), "127.0.0.1:27840"},
        {"127.0.0.1:27840", "Bob", bob2, "127.0.0.1:27840"},
    };
    // A fixed clock keeps the age exact: a join at now - 300 seconds is 5 minutes old and reads
    // "5m ago".
    const int64_t now = 1700000000;
    const ConnectionHistoryEntry lastJoin{"127.0.0.1:27840", now - 300, bob2};
    const ConnectionHistoryEntry annJoin{"127.0.0.1:27840", now - 300, std::string(64, 'c')};
    struct Case {
        const char* name;
        std::size_t index;
        const ConnectionHistoryEntry* lastJoin;
        const char* label;
    };
    // Ann is the last one played in her case and still gets the bare name, because a name of its
    // own needs neither tag nor time. The first Bob gets a tag but no time, since the join carries
    // the other Bob's identity. A null join means none is recorded.
    const Case cases[] = {
        {"a name of its own", 1, &annJoin, "Ann"},
        {"a shared name", 0, &lastJoin, "Bob  #3f9a1c"},
        {"the last one played", 2, &lastJoin, "Bob  #77b0e2  last played 5m ago"},
        {"no join recorded", 2, nullptr, "Bob  #77b0e2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(savedCharacterLabel(characters, c.index, c.lastJoin, now), c.label);
    }
}

TEST(ServerDetailsText, StatusFactsAndRules)
{
    struct Heat { int32_t value; const char* name; };
    // Values outside 0 to 3 take the nearest name: 7 reads HARSH and -2 reads OFF.
    for (const Heat h : {Heat{0, "OFF"}, Heat{1, "MILD"}, Heat{2, "STANDARD"}, Heat{3, "HARSH"}, Heat{7, "HARSH"},
                         Heat{-2, "OFF"}}) {
        EXPECT_EQ(heatName(h.value), h.name) << h.value;
    }
    // The one listing is filled in step by step, so each expectation rests on the fields set above
    // it. A fresh listing has an unknown status and shows dashes in place of numbers.
    net::ServerListing status;
    EXPECT_EQ(serverStatusLine(status), "STATUS PENDING    World details unavailable");
    EXPECT_EQ(serverFactsLine(status), "Version --    Players --    Ping --");
    status.statusKnown = true;
    status.campLabel = "Wasteland";
    EXPECT_EQ(serverStatusLine(status), "OFFLINE    Wasteland");
    status.online = true;
    status.version = "0.7.43";
    status.players = 3;
    EXPECT_EQ(serverStatusLine(status), "ONLINE    Wasteland");
    // With maxPlayers still at its default the limit reads Unlimited, and an unmeasured ping reads
    // "--".
    EXPECT_EQ(serverFactsLine(status), "Version 0.7.43    Players 3 / Unlimited    Ping --");
    status.maxPlayers = 4;
    // Zero is a measured ping, so it prints as "0 ms" and not as the dashes of an unknown one.
    status.pingMs = 0;
    EXPECT_EQ(serverFactsLine(status), "Version 0.7.43    Players 3 / 4    Ping 0 ms");
    status.dayLengthMinutes = 60.0f;
    // The share is a fraction of the cycle and is shown as a percentage: 0.25 becomes 25%.
    status.nightShare = 0.25f;
    status.heatSeverity = 7;
    status.thirstEnabled = false;
    EXPECT_EQ(serverCycleLine(status), "Cycle 60 min   Night 25%   Heat HARSH");
    EXPECT_EQ(serverNeedsLine(status), "Hunger ON   Thirst OFF");
}

// Draws only the details panel, with the App set up as if the multiplayer screen were open.
class DetailsPanel : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        uitest::UiWindow::SetUp();
        app->refreshSuspended = true;
        app->directorySettingLoaded = true;
        app->screen = App::Screen::Multiplayer;
    }

    // A saved server with the given number of characters, selected.
    std::string server(int characters)
    {
        // The file is read before it is changed, so a second call in one test adds to what the
        // first wrote. Putting an identity that is already there does not make a second entry:
        // server(3) followed by server(4) leaves four characters, not seven.
        ConnectionProfiles profiles;
        std::string message;
        EXPECT_TRUE(readConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
        const std::string key = profiles.rememberServer("Dune", "10.0.0.9:27840", "", "");
        for (int i = 0; i < characters; ++i) {
            // Character i gets the identity of 64 copies of the letter 'a' + i, so a test can name
            // it without looking it up: "Rider 1" is 64 b's.
            profiles.putCharacter(key, "Rider " + std::to_string(i), std::string(64, static_cast<char>('a' + i)));
        }
        EXPECT_TRUE(writeConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
        // The App sees the new server only after loading the file, so the write comes first, then
        // the load, then the selection by key.
        app->loadMultiplayerProfiles();
        app->selectSavedServer(key);
        return key;
    }

    Shot draw() { return Shot(frame([&] { app->drawServerDetailsPanel(); })); }

    void click(float x, float y)
    {
        clickWith(x, y, [this] { return draw(); });
    }

    int brightPixels(const Shot& shot, Rectangle layout) const
    {
        // Converts the layout rectangle to screen pixels and counts those with red above 120,
        // which text and field boxes reach and the bare panel does not. A count of 0 therefore
        // means that nothing was drawn there.
        const Rectangle r = app->ui.toScreen(layout);
        int count = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                const Color c = shot.at(static_cast<float>(x), static_cast<float>(y));
                count += c.r > 120 ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(DetailsPanel, NothingSelectedShowsNoFields)
{
    // With no selection, clicks where the fields would be must not give any of them the focus; -1
    // means no field has it.
    app->selectedServerKey.clear();
    const Shot shot = draw();
    EXPECT_GT(brightPixels(shot, Rectangle{774.0f, 220.0f, 300.0f, 40.0f}), 0);   // "SELECT A SERVER"
    EXPECT_EQ(brightPixels(shot, Rectangle{777.0f, 737.0f, 575.0f, 46.0f}), 0);   // no field boxes
    click(900.0f, 760.0f);
    click(1200.0f, 760.0f);
    EXPECT_EQ(app->focusedFieldId, -1);
}

TEST_F(DetailsPanel, CharacterListScrollsOnlyPastThree)
{
    server(3);
    // A scroll left over from a longer list is pulled back when the panel is drawn: three
    // characters fit without scrolling, so 5 becomes 0.
    app->savedCharacterScroll = 5;
    click(1000.0f, 641.0f);  // where "DOWN" would be
    EXPECT_EQ(app->savedCharacterScroll, 0);
    EXPECT_EQ(brightPixels(draw(), Rectangle{777.0f, 628.0f, 161.0f, 26.0f}), 0);

    // Four characters with three rows in view give a greatest scroll of 4 - 3 = 1, so the second
    // DOWN changes nothing.
    server(4);
    click(811.0f, 641.0f);  // "UP", disabled at the top
    EXPECT_EQ(app->savedCharacterScroll, 0);
    click(895.0f, 641.0f);  // "DOWN"
    EXPECT_EQ(app->savedCharacterScroll, 1);
    click(895.0f, 641.0f);
    EXPECT_EQ(app->savedCharacterScroll, 1);  // the greatest scroll
    click(811.0f, 641.0f);
    EXPECT_EQ(app->savedCharacterScroll, 0);
}

TEST_F(DetailsPanel, CharacterButtonsNewCharacterAndForget)
{
    server(2);
    // Starting a new character clears the chosen identity, fills in a default name and puts the
    // focus in the name field, whose id is 71.
    click(880.0f, 678.0f);  // "NEW CHARACTER"
    EXPECT_TRUE(app->newCharacterMode);
    EXPECT_EQ(app->selectedIdentity, "");
    EXPECT_EQ(app->joinName, "Wanderer");
    EXPECT_EQ(app->focusedFieldId, 71);
    click(1047.0f, 678.0f);  // "FORGET", off in new-character mode
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);

    // Rows are 44 units apart from y 492, and 19 more lands inside the second row. Choosing a
    // saved character ends new-character mode, takes over its name and drops the focus.
    click(900.0f, 492.0f + 44.0f + 19.0f);  // the second character
    EXPECT_FALSE(app->newCharacterMode);
    EXPECT_EQ(app->selectedIdentity, std::string(64, 'b'));
    EXPECT_EQ(app->joinName, "Rider 1");
    EXPECT_EQ(app->focusedFieldId, -1);

    // The button works now that a saved character is chosen. The character travels to the
    // ForgetCharacter screen in pendingForgetCharacter.
    click(1047.0f, 678.0f);  // "FORGET"
    EXPECT_EQ(app->screen, App::Screen::ForgetCharacter);
    ASSERT_TRUE(app->pendingForgetCharacter.has_value());
    EXPECT_EQ(app->pendingForgetCharacter->identity, std::string(64, 'b'));
}

TEST_F(DetailsPanel, WorldRulesOnlyForAnOnlineServer)
{
    // The status is stored under the same key as the selected server, which is how the panel finds
    // it. A known but offline status leaves the rules area empty; setting online is the only
    // change before the second draw.
    const std::string key = server(0);
    net::ServerListing status;
    status.statusKnown = true;
    status.campLabel = "Wasteland";
    app->statusMap[key] = status;
    const Rectangle rules{777.0f, 402.0f, 450.0f, 40.0f};
    EXPECT_EQ(brightPixels(draw(), rules), 0);
    app->statusMap[key].online = true;
    EXPECT_GT(brightPixels(draw(), rules), 0);
}

TEST_F(DetailsPanel, LongWordIsCutAndTheRestEndsInAnEllipsis)
{
    const std::string word(300, 'm');
    // Measures with the UI font at size 21 and spacing 0.5, so the cut is tested on real glyph
    // widths, not on a fixed width per byte.
    const auto width = [&](const std::string& text) { return MeasureTextEx(app->ui.font, text.c_str(), 21.0f, 0.5f).x; };
    const DescriptionLines lines = splitDescription(word, 570.0f, width);
    ASSERT_LT(lines.first.size(), word.size());
    // The first line fits and one more letter would not, so the cut is the longest possible. The
    // sizes add up to the whole word, so no byte is lost at the cut.
    EXPECT_LE(width(lines.first), 570.0f);
    EXPECT_GT(width(lines.first + "m"), 570.0f);
    EXPECT_EQ(lines.first.size() + lines.second.size(), word.size());
    // splitDescription leaves the second line at full length; fitListText is what shortens it to
    // the width and adds the dots.
    const std::string shown = app->fitListText(lines.second, 570.0f, 21.0f);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
}

}  // namespace
}  // namespace korvale
