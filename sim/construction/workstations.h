#pragma once

#include <cstdint>
#include <string>

namespace korvale {

struct Part;
struct World;

// The storage a workstation takes from and puts into: each link stands in for the
// other when only one is set; 0 means the player's carried items.
int32_t workstationInputStorage(const Part& station);
int32_t workstationOutputStorage(const Part& station);

// One line naming what the workspace around part partId can do; "No workbench
// selected" when there is no such part.
std::string workbenchCapabilityText(const World& world, int32_t partId);

}  // namespace korvale
