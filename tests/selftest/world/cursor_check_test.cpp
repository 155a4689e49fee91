#include "selftest/world/cursor_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

TEST(VisibleReceiverPixel, NeedsRedFrom151AndGreenFrom101)
{
    struct Case {
        Color pixel;
        bool visible;
    };
    const Case cases[] = {
        {{150, 101, 0, 255}, false},
        {{151, 100, 0, 255}, false},
        {{151, 101, 0, 255}, true},
        {{237, 224, 198, 255}, true},  // the cream fill
        {{221, 149, 77, 255}, true},   // the accent fill of the pointing hand
        {{12, 17, 17, 255}, false},    // the ink outline
        {{0, 0, 0, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.pixel.r) << "/" << int(c.pixel.g));
        EXPECT_EQ(visibleReceiverPixel(c.pixel), c.visible);
    }
}

// The test programs' virtual display runs no window manager, so minimising keeps the
// focus: exactly the check that needs one fails, and the App is put back.
TEST(CursorCheck, WithoutAWindowManagerTheFocusLossCheckFails)
{
    App& app = selftesttest::playingApp();
    app.borderless = false;
    std::ostringstream report;

    EXPECT_FALSE(runCursorCheck(app, report));

    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Losing focus releases capture and stops drawing the game's pointer\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nCursor checks=26; failures="), std::string::npos);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.borderless);
    SetWindowState(FLAG_WINDOW_HIDDEN);
}

}  // namespace
}  // namespace korvale
