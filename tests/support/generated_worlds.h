#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// A default World that differs only in what the generators read: seed,
// generator version and content revision (camp flag and position stay default).
World generatorWorld(uint32_t seed, int generation, int contentRevision);

}  // namespace korvale
