/*
 * Checks the dashboard gauges from buildLetteredPartMesh and the numbers addGaugeNumber writes on
 * them. A gauge with a scale is emitted as shell, ticks, lettering and mount, and the tests walk
 * that sequence with a running triangle offset. Each step must therefore know exactly how many
 * triangles the parts before it took, which the constants, digitBoxes and glyphCells work out.
 * Adding or reordering a part shifts every later offset.
 */
#include "render/models/gauge_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "render/models/lettered_part_model.h"
#include "render/models/seven_segment.h"
#include "sim/construction/part_kind.h"
#include "tests/render/models/catalogue_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::cappedTubeAt;
using testing::Point;
using testing::triangleCount;

// Shared by the expected digits and the tick check, so it must equal the colour the gauges use.
const uint32_t marking = packColor(239, 230, 190);

// Housing (40 segments), bezel and face (48 each), four triangles per segment.
constexpr std::size_t shellTriangles = 4 * (40 + 48 + 48);
// A capped 5-segment tube.
constexpr std::size_t strokeTriangles = 20;
// Bevelled foot and two studs (12- and 6-segment capped tubes).
constexpr std::size_t mountTriangles = 44 + 2 * 4 * (12 + 6);

// Adds up the lit segments of each decimal digit, one box per segment: 180 needs 2 + 7 + 6 = 15
// boxes, or 180 triangles. The value must not be negative, since a minus sign has no entry in the
// table.
std::size_t digitBoxes(int value)
{
    const int segments[10] = {6, 2, 5, 5, 4, 5, 6, 3, 7, 6};
    std::size_t boxes = 0;
    for (const char c : std::to_string(value)) {
        boxes += segments[c - '0'];
    }
    return boxes;
}

// Takes a pattern of 15 characters, five rows of three, and counts the ones. "111101101101111" has
// 12, which makes 144 triangles.
std::size_t glyphCells(const char* glyph) { return std::size_t(std::count(glyph, glyph + 15, '1')); }

bool sameSlice(const MeshBuilder& mesh, std::size_t firstTriangle, const MeshBuilder& expected)
{
    // Comes first so that the comparison stays within the mesh; a slice running past the end
    // counts as different.
    if (3 * firstTriangle + expected.vertices.size() > mesh.vertices.size()) {
        return false;
    }
    return std::memcmp(&mesh.vertices[3 * firstTriangle], expected.vertices.data(),
                       expected.vertices.size() * sizeof(MeshVertex)) == 0;
}

TEST(GaugeNumber, CentresTheStringOnItsPoint)
{
    struct Case { int value; int digits; };
    const Case cases[] = {{0, 1}, {40, 2}, {180, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        MeshBuilder mesh;
        addGaugeNumber(mesh, c.value, marking, 0.02f, -0.01f, 0.05f, 0.01f);
        MeshBuilder expected;
        const std::string text = std::to_string(c.value);
        for (int k = 0; k < c.digits; ++k) {
            // Digits are 0.72 of the height apart and balanced about the point: with height 0.01,
            // three digits sit at -0.0072, 0 and 0.0072, two at -0.0036 and 0.0036. The arithmetic
            // stays in float because the result is compared byte for byte.
            const float offset = (float(k) - float(c.digits - 1) / 2.0f) * 0.72f * 0.01f;
            addSevenSegmentDigit(expected, text[k] - '0', marking, 0.02f + offset, -0.01f, 0.05f, 0.01f);
        }
        EXPECT_TRUE(testing::sameBytes(mesh, expected));
    }
}

TEST(GaugeModels, TicksSweep270DegreesWithEveryFourthMajor)
{
    struct Case { int32_t kind; int ticks; double radius, depth; };
    const Case cases[] = {{kindValue(PartKind::Speedometer), 37, 0.12, 0.1},
                          {kindValue(PartKind::FuelGauge), 9, 0.08, 0.08},
                          {kindValue(PartKind::Tachometer), 9, 0.08, 0.08},
                          {kindValue(PartKind::BatteryChargeGauge), 9, 0.08, 0.08}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildLetteredPartMesh(c.kind);
        // The plane of the markings, 0.004 in front of half the depth: 0.054 for the speedometer
        // and 0.044 for the others.
        const double zm = c.depth / 2 + 0.004;
        int majors = 0;
        for (int i = 0; i < c.ticks; ++i) {
            // The shell takes 4 * 136 = 544 triangles, so tick 2 starts at 544 + 40 = 584.
            const testing::CappedTube tick = cappedTubeAt(mesh, shellTriangles + strokeTriangles * i);
            const bool major = i % 4 == 0;
            majors += major;
            // With x passed before y the angle is measured from straight up and grows towards +x.
            // The first tick is at -135 degrees, the middle one at 0 and the last at 135. That
            // makes steps of 7.5 degrees with 37 ticks and 33.75 with 9.
            const double angle = std::atan2(tick.end.x, tick.end.y) * 180 / std::numbers::pi;
            EXPECT_NEAR(angle, -135 + 270.0 * i / (c.ticks - 1), 1e-3) << i;
            // Major ticks reach further in, to 0.65 of the radius instead of 0.74, and both sorts
            // end at 0.82.
            EXPECT_NEAR(std::hypot(tick.start.x, tick.start.y), (major ? 0.65 : 0.74) * c.radius, 1e-6) << i;
            EXPECT_NEAR(std::hypot(tick.end.x, tick.end.y), 0.82 * c.radius, 1e-6) << i;
            EXPECT_NEAR(tick.startRadius, major ? 0.0013 : 0.00065, 1e-7) << i;
            EXPECT_NEAR(tick.start.z, zm, 1e-7);
            EXPECT_EQ(mesh.vertices[3 * (shellTriangles + strokeTriangles * i)].color, marking);
        }
        // Every fourth tick including both ends: 0, 4 and 8 out of nine, or 0 to 36 in ten steps.
        EXPECT_EQ(majors, c.ticks == 9 ? 3 : 10);
    }
}

TEST(GaugeModels, SpeedometerNumbersReadZeroTo180OnTheirTicks)
{
    const MeshBuilder mesh = buildLetteredPartMesh(kindValue(PartKind::Speedometer));
    std::size_t at = shellTriangles + 37 * strokeTriangles;
    for (int i = 0; i <= 36; i += 4) {
        SCOPED_TRACE(i);
        // Runs from -0.75 pi at i = 0 through 0 at i = 18 to 0.75 pi at i = 36, the same angles as
        // the ticks. The label is 5 * i, so neighbouring numbers differ by 20.
        const double a = (1.5 * i / 36 - 0.75) * std::numbers::pi;
        MeshBuilder expected;
        addGaugeNumber(expected, 5 * i, marking, float(0.0636 * std::sin(a)), float(0.0636 * std::cos(a)), 0.054f,
                       0.01f);
        // Same digits at the same place (the angle evaluated in single precision).
        const testing::Extent got = testing::extentOf(mesh, at, at + triangleCount(expected));
        const testing::Extent want = testing::extentOf(expected);
        EXPECT_TRUE(testing::near(got.min, want.min, 2e-6) && testing::near(got.max, want.max, 2e-6));
        EXPECT_EQ(triangleCount(expected), 12 * digitBoxes(5 * i));
        // Numbers have one to three digits with different segment counts, so the next start is
        // known only after this one has been built.
        at += triangleCount(expected);
    }
    // Then the eleven strokes of the speed unit, the foot and the studs.
    const testing::CappedTube k = cappedTubeAt(mesh, at);
    EXPECT_TRUE(testing::near(k.start, {-0.022, -0.039, 0.054}, 1e-6)) << testing::show(k.start);
    EXPECT_NEAR(k.startRadius, 0.0007, 1e-7);
    // The last of the eleven strokes has index 10. Checking the first and the last catches a shift
    // anywhere in the run.
    const testing::CappedTube h = cappedTubeAt(mesh, at + 10 * strokeTriangles);
    EXPECT_TRUE(testing::near(h.end, {0.019, -0.034, 0.054}, 1e-6)) << testing::show(h.end);
    EXPECT_EQ(triangleCount(mesh), at + 11 * strokeTriangles + mountTriangles);
}

TEST(GaugeModels, EachKindCarriesOnlyItsOwnLettering)
{
    struct Case { int32_t kind; std::size_t lettering; };
    // Lettering is the end labels plus one box per set glyph cell. The tachometer has 6 + 6 label
    // boxes and 12 cells, so 288 triangles.
    const Case cases[] = {
        {kindValue(PartKind::FuelGauge), 7 * strokeTriangles},
        {kindValue(PartKind::Tachometer), 12 * (digitBoxes(0) + digitBoxes(6)) + 12 * glyphCells("111101111110101")},
        {kindValue(PartKind::OilTemperatureGauge),
         12 * (digitBoxes(0) + digitBoxes(150)) + 12 * glyphCells("111010010010010")},
        {kindValue(PartKind::OilLevelGauge),
         12 * (digitBoxes(0) + digitBoxes(100)) + 12 * glyphCells("111101101101111")},
        {kindValue(PartKind::CoolantLevelGauge),
         12 * (digitBoxes(0) + digitBoxes(100)) + 12 * glyphCells("111100100100111")},
        {kindValue(PartKind::BatteryChargeGauge),
         12 * (digitBoxes(0) + digitBoxes(100)) + 12 * glyphCells("110101110101110")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildLetteredPartMesh(c.kind);
        // For the tachometer this adds up to 544 + 180 + 288 + 188 = 1200.
        EXPECT_EQ(triangleCount(mesh), shellTriangles + 9 * strokeTriangles + c.lettering + mountTriangles);
    }
    // The odometer: shell, two windows and two dots, no scale.
    EXPECT_EQ(triangleCount(buildLetteredPartMesh(kindValue(PartKind::Odometer))), shellTriangles + 2 * 44 + 2 * 12);
}

TEST(GaugeModels, GlyphCellsAndEndLabelsSitBelowTheHub)
{
    const MeshBuilder mesh = buildLetteredPartMesh(kindValue(PartKind::OilLevelGauge));  // "O" and 0 .. 100
    std::size_t at = shellTriangles + 9 * strokeTriangles;
    MeshBuilder labels;
    // Both labels go into one builder in the order the gauge emits them, so a single byte
    // comparison covers the pair.
    addGaugeNumber(labels, 0, marking, -0.04f, -0.032f, 0.044f, 0.012f);
    addGaugeNumber(labels, 100, marking, 0.035f, -0.032f, 0.044f, 0.012f);
    EXPECT_TRUE(sameSlice(mesh, at, labels));
    at += triangleCount(labels);
    const char* glyph = "111101101101111";
    for (int cell = 0; cell < 15; ++cell) {
        // An unset cell emits nothing, so the offset must not move for it.
        if (glyph[cell] != '1') {
            continue;
        }
        const testing::Extent box = testing::extentOf(mesh, at, at + 12);
        // Cells are read row by row from the top left. Cell 5 is column 2 of row 1, which gives x
        // = 0.004 and y = -0.026; cell / 3 has to stay an integer division.
        const Point want{(cell % 3 - 1) * 0.004, -0.022 - 0.004 * (cell / 3), 0.044};
        EXPECT_TRUE(testing::near(box.centre(), want, 1e-6)) << cell << " at " << testing::show(box.centre());
        // Cells are 0.004 apart but 0.0033 wide, which leaves a gap of 0.0007 between neighbours.
        EXPECT_NEAR(box.size().x, 0.0033, 1e-6);
        EXPECT_NEAR(box.size().z, 0.0005, 1e-6);
        at += 12;
    }
}

TEST(GaugeModels, FuelGaugeLettersEAndF)
{
    const MeshBuilder mesh = buildLetteredPartMesh(kindValue(PartKind::FuelGauge));
    const std::size_t at = shellTriangles + 9 * strokeTriangles;
    // E: stem, top, middle, bottom; F: stem, top, middle.
    const Point ends[7][2] = {
        {{-0.0442, -0.04, 0}, {-0.0442, -0.026, 0}}, {{-0.0442, -0.026, 0}, {-0.0358, -0.026, 0}},
        {{-0.0442, -0.033, 0}, {-0.0372, -0.033, 0}}, {{-0.0442, -0.04, 0}, {-0.0358, -0.04, 0}},
        {{0.0358, -0.04, 0}, {0.0358, -0.026, 0}},     {{0.0358, -0.026, 0}, {0.0442, -0.026, 0}},
        {{0.0358, -0.033, 0}, {0.0428, -0.033, 0}},
    };
    for (int s = 0; s < 7; ++s) {
        const testing::CappedTube t = cappedTubeAt(mesh, at + strokeTriangles * s);
        // The table gives only x and y; its z of 0 is replaced by the marking plane at 0.044. The
        // middle bars are shorter than the others, 0.007 against 0.0084.
        EXPECT_TRUE(testing::near(t.start, {ends[s][0].x, ends[s][0].y, 0.044}, 1e-6)) << s;
        EXPECT_TRUE(testing::near(t.end, {ends[s][1].x, ends[s][1].y, 0.044}, 1e-6)) << s;
        EXPECT_NEAR(t.startRadius, 0.001, 1e-7);
    }
}

TEST(GaugeModels, SoundOpaqueAndRepeatable)
{
    for (const int32_t kind : {kindValue(PartKind::Speedometer), kindValue(PartKind::FuelGauge),
                               kindValue(PartKind::Tachometer), kindValue(PartKind::OilTemperatureGauge),
                               kindValue(PartKind::OilLevelGauge), kindValue(PartKind::CoolantLevelGauge),
                               kindValue(PartKind::BatteryChargeGauge), kindValue(PartKind::Odometer)}) {
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = buildLetteredPartMesh(kind);
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
        EXPECT_TRUE(testing::sameBytes(mesh, buildLetteredPartMesh(kind)));
        // The face looks toward +z: the markings (or the odometer's dots) are the
        // front-most layer.
        const double front = testing::extentOf(mesh).max.z;
        if (kind == kindValue(PartKind::Odometer)) {
            EXPECT_NEAR(front, 0.0475, 1e-6);
        } else {
            const double zm = (kind == kindValue(PartKind::Speedometer) ? 0.05 : 0.04) + 0.004;
            EXPECT_GT(front, zm);
            // Strokes are centred on the marking plane and stand out by their radius, at most the
            // 0.0013 of a major tick. The speedometer may therefore reach z = 0.0553, plus a small
            // allowance for rounding.
            EXPECT_LE(front, zm + 0.0013 + 1e-6);
        }
    }
}

}  // namespace
}  // namespace korvale
