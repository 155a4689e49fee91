#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct PointOfInterest;
struct World;

// The camp fire stands this far from the camp position (metres).
Vec3 campOffset();
// The camp fire: campPosition + campOffset().
Vec3 campOrigin(const World& world);

// One of the 512 start-site candidates a seed offers; low, flat ground scores best.
struct StartCandidate {
    double x = 0.0;  // metres, within 3000 m of the origin on each axis
    double z = 0.0;
    float score = 0.0f;
};
constexpr int32_t startCandidateCount = 512;

// The scored candidates of a seed, in search order (terrain of generation 4, no roads).
std::vector<StartCandidate> startSiteCandidates(uint32_t seed);

struct StartSite {
    int32_t candidate = -1;  // index into the candidates; -1 = none was free (start at the origin)
    double x = 0.0;
    double z = 0.0;
    float score = 1.0e9f;
};

// The first candidate of lowest score that is not blocked; a candidate that only ties
// the best so far is never taken. blocked is asked only about candidates that would
// improve on the best.
StartSite pickStartSite(const std::vector<StartCandidate>& candidates,
                        const std::function<bool(double x, double z)>& blocked);

// True when a camp at (x, z) would overlap one of the sites (their footprints, metres).
bool startSiteBlocked(double x, double z, const std::vector<PointOfInterest>& sites);

// The start site new-world setup chooses for the World's seed, measured against the
// sites the World lists (it should be at generation 4 with its newest content).
StartSite chooseStartSite(const World& world);

}  // namespace korvale
