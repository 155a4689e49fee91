#pragma once

#include "world/world.h"

namespace korvale::test {

// A World that passes the World validator with one record in most lists it checks:
// a build (id 1) of a plank (part 1) carrying a corrugated sheet (part 2), a plank on
// the jeep (part 3), a workbench on the ground (part 4), a radio standing on part 1, a
// chest with a stack, a wrench lying on the ground, a removed prop, a suppressed site
// and a chopped tree. The jeep has all its components.
World validatedWorld();

}  // namespace korvale::test
