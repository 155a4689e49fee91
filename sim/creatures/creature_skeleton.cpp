/*
 * Turns one animal record into a posed skeleton and, for coyotes, into boxes that can be hit. The
 * pose comes first: speed and gait phase set the step cycle, the state overrides parts of the
 * body, and the legs are then solved to reach their feet. A carcass starts from the living pose at
 * its death and blends into a fallen one. The joint frames are built from that pose parent before
 * child, in unscaled model space. Scale, heading and position are applied last, when the hurt
 * boxes are placed.
 */
#include "sim/creatures/creature_skeleton.h"

#include <algorithm>
#include <cmath>

// One skeleton serves both kinds of animal. Everything here is double precision and a pure
// function of the record, so the server's bites and hits match what the client draws.

namespace korvale {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int32_t deadState = 13;

// Step-cycle offsets per leg for the three gaits.
constexpr std::array<double, 4> walkOffsets{0.0, 0.5, 0.75, 0.25};
// Diagonal legs share an offset: front right with hind left at 0, front left with hind right at
// 0.5.
constexpr std::array<double, 4> trotOffsets{0.0, 0.5, 0.5, 0.0};
constexpr std::array<double, 4> gallopOffsets{0.0, 0.08, 0.48, 0.56};

// The head's pivot. It places the joint in creatureSkeleton and is subtracted from the head box in
// posedCreatureMesh, so both must use the same point.
const Vec3 headRest{0.0, 0.79, -0.49};
const Vec3 tailRest{0.0, 0.6, 0.43};

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }
// Expects t in 0..1, so callers clamp first; 0.25 gives 0.15625 and 0.5 gives 0.5.
double smoothstep(double t) { return t * t * (3.0 - 2.0 * t); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }
bool isFrontLeg(int leg) { return leg < 2; }
double legSide(int leg) { return leg % 2 == 0 ? 1.0 : -1.0; }

// Turns a frame about its own x axis; the x axis stays.
JointFrame rotatedAboutX(const JointFrame& parent, const Vec3& origin, double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    JointFrame frame;
    frame.origin = origin;
    frame.xAxis = parent.xAxis;
    // A positive angle tips y toward z and so raises -z, the side the head faces.
    frame.yAxis = parent.yAxis * c + parent.zAxis * s;
    frame.zAxis = parent.yAxis * -s + parent.zAxis * c;
    return frame;
}

// State, speed and timer are passed apart from the animal so that a carcass can replay its values
// at death. The gait phase is still read from the record.
void applyLivingPose(CreaturePose& pose, const WildlifeAnimal& animal, int32_t state, double speed,
                     double stateTimer)
{
    pose = CreaturePose{};
    pose.earClock = stateTimer;
    // Blend weights: c moves walk to trot over speeds 1.0 to 1.8, g moves on to gallop over 2.8 to
    // 4.0, and m fades stepping in from standstill. At speed 1.4, c is 0.5, g is 0 and m is 1, so
    // stride is 0.77 and stance 0.53.
    const double c = smoothstep(clamp01((speed - 1.0) / 0.8));
    const double g = smoothstep(clamp01((speed - 2.8) / 1.2));
    const double m = smoothstep(clamp01((speed - 0.015) / 0.235));
    const double stride = lerp(0.64 + 0.26 * c, 1.08, g);
    // The share of the cycle a foot is on the ground. It stays between 0.36 and 0.6, so the
    // divisions by stance and 1 - stance below are never by zero.
    const double stance = lerp(0.6 - 0.14 * c, 0.36, g);
    const double stepHeight = lerp(0.065 + 0.04 * c, 0.145, g);

    const double phase = animal.gaitPhase;
    pose.bodyOffset.y = 0.004 * m * std::cos(2.0 * phase) - (0.075 + 0.01 * c) * m;
    pose.headPitch = 0.018 * m * std::sin(2.0 * phase);
    pose.tailPitch = 0.05 * m * std::sin(phase) - 0.025;

    const double t = std::max(stateTimer, 0.0);
    // These assignments replace the gait's values rather than add to them. Fields a case leaves
    // alone keep the gait's motion, as does the whole pose in a state without a case.
    switch (state) {
    case 0:
        pose.headPitch = -0.11;
        break;
    case 2:
        pose.headPitch = -0.55;
        break;
    case 3:
        pose.headPitch = 0.035;
        pose.earAngle = -0.04;
        break;
    case 9:
        pose.bodyOffset.y = -0.035;
        pose.headPitch = -0.1;
        pose.tailPitch = 0.18;
        pose.earAngle = 0.1;
        break;
    case 10: {
        // u is 0 while the timer is at 0.35 or more and 1 at zero. At 0.175 it is 0.5, which gives
        // a body shift of 0.0225 and a head pitch of -0.2.
        const double u = 1.0 - std::min(1.0, t / 0.35);
        pose.bodyOffset.y = -0.045;
        pose.bodyOffset.z = 0.045 * u;
        pose.headPitch = -0.2 * u - 0.1;
        pose.earAngle = 0.15;
        break;
    }
    case 11: {
        // u is 1 from 0.8 upward and decays below it, to about 0.37 at 0.7. Negative z is toward
        // the head, so body and head thrust forward as u grows.
        const double u = std::exp(-10.0 * std::max(0.8 - t, 0.0));
        pose.bodyOffset.y = -0.035;
        pose.bodyOffset.z = -0.075 * u;
        pose.headOffset.z = -0.1 * u;
        pose.headPitch = -0.13 * u - 0.04;
        pose.earAngle = 0.12;
        break;
    }
    case 12: {
        // A single hump: 0 at 0.3 and above, 1 at 0.15 and back to 0 at zero, so the motion starts
        // and ends without a jump.
        const double w = std::sin(pi * (1.0 - std::min(1.0, t / 0.3)));
        pose.bodyOffset.y = -0.02 * w;
        pose.bodyOffset.z = 0.05 * w;
        pose.headPitch = 0.2 * w;
        pose.earAngle = 0.16;
        break;
    }
    default:
        break;
    }

    // The ground a foot covers while planted, divided by creatureScale because the pose is in
    // unscaled model lengths. A slow walk gives 0.64 * 0.6 / 0.72, about 0.533.
    const double travel = stride * stance / creatureScale;
    // The planted foot's speed expressed per unit of swing progress q. Using it at both ends of
    // the swing curve avoids a jerk at lift-off and touchdown.
    const double slope = (1.0 - stance) * travel / stance;
    for (int leg = 0; leg < 4; ++leg) {
        const double cycle = lerp(lerp(walkOffsets[leg], trotOffsets[leg], c), gallopOffsets[leg], g)
            + phase / (2.0 * pi);
        // floor also wraps negative cycles into 0..1: -0.25 becomes 0.75.
        const double f = cycle - std::floor(cycle);
        pose.legFractions[leg] = f;
        double lift = 0.0;
        double zTravel = 0.0;
        if (f < stance) {
            // A planted foot slides evenly from front to back in the model frame, as the ground
            // does under a body moving forward.
            zTravel = travel * f / stance - 0.5 * travel;
        } else {
            const double q = (f - stance) / (1.0 - stance);
            const double q2 = q * q;
            const double q3 = q2 * q;
            // A cubic Hermite curve from the rear end of the step, +travel / 2, back to the front
            // end, -travel / 2, with slope as the tangent at both ends.
            zTravel = (2.0 * q3 - 3.0 * q2 + 1.0) * (0.5 * travel) + (q3 - 2.0 * q2 + q) * slope
                + (-2.0 * q3 + 3.0 * q2) * (-0.5 * travel) + (q3 - q2) * slope;
            // max guards pow, which returns NaN for a negative base with exponent 1.5.
            lift = stepHeight * std::pow(std::max(std::sin(pi * q), 0.0), 1.5);
        }
        const bool front = isFrontLeg(leg);
        // Must equal the sums of the offsets in creatureLegRest: for a front leg 0.61 - 0.265 -
        // 0.309 = 0.036 and 0.024 - 0.076 = -0.052. Otherwise a standing animal's legs would leave
        // their rest angles.
        const double footRestY = front ? 0.036 : 0.026;
        const double footRestZ = front ? -0.052 : -0.012;
        const detail::CreatureLegRest rest = detail::creatureLegRest(leg);
        pose.footTargets[leg] = Vec3{legSide(leg) * 0.108, footRestY + lift * m,
                                     rest.hip.z + lerp(footRestZ, zTravel, m)};
        // Solved after the state overrides, so the feet hold their targets while the body crouches
        // or lunges.
        detail::solveCreatureLeg(leg, pose.footTargets[leg], pose.bodyOffset, pose.bodyRoll, pose.hipAngles[leg],
                                 pose.kneeAngles[leg]);
    }
}

}  // namespace

// For a carcass the leg angles are blended directly, so footTargets and legFractions still
// describe the moment of death, not where the feet lie.
void applyCreatureStatePose(CreaturePose& pose, const WildlifeAnimal& animal)
{
    if (animal.state != deadState) {
        applyLivingPose(pose, animal, animal.state, animal.speed, animal.stateTimer);
        return;
    }
    // A carcass falls from the motion it had when it died.
    applyLivingPose(pose, animal, animal.stateAtDeath, animal.speedAtDeath, animal.stateTimerAtDeath);
    // The fall runs over corpse ages 0 to 0.6. At 0 the pose equals the living one, at 0.3 the
    // roll is 0.675, and from 0.6 on nothing moves.
    const double s = smoothstep(clamp01(static_cast<double>(animal.corpseAge) / 0.6));
    const double r = 1.35 * s;
    pose.bodyRoll = r;
    // At the end of the fall the sine and cosine terms make the roll turn about a point 0.42 above
    // the origin, and 0.24 then lowers the body. The final offset is about 0.41 in x and 0.088 in
    // y.
    pose.bodyOffset.x = lerp(pose.bodyOffset.x, 0.42 * std::sin(r), s);
    pose.bodyOffset.y = lerp(pose.bodyOffset.y, 0.42 - 0.42 * std::cos(r) - 0.24 * s, s);
    pose.bodyOffset.z *= 1.0 - s;
    pose.headOffset = pose.headOffset * (1.0 - s);
    pose.headPitch = lerp(pose.headPitch, -0.15, s);
    pose.tailPitch = lerp(pose.tailPitch, 0.1, s);
    for (int leg = 0; leg < 4; ++leg) {
        const bool front = isFrontLeg(leg);
        pose.hipAngles[leg] = lerp(pose.hipAngles[leg], front ? -0.6 : 0.55, s);
        pose.kneeAngles[leg] = lerp(pose.kneeAngles[leg], front ? 1.1 : -0.75, s);
    }
}

void creatureSkeleton(std::array<JointFrame, creatureJointCount>& frames, const WildlifeAnimal& animal)
{
    CreaturePose pose;
    applyCreatureStatePose(pose, animal);

    JointFrame torso;
    torso.origin = pose.bodyOffset;
    const double cr = std::cos(pose.bodyRoll);
    const double sr = std::sin(pose.bodyRoll);
    // Positive roll tips the back toward -x, so a carcass ends up on its left side.
    torso.xAxis = Vec3{cr, sr, 0.0};
    torso.yAxis = Vec3{-sr, cr, 0.0};
    torso.zAxis = Vec3{0.0, 0.0, 1.0};
    frames[0] = torso;

    const Vec3 headOrigin = torso.map(Vec3{pose.headOffset.x, headRest.y + pose.headOffset.y,
                                           headRest.z + pose.headOffset.z});
    frames[1] = rotatedAboutX(torso, headOrigin, pose.headPitch);

    const std::array<double, 2> earSide{-0.077, 0.077};
    const std::array<double, 2> earLag{0.0, 2.2};
    for (int ear = 0; ear < 2; ++ear) {
        const Vec3 origin = frames[1].map(Vec3{earSide[ear], 0.1, -0.105});
        // The lag keeps the two ears out of step. A carcass has its timer frozen at death, so its
        // ears stop flicking.
        const double angle = pose.earAngle + 0.025 * std::sin(2.0 * pose.earClock + earLag[ear]);
        frames[2 + ear] = rotatedAboutX(frames[1], origin, angle);
    }

    frames[4] = rotatedAboutX(torso, torso.map(tailRest), pose.tailPitch);

    for (int leg = 0; leg < 4; ++leg) {
        const detail::CreatureLegRest rest = detail::creatureLegRest(leg);
        const JointFrame upper = rotatedAboutX(torso, torso.map(rest.hip), pose.hipAngles[leg]);
        frames[5 + 2 * leg] = upper;
        // The knee angle is relative to the upper leg, matching solveCreatureLeg, which subtracts
        // the hip angle from it.
        frames[6 + 2 * leg] = rotatedAboutX(upper, upper.map(rest.knee), pose.kneeAngles[leg]);
    }
}

void addJointHurtVolume(std::vector<Collider>& volumes, const JointFrame& worldJoint, const Vec3& jointRestPoint,
                        int32_t region, const Vec3& restCentre, const Vec3& restHalfExtents)
{
    Collider volume;
    // Joint axes are unit length, so the offset is scaled here. For the head, (0, 0.8, -0.67) less
    // the pivot is (0, 0.01, -0.18), or (0, 0.0072, -0.1296) after scaling.
    volume.box.centre = worldJoint.map((restCentre - jointRestPoint) * creatureScale);
    volume.box.halfExtents = restHalfExtents * creatureScale;
    volume.box.axes = {worldJoint.xAxis, worldJoint.yAxis, worldJoint.zAxis};
    volume.partId = 0;
    volume.ownerId = region;
    volumes.push_back(volume);
}

namespace {

// A limb box around the segment from a to b: radius r across, the length plus e at
// each end along it.
Collider segmentVolume(const Vec3& a, const Vec3& b, double radius, double endExtra, int32_t region)
{
    const Vec3 span = b - a;
    // The qualified call is needed because the local length hides the function, even in its own
    // initializer. The floor keeps the division below finite when both ends coincide.
    const double length = std::max(korvale::length(span), 1e-12);
    const Vec3 along = span * (1.0 / length);
    // A cross product with a nearly parallel vector is too short to normalise well, so a segment
    // close to z uses x as the helper instead.
    const Vec3 helper = std::fabs(along.z) > 0.9 ? Vec3{1.0, 0.0, 0.0} : Vec3{0.0, 0.0, 1.0};
    const Vec3 across = cross(along, helper);
    const Vec3 normal = across * (1.0 / std::max(korvale::length(across), 1e-12));
    Collider volume;
    volume.box.centre = (a + b) * 0.5;
    volume.box.axes = {normal, along, cross(normal, along)};
    volume.box.halfExtents = Vec3{radius, length * 0.5 + endExtra, radius};
    volume.partId = 0;
    volume.ownerId = region;
    return volume;
}

}  // namespace

std::vector<Collider> posedCreatureMesh(const WildlifeAnimal& animal)
{
    std::vector<Collider> volumes;
    if (animal.kind != coyoteKind) {
        return volumes;
    }
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, animal);
    const double heading = animal.heading;
    const double ch = std::cos(heading);
    const double sh = std::sin(heading);
    // Rotation about y: heading 0 faces -z, and a quarter turn faces -x.
    const auto turn = [&](const Vec3& v) { return Vec3{v.x * ch + v.z * sh, v.y, -v.x * sh + v.z * ch}; };
    std::array<JointFrame, creatureJointCount> world;
    for (std::size_t i = 0; i < creatureJointCount; ++i) {
        // Scale comes before the turn and the move, so the animal's position is not scaled. The
        // axes are turned but not scaled, since box sizes get creatureScale separately.
        world[i].origin = turn(frames[i].origin * creatureScale) + animal.position;
        world[i].xAxis = turn(frames[i].xAxis);
        world[i].yAxis = turn(frames[i].yAxis);
        world[i].zAxis = turn(frames[i].zAxis);
    }
    volumes.reserve(10);
    addJointHurtVolume(volumes, world[0], Vec3{}, torsoHurtRegion, Vec3{0.0, 0.635, -0.03},
                       Vec3{0.18, 0.215, 0.47});
    addJointHurtVolume(volumes, world[1], headRest, headHurtRegion, Vec3{0.0, 0.8, -0.67},
                       Vec3{0.135, 0.14, 0.2});
    for (int leg = 0; leg < 4; ++leg) {
        const JointFrame& upper = world[5 + 2 * leg];
        const JointFrame& lower = world[6 + 2 * leg];
        const detail::CreatureLegRest rest = detail::creatureLegRest(leg);
        // lower.map would not do here: the frame is already in world units while rest.foot is a
        // model length, so the offset needs its own scaling.
        const Vec3 foot = lower.origin + (lower.xAxis * rest.foot.x + lower.yAxis * rest.foot.y
                                          + lower.zAxis * rest.foot.z) * creatureScale;
        // These radii are used as world lengths and are not multiplied by creatureScale, so they
        // do not follow a change to it.
        const double thighRadius = isFrontLeg(leg) ? 0.0432 : 0.0576;
        volumes.push_back(segmentVolume(upper.origin, lower.origin, thighRadius, 0.35 * thighRadius,
                                        firstLegHurtRegion + leg));
        volumes.push_back(segmentVolume(lower.origin, foot, 0.0288, 0.01008, firstLegHurtRegion + leg));
    }
    return volumes;
}

}  // namespace korvale

namespace korvale::detail {

// Knee and foot have no x offset, so a leg bends in a single plane, which the two-bone solve
// depends on.
CreatureLegRest creatureLegRest(int leg)
{
    const double s = legSide(leg);
    if (isFrontLeg(leg)) {
        return {Vec3{s * 0.108, 0.61, -0.265}, Vec3{0.0, -0.265, 0.024}, Vec3{0.0, -0.309, -0.076}};
    }
    return {Vec3{s * 0.108, 0.6, 0.29}, Vec3{0.0, -0.245, -0.092}, Vec3{0.0, -0.329, 0.08}};
}

void solveCreatureLeg(int leg, const Vec3& footTarget, const Vec3& bodyOffset, double bodyRoll, double& hipAngle,
                      double& kneeAngle)
{
    const CreatureLegRest rest = creatureLegRest(leg);
    const Vec3 local = footTarget - bodyOffset;
    // Undoes the torso roll to get the foot in torso space. The x part is dropped because both
    // joints turn about x and cannot move the foot sideways.
    const double y = -std::sin(bodyRoll) * local.x + std::cos(bodyRoll) * local.y;
    const double z = local.z;
    const double dy = rest.hip.y - y;
    const double dz = rest.hip.z - z;
    const double thigh = length(rest.knee);
    const double shin = length(rest.foot);
    // Keeps the triangle solvable and reach above zero for the division below. A foot beyond reach
    // leaves the leg almost straight and short of its target.
    const double reach = std::clamp(std::sqrt(dy * dy + dz * dz), std::fabs(thigh - shin) + 0.0001,
                                    thigh + shin - 0.0001);
    const double base = std::atan2(dz, dy);
    // Law of cosines: the angle at the hip between the thigh and the line to the foot. The clamp
    // keeps rounding from pushing acos out of its domain.
    const double bend = std::acos(std::clamp((thigh * thigh + reach * reach - shin * shin) / (2.0 * thigh * reach),
                                             -1.0, 1.0));
    // Two knee positions reach the same foot; the sign picks the one behind that line for front
    // legs and ahead of it for hind legs.
    const double upper = isFrontLeg(leg) ? base - bend : base + bend;
    const double lower = std::atan2(dz - thigh * std::sin(upper), dy - thigh * std::cos(upper));
    // The angles so far are measured from straight down. Subtracting each bone's rest direction
    // makes zero mean the rest pose, and the knee also loses the hip angle because its frame
    // inherits that turn.
    hipAngle = upper - std::atan2(-rest.knee.z, -rest.knee.y);
    kneeAngle = lower - std::atan2(-rest.foot.z, -rest.foot.y) - hipAngle;
}

}  // namespace korvale::detail
