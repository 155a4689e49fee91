/*
 * Checks the meshes and models built for the machete, the pump shotgun and the practice dummy. A
 * kind and a variant select the geometry: 0 gives the whole item, 1 its fixed part and 2 its
 * moving part, except that the machete is the same for each variant tried. Some tests compare
 * vertex lists byte for byte or read fixed vertex ranges, so they depend on the order in which the
 * builder emits its pieces. Others probe materials, colours and winding over the whole list.
 */
#include "render/models/combat_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "sim/construction/part_kind.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::sameBytes;
using testing::triangleCount;
using testing::windingNumber;

constexpr int32_t machete = static_cast<int32_t>(PartKind::Machete);
constexpr int32_t shotgun = static_cast<int32_t>(PartKind::PumpShotgun);
constexpr int32_t dummy = static_cast<int32_t>(PartKind::PracticeDummy);

// Keeps a's vertices ahead of b's. The order matters because the result is compared byte for byte
// with a mesh built in one go.
MeshBuilder joined(const MeshBuilder& a, const MeshBuilder& b)
{
    MeshBuilder out = a;
    out.vertices.insert(out.vertices.end(), b.vertices.begin(), b.vertices.end());
    return out;
}

TEST(CombatModels, FixedAndMovingPiecesMakeUpTheWhole)
{
    for (const int32_t kind : {shotgun, dummy}) {
        SCOPED_TRACE(kind);
        const MeshBuilder whole = buildCombatMesh(kind, 0);
        const MeshBuilder fixed = buildCombatMesh(kind, 1);
        const MeshBuilder moving = buildCombatMesh(kind, 2);
        // Without these two checks, a builder that put everything in one variant and nothing in
        // the other would still pass the comparison below.
        ASSERT_FALSE(fixed.vertices.empty());
        ASSERT_FALSE(moving.vertices.empty());
        // The whole mesh must list its fixed vertices first and its moving ones after them, with
        // no vertex missing, repeated or altered.
        EXPECT_TRUE(sameBytes(joined(fixed, moving), whole));
        // Variants outside 0 to 2, negative ones included, fall back to the whole item instead of
        // an empty mesh.
        for (const int32_t variant : {3, -1, 7, INT_MIN}) {
            EXPECT_TRUE(sameBytes(buildCombatMesh(kind, variant), whole)) << variant;
        }
    }
    // The pump is the wooden fore-end under the barrel; the dummy's body sits above
    // its stand's pivot.
    for (const MeshVertex& v : buildCombatMesh(shotgun, 2).vertices) {
        ASSERT_LT(v.position.z, -0.18f);
        ASSERT_GT(v.position.z, -0.36f);
    }
    for (const MeshVertex& v : buildCombatMesh(dummy, 2).vertices) {
        ASSERT_GT(v.position.y, -0.25f);
    }
}

TEST(CombatModels, TheMacheteIsOneModelForEveryVariant)
{
    // The machete has no moving part, so asking for variant 1 or 2 returns the complete model and
    // not a fragment.
    const MeshBuilder reference = buildCombatMesh(machete, 0);
    ASSERT_FALSE(reference.vertices.empty());
    for (const int32_t variant : {1, 2, 3, -1}) {
        EXPECT_TRUE(sameBytes(buildCombatMesh(machete, variant), reference)) << variant;
    }
}

TEST(CombatModels, WeaponMetalShadesAsVehicleMetalButTheDummysPinKeepsItsKind)
{
    for (const int32_t kind : {machete, shotgun}) {
        const MeshBuilder mesh = buildCombatMesh(kind, 0);
        EXPECT_TRUE(std::none_of(mesh.vertices.begin(), mesh.vertices.end(), [](const MeshVertex& v) {
            return v.materialKind == materialValue(MaterialKind::Steel);
        }));
        EXPECT_TRUE(std::any_of(mesh.vertices.begin(), mesh.vertices.end(), [](const MeshVertex& v) {
            return v.materialKind == materialValue(MaterialKind::BareMetal);
        }));
    }
    const MeshBuilder stand = buildCombatMesh(dummy, 1);
    std::size_t pin = 0;
    for (const MeshVertex& v : stand.vertices) {
        const bool isPin = v.color == packColor(80, 82, 70);
        // Holds in both directions: a pin-coloured vertex must be Steel, and no vertex of another
        // colour may be.
        EXPECT_EQ(v.materialKind == materialValue(MaterialKind::Steel), isPin);
        pin += isPin ? 1 : 0;
    }
    // The pin is 10 * 4 = 40 triangles of three vertices, 120 in all. The exact count also fails
    // if the pin is missing, which the loop alone would not notice.
    EXPECT_EQ(pin, 10u * 4u * 3u);
    for (const MeshVertex& v : buildCombatMesh(dummy, 2).vertices) {
        ASSERT_EQ(v.materialKind, 5.0f);
    }
}

TEST(CombatModels, OtherKindsBuildNothing)
{
    for (const int32_t kind : {0, 57, 61, -1, 12, INT_MAX}) {
        EXPECT_TRUE(buildCombatMesh(kind, 0).vertices.empty()) << kind;
        // The model path is tried as well as the mesh path: an unsupported kind must give an empty
        // model with no materials, not an upload of zero vertices.
        const Model model = buildCombatModel(kind, 0);
        EXPECT_EQ(model.meshCount, 0);
        EXPECT_EQ(model.meshes, nullptr);
        EXPECT_EQ(model.materialCount, 0);
    }
}

// Points inside one solid piece are wrapped once, points in the air not at all:
// the hand-made prisms, blade and stock loft wind outward like the primitives.
TEST(CombatModels, SolidsWindOutwardWithUnitNormals)
{
    // The winding number is 1 inside one closed piece that winds outward, -1 if it is wound
    // inward, and 2 where two pieces overlap. Each inside point therefore has to lie in exactly
    // one piece of the chosen variant.
    struct Case {
        int32_t kind;
        int32_t variant;
        testing::Point inside;
        testing::Point outside;
    };
    const Case cases[] = {
        {machete, 0, {0.0, 0.0, -0.1}, {0.0, 0.05, -0.1}},  {machete, 0, {0.0, 0.007, 0.22}, {0.05, 0.0, 0.22}},
        {shotgun, 1, {0.0, 0.02, 0.0}, {0.0, 0.2, 0.0}},    {shotgun, 1, {0.0, -0.04, 0.3}, {0.0, -0.2, 0.3}},
        {shotgun, 1, {0.0, 0.055, -0.3}, {0.0, 0.1, -0.3}}, {shotgun, 2, {0.0, -0.02, -0.25}, {0.0, -0.1, -0.25}},
        {dummy, 2, {0.0, 0.1, 0.0}, {0.0, 0.1, 0.3}},       {dummy, 2, {0.0, 0.75, 0.0}, {0.3, 0.75, 0.0}},
        {dummy, 1, {0.0, -0.5, 0.045}, {0.2, -0.5, 0.2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.variant << " at " << c.inside.y << " " << c.inside.z);
        const MeshBuilder mesh = buildCombatMesh(c.kind, c.variant);
        EXPECT_NEAR(windingNumber(mesh, c.inside), 1.0, 1e-3);
        EXPECT_NEAR(windingNumber(mesh, c.outside), 0.0, 1e-3);
    }
    for (const int32_t kind : {machete, shotgun, dummy}) {
        const MeshBuilder mesh = buildCombatMesh(kind, 0);
        // The winding number uses positions alone, so the stored normals need this separate check.
        EXPECT_EQ(normalFaults(mesh), "") << kind;
        EXPECT_TRUE(testing::allOpaque(mesh));
        EXPECT_TRUE(std::all_of(mesh.vertices.begin(), mesh.vertices.end(),
                                [](const MeshVertex& v) { return v.extra == 0.0f; }));
    }
}

TEST(CombatModels, MacheteBladeHasAGroundCuttingEdgeAndASquareBack)
{
    const MeshBuilder mesh = buildCombatMesh(machete, 0);
    // The blade: 7 face triangles on each side, then 7 x 2 bevel quads.
    ASSERT_GE(triangleCount(mesh), 14u + 28u);
    float widestFace = -1;
    for (std::size_t k = 0; k < 14 * 3; ++k) {
        const MeshVertex& v = mesh.vertices[k];
        // Both faces are flat, at 2.4 mm either side of the middle plane, and the sign of y
        // decides which of the two colours applies.
        EXPECT_EQ(std::fabs(v.position.y), 0.0024f);
        EXPECT_EQ(v.color, v.position.y > 0 ? packColor(146, 158, 157) : packColor(119, 131, 130));
        widestFace = std::max(widestFace, v.position.x);
    }
    // The flat face ends 9 mm short of the 32 mm edge, at x = 0.023; the bevel covers the rest.
    EXPECT_FLOAT_EQ(widestFace, 0.032f - 0.009f);
    std::size_t brightEdge = 0;
    // Starts below the expected value, so a blade with no vertex on the middle plane fails the
    // last check.
    float sharpest = -1;
    for (std::size_t k = 14 * 3; k < 42 * 3; ++k) {
        const MeshVertex& v = mesh.vertices[k];
        brightEdge += v.color == packColor(214, 221, 210) ? 1 : 0;
        // A vertex at y = 0 lies on the middle plane, where the two bevels meet.
        if (v.position.y == 0.0f) {
            sharpest = std::max(sharpest, v.position.x);
        }
    }
    // Four of the 14 bevel quads carry the bright colour, at two triangles or six vertices each,
    // which makes 24.
    EXPECT_EQ(brightEdge, 4u * 6u);
    EXPECT_FLOAT_EQ(sharpest, 0.032f);
}

}  // namespace
}  // namespace korvale
