#pragma once
// Interaction markers drawn into the 3D view: a ring around a vessel's opening and a
// segment with end spheres and an arrow head along a fuel line's route. Points are
// world doubles drawn relative to the calling thread's render origin; both keep no
// state. Main thread, inside the 3D mode.

#include <functional>

#include "gfx/types.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/vec.h"

namespace korvale {

// Where the markers' lines and spheres go; the default sends them to the window
// library's immediate 3D calls.
struct MarkerSink {
    std::function<void(Vector3 from, Vector3 to, Color color)> line;
    std::function<void(Vector3 centre, float radius, Color color)> sphere;
};

// 24 straight pieces 4 mm off the surface, radius at least 0.025 m; nothing for an
// invalid opening. The opening and its axis are in world coordinates.
void drawRingMarker(const VesselGeometry& opening, Color color);
void drawRingMarker(const VesselGeometry& opening, Color color, const MarkerSink& sink);

// The line with spheres of 0.035 m at from and 0.045 m at to, and an arrow head at to
// when the segment is longer than 0.1 m.
void drawSegmentMarker(Color color, const Vec3& from, const Vec3& to);
void drawSegmentMarker(Color color, const Vec3& from, const Vec3& to, const MarkerSink& sink);

}  // namespace korvale
