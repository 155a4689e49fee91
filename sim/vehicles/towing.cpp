// Towing is kinematic. Trailers are taken in passes over the build list, each pass
// taking the hitched builds whose towing parent is not a hitched build still waiting,
// so that a chain is solved in one call with every trailer seeing its towing vehicle's
// new pose; whatever is never taken (a loop, an unresolvable chain) is unhitched.
//
// One trailer works in its tongue frame: its own frame turned about its y axis so
// that +z runs from the coupler's hitch point to the mean of its wheel centres. In
// substeps the coupler walks from where it was to the towing hitch; each substep
// swings the tongue after the moved hitch, fits pitch and roll so that the wheels
// touch the ground (Gauss-Newton with numeric derivatives), clamps the orientation
// relative to the hitch frame, eases the trailer toward it and pins the coupler to
// the hitch. Frames are rotation matrices in double; stored angles are float.

#include "sim/vehicles/towing.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/construction/part.h"
#include "sim/vehicles/hitch_geometry.h"
#include "sim/vehicles/pose_angles.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float maxTowingStep = 0.25f;
constexpr double hitchTravelPerSubstep = 0.15;  // metres
constexpr double substepsPerSecond = 120.0;
constexpr double maxSubsteps = 128.0;
constexpr double minSwingArm = 0.25;            // metres
constexpr int groundFitIterations = 8;
constexpr float fitProbe = 0.001f;              // radians
constexpr float fitProbeScale = 1000.0f;
constexpr float deepWheelGap = -0.04f;          // metres
constexpr float deepWheelWeight = 3.0f;
constexpr float fitDamping = 1e-4f;
constexpr float minFitDeterminant = 1e-8f;
constexpr float maxFitStep = 0.12f;             // radians per iteration and angle
constexpr float fitConverged = 1e-5f;
constexpr double easingRate = 16.0;             // 1/s
constexpr double maxEasingRate = 10.0;          // rad/s
constexpr double minEasingAngle = 1e-6;
constexpr double minAxisLength = 1e-5;
constexpr float groundedGap = 0.12f;            // metres
constexpr float twoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float pi = std::numbers::pi_v<float>;

const char* const invalidParent = "A towing parent is invalid.";
const char* const invalidBall = "The trailer target hitch ball is missing or invalid.";
const char* const sharedHardware = "Two towing connections share hitch hardware.";
const char* const chainLoop = "Towing connections form a loop.";
const char* const strayConnection = "An unhitched assembly has a towing connection.";

// A rotation as rows of a 3 x 3 matrix.
struct Matrix {
    Vec3 rows[3]{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
};

Matrix fromAxes(const RotationAxes& axes)
{
    return {{{axes.x.x, axes.y.x, axes.z.x}, {axes.x.y, axes.y.y, axes.z.y}, {axes.x.z, axes.y.z, axes.z.z}}};
}

RotationAxes toAxes(const Matrix& m)
{
    return {{m.rows[0].x, m.rows[1].x, m.rows[2].x}, {m.rows[0].y, m.rows[1].y, m.rows[2].y},
            {m.rows[0].z, m.rows[1].z, m.rows[2].z}};
}

Matrix rotationOf(float yaw, float pitch, float roll)
{
    return fromAxes(rotationAxes(yaw, pitch, roll));
}

Matrix transposed(const Matrix& m)
{
    return fromAxes({m.rows[0], m.rows[1], m.rows[2]});
}

Vec3 column(const Matrix& m, int c)
{
    return c == 0 ? Vec3{m.rows[0].x, m.rows[1].x, m.rows[2].x}
         : c == 1 ? Vec3{m.rows[0].y, m.rows[1].y, m.rows[2].y}
                  : Vec3{m.rows[0].z, m.rows[1].z, m.rows[2].z};
}

Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix out;
    for (int r = 0; r < 3; ++r) {
        out.rows[r] = {dot(a.rows[r], column(b, 0)), dot(a.rows[r], column(b, 1)), dot(a.rows[r], column(b, 2))};
    }
    return out;
}

PoseAngles anglesOf(const Matrix& m)
{
    return anglesOfAxes(toAxes(m));
}

// Rotation by angle radians about the unit axis.
Matrix axisRotation(const Vec3& axis, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double t = 1.0 - c;
    return {{{c + t * axis.x * axis.x, t * axis.x * axis.y - s * axis.z, t * axis.x * axis.z + s * axis.y},
             {t * axis.y * axis.x + s * axis.z, c + t * axis.y * axis.y, t * axis.y * axis.z - s * axis.x},
             {t * axis.z * axis.x - s * axis.y, t * axis.z * axis.y + s * axis.x, c + t * axis.z * axis.z}}};
}

Vec3 unitOrZero(const Vec3& v)
{
    const double len = length(v);
    return len > 1e-6 ? v * (1.0 / len) : Vec3{};
}

// The hitch frame of the towing vehicle as columns: the jeep's axes for its own ball,
// a ball part's axes turned half a turn about its y axis, the world's for a lost ball.
Matrix hitchFrame(const World& world, int32_t vehicleId, int32_t ballPartId)
{
    if (vehicleId == 0 && ballPartId == 0) {
        return rotationOf(world.jeepYaw, world.jeepPitch, world.jeepRoll);
    }
    const Part* ball = world.findPart(ballPartId);
    if (ball == nullptr) {
        return {};
    }
    return fromAxes({unitOrZero(world.partVectorToWorld(*ball, {-1.0, 0.0, 0.0})),
                     unitOrZero(world.partVectorToWorld(*ball, {0.0, 1.0, 0.0})),
                     unitOrZero(world.partVectorToWorld(*ball, {0.0, 0.0, -1.0}))});
}

float reducedAngle(float angle)
{
    return angle <= -pi ? pi : angle;
}

void dropConnection(Assembly& build)
{
    build.hitched = false;
    build.towParentId = 0;
    build.couplerPartId = 0;
    build.hitchBallPartId = 0;
    build.velocity = {};
    build.angularVelocity = {};
    build.speed = 0.0f;
}

// Turns current toward target by the eased share of the angle between them.
Matrix eased(const Matrix& current, const Matrix& target, double h)
{
    const Matrix m = product(target, transposed(current));
    const double trace = m.rows[0].x + m.rows[1].y + m.rows[2].z;
    const double cosine = std::clamp((trace - 1.0) / 2.0, -1.0, 1.0);
    const double angle = std::acos(cosine);
    if (angle < minEasingAngle) {
        return target;
    }
    Vec3 axis{m.rows[2].y - m.rows[1].z, m.rows[0].z - m.rows[2].x, m.rows[1].x - m.rows[0].y};
    double axisLength = length(axis);
    if (axisLength < minAxisLength) {
        if (cosine > 0.0) {
            return target;  // too close to tell an axis; the rest of the turn is negligible
        }
        // Near a half turn: the symmetric part less cos(angle) times the identity is
        // (1 - cos) a a^T, whose longest column lies along the axis.
        axisLength = 0.0;
        for (int c = 0; c < 3; ++c) {
            Vec3 candidate = (column(m, c) + m.rows[c]) * 0.5;
            (c == 0 ? candidate.x : c == 1 ? candidate.y : candidate.z) -= cosine;
            const double candidateLength = length(candidate);
            if (candidateLength > axisLength) {
                axis = candidate;
                axisLength = candidateLength;
            }
        }
        if (!(axisLength > 0.0)) {
            return target;
        }
    }
    axis = axis * (1.0 / axisLength);
    const double turn = std::min((1.0 - std::exp(-easingRate * h)) * angle, maxEasingRate * h);
    return product(axisRotation(axis, turn), current);
}

// One hitched trailer of the world, between its checks and its new pose.
class TrailerSolver {
public:
    TrailerSolver(World& world, Assembly& trailer, const TrailerLayout& layout)
        : world(world), trailer(trailer), layout(layout)
    {
        const Vec3& m = layout.wheelCentre;
        const Vec3& k = layout.couplerPoint;
        const float tongueAngle = static_cast<float>(std::atan2(m.x - k.x, m.z - k.z));
        tongueTurn = rotationOf(tongueAngle, 0.0f, 0.0f);
        tongueTurnBack = rotationOf(-tongueAngle, 0.0f, 0.0f);
        for (const TrailerWheel& wheel : layout.wheels) {
            const Vec3 offset = wheel.centre - k;
            tongueOffsets.push_back({dot(tongueTurnBack.rows[0], offset), dot(tongueTurnBack.rows[1], offset),
                                     dot(tongueTurnBack.rows[2], offset)});
        }
    }

    void step(std::vector<TowingSpeedReport>* reports, float dt)
    {
        const Vec3 p0 = trailer.position;
        const Vec3 m0 = worldPoint(layout.wheelCentre);
        const Vec3 k0 = worldPoint(layout.couplerPoint);
        const Vec3 hitch = world.towingHitchPoint(trailer.towParentId, trailer.hitchBallPartId);
        hitchAxes = hitchFrame(world, trailer.towParentId, trailer.hitchBallPartId);
        const PoseAngles tongue =
            anglesOf(product(rotationOf(trailer.yaw, trailer.pitch, trailer.roll), tongueTurn));
        yaw = tongue.yaw;
        pitch = tongue.pitch;
        roll = tongue.roll;

        int substeps = 1;
        if (dt > 0.0f) {
            const double wanted = std::max(std::ceil(length(hitch - k0) / hitchTravelPerSubstep),
                                           std::ceil(static_cast<double>(dt) * substepsPerSecond));
            if (!(wanted < maxSubsteps)) {
                substeps = static_cast<int>(maxSubsteps);
            } else if (wanted >= 2.0) {
                substeps = static_cast<int>(wanted);
            }
        }
        const double h = static_cast<double>(dt) / substeps;
        for (int i = 1; i <= substeps; ++i) {
            const Vec3 target = k0 + (hitch - k0) * (static_cast<double>(i) / substeps);
            if (dt > 0.0f) {
                swing(target);
            }
            fitGround(target);
            const Matrix wanted = limitArticulation();
            const Matrix current = rotationOf(trailer.yaw, trailer.pitch, trailer.roll);
            const PoseAngles pose = anglesOf(h > 0.0 ? eased(current, wanted, h) : wanted);
            trailer.yaw = pose.yaw;
            trailer.pitch = pose.pitch;
            trailer.roll = pose.roll;
            trailer.position = target - rotateYawPitchRoll(trailer.yaw, trailer.pitch, trailer.roll,
                                                           layout.couplerPoint);
        }

        uint32_t grounded = 0;
        for (const TrailerWheel& wheel : layout.wheels) {
            if (wheelGap(worldPoint(wheel.centre), wheel.radius) < groundedGap) {
                ++grounded;
            }
        }
        trailer.groundedWheels = grounded;
        trailer.angularVelocity = {};
        if (!(dt > 0.0f)) {
            trailer.velocity = {};
            trailer.speed = 0.0f;
            return;
        }
        const Vec3 forward = rotateYawPitchRoll(yaw, 0.0f, 0.0f, {0.0, 0.0, -1.0});
        const double travel = dot(worldPoint(layout.wheelCentre) - m0, forward);
        trailer.towedWheelAngle = static_cast<float>(
            std::remainder(travel / trailerAxleWheelRadius + trailer.towedWheelAngle, twoPi));
        trailer.velocity = (trailer.position - p0) * (1.0 / dt);
        trailer.speed = static_cast<float>(dot(trailer.velocity, forward));
        const double speed = length(trailer.velocity);
        if (!std::isfinite(speed) || speed > maxTowedSpeed) {
            if (reports != nullptr && reports->size() < maxTowingSpeedReports) {
                reports->push_back({trailer.id, trailer.velocity, trailer.speed});
            }
            trailer.velocity = std::isfinite(speed) ? trailer.velocity * (maxTowedSpeed / speed) : Vec3{};
            trailer.speed = static_cast<float>(dot(trailer.velocity, forward));
        }
        std::set<int32_t> spun;
        for (const TrailerWheel& wheel : layout.wheels) {
            Part* part = world.findPart(wheel.partId);
            if (part == nullptr || !spun.insert(wheel.partId).second) {
                continue;
            }
            part->spinAngle = static_cast<float>(std::remainder(travel / wheel.radius + part->spinAngle, twoPi));
        }
    }

private:
    Vec3 worldPoint(const Vec3& local) const
    {
        return trailer.position + rotateYawPitchRoll(trailer.yaw, trailer.pitch, trailer.roll, local);
    }

    float wheelGap(const Vec3& centre, float radius) const
    {
        return static_cast<float>(centre.y - world.groundHeight(centre.x, centre.z)) - radius;
    }

    // Turns the tongue about the wheel centre so that it points at the moved hitch.
    void swing(const Vec3& target)
    {
        const Vec3 c = worldPoint(layout.wheelCentre);
        const Vec3 k = worldPoint(layout.couplerPoint);
        const Vec3 a = c - k;
        const Vec3 b = c - target;
        if (std::hypot(a.x, a.z) > minSwingArm && std::hypot(b.x, b.z) > minSwingArm) {
            const float before = static_cast<float>(std::atan2(a.x, a.z));
            const float after = static_cast<float>(std::atan2(b.x, b.z));
            yaw += std::remainder(after - before, twoPi);
        }
    }

    float gapAt(const Vec3& target, std::size_t wheel, float fitPitch, float fitRoll) const
    {
        const Vec3 centre = target + rotateYawPitchRoll(yaw, fitPitch, fitRoll, tongueOffsets[wheel]);
        return wheelGap(centre, layout.wheels[wheel].radius);
    }

    void fitGround(const Vec3& target)
    {
        for (int iteration = 0; iteration < groundFitIterations; ++iteration) {
            float a11 = fitDamping;
            float a12 = 0.0f;
            float a22 = fitDamping;
            float b1 = 0.0f;
            float b2 = 0.0f;
            for (std::size_t w = 0; w < tongueOffsets.size(); ++w) {
                const float gap = gapAt(target, w, pitch, roll);
                const float dPitch = (gapAt(target, w, pitch + fitProbe, roll) - gap) * fitProbeScale;
                const float dRoll = (gapAt(target, w, pitch, roll + fitProbe) - gap) * fitProbeScale;
                const float weight = gap < deepWheelGap ? deepWheelWeight : 1.0f;
                a11 += weight * dPitch * dPitch;
                a12 += weight * dPitch * dRoll;
                a22 += weight * dRoll * dRoll;
                b1 += weight * dPitch * gap;
                b2 += weight * dRoll * gap;
            }
            const float determinant = a11 * a22 - a12 * a12;
            if (!(determinant >= minFitDeterminant)) {
                return;
            }
            const float stepPitch = std::clamp((a22 * b1 - a12 * b2) / determinant, -maxFitStep, maxFitStep);
            const float stepRoll = std::clamp((a11 * b2 - a12 * b1) / determinant, -maxFitStep, maxFitStep);
            pitch -= stepPitch;
            roll -= stepRoll;
            if (std::fabs(stepPitch) + std::fabs(stepRoll) < fitConverged) {
                return;
            }
        }
    }

    // The fitted tongue frame held within the limits relative to the hitch frame; sets
    // the tongue angles to the limited frame's and returns the trailer's orientation.
    Matrix limitArticulation()
    {
        const PoseAngles relative = anglesOf(product(transposed(hitchAxes), rotationOf(yaw, pitch, roll)));
        const float relativeYaw = std::clamp(reducedAngle(relative.yaw), -maxArticulation, maxArticulation);
        const float relativePitch = std::clamp(reducedAngle(relative.pitch), -maxTowedPitch, maxTowedPitch);
        const float relativeRoll = std::clamp(reducedAngle(relative.roll), -maxTowedRoll, maxTowedRoll);
        const PoseAngles limited =
            anglesOf(product(hitchAxes, rotationOf(relativeYaw, relativePitch, relativeRoll)));
        yaw = limited.yaw;
        pitch = limited.pitch;
        roll = limited.roll;
        return product(rotationOf(yaw, pitch, roll), tongueTurnBack);
    }

    World& world;
    Assembly& trailer;
    const TrailerLayout& layout;
    Matrix tongueTurn;
    Matrix tongueTurnBack;
    std::vector<Vec3> tongueOffsets;  // wheel centres from the coupler point, tongue frame
    Matrix hitchAxes;
    float yaw = 0.0f;  // the tongue frame's angles in the world
    float pitch = 0.0f;
    float roll = 0.0f;
};

}  // namespace

void World::stepTowing(std::vector<TowingSpeedReport>* reports, float dt)
{
    if (!(dt == 0.0f || (std::isfinite(dt) && dt > 0.0f))) {
        return;
    }
    dt = std::min(dt, maxTowingStep);
    assignLegacyJeepCouplers();

    const std::size_t count = assemblies.size();
    std::vector<char> processed(count, 0);
    auto waiting = [&](std::size_t index) { return assemblies[index].hitched && processed[index] == 0; };
    for (std::size_t pass = 0; pass <= count; ++pass) {
        bool took = false;
        for (std::size_t index = 0; index < count; ++index) {
            if (!waiting(index)) {
                continue;
            }
            const Assembly* parent = assemblyById(assemblies[index].towParentId);
            if (parent != nullptr && waiting(static_cast<std::size_t>(parent - assemblies.data()))) {
                continue;
            }
            processed[index] = 1;
            took = true;
            Assembly& trailer = assemblies[index];
            TrailerLayout layout;
            std::string ignored;
            if (!measureTrailer(*this, trailer.id, trailer.couplerPartId, layout, ignored)
                || !isHitchHardwareValid(trailer.towParentId, trailer.hitchBallPartId)) {
                dropConnection(trailer);
                continue;
            }
            TrailerSolver(*this, trailer, layout).step(reports, dt);
        }
        bool remaining = false;
        for (std::size_t index = 0; index < count && !remaining; ++index) {
            remaining = waiting(index);
        }
        if (!took || !remaining) {
            break;
        }
    }
    for (std::size_t index = 0; index < count; ++index) {
        if (waiting(index)) {
            dropConnection(assemblies[index]);
        }
    }
}

void World::stepTowingSinglePlayer(float dt)
{
    stepTowing(nullptr, dt);
}

bool World::validateTowing(std::string& message) const
{
    message.clear();
    std::set<std::pair<int32_t, int32_t>> hardware;
    for (const Assembly& build : assemblies) {
        if (!build.hitched) {
            if (build.towParentId != 0 || build.couplerPartId != 0 || build.hitchBallPartId != 0) {
                message = strayConnection;
                return false;
            }
            continue;
        }
        if (build.towParentId < 0 || build.towParentId == build.id) {
            message = invalidParent;
            return false;
        }
        if (!checkTrailerGeometry(build.id, build.couplerPartId, message)) {
            return false;
        }
        if (!isHitchHardwareValid(build.towParentId, build.hitchBallPartId)) {
            message = invalidBall;
            return false;
        }
        const std::pair<int32_t, int32_t> coupler{build.id, build.couplerPartId};
        const std::pair<int32_t, int32_t> ball{build.towParentId, build.hitchBallPartId};
        if (hardware.count(coupler) != 0 || hardware.count(ball) != 0) {
            message = sharedHardware;
            return false;
        }
        hardware.insert(coupler);
        hardware.insert(ball);
        if (towChainReaches(build.id, build.id)) {
            message = chainLoop;
            return false;
        }
    }
    return true;
}

}  // namespace korvale
