#pragma once

#include <cstdint>

namespace korvale {

// The process's own memory and processor use at one moment; callers turn two samples
// into rates. A part that could not be read stays 0 with its flag false.
struct ProcessUsageSample {
    uint64_t residentBytes = 0;     // resident set size
    double processorSeconds = 0.0;  // processor time of the whole process so far
    bool memoryKnown = false;
    bool processorKnown = false;
    bool operator==(const ProcessUsageSample&) const = default;
};

ProcessUsageSample sampleProcessUsage();

}  // namespace korvale
