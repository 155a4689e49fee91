/*
 * Checks the smoke run from its timetable up to its verdict. The first tests are plain
 * calculations: on which frames the tour stages and captures its views, and how views and row
 * results become an exit value. The others drive the real main loop with a scripted frame source,
 * then read the verdict, the error output and the report file. In those runs the frames come
 * first, then the report header, then the rows in order, and the cases break that chain at
 * different places. The fixture lends the shared App a temporary save root and gives the old one
 * back.
 */
#include "selftest/smoke/smoke_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/core/main_loop.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;

// View k is captured on frame 7 + 12k, and its scene is staged eight frames earlier. View 1 is
// staged on frame 11 and captured on 19; view 24, the last, is staged on 287 and captured on 295.
TEST(SmokeTour, ScenesAreStagedAndCapturedOnTheirFramesInOrder)
{
    const std::vector<TourStop>& tour = smokeTour();
    const std::vector<std::string> names{
        "01-menu.png",          "02-camp.png",          "03-station.png",        "04-build.png",
        "05-options.png",       "06-driving.png",       "07-saves.png",          "08-new-game.png",
        "09-guide.png",         "10-inventory.png",     "11-third-person.png",   "12-fire-on.png",
        "13-fire-off.png",      "14-night-sky.png",     "15-diner.png",          "16-water-tower.png",
        "17-scrapyard.png",     "18-three-wheels.png",  "19-headlights-radar.png", "20-dashboard-radar.png",
        "21-radio-settings.png", "22-dead-tree.png",    "23-harvested-stump.png", "24-remote-poi.png",
        "25-delete-confirm.png"};
    // Fatal on a mismatch, because the loop indexes names by the tour's positions.
    ASSERT_EQ(tour.size(), names.size());
    for (std::size_t k = 0; k < tour.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(tour[k].file, names[k]);
        EXPECT_EQ(tour[k].captureFrame, static_cast<int32_t>(7 + 12 * k));
        // The first view shows the App as it starts, so it has no staging and carries -1 as its
        // frame.
        EXPECT_EQ(tour[k].stagingFrame, k == 0 ? -1 : static_cast<int32_t>(11 + 12 * (k - 1)));
        EXPECT_EQ(static_cast<bool>(tour[k].staging), k != 0);
    }
    // Over the whole run, exactly those frames stage and capture, and each scene gets
    // its eight frames between staging and capture.
    int32_t stagings = 0;
    int32_t captures = 0;
    for (uint64_t f = 0; f < static_cast<uint64_t>(smokeTourFrames); ++f) {
        SCOPED_TRACE(f);
        const TourStop* staged = tourStagingAt(tour, f);
        // The upper bound is needed because frame 299 also fits the step of 12 but has no view
        // left to stage.
        EXPECT_EQ(staged != nullptr, f >= 11 && (f - 11) % 12 == 0 && f <= 11 + 12 * 23);
        // Captures are asked for by the number of frames finished, hence f + 1: the picture of
        // frame 7 is due once 8 frames are done.
        const TourStop* captured = tourCaptureAfter(tour, f + 1);
        EXPECT_EQ(captured != nullptr, f >= 7 && (f - 7) % 12 == 0);
        if (staged != nullptr) {
            ++stagings;
            EXPECT_EQ(staged->captureFrame, static_cast<int32_t>(f) + 8);
        }
        if (captured != nullptr) {
            ++captures;
            EXPECT_EQ(captured->captureFrame, static_cast<int32_t>(f));
        }
    }
    EXPECT_EQ(stagings, 24);
    EXPECT_EQ(captures, 25);
    // With no frame finished there is no picture to take.
    EXPECT_EQ(tourCaptureAfter(tour, 0), nullptr);
}

TEST(SmokeVerdict, PassesOnlyWithEveryViewAndEveryRowPassingByItsRule)
{
    // What a good result is depends on the rule: 1 for a routine or a reported suite, 0 for a
    // suite that counts failures. The last field marks a row the build does not contain.
    const SmokeRowResult routineTrue{SmokeRule::ReturnedTrue, 1, false};
    const SmokeRowResult suiteClean{SmokeRule::CountedNoFailure, 0, false};
    const SmokeRowResult reportedTrue{SmokeRule::ReportedSuccess, 1, false};
    struct Case {
        const char* name;
        int32_t views;
        std::vector<SmokeRowResult> rows;
        int expected;
    };
    // Each failing case spoils just one row or the view count, so a rule that is ignored shows up
    // as a wrong 0.
    const Case cases[] = {
        {"all passing", 25, {routineTrue, suiteClean, reportedTrue}, 0},
        {"a row this build lacks fails the run", 25, {routineTrue, {SmokeRule::ReturnedTrue, 0, true}}, 1},
        {"a failure in a counted suite", 25, {routineTrue, {SmokeRule::CountedNoFailure, 1, false}, reportedTrue}, 1},
        {"a false routine", 25, {{SmokeRule::ReturnedTrue, 0, false}, suiteClean, reportedTrue}, 1},
        {"a failed reported suite", 25, {routineTrue, suiteClean, {SmokeRule::ReportedSuccess, 0, false}}, 1},
        {"24 views", 24, {routineTrue, suiteClean, reportedTrue}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(smokeVerdict(c.views, 25, c.rows), c.expected);
    }
}

// Frames from a loop that asks to close once frameToClose frames have been drawn.
struct CountingSource {
    // Counts how often the loop has asked whether to close, which is once per frame.
    uint64_t frames = 0;
    // The default is never reached, so such a run ends by its script and not by the window.
    uint64_t frameToClose = UINT64_MAX;
    FrameSource source()
    {
        FrameSource s;
        // The old count is compared before it goes up: with frameToClose 100, the first 100
        // questions answer no and the next answers yes. The lambda holds this, so the
        // CountingSource must outlive the loop.
        s.closeRequested = [this] { return frames++ == frameToClose; };
        s.frameTime = [] { return 1.0f / 60.0f; };
        s.focused = [] { return false; };
        return s;
    }
};

// The test App with no journey open, on the options page, whose frames cost little, for
// the runs without a tour; restored after.
class SmokeRunLoop : public ::testing::Test {
protected:
    test::TempDir directory;
    App& app = selftesttest::playingApp();
    // Members are initialised in the order they are declared, so app has to stand above the two
    // saved values that read it.
    fs::path savedRoot = app.saveRoot;
    int32_t savedShadows = app.options.shadows;

    void SetUp() override
    {
        fs::create_directories(directory.path / "saves");
        app.saveRoot = directory.path / "saves";
        app.screen = App::Screen::OptionsMenu;
        app.worldOpen = false;
        app.journeyId.clear();
        // A finished run leaves this false, so it is set again before each new loop.
        app.running = true;
        app.options.shadows = 0;
    }
    void TearDown() override
    {
        // Put back here, while the temporary directory still exists; that member is destroyed only
        // after TearDown.
        app.saveRoot = savedRoot;
        app.running = true;
        app.options.shadows = savedShadows;
    }

    int run(SmokeRun& smoke, CountingSource& frames)
    {
        // Held in a local because the loop is given a pointer to it. The verdict is read only once
        // the loop has returned.
        const ScriptedFrameSteps steps = smoke.frameSteps();
        runMainLoop(app, frames.source(), &steps);
        return smoke.verdict();
    }
    fs::path reportPath() const { return directory.path / "render-report.txt"; }
};

SmokeRow row(const std::string& name, SmokeCall call, SmokeRule rule)
{
    return SmokeRow{name, std::move(call), rule};
}

TEST_F(SmokeRunLoop, TheHeaderAndRowsFollowTheLastFrameAndTheRowsDecide)
{
    std::vector<std::string> ran;
    // Builds a row that notes its name in ran, writes one PASS line and returns the given result.
    // The inner lambda copies name and result, since they are gone when the row is finally called,
    // but refers to ran, which lives as long as the test.
    const auto writer = [&ran](const std::string& name, int32_t result) {
        return [&ran, name, result](App&, std::ostream& report) {
            ran.push_back(name);
            report << "PASS: " << name << '\n';
            return result;
        };
    };
    // An empty call stands for a row that was not built. It fails the run, yet the row after it
    // still runs.
    std::vector<SmokeRow> rows{row("first", writer("first", 1), SmokeRule::ReturnedTrue),
                               row("not built", {}, SmokeRule::ReturnedTrue),
                               row("clean suite", writer("clean suite", 0), SmokeRule::CountedNoFailure)};
    {
        SmokeRun smoke(directory.path, {}, rows);
        CountingSource frames;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(smoke, frames), 1);  // the row this build lacks
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find("Smoke row not built is not part of this build; the run fails.\n"), std::string::npos);
        EXPECT_NE(errors.find("Smoke row clean suite: "), std::string::npos) << errors;
        // The loop asked 300 times and no more: after the last frame the run itself stops the App.
        EXPECT_EQ(frames.frames, 300u);
        EXPECT_FALSE(app.running);
    }
    const std::string report = test::readFile(reportPath());
    // rfind from position 0 matches only at the very start of the text. The number after Triangles
    // is left open.
    EXPECT_EQ(report.rfind("Captured views=0\nSeed=1977\nTriangles=", 0), 0u) << report;
    EXPECT_NE(report.find("\nFrames=300\nPASS: first\nPASS: clean suite\n"), std::string::npos) << report;
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "clean suite"}));

    // Every row built and passing: the run passes.
    rows[1] = row("second", writer("second", 1), SmokeRule::ReturnedTrue);
    {
        app.running = true;
        SmokeRun clean(directory.path, {}, rows);
        CountingSource frames;
        EXPECT_EQ(run(clean, frames), 0);
    }

    // A counted suite with one failure turns the verdict although its lines pass.
    rows[2] = row("clean suite", writer("failing suite", 1), SmokeRule::CountedNoFailure);
    app.running = true;
    SmokeRun failing(directory.path, {}, rows);
    CountingSource frames;
    EXPECT_EQ(run(failing, frames), 1);
}

TEST_F(SmokeRunLoop, AWindowClosedDuringTheTourFailsWithoutAReport)
{
    bool rowRan = false;
    SmokeRun smoke(directory.path, {},
                   {row("any", [&rowRan](App&, std::ostream&) { rowRan = true; return 1; }, SmokeRule::ReturnedTrue)});
    CountingSource frames;
    // Well before the last of the 300 frames, so neither the report nor the rows are reached and
    // the verdict has to be a failure.
    frames.frameToClose = 100;
    EXPECT_EQ(run(smoke, frames), 1);
    EXPECT_FALSE(app.running);
    EXPECT_FALSE(rowRan);
    EXPECT_FALSE(fs::exists(reportPath()));
}

TEST_F(SmokeRunLoop, AReportThatCannotBeOpenedFailsWithOneLine)
{
    // A directory in the report's place makes opening the file fail. The rows have nowhere to
    // write, so they must not run.
    fs::create_directories(reportPath());
    bool rowRan = false;
    SmokeRun smoke(directory.path, {},
                   {row("any", [&rowRan](App&, std::ostream&) { rowRan = true; return 1; }, SmokeRule::ReturnedTrue)});
    CountingSource frames;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run(smoke, frames), 1);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Compared whole, so a second line of output would fail too.
    EXPECT_EQ(errors, "Could not write the report " + reportPath().string() + ".\n");
    EXPECT_FALSE(rowRan);
    EXPECT_FALSE(app.running);
}

TEST_F(SmokeRunLoop, ARowThatThrowsEndsTheRunWithItsNameAndTheReportClosed)
{
    bool laterRan = false;
    // Not derived from std::exception, so it has no text to offer and must be caught by a general
    // handler.
    struct Odd {};
    const struct {
        const char* name;
        SmokeCall call;
        const char* stderrText;
    } cases[] = {
        {"standard", [](App&, std::ostream& report) -> int32_t {
             report << "PASS: before the throw\n";
             throw std::runtime_error("the staged build vanished");
         },
         "Smoke row Thrower stopped the run: the staged build vanished\n"},
        {"other", [](App&, std::ostream& report) -> int32_t {
             report << "PASS: before the throw\n";
             throw Odd{};
         },
         "Smoke row Thrower stopped the run: an unknown exception\n"},
    };
    // A passing row stands before the thrower and another after it, which shows that the throw
    // ends the row list and overrides the earlier pass.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.running = true;
        SmokeRun smoke(directory.path, {},
                       {row("Passing", [](App&, std::ostream&) { return 1; }, SmokeRule::ReturnedTrue),
                        row("Thrower", c.call, SmokeRule::CountedNoFailure),
                        row("Later", [&laterRan](App&, std::ostream&) { laterRan = true; return 1; },
                            SmokeRule::ReturnedTrue)});
        CountingSource frames;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(smoke, frames), 1);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(errors.find(c.stderrText), std::string::npos) << errors;
        EXPECT_FALSE(laterRan);
        // Closed, so what the row wrote before it threw is on disk.
        EXPECT_NE(test::readFile(reportPath()).find("\nPASS: before the throw\n"), std::string::npos);
    }
}

TEST_F(SmokeRunLoop, TheTourWithAViewThatCannotBeWrittenCapturesTwentyFourAndFails)
{
    // Blocks one of the 25 views, leaving 24.
    fs::create_directories(directory.path / "13-fire-off.png");
    // The first view is captured without staging, so the menu must already be on the screen.
    app.screen = App::Screen::MainMenu;
    // Without rows, the verdict can fail only because of the views.
    SmokeRun smoke(directory.path, smokeTour(), {});
    CountingSource frames;
    EXPECT_EQ(run(smoke, frames), 1);
    EXPECT_EQ(smoke.capturedViews(), 24);
    const std::string report = test::readFile(reportPath());
    EXPECT_EQ(report.rfind("Captured views=24\nSeed=1977\nTriangles=", 0), 0u) << report;
    EXPECT_NE(report.find("\nFrames=300\n"), std::string::npos);
    // The views after the blocked one must exist as well: a failed capture does not end the tour.
    for (const TourStop& stop : smokeTour()) {
        if (stop.file != "13-fire-off.png") {
            EXPECT_TRUE(fs::is_regular_file(directory.path / stop.file)) << stop.file;
        }
    }
    // The tour opened its journey in the save root and saved it.
    EXPECT_FALSE(SaveStore{app.saveRoot}.listPlaythroughs().empty());
}

}  // namespace
}  // namespace korvale
