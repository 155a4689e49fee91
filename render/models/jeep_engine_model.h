#pragma once
// The built-in jeep's 1.6 litre inline-four, in the jeep frame at its mount point
// (0, 1.0, 1.37): block, finned head, valve cover, air cleaner, ignition, cooling
// hose, belt drive with alternator, exhaust with muffler and pipe end, and the
// battery on its tray. The fuel inlet is not part of it: it is added after the
// engine has been fitted to its size.

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the engine, then recolours its block-grey (104, 107, 98) metal (kind
// 21) with jeepEngineGrimeColor at each vertex's height. 4,924 triangles.
void buildJeepEngineMesh(MeshBuilder& builder);

// Block grey darkened by grime at height y (jeep frame, metres): R, G, B times
// 1 - 0.55 d, 1 - 0.65 d, 1 - 0.7 d, floored, with d = clamp((1.07 - y) / 0.22,
// 0, 0.32); unchanged from y = 1.07 up. Alpha 255.
uint32_t jeepEngineGrimeColor(float y);

}  // namespace korvale
