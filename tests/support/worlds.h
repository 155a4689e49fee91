#pragma once

#include "world/world.h"

namespace korvale {

// A default World holding one build of two parts, a chest on the ground with one
// stack inside, a stack in the pack, a worn cap, one animal, a bandit, a practice
// dummy's record and a chopped tree: one entry in most kinds of container, so that
// tests can tell whether a copy shares anything with its source.
World smallBuildWorld();

}  // namespace korvale
