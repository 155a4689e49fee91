/*
 * Checks the sky comparison first on small generated images, then inside a complete atmosphere
 * run. The image tests fix which pixels are sampled and how large a colour change must be to
 * count. The run test uses a hook to make one comparison see no change, then reads the outcome
 * from the return value, the text report, the exported pictures and the App's World.
 */
#include "selftest/world/atmosphere_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "gfx/image.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::Picture;
using selftesttest::playingApp;

// The channels add up to 300, which leaves room to change a pixel in either direction.
constexpr Color grey{100, 100, 100, 255};

// A sample counts once red, green and blue together differ by four: 102+101+101 is 304 against 300
// and counts, 303 does not, and alpha is ignored. Sampled columns and rows are multiples of four,
// so x=5 is skipped, and y=8 is already the bottom half of 16 rows.
TEST(ChangedSkySamples, CountsEveryFourthPixelOfTheTopHalfByColourSum)
{
    struct Case {
        const char* name;
        int x, y;
        Color changed;
        int expected;
    };
    const Case cases[] = {
        {"sum of four", 4, 4, Color{102, 101, 101, 255}, 1},
        {"one channel by four", 0, 0, Color{100, 100, 96, 255}, 1},
        {"sum of three", 4, 4, Color{101, 101, 101, 255}, 0},
        {"alpha only", 4, 4, Color{100, 100, 100, 0}, 0},
        {"between samples", 5, 4, Color{200, 200, 200, 255}, 0},
        {"last sampled row", 12, 4, Color{0, 0, 0, 255}, 1},
        {"bottom half", 4, 8, Color{0, 0, 0, 255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture first(GenImageColor(16, 16, grey));
        Picture second(GenImageColor(16, 16, grey));
        ImageDrawPixel(&second.image, c.x, c.y, c.changed);
        EXPECT_EQ(changedSkySamples(first.image, second.image), c.expected);
        // Swapping the pictures must give the same count, so a darker pixel weighs as much as a
        // brighter one.
        EXPECT_EQ(changedSkySamples(second.image, first.image), c.expected);
    }
}

TEST(ChangedSkySamples, CountsEverySampleAndNoneBelowTwoRows)
{
    Picture black(GenImageColor(16, 16, Color{0, 0, 0, 255}));
    Picture white(GenImageColor(16, 16, Color{255, 255, 255, 255}));
    // Rows 0 and 4 of 16 x 16, columns 0, 4, 8 and 12.
    EXPECT_EQ(changedSkySamples(black.image, white.image), 8);
    // With a height of 1 the top half holds no whole row, so the count is 0 although every pixel
    // differs.
    Picture thinBlack(GenImageColor(16, 1, Color{0, 0, 0, 255}));
    Picture thinWhite(GenImageColor(16, 1, Color{255, 255, 255, 255}));
    EXPECT_EQ(changedSkySamples(thinBlack.image, thinWhite.image), 0);
}

// Fed the start picture twice, the daylight comparison sees no change and fails; the
// rest still runs, proving a repeated elapsed time repeats the sky and the moon lights
// the night, and the App's own World is left alone.
TEST(AtmosphereCheck, OnePictureComparedWithItselfFailsTheDaylightCheck)
{
    App& app = playingApp(320, 200);
    const World before = app.world;
    std::ostringstream report;
    AtmosphereCheckHooks hooks;
    hooks.compareDaylightStartWithItself = true;
    EXPECT_FALSE(runAtmosphereCheck(app, report, hooks));
    const std::string text = report.str();
    // The lines are matched as one block, so their order and the absence of other lines between
    // them are tested too.
    EXPECT_NE(text.find("PASS: 0734-clouds-day-start.png\nPASS: 0734-clouds-day-later.png\n"
                        "Daylight changed sky samples=0\n"
                        "FAIL: Daylight cloud field moves/evolves at identical camera and solar position\n"
                        "PASS: 0734-clouds-day-repeat.png\n"
                        "PASS: Returning to saved elapsed time recreates the same daylight sky\n"
                        "PASS: Night sample uses moonlight with no visible sun\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("0.7.34 atmosphere application checks=9 failures=1\n"), std::string::npos) << text;
    for (const char* name : {"0734-clouds-day-start.png", "0734-clouds-moonlit-later.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "atmosphere-views" / name)) << name;
    }
    EXPECT_TRUE(app.world == before);
}

}  // namespace
}  // namespace korvale
