/*
 * Checks where other parts mount on a vehicle floor: the anchor list from vehicleBodyAnchors, the
 * roof positions from roofSectionPositions and the panel sizes from bodyPanelSize. Each test
 * builds a floor part, reads the lists and checks selected entries by index, so the order of the
 * anchors is fixed as well as their values. Two frames and a trailer bed give anchors, with
 * stretched or widened floors showing how the layout scales. Kinds that carry nothing must give
 * empty lists, and kinds without a panel a zero size.
 */
#include "sim/vehicles/body_panels.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

// A size left at zero selects the kind's default dimensions, so tests pass one only when they want
// a stretched or widened floor.
Part floorPart(PartKind kind, const Vec3& size = {})
{
    Part part;
    part.id = 1;
    part.kind = kindValue(kind);
    part.size = size;
    return part;
}

TEST(BodyPanelSize, BodyKindsOnly)
{
    test::expectNear(bodyPanelSize(79), Vec3{3.16992, 0.98611766, 13.225}, 1e-6);
    test::expectNear(bodyPanelSize(41), Vec3{0.5, 0.58, 1.3}, 1e-6);
    // Having an anchor does not imply having a panel size: kind 52 is mounted at the rear bumper
    // of the reference frame, yet its size here is zero.
    for (const int32_t kind : {0, 5, 30, 40, 52, 99, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(bodyPanelSize(kind), Vec3{});
    }
}

TEST(VehicleBodyAnchors, ReferenceBusFrame)
{
    const std::vector<BodyAnchor> anchors = vehicleBodyAnchors(floorPart(PartKind::ReferenceBusFrame));
    ASSERT_EQ(anchors.size(), 71u);
    EXPECT_EQ(std::string(anchors.front().name), "Bonnet front hinge");
    EXPECT_EQ(anchors.front().kind, kindValue(PartKind::BusBonnet));
    EXPECT_EQ(std::string(anchors.back().name), "Body filler flange");
    EXPECT_EQ(anchors.back().kind, kindValue(PartKind::RemoteFuelFiller));
    EXPECT_FLOAT_EQ(anchors.back().yaw, -std::numbers::pi_v<float> / 2.0f);
    // Spot rows along the list: the left side before the right, runs in their order.
    struct Row {
        std::size_t index;
        const char* name;
        int32_t kind;
        Vec3 position;
        float yaw;
    };
    const float pi = std::numbers::pi_v<float>;
    // Side panels at negative x are turned by pi and those at positive x by 0, so one panel shape
    // serves both sides. The roof run covers indices 2 to 11, ten sections one metre apart from z
    // = -2.85 to 6.15.
    const Row rows[] = {
        {2, "Roof gutter", 34, {0, 2.393576, -2.85}, 0.0f},
        {11, "Roof gutter", 34, {0, 2.393576, 6.15}, 0.0f},
        {12, "Side panel sill", 35, {-1.189939, 1.367118, -0.94}, pi},
        {19, "Circular rear wheel housing", 51, {-1.189939, 1.129553, 3.06}, pi},
        {21, "Driver quarter window", 35, {-1.189939, 1.367118, -2.445}, pi},
        {24, "Compartment door hinges", 42, {-1.263091, 0.188259, -0.500476}, pi},
        {25, "Skirt compartment rail", 41, {-0.994867, 0.188259, 1.168571}, pi},
        {27, "Steering kingpin", 20, {-0.97536, 0.125506, -3.95}, 0.0f},
        {37, "Entry front quarter window", 35, {1.189939, 1.367118, -3.118294}, 0.0f},
        {44, "Rear bumper hitch flange", 52, {0, 0.176941, 6.965828}, pi},
        {46, "Folding entry frame", 37, {1.2192, 1.084729, -2.336587}, 0.0f},
        {51, "Two-person bench floor feet", 82, {-0.715, 0.968059, -1.5}, 0.0f},
        {68, "Two-person bench floor feet", 82, {0.715, 0.968059, 6.1}, 0.0f},
        {69, "Underfloor tank cradle", 61, {0, 0.043059, 4.78316}, pi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        const BodyAnchor& anchor = anchors[row.index];
        EXPECT_EQ(std::string(anchor.name), row.name);
        EXPECT_EQ(anchor.kind, row.kind);
        // With a tolerance of 1e-9 the six-decimal figures in the table have to be the complete
        // values, not shortened ones.
        test::expectNear(anchor.position, row.position, 1e-9);
        // Compared exactly, so the expected pi must be the single-precision constant; a double pi
        // would differ.
        EXPECT_EQ(anchor.yaw, row.yaw);
        EXPECT_EQ(anchor.pitch, 0.0f);
        EXPECT_EQ(anchor.roll, 0.0f);
    }
    // Every sill meets the floor top.
    EXPECT_NEAR(anchors[12].anchorPoint.y, 0.493059, 1e-6);
    test::expectNear(anchors[47].size, Vec3{0.95, 1.05, 1.65}, 1e-6);

    const std::vector<Vec3> roof = roofSectionPositions(floorPart(PartKind::ReferenceBusFrame));
    ASSERT_EQ(roof.size(), 10u);
    // Zero tolerance ties the two functions together: the tenth roof position must be the very
    // position of the last roof gutter anchor.
    test::expectNear(roof[9], anchors[11].position, 0.0);
}

TEST(VehicleBodyAnchors, CompactBusFrameScalesWithItsLength)
{
    const Part frame = floorPart(PartKind::BusFrame);
    const std::vector<BodyAnchor> anchors = vehicleBodyAnchors(frame);
    ASSERT_EQ(anchors.size(), 40u);
    EXPECT_EQ(std::string(anchors.front().name), "Steering kingpin");
    EXPECT_EQ(anchors.front().position.x, -1.0);
    EXPECT_EQ(std::string(anchors.back().name), "Folding entry frame");
    EXPECT_EQ(std::string(anchors[14].name), "Side panel sill");
    // Laid out in single precision: the third sill is a hair past 0.05.
    EXPECT_NEAR(anchors[14].position.z, 0.0500001, 5e-8);
    // Together with the line above this confines the value to between 0.05000005 and 0.05000015. A
    // layout worked out in double precision would land on 0.05 and fail.
    EXPECT_GT(anchors[14].position.z - 0.05, 5e-8);
    EXPECT_EQ(std::string(anchors[33].name), "Rear wheel housing");
    EXPECT_EQ(anchors[33].position.x, 1.22);

    const Vec3 d = partKindDefaultSize(kindValue(PartKind::BusFrame));
    const Part longFrame = floorPart(PartKind::BusFrame, {d.x, d.y, d.z * 2.0});
    const std::vector<BodyAnchor> stretched = vehicleBodyAnchors(longFrame);
    ASSERT_EQ(stretched.size(), anchors.size());
    // Position, size and anchor point each double in z and keep x and y, so a panel grows with the
    // frame and its neighbours keep meeting it. Turning is not affected by length.
    for (std::size_t i = 0; i < anchors.size(); ++i) {
        SCOPED_TRACE(i);
        test::expectNear(stretched[i].position, {anchors[i].position.x, anchors[i].position.y, anchors[i].position.z * 2.0},
                         1e-9);
        test::expectNear(stretched[i].size, {anchors[i].size.x, anchors[i].size.y, anchors[i].size.z * 2.0}, 1e-9);
        test::expectNear(stretched[i].anchorPoint,
                         {anchors[i].anchorPoint.x, anchors[i].anchorPoint.y, anchors[i].anchorPoint.z * 2.0}, 1e-9);
        EXPECT_EQ(stretched[i].yaw, anchors[i].yaw);
    }

    const std::vector<Vec3> roof = roofSectionPositions(frame);
    const std::vector<Vec3> longRoof = roofSectionPositions(longFrame);
    ASSERT_EQ(roof.size(), 7u);
    ASSERT_EQ(longRoof.size(), 7u);
    for (std::size_t i = 0; i < roof.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(roof[i].y, 2.67, 1e-6);
        // Seven sections one metre apart run from -2.85 to 3.15. On the longer frame they run from
        // -5.7 to 6.3, so the count stays and the spacing grows to two metres.
        EXPECT_NEAR(roof[i].z, -2.85 + static_cast<double>(i), 1e-6);
        test::expectNear(longRoof[i], {roof[i].x, roof[i].y, roof[i].z * 2.0}, 1e-9);
    }
}

TEST(VehicleBodyAnchors, TrailerBedAndOtherKinds)
{
    const std::vector<BodyAnchor> bed = vehicleBodyAnchors(floorPart(PartKind::TrailerBed, {4.4, 0.7, 4.5}));
    ASSERT_EQ(bed.size(), 1u);
    EXPECT_EQ(std::string(bed[0].name), "Tailgate hinges");
    EXPECT_EQ(bed[0].kind, kindValue(PartKind::TrailerTailgate));
    // The bed is twice its default width, so the tailgate is 2 × 2.1 = 4.2 wide, while height and
    // thickness keep their values because y and z were not scaled.
    test::expectNear(bed[0].size, Vec3{4.2, 0.5, 0.09}, 1e-6);
    test::expectNear(bed[0].anchorPoint, Vec3{0.0, -0.19, 2.0}, 1e-6);
    // The tailgate and the bonnet are themselves mounted on a floor but offer no mounting points
    // of their own.
    for (const PartKind kind : {PartKind::TrailerTailgate, PartKind::BusBonnet, PartKind::DieselEngine5900}) {
        SCOPED_TRACE(kindValue(kind));
        EXPECT_TRUE(vehicleBodyAnchors(floorPart(kind)).empty());
        EXPECT_TRUE(roofSectionPositions(floorPart(kind)).empty());
    }
}

}  // namespace
}  // namespace korvale
