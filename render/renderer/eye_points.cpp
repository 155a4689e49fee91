/*
 * Works out where the player's eyes are, on foot or seated, by posing a skeleton afresh from the
 * world state and carrying a head point through the body's placement. On foot that placement comes
 * from the feet and yaw; seated, it comes from a seat transform that puts the posed pelvis on the
 * seat. The vehicle view report uses the same seat transform to measure the avatar meshes in the
 * vehicle's frame, and compares head vertices with a formula for the roof's underside. Float work
 * is relative to renderOrigin, which is added back in doubles for world results.
 */
#include "render/renderer/eye_points.h"

// Eye points and seated views. The world-frame queries set the render origin to the
// player's feet for their own float work, so the posed body is placed with full
// precision anywhere in the world, and the scope puts the frame's origin back on
// every exit.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/math.h"
#include "render/models/avatar_model.h"
#include "render/models/character_pose.h"
#include "render/models/driver_controls_pose.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/aim.h"
#include "sim/construction/part.h"
#include "sim/vehicles/seats.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// A point of the unposed body; the head joint's matrix carries it to its posed place. The pelvis
// reference below works the same way.
constexpr Vector3 restEye{0.0f, 1.616f, -0.094f};
constexpr Vector3 restPelvisReference{0.0f, 0.9f, 0.0f};
constexpr Vector3 jeepSeatLift{0.0f, 0.02f, 0.01f};  // metres from the driver seat slot to the seated body
constexpr float passengerShift = 0.86f;              // metres from the jeep's driver seat to its passenger seat
constexpr int32_t jeepDriverSeatSlot = 5;
constexpr float infinity = std::numeric_limits<float>::infinity();

// No origin is subtracted here, so this suits short offsets; a world position would lose
// precision.
Vector3 toFloats(const Vec3& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }
Vec3 toDoubles(Vector3 v) { return {static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)}; }

// The result is in the skeleton's own frame and still needs the body's placement.
Vector3 posedPoint(const PosedSkeleton& skeleton, AvatarJoint joint, Vector3 rest)
{
    return Vector3Transform(rest, skeleton.joints[static_cast<std::size_t>(jointIndex(joint))]);
}

// Rising and falling count alike, and vertical speeds up to 0.05 count as standing.
float airborneOf(const World& world) { return std::fabs(world.verticalSpeed) > 0.05f ? 0.1f : 0.0f; }

// The eye of a body posed on foot from state at clock, standing on the drawn ground
// at feet (world metres), relative to the render origin.
Vector3 onFootEye(const World& world, const CharacterState& state, float clock, const Vec3& feet)
{
    PosedSkeleton skeleton;
    poseCharacter(skeleton, state, false, 0, nullptr, clock, airborneOf(world));
    Vec3 body = feet;
    // Shifts the body so its lowest contact lands on the ground: a pose whose lowest contact is at
    // 0.03 is lowered by 0.03.
    body.y -= static_cast<double>(lowestContactHeight(skeleton));
    const Matrix frame = poseTransform(world.playerYaw, 0.0f, 0.0f, body);
    return Vector3Transform(posedEyePoint(skeleton), frame);
}

struct SeatedBody {
    PosedSkeleton skeleton;
    SeatPose seat;
};

// The controls pose and the seat must come from the same assembly, part and slot, or the limbs
// would reach for another seat's controls.
SeatedBody poseSeatedPlayer(const World& world)
{
    SeatedBody body;
    const DriverControlsPose controls =
        computeDriverControlsPose(world, world.seatAssemblyId, world.seatPartId, world.seatSlot);
    body.seat = world.seatPose(world.seatAssemblyId, world.seatPartId, world.seatSlot);
    poseCharacter(body.skeleton, world.character, true, body.seat.lowSeat ? 1 : 0, &controls, world.elapsedSeconds,
                  0.0f);
    return body;
}

// The offset is taken in m's own axes, so it turns with the seat or vehicle.
Matrix translated(const Matrix& m, Vector3 offset)
{
    return composeTransforms(m, MatrixTranslate(offset.x, offset.y, offset.z));
}

}  // namespace

Vector3 posedEyePoint(const PosedSkeleton& skeleton) { return posedPoint(skeleton, AvatarJoint::Head, restEye); }

// Places a seated body by subtracting its posed pelvis from the seat point, so the pelvis lands on
// the seat however the pose moved it. A built seat part is tried first; the jeep's own seats are
// the fallback.
Matrix seatBodyTransform(const World& world, const PosedSkeleton& skeleton, int32_t assemblyId, int32_t partId,
                         int32_t slot)
{
    const Vector3 pelvis = posedPoint(skeleton, AvatarJoint::Pelvis, restPelvisReference);
    if (partId > 0) {
        const Part* part = world.findPart(partId);
        // The part must still belong to the named assembly, and for ids below 1 it must also be
        // mounted on the jeep. Failing that, the jeep seat below is used.
        if (part != nullptr && part->assemblyId == assemblyId && (assemblyId >= 1 || part->onJeep)) {
            const Vector3 seatOffset = toFloats(benchSlotOffset(*part, slot) + seatControlsOffset(*part));
            return translated(partRenderTransform(world, *part), Vector3Subtract(seatOffset, pelvis));
        }
    }
    Vector3 offset =
        Vector3Subtract(Vector3Add(toFloats(jeepComponentOffset(jeepDriverSeatSlot)), jeepSeatLift), pelvis);
    // This pair of ids selects the passenger seat; other combinations that get here use the
    // driver's.
    if (assemblyId == 0 && partId == -1) {
        offset.x += passengerShift;
    }
    // The first three columns are the jeep's turned x, y and z axes. The last is its position with
    // the origin taken off before any narrowing to float.
    const Matrix jeep = columnMatrix(rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {1, 0, 0}),
                                     rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0, 1, 0}),
                                     rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, {0, 0, 1}),
                                     world.jeepPosition - renderOrigin);
    return translated(jeep, offset);
}

float softTopUndersideHeight(float x, float z)
{
    constexpr float pi = std::numbers::pi_v<float>;
    // Runs from 0 at z = -0.38425 to 1 at z = 0.5, where the sloping rear section takes over.
    const float e = (z + 0.38425f) / 0.88425f;
    if (e >= 0.0f && e <= 1.0f) {
        const float hw = 0.57f + 0.045f * std::sin(pi * e) - 0.03f * e;
        if (std::fabs(x) > hw) {
            return infinity;
        }
        // Is 1 on the centre line and 0 at the edge, which arches the cloth across its width.
        const float across = 1.0f - (x / hw) * (x / hw);
        float h = 1.215f + 0.075f * e + std::sin(pi * e) * (across * 0.02f + 0.025f) - 0.01f;
        // The bows hang below the cloth: the profile at e = 0, 0.49 and 0.94, 0.0296 down.
        const float bowReach = 0.0076f;
        if (std::fabs(z + 0.38425f) < bowReach && std::fabs(x) < 0.57f) {
            h = std::fmin(h, 1.215f - 0.0296f);
        }
        // These constants are the cloth formulas worked out at e = 0.49, such as 1.215 + 0.075 *
        // 0.49 = 1.25175. If the cloth profile changes, they and those of the next bow must change
        // with it.
        if (std::fabs(z - 0.049032517f) < bowReach && std::fabs(x) < 0.6002778f) {
            const float a = 1.0f - (x / 0.6002778f) * (x / 0.6002778f);
            h = std::fmin(h, 1.25175f + 0.99950653f * (a * 0.02f + 0.025f) - 0.0296f);
        }
        if (std::fabs(z - 0.446945f) < bowReach && std::fabs(x) < 0.5502322f) {
            const float a = 1.0f - (x / 0.5502322f) * (x / 0.5502322f);
            h = std::fmin(h, 1.2855f + 0.1873813f * (a * 0.02f + 0.025f) - 0.0296f);
        }
        return h;
    }
    // The rear section drops steeply while widening: at z = 0.635, c is 0.5 and the height is 1.29
    // - 0.285 - 0.012 = 0.993.
    if (z > 0.5f && z <= 0.77f) {
        const float c = (z - 0.5f) / 0.27f;
        if (std::fabs(x) <= 0.54f + 0.05f * c) {
            return 1.29f - 0.57f * c - 0.012f;
        }
    }
    return infinity;
}

Vec3 Renderer::characterEyePoint(const World& world, float headBob) const
{
    const RenderOriginScope origin(world.playerPosition);
    const CharacterState& state = world.character;
    const int32_t weapon = state.combat.weaponKind;
    const int posture = static_cast<int>(state.posture);
    // With either of these weapons in posture 0 or 1 on foot, the head point is used directly and
    // headBob has no influence.
    if (!world.isPlayerSeated() && (weapon == kindValue(ItemKind::Machete)
        || weapon == kindValue(ItemKind::PumpShotgun)) && (posture == 0 || posture == 1)) {
        return characterHeadPoint(world);
    }
    const Vec3 feet = impl->playerRenderPosition(world);
    const Vector3 moving = onFootEye(world, state, world.elapsedSeconds, feet);
    // Full bob needs just the moving pose, so the second posing is skipped.
    if (headBob >= 1.0f) {
        return toDoubles(moving) + renderOrigin;
    }
    // The still pose drops stride, speed and running and fixes the clock at 0, but keeps posture
    // and the airborne amount. A headBob of 0.25 puts the eye a quarter of the way from it to the
    // moving one; negative values act as 0.
    CharacterState still = state;
    still.stridePhase = 0.0f;
    still.groundSpeed = 0.0f;
    still.running = false;
    const Vector3 rest = onFootEye(world, still, 0.0f, feet);
    const float blend = headBob > 0.0f ? headBob : 0.0f;  // a NaN blend keeps the still eye
    const Vector3 eye = Vector3Add(rest, Vector3Scale(Vector3Subtract(moving, rest), blend));
    return toDoubles(eye) + renderOrigin;
}

Vec3 Renderer::seatedEyePoint(const World& world) const
{
    const RenderOriginScope origin(world.playerPosition);
    const SeatedBody body = poseSeatedPlayer(world);
    const Matrix seat =
        seatBodyTransform(world, body.skeleton, world.seatAssemblyId, world.seatPartId, world.seatSlot);
    // The origin is added while the scope is still alive; the return value is complete before the
    // scope's destructor puts the frame's origin back.
    return toDoubles(Vector3Transform(posedEyePoint(body.skeleton), seat)) + renderOrigin;
}

// The answer stays in the jeep's own frame, with neither its position nor the render origin added.
// The driver's seat is used whichever seat the pose came from.
Vec3 Renderer::driverEyeAnchor(const World& world) const
{
    const SeatedBody body = poseSeatedPlayer(world);
    const Vector3 pelvis = posedPoint(body.skeleton, AvatarJoint::Pelvis, restPelvisReference);
    const Vector3 seat = Vector3Add(toFloats(jeepComponentOffset(jeepDriverSeatSlot)), jeepSeatLift);
    return toDoubles(Vector3Add(Vector3Subtract(seat, pelvis), posedEyePoint(body.skeleton)));
}

// Returns the default report unless the renderer is loaded, the player sits in a valid seat and
// the local avatar has a valid key.
VehicleViewReport Renderer::vehicleViewReport(const World& world) const
{
    VehicleViewReport report;
    const Impl& r = *impl;
    if (!r.loaded || !world.isPlayerSeated() || !r.localAvatar.keyValid) {
        return report;
    }
    const RenderOriginScope origin(world.playerPosition);
    const SeatPose seat = world.seatPose(world.seatAssemblyId, world.seatPartId, world.seatSlot);
    if (!seat.valid) {
        return report;
    }
    const SeatedBody body = poseSeatedPlayer(world);
    const Matrix m = seatBodyTransform(world, body.skeleton, world.seatAssemblyId, world.seatPartId, world.seatSlot);
    const bool onJeep = world.seatAssemblyId == 0;

    // Starting at infinities lets the first measured vertex replace them. Clearance is measured
    // for low seats alone, so other seats report 0 and a low seat with no head vertex under the
    // roof keeps infinity.
    report.posedLegMinY = infinity;
    report.legMinZ = infinity;
    report.posedHeadMaxY = -infinity;
    report.legMaxZ = -infinity;
    report.headMaxZ = -infinity;
    report.minClearance = seat.lowSeat ? infinity : 0.0f;
    report.shoulderFolds = r.localAvatar.body.shoulderFolds;
    report.handFolds = r.localAvatar.body.handFolds;

    // Carries a mesh vertex through the seat to render space, then to world doubles, then into the
    // assembly's frame. The finite flag is needed because fmin and fmax ignore a NaN, which would
    // otherwise leave no trace.
    auto local = [&](const Mesh& mesh, int i) {
        const Vector3 p{mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
        const Vec3 point =
            world.worldPointToAssembly(onJeep, world.seatAssemblyId, toDoubles(Vector3Transform(p, m)) + renderOrigin);
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) {
            report.finite = false;
        }
        return point;
    };

    const AvatarMeshSlot& legs = r.localAvatar.body;
    if (legs.hasMesh()) {
        const Mesh& mesh = legs.model.meshes[0];
        // The smaller count keeps the loop within both the vertices and their bindings.
        const int count = std::min(mesh.vertexCount, static_cast<int>(legs.bindings.size()));
        for (int i = 0; i < count; ++i) {
            const SkinBinding& b = legs.bindings[static_cast<std::size_t>(i)];
            // A vertex counts as leg when either joint is numbered 13 or above: joints 12 and 4
            // are skipped, 12 and 13 are measured.
            if (b.jointA <= 12 && b.jointB < 13) {
                continue;
            }
            const Vec3 p = local(mesh, i);
            ++report.legVertices;
            report.posedLegMinY = std::fmin(report.posedLegMinY, static_cast<float>(p.y));
            report.legMinZ = std::fmin(report.legMinZ, static_cast<float>(p.z));
            report.legMaxZ = std::fmax(report.legMaxZ, static_cast<float>(p.z));
        }
    }
    const AvatarMeshSlot& head = r.localAvatar.head;
    if (head.hasMesh()) {
        const Mesh& mesh = head.model.meshes[0];
        for (int i = 0; i < mesh.vertexCount; ++i) {
            const Vec3 p = local(mesh, i);
            ++report.headVertices;
            report.posedHeadMaxY = std::fmax(report.posedHeadMaxY, static_cast<float>(p.y));
            report.headMaxZ = std::fmax(report.headMaxZ, static_cast<float>(p.z));
            if (!seat.lowSeat) {
                continue;
            }
            const float h = softTopUndersideHeight(static_cast<float>(p.x), static_cast<float>(p.z));
            if (std::isfinite(h)) {
                ++report.headRoofSamples;
                // Negative when the vertex pokes through the roof. Under a height of 1.2875, a
                // vertex at 1.25 has 0.0375 left.
                const float clearance = h - static_cast<float>(p.y);
                if (clearance < report.minClearance) {
                    report.minClearance = clearance;
                    report.tightPoint = p;
                }
            }
        }
    }
    // Says that the measurements are usable, not that the head fits: clearance plays no part in
    // it.
    report.ok = report.finite && report.legVertices > 0 && report.headVertices > 0;
    return report;
}

}  // namespace korvale
