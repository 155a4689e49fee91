/*
 * Checks the performance overlay in two stages: the lines of text built from a set of figures, and
 * the panel drawn on the screen. The text tests fill in the facts by hand or take them from an
 * App, then compare strings and colours. The drawing tests render a frame and probe pixels at
 * layout positions converted by toScreen, so the same numbers hold at different window sizes.
 * Lines start at layout y 132 and follow 29 units apart, which ties a line's index to its place in
 * the panel.
 */
#include "app/screens/performance_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "app/state/performance_monitor.h"
#include "app/state/ui.h"
#include "net/client/game_client.h"
#include "tests/app/screens/ui_fixture.h"

namespace korvale {
namespace {

using uitest::near;
using uitest::Shot;
using uitest::UiWindow;

// The size test comes first because the subtraction is unsigned: a tail longer than the text would
// wrap to a huge position and compare would throw.
bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool sameColour(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Figures as an App would gather them, with the network record the test fills in.
struct Figures {
    PerformanceMonitor monitor;
    net::NetworkStats network;
    PerformanceOverlayFacts facts;
    // facts points at the monitor and network beside it, so the object has to stay where it was
    // built: the facts of a copy would still point into the first one. The monitor starts empty,
    // which is why timings read 0.00 until a test pushes samples.
    Figures()
    {
        facts.monitor = &monitor;
        facts.network = &network;
        facts.fps = 60;
        facts.fpsLimit = 60;
    }
    std::vector<PerformanceOverlayLine> lines(int32_t page)
    {
        facts.page = page;
        std::vector<PerformanceOverlayLine> out;
        performanceOverlayLines(facts, out);
        return out;
    }
};

// Sets the connection as well as the metrics. Some values have more decimals than the overlay
// prints, so the rounding shows: 59.84 becomes 59.8 and 50.21 becomes 50.2.
void joinedWithMetrics(Figures& f)
{
    f.facts.online = true;
    ServerMetrics& s = f.network.serverMetrics;
    s.stats_available = true;
    s.tps = 59.84f;
    s.wall_interval_ms = 50.21f;
    s.tick_mean_ms = 2.5f;
    s.clamped_seconds = 0.0;
}

TEST(PerformanceOverlayLines, CommonLinesFollowTheConnection)
{
    struct Case {
        const char* name;
        bool online, metrics, recording;
        const char* rate;     // line 3 after "Render FPS 60"
        const char* spacing;  // line 5
        const char* hint;     // line 2 after "F6 "
    };
    const Case cases[] = {
        {"offline", false, false, false, " | Local simulation", "Snapshot send spacing unavailable", "record CSV"},
        {"joined, no metrics yet", true, false, true, " | Server TPS unavailable",
         "Snapshot send spacing unavailable", "stop recording"},
        {"joined with metrics", true, true, false, " | Server TPS 59.8 / 60 target",
         "Snapshot send spacing 50.2 ms / 50 target", "record CSV"},
        // Metrics left from a server are not shown once offline.
        {"offline, stale metrics", false, true, false, " | Local simulation", "Snapshot send spacing unavailable",
         "record CSV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figures f;
        if (c.metrics) {
            joinedWithMetrics(f);
        }
        // This has to follow joinedWithMetrics, which sets online to true; in the other order the
        // stale-metrics case would run as joined.
        f.facts.online = c.online;
        f.facts.recording = c.recording;
        for (int32_t page = 0; page < performancePageCount; ++page) {
            SCOPED_TRACE(page);
            const std::vector<PerformanceOverlayLine> lines = f.lines(page);
            ASSERT_GE(lines.size(), 6u);
            // Pages are numbered from 0 in the code and from 1 in the title, so page 3 reads 4/4.
            // The 4 and the closing 0.7.43 are written out here and need changing along with the
            // overlay's title.
            EXPECT_EQ(lines[0].text, "PERFORMANCE " + std::to_string(page + 1) + "/4  |  " +
                                         performancePageLayout(page).title + "  |  0.7.43");
            EXPECT_TRUE(sameColour(lines[0].colour, uiAccent));
            EXPECT_EQ(lines[1].text, std::string("F3 hide  |  Shift+F3 next page  |  F6 ") + c.hint);
            EXPECT_EQ(lines[2].text, std::string("Render FPS 60") + c.rate);
            EXPECT_TRUE(sameColour(lines[2].colour, uiSage));
            EXPECT_EQ(lines[3].text, "Frame avg 0.00 | p95 0.00 | p99 0.00 ms");
            EXPECT_EQ(lines[4].text, c.spacing);
        }
    }
}

TEST(PerformanceOverlayLines, PagesOfflineAndOnline)
{
    struct Expect {
        // Counted from 0. The first five lines are common to all pages, so index 5 is the first
        // line of the page's own.
        std::size_t index;
        const char* text;
        Color colour;
    };
    struct Case {
        const char* name;
        int32_t page;
        bool online, metrics;
        // Includes the five common lines: the server page has 5 + 1 = 6 lines without metrics and
        // 18 with them.
        std::size_t lineCount;
        std::vector<Expect> expected;
    };
    const Case cases[] = {
        {"overview offline", 0, false, false, 15,
         {{5, "PEAK 0.0 ms | VSync OFF | cap unlimited", uiCream},
          {12, "SINGLE PLAYER | simulation is local", uiSage},
          {13, "Network measurements appear when connected.", uiMuted}}},
        {"overview joined", 0, true, false, 15,
         {{12, "NET: RTT 0.0 ms | data age 0.0 ms | 0.0 updates/s", uiSage},
          {13, "World decode 0.00 ms avg / 0.00 p95 | queue 0", uiCream}}},
        {"network offline", 1, false, false, 7,
         {{5, "No multiplayer connection.", uiSage},
          {6, "Connect to a server for live network measurements.", uiMuted}}},
        {"network joined before metrics", 1, true, false, 15,
         {{5, "RTT 0.0 ms | newest data age 0.0 ms | display delay 0 ms", uiCream},
          {9, "World decode avg 0.00 | p95 0.00 | peak 0.00 ms", uiSage},
          {13, "History 0/8 frames | decoded queue 0/8", uiCream}}},
        {"scene and memory", 2, false, false, 17,
         {{5, "RSS unavailable | private unavailable", uiCream},
          {16, "Detail economy | shadows 0 | AA off", uiCream}}},
        {"server offline", 3, false, false, 6,
         {{5, "Server measurements unavailable (disconnected, waiting or stale).", uiSage}}},
        {"server joined before metrics", 3, true, false, 6,
         {{5, "Server measurements unavailable (disconnected, waiting or stale).", uiSage}}},
        {"server with metrics", 3, true, true, 18,
         {{5, "Server tick avg 2.50 | p95 0.00 | peak 0.0 ms", uiSage},
          {6, "Budget 16.67 ms / 60 ticks per second | actual 59.8 TPS", uiCream},
          {16, "Time lost to 250 ms stall clamp: 0.000 sec", uiSage},
          {17, "Server timings: last 240 ticks. Telemetry refreshes once per second.", uiMuted}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figures f;
        // A limit of 0 is shown as "cap unlimited"; Figures starts with 60.
        f.facts.fpsLimit = 0;
        if (c.metrics) {
            joinedWithMetrics(f);
        }
        f.facts.online = c.online;
        const std::vector<PerformanceOverlayLine> lines = f.lines(c.page);
        ASSERT_EQ(lines.size(), c.lineCount);
        for (const Expect& e : c.expected) {
            SCOPED_TRACE(e.index);
            EXPECT_EQ(lines[e.index].text, e.text);
            EXPECT_TRUE(sameColour(lines[e.index].colour, e.colour));
        }
    }
}

TEST(PerformanceOverlayLines, ShowTheFiguresTheyAreGiven)
{
    Figures f;
    // These four and the 16 ms frame committed below make five samples, with a mean of 116 / 5 =
    // 23.20. By nearest rank, p95 is number ceil(0.95 x 5) = 5 of the sorted samples, and so is
    // p99, which makes both 40.
    for (double ms : {10.0, 20.0, 30.0, 40.0}) {
        f.monitor.frameRing.push(ms);
    }
    f.monitor.beginFrame(16.0);
    // A scope time counts only between beginFrame and commitFrame; outside a frame it would be
    // dropped and the update figure would read 0.00.
    f.monitor.addScopeTime(PerformanceScope::Update, 3.456);
    f.monitor.commitFrame();
    f.monitor.decodeRing.push(1.25);
    f.facts.vsync = true;
    f.facts.processUsage.memoryKnown = true;
    f.facts.processUsage.residentBytes = 3 * 1048576 + 524288;
    f.facts.cpuPercent = 37.26;
    f.facts.parts = 12;
    f.facts.assemblies = 3;
    f.facts.drops = 4;
    f.facts.chests = 2;
    f.facts.seed = 4242;
    // Positions are rounded to the nearest whole number, not cut off: -12.6 gives -13 and 301.4
    // gives 301.
    f.facts.playerX = -12.6;
    f.facts.playerZ = 301.4;
    f.facts.dayCount = 2.26f;
    f.facts.quality = 1;
    f.facts.shadows = 2;
    f.facts.antiAliasing = 4;
    f.facts.stream.preparing = true;
    f.facts.stream.lastUpdateMs = 1.5f;
    f.facts.stream.peakUpdateMs = 7.25f;
    f.facts.stream.completedBuilds = 9;

    std::vector<PerformanceOverlayLine> lines = f.lines(0);
    EXPECT_EQ(lines[3].text, "Frame avg 23.20 | p95 40.00 | p99 40.00 ms");
    EXPECT_EQ(lines[5].text, "PEAK 40.0 ms | VSync ON | cap 60");
    EXPECT_EQ(lines[6].text, "CPU ms: update 3.46 | scene 0.00 | UI 0.00");
    EXPECT_EQ(lines[10].text, "Memory RSS 3.5 MiB | CPU 37.3% (100% = one core)");
    EXPECT_EQ(lines[11].text, "Parts 12 | assemblies 3 | drops 4 | chests 2");

    lines = f.lines(2);
    EXPECT_EQ(lines[5].text, "RSS 3.5 MiB | private unavailable");
    EXPECT_EQ(lines[9].text, "Last background prepare 0.0 ms | preparing yes");
    EXPECT_EQ(lines[10].text, "Last commit 1.50 ms | peak 7.25 ms");
    EXPECT_EQ(lines[11].text, "Terrain builds: initial 0 | background 0 | complete 9");
    EXPECT_EQ(lines[15].text, "Seed 4242 | pos -13, 301 | day 2.3");
    EXPECT_EQ(lines[16].text, "Detail standard | shadows 2 | AA 4x requested");

    f.facts.online = true;
    f.network.latencyMs = 41.26f;
    f.network.pendingSnapshotFrames = 2;
    f.network.inputBufferBytes = 5120;
    f.network.receiveBacklogMs = 12.34f;
    f.facts.receivedPerSecond = 19.96;
    lines = f.lines(0);
    EXPECT_EQ(lines[12].text, "NET: RTT 41.3 ms | data age 0.0 ms | 20.0 updates/s");
    EXPECT_EQ(lines[13].text, "World decode 1.25 ms avg / 1.25 p95 | queue 2");
    lines = f.lines(1);
    EXPECT_EQ(lines[12].text, "Pending 5120 bytes / 2 updates | oldest 12.3 ms");
}

TEST(ResidentMemoryText, IsUnavailableWithoutAFigure)
{
    ProcessUsageSample usage;
    // The flag decides, not the number: a size without memoryKnown stays unavailable, while a
    // known 0 prints as 0.0 MiB.
    usage.residentBytes = 1048576;
    EXPECT_EQ(formatResidentMemory(usage), "unavailable");
    usage.memoryKnown = true;
    EXPECT_EQ(formatResidentMemory(usage), "1.0 MiB");
    usage.residentBytes = 0;
    EXPECT_EQ(formatResidentMemory(usage), "0.0 MiB");
}

TEST(PerformanceOverlayFacts, FollowTheApp)
{
    test::TempDir data;
    std::filesystem::create_directories(data.path / "saves");
    App app(data.path / "saves", data.path.string() + "/");
    app.screenTable = gameScreens();
    app.performancePage = 2;
    app.options.fpsLimit = 0;
    app.world.parts.resize(3);
    // The facts hold a pointer to the App's own monitor, not a copy of it, so they must not
    // outlive the App.
    PerformanceOverlayFacts facts = performanceOverlayFacts(app);
    EXPECT_EQ(facts.page, 2);
    EXPECT_EQ(facts.parts, 3u);
    EXPECT_EQ(facts.monitor, &app.performance);
    EXPECT_FALSE(facts.recording);
    std::vector<PerformanceOverlayLine> lines;
    performanceOverlayLines(facts, lines);
    EXPECT_TRUE(endsWith(lines[1].text, "F6 record CSV"));

    // The F6 hint follows the recording.
    app.togglePerformanceRecording();
    ASSERT_TRUE(app.performanceRecording.is_open()) << app.notice;
    // lines still holds the earlier text here. performanceOverlayLines has to replace it rather
    // than append, or lines[1] would go on showing the old hint.
    performanceOverlayLines(performanceOverlayFacts(app), lines);
    EXPECT_TRUE(endsWith(lines[1].text, "F6 stop recording"));
    app.togglePerformanceRecording();
    performanceOverlayLines(performanceOverlayFacts(app), lines);
    EXPECT_TRUE(endsWith(lines[1].text, "F6 record CSV"));
}

using PerformanceOverlayDrawing = UiWindow;

// Whether any pixel of the layout row band [y, y + 18) from x 53 to 600 is near colour.
bool bandHolds(const Shot& shot, const Ui& ui, float y, Color colour, int tolerance)
{
    // Steps of half a layout unit skip no pixel as long as one unit is at most two pixels wide.
    // The first match ends the search.
    for (float ly = y; ly < y + 18.0f; ly += 0.5f) {
        for (float lx = 53.0f; lx < 600.0f; lx += 0.5f) {
            const Vector2 p = ui.toScreen(lx, ly);
            if (uitest::colourDistance(shot.at(p.x, p.y), colour) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(PerformanceOverlayDrawing, PanelSitsAtItsScaledPlaceAtBothSizes)
{
    // The panel is slightly see-through, so the expected pixel is its colour mixed over the clear
    // colour behind it.
    const Color panel = uitest::blended(Color{20, 31, 30, 244}, uiWindowClear);
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(width);
        resize(width, height);
        for (int32_t page : {0, 3}) {
            SCOPED_TRACE(page);
            app->performancePage = page;
            const PerformancePageLayout& layout = performancePanelLayout(performanceOverlayFacts(*app));
            const float bottom = 114.0f + layout.panelHeight;
            Shot shot(frame([&] { app->drawPerformanceOverlay(); }));
            const Ui& ui = app->ui;
            auto at = [&](float x, float y) {
                const Vector2 p = ui.toScreen(x, y);
                return shot.at(p.x, p.y);
            };
            // The probes sit three units to either side of an edge: 38 and 32 about the left one
            // at 35, 932 and 938 about the right one at 935, 117 and 111 about the top at 114.
            EXPECT_TRUE(near(at(38.0f, 117.0f), panel, 3));
            EXPECT_TRUE(near(at(932.0f, bottom - 3.0f), panel, 3));
            EXPECT_TRUE(near(at(32.0f, 117.0f), uiWindowClear, 3));
            EXPECT_TRUE(near(at(38.0f, 111.0f), uiWindowClear, 3));
            EXPECT_TRUE(near(at(938.0f, 300.0f), uiWindowClear, 3));
            EXPECT_TRUE(near(at(500.0f, bottom + 3.0f), uiWindowClear, 3));
            // The title line is accent, the footer muted at the page's footer y.
            EXPECT_TRUE(bandHolds(shot, ui, 132.0f, uiAccent, 24));
            EXPECT_TRUE(bandHolds(shot, ui, layout.footerY, uiMuted, 24));
            // The title's accent must not turn up in the footer's band, which also shows that a
            // tolerance of 24 tells the two colours apart.
            EXPECT_FALSE(bandHolds(shot, ui, layout.footerY, uiAccent, 24));
        }
    }
}

// The server page holds six lines without measurements: its panel ends below them and
// leaves the vitals panel (from 266 above the layout's bottom) uncovered; with them, it
// takes its full height for its eighteen lines.
TEST_F(PerformanceOverlayDrawing, ServerPageWithoutMeasurementsEndsBelowItsLines)
{
    const Color panel = uitest::blended(Color{20, 31, 30, 244}, uiWindowClear);
    // This is y 634. The full-height panel runs from 114 to 745, so it would cover the top of the
    // vitals panel.
    const float vitalsTop = 900.0f - 266.0f;
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1440, 900}}) {
        SCOPED_TRACE(width);
        resize(width, height);
        for (bool measured : {false, true}) {
            SCOPED_TRACE(measured);
            Figures f;
            if (measured) {
                joinedWithMetrics(f);
            }
            f.facts.page = 3;
            const std::vector<PerformanceOverlayLine> lines = f.lines(3);
            const std::size_t lineCount = lines.size();
            // Only the overlay is drawn in this frame, so a place it leaves free shows the
            // window's clear colour and not the vitals panel.
            Shot shot(frame([&] { drawPerformanceOverlay(app->ui, f.facts); }));
            const auto at = [&](float x, float y) {
                const Vector2 p = app->ui.toScreen(x, y);
                return shot.at(p.x, p.y);
            };
            // Six lines put the last one at 132 + 5 x 29 = 277, eighteen put it at 132 + 17 x 29 =
            // 625.
            const float lastLineY = 132.0f + 29.0f * static_cast<float>(lineCount - 1);
            EXPECT_TRUE(bandHolds(shot, app->ui, lastLineY, lines.back().colour, 24));
            const float bottom = 114.0f + performancePanelLayout(f.facts).panelHeight;
            EXPECT_TRUE(near(at(500.0f, bottom - 3.0f), panel, 3));
            EXPECT_TRUE(near(at(500.0f, bottom + 3.0f), uiWindowClear, 3));
            EXPECT_TRUE(bandHolds(shot, app->ui, performancePanelLayout(f.facts).footerY, uiMuted, 24));
            if (measured) {
                EXPECT_EQ(lineCount, 18u);
                EXPECT_FLOAT_EQ(bottom, 114.0f + 631.0f);
            } else {
                EXPECT_EQ(lineCount, 6u);
                EXPECT_GT(performancePanelLayout(f.facts).footerY, lastLineY + 18.0f);
                EXPECT_TRUE(near(at(200.0f, vitalsTop + 2.0f), uiWindowClear, 3));
                EXPECT_TRUE(near(at(200.0f, 114.0f + 631.0f - 3.0f), uiWindowClear, 3));
            }
        }
    }
}

TEST_F(PerformanceOverlayDrawing, APositiveStallClampTurnsItsLineAccent)
{
    const float clampLineY = 132.0f + 16.0f * 29.0f;
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(width);
        resize(width, height);
        for (double clamped : {0.0, 0.004}) {
            SCOPED_TRACE(clamped);
            Figures f;
            joinedWithMetrics(f);
            // Set after joinedWithMetrics, which puts 0.0 here. The metrics themselves are needed
            // too: without them the page has six lines and no text in this row.
            f.network.serverMetrics.clamped_seconds = clamped;
            f.facts.page = 3;
            Shot shot(frame([&] { drawPerformanceOverlay(app->ui, f.facts); }));
            EXPECT_EQ(bandHolds(shot, app->ui, clampLineY, uiAccent, 24), clamped > 0.0);
            EXPECT_EQ(bandHolds(shot, app->ui, clampLineY, uiSage, 24), clamped == 0.0);
        }
    }
}

}  // namespace
}  // namespace korvale
