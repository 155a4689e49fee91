/*
 * Checks the chat overlay in three stages: breaking the log into lines, placing the lines and
 * their panel, and the pixels that reach the screen. The wrapping and layout tests call plain
 * functions with fixed times and, for wrapping, a made-up text measure, so their numbers can be
 * worked out by hand. The fixture tests draw frames with the app online in the Playing screen and
 * sample pixels at positions that follow from the same layout numbers.
 */
#include "app/multiplayer/chat_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "tests/app/core/app_frame_fixture.h"

namespace korvale {
namespace {

using uitest::AppFrames;
using uitest::blended;
using uitest::near;
using uitest::Shot;

// Ten layout units a byte: 53 bytes fit the 532-unit wrap width, 54 do not.
float tenPerByte(const std::string& text)
{
    return 10.0f * static_cast<float>(text.size());
}

std::deque<App::ChatEntry> oneMessage(const std::string& name, const std::string& text, double arrival = 100.0)
{
    return {App::ChatEntry{name, text, arrival}};
}

// The bool in an expected line is true for a message's first line and false for a continuation. A
// space becomes the break only when it lies past half of the bytes that fit; otherwise the line is
// cut after byte 53. In the half case the space has index 26 of 53, so 26 b's stay on the first
// line and 34 follow; one more a moves it to index 27 and the break happens there.
TEST(ChatWrap, BreaksAtALateSpaceElseHard)
{
    struct Case {
        const char* name;
        std::string sender;
        std::string text;
        std::vector<ChatLine> lines;
    };
    const std::string a23(23, 'a');
    const std::string b60(60, 'b');
    const Case cases[] = {
        {"fits on one line", "Ann", "hello there", {{"Ann: hello there", true}}},
        {"one wide word breaks after the last byte that fits",
         "A",
         std::string(100, 'x'),
         {{"A: " + std::string(50, 'x'), true}, {std::string(50, 'x'), false}}},
        {"a space at exactly half is not used",
         "B",
         a23 + " " + b60,
         {{"B: " + a23 + " " + std::string(26, 'b'), true}, {std::string(34, 'b'), false}}},
        {"a space past half is used",
         "B",
         a23 + "a " + b60,
         {{"B: " + a23 + "a", true}, {b60.substr(0, 53), false}, {b60.substr(53), false}}},
        {"leading spaces of a continuation are dropped",
         "C",
         std::string(40, 'a') + "    " + std::string(20, 'c'),
         {{"C: " + std::string(40, 'a') + "   ", true}, {std::string(20, 'c'), false}}},
        {"the byte after the fitting prefix may be the break",
         "D",
         std::string(50, 'd') + " " + std::string(10, 'e'),
         {{"D: " + std::string(50, 'd'), true}, {std::string(10, 'e'), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wrapChatLog(oneMessage(c.sender, c.text), false, 100.0, tenPerByte), c.lines);
    }
}

TEST(ChatWrap, MessagesExpireAfterTwelveSecondsWhileTheLineIsClosed)
{
    // At time 12.0 Old is exactly 12 seconds old and gone, while New, at 11.9, still shows, so the
    // limit itself counts as expired.
    const std::deque<App::ChatEntry> log{
        App::ChatEntry{"Old", "gone", 0.0},
        App::ChatEntry{"New", "here", 0.1},
    };
    const std::vector<ChatLine> newest{{"New: here", true}};
    EXPECT_EQ(wrapChatLog(log, false, 12.0, tenPerByte), newest);
    EXPECT_EQ(wrapChatLog(log, false, 11.9, tenPerByte).size(), 2u);
    EXPECT_EQ(wrapChatLog(log, true, 500.0, tenPerByte).size(), 2u);
    EXPECT_TRUE(wrapChatLog(log, false, 500.0, tenPerByte).empty());
}

TEST(ChatLayout, ShowsTheNewestSevenLinesAboveTheBaseline)
{
    struct Case {
        std::size_t lines;
        bool open;
        std::size_t skip, shown;
        Rectangle panel;
        float firstLineY;
    };
    // Lines are 25 units apart and end at 477, or at 399 with the line open. The panel starts 9
    // units above the first line and is 18 units taller than its lines, or 104 when open. Nine
    // lines show seven: closed, the first is at 477 - 175 = 302, the panel at 293 with height 175
    // + 18 = 193.
    const Case cases[] = {
        {0, false, 0, 0, {0.0f, 0.0f, 0.0f, 0.0f}, 477.0f},
        {0, true, 0, 0, {22.0f, 390.0f, 566.0f, 104.0f}, 399.0f},
        {1, false, 0, 1, {22.0f, 443.0f, 566.0f, 43.0f}, 452.0f},
        {9, false, 2, 7, {22.0f, 293.0f, 566.0f, 193.0f}, 477.0f - 175.0f},
        {9, true, 2, 7, {22.0f, 215.0f, 566.0f, 279.0f}, 399.0f - 175.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + (c.open ? " open" : " closed"));
        const ChatOverlayLayout layout = chatOverlayLayout(c.lines, c.open);
        EXPECT_EQ(layout.skip, c.skip);
        EXPECT_EQ(layout.shown, c.shown);
        EXPECT_FLOAT_EQ(layout.panel.x, c.panel.x);
        EXPECT_FLOAT_EQ(layout.panel.y, c.panel.y);
        EXPECT_FLOAT_EQ(layout.panel.width, c.panel.width);
        EXPECT_FLOAT_EQ(layout.panel.height, c.panel.height);
        EXPECT_FLOAT_EQ(layout.firstLineY, c.firstLineY);
    }
}

class ChatOverlay : public AppFrames {
protected:
    void SetUp() override
    {
        AppFrames::SetUp();
        app->screen = App::Screen::Playing;
        app->online = true;
    }
    void TearDown() override
    {
        app->online = false;
        AppFrames::TearDown();
    }
};

TEST_F(ChatOverlay, ShortPanelsAreFlatAndTallOnesUseTheSkin)
{
    // Alpha 235 of 255 lets about 8 percent of the cleared window through, so the expected colour
    // is the blend and not the panel colour itself.
    const Color flat = blended(Color{20, 29, 26, 235}, uiWindowClear);
    // The open line with an empty log: the panel (22, 390, 566, 104), flat without the
    // skin and through the skin with it.
    app->chatOpen = true;
    Color flatPanel{};
    {
        const Shot shot(draw());
        flatPanel = pixel(shot, 300.0f, 488.0f);
        EXPECT_TRUE(near(flatPanel, flat, 6));
        EXPECT_TRUE(near(pixel(shot, 30.0f, 393.0f), flat, 6));
        // The panel spans x 22 to 588 and y 390 to 494, so these three points lie just above,
        // below and to the right of it.
        EXPECT_TRUE(near(pixel(shot, 300.0f, 386.0f), uiWindowClear, 2));
        EXPECT_TRUE(near(pixel(shot, 300.0f, 498.0f), uiWindowClear, 2));
        EXPECT_TRUE(near(pixel(shot, 592.0f, 450.0f), uiWindowClear, 2));
    }
    useSkin();
    {
        const Shot shot(draw());
        const Color skinned = pixel(shot, 300.0f, 488.0f);
        EXPECT_GT(uitest::colourDistance(skinned, uiWindowClear), 20);
        EXPECT_GT(uitest::colourDistance(skinned, flatPanel), 3);
    }
    // One fresh line with the line closed: 43 units high at y 443, flat with the skin.
    app->chatOpen = false;
    app->chatLog.push_back(App::ChatEntry{"Ann", "hi", GetTime()});
    {
        const Shot shot(draw());
        EXPECT_TRUE(near(pixel(shot, 580.0f, 446.0f), flat, 6));
        EXPECT_TRUE(near(pixel(shot, 580.0f, 440.0f), uiWindowClear, 2));
        EXPECT_TRUE(near(pixel(shot, 580.0f, 489.0f), uiWindowClear, 2));
    }
}

TEST_F(ChatOverlay, NothingOfflineOrWithTheHudHidden)
{
    app->chatOpen = true;
    app->chatLog.push_back(App::ChatEntry{"Ann", "hi", GetTime()});
    // Covers the open panel with one line, y 365 to 494. The first shot proves that something is
    // drawn there, which gives the zero counts below their meaning. The HUD is shown again before
    // going offline, so each condition is tested alone.
    const Rectangle area{22.0f, 300.0f, 566.0f, 200.0f};
    {
        const Shot shot(draw());
        EXPECT_GT(pixelsUnlike(shot, area, uiWindowClear, 2), 1000);
    }
    app->hudHidden = true;
    {
        const Shot shot(draw());
        EXPECT_EQ(pixelsUnlike(shot, area, uiWindowClear, 2), 0);
    }
    app->hudHidden = false;
    app->online = false;
    {
        const Shot shot(draw());
        EXPECT_EQ(pixelsUnlike(shot, area, uiWindowClear, 2), 0);
    }
}

TEST_F(ChatOverlay, FirstLinesInSageContinuationsInCream)
{
    // Sage and cream differ most in red: count pixels of each in a text row.
    app->chatLog.push_back(App::ChatEntry{"Ann", std::string(60, 'W'), GetTime()});
    const Shot shot(draw());
    // The row positions below hold only for exactly two lines, so the wrap is checked first with
    // the real font.
    ASSERT_EQ(wrapChatLog(app->chatLog, false, GetTime(),
                          [&](const std::string& t) { return MeasureTextEx(app->ui.font, t.c_str(), 19.0f, 0.5f).x; })
                  .size(),
              2u);
    // The highest red along a row stands for the text colour, since the dark panel and the blended
    // glyph edges stay below a fully covered stroke. Half-unit steps keep thin strokes from being
    // missed.
    const auto reddest = [&](float y) {
        int best = 0;
        for (float x = 36.0f; x < 560.0f; x += 0.5f) {
            best = std::max(best, static_cast<int>(pixel(shot, x, y).r));
        }
        return best;
    };
    // Lines at 477 - 50 and 477 - 25, glyph middles about 10 units down.
    EXPECT_LT(reddest(437.0f), 175);
    EXPECT_GT(reddest(462.0f), 200);
}

}  // namespace
}  // namespace korvale
