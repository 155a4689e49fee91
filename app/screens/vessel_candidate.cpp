/*
 * Has the World resolve a liquid endpoint and, if that succeeds, adds a list row with the contents
 * and capacity the call filled in.
 */
#include "app/screens/vessel_candidate.h"

#include <utility>

#include "world/world.h"

namespace korvale {

void addVesselCandidate(const World& world, std::vector<VesselCandidate>& rows, std::string label,
                        const LiquidEndpoint& endpoint)
{
    FluidMixture contents;
    float capacity = 0.0f;
    if (!world.resolveLiquidEndpoint(endpoint, contents, capacity)) {
        return;
    }
    rows.push_back(VesselCandidate{endpoint, std::move(label), contents, capacity});
}

}  // namespace korvale
