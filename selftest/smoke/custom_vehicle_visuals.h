#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "world/vec.h"

namespace korvale {

class App;
struct FixtureReport;

// Photographs a canopy-only world and the tricycle and four-wheel custom builds into the
// parent of the save root, with the few measurable facts: no jeep or supplies, no jeep
// surface to pick, the driver camera on the seated eye, every capture and icon written.
// The App's World, screen, hide-HUD flag and new-journey camp toggle are put back on
// every path. Writes "Custom vehicle visual checks=<n>; failures=<n>" last and returns
// the failure count.
int runCustomVehicleVisualSuite(App& app, std::ostream& report);

// The smoke suites' scene capture: one scene frame from eye to target (fovy degrees) with
// no placement preview, written as directory/fileName and checked with the file name as
// its sentence. True when the file was written.
bool captureSmokeScene(App& app, FixtureReport& report, const Vec3& eye, const Vec3& target, float fovy,
                       const std::string& fileName);

// The item kind's icon read back from its render texture, turned upright and written to
// file; the image and the texture are released. True when the export succeeded.
bool exportItemIcon(App& app, int itemKind, const std::filesystem::path& file);

// The driver's eye agrees with the seat anchor: within 0.2 m across and 0.2 m in height.
bool driverEyeAgrees(const Vec3& eye, const Vec3& anchor);

}  // namespace korvale
