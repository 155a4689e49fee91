/*
 * Checks the builder that turns a part kind, a variant and a finish into a bus part's mesh or
 * uploaded model. The first tests work on plain vertex lists: which kinds yield geometry, which of
 * them rust, what the variant changes, and whether the frames are drawn where their collision
 * boxes lie. The later ones use a window fixture because they upload models and, in one case, read
 * pixels back. Entry door and roadster kinds are compared with their own builders, whose output
 * must come through unchanged.
 */
#include "render/models/bus_part_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gfx/gfx.h"
#include "render/models/bus_body_panel.h"
#include "render/models/bus_entry_door.h"
#include "render/models/roadster_part_model.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/body_panels.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::triangleBounds;
using testing::triangleCount;
using testing::triangleFaults;

// Kinds that must yield bus geometry. The rust test below keeps its own table of the same kinds,
// so a kind added here needs a row there too.
constexpr int busKinds[] = {kindValue(PartKind::BusFrame),           kindValue(PartKind::BusBonnet),
                            kindValue(PartKind::BusWindshield),      kindValue(PartKind::BusRoofSection),
                            kindValue(PartKind::BusWindowPanel),     kindValue(PartKind::BusRearPanel),
                            kindValue(PartKind::BusEntryDoor),       kindValue(PartKind::TrailerBed),
                            kindValue(PartKind::TrailerTailgate),    kindValue(PartKind::BusSkirtCompartment),
                            kindValue(PartKind::BusCompartmentDoor), kindValue(PartKind::BusWheelArch),
                            kindValue(PartKind::ReferenceBusFrame)};
// Kinds that must yield nothing, including -1 and noPartKind, so values that name no part are
// covered. The roadster's engine and road wheel are here although the roadster's other kinds do
// build.
constexpr int emptyKinds[] = {-1,
                              kindValue(PartKind::WeatheredPlank),
                              kindValue(PartKind::CannedFood),
                              kindValue(PartKind::DieselEngine5900),
                              kindValue(PartKind::Speedometer),
                              kindValue(PartKind::FuelGauge),
                              kindValue(PartKind::PottedTomatoPlant),
                              kindValue(PartKind::DewCollector),
                              kindValue(PartKind::Bedroll),
                              kindValue(PartKind::CashRegister),
                              kindValue(PartKind::Tomato),
                              kindValue(PartKind::Jerky),
                              kindValue(PartKind::BallHitch),
                              kindValue(PartKind::Odometer),
                              kindValue(PartKind::DieselEngine7600),
                              kindValue(PartKind::RemoteFuelFiller),
                              kindValue(PartKind::RoadsterEngine1275),
                              kindValue(PartKind::SpokedRoadWheel),
                              noPartKind};

Finish worn(float wear)
{
    // The seed is fixed, so two calls with equal wear describe the same holes and meshes can be
    // compared exactly.
    Finish finish;
    finish.weatherSeed = 80;
    finish.wearB = wear;
    return finish;
}

bool hasRust(const MeshBuilder& mesh)
{
    for (const MeshVertex& v : mesh.vertices) {
        if (v.materialKind == materialValue(MaterialKind::Rust)) {
            return true;
        }
    }
    return false;
}

TEST(BusPartMesh, EveryBusKindBuildsSoundGeometryAndOthersNothing)
{
    for (const int kind : busKinds) {
        SCOPED_TRACE(kind);
        const MeshBuilder mesh = buildBusPartMesh(kind, 0, Finish{});
        // A floor well below any real part, there to catch a kind that builds just a fragment.
        EXPECT_GT(triangleCount(mesh), 100u);
        EXPECT_EQ(triangleFaults(mesh), "");
        EXPECT_FALSE(hasRust(mesh));
        // The door's grab handle folds a few tube triangles at its bends; the door's
        // own tests check the rest of it.
        if (kind != kindValue(PartKind::BusEntryDoor)) {
            EXPECT_EQ(testing::normalFaults(mesh), "");
        }
    }
    for (const int kind : emptyKinds) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(buildBusPartMesh(kind, 0, Finish{}).vertices.empty());
    }
}

TEST(BusPartMesh, WornFinishRustsThePaintedPanelsAlikeEveryTime)
{
    // panels says whether the kind has painted panels that wear of 0.8 perforates.
    struct Case { int kind; bool panels; };
    const Case cases[] = {
        {kindValue(PartKind::BusFrame), true},           {kindValue(PartKind::BusBonnet), true},
        {kindValue(PartKind::BusWindshield), true},      {kindValue(PartKind::BusRoofSection), false},
        {kindValue(PartKind::BusWindowPanel), true},     {kindValue(PartKind::BusRearPanel), true},
        {kindValue(PartKind::BusEntryDoor), true},       {kindValue(PartKind::TrailerBed), false},
        {kindValue(PartKind::TrailerTailgate), false},   {kindValue(PartKind::BusSkirtCompartment), false},
        {kindValue(PartKind::BusCompartmentDoor), true}, {kindValue(PartKind::BusWheelArch), false},
        {kindValue(PartKind::ReferenceBusFrame), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder mesh = buildBusPartMesh(c.kind, 0, worn(0.8f));
        EXPECT_EQ(hasRust(mesh), c.panels);
        EXPECT_TRUE(buildBusPartMesh(c.kind, 0, worn(0.8f)).vertices == mesh.vertices);
        // Kinds without such panels must ignore the finish altogether, so their worn mesh equals
        // the fresh one in every vertex, not merely in lacking rust.
        if (!c.panels) {
            EXPECT_TRUE(mesh.vertices == buildBusPartMesh(c.kind, 0, Finish{}).vertices);
        }
    }
}

TEST(BusPartMesh, EntryDoorVariantReadsOnlyItsLowestBit)
{
    const Finish finish = worn(0.5f);
    const MeshBuilder closed = buildOpeningPartMesh(kindValue(PartKind::BusEntryDoor), 0.0f, finish);
    const MeshBuilder open = buildOpeningPartMesh(kindValue(PartKind::BusEntryDoor), 1.0f, finish);
    EXPECT_TRUE(buildBusPartMesh(kindValue(PartKind::BusEntryDoor), 0, finish).vertices == closed.vertices);
    EXPECT_TRUE(buildBusPartMesh(kindValue(PartKind::BusEntryDoor), 1, finish).vertices == open.vertices);
    // 2 is binary 10, so its lowest bit is clear and the door is closed; 3 is binary 11 and the
    // door is open.
    EXPECT_TRUE(buildBusPartMesh(kindValue(PartKind::BusEntryDoor), 2, finish).vertices == closed.vertices);
    EXPECT_TRUE(buildBusPartMesh(kindValue(PartKind::BusEntryDoor), 3, finish).vertices == open.vertices);
    // If both states were the same mesh, the four comparisons above would prove nothing.
    EXPECT_FALSE(closed.vertices == open.vertices);
    // No other kind has an open state.
    EXPECT_TRUE(buildBusPartMesh(kindValue(PartKind::BusBonnet), 1, finish).vertices
                == buildBusPartMesh(kindValue(PartKind::BusBonnet), 0, finish).vertices);
    EXPECT_TRUE(buildBusPartMesh(kindValue(PartKind::BusCompartmentDoor), 1, finish).vertices
                == buildBusPartMesh(kindValue(PartKind::BusCompartmentDoor), 0, finish).vertices);
}

TEST(BusPartMesh, RoadsterKindsAreTheRoadsterBuildersLists)
{
    // Relies on the roadster kinds having consecutive values from the floor to the soft top; a
    // kind inserted between them is tested automatically.
    for (int kind = kindValue(PartKind::RoadsterFloor); kind <= kindValue(PartKind::RoadsterSoftTop); ++kind) {
        SCOPED_TRACE(kind);
        // Variant 1 and heavy wear are passed on purpose: the roadster builder takes the kind
        // alone, so neither may alter the result.
        const MeshBuilder mesh = buildBusPartMesh(kind, 1, worn(0.9f));
        if (kind == kindValue(PartKind::RoadsterEngine1275) || kind == kindValue(PartKind::SpokedRoadWheel)) {
            EXPECT_TRUE(mesh.vertices.empty());
        } else {
            EXPECT_FALSE(mesh.vertices.empty());
            EXPECT_TRUE(mesh.vertices == buildRoadsterPartMesh(kind).vertices);
        }
    }
}

// The triangles of the colour whose corners all sit on corners of the box.
int trianglesOnBoxCorners(const MeshBuilder& mesh, const LocalBox& box, uint32_t color)
{
    auto onCorner = [&](Vector3 p) {
        // True when the coordinate lies on either of the box's two faces along that axis. The box
        // is in doubles and the mesh in floats, so the face is narrowed to float first and a small
        // tolerance covers the rest.
        auto at = [](float value, double centre, double half) {
            return std::fabs(value - static_cast<float>(centre - half)) < 1e-5f ||
                   std::fabs(value - static_cast<float>(centre + half)) < 1e-5f;
        };
        // A point on a face along all three axes at once is a corner. A box centred at y = 0.51
        // and 0.08 high, for example, accepts y = 0.47 or 0.55.
        return at(p.x, box.centre.x, box.size.x / 2) && at(p.y, box.centre.y, box.size.y / 2) &&
               at(p.z, box.centre.z, box.size.z / 2);
    };
    int count = 0;
    for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
        // The colour is read from the triangle's first vertex, while the position test needs all
        // three. A box drawn once gives 6 faces of 2 triangles, or 12; drawn twice it would give
        // 24.
        count += mesh.vertices[3 * t].color == color && onCorner(mesh.vertices[3 * t].position) && onCorner(mesh.vertices[3 * t + 1].position) &&
                 onCorner(mesh.vertices[3 * t + 2].position);
    }
    return count;
}

// Drawn where it collides: the floor plates are the collision floor's boxes in the
// part's frame, and the wheel houses arch over the wheels the frame part carries.
TEST(BusPartMesh, ConventionalFrameDrawsItsFloorWhereItsCollisionFloorLies)
{
    const MeshBuilder frame = buildBusPartMesh(kindValue(PartKind::BusFrame), 0, Finish{});
    // These figures are written out here and not read from the collision code, so they must be
    // changed along with it. The plates share a top at y = 0.55 and leave the positive x side open
    // between z = -3.05 and -1.95.
    const LocalBox floors[] = {
        {{-0.4, 0.51, 0.2}, {0.8, 0.08, 7.3}},
        {{0.4, 0.51, 0.95}, {0.8, 0.08, 5.8}},
        {{0.625, 0.51, -3.225}, {1.25, 0.08, 0.35}},
    };
    for (const LocalBox& box : floors) {
        SCOPED_TRACE(box.centre.z);
        EXPECT_EQ(trianglesOnBoxCorners(frame, box, busBlack), 12);
    }
    // The front axle turns 0.09 m above the frame part (0.64 m in the bus, the frame at
    // 0.55 m): the arch of radius 0.75 crests 0.84 m up.
    float crest = -100.0f;
    for (const MeshVertex& v : frame.vertices) {
        const float side = std::fabs(v.position.x);
        // Keeps the space around the front axle at z = -3.95, on either side of the bus, just
        // wider than the wheel house's span of 0.81 to 1.26. With no vertex inside it the crest
        // would stay at -100 and fail.
        if (std::fabs(v.position.z + 3.95f) < 0.8f && side > 0.8f && side < 1.27f) {
            crest = std::max(crest, v.position.y);
        }
    }
    EXPECT_NEAR(crest, 0.84f, 1e-4);
}

TEST(BusPartMesh, ReferenceFrameDrawsItsFloorAndStepwellBoxesOnce)
{
    const MeshBuilder frame = buildBusPartMesh(kindValue(PartKind::ReferenceBusFrame), 0, Finish{});
    // The stepwell and the frame members are drawn in different colours, so each set is counted
    // under its own.
    for (const LocalBox& box : referenceBusStepwellBoxes()) {
        SCOPED_TRACE(box.centre.x);
        EXPECT_EQ(trianglesOnBoxCorners(frame, box, busFrameMetal), 12);
    }
    for (const LocalBox& box : referenceBusFrameMembers()) {
        SCOPED_TRACE(box.centre.z);
        EXPECT_EQ(trianglesOnBoxCorners(frame, box, busFrameBlack), 12);
    }
    const Bounds all = triangleBounds(frame, 0, triangleCount(frame));
    EXPECT_NEAR(all.min.z, -5.26f, 1e-4);
    EXPECT_NEAR(all.max.z, 6.8094f, 1e-4);
    EXPECT_NEAR(all.min.x, -1.2195f, 1e-3);
    EXPECT_NEAR(all.max.x, 1.52f, 1e-4);  // the lowest tread, out under the door
}

TEST(BusPartMesh, CompactFrameIsDrawnOnItsCollisionBoxes)
{
    const MeshBuilder frame = buildBusPartMesh(kindValue(PartKind::BusFrame), 0, Finish{});
    // The other fields keep their defaults; the kind is all that is set before asking for the
    // collision boxes.
    Part part;
    part.kind = kindValue(PartKind::BusFrame);
    const std::vector<LocalBox> boxes = bodyPartColliderBoxes(part);
    // The two bumpers, in the part's own frame; the lowest entry step sets the bottom.
    const LocalBox bumpers[] = {boxes[15], boxes[16]};
    for (const LocalBox& bumper : bumpers) {
        SCOPED_TRACE(bumper.centre.z);
        ASSERT_NEAR(std::fabs(bumper.centre.z), bumper.centre.z < 0.0 ? 5.18 : 3.9, 1e-6);
        int inside = 0;
        for (const MeshVertex& v : frame.vertices) {
            // Keeps black vertices within the bumper's depth, give or take 0.1 mm, and at least 1
            // m out from the centre line, beyond the rails.
            if (v.color != busBlack || std::fabs(v.position.z - bumper.centre.z) > 0.5 * bumper.size.z + 1e-4 ||
                std::fabs(v.position.x) < 1.0f) {
                continue;
            }
            // Only the bumper's own black faces reach past the rails this far out.
            EXPECT_NEAR(v.position.y, bumper.centre.y, 0.5 * bumper.size.y + 1e-4);
            ++inside;
        }
        // At least one vertex must have passed the filter, or the height check above never ran.
        EXPECT_GT(inside, 0);
    }
    float lowestBox = 1e9f;
    for (const LocalBox& box : boxes) {
        // A box's bottom is its centre less half its height; the lowest of them must agree with
        // the drawn frame to a millimetre.
        lowestBox = std::min(lowestBox, static_cast<float>(box.centre.y - 0.5 * box.size.y));
    }
    const Bounds all = triangleBounds(frame, 0, triangleCount(frame));
    EXPECT_NEAR(all.min.y, lowestBox, 1e-3);
}

// The conventional frame sits in its part box: floor top flush with the box top, where
// the bus's seats stand, and the lowest tread just off the ground under the door.
TEST(BusPartMesh, ConventionalFrameFloorMeetsTheTopOfItsBox)
{
    const MeshBuilder frame = buildBusPartMesh(kindValue(PartKind::BusFrame), 0, Finish{});
    // The part's frame has its origin at the middle of the box, so the box's top is at +half and
    // its bottom at -half.
    const float half = static_cast<float>(0.5 * bodyPanelSize(31).y);
    // The highest triangle over the middle of the aisle.
    float aisleTop = -100.0f;
    for (std::size_t t = 0; t < triangleCount(frame); ++t) {
        const Bounds b = triangleBounds(frame, t, t + 1);
        // Tests the triangle's bounds against the point x = 0, z = 0. The comparisons must include
        // equality: the two long floor plates meet exactly at x = 0, and a strict test would pass
        // over both.
        if (b.min.x <= 0.0f && b.max.x >= 0.0f && b.min.z <= 0.0f && b.max.z >= 0.0f) {
            aisleTop = std::max(aisleTop, b.max.y);
        }
    }
    EXPECT_NEAR(aisleTop, half, 0.01f);
    const Bounds all = triangleBounds(frame, 0, triangleCount(frame));
    // The lowest tread must stay above the bottom of the box, but by less than 0.2 m.
    EXPECT_GT(all.min.y, -half);
    EXPECT_LT(all.min.y, -half + 0.2f);
}

// Uploading a mesh needs a live graphics context, which the tests on plain vertex lists above do
// without.
class BusPartModelDrawn : public gfxtest::WindowTest {};

bool sameMeshArrays(const Mesh& a, const Mesh& b)
{
    // Differing counts must be ruled out before the memory comparisons, which would otherwise read
    // past the shorter mesh. Empty meshes count as different, so two failed builds cannot pass as
    // equal.
    if (a.vertexCount != b.vertexCount || a.vertexCount <= 0) {
        return false;
    }
    const std::size_t n = static_cast<std::size_t>(a.vertexCount);
    // Compares raw bytes, with no tolerance: three floats each for position and normal, two for
    // the second texture coordinates and four bytes of colour per vertex.
    return std::memcmp(a.vertices, b.vertices, n * 3 * sizeof(float)) == 0 &&
           std::memcmp(a.normals, b.normals, n * 3 * sizeof(float)) == 0 &&
           std::memcmp(a.texcoords2, b.texcoords2, n * 2 * sizeof(float)) == 0 &&
           std::memcmp(a.colors, b.colors, n * 4) == 0;
}

TEST_F(BusPartModelDrawn, EveryKindUploadsItsListAndEmptyKindsUploadNothing)
{
    for (const int kind : busKinds) {
        SCOPED_TRACE(kind);
        // Wear of 0.75 makes the model and the vertex list go through the same finish, so a model
        // built without it would show up in the vertex count where holes are cut.
        const Model model = buildBusPartModel(kind, 0, worn(0.75f));
        ASSERT_EQ(model.meshCount, 1);
        // A vertex array id other than zero shows that the mesh reached the graphics card.
        EXPECT_NE(model.meshes[0].vaoId, 0u);
        EXPECT_EQ(static_cast<std::size_t>(model.meshes[0].vertexCount),
                  buildBusPartMesh(kind, 0, worn(0.75f)).vertices.size());
        UnloadModel(model);
    }
    for (const int kind : emptyKinds) {
        SCOPED_TRACE(kind);
        const Model none = buildBusPartModel(kind, 0, Finish{});
        // A kind that builds nothing gives a model without meshes or allocated arrays, so there is
        // nothing to unload.
        EXPECT_EQ(none.meshCount, 0);
        EXPECT_EQ(none.meshes, nullptr);
        EXPECT_EQ(none.materials, nullptr);
    }
}

TEST_F(BusPartModelDrawn, DoorAndRoadsterKindsAreExactlyTheirBuildersModels)
{
    const Finish finish = worn(0.6f);
    for (const uint32_t variant : {0u, 1u, 2u}) {
        SCOPED_TRACE(variant);
        const Model bus = buildBusPartModel(kindValue(PartKind::BusEntryDoor), variant, finish);
        // Translates the variant into the door builder's fraction: 1 has the lowest bit set and
        // gives 1.0, while 0 and 2 both give 0.0.
        const Model door =
            buildOpeningPartModel(kindValue(PartKind::BusEntryDoor), (variant & 1u) != 0 ? 1.0f : 0.0f, finish);
        ASSERT_EQ(bus.meshCount, 1);
        ASSERT_EQ(door.meshCount, 1);
        EXPECT_TRUE(sameMeshArrays(bus.meshes[0], door.meshes[0]));
        UnloadModel(bus);
        UnloadModel(door);
    }
    for (const int kind : {kindValue(PartKind::RoadsterFloor), kindValue(PartKind::RoadsterBonnet),
                           kindValue(PartKind::RoadsterRightFrontWing), kindValue(PartKind::RoadsterDoor),
                           kindValue(PartKind::RoadsterRightRearQuarter), kindValue(PartKind::RoadsterBootLid),
                           kindValue(PartKind::RoadsterTailPanel), kindValue(PartKind::RoadsterWindshield),
                           kindValue(PartKind::RoadsterDashboard), kindValue(PartKind::RoadsterLeftFrontWing),
                           kindValue(PartKind::RoadsterLeftRearQuarter), kindValue(PartKind::RoadsterLeftDoor),
                           kindValue(PartKind::RoadsterSoftTop)}) {
        SCOPED_TRACE(kind);
        // As in the mesh test, the variant and the worn finish must have no effect on a roadster
        // kind.
        const Model bus = buildBusPartModel(kind, 1, finish);
        const Model roadster = buildRoadsterPartModel(kind);
        ASSERT_EQ(bus.meshCount, 1);
        ASSERT_EQ(roadster.meshCount, 1);
        EXPECT_TRUE(sameMeshArrays(bus.meshes[0], roadster.meshes[0]));
        UnloadModel(bus);
        UnloadModel(roadster);
    }
}

TEST_F(BusPartModelDrawn, CompartmentDoorShowsTheBusPaintOverTheBackground)
{
    const Model door = buildBusPartModel(kindValue(PartKind::BusCompartmentDoor), 0, Finish{});
    ASSERT_EQ(door.meshCount, 1);
    // Looking at the door's outside face (+x) from in front of it.
    const Camera3D camera{{3.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 30.0f, CAMERA_PERSPECTIVE};
    const Color background{200, 220, 240, 255};
    // The model is captured by reference and drawn during the capture, so it must stay loaded
    // until this returns.
    gfxtest::OwnedImage shot(gfxtest::captureFrame(background, [&] {
        BeginMode3D(camera);
        DrawModel(door, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    }));
    // The sample points are given in the world and projected through the same camera, so the test
    // does not depend on the window's size. The first lies on the painted face, the second on the
    // handle standing 46 mm further out, and the third beside the door.
    const Vector2 paint = GetWorldToScreen({0.012f, 0.12f, 0.35f}, camera);
    const Vector2 handle = GetWorldToScreen({0.058f, -0.12f, 0.0f}, camera);
    const Vector2 outside = GetWorldToScreen({0.0f, 0.0f, 0.9f}, camera);
    EXPECT_TRUE(gfxtest::colorIs(shot.at(int(paint.x), int(paint.y)), Color{187, 150, 55, 255}, 2));
    EXPECT_TRUE(gfxtest::colorIs(shot.at(int(handle.x), int(handle.y)), Color{143, 147, 131, 255}, 2));
    // The background check shows that the door does not fill the picture, so the paint colour
    // found above comes from the door and not from the clear colour.
    EXPECT_TRUE(gfxtest::colorIs(shot.at(int(outside.x), int(outside.y)), background, 2));
    UnloadModel(door);
}

}  // namespace
}  // namespace korvale
