/*
 * Lays out where parts belong on a vehicle floor, as places in that floor's own frame.
 * vehicleBodyAnchors picks a table by the floor's kind, then stretches it by the ratio of the
 * floor's size to the default that bodyPanelSize gives. roofSectionPositions answers the narrower
 * question of roof places, by filtering that result for one bus frame and by its own arithmetic
 * for the other. Nothing is kept between calls: each one builds a new list and leaves the floor
 * unchanged.
 */
#include "sim/vehicles/body_panels.h"

#include <numbers>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/roadster_assembly.h"

// Anchor tables are written for each floor at its default size and scaled per axis to
// the floor's size, so a stretched bus keeps its panels on their sills.

namespace korvale {

namespace {

// Half a turn in radians, not the number one half.
constexpr float half = std::numbers::pi_v<float>;
constexpr float quarterBack = -std::numbers::pi_v<float> / 2.0f;

// The initialiser is positional, so it must follow the field order of BodyAnchor. Only the pointer
// to the name is stored, so the text must outlive the list; the callers here pass string literals.
void add(std::vector<BodyAnchor>& list, const char* name, PartKind kind, const Vec3& position, const Vec3& size,
         const Vec3& anchorPoint, float yaw = 0.0f)
{
    list.push_back(BodyAnchor{kindValue(kind), position, size, anchorPoint, yaw, 0.0f, 0.0f, name});
}

// Heights of parts standing on the floor are worked out from the sill: a side panel 1.748118 high
// centred at 1.367118 has its lower edge at 1.367118 - 0.874059 = 0.493059. Changing a height
// therefore means moving the centre by half as much, or the part leaves its anchor point.
std::vector<BodyAnchor> referenceBusAnchors()
{
    std::vector<BodyAnchor> a;
    const double sill = referenceBusFloorTop;
    const Vec3 sideSize{0.117043, 1.748118, 0.8};
    add(a, "Bonnet front hinge", PartKind::BusBonnet, {0, 0.726141, -4.25}, {2.4384, 0.986118, 1.9},
        {0, 0.322729, -5.18});
    add(a, "Windshield sill", PartKind::BusWindshield, {0, 1.541929, -3.282381}, {2.4384, 1.524, 0.5},
        {0, 0.779929, -3.282381});
    // Ten sections, each 1 long and 1 apart, meet edge to edge from z -3.35 to 6.65.
    for (int i = 0; i < 10; ++i) {
        const double z = -2.85 + i;
        add(a, "Roof gutter", PartKind::BusRoofSection, {0, 2.393576, z}, {2.4384, 0.376518, 1}, {0, 2.205318, z});
    }
    // Panels are 0.8 long and 0.8 apart, except for the jump from 1.46 to 4.66. That leaves 1.86
    // to 4.26 open, exactly the 2.4 of the wheel arch centred at 3.06.
    const double sillZ[] = {-0.94, -0.14, 0.66, 1.46, 4.66, 5.46, 6.26};
    const double compartmentZ[] = {-0.500476, 1.168571};
    for (const double s : {-1.0, 1.0}) {
        // The side at negative x gets the same parts turned half a turn, so the face that points
        // outwards at positive x points outwards here too.
        const float yaw = s < 0.0 ? half : 0.0f;
        const double x = 1.189939 * s;
        for (const double z : sillZ) {
            add(a, "Side panel sill", PartKind::BusWindowPanel, {x, 1.367118, z}, sideSize, {x, sill, z}, yaw);
        }
        add(a, "Circular rear wheel housing", PartKind::BusWheelArch, {x, 1.129553, 3.06}, {0.409651, 2.223247, 2.4},
            {x, 0.017929, 3.06}, yaw);
        // The sides differ only ahead of z -1.34. Here three panels close the wall without a gap:
        // -2.14 to -1.34, -2.75 to -2.14 and -3.35 to -2.75.
        if (s < 0.0) {
            add(a, "Driver side sill", PartKind::BusWindowPanel, {x, 1.367118, -1.74}, sideSize, {x, sill, -1.74}, yaw);
            add(a, "Driver quarter window", PartKind::BusWindowPanel, {x, 1.367118, -2.445}, {0.117043, 1.748118, 0.61},
                {x, sill, -2.445}, yaw);
            add(a, "Driver front sill", PartKind::BusWindowPanel, {x, 1.367118, -3.05}, {0.117043, 1.748118, 0.6},
                {x, sill, -3.05}, yaw);
        } else {
            // On this side the 1.1 long entry door takes z -2.886587 to -1.786587, and the two
            // narrow windows fill what remains on either side of it, back to -1.34 and forward to
            // -3.35. Moving or widening the door means resizing both.
            add(a, "Entry rear quarter window", PartKind::BusWindowPanel, {x, 1.367118, -1.563294},
                {0.117043, 1.748118, 0.446587}, {x, sill, -1.563294}, yaw);
            add(a, "Entry front quarter window", PartKind::BusWindowPanel, {x, 1.367118, -3.118294},
                {0.117043, 1.748118, 0.463413}, {x, sill, -3.118294}, yaw);
        }
        for (const double z : compartmentZ) {
            add(a, "Skirt compartment rail", PartKind::BusSkirtCompartment, {0.994867 * s, 0.188259, z},
                {0.48768, 0.519953, 1.3}, {0.994867 * s, -0.071718, z}, yaw);
            add(a, "Compartment door hinges", PartKind::BusCompartmentDoor, {1.263091 * s, 0.188259, z},
                {0.039014, 0.484094, 1.24}, {1.263091 * s, -0.053788, z}, yaw);
        }
        add(a, "Steering kingpin", static_cast<PartKind>(20), {0.97536 * s, 0.125506, -3.95}, {0.25, 0.125, 0.25},
            {0.97536 * s, 0.069476, -3.95});
    }
    add(a, "Rear axle saddles", static_cast<PartKind>(5), {0, 0.080682, 3.06}, {2.5, 0.2, 0.3}, {0, 0.134471, 3.06});
    add(a, "Rear bumper hitch flange", PartKind::BallHitch, {0, 0.176941, 6.965828}, {0.3, 0.25, 0.5},
        {0, 0.136941, 6.725}, half);
    add(a, "Rear body sill", PartKind::BusRearPanel, {0, 1.479176, 6.625}, {2.4384, 1.972235, 0.16}, {0, sill, 6.625});
    // The anchor is the door's front edge: -2.336587 - 0.55 = -2.886587.
    add(a, "Folding entry frame", PartKind::BusEntryDoor, {1.2192, 1.084729, -2.336587}, {0.078029, 2.420471, 1.1},
        {1.2192, 1.084729, -2.886587});
    // The size comes from the kind's default while the position is a fixed number, so a changed
    // default would resize this part without moving its centre or anchor. The two entries that
    // follow work the same way.
    add(a, "Diesel engine cradle", static_cast<PartKind>(80), {0, 0.546847, -4.15}, partKindDefaultSize(80),
        {0, 0.021847, -4.15});
    add(a, "Front radiator support", static_cast<PartKind>(70), {0, 0.690282, -5.02}, partKindDefaultSize(70),
        {0, 0.270282, -5.02});
    add(a, "Battery tray", static_cast<PartKind>(72), {0.712013, 0.385482, -3.83873}, partKindDefaultSize(72),
        {0.712013, 0.255482, -3.83873});
    add(a, "Driver pedestal floor flange", static_cast<PartKind>(14), {-0.633984, 1.074487, -2.414476},
        {0.67, 1.162856, 0.810934}, {-0.633984, sill, -2.414476});
    // Two columns of nine benches, from z -1.5 to 6.1. The centre height is the sill plus half the
    // bench's 0.95.
    for (const double x : {-0.715, 0.715}) {
        for (int i = 0; i < 9; ++i) {
            const double z = -1.5 + 0.95 * i;
            add(a, "Two-person bench floor feet", static_cast<PartKind>(82), {x, 0.968059, z}, {0.83, 0.95, 0.6},
                {x, sill, z});
        }
    }
    // The tank's length is such that it holds exactly 227.1 litres at 375 litres per m^3.
    add(a, "Underfloor tank cradle", static_cast<PartKind>(61), {0, 0.043059, 4.78316}, {1.2, 0.5, 227.1 / 225.0},
        {0, -0.206941, 4.78316}, half);
    add(a, "Body filler flange", static_cast<PartKind>(83), {1.34, 0.606941, 4.55}, {0.18, 0.18, 0.12},
        {1.28, 0.606941, 4.55}, quarterBack);
    return a;
}

// Same scheme with a datum of 0.55, half of the 1.1 height that roofSectionPositions divides by: a
// side panel's lower edge is 1.525 - 0.975 = 0.55. Unlike on the reference bus, the skirt
// compartments and their doors are anchored at their top edges, for example 0.21 + 0.29 = 0.5.
std::vector<BodyAnchor> compactBusAnchors()
{
    std::vector<BodyAnchor> a;
    for (const double s : {-1.0, 1.0}) {
        add(a, "Steering kingpin", static_cast<PartKind>(20), {s, 0.14, -3.95}, {0.25, 0.125, 0.25}, {s, 0.0775, -3.95});
    }
    add(a, "Rear axle saddles", static_cast<PartKind>(5), {0, 0.09, 2.35}, {2.5, 0.2, 0.3}, {0, 0.15, 2.35});
    add(a, "Bonnet front hinge", PartKind::BusBonnet, {0, 0.81, -4.25}, {2.5, 1.1, 1.9}, {0, 0.36, -5.18});
    add(a, "Windshield sill", PartKind::BusWindshield, {0, 1.72, -3.35}, {2.5, 1.7, 0.5}, {0, 0.87, -3.35});
    for (int i = 0; i < 7; ++i) {
        const double z = -2.85 + i;
        add(a, "Roof gutter", PartKind::BusRoofSection, {0, 2.67, z}, {2.5, 0.42, 1}, {1.22, 2.49, z});
    }
    const double compartmentZ[] = {-0.85, 0.65};
    for (const double s : {-1.0, 1.0}) {
        const float yaw = s < 0.0 ? half : 0.0f;
        const double x = 1.22 * s;
        for (int i = 0; i < 7; ++i) {
            // Single precision, as the frame's model lays them out: the third is 0.0500001.
            const double z = static_cast<double>(-1.55f + 0.8f * static_cast<float>(i));
            add(a, "Side panel sill", PartKind::BusWindowPanel, {x, 1.525, z}, {0.12, 1.95, 0.8}, {x, 0.55, z}, yaw);
        }
        add(a, "Rear wheel housing", PartKind::BusWheelArch, {x, 1.26, 2.45}, {0.42, 2.48, 2.4}, {x, 0.55, 2.45}, yaw);
        // Only this side has panels ahead of z -1.95, because the entry door at positive x covers
        // -3.05 to -1.95.
        if (s < 0.0) {
            add(a, "Driver side sill", PartKind::BusWindowPanel, {x, 1.525, -2.35}, {0.12, 1.95, 0.8}, {x, 0.55, -2.35},
                yaw);
            add(a, "Driver front sill", PartKind::BusWindowPanel, {x, 1.525, -3.05}, {0.12, 1.95, 0.6}, {x, 0.55, -3.05},
                yaw);
        }
        for (const double z : compartmentZ) {
            add(a, "Skirt compartment rail", PartKind::BusSkirtCompartment, {1.02 * s, 0.21, z}, {0.5, 0.58, 1.3},
                {1.02 * s, 0.5, z}, yaw);
            add(a, "Compartment door hinges", PartKind::BusCompartmentDoor, {1.295 * s, 0.21, z}, {0.04, 0.54, 1.24},
                {1.295 * s, 0.48, z}, yaw);
        }
    }
    add(a, "Rear body sill", PartKind::BusRearPanel, {0, 1.65, 3.72}, {2.5, 2.2, 0.16}, {0, 0.55, 3.72});
    add(a, "Folding entry frame", PartKind::BusEntryDoor, {1.25, 1.21, -2.5}, {0.08, 2.7, 1.1}, {1.25, 1.21, -3.05});
    return a;
}

Vec3 scaled(const Vec3& v, const Vec3& factor)
{
    return {v.x * factor.x, v.y * factor.y, v.z * factor.z};
}

}  // namespace

// The range tests rely on the numeric order of PartKind, so a kind inserted inside a range is
// accepted as well. A zero result means "not a body kind" and must not be used as a divisor.
Vec3 bodyPanelSize(int32_t kind)
{
    const bool body = (kind >= kindValue(PartKind::BusFrame) && kind <= kindValue(PartKind::TrailerTailgate)) ||
                      kind == kindValue(PartKind::BusSkirtCompartment) ||
                      kind == kindValue(PartKind::BusCompartmentDoor) || kind == kindValue(PartKind::BusWheelArch) ||
                      kind == kindValue(PartKind::ReferenceBusFrame) ||
                      (kind >= kindValue(PartKind::RoadsterFloor) && kind <= kindValue(PartKind::RoadsterSoftTop));
    return body ? partKindDefaultSize(kind) : Vec3{};
}

// Kinds without a table return an empty list before any scaling, so the division below is reached
// only by the two bus frames and the trailer bed. A new scaled floor kind must also be accepted by
// bodyPanelSize, or its base would be zero.
std::vector<BodyAnchor> vehicleBodyAnchors(const Part& floor)
{
    std::vector<BodyAnchor> anchors;
    switch (static_cast<PartKind>(floor.kind)) {
    case PartKind::ReferenceBusFrame:
        anchors = referenceBusAnchors();
        break;
    case PartKind::BusFrame:
        anchors = compactBusAnchors();
        break;
    case PartKind::TrailerBed:
        add(anchors, "Tailgate hinges", PartKind::TrailerTailgate, {0, 0.06, 2}, {2.1, 0.5, 0.09}, {0, -0.19, 2});
        break;
    case PartKind::RoadsterFloor:
        // The roadster's points are laid out for its floor as it is, unscaled.
        return roadsterFastenerPoints();
    default:
        return anchors;
    }
    const Vec3 actual = partSize(floor);
    const Vec3 base = bodyPanelSize(floor.kind);
    // A floor at its default size gives 1 on each axis. At twice the default length, a side panel
    // at z 0.66 moves to 1.32 and grows from 0.8 to 1.6 long, so neighbours still meet; angles are
    // left as they are.
    const Vec3 factor{actual.x / base.x, actual.y / base.y, actual.z / base.z};
    for (BodyAnchor& anchor : anchors) {
        anchor.position = scaled(anchor.position, factor);
        anchor.size = scaled(anchor.size, factor);
        anchor.anchorPoint = scaled(anchor.anchorPoint, factor);
    }
    return anchors;
}

// The compact frame's points are computed here and not read from compactBusAnchors, so a change to
// the roof's count, height or spacing there must be repeated here.
std::vector<Vec3> roofSectionPositions(const Part& frame)
{
    std::vector<Vec3> points;
    if (frame.kind == kindValue(PartKind::BusFrame)) {
        const Vec3 size = partSize(frame);
        for (int i = 0; i < 7; ++i) {
            // The subtraction is in single precision, so a point can differ from the anchor
            // table's double value in the last digits; compare the two with a tolerance.
            const double offset = static_cast<double>(static_cast<float>(i) - 2.85f);
            // Dividing by 1.1 and 10.4 turns the frame's height and length into scale factors: a
            // frame 2.2 high puts the roof centres at 5.34.
            points.push_back({0.0, 2.67 * size.y / 1.1, offset * size.z / 10.4});
        }
    } else if (frame.kind == kindValue(PartKind::ReferenceBusFrame)) {
        // These points come already scaled and in table order, which runs from the lowest z to the
        // highest.
        for (const BodyAnchor& anchor : vehicleBodyAnchors(frame)) {
            if (anchor.kind == kindValue(PartKind::BusRoofSection)) {
                points.push_back(anchor.position);
            }
        }
    }
    return points;
}

}  // namespace korvale
