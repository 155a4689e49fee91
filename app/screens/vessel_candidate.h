#pragma once
// One row of the vessels screen's list: a liquid endpoint that resolved to a vessel.

#include <string>
#include <vector>

#include "sim/mechanics/fluid_mixture.h"

namespace korvale {

struct World;

struct VesselCandidate {
    LiquidEndpoint endpoint;
    std::string label;      // the row's caption
    FluidMixture contents;  // as the World resolved it
    float capacity = 0.0f;  // litres
};

// Appends the endpoint's row when the World resolves it to a vessel; otherwise the
// list stays as it was.
void addVesselCandidate(const World& world, std::vector<VesselCandidate>& rows, std::string label,
                        const LiquidEndpoint& endpoint);

}  // namespace korvale
