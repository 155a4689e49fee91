// One walking step splits dt into substeps of at most 1/60 s. Each substep gathers the
// colliders within 8 m once and reuses them for everything it does, in this order:
// push out of overlaps (at most 0.2 m), grounded test, jump, horizontal move with
// step-up and wall sliding, gravity, vertical move with landing and sliding down steep
// faces, ground snap. Terrain is not a collider; the feet are kept on or above it.

#include "sim/characters/walking.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sim/characters/player_input.h"
#include "sim/collision/colliders.h"
#include "sim/collision/part_colliders.h"
#include "sim/collision/posture_tables.h"
#include "world/same_bits.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
constexpr float maxWalkStep = 0.25f;  // seconds per call
constexpr float jumpSpeed = 4.8f;     // m/s
constexpr float gravity = 11.0f;      // m/s^2
constexpr float maxFallSpeed = 35.0f; // m/s
constexpr float colliderRadius = 8.0f;
constexpr double walkableNormalY = 0.65;
constexpr double pushOutBudget = 0.2;  // metres per substep
constexpr int maxPushOutScans = 6;
constexpr double stepUpHeight = 0.22;
constexpr double stepDownProbe = 0.24;
constexpr double groundSnapProbe = 0.23;
constexpr double groundedProbe = 0.015;
constexpr double groundedSlack = 0.012;
constexpr double contactGap = 0.0015;  // metres kept between the body and what it touches
constexpr double platformProbe = 0.035;
constexpr float platformCarryLimit = 8.0f;  // metres the platform may move the player at once
// Metres around the feet as gathered within which a substep's body tests, swept, try
// only the boxes near: a step, a snap or a fall of a substep stays within it.
constexpr double regionSlack = 0.75;

struct Body {
    double halfX = 0.0;
    double halfHeight = 0.0;
    double halfZ = 0.0;
};

bool isWalkable(const Vec3& normal)
{
    return normal.y >= walkableNormalY;
}

// The colliders one substep gathered, prepared for the body tests run against them:
// those that stay within regionSlack of the feet as gathered try only the boxes near.
struct Nearby {
    std::vector<CollisionBox> boxes;
    BodyTestList tests;

    // The boxes kept between gatherings bring their world reaches along.
    void gather(const World& world, const Body& body, const Vec3& feet)
    {
        gatherCollidersWithReaches(world, colliderRadius, feet, boxes, tests.reaches);
        prepareBodyTestsWithReaches(boxes, feet, body.halfX, body.halfHeight, body.halfZ, regionSlack, tests);
    }
};

// The earliest hit along the motion; the first in list order on ties.
SweepHit earliestHit(const Nearby& nearby, const Body& body, const Vec3& feet, const Vec3& motion)
{
    SweepHit best;
    bool found = false;
    SweepHit hit;
    for (std::size_t i = 0;; ++i) {
        i = nextBodySweepHit(nearby.boxes, nearby.tests, i, feet, motion, body.halfX, body.halfHeight, body.halfZ,
                             hit);
        if (i == nearby.boxes.size()) {
            return best;
        }
        if (!found || hit.fraction < best.fraction) {
            best = hit;
            found = true;
        }
    }
}

bool overlapsAny(const Nearby& nearby, const Body& body, const Vec3& feet)
{
    Vec3 push;
    return nextBodyPenetration(nearby.boxes, nearby.tests, 0, feet, body.halfX, body.halfHeight, body.halfZ, push) !=
           nearby.boxes.size();
}

// Moves the feet out of what they overlap by at most the budget, a few scans at most.
void pushOut(const Nearby& nearby, const Body& body, Vec3& feet)
{
    double budget = pushOutBudget;
    for (int scan = 0; scan < maxPushOutScans && budget > 0.0; ++scan) {
        bool overlapped = false;
        Vec3 push;
        for (std::size_t i = 0;; ++i) {
            i = nextBodyPenetration(nearby.boxes, nearby.tests, i, feet, body.halfX, body.halfHeight, body.halfZ,
                                    push);
            if (i == nearby.boxes.size()) {
                break;
            }
            overlapped = true;
            const double size = length(push);
            const double used = std::min(budget, size);
            if (size > 1e-6) {
                feet = feet + push * (used / size);
            }
            budget -= used;
            if (budget <= 0.0) {
                return;
            }
        }
        if (!overlapped) {
            return;
        }
    }
}

// Share of a motion of this length to travel before a hit at fraction t, keeping a gap.
double travelBefore(float fraction, double motionLength)
{
    return std::max(0.0, static_cast<double>(fraction) - contactGap / std::max(motionLength, 0.001));
}

// Up a ledge the body walked into: up 0.22 m, along the remainder, down onto a
// walkable top. False, feet unchanged, when any of it is blocked.
bool stepUp(const Nearby& nearby, const Body& body, Vec3& feet, const Vec3& remainder)
{
    const Vec3 raise{0.0, stepUpHeight, 0.0};
    if (earliestHit(nearby, body, feet, raise).hit) {
        return false;
    }
    const Vec3 raised = feet + raise;
    if (overlapsAny(nearby, body, raised) || earliestHit(nearby, body, raised, remainder).hit) {
        return false;
    }
    const Vec3 across = raised + remainder;
    const SweepHit down = earliestHit(nearby, body, across, Vec3{0.0, -stepDownProbe, 0.0});
    if (!down.hit || !isWalkable(down.normal)) {
        return false;
    }
    feet = across - Vec3{0.0, std::max(0.0, stepDownProbe * static_cast<double>(down.fraction) - contactGap), 0.0};
    return true;
}

void moveHorizontally(const Nearby& nearby, const Body& body, bool grounded, Vec3& feet, const Vec3& motion)
{
    Vec3 remaining = motion;
    for (int sweep = 0; sweep < 5; ++sweep) {
        const double size = length(remaining);
        if (size < 1e-5) {
            return;
        }
        const SweepHit hit = earliestHit(nearby, body, feet, remaining);
        if (!hit.hit) {
            feet = feet + remaining;
            return;
        }
        const double travelled = travelBefore(hit.fraction, size);
        feet = feet + remaining * travelled;
        remaining = remaining * (1.0 - travelled);

        const bool walkable = isWalkable(hit.normal);
        if (!walkable && grounded && stepUp(nearby, body, feet, remaining)) {
            return;
        }
        Vec3 normal = hit.normal;
        if (!walkable) {
            normal.y = 0.0;
            const double across = length(normal);
            if (across < 1e-5) {
                return;
            }
            normal = normal * (1.0 / across);
        }
        const double into = dot(remaining, normal);
        if (into >= 0.0) {
            return;
        }
        remaining = remaining - normal * into;
    }
}

void moveVertically(const Nearby& nearby, const Body& body, float& verticalSpeed, Vec3& feet, float h)
{
    Vec3 motion{0.0, static_cast<double>(verticalSpeed * h), 0.0};
    for (int sweep = 1; sweep <= 4; ++sweep) {
        const double size = length(motion);
        if (size < 1e-6) {
            return;
        }
        const SweepHit hit = earliestHit(nearby, body, feet, motion);
        if (!hit.hit) {
            feet = feet + motion;
            return;
        }
        const double travelled = travelBefore(hit.fraction, size);
        feet = feet + motion * travelled;
        if (verticalSpeed > 0.0f || isWalkable(hit.normal)) {
            verticalSpeed = 0.0f;  // a ceiling, or landed
            return;
        }
        motion = motion * (1.0 - travelled);
        const double into = dot(motion, hit.normal);
        if (into >= 0.0 || sweep >= 4) {
            return;
        }
        motion = motion - hit.normal * into;  // down along a steep face
    }
}

Body actingBody(const World& world)
{
    const uint32_t posture = static_cast<uint32_t>(world.character.posture);
    const Vec2 footprint = bodyFootprintHalfExtents(posture, world.playerYaw);
    return {footprint.x, static_cast<double>(bodyHeightForPosture(posture)) / 2.0, footprint.y};
}

// Links the player to the build or jeep under its feet, or to none. gathered, when
// given, holds the colliders within colliderRadius of playerPosition as gathered from
// this World as it stands; else they are gathered here.
void linkToPlatform(World& world, const Nearby* gathered)
{
    world.platformOwner = -1;
    if (world.verticalSpeed > 0.05f || world.isPlayerSeated()) {
        return;
    }
    const Body body = actingBody(world);
    const Vec3 feet = world.playerPosition;
    const Vec3 probe{0.0, -platformProbe, 0.0};
    Nearby own;
    if (gathered == nullptr) {
        own.gather(world, body, feet);
        gathered = &own;
    }
    bool found = false;
    float bestFraction = 1.0f;
    int32_t owner = -1;
    SweepHit hit;
    for (std::size_t i = 0;; ++i) {
        i = nextBodySweepHit(gathered->boxes, gathered->tests, i, feet, probe, body.halfX, body.halfHeight,
                             body.halfZ, hit);
        if (i == gathered->boxes.size()) {
            break;
        }
        if (isWalkable(hit.normal) && hit.fraction < 1.0f && (!found || hit.fraction < bestFraction)) {
            found = true;
            bestFraction = hit.fraction;
            owner = gathered->boxes[i].ownerId;
        }
    }
    world.platformOwner = owner;
    if (owner < 0) {
        return;
    }
    world.platformLocalPosition = world.worldPointToAssembly(owner == 0, owner, feet);
    const Assembly* build = owner > 0 ? world.assemblyById(owner) : nullptr;
    world.platformYaw = build != nullptr ? build->yaw : world.jeepYaw;
}

bool isPositiveFinite(float dt)
{
    return std::isfinite(dt) && dt > 0.0f;
}

float axis(float value)
{
    return std::isfinite(value) ? std::clamp(value, -1.0f, 1.0f) : 0.0f;
}

float strideLength(Posture posture, bool running)
{
    switch (posture) {
    case Posture::Crouching:
        return 1.1f;
    case Posture::Crawling:
        return 0.9f;
    case Posture::Prone:
        return 0.75f;
    default:
        return running ? 2.9f : 2.0f;
    }
}

}  // namespace

void World::stepWalking(const PlayerInput& input, float dt)
{
    if (isPlayerSeated() || !isPositiveFinite(dt)) {
        return;
    }
    if (stepLadderClimb(input, dt)) {
        return;
    }
    carryPlayerWithPlatform();

    const float step = std::min(dt, maxWalkStep);
    const int substeps = std::max(1, static_cast<int>(std::ceil(60.0f * step)));
    const float h = step / static_cast<float>(substeps);

    const float forward = axis(input.forward);
    const float sideways = axis(input.right);
    const float scale = std::max(1.0f, std::sqrt(forward * forward + sideways * sideways));
    const float speed = walkSpeedForPosture(static_cast<uint32_t>(character.posture), input.run);
    const float sinYaw = std::sin(playerYaw);
    const float cosYaw = std::cos(playerYaw);
    const Vec3 walk{static_cast<double>(h * speed * (cosYaw * sideways - sinYaw * forward) / scale), 0.0,
                    static_cast<double>(h * speed * (-sinYaw * sideways - cosYaw * forward) / scale)};
    const Body body = actingBody(*this);

    Vec3 feet = playerPosition;
    // The last substep's colliders serve the platform search when the feet end where
    // they were gathered: walking changes nothing they are gathered from. The lists are
    // the thread's, so that hundreds of boxes a gathering do not grow fresh lists.
    thread_local Nearby nearby;
    Vec3 gatheredAt;
    for (int k = 0; k < substeps; ++k) {
        gatheredAt = feet;
        nearby.gather(*this, body, feet);
        pushOut(nearby, body, feet);

        double ground = groundHeight(feet.x, feet.z);
        feet.y = std::max(feet.y, ground);

        bool grounded = false;
        if (!(verticalSpeed > 0.0f)) {
            if (feet.y - ground <= groundedSlack) {
                grounded = true;
            } else {
                const SweepHit below = earliestHit(nearby, body, feet, Vec3{0.0, -groundedProbe, 0.0});
                grounded = below.hit && isWalkable(below.normal);
            }
        }
        if (k == 0 && input.jump && grounded && character.posture == Posture::Standing) {
            verticalSpeed = jumpSpeed;
            grounded = false;
        }

        moveHorizontally(nearby, body, grounded, feet, walk);

        ground = groundHeight(feet.x, feet.z);
        feet.y = std::max(feet.y, ground);

        verticalSpeed = std::max(verticalSpeed - gravity * h, -maxFallSpeed);
        moveVertically(nearby, body, verticalSpeed, feet, h);

        if (!(verticalSpeed > 0.0f) && grounded) {
            const SweepHit below = earliestHit(nearby, body, feet, Vec3{0.0, -groundSnapProbe, 0.0});
            if (below.hit && isWalkable(below.normal)) {
                feet.y -= std::max(0.0, groundSnapProbe * static_cast<double>(below.fraction) - contactGap);
                verticalSpeed = 0.0f;
            } else if (feet.y - ground < stepUpHeight) {
                feet.y = ground;
                verticalSpeed = 0.0f;
            }
        }
        if (feet.y <= ground) {
            feet.y = ground;
            verticalSpeed = 0.0f;
        }
        heightAboveGround = static_cast<float>(std::max(0.0, feet.y - ground));
    }
    playerPosition = feet;
    linkToPlatform(*this, sameBits(feet, gatheredAt) ? &nearby : nullptr);
}

void World::carryPlayerWithPlatform()
{
    if (platformOwner < 0 || isPlayerSeated()) {
        return;
    }
    float yawNow = 0.0f;
    if (platformOwner > 0) {
        const Assembly* build = assemblyById(platformOwner);
        if (build == nullptr) {
            platformOwner = -1;
            return;
        }
        yawNow = build->yaw;
    } else {
        if (!jeepPresent) {
            platformOwner = -1;
            return;
        }
        yawNow = jeepYaw;
    }

    const Vec3 carried = assemblyPointToWorld(platformOwner == 0, platformOwner, platformLocalPosition);
    const Vec3 move = carried - playerPosition;
    if (std::sqrt(static_cast<float>(dot(move, move))) < platformCarryLimit) {
        playerPosition = carried;
        playerYaw = std::remainder(std::remainder(yawNow - platformYaw, twoPi) + playerYaw, twoPi);
    } else {
        platformOwner = -1;  // moved too far at once: a teleport, not a ride
    }
    platformYaw = yawNow;
}

void World::findPlatformUnderPlayer()
{
    linkToPlatform(*this, nullptr);
}

void World::updateStride(const PlayerInput& input, float dt, const Vec3& previousFeet)
{
    if (!isPositiveFinite(dt)) {
        return;
    }
    const bool seated = isPlayerSeated();
    const float walked =
        seated ? 0.0f : static_cast<float>(std::hypot(playerPosition.x - previousFeet.x, playerPosition.z - previousFeet.z));
    const float old = character.groundSpeed;
    float speed = old + (1.0f - std::exp(-16.0f * dt)) * (std::min(20.0f, walked / dt) - old);
    if (speed < 0.005f) {
        speed = 0.0f;
    }
    character.groundSpeed = speed;
    character.running = !seated && character.posture == Posture::Standing && input.run && speed > 0.1f;
    const float stride = strideLength(character.posture, character.running);
    character.stridePhase = std::fmod(character.stridePhase + 2.0f * walked * pi / stride, twoPi);
}

}  // namespace korvale
