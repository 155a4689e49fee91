// A climber is held on the ladder line and moves along it at a fixed speed with the
// forward axis. Every move is first tested with the body at 4 cm steps along the
// path, so an obstacle on the line stops the climber where the body last fitted.

#include "sim/characters/ladders.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "sim/characters/player_input.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float climbSpeed = 1.6f;  // m/s at full forward input
// Caps one call's climb at 0.4 m, however long the frame was.
constexpr float maxClimbStep = 0.25f;  // seconds
constexpr float climbPathSpacing = 0.04f;  // metres between body tests
// Horizontal distance (metres) within which the feet count as at the ladder's foot or exit.
constexpr double ladderUseDistance = 0.7;

// Single-precision site offsets, widened as the site tables hold them.
double offset(float metres)
{
    return static_cast<double>(metres);
}

// The foot's height is filled in last, since it depends on the ground under the finished x and z.
// Sites of other kinds have no ladder.
std::optional<Ladder> ladderOfSite(const World& world, const PointOfInterest& site)
{
    Ladder ladder;
    ladder.siteId = site.id;
    double bottomAbove = 0.0;
    if (site.kind == kindValue(SiteKind::WaterTower)) {
        ladder.foot = {site.x + offset(4.02f), 0.0, site.z};
        ladder.top = {ladder.foot.x, site.y + offset(10.6f), site.z};
        ladder.exit = {site.x + offset(2.75f), site.y + offset(10.5f), site.z};
        ladder.facing = {1.0, 0.0, 0.0};
        bottomAbove = offset(0.2f);
    } else if (site.kind == kindValue(SiteKind::FuelStation)) {
        ladder.foot = {site.x + offset(6.75f), 0.0, site.z - offset(16.8f)};
        ladder.top = {ladder.foot.x, site.y + offset(3.82f), ladder.foot.z};
        ladder.exit = {site.x + offset(6.75f), site.y + offset(3.82f), site.z - offset(15.7f)};
        ladder.facing = {0.0, 0.0, -1.0};
        bottomAbove = offset(0.12f);
    } else {
        return std::nullopt;
    }
    // The lower of the two heights wins, so the line reaches down to sunken ground but does not
    // start above the site's own bottom. For a tower at y = 10, ground at 9.5 gives 9.5 and ground
    // at 11 gives 10.2.
    ladder.foot.y =
        std::min(static_cast<double>(world.groundHeight(ladder.foot.x, ladder.foot.z)), site.y + bottomAbove);
    return ladder;
}

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

}  // namespace

std::vector<Ladder> World::laddersNear(float radius, const Vec3& position) const
{
    std::vector<Ladder> ladders;
    // Sites are sought by their own position, and the station's ladder stands about 18.1 m from
    // it. With the 1.5 m allowed below that makes 19.6 m, which the extra 20 m covers.
    for (const PointOfInterest& site : pointsOfInterestNear(20.0f + radius, position)) {
        const std::optional<Ladder> ladder = ladderOfSite(*this, site);
        if (ladder && withinHorizontalRadius(radius + 1.5f, ladder->foot.x, ladder->foot.z, position.x, position.z)) {
            ladders.push_back(*ladder);
        }
    }
    return ladders;
}

std::optional<Ladder> World::usableLadder() const
{
    if (isPlayerSeated() || character.posture != Posture::Standing) {
        return std::nullopt;
    }
    const Vec3& feet = playerPosition;
    // The first ladder that fits is returned, not the nearest.
    for (const Ladder& ladder : laddersNear(2.0f, feet)) {
        if (feet.y < ladder.foot.y - 0.3 || feet.y > ladder.top.y + 0.4) {
            continue;
        }
        // The foot test ignores height within the window above, so it holds all the way up the
        // line. The exit counts only for feet near its level, which keeps a player walking
        // underneath from catching it.
        if (horizontalDistance(feet, ladder.foot) < ladderUseDistance
            || (feet.y > ladder.exit.y - 0.25 && horizontalDistance(feet, ladder.exit) < ladderUseDistance)) {
            return ladder;
        }
    }
    return std::nullopt;
}

bool World::isClimbPathClear(const Vec3& from, const Vec3& to) const
{
    const Vec3 path = to - from;
    const float distance = static_cast<float>(length(path));
    if (!std::isfinite(distance)) {
        return false;
    }
    // Rounds up, so samples are never more than about 4 cm apart: 0.1 m gives three. The end is
    // tested but the start is not, and a path of zero length still tests its one point.
    const int samples = std::max(1, static_cast<int>(std::ceil(distance / climbPathSpacing)));
    for (int i = 1; i <= samples; ++i) {
        const float share = static_cast<float>(i) / static_cast<float>(samples);
        if (isBodyBlocked(from + path * static_cast<double>(share))) {
            return false;
        }
    }
    return true;
}

// False means the ladder did not take this step and nothing was changed. True means it did, even
// when the climber could not move.
bool World::stepLadderClimb(const PlayerInput& input, float dt)
{
    const std::optional<Ladder> found = usableLadder();
    if (!found || input.jump || std::fabs(input.right) > 0.05f || verticalSpeed > 0.1f) {
        return false;
    }
    const Ladder& ladder = *found;
    const Vec3 feet = playerPosition;
    const float distance = static_cast<float>(horizontalDistance(feet, ladder.foot));
    const float forward = input.forward;
    // The player looks at the ladder when facing against the ladder's facing.
    const double lookingAt = static_cast<double>(std::sin(playerYaw)) * ladder.facing.x
                             + static_cast<double>(std::cos(playerYaw)) * ladder.facing.z;

    // From the platform only backward input takes hold, so walking forward up there is left alone.
    const bool onPlatform = feet.y >= ladder.exit.y - 0.25 && distance > 0.7f;
    if (onPlatform) {
        if (!(forward < -0.05f)) {
            return false;
        }
    } else {
        // A climber already on the line stays held without any input; anyone else must push
        // forward while looking at the ladder.
        const bool onLadder = feet.y > ladder.foot.y + 0.05 && distance < 0.045f;
        if (!onLadder && !(forward > 0.05f && lookingAt >= 0.4)) {
            return false;
        }
    }

    const Vec3 snap =
        onPlatform ? ladder.top : Vec3{ladder.foot.x, std::clamp(feet.y, ladder.foot.y, ladder.top.y), ladder.foot.z};
    if (!isClimbPathClear(feet, snap)) {
        return true;  // held where the body still fits
    }
    // A forward axis that is not finite counts as no movement, so it cannot spoil the position.
    const float climb = std::isfinite(forward) ? std::clamp(forward, -1.0f, 1.0f) : 0.0f;
    const double rise = static_cast<double>(std::min(dt, maxClimbStep) * climbSpeed * climb);
    const Vec3 climbed{snap.x, std::clamp(snap.y + rise, ladder.foot.y, ladder.top.y), snap.z};
    if (!isClimbPathClear(snap, climbed)) {
        return true;
    }

    // Stepping off needs upward input; otherwise a player just taken from the platform to the top
    // would be put straight back. If the way to the exit is blocked, the climber waits at the top.
    if (climbed.y >= ladder.top.y - 0.001 && climb > 0.0f && isClimbPathClear(climbed, ladder.exit)) {
        playerPosition = ladder.exit;
    } else {
        playerPosition = climbed;
    }
    // Cleared on each step taken here so that no falling speed is left over when the climber lets
    // go.
    verticalSpeed = 0.0f;
    heightAboveGround = std::max(
        0.0f, static_cast<float>(playerPosition.y - static_cast<double>(groundHeight(playerPosition.x, playerPosition.z))));
    platformOwner = -1;
    return true;
}

}  // namespace korvale
