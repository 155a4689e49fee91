/*
 * Makes the decisions of the roadster check that need only the data passed in: where the ground is
 * flattest, how the parts are ordered, spaced and labelled, and whether a model report is within
 * its limits. A layout takes a site, appends entries row by row from the kind table, offsets each
 * within its group, and then builds a label text and a box from the projected anchor. Callers do
 * the drawing and reporting. The kind table is the only thing kept between calls; it is built on
 * first use and not changed afterwards.
 */
#include "selftest/vehicles/roadster_check_rules.h"

#include <algorithm>
#include <cmath>

#include "app/screens/item_names.h"
#include "gfx/collision.h"
#include "render/renderer/geometry_probes.h"
#include "sim/construction/part_kind.h"

namespace korvale {

namespace {

// Half the 1.18 m track and half the 2.032 m wheelbase.
constexpr double halfTrack = 0.59;
constexpr double halfWheelbase = 1.016;

}  // namespace

SiteChoice roadsterSpawnSite(const GroundSampler& ground)
{
    // Starts with a spread of 1e9 at (4000, 4000), so that default comes back when no candidate
    // has a smaller spread.
    SiteChoice best;
    const double contacts[4][2] = {
        {-halfTrack, -halfWheelbase}, {-halfTrack, halfWheelbase}, {halfTrack, -halfWheelbase}, {halfTrack, halfWheelbase}};
    // x runs from 4000 - 256 = 3744 to 4000 + 224 = 4224, the same 16 values as z, so the grid
    // reaches one step further below 4000 than above it.
    for (int i = -8; i <= 7; ++i) {
        const double x = 4000.0 + 32.0 * i;
        for (double z = 3744.0; z <= 4224.0; z += 32.0) {
            double low = 1e9;
            double high = -1e9;
            for (const auto& contact : contacts) {
                // An infinite height is cut to 1e9 or -1e9, so the spread cannot become infinity
                // minus infinity, which is NaN and would compare false with everything.
                const double h = std::clamp(static_cast<double>(ground(x + contact[0], z + contact[1])), -1e9, 1e9);
                low = std::min(low, h);
                high = std::max(high, h);
            }
            const double spread = high - low;
            if (spread < best.spread) {
                best = SiteChoice{x, z, spread};
            }
        }
    }
    return best;
}

SiteChoice partsLayoutSite(const GroundSampler& ground)
{
    SiteChoice best;
    for (int k = -8; k <= 8; ++k) {
        const double x = 4000.0 + 32.0 * k;
        for (int l = -8; l <= 8; ++l) {
            const double z = 4000.0 + 32.0 * l;
            double low = 0.0;
            double high = 0.0;
            // The first sample sets both ends, so no made-up starting value takes part in the
            // spread.
            bool first = true;
            // The samples reach 10 m to each side in x and 8 m in z, which takes in the x offsets
            // from -7.8 to 8.8 m that layoutGroupOffset gives.
            for (int a = -2; a <= 2; ++a) {
                for (int b = -2; b <= 2; ++b) {
                    const double h = ground(x + 5.0 * a, z + 4.0 * b);
                    low = first ? h : std::min(low, h);
                    high = first ? h : std::max(high, h);
                    first = false;
                }
            }
            const double spread = high - low;
            if (spread < best.spread) {
                best = SiteChoice{x, z, spread};
            }
        }
    }
    return best;
}

// Row order decides the order of the entries and so the numbers on their labels. A kind may stand
// in one row only, since each row takes every stock part of its kind. The group must be 0, 1 or 2,
// because the layout uses it as an index.
const std::vector<LayoutKind>& roadsterLayoutKinds()
{
    static const std::vector<LayoutKind> kinds{
        {kindValue(PartKind::RoadsterFloor), 0, "Body tub / floor"},
        {kindValue(PartKind::RoadsterBonnet), 0, "Bonnet"},
        {kindValue(PartKind::RoadsterLeftFrontWing), 0, "LH front wing"},
        {kindValue(PartKind::RoadsterRightFrontWing), 0, "RH front wing"},
        {kindValue(PartKind::RoadsterLeftDoor), 0, "LH door"},
        {kindValue(PartKind::RoadsterDoor), 0, "RH door"},
        {kindValue(PartKind::RoadsterLeftRearQuarter), 0, "LH quarter"},
        {kindValue(PartKind::RoadsterRightRearQuarter), 0, "RH quarter"},
        {kindValue(PartKind::RoadsterBootLid), 0, "Boot lid"},
        {kindValue(PartKind::RoadsterTailPanel), 0, "Rear panel"},
        {kindValue(PartKind::RoadsterWindshield), 0, "Windscreen"},
        {kindValue(PartKind::RoadsterDashboard), 0, "Dashboard"},
        {kindValue(PartKind::RoadsterSoftTop), 0, "Raised soft top"},
        {kindValue(PartKind::SpokedRoadWheel), 1, "Wheel"},
        {kindValue(PartKind::Bearing), 1, "Bearing"},
        {kindValue(PartKind::TrailerAxle), 1, "Rear axle"},
        {kindValue(PartKind::RoadsterEngine1275), 2, "1275 cc engine"},
        {kindValue(PartKind::CompactRadiator), 2, "Radiator"},
        {kindValue(PartKind::Battery45Ah), 2, "12 V battery"},
        {kindValue(PartKind::FuelTank), 2, "Fuel tank"},
        {kindValue(PartKind::RemoteFuelFiller), 2, "Fuel filler"},
        {kindValue(PartKind::DriverSeat), 2, "Driver seat"},
        {kindValue(PartKind::PassengerSeat), 2, "Passenger"},
        {kindValue(PartKind::SteeringAssembly), 2, "Steering"},
        {kindValue(PartKind::Speedometer), 2, "Speedometer"},
        {kindValue(PartKind::Tachometer), 2, "Tachometer"},
        {kindValue(PartKind::FuelGauge), 2, "Fuel gauge"},
    };
    return kinds;
}

std::string layoutKindLabel(int32_t partKind)
{
    for (const LayoutKind& row : roadsterLayoutKinds()) {
        if (row.kind == partKind) {
            return row.label;
        }
    }
    return itemShortName(itemKindForPart(partKind));
}

void appendLayoutEntries(std::vector<LayoutEntry>& layout, const std::vector<Part>& stock, int32_t kind,
                         int32_t group)
{
    for (const Part& part : stock) {
        if (part.kind == kind) {
            // The entry gets its own copy of the part, so turning and moving it later leaves the
            // stock as it was.
            LayoutEntry entry;
            entry.part = part;
            entry.group = group;
            entry.label = itemShortName(itemKindForPart(part.kind));
            layout.push_back(entry);
        }
    }
}

GroundOffset layoutGroupOffset(int32_t group, int32_t o)
{
    // o / 4 drops the remainder: o = 6 gives column 2 and row 1, in group 0 an offset of dx = -2.6
    // and dz = -1.8.
    const double column = o % 4;
    const double row = o / 4;
    // Group 0 ends at dx = 0 and the others start at dx = 4. Those two share their columns, so
    // group 1 has to stay short: its seventh entry lies at dz = -0.6, ahead of group 2 at 1.8.
    switch (group) {
    case 0:
        return GroundOffset{2.6 * column - 7.8, 3.6 * row - 5.4};
    case 1:
        return GroundOffset{2.4 * (o % 3) + 4.0, 2.4 * (o / 3) - 5.4};
    default:
        return GroundOffset{2.4 * (o % 3) + 4.0, 2.1 * (o / 3) + 1.8};
    }
}

// Index 14, label "Wheel", occurrence 1 and total 4 give "14  Wheel 1/4".
std::string layoutLabelText(int32_t index, const std::string& label, int32_t occurrence, int32_t total)
{
    std::string text = std::to_string(index) + "  " + label;
    if (total >= 2) {
        text += " " + std::to_string(occurrence) + "/" + std::to_string(total);
    }
    return text;
}

LabelBox layoutLabelBox(float sx, float sy, int textWidth, int screenWidth, int screenHeight)
{
    LabelBox box;
    // Leaves 8 pixels on each side of the text: a 100 pixel label gets a 116 pixel box, and an
    // anchor at x = 300 puts its left edge at 242.
    box.width = textWidth + 16;
    box.left = static_cast<int>(sx) - box.width / 2;
    box.top = static_cast<int>(sy);
    // In a frame 1440 pixels high, top may lie from 88 to 1353; both ends still count as readable.
    box.readable = box.left >= 5 && box.left + box.width <= screenWidth - 5 && box.top >= 88 &&
                   box.top + 29 <= screenHeight - 58;
    box.rect = Rectangle{static_cast<float>(box.left), static_cast<float>(box.top + 3), static_cast<float>(box.width),
                         25.0f};
    return box;
}

bool labelsOverlap(const Rectangle& a, const Rectangle& b)
{
    return CheckCollisionRecs(a, b);
}

// A point exactly on a limit fails: at 2560 x 1440 a corner needs 5 < x < 2555 and 90 < y < 1382.
bool cornerInsideLayoutView(const Vector2& point, int screenWidth, int screenHeight)
{
    return point.x > 5.0f && point.x < static_cast<float>(screenWidth - 5) && point.y > 90.0f &&
           point.y < static_cast<float>(screenHeight - 58);
}

// Both triangle limits are exclusive, so 3001 passes and 3000 does not.
bool roadsterPolygonBudget(const RoadsterModelReport& report)
{
    return report.models == 15 && report.triangles > 3000 && report.triangles < 40000;
}

bool roadsterStaticMeshesClean(const RoadsterModelReport& report)
{
    return report.finite && report.unitNormals && report.degenerateTriangles == 0;
}

bool roadsterWireWheel(const RoadsterModelReport& report)
{
    return report.wheelSpokes == 60 && report.wheelTriangles >= 801;
}

// The two heights must lie more than 0.43 apart, since one has to exceed 1.29 and the other stay
// below 0.86.
bool roadsterSoftTopShapes(const RoadsterModelReport& report)
{
    return report.foldedTopDistinct && report.topTriangles > 100 && report.foldedTopTriangles > 100 &&
           report.topHeight[0] > 1.29f && report.topHeight[1] < 0.86f;
}

// The exact pose count keeps a report that covered no poses from passing on its flags alone.
bool roadsterTopAnimation(const RoadsterModelReport& report)
{
    return report.poses == 21 && report.poseFinite && report.poseUnitNormals && report.poseTopologyStable &&
           report.poseUploadsMatch && report.poseDegenerate == 0;
}

}  // namespace korvale
