/*
 * Draws single digits and works out from the geometry which segments are lit. The helper matches
 * each box of twelve triangles to one of seven known places and returns the letters, which the
 * test compares with the expected pattern.
 */
#include "render/models/seven_segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::extentOf;
using testing::Point;

// The segments drawn, by name, read back from each 12-triangle box.
std::string segmentsOf(const MeshBuilder& mesh, float x, float y, float d)
{
    // Places scale with the digit height d. With d = 0.016 and y = -0.2, segment b is centred at y
    // = -0.196.
    const struct {
        char name;
        double cx, cy;
        bool across;
    } places[] = {
        {'a', x, y + 0.5 * d, true},         {'b', x + 0.26 * d, y + 0.25 * d, false},
        {'c', x + 0.26 * d, y - 0.25 * d, false}, {'d', x, y - 0.5 * d, true},
        {'e', x - 0.26 * d, y - 0.25 * d, false}, {'f', x - 0.26 * d, y + 0.25 * d, false},
        {'g', x, y, true},
    };
    std::string found;
    for (std::size_t box = 0; box < testing::triangleCount(mesh) / 12; ++box) {
        const testing::Extent e = extentOf(mesh, 12 * box, 12 * box + 12);
        bool matched = false;
        for (const auto& p : places) {
            const Point size = e.size();
            const double wide = p.across ? 0.52 * d : 0.11 * d;
            const double tall = p.across ? 0.11 * d : 0.5 * d;
            // Position and size must both match. The depth of 0.3 is fixed here, so the digit must
            // be drawn at that same z.
            if (testing::near(e.centre(), {p.cx, p.cy, 0.3}, 1e-6) && std::fabs(size.x - wide) < 1e-6 &&
                std::fabs(size.y - tall) < 1e-6 && std::fabs(size.z - 0.0008) < 1e-7) {
                found += p.name;
                matched = true;
            }
        }
        EXPECT_TRUE(matched) << "box " << box << " at " << testing::show(e.centre());
    }
    // Sorting makes the drawing order irrelevant but keeps repeats, so a segment drawn twice still
    // fails the comparison.
    std::sort(found.begin(), found.end());
    return found;
}

TEST(SevenSegmentDigit, DrawsTheUsualPatternsClampingOutOfRangeDigits)
{
    struct Case { int digit; const char* segments; };
    // The last two cases are out of range: 12 is drawn as 9 and -3 as 0.
    const Case cases[] = {
        {0, "abcdef"}, {1, "bc"},    {2, "abdeg"},   {3, "abcdg"},   {4, "bcfg"},   {5, "acdfg"},
        {6, "acdefg"}, {7, "abc"},   {8, "abcdefg"}, {9, "abcdfg"},  {12, "abcdfg"}, {-3, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.digit);
        MeshBuilder mesh;
        addSevenSegmentDigit(mesh, c.digit, packColor(239, 230, 190), 0.1f, -0.2f, 0.3f, 0.016f);
        EXPECT_EQ(segmentsOf(mesh, 0.1f, -0.2f, 0.016f), c.segments);
        for (const MeshVertex& v : mesh.vertices) {
            ASSERT_EQ(v.materialKind, 28.0f);
            ASSERT_EQ(v.color, packColor(239, 230, 190));
        }
        EXPECT_EQ(testing::catalogueFaults(mesh), "");
    }
}

}  // namespace
}  // namespace korvale
