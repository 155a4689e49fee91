/*
 * Pins how captures are reported and counted, together with the measurements that judge a picture
 * or a set of posed enemies. The recording tests give recordCapture a rule and a verdict, then
 * read the text and counters of a FixtureReport. Where a failed capture must stop a run,
 * runGuarded turns the exception into a false return. The brightness tests build their pixels in
 * memory, with sample windows worked out for 1440 by 900.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/renderer/renderer_statistics.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/scene_captures.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

// Gathers what one recording can change, so that a table row can state all of it. threw becomes
// true only if the runtime_error carries the rule's own sentence; an error with another text
// leaves it false.
struct Outcome {
    std::string text;
    int32_t checks = 0;
    int32_t failures = 0;
    int32_t captures = 0;
    bool threw = false;
};

// Records one capture and copies the text and counters after the catch, because a failed Require
// writes its line and counts it before it throws. An exception of another type is not caught here
// and ends the calling test.
Outcome record(CheckForm form, const CaptureRule& rule, bool passed)
{
    std::ostringstream text;
    FixtureReport report{text, form};
    Outcome outcome;
    try {
        recordCapture(report, rule, "07-trailer.png", passed);
    } catch (const std::runtime_error& error) {
        outcome.threw = std::string(error.what()) == rule.sentence;
    }
    outcome.text = text.str();
    outcome.checks = report.checks;
    outcome.failures = report.failures;
    outcome.captures = report.captures;
    return outcome;
}

TEST(CaptureRecording, EachFormWritesItsLineAndMovesOnlyItsCounters)
{
    using R = CaptureRecording;
    using C = CaptureCounting;
    struct Case {
        const char* name;
        CheckForm form;
        CaptureRule rule;
        bool passed;
        const char* text;
        int32_t checks, failures, captures;
        bool threw;
    };
    // The three counters move independently. Always counts a capture even when the export failed,
    // WhenPassed only on success, and rows that give no counting value leave captures at 0.
    // UncountedLine and LineOnly write a line without touching checks or failures, while
    // FailuresOnly raises failures but not checks. The older form writes no colon after PASS or
    // FAIL.
    const Case cases[] = {
        {"fixed sentence passed", CheckForm::Current, {R::FixedSentence, "Sheet and barrel screenshot exports"}, true,
         "PASS: Sheet and barrel screenshot exports\n", 1, 0, 0, false},
        {"fixed sentence failed", CheckForm::Current, {R::FixedSentence, "Sheet and barrel screenshot exports"}, false,
         "FAIL: Sheet and barrel screenshot exports\n", 1, 1, 0, false},
        {"older fixed sentence", CheckForm::Older, {R::FixedSentence, "Factory lamp illumination checkpoint saved"},
         false, "FAIL Factory lamp illumination checkpoint saved\n", 1, 1, 0, false},
        {"file name", CheckForm::Current, {R::FileName, {}}, false, "FAIL: 07-trailer.png\n", 1, 1, 0, false},
        {"combat views count a failed export", CheckForm::Current,
         {R::FixedSentence, "Combat visual checkpoint exports", C::Always}, false,
         "FAIL: Combat visual checkpoint exports\n", 1, 1, 1, false},
        {"bus views passed", CheckForm::Older, {R::UncountedLine, "", C::WhenPassed}, true, "PASS 07-trailer.png\n", 0,
         0, 1, false},
        {"bus views failed", CheckForm::Older, {R::UncountedLine, "", C::WhenPassed}, false, "FAIL 07-trailer.png\n",
         0, 0, 0, false},
        {"require passed", CheckForm::Current,
         {R::Require, "Actual side validation camera shows the wheel-to-kingpin fit", C::WhenPassed}, true,
         "PASS: Actual side validation camera shows the wheel-to-kingpin fit\n", 1, 0, 1, false},
        {"require failed", CheckForm::Current,
         {R::Require, "Actual side validation camera shows the wheel-to-kingpin fit", C::WhenPassed}, false,
         "FAIL: Actual side validation camera shows the wheel-to-kingpin fit\n", 1, 1, 0, true},
        {"community line", CheckForm::Current, {R::LineOnly, {}}, false, "FAIL: 07-trailer.png\n", 0, 0, 0, false},
        {"raider failures only", CheckForm::Current, {R::FailuresOnly, "In-game raider capture exports"}, false,
         "FAIL: In-game raider capture exports\n", 0, 1, 0, false},
        {"raider passed", CheckForm::Current, {R::FailuresOnly, "In-game raider capture exports"}, true,
         "PASS: In-game raider capture exports\n", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = record(c.form, c.rule, c.passed);
        EXPECT_EQ(outcome.text, c.text);
        EXPECT_EQ(outcome.checks, c.checks);
        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_EQ(outcome.captures, c.captures);
        EXPECT_EQ(outcome.threw, c.threw);
    }
}

// The exception must skip the rest of the lambda, and runGuarded then adds a second FAIL line made
// of the stop text and the exception's message. That is why failures ends at 2 while checks stays
// at 1: the stop line is a failure but not a check. The rule counts passed captures only, so
// captures stays 0.
TEST(CaptureRecording, AFailedRequireEndsTheGuardedRunWithItsStopLine)
{
    std::ostringstream text;
    FixtureReport report{text};
    bool after = false;
    const CaptureRule rule{CaptureRecording::Require, "Actual side validation camera shows the wheel-to-kingpin fit",
                           CaptureCounting::WhenPassed};
    EXPECT_FALSE(runGuarded(report, stops::prefabRefit, [&] {
        recordCapture(report, rule, "user-copy-front-left-preview-side.png", false);
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(text.str(), "FAIL: Actual side validation camera shows the wheel-to-kingpin fit\n"
                          "FAIL: Refit diagnostic stopped: Actual side validation camera shows the wheel-to-kingpin fit\n");
    EXPECT_EQ(report.checks, 1);
    EXPECT_EQ(report.failures, 2);
    EXPECT_EQ(report.captures, 0);
}

// The limit is exclusive, so 1024 bytes fail and 1025 pass. A missing path and a directory must
// give an ordinary failed check as well.
TEST(CaptureFiles, OnlyAFileLargerThan1024BytesIsANonemptyImage)
{
    const test::TempDir dir;
    test::plant(dir.path / "1024.png", std::string(1024, 'x'));
    test::plant(dir.path / "1025.png", std::string(1025, 'x'));
    std::filesystem::create_directories(dir.path / "folder.png");
    struct Case {
        const char* file;
        bool passed;
    };
    const Case cases[] = {{"1024.png", false}, {"1025.png", true}, {"missing.png", false}, {"folder.png", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::ostringstream text;
        FixtureReport report{text};
        const CaptureRule workshop{CaptureRecording::Require, "Workshop visual checkpoint produces a nonempty image",
                                   CaptureCounting::None, true};
        // Under Require a false verdict throws, so the value returned by runGuarded mirrors the
        // verdict of nonemptyCaptureFile.
        const bool passed = runGuarded(report, stops::workshopSmoke, [&] {
            recordCapture(report, workshop, c.file, nonemptyCaptureFile(dir.path / c.file));
        });
        EXPECT_EQ(passed, c.passed);
        // Compares six characters of prefix and 52 of sentence. The rest is left out because a
        // failed case goes on with the stop line of runGuarded.
        EXPECT_EQ(text.str().substr(0, 58),
                  std::string(c.passed ? "PASS: " : "FAIL: ") + "Workshop visual checkpoint produces a nonempty image");
    }
}

// The sampled grid covers rows 378 to 520 and columns 604 to 834 in steps of two. That is 142 / 2
// + 1 = 72 rows and 230 / 2 + 1 = 116 columns, or 8352 samples.
TEST(CentreLuma, SamplesEverySecondPixelOfTheCentreOnAFullSizePicture)
{
    const int w = 1440;
    const int h = 900;
    // Only the sampled grid is white: any other pixel sampled lowers the mean.
    std::vector<Color> grid(static_cast<std::size_t>(w) * h, Color{0, 0, 0, 255});
    int gridPixels = 0;
    for (int y = 378; y <= 520; y += 2) {
        for (int x = 604; x <= 834; x += 2) {
            grid[static_cast<std::size_t>(y) * w + x] = Color{255, 255, 255, 255};
            ++gridPixels;
        }
    }
    EXPECT_EQ(gridPixels, 72 * 116);
    // The three channel weights add up to 1, so pure white gives 255. The tolerance absorbs the
    // rounding of weights that have no exact binary form.
    EXPECT_NEAR(centreLuma(grid.data(), w, h), 255.0, 1e-9);

    // Colours that vary with the position: the mean over the whole grid, computed here.
    std::vector<Color> ramp(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ramp[static_cast<std::size_t>(y) * w + x] =
                Color{static_cast<unsigned char>(x % 256), static_cast<unsigned char>(y % 256),
                      static_cast<unsigned char>((x * 7 + y * 3) % 256), 255};
        }
    }
    double sum = 0.0;
    for (int y = 378; y <= 520; y += 2) {
        for (int x = 604; x <= 834; x += 2) {
            const Color c = ramp[static_cast<std::size_t>(y) * w + x];
            // White pixels cannot reveal swapped channel weights, since only their sum matters
            // there. On the ramp the channels differ, so a swap changes the mean.
            sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
        }
    }
    EXPECT_NEAR(centreLuma(ramp.data(), w, h), sum / (72 * 116), 1e-9);
}

// A single pixel leaves the sample window empty. The mean must then be 0, since dividing 0.0 by 0
// would give NaN, which equals nothing.
TEST(CentreLuma, IsZeroWhenNothingIsSampled)
{
    const Color one{200, 200, 200, 255};
    EXPECT_EQ(centreLuma(&one, 1, 1), 0.0);
}

// Rows 423 to 476 are 54 and columns 691 to 747 are 57, so taking each pixel once gives 3078. A
// missed pixel lowers the sum by 1 and a pixel from outside raises it by 300. Alpha is 255
// throughout and must stay out of the sum.
TEST(DomeCentreSum, AddsEveryChannelOfTheCentreWindow)
{
    const int w = 1440;
    const int h = 900;
    // Rows 423..476 and columns 691..747 hold one unit; everything around holds a lot.
    std::vector<Color> pixels(static_cast<std::size_t>(w) * h, Color{100, 100, 100, 255});
    for (int y = 423; y <= 476; ++y) {
        for (int x = 691; x <= 747; ++x) {
            pixels[static_cast<std::size_t>(y) * w + x] = Color{1, 0, 0, 255};
        }
    }
    EXPECT_EQ(domeCentreSum(pixels.data(), w, h), 54.0 * 57.0);
}

// Both dimensions must match exactly; 721 against 720 is enough to fail.
TEST(HudViewport, PassesOnlyForTheRequestedSize)
{
    EXPECT_TRUE(hudViewportMatches(1280, 720, 1280, 720));
    EXPECT_FALSE(hudViewportMatches(1440, 900, 1280, 720));
    EXPECT_FALSE(hudViewportMatches(1280, 721, 1280, 720));
}

// Needs exactly three rigs, the finite flag, a lowest point above -0.1 and a highest point below
// 2.1, with both limits themselves failing. The NaN rows leave finite true, so the range tests
// must reject NaN by themselves. That works when they ask whether the value lies inside the range,
// because comparing NaN with < or > gives false.
TEST(PosedEnemies, ThreeFiniteGroundedMeshesPass)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int32_t rigs;
        bool finite;
        float lowest, highest;
        bool passes;
    };
    const Case cases[] = {
        {"within", 3, true, -0.09f, 2.09f, true},
        {"two meshes", 2, true, 0.0f, 1.8f, false},
        {"four meshes", 4, true, 0.0f, 1.8f, false},
        {"not finite", 3, false, 0.0f, 1.8f, false},
        {"NaN lowest", 3, true, nan, 1.8f, false},
        {"NaN highest", 3, true, 0.0f, nan, false},
        {"sunk", 3, true, -0.1f, 1.8f, false},
        {"too tall", 3, true, 0.0f, 2.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnemyRigReport rigs;
        rigs.rigs = c.rigs;
        rigs.finite = c.finite;
        rigs.lowestY = c.lowest;
        rigs.highestY = c.highest;
        EXPECT_EQ(posedEnemiesGrounded(rigs), c.passes);
    }
}

}  // namespace
}  // namespace korvale
