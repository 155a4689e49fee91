#pragma once
// The client's choice of coupler and hitch ball for a trailer, and the search state
// that each candidate ball passes through.

#include <cstdint>
#include <string>

namespace korvale {

// What the coupling rules chose for a trailer; nothing changes when they refuse.
struct CouplingChoice {
    bool ok = false;
    int32_t couplerPart = 0;      // the trailer's coupler
    int32_t towingAssembly = 0;   // the build that tows; 0 = the built-in jeep
    int32_t hitchPart = 0;        // the Ball hitch part; 0 = the jeep's own ball
    std::string message;          // the refusal sentence when not ok
};

// Context of one search for a ball: every candidate is weighed against the best so far.
struct HitchSearch {
    int32_t trailer = 0;
    int32_t requiredTowing = -1;  // the aimed vehicle (0 the jeep); -1 = any
    int32_t requiredBall = -1;    // the aimed ball part; -1 = any
    float best = 1000.0f;         // horizontal metres
    float secondBest = 1000.0f;
    CouplingChoice result;
};

// Horizontal metres between a coupler and a ball that still couple.
constexpr float couplingReach = 1.25f;
// Two balls nearer to each other's distance than this make an unaimed choice ambiguous.
constexpr float couplingAmbiguity = 0.2f;

}  // namespace korvale
