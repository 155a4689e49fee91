// Which triangles of a list lie in shells that close around their inside.

#include "gfx/mesh_closure.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

namespace korvale::detail {

// Runs as "first+count:facing" in failure messages.
void PrintTo(const ClosedRun& run, std::ostream* out) { *out << run.first << "+" << run.count << ":" << int(run.facing); }

}  // namespace korvale::detail

namespace {

using korvale::detail::ClosedRun;
using korvale::detail::closedSurfaceRuns;

using Corner = std::array<float, 3>;
using Runs = std::vector<ClosedRun>;

// The twelve triangles of the box lo..hi, counter-clockwise seen from outside.
std::vector<Corner> box(Corner lo, Corner hi)
{
    const auto at = [&](int i) { return Corner{(i & 1) ? hi[0] : lo[0], (i & 2) ? hi[1] : lo[1], (i & 4) ? hi[2] : lo[2]}; };
    // Each face's corners, counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<Corner> corners;
    for (const auto& f : faces) {
        for (const int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) {
            corners.push_back(at(k));
        }
    }
    return corners;
}

std::vector<Corner> reversed(std::vector<Corner> corners)
{
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
        std::swap(corners[t + 1], corners[t + 2]);
    }
    return corners;
}

std::vector<Corner> joined(std::vector<Corner> a, const std::vector<Corner>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Runs runsOf(const std::vector<Corner>& corners, int maxRuns = 16)
{
    return closedSurfaceRuns(corners.front().data(), static_cast<int>(corners.size()), nullptr, 0, maxRuns);
}

TEST(MeshClosure, TellsClosedShellsByTheirEdgesAndFacing)
{
    const std::vector<Corner> cube = box({0, 0, 0}, {1, 1, 1});
    const std::vector<Corner> quad = {{3, 0, 0}, {4, 0, 0}, {4, 1, 0}, {3, 0, 0}, {4, 1, 0}, {3, 1, 0}};
    // One corner of one face moved: a float step is the same point worked out another
    // way, a millimetre a gap.
    std::vector<Corner> stepped = cube;
    stepped[7][0] = std::nextafter(stepped[7][0], 2.0f);
    std::vector<Corner> apart = cube;
    apart[7][0] += 1e-3f;
    std::vector<Corner> withSliver = cube;
    withSliver.insert(withSliver.end(), {{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}});
    std::vector<Corner> withPoint = cube;
    withPoint.insert(withPoint.begin() + 6, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    struct Case {
        const char* name;
        std::vector<Corner> corners;
        Runs runs;
    };
    const Case cases[] = {
        {"a box", cube, {{0, 12, 1}}},
        {"a box wound the other way", reversed(cube), {{0, 12, -1}}},
        {"a box without its last face", std::vector<Corner>(cube.begin(), cube.end() - 6), {}},
        {"a box with a corner a float step apart", stepped, {{0, 12, 1}}},
        {"a box with a corner a millimetre apart", apart, {}},
        {"an open quad after a box", joined(cube, quad), {{0, 12, 1}, {12, 2, 0}}},
        {"a box after an open quad", joined(quad, cube), {{0, 2, 0}, {2, 12, 1}}},
        {"two boxes wound either way", joined(cube, reversed(box({2, 0, 0}, {3, 1, 1}))), {{0, 12, 1}, {12, 12, -1}}},
        {"a quad and its back, face to face", joined(quad, reversed(quad)), {}},
        {"a box with a sliver along an edge", withSliver, {}},
        {"a box with a triangle of two equal corners", withPoint, {{0, 13, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runsOf(c.corners), c.runs);
    }
}

TEST(MeshClosure, ReadsIndexedListsAndGivesUpTheShortestRunsPastTheLimit)
{
    // The box as eight corners and an index list.
    const std::vector<Corner> cube = box({0, 0, 0}, {1, 1, 1});
    std::vector<Corner> distinct;
    std::vector<unsigned short> indices;
    for (const Corner& c : cube) {
        std::size_t k = 0;
        while (k < distinct.size() && distinct[k] != c) {
            ++k;
        }
        if (k == distinct.size()) {
            distinct.push_back(c);
        }
        indices.push_back(static_cast<unsigned short>(k));
    }
    ASSERT_EQ(distinct.size(), 8u);
    EXPECT_EQ(closedSurfaceRuns(distinct.front().data(), 8, indices.data(), 12, 16), (Runs{{0, 12, 1}}));
    indices[5] = 9;  // past the corners: nothing can be told
    EXPECT_TRUE(closedSurfaceRuns(distinct.front().data(), 8, indices.data(), 12, 16).empty());

    // A small box, an open quad, a large one (two boxes' worth of triangles), another
    // quad: with room for two runs the small box is drawn as it is.
    const std::vector<Corner> quad = {{9, 0, 0}, {10, 0, 0}, {10, 1, 0}, {9, 0, 0}, {10, 1, 0}, {9, 1, 0}};
    std::vector<Corner> large = joined(box({2, 0, 0}, {3, 1, 1}), box({4, 0, 0}, {5, 1, 1}));
    const std::vector<Corner> list = joined(joined(joined(cube, quad), large), quad);
    EXPECT_EQ(runsOf(list), (Runs{{0, 12, 1}, {12, 2, 0}, {14, 24, 1}, {38, 2, 0}}));
    EXPECT_EQ(runsOf(list, 3), (Runs{{0, 14, 0}, {14, 24, 1}, {38, 2, 0}}));
}

}  // namespace
