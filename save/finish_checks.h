#pragma once

#include <cstdint>

#include "world/finish.h"

namespace korvale {

// Wear values finite and 0..1; the crop finite with origin >= 0, size > 0 and lying
// inside the unit square; a pristine finish (seed 0) carries no wear.
bool isValidFinish(const Finish& finish);

// Every field equal: seed, both wear values, the crop origin and size. A NaN never
// matches.
bool finishEquals(const Finish& a, const Finish& b);

// True for the item kinds whose items carry a paint finish; all others keep the
// default finish.
bool itemKindHasFinish(int32_t itemKind);

// A sheet of extents a and b (metres) cut from painted stock: the finish is valid,
// both extents finite and at least 0.01 m, and the stock they imply (a over the crop
// width, b over the crop height) at most 16 m.
bool isValidSheetCrop(double a, double b, const Finish& finish);

}  // namespace korvale
