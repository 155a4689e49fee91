#pragma once
// What every roadster part model shares: the palette, the side sign of the paired
// panels, the body profile lines the panels meet along, and the grid step that
// turns a surface formula into quads. Profile heights are body-frame metres
// (origin on the centreline at ground level midway between the axles, x to the
// car's right, y up, z toward the rear).

#include <cstdint>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// A colour with the material kind written beside it.
struct RoadsterShade {
    uint32_t color = 0;
    int kind = 0;
};

constexpr RoadsterShade roadsterPaint{packColor(27, 66, 50), 20};
constexpr RoadsterShade roadsterBonnetFlange{packColor(32, 43, 36), 20};
constexpr RoadsterShade roadsterDarkSteel{packColor(32, 43, 36), 21};
constexpr RoadsterShade roadsterChassisBlack{packColor(24, 28, 26), 21};
constexpr RoadsterShade roadsterChrome{packColor(198, 205, 197), 21};
constexpr RoadsterShade roadsterTrimBlack{packColor(35, 35, 31), 23};
constexpr RoadsterShade roadsterDashPanel{packColor(35, 35, 31), 21};
constexpr RoadsterShade roadsterRubber{packColor(35, 35, 31), 22};
constexpr RoadsterShade roadsterTread{packColor(46, 46, 40), 22};
constexpr RoadsterShade roadsterNumberPlate{packColor(35, 43, 52), 21};
constexpr RoadsterShade roadsterEnginePaint{packColor(65, 92, 67), 21};
constexpr RoadsterShade roadsterEngineAncillary{packColor(66, 71, 64), 21};
constexpr RoadsterShade roadsterScreenGlass{packColor(147, 183, 181), 24};
constexpr RoadsterShade roadsterHeadlampLens{packColor(207, 216, 193), 27};
constexpr RoadsterShade roadsterSideLampLens{packColor(196, 126, 52), 27};
constexpr RoadsterShade roadsterIndicatorLens{packColor(201, 129, 43), 27};
constexpr RoadsterShade roadsterBadge{packColor(139, 40, 32), 27};
constexpr RoadsterShade roadsterTailLens{packColor(148, 36, 28), 29};
constexpr RoadsterShade roadsterWhiteLens{packColor(210, 216, 202), 30};

// -1 for the left-hand panels (kinds 95, 96, 97), else +1; it multiplies every
// lateral coordinate of the shared panel models.
float roadsterSideSign(int kind);

// Front edge of the scuttle and rear edge of the bonnet, across x.
float roadsterScuttleLine(float x);
// Rear edge of the scuttle toward the cockpit, across x; 0.825 on the centreline.
float roadsterCowlLine(float x);
// Rear deck height along body z, before the crown across x.
float roadsterDeckFall(float z);
// Inner edge of the front wings and side edge of the bonnet, along body z.
float roadsterWingTopLine(float z);
// v limited to [0, 1].
float roadsterClamp01(float v);

// The identity transform the boxes of these models take unless one is given.
Matrix roadsterIdentity();

// A tube or cone with both end caps; radiusEnd < 0 means radiusStart.
void addRoadsterTube(MeshBuilder& mesh, RoadsterShade shade, int segments, Vector3 start, Vector3 end,
                     float radiusStart, float radiusEnd = -1.0f);
// One capped tube between each pair of consecutive points.
void addRoadsterPolyline(MeshBuilder& mesh, RoadsterShade shade, int segments, const Vector3* points, int count,
                         float radius);

// A quad whose corners are passed in the opposite order (a, d, c, b) when flip is
// set; the split stays on the a-c diagonal, so a mirrored panel keeps its shape.
void addRoadsterQuad(MeshBuilder& mesh, RoadsterShade shade, bool flip, Vector3 a, Vector3 b, Vector3 c, Vector3 d);

// A grid of columns x rows quads over point(i, j), i = 0..columns, j = 0..rows,
// rows outermost; each cell's corners are (i, j), (i + 1, j), (i + 1, j + 1),
// (i, j + 1), reversed when flip is set. Every corner is evaluated by point, so
// neighbouring cells share corners exactly.
template <typename PointFn>
void addRoadsterGrid(MeshBuilder& mesh, RoadsterShade shade, int columns, int rows, bool flip, PointFn point)
{
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            addRoadsterQuad(mesh, shade, flip, point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1));
        }
    }
}

}  // namespace korvale
