#pragma once

#include <vector>

// Righting the built-in jeep is a World action (world/world.h): World::rightJeep. The
// helpers below make the trial copy without the jeep's own load.

namespace korvale {

struct Part;
struct Storage;

// Erases every part standing directly on the jeep (onJeep set, build 0); the others keep
// their order.
void eraseJeepMountedParts(std::vector<Part>& parts);

// The same for storage regions mounted directly on the jeep.
void eraseJeepMountedStorages(std::vector<Storage>& storages);

}  // namespace korvale
