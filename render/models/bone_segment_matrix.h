#pragma once

#include "gfx/types.h"

namespace korvale {

// The rigid transform carrying restStart to posedStart and turning the direction
// restStart -> restEnd onto posedStart -> posedEnd by the shortest arc (no twist, no
// stretch). A zero-length or opposite direction leaves only the translation.
Matrix boneSegmentMatrix(Vector3 restStart, Vector3 restEnd, Vector3 posedStart, Vector3 posedEnd);

}  // namespace korvale
