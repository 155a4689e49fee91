#pragma once
// The bus's wall parts: windshield and dashboard (part kind 33), window and side
// panel (35), rear body panel (36) and the wall section over a wheel (51). Each lies
// in its part frame; the finish rusts its painted panels.

#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

void addBusWindshield(MeshBuilder& builder, const Finish& finish);
void addBusWindowPanel(MeshBuilder& builder, const Finish& finish);
void addBusRearPanel(MeshBuilder& builder, const Finish& finish);
// The wall section is built of plain quads and boxes; it has no rusting panel.
void addBusWheelArchPanel(MeshBuilder& builder);

}  // namespace korvale
