// Body tests of the acting player. Each reads the World and changes nothing, except
// World::changePosture, which stores the new posture only once the body is known to
// fit.

#include "sim/collision/body_clearance.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/collision/colliders.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/item_size.h"
#include "sim/construction/part.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Ground below the feet by up to this much (metres) still counts as standing on it.
constexpr double groundSlack = 0.005;

// Half extents in metres. The collision tests centre the body halfHeight above the feet, so
// positions stay feet positions throughout.
struct BodyShape {
    double halfX = 0.0;
    double halfHeight = 0.0;
    double halfZ = 0.0;
};

// Reads the posture and playerYaw at the moment of the call, so a posture stored just before a
// test is the one tested; changePosture depends on this.
BodyShape actingBody(const World& world)
{
    const uint32_t posture = static_cast<uint32_t>(world.character.posture);
    const Vec2 footprint = bodyFootprintHalfExtents(posture, world.playerYaw);
    return {footprint.x, static_cast<double>(bodyHeightForPosture(posture)) / 2.0, footprint.y};
}

}  // namespace

// Terrain is tested before the colliders, and feet that are not finite count as blocked. With
// ground at 10.0, feet at 9.996 pass within the slack, while feet at 9.99 are blocked.
bool World::isBodyBlocked(const Vec3& feet) const
{
    if (!isFinite(feet)) {
        return true;
    }
    if (static_cast<double>(groundHeight(feet.x, feet.z)) - groundSlack > feet.y) {
        return true;
    }
    const BodyShape body = actingBody(*this);
    // Required by bodyPenetration; the push is discarded because only the yes or no matters here.
    Vec3 push;
    for (const CollisionBox& box : gatherColliders(nullptr, true, 8.0f, feet)) {
        if (Collider::bodyPenetration(box, feet, body.halfX, body.halfHeight, body.halfZ, push)) {
            return true;
        }
    }
    return false;
}

// Sweeps the body straight down and takes the first collider met; terrain is considered only when
// the sweep meets none. surface is written only on success, and supportOwner stays -1 when the
// support is terrain or the search fails.
bool World::findStandingSurface(Vec3& surface, int32_t* supportOwner, float maxDrop, const Vec3& feet) const
{
    if (supportOwner != nullptr) {
        *supportOwner = -1;
    }
    if (!std::isfinite(maxDrop) || maxDrop < 0.0f || maxDrop > 50.0f || !isFinite(feet)) {
        return false;
    }
    const BodyShape body = actingBody(*this);
    const Vec3 motion{0.0, -static_cast<double>(maxDrop), 0.0};
    bool found = false;
    SweepHit best;
    int32_t bestOwner = -1;
    for (const CollisionBox& box : gatherColliders(nullptr, true, maxDrop + 2.0f, feet)) {
        const SweepHit hit = bodySweepAgainstCollider(box, feet, motion, body.halfX, body.halfHeight, body.halfZ);
        // The strict comparison keeps the earlier box when two are met at the same fraction.
        if (hit.hit && (!found || hit.fraction < best.fraction)) {
            found = true;
            best = hit;
            bestOwner = box.ownerId;
        }
    }

    if (found) {
        // The normal points against the downward motion, so y is the cosine of the tilt: 0.65 is
        // about 49 degrees. A steep first contact ends the search, with no fallback to what lies
        // below it.
        if (best.normal.y < 0.65) {
            return false;  // too steep to stand on
        }
        // Stops 1.5 mm short of contact so that the body does not rest overlapping its support.
        // With maxDrop 0.5 and fraction 0.4 the drop is 0.1985; a drop of zero or less leaves the
        // feet where they are.
        const double drop = static_cast<double>(maxDrop) * static_cast<double>(best.fraction) - 0.0015;
        const Vec3 result = drop > 0.0 ? Vec3{feet.x, feet.y - drop, feet.z} : feet;
        // The sweep misses boxes the body already overlaps deeply, and it ignores terrain, so the
        // resting place is tested as a whole.
        if (isBodyBlocked(result)) {
            return false;
        }
        surface = result;
        if (supportOwner != nullptr) {
            *supportOwner = bestOwner;
        }
        return true;
    }

    const double ground = groundHeight(feet.x, feet.z);
    // Feet up to the slack below the ground are lifted onto it; a fall longer than maxDrop finds
    // nothing.
    if (feet.y < ground - groundSlack || feet.y - ground > static_cast<double>(maxDrop)) {
        return false;
    }
    const Vec3 result{feet.x, ground, feet.z};
    if (isBodyBlocked(result)) {
        return false;
    }
    surface = result;
    return true;
}

// Tests colliders first, then samples the terrain. An ignoredPartId of 0 ignores nothing.
bool World::isLineClear(int32_t ignoredPartId, float maxLength, const Vec3& from, const Vec3& to) const
{
    const Vec3 span = to - from;
    const float len = static_cast<float>(length(span));
    // Written as a negated comparison so that a maxLength that is not a number fails too.
    if (!std::isfinite(len) || !(maxLength >= len)) {
        return false;
    }
    if (len < 0.001f) {
        return true;
    }
    // A collider entered within 3.5 cm of the end is the target's own surface.
    const Vec3 middle = (from + to) * 0.5;
    for (const Collider& collider : collidersNear(0.5f * len + 1.0f, middle)) {
        if (ignoredPartId != 0 && collider.partId == ignoredPartId) {
            continue;
        }
        const float distance = collider.rayDistance(len, from, span);
        // rayDistance gives -1 for a miss and 0 when the line starts inside the box, so a box
        // around the start blocks. On a 2 m line, entry at 1.96 blocks and entry at 1.97 does not.
        if (distance >= 0.0f && distance < len - 0.035f) {
            return false;
        }
    }

    // Terrain is sampled every 15 cm, leaving out the last 5 cm: a 0.6 m line is sampled at 0.15,
    // 0.30 and 0.45. Lines of about 20 cm or less skip the terrain.
    if (!(len - 0.05f > 0.15f)) {
        return true;
    }
    const Vec3 step = span * (1.0 / static_cast<double>(len));
    float t = 0.15f;
    do {
        const Vec3 point = from + step * static_cast<double>(t);
        if (point.y < static_cast<double>(terrainHeight(seed, generation, point.x, point.z)) - 0.04) {
            return false;
        }
        t += 0.15f;
    } while (t < len - 0.05f);
    return true;
}

// Builds the item's oriented box, then looks for a clear line from the eye to its nearest point
// or, failing that, to one of its corners.
bool World::isItemReachable(const WorldItem& worldItem, float reach) const
{
    const ItemRecord item = itemOfWorldItem(worldItem);
    const Vec3 half = itemSize(item) * 0.5;
    Vec3 centre{worldItem.x, worldItem.y, worldItem.z};
    float yaw = worldItem.yaw;
    float pitch = worldItem.pitch;
    float roll = worldItem.roll;
    if (itemLiquidCapacity(item) > 0.0f) {
        // Vessels are reached where they are drawn and poured into: at their stand-in part.
        const Part proxy = worldItemAsPart(*this, worldItem);
        centre = proxy.position;
        yaw = proxy.yaw;
        pitch = proxy.pitch;
        roll = proxy.roll;
    } else if (!isAuthoredPickup(worldItem.id) && identityTag(worldItem.id) != droppedItemTag &&
               worldItem.kind != kindValue(ItemKind::WaterBottle) &&
               worldItem.kind != kindValue(ItemKind::CannedFood)) {
        // A generated pickup's position is its resting point on the ground.
        centre.y += half.y + 0.025;
        // Derived from the low 12 bits of the id, so an item keeps the same yaw on every call: id
        // 10 gives 3.9 radians.
        yaw = worldItem.fixedInPlace ? 0.08f : static_cast<float>(worldItem.id & 0xfffu) * 0.39f;
    }
    const Vec3 axes[3] = {rotateYawPitchRoll(yaw, pitch, roll, Vec3{1.0, 0.0, 0.0}),
                          rotateYawPitchRoll(yaw, pitch, roll, Vec3{0.0, 1.0, 0.0}),
                          rotateYawPitchRoll(yaw, pitch, roll, Vec3{0.0, 0.0, 1.0})};
    const double halves[3] = {half.x, half.y, half.z};
    const auto boxPoint = [&](double a, double b, double c) {
        return centre + axes[0] * a + axes[1] * b + axes[2] * c;
    };

    const Vec3 eye =
        playerPosition + Vec3{0.0, static_cast<double>(eyeHeightForPosture(static_cast<uint32_t>(character.posture))), 0.0};
    double nearest[3];
    for (int i = 0; i < 3; ++i) {
        // Clamping the eye's offset along each box axis gives the nearest point of the box; an eye
        // inside the box yields the eye itself, a line of no length.
        nearest[i] = std::clamp(dot(eye - centre, axes[i]), -halves[i], halves[i]);
    }
    if (isLineClear(0, reach, eye, boxPoint(nearest[0], nearest[1], nearest[2]))) {
        return true;
    }
    // An item whose nearest point is hidden can still be reached by a visible corner, provided
    // that corner is within reach as well.
    for (const double sx : {-1.0, 1.0}) {
        for (const double sy : {-1.0, 1.0}) {
            for (const double sz : {-1.0, 1.0}) {
                if (isLineClear(0, reach, eye, boxPoint(sx * half.x, sy * half.y, sz * half.z))) {
                    return true;
                }
            }
        }
    }
    return false;
}

bool World::changePosture(Posture posture)
{
    // The unsigned cast makes negative values large, so they are refused along with those above 6.
    if (static_cast<uint32_t>(posture) > 6u || isPlayerSeated() || std::fabs(verticalSpeed) > 0.05f) {
        return false;
    }
    const Posture previous = character.posture;
    // Stored before the test because isBodyBlocked takes the body's size from character.posture;
    // the previous posture is put back if the new one does not fit.
    character.posture = posture;
    if (isBodyBlocked(playerPosition)) {
        character.posture = previous;
        return false;
    }
    // Postures 4 to 6 stop running and ground movement; lower ones keep both.
    if (static_cast<uint32_t>(posture) >= 4u) {
        character.groundSpeed = 0.0f;
        character.running = false;
    }
    return true;
}

}  // namespace korvale
