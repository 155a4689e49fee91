#pragma once
// The HUD's flame icon: nested tongues of fire on a transparent ground.

#include "assets/generate/canvas.h"

namespace korvale::assets {

constexpr int flameSize = 128;  // pixels, square

Canvas paintFlame();

}  // namespace korvale::assets
