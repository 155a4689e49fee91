#pragma once
// A client must show hinged parts swinging smoothly although authoritative snapshots
// arrive at irregular times: the check plays the server itself, keeps every stepped
// World as a sample, and presents them through the App's own interpolation at 120
// display frames a second, judging and drawing every frame.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <vector>

namespace korvale {

class App;
struct World;

// Irregular snapshot intervals (20, 12, 30 and about 8.6 a second), used in turn.
float openingSampleStep(std::size_t index);
// Sample times from 0 until the first at or past swing + 0.15 s.
std::vector<double> openingSampleTimes(float swingSeconds);
// ceil(T x 120), at least 1.
int openingDisplayFrames(double lastSampleTime);
// The most the fraction may advance in one display frame.
float openingMaxStep(float swingSeconds);
// The older sample of the pair that brackets display time v, moving on from the last
// frame's older index: t(o) < v <= t(o+1), the first pair at v = 0, or the last pair.
std::size_t openingBracket(const std::vector<double>& times, std::size_t older, double v);
// The displayed fraction equals the blend of the bracketing samples within 0.00001 and,
// after the first frame (previous >= 0), neither steps back nor jumps past maxStep.
bool openingFrameGood(float displayed, float olderFraction, float newerFraction, float blend, float previous,
                      float maxStep);
// Capture c (0..5) of a sequence is due at display frame round(c x frames / 5).
bool openingCaptureDue(int capturesTaken, int frame, int frames);

// Stages the World after the vehicles are placed; tests use it to break the staging.
using OpeningStagingHook = std::function<void(World&)>;

// "opening-motion-report.txt" is the report; writes "opening-interpolation.csv" and six
// captures a sequence into reportDirectory. Restores the App. True when no check failed.
bool runOpeningMotionCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                           const OpeningStagingHook& stagingHook = {});

}  // namespace korvale
