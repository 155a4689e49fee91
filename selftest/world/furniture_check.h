#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct FurnitureCheckHooks {
    // Changes the fresh camp World once its furniture is installed.
    std::function<void(World&)> staged;
};

// Parts of a camp-furniture kind (cot, table, shelving, crate), the vehicle service
// crate (a 2 x 1 x 1 m crate of camp spares) left out.
int32_t campFurnitureCount(const World& world);

// The furniture check: a fresh world's camp furniture is four real construction parts,
// a salvaged shelf placed as a part gets a real storage, its open bay lets the aim ray
// through, and the world still reads back from its save text; two screenshots beside the
// save root. The App keeps the new world with the shelf. False when a check failed.
bool runFurnitureCheck(App& app, std::ostream& report, const FurnitureCheckHooks& hooks = {});

}  // namespace korvale
