#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "world/vec.h"

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; empty does nothing.
struct FuelLineCheckHooks {
    // Changes the staged World once the jeep's tank and line are made.
    std::function<void(World&)> staged;
};

// "PROPOSED OUTLET local=(x,y,z) clearCandidates=<n>", line feed included.
std::string proposedOutletLine(const Vec3& local, int32_t clearCandidates);

// The fuel line check: with the assembly tool's fuel-hose mode, aims the reticle at the
// ports of the built-in jeep, a compact bus and a small custom build and clicks them into
// fuel lines as a player would, proves the bus's inspection rows and that the jeep starts
// on its remade line, and exports nine "0729-*.png" pictures beside the save root. The
// staged World and App state stay. False when a check failed.
bool runFuelLineCheck(App& app, std::ostream& report, const FuelLineCheckHooks& hooks = {});

}  // namespace korvale
