/*
 * Poses the player so that the eye the renderer draws, rather than a nominal point above the feet,
 * looks at a wanted target, and then previews, places or picks from that pose. The posing calls
 * write feet, yaw and pitch into the App's World and read the eye back from the renderer, so
 * posture, position and angles must be in place before the eye is asked for. The two searches
 * leave the player in the last pose tried, which on success is the one whose pick returned the
 * part.
 */
#include "selftest/support/eye_placement.h"

// The rendered eye moves with the view angles (the posed head turns with them), so
// every eye placement corrects the feet by the eye the current angles give and then
// turns the view again, a fixed number of times; no tolerance is tested. The stand-
// point searches try their combinations in a fixed order and stop at the first pick
// that returns the part.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "render/models/dashboard_controls.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/snapping.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pickReach = 5.0f;  // metres, the aim pick of the use and recover keys
constexpr double removalStandMargin = 1.6;  // metres from the part's face to the eye

void setView(World& world, const ViewAngles& angles)
{
    world.playerYaw = angles.yaw;
    world.playerPitch = angles.pitch;
}

Vec3 renderedEye(const App& app)
{
    return app.renderer.characterEyePoint(app.world, app.options.headBob);
}

// Rounding can push a quotient just past 1, such as 1.0000000000000002, and asin would then return
// NaN; the clamp makes it 1. Without the flag the value passes through unchanged.
double clampedSine(double s, bool clampSine)
{
    return clampSine ? std::clamp(s, -1.0, 1.0) : s;
}

// One try of a search: true when the pick returned the part.
bool pickReturns(App& app, int32_t partId, StandSearch& search)
{
    ++search.picks;
    return app.pickAimed(pickReach).partId == partId;
}

// Keeps the posture of the first try alone: later calls find the field no longer negative and
// leave it.
void noteTry(StandSearch& search, const World& world)
{
    if (search.firstPosture < 0) {
        search.firstPosture = static_cast<int32_t>(world.character.posture);
    }
}

// Feet on the ground at (x, z), the view from the rendered eye to target, drag reset.
void standOnGroundFacing(App& app, double x, double z, const Vec3& target)
{
    World& world = app.world;
    // The feet go first because the eye is read from them on the next line. The view is turned
    // once, and the feet are not corrected for the turned head.
    world.playerPosition = Vec3{x, static_cast<double>(world.groundHeight(x, z)), z};
    setView(world, viewAnglesToward(renderedEye(app), target, false));
    resetPlacementDrag(app);
}

}  // namespace

ViewAngles viewAnglesToward(const Vec3& eye, const Vec3& target, bool clampSine)
{
    // With the eye at the origin and the target at (-3, 4, 0), u is 5, the yaw quotients are 0.6
    // and -0, and the result is yaw +pi/2 with pitch asin(0.8), about 0.93.
    const Vec3 d = target - eye;
    const double u = length(d);
    const double yawX = u == 0.0 ? -0.0 : -d.x / u;
    const double yawZ = u == 0.0 ? -0.0 : -d.z / u;
    const double sine = u == 0.0 ? 0.0 : d.y / u;
    return ViewAngles{static_cast<float>(std::atan2(yawX, yawZ)),
                      static_cast<float>(std::asin(clampedSine(sine, clampSine)))};
}

ViewAngles seatedViewAngles(const Vec3& d, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis)
{
    // The dot products express d in the seat's frame, so a target along the seat's own -z has yaw
    // 0 whichever way the vehicle faces. Dividing l.y by |d| relies on unit axes; the clamp
    // absorbs their rounding.
    const Vec3 l{dot(d, xAxis), dot(d, yAxis), dot(d, zAxis)};
    const double u = length(d);
    const double sine = u > 0.0 ? l.y / u : 0.0;
    return ViewAngles{static_cast<float>(std::atan2(-l.x, -l.z)),
                      static_cast<float>(std::asin(std::clamp(sine, -1.0, 1.0)))};
}

double previewRayShift(double depthOffset, double hitDistance, bool attaching)
{
    // A hit at 3 m with an offset of -2.5 m wants 0.5 m. Attaching, that is in range and the shift
    // is -2.5; otherwise it is raised to 0.8 and the shift is -2.2. An offset of 20 m stops at 12,
    // a shift of 9.
    const double wanted = depthOffset + hitDistance;
    return std::clamp(wanted, attaching ? 0.02 : 0.8, 12.0) - hitDistance;
}

double eyeHeightOf(const World& world)
{
    return eyeHeightForPosture(static_cast<uint32_t>(world.character.posture));
}

void placeEyeAt(App& app, const Vec3& target, const Vec3& eye, const EyePlacement& rule)
{
    World& world = app.world;
    // First guess, with the eye straight above the feet by the posture's height. With zero passes
    // it is never written and the player stays put.
    Vec3 feet{eye.x, eye.y - eyeHeightOf(world), eye.z};
    for (int32_t pass = 0; pass < rule.passes; ++pass) {
        world.playerPosition = feet;
        // Subtracts the eye's error from the feet: an eye drawn 0.05 m too high lowers them by
        // 0.05 m. The position has to be written before this, or the error would belong to the old
        // feet.
        feet = feet - (renderedEye(app) - eye);
        world.playerPosition = feet;
        // Aims from the eye of the corrected feet. The turn can move the eye again, which the next
        // pass measures; after the last pass that remainder stays.
        setView(world, viewAnglesToward(renderedEye(app), target, false));
    }
    if (rule.resetDragAfter) {
        resetPlacementDrag(app);
    }
}

void standWithEyeAt(App& app, const Vec3& eye, const Vec3& target)
{
    World& world = app.world;
    world.playerPosition = Vec3{eye.x, eye.y - eyeHeightOf(world), eye.z};
    // Yaw is set before the eye is measured because the head turns with it. Pitch still holds its
    // value from before the call at that moment, so the measured error includes the old pitch.
    world.playerYaw = static_cast<float>(std::atan2(eye.x - target.x, eye.z - target.z));
    world.playerPosition = world.playerPosition - (renderedEye(app) - eye);
    world.playerPitch = viewAnglesToward(renderedEye(app), target, false).pitch;
}

void lookFromBay(App& app, float heading, const Vec3& base, const Vec3& target)
{
    // The offset is turned by heading alone, so the eye stays 0.3 m above base in y and 1.45 m
    // away horizontally.
    const Vec3 eye = base + rotateYawPitchRoll(heading, 0.0f, 0.0f, Vec3{0.0, 0.3, -1.45});
    standWithEyeAt(app, eye, target);
    resetPlacementDrag(app);
    app.draw();
    app.draw();
}

void previewFromEye(App& app, const Vec3& eye, const Vec3& target)
{
    standWithEyeAt(app, eye, target);
    resetPlacementDrag(app);
    app.draw();
    app.draw();
    // Updated after the pose and both frames, and left unconfirmed; a caller that wants the part
    // placed has to confirm it.
    app.updateBuildPreview();
}

void commitPlacementAt(App& app, int32_t hitId, const Vec3& point)
{
    resetPlacementDrag(app);
    // Set after the reset, because the reset also drops an explicit target; in the other order the
    // preview would not see it. The closing reset uses the same effect to leave no target behind.
    app.stockDrag.explicitTarget = true;
    app.stockDrag.explicitHit = PlacementTarget{point, Vec3{0.0, 1.0, 0.0}, hitId, hitId != 0, false};
    app.updateBuildPreview();
    app.confirmPlacement();
    resetPlacementDrag(app);
}

void placeAt(App& app, PlacementStand stand, int32_t hitId, const Vec3& point)
{
    World& world = app.world;
    if (stand == PlacementStand::InteractionSmoke) {
        world.playerPosition = Vec3{point.x - 2.0, point.y, point.z + 2.0};
        // The feet stay fixed here; just the angles are repeated, each pass aiming from the eye
        // that the previous angles produced.
        for (int pass = 0; pass < 6; ++pass) {
            const Vec3 d = point - renderedEye(app);
            world.playerYaw = viewAnglesToward(Vec3{}, d, false).yaw;
            // The same angle as asin(d.y / |d|) but without a division. For d = (2, -1.5, -2) the
            // horizontal length is 2.83 and the pitch about -0.49.
            world.playerPitch = static_cast<float>(std::atan2(d.y, std::hypot(d.x, d.z)));
        }
        commitPlacementAt(app, hitId, point);
        return;
    }
    const bool buildModeBefore = app.buildMode;
    app.buildMode = true;
    // This stand clears the seat flag and does not put it back; build mode alone is restored at
    // the end.
    world.inDriverSeat = false;
    world.playerPosition = Vec3{point.x + 1.7, point.y + 1.4 - eyeHeightOf(world), point.z + 1.4};
    // The eye is meant to stand at (+1.7, +1.4) from the point in x and z, so the yaw back to it
    // is a constant, about 0.88 rad. The pitch comes afterwards, from the aim camera of that pose.
    world.playerYaw = static_cast<float>(std::atan2(1.7, 1.4));
    world.playerPitch = viewAnglesToward(app.aimCamera().position, point, false).pitch;
    commitPlacementAt(app, hitId, point);
    app.buildMode = buildModeBefore;
}

void aimSeatedAtPart(App& app, int32_t partId)
{
    World& world = app.world;
    const Part* part = world.findPart(partId);
    const Part* seat = world.findPart(world.seatPartId);
    if (part == nullptr || seat == nullptr) {
        return;
    }
    const Vec3 target = world.partWorldPosition(*part) + world.partVectorToWorld(*part, Vec3{0.025, 0.17, 0.15});
    const Vec3 d = target - app.renderer.seatedEyePoint(world);
    // The player's angles are relative to the seat while seated, so the world direction is
    // measured against the seat's three axes turned into the world.
    setView(world, seatedViewAngles(d, world.partVectorToWorld(*seat, Vec3{1.0, 0.0, 0.0}),
                                    world.partVectorToWorld(*seat, Vec3{0.0, 1.0, 0.0}),
                                    world.partVectorToWorld(*seat, Vec3{0.0, 0.0, 1.0})));
    resetPlacementDrag(app);
}

void aimSeatedAtLever(App& app, const Vec3& point)
{
    World& world = app.world;
    const Vec3 d = unitOrZero(point - app.viewCamera().position);
    for (const ControlFrame& lever : collectSeatedParkingLevers(world)) {
        // Vehicle and seat must both match, so a lever of another seat or vehicle does not supply
        // the frame. The first match sets the view and ends the search.
        if (lever.vehicle == world.seatAssemblyId && lever.seat == world.seatPartId) {
            setView(world, seatedViewAngles(d, lever.xAxis, lever.yAxis, lever.zAxis));
            return;
        }
    }
}

StandSearch searchRemovalStand(App& app, int32_t partId)
{
    StandSearch search;
    const Part* found = app.world.findPart(partId);
    if (found == nullptr) {
        return search;
    }
    // A copy, so the search holds no pointer into the world's parts while the App is called.
    const Part part = *found;
    const Vec3 centre = app.world.partWorldPosition(part);
    const Vec3 s = partSize(part);
    // The float factor is widened, not retyped as a double, so the product uses 0.3499999940395355
    // rather than 0.35.
    const double nearY = static_cast<double>(0.35f) * s.y;
    const double nearZ = static_cast<double>(0.4f) * s.z;
    const std::array<Vec3, 5> aimOffsets{Vec3{}, Vec3{0.0, -nearY, 0.0}, Vec3{0.0, nearY, 0.0},
                                         Vec3{0.0, 0.0, -nearZ}, Vec3{0.0, 0.0, nearZ}};
    const std::array<Vec3, 6> approaches{Vec3{1.0, 0.0, 0.0}, Vec3{-1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0},
                                         Vec3{0.0, -1.0, 0.0}, Vec3{0.0, 0.0, 1.0}, Vec3{0.0, 0.0, -1.0}};
    for (const Vec3& offset : aimOffsets) {
        const Vec3 target = centre + app.world.partVectorToWorld(part, offset);
        for (const Vec3& local : approaches) {
            const Vec3 w = app.world.partVectorToWorld(part, local);
            // Since local is a unit axis, the sum picks out one size: for a part of 2 by 1 by 0.5
            // m approached along -y, half is 0.5 and the eye stands 2.1 m from the target. The
            // distance runs from the aim point, so an offset aim point shifts the eye with it.
            const double half =
                0.5 * (std::fabs(local.x) * s.x + std::fabs(local.y) * s.y + std::fabs(local.z) * s.z);
            noteTry(search, app.world);
            standWithEyeAt(app, target + w * (half + removalStandMargin), target);
            if (pickReturns(app, partId, search)) {
                search.found = true;
                return search;
            }
        }
    }
    return search;
}

bool isRefitGauge(int32_t kind)
{
    // The second test takes in a whole range of values, so a kind inserted between Tachometer and
    // Odometer becomes a gauge here too.
    return kind == kindValue(PartKind::Speedometer) || kind == kindValue(PartKind::FuelGauge) ||
           (kind >= kindValue(PartKind::Tachometer) && kind <= kindValue(PartKind::Odometer));
}

// Gauges get up to 2 x 2 x 3 = 12 tries beside the build, and any part still not found gets up to
// 2 x 4 x 8 = 64 around its centre. A gauge that fails the first stage goes on to the second.
StandSearch searchRefitStand(App& app, int32_t partId, const std::function<void()>& drawFrame)
{
    StandSearch search;
    World& world = app.world;
    const Part* found = world.findPart(partId);
    if (found == nullptr) {
        return search;
    }
    const Part part = *found;
    const Vec3 centre = world.partWorldPosition(part);
    const Vec3 s = partSize(part);
    const std::array<Posture, 2> postures{Posture::Crouching, Posture::Standing};
    auto tryFrom = [&]() {
        drawFrame();
        ++search.frames;
        return pickReturns(app, partId, search);
    };

    if (isRefitGauge(part.kind)) {
        // 0.55 of the depth lies just outside the +z face, which is at 0.5: for a gauge 0.1 m deep
        // the aim point is 0.005 m in front of it.
        const Vec3 gauge = centre + world.partVectorToWorld(part, Vec3{0.0, 0.0, 0.55 * s.z});
        for (const Posture posture : postures) {
            for (const double side : {-1.0, 1.0}) {
                for (const double depth : {0.25, 0.65, 0.95}) {
                    const Vec3 stand =
                        world.assemblyPointToWorld(part.onJeep, part.assemblyId, Vec3{side * 1.15, 0.0, depth});
                    world.character.posture = posture;
                    noteTry(search, world);
                    standOnGroundFacing(app, stand.x, stand.z, gauge);
                    ++search.blockingTests;
                    // Tested after the pose because it needs the new feet. A blocked stand still
                    // sets the first posture and counts as a blocking test, but draws no frame and
                    // asks no pick.
                    if (world.isBodyBlocked(world.playerPosition)) {
                        ++search.blockedSkips;
                        continue;
                    }
                    if (tryFrom()) {
                        search.found = true;
                        return search;
                    }
                }
            }
        }
    }

    const std::array<Vec3, 4> aimOffsets{Vec3{}, Vec3{0.0, 0.45 * s.y, 0.0},
                                         Vec3{-0.4 * s.x, 0.4 * s.y, -0.4 * s.z},
                                         Vec3{0.4 * s.x, 0.4 * s.y, 0.4 * s.z}};
    // These offsets are along the world's x and z, not the part's axes, so a turned part is still
    // approached from the same compass points. The diagonal ones stand about 2.12 m away, the
    // straight ones 2 m.
    const std::array<std::array<double, 2>, 8> standOffsets{{{-2.0, 0.0}, {2.0, 0.0}, {0.0, -2.0}, {0.0, 2.0},
                                                              {-1.5, -1.5}, {1.5, -1.5}, {-1.5, 1.5}, {1.5, 1.5}}};
    for (const Posture posture : postures) {
        world.character.posture = posture;
        for (const Vec3& offset : aimOffsets) {
            const Vec3 target = centre + world.partVectorToWorld(part, offset);
            for (const auto& stand : standOffsets) {
                noteTry(search, world);
                standOnGroundFacing(app, centre.x + stand[0], centre.z + stand[1], target);
                if (tryFrom()) {
                    search.found = true;
                    return search;
                }
            }
        }
    }
    return search;
}

WorldCamera assemblyCamera(const World& world, int32_t buildId, const Vec3& eyeOffset, const Vec3& targetOffset,
                           float fovy)
{
    WorldCamera camera;
    // The buildId > 0 test keeps zero and negative ids from matching, so they give the default
    // camera.
    const auto build = std::find_if(world.assemblies.begin(), world.assemblies.end(),
                                    [&](const Assembly& a) { return buildId > 0 && a.id == buildId; });
    if (build == world.assemblies.end()) {
        return camera;
    }
    auto turned = [&](const Vec3& v) { return rotateYawPitchRoll(build->yaw, build->pitch, build->roll, v); };
    camera.position = build->position + turned(eyeOffset);
    camera.target = build->position + turned(targetOffset);
    camera.up = turned(Vec3{0.0, 1.0, 0.0});
    camera.fovy = fovy;
    camera.projection = 0;
    return camera;
}

Vec3 snapAtAim(App& app)
{
    const World& world = app.world;
    const PlacementTarget& captured = app.lastPlacementTarget;
    Vec3 point = captured.point;
    Vec3 normal = captured.normal;
    const Part* hitPart = captured.partId != 0 ? world.findPart(captured.partId) : nullptr;
    // Snapping needs the captured part to exist still; if it is gone, the raw captured point and
    // normal go on.
    if (hitPart != nullptr && (app.surfaceSnap || app.gridSnap)) {
        const SnapResult snapped = world.snapToAttachFace(*hitPart, app.gridSnap, point, normal);
        point = snapped.point;
        normal = snapped.normal;
    }
    const bool attaching = app.placement.targetPart != 0;
    const Vec3 q = world.attachFacePoint(app.placement.previewPart, app.attachFaceIndex,
                                         attaching && (app.surfaceSnap || app.gridSnap), point, normal);
    const ViewCamera camera = app.aimCamera();
    const Vec3 w = unitOrZero(camera.target - camera.position);
    // Measured to the captured point, not the snapped one, so snapping moves the result sideways
    // without changing how far the offset pushes it along the ray.
    const double hitDistance = length(captured.point - camera.position);
    const double shift = previewRayShift(app.distanceOffset, hitDistance, attaching);
    // The depth shift follows the aim ray, while the height offset is added straight up in the
    // world whatever the pitch.
    return q + w * shift + Vec3{0.0, static_cast<double>(app.heightOffset), 0.0};
}

}  // namespace korvale
