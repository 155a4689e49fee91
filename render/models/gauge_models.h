#pragma once
// Round dashboard instruments (speedometer, fuel, tachometer, oil temperature and
// level, coolant, battery charge, odometer): housing, bezel and face with a cream
// scale and lettering. The needle is drawn separately.

#include <cstdint>

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the gauge of the kind about its centre, face toward +z; nothing for a
// kind that is no gauge (isGaugePartKind).
void addGaugeModel(MeshBuilder& builder, int32_t partKind);

// The value in decimal as seven-segment digits of height h, the string centred at
// (x, y) at depth z, 0.72 h from digit to digit.
void addGaugeNumber(MeshBuilder& builder, int value, uint32_t color, float x, float y, float z, float height);

// One pen stroke of dial lettering at depth markingZ, from (x0, y0) to (x1, y1)
// shifted 0.034 m down: a thin capped tube of material kind 28.
void addGaugeStroke(MeshBuilder& builder, float markingZ, uint32_t color, float x0, float y0, float x1, float y1);

}  // namespace korvale
