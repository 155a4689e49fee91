#include "selftest/actors/character_application_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/actors/character_camera_check.h"
#include "selftest/actors/remote_character_check.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// A picture of one colour with a single pixel set apart.
struct Pictures {
    int width;
    int height;
    std::vector<Color> reference;
    std::vector<Color> current;
    Pictures(int w, int h) : width(w), height(h), reference(w * h, Color{90, 90, 90, 255}), current(reference) {}
    void shift(int x, int y, int dr, int dg, int db)
    {
        Color& c = current[static_cast<std::size_t>(y * width + x)];
        c = Color{static_cast<unsigned char>(c.r + dr), static_cast<unsigned char>(c.g + dg),
                  static_cast<unsigned char>(c.b + db), 255};
    }
    CockpitComparison compare() const
    {
        return compareCockpitWindow(reference.data(), current.data(), width, height);
    }
};

TEST(CockpitComparison, CountsSampledPixelsThatChangedByThirteenOrMore)
{
    // 100 x 100: columns 35, 38 .. 62 and rows 25, 28 .. 55 are sampled.
    struct Case {
        const char* name;
        int x, y, dr, dg, db;
        int changed;
    };
    const Case cases[] = {
        {"a difference of 12 is unchanged", 35, 25, 12, 0, 0, 0},
        {"13 over three channels is changed", 35, 25, 5, 4, 4, 1},
        {"a darker pixel counts by its magnitude", 62, 55, -13, 0, 0, 1},
        {"a pixel between samples is not read", 36, 25, 60, 60, 60, 0},
        {"the right bound is excluded", 65, 25, 60, 60, 60, 0},
        {"the bottom bound is excluded", 35, 58, 60, 60, 60, 0},
        {"the left bound is included", 35, 40, 60, 60, 60, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pictures pictures(100, 100);
        pictures.shift(c.x, c.y, c.dr, c.dg, c.db);
        const CockpitComparison comparison = pictures.compare();
        EXPECT_EQ(comparison.samples, 10 * 11);
        EXPECT_EQ(comparison.changed, c.changed);
    }
}

TEST(CockpitComparison, PassesBelowOneChangedSampleInAHundred)
{
    struct Case {
        int changed, samples;
        bool unobstructed;
    };
    const Case cases[] = {
        {0, 250, true}, {1, 250, true}, {2, 250, false}, {0, 99, false}, {0, 100, true}, {0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.changed) + " of " + std::to_string(c.samples));
        EXPECT_EQ(cockpitViewUnobstructed(CockpitComparison{c.changed, c.samples}), c.unobstructed);
    }
}

TEST(StableTerrainRing, WaitsForTimeAndStableFramesOnAFakeClock)
{
    TerrainStreamStats settled;
    settled.activeTiles = 16;
    settled.completedBuilds = 5;
    struct Case {
        const char* name;
        double step;  // seconds each drawn frame takes
        std::function<TerrainStreamStats(int)> stats;
        bool ready;
        int frames;
    };
    const Case cases[] = {
        // The first frame sees the count move from 0 to 5; then three stable frames,
        // but the wait still runs until a whole second has passed.
        {"idle streaming still waits one second", 0.125, [&](int) { return settled; }, true, 8},
        {"three stable frames after the count settles", 1.0, [&](int) { return settled; }, true, 4},
        {"a build in progress is never stable", 0.01,
         [&](int) {
             TerrainStreamStats s = settled;
             s.preparing = true;
             return s;
         },
         false, 720},
        // A loaded machine: every frame takes longer than the limit, the ring is stable.
        {"frames slower than twenty seconds", 25.0, [&](int) { return settled; }, true, 4},
        // A slow machine: the stream prepares for 30 s, then settles.
        {"a stream that keeps moving past twenty seconds settles", 0.25,
         [&](int frame) {
             TerrainStreamStats s = settled;
             s.preparing = frame <= 120;
             return s;
         },
         true, 123},
        {"a stream preparing for ever gives up at 200 s", 0.5,
         [&](int) {
             TerrainStreamStats s = settled;
             s.preparing = true;
             return s;
         },
         false, 400},
        {"twenty seconds standing still end the wait", 0.0625,
         [&](int) {
             TerrainStreamStats s = settled;
             s.pendingUploads = 1;
             return s;
         },
         false, 321},
        {"a ring short of sixteen tiles is never stable", 0.125,
         [&](int) {
             TerrainStreamStats s = settled;
             s.activeTiles = 15;
             return s;
         },
         false, 161},
        {"a moving build count resets the stable frames", 0.125,
         [&](int frame) {
             TerrainStreamStats s = settled;
             s.completedBuilds = static_cast<uint32_t>(frame < 20 ? frame : 20);
             return s;
         },
         true, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double now = 100.0;
        int frames = 0;
        const bool ready = waitForStableTerrainRing([&] {
            now += c.step;
            ++frames;
        },
                                                    [&] { return c.stats(frames); }, [&] { return now; });
        EXPECT_EQ(ready, c.ready);
        EXPECT_EQ(frames, c.frames);
    }
}

TEST(CharacterSummaries, WriteTheirExactLines)
{
    struct Case {
        SummaryForm form;
        const char* title;
        int checks, failures, captures;
        const char* line;
    };
    const Case cases[] = {
        {SummaryForm::SemicolonCaptures, characterApplicationTitle, 151, 0, 40,
         "Character interaction checks=151; failures=0; captures=40"},
        {SummaryForm::SemicolonCaptures, characterCameraTitle, 870, 0, 27,
         "Character camera checks=870; failures=0; captures=27"},
        {SummaryForm::Semicolon, remoteCharacterTitle, 8, 1, 0, "0.6.0 remote character visual checks=8; failures=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        selftesttest::TestReport test;
        test.report.checks = c.checks;
        test.report.failures = c.failures;
        test.report.captures = c.captures;
        EXPECT_EQ(summaryLine(c.form, c.title, test.report), c.line);
    }
}

TEST(CharacterApplicationCheck, AStopEndsTheWalkAndPutsTheWindowBack)
{
    {
        SCOPED_TRACE("no outfit chest");
        App& app = playingApp(320, 200);
        CharacterApplicationHooks hooks;
        hooks.staged = [](App& staged) { staged.world.storages.clear(); };
        std::ostringstream report;
        EXPECT_FALSE(runCharacterApplicationCheck(app, report, hooks));
        const std::string text = report.str();
        EXPECT_NE(text.find("PASS: Character validation owns a separate save slot\n"
                            "FAIL: New journey has a stocked outfit chest\n"
                            "Character workflow exception: New journey has a stocked outfit chest\n"
                            "Character interaction checks=2; failures=1; captures=0\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
        EXPECT_EQ(GetScreenWidth(), 320);
        EXPECT_EQ(GetScreenHeight(), 200);
        EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    }
    {
        // An earlier journey still open must not pass for the one that failed to start.
        SCOPED_TRACE("the save root is a regular file");
        App& app = playingApp(320, 200);
        const std::filesystem::path savedRoot = app.saveRoot;
        const std::filesystem::path blocked = savedRoot.parent_path() / "saves-blocked";
        std::ofstream(blocked) << "not a folder\n";
        app.saveRoot = blocked;
        app.worldOpen = true;
        app.journeyId = "earlier-journey";
        std::ostringstream report;
        const bool passed = runCharacterApplicationCheck(app, report);
        app.saveRoot = savedRoot;
        app.journeyId.clear();
        EXPECT_FALSE(passed);
        EXPECT_EQ(report.str(), "FAIL: Character validation owns a separate save slot\n"
                                "Character workflow exception: Character validation owns a separate save slot\n"
                                "Character interaction checks=1; failures=1; captures=0\n");
        EXPECT_EQ(GetScreenWidth(), 320);
        EXPECT_EQ(GetScreenHeight(), 200);
        EXPECT_FALSE(IsWindowState(FLAG_WINDOW_UNDECORATED));
    }
}

}  // namespace
}  // namespace korvale
