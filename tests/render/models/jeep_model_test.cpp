/*
 * Checks the jeep's mesh lists on the CPU, before any upload: counts, facing, placement, fitting
 * to a size and colours. Meshes come from one builder that takes an index, a size and a finish; a
 * negative index gives the shell, 0 to 10 the components, and anything higher an empty list. A
 * zero size means native dimensions, while other sizes stretch a component to fill that box. Many
 * checks pick out a part by its position in the vertex list, so they depend on the order in which
 * the builders append their pieces.
 */
#include "render/models/jeep_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

#include "render/models/jeep_chassis_model.h"
#include "render/models/jeep_engine_model.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::jeepFinish;
using testing::normalFaults;
using testing::sameBytes;
using testing::triangleCount;

const Vec3 nativeSize{0, 0, 0};
const Finish fresh{};
const uint32_t inletColor = packColor(159, 125, 71);
const uint32_t collarColor = packColor(132, 134, 121);
// The fuel inlet's pipe (10 sides) and collar (8 sides), capped tubes.
constexpr std::size_t inletTriangles = 40 + 32;

// The defaults give native size and no wear, so a test names just what it varies.
MeshBuilder component(int32_t index, const Vec3& size = nativeSize, const Finish& finish = fresh)
{
    return buildJeepMesh(index, size, finish);
}

// Starts inside out, so the first point sets both corners. An empty range stays at the infinities.
struct Bounds {
    Vector3 low{INFINITY, INFINITY, INFINITY};
    Vector3 high{-INFINITY, -INFINITY, -INFINITY};
};

// Takes a half-open range of vertex indices, which lets a test measure one piece of a mesh, such
// as the first 132 vertices.
Bounds boundsOf(const MeshBuilder& mesh, std::size_t first, std::size_t last)
{
    Bounds b;
    for (std::size_t i = first; i < last; ++i) {
        const Vector3 p = mesh.vertices[i].position;
        b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
        b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
    }
    return b;
}

TEST(JeepModel, CountsAtNativeSizeWithTheFreshFinish)
{
    struct Case {
        int32_t component;
        std::size_t vertices;
    };
    const Case cases[] = {{-1, 60582}, {0, 15960}, {1, 15960}, {2, 15960}, {3, 15960}, {4, 14988},
                          {5, 6612},   {6, 6612},  {7, 13125}, {8, 5328},  {9, 3132},  {10, 4560}};
    std::size_t triangles = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const MeshBuilder mesh = component(c.component);
        EXPECT_EQ(mesh.vertices.size(), c.vertices);
        triangles += triangleCount(mesh);
    }
    // The vertices listed above add up to 178779, and a third of that is 59593.
    EXPECT_EQ(triangles, 59593u);
}

// The seats and the steering assembly are checked where they are built; the
// engine's plug wires bend more tightly than their radius where they drop to the
// plugs, folding a few faces inside the wire, so the wires are left out here.
TEST(JeepModel, ComponentsFaceTheWayTheirNormalsSay)
{
    // Wheels 1 to 3 are left out because another test shows them to be byte for byte the same as
    // wheel 0.
    for (const int32_t index : {0, 4, 7, 8, 10}) {
        SCOPED_TRACE(index);
        const MeshBuilder mesh = component(index);
        MeshBuilder checked;
        for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
            const MeshVertex* v = &mesh.vertices[3 * t];
            // Only the engine can have plug wires, and a triangle counts as one only if its three
            // corners all pass the colour and place test.
            bool plugWire = index == 4;
            for (int k = 0; k < 3 && plugWire; ++k) {
                // Component heights are relative to the mount point; adding 1.0 brings the
                // engine's back to the jeep's frame, where the 1.28 limit is given.
                plugWire =
                    v[k].color == packColor(31, 33, 30) && v[k].position.x < -0.24f && v[k].position.y + 1.0f > 1.28f;
            }
            if (!plugWire) {
                checked.appendTriangle(v[0], v[1], v[2]);
            }
        }
        // Keeps the exclusion from hiding real faults: at most 199 engine triangles may be left
        // out, and none of any other component.
        EXPECT_LT(triangleCount(mesh) - triangleCount(checked), index == 4 ? 200u : 1u);
        EXPECT_EQ(normalFaults(checked), "");
    }
}

TEST(JeepModel, ShellIsTheChassisAndIgnoresTheSize)
{
    const Finish worn = jeepFinish(5, 0.8f);
    MeshBuilder chassis;
    buildJeepChassisModel(chassis, worn);
    for (const Vec3& size : {nativeSize, Vec3{1, 1, 1}, Vec3{3.5, 2, 4.2}}) {
        EXPECT_TRUE(sameBytes(component(-1, size, worn), chassis));
        // INT_MIN shows that negative indices far from -1 also give the shell.
        EXPECT_TRUE(sameBytes(component(INT_MIN, size, worn), chassis));
    }
}

TEST(JeepModel, ComponentsBeyondTheLastSlotAreEmpty)
{
    // INT_MAX checks that the upper limit holds without overflow in the index handling.
    for (const int32_t index : {11, 12, 99, INT_MAX}) {
        EXPECT_TRUE(component(index, {1, 1, 1}).vertices.empty()) << index;
    }
}

TEST(JeepModel, FourIdenticalWheelsCentredOnTheHub)
{
    const MeshBuilder first = component(0);
    for (const int32_t index : {1, 2, 3}) {
        EXPECT_TRUE(sameBytes(component(index), first)) << index;
    }
    // The wheel is 0.482 wide along its x axle and about 0.586 in radius. The round outline gets a
    // looser tolerance than the width.
    const Bounds b = boundsOf(first, 0, first.vertices.size());
    EXPECT_NEAR(b.low.x, -0.241f, 1e-6f);
    EXPECT_NEAR(b.high.x, 0.241f, 1e-6f);
    for (const float extent : {b.low.y, b.low.z}) {
        EXPECT_NEAR(extent, -0.586f, 5e-4f);
    }
    for (const float extent : {b.high.y, b.high.z}) {
        EXPECT_NEAR(extent, 0.586f, 5e-4f);
    }
}

TEST(JeepModel, SeatsDifferOnlyInTheSideFitting)
{
    const MeshBuilder driver = component(5);
    const MeshBuilder passenger = component(6);
    ASSERT_EQ(driver.vertices.size(), passenger.vertices.size());
    const std::size_t n = driver.vertices.size();
    // The side fitting is appended last, as 40 triangles, so the final 120 vertices belong to it
    // and the rest to the seat proper.
    constexpr std::size_t fitting = 120;
    for (std::size_t k = 0; k < n; ++k) {
        const MeshVertex& d = driver.vertices[k];
        const MeshVertex& p = passenger.vertices[k];
        // Colour and material must agree over the full list, fitting included; positions are
        // compared only before the fitting.
        ASSERT_EQ(p.color, d.color) << k;
        ASSERT_EQ(p.materialKind, d.materialKind) << k;
        if (k < n - fitting) {
            // Each seat sits on its own mount point, so away from the fitting the
            // two agree but for float rounding.
            ASSERT_NEAR(p.position.x, d.position.x, 2e-6f) << k;
            ASSERT_NEAR(p.position.y, d.position.y, 2e-6f) << k;
            ASSERT_NEAR(p.position.z, d.position.z, 2e-6f) << k;
        }
    }
    for (std::size_t k = n - fitting; k < n; ++k) {
        ASSERT_EQ(driver.vertices[k].color == packColor(111, 108, 79) ||
                      driver.vertices[k].color == packColor(99, 100, 72),
                  true);
    }
    // The fitting lies on the outer side of each seat: -x for the driver, +x for
    // the passenger, at mirrored places.
    EXPECT_LT(driver.vertices[n - 1].position.x, 0.0f);
    EXPECT_GT(passenger.vertices[n - 1].position.x, 0.0f);
    // The driver's lowest x must be the negative of the passenger's highest, so the fittings reach
    // equally far out.
    EXPECT_NEAR(boundsOf(driver, n - fitting, n).low.x, -boundsOf(passenger, n - fitting, n).high.x, 2e-6f);
}

TEST(JeepModel, ComponentsAreLocalisedToTheirMountPoints)
{
    // The mount point is the origin of each component: the steering wheel's
    // centre, the radar housing's centre, the hood's crown above it.
    const Bounds radar = boundsOf(component(10), 0, 24);  // the housing's first faces
    EXPECT_NEAR((radar.low.x + radar.high.x) / 2, 0.0f, 0.2f);
    // These first vertices are centred in x and z, but sit 0.013 below the mount point in y.
    const Bounds engine = boundsOf(component(4), 0, 132);  // the block
    EXPECT_NEAR((engine.low.x + engine.high.x) / 2, 0.0f, 1e-6f);
    EXPECT_NEAR((engine.low.y + engine.high.y) / 2, -0.013f, 1e-5f);
    EXPECT_NEAR((engine.low.z + engine.high.z) / 2, 0.0f, 1e-5f);
    const MeshBuilder hood = component(7);
    // The crown's 1.167 in the jeep's frame less the hood's mount height of 0.98 leaves 0.187.
    EXPECT_NEAR(boundsOf(hood, 0, 480).high.y, 1.167f - 0.98f, 1e-5f);
}

TEST(JeepModel, FittedComponentsFillTheSizeExactlyAndCentred)
{
    const Vec3 sizes[] = {{0.5, 0.7, 0.9}, {1.2, 0.3, 0.25}};
    for (int32_t index = 0; index <= 10; ++index) {
        for (const Vec3& size : sizes) {
            SCOPED_TRACE(::testing::Message() << "component " << index << " size " << size.x);
            const MeshBuilder mesh = component(index, size);
            // The inlet is added after fitting and may stick out of the box, so its 216 vertices
            // at the end of the engine's list are not measured.
            const std::size_t body = mesh.vertices.size() - (index == 4 ? 3 * inletTriangles : 0);
            const Bounds b = boundsOf(mesh, 0, body);
            const float tolerance = 2e-6f;
            EXPECT_NEAR(b.low.x, -size.x / 2, tolerance);
            EXPECT_NEAR(b.high.x, size.x / 2, tolerance);
            EXPECT_NEAR(b.low.y, -size.y / 2, tolerance);
            EXPECT_NEAR(b.high.y, size.y / 2, tolerance);
            EXPECT_NEAR(b.low.z, -size.z / 2, tolerance);
            EXPECT_NEAR(b.high.z, size.z / 2, tolerance);
            // Stretching by different factors along each axis changes the length of normals, so
            // they have to be normalised again. A zero normal has no direction to restore and is
            // accepted.
            EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(), [](const MeshVertex& v) {
                const float n = std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y + v.normal.z * v.normal.z);
                return n == 0.0f || std::fabs(n - 1.0f) < 1e-5f;
            }));
        }
    }
}

// Pipe, then collar; each tube's start disc centre is its first cap vertex.
struct Inlet {
    // The end is the outer one, at the fuel port; the start lies further along +x, toward the
    // engine.
    Vector3 pipeStart, pipeEnd;
    Vector3 collarStart, collarEnd;
};

// Reads the inlet back from the tail of an engine mesh. The mesh must be component 4, since the
// offsets count backward from its last vertex.
Inlet inletOf(const MeshBuilder& engine)
{
    const std::size_t first = engine.vertices.size() - 3 * inletTriangles;
    // Each segment of a capped tube is 12 vertices: two side triangles, then the
    // start cap (centre first) and the end cap (centre first).
    const MeshVertex& pipeStartCap = engine.vertices[first + 6];
    // In a segment, vertices 0 to 5 are the sides, 6 to 8 the start cap and 9 to 11 the end cap,
    // so 6 and 9 are the two centres.
    const MeshVertex& pipeEndCap = engine.vertices[first + 9];
    // The pipe's 10 sides take 4 triangles each, 120 vertices in all, and the collar follows
    // directly.
    const std::size_t collar = first + 3 * 40;
    return {pipeStartCap.position, pipeEndCap.position, engine.vertices[collar + 6].position,
            engine.vertices[collar + 9].position};
}

TEST(JeepModel, OnlyTheEngineHasAFuelInletAddedAfterFitting)
{
    for (int32_t index = -1; index <= 10; ++index) {
        const MeshBuilder mesh = component(index);
        const bool hasInlet = std::any_of(mesh.vertices.begin(), mesh.vertices.end(),
                                          [](const MeshVertex& v) { return v.color == inletColor; });
        EXPECT_EQ(hasInlet, index == 4) << index;
    }
    {
        const MeshBuilder engine = component(4);
        // 4924 + 72 = 4996 triangles, which matches the 14988 vertices in the count table.
        ASSERT_EQ(triangleCount(engine), 4924u + inletTriangles);
        const Inlet inlet = inletOf(engine);
        EXPECT_EQ(engine.vertices[engine.vertices.size() - 3 * inletTriangles].color, inletColor);
        EXPECT_EQ(engine.vertices.back().color, collarColor);
        EXPECT_NEAR(inlet.pipeEnd.x, -0.5f, 1e-6f);
        EXPECT_NEAR(inlet.pipeEnd.y, 0.2f, 1e-6f);
        EXPECT_NEAR(inlet.pipeEnd.z, -0.18f, 1e-6f);
        // At native size the pipe runs from x -0.32 to -0.5, and the collar sits near its outer
        // end, from -0.475 to -0.495.
        EXPECT_NEAR(inlet.pipeStart.x - inlet.pipeEnd.x, 0.18f, 1e-6f);
        EXPECT_NEAR(inlet.collarStart.x - inlet.pipeEnd.x, 0.025f, 1e-6f);
        EXPECT_NEAR(inlet.collarEnd.x - inlet.pipeEnd.x, 0.005f, 1e-6f);
    }
    {
        const Vec3 standard = partKindDefaultSize(13);
        // Uneven factors, 2 in x, 1 in y and 0.5 in z, show which axis each inlet dimension
        // follows.
        const Vec3 size{standard.x * 2, standard.y, standard.z * 0.5};
        const MeshBuilder engine = component(4, size);
        const Inlet inlet = inletOf(engine);
        // The pipe must end where the simulation puts the fuel port for this size, or a fuel line
        // would not meet the drawn inlet.
        const Vec3 port = fuelPortLocalOffset(13, size);
        EXPECT_NEAR(inlet.pipeEnd.x, static_cast<float>(port.x), 1e-6f);
        EXPECT_NEAR(inlet.pipeEnd.z, static_cast<float>(port.z), 1e-6f);
        // Lengths along the pipe follow the x factor alone: 0.5 becomes 1.0, and the collar's
        // 0.025 becomes 0.05.
        EXPECT_NEAR(inlet.pipeStart.x - inlet.pipeEnd.x, 0.5f * 2.0f, 1e-5f);
        EXPECT_NEAR(inlet.collarStart.x - inlet.pipeEnd.x, 0.025f * 2.0f, 1e-6f);
        // The radii are not scaled: the pipe's side vertices sit 0.022 off its axis.
        const MeshVertex& side = engine.vertices[engine.vertices.size() - 3 * inletTriangles];
        // The pipe runs along x, so the distance from its axis is measured in y and z.
        EXPECT_NEAR(std::hypot(side.position.y - inlet.pipeEnd.y, side.position.z - inlet.pipeEnd.z), 0.022f, 1e-6f);
    }
}

// A holed hood skin and holed arches carry their surfaces' rust value (the
// nearness of a hole's rim) as extra; everything else has 0.
TEST(JeepModel, ExtraZeroAndOpaqueEverywhere)
{
    const Finish finishes[] = {fresh, jeepFinish(3, 0.5f), jeepFinish(11, 0.9f)};
    for (const Finish& finish : finishes) {
        // The finishes tested have rust 0.5 and 0.9 besides the fresh one, well clear of this
        // limit on either side.
        const bool holed = finish.wearB >= 0.43f;
        for (int32_t index = -1; index <= 10; ++index) {
            SCOPED_TRACE(::testing::Message() << "component " << index << " rust " << finish.wearB);
            // The engine is given a size so that the fitted path, with its inlet added afterward,
            // is covered as well.
            const MeshBuilder mesh = component(index, index == 4 ? Vec3{0.8, 0.6, 0.9} : nativeSize, finish);
            EXPECT_TRUE(testing::allOpaque(mesh));
            // The holed shell and hood skip only the zero check; they have already been tested for
            // opacity.
            if (holed && (index == -1 || index == 7)) {
                continue;
            }
            EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(),
                                    [](const MeshVertex& v) { return v.extra == 0.0f; }));
        }
    }
}

TEST(JeepModel, EngineGrimeDarkensBlockGreyBelowTheHead)
{
    struct Case {
        float y;
        uint32_t color;
    };
    // The dark grime holds at 0.9 and below, and the clean grey from 1.07 up. At 1.03 the colour
    // is a blend, about four tenths of the way to clean: red goes 8 of the 19 steps from 85 to
    // 104.
    const Case cases[] = {{0.9f, packColor(85, 84, 76)},
                          {0.5f, packColor(85, 84, 76)},
                          {1.07f, packColor(104, 107, 98)},
                          {1.3f, packColor(104, 107, 98)},
                          {1.03f, packColor(93, 94, 85)}};
    for (const Case& c : cases) {
        EXPECT_EQ(jeepEngineGrimeColor(c.y), c.color) << c.y;
    }
    // In the built engine no block-grey metal is left below 1.07 (jeep frame), and
    // each grimed vertex carries the colour of its own height.
    const MeshBuilder engine = component(4);
    std::size_t grimed = 0;
    std::size_t light = 0;
    for (const MeshVertex& v : engine.vertices) {
        const float y = v.position.y + 1.0f;
        if (v.materialKind == materialValue(MaterialKind::BareMetal) && v.color == packColor(104, 107, 98)) {
            ++light;
            EXPECT_GE(y, 1.07f - 1e-5f);
        }
        // A vertex counts as grimed only if its colour is the one for its own height and differs
        // from the clean grey, so blends that round to the clean grey are not counted.
        if (v.materialKind == materialValue(MaterialKind::BareMetal) && y < 1.07f - 1e-5f
            && v.color == jeepEngineGrimeColor(y) && v.color != packColor(104, 107, 98)) {
            ++grimed;
        }
    }
    // Both kinds must be plentiful, or the loop above could pass on an engine with no such metal.
    EXPECT_GT(grimed, 100u);
    EXPECT_GT(light, 100u);
}

// Equal inputs must give equal bytes for the shell, the engine and the hood, with wear and a size
// applied.
TEST(JeepModel, SameInputsSameList)
{
    const Finish worn = jeepFinish(77, 0.75f);
    for (const int32_t index : {-1, 4, 7}) {
        EXPECT_TRUE(sameBytes(component(index, {0.6, 0.5, 0.4}, worn), component(index, {0.6, 0.5, 0.4}, worn)));
    }
}

}  // namespace
}  // namespace korvale
