#pragma once
// Three small roadster parts that are mostly fittings, each in its own frame (x to
// the car's right, y up, z rearward): the windscreen (kind 91; origin mid-screen,
// glass plane z = -0.04 + 0.25663 (y + 0.245)), the dashboard (92; origin mid-panel,
// face toward +z) and the 1275 cc engine (93; origin mid-block, fan end at -z,
// carburettors on +x).

#include "render/mesh/mesh_builder.h"

namespace korvale {

// Appends the windscreen's 206 triangles: corner glass, frame, wipers, mirror.
void addRoadsterWindscreen(MeshBuilder& mesh);
// Appends the dashboard's 240 triangles.
void addRoadsterDashboard(MeshBuilder& mesh);
// Appends the engine's 760 triangles.
void addRoadsterEngine(MeshBuilder& mesh);

}  // namespace korvale
