#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvale {

// A hit mark on a practice dummy.
struct PracticeTargetMark {
    float x = 0.0f;  // metres, in the dummy's own axes from its centre
    float y = 0.0f;
    float z = 0.0f;
    float lifetime = 0.0f;  // seconds left; 30 when made, gone at 0
    bool operator==(const PracticeTargetMark&) const = default;
};

// Hit record of one practice dummy, keyed in the World by the dummy's part id.
struct PracticeTarget {
    float flashTime = 0.0f;     // seconds; 0.7 after a hit, counting down to 0
    float lastDamage = 0.0f;    // damage of the latest hit
    uint32_t hitSequence = 0;   // +1 per hit, wraps
    int32_t totalHits = 0;      // saturates at 1,000,000,000
    int32_t pelletHits = 0;     // shotgun pellets among them, saturates likewise
    std::vector<PracticeTargetMark> marks;  // oldest first, at most maxPracticeTargetMarks
    bool operator==(const PracticeTarget&) const = default;
};

constexpr std::size_t maxPracticeTargetMarks = 24;
constexpr int32_t maxPracticeTargetHits = 1000000000;

}  // namespace korvale
