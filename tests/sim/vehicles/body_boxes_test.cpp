/*
 * Pins down the collider boxes that bodyPartColliderBoxes gives for vehicle body parts, and the
 * door pose from doorSwingOffset that the entry door's leaves are expected to follow. Tests build
 * a bare Part with bodyPart, optionally change its size, flags or animation, and compare the
 * returned list by count, index and coordinates. Box order is part of what is tested, since many
 * expectations address a box by its index. Exact equality is used where a value should pass
 * through untouched, and a tolerance where curves, scaling or trigonometry bring rounding.
 * Roadster panels are compared with roadsterPanelGeometry instead of with written figures.
 */
#include "sim/vehicles/body_boxes.h"

#include <algorithm>
#include <cmath>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/roadster_panels.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

// Slat curves are single precision: a few 1e-8 m of rounding in their centres.
constexpr double near = 1e-6;

// Takes the raw number so that tests can also pass kinds with no enumerator, such as -1 or 1000. A
// size left at zero means "none stored", and the boxes then come out at the kind's default size.
Part bodyPart(int32_t kind, const Vec3& size = {})
{
    Part part;
    part.id = 1;
    part.kind = kind;
    part.size = size;
    return part;
}

Part bodyPart(PartKind kind, const Vec3& size = {})
{
    return bodyPart(kindValue(kind), size);
}

// Meant for boxes with computed coordinates; lists that should match to the last bit are compared
// with EXPECT_EQ instead.
void expectBox(const LocalBox& box, const Vec3& centre, const Vec3& size)
{
    test::expectNear(box.centre, centre, near);
    test::expectNear(box.size, size, near);
}

// Keeps the order of the lists and of the boxes inside each, so comparing the result with a
// frame's boxes also checks the order in which its groups are laid down.
std::vector<LocalBox> concatenated(std::initializer_list<std::vector<LocalBox>> lists)
{
    std::vector<LocalBox> all;
    for (const std::vector<LocalBox>& list : lists) {
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

TEST(BodyPartColliderBoxes, CountsPerKindAtAnySize)
{
    struct Case {
        PartKind kind;
        std::size_t boxes;
    };
    // Several counts are sums that later tests take apart: 54 is 28 frame boxes plus two arches of
    // 13, 25 is one panel plus 24 slats, and 185 is 8 + 17 + 144 + 8 + 8. A changed count here
    // usually means that fixed indices further down have moved too.
    const Case cases[] = {
        {PartKind::BusFrame, 54},
        {PartKind::BusBonnet, 4},
        {PartKind::BusWindshield, 2},
        {PartKind::BusRoofSection, 36},
        {PartKind::BusWindowPanel, 1},
        {PartKind::BusEntryDoor, 2},
        {PartKind::BusRearPanel, 1},
        {PartKind::TrailerBed, 6},
        {PartKind::TrailerTailgate, 1},
        {PartKind::BusSkirtCompartment, 5},
        {PartKind::BusCompartmentDoor, 1},
        {PartKind::BusWheelArch, 25},
        {PartKind::ReferenceBusFrame, 185},
        {PartKind::RoadsterFloor, 301},
        {PartKind::RoadsterBonnet, 8},
        {PartKind::RoadsterRightFrontWing, 40},
        {PartKind::RoadsterDoor, 1},
        {PartKind::RoadsterRightRearQuarter, 36},
        {PartKind::RoadsterBootLid, 8},
        {PartKind::RoadsterTailPanel, 48},
        {PartKind::RoadsterWindshield, 10},
        {PartKind::RoadsterDashboard, 3},
        {PartKind::RoadsterLeftFrontWing, 40},
        {PartKind::RoadsterLeftRearQuarter, 36},
        {PartKind::RoadsterLeftDoor, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindValue(c.kind));
        const Vec3 d = partKindDefaultSize(kindValue(c.kind));
        EXPECT_EQ(bodyPartColliderBoxes(bodyPart(c.kind)).size(), c.boxes);
        // The three factors differ, so a piece count that depended on any one dimension would
        // show. Resizing may stretch the boxes but must not split them into more or fewer.
        EXPECT_EQ(bodyPartColliderBoxes(bodyPart(c.kind, {d.x * 1.5, d.y * 0.75, d.z * 2.0})).size(), c.boxes);
    }
}

TEST(BodyPartColliderBoxes, KindsWithoutABodyShapeGiveNone)
{
    // Engines, the hitch, the roadster engine and wheel, ordinary parts, bad kinds.
    for (const int32_t kind : {0, 5, 13, 20, 40, 52, 80, 83, 93, 94, 99, -1, 1000}) {
        SCOPED_TRACE(kind);
        // A valid size is stored on purpose: the empty list must come from the kind, not from a
        // missing size.
        EXPECT_TRUE(bodyPartColliderBoxes(bodyPart(kind, {1.0, 1.0, 1.0})).empty());
    }
}

TEST(DoorSwingOffset, LeavesFoldToEightyFiveDegrees)
{
    struct Case {
        int32_t leaf;
        float fraction;
        double x, z;
        float angle;
    };
    // Closed leaves are centred 0.275 either side of the door's middle. At 85 degrees leaf 0 has
    // turned about z = -0.55, giving x = -0.275 sin 85° = -0.27395 and z = -0.55 + 0.275 cos 85° =
    // -0.52603, while leaf 1 turns the opposite way. The last three rows hold the limits: 1.5
    // counts as 1, and both -0.5 and NaN count as 0.
    const Case cases[] = {
        {0, 0.0f, 0.0, -0.275, 0.0f},
        {1, 0.0f, 0.0, 0.275, 0.0f},
        {0, 1.0f, -0.27395, -0.52603, -1.48353f},
        {1, 1.0f, -0.27395, -0.47810, 1.48353f},
        {1, 1.5f, -0.27395, -0.47810, 1.48353f},
        {0, -0.5f, 0.0, -0.275, 0.0f},
        {0, std::nanf(""), 0.0, -0.275, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "leaf " << c.leaf << " fraction " << c.fraction);
        const DoorLeafPose pose = doorSwingOffset(c.leaf, c.fraction);
        // The table is rounded to five decimals, so a tighter tolerance would fail on the rounding
        // alone.
        EXPECT_NEAR(pose.x, c.x, 1e-5);
        EXPECT_EQ(pose.y, 0.0);
        EXPECT_NEAR(pose.z, c.z, 1e-5);
        EXPECT_NEAR(pose.angle, c.angle, 1e-5f);
    }
    // Half open, the outer leaf's far edge stays on the door line.
    const DoorLeafPose outer = doorSwingOffset(1, 0.5f);
    // 1.4835298 is 85 degrees in radians, so a is 42.5 degrees. The far edge lies half a leaf,
    // 0.275, beyond the leaf's centre: its x must return to 0, and its z becomes 1.1 × 0.73728 -
    // 0.55, about 0.261, having slid in from 0.55.
    const double a = 0.5 * 1.4835298;
    EXPECT_NEAR(outer.x + 0.275 * std::sin(a), 0.0, 1e-6);
    EXPECT_NEAR(outer.z + 0.275 * std::cos(a), 1.1 * std::cos(a) - 0.55, 1e-6);
}

TEST(BodyPartColliderBoxes, EntryDoorLeavesFollowTheOpening)
{
    Part door = bodyPart(PartKind::BusEntryDoor);
    // With neither the open bit nor an animation value set by the test, the leaves must lie
    // closed, side by side along z and meeting at z = 0.
    std::vector<LocalBox> leaves = bodyPartColliderBoxes(door);
    ASSERT_EQ(leaves.size(), 2u);
    expectBox(leaves[0], {0.0, 0.0, -0.275}, {0.08, 2.7, 0.55});
    expectBox(leaves[1], {0.0, 0.0, 0.275}, {0.08, 2.7, 0.55});

    door.flags |= 0x1;  // open, at rest
    leaves = bodyPartColliderBoxes(door);
    ASSERT_EQ(leaves.size(), 2u);
    for (const LocalBox& leaf : leaves) {
        EXPECT_NEAR(leaf.centre.x, -0.274, 5e-4);
        EXPECT_NEAR(leaf.size.z, 0.128, 5e-4);
        // The boxes stay aligned to the axes, so a turned leaf is represented by the extent of its
        // rotated outline. In x that is 0.55 sin 85° + 0.08 cos 85°, about 0.555; in z it is 0.55
        // cos 85° + 0.08 sin 85°, about 0.128.
        EXPECT_NEAR(leaf.size.x, 0.55 * std::sin(1.4835298) + 0.08 * std::cos(1.4835298), 1e-6);
    }
    EXPECT_NEAR(leaves[0].centre.z, -0.526, 5e-4);
    EXPECT_NEAR(leaves[1].centre.z, -0.478, 5e-4);

    // Mid-swing the animation value decides, not the open bit.
    door.openAnimation = 0.0f;
    leaves = bodyPartColliderBoxes(door);
    expectBox(leaves[0], {0.0, 0.0, -0.275}, {0.08, 2.7, 0.55});

    // A door twice as tall and wide scales its leaves with it.
    Part big = bodyPart(PartKind::BusEntryDoor);
    const Vec3 d = partKindDefaultSize(kindValue(PartKind::BusEntryDoor));
    // Thickness keeps its default, so x stays 0.08 while the leaf's height goes from 2.7 to 5.4,
    // its width from 0.55 to 1.1 and its centre from 0.275 to 0.55.
    big.size = {d.x, d.y * 2.0, d.z * 2.0};
    leaves = bodyPartColliderBoxes(big);
    expectBox(leaves[1], {0.0, 0.0, 0.55}, {0.08, 5.4, 1.1});
}

TEST(BodyPartColliderBoxes, RoadsterPanelsAreHandedOnUnchanged)
{
    // Walks the kinds by number, which relies on the roadster enumerators being consecutive from
    // RoadsterFloor to RoadsterLeftDoor. The engine and the wheel fall inside that range but have
    // no body shape, hence the skip.
    for (int32_t kind = kindValue(PartKind::RoadsterFloor); kind <= kindValue(PartKind::RoadsterLeftDoor); ++kind) {
        if (kind == kindValue(PartKind::RoadsterEngine1275) || kind == kindValue(PartKind::SpokedRoadWheel)) {
            continue;
        }
        SCOPED_TRACE(kind);
        const Vec3 d = partKindDefaultSize(kind);
        const Part sized = bodyPart(kind, {d.x * 2.0, d.y, d.z * 0.5});
        EXPECT_EQ(bodyPartColliderBoxes(sized), roadsterPanelGeometry(sized));
        EXPECT_EQ(bodyPartColliderBoxes(bodyPart(kind)), roadsterPanelGeometry(bodyPart(kind)));
    }
}

// Every coordinate of the boxes as its bits, so that -0 and 0 differ.
std::vector<uint64_t> boxBits(const std::vector<LocalBox>& boxes)
{
    std::vector<uint64_t> bits;
    for (const LocalBox& box : boxes) {
        for (const Vec3& v : {box.centre, box.size}) {
            // Six words per box, centre before size. Comparing words rather than doubles also lets
            // a NaN match an identical NaN, which == would reject.
            bits.insert(bits.end(), {std::bit_cast<uint64_t>(v.x), std::bit_cast<uint64_t>(v.y),
                                     std::bit_cast<uint64_t>(v.z)});
        }
    }
    return bits;
}

TEST(BodyPartColliderBoxes, RoadsterPanelsAskedAgainMatchAFreshGeometryThroughEveryChange)
{
    // One soft top and one door panel, changed a field at a time in place and each
    // asked for twice after every change: the boxes always equal, bit for bit, what the
    // geometry gives for the part as it now stands.
    struct Change {
        const char* name;
        std::function<void(Part&)> apply;
    };
    // The changes add up on one part, so their order matters. The open bit is toggled, not
    // assigned: "open bit cleared" clears it only because the step before set it. Minus zero
    // follows zero because the two compare equal as floats, yet the result must still match the
    // geometry bit for bit.
    const Change changes[] = {
        {"as made", [](Part&) {}},
        {"opening under way", [](Part& p) { p.openAnimation = 0.3f; }},
        {"opening further", [](Part& p) { p.openAnimation = 0.7f; }},
        {"opening at zero", [](Part& p) { p.openAnimation = 0.0f; }},
        {"opening at minus zero", [](Part& p) { p.openAnimation = -0.0f; }},
        {"open bit alone", [](Part& p) {
             // The step before leaves the animation at -0, which would still decide the opening,
             // so it is made negative before the open bit is tested by itself.
             p.openAnimation = -1.0f;
             p.flags ^= 1u;
         }},
        {"open bit cleared", [](Part& p) { p.flags ^= 1u; }},
        {"resized", [](Part& p) { p.size = roadsterPartDefaultSize(p.kind) * 1.25; }},
        {"size back to the kind's", [](Part& p) { p.size = {}; }},
        {"moved and turned", [](Part& p) {
             p.position = Vec3{1.0, 2.0, 3.0};
             p.yaw = 0.5f;
         }},
        {"worn", [](Part& p) { p.condition = 40.0f; }},
        {"another id", [](Part& p) { p.id = 9; }},
    };
    for (const int32_t kind : {98, 86}) {
        Part part = bodyPart(kind);
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + ", kind " + std::to_string(kind));
            change.apply(part);
            // Computed from the part after the change, so a stale answer kept from the previous
            // state cannot match unless the change truly leaves the boxes alike.
            const std::vector<uint64_t> fresh = boxBits(roadsterPanelGeometry(part));
            EXPECT_EQ(boxBits(bodyPartColliderBoxes(part)), fresh);
            // The second call repeats the same question with nothing changed, so an answer that is
            // reused must equal one that was just worked out.
            EXPECT_EQ(boxBits(bodyPartColliderBoxes(part)), fresh);
        }
    }
    // More distinct parts than are kept (1024), then the first again.
    for (int i = 0; i < 1100; ++i) {
        Part panel = bodyPart(98);
        // Dividing by 1100 gives each pass its own animation value, from 0 up to about 0.999, so
        // no two panels of the loop are the same and the limit of 1024 is really passed.
        panel.openAnimation = static_cast<float>(i) / 1100.0f;
        EXPECT_EQ(boxBits(bodyPartColliderBoxes(panel)), boxBits(roadsterPanelGeometry(panel))) << i;
    }
    // Equal to the part of the "as made" step for kind 98, which was asked for before the 1100
    // panels above.
    const Part first = bodyPart(98);
    EXPECT_EQ(boxBits(bodyPartColliderBoxes(first)), boxBits(roadsterPanelGeometry(first)));
}

TEST(BodyPartColliderBoxes, CompactBusFrame)
{
    const std::vector<LocalBox> boxes = bodyPartColliderBoxes(bodyPart(PartKind::BusFrame));
    ASSERT_EQ(boxes.size(), 54u);
    EXPECT_EQ(boxes[0], (LocalBox{{-0.4, 0.51, 0.2}, {0.8, 0.08, 7.3}}));
    expectBox(boxes[7], {1.5, -0.4, -2.5}, {0.25, 0.06, 1.1});    // lowest entry step
    expectBox(boxes[12], {0.25, 0.5, -2.5}, {0.25, 0.06, 1.1});   // top entry step
    expectBox(boxes[13], {-0.75, 0.15, -0.55}, {0.13, 0.2, 8.95}); // left rail first
    expectBox(boxes[23], {0.0, 0.21, 3.6}, {2.3, 0.12, 0.09});     // last crossmember
    expectBox(boxes[27], {0.0, 0.23, 3.86}, {2.44, 0.58, 0.025});  // rear skirt

    // Wheel arches, left then right: the inner panel, then twelve slats over the axle.
    struct Slat {
        std::size_t index;
        Vec3 centre;
    };
    // The twelve slats are centred on the axle at z = 2.35 and spaced 0.125, so the first is at
    // 2.35 - 5.5 × 0.125 = 1.6625 and the last at 3.0375. The heights fit 0.09 + sqrt(0.75² - d²),
    // with d the distance from the axle: d = 0.6875 gives 0.389739 and d = 0.0625 gives 0.837391.
    const Slat slats[] = {
        {28, {-0.815, 0.47, 2.35}},
        {29, {-1.02, 0.389739, 1.6625}},
        {34, {-1.02, 0.837391, 2.2875}},
        {35, {-1.02, 0.837391, 2.4125}},
        {40, {-1.02, 0.389739, 3.0375}},
        {41, {0.815, 0.47, 2.35}},
        {42, {1.02, 0.389739, 1.6625}},
    };
    for (const Slat& s : slats) {
        SCOPED_TRACE(s.index);
        EXPECT_NEAR(boxes[s.index].centre.x, s.centre.x, near);
        EXPECT_NEAR(boxes[s.index].centre.y, s.centre.y, near);
        EXPECT_NEAR(boxes[s.index].centre.z, s.centre.z, near);
    }
    // The slat is 0.14 long on a spacing of 0.125, so neighbours overlap and leave no gap. Sizes
    // do not go through the curve and can be compared exactly.
    EXPECT_EQ(boxes[29].size, (Vec3{0.42, 0.055, 0.14}));
    EXPECT_EQ(boxes[41].size, (Vec3{0.035, 0.5, 1.5}));
}

TEST(BodyPartColliderBoxes, SmallPanelLists)
{
    EXPECT_EQ(bodyPartColliderBoxes(bodyPart(PartKind::BusBonnet)),
              (std::vector<LocalBox>{{{0.0, 0.33, 0.0}, {1.65, 0.44, 1.9}},
                                     {{-1.03, -0.05, 0.1}, {0.44, 0.18, 1.65}},
                                     {{1.03, -0.05, 0.1}, {0.44, 0.18, 1.65}},
                                     {{0.0, -0.1, -0.9}, {2.2, 0.82, 0.1}}}));
    EXPECT_EQ(bodyPartColliderBoxes(bodyPart(PartKind::BusWindshield)),
              (std::vector<LocalBox>{{{0.0, 0.0, 0.0}, {2.5, 1.7, 0.15}}, {{-0.35, -0.65, 0.16}, {1.75, 0.3, 0.35}}}));

    // The compartment is open on +x, where its door closes it: five walls, none there.
    const std::vector<LocalBox> compartment = bodyPartColliderBoxes(bodyPart(PartKind::BusSkirtCompartment));
    ASSERT_EQ(compartment.size(), 5u);
    EXPECT_EQ(compartment[0], (LocalBox{{-0.19, 0.0, 0.0}, {0.03, 0.58, 1.3}}));
    // Floor and end wall sit just inside the part: 0.275 is 0.015 short of half the 0.58 height,
    // and 0.635 is 0.015 short of half the 1.3 length.
    EXPECT_EQ(compartment[1].centre.y, -0.275);
    EXPECT_EQ(compartment[3].centre.z, -0.635);
    for (const LocalBox& wall : compartment) {
        // The first check rejects a thin wall across the open side; the second keeps the other
        // walls from reaching past the part's own face at x = 0.25, with 1e-12 allowed for
        // rounding.
        EXPECT_FALSE(wall.size.x < 0.1 && wall.centre.x > 0.0);
        EXPECT_LE(wall.centre.x + wall.size.x / 2.0, 0.25 + 1e-12);
    }

    // Plain panels are one box of the part's whole size.
    for (const PartKind kind : {PartKind::BusWindowPanel, PartKind::BusRearPanel, PartKind::TrailerTailgate,
                                PartKind::BusCompartmentDoor}) {
        SCOPED_TRACE(kindValue(kind));
        // The three dimensions differ, so swapped axes would be caught.
        const Vec3 size{0.3, 1.5, 2.25};
        const std::vector<LocalBox> boxes = bodyPartColliderBoxes(bodyPart(kind, size));
        ASSERT_EQ(boxes.size(), 1u);
        expectBox(boxes[0], {}, size);
        EXPECT_EQ(bodyPartColliderBoxes(bodyPart(kind))[0].size, partKindDefaultSize(kindValue(kind)));
    }
}

TEST(BodyPartColliderBoxes, ScaledPerAxisWithThePart)
{
    // A bed twice as wide has walls twice as far out and twice as thick.
    const std::vector<LocalBox> bed = bodyPartColliderBoxes(bodyPart(PartKind::TrailerBed, {4.4, 0.7, 4.5}));
    ASSERT_EQ(bed.size(), 6u);
    // At the default width of 2.2 this wall is centred at -1.05 and 0.1 thick. Doubling both puts
    // its outer face at -2.1 - 0.1 = -2.2, still flush with the edge of the 4.4 m bed.
    expectBox(bed[1], {-2.1, 0.06, 0.35}, {0.2, 0.51, 3.3});
    expectBox(bed[2], {2.1, 0.06, 0.35}, {0.2, 0.51, 3.3});
    expectBox(bed[5], {0.84, -0.29, -1.65}, {0.2, 0.12, 1.2});

    // A compact frame twice as long: every z and length doubles, nothing else moves.
    const std::vector<LocalBox> built = bodyPartColliderBoxes(bodyPart(PartKind::BusFrame));
    // The f suffixes matter. As a double, 1.1f is about 2.4e-8 more than 1.1, so plain literals
    // could give a y scale not quite 1 and break the exact comparisons of x and y below.
    const std::vector<LocalBox> longer = bodyPartColliderBoxes(bodyPart(PartKind::BusFrame, {3.25f, 1.1f, 20.8f}));
    ASSERT_EQ(longer.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(longer[i].centre.x, built[i].centre.x);
        EXPECT_EQ(longer[i].centre.y, built[i].centre.y);
        EXPECT_EQ(longer[i].size.x, built[i].size.x);
        EXPECT_EQ(longer[i].size.y, built[i].size.y);
        EXPECT_DOUBLE_EQ(longer[i].centre.z, built[i].centre.z * 2.0);
        EXPECT_DOUBLE_EQ(longer[i].size.z, built[i].size.z * 2.0);
    }

    // A stored size with a bad component is no size: the default list.
    EXPECT_EQ(bodyPartColliderBoxes(bodyPart(PartKind::BusRoofSection, {5.0, 0.0, 2.0})),
              bodyPartColliderBoxes(bodyPart(PartKind::BusRoofSection)));
}

TEST(BodyPartColliderBoxes, CurvedRoofSection)
{
    const std::vector<LocalBox> roof = bodyPartColliderBoxes(bodyPart(PartKind::BusRoofSection));
    ASSERT_EQ(roof.size(), 36u);
    // Pieces per profile segment 5, 5, 4, 4, 4, 4, 5, 5: their widths show the split.
    const double segmentWidth[] = {0.05, 0.13, 0.23, 0.84, 0.84, 0.23, 0.13, 0.05};
    const int segmentPieces[] = {5, 5, 4, 4, 4, 4, 5, 5};
    std::size_t index = 0;
    // Starts at the left edge and gains one piece width per box. The segment widths add up to 2.5,
    // so the walk ends at +1.25, and the first piece is 0.05 / 5 = 0.01 wide with its centre at
    // -1.245.
    double x = -1.25;
    for (int s = 0; s < 8; ++s) {
        for (int k = 0; k < segmentPieces[s]; ++k, ++index) {
            SCOPED_TRACE(index);
            const double width = segmentWidth[s] / segmentPieces[s];
            EXPECT_NEAR(roof[index].size.x, width, near);
            EXPECT_NEAR(roof[index].centre.x, x + width / 2.0, near);
            EXPECT_EQ(roof[index].centre.z, 0.0);
            EXPECT_EQ(roof[index].size.z, 1.0);
            x += width;
        }
    }
    // Symmetric about x = 0, highest under the crown, each piece hanging 0.025 m below
    // the profile.
    double highest = -1.0;
    for (std::size_t i = 0; i < roof.size(); ++i) {
        SCOPED_TRACE(i);
        // Pairs the first box with the last, 0 with 35 and 17 with 18, so the list order has to be
        // mirrored as well as the shape.
        const LocalBox& mirror = roof[roof.size() - 1 - i];
        EXPECT_NEAR(mirror.centre.x, -roof[i].centre.x, near);
        EXPECT_NEAR(mirror.centre.y, roof[i].centre.y, near);
        EXPECT_NEAR(mirror.size.y, roof[i].size.y, near);
        EXPECT_GE(roof[i].size.y, 0.025);
        highest = std::max(highest, roof[i].centre.y);
    }
    EXPECT_NEAR(highest, 0.159375, near);
    // The last piece before the crown: its top is 0.159375 + 0.020625 = 0.18, and its height of
    // 0.04125 is the 0.025 hang plus 0.01625 of slope across the piece.
    expectBox(roof[17], {-0.105, 0.159375, 0.0}, {0.21, 0.04125, 1.0});
    expectBox(roof[0], {-1.245, -0.1825, 0.0}, {0.01, 0.045, 1.0});
}

TEST(BodyPartColliderBoxes, CompactBusWheelArchPanel)
{
    const std::vector<LocalBox> arch = bodyPartColliderBoxes(bodyPart(PartKind::BusWheelArch));
    ASSERT_EQ(arch.size(), 25u);
    EXPECT_EQ(arch[0], (LocalBox{{0.0, 0.58, 0.0}, {0.12, 1.32, 2.4}}));
    // Every slat hangs from -0.08 down to the arch, and no lower than -1.24.
    for (std::size_t i = 1; i < arch.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(arch[i].centre.y + arch[i].size.y / 2.0, -0.08, near);
        EXPECT_GE(arch[i].centre.y - arch[i].size.y / 2.0, -1.24 - near);
        // 24 slats of 0.1 fill the 2.4 m length, so slat 1 is centred at -1.15 and slat 24 at
        // 1.15.
        EXPECT_NEAR(arch[i].centre.z, 0.1 * (static_cast<double>(i) - 0.5) - 1.2, near);
        EXPECT_EQ(arch[i].size.z, 0.1);
    }
    expectBox(arch[1], {0.0, -0.66, -1.15}, {0.12, 1.16, 0.1});
    // The lower edges fit -1.17 + sqrt(0.7² - z²): at z = -0.65 that is -0.910192, which makes the
    // slat 0.830192 tall below -0.08. Slat 1, at z = -1.15, lies outside that radius and so runs
    // down the full 1.16.
    expectBox(arch[6], {0.0, -0.495096, -0.65}, {0.12, 0.830192, 0.1});
    expectBox(arch[12], {0.0, -0.275894, -0.05}, {0.12, 0.391788, 0.1});
    expectBox(arch[13], {0.0, -0.275894, 0.05}, {0.12, 0.391788, 0.1});
}

TEST(BodyPartColliderBoxes, ReferenceBusFrame)
{
    const std::vector<LocalBox> members = referenceBusFrameMembers();
    const std::vector<LocalBox> rails = referenceBusFrameRails();
    const std::vector<LocalBox> arches = referenceBusWheelArchBoxes();
    const std::vector<LocalBox> stepwell = referenceBusStepwellBoxes();
    ASSERT_EQ(members.size(), 8u);
    ASSERT_EQ(rails.size(), 17u);
    ASSERT_EQ(arches.size(), 144u);
    ASSERT_EQ(stepwell.size(), 8u);

    const std::vector<LocalBox> frame = bodyPartColliderBoxes(bodyPart(PartKind::ReferenceBusFrame));
    ASSERT_EQ(frame.size(), 185u);
    // The skirts are cut from the frame itself, so the comparison below proves the order and the
    // first 177 boxes but says nothing about the skirts; the checks at the end of the test cover
    // those.
    const std::vector<LocalBox> skirts(frame.end() - 8, frame.end());
    EXPECT_EQ(frame, concatenated({members, rails, arches, stepwell, skirts}));

    // Floor plates sit with their tops on the floor top.
    for (const LocalBox& plate : members) {
        EXPECT_NEAR(plate.centre.y + plate.size.y / 2.0, 0.4930588235294118, 1e-12);
    }
    expectBox(members[0], {0.0, 0.453059, -3.133294}, {2.4, 0.08, 0.433413});
    expectBox(rails[1], {0.74, 0.136941, -4.013294}, {0.13, 0.2, 2.113413});
    expectBox(rails[16], {0.0, 0.176941, 6.775}, {0.38, 0.28, 0.06});
    expectBox(stepwell[7], {-0.055, 0.453059, -2.336587}, {0.59, 0.08, 1.16});

    // Each of the four arches: 20 slats with a filler under the 16 that rise above the
    // frame, each filler right after its slat.
    std::size_t fillers = 0;
    for (const LocalBox& box : arches) {
        // Width is what tells the two sorts apart: fillers are 0.028 wide and slats 0.43. The
        // exact comparison works because the frame has its default size and the width is not
        // computed from the curve.
        fillers += box.size.x == 0.028 ? 1 : 0;
    }
    EXPECT_EQ(fillers, 64u);
    expectBox(arches[0], {-1.005, 0.28988979, -3.95 - 0.6365}, {0.43, 0.035, 0.075});
    EXPECT_EQ(arches[1].size.x, 0.43);  // d = 0 and 1 stay below the frame top
    // Slat d is centred 0.067 d - 0.6365 from the axle, so d = 10 gives 0.0335. The first two
    // slats have no filler, which puts slat 10 at index 2 + 2 × 8 = 18 and its filler at 19.
    expectBox(arches[18], {-1.005, 0.74984433, -3.95 + 0.0335}, {0.43, 0.035, 0.075});  // d = 10
    // The filler closes the gap from the floor top to the middle of its slat: 0.62145158 ±
    // 0.12839276 runs from 0.493059 to 0.749844.
    expectBox(arches[19], {-0.79, 0.62145158, -3.95 + 0.0335}, {0.028, 0.25678551, 0.075});
    // One arch takes 20 + 16 = 36 boxes, so the left rear arch starts at 36 and the right side at
    // 72.
    EXPECT_NEAR(arches[36].centre.z, 3.06 - 0.6365, near);       // second arch, rear axle
    EXPECT_NEAR(arches[72].centre.x, 1.005, near);               // right side follows

    // Skirts: three on the left, the one opposite the entry, three on the right, the rear.
    expectBox(skirts[0], {-1.19, 0.15, 4.68}, {0.025, 0.55, 0.8});
    expectBox(skirts[2], {-1.19, 0.15, 6.28}, {0.025, 0.55, 0.64});
    // Shares its z with the last stepwell box, which is what places this skirt straight across
    // from the entry.
    expectBox(skirts[3], {-1.19, 0.15, -2.336587}, {0.025, 0.55, 1.1});
    expectBox(skirts[4], {1.19, 0.15, 4.68}, {0.025, 0.55, 0.8});
    expectBox(skirts[7], {0.0, 0.14, 6.65}, {2.38, 0.55, 0.025});
}

}  // namespace
}  // namespace korvale
