// A swing is relative: it turns the stored pose by the change of open fraction, so the
// pose and the fraction stay consistent as long as every change of a hinged part's
// opening goes through World::startHingeSwing.

#include "sim/vehicles/hinged_parts.h"

#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/pose_angles.h"
#include "world/jeep_components.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;
constexpr float angle70 = static_cast<float>(70.0 * degree);
constexpr float angle65 = static_cast<float>(65.0 * degree);
constexpr float angle80 = static_cast<float>(80.0 * degree);
constexpr float angle90 = static_cast<float>(90.0 * degree);
constexpr float angle100 = static_cast<float>(100.0 * degree);

// The jeep bonnet's proxy (negative id) hinges at a fixed point of its frame.
const Vec3 jeepBonnetHinge{0.0, 0.18437, 0.525};
// Where the prefab trailer bed and bus frame carry their ball hitch, in the parent frame.
const Vec3 trailerBallHitchSpot{0.0, -0.35, 2.25};
const Vec3 busBallHitchSpot{0.0, 0.02, 4.05};
const Vec3 ballHitchSize{0.3, 0.25, 0.5};

// The part turned by R * Rk(angle) about its own axis k, the hinge keeping its place.
void turnAboutOwnAxis(Part& part, int32_t axis, float angle, const Vec3& hinge)
{
    // Multiplying by Rk(angle) on the right mixes only the two axes other than k, and k itself
    // stays put. With 90 degrees about x, the new y lies on the old z and the new z on the old -y.
    const RotationAxes r = rotationAxes(part.yaw, part.pitch, part.roll);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    RotationAxes turned = r;
    if (axis == 0) {
        turned.y = r.y * c + r.z * s;
        turned.z = r.z * c - r.y * s;
    } else if (axis == 1) {
        turned.x = r.x * c - r.z * s;
        turned.z = r.x * s + r.z * c;
    } else {
        turned.x = r.x * c + r.y * s;
        turned.y = r.y * c - r.x * s;
    }
    const PoseAngles angles = anglesOfAxes(turned);
    // The position is the part's origin, so a turn about the hinge must also shift it: position +
    // R * hinge has to be the same point before and after. The new offset comes from the recovered
    // angles because those are what is stored, and the old one must be taken before yaw, pitch and
    // roll are overwritten.
    const Vec3 before = rotateYawPitchRoll(part.yaw, part.pitch, part.roll, hinge);
    const Vec3 after = rotateYawPitchRoll(angles.yaw, angles.pitch, angles.roll, hinge);
    part.position = part.position + before - after;
    part.yaw = angles.yaw;
    part.pitch = angles.pitch;
    part.roll = angles.roll;
}

bool within(const Vec3& a, const Vec3& b, double tolerance)
{
    // Compared axis by axis, so the tolerance is a box, not a sphere; a NaN coordinate gives
    // false.
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance
        && std::fabs(a.z - b.z) <= tolerance;
}

// A coupler standing where, and shaped as, the prefab trailer and compact bus carry
// their ball hitch.
bool hasBallHitchShape(const World& world, const Part& part)
{
    if (part.onJeep || part.assemblyId <= 0) {
        return false;
    }
    const Part* parent = world.findPart(part.parentPartId);
    if (parent == nullptr || parent->assemblyId != part.assemblyId) {
        return false;
    }
    Vec3 spot;
    if (parent->kind == kindValue(PartKind::TrailerBed)) {
        spot = trailerBallHitchSpot;
    } else if (parent->kind == kindValue(PartKind::BusFrame)) {
        spot = busBallHitchSpot;
    } else {
        return false;
    }
    const RotationAxes p = rotationAxes(parent->yaw, parent->pitch, parent->roll);
    const RotationAxes own = rotationAxes(part.yaw, part.pitch, part.roll);
    // Dotting with the parent's axes undoes the parent's rotation, so the test holds whichever way
    // the bed or frame is turned.
    const Vec3 offset = part.position - parent->position;
    const Vec3 local{dot(offset, p.x), dot(offset, p.y), dot(offset, p.z)};
    // The hitch faces opposite to its parent, hence the negative z test. 0.9999 is the cosine of
    // about 0.8 degrees; spot and size must agree within 1 mm on each axis.
    return within(local, spot, 0.001) && dot(own.z, p.z) < -0.9999 && dot(own.y, p.y) > 0.9999
        && within(partSize(part), ballHitchSize, 0.001);
}

}  // namespace

bool isHingedPartKind(int32_t kind)
{
    // The bus entry door and the soft top belong here although hingeGeometry gives them no swing:
    // they still carry an open bit and an open fraction.
    switch (kind) {
    case kindValue(PartKind::Hood):
    case kindValue(PartKind::BusBonnet):
    case kindValue(PartKind::BusEntryDoor):
    case kindValue(PartKind::TrailerTailgate):
    case kindValue(PartKind::BusCompartmentDoor):
    case kindValue(PartKind::RoadsterBonnet):
    case kindValue(PartKind::RoadsterDoor):
    case kindValue(PartKind::RoadsterBootLid):
    case kindValue(PartKind::RoadsterLeftDoor):
    case kindValue(PartKind::RoadsterSoftTop):
        return true;
    default:
        return false;
    }
}

uint32_t hingeOpenBit(int32_t kind)
{
    return kind == kindValue(PartKind::BusBonnet) ? 2u : 1u;
}

HingeGeometry hingeGeometry(const Part& part)
{
    // Hinge points scale with the part's size, so a resized part keeps its hinge in the same
    // relative place. A positive turn about x lifts the -z end toward the part's +y and a negative
    // one the +z end, so the sign must suit the edge the hinge is on: the hood hinges near +z and
    // takes +70 degrees, the bus bonnet near -z and takes -80.
    const Vec3 l = partSize(part);
    switch (part.kind) {
    case kindValue(PartKind::Hood):
        return {true, 0, part.id < 0 ? jeepBonnetHinge : Vec3{0.0, 0.16 * l.y / 0.556368172, 0.48 * l.z}, angle70};
    case kindValue(PartKind::BusBonnet):
        // At height 1.1 and length 1.9 the hinge lies at y -0.45, z -0.93, which is 0.02 m inside
        // the -z edge.
        return {true, 0, {0.0, -0.45 * l.y / 1.1, -0.93 * l.z / 1.9}, -angle80};
    case kindValue(PartKind::TrailerTailgate):
        return {true, 0, {0.0, -l.y / 2.0, 0.0}, angle90};
    case kindValue(PartKind::BusCompartmentDoor):
        // Hinged along its top edge: the bottom edge swings out toward +x and, being turned past
        // 90 degrees, ends slightly above the hinge.
        return {true, 2, {0.0, l.y / 2.0, 0.0}, angle100};
    case kindValue(PartKind::RoadsterBonnet):
        return {true, 0, {0.0, 0.0, l.z / 2.0}, angle70};
    case kindValue(PartKind::RoadsterDoor):
        // A positive turn about y carries the free +z edge toward +x; the left door takes the
        // negative angle and goes toward -x.
        return {true, 1, {0.0, 0.0, -l.z / 2.0}, angle70};
    case kindValue(PartKind::RoadsterBootLid):
        return {true, 0, {0.0, 0.02 * l.y / 0.12, -0.3 * l.z / 1.1}, -angle65};
    case kindValue(PartKind::RoadsterLeftDoor):
        return {true, 1, {0.0, 0.0, -l.z / 2.0}, -angle70};
    default:
        return {};
    }
}

bool Part::isOpen() const
{
    return (flags & hingeOpenBit(kind)) != 0u;
}

float Part::openFraction() const
{
    // A stored fraction of 0 or more overrides the open bit; a negative one means no swing is
    // under way and the bit alone decides.
    if (openAnimation >= 0.0f) {
        return std::fmin(openAnimation, 1.0f);
    }
    return isOpen() ? 1.0f : 0.0f;
}

void Part::rotateAboutHinge(bool verticalAxis, float angle, const Vec3& hinge)
{
    // Only the pose changes here. The open bit and the stored fraction stay as they were, so a
    // caller that opens or closes a part this way has to keep them in step itself.
    turnAboutOwnAxis(*this, verticalAxis ? 1 : 0, angle, hinge);
}

bool Part::setOpen(bool open)
{
    if (!isHingedPartKind(kind)) {
        return false;
    }
    const float target = open ? 1.0f : 0.0f;
    // Both tests are needed: a part caught mid-swing may already have the wanted bit while its
    // pose is at, say, 0.4, and then the remaining 0.6 still has to be turned.
    if (isOpen() == open && openFraction() == target) {
        return false;
    }
    // The swing must come before the bit changes, because it reads the current fraction through
    // the bit. With the bit set first, the change would come out as 0 and the pose would not turn.
    World::startHingeSwing(*this, target);
    flags = open ? (flags | hingeOpenBit(kind)) : (flags & ~hingeOpenBit(kind));
    // The swing left the target in openAnimation; -1 hands the decision back to the open bit.
    openAnimation = -1.0f;
    return true;
}

bool World::startHingeSwing(Part& part, float fraction)
{
    // NaN would pass both range comparisons, so it is refused by isfinite before it can reach the
    // stored pose.
    if (!isHingedPartKind(part.kind) || !std::isfinite(fraction) || fraction < 0.0f || fraction > 1.0f) {
        return false;
    }
    // Read before openAnimation is overwritten, since openFraction would otherwise return the new
    // value. Going from 0.25 to 1 turns a hood by 0.75 * 70 = 52.5 degrees, and going back to 0.25
    // turns it by the same amount the other way.
    const float current = part.openFraction();
    part.openAnimation = fraction;
    const float delta = fraction - current;
    if (delta == 0.0f) {
        return false;
    }
    const HingeGeometry geometry = hingeGeometry(part);
    // Kinds that do not swing still record the new fraction and return true; just their pose
    // stays.
    if (geometry.swings) {
        turnAboutOwnAxis(part, geometry.axis, delta * geometry.fullAngle, geometry.hinge);
    }
    return true;
}

bool World::toggleHingedPart(int32_t partId)
{
    Part* part = findPart(partId);
    if (part == nullptr || !isHingedPartKind(part->kind)) {
        return false;
    }
    // The bit picks the direction even mid-swing: a part marked open at fraction 0.4 is turned
    // back by 0.4 and ends closed.
    const bool open = !part->isOpen();
    startHingeSwing(*part, open ? 1.0f : 0.0f);
    const uint32_t bit = hingeOpenBit(part->kind);
    part->flags = open ? (part->flags | bit) : (part->flags & ~bit);
    part->openAnimation = -1.0f;
    return true;
}

void World::fixLegacyOpenBusDoors()
{
    for (Part& part : parts) {
        if (part.kind == kindValue(PartKind::BusEntryDoor) && part.isOpen()) {
            // The entry door has no swing in hingeGeometry, so its pose is turned directly, about
            // its -z edge. Nothing records that the turn was made: a second run would turn the
            // same door by another 90 degrees.
            part.rotateAboutHinge(true, -angle90, {0.0, 0.0, -partSize(part).z / 2.0});
        }
    }
}

void World::fixLegacyOpenRoadsterLids()
{
    for (Part& part : parts) {
        const bool bonnet = part.kind == kindValue(PartKind::RoadsterBonnet);
        if ((!bonnet && part.kind != kindValue(PartKind::RoadsterBootLid)) || !part.isOpen()) {
            continue;
        }
        // Older saves stored these lids turned about their far edge; undo that turn,
        // then open them again about the hinge they have now.
        const double halfLength = partSize(part).z / 2.0;
        // The old turning points are spelled out because hingeGeometry knows just the present
        // ones. For a boot lid 1.1 m long the undo pivots at z -0.55, while the reopening pivots
        // at z -0.3.
        if (bonnet) {
            part.rotateAboutHinge(false, angle70, {0.0, 0.0, halfLength});
        } else {
            part.rotateAboutHinge(false, -angle65, {0.0, 0.0, -halfLength});
        }
        // With the bit cleared and no fraction stored, the part reads as closed, so the swing
        // below covers the full angle; left set, it would measure no change.
        part.flags &= ~1u;
        startHingeSwing(part, 1.0f);
        part.flags |= 1u;
        part.openAnimation = -1.0f;
    }
}

void World::fixLegacyCouplerLinks()
{
    for (Part& part : parts) {
        if (part.kind != kindValue(PartKind::TrailerCoupler)) {
            continue;
        }
        // A part can be named by a hitched build in two ways: as the coupler that build hangs by,
        // or as the ball on the towing vehicle.
        bool hangsBy = false;
        bool isBall = false;
        for (const Assembly& build : assemblies) {
            if (!build.hitched) {
                continue;
            }
            if (build.id == part.assemblyId && build.couplerPartId == part.id) {
                hangsBy = true;
            }
            if (build.towParentId == part.assemblyId && build.hitchBallPartId == part.id) {
                isBall = true;
            }
        }
        // Hanging by the part wins over every other sign, so a coupler in use as one keeps its
        // kind even if it has the shape of a ball hitch.
        if (hangsBy) {
            continue;
        }
        if (isBall || hasBallHitchShape(*this, part)) {
            // Only the kind changes. The id stays, so a hitchBallPartId naming this part still
            // finds it, and isHitchHardwareValid accepts no other kind as a ball.
            part.kind = kindValue(PartKind::BallHitch);
        }
    }
}

// Returns a separate Part built from the jeep's own bonnet state; changing it does not change the
// World. The id of -1 is what makes hingeGeometry choose the jeep's fixed hinge point.
Part World::jeepHoodAsPart() const
{
    Part bonnet;
    bonnet.id = -1;
    bonnet.kind = kindValue(PartKind::Hood);
    bonnet.onJeep = true;
    bonnet.position = jeepComponentOffset(7);
    const float fraction = jeepBonnetAnimation >= 0.0f ? jeepBonnetAnimation : (jeepBonnetOpen ? 1.0f : 0.0f);
    // The flags follow the swing for the same reason as in setOpen, and openAnimation is then set
    // again because the swing has stored its target there.
    startHingeSwing(bonnet, fraction);
    bonnet.flags = jeepBonnetOpen ? 1u : 0u;
    bonnet.openAnimation = jeepBonnetAnimation;
    return bonnet;
}

}  // namespace korvale
