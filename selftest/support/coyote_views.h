#pragma once
// The coyote check's captioned comparison views: a fixed 43-degree camera, optionally the
// animals' hurt volumes as coloured wire boxes, a wait for settled terrain, the export,
// and a check that drawing and pose inspection left the World's save text as it was.

#include <array>
#include <filesystem>
#include <string>

#include "gfx/types.h"
#include "selftest/support/fixture_report.h"
#include "world/vec.h"

namespace korvale {

class App;
struct OrientedBox;
struct World;
struct WorldCamera;

// The hurt-volume colours by body region: head gold, torso green, limbs blue.
Color hurtVolumeColour(int32_t region);
// The box's corners: bit 0, 1, 2 of the index choose the sign along axis 0, 1, 2.
std::array<Vec3, 8> boxCorners(const OrientedBox& box);
// Its 12 edges as corner index pairs, from corner j to j with one more bit set.
std::array<std::array<int, 2>, 12> boxEdges();

// Draws every animal's posed hurt volumes as wire boxes inside its own 3D mode from the
// camera (43 degrees, perspective); returns the edges drawn.
int drawHurtVolumes(const World& world, const WorldCamera& camera);

// Draws one view and records "Coyote comparison terrain is ready", "Actual coyote
// comparison screenshot exports" and "Rendering and pose inspection never mutate
// wildlife or save state"; none of them throws. Returns the hurt-volume edges drawn on
// the last frame: 0 with the overlay off.
int checkComparisonViews(App& app, FixtureReport& report, const std::filesystem::path& directory,
                         const std::string& fileName, const std::string& caption, bool overlay,
                         const Vec3& cameraPosition, const Vec3& cameraTarget);

}  // namespace korvale
