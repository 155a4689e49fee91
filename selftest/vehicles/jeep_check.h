#pragma once

#include <functional>
#include <iosfwd>

#include "render/renderer/world_camera.h"
#include "world/vec.h"

namespace korvale {

class App;
struct FixtureReport;
struct MeshGroupStats;
struct World;

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct JeepCheckHooks {
    // Runs once the World is staged, before the warm-up frames.
    std::function<void(App&)> staged;
};

// The night view's staging: 22 hours and the jeep's headlights on, with the battery and
// radiator a working jeep carries fitted when it lacks them, so the lamps have power.
void stageHeadlightsNight(World& world);

// The stock views' scale: the largest of 0.45 m and the part's three extents (metres).
double stockCameraScale(const Vec3& size);
// A stock part at p of the given size seen from its side (+z) or its front (-z), 43 degrees.
WorldCamera stockSideCamera(const Vec3& p, const Vec3& size);
WorldCamera stockFrontCamera(const Vec3& p, const Vec3& size);

// The model checks and lines of the jeep's twelve models: every model present, at most
// 65,000 triangles (at least 1), finite, normalized; then, only when any model set has
// distance variants, twenty such sets and cheaper medium and far totals with their line.
void reportJeepModels(FixtureReport& report, const MeshGroupStats& stats);

// The jeep model check: the built-in jeep's twelve models and their distance variants,
// 30 scene captures at 1440 x 900 of the assembled jeep by day and night, from its seat,
// its components as stock parts (mounts, icons), loose and in a custom build, and at a
// distance; four frame timings. Captures go into "jeep073" beside the App's save root.
// The caller's World, window size, VSync hint and frame cap are put back. False when a
// check failed.
bool runJeepCheck(App& app, std::ostream& report, const JeepCheckHooks& hooks = {});

}  // namespace korvale
