/*
 * Pins down the box lists that roadsterPanelGeometry returns for the roadster's parts: sizes, list
 * lengths, placements, mirroring, per-axis scaling and the folding soft top. Expected boxes are
 * addressed by list index, so the order in which a part's boxes are appended is part of what is
 * checked. roadsterPart builds the input and expectBox compares one box within the shared
 * tolerance. The soft top is also rebuilt one box at a time through the fold functions and
 * compared byte for byte with the finished list.
 */
#include "sim/vehicles/roadster_panels.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/soft_top_fold.h"
#include "tests/support/vec_checks.h"

namespace korvale {
namespace {

// The single-precision profile curves leave a few 1e-8 m of rounding in the centres.
constexpr double near = 1e-6;

// A size left at zero is not a valid stored size, so the geometry falls back to the kind's default
// dimensions. Flags and openAnimation keep Part's own defaults, which for the soft top means
// raised.
Part roadsterPart(PartKind kind, const Vec3& size = {})
{
    Part part;
    part.id = 1;
    part.kind = kindValue(kind);
    part.size = size;
    return part;
}

void expectBox(const LocalBox& box, const Vec3& centre, const Vec3& size)
{
    test::expectNear(box.centre, centre, near);
    test::expectNear(box.size, size, near);
}

TEST(RoadsterPartDefaultSize, KindsOfTheRoadsterOnly)
{
    struct Case {
        int32_t kind;
        Vec3 size;
    };
    // Compared exactly. The last four rows are the neighbours just outside the range, 83 and 99,
    // then zero and a negated kind; they must give a zero vector, not some fallback size.
    const Case cases[] = {
        {84, {1.393825, 0.65, 3.495675}},
        {88, {0.28, 0.6, 1.23}},
        {93, {0.44, 0.48, 0.69}},
        {94, {0.145, 0.5622, 0.5622}},
        {98, {1.28, 0.66, 1.2}},
        {83, {}},
        {99, {}},
        {0, {}},
        {-84, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(roadsterPartDefaultSize(c.kind), c.size);
    }
}

TEST(RoadsterPanelGeometry, ListLengthsDoNotDependOnSize)
{
    struct Case {
        PartKind kind;
        std::size_t boxes;
    };
    // The counts come from fixed grids. The soft top is 20 by 16 fabric cells (320), 12 boxes
    // behind them, and three bows of 16 segments plus 4 linkage boxes (60), 392 in all. A front
    // wing is 20 stations of two boxes, a rear quarter 18.
    const Case cases[] = {
        {PartKind::RoadsterFloor, 301},
        {PartKind::RoadsterBonnet, 8},
        {PartKind::RoadsterRightFrontWing, 40},
        {PartKind::RoadsterLeftFrontWing, 40},
        {PartKind::RoadsterDoor, 1},
        {PartKind::RoadsterLeftDoor, 1},
        {PartKind::RoadsterRightRearQuarter, 36},
        {PartKind::RoadsterLeftRearQuarter, 36},
        {PartKind::RoadsterBootLid, 8},
        {PartKind::RoadsterTailPanel, 48},
        {PartKind::RoadsterWindshield, 10},
        {PartKind::RoadsterDashboard, 3},
        {PartKind::RoadsterEngine1275, 1},
        {PartKind::SpokedRoadWheel, 1},
        {PartKind::RoadsterSoftTop, 392},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kindValue(c.kind));
        const Vec3 d = roadsterPartDefaultSize(kindValue(c.kind));
        EXPECT_EQ(roadsterPanelGeometry(roadsterPart(c.kind)).size(), c.boxes);
        EXPECT_EQ(roadsterPanelGeometry(roadsterPart(c.kind, {d.x * 2.0, d.y * 0.5, d.z * 1.5})).size(), c.boxes);
    }
}

TEST(RoadsterPanelGeometry, FixedBoxesAndCurveFollowingSlabs)
{
    const std::vector<LocalBox> floor = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterFloor));
    // This has to stop the test on a mismatch, because the indices below go up to 300 and a
    // shorter list would be read out of bounds.
    ASSERT_EQ(floor.size(), 301u);
    // Fixed boxes come first, then deck (72), rear bulkhead (96), two walls, scuttle
    // (96), front bulkhead panel (12), two walls, firewall (7).
    EXPECT_EQ(floor[0], (LocalBox{{0.0, -0.21, 0.0}, {1.22, 0.035, 1.32}}));
    EXPECT_EQ(floor[13], (LocalBox{{0.0, -0.17, 1.13}, {1.08, 0.035, 0.91}}));
    // The deck is 12 columns by 6 rows. Its first column is centred half a column in from the left
    // edge: -1.066 / 2 + 1.066 / 24 = -0.488583.
    expectBox(floor[14], {-0.488583333, 0.310302656, 0.607416667}, {1.066 / 12.0, 0.012, 0.209 / 6.0});
    expectBox(floor[86], {-0.617833333, -0.160653932, 0.6599375}, {1.348 / 12.0, 0.063692137, 0.027});
    // Bulkhead boxes run column by column, 8 to a column, so this is column 5, row 7: x = -0.674 +
    // 5.5 * 1.348 / 12 = -0.056167.
    expectBox(floor[86 + 5 * 8 + 7], {-0.056166667, 0.293508611, 0.6030625}, {1.348 / 12.0, 0.064801148, 0.027});
    expectBox(floor[182], {-0.674, 0.051, 0.711}, {0.016, 0.5, 0.177});
    // The scuttle also has 8 boxes per column. Row 7 of column 0 and row 0 of column 6 lie 7 *
    // 0.02075 = 0.14525 apart in z, so the pair fixes the direction of both rows and columns.
    expectBox(floor[184 + 7], {-0.559166667, 0.348229281, -0.355375}, {1.22 / 12.0, 0.018, 0.02075});
    expectBox(floor[184 + 6 * 8], {0.050833333, 0.331650028, -0.500625}, {1.22 / 12.0, 0.018, 0.02075});
    expectBox(floor[280], {-0.559166667, 0.269758029, -0.517}, {1.22 / 12.0, 0.089516057, 0.012});
    expectBox(floor[292], {-0.56, 0.04, -0.53}, {0.016, 0.47, 0.26});
    expectBox(floor[300], {0.0, 0.192, -0.52352}, {1.12, 0.065, 0.025});

    // The bonnet rises toward the scuttle; the boot lid falls toward the tail.
    const std::vector<LocalBox> bonnet = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterBonnet));
    expectBox(bonnet.front(), {0.0, -0.018586, -0.5075}, {0.9, 0.025, 0.145});
    expectBox(bonnet.back(), {0.0, 0.024587, 0.5075}, {0.9, 0.025, 0.145});
    const std::vector<LocalBox> boot = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterBootLid));
    expectBox(boot.front(), {0.0, 0.012352335, -0.24525}, {1.066, 0.025, 0.1055});
    EXPECT_LT(boot.back().centre.y, boot.front().centre.y);

    const std::vector<LocalBox> tail = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterTailPanel));
    expectBox(tail[0], {-0.581875, -0.189414063, -0.002625732}, {0.16625, 0.114921875, 0.022});
    expectBox(tail[4], {-0.581875, 0.193870739, 0.005370911}, {0.16625, 0.012, 0.022741821});

    const std::vector<LocalBox> glass = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterWindshield));
    expectBox(glass[2], {0.0, 0.245, 0.08575}, {1.18, 0.025, 0.035});
    expectBox(glass[3], {0.0, -0.21, -0.031017859}, {1.16, 0.075, 0.037});

    const std::vector<LocalBox> dash = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterDashboard));
    expectBox(dash[2], {-0.31, -0.07, 0.09}, {0.09, 0.07, 0.04});
}

TEST(RoadsterPanelGeometry, WingsAndQuartersFollowTheirArches)
{
    const std::vector<LocalBox> wing = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterRightFrontWing));
    ASSERT_EQ(wing.size(), 40u);
    // Each station gives two boxes, the outer skin at an even index and the top strip at the odd
    // one after it. Stations are 0.0735 apart, so station 9 is at -0.69825 + 9 * 0.0735 =
    // -0.03675, and boxes 0.074 deep overlap slightly.
    expectBox(wing[0], {0.105, -0.0615, -0.599668}, {0.025, 0.477, 0.074});
    expectBox(wing[1], {0.0, 0.26819676, -0.69825}, {0.24, 0.022, 0.074});
    // Over the arch the skin stops at the circle: station 9 is nearly at its crown.
    expectBox(wing[18], {0.105, 0.166595341, -0.03675}, {0.025, 0.073063224, 0.074});

    const std::vector<LocalBox> leftWing = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterLeftFrontWing));
    ASSERT_EQ(leftWing.size(), wing.size());
    for (std::size_t i = 0; i < wing.size(); ++i) {
        SCOPED_TRACE(i);
        // Holds for the top strips too, whose x is 0.0: negating gives -0.0, and the two compare
        // equal.
        EXPECT_EQ(leftWing[i].centre.x, -wing[i].centre.x);
        EXPECT_EQ(leftWing[i].centre.y, wing[i].centre.y);
        EXPECT_EQ(leftWing[i].centre.z, wing[i].centre.z);
        EXPECT_EQ(leftWing[i].size, wing[i].size);
    }

    const std::vector<LocalBox> quarter = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterRightRearQuarter));
    ASSERT_EQ(quarter.size(), 36u);
    expectBox(quarter[0], {0.103, -0.0335, -0.581}, {0.025, 0.513, 0.069});
    expectBox(quarter[34], {0.103, -0.061, 0.525459086}, {0.025, 0.458, 0.069});
    expectBox(quarter[35], {0.05, 0.196, 1.1628 - 0.581}, {0.16, 0.022, 0.069});
    int insideArch = 0;
    for (std::size_t i = 0; i < quarter.size(); i += 2) {
        const LocalBox& skin = quarter[i];
        const double bottom = skin.centre.y - skin.size.y / 2.0;
        // These bounds hold stations 4 to 11, at z -0.3074 to 0.1714, while stations 3 (-0.3758)
        // and 12 (0.2398) fall just outside. Over the arch the skin ends at one level height, not
        // along a circle as on the front wing.
        if (skin.centre.z > -0.375 && skin.centre.z < 0.237) {
            ++insideArch;
            EXPECT_NEAR(bottom, 0.105, near) << "station " << i / 2;
        } else {
            EXPECT_NEAR(bottom, -0.29, near) << "station " << i / 2;
        }
    }
    // Without this count the loop would still pass if no skin fell between the bounds.
    EXPECT_EQ(insideArch, 8);
    const std::vector<LocalBox> leftQuarter = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterLeftRearQuarter));
    EXPECT_EQ(leftQuarter[0].centre.x, -0.103);
    EXPECT_EQ(leftQuarter[1].centre.x, -0.05);
}

TEST(RoadsterPanelGeometry, SymmetricPanelsMirrorAcrossTheCar)
{
    for (const PartKind kind : {PartKind::RoadsterFloor, PartKind::RoadsterTailPanel}) {
        SCOPED_TRACE(kindValue(kind));
        const std::vector<LocalBox> boxes = roadsterPanelGeometry(roadsterPart(kind));
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // A box on the centre line may match itself, since its negated x is its own x. The
            // search covers the whole list, so the order of the boxes does not matter here.
            const LocalBox& box = boxes[i];
            bool mirrored = false;
            for (const LocalBox& other : boxes) {
                mirrored = mirrored
                    || (std::fabs(other.centre.x + box.centre.x) < 1e-9 && std::fabs(other.centre.y - box.centre.y) < near
                        && std::fabs(other.centre.z - box.centre.z) < near
                        && std::fabs(other.size.y - box.size.y) < near && other.size.x == box.size.x
                        && std::fabs(other.size.z - box.size.z) < near);
            }
            EXPECT_TRUE(mirrored) << "box " << i;
        }
    }
}

TEST(RoadsterPanelGeometry, ScalesPerAxisToTheStoredSize)
{
    const PartKind kinds[] = {PartKind::RoadsterFloor, PartKind::RoadsterRightFrontWing, PartKind::RoadsterTailPanel,
                              PartKind::SpokedRoadWheel};
    for (const PartKind kind : kinds) {
        SCOPED_TRACE(kindValue(kind));
        const Vec3 d = roadsterPartDefaultSize(kindValue(kind));
        const std::vector<LocalBox> built = roadsterPanelGeometry(roadsterPart(kind));

        // Twice as wide: x doubled, y and z untouched.
        const std::vector<LocalBox> wide = roadsterPanelGeometry(roadsterPart(kind, {d.x * 2.0, d.y, d.z}));
        ASSERT_EQ(wide.size(), built.size());
        for (std::size_t i = 0; i < built.size(); ++i) {
            // The scaled axis may differ by 4 units in the last place. The other two are compared
            // exactly, so an axis at its default size has to scale by exactly one.
            EXPECT_DOUBLE_EQ(wide[i].centre.x, built[i].centre.x * 2.0);
            EXPECT_DOUBLE_EQ(wide[i].size.x, built[i].size.x * 2.0);
            EXPECT_EQ(wide[i].centre.y, built[i].centre.y);
            EXPECT_EQ(wide[i].centre.z, built[i].centre.z);
            EXPECT_EQ(wide[i].size.y, built[i].size.y);
            EXPECT_EQ(wide[i].size.z, built[i].size.z);
        }

        // A stored size that is not a valid size leaves the boxes as built; so does
        // the default size stored explicitly.
        EXPECT_EQ(roadsterPanelGeometry(roadsterPart(kind, {d.x * 2.0, 0.0, d.z})), built);
        EXPECT_EQ(roadsterPanelGeometry(roadsterPart(kind, {d.x * 2.0, d.y, -1.0})), built);
        EXPECT_EQ(roadsterPanelGeometry(roadsterPart(kind, d)), built);
    }
}

TEST(RoadsterPanelGeometry, OtherKindsAndTheOpenState)
{
    // The engine and wheel are one box of their size; kinds off the roadster one empty box.
    EXPECT_EQ(roadsterPanelGeometry(roadsterPart(PartKind::RoadsterEngine1275)),
              (std::vector<LocalBox>{{{}, {0.44, 0.48, 0.69}}}));
    EXPECT_EQ(roadsterPanelGeometry(roadsterPart(PartKind::SpokedRoadWheel, {0.29, 0.5622, 0.5622})),
              (std::vector<LocalBox>{{{}, {0.29, 0.5622, 0.5622}}}));
    // The part has a valid size of one metre on each axis, so the empty box comes from the kind
    // alone. The list still holds one element, not none.
    for (const int32_t kind : {0, 31, 83, 99, -1}) {
        SCOPED_TRACE(kind);
        Part part;
        part.kind = kind;
        part.size = {1.0, 1.0, 1.0};
        EXPECT_EQ(roadsterPanelGeometry(part), (std::vector<LocalBox>{{{}, {}}}));
    }

    // Doors, bonnet and boot lid keep their shape whatever their hinge state.
    for (const PartKind kind : {PartKind::RoadsterDoor, PartKind::RoadsterBonnet, PartKind::RoadsterBootLid}) {
        SCOPED_TRACE(kindValue(kind));
        Part open = roadsterPart(kind);
        open.flags = 1u;
        open.openAnimation = 0.5f;
        EXPECT_EQ(roadsterPanelGeometry(open), roadsterPanelGeometry(roadsterPart(kind)));
    }
    EXPECT_EQ(roadsterPanelGeometry(roadsterPart(PartKind::RoadsterLeftDoor)),
              (std::vector<LocalBox>{{{}, {0.034, 0.49, 0.88}}}));
}

TEST(RoadsterPanelGeometry, SoftTopFollowsItsFold)
{
    // Raised: the first bow's sixteen segments lie along its raised line.
    const std::vector<LocalBox> raised = roadsterPanelGeometry(roadsterPart(PartKind::RoadsterSoftTop));
    ASSERT_EQ(raised.size(), 392u);
    const std::size_t firstBow = 320 + 12;
    for (std::size_t k = 0; k < 16; ++k) {
        SCOPED_TRACE(k);
        const LocalBox& segment = raised[firstBow + k];
        // The fabric's front edge is at height 1.215, the bow lies 0.022 below it, and the part
        // frame's origin is at 0.98, which gives 0.213. Depth is -0.38425 - 0.18 = -0.56425. The
        // 0.016 is the growth alone, since both end points share height and depth.
        EXPECT_NEAR(segment.centre.y, 0.213, near);
        EXPECT_NEAR(segment.centre.z, -0.56425, near);
        EXPECT_NEAR(segment.size.y, 0.016, near);
        EXPECT_NEAR(segment.size.z, 0.016, near);
    }
    // Every fold keeps 392 boxes; folding moves them, and an animated fold sits between.
    Part folded = roadsterPart(PartKind::RoadsterSoftTop);
    // The flag alone gives the fully folded top. The copy keeps the flag and adds openAnimation,
    // and must come out different, so the animation value takes precedence over the flag.
    folded.flags = 1u;
    Part swinging = folded;
    swinging.openAnimation = 0.4f;
    const std::vector<LocalBox> down = roadsterPanelGeometry(folded);
    const std::vector<LocalBox> between = roadsterPanelGeometry(swinging);
    ASSERT_EQ(down.size(), 392u);
    ASSERT_EQ(between.size(), 392u);
    EXPECT_NE(down, raised);
    EXPECT_NE(between, down);
    // Folded, the first bow lies at its folded pivot (0, 0.79, 0.61) of the top frame.
    EXPECT_NEAR(down[firstBow].centre.y, 0.79 - 0.98, near);
    EXPECT_NEAR(down[firstBow].centre.z, 0.61 - 0.18, near);
}

// The soft top's boxes made point by point with the fold functions, in list order.
std::vector<LocalBox> softTopBoxesPointByPoint(float fold)
{
    // The casts and the mix of float and double are part of the expected result. The comparison is
    // on bits, so computing a station in double or regrouping a sum could change the last digit
    // and fail the test.
    const float pi = std::numbers::pi_v<float>;
    const auto z = [](float s) { return static_cast<double>(0.88425f * s - 0.38425f); };
    const auto sine = [pi](float s) { return static_cast<double>(std::sin(pi * s)); };
    // Half width at station s, from 0.57 at the front edge to 0.54 at the rear, with a bulge
    // between. n runs from -1 to 1 across the top, so n * hw(s) is the sideways position.
    const auto hw = [&](float s) { return 0.57 + 0.045 * sine(s) - 0.03 * static_cast<double>(s); };
    // Height gains 0.075 from front to rear, plus an arch along the length that is 0.045 high on
    // the centre line (n = 0) and 0.025 at the sides.
    const auto yf = [&](float s, double n) {
        return 1.215 + static_cast<double>(0.075f * s) + (0.025 + 0.02 * (1.0 - n * n)) * sine(s);
    };
    const auto fabric = [&](float s, double n) { return softTopFabricPoint(fold, {n * hw(s), yf(s, n), z(s)}); };
    std::vector<LocalBox> boxes;
    for (int a = 0; a < 20; ++a) {
        const double nl = -1.0 + 0.1 * a;
        // Built from nl and not as -1.0 + 0.1 * (a + 1), which may round differently and break the
        // bitwise match.
        const double nr = nl + 0.1;
        for (int r = 0; r < 16; ++r) {
            const float sf = static_cast<float>(r) / 16.0f;
            const float sr = static_cast<float>(r + 1) / 16.0f;
            appendPointsBoundingBox(boxes, {fabric(sf, nl), fabric(sf, nr), fabric(sr, nl), fabric(sr, nr)});
        }
    }
    // The strip starts where the fabric ends: at v = 0 its half width 0.54, height 1.29 and depth
    // 0.5 match the fabric at s = 1. It then drops to height 0.72 at depth 0.77, one full-width
    // box per twelfth.
    for (int b = 0; b < 12; ++b) {
        std::vector<Vec3> points;
        for (int end = 0; end < 2; ++end) {
            const double v = static_cast<double>(b + end) / 12.0;
            const double w = 0.54 + 0.05 * v;
            const double h = 1.29 - 0.57 * v;
            const double d = 0.5 + 0.27 * v;
            points.push_back(softTopFabricPoint(fold, {-w, h, d}));
            points.push_back(softTopFabricPoint(fold, {w, h, d}));
        }
        appendPointsBoundingBox(boxes, points);
    }
    // Each bow gives 16 segments, then two linkage boxes for side -1 and two for side 1, so bow i
    // starts 20 * i boxes after the first.
    const float stations[3] = {0.0f, 0.49f, 0.94f};
    for (int i = 0; i < 3; ++i) {
        const float s = stations[i];
        for (int k = 0; k < 16; ++k) {
            const double nl = -1.0 + k / 8.0;
            const double nr = nl + 1.0 / 8.0;
            appendPointsBoundingBox(boxes, {softTopBowPoint(i, fold, {nl * hw(s), yf(s, nl) - 0.022, z(s)}),
                                            softTopBowPoint(i, fold, {nr * hw(s), yf(s, nr) - 0.022, z(s)})});
        }
        for (const int side : {-1, 1}) {
            const std::vector<Vec3> arm = softTopSideLinkage(side, i, fold);
            appendPointsBoundingBox(boxes, {arm[0], arm[1]});
            appendPointsBoundingBox(boxes, {arm[1], arm[2]});
        }
    }
    return boxes;
}

TEST(RoadsterPanelGeometry, SoftTopListEqualsItsPointByPointMakingExactly)
{
    // The list shares fold, station and edge work between boxes; every bit must agree,
    // the sign of a zero too.
    for (const float fold : {0.0f, 1e-6f, 0.125f, 0.4f, 0.5f, 0.77f, 1.0f}) {
        SCOPED_TRACE(fold);
        Part top = roadsterPart(PartKind::RoadsterSoftTop);
        // The flags stay clear, so openAnimation alone sets the fold, up to the fully folded 1.0.
        top.openAnimation = fold;
        const std::vector<LocalBox> boxes = roadsterPanelGeometry(top);
        const std::vector<LocalBox> expected = softTopBoxesPointByPoint(fold);
        EXPECT_TRUE(boxes == expected);
        // The lengths must agree before memcmp, which reads the same number of bytes from both
        // buffers.
        ASSERT_EQ(boxes.size(), expected.size());
        // Equality treats 0.0 and -0.0 as the same, so only the byte comparison sees a differing
        // sign of zero. It relies on LocalBox having no padding.
        EXPECT_EQ(std::memcmp(boxes.data(), expected.data(), boxes.size() * sizeof(LocalBox)), 0);
    }
}

TEST(AppendPointsBoundingBox, BoundsMovedIntoThePartFrameAndGrown)
{
    std::vector<LocalBox> boxes{{{9.0, 9.0, 9.0}, {1.0, 1.0, 1.0}}};
    // The bounds in x are -0.5 to 0.25, so the centre is -0.125 and the width 0.75 + 0.016 =
    // 0.766: each face moves out by 0.008. Going into the part frame takes 0.98 off y and 0.18 off
    // z, as in 1.1 - 0.98 = 0.12.
    appendPointsBoundingBox(boxes, {{-0.5, 1.2, 0.3}, {0.25, 1.0, 0.7}, {0.1, 1.1, 0.5}, {0.0, 1.05, 0.4}});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], (LocalBox{{9.0, 9.0, 9.0}, {1.0, 1.0, 1.0}}));
    expectBox(boxes[1], {-0.125, 0.12, 0.32}, {0.766, 0.216, 0.416});

    // Two points at one height and depth still make a box of the growth's thickness.
    appendPointsBoundingBox(boxes, {{-0.3, 1.193, -0.38425}, {-0.2, 1.193, -0.38425}});
    ASSERT_EQ(boxes.size(), 3u);
    expectBox(boxes[2], {-0.25, 0.213, -0.56425}, {0.116, 0.016, 0.016});

    appendPointsBoundingBox(boxes, {});
    EXPECT_EQ(boxes.size(), 3u);
}

}  // namespace
}  // namespace korvale
