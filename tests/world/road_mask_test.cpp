/*
 * Checks the square byte mask that road pieces are drawn into, both from a given list of segments
 * and for an area of a generated world. Cells hold road coverage scaled to 0 through 255, and the
 * tests recompute it with roadCoverage at cell centres instead of keeping stored images. The
 * counters piecesDrawn and cellsEvaluated show how much work was done, which pins the clipping to
 * each piece's box and the skipping of unusable pieces.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "tests/support/generated_worlds.h"
#include "world/ground_height.h"
#include "world/road_mask.h"
#include "world/road_regions.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr std::size_t cellCount = static_cast<std::size_t>(roadMaskSize) * roadMaskSize;

std::size_t markedCells(const RoadMask& mask)
{
    return static_cast<std::size_t>(std::count_if(mask.cells.begin(), mask.cells.end(), [](uint8_t c) { return c != 0; }));
}

float centreOf(float origin, int index)
{
    // The origin is first turned into a whole number of cells, which removes its rounding error.
    // With an origin of -1280 and cells of 1.25 m, column 1022 gives (-1024 + 1022 + 0.5) * 1.25 =
    // -1.875.
    return (static_cast<float>(std::lround(origin / roadMaskSpacing) + index) + 0.5f) * roadMaskSpacing;
}

// The byte the road coverage asks for at a cell centre; faint marks may be cleared.
void expectCellMatchesCoverage(const RoadMask& mask, const std::vector<RoadSegment>& segments, int row, int column)
{
    const float x = centreOf(mask.originX, column);
    const float z = centreOf(mask.originZ, row);
    float coverage = 0.0f;
    // Overlapping roads do not add up: the strongest coverage wins. A coverage of 0.5 becomes
    // 127.5 and rounds to 128.
    for (const RoadSegment& segment : segments) {
        coverage = std::max(coverage, roadCoverage(segment.points, x, z));
    }
    const long expected = std::lround(std::min(coverage, 1.0f) * 255.0f);
    const uint8_t cell = mask.cells[static_cast<std::size_t>(row) * roadMaskSize + static_cast<std::size_t>(column)];
    // An expected byte of 1 or 2 may have been dropped to 0, but a faint cell that was kept must
    // still match exactly.
    if (expected <= 2 && cell == 0) {
        return;
    }
    EXPECT_EQ(cell, expected) << "row " << row << ", column " << column;
}

RoadSegment straightRoad(double x0, double z0, double x1, double z1, float halfWidth, float fade)
{
    RoadSegment segment;
    segment.id = 1;
    segment.points = {{x0, 0.0, z0, halfWidth, fade}, {x1, 0.0, z1, halfWidth, fade}};
    return segment;
}

TEST(RoadMask, NoRoadsGiveAnEmptyMask)
{
    const World world = generatorWorld(1977, 4, 8);
    const RoadMask empty = buildRoadMask({}, 100.0, -40.0);
    EXPECT_EQ(empty.cells.size(), cellCount);
    EXPECT_EQ(markedCells(empty), 0u);
    EXPECT_EQ(empty.cellsEvaluated, 0u);
    EXPECT_EQ(empty.piecesDrawn, 0u);
    // The origin is the mask's low corner, half of its 2560 m width from the centre: 100 - 1280 =
    // -1180.
    EXPECT_EQ(empty.originX, 100.0f - 1280.0f);
    EXPECT_EQ(empty.originZ, -40.0f - 1280.0f);

    // Centres that are not finite or lie past the world's limit still give a full-size mask, blank
    // and with a zero origin, so its cells can be indexed as usual.
    for (const double x : {std::numeric_limits<double>::quiet_NaN(), 1000000.5, -std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(x);
        const RoadMask outside = roadMaskForArea(world, x, 0.0);
        EXPECT_EQ(outside.cells.size(), cellCount);
        EXPECT_EQ(markedCells(outside), 0u);
        EXPECT_EQ(outside.piecesDrawn, 0u);
        EXPECT_EQ(outside.originX, 0.0f);
        EXPECT_EQ(outside.originZ, 0.0f);
    }
}

TEST(RoadMask, EvaluatesOnlyTheCellsOfEachPieceBox)
{
    struct Case {
        const char* name;
        RoadSegment road;
        uint64_t cells;
    };
    // Box [-2, 12] x [-2, 2]: columns and rows 1022..1033 by 1022..1025.
    const Case cases[] = {
        {"inside", straightRoad(0.0, 0.0, 10.0, 0.0, 2.0f, 0.0f), 12u * 4u},
        {"across the west edge", straightRoad(-1300.0, 0.0, -1270.0, 0.0, 2.0f, 0.0f), 10u * 4u},
    };
    // The second road's box reaches from x = -1302 to -1268, but the mask starts at -1280. Ten
    // columns remain, with centres from -1279.375 to -1268.125.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadMask mask = buildRoadMask({c.road}, 0.0, 0.0);
        EXPECT_EQ(mask.piecesDrawn, 1u);
        EXPECT_EQ(mask.cellsEvaluated, c.cells);
    }
}

TEST(RoadMask, DrawsARoadUpToTheMaskEdge)
{
    // The mask around (0, 0) spans [-1280, 1280); this road runs out of it to the east.
    const std::vector<RoadSegment> segments{straightRoad(1200.0, 100.0, 1400.0, 100.0, 3.0f, 0.0f)};
    const RoadMask mask = buildRoadMask(segments, 0.0, 0.0);
    EXPECT_EQ(mask.originX, -1280.0f);
    EXPECT_EQ(mask.piecesDrawn, 1u);
    // Columns 1982..2047 by rows 1102..1105: the cells whose centres lie in the piece's box.
    EXPECT_EQ(mask.cellsEvaluated, 66u * 4u);
    // The window starts outside the drawn box, so the blank cells around the road are checked too.
    for (int row = 1095; row < 1115; ++row) {
        for (int column = 1960; column < roadMaskSize; ++column) {
            expectCellMatchesCoverage(mask, segments, row, column);
        }
    }
    const int roadRow = static_cast<int>((100.0f + 1280.0f) / roadMaskSpacing);
    // Row 1380 / 1.25 = 1104 lies along the road's centre line. Its last column must be solid, so
    // clipping leaves no gap at the edge.
    EXPECT_EQ(mask.cells[static_cast<std::size_t>(roadRow) * roadMaskSize + roadMaskSize - 1], 255);
    // Every evaluated cell is marked: even the corner centre at (1198.125, 98.125) is about 2.65 m
    // from the road's start, inside its 3 m half width.
    EXPECT_EQ(markedCells(mask), 66u * 4u);
}

TEST(RoadMask, SkipsFadedAndUnusablePieces)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        RoadSegment segment;
    };
    RoadSegment farOff = straightRoad(0.0, 0.0, 50.0, 0.0, 3.0f, 0.0f);
    // Only one end is moved out of the world, since a single unusable point is enough to drop the
    // piece.
    farOff.points[1].x = 2000000.0;
    const Case cases[] = {
        {"faded out at both ends", straightRoad(0.0, 0.0, 50.0, 0.0, 3.0f, 1.0f)},
        {"no width", straightRoad(0.0, 0.0, 50.0, 0.0, 0.0f, 0.0f)},
        {"too wide", straightRoad(0.0, 0.0, 50.0, 0.0, 300.0f, 0.0f)},
        {"NaN width", straightRoad(0.0, 0.0, 50.0, 0.0, nan, 0.0f)},
        {"negative fade", straightRoad(0.0, 0.0, 50.0, 0.0, 3.0f, -0.5f)},
        {"point beyond the world", farOff},
        {"wholly outside the mask", straightRoad(5000.0, 0.0, 5050.0, 0.0, 3.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadMask mask = buildRoadMask({c.segment}, 0.0, 0.0);
        // The counters must be zero as well as the cells, so a piece that is drawn without leaving
        // a mark does not pass as skipped.
        EXPECT_EQ(mask.piecesDrawn, 0u);
        EXPECT_EQ(mask.cellsEvaluated, 0u);
        EXPECT_EQ(markedCells(mask), 0u);
    }
    // One faded end still leaves a mark.
    RoadSegment halfFaded = straightRoad(0.0, 0.0, 50.0, 0.0, 3.0f, 0.0f);
    halfFaded.points[1].fade = 1.0f;
    EXPECT_GT(markedCells(buildRoadMask({halfFaded}, 0.0, 0.0)), 0u);
}

TEST(RoadMask, AreaMaskMatchesTheRoadCoverageOfItsSegments)
{
    const World world = generatorWorld(1977, 4, 8);
    const double x = 1500.0, z = 900.0;
    std::vector<RoadSegment> unique;
    std::set<uint64_t> ids;
    std::size_t found = 0;
    // Each query is centred on a 1280 m quarter of the mask. The quarter's corners are about 905 m
    // away, so a 1000 m radius covers it and overlaps the others. The literals 1500 and 900 repeat
    // x and z and must change with them.
    for (double oz : {-640.0, 640.0}) {
        for (double ox : {-640.0, 640.0}) {
            for (const RoadSegment& segment : world.roadSegmentsNear(1000.0f, {1500.0 + ox, 0.0, 900.0 + oz})) {
                ++found;
                if (ids.insert(segment.id).second) {
                    unique.push_back(segment);
                }
            }
        }
    }
    ASSERT_GT(found, unique.size()) << "the four queries should overlap";

    const RoadMask mask = roadMaskForArea(world, x, z);
    const RoadMask fromUnique = buildRoadMask(unique, x, z);
    // Equal counters show that a segment found by several queries is drawn once. The cells alone
    // could hide a repeat, since taking the strongest coverage twice changes nothing.
    EXPECT_EQ(mask.piecesDrawn, fromUnique.piecesDrawn);
    EXPECT_EQ(mask.cellsEvaluated, fromUnique.cellsEvaluated);
    EXPECT_TRUE(mask.cells == fromUnique.cells);
    EXPECT_GT(mask.piecesDrawn, 0u);

    // A window of cells around the mask centre, compared one by one.
    std::size_t marked = 0;
    for (int row = 924; row < 1124; ++row) {
        for (int column = 924; column < 1124; ++column) {
            expectCellMatchesCoverage(mask, unique, row, column);
            marked += mask.cells[static_cast<std::size_t>(row) * roadMaskSize + static_cast<std::size_t>(column)] != 0;
        }
    }
    // The window is 200 by 200 cells, 250 m on a side. It must hold some road and some open
    // ground, or the comparison would prove little.
    EXPECT_GT(marked, 200u);
    EXPECT_LT(marked, 200u * 200u);
}

}  // namespace
}  // namespace korvale
