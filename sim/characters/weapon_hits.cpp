// Every ray test keeps the best hit so far and replaces it only with a strictly nearer
// one, so the order of the tests (volumes, ground, dummies, bandits, coyotes) decides
// ties. The ground is marched only up to the nearest hit already found.

#include "sim/characters/weapon_hits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "sim/characters/clothing.h"
#include "sim/construction/item_size.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/creatures/creature_skeleton.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Distance between ground samples along a ray. A smaller step catches narrower bumps but costs
// more height queries for a ray of the same length.
constexpr float groundStep = 0.15f;

// The result holds the turned x, y and z unit vectors in that order. The order matters because the
// box test pairs axis j with component j of the half extents.
std::array<Vec3, 3> turnedAxes(float yaw, float pitch, float roll)
{
    return {rotateYawPitchRoll(yaw, pitch, roll, {1.0, 0.0, 0.0}), rotateYawPitchRoll(yaw, pitch, roll, {0.0, 1.0, 0.0}),
            rotateYawPitchRoll(yaw, pitch, roll, {0.0, 0.0, 1.0})};
}

// The defaults describe a volume that belongs to no part: with partId 0, castWeaponRay looks up no
// part and leaves the local point and normal at zero.
HitVolume volume(const Vec3& centre, const Vec3& halfExtents, const std::array<Vec3, 3>& axes, SurfaceKind kind,
                 int32_t partId = 0, int32_t ownerId = -1)
{
    HitVolume v;
    v.collider.box.centre = centre;
    v.collider.box.halfExtents = halfExtents;
    v.collider.box.axes = axes;
    v.collider.partId = partId;
    v.collider.ownerId = ownerId;
    v.surfaceKind = kind;
    return v;
}

// Positions along the ray are multiples of direction, so they are true distances, comparable with
// maxDistance and groundStep, when direction has unit length.
struct Ray {
    Vec3 origin;
    Vec3 direction;
};

// Slab test; true when the box made the hit strictly nearer.
bool rayHitBox(const Ray& ray, WeaponRayHit& best, const OrientedBox& box, int32_t partId, SurfaceKind kind,
               int32_t targetId)
{
    // The interval starts as the stretch from the origin to the best hit so far. Boxes behind the
    // origin or beyond that hit therefore empty it and fail.
    float tMin = 0.0f;
    float tMax = best.distance;
    // This normal, facing back along the ray, is kept when the origin is already inside the box,
    // because then no entry face raises tMin above 0.
    Vec3 normal = -ray.direction;
    const Vec3 offset = ray.origin - box.centre;
    const double extents[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
    for (std::size_t j = 0; j < 3; ++j) {
        const float s = static_cast<float>(dot(offset, box.axes[j]));
        const float v = static_cast<float>(dot(ray.direction, box.axes[j]));
        const float e = static_cast<float>(extents[j]);
        // A ray parallel to this pair of faces never crosses them, and dividing by v would blow
        // up. It can still hit if it runs between them, which holds when the origin's offset s is
        // within the half extent e.
        if (std::fabs(v) < 1e-6f) {
            if (e < std::fabs(s)) {
                return false;
            }
            continue;
        }
        // Entry and exit for one pair of faces. With s = -2, v = 1 and e = 0.5 they are 1.5 and
        // 2.5; a negative v swaps the two, hence the min and max.
        const float t1 = (-e - s) / v;
        const float t2 = (e - s) / v;
        const float nearT = std::min(t1, t2);
        const float farT = std::max(t1, t2);
        // The ray is inside the box only after entering all three slabs, so the latest entry gives
        // the hit distance and its face gives the normal. The sign makes the normal point against
        // the ray.
        if (nearT > tMin) {
            tMin = nearT;
            normal = v > 0.0f ? -box.axes[j] : box.axes[j];
        }
        tMax = std::min(tMax, farT);
        if (tMin > tMax) {
            return false;
        }
    }
    // Equal distance is not enough, so an earlier hit wins a tie. Writing the test negated also
    // rejects a distance that is not a number.
    if (!(tMin < best.distance)) {
        return false;
    }
    best.distance = tMin;
    best.practiceTargetId = targetId;
    // A nearer box must not inherit the bandit or animal id of the hit it replaces. The caller
    // sets the right id after this returns true.
    best.banditId = 0;
    best.animalId = 0;
    best.impact.point = ray.origin + ray.direction * static_cast<double>(tMin);
    best.impact.normal = normal;
    best.impact.surfaceKind = kind;
    best.impact.partId = partId;
    best.impact.localPoint = {};
    best.impact.localNormal = {};
    return true;
}

// A zero vector has no direction, and dividing by its length would fill the result with
// non-numbers.
Vec3 normalisedOr(const Vec3& v, const Vec3& fallback)
{
    const double len = length(v);
    return len > 0.0 ? v * (1.0 / len) : fallback;
}

// A dummy limb as a box around the segment a..b in the dummy's own axes.
void rayHitLimb(const World& world, const Ray& ray, WeaponRayHit& best, const Part& dummy, double radius,
                const Vec3& a, const Vec3& b, SurfaceKind kind)
{
    const Vec3 span = b - a;
    const double spanLength = length(span);
    // The box's long axis follows the segment; a segment of no length gets a downward axis instead
    // of a division by zero.
    const Vec3 t = spanLength > 0.0 ? span * (1.0 / spanLength) : Vec3{0.0, 0.0, -1.0};
    const Vec3 e1 = normalisedOr(cross(t, {0.0, 0.0, 1.0}), {0.0, 0.0, -1.0});
    const Vec3 e2 = cross(e1, t);
    OrientedBox box;
    // The segment direction has to be the second axis, because the second half extent below holds
    // the length.
    box.axes = {world.partVectorToWorld(dummy, e1), world.partVectorToWorld(dummy, t),
                world.partVectorToWorld(dummy, e2)};
    box.centre = world.partWorldPosition(dummy) + world.partVectorToWorld(dummy, (a + b) * 0.5);
    // The box reaches one radius past both ends, so limbs that share an end point overlap and
    // leave no gap at the joint. For the first arm segment the length is about 0.219, giving a
    // half length of 0.110 + 0.076 = 0.186.
    box.halfExtents = {radius, spanLength / 2.0 + radius, radius};
    // Soft limbs pass the dummy's id as practice target; wooden ones pass 0, so they stop the ray
    // without scoring.
    rayHitBox(ray, best, box, dummy.id, kind, kind == SurfaceKind::Soft ? dummy.id : 0);
}

// gatherWeaponTargets leaves dummies out, so these boxes are what a ray can hit of one. Offsets
// are in the dummy's own axes, turned into the world, so a tilted dummy is hit where it stands.
void rayHitDummy(const World& world, const Ray& ray, WeaponRayHit& best, const Part& dummy)
{
    const Vec3 p = world.partWorldPosition(dummy);
    const std::array<Vec3, 3> axes = {world.partVectorToWorld(dummy, {1.0, 0.0, 0.0}),
                                      world.partVectorToWorld(dummy, {0.0, 1.0, 0.0}),
                                      world.partVectorToWorld(dummy, {0.0, 0.0, 1.0})};
    const auto hitBox = [&](const Vec3& centre, const Vec3& halfExtents, SurfaceKind kind, int32_t target) {
        OrientedBox box;
        box.centre = centre;
        box.halfExtents = halfExtents;
        box.axes = axes;
        rayHitBox(ray, best, box, dummy.id, kind, target);
    };
    hitBox(p + axes[1] * 0.16, {0.28, 0.43, 0.13}, SurfaceKind::Soft, dummy.id);
    hitBox(p + axes[1] * 0.71, {0.15, 0.18, 0.14}, SurfaceKind::Soft, dummy.id);
    // side mirrors x: 1.0 puts the first arm segment at x = -0.18 and -1.0 puts it at 0.18. Each
    // side has two soft arm segments and one wooden brace running up to the middle.
    for (double side : {1.0, -1.0}) {
        rayHitLimb(world, ray, best, dummy, 0.076, {-0.18 * side, 0.4, 0.0}, {-0.34 * side, 0.25, 0.007},
                   SurfaceKind::Soft);
        rayHitLimb(world, ray, best, dummy, 0.06, {-0.34 * side, 0.25, 0.007}, {-0.33 * side, 0.05, 0.01},
                   SurfaceKind::Soft);
        rayHitLimb(world, ray, best, dummy, 0.025, {-0.3 * side, -0.8, 0.05}, {0.0, -0.35, 0.05},
                   SurfaceKind::Wood);
    }
    // The wooden stand passes target 0: it blocks a ray and carries the dummy's part id, but
    // applyWeaponHit counts nothing for it.
    hitBox(p + world.partVectorToWorld(dummy, {0.0, -0.87, 0.0}), {0.385, 0.055, 0.1}, SurfaceKind::Wood, 0);
    hitBox(p + world.partVectorToWorld(dummy, {0.0, -0.86, 0.0}), {0.09, 0.06, 0.2}, SurfaceKind::Wood, 0);
    hitBox(p + world.partVectorToWorld(dummy, {0.0, -0.47, 0.045}), {0.0525, 0.375, 0.05}, SurfaceKind::Wood, 0);
}

// Compares the point with the ground height straight below or above it. A point exactly at ground
// height counts as ground.
bool atOrBelowGround(const World& world, const Ray& ray, float s)
{
    const Vec3 point = ray.origin + ray.direction * static_cast<double>(s);
    return point.y <= static_cast<double>(world.groundHeight(point.x, point.z));
}

// Walks along the ray until a sample is at or below the ground, then narrows down the crossing
// between that sample and the one before. A ray that starts in the ground hits at distance 0.
void rayHitGround(const World& world, const Ray& ray, WeaponRayHit& best)
{
    float previous = 0.0f;
    float s = 0.0f;
    while (s <= best.distance + 0.0001f) {
        if (atOrBelowGround(world, ray, s)) {
            float low = previous;
            float high = s;
            // Ten halvings shrink a 0.15 step to about 0.00015. low stays above ground and high at
            // or below it, so high is taken as the hit.
            for (int i = 0; i < 10; ++i) {
                const float mid = (low + high) * 0.5f;
                if (atOrBelowGround(world, ray, mid)) {
                    high = mid;
                } else {
                    low = mid;
                }
            }
            // The crossing can fall at the very distance of the existing hit, and then that hit is
            // kept.
            if (!(high < best.distance)) {
                return;
            }
            const Vec3 point = ray.origin + ray.direction * static_cast<double>(high);
            // The slope comes from heights 0.03 to either side, so the samples lie 0.06 apart. The
            // normal is (hl - hr, 0.06, hn - hf) scaled to unit length, and 0.0036 is 0.06
            // squared. Flat ground gives (0, 1, 0); a rise of 0.06 towards +x gives about (-0.71,
            // 0.71, 0).
            const float hl = world.groundHeight(point.x - 0.03, point.z);
            const float hr = world.groundHeight(point.x + 0.03, point.z);
            const float hn = world.groundHeight(point.x, point.z - 0.03);
            const float hf = world.groundHeight(point.x, point.z + 0.03);
            const float nx = hl - hr;
            const float nz = hn - hf;
            const float len = std::sqrt(nx * nx + 0.0036f + nz * nz);
            // Starting from a fresh record drops the part and target ids of the farther hit, which
            // would otherwise send the damage to something behind the ground.
            best = WeaponRayHit{};
            best.distance = high;
            best.impact.point = point;
            best.impact.normal = {static_cast<double>(nx / len), static_cast<double>(0.06f / len),
                                  static_cast<double>(nz / len)};
            best.impact.surfaceKind = SurfaceKind::Ground;
            return;
        }
        if (best.distance <= s) {
            return;
        }
        previous = s;
        // The step is cut at the best hit so that its own distance is sampled too. With a hit at
        // 0.4 the samples are 0, 0.15, 0.30 and 0.4.
        s = std::min(s + groundStep, best.distance);
    }
}

// Only coyotes take hits. Zero health still passes while negative health does not, unlike bandits,
// who need more than zero. The finite checks keep broken values out of the posed boxes that are
// built from the animal.
bool animalCanBeStruck(const WildlifeAnimal& animal)
{
    return animal.kind == coyoteKind && animal.health >= 0.0f && isFinite(animal.position)
           && std::isfinite(animal.heading) && std::isfinite(animal.stateTimer) && std::isfinite(animal.gaitPhase)
           && std::isfinite(animal.speed);
}

// Passing through float drops the extra double digits, so applyWeaponHit can later store the mark
// as floats without a further change.
Vec3 roundedComponents(const Vec3& v)
{
    return {static_cast<double>(static_cast<float>(v.x)), static_cast<double>(static_cast<float>(v.y)),
            static_cast<double>(static_cast<float>(v.z))};
}

}  // namespace

// Kinds not listed count as metal, so a new part kind made of anything else needs its own case
// here.
SurfaceKind surfaceKindForPart(int32_t partKind)
{
    switch (partKind) {
    case kindValue(PartKind::WeatheredPlank):
    case kindValue(PartKind::WoodenMbk):
    case kindValue(PartKind::PlywoodPanel):
    case kindValue(PartKind::DeadwoodLog):
    case kindValue(PartKind::WorkbenchHardware):
    case kindValue(PartKind::WoodenPallet):
        return SurfaceKind::Wood;
    case kindValue(PartKind::FluorescentTube):
        return SurfaceKind::Glass;
    case kindValue(PartKind::Wheel):
        return SurfaceKind::Rubber;
    case kindValue(PartKind::DriverSeat):
    case kindValue(PartKind::PassengerSeat):
    case kindValue(PartKind::Bedroll):
    case kindValue(PartKind::PracticeDummy):
    case kindValue(PartKind::DiningChair):
    case kindValue(PartKind::BusBench):
        return SurfaceKind::Soft;
    case kindValue(PartKind::StoneFirePit):
        return SurfaceKind::Stone;
    default:
        return SurfaceKind::Metal;
    }
}

SurfaceKind surfaceKindForItem(int32_t itemKind)
{
    // Clothing and stone are settled by item kind first; other items take the surface of the part
    // kind they map to.
    if (isClothingKind(itemKind)) {
        return SurfaceKind::Soft;
    }
    if (itemKind == kindValue(ItemKind::Stone)) {
        return SurfaceKind::Stone;
    }
    return surfaceKindForPart(partKindForItem(itemKind));
}

// Collects boxes for castWeaponRay, which takes the list by reference, so one list can serve
// several rays while the world stays unchanged. Ground, dummies, bandits and coyotes are not in
// it; the cast reads those from the World directly.
std::vector<HitVolume> World::gatherWeaponTargets(float radius, const Vec3& centre) const
{
    std::vector<HitVolume> volumes;
    std::vector<Vec3> storageCentres;
    // Worked out once here because the loop below compares them with colliders that belong to no
    // part.
    storageCentres.reserve(storages.size());
    for (const Storage& storage : storages) {
        storageCentres.push_back(partWorldPosition(storageAsPart(storage)));
    }
    for (const Collider& collider : collidersNear(radius, centre)) {
        const Part* part = collider.partId != 0 ? findPart(collider.partId) : nullptr;
        if (part != nullptr) {
            if (part->kind == kindValue(PartKind::PracticeDummy)) {
                continue;  // tested limb by limb in castWeaponRay
            }
            if (part->kind == kindValue(PartKind::RollBar)) {
                // Two posts and a top bar, so that pellets pass through the frame.
                const Vec3 size = partSize(*part);
                const OrientedBox& box = collider.box;
                // Moves each post inwards by its half width so its outer face stays flush with the
                // part. For a width of 1.2 the post centres lie at 0.6 - 0.045 = 0.555 from the
                // middle.
                const Vec3 post = box.axes[0] * (size.x / 2.0 - 0.045);
                const Vec3 postHalf{0.045, size.y / 2.0, 0.045};
                volumes.push_back(volume(box.centre - post, postHalf, box.axes, SurfaceKind::Metal, collider.partId,
                                         collider.ownerId));
                volumes.push_back(volume(box.centre + post, postHalf, box.axes, SurfaceKind::Metal, collider.partId,
                                         collider.ownerId));
                volumes.push_back(volume(box.centre + box.axes[1] * (size.y / 2.0 - 0.045),
                                         {size.x / 2.0, 0.045, 0.045}, box.axes, SurfaceKind::Metal,
                                         collider.partId, collider.ownerId));
                continue;
            }
            volumes.push_back(HitVolume{collider, surfaceKindForPart(part->kind)});
            continue;
        }
        // Covers colliders with no part, including those whose part id finds nothing. The owner id
        // picks stone or metal, unless the centre matches a storage.
        HitVolume v{collider, collider.ownerId != 0 ? SurfaceKind::Stone : SurfaceKind::Metal};
        for (const Vec3& storageCentre : storageCentres) {
            const Vec3 d = storageCentre - collider.box.centre;
            // Storages are recognised by position: a squared distance below 1e-6 means the centres
            // lie within 0.001 of each other.
            if (static_cast<float>(dot(d, d)) < 1e-6f) {
                v.surfaceKind = SurfaceKind::Wood;  // a crate
                break;
            }
        }
        volumes.push_back(v);
    }
    for (const LooseItem& loose : looseItems) {
        const Vec3 size = itemSize(loose.item);
        // length(size) is the full diagonal, twice what the box can reach from its centre, so this
        // test may keep an item too many but drops none that reaches into the radius.
        if (length(loose.position - centre) > length(size) + static_cast<double>(radius)) {
            continue;
        }
        volumes.push_back(volume(loose.position, size * 0.5, turnedAxes(loose.yaw, loose.pitch, loose.roll),
                                 surfaceKindForItem(loose.item.kind)));
    }
    for (const RadioBeacon& radio : beacons) {
        const Part proxy = radioBeaconAsPart(radio);
        const std::array<Vec3, 3> axes = {partVectorToWorld(proxy, {1.0, 0.0, 0.0}),
                                          partVectorToWorld(proxy, {0.0, 1.0, 0.0}),
                                          partVectorToWorld(proxy, {0.0, 0.0, 1.0})};
        // The centre is raised by 0.19, the same as the half height, so the box stands on the
        // beacon's position.
        volumes.push_back(volume(partWorldPosition(proxy) + partVectorToWorld(proxy, {0.0, 0.19, 0.0}),
                                 {0.19, 0.19, 0.1}, axes, SurfaceKind::Metal));
    }
    // The search reaches 2 further than the radius, so items centred slightly outside it are
    // included as well.
    for (const WorldItem& item : worldItemsNear(radius + 2.0f, centre)) {
        if ((item.id >> 60) == 4u) {
            continue;  // dropped items are among the loose items
        }
        const Vec3 half = itemSize(itemOfWorldItem(item)) * 0.5;
        const std::array<Vec3, 3> axes = turnedAxes(item.yaw, item.pitch, item.roll);
        Vec3 position{item.x, item.y, item.z};
        if (!isAuthoredPickup(item.id) && item.kind != kindValue(ItemKind::WaterBottle)
            && item.kind != kindValue(ItemKind::CannedFood)) {
            // Generated items may sit in the ground; their box rests on it.
            const double verticalHalf = std::fabs(axes[0].y) * half.x + std::fabs(axes[1].y) * half.y
                                        + std::fabs(axes[2].y) * half.z;
            // The maximum can lift an item but never lower it, so one already above the terrain
            // stays where it is.
            position.y = std::max(position.y, static_cast<double>(terrainHeight(seed, generation, item.x, item.z))
                                                  + verticalHalf + 0.025);
        }
        volumes.push_back(volume(position, half, axes, surfaceKindForItem(item.kind)));
    }
    for (const WorldTree& tree : treesNear(radius + 2.0f, centre)) {
        const double k = tree.scale;
        // Only a trunk box is added, so rays beside it pass. At scale 1 it is 3.1 high and 0.28
        // wide, and its centre is raised by half the height so it starts at tree.y.
        volumes.push_back(volume({tree.x, tree.y + 1.55 * k, tree.z}, {0.14 * k, 1.55 * k, 0.14 * k},
                                 turnedAxes(tree.yaw, 0.0f, 0.0f), SurfaceKind::Wood));
    }
    for (const LightSource& light : lightSourcesNear(radius + 2.0f, centre)) {
        if (light.partId != 0 || light.carried) {
            continue;  // light parts are among the colliders
        }
        // A temporary part that carries just the kind, so that partSize can supply the dimensions.
        Part fixture;
        fixture.kind = light.lightKind;
        volumes.push_back(volume(light.position, partSize(fixture) * 0.5, {light.axisX, light.axisY, light.axisZ},
                                 SurfaceKind::Metal));
    }
    for (const LightSwitch& lightSwitch : lightSwitchesNear(radius + 2.0f, centre)) {
        volumes.push_back(volume(lightSwitch.position, {0.045, 0.07, 0.025}, turnedAxes(lightSwitch.yaw, 0.0f, 0.0f),
                                 SurfaceKind::Metal));
    }
    return volumes;
}

// Finds the nearest thing along the ray. The best hit starts at maxDistance and bounds each later
// test, so a miss returns the end point of the ray with its ids left at their defaults. World
// state is not changed; applyWeaponHit does that.
WeaponRayHit World::castWeaponRay(const std::vector<HitVolume>& volumes, float maxDistance, const Vec3& origin,
                                  const Vec3& direction) const
{
    const Ray ray{origin, direction};
    WeaponRayHit best;
    best.distance = maxDistance;
    best.impact.point = origin + direction * static_cast<double>(maxDistance);
    for (const HitVolume& v : volumes) {
        rayHitBox(ray, best, v.collider.box, v.collider.partId, v.surfaceKind, 0);
    }
    rayHitGround(*this, ray, best);
    for (const Part& part : parts) {
        if (part.kind == kindValue(PartKind::PracticeDummy)) {
            rayHitDummy(*this, ray, best, part);
        }
    }
    for (const Bandit& bandit : bandits) {
        // Bandits without health left don't stop a ray. The negated form also skips a health that
        // is not a number.
        if (!(bandit.health > 0.0f)) {
            continue;
        }
        OrientedBox box;
        // With a half height of 0.84 the box spans from 0.02 to 1.70 above the bandit's position.
        box.centre = bandit.position + Vec3{0.0, 0.86, 0.0};
        box.halfExtents = {0.28, 0.84, 0.22};
        box.axes = turnedAxes(bandit.heading, 0.0f, 0.0f);
        // The id is written after the box has taken the hit, since rayHitBox clears it; writing it
        // first would lose it.
        if (rayHitBox(ray, best, box, 0, SurfaceKind::Soft, 0)) {
            best.banditId = bandit.id;
        }
    }
    for (const WildlifeAnimal& animal : wildlife) {
        if (!animalCanBeStruck(animal)) {
            continue;
        }
        // An animal is made of several boxes. Each one that comes nearer clears the id and sets it
        // again, so the order of the boxes doesn't matter.
        for (const Collider& hurt : posedCreatureMesh(animal)) {
            if (rayHitBox(ray, best, hurt.box, 0, SurfaceKind::Soft, 0)) {
                best.animalId = animal.id;
            }
        }
    }
    // Done once for the final hit, after closer candidates can no longer replace it. Hits on
    // ground, bandits and animals have part id 0 and skip this.
    if (best.impact.partId != 0) {
        if (const Part* part = findPart(best.impact.partId)) {
            const Vec3 p = partWorldPosition(*part);
            const Vec3 x = partVectorToWorld(*part, {1.0, 0.0, 0.0});
            const Vec3 y = partVectorToWorld(*part, {0.0, 1.0, 0.0});
            const Vec3 z = partVectorToWorld(*part, {0.0, 0.0, 1.0});
            const Vec3 offset = best.impact.point - p;
            // The dot products with the part's axes undo its rotation, giving a point that stays
            // put on the part when the part moves. The normal is a direction, so it is turned
            // without subtracting the position.
            best.impact.localPoint = roundedComponents({dot(offset, x), dot(offset, y), dot(offset, z)});
            const Vec3& n = best.impact.normal;
            best.impact.localNormal = roundedComponents({dot(n, x), dot(n, y), dot(n, z)});
            best.markPoint = best.impact.localPoint;
        }
    }
    return best;
}

// Hands the damage to one receiver. rayHitBox clears the creature ids whenever it takes a hit, so
// a record never names both an animal and a bandit. Hits on anything else but a practice target
// change nothing here.
void World::applyWeaponHit(const WeaponRayHit& hit, bool pellet, float damage)
{
    if (hit.animalId != 0) {
        damageAnimal(hit.animalId, combatAttackerId, damage, playerPosition);
        return;
    }
    if (hit.banditId != 0) {
        damageBandit(hit.banditId, damage);
        return;
    }
    if (hit.practiceTargetId == 0) {
        return;
    }
    PracticeTarget& target = practiceTargets[hit.practiceTargetId];
    // Counts stop at the maximum instead of overflowing: one below it still goes up by one, and at
    // the maximum it stays.
    const auto saturatingAdd = [](int32_t count) {
        return count < maxPracticeTargetHits - 1 ? count + 1 : maxPracticeTargetHits;
    };
    target.flashTime = 0.7f;
    target.lastDamage = damage;
    // This one is not capped, so it still changes with a new hit after totalHits has reached its
    // maximum.
    ++target.hitSequence;
    target.totalHits = saturatingAdd(target.totalHits);
    if (pellet) {
        target.pelletHits = saturatingAdd(target.pelletHits);
    }
    // Marks are kept oldest first. Removing the front one when the list is full makes room, so the
    // size never passes the limit through this call.
    if (target.marks.size() > maxPracticeTargetMarks - 1) {
        target.marks.erase(target.marks.begin());
    }
    // The position is in the dummy's own axes, so the mark follows the dummy when it is moved or
    // turned.
    target.marks.push_back(PracticeTargetMark{static_cast<float>(hit.markPoint.x), static_cast<float>(hit.markPoint.y),
                                              static_cast<float>(hit.markPoint.z), 30.0f});
}

}  // namespace korvale
