/*
 * Checks layOutStatistics, which turns dashboard samples, a metric number and a window length in
 * seconds into a plot of labels, line segments and dots. Two small builders fill the time and one
 * measured field of a sample; the tests pass lists of samples in and read the returned plot.
 * Metric 2 goes with tickMs, 3 with the CPU share and 4 with resident memory. No state is shared
 * between the tests.
 */
#include "app/multiplayer/server_statistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace korvale {
namespace {

DashboardSample cpuSample(double time, double cpu)
{
    DashboardSample sample;
    sample.time = time;
    sample.cpuPercent = cpu;
    return sample;
}

DashboardSample memorySample(double time, double mebibytes)
{
    DashboardSample sample;
    sample.time = time;
    // The plot's memory labels are in MiB, so the 1024 * 1024 factor lets a case give 7.5 and
    // expect "7.5".
    sample.residentBytes = mebibytes * 1048576.0;
    return sample;
}

TEST(ServerStatistics, NoSamplesShowsNoScale)
{
    const StatisticsPlot plot = layOutStatistics({}, 3, 60);
    EXPECT_TRUE(plot.noSamples);
    EXPECT_TRUE(plot.scaleLabel.empty());
    EXPECT_TRUE(plot.segments.empty());
}

TEST(ServerStatistics, ScaleLabels)
{
    struct Case {
        const char* name;
        std::vector<DashboardSample> samples;
        int32_t metric;
        const char* scale;
        const char* value;
    };
    // Memory scales to the highest sample while the value label shows the latest: 7.5 then 3 gives
    // scale 7.5 and value 3.0. The scale has one decimal at 7.5 and none at 75. CPU stays at 100
    // although its peak here is 40.
    const Case cases[] = {
        {"cpu keeps 100", {cpuSample(0, 20), cpuSample(1, 40)}, 3, "100", "CPU  40.0 %"},
        {"memory below 10", {memorySample(0, 7.5), memorySample(1, 3)}, 4, "7.5", "MEMORY  3.0 MiB"},
        {"memory 75", {memorySample(0, 75), memorySample(1, 70)}, 4, "75", "MEMORY  70.0 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StatisticsPlot plot = layOutStatistics(c.samples, c.metric, 60);
        EXPECT_EQ(plot.scaleLabel, c.scale);
        EXPECT_EQ(plot.valueLabel, c.value);
    }
}

TEST(ServerStatistics, GapsAndUnusableValuesBreakTheCurveAndLonePointsAreDots)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<DashboardSample> samples = {
        cpuSample(10, 10), cpuSample(11, 20),  // joined
        cpuSample(17, 30),                     // 6 s later: a dot
        cpuSample(18, -1), cpuSample(19, 40),  // negative breaks: a dot
        cpuSample(20, nan), cpuSample(21, 50), cpuSample(22, 60),  // dot, then joined
    };
    const StatisticsPlot plot = layOutStatistics(samples, 3, 60);
    EXPECT_EQ(plot.segments.size(), 2u);
    // The first point of each run gets a dot, t = 10, 17, 19 and 21, so the joined pairs count
    // too. The first dot lies at x = 1094.2, y = 783.4.
    ASSERT_EQ(plot.dots.size(), 4u);
    // x = 155 + 1174 (t - start) / 60 with start = 22 - 60; y = 794 - 106 v / 100.
    EXPECT_FLOAT_EQ(plot.dots[0].x, static_cast<float>(155.0 + 1174.0 * 48.0 / 60.0));
    EXPECT_FLOAT_EQ(plot.dots[0].y, static_cast<float>(794.0 - 106.0 * 10.0 / 100.0));
    EXPECT_FLOAT_EQ(plot.segments[0].to.y, static_cast<float>(794.0 - 106.0 * 20.0 / 100.0));
    EXPECT_EQ(plot.recordedLabel, "Recorded 12 sec of this window");
    EXPECT_EQ(plot.valueLabel, "CPU  60.0 %");
}

TEST(ServerStatistics, UnavailableMetricKeepsScaleLabels)
{
    const double inf = std::numeric_limits<double>::infinity();
    const StatisticsPlot tick = layOutStatistics({[] {
                                                      DashboardSample s;
                                                      s.tickMs = -1.0;
                                                      return s;
                                                  }()},
                                                 2, 60);
    // Samples exist but none is usable, so the plot keeps a scale label, unlike the empty list
    // above.
    EXPECT_TRUE(tick.unavailable);
    EXPECT_EQ(tick.scaleLabel, "1.0");
    const StatisticsPlot cpu = layOutStatistics({cpuSample(0, inf), cpuSample(1, -0.5)}, 3, 60);
    EXPECT_TRUE(cpu.unavailable);
    EXPECT_EQ(cpu.scaleLabel, "100");
    EXPECT_TRUE(cpu.segments.empty());
    EXPECT_TRUE(cpu.dots.empty());
}

TEST(ServerStatistics, WindowSetsTheAxisAndIgnoresOlderSamples)
{
    const std::vector<DashboardSample> samples = {memorySample(0, 500), memorySample(3000, 2), memorySample(3600, 3)};
    const StatisticsPlot hour = layOutStatistics(samples, 4, 3600);
    EXPECT_EQ(hour.axisLabel, "-60 min");
    EXPECT_EQ(hour.scaleLabel, "500");
    // This window starts at 3600 - 60 = 3540 and leaves one sample, hence a single dot and 0
    // seconds recorded. The hour starts at 0 and still counts the sample lying exactly there.
    const StatisticsPlot minute = layOutStatistics(samples, 4, 60);
    EXPECT_EQ(minute.axisLabel, "-1 min");
    EXPECT_EQ(minute.scaleLabel, "3.0");
    EXPECT_EQ(minute.dots.size(), 1u);
    EXPECT_EQ(minute.recordedLabel, "Recorded 0 sec of this window");
}

}  // namespace
}  // namespace korvale
