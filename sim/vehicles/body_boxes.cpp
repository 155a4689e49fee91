#include "sim/vehicles/body_boxes.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "sim/construction/part_geometry.h"
#include "sim/construction/part.h"
#include "sim/construction/part_bytes.h"
#include "sim/construction/part_kind.h"

// Each body list is written for the part at its kind's default size and scaled per
// axis to the part's size afterwards, so thicknesses grow with the part as well. The
// roadster panels scale themselves and are handed on unchanged. Where a slat curve is
// noted as single precision it is computed in float and widened, so that the body
// model and its collision agree to the bit.

namespace korvale {

namespace {

// The reference bus frame's height and the floor top (half of it), the datum of its
// sills, arches and stepwell.
constexpr double referenceFrameHeight = 0.9861176470588237;
constexpr double referenceFloorTop = 0.4930588235294118;

// The entry door's leaves: width across the doorway and thickness.
constexpr double doorLeafWidth = 0.55;
constexpr double doorLeafThickness = 0.08;

void add(std::vector<LocalBox>& boxes, const Vec3& centre, const Vec3& size)
{
    boxes.push_back(LocalBox{centre, size});
}

void appendFixed(std::vector<LocalBox>& boxes, const std::vector<LocalBox>& more)
{
    boxes.insert(boxes.end(), more.begin(), more.end());
}

// side: -1 the left (driver's) side, +1 the right.
void appendCompactWheelArch(std::vector<LocalBox>& boxes, double side)
{
    add(boxes, {0.815 * side, 0.47, 2.35}, {0.035, 0.5, 1.5});
    for (int j = 0; j < 12; ++j) {
        const float a = 0.125f * static_cast<float>(j) - 0.6875f;
        const float y = std::sqrt(std::max(0.0f, 0.5625f - a * a)) + 0.09f;
        add(boxes, {1.02 * side, static_cast<double>(y), static_cast<double>(a + 2.35f)}, {0.42, 0.055, 0.14});
    }
}

std::vector<LocalBox> compactBusFrame()
{
    std::vector<LocalBox> boxes;
    // Floor, top at 0.55.
    add(boxes, {-0.4, 0.51, 0.2}, {0.8, 0.08, 7.3});
    add(boxes, {0.4, 0.51, 0.95}, {0.8, 0.08, 5.8});
    add(boxes, {-1.025, 0.51, -0.95}, {0.45, 0.08, 5.0});
    add(boxes, {1.025, 0.51, -0.2}, {0.45, 0.08, 3.5});
    add(boxes, {-1.025, 0.51, 3.5}, {0.45, 0.08, 0.7});
    add(boxes, {1.025, 0.51, 3.5}, {0.45, 0.08, 0.7});
    add(boxes, {0.625, 0.51, -3.225}, {1.25, 0.08, 0.35});
    // Entry steps, from the door inward and up.
    for (int i = 0; i < 6; ++i) {
        add(boxes, {1.5 - 0.25 * i, -0.4 + 0.18 * i, -2.5}, {0.25, 0.06, 1.1});
    }
    // Rails, bumpers, crossmembers.
    add(boxes, {-0.75, 0.15, -0.55}, {0.13, 0.2, 8.95});
    add(boxes, {0.75, 0.15, -0.55}, {0.13, 0.2, 8.95});
    add(boxes, {0.0, 0.15, -5.18}, {2.5, 0.23, 0.16});
    add(boxes, {0.0, 0.15, 3.9}, {2.5, 0.23, 0.16});
    for (const double z : {-4.4, -3.3, -1.8, -0.3, 1.2, 2.8, 3.6}) {
        add(boxes, {0.0, 0.21, z}, {2.3, 0.12, 0.09});
    }
    // Rear and left skirts.
    add(boxes, {-1.22, 0.22, 3.77}, {0.025, 0.65, 0.22});
    add(boxes, {1.22, 0.22, 3.77}, {0.025, 0.65, 0.22});
    add(boxes, {-1.22, 0.22, -2.55}, {0.025, 0.65, 1.15});
    add(boxes, {0.0, 0.23, 3.86}, {2.44, 0.58, 0.025});
    appendCompactWheelArch(boxes, -1.0);
    appendCompactWheelArch(boxes, 1.0);
    return boxes;
}

std::vector<LocalBox> busBonnet()
{
    return {
        {{0.0, 0.33, 0.0}, {1.65, 0.44, 1.9}},
        {{-1.03, -0.05, 0.1}, {0.44, 0.18, 1.65}},
        {{1.03, -0.05, 0.1}, {0.44, 0.18, 1.65}},
        {{0.0, -0.1, -0.9}, {2.2, 0.82, 0.1}},
    };
}

std::vector<LocalBox> busWindshield()
{
    return {
        {{0.0, 0.0, 0.0}, {2.5, 1.7, 0.15}},
        {{-0.35, -0.65, 0.16}, {1.75, 0.3, 0.35}},
    };
}

std::vector<LocalBox> trailerBed()
{
    return {
        {{0.0, -0.24, 0.35}, {2.1, 0.09, 3.25}},
        {{-1.05, 0.06, 0.35}, {0.1, 0.51, 3.3}},
        {{1.05, 0.06, 0.35}, {0.1, 0.51, 3.3}},
        {{0.0, 0.06, -1.3}, {2.1, 0.51, 0.1}},
        {{-0.42, -0.29, -1.65}, {0.1, 0.12, 1.2}},
        {{0.42, -0.29, -1.65}, {0.1, 0.12, 1.2}},
    };
}

// An open box: its +x face is the opening that the compartment door covers.
std::vector<LocalBox> skirtCompartment()
{
    return {
        {{-0.19, 0.0, 0.0}, {0.03, 0.58, 1.3}},
        {{0.0, -0.275, 0.0}, {0.5, 0.03, 1.3}},
        {{0.0, 0.275, 0.0}, {0.5, 0.03, 1.3}},
        {{0.0, 0.0, -0.635}, {0.5, 0.58, 0.03}},
        {{0.0, 0.0, 0.635}, {0.5, 0.58, 0.03}},
    };
}

// The curved roof sheet as flat pieces along its profile, hanging 0.025 m below it.
std::vector<LocalBox> roofSection()
{
    static constexpr float profile[9][2] = {
        {-1.25f, -0.18f}, {-1.2f, -0.08f}, {-1.07f, 0.025f}, {-0.84f, 0.115f}, {0.0f, 0.18f},
        {0.84f, 0.115f},  {1.07f, 0.025f}, {1.2f, -0.08f},   {1.25f, -0.18f},
    };
    std::vector<LocalBox> boxes;
    for (int s = 0; s < 8; ++s) {
        const float dx = std::fabs(profile[s + 1][0] - profile[s][0]);
        const float dy = std::fabs(profile[s + 1][1] - profile[s][1]);
        const int pieces = static_cast<int>(std::max(std::ceil(dx / 0.21f), std::ceil(dy / 0.025f)));
        const double x0 = profile[s][0];
        const double y0 = profile[s][1];
        const double x1 = profile[s + 1][0];
        const double y1 = profile[s + 1][1];
        for (int k = 0; k < pieces; ++k) {
            const double ta = static_cast<double>(k) / pieces;
            const double tb = static_cast<double>(k + 1) / pieces;
            const double xa = x0 + (x1 - x0) * ta;
            const double xb = x0 + (x1 - x0) * tb;
            const double ya = y0 + (y1 - y0) * ta;
            const double yb = y0 + (y1 - y0) * tb;
            const double low = std::min(ya, yb) - 0.025;
            const double high = std::max(ya, yb);
            add(boxes, {(xa + xb) / 2.0, (low + high) / 2.0, 0.0}, {xb - xa, high - low, 1.0});
        }
    }
    return boxes;
}

// The compact bus's wheel arch panel: a top box over 24 upright slats whose lower ends
// trace an arch of radius 0.7.
std::vector<LocalBox> busWheelArch()
{
    std::vector<LocalBox> boxes;
    add(boxes, {0.0, 0.58, 0.0}, {0.12, 1.32, 2.4});
    for (int i = 0; i < 24; ++i) {
        const float z = 0.1f * (static_cast<float>(i) + 0.5f) - 1.2f;
        float b = -1.24f;
        if (std::fabs(z) < 0.7f) {
            b = std::sqrt(0.49f - z * z) - 1.17f;
        }
        b = std::max(b, -1.24f);
        if (!(b < -0.08f)) {
            continue;
        }
        add(boxes, {0.0, static_cast<double>((b - 0.08f) / 2.0f), static_cast<double>(z)},
            {0.12, static_cast<double>(-0.08f - b), 0.1});
    }
    return boxes;
}

// Skirts behind each rear arch, on the left also the one opposite the entry, then the
// rear skirt.
void appendReferenceSkirts(std::vector<LocalBox>& boxes)
{
    for (const double side : {-1.0, 1.0}) {
        add(boxes, {1.19 * side, 0.15, 4.68}, {0.025, 0.55, 0.8});
        add(boxes, {1.19 * side, 0.15, 5.52}, {0.025, 0.55, 0.8});
        add(boxes, {1.19 * side, 0.15, 6.28}, {0.025, 0.55, 0.64});
        if (side < 0.0) {
            add(boxes, {-1.19, 0.15, -2.336587}, {0.025, 0.55, 1.1});
        }
    }
    add(boxes, {0.0, 0.14, 6.65}, {2.38, 0.55, 0.025});
}

std::vector<LocalBox> referenceBusFrame()
{
    std::vector<LocalBox> boxes;
    appendFixed(boxes, referenceBusFrameMembers());
    appendFixed(boxes, referenceBusFrameRails());
    appendFixed(boxes, referenceBusWheelArchBoxes());
    appendFixed(boxes, referenceBusStepwellBoxes());
    appendReferenceSkirts(boxes);
    return boxes;
}

// The folding door's two leaves at its default size, following its opening.
std::vector<LocalBox> entryDoorLeaves(const Part& door)
{
    std::vector<LocalBox> leaves;
    for (int32_t leaf : {0, 1}) {
        const DoorLeafPose pose = doorSwingOffset(leaf, door.openFraction());
        const float a = std::fabs(pose.angle);
        const double sa = static_cast<double>(std::sin(a));
        const double ca = static_cast<double>(std::cos(a));
        leaves.push_back(LocalBox{{pose.x, pose.y, pose.z},
                                  {doorLeafWidth * sa + doorLeafThickness * ca, 2.7,
                                   doorLeafWidth * ca + doorLeafThickness * sa}});
    }
    return leaves;
}

// The list of a bus or trailer body kind at its default size; empty for other kinds.
std::vector<LocalBox> defaultBodyList(const Part& part)
{
    const int32_t kind = part.kind;
    switch (static_cast<PartKind>(kind)) {
    case PartKind::BusEntryDoor:
        return entryDoorLeaves(part);
    case PartKind::BusFrame:
        return compactBusFrame();
    case PartKind::BusBonnet:
        return busBonnet();
    case PartKind::BusWindshield:
        return busWindshield();
    case PartKind::BusRoofSection:
        return roofSection();
    case PartKind::BusWindowPanel:
    case PartKind::BusRearPanel:
    case PartKind::TrailerTailgate:
    case PartKind::BusCompartmentDoor:
        return {LocalBox{{}, partKindDefaultSize(kind)}};
    case PartKind::TrailerBed:
        return trailerBed();
    case PartKind::BusSkirtCompartment:
        return skirtCompartment();
    case PartKind::BusWheelArch:
        return busWheelArch();
    case PartKind::ReferenceBusFrame:
        return referenceBusFrame();
    default:
        return {};
    }
}

bool isRoadsterPanelKind(int32_t kind)
{
    return (kind >= kindValue(PartKind::RoadsterFloor) && kind <= kindValue(PartKind::RoadsterDashboard))
        || (kind >= kindValue(PartKind::RoadsterLeftFrontWing) && kind <= kindValue(PartKind::RoadsterSoftTop));
}

}  // namespace

bool hasBodyBoxes(int32_t partKind)
{
    return (partKind >= kindValue(PartKind::BusFrame) && partKind <= kindValue(PartKind::TrailerTailgate))
        || partKind == kindValue(PartKind::BusSkirtCompartment) || partKind == kindValue(PartKind::BusCompartmentDoor)
        || partKind == kindValue(PartKind::BusWheelArch) || partKind == kindValue(PartKind::ReferenceBusFrame)
        || (partKind >= kindValue(PartKind::RoadsterFloor) && partKind <= kindValue(PartKind::RoadsterDashboard))
        || (partKind >= kindValue(PartKind::RoadsterLeftFrontWing) && partKind <= kindValue(PartKind::RoadsterSoftTop));
}

namespace {

// Shaped parts' boxes as made, without the keeper.
std::vector<LocalBox> madeBodyPartColliderBoxes(const Part& part)
{
    if (isRoadsterPanelKind(part.kind)) {
        return roadsterPanelGeometry(part);
    }
    std::vector<LocalBox> boxes = defaultBodyList(part);
    if (boxes.empty()) {
        return boxes;
    }
    const Vec3 defaultSize = partKindDefaultSize(part.kind);
    const Vec3 size = partSize(part);
    const Vec3 factor{size.x / defaultSize.x, size.y / defaultSize.y, size.z / defaultSize.z};
    for (LocalBox& box : boxes) {
        box.centre = {box.centre.x * factor.x, box.centre.y * factor.y, box.centre.z * factor.z};
        box.size = {box.size.x * factor.x, box.size.y * factor.y, box.size.z * factor.z};
    }
    return boxes;
}

}  // namespace

std::shared_ptr<const std::vector<LocalBox>> keptBodyPartColliderBoxes(const Part& part)
{
    thread_local PartResultKeeper<std::shared_ptr<const std::vector<LocalBox>>> kept(1024);
    return kept.get(part, [](const Part& p) {
        return std::make_shared<const std::vector<LocalBox>>(madeBodyPartColliderBoxes(p));
    });
}

std::vector<LocalBox> bodyPartColliderBoxes(const Part& part)
{
    // A roadster panel's boxes are procedural (the soft top alone gives hundreds) and are
    // asked for several times a tick for parts that have not changed.
    if (isRoadsterPanelKind(part.kind)) {
        return *keptBodyPartColliderBoxes(part);
    }
    return madeBodyPartColliderBoxes(part);
}

DoorLeafPose doorSwingOffset(int32_t leaf, float fraction)
{
    // NaN clamps to closed: a door with a broken opening still blocks its doorway.
    const float f = fraction >= 0.0f ? std::fmin(fraction, 1.0f) : 0.0f;
    const float a = f * 1.4835298f;
    const double s = static_cast<double>(std::sin(a));
    const double c = static_cast<double>(std::cos(a));
    const double reach = leaf == 1 ? 0.825 : 0.275;
    return DoorLeafPose{-0.275 * s, 0.0, reach * c - 0.55, leaf == 1 ? a : -a};
}

std::vector<LocalBox> referenceBusFrameMembers()
{
    const double y = referenceFloorTop - 0.04;
    return {
        {{0.0, y, -3.133294}, {2.4, 0.08, 0.433413}},
        {{-0.775, y, -2.336587}, {0.85, 0.08, 1.16}},
        {{0.0, y, 0.316706}, {2.4, 0.08, 4.146587}},
        {{0.0, y, 3.06}, {1.56, 0.08, 1.34}},
        {{0.0, y, 4.05018}, {2.4, 0.08, 0.64036}},
        {{-0.83, y, 4.48036}, {0.74, 0.08, 0.22}},
        {{0.455, y, 4.48036}, {1.49, 0.08, 0.22}},
        {{0.0, y, 5.62018}, {2.4, 0.08, 2.05964}},
    };
}

std::vector<LocalBox> referenceBusFrameRails()
{
    std::vector<LocalBox> boxes;
    // The right rail is broken around the stepwell.
    add(boxes, {-0.74, 0.136941, 0.815}, {0.13, 0.2, 11.77});
    add(boxes, {0.74, 0.136941, -4.013294}, {0.13, 0.2, 2.113413});
    add(boxes, {0.74, 0.136941, 2.491706}, {0.13, 0.2, 8.416587});
    for (const double z : {-4.8, -3.9, -1.2, -0.3, 0.6, 1.5, 2.4, 3.3, 4.2, 5.1, 6.0}) {
        add(boxes, {0.0, 0.196941, z}, {2.3, 0.12, 0.09});
    }
    add(boxes, {0.0, 0.136941, -5.18}, {2.4384, 0.23, 0.16});
    add(boxes, {0.0, 0.136941, 6.725}, {2.4384, 0.23, 0.16});
    add(boxes, {0.0, 0.176941, 6.775}, {0.38, 0.28, 0.06});  // hitch plate
    return boxes;
}

std::vector<LocalBox> referenceBusStepwellBoxes()
{
    constexpr double z = -2.336587;
    constexpr double length = 1.16;
    constexpr double riser = 0.197224;
    return {
        {{1.36, -0.325835, z}, {0.32, 0.06, length}},
        {{1.04, -0.128612, z}, {0.32, 0.06, length}},
        {{1.19, -0.197224, z}, {0.02, riser, length}},
        {{0.72, 0.068612, z}, {0.32, 0.06, length}},
        {{0.87, 0.0, z}, {0.02, riser, length}},
        {{0.4, 0.265835, z}, {0.32, 0.06, length}},
        {{0.55, 0.197224, z}, {0.02, riser, length}},
        {{-0.055, 0.453059, z}, {0.59, 0.08, length}},  // landing
    };
}

std::vector<LocalBox> referenceBusWheelArchBoxes()
{
    std::vector<LocalBox> boxes;
    for (const double side : {-1.0, 1.0}) {
        for (const double axleZ : {-3.95, 3.06}) {
            for (int d = 0; d < 20; ++d) {
                // An arch of radius 0.67 over the axle.
                const double e = 0.067 * d - 0.6365;
                const double g = std::sqrt(std::max(0.0, 0.4489 - e * e)) + 0.5737411764705883;
                add(boxes, {1.005 * side, g - referenceFloorTop, axleZ + e}, {0.43, 0.035, 0.075});
                // Where the slat rises above the floor, a filler closes the gap below its
                // inner edge.
                if (g > referenceFrameHeight) {
                    add(boxes, {0.79 * side, (g + referenceFrameHeight) / 2.0 - referenceFloorTop, axleZ + e},
                        {0.028, g - referenceFrameHeight, 0.075});
                }
            }
        }
    }
    return boxes;
}

}  // namespace korvale
