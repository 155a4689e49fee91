#pragma once
// The bus's skirt compartment (part kind 41), an open-fronted box opening toward
// +x, and the door that closes it (kind 42).

#include "render/mesh/mesh_builder.h"
#include "world/finish.h"

namespace korvale {

void addBusSkirtCompartment(MeshBuilder& builder);
// The finish rusts the door's panel.
void addBusCompartmentDoor(MeshBuilder& builder, const Finish& finish);

}  // namespace korvale
