#pragma once
// The client's own frame measurements: nine per-frame scopes, whole frames and world
// decodes, each kept as its last 240 samples.

#include <array>
#include <cstdint>

namespace korvale {

constexpr std::size_t sampleRingSize = 240;

struct SampleRing {
    std::array<double, sampleRingSize> values{};  // milliseconds, in slot order
    uint64_t next = 0;                            // slot of the next sample, 0..239
    uint64_t count = 0;                           // valid samples, 0..240; never decreases
};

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
};

}  // namespace korvale
