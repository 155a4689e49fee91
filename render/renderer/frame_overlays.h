#pragma once
// What the main pass adds over the world's geometry: glows, the placement ghost and
// aids, storage outlines, fuel lines and hoses. Positions relative to the render origin.

#include <vector>

#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

struct Part;
struct PlacementPreview;
struct World;

// The twelve edges of the box between the two corners of the matrix's local frame.
void drawBoxOutline(const Matrix& transform, Color colour, Vector3 minCorner, Vector3 maxCorner);
// centre + 0.24 (cos(angle) u + sin(angle) v): a point of the rotation indicator's ring.
Vector3 ringPoint(float angle, Vector3 centre, Vector3 u, Vector3 v);

// A fuel line or fill hose through world points: a tube per segment at least 1 mm long
// with an end within 180 m of the camera (render space), a joint at every inner point.
void drawHosePath(const std::vector<Vec3>& path, Vector3 camera);

// What drawFittingSlotMarkers needs of the frame.
struct FittingMarkerContext {
    const PlacementPreview* preview = nullptr;
    const World* world = nullptr;
    Vector3 camera{0.0f, 0.0f, 0.0f};  // render space
    Color colour{255, 255, 255, 255};
};

// A wire sphere at every free factory slot of the host within 8 m that the preview's
// part fits, with a line to where it would snap; true when it drew any.
bool drawFittingSlotMarkers(const FittingMarkerContext& context, const Part& host);

}  // namespace korvale
