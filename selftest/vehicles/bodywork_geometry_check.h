#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "world/finish.h"

namespace korvale {

class App;
struct FixtureReport;
struct GeometryReport;

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct BodyworkGeometryCheckHooks {
    // Runs once the World is staged, before the warm-up frames.
    std::function<void(App&)> staged;
};

// One weathering stage of the jeep's body and hood.
struct BodyworkStage {
    const char* label;
    Finish finish;  // identity, paint wear, corrosion; full crop
};

// preserved, sun-bleached, corroded-A, corroded-B.
const std::vector<BodyworkStage>& bodyworkStages();

// The stage checks (stage 1..4) on its geometry report: sound geometry, surviving hood
// mounts, at most 70,000 triangles, cheaper distance levels, holes only from stage 3;
// at stage 4 also a geometry hash apart from stage 3's.
void reportBodyworkStage(FixtureReport& report, int stage, const std::string& label, const GeometryReport& geometry,
                         uint64_t stage3Hash);
// "<label>: near=.., medium=.., far=.., open-hood rays=.., hash=..\n"
std::string bodyworkStageLine(const std::string& label, const GeometryReport& geometry);
// "Damaged jeep 1440x900 full-frame wall: median=<[30]> ms, p95=<[57]> ms (...)\n" over
// 60 sorted times.
std::string bodyworkTimingLine(const std::vector<double>& sorted);

// The bodywork geometry check: the built-in jeep's body and hood through four finishes
// (finite, sound mounts, within 70,000 triangles, cheaper distance levels, holes only
// once corroded, identity-dependent), 128 further finishes against the 48-family cache,
// reuse without rebuilding, 16 captures at 1440 x 900 into "bodywork074" beside the
// App's save root and one timing line. The caller's World, window size, VSync hint and
// frame cap are put back. False when a check failed.
bool runBodyworkGeometryCheck(App& app, std::ostream& report, const BodyworkGeometryCheckHooks& hooks = {});

}  // namespace korvale
