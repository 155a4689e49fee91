#pragma once
// Putting the fixture's player where the renderer really draws the eye and turning the
// view through a point, the way a player would look at it; committing a placement at a
// point as a click would; searching for a stand point from which the aim pick returns a
// part; a camera fixed to a build; where the placement preview lands on the aim ray.
// The pure rules are functions of their own; the rest pose the App's World and call the
// production preview, placement and pick.

#include <cstdint>
#include <functional>

#include "render/renderer/world_camera.h"
#include "world/vec.h"

namespace korvale {

class App;
struct World;

// The acting player's view angles (radians): yaw 0 looks along -z, +pi/2 along -x;
// positive pitch looks up.
struct ViewAngles {
    float yaw = 0.0f;
    float pitch = 0.0f;
};

// The view from eye through target: yaw = atan2(-d.x / u, -d.z / u), pitch = asin(d.y / u)
// with u = |d|; the quotients become -0 (yaw) and 0 (pitch) when u is 0, so a target at
// the eye gives yaw -pi and pitch 0. clampSine clamps the sine to [-1, 1] first.
ViewAngles viewAnglesToward(const Vec3& eye, const Vec3& target, bool clampSine);
// A seated view, relative to the seat: the direction d expressed on the seat's world
// axes x, y, z; yaw = atan2(-l.x, -l.z), pitch = asin(l.y / |d|) clamped (0 for d = 0).
ViewAngles seatedViewAngles(const Vec3& d, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis);
// How far (metres) the preview moves along the aim ray past the captured hit: the hit
// distance plus the depth offset clamped to minimum..12 m, less the hit distance; the
// minimum is 0.02 m while the preview attaches to a part, else 0.8 m.
double previewRayShift(double depthOffset, double hitDistance, bool attaching);
// Eye height (metres) above the feet for the player's current posture.
double eyeHeightOf(const World& world);

// Feet corrected passes times so that the rendered eye lands on eye, each pass then
// turning the view from the rendered eye to target (no clamp). Fuel line: 8 passes;
// fuel filler: 6 and a drag reset after.
struct EyePlacement {
    int32_t passes = 8;
    bool resetDragAfter = false;
};
constexpr EyePlacement fuelLineEye{8, false};
constexpr EyePlacement fuelFillerEye{6, true};
void placeEyeAt(App& app, const Vec3& target, const Vec3& eye, const EyePlacement& rule);

// One correction from a wanted eye: feet at eye less the eye height, yaw horizontally
// from eye to target, the feet moved once by the rendered eye's error, then the pitch
// from the rendered eye. The yaw is not recomputed.
void standWithEyeAt(App& app, const Vec3& eye, const Vec3& target);
// The test bay's look: the eye 0.3 m up and 1.45 m ahead of base along heading
// (radians), then a drag reset and two drawn frames.
void lookFromBay(App& app, float heading, const Vec3& base, const Vec3& target);
// The seat variant's preview: the eye given, a drag reset, two drawn frames and the
// build preview.
void previewFromEye(App& app, const Vec3& eye, const Vec3& target);

// How a placement at a point stands the player: the interaction smoke's feet 2 m off
// the point in -x and +z at its height with six aiming passes; the workshop smoke's eye
// 1.7 m, 1.4 m and 1.4 m off in x, y and z with build mode on for the call.
enum class PlacementStand { InteractionSmoke, WorkshopSmoke };
// Sets the explicit placement target at point (normal up, hitId 0 = no part), runs the
// build preview and confirms it as a left click would, and clears the target again.
void placeAt(App& app, PlacementStand stand, int32_t hitId, const Vec3& point);
// The explicit-target click alone: drag reset, target set, preview, confirmation, reset.
void commitPlacementAt(App& app, int32_t hitId, const Vec3& point);

// The seated player looks at a point 0.025, 0.17 and 0.15 m off the part's centre in its
// own axes, from the seated eye; the view is unchanged when the part or the seat is gone.
void aimSeatedAtPart(App& app, int32_t partId);
// The seated player looks at a world point from the view camera, in the frame of the
// parking lever of the seat; unchanged when no lever belongs to the seat.
void aimSeatedAtLever(App& app, const Vec3& point);

// What a stand-point search did, for the fixtures' diagnostics and the tests.
struct StandSearch {
    bool found = false;          // the aim pick returned the part
    int32_t picks = 0;           // aim picks asked
    int32_t frames = 0;          // frames drawn through the fixture's frame function
    int32_t blockingTests = 0;   // stand points tested for a blocked body
    int32_t blockedSkips = 0;    // stand points skipped as blocked
    int32_t firstPosture = -1;   // posture of the first try; -1 = no try
};
// Removal: five aim points on the part, six approach directions each, the eye 1.6 m
// beyond the part's half extent; at most 30 picks, no frame drawn.
StandSearch searchRemovalStand(App& app, int32_t partId);
// Prefab refit: gauges from crouched, then standing, stand points beside the build,
// blocked ones skipped; then every part from eight stand points around it, no blocking
// test. drawFrame draws one scene frame before each pick (at most 76).
StandSearch searchRefitStand(App& app, int32_t partId, const std::function<void()>& drawFrame);
// The part kinds the refit search treats as gauges.
bool isRefitGauge(int32_t kind);

// A camera moving with build buildId: eye and target at the offsets (metres, the
// build's frame) turned by its yaw, pitch and roll, up turned likewise; perspective.
// The default camera when the build is gone.
WorldCamera assemblyCamera(const World& world, int32_t buildId, const Vec3& eyeOffset, const Vec3& targetOffset,
                           float fovy);
// Where the preview of the App's placement record lands along the aim ray from the
// preview's captured aim hit, its offsets applied (the roof check's snapped point).
Vec3 snapAtAim(App& app);

}  // namespace korvale
