#pragma once
// Turning the smoke suites' player to look at a point from the eye the renderer draws.

#include "world/vec.h"

namespace korvale {

class App;

// Yaw and pitch from Renderer::characterEyePoint (with the App's head-bob option) through
// target; the feet stay where they are.
void aimAt(App& app, const Vec3& target);

// Horizontal (x, z) distance in metres.
double horizontalGap(const Vec3& a, const Vec3& b);

}  // namespace korvale
