#pragma once
// Paints the HUD atlas: every picture of the shared rectangle table, each kept inside
// its own rectangle, transparent everywhere else.

#include "assets/generate/canvas.h"

namespace korvale::assets {

Canvas paintHudAtlas();

}  // namespace korvale::assets
