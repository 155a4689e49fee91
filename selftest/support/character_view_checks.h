#pragma once
// Check bodies for what the player sees of their own body, called once per pose by the
// character fixtures: the armed first-person view and the posed first-person camera, read
// from the reports the renderer fills while it draws. Their checks are counted and written
// through expect and never throw, so every check of a body runs. Also the count of one
// item kind that the player owns, for the outfit checks.

#include <cstdint>
#include <iosfwd>

#include "render/renderer/renderer_reports.h"
#include "render/renderer/world_camera.h"

namespace korvale {

class App;
struct FixtureReport;
struct World;

// Metres: the protection radius the armed view must exceed and the pose view must reach.
constexpr float bodyProtectionRadius = 0.24f;
constexpr float gripReachLimit = 0.035f;   // metres, exclusive
constexpr double lensEyeTolerance = 0.003;  // metres, exclusive

// The armed first-person checks on the reports of one drawn frame.
void writeFirstPersonChecks(FixtureReport& report, const FirstPersonReport& firstPerson, const LocalViewReport& view);
// The posed-camera checks on the view camera before the frame and the frame's report.
void writeCameraPoseChecks(FixtureReport& report, const WorldCamera& camera, const LocalViewReport& view,
                           bool seated);

// Draws two App frames, then writeFirstPersonChecks.
void checkFirstPerson(App& app, FixtureReport& report);
// Reads the view camera, draws one App frame, then writeCameraPoseChecks; returns the
// report's stream.
std::ostream& checkCameraPoses(App& app, FixtureReport& report);

// Units of the item kind in the hotbar, the pack and every storage of the World (however
// far), plus one per worn clothing slot holding it.
int32_t countItemKind(const World& world, int32_t itemKind);

}  // namespace korvale
