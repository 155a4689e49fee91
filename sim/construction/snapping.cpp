/*
 * Turns an aim point and surface normal into places where a part, a storage region or a beam
 * fastener can go. nearestPartBox is the base: it picks a box and one of its faces, and both the
 * face snapping and the grid frame build on the SnapFrame it returns. Storage regions are laid out
 * in a GridFrame and then matched to a part that touches them. Factory slots, roof seams and
 * common beam holes have searches of their own, which report a failed match through a found flag.
 * None of this changes the World; the caller gets a proposal.
 */
#include "sim/construction/snapping.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "sim/collision/oriented_box.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "sim/vehicles/body_boxes.h"
#include "world/rotation.h"
#include "world/world.h"

// Dot products and squared lengths that feed a comparison are rounded to single
// precision first, so that the client's preview and the self-tests choose the same face
// on every build. Body panels are hollow: they are aimed at through their collision
// boxes, not through their bounding box.

namespace korvale {

namespace {

constexpr Vec3 unitX{1.0, 0.0, 0.0};
constexpr Vec3 unitY{0.0, 1.0, 0.0};
constexpr Vec3 unitZ{0.0, 0.0, 1.0};

bool isStockKind(int32_t kind)
{
    return (kind >= kindValue(PartKind::WeatheredPlank) && kind <= kindValue(PartKind::DeadwoodLog))
        || kind == kindValue(PartKind::FlatMetalSheet);
}

// The second modulo brings negative modes into 0..2: -1 becomes 2, and 4 becomes 1.
int32_t wrapMode(int32_t mode)
{
    return ((mode % 3) + 3) % 3;
}

float dotf(const Vec3& a, const Vec3& b)
{
    return static_cast<float>(dot(a, b));
}

// The direction made unit, or (0, 1, 0) when degenerate.
Vec3 unitOrUp(const Vec3& v)
{
    const double squared = dot(v, v);
    const float rounded = static_cast<float>(squared);
    // The limit applies to the squared length, so vectors up to 1e-6 long, or too long for a float
    // square, give the up axis.
    if (!std::isfinite(rounded) || rounded <= 1e-12f) {
        return unitY;
    }
    return v * (1.0 / std::sqrt(squared));
}

double component(const Vec3& v, int32_t i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// Turns an offset in the axes' own coordinates into the space the axes are given in; the caller
// adds the position.
Vec3 along(const std::array<Vec3, 3>& axes, const Vec3& local)
{
    return axes[0] * local.x + axes[1] * local.y + axes[2] * local.z;
}

// One coordinate on the face grid: clamped to the face, then onto a cell centre.
float faceCoordinate(float t, float half, bool grid, float g)
{
    const float h = std::max(half, 0.0f);
    t = std::clamp(t, -h, h);
    if (!grid) {
        return t;
    }
    const float width = 2.0f * h;
    // The first cell centre lies half a cell in from the low edge, or in the middle of a face
    // narrower than one cell. For half 0.25 and g 0.125 the centres are -0.1875, -0.0625, 0.0625
    // and 0.1875, and t = 0.1 goes to 0.0625.
    const float first = std::min(g, width) / 2.0f - width / 2.0f;
    // The small addend keeps the last cell when float division lands just below a whole number.
    const float last = std::max(0.0f, std::floor((h - first) / g + 1e-5f));
    const float index = std::clamp(std::round((t - first) / g), 0.0f, last);
    return first + index * g;
}

// Rodrigues' rotation of v about the unit axis k by theta.
Vec3 rotateAbout(const Vec3& k, double theta, const Vec3& v)
{
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    return v * c + cross(k, v) * s + k * (dot(k, v) * (1.0 - c));
}

// Positions of holes along one extent: 6.25 cm in from the low end, then every 12.5 cm.
int32_t holeCount(double extent)
{
    // An extent of 0.5 has four holes and 0.125 has one. An extent under 0.0625 gives zero or
    // less, so callers must test for that.
    return static_cast<int32_t>(std::floor((extent - 0.0625) * 8.0 + 1e-5)) + 1;
}

// The result is measured from the centre of the extent: hole 0 of a 0.5 m beam is at -0.1875.
double holePosition(double extent, int32_t index)
{
    return -extent / 2.0 + 0.0625 + 0.125 * index;
}

int32_t nearestHole(double extent, double coordinate)
{
    const int32_t count = holeCount(extent);
    const double index = std::round((coordinate + extent / 2.0 - 0.0625) / 0.125);
    // The extent must have at least one hole, since std::clamp needs a low bound no greater than
    // the high one; both callers check the count first.
    return static_cast<int32_t>(std::clamp(index, 0.0, static_cast<double>(count - 1)));
}

// Whether beam b (centre, axes, extents) has a hole through point p along u; its two
// other axes must put p on b's hole grid within 2 mm and inside b.
bool beamHasHole(const Vec3& centre, const std::array<Vec3, 3>& axes, const Vec3& size, const Vec3& p, const Vec3& u)
{
    int32_t holeAxis = -1;
    // Holes run only along the beam's x or y, so its length axis is not tried. The limit of 0.9999
    // lets the directions differ by about 0.8 degrees.
    for (int32_t i = 0; i < 2; ++i) {
        if (std::fabs(dotf(u, axes[i])) >= 0.9999f) {
            holeAxis = i;
        }
    }
    if (holeAxis < 0) {
        return false;
    }
    double offsetSquared = 0.0;
    for (int32_t i = 0; i < 3; ++i) {
        if (i == holeAxis) {
            continue;
        }
        const double extent = component(size, i);
        if (holeCount(extent) <= 0) {
            return false;
        }
        const double t = dot(p - centre, axes[i]);
        // A point up to 4 mm beyond the beam's end still counts as inside; the hole distance below
        // is the tighter test.
        if (std::fabs(static_cast<float>(t)) > static_cast<float>(extent / 2.0 + 0.004)) {
            return false;
        }
        const double off = t - holePosition(extent, nearestHole(extent, t));
        offsetSquared += off * off;
    }
    // The 2 mm limit holds for both offsets together: 1.5 mm on each axis gives 4.5e-6 and fails.
    return static_cast<float>(offsetSquared) <= 4e-6f;
}

}  // namespace

Vec3 SnapFrame::axis(int32_t mode) const
{
    switch (wrapMode(mode)) {
    case 1:
        return edgeA;
    case 2:
        return edgeB;
    default:
        return normal;
    }
}

// Drops the part of the aim along the normal and clamps the rest to the face, so the result lies
// on the face even when the aim does not. An unusable cell size falls back to 0.125 m.
Vec3 SnapFrame::gridPoint(bool grid, float cellSize, const Vec3& aim) const
{
    const float g = (std::isfinite(cellSize) && cellSize > 1e-6f) ? cellSize : 0.125f;
    const Vec3 d = aim - origin;
    const float a = faceCoordinate(dotf(d, edgeA), halfA, grid, g);
    const float b = faceCoordinate(dotf(d, edgeB), halfB, grid, g);
    return origin + edgeA * a + edgeB * b;
}

// Wraps the mode exactly as SnapFrame::axis does, so the name fits the axis returned for the same
// number.
const char* snapModeName(int32_t mode)
{
    switch (wrapMode(mode)) {
    case 1:
        return "Face edge A";
    case 2:
        return "Face edge B";
    default:
        return "Face normal";
    }
}

Vec3 GridFrame::toLocal(const Vec3& point, bool round) const
{
    const Vec3 d = point - origin;
    float local[3] = {dotf(d, axisX), dotf(d, axisY), dotf(d, axisZ)};
    if (round) {
        for (float& v : local) {
            // Rounds to the nearest eighth of a metre: 0.3 becomes 0.25.
            v = std::round(v * 8.0f) / 8.0f;
        }
    }
    return {local[0], local[1], local[2]};
}

// Turns the three axes and reads the angles back, because a turn about a free axis cannot be added
// to yaw, pitch and roll. A non-finite angle returns the pose unchanged, and a degenerate axis
// turns it about y.
PoseAngles rotateAnglesAboutAxis(float yaw, float pitch, float roll, float angle, const Vec3& axis)
{
    if (!std::isfinite(angle) || !std::isfinite(yaw) || !std::isfinite(pitch) || !std::isfinite(roll)) {
        return {yaw, pitch, roll};
    }
    const Vec3 k = unitOrUp(axis);
    const Vec3 x = rotateAbout(k, angle, rotateYawPitchRoll(yaw, pitch, roll, unitX));
    const Vec3 y = rotateAbout(k, angle, rotateYawPitchRoll(yaw, pitch, roll, unitY));
    const Vec3 z = rotateAbout(k, angle, rotateYawPitchRoll(yaw, pitch, roll, unitZ));
    return poseAnglesFromAxes(x, y, z);
}

Vec3 flushOffsetAlongNormal(const std::array<Vec3, 3>& axes, const Vec3& sizes, const Vec3& centre,
                            const Vec3& anchor, const Vec3& target, const Vec3& normal)
{
    const Vec3 n = unitOrUp(normal);
    // Half the box's thickness as seen along n. The move takes the anchor to the target, then
    // slides along n until the box just rests on the target's plane. With h = 0.1, an anchor at
    // the centre adds 0.1, and one on the face towards the target adds nothing.
    const double h = 0.5 * (std::fabs(dotf(axes[0], n)) * sizes.x + std::fabs(dotf(axes[1], n)) * sizes.y
                            + std::fabs(dotf(axes[2], n)) * sizes.z);
    return (target - anchor) + n * (h - dot(centre - anchor, n));
}

// Reads the angles from the part's world axes, as the stored angles are relative to its parent
// frame.
PoseAngles World::partWorldAngles(const Part& part) const
{
    const std::array<Vec3, 3> axes = partAxes(part);
    return poseAnglesFromAxes(axes[0], axes[1], axes[2]);
}

// Chooses a box first, then a face of it. With a usable normal the face is the one pointing most
// nearly along it; without one it is the face whose plane lies closest to the aim.
SnapFrame World::nearestPartBox(const Part& part, const Vec3& aim, const Vec3& surfaceNormal) const
{
    const Vec3 partCentre = partWorldPosition(part);
    const std::array<Vec3, 3> axes = partAxes(part);
    const Vec3 partExtents = partSize(part);
    const float normalSquared = static_cast<float>(dot(surfaceNormal, surfaceNormal));
    // A normal that is not finite, almost zero, or too long for a float square is treated as
    // missing.
    const bool usable = isFinite(surfaceNormal) && std::isfinite(normalSquared) && normalSquared > 1e-10f;

    Vec3 centre = partCentre;
    Vec3 extents = partExtents;
    bool projected = false;
    if (hasBodyBoxes(part.kind)) {
        const std::vector<LocalBox> boxes = bodyPartColliderBoxes(part);
        float best = FLT_MAX;
        for (const LocalBox& box : boxes) {
            const Vec3 c = partCentre + along(axes, box.centre);
            const Vec3 d = aim - c;
            const float dx = std::fabs(dotf(d, axes[0]));
            const float dy = std::fabs(dotf(d, axes[1]));
            const float dz = std::fabs(dotf(d, axes[2]));
            const float hx = static_cast<float>(box.size.x) / 2.0f;
            const float hy = static_cast<float>(box.size.y) / 2.0f;
            const float hz = static_cast<float>(box.size.z) / 2.0f;
            // Stays this large when the normal fits no axis, which pushes the score past the 0.04
            // limit below and leads to the whole part box.
            float plane = 1e9f;
            if (std::fabs(dotf(surfaceNormal, axes[2])) > 0.9f) {
                plane = std::fabs(dz - hz);
            } else if (std::fabs(dotf(surfaceNormal, axes[1])) > 0.9f) {
                plane = std::fabs(dy - hy);
            } else if (std::fabs(dotf(surfaceNormal, axes[0])) > 0.9f) {
                plane = std::fabs(dx - hx);
            }
            // Adds how far the aim lies outside the box on each axis to its distance from the face
            // plane. An aim exactly on the face the normal points along scores 0.
            const float score =
                std::max(0.0f, dx - hx) + std::max(0.0f, dy - hy) + std::max(0.0f, dz - hz) + plane;
            if (score < best) {
                best = score;
                centre = c;
                extents = box.size;
            }
        }
        // When no collision box is within 4 cm by score, the part's whole box is used. Its face
        // may lie off the visible surface, so projected later puts the plane through the aim
        // instead.
        if ((boxes.empty() || best > 0.04f) && usable) {
            centre = partCentre;
            extents = partExtents;
            projected = true;
        }
    }

    int32_t face = 0;
    float sign = 1.0f;
    if (usable) {
        const float d[3] = {dotf(surfaceNormal, axes[0]), dotf(surfaceNormal, axes[1]),
                            dotf(surfaceNormal, axes[2])};
        for (int32_t i = 1; i < 3; ++i) {
            if (std::fabs(d[i]) > std::fabs(d[face])) {
                face = i;
            }
        }
        sign = d[face] >= 0.0f ? 1.0f : -1.0f;
    } else {
        const Vec3 d = aim - centre;
        float along[3];
        float gap[3];
        for (int32_t i = 0; i < 3; ++i) {
            along[i] = dotf(d, axes[i]);
            // The distance to the nearer of the two face planes on this axis: with a half extent
            // of 0.5 and the aim at -0.48 the gap is 0.02, and the sign below then picks the
            // negative face.
            gap[i] = std::fabs(std::fabs(along[i]) - static_cast<float>(component(extents, i)) / 2.0f);
        }
        for (int32_t i = 1; i < 3; ++i) {
            if (gap[i] < gap[face]) {
                face = i;
            }
        }
        sign = along[face] >= 0.0f ? 1.0f : -1.0f;
    }

    SnapFrame frame;
    frame.axisIndex = face;
    frame.sign = sign;
    frame.normal = axes[static_cast<std::size_t>(face)] * static_cast<double>(sign);
    // The edges are the two remaining axes in index order: y and z for face 0, x and z for 1, x
    // and y for 2. They are not flipped with the sign, so opposite faces share edge directions.
    const int32_t a = face == 0 ? 1 : 0;
    const int32_t b = face == 2 ? 1 : 2;
    frame.edgeA = axes[static_cast<std::size_t>(a)];
    frame.edgeB = axes[static_cast<std::size_t>(b)];
    frame.halfA = static_cast<float>(component(extents, a) / 2.0);
    frame.halfB = static_cast<float>(component(extents, b) / 2.0);
    frame.origin = projected ? centre + frame.normal * dot(aim - centre, frame.normal)
                             : centre + frame.normal * (component(extents, face) / 2.0);
    return frame;
}

// Starts from the grid point of the nearest face and replaces it when an attach face fits.
// faceMatched tells the caller which of the two it got.
SnapResult World::snapToAttachFace(const Part& target, bool grid, const Vec3& aim, const Vec3& surfaceNormal) const
{
    const SnapFrame frame = nearestPartBox(target, aim, surfaceNormal);
    SnapResult result;
    result.point = frame.gridPoint(grid, 0.125f, aim);
    result.normal = frame.normal;
    // Stock and body panels take the plain grid point and skip the attach faces.
    if (isStockKind(target.kind) || hasBodyBoxes(target.kind)) {
        return result;
    }
    const bool bearing = target.kind == kindValue(PartKind::Bearing);
    const Vec3 position = partWorldPosition(target);
    // Which half of a bearing the aim is on decides between its two faces.
    const bool upperHalf = bearing && dotf(aim - position, partVectorToWorld(target, unitY)) >= 0.0f;
    float best = FLT_MAX;
    for (const AttachFace& face : attachFaces(target)) {
        Vec3 centre = face.centre;
        if (bearing && face.turnsWithPart) {
            // The turning face's centre is stored for an unturned bearing, so the current turn
            // about the local y axis is applied before going to the world.
            centre = rotateYawPitchRoll(target.turnAngle, 0.0f, 0.0f, centre);
        }
        const Vec3 worldCentre = position + partVectorToWorld(target, centre);
        const Vec3 worldNormal = unitOrUp(partVectorToWorld(target, face.normal));
        const float alignment = dotf(worldNormal, frame.normal);
        const Vec3 gap = worldCentre - aim;
        const float distanceSquared = dotf(gap, gap);
        // For a bearing only the half matters, so its face is taken whatever the distance. Other
        // parts need a face centre within 0.25 m of the aim and a normal within 60 degrees.
        if (bearing) {
            if (face.turnsWithPart != upperHalf) {
                continue;
            }
        } else if (distanceSquared > 0.0625f || alignment < 0.5f) {
            continue;
        }
        // Alignment weighs little against distance. A straight face 0.1 m away scores 0.01 and
        // beats one 0.05 m away at alignment 0.5, which scores 0.015.
        const float score = distanceSquared + (1.0f - alignment) * 0.025f;
        if (score < best) {
            best = score;
            result.point = worldCentre;
            result.normal = worldNormal;
            result.turnsWithPart = face.turnsWithPart;
            result.faceMatched = true;
        }
    }
    return result;
}

// With a target the grid follows that part, and the onJeep and assemblyId arguments are ignored in
// favour of the part's own. Without one it follows the parent frame's origin and axes.
GridFrame World::gridFrameOnPart(const Part* target, bool onJeep, int32_t assemblyId, const Vec3& aim,
                                 const Vec3& surfaceNormal) const
{
    GridFrame frame;
    if (target != nullptr) {
        const SnapFrame face = nearestPartBox(*target, aim, surfaceNormal);
        const std::array<Vec3, 3> axes = partAxes(*target);
        // The origin is the face corner where both edge coordinates are lowest, so points on the
        // face have coordinates from 0 upwards along the edges.
        frame.origin = face.origin - face.edgeA * face.halfA - face.edgeB * face.halfB;
        frame.axisX = axes[0];
        frame.axisY = axes[1];
        frame.axisZ = axes[2];
        frame.onJeep = target->onJeep;
        frame.assemblyId = target->assemblyId;
        return frame;
    }
    frame.origin = assemblyPointToWorld(onJeep, assemblyId, Vec3{});
    frame.axisX = detail::frameVectorToWorld(*this, onJeep, assemblyId, unitX);
    frame.axisY = detail::frameVectorToWorld(*this, onJeep, assemblyId, unitY);
    frame.axisZ = detail::frameVectorToWorld(*this, onJeep, assemblyId, unitZ);
    frame.onJeep = onJeep;
    frame.assemblyId = assemblyId;
    return frame;
}

// The corners are in the grid frame's coordinates and may come in any order, because the half size
// uses absolute differences. The region is only returned, not stored.
Storage World::storageRegionFromCorners(const GridFrame& frame, const Vec3& a, const Vec3& b) const
{
    const Vec3 middle = (a + b) * 0.5;
    const Vec3 worldCentre = frame.origin + frame.axisX * middle.x + frame.axisY * middle.y + frame.axisZ * middle.z;
    const Vec3 centre = worldPointToAssembly(frame.onJeep, frame.assemblyId, worldCentre);
    const Vec3 half{std::fabs(a.x - b.x) / 2.0, std::fabs(a.y - b.y) / 2.0, std::fabs(a.z - b.z) / 2.0};
    // The frame's axes in the parent's axes: the parent's are those of an unturned part there.
    const Vec3 px = detail::frameVectorToWorld(*this, frame.onJeep, frame.assemblyId, unitX);
    const Vec3 py = detail::frameVectorToWorld(*this, frame.onJeep, frame.assemblyId, unitY);
    const Vec3 pz = detail::frameVectorToWorld(*this, frame.onJeep, frame.assemblyId, unitZ);
    // Dot products with the parent's axes undo its rotation; this works because the axes are unit
    // length and perpendicular.
    auto inParent = [&](const Vec3& v) { return Vec3{dot(v, px), dot(v, py), dot(v, pz)}; };
    const PoseAngles angles =
        poseAnglesFromAxes(inParent(frame.axisX), inParent(frame.axisY), inParent(frame.axisZ));

    Storage region;
    region.id = 0;
    // The corners describe the box before its own rotation, while the angles hold the turn. They
    // are not its true corners once an angle is non-zero.
    region.minCorner = centre - half;
    region.maxCorner = centre + half;
    region.onJeep = frame.onJeep;
    region.assemblyId = frame.assemblyId;
    region.yaw = angles.yaw;
    region.pitch = angles.pitch;
    region.roll = angles.roll;
    region.condition = 100.0f;
    return region;
}

// Returns the preferred part if it touches the region, otherwise the first touching part in list
// order, which need not be the nearest, or 0 when none does.
int32_t World::findStorageHostPart(const Storage& region, int32_t preferredPartId) const
{
    const OrientedBox regionBox = storageBox(region);
    auto touches = [&](const Part& part) {
        if (part.assemblyId != region.assemblyId || part.onJeep != region.onJeep) {
            return false;
        }
        const OrientedBox own = partBox(part);
        const std::vector<LocalBox> boxes =
            hasBodyBoxes(part.kind) ? bodyPartColliderBoxes(part) : std::vector<LocalBox>{};
        // A panel without collision boxes (the folding soft top) offers its own box.
        if (boxes.empty()) {
            return own.overlaps(regionBox, 0.15f);
        }
        for (const LocalBox& local : boxes) {
            // Collision boxes share the panel's axes, so only the centre and half extents of the
            // copied box are replaced.
            OrientedBox box = own;
            box.centre = own.centre + along(own.axes, local.centre);
            box.halfExtents = local.size * 0.5;
            if (box.overlaps(regionBox, 0.15f)) {
                return true;
            }
        }
        return false;
    };
    if (preferredPartId != 0) {
        if (const Part* preferred = findPart(preferredPartId); preferred != nullptr && touches(*preferred)) {
            return preferredPartId;
        }
    }
    for (const Part& part : parts) {
        if (touches(part)) {
            return part.id;
        }
    }
    return 0;
}

// Tries the target's factory slots first. Only a target without slots goes on to the roof seam
// test, and held and target must share one parent frame for either.
FittingSnap World::snapToFittingSlot(const Part& held, const Part& target, const Vec3& aim) const
{
    FittingSnap snap;
    if (held.assemblyId != target.assemblyId || held.onJeep != target.onJeep) {
        return snap;
    }
    const Vec3 heldSize = partSize(held);
    // The list must stay alive until the end of the slot branch, since winner points into it.
    const std::vector<FittingSlot> slots = factoryFittingSlots(target);
    auto isRoadWheel = [](int32_t kind) {
        return kind == kindValue(PartKind::Wheel) || kind == kindValue(PartKind::SpokedRoadWheel);
    };
    float best = FLT_MAX;
    const FittingSlot* winner = nullptr;
    for (const FittingSlot& slot : slots) {
        if (slot.filled) {
            continue;
        }
        // The two road wheel kinds may replace each other; other parts need a slot of their own
        // kind, and in every case the size must agree within 1 mm.
        if (slot.part.kind != held.kind && !(isRoadWheel(slot.part.kind) && isRoadWheel(held.kind))) {
            continue;
        }
        const Vec3 slotSize = partSize(slot.part);
        if (std::fabs(slotSize.x - heldSize.x) > 0.001 || std::fabs(slotSize.y - heldSize.y) > 0.001
            || std::fabs(slotSize.z - heldSize.z) > 0.001) {
            continue;
        }
        const Vec3 d = aim - slot.worldPosition;
        const Vec3 excess{std::max(0.0f, std::fabs(dotf(d, slot.axes[0])) - static_cast<float>(slotSize.x / 2.0)),
                          std::max(0.0f, std::fabs(dotf(d, slot.axes[1])) - static_cast<float>(slotSize.y / 2.0)),
                          std::max(0.0f, std::fabs(dotf(d, slot.axes[2])) - static_cast<float>(slotSize.z / 2.0))};
        // The aim may be up to 0.45 m outside the slot's box. Among the slots that pass, the one
        // whose centre is nearest to the aim wins.
        if (dotf(excess, excess) > 0.2025f) {
            continue;
        }
        const float distance = dotf(d, d);
        if (distance < best) {
            best = distance;
            winner = &slot;
        }
    }
    if (!slots.empty()) {
        if (winner != nullptr) {
            const Vec3 fx = detail::frameVectorToWorld(*this, held.onJeep, held.assemblyId, unitX);
            const Vec3 fy = detail::frameVectorToWorld(*this, held.onJeep, held.assemblyId, unitY);
            const Vec3 fz = detail::frameVectorToWorld(*this, held.onJeep, held.assemblyId, unitZ);
            // Takes the slot's world axes into the held part's parent frame, because a part's
            // stored angles are relative to that frame.
            auto inFrame = [&](const Vec3& v) { return Vec3{dot(v, fx), dot(v, fy), dot(v, fz)}; };
            const PoseAngles angles =
                poseAnglesFromAxes(inFrame(winner->axes[0]), inFrame(winner->axes[1]), inFrame(winner->axes[2]));
            snap.found = true;
            snap.factorySlot = true;
            snap.position = winner->worldPosition;
            snap.contactPoint = winner->attachPoint;
            snap.yaw = angles.yaw;
            snap.pitch = angles.pitch;
            snap.roll = angles.roll;
            snap.parentPartId = winner->supportPartId;
            snap.onRotatingFace = winner->followsBearing;
            snap.slotIndex = winner->componentSlot;
        }
        // Reached whenever the target has slots, so a target with no fitting slot ends here with
        // found still false.
        return snap;
    }

    if (held.kind != kindValue(PartKind::BusRoofSection) || target.kind != kindValue(PartKind::BusRoofSection)) {
        return snap;
    }
    const std::array<Vec3, 3> h = partAxes(held);
    const std::array<Vec3, 3> t = partAxes(target);
    for (std::size_t i = 0; i < 3; ++i) {
        // All three axes must point the same way, not just be parallel: a section turned end for
        // end gives -1 and is refused.
        if (dotf(h[i], t[i]) < 0.9999f) {
            return snap;
        }
    }
    const Vec3 targetSize = partSize(target);
    // Only the cross section must match; the lengths along z may differ.
    if (std::fabs(targetSize.x - heldSize.x) > 0.01 || std::fabs(targetSize.y - heldSize.y) > 0.01) {
        return snap;
    }
    const Vec3 targetCentre = partWorldPosition(target);
    const Vec3 d = aim - targetCentre;
    const float z = dotf(d, t[2]);
    const float length = static_cast<float>(targetSize.z);
    // The aim must be near one end, from 18 cm inside it to 3 cm beyond. For a 2 m section that
    // means |z| from 0.82 to 1.03.
    if (std::fabs(z) < 0.5f * length - 0.18f || std::fabs(z) > 0.5f * length + 0.03f
        || std::fabs(dotf(d, t[0])) > static_cast<float>(0.5 * targetSize.x + 0.03)
        || std::fabs(dotf(d, t[1])) > static_cast<float>(0.5 * targetSize.y + 0.03)) {
        return snap;
    }
    const double s = z >= 0.0f ? 1.0 : -1.0;
    // The centres lie half the sum of the lengths apart, so a 1 m section joins a 2 m one at 1.5
    // m.
    const Vec3 centre = targetCentre + t[2] * (s * (heldSize.z + targetSize.z) / 2.0);
    // Another section already in the place refuses the seam.
    for (const Part& other : parts) {
        // Skips the held section's own record; id 0 has no record to skip. The target stays in the
        // loop and passes because it only touches the new place.
        if (other.kind != kindValue(PartKind::BusRoofSection) || other.assemblyId != held.assemblyId ||
            other.onJeep != held.onJeep || (held.id != 0 && other.id == held.id)) {
            continue;
        }
        const OrientedBox box = partBox(other);
        bool overlaps = true;
        for (std::size_t i = 0; i < 3; ++i) {
            const double gap = std::fabs(dot(box.centre - centre, t[i]));
            double projected = 0.0;
            for (std::size_t j = 0; j < 3; ++j) {
                // The other box's half extent as seen along the target's axis, which also covers
                // sections that are turned.
                projected += std::fabs(dot(box.axes[j], t[i])) * component(box.halfExtents, static_cast<int32_t>(j));
            }
            // One axis with enough distance is enough to keep the sections apart. The 15 mm
            // allowance lets end-to-end neighbours touch despite rounding.
            if (gap >= component(heldSize, static_cast<int32_t>(i)) / 2.0 + projected - 0.015) {
                overlaps = false;
            }
        }
        if (overlaps) {
            return snap;
        }
    }
    snap.found = true;
    snap.position = centre;
    // Moves the aim along the length onto the target's end plane and keeps its sideways offset.
    snap.contactPoint = aim + t[2] * (s * length / 2.0 - z);
    return snap;
}

// Looks for a hole of a whose line also passes through a hole of b, and keeps the one nearest to
// a's attach point. The order matters, since only a's attach point guides the search.
BeamHoleMatch World::commonBeamHole(const Part& a, const Part& b) const
{
    BeamHoleMatch match;
    if (a.kind != kindValue(PartKind::WoodenMbk) || b.kind != kindValue(PartKind::WoodenMbk)) {
        return match;
    }
    const Vec3 sizeA = partSize(a);
    const Vec3 sizeB = partSize(b);
    const int32_t countA = holeCount(sizeA.z);
    if (countA <= 0) {
        return match;
    }
    const Vec3 centreA = partWorldPosition(a);
    const Vec3 centreB = partWorldPosition(b);
    const std::array<Vec3, 3> axesA = partAxes(a);
    const std::array<Vec3, 3> axesB = partAxes(b);
    const Vec3 attach = assemblyPointToWorld(a.onJeep, a.assemblyId, a.attachPoint);
    const int32_t nearest = nearestHole(sizeA.z, dot(attach - centreA, axesA[2]));

    double bestDistance = DBL_MAX;
    // Only the hole station nearest to the attach point and its two neighbours are tried, cut off
    // at the beam's ends. Beams that share a hole further along give no match.
    for (int32_t k = std::max(0, nearest - 1); k <= std::min(countA - 1, nearest + 1); ++k) {
        const Vec3 station = centreA + axesA[2] * holePosition(sizeA.z, k);
        // Holes run across the beam along its x or y axis, on the grid of the other one.
        for (int32_t holeAxis = 0; holeAxis < 2; ++holeAxis) {
            const int32_t crossAxis = 1 - holeAxis;
            const double crossExtent = component(sizeA, crossAxis);
            const int32_t crossCount = holeCount(crossExtent);
            for (int32_t j = 0; j < crossCount; ++j) {
                const Vec3 p = station + axesA[static_cast<std::size_t>(crossAxis)] * holePosition(crossExtent, j);
                const Vec3 u = axesA[static_cast<std::size_t>(holeAxis)];
                if (!beamHasHole(centreB, axesB, sizeB, p, u)) {
                    continue;
                }
                const Vec3 gap = p - attach;
                const double distance = dot(gap, gap);
                // On equal distance the hole found first stays.
                if (distance >= bestDistance) {
                    continue;
                }
                bestDistance = distance;
                // The line spans both beams along the hole axis.
                const double halfA = component(sizeA, holeAxis) / 2.0;
                double halfB = 0.0;
                for (int32_t i = 0; i < 3; ++i) {
                    // Adds up b's half extents as seen along the hole, so the span is right
                    // whichever way b is turned.
                    halfB += std::fabs(dot(axesB[static_cast<std::size_t>(i)], u)) * component(sizeB, i) / 2.0;
                }
                const double mid = dot(centreB - p, u);
                // Distances are measured from p, which lies at a's centre along the hole axis. For
                // two 0.125 m beams stacked face to face, mid is 0.125 and the line runs from
                // -0.0625 to 0.1875.
                const double high = std::max(halfA, mid + halfB);
                const double low = std::min(-halfA, mid - halfB);
                match.found = true;
                match.first = p + u * high;
                match.second = p + u * low;
                match.axis = u;
            }
        }
    }
    return match;
}

}  // namespace korvale
