#pragma once
// Internal to the drawing layer: which triangles of a list belong to shells that close
// around their inside. From an eye outside such a shell every face of it turned away
// lies behind a face of it turned towards the eye, so those need not be rasterized.

#include <cstdint>
#include <vector>

namespace korvale::detail {

// Triangles first .. first + count - 1 of a list, in draw order. facing +1: each lies in
// a closed shell that is counter-clockwise seen from outside; -1: clockwise; 0: not
// known to lie in a closed shell.
struct ClosedRun {
    int first = 0;
    int count = 0;
    std::int8_t facing = 0;

    bool operator==(const ClosedRun&) const = default;
};

// The runs of a triangle list by closed shells; empty when no triangle lies in one. A
// shell is a set of triangles joined through shared edges, an edge being its two corner
// positions (positions a few float steps apart count as one); it closes when each of
// its edges is met once in each direction and by no other triangle, none of its
// triangles is a sliver along a line, and it encloses a volume. Triangles with two equal corners cover nothing and
// join the run before them. At most maxRuns runs: the shortest closed runs are given
// up first. Corners are positions (3 floats each); indices, when not null, pick
// triangleCount * 3 of them, else every three corners in turn make a triangle.
std::vector<ClosedRun> closedSurfaceRuns(const float* positions, int vertexCount, const unsigned short* indices,
                                         int triangleCount, int maxRuns);

}  // namespace korvale::detail
