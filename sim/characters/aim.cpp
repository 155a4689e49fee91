/*
 * Derives the points and directions that a player's swings and shots start from, using the World's
 * position, yaw, pitch, posture and aiming flag. Nothing is stored; each call computes afresh. The
 * muzzle and the hand are both offsets from characterHeadPoint, so a changed eye offset moves them
 * too.
 */
#include "sim/characters/aim.h"

#include <cmath>

#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// Offsets of the eye from the feet, facing -z. They are the drawn head's, not the
// posture table's eye heights, so that shots leave where the avatar looks from.
constexpr Vec3 standingEyeOffset{0.0, 1.611, -0.094};
constexpr Vec3 crouchingEyeOffset{0.0, 0.938, -0.306};

}  // namespace

AimBasis aimBasis(const World& world)
{
    const double sinYaw = std::sin(world.playerYaw);
    const double cosYaw = std::cos(world.playerYaw);
    const double sinPitch = std::sin(world.playerPitch);
    const double cosPitch = std::cos(world.playerPitch);
    AimBasis basis;
    // Positive yaw turns left: at yaw 90 degrees and pitch 0, forward is -x and right is -z. Right
    // has no pitch term and stays level.
    basis.forward = {-sinYaw * cosPitch, sinPitch, -cosYaw * cosPitch};
    basis.right = {cosYaw, 0.0, -sinYaw};
    basis.up = {sinYaw * sinPitch, cosPitch, cosYaw * sinPitch};
    return basis;
}

Vec3 characterHeadPoint(const World& world)
{
    const Vec3& offset = world.character.posture == Posture::Crouching ? crouchingEyeOffset : standingEyeOffset;
    // Pitch is left out, so looking up or down doesn't move the eye.
    return world.playerPosition + rotateYawPitchRoll(world.playerYaw, 0.0f, 0.0f, offset);
}

Vec3 shotgunMuzzlePoint(const World& world)
{
    const AimBasis basis = aimBasis(world);
    const bool aiming = world.character.combat.aiming;
    const double ahead = aiming ? 0.82 : 0.79;
    const double above = aiming ? -0.05 : -0.175;
    const double aside = aiming ? 0.075 : 0.14;
    // Follows pitch through the basis. Standing and aiming at yaw and pitch 0, it lies at the feet
    // plus (0.075, 1.561, -0.914).
    return characterHeadPoint(world) + basis.forward * ahead + basis.up * above + basis.right * aside;
}

Vec3 characterHandPoint(const World& world)
{
    const double sinYaw = std::sin(world.playerYaw);
    const double cosYaw = std::cos(world.playerYaw);
    // Uses level axes instead of aimBasis, whose forward shortens horizontally as pitch grows.
    return characterHeadPoint(world) + Vec3{cosYaw, 0.0, -sinYaw} * 0.1 + Vec3{-sinYaw, 0.0, -cosYaw} * 0.16
           + Vec3{0.0, -0.35, 0.0};
}

}  // namespace korvale
