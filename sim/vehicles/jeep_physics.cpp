// One call of World::stepJeep: the engine step with the whole dt, then ceil(120 dt)
// equal substeps of at most 0.25 s in total. Each substep: controls, wheel forces
// (terrain or a collider under the tyre), drag and rolling resistance, integration,
// body corners against the terrain, then, only when world colliders are near, the
// wheels and the hull against them, the braked hold, the odometer, the speed limits
// and the wheel spin. World colliders, their reaches along the world axes and the hull
// are gathered once per call; a hull test passes only the colliders whose reach comes
// near the hull's to the box tests.

#include "sim/vehicles/jeep_physics.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "sim/characters/player_input.h"
#include "sim/collision/colliders.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/mechanics/vehicle_controls.h"
#include "world/jeep_components.h"
#include "world/keeper_slot.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float gravity = 9.81f;
constexpr double twoPi = 2.0 * std::numbers::pi;
// Wheel probe reaches this far below the wheel centre; the tyre's full radius.
constexpr double wheelReach = 0.76;
constexpr uint32_t engineSlot = 4;
constexpr uint32_t steeringSlot = 9;
constexpr uint32_t rollBarSlot = 8;
// Height of the body's lower corners in the jeep frame, metres.
constexpr double bodyBottom = 0.28;

// Turns a direction or offset from the jeep frame to world axes without adding the position. It
// reads the current yaw, pitch and roll, so the same call gives another result once a substep has
// updated them.
Vec3 turned(const World& world, const Vec3& v)
{
    return rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, v);
}

// Lengths up to 1e-7 give zero instead of a division that would blow up rounding noise into a
// direction.
Vec3 normalisedOrZero(const Vec3& v)
{
    const double l = length(v);
    return l > 1e-7 ? v * (1.0 / l) : Vec3{};
}

// Shortens v to the limit and keeps its direction, so capping a speed does not bend the path.
Vec3 limited(const Vec3& v, double limit)
{
    const double l = length(v);
    return l > limit ? v * (limit / l) : v;
}

// Rodrigues' rotation of v about the unit axis k by theta radians.
Vec3 rotatedAbout(const Vec3& k, double theta, const Vec3& v)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1.0 - c));
}

// A fitted wheel with condition 0 counts as no wheel: it carries nothing, drives nothing and adds
// rolling resistance.
bool wheelWorks(const World& world, uint32_t slot)
{
    return world.hasJeepComponent(slot) && world.jeepComponentCondition[slot] > 0.0f;
}

// The arguments are half extents already. The function only widens them to the vector's doubles
// and halves nothing.
Vec3 halfOf(float x, float y, float z)
{
    return {x, y, z};
}

}  // namespace

// Builds the hull in the jeep frame as centres and half extents. The first five boxes are there
// whatever is fitted, and the rest depend on the components, so the list must be rebuilt when a
// component comes or goes.
std::vector<HullBox> jeepHullBoxes(const World& world)
{
    std::vector<HullBox> hull{
        {{0.0, 0.7f, 0.0}, halfOf(0.86f, 0.08f, 1.9f)},
        {{0.0, 0.81f, 0.16f}, halfOf(0.85f, 0.04f, 1.05f)},
        {{0.0, 1.1f, -0.38f}, halfOf(0.795f, 0.115f, 0.095f)},
        {{-0.84f, 1.015f, 0.99f}, halfOf(0.0115f, 0.13f, 0.225f)},
        {{0.84f, 1.015f, 0.99f}, halfOf(0.0115f, 0.13f, 0.225f)},
    };
    if (world.hasJeepComponent(engineSlot)) {
        hull.push_back({jeepComponentOffset(engineSlot), halfOf(0.475f, 0.23f, 0.35f)});
    }
    // A seat gives two boxes, a flat one just below its offset and an upright one above and behind
    // it, since +z points to the rear.
    for (uint32_t seat : {5u, 6u}) {
        if (world.hasJeepComponent(seat)) {
            const Vec3 o = jeepComponentOffset(seat);
            hull.push_back({o + Vec3{0.0, -0.14f, 0.0}, halfOf(0.29f, 0.07f, 0.275f)});
            hull.push_back({o + Vec3{0.0, 0.16f, 0.23f}, halfOf(0.29f, 0.285f, 0.05f)});
        }
    }
    if (world.hasJeepComponent(7)) {
        const Part bonnet = world.jeepHoodAsPart();
        hull.push_back({bonnet.position, partSize(bonnet) * 0.5});
    }
    if (world.hasJeepComponent(rollBarSlot)) {
        for (const JeepBox& b : jeepRollBarBoxes()) {
            hull.push_back({Vec3{b.x, b.y, b.z}, halfOf(b.hx, b.hy, b.hz)});
        }
    }
    return hull;
}

// Sweeps the hull boxes along motion and returns the earliest contact. All boxes share the jeep's
// axes, so these are turned once and only the centres differ.
BoxContact jeepHullContact(const World& world, const std::vector<HullBox>& hull,
                           const std::vector<Collider>& colliders, const Vec3& origin, const Vec3& motion)
{
    const std::array<Vec3, 3> axes{turned(world, {1.0, 0.0, 0.0}), turned(world, {0.0, 1.0, 0.0}),
                                   turned(world, {0.0, 0.0, 1.0})};
    BoxContact best;
    for (const HullBox& local : hull) {
        OrientedBox box;
        box.centre = origin + turned(world, local.centre);
        box.halfExtents = local.half;
        box.axes = axes;
        const BoxContact contact = boxContactAgainstColliders(box, colliders, motion);
        // The smaller fraction wins because it is met first. At equal fractions the deeper contact
        // wins: of two overlaps at fraction 0 with depths 0.02 and 0.05, the second is returned.
        if (contact.hit
            && (!best.hit || contact.fraction < best.fraction
                || (contact.fraction == best.fraction && contact.depth > best.depth))) {
            best = contact;
        }
    }
    return best;
}

// Fills the list with the colliders' world-axis reaches and an index sorted by low x, which the
// culling hull test searches. The indices refer to this exact vector, so a changed vector needs a
// new call.
void prepareHullTests(const std::vector<Collider>& colliders, HullTestList& list)
{
    list.reaches.resize(colliders.size());
    list.scale = 0.0;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        const OrientedBox& box = colliders[i].box;
        const Vec3& h = box.halfExtents;
        const std::array<Vec3, 3>& a = box.axes;
        // Half the size of the upright box round a turned one: the absolute axis components
        // weighted by the half extents. Half extents 1, 0.5 and 2 after a quarter turn about y
        // give 2, 0.5 and 1.
        const Vec3 extent{std::fabs(a[0].x) * h.x + std::fabs(a[1].x) * h.y + std::fabs(a[2].x) * h.z,
                          std::fabs(a[0].y) * h.x + std::fabs(a[1].y) * h.y + std::fabs(a[2].y) * h.z,
                          std::fabs(a[0].z) * h.x + std::fabs(a[1].z) * h.y + std::fabs(a[2].z) * h.z};
        HullTestList::Reach& reach = list.reaches[i];
        reach.low = box.centre - extent;
        reach.high = box.centre + extent;
        // One sum serves two ends: a NaN or infinity in a bound makes it non-finite, and otherwise
        // it measures how large the coordinates are, which sets the allowance for rounding.
        const double glance = std::fabs(reach.low.x) + std::fabs(reach.high.x) + std::fabs(reach.low.y)
            + std::fabs(reach.high.y) + std::fabs(reach.low.z) + std::fabs(reach.high.z);
        if (std::isfinite(glance)) {
            list.scale = std::max(list.scale, glance);
        } else {
            constexpr double endless = std::numeric_limits<double>::infinity();
            // An endless reach overlaps whatever it is compared with, so a collider with unusable
            // numbers is never ruled out here. The infinite low x also sends it to the unbounded
            // list below.
            reach.low = {-endless, -endless, -endless};
            reach.high = {endless, endless, endless};
        }
    }
    list.byLowX.clear();
    list.unbounded.clear();
    list.widthX = 0.0;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        const HullTestList::Reach& reach = list.reaches[i];
        if (std::isfinite(reach.low.x)) {
            list.byLowX.push_back(static_cast<uint32_t>(i));
            // The widest reach tells the search how far before the hull a collider may start and
            // still touch it.
            list.widthX = std::max(list.widthX, reach.high.x - reach.low.x);
        } else {
            list.unbounded.push_back(static_cast<uint32_t>(i));
        }
    }
    // Equal low x falls back to the index, which keeps the order fully determined.
    std::sort(list.byLowX.begin(), list.byLowX.end(), [&list](uint32_t a, uint32_t b) {
        const double x = list.reaches[a].low.x;
        const double y = list.reaches[b].low.x;
        return x < y || (x == y && a < b);
    });
    // Holds the sorted low x values in step with byLowX, so a position found by binary search here
    // is also a position there.
    list.lowX.clear();
    for (const uint32_t i : list.byLowX) {
        list.lowX.push_back(list.reaches[i].low.x);
    }
}

namespace {

// With sizes that add up exactly there are no padding bytes, whose undefined contents could make
// equal colliders compare as different.
static_assert(sizeof(OrientedBox) == 15 * sizeof(double), "colliders are compared as bytes");
static_assert(sizeof(Collider) == sizeof(OrientedBox) + 2 * sizeof(int32_t), "colliders are compared as bytes");

// The list prepared for the colliders last asked about on this thread, with a byte copy
// of them: a parked jeep meets the same colliders tick after tick.
struct HullTestKeeper {
    std::vector<Collider> colliders;
    HullTestList list;
};

thread_local HullTestKeeper hullTestKeepers[keeperSlotCount];

}  // namespace

// Returns the list kept for this thread's current slot, rebuilding it only when the colliders
// differ. The reference points into the keeper, so a later call in the same slot with other
// colliders overwrites what it refers to.
HullTestList& keptHullTests(const std::vector<Collider>& colliders)
{
    HullTestKeeper& keeper = hullTestKeepers[keeperSlot()];
    const std::size_t size = colliders.size() * sizeof(Collider);
    // Counts are compared first so that memcmp reads within both arrays, and an empty list skips
    // memcmp because its data pointer may be null. A byte difference without a numeric one, such
    // as -0.0 against 0.0, merely costs a rebuild.
    if (keeper.colliders.size() != colliders.size() ||
        (size != 0 && std::memcmp(keeper.colliders.data(), colliders.data(), size) != 0)) {
        keeper.colliders = colliders;
        prepareHullTests(colliders, keeper.list);
    }
    return keeper.list;
}

// The box test rules a collider out when, along some world axis, its reach and the
// box's reach swept along the motion do not meet. A collider whose reach misses the
// reach of the whole hull so swept, by more than a millimetre and far more than the
// rounding of either test, is ruled out for every box: it is left out of their tests.
// A non-finite reach keeps the collider, and non-finite hull values keep every one, as
// they keep the box test going.
BoxContact jeepHullContact(const World& world, const std::vector<HullBox>& hull,
                           const std::vector<Collider>& colliders, HullTestList& list, const Vec3& origin,
                           const Vec3& motion)
{
    const std::array<Vec3, 3> axes{turned(world, {1.0, 0.0, 0.0}), turned(world, {0.0, 1.0, 0.0}),
                                   turned(world, {0.0, 0.0, 1.0})};
    std::array<double, 3> low;
    std::array<double, 3> high;
    // Starting from inverted infinities lets the first box set both bounds.
    low.fill(std::numeric_limits<double>::infinity());
    high.fill(-std::numeric_limits<double>::infinity());
    double glance = 0.0;
    for (const HullBox& local : hull) {
        const Vec3 centre = origin + turned(world, local.centre);
        for (int k = 0; k < 3; ++k) {
            double extent = 0.0;
            for (int j = 0; j < 3; ++j) {
                // Component k of axis j weighted by half extent j, the same bound as for the
                // colliders. The indexing relies on x, y and z lying next to one another in Vec3.
                extent += std::fabs((&axes[j].x)[k]) * (&local.half.x)[j];
            }
            const double c = (&centre.x)[k];
            low[k] = std::min(low[k], c - extent);
            high[k] = std::max(high[k], c + extent);
            // Kept only for the finiteness test below: one NaN or infinity in a centre or extent
            // spoils the whole sum.
            glance += c + extent;
        }
    }
    std::array<double, 3> slack;
    for (int k = 0; k < 3; ++k) {
        const double m = (&motion.x)[k];
        // Stretches the bounds only towards the motion. A motion of -0.3 lowers low by 0.3 and
        // leaves high alone.
        low[k] += std::min(m, 0.0);
        high[k] += std::max(m, 0.0);
        glance += m;
        // One millimetre plus a share that grows with the coordinates, because rounding errors of
        // doubles grow with them too.
        slack[k] = 1e-3 + 1e-9 * (list.scale + std::fabs(low[k]) + std::fabs(high[k]));
    }
    // Falls back to testing all the colliders when the bounds cannot be trusted to rule any out,
    // or when the list's size shows it was prepared for another vector.
    if (!std::isfinite(glance) || hull.empty() || list.reaches.size() != colliders.size()) {
        return jeepHullContact(world, hull, colliders, origin, motion);
    }
    // Only the colliders whose low x lies in this range can fail to be ruled out: a box
    // starting past high x + 2 slack, or ending (no wider than widthX) before low x -
    // slack by another 2 slack, is ruled out along x whatever the rounding.
    const double from = low[0] - 3.0 * slack[0] - list.widthX;
    // With low x at 10, slack 0.001 and widthX 4 the range starts at 5.997. A collider starting at
    // 5.9 ends by 9.9 and cannot reach the hull.
    const double to = high[0] + 2.0 * slack[0];
    const auto first = std::lower_bound(list.lowX.begin(), list.lowX.end(), from);
    const auto last = std::upper_bound(first, list.lowX.end(), to);
    list.near.clear();
    const auto test = [&](uint32_t i) {
        const Vec3& a = list.reaches[i].low;
        const Vec3& b = list.reaches[i].high;
        // A gap wider than the slack along a single axis is enough to rule the collider out.
        const bool clear = a.x - high[0] > slack[0] || low[0] - b.x > slack[0] || a.z - high[2] > slack[2]
            || low[2] - b.z > slack[2] || a.y - high[1] > slack[1] || low[1] - b.y > slack[1];
        if (!clear) {
            list.near.push_back(i);
        }
    };
    for (auto at = first; at != last; ++at) {
        test(list.byLowX[static_cast<std::size_t>(at - list.lowX.begin())]);
    }
    // Their low x is not finite, so they are missing from the sorted index and have to be added
    // here.
    for (const uint32_t i : list.unbounded) {
        test(i);
    }
    // Puts the indices back in the caller's order, so the box tests meet the remaining colliders
    // in the same order as in the full list.
    std::sort(list.near.begin(), list.near.end());
    list.passing.clear();
    for (const uint32_t i : list.near) {
        list.passing.push_back(colliders[i]);
    }
    if (list.passing.empty()) {
        return BoxContact{};
    }
    return jeepHullContact(world, hull, list.passing, origin, motion);
}

namespace {

// The impulse denominator term n . ((A(r x n)) x r).
double angularResponse(const World& world, float mass, const Vec3& r, const Vec3& n)
{
    return dot(n, cross(jeepAngularAcceleration(world, mass, cross(r, n)), r));
}

// What stays the same over the substeps of one call. The pointers refer to locals of stepJeep and
// to the kept list, and tests is null when no collider is near.
struct Substep {
    float h = 0.0f;
    float mass = 0.0f;
    const std::vector<Collider>* colliders = nullptr;
    const std::vector<HullBox>* hull = nullptr;
    HullTestList* tests = nullptr;
};

// Advances the jeep by step.h. Velocities live in v and w up to step 11, go back to the world for
// step 12, whose contact impulses change the world's members, and are read again in step 13. Keep
// that hand-over when moving steps about.
void runSubstep(World& world, const PlayerInput& input, const Substep& step)
{
    const float h = step.h;
    const float m = step.mass;
    const bool collidersNear = !step.colliders->empty();
    // The starting pose serves as the start of the hull sweep, as the pose the braked hold returns
    // to and as the base of the distance driven.
    const Vec3 startPosition = world.jeepPosition;
    const float startYaw = world.jeepYaw;
    const float startPitch = world.jeepPitch;
    const float startRoll = world.jeepRoll;
    Vec3 v = world.jeepVelocity;
    Vec3 w = world.jeepAngularVelocity;

    // 1. Frame at the start of the substep.
    const Vec3 c = world.jeepPosition + turned(world, jeepCentreOfMass);
    const Vec3 forward = turned(world, {0.0, 0.0, -1.0});
    const Vec3 up = turned(world, {0.0, 1.0, 0.0});
    const float vF = static_cast<float>(dot(v, forward));
    const float vH = static_cast<float>(std::hypot(v.x, v.z));

    // 2. Controls, only for the player driving the jeep.
    const bool driving = world.inDriverSeat && world.seatAssemblyId == 0;
    const bool running = world.jeepControls.engineState == EngineState::Running;
    // Input that is not finite counts as released, so a NaN cannot enter the forces and from there
    // the jeep's position.
    const float throttle =
        running && driving && std::isfinite(input.forward) ? std::clamp(input.forward, -1.0f, 1.0f) : 0.0f;
    const float steerIn = driving && world.hasJeepComponent(steeringSlot) && std::isfinite(input.steer)
        ? std::clamp(input.steer, -1.0f, 1.0f)
        : 0.0f;
    // Eases towards a target that shrinks with speed: at 20 m/s full lock is 0.5 / 1.9, about 0.26
    // rad. The exponential makes the easing nearly independent of substep length, and without a
    // driver the target is 0, so the wheels straighten.
    world.jeepSteer += (1.0f - std::exp(-8.0f * h)) * (0.5f / (1.0f + 0.045f * vH) * steerIn - world.jeepSteer);
    // The parking brake works with nobody aboard, while the held key counts only from the driver.
    const bool braking = world.jeepParkingBrake.applied || (input.jumpHeld && driving);

    // 3.
    world.jeepGroundedWheels = 0;
    world.jeepOnGround = false;
    bool colliderMark = false;

    // 4. Resistance and drive terms per unit mass.
    int working = 0;
    for (uint32_t slot = 0; slot < 4; ++slot) {
        working += wheelWorks(world, slot) ? 1 : 0;
    }
    // Each wheel that does not work adds 0.32, so one lost wheel raises the resistance from about
    // 0.245 to 0.565 m/s².
    const float rolling = 0.24525002f + 0.32f * static_cast<float>(4 - working);
    // Rolling resistance and a term growing with the square of the speed, as air drag does, are
    // added to the drive, so they do not eat up the pull of about 3.47 m/s².
    const float drive = 3.4722223f + rolling + 0.0014f * vF * vF;
    // Drive stops at the top speed of its own direction only, so throttle against the motion still
    // works above it.
    const bool mayDrive = (throttle > 0.0f && vF < jeepMaxForwardSpeed) || (throttle < 0.0f && vF > -jeepMaxReverseSpeed);
    const bool coasting = running && std::fabs(throttle) < 0.01f;

    // 5.
    Vec3 force{0.0, static_cast<double>(-gravity * m), 0.0};
    Vec3 torque;
    // The summed normal forces give the direction of the support, which the upright assist and the
    // braked hold both need.
    Vec3 normalSum;
    float load = 0.0f;

    // 6. Wheels.
    for (uint32_t slot = 0; slot < 4 && up.y > 0.15; ++slot) {
        // The loop does not run at all once up.y is 0.15 or less, so a jeep on its side or roof
        // rests on the body contacts instead.
        if (!wheelWorks(world, slot)) {
            continue;
        }
        // Only slots 0 and 1 steer; the other two keep pointing straight ahead.
        const float s = slot < 2 ? world.jeepSteer : 0.0f;
        const Vec3 offset = jeepComponentOffset(slot);
        const Vec3 probe = world.jeepPosition + turned(world, offset - Vec3{0.0, wheelReach, 0.0});
        Vec3 n = groundNormalAt(world, probe.x, probe.z);
        const float ground = world.groundHeight(probe.x, probe.z);
        // The vertical gap times n.y is the depth measured along the normal: 0.10 m on a slope
        // with n.y 0.8 gives 0.08 m. Positive means the tyre is in the ground.
        double d = (ground - probe.y) * n.y;
        Vec3 q{probe.x, ground, probe.z};
        if (collidersNear) {
            const Vec3 axle = turned(world, {std::cos(s), 0.0, std::sin(s)});
            const BoxContact hit = cylinderContactAgainstColliders(*step.colliders, 0.2f, 0.76f,
                                                                   world.jeepPosition + turned(world, offset), axle);
            // A collider replaces the terrain only where it is deeper and faces at least slightly
            // upwards. Walls are left to step 12, since a spring force from them would throw the
            // jeep sideways.
            if (hit.hit && hit.normal.y > 0.05 && hit.depth > d) {
                n = hit.normal;
                d = hit.depth;
                q = hit.point;
                colliderMark = true;
            }
        }
        if (d <= 0.0) {
            continue;
        }
        const Vec3 r = q - c;
        // Velocity of the contact point, which includes the turning of the body about the centre
        // of mass.
        const Vec3 vp = v + cross(w, r);
        // A spring and damper along the normal. Four level wheels at a depth of 0.18 m carry a
        // quarter of the weight each, as 0.18 / 0.72 is 0.25. The lower clamp keeps a rebounding
        // wheel from pulling the jeep down, and the upper one bounds the kick of a hard landing.
        const float fn = std::clamp(static_cast<float>((gravity * m / 0.72f) * d)
                                        - 2.4f * m * static_cast<float>(dot(vp, n)),
                                    0.0f, 2.0f * gravity * m);
        if (fn <= 0.0f) {
            continue;
        }
        ++world.jeepGroundedWheels;
        const Vec3 rolled = turned(world, {std::sin(s), 0.0, -std::cos(s)});
        // Dropping the part along the normal lays the rolling direction in the contact plane, so
        // drive and brake forces neither lift nor press the jeep.
        const Vec3 wf = normalisedOrZero(rolled - n * dot(rolled, n));
        const Vec3 wl = normalisedOrZero(cross(n, wf));
        // Opposes sideways slip in proportion to its speed, and the grip limit below decides how
        // much of it the tyre can deliver.
        float lateral = -2.0f * m * static_cast<float>(dot(wl, vp));
        float driveForce = 0.0f;
        if (!braking && world.hasJeepComponent(engineSlot) && mayDrive) {
            // Engine condition scales the pull, so 50 gives half, and the last factor shares it
            // among four wheels. A wheel off the ground loses its share instead of passing it on.
            driveForce = std::clamp(world.jeepComponentCondition[engineSlot] / 100.0f, 0.0f, 1.0f) * throttle
                * jeepBaseMass * drive * 0.25f;
        }
        const float u = static_cast<float>(dot(wf, vp));
        float longitudinal = 0.0f;
        if (braking) {
            // The unclamped value would stop this wheel's quarter of the mass within one substep.
            // Asking for no more than that keeps the brake from pushing a slow jeep backwards.
            longitudinal = -std::clamp(u * m / (4.0f * h), -787.5f, 787.5f);
            if (n.y > 0.05) {
                // Hold on the slope: the contact force points straight up.
                const Vec3 hold = Vec3{0.0, fn / n.y, 0.0} - n * static_cast<double>(fn);
                // Adds the part of the hold lying in the contact plane, split over the wheel's two
                // directions. It still counts against the grip, so a steep slope can overcome the
                // brake.
                lateral += static_cast<float>(dot(wl, hold));
                longitudinal += static_cast<float>(dot(wf, hold));
            }
        } else if (coasting) {
            // Drag of a running engine with the throttle released, rising with speed but capped in
            // use at what would stop the wheel's share of the mass in one substep.
            const float e = (0.38f + 0.018f * std::fabs(u)) * jeepBaseMass * 0.25f;
            longitudinal = driveForce - std::clamp(u * m / (4.0f * h), -e, e);
        } else {
            longitudinal = driveForce;
            // A running engine with so little throttle took the branch above, so this is the
            // engine not running. Below 0.15 m/s the damping brings the last creep to rest.
            if (std::fabs(throttle) < 0.01f && std::fabs(u) < 0.15f) {
                longitudinal = driveForce - 2.0f * m * u;
            }
        }
        // The friction coefficient runs from 0.4 for a worn tyre to 1.05 at condition 100; at 50
        // it is 0.725.
        const float grip =
            (0.4f + 0.65f * std::clamp(world.jeepComponentCondition[slot] / 100.0f, 0.0f, 1.0f)) * fn;
        const float total = std::hypot(lateral, longitudinal);
        // Both forces share one limit and shrink by the same factor, so hard braking takes grip
        // away from cornering and the direction of the force stays the same.
        if (total > grip) {
            const float scale = grip / total;
            lateral *= scale;
            longitudinal *= scale;
        }
        const Vec3 normalForce = n * static_cast<double>(fn);
        const Vec3 tyreForce = wl * static_cast<double>(lateral) + wf * static_cast<double>(longitudinal);
        force = force + normalForce + tyreForce;
        torque = torque + cross(r, normalForce) + cross(r, tyreForce);
        normalSum = normalSum + normalForce;
        load += fn;
    }

    // 7. Air drag and rolling resistance.
    force = force - v * (0.588 * length(v));
    // The deceleration is capped at vH / h so that it stops the jeep at most and does not reverse
    // it. The speed test also protects the division by vH.
    if (world.jeepGroundedWheels >= 1 && vH > 1e-6f) {
        const float k = m * std::min(vH / h, rolling);
        force.x -= k * v.x / vH;
        force.z -= k * v.z / vH;
    }

    // 8. Integration.
    v = v + force * (static_cast<double>(h) / m);
    // Velocities are updated first and then move the body in steps 9 and 10, which keeps the stiff
    // wheel springs calmer than moving with the old values.
    w = w + jeepAngularAcceleration(world, m, torque) * static_cast<double>(h);
    w = w + uprightAssistTorque(static_cast<int>(world.jeepGroundedWheels), load / (gravity * m), up, forward, w,
                                normalSum)
            * static_cast<double>(h);
    // Removes about 8 percent of the turning rate per second, whatever the substep length.
    w = w * std::exp(-0.08 * h);
    w = limited(w, jeepMaxAngularSpeed);
    v = limited(v, jeepMaxLinearSpeed);

    // 9. Orientation.
    const double spin = length(w);
    // Below this the rotation is negligible and the axis could not be found without dividing by
    // almost zero.
    if (spin >= 1e-7) {
        const Vec3 k = w * (1.0 / spin);
        const double angle = spin * h;
        Vec3 right = rotatedAbout(k, angle, turned(world, {1.0, 0.0, 0.0}));
        Vec3 newUp = rotatedAbout(k, angle, up);
        newUp = newUp * (1.0 / length(newUp));
        // Makes the two axes perpendicular and of unit length again, so rounding does not skew the
        // frame the angles are read from.
        right = right - newUp * dot(right, newUp);
        right = right * (1.0 / length(right));
        const Vec3 zAxis = cross(right, newUp);
        // Rounding can leave right.y a hair above 1, where asin would return NaN; the clamp
        // prevents that.
        const double roll = std::asin(std::clamp(right.y, -1.0, 1.0));
        world.jeepRoll = static_cast<float>(roll);
        // Near a roll of 90 degrees the right axis points straight up or down and yaw and pitch
        // turn about the same line. Pitch is then set to 0 and yaw takes up the whole heading.
        if (std::fabs(std::cos(world.jeepRoll)) > 1e-5f) {
            world.jeepYaw = static_cast<float>(std::atan2(-right.z, right.x));
            world.jeepPitch = static_cast<float>(std::atan2(-zAxis.y, newUp.y));
        } else {
            world.jeepYaw = static_cast<float>(std::atan2(zAxis.x, zAxis.z));
            world.jeepPitch = 0.0f;
        }
    }

    // 10. Position.
    const Vec3 centre = c + v * static_cast<double>(h);
    // The jeep turns about its centre of mass, so the position is worked back from the moved
    // centre with the new orientation. Adding v * h to the old position would swing the body about
    // the wrong point.
    world.jeepPosition = centre - turned(world, jeepCentreOfMass);

    // 11. Body corners against the terrain.
    const double top = world.hasJeepComponent(rollBarSlot) ? 1.92 : 1.35;
    double deepest = 0.0;
    int lowerCornersDown = 0;
    for (double x : {-0.88, 0.88}) {
        for (double y : {bodyBottom, top}) {
            for (double z : {-1.8, 1.8}) {
                const Vec3 p = world.jeepPointToWorld({x, y, z});
                const double d = world.groundHeight(p.x, p.z) - p.y;
                // A corner up to 5 mm above the terrain still counts as touching, so a resting
                // body does not flicker between contact and none.
                if (d < -0.005) {
                    continue;
                }
                world.jeepOnGround = true;
                lowerCornersDown += y == bodyBottom ? 1 : 0;
                const Vec3 n = groundNormalAt(world, p.x, p.z);
                const Vec3 r = p - centre;
                const Vec3 v0 = v;
                const Vec3 w0 = w;
                Vec3 vp = v + cross(w, r);
                // The factor 1.05 stops the approach and returns a twentieth of it as bounce. A
                // corner already moving away gives a negative value, which max turns into 0 so
                // that the ground does not pull.
                const double j = std::max(0.0, -1.05 * static_cast<float>(dot(vp, n))
                                                   / (1.0 / m + angularResponse(world, m, r, n)));
                v = v + n * (j / m);
                w = w + jeepAngularAcceleration(world, m, cross(r, n * j));
                // The normal impulse has changed the motion, so the sliding speed is taken afresh
                // before friction is worked out.
                vp = v + cross(w, r);
                const Vec3 vt = vp - n * dot(vp, n);
                const double slide = length(vt);
                if (slide > 1e-7) {
                    // Takes away part of the sliding, limited to 0.65 of the normal impulse. A
                    // corner that got no normal impulse therefore gets no friction either.
                    const double jt = std::min(0.15 * slide * m, 0.65 * j);
                    const Vec3 impulse = vt * (-jt / slide);
                    v = v + impulse * (1.0 / m);
                    w = w + jeepAngularAcceleration(world, m, cross(r, impulse));
                }
                world.recordVehicleImpact(0, v - v0, w - w0);
                deepest = std::max(deepest, d);
            }
        }
    }
    world.jeepVelocity = v;
    world.jeepAngularVelocity = w;
    // Lifts by 65 percent of the deepest corner only, since adding up the corners would throw the
    // jeep clear. A depth of 0.10 m raises it by 0.065 m and later substeps take care of the rest.
    if (deepest > 0.0) {
        world.jeepPosition.y += 0.65 * deepest;
    }

    // 12. Wheels and hull against world colliders.
    if (collidersNear) {
        for (uint32_t slot = 0; slot < 4; ++slot) {
            if (!wheelWorks(world, slot)) {
                continue;
            }
            const float s = slot < 2 ? world.jeepSteer : 0.0f;
            const Vec3 centreOfWheel =
                world.jeepPosition + turned(world, jeepComponentOffset(slot)) + turned(world, {0.0, 0.18, 0.0});
            // This cylinder is smaller and sits 0.18 m higher than the wheel, so upright it ends
            // 0.35 m below the wheel centre against 0.76 m in step 6. Low obstacles are left to
            // the spring, and this contact meets walls and high steps.
            const BoxContact hit = cylinderContactAgainstColliders(*step.colliders, 0.2f, 0.53f, centreOfWheel,
                                                                   turned(world, {std::cos(s), 0.0, std::sin(s)}));
            if (hit.hit) {
                applyJeepContactImpulse(world, m, 0.04f, hit.point, hit.normal);
                // Correcting only 40 percent of the depth, at most 0.08 m, avoids a visible jump
                // and leaves the rest to later substeps.
                world.jeepPosition = world.jeepPosition + hit.normal * std::min(0.4 * hit.depth, 0.08);
                colliderMark = true;
            }
        }
        Vec3 origin = startPosition;
        // The sweep covers the whole displacement of the substep, including the terrain lift and
        // the wheel corrections, so none of them can carry the hull through a collider.
        Vec3 motion = world.jeepPosition - startPosition;
        bool settled = false;
        // Up to three contacts are resolved in turn, enough to slide along one surface into
        // another.
        for (int iteration = 0; iteration < 3; ++iteration) {
            const BoxContact hit =
                jeepHullContact(world, *step.hull, *step.colliders, *step.tests, origin, motion);
            if (!hit.hit) {
                world.jeepPosition = origin + motion;
                settled = true;
                break;
            }
            world.jeepOnGround = true;
            colliderMark = true;
            applyJeepContactImpulse(world, m, 0.03f, hit.point, hit.normal);
            // The extra millimetre parts the hull from the surface, so the next sweep does not
            // begin in the same contact.
            const double push = std::min(0.4 * hit.depth, 0.08) + 0.001;
            // What is left of the motion after the contact loses its part into the surface and
            // carries on as a slide. A motion already leading away keeps its full length.
            Vec3 rest = motion * (1.0 - hit.fraction);
            const double into = dot(rest, hit.normal);
            if (into < 0.0) {
                rest = rest - hit.normal * into;
            }
            origin = origin + motion * static_cast<double>(hit.fraction) + hit.normal * push;
            motion = rest;
        }
        // After three hits the jeep stops at the last corrected point, and the motion still left
        // is dropped because no sweep has cleared it.
        if (!settled) {
            world.jeepPosition = origin;
        }
    }

    // 13. Braked hold: a jeep braked to a stand on a collider stays exactly put, and so
    // does one braked upright with its weight on its body (three lower corners down):
    // the corners' friction only slows a slide, so without the hold a parked jeep
    // without wheels creeps down the gentlest slope.
    v = world.jeepVelocity;
    w = world.jeepAngularVelocity;
    const double normalLength = length(normalSum);
    // Standing on wheels takes a collider contact, two loaded wheels, a support direction within
    // about 37 degrees of vertical and more than three quarters of the weight on the tyres.
    const bool onWheels = colliderMark && world.jeepGroundedWheels >= 2 && normalLength > 1e-7
        && normalSum.y / normalLength > 0.8 && load > 0.75f * gravity * m;
    const bool onBody = lowerCornersDown >= 3 && up.y > 0.8;
    // The bounds on speed, turning and displacement keep the hold from freezing a jeep that is
    // still braking or falling. Restoring the pose together with zero velocities cancels the whole
    // substep's movement.
    if (braking && (onWheels || onBody) && length(v) < 0.1 && length(w) < 0.1
        && length(world.jeepPosition - startPosition) < 0.008) {
        world.jeepPosition = startPosition;
        world.jeepYaw = startYaw;
        world.jeepPitch = startPitch;
        world.jeepRoll = startRoll;
        v = Vec3{};
        w = Vec3{};
    }

    // 14. Odometer over the ground.
    const Vec3 moved = world.jeepPosition - startPosition;
    // Measured after the hold, so a parked jeep adds nothing, and from x and z only, so bouncing
    // does not count.
    world.jeepOdometer += static_cast<float>(std::hypot(moved.x, moved.z));

    // 15. Limits again, then the signed speed along the new heading.
    v = limited(v, jeepMaxLinearSpeed);
    w = limited(w, jeepMaxAngularSpeed);
    const Vec3 newForward = turned(world, {0.0, 0.0, -1.0});
    world.jeepSpeed = static_cast<float>(dot(v, newForward));

    // 16. Speed limiter while a wheel is on the ground.
    if (world.jeepGroundedWheels >= 1
        && ((world.jeepSpeed > jeepMaxForwardSpeed && throttle > 0.0f)
            || (world.jeepSpeed < -jeepMaxReverseSpeed && throttle < 0.0f))) {
        // Only the excess along the heading is taken off, leaving sideways and vertical motion as
        // they are. Without throttle in that direction, a jeep rolling downhill may go faster than
        // the limit.
        const float clamped = std::clamp(world.jeepSpeed, -jeepMaxReverseSpeed, jeepMaxForwardSpeed);
        v = v - newForward * static_cast<double>(world.jeepSpeed - clamped);
        world.jeepSpeed = clamped;
    }
    world.jeepVelocity = v;
    world.jeepAngularVelocity = w;

    // 17. Wheel spin.
    if (world.jeepGroundedWheels >= 1) {
        // Distance along the old heading divided by a radius of 0.58 m gives radians. The
        // remainder keeps the angle within half a turn either way, so the float does not lose
        // precision on long drives.
        world.jeepWheelSpin = static_cast<float>(
            std::remainder(world.jeepWheelSpin + dot(moved, forward) / 0.58, twoPi));
    }
}

}  // namespace

// Spring and damper that turn the body's up towards the support normal about bodyAxis alone. The
// caller multiplies the result by h and adds it to the angular velocity, so it acts as an angular
// acceleration and mass does not enter.
Vec3 uprightAssistTorque(int groundedWheels, float supportFraction, const Vec3& up, const Vec3& bodyAxis,
                         const Vec3& angularVelocity, const Vec3& normalSum)
{
    const double sumLength = length(normalSum);
    if (groundedWheels < 2 || sumLength < 1e-6) {
        return {};
    }
    const Vec3 n = normalSum * (1.0 / sumLength);
    const Vec3 a = normalisedOrZero(bodyAxis);
    // No help on ground steeper than about 53 degrees or with the body leaning more than 60
    // degrees from the normal, so a real rollover is not undone.
    if (n.y < 0.6 || static_cast<float>(dot(up, n)) < 0.5f) {
        return {};
    }
    // The sine of the lean about the axis, clamped because asin gives NaN just outside -1 to 1.
    const float b = std::clamp(static_cast<float>(dot(cross(up, n), a)), -1.0f, 1.0f);
    // The pull is 80 per radian of lean, so half a radian without turning reaches the cap of 40.
    // The second term brakes the turning so that the body does not swing past upright.
    const float k =
        std::clamp(80.0f * std::asin(b) - 12.0f * static_cast<float>(dot(angularVelocity, a)), -40.0f, 40.0f);
    // Fades out as the wheels lose load, so a jeep barely touching the ground is hardly steadied.
    return a * static_cast<double>(k * std::clamp(supportFraction, 0.0f, 1.0f));
}

Vec3 groundNormalAt(const World& world, double x, double z)
{
    constexpr double d = 0.15;
    // Height differences over 0.15 m to either side. Ground rising 0.1 m per metre along x gives
    // (-0.03, 0.3, 0), which becomes about (-0.1, 0.995, 0). The fixed positive y keeps the length
    // above zero.
    const Vec3 n{static_cast<double>(world.groundHeight(x - d, z)) - world.groundHeight(x + d, z), 2.0 * d,
                 static_cast<double>(world.groundHeight(x, z - d)) - world.groundHeight(x, z + d)};
    return n * (1.0 / length(n));
}

// Splits the torque along the jeep's own axes and divides by a separate moment of inertia for
// each, all proportional to mass, which must not be 0. Impulses pass through it as well, and then
// the result is a change of angular velocity.
Vec3 jeepAngularAcceleration(const World& world, float mass, const Vec3& torque)
{
    const Vec3 right = turned(world, {1.0, 0.0, 0.0});
    const Vec3 up = turned(world, {0.0, 1.0, 0.0});
    const Vec3 back = turned(world, {0.0, 0.0, 1.0});
    const float aboutRight = static_cast<float>(dot(torque, right)) / (2.5f * mass);
    const float aboutUp = static_cast<float>(dot(torque, up)) / (1.65f * mass);
    const float aboutBack = static_cast<float>(dot(torque, back)) / (2.6f * mass);
    return right * static_cast<double>(aboutRight) + up * static_cast<double>(aboutUp)
        + back * static_cast<double>(aboutBack);
}

// Changes only the velocities; the caller has to move the jeep out of the surface. The impulse
// acts along the normal alone, without friction, and is 0 when the point is already moving away.
void applyJeepContactImpulse(World& world, float mass, float restitution, const Vec3& point, const Vec3& normal)
{
    const Vec3 c = world.jeepPosition + turned(world, jeepCentreOfMass);
    const Vec3 r = point - c;
    const Vec3 vp = world.jeepVelocity + cross(world.jeepAngularVelocity, r);
    // The denominator is how much the point's speed along the normal changes per unit of impulse,
    // through both shift and turn, so a hit far from the centre of mass needs a smaller impulse.
    const double j = std::max(0.0, -(1.0 + restitution) * static_cast<float>(dot(vp, normal))
                                       / (1.0 / mass + angularResponse(world, mass, r, normal)));
    const Vec3 dv = normal * (j / mass);
    const Vec3 dw = jeepAngularAcceleration(world, mass, cross(r, normal * j));
    world.jeepVelocity = world.jeepVelocity + dv;
    world.jeepAngularVelocity = world.jeepAngularVelocity + dw;
    world.recordVehicleImpact(0, dv, dw);
}

void World::stepJeep(const PlayerInput& input, float dt)
{
    // The negated comparison refuses zero and negative times alike, and a jeep that is not present
    // is left untouched.
    if (!std::isfinite(dt) || !(dt > 0.0f) || !jeepPresent) {
        return;
    }
    // Runs before the substeps because they read the engine state.
    stepEngine(0, input.forward, dt);
    // When the stored velocities do not hold, they are rebuilt from the signed speed along the
    // heading, forward being -z, with no turning.
    if (!jeepMotionValid) {
        jeepVelocity = rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, {0.0, 0.0, -static_cast<double>(jeepSpeed)});
        jeepAngularVelocity = Vec3{};
        jeepMotionValid = true;
    }
    Substep step;
    step.mass = jeepBaseMass + jeepMountedMass() + jeepCargoMass();
    // Longer frames are cut to 0.25 s, which makes 30 substeps, and the remaining time is not
    // simulated. A frame of 0.016 s gives ceil(1.92), so two substeps of 8 ms.
    const float clamped = std::min(dt, 0.25f);
    const int count = std::max(1, static_cast<int>(std::ceil(120.0f * clamped)));
    step.h = clamped / static_cast<float>(count);
    // The search radius is the distance covered at the present speed plus 8 m for the hull and for
    // speed gained on the way, since the list is not renewed between substeps.
    const std::vector<Collider> colliders =
        staticCollidersNear(static_cast<float>(length(jeepVelocity)) * clamped + 8.0f, jeepPosition);
    std::vector<HullBox> hull;
    HullTestList* tests = nullptr;
    // The hull and the test list are made only when needed, and runSubstep uses the tests pointer
    // only behind the same condition.
    if (!colliders.empty()) {
        hull = jeepHullBoxes(*this);
        tests = &keptHullTests(colliders);
    }
    step.colliders = &colliders;
    step.hull = &hull;
    step.tests = tests;
    for (int i = 0; i < count; ++i) {
        runSubstep(*this, input, step);
    }
}

void World::stopJeepMotion()
{
    if (!jeepPresent) {
        return;
    }
    jeepSpeed = 0.0f;
    jeepVelocity = Vec3{};
    jeepAngularVelocity = Vec3{};
    // Marks the zero velocities as the ones to start from, so the next step does not rebuild them.
    jeepMotionValid = true;
}

bool World::isJeepTipped() const
{
    // Compares the height of the turned up axis, so leaning more than about 63 degrees in any
    // direction counts as tipped. An absent jeep is never tipped.
    return jeepPresent && rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, {0.0, 1.0, 0.0}).y < 0.45;
}

}  // namespace korvale
