#pragma once
// The moon seen from the ground: a lit disc with darker seas and a few craters,
// transparent outside the disc.

#include "assets/generate/canvas.h"

namespace korvale::assets {

constexpr int moonSize = 256;  // pixels, square

Canvas paintMoon();

}  // namespace korvale::assets
