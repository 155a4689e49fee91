#pragma once

#include <array>
#include <filesystem>
#include <iosfwd>

namespace korvale {

class App;
struct RigGeometryReport;

// The verdicts of the seven rig checks, in report order: budget, finite geometry and
// unit normals with 13 bones, flat faces, coat regions, one closed shell, the pose
// sweep, welded joins.
std::array<bool, 7> coyoteRigVerdicts(const RigGeometryReport& rig);

// The simulated coyote travelled: more than 0.5 m from the test site in x and z.
bool coyoteTravelled(double x, double z);

// The coyote check: the revised and preserved rigs measured, 72 captioned views of the
// coyote in every pose drawn by the game's renderer into reportDirectory (and its
// "orbit" and "locomotion" folders), simulated travel and a wildlife save round trip.
// The App's World is put back and the HUD shown again. False when a check failed.
bool runCoyoteCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory);

}  // namespace korvale
