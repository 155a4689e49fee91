/*
 * Turns the hosted server's recorded samples into a graph and draws it with its metric and time
 * window buttons. The buttons run first, so a click changes statsMetric or statsWindowSeconds
 * before layOutStatistics reads them in the same frame. The layout step makes no drawing calls and
 * returns points in layout units, which App::drawServerStatistics converts with ui.toScreen. Both
 * functions write out the graph area, x 155 to 1329 and y 688 to 794, so a change to one must be
 * made in the other.
 */
#include "app/multiplayer/server_statistics.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/app.h"
#include "app/multiplayer/hosting_screen.h"
#include "app/state/ui.h"
#include "gfx/draw2d.h"

namespace korvale {

namespace {

// A row's index is the metric number that metricValue switches on and statsMetric stores, so rows
// and cases must be reordered together.
struct Metric {
    const char* name;
    const char* unit;
    int decimals;
};
constexpr std::array<Metric, 6> metrics{{{"NET IN", "KiB/s", 1},
                                         {"NET OUT", "KiB/s", 1},
                                         {"TICK", "ms", 1},
                                         {"CPU", "%", 1},
                                         {"MEMORY", "MiB", 1},
                                         {"PLAYERS", "players", 0}}};

// The length in seconds, not the index, is what statsWindowSeconds keeps, so two rows with equal
// lengths would both show as selected.
struct Window {
    const char* name;
    int32_t seconds;
};
constexpr std::array<Window, 4> windows{{{"1 MIN", 60}, {"5 MIN", 300}, {"10 MIN", 600}, {"1 HOUR", 3600}}};

// Byte counts are scaled to the units in the table, so 1536 received bytes give 1.5 KiB. A number
// outside 0..4 falls through to the player count.
double metricValue(const DashboardSample& sample, int32_t metric)
{
    switch (metric) {
    case 0:
        return sample.bytesReceived / 1024.0;
    case 1:
        return sample.bytesSent / 1024.0;
    case 2:
        return sample.tickMs;
    case 3:
        return sample.cpuPercent;
    case 4:
        return sample.residentBytes / 1048576.0;
    default:
        return static_cast<double>(sample.connectedPlayers);
    }
}

// Rejects NaN, infinities and negative readings, which would otherwise spoil the scale or put a
// point below the zero line.
bool usable(double value)
{
    return std::isfinite(value) && !(value < 0.0);
}

}  // namespace

// Works in two passes, because a point's height depends on the largest value in the window.
// Samples must be ordered oldest first: the last one sets the window's right edge, and the last
// usable one gives the latest value.
StatisticsPlot layOutStatistics(const std::vector<DashboardSample>& samples, int32_t metric, int32_t windowSeconds)
{
    StatisticsPlot plot;
    metric = std::clamp(metric, 0, 5);
    const Metric& m = metrics[static_cast<std::size_t>(metric)];
    if (samples.empty()) {
        plot.noSamples = true;
        return plot;
    }
    // At least one second, so the division by window below cannot be by zero.
    const double window = static_cast<double>(std::max(1, windowSeconds));
    const double newest = samples.back().time;
    const double start = newest - window;
    auto inWindow = [&](const DashboardSample& s) { return start <= s.time && s.time <= newest; };

    // CPU starts from a full scale of 100 and the others from 1. Larger values raise it, and an
    // all-zero metric still has a nonzero divisor.
    double maximum = metric == 3 ? 100.0 : 1.0;
    double earliest = newest;
    double latest = 0.0;
    bool any = false;
    for (const DashboardSample& sample : samples) {
        const double value = metricValue(sample, metric);
        if (!inWindow(sample) || !usable(value)) {
            continue;
        }
        maximum = std::max(maximum, value);
        earliest = std::min(earliest, sample.time);
        latest = value;
        any = true;
    }
    plot.scaleLabel = formatFixed(static_cast<float>(maximum), maximum < 10.0 ? 1 : 0);
    // Whole minutes by integer division: 300 seconds give "-5 min".
    plot.axisLabel = "-" + std::to_string(static_cast<int32_t>(window) / 60) + " min";
    if (!any) {
        plot.unavailable = true;
        return plot;
    }
    bool havePrevious = false;
    double previousTime = 0.0;
    Vector2 previous{};
    for (const DashboardSample& sample : samples) {
        if (!inWindow(sample)) {
            continue;
        }
        const double value = metricValue(sample, metric);
        // An unusable reading breaks the curve, so the next good point starts again as a dot.
        if (!usable(value)) {
            havePrevious = false;
            continue;
        }
        // With a 60 second window, a sample 30 seconds old at half the maximum lands at x = 155 +
        // 587 = 742 and y = 794 - 53 = 741, on the middle grid line.
        const Vector2 point{static_cast<float>(155.0 + 1174.0 * (sample.time - start) / window),
                            static_cast<float>(794.0 - 106.0 * value / maximum)};
        // A gap over 5 seconds is not bridged. The point after it becomes a dot, and a later point
        // may still join to it.
        if (havePrevious && sample.time - previousTime <= 5.0) {
            plot.segments.push_back({previous, point});
        } else {
            plot.dots.push_back(point);
        }
        havePrevious = true;
        previousTime = sample.time;
        previous = point;
    }
    plot.valueLabel =
        std::string(m.name) + "  " + formatFixed(static_cast<float>(latest), m.decimals) + " " + m.unit;
    // The span runs from the earliest usable sample in the window to the newest sample, without
    // subtracting gaps between them.
    plot.recordedLabel = "Recorded " + formatFixed(static_cast<float>(std::max(0.0, newest - earliest)), 0) +
                         " sec of this window";
    return plot;
}

void App::drawServerStatistics()
{
    drawHostingPanel(ui, 60.0f, 610.0f, 1320.0f, 230.0f);
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        if (drawListRow(metrics[i].name, true, statsMetric == index, 80.0f + 123.0f * static_cast<float>(i), 625.0f,
                        113.0f, 31.0f)) {
            statsMetric = index;
        }
    }
    for (std::size_t j = 0; j < windows.size(); ++j) {
        if (drawListRow(windows[j].name, true, statsWindowSeconds == windows[j].seconds,
                        956.0f + 99.0f * static_cast<float>(j), 625.0f, 90.0f, 31.0f)) {
            statsWindowSeconds = windows[j].seconds;
        }
    }
    // The grid lines mark the maximum, half of it and zero, matching the 106 unit height used in
    // the layout.
    for (const float y : {688.0f, 741.0f, 794.0f}) {
        DrawRectangleRec(ui.toScreen(Rectangle{155.0f, y, 1174.0f, 1.0f}), Color{82, 94, 82, 100});
    }
    const StatisticsPlot plot = layOutStatistics(hostedDashboard.samples, statsMetric, statsWindowSeconds);
    if (plot.noSamples) {
        ui.text("Statistics appear while the server is running.", 175.0f, 713.0f, 22.0f, hostingMuted, false);
        ui.text("No recorded samples.", 80.0f, 808.0f, 16.0f, hostingMuted, false);
        return;
    }
    // The scale is drawn before the unavailable check because the layout fills scaleLabel in that
    // case too.
    ui.text(plot.scaleLabel, 80.0f, 681.0f, 16.0f, hostingMuted, false);
    ui.text("0", 80.0f, 785.0f, 16.0f, hostingMuted, false);
    if (plot.unavailable) {
        ui.text("This metric is unavailable on the server.", 175.0f, 713.0f, 21.0f, hostingMuted, false);
        return;
    }
    for (const StatisticsPlot::Segment& segment : plot.segments) {
        DrawLineEx(ui.toScreen(segment.from.x, segment.from.y), ui.toScreen(segment.to.x, segment.to.y),
                   2.0f * ui.scale, hostingRunning);
    }
    for (const Vector2& dot : plot.dots) {
        DrawCircleV(ui.toScreen(dot.x, dot.y), 2.0f * ui.scale, hostingRunning);
    }
    ui.text(plot.valueLabel, 80.0f, 665.0f, 17.0f, hostingRunning, false);
    ui.text(plot.recordedLabel, 480.0f, 809.0f, 16.0f, hostingMuted, false);
    ui.text(plot.axisLabel, 155.0f, 806.0f, 15.0f, hostingMuted, false);
    ui.text("Latest", 1284.0f, 806.0f, 15.0f, hostingMuted, false);
}

}  // namespace korvale
