/*
 * Measures how long frames take and writes the result as one line of text. A shared loop takes the
 * drawing and the clock as functions, so scene frames and whole App frames are timed the same way.
 * The line builders pick percentiles by index and so depend on the sorted order it returns.
 */
#include "selftest/support/draw_timing.h"

#include <algorithm>
#include <ctime>
#include <ostream>
#include <sstream>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/support/scene_frames.h"

namespace korvale {

std::vector<double> timeFrames(int warmup, int timed, const std::function<void()>& drawFrame,
                               const std::function<double()>& now)
{
    for (int frame = 0; frame < warmup; ++frame) {
        drawFrame();
    }
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(timed));
    for (int frame = 0; frame < timed; ++frame) {
        const double start = now();
        drawFrame();
        times.push_back(now() - start);
    }
    std::sort(times.begin(), times.end());
    return times;
}

std::string sceneTimingLine(const std::string& label, const std::vector<double>& sorted)
{
    double sum = 0.0;
    for (const double t : sorted) {
        sum += t;
    }
    // Index 57 is 60 * 95 / 100. The mean divides by the constant 60, not by the size, and at()
    // throws if the list is too short.
    std::ostringstream line;
    line << "DRAW " << label << " mean_ms=" << sum / sceneTimingFrames << " median_ms=" << sorted.at(30)
         << " p95_ms=" << sorted.at(57) << '\n';
    return line.str();
}

std::string appTimingLine(const std::string& label, const std::vector<double>& sorted, std::size_t parts)
{
    // With 120 times the indices are 60 and 114. An empty list makes at() throw.
    const std::size_t n = sorted.size();
    std::ostringstream line;
    line << label << ": median_ms=" << sorted.at(n / 2) << " p95_ms=" << sorted.at(n * 95 / 100)
         << " parts=" << parts << '\n';
    return line.str();
}

void measureSceneDrawTiming(App& app, std::ostream& report, const std::string& label, bool jeepPresent,
                            const WorldCamera& camera)
{
    app.world.jeepPresent = jeepPresent;
    const std::vector<double> times = timeFrames(
        sceneTimingWarmup, sceneTimingFrames, [&] { drawSceneFrame(app, camera, sceneFrames::jeep); },
        monotonicMilliseconds);
    report << sceneTimingLine(label, times);
}

void measureAppDrawTiming(App& app, std::ostream& report, const std::string& label)
{
    const std::vector<double> times = timeFrames(
        appTimingWarmup, appTimingFrames, [&app] { app.draw(); }, [] { return GetTime() * 1000.0; });
    report << appTimingLine(label, times, app.world.parts.size());
}

double monotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened to 64 bits before multiplying, so the nanoseconds do not overflow a 32-bit time_t.
    // For example, 2 s and 500000 ns give 2000.5 ms.
    const int64_t ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    return static_cast<double>(ns) / 1000000.0;
}

}  // namespace korvale
