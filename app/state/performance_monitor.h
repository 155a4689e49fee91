#pragma once
// The client's own frame measurements: nine per-frame scopes, whole frames and world
// decodes, each kept as its last 240 samples in fixed arrays, so measuring allocates
// nothing. Main thread only.

#include <array>
#include <cstddef>
#include <cstdint>

namespace korvale {

constexpr std::size_t sampleRingSize = 240;

// Mean, 95th and 99th percentile (nearest rank) and peak of a ring; milliseconds.
struct RingSummary {
    double mean = 0.0;
    double p95 = 0.0;
    double p99 = 0.0;
    double peak = 0.0;
};

struct SampleRing {
    std::array<double, sampleRingSize> values{};  // milliseconds, in slot order
    uint64_t next = 0;                            // slot of the next sample, 0..239
    uint64_t count = 0;                           // valid samples, 0..240; never decreases

    // Stores a finite, non-negative value; anything else leaves the ring unchanged.
    void push(double milliseconds);
    // Of the valid samples; all 0 for an empty ring.
    RingSummary summary() const;
    // The mean alone, without sorting; 0 for an empty ring.
    double mean() const;
};

// The order is shared by the monitor's arrays, the overlay and the recording's columns.
enum class PerformanceScope : int32_t {
    Update = 0,
    Network = 1,
    Apply = 2,
    Interpolate = 3,
    Simulation = 4,
    Audio = 5,
    SceneSubmit = 6,
    UiSubmit = 7,
    PresentWait = 8,
};
constexpr std::size_t performanceScopeCount = 9;

struct PerformanceMonitor {
    std::array<double, performanceScopeCount> current{};          // ms of each scope in this frame
    std::array<SampleRing, performanceScopeCount> scopeRings{};   // committed scope times
    SampleRing frameRing;                                          // whole-frame times in ms
    bool samplePending = false;                                    // a frame is measured, not yet committed
    SampleRing decodeRing;                                         // world-decode ms per pump that decoded

    // Opens a frame: clears the scope times and records the frame time (ms).
    void beginFrame(double frameMs);
    // Pushes the open frame's scope times into their rings; nothing when no frame is open.
    void commitFrame();
    // Adds elapsed milliseconds to a scope of the open frame; ignored while none is open.
    void addScopeTime(PerformanceScope scope, double milliseconds);
};

// The monotonic clock in nanoseconds, the clock of every time the monitor, the process
// sampling and the recording keep.
int64_t monotonicNanoseconds();

// Growth of a running counter per second over seconds; a counter that fell back (a new
// connection) gives 0, never a wrapped figure.
double counterRate(uint64_t total, uint64_t previous, double seconds);

}  // namespace korvale
