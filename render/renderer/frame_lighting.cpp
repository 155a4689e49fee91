/*
 * Gathers the lights that matter in a frame and sends them, with the sky's state, to the world and
 * sky shaders. The held lamps are appended to nearbyLights first; setFrameLightingValues then
 * ranks that list together with the vehicles' lamps, picks the headlight pairs and writes the
 * uniforms. It also leaves the sky, fog and light reaches in the renderer's frame fields, so it
 * has to run before drawSky, which reads them. The same reaches let worldPlaceVariant choose a
 * cheaper shader for a box that no fire, lamp, contact or sun shadow can touch. Positions sent to
 * the shaders are relative to the render origin.
 */
#include "render/renderer/frame_lighting.h"

// Lamps are ranked by squared distance in render space and inserted one by one into a
// fixed array: equal distances keep their arrival order (light list first, then the
// jeep's lamps, then the builds' in part order), so the frame sends the same set and
// order for the same World. Headlight pairs sort by priority with a stable sort for
// the same reason. Every uniform write goes through the locations resolved at set-up;
// a name the shader lacks (-1) ignores the write.

#include <algorithm>
#include <cmath>

#include "gfx/draw2d.h"
#include "gfx/math.h"
#include "gfx/shader.h"
#include "gfx/shader_variants.h"
#include "gfx/window.h"
#include "render/models/avatar_model.h"
#include "render/renderer/part_drawing.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/sky_light.h"
#include "sim/vehicles/body_panels.h"
#include "sim/vehicles/roadster_panels.h"
#include "world/item.h"
#include "world/new_world.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// The reaches are stored squared so that distances can be compared without a square root.
constexpr float lampReachSq = 6400.0f;         // 80 m
constexpr float vehicleLampReachSq = 4096.0f;  // 64 m
constexpr float headlightReachSq = 22500.0f;   // 150 m
constexpr uint32_t lightsBit = 1u << 0;
constexpr uint32_t brakingBit = 1u << 8;
constexpr uint32_t reversingBit = 1u << 16;
constexpr int32_t jeepHoodSlot = 7;


// What a fixture adds to its own intensity and axis. The factor multiplies the intensity, and
// range and directional travel together to the shader as one pair.
struct LampKind {
    float offset;  // metres along the light's y axis
    float factor;
    float range;   // metres
    float directional;
    Vector3 colour;
};

// A light kind without a case of its own gets the default, a warm lamp of 6 m range that shines in
// all directions.
LampKind lampKind(int32_t lightKind)
{
    switch (lightKind) {
    case kindValue(PartKind::DomeLight):
        return {0.036f, 3.0f, 4.0f, 1.0f, {1.0f, 0.83f, 0.55f}};
    case kindValue(PartKind::StoneFirePit):
        return {0.55f, 5.8f, 14.0f, 0.0f, {1.0f, 0.43f, 0.105f}};
    case kindValue(PartKind::FluorescentTroffer):
        return {-0.085f, 6.0f, 14.0f, 1.0f, {0.84f, 0.93f, 1.0f}};
    default:
        return {-0.045f, 5.0f, 6.0f, 0.0f, {1.0f, 0.83f, 0.55f}};
    }
}

// Subtracts in double before narrowing, which keeps lamp positions precise far from the world's
// centre. The result is meaningful while the current render origin stands.
Vector3 toRender(const Vec3& world)
{
    const Vec3 local = world - renderOrigin;
    return {static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

Vector3 toFloats(const Vec3& v) { return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)}; }

// A zero vector comes back unchanged instead of being divided by zero.
Vec3 unitOf(const Vec3& v)
{
    const double l = length(v);
    return l > 0.0 ? v * (1.0 / l) : v;
}

float distanceSq(Vector3 a, Vector3 b) { return Vector3DistanceSqr(a, b); }

// The check for a negative id keeps a part without a vehicle from matching a seat that has none.
bool playerSeatedIn(const World& world, int32_t vehicleId)
{
    return vehicleId >= 0 && world.isPlayerSeated() && world.seatAssemblyId == vehicleId;
}

// A default extent of zero or less gives 1, leaving the lamp point where it is. A panel 2.4 m wide
// over a default of 2.0 m gives 1.2, which moves a lamp at x = 0.95 out to 1.14.
double ratioOr1(double value, double reference) { return reference > 0.0 ? value / reference : 1.0; }

// Extents of the part over its kind's default, so that lamp points follow a resized panel.
Vec3 sizeRatio(const Part& part, const Vec3& defaultSize)
{
    const Vec3 size = partSize(part);
    return {ratioOr1(size.x, defaultSize.x), ratioOr1(size.y, defaultSize.y), ratioOr1(size.z, defaultSize.z)};
}

// Here local is an offset in metres along the part's axes, already scaled; the part's size is not
// applied.
Vec3 partPoint(const World& world, const Part& part, const Vec3& local)
{
    return world.partWorldPosition(part) + world.partVectorToWorld(part, local);
}

// Points for the right-hand lamps. addVehicleLamps mirrors them in x for the left.
struct VehicleLampPoints {
    Vec3 tail;
    Vec3 reverse;
};

// The tail and reverse lamps of one vehicle: pointAt turns a frame point into world.
template <typename PointAt>
void addVehicleLamps(LampSlots& lamps, uint32_t state, const VehicleLampPoints& points, const Vec3& directionWorld,
                     Vector3 camera, PointAt pointAt)
{
    // Braking wins over the lights. The power below becomes 0.22 when braking, about 0.029 with
    // just the lights on, and with neither no tail lamp is made.
    const float tailLevel = (state & brakingBit) != 0 ? 1.0f : (state & lightsBit) != 0 ? 0.13f : 0.0f;
    const bool reversing = (state & reversingBit) != 0;
    const Vector3 direction = toFloats(unitOf(directionWorld));
    for (const double side : {-1.0, 1.0}) {
        if (tailLevel > 0.0f) {
            // The slot names no source, and this is how setFrameLightingValues knows to use the
            // direction stored here instead of a light's axis.
            LampSlot slot;
            slot.position = toRender(pointAt(Vec3{side * points.tail.x, points.tail.y, points.tail.z}));
            slot.distanceSq = distanceSq(slot.position, camera);
            slot.power = 0.22f * tailLevel;
            slot.range = 1.8f;
            slot.directional = 1.0f;
            slot.colour = {1.0f, 0.035f, 0.018f};
            slot.direction = direction;
            // The limit is strict, so a lamp at exactly 64 m is left out. It applies to each lamp,
            // so one side of a vehicle can be in while the other is out.
            if (slot.distanceSq < vehicleLampReachSq) {
                insertLampSlot(lamps, slot);
            }
        }
        if (reversing) {
            LampSlot slot;
            slot.position = toRender(pointAt(Vec3{side * points.reverse.x, points.reverse.y, points.reverse.z}));
            slot.distanceSq = distanceSq(slot.position, camera);
            slot.power = 0.85f;
            slot.range = 4.8f;
            slot.directional = 1.0f;
            slot.colour = {0.94f, 0.97f, 1.0f};
            slot.direction = direction;
            if (slot.distanceSq < vehicleLampReachSq) {
                insertLampSlot(lamps, slot);
            }
        }
    }
}

// The finite test is there for infinity, which would pass the comparison with zero.
bool usableCondition(float condition) { return std::isfinite(condition) && condition > 0.0f; }

// Returns the first matching wing in part order, or null. The pointer leads into world.parts and
// holds as long as that list is unchanged.
const Part* frontWing(const World& world, int32_t buildId, int32_t kind)
{
    for (const Part& part : world.parts) {
        if (part.kind == kind && part.assemblyId == buildId && part.condition > 0.0f) {
            return &part;
        }
    }
    return nullptr;
}

}  // namespace

// Mixes night and day colours by daylight, then pulls the result up to 28 % towards orange by
// twilight. Full daylight gives (0.76, 0.73, 0.65), and full twilight on top of it gives about
// (0.73, 0.61, 0.50). Moonlight shows just in the night share.
Vector3 frameFogColour(const SkyLight& sky)
{
    const float d = sky.daylight;
    const float m = sky.moonlight;
    const Vector3 night{0.014f + 0.021f * m, 0.020f + 0.028f * m, 0.033f + 0.039f * m};
    const Vector3 base{d * 0.76f + (1.0f - d) * night.x, d * 0.73f + (1.0f - d) * night.y,
                       d * 0.65f + (1.0f - d) * night.z};
    const float k = 0.28f * sky.twilight;
    return {base.x + k * (0.64f - base.x), base.y + k * (0.29f - base.y), base.z + k * (0.12f - base.z)};
}

// The shader gets one direction for both lights, so the moon takes over once sunlight is 0.02 or
// less.
Vector3 worldLightDirection(const SkyLight& sky)
{
    return toFloats(sky.sunlight > 0.02f ? sky.sunDirection : sky.moonDirection);
}

// Keeps the array sorted from near to far. With distances 4, 9, 16 and a new 9, the search passes
// the old 9 and stops at index 2, so 16 moves up one place and the earlier arrival stays in front.
void insertLampSlot(LampSlots& lamps, const LampSlot& slot)
{
    int32_t index = 0;
    while (index < lamps.count && !(lamps.slots[index].distanceSq > slot.distanceSq)) {
        ++index;
    }
    // Reached when the array is full and no entry is farther than the new one, which is then
    // dropped.
    if (index >= maxLampSlots) {
        return;
    }
    // In a full array the shift starts at the last slot, so the farthest lamp is overwritten;
    // otherwise it starts in the first free one.
    const int32_t last = std::min(lamps.count, maxLampSlots - 1);
    for (int32_t i = last; i > index; --i) {
        lamps.slots[i] = lamps.slots[i - 1];
    }
    lamps.slots[index] = slot;
    lamps.count = std::min(lamps.count + 1, maxLampSlots);
}

// The slots keep pointers into lights, so the vector must outlive them and must not grow or move
// while they are in use.
LampSlots gatherLampSlots(const World& world, const std::vector<LightSource>& lights, Vector3 camera)
{
    LampSlots lamps;
    for (const LightSource& light : lights) {
        const float intensity = light.flickeredIntensity(world.elapsedSeconds);
        // Written as a negated comparison so that a NaN intensity is skipped as well.
        if (!(intensity > 0.0f)) {
            continue;
        }
        const LampKind kind = lampKind(light.lightKind);
        LampSlot slot;
        slot.source = &light;
        slot.position = toRender(light.position + light.axisY * static_cast<double>(kind.offset));
        slot.distanceSq = distanceSq(slot.position, camera);
        if (slot.distanceSq >= lampReachSq) {
            continue;
        }
        // Fades a lamp out smoothly between 64 and 80 m, so it does not pop at the cut-off. At 72
        // m f is 0.5 and half the power remains; at 80 m nothing would.
        const float f = std::clamp((std::sqrt(slot.distanceSq) - 64.0f) * 0.0625f, 0.0f, 1.0f);
        slot.power = intensity * kind.factor * (1.0f - f * f * (3.0f - 2.0f * f));
        slot.range = kind.range;
        slot.directional = kind.directional;
        slot.colour = kind.colour;
        insertLampSlot(lamps, slot);
    }

    // Points backwards and slightly down in the vehicle's frame, where +z is the back. It need not
    // have unit length, since addVehicleLamps normalises it after the rotation.
    const Vec3 lampDirection{0.0, -0.18, 1.0};
    if (world.jeepPresent) {
        // The jeep is vehicle 0 and has no rear panel part here, so a full condition of 100 is
        // passed in place of a part's own.
        const uint32_t state = world.vehicleLampState(0, 100.0f);
        addVehicleLamps(lamps, state, {{0.78, 0.82, 2.08}, {0.54, 0.82, 2.08}},
                        rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, lampDirection), camera,
                        [&](const Vec3& p) { return world.jeepPointToWorld(p); });
    }
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::BusRearPanel) && part.kind != kindValue(PartKind::TrailerBed)
            && part.kind != kindValue(PartKind::RoadsterTailPanel)) {
            continue;
        }
        const int32_t vehicle = vehicleOf(part);
        if (vehicle < 0 || !usableCondition(part.condition)) {
            continue;
        }
        const uint32_t state = world.vehicleLampState(vehicle, part.condition);
        VehicleLampPoints points;
        Vec3 defaults;
        if (part.kind == kindValue(PartKind::BusRearPanel)) {
            points = {{0.95, -0.45, 0.14}, {0.72, -0.72, 0.14}};
            defaults = bodyPanelSize(part.kind);
        } else if (part.kind == kindValue(PartKind::TrailerBed)) {
            points = {{1.05, -0.13, 2.05}, {0.8, -0.13, 2.05}};
            defaults = bodyPanelSize(part.kind);
        } else {
            points = {{0.567, -0.06, 0.113}, {0.567, -0.19, 0.113}};
            defaults = roadsterPartDefaultSize(part.kind);
        }
        // The points above are for a panel of default size. Scaling them by this ratio keeps the
        // lamps in place on a resized panel.
        const Vec3 ratio = sizeRatio(part, defaults);
        addVehicleLamps(lamps, state, points, world.partVectorToWorld(part, lampDirection), camera,
                        [&](const Vec3& p) {
                            return partPoint(world, part, Vec3{p.x * ratio.x, p.y * ratio.y, p.z * ratio.z});
                        });
    }
    return lamps;
}

std::vector<HeadlightProjection> gatherHeadlightProjections(const World& world, Vector3 camera)
{
    std::vector<HeadlightProjection> projections;
    // The beam drops 0.065 m for each metre forward, so lamps 1 m above flat ground aim at a spot
    // about 15 m ahead.
    const Vec3 beam{0.0, -0.065, -1.0};
    const Vec3 up{0.0, 1.0, 0.0};

    if (world.jeepPresent && world.hasJeepComponent(jeepHoodSlot) && world.jeepHeadlights &&
        world.hasStarterPower(0)) {
        const Part hood = world.jeepHoodAsPart();
        HeadlightProjection p;
        // These points are written in the jeep's frame. Taking away the hood's position turns them
        // into the offsets that partPoint expects.
        p.left = toRender(partPoint(world, hood, Vec3{-0.65, 1.02, -2.03} - hood.position));
        p.right = toRender(partPoint(world, hood, Vec3{0.65, 1.02, -2.03} - hood.position));
        p.direction = toFloats(unitOf(world.partVectorToWorld(hood, beam)));
        p.up = toFloats(unitOf(world.partVectorToWorld(hood, up)));
        p.power = 1.0f;
        const Vector3 middle = Vector3Scale(Vector3Add(p.left, p.right), 0.5f);
        // The rest of the priorities are squared distances and so never negative, which puts the
        // player's own vehicle first however far back the camera is. The jeep's pair also has no
        // distance limit.
        p.priority = playerSeatedIn(world, 0) ? -1.0f : distanceSq(middle, camera);
        projections.push_back(p);
    }

    for (const Part& part : world.parts) {
        if ((part.kind != kindValue(PartKind::RoadsterFloor) && part.kind != kindValue(PartKind::BusBonnet))
            || (part.flags & 1u) == 0 ||
            !(part.condition > 0.0f)) {
            continue;
        }
        const int32_t vehicle = vehicleOf(part);
        if (vehicle < 0 || !world.hasStarterPower(vehicle)) {
            continue;
        }
        const Vector3 centre = toRender(world.partWorldPosition(part));
        const float centreSq = distanceSq(centre, camera);
        if (centreSq > headlightReachSq) {
            continue;
        }
        HeadlightProjection p;
        // The jeep, vehicle 0, has its own block above, so the seated case here is for vehicles
        // above 0. Otherwise the priority is the squared distance: a car 30 m away gets 900.
        p.priority = playerSeatedIn(world, vehicle) && vehicle > 0 ? -2.0f : centreSq;
        if (part.kind == kindValue(PartKind::BusBonnet)) {
            const Vec3 s = sizeRatio(part, bodyPanelSize(part.kind));
            p.left = toRender(partPoint(world, part, Vec3{-0.72 * s.x, 0.07 * s.y, -1.015 * s.z}));
            p.right = toRender(partPoint(world, part, Vec3{0.72 * s.x, 0.07 * s.y, -1.015 * s.z}));
            p.direction = toFloats(unitOf(world.partVectorToWorld(part, beam)));
            p.power = std::clamp(part.condition / 100.0f, 0.0f, 1.0f);
        } else {
            // The roadster's lamps sit in its front wings; a missing wing lends its lamp
            // place to the other one.
            const Part* left = part.assemblyId > 0 ? frontWing(world, part.assemblyId,
                kindValue(PartKind::RoadsterLeftFrontWing)) : nullptr;
            const Part* right = part.assemblyId > 0 ? frontWing(world, part.assemblyId,
                kindValue(PartKind::RoadsterRightFrontWing)) : nullptr;
            if (left == nullptr && right == nullptr) {
                continue;
            }
            const Part& leftHolder = left != nullptr ? *left : *right;
            const Part& rightHolder = right != nullptr ? *right : *left;
            p.left = toRender(partPoint(world, leftHolder, Vec3{-0.005, 0.172, -0.747}));
            p.right = toRender(partPoint(world, rightHolder, Vec3{0.005, 0.172, -0.747}));
            p.direction = toFloats(unitOf(world.partVectorToWorld(part, Vec3{0.0, -0.045, -1.0})));
            // Each wing gives half of the power. Conditions 80 and 60 give 0.7, while a single
            // wing at 80 gives 0.4 although both lamp places are filled.
            p.power = ((left != nullptr ? left->condition : 0.0f) + (right != nullptr ? right->condition : 0.0f)) /
                      200.0f;
        }
        p.up = toFloats(unitOf(world.partVectorToWorld(part, up)));
        projections.push_back(p);
    }

    std::stable_sort(projections.begin(), projections.end(),
                     [](const HeadlightProjection& a, const HeadlightProjection& b) { return a.priority < b.priority; });
    // Sorting comes first, so the pairs cut off are those with the largest priority values, the
    // farthest ones.
    if (projections.size() > static_cast<std::size_t>(maxHeadlightProjections)) {
        projections.resize(maxHeadlightProjections);
    }
    return projections;
}

// Works out the cloud values straight from the elapsed time, without state between frames, so they
// do not depend on the frame rate.
CloudValues cloudValues(uint32_t seed, double elapsedSeconds, const Vec3& camera)
{
    // A negative or non-finite time counts as 0 and a huge one is capped at 1e9 s, so the sines
    // and cosines below get finite input.
    const double t = std::isfinite(elapsedSeconds) && elapsedSeconds > 0.0 ? std::min(elapsedSeconds, 1e9) : 0.0;
    // Turns the seed into an angle from 0 to just under a full turn, which sets both the wind's
    // heading and the phase of its gusts.
    const double s = static_cast<double>(seed % 8191u) * 0.000767;
    const double a = s + 1.2;
    const double k1 = 0.008726646259971648;
    const double k2 = 0.005323254218582705;
    // The wind's speed already summed over time: 4.8 m/s plus a swing of 1.6 m/s along the
    // heading, and in q a swing of 1.1 m/s across it. The amplitudes are those speeds divided by
    // k1 and k2. At t = 0 both are zero, so drift starts from nothing.
    const double p = 4.8 * t + (std::cos(s) - std::cos(k1 * t + s)) * 183.34649444186343;
    const double q = (std::cos(1.7 * s) - std::cos(k2 * t + 1.7 * s)) * 206.64051627669036;
    const double driftX = std::cos(a) * p - std::sin(a) * q;
    const double driftZ = std::sin(a) * p + std::cos(a) * q;
    CloudValues clouds;
    // One unit of motion is 1200 m of camera travel or drift. The sum stays in double until the
    // end, and the seed terms give each world its own starting place.
    clouds.motion = {static_cast<float>(static_cast<double>(seed % 997u) * 0.037 + (camera.x - driftX) / 1200.0), 0.0f,
                     static_cast<float>(static_cast<double>(seed % 499u) * 0.031 + (camera.z - driftZ) / 1200.0)};
    clouds.evolution = {static_cast<float>(0.2 * std::sin(t / 410.0 + s)),
                        static_cast<float>(0.2 * std::cos(t / 530.0 + s))};
    clouds.coverage = static_cast<float>(0.47 + 0.045 * std::sin(t / 640.0 + s));
    return clouds;
}

// The flicker depends on the world's time alone and keeps a lit fire between 0.875 and 1.125.
float campFirePower(const World& world)
{
    if (!world.campEnabled || !world.campfireLit) {
        return 0.0f;
    }
    const float t = world.elapsedSeconds;
    return 1.0f + 0.08f * std::sin(9.3f * t) + 0.045f * std::sin(17.1f * t);
}

void appendHeldLampLight(std::vector<LightSource>& lights, const ItemRecord& lantern, const AvatarModel& avatar,
                         const Matrix& model)
{
    if (!avatar.lampHeld || !isUsableCampLamp(lantern)) {
        return;
    }
    // raymath applies the left matrix first: the lamp's place in the body, then the body's place
    // in render space.
    const Matrix frame = MatrixMultiply(avatar.lamp, model);
    LampPose pose;
    // The translation is relative to the render origin, but light sources are kept in world
    // coordinates, so the origin is added back. gatherLampSlots takes it away again.
    pose.position = Vec3{frame.m12, frame.m13, frame.m14} + renderOrigin;
    pose.axisX = unitOf(Vec3{frame.m0, frame.m1, frame.m2});
    pose.axisY = unitOf(Vec3{frame.m4, frame.m5, frame.m6});
    pose.axisZ = unitOf(Vec3{frame.m8, frame.m9, frame.m10});
    lights.push_back(carriedLampLight(lantern, pose));
}

// Cuts the screen rectangle along the horizon into two convex polygons, walking its corners in
// order. A view entirely above or below leaves the other polygon empty.
SkyRegions skyRegions(const SkyView& view)
{
    SkyRegions regions;
    // A window without area would divide by zero below. Both regions stay empty and drawSky then
    // draws nothing.
    if (view.width <= 0 || view.height <= 0) {
        return regions;
    }
    const double w = view.width;
    const double h = view.height;
    // The ray's height before it is normalised, as the sky shader builds the ray: linear
    // over the screen, whose y runs down while the shader's pixel rows run up.
    const double across = static_cast<double>(view.right.y) * view.aspect * view.fieldOfView;
    const double upward = static_cast<double>(view.up.y) * view.fieldOfView;
    const auto rise = [&](Vector2 p) {
        return view.forward.y + across * (2.0 * p.x / w - 1.0) + upward * (1.0 - 2.0 * p.y / h);
    };
    // Four pixels' change of height to spare, far beyond the shader's rounding.
    const double spare = 1e-3 + 4.0 * (std::abs(across) * 2.0 / w + std::abs(upward) * 2.0 / h);
    const Vector2 corners[4] = {{0.0f, 0.0f},
                                {static_cast<float>(w), 0.0f},
                                {static_cast<float>(w), static_cast<float>(h)},
                                {0.0f, static_cast<float>(h)}};
    for (int i = 0; i < 4; ++i) {
        const Vector2 a = corners[i];
        const Vector2 b = corners[(i + 1) % 4];
        // Adding the margin to both ends moves the cut below the true horizon, so pixels in doubt
        // go to the region drawn with the sky above.
        const double riseA = rise(a) + spare;
        const double riseB = rise(b) + spare;
        (riseA >= 0.0 ? regions.above : regions.below).push_back(a);
        if ((riseA >= 0.0) != (riseB >= 0.0)) {
            // The signs differ here, so the divisor cannot be zero. Rises of 0.3 and -0.1 give t =
            // 0.75, three quarters of the way from a to b. The cut joins both polygons, which
            // leaves no gap between them.
            const double t = riseA / (riseA - riseB);
            const Vector2 cut{static_cast<float>(a.x + (b.x - a.x) * t), static_cast<float>(a.y + (b.y - a.y) * t)};
            regions.above.push_back(cut);
            regions.below.push_back(cut);
        }
    }
    return regions;
}

// Builds an orthonormal basis for the sky's rays; up is recomputed, so the camera's own up vector
// need not be square to the view.
SkyView skyView(const Camera3D& camera, int width, int height)
{
    SkyView view;
    view.forward = Vector3Normalize(Vector3Subtract(camera.target, camera.position));
    view.right = Vector3Normalize(Vector3CrossProduct(view.forward, camera.up));
    view.up = Vector3CrossProduct(view.right, view.forward);
    view.width = width;
    view.height = height;
    view.aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    // Despite its name this is the tangent of half the vertical angle, with fovy in degrees: 60
    // degrees gives about 0.577.
    view.fieldOfView = std::tan(camera.fovy * 0.017453292f * 0.5f);
    return view;
}

namespace {

// How far beyond a reach a box must lie before a light is left out: the shader's
// positions are interpolated in floats, so they may stray a little past the vertices'
// own box, more for points far from the render origin.
float placeMargin(const BoundingBox& box, Vector3 point)
{
    const float extent = std::max({std::fabs(box.min.x), std::fabs(box.min.y), std::fabs(box.min.z),
                                    std::fabs(box.max.x), std::fabs(box.max.y), std::fabs(box.max.z),
                                    std::fabs(point.x), std::fabs(point.y), std::fabs(point.z)});
    // A box reaching 200 m from the origin gets 0.05 + 0.02 = 0.07 m.
    return 0.05f + 1e-4f * extent;
}

// Whether every point of box lies at least reach (and the margin) from point.
bool beyondReach(const BoundingBox& box, Vector3 point, float reach)
{
    // The distance to the box along one axis, zero when the point lies between its faces. For
    // faces at 2 and 5 and a point at 1 it is 1.
    const float dx = std::max({box.min.x - point.x, 0.0f, point.x - box.max.x});
    const float dy = std::max({box.min.y - point.y, 0.0f, point.y - box.max.y});
    const float dz = std::max({box.min.z - point.z, 0.0f, point.z - box.max.z});
    const float limit = reach + placeMargin(box, point);
    return dx * dx + dy * dy + dz * dz > limit * limit;
}

// Whether the shader's sun shadow lookup reads no texel for any point of box: every
// corner, widened by the lookup's 4 cm step along the normal and the margin, lies
// beyond one side of the map (uv outside 0..1) or past its far depth. Only for a
// light camera without perspective, where the box's image is the corners' hull.
bool outsideSunShadowMap(const Matrix& viewProj, const BoundingBox& box)
{
    // These four entries are the matrix's bottom row. Unless they are 0, 0, 0, 1 the answer is
    // false, which keeps the shadow lookup.
    if (viewProj.m3 != 0.0f || viewProj.m7 != 0.0f || viewProj.m11 != 0.0f || viewProj.m15 != 1.0f) {
        return false;
    }
    const float widen = 0.04f + placeMargin(box, Vector3{0.0f, 0.0f, 0.0f});
    const BoundingBox widened{{box.min.x - widen, box.min.y - widen, box.min.z - widen},
                              {box.max.x + widen, box.max.y + widen, box.max.z + widen}};
    constexpr float edge = 1.0f + 1e-4f;
    std::array<bool, 5> allBeyond{true, true, true, true, true};  // -x, +x, -y, +y, far
    for (const Vector3& corner : BoxCorners(widened)) {
        const Vector3 ndc = Vector3Transform(corner, viewProj);
        // Each flag stays true while all corners so far lie beyond that one side. Corners beyond
        // different sides prove nothing, because the box between them may still cross the map.
        allBeyond[0] = allBeyond[0] && ndc.x < -edge;
        allBeyond[1] = allBeyond[1] && ndc.x > edge;
        allBeyond[2] = allBeyond[2] && ndc.y < -edge;
        allBeyond[3] = allBeyond[3] && ndc.y > edge;
        allBeyond[4] = allBeyond[4] && ndc.z > edge;
    }
    return std::find(allBeyond.begin(), allBeyond.end(), true) != allBeyond.end();
}

}  // namespace

// Sets a bit when a light provably cannot reach the box, and leaves it clear in any doubt. A
// missing bit costs time, while a wrong one would change the picture.
unsigned int worldPlaceVariant(const LocalLightReach& reach, const BoundingBox& box)
{
    unsigned int mask = 0;
    // The shader's own cut-offs: no fire below zero power or past 14 m, no lamp at or
    // past max(range, 0.01) and no contact at or past 1.6 times max(radius, 0.01).
    if (!(reach.firePower > 0.0f) || beyondReach(box, reach.firePosition, 14.0f)) {
        mask |= worldVariantNoFire;
    }
    bool lampReaches = false;
    for (int32_t i = 0; i < std::min(reach.lampCount, maxLampSlots) && !lampReaches; ++i) {
        const Vector4& lamp = reach.lamps[i];
        // One lamp in reach is enough to keep the lamp code, so the loop ends there. A lamp of
        // range 14 with coordinates up to 100 m keeps the code for boxes within about 14.06 m.
        lampReaches = !beyondReach(box, Vector3{lamp.x, lamp.y, lamp.z}, std::max(lamp.w, 0.01f));
    }
    if (!lampReaches) {
        mask |= worldVariantNoLamps;
    }
    bool contactReaches = false;
    for (int32_t i = 0; i < std::min(reach.contactCount, maxCharacterContacts) && !contactReaches; ++i) {
        const Vector4& contact = reach.contacts[i];
        // With the radius of 0.17 that setFrameLightingValues stores, a contact reaches about 0.27
        // m.
        contactReaches = !beyondReach(box, Vector3{contact.x, contact.y, contact.z}, 1.6f * std::max(contact.w, 0.01f));
    }
    if (!contactReaches) {
        mask |= worldVariantNoContact;
    }
    if (!reach.sunShadowRead || outsideSunShadowMap(reach.sunViewProj, box)) {
        mask |= worldVariantNoSunShadow;
    }
    return mask;
}

// Expects the same sunlight and twilight values that the sky shader receives, or the mask would
// drop stars that the shader still shows.
unsigned int skyAboveVariant(const SkyView& view, Vector3 moonDirection, float sunlight, float twilight)
{
    unsigned int mask = 0;
    // The stars fade out by smoothstep(0.05, 0.35) of this sum; 0.36 leaves room for rounding.
    if (std::clamp(sunlight, 0.0f, 1.0f) + twilight * 0.5f >= 0.36f) {
        mask |= skyVariantNoStars;
    }
    // The disc reaches atan(0.035) from its axis and shows only where the ray's height is
    // above -0.02; the view's rays reach the corner angle from forward (an orthonormal basis).
    const Vector3 axis = Vector3Normalize(Vector3Add(moonDirection, Vector3{0.0f, 1e-6f, 0.0f}));
    // The angle from the view's axis to a screen corner. At 60 degrees and 16:9 it is about 49.7
    // degrees, so the moon is dropped when its axis is more than about 52 degrees off.
    const double corner = std::atan(view.fieldOfView * std::sqrt(view.aspect * view.aspect + 1.0));
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN,
    // hence the clamp.
    const double apart = std::acos(std::clamp(static_cast<double>(Vector3DotProduct(axis, view.forward)), -1.0, 1.0));
    // With its axis at -0.08 the disc's upper edge comes to about -0.045, still under the -0.02
    // where the shader starts to show it.
    if (axis.y < -0.08f || apart > corner + 0.045) {
        mask |= skyVariantNoMoon;
    }
    return mask;
}

namespace {

void setFloat(Shader shader, int32_t location, float value)
{
    SetShaderValue(shader, location, &value, SHADER_UNIFORM_FLOAT);
}

void setInt(Shader shader, int32_t location, int value)
{
    SetShaderValue(shader, location, &value, SHADER_UNIFORM_INT);
}

void setVec3(Shader shader, int32_t location, Vector3 value)
{
    SetShaderValue(shader, location, &value, SHADER_UNIFORM_VEC3);
}

void setVec4(Shader shader, int32_t location, Vector4 value)
{
    SetShaderValue(shader, location, &value, SHADER_UNIFORM_VEC4);
}

}  // namespace

// Has to run before gatherLampSlots. That call keeps pointers into nearbyLights, and an append may
// move the list's storage.
void Renderer::Impl::appendHeldLampLights()
{
    if (isUsableCampLamp(heldLamp)) {
        const AvatarModel& avatar = firstPersonLamp ? firstPersonAvatar : localAvatar;
        const Matrix& model = firstPersonLamp ? firstPersonTransform : localAvatarTransform;
        // appendHeldLampLight may add nothing. Comparing sizes makes sure that back() is the lamp
        // just added and not some other light.
        const std::size_t before = nearbyLights.size();
        appendHeldLampLight(nearbyLights, heldLamp, avatar, model);
        heldLightReport.lightEmitted = avatar.lampHeld;
        heldLightReport.ringDistance = avatar.lampGripGap;
        if (nearbyLights.size() > before) {
            heldLightReport.lightPosition = nearbyLights.back().position;
            heldLightReport.lightPower = nearbyLights.back().intensity;
            heldLightReport.lightsEmitted += nearbyLights.back().intensity > 0.0f ? 1 : 0;
        }
    }
    for (auto& [id, view] : remoteActors) {
        if (view.seen && view.avatar.lampHeld && isUsableCampLamp(view.lantern)) {
            const std::size_t before = nearbyLights.size();
            appendHeldLampLight(nearbyLights, view.lantern, view.avatar, view.transform);
            // Counts a lamp held by a remote player even if it gives no light; lightsEmitted below
            // needs an intensity above zero.
            heldLightReport.remoteLampLights += 1;
            if (nearbyLights.size() > before && nearbyLights.back().intensity > 0.0f) {
                heldLightReport.lightsEmitted += 1;
            }
        }
    }
}

// Depends on worldHeadlightsLit, so setFrameLightingValues calls it after the headlights are
// known. With variants off the mask is 0.
void Renderer::Impl::selectWorldVariant()
{
    SelectShaderVariant(worldShader, worldVariantsOn ? worldVariantMask(worldHeadlightsLit,
                                                                        worldBodyworkOn)
                                                     : 0U);
}

void Renderer::Impl::setFrameLightingValues(const World& world, const Camera3D& camera, int shadows)
{
    const Shader shader = worldShader;
    const WorldShaderLocations& l = worldLocations;

    // Contact shading under the standing local character.
    const bool grounded = !world.isPlayerSeated() && std::fabs(world.verticalSpeed) < 0.05f;
    // No contacts are sent while the player sits or moves up or down at 0.05 or faster. The clamp
    // keeps the loop inside the contact arrays.
    const int contactCount = grounded ? std::clamp(localAvatar.contactCount, 0, maxCharacterContacts) : 0;
    setInt(shader, l.characterContactCount, contactCount);
    frameReach.contactCount = contactCount;
    for (int i = 0; i < contactCount; ++i) {
        const Vector3 p = Vector3Transform(localAvatar.contacts[i], localAvatarTransform);
        frameReach.contacts[i] = Vector4{p.x, p.y, p.z, 0.17f};
        setVec4(shader, l.characterContact[i], frameReach.contacts[i]);
    }

    // Kept for the whole frame, so that drawSky uses the same sky and fog as the world pass.
    frameSky = world.skyLight();
    frameFog = frameFogColour(frameSky);
    frameLight = worldLightDirection(frameSky);
    setFloat(shader, l.mountainAtmosphere, world.generation >= 4 ? 1.0f : 0.0f);
    setVec3(shader, l.eyePosition, camera.position);
    setVec3(shader, l.sunDirection, frameLight);
    setVec3(shader, l.fogColor, frameFog);
    setFloat(shader, l.sunlight, frameSky.sunlight);
    setFloat(shader, l.daylight, frameSky.daylight);
    setFloat(shader, l.sunWarmth, frameSky.sunWarmth);
    setFloat(shader, l.moonlight, frameSky.moonlight);
    setFloat(shader, l.timeSeconds, world.elapsedSeconds);
    frameReach.firePosition = toRender(campOrigin(world) + Vec3{0.0, 0.6, 0.0});
    frameReach.firePower = campFirePower(world);
    setVec3(shader, l.firePosition, frameReach.firePosition);
    setFloat(shader, l.firePower, frameReach.firePower);

    frameLamps = gatherLampSlots(world, nearbyLights, camera.position);
    fixtureLightCount = frameLamps.count;
    // The slots are sorted by distance, so the last one is the farthest.
    farthestLampDistance =
        frameLamps.count > 0 ? std::sqrt(frameLamps.slots[frameLamps.count - 1].distanceSq) : 0.0f;
    setInt(shader, l.domeCount, frameLamps.count);
    frameReach.lampCount = frameLamps.count;
    setFloat(shader, l.domeEmission, 0.0f);
    for (int32_t i = 0; i < frameLamps.count; ++i) {
        const LampSlot& slot = frameLamps.slots[i];
        Vector3 direction = slot.direction;
        if (slot.source != nullptr) {
            if (slot.source->carried) {
                heldLightReport.heldLampLightsUsed += 1;
            }
            // A fixture shines along its y axis, except the troffer, whose light goes the opposite
            // way. Vehicle lamps have no source and keep the direction computed for them.
            direction = toFloats(slot.source->axisY);
            if (slot.source->lightKind == kindValue(PartKind::FluorescentTroffer)) {
                direction = Vector3Scale(direction, -1.0f);
            }
        }
        setVec3(shader, l.domePosition[i], slot.position);
        setVec3(shader, l.domeDirection[i], direction);
        setVec4(shader, l.lampColorPower[i], Vector4{slot.colour.x, slot.colour.y, slot.colour.z, slot.power});
        const Vector2 range{slot.range, slot.directional};
        SetShaderValue(shader, l.lampRange[i], &range, SHADER_UNIFORM_VEC2);
        // A copy of what the shader was given, from which worldPlaceVariant decides whether a lamp
        // can reach a box.
        frameReach.lamps[i] = Vector4{slot.position.x, slot.position.y, slot.position.z, slot.range};
    }

    headlightProjections = gatherHeadlightProjections(world, camera.position);
    headlightProjectionCount = static_cast<int32_t>(headlightProjections.size());
    // The first pair has uniforms of its own and the others go into arrays. Three pairs give 2
    // extra; taking at least 1 before subtracting keeps an empty list at 0 instead of -1.
    const int extra = std::max(headlightProjectionCount, 1) - 1;
    setInt(shader, l.extraHeadlightCount, extra);
    if (extra > 0) {
        // These arrays must hold at least maxHeadlightProjections - 1 entries, the most that extra
        // can be.
        std::array<Vector4, maxExtraHeadlights> leftPower{};
        std::array<Vector3, maxExtraHeadlights> right{};
        std::array<Vector3, maxExtraHeadlights> direction{};
        for (int i = 0; i < extra; ++i) {
            const HeadlightProjection& p = headlightProjections[i + 1];
            leftPower[i] = {p.left.x, p.left.y, p.left.z, p.power};
            right[i] = p.right;
            direction[i] = p.direction;
        }
        SetShaderValueV(shader, l.extraHeadlightLeftPower, leftPower.data(), SHADER_UNIFORM_VEC4, extra);
        SetShaderValueV(shader, l.extraHeadlightRight, right.data(), SHADER_UNIFORM_VEC3, extra);
        SetShaderValueV(shader, l.extraHeadlightDirection, direction.data(), SHADER_UNIFORM_VEC3, extra);
    }
    const HeadlightProjection first = headlightProjections.empty() ? HeadlightProjection{} : headlightProjections[0];
    setVec3(shader, l.headlightLeft, first.left);
    setVec3(shader, l.headlightRight, first.right);
    setVec3(shader, l.headlightDirection, first.direction);
    // With no pair a power of 0 is written, so the values of an earlier frame do not stay lit.
    setFloat(shader, l.headlightPower, headlightProjections.empty() ? 0.0f : first.power);
    worldHeadlightsLit = extra > 0 || (!headlightProjections.empty() && first.power > 0.0f);
    selectWorldVariant();

    const int quality = std::clamp(shadows, 0, 3);
    setInt(shader, l.ghostPass, 0);
    setInt(shader, l.shadowQuality, quality);
    // Below these levels neither sun nor moon is strong enough for shadows. The flag goes both to
    // the shader and to frameReach, so the variant choice agrees with what the shader reads.
    const bool shadowLight = frameSky.sunlight > 0.08f || frameSky.moonlight > 0.12f;
    frameReach.sunShadowRead = quality != 0 && shadowLight;
    setFloat(shader, l.shadowEnabled, frameReach.sunShadowRead ? 1.0f : 0.0f);
}

void Renderer::Impl::drawSky(const World& world, const Camera3D& camera, const Vec3& cameraWorld)
{
    const Shader shader = skyShader;
    const SkyShaderLocations& l = skyLocations;
    const SkyView view = skyView(camera, GetScreenWidth(), GetScreenHeight());
    setVec3(shader, l.forwardDirection, view.forward);
    setVec3(shader, l.rightDirection, view.right);
    setVec3(shader, l.upDirection, view.up);
    setVec3(shader, l.sunDirection, toFloats(frameSky.sunDirection));
    setVec3(shader, l.fogColor, frameFog);
    setVec3(shader, l.moonDirection, toFloats(frameSky.moonDirection));
    setFloat(shader, l.moonPhase, frameSky.moonPhase);
    setFloat(shader, l.timeSeconds, world.elapsedSeconds);
    setFloat(shader, l.hasMoonTexture, moonTexture.id != 0 ? 1.0f : 0.0f);
    // The sky shader's sunlight takes daylight, not frameSky.sunlight. skyAboveVariant is given
    // daylight too, and the two must stay matched.
    setFloat(shader, l.sunlight, frameSky.daylight);
    setFloat(shader, l.twilight, frameSky.twilight);
    setFloat(shader, l.sunWarmth, frameSky.sunWarmth);
    setFloat(shader, l.sunEnabled, world.nightShare < 1.0f ? 1.0f : 0.0f);
    setFloat(shader, l.aspect, view.aspect);
    setFloat(shader, l.fieldOfView, view.fieldOfView);
    const Vector2 screen{static_cast<float>(view.width), static_cast<float>(view.height)};
    SetShaderValue(shader, l.screenSize, &screen, SHADER_UNIFORM_VEC2);
    // Uses the camera's world position. The render-relative one would make the clouds jump each
    // time the origin moves to another cell.
    const CloudValues clouds = cloudValues(world.seed, world.elapsedSeconds, cameraWorld);
    setVec3(shader, l.cloudMotion, clouds.motion);
    SetShaderValue(shader, l.cloudEvolution, &clouds.evolution, SHADER_UNIFORM_VEC2);
    setFloat(shader, l.cloudCoverage, clouds.coverage);
    setFloat(shader, l.moonlight, frameSky.moonlight);

    // Each part of the screen with the variant that leaves out what it cannot show: the
    // same pixels as the whole program over the whole screen.
    const SkyRegions regions = skyRegions(view);
    if (!regions.above.empty()) {
        // The moon's picture is bound for the shader itself, so a sky that may show the
        // moon is drawn with it.
        const unsigned int mask =
            skyAboveVariant(view, toFloats(frameSky.moonDirection), frameSky.daylight, frameSky.twilight);
        const bool moonHidden = (mask & skyVariantNoMoon) != 0;
        BeginShaderModeVariant(shader, moonHidden ? mask : 0U);
        if (!moonHidden && moonTexture.id != 0) {
            SetShaderValueTexture(shader, l.moonTexture, moonTexture);
        }
        // A region that is not empty has at least three points, enough for a fan: a lone corner on
        // one side of the horizon brings two cuts with it.
        DrawTriangleFan(regions.above.data(), static_cast<int>(regions.above.size()), WHITE);
        EndShaderMode();
    }
    if (!regions.below.empty()) {
        BeginShaderModeVariant(shader, skyVariantBelowHorizon);
        DrawTriangleFan(regions.below.data(), static_cast<int>(regions.below.size()), WHITE);
        EndShaderMode();
    }
}

}  // namespace korvale
