#pragma once
// The view camera the application hands to the frame: doubles, so that it stays
// exact far from the world's origin; the frame turns it into a float camera
// relative to the render origin.

#include "world/vec.h"

namespace korvale {

struct WorldCamera {
    Vec3 position;              // eye point, world metres
    Vec3 target;                // point looked at, world metres
    Vec3 up{0.0, 1.0, 0.0};     // a direction: the render origin does not move it
    float fovy = 45.0f;         // vertical field of view, degrees
    int projection = 0;         // 0 perspective, 1 orthographic
};

}  // namespace korvale
