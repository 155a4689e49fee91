#pragma once
// The management view's performance graph, laid out without a window: the scale, the
// curve's segments and dots and the texts, in layout units.

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/types.h"
#include "hosting/dashboard.h"

namespace korvale {

struct StatisticsPlot {
    bool noSamples = false;    // the dashboard holds no sample at all
    bool unavailable = false;  // no sample of the window has a usable value
    std::string scaleLabel;    // the scale's maximum
    struct Segment {
        Vector2 from;
        Vector2 to;
    };
    std::vector<Segment> segments;  // joined points at most 5 s apart
    std::vector<Vector2> dots;      // points with no usable neighbour within 5 s before
    std::string valueLabel;         // metric, latest value and unit
    std::string recordedLabel;
    std::string axisLabel;          // "-N min"
};

// Metric 0..5 (NET IN, NET OUT, TICK, CPU, MEMORY, PLAYERS); windowSeconds > 0.
StatisticsPlot layOutStatistics(const std::vector<DashboardSample>& samples, int32_t metric, int32_t windowSeconds);

}  // namespace korvale
