#pragma once
// Small fittings that recur on the bus part models: the framed window, straight
// rows of bolts and the wheel house over each wheel of the conventional frame.

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// Orientation of a window: a side window lies in the y-z plane (depth along x), a
// crosswise one in the x-y plane (depth along z).
enum class BusWindowFacing { Side = 0, Crosswise = 1 };

// A framed window opening of width x height metres about centre: seal, inner trim,
// with `split` a transom at 12 % and a latch at 10 % of the height above the
// centre, and four glint triangles 4 mm behind the centre (no pane). 100
// triangles, 124 split.
void addBusWindow(MeshBuilder& builder, BusWindowFacing facing, bool split, float width, float height,
                  Vector3 centre);

// One bolt standing on base along unit direction: a capped 12-sided washer then a
// capped six-sided head, the standard sizes times sizeScale; washerLength and
// headLength in metres. Colour and kind as given.
void addBusBolt(MeshBuilder& builder, uint32_t color, int kind, Vector3 base, Vector3 direction, float sizeScale,
                float washerLength, float headLength);

// count + 1 standard bolts evenly from start to end, standing out along
// `direction` (normalised here; any length); a count of 0 gives one bolt at start,
// a negative count nothing.
void addBoltRow(MeshBuilder& builder, int count, Vector3 start, Vector3 end, Vector3 direction);

// The wheel house of side -1 (left) or +1 (right) over an axle at axleZ, 0.64 m up:
// a 20-step arch of radius 0.75 with liner, underside and inner wall. 118
// triangles; both sides face the same way seen from their own side.
void addWheelHouse(MeshBuilder& builder, float side, float axleZ);

}  // namespace korvale
