#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

class App;
struct FixtureReport;
struct World;

// Test hook to break the run on purpose; an empty one does nothing.
struct BuildingCheckHooks {
    // Changes the staged World (hotbar filled, screen playing) before stock is selected.
    std::function<void(World&)> staged;
};

// Where the player looks from for one board, and the view that gives.
struct BoardPose {
    Vec3 eye;          // world metres
    Vec3 aim;          // on the platform's top face, world metres
    float yaw = 0.0f;  // radians
    float pitch = 0.0f;
};
// Board i (0..9) over a platform at level g: the eye 3 m above the level and 2 cm south
// of the aim point, x stepping 0.375 m from 33.35 m in single precision.
BoardPose boardPose(int i, float g);
// The pointer movement (pixels) of board i's press: alternating left and right, always down.
Vector2 boardPointerMove(int i);

// The longest preview update, confirm and frame seen, in milliseconds.
struct BuildingPeaks {
    double preview = 0.0;
    double commit = 0.0;
    double draw = 0.0;
};

// "Preview <i> target=<t> valid=<v> surface=<s> y=<a> ground=<g>" with its line feed.
std::string buildingPreviewLine(int i, int targetPart, bool valid, bool surface, double anchorY, double ground);
// "Building0732 checks=<n> failures=<m> peak preview ms=<p> commit ms=<c> draw ms=<d>
// total ms=<t>" without a line feed.
std::string buildingSummaryLine(const FixtureReport& report, const BuildingPeaks& peaks, double totalMs);

// The building check: stock selection that starts and ends placement, a plywood platform
// on a foundation post, ten planks joined to it through preview, drag, rotation and a
// separate confirming click, responsiveness peaks, a screenshot beside the save root, a
// manual save and its reload. The App keeps the staged World. False when a check failed
// or the run stopped.
bool runBuildingCheck(App& app, std::ostream& report, const BuildingCheckHooks& hooks = {});

}  // namespace korvale
