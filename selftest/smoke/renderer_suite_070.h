#pragma once

#include <cstdint>
#include <iosfwd>

#include "gfx/types.h"

namespace korvale {

class App;

// Pixels of an item icon whose alpha is above this count as visible.
constexpr unsigned char iconVisibleAlpha = 100;
// An icon needs more visible pixels than this to pass.
constexpr int32_t iconVisiblePixelFloor = 250;

// Pixels with alpha above iconVisibleAlpha; 0 for no pixels.
int32_t visibleIconPixels(const Color* pixels, int32_t count);
// More than iconVisiblePixelFloor visible pixels.
bool iconVisible(int32_t visiblePixels);

// The smoke run's 0.7.0 renderer suite: the consumables' icons, the camp's food and water
// pickups where they are drawn, a jackrabbit and a coyote drawn and culled, the pallet
// shack and the road network, on a fresh camp World of seed 1977; captures go into the
// parent of the App's save root. The App's World is put back. Returns the failure count.
int runRenderer070Suite(App& app, std::ostream& report);

}  // namespace korvale
