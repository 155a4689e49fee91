#pragma once
// Which casters of the sun's shadow map can reach the picture: a caster darkens only
// what lies away from the light behind it, so one whose box, swept that way, lies
// wholly outside the view gives the main pass nothing and its shadow draw can go.

#include "gfx/types.h"

namespace korvale {

struct CasterReach {
    Matrix viewClip{};            // the main view's view-projection, or a wider one
    Vector3 towardLight{};        // unit vector from the scene towards the light
    float length = 0.0f;          // metres a shadow can fall past its caster
    float margin = 0.0f;          // metres the box is widened by: texels, filter, offsets
};

// The main view's view-projection widened a little in every direction, with a far
// plane far beyond any frame's, so that it holds everything the main pass can show.
// fovy in degrees; aspect is width over height.
Matrix widenedViewClip(Vector3 position, Vector3 target, Vector3 up, float fovy, double aspect, double nearPlane);

// True when box (render space), widened by reach.margin and swept away from the light
// by reach.length, lies wholly beyond one clip plane of reach.viewClip (a point within
// rounding of a plane never counts as beyond it): no point the view can show takes a
// shadow from it. False when in doubt.
bool casterShadowOutOfView(const BoundingBox& box, const CasterReach& reach);

}  // namespace korvale
