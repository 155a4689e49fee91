/*
 * Takes the capture helpers through to the disk: a frame is presented and exported, and in several
 * tests the picture is read back to check its size or pixels. Pictures go to the parent of the
 * app's save folder or into a folder below it. The rule handed over with a capture decides which
 * counters of the report move. Failures are provoked with a directory that was never made and with
 * a file standing where a directory is needed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "selftest/support/app_captures.h"
#include "selftest/support/scene_captures.h"
#include "sim/construction/part.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::Picture;
using selftesttest::playingApp;
using selftesttest::presentColour;
using selftesttest::TestReport;

TEST(SceneCaptures, RenderAndCaptureWritesTheWindowIntoAFreshSubFolder)
{
    App& app = playingApp();
    const std::filesystem::path folder = captureFolder(app, "poi-views");
    EXPECT_EQ(folder, app.saveRoot.parent_path() / "poi-views");
    // An assertion rather than an expectation, because the export below cannot succeed without
    // this directory.
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    TestReport t;
    SceneCaptureView view;
    // One frame is enough, as only the size of the picture is examined and not its content.
    view.frames = 1;
    view.camera = stationCamera(app.world.playerPosition, Vec3{0.0, 2.0, 6.0}, Vec3{0.0, 1.0, 0.0}, 55.0f);
    EXPECT_TRUE(renderAndCaptureScene(app, t.report, view, folder, "0734-station-shop.png",
                                      CaptureRule{CaptureRecording::FileName, {}}));
    EXPECT_EQ(t.text.str(), "PASS: 0734-station-shop.png\n");
    EXPECT_EQ(t.report.checks, 1);
    EXPECT_EQ(t.report.failures, 0);
    const Picture written(LoadImage((folder / "0734-station-shop.png").c_str()));
    // Compared with the current window size, so the test does not depend on the size playingApp
    // chooses.
    EXPECT_EQ(written.image.width, GetScreenWidth());
    EXPECT_EQ(written.image.height, GetScreenHeight());
}

// The first picture is mostly red and the second mostly blue. Reading red 30 and blue 200 at the
// centre shows that the second export replaced the file instead of leaving the old one in place.
// Both captures count as checks, although they share a file.
TEST(SceneCaptures, ASecondCaptureOfTheSameNameReplacesTheFirst)
{
    App& app = playingApp();
    const std::filesystem::path parent = saveRootParent(app);
    TestReport t;
    const CaptureRule rule{CaptureRecording::FixedSentence, "Item validation screenshot exports"};
    presentColour(Color{200, 30, 30, 255});
    ASSERT_TRUE(captureScene(t.report, parent, "0728-item-cards.png", rule));
    presentColour(Color{30, 30, 200, 255});
    ASSERT_TRUE(captureScene(t.report, parent, "0728-item-cards.png", rule));
    const Picture written(LoadImage((parent / "0728-item-cards.png").c_str()));
    const Color c = written.at(written.image.width / 2, written.image.height / 2);
    EXPECT_EQ(c.r, 30);
    EXPECT_EQ(c.b, 200);
    EXPECT_EQ(t.report.checks, 2);
}

TEST(SceneCaptures, AnExportIntoAMissingFolderIsAFailedCheckNotAThrow)
{
    App& app = playingApp();
    const std::filesystem::path missing = saveRootParent(app) / "never-made";
    TestReport t;
    presentColour(Color{90, 90, 90, 255});
    // Starts as true so that the later EXPECT_FALSE can only be met by a value that captureScene
    // returned.
    bool passed = true;
    EXPECT_NO_THROW(passed = captureScene(t.report, missing, "0733-barrel-lid.png",
                                          CaptureRule{CaptureRecording::FixedSentence,
                                                      "Sheet and barrel screenshot exports"}));
    EXPECT_FALSE(passed);
    EXPECT_EQ(t.text.str(), "FAIL: Sheet and barrel screenshot exports\n");
    EXPECT_EQ(t.report.checks, 1);
    EXPECT_EQ(t.report.failures, 1);
    // A failed export must not create the directory on the way; making directories is left to
    // captureFolder.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // The bus views' line in the older form counts nothing and leaves the captures short.
    TestReport bus(CheckForm::Older);
    captureScene(bus.report, missing, "01-bus-front.png",
                 CaptureRule{CaptureRecording::UncountedLine, "", CaptureCounting::WhenPassed});
    EXPECT_EQ(bus.text.str(), "FAIL 01-bus-front.png\n");
    EXPECT_EQ(bus.report.checks, 0);
    EXPECT_EQ(bus.report.captures, 0);
}

TEST(SceneCaptures, AFolderThatCannotBeMadeThrows)
{
    App& app = playingApp();
    // A regular file cannot have a directory below it, so creating a-file/views has to fail.
    // Unlike a failed export, this reaches the caller as an exception and not as a FAIL line.
    test::plant(saveRootParent(app) / "a-file", "x");
    EXPECT_THROW(captureFolder(app, "a-file/views"), std::filesystem::filesystem_error);
}

// The text is compared whole, which fixes the order: the size line first, then the export line.
// Reading 1280 by 720 back from the file confirms that the picture itself has the requested size.
TEST(AppCaptures, TheHudCaptureChecksTheRequestedSizeBeforeItsExport)
{
    App& app = playingApp();
    TestReport t;
    hudCapture(app, t.report, 1280, 720, "hud-720p.png");
    EXPECT_EQ(t.text.str(), "PASS: HUD render uses requested viewport resolution\n"
                            "PASS: HUD comparison screenshot exported\n");
    EXPECT_EQ(t.report.checks, 2);
    EXPECT_EQ(t.report.failures, 0);
    const Picture written(LoadImage((saveRootParent(app) / "hud-720p.png").c_str()));
    EXPECT_EQ(written.image.width, 1280);
    EXPECT_EQ(written.image.height, 720);
}

TEST(AppCaptures, TheCharacterCaptureCountsANonemptyImage)
{
    App& app = playingApp();
    // Both timers start above zero, so finding them at 0 afterwards shows that the two hide steps
    // cleared them.
    app.noticeTime = 3.0f;
    app.screenshotToastTime = 2.0f;
    TestReport t;
    AppCaptureSteps steps;
    steps.hideNotice = true;
    steps.hideScreenshotNotice = true;
    // Require throws on a failed capture, so reaching the expectations below already implies a
    // pass. WhenPassed then brings captures to 1.
    const CaptureRule rule{CaptureRecording::Require, "Character visual checkpoint exports a nonempty image",
                           CaptureCounting::WhenPassed, true};
    EXPECT_TRUE(captureApp(app, t.report, captureFolder(app, "character-views"), "02-base-front.png", steps, rule));
    EXPECT_EQ(t.text.str(), "PASS: Character visual checkpoint exports a nonempty image\n");
    EXPECT_EQ(t.report.captures, 1);
    EXPECT_EQ(app.noticeTime, 0.0f);
    EXPECT_EQ(app.screenshotToastTime, 0.0f);
}

// The two lines judge different things, so one can pass while the other fails: the picture is
// exported, but there are not three posed meshes to examine. checks stays at 0 even though two
// lines are written, and only the failed one moves a counter.
TEST(AppCaptures, TheRaiderCaptureCountsFailuresOnly)
{
    App& app = playingApp();
    TestReport t;
    // No raider drawn: the posed-enemy check fails.
    banditCapture(app, t.report, saveRootParent(app), "01-raider-lineup.png");
    EXPECT_EQ(t.text.str(), "PASS: In-game raider capture exports\n"
                            "FAIL: All posed enemy meshes remain finite and grounded\n");
    EXPECT_EQ(t.report.checks, 0);
    EXPECT_EQ(t.report.failures, 1);
}

// The export into the missing directory comes first, to show that its failure does not hinder the
// next one. No counter moves in either case, so a caller learns of a failure only from the return
// value or the text.
TEST(AppCaptures, TheCommunityCaptureReturnsItsExportAndCountsNothing)
{
    App& app = playingApp();
    TestReport t;
    EXPECT_FALSE(communityCapture(app, t.report, saveRootParent(app) / "never-made", "0741-credits.png"));
    EXPECT_TRUE(communityCapture(app, t.report, saveRootParent(app), "0741-main-menu.png"));
    EXPECT_EQ(t.text.str(), "FAIL: 0741-credits.png\nPASS: 0741-main-menu.png\n");
    EXPECT_EQ(t.report.checks, 0);
    EXPECT_EQ(t.report.failures, 0);
}

TEST(AppCaptures, TheDomeCapturePutsThePlayerBackAndSumsTheWrittenCentre)
{
    App& app = playingApp();
    Part dome;
    dome.kind = static_cast<int32_t>(PartKind::PlywoodPanel);
    // The part is handed straight to domeCapture and is not added to the world here, so the world
    // comparison below stays a plain before and after.
    dome.position = app.world.playerPosition + Vec3{2.0, 2.5, -6.0};
    dome.size = Vec3{2.0, 0.1, 2.0};
    // Angles other than zero, so that a capture which merely reset the view would not compare
    // equal to the copy.
    app.world.playerYaw = 0.3f;
    app.world.playerPitch = -0.2f;
    const World before = app.world;
    for (const char* file : {"dome-on-night.png", "dome-model-day.png"}) {
        SCOPED_TRACE(file);
        TestReport t;
        const double sum = domeCapture(app, t.report, dome, file);
        EXPECT_EQ(t.text.str(), "PASS: Dome visual checkpoint exported\n");
        EXPECT_TRUE(app.world == before);
        const Picture written(LoadImage((saveRootParent(app) / file).c_str()));
        // The sum is worked out again from the file, which ties the returned value to the picture
        // that was written. Exact comparison is fine because both sides add whole channel values,
        // which a double holds without rounding. LoadImageColors allocates the array, so it has to
        // be released with UnloadImageColors.
        Color* pixels = LoadImageColors(written.image);
        EXPECT_EQ(sum, domeCentreSum(pixels, written.image.width, written.image.height));
        UnloadImageColors(pixels);
    }
}

}  // namespace
}  // namespace korvale
