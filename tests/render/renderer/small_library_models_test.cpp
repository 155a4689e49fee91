// The small pieces of the set-up: the compact seat fitted to the Driver seat's size,
// the flagged item's ring, the stone, the tomato plant's fruit stalks, and the
// pieces whose lists the draw passes move on their own.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "render/renderer/small_library_models.h"
#include "sim/construction/gardens.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;

// A size and a shape are checked together: the fitted list must be the modelled one stretched axis
// by axis, with the same vertices in the same order, since the loop pairs them by index.
TEST(CompactSeat, StretchedFromItsModelledSizeToTheDriverSeatsDefault)
{
    const MeshBuilder shape = buildCompactSeatShape();
    const MeshBuilder fitted = buildCompactSeatMesh();
    ASSERT_FALSE(shape.vertices.empty());
    ASSERT_EQ(shape.vertices.size(), fitted.vertices.size());
    EXPECT_EQ(normalFaults(fitted), "");

    // Nothing but the kind is set, so the size comes from the part's defaults. Each factor is the
    // wanted size over the modelled one: a seat 0.92 wide would give 0.92 / 0.46 = 2 along x.
    Part seat;
    seat.kind = 14;
    const Vec3 size = partSize(seat);
    const Vector3 s{static_cast<float>(size.x) / 0.46f, static_cast<float>(size.y) / 0.58f,
                    static_cast<float>(size.z) / 0.59f};
    // The step of 97 leaves a remainder of 1 when divided by 3, so the samples 0, 97, 194 fall on
    // the first, second and third corner of their triangles in turn instead of always the same
    // one.
    for (std::size_t i = 0; i < shape.vertices.size(); i += 97) {
        const MeshVertex& a = shape.vertices[i];
        const MeshVertex& b = fitted.vertices[i];
        EXPECT_FLOAT_EQ(b.position.x, a.position.x * s.x);
        EXPECT_FLOAT_EQ(b.position.y, a.position.y * s.y);
        EXPECT_FLOAT_EQ(b.position.z, a.position.z * s.z);
        // The normal stays perpendicular to the stretched surface: parallel to n / s.
        const Vector3 n{a.normal.x / s.x, a.normal.y / s.y, a.normal.z / s.z};
        const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A zero normal has no direction to compare, and dividing by its length would give NaN.
        if (len > 0) {
            EXPECT_NEAR(b.normal.x, n.x / len, 1e-5f);
            EXPECT_NEAR(b.normal.y, n.y / len, 1e-5f);
            EXPECT_NEAR(b.normal.z, n.z / len, 1e-5f);
        }
    }
}

TEST(CompactSeat, StretchKeepsZeroNormalsAndAUnitScaleChangesNothing)
{
    MeshBuilder mesh = buildCompactSeatShape();
    const MeshBuilder before = mesh;
    stretchMesh(mesh, {1.0f, 1.0f, 1.0f});
    // Positions must come back exactly, as a product with 1 does not round. The normals get a
    // small tolerance because bringing them back to unit length may change the last bits.
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        ASSERT_EQ(mesh.vertices[i].position.x, before.vertices[i].position.x);
        ASSERT_NEAR(mesh.vertices[i].normal.y, before.vertices[i].normal.y, 1e-6f);
    }

    MeshBuilder flat;
    flat.addTriangle(packColor(1, 1, 1), 3, {0, 0, 0}, {1, 0, 0}, {2, 0, 0});  // degenerate: zero normals
    flat.addTriangle(packColor(1, 1, 1), 3, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    // Vertices 0 to 2 are the degenerate triangle, 3 to 5 the sound one. The sound normal (0, 0,
    // 1) becomes (0, 0, 1/3) when divided by the stretch and has to return to length 1, while x of
    // vertex 4 goes from 1 to 2 and y of vertex 5 from 1 to 0.5.
    stretchMesh(flat, {2.0f, 0.5f, 3.0f});
    EXPECT_EQ(flat.vertices[0].normal.x, 0.0f);
    EXPECT_EQ(flat.vertices[0].normal.y, 0.0f);
    EXPECT_EQ(flat.vertices[0].normal.z, 0.0f);
    EXPECT_FLOAT_EQ(flat.vertices[3].normal.z, 1.0f);
    EXPECT_FLOAT_EQ(flat.vertices[4].position.x, 2.0f);
    EXPECT_FLOAT_EQ(flat.vertices[5].position.y, 0.5f);
}

TEST(FlaggedItemModel, RingOf262QuadsFacingOutOfTheCoilAndSevenWires)
{
    const MeshBuilder item = buildFlaggedItemMesh();
    int ring = 0, wire = 0, outward = 0;
    // Three vertices in a row make one triangle. The colour and normal of the first stand for the
    // whole face, and the colour tells ring from wire, so repainting the model means changing
    // these constants too.
    for (std::size_t i = 0; i < item.vertices.size(); i += 3) {
        const MeshVertex& v = item.vertices[i];
        if (v.color == packColor(34, 31, 27)) {
            ++ring;
            // Away from the flattened foot, the face points away from the coil's core circle.
            const Vector3 c{(v.position.x + item.vertices[i + 1].position.x + item.vertices[i + 2].position.x) / 3,
                            (v.position.y + item.vertices[i + 1].position.y + item.vertices[i + 2].position.y) / 3,
                            (v.position.z + item.vertices[i + 1].position.z + item.vertices[i + 2].position.z) / 3};
            // The core circle has radius 0.34 in the plane x = 0, and the nearest point on it lies
            // in the same y, z direction as the face's centre. A centre at (0.05, 0.4, 0) gives
            // the core point (0, 0.34, 0) and the offset (0.05, 0.06, 0), whose dot product with
            // an outward normal is positive.
            const float r = std::hypot(c.y, c.z);
            const Vector3 core{0, c.y / r * 0.34f, c.z / r * 0.34f};
            const float d = v.normal.x * (c.x - core.x) + v.normal.y * (c.y - core.y) + v.normal.z * (c.z - core.z);
            if (c.y > -0.28f && d > 0) {
                ++outward;
            } else if (c.y > -0.28f) {
                ADD_FAILURE() << "ring face " << i / 3 << " faces inward";
            }
        } else if (v.color == packColor(95, 84, 65)) {
            ++wire;
        }
    }
    EXPECT_EQ(ring, 2 * 262);
    // Faces at or below y = -0.28 are neither counted nor reported, so this lower bound out of 524
    // ensures that the exemption covers just a small part of the ring.
    EXPECT_GT(outward, 400);
    EXPECT_EQ(wire, 7 * (4 * 2 + 4 * 2));
}

TEST(StoneModel, IsTheRockOfItsFixedGeneratorState)
{
    MeshBuilder expected;
    uint32_t state = 94571u;
    expected.addRock(state, {0, 0, 0}, {0.11f, 0.085f, 0.09f});
    const MeshBuilder stone = buildStoneMesh();
    ASSERT_EQ(stone.vertices.size(), expected.vertices.size());
    for (std::size_t i = 0; i < stone.vertices.size(); ++i) {
        ASSERT_TRUE(stone.vertices[i] == expected.vertices[i]) << i;
    }
    // The neighbouring state must give another rock, otherwise the match above would hold for
    // whatever state the builder used.
    uint32_t other = 94572u;
    MeshBuilder different;
    different.addRock(other, {0, 0, 0}, {0.11f, 0.085f, 0.09f});
    EXPECT_FALSE(different.vertices[1] == stone.vertices[1]);
}

TEST(TomatoPlantModel, EachFruitStalkEndsJustAboveItsTomatoSlot)
{
    const MeshBuilder plant = buildTomatoPlantMesh();
    EXPECT_EQ(normalFaults(plant), "");
    for (int t = 0; t < 6; ++t) {
        SCOPED_TRACE(t);
        const Vec3 o = tomatoSlotOffset(t);
        // The comparison below is exact, so the rounding matters: the offset is cast to float
        // first and 0.19 is then taken off in float. Doing the subtraction in double could miss by
        // one bit.
        const Vector3 end{static_cast<float>(o.x), static_cast<float>(o.y) - 0.19f, static_cast<float>(o.z)};
        bool found = false;
        for (const MeshVertex& v : plant.vertices) {
            if (v.color == packColor(83, 117, 44) && v.position.x == end.x && v.position.y == end.y &&
                v.position.z == end.z) {
                found = true;
                break;
            }
        }
        EXPECT_TRUE(found);
    }
    // 8 branches of 7 leaves, each leaf a two-sided blade of 28 triangles.
    int leafUpper = 0;
    // The three greens belong to the upper side of the blades, which is half of each leaf's 28
    // triangles, so the total is 8 * 7 * 14 = 784.
    for (std::size_t i = 0; i < plant.vertices.size(); i += 3) {
        const uint32_t c = plant.vertices[i].color;
        if (c == packColor(63, 104, 38) || c == packColor(68, 110, 41) || c == packColor(73, 116, 44)) {
            ++leafUpper;
        }
    }
    EXPECT_EQ(leafUpper, 8 * 7 * 14);
}

TEST(SmallPieces, EveryListIsFilledWithSoundNormals)
{
    const std::pair<const char*, std::function<MeshBuilder()>> pieces[] = {
        {"shell", buildShotgunShellMesh},        {"hit mark", buildDummyHitMarkMesh},
        {"needle", buildGaugeNeedleMesh},        {"tomato", buildTomatoMesh},
        {"panel", buildControlPanelMesh},        {"key", buildControlKeyMesh},
        {"knob", buildControlKnobMesh},          {"cable", buildControlCableMesh},
        {"lever base", buildParkingLeverBaseMesh}, {"lever arm", buildParkingLeverArmMesh},
        {"chest", buildChestHardwareMesh},       {"dry wood", buildDryWoodMesh},
        {"radio", buildCampRadioMesh},           {"cut face", buildTreeCutFaceMesh},
    };
    for (const auto& [name, build] : pieces) {
        SCOPED_TRACE(name);
        const MeshBuilder mesh = build();
        // An empty list has no normal that could be wrong, so being filled is checked on its own.
        EXPECT_FALSE(mesh.vertices.empty());
        EXPECT_EQ(normalFaults(mesh), "");
    }
}

TEST(ControlCable, TurnedIntoThePanelFrameWithItsEndNearThePanel)
{
    // The cable's last point (-0.29, 0.44, -0.57) moves to (0, 0, -0.02) and turns
    // 0.3 rad about x.
    const Vector3 end{0.0f, 0.29552f * 0.02f, -0.955337f * 0.02f};
    const MeshBuilder cable = buildControlCableMesh();
    // Starts far beyond the model's size so that the first vertex replaces it; the nested hypot
    // calls give the distance in three dimensions.
    float nearest = 1e9f;
    for (const MeshVertex& v : cable.vertices) {
        nearest = std::fmin(nearest, std::hypot(v.position.x - end.x, std::hypot(v.position.y - end.y,
                                                                                    v.position.z - end.z)));
    }
    EXPECT_LT(nearest, 1e-5f);  // the centre of the tube's end cap
}

}  // namespace
}  // namespace korvale
