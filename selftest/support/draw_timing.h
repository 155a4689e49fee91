#pragma once
// Draw timing: real frames after a warm-up, each timed on its own, sorted, and written
// as one observation line. No check, no threshold.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvale {

class App;
struct WorldCamera;

constexpr int sceneTimingWarmup = 24;
constexpr int sceneTimingFrames = 60;
constexpr int appTimingWarmup = 20;
constexpr int appTimingFrames = 120;

// Times the frames after the warm-up, in milliseconds, sorted ascending; now is a clock
// in milliseconds read before and after every frame.
std::vector<double> timeFrames(int warmup, int timed, const std::function<void()>& drawFrame,
                               const std::function<double()>& now);

// "DRAW <label> mean_ms=<sum/60> median_ms=<[30]> p95_ms=<[57]>\n" over 60 sorted times.
std::string sceneTimingLine(const std::string& label, const std::vector<double>& sorted);
// "<label>: median_ms=<[n/2]> p95_ms=<[n*95/100]> parts=<parts>\n" over n sorted times.
std::string appTimingLine(const std::string& label, const std::vector<double>& sorted, std::size_t parts);

// The jeep check's timing: the World's jeep-present flag set (and left so), 24 scene
// frames, 60 timed on the monotonic clock, the "DRAW " line.
void measureSceneDrawTiming(App& app, std::ostream& report, const std::string& label, bool jeepPresent,
                            const WorldCamera& camera);
// The pickup performance timing: 140 App::draw frames on GetTime, the first 20 dropped,
// the ": median_ms=" line with the World's part count.
void measureAppDrawTiming(App& app, std::ostream& report, const std::string& label);

// The monotonic clock in milliseconds (nanosecond resolution).
double monotonicMilliseconds();

}  // namespace korvale
