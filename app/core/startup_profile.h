#pragma once
// The start-up profile: one line per start-up stage with the milliseconds since the
// previous stage and since the start, written only while its stream is open.

#include <cstdint>
#include <fstream>

namespace korvale {

struct StartupProfile {
    int64_t start = 0;     // steady-clock nanoseconds at the start of main
    int64_t lastMark = 0;  // steady-clock nanoseconds of the previous mark
    std::ofstream stream;  // open only while profiling

    // Takes both times now.
    StartupProfile();
    // "<stage> stage_ms=<ms> total_ms=<ms>" and a newline, flushed; nothing while the
    // stream is closed.
    void mark(const char* stage);
};

// Steady-clock nanoseconds.
int64_t steadyNanoseconds();

}  // namespace korvale
