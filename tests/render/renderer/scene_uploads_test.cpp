// Scene mesh uploads: polygon clipping and coplanar cutting on their own, then under
// the virtual display the resolved meshes of touching planks and sheets, what a small
// move rebuilds, the range limit, and which bearings carry wheel hubs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "render/renderer/model_caches.h"
#include "render/renderer/scene_uploads.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_panels.h"
#include "tests/render/renderer/draw_watch.h"
#include "tests/support/placed_part_worlds.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

// The normal and the material are the same for every vertex, so the tests vary position and colour
// alone.
MeshVertex vertexAt(float x, float y, float z, uint32_t color = packColor(255, 255, 255))
{
    MeshVertex v;
    v.position = {x, y, z};
    v.normal = {0.0f, 1.0f, 0.0f};
    v.color = color;
    v.materialKind = materialValue(MaterialKind::Steel);
    return v;
}

// A square in the y = height plane from (x0, z0) to (x1, z1), two upward triangles.
std::vector<MeshVertex> square(float x0, float z0, float x1, float z1, float height = 0.0f)
{
    // The order a, b, c runs along +z and then +x, which makes the cross product point up as long
    // as x0 < x1 and z0 < z1.
    const MeshVertex a = vertexAt(x0, height, z0), b = vertexAt(x0, height, z1), c = vertexAt(x1, height, z1),
                     d = vertexAt(x1, height, z0);
    return {a, b, c, a, c, d};
}

// Twice the area of the triangles facing along normal.
float facingArea(const std::vector<MeshVertex>& triangles, Vector3 normal)
{
    // The cross product of two edges is twice the triangle's area and is summed without halving,
    // so a 2 by 2 square gives 8. Triangles that are edge-on to the normal or face away add
    // nothing.
    float total = 0.0f;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Vector3 a = triangles[i].position, b = triangles[i + 1].position, c = triangles[i + 2].position;
        const Vector3 n = Vector3CrossProduct(Vector3Subtract(b, a), Vector3Subtract(c, a));
        if (Vector3DotProduct(n, normal) > 0.0f) {
            total += Vector3Length(n);
        }
    }
    return total;
}

TEST(ClipPolygonByPlane, KeepsTheWantedSideAndInterpolates)
{
    // A 2 by 2 square, black along x = 0 and (200, 100, 0) along x = 2, so a cut at x = 1 has to
    // produce the halfway colour.
    const std::vector<MeshVertex> quad{vertexAt(0, 0, 0, packColor(0, 0, 0)), vertexAt(0, 0, 2, packColor(0, 0, 0)),
                                       vertexAt(2, 0, 2, packColor(200, 100, 0)), vertexAt(2, 0, 0, packColor(200, 100, 0))};
    // The last two arguments are a point on the plane and its normal. The flag chooses the side:
    // true keeps what lies along the normal, false the rest.
    const std::vector<MeshVertex> left = clipPolygonByPlane(quad, false, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    const std::vector<MeshVertex> right = clipPolygonByPlane(quad, true, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    // Each half is 1 by 2, an area of 2, so the measure of 4 is twice the area, as in facingArea.
    EXPECT_NEAR(polygonAreaMeasure(left), 4.0f, 1e-5f);
    EXPECT_NEAR(polygonAreaMeasure(right), 4.0f, 1e-5f);
    ASSERT_EQ(right.size(), 4u);
    for (const MeshVertex& v : right) {
        EXPECT_GE(v.position.x, 1.0f);
        // The exact comparison picks out the two corners made by the cut; the other two lie at x =
        // 2 and keep their own colour.
        if (v.position.x == 1.0f) {
            // Halfway between black and (200, 100, 0).
            EXPECT_EQ(v.color, packColor(100, 50, 0));
            EXPECT_EQ(v.materialKind, 3.0f);
        }
    }
    // The plane at x = 3 has the whole square behind it, so no polygon is left; the line below
    // checks that fewer than three points measure 0.
    EXPECT_TRUE(clipPolygonByPlane(quad, true, {3.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}).empty());
    EXPECT_EQ(polygonAreaMeasure({quad[0], quad[1]}), 0.0f);
}

TEST(CutCoplanarFaces, RemovesOnlyTheSharedArea)
{
    // Twice its area is 8, the figure the cases start from.
    const std::vector<MeshVertex> mine = square(0.0f, 0.0f, 2.0f, 2.0f);
    struct Case {
        const char* name;
        std::vector<MeshVertex> neighbour;
        float area;  // twice the area left
    };
    // The first neighbour covers x from 1 to 2 and leaves 1 by 2, so 4. The hole takes 1 from an
    // area of 4 and leaves 3, so 6. A height difference of 0.001 counts as another plane, 0.00005
    // does not.
    const Case cases[] = {
        {"half covered", square(1.0f, -1.0f, 3.0f, 3.0f), 4.0f},
        {"fully covered", square(-1.0f, -1.0f, 3.0f, 3.0f), 0.0f},
        {"a hole in the middle", square(0.5f, 0.5f, 1.5f, 1.5f), 6.0f},
        {"another plane", square(0.0f, 0.0f, 2.0f, 2.0f, 0.001f), 8.0f},
        {"within the plane tolerance", square(0.0f, 0.0f, 2.0f, 2.0f, 0.00005f), 0.0f},
        {"apart", square(5.0f, 5.0f, 6.0f, 6.0f), 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<MeshVertex> cut = cutCoplanarFaces(mine, c.neighbour);
        EXPECT_EQ(cut.size() % 3, 0u);
        // Only upward triangles are summed, so a piece that came out wound the other way would be
        // missing from the area.
        EXPECT_NEAR(facingArea(cut, {0.0f, 1.0f, 0.0f}), c.area, 1e-4f);
    }
    // A zero-area triangle is dropped.
    EXPECT_TRUE(cutCoplanarFaces({vertexAt(0, 0, 0), vertexAt(1, 0, 0), vertexAt(2, 0, 0)}, {}).empty());
}

// Runs the draw list and the mesh upload for small hand-placed worlds, and empties the resolved
// meshes around each test so that none starts with the models of another.
class SceneUploads : public rendertest::LoadedRendererTest {
protected:
    void SetUp() override
    {
        rendertest::LoadedRendererTest::SetUp();
        forget();
    }
    void TearDown() override
    {
        // Comes before the base class teardown, because forget still works on the renderer.
        forget();
        rendertest::LoadedRendererTest::TearDown();
    }
    void forget()
    {
        Renderer::Impl& r = impl();
        // The slots are released one by one before the map is cleared, since afterwards there
        // would be no entry left to release them through.
        for (auto& [id, slot] : r.resolvedStock) {
            r.releaseSlot(slot);
        }
        r.resolvedStock.clear();
        r.resolvedKeys.clear();
        // Reset together with the maps, so the remembered state does not describe meshes that are
        // gone.
        r.stockFingerprint = 0;
        r.partDrawItems.clear();
    }
    // Does one frame's work in the order it needs: the camera first, because the range limit is
    // measured from it, then the draw items, then the upload that resolves them.
    void resolve(const World& world, Vector3 camera = {0.0f, 2.0f, 8.0f})
    {
        impl().cameraPosition = camera;
        impl().buildPartDrawItems(world);
        impl().uploadSceneMeshes(world);
    }
    // Gives null for a part that has no resolved mesh and is drawn with its shared model. The
    // pointer leads into the map's slot, so it must not be used after that entry is removed.
    const Model* resolvedOf(int32_t id)
    {
        const auto found = impl().resolvedStock.find(id);
        return found == impl().resolvedStock.end() ? nullptr : &found->second.model;
    }
};

// Two planks whose centres are this far apart in y touch exactly, which is what makes their faces
// coplanar.
double plankHeight()
{
    Part plank;
    plank.kind = 0;
    return partSize(plank).y;
}

TEST_F(SceneUploads, StackedPlanksOfOneBuildCutTheLaterFace)
{
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, {0.0, 0.0, 0.0});
    const int32_t lower = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.5, 0.0});
    const int32_t upper = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.5 + plankHeight(), 0.0});
    resolve(world);
    // Of two touching faces, the one on the part added later is cut. The lower plank came first,
    // stays whole and needs no mesh of its own.
    EXPECT_EQ(resolvedOf(lower), nullptr);
    const Model* cut = resolvedOf(upper);
    ASSERT_NE(cut, nullptr);
    ASSERT_GT(cut->meshCount, 0);
    // The upper plank was added last, so parts.back() is its part and this is its uncut model.
    const std::vector<MeshVertex> whole = modelTriangles(*impl().modelForPart(world.parts.back()));
    const std::vector<MeshVertex> after = modelTriangles(*cut);
    // The touching (lower) face is gone; the upper face is whole.
    EXPECT_LT(facingArea(after, {0.0f, -1.0f, 0.0f}), 1e-3f * facingArea(whole, {0.0f, -1.0f, 0.0f}));
    EXPECT_NEAR(facingArea(after, {0.0f, 1.0f, 0.0f}), facingArea(whole, {0.0f, 1.0f, 0.0f}), 1e-4f);
    EXPECT_EQ(impl().resolvedCount, 1);

    // An unchanged frame keeps the model as it is.
    resolve(world);
    EXPECT_EQ(resolvedOf(upper), cut);

    // Beyond 400 m the plank is no longer resolved and its model goes.
    resolve(world, {0.0f, 0.0f, 401.0f});
    EXPECT_EQ(resolvedOf(upper), nullptr);
    EXPECT_EQ(impl().resolvedCount, 0);
}

// Uses the same two positions as the stacked test, but with the planks in different builds, so the
// build is all that can prevent the cut.
TEST_F(SceneUploads, PlanksOfTwoBuildsStayWhole)
{
    World world = emptyHandedWorld();
    const int32_t first = addBuildAt(world, {0.0, 0.0, 0.0});
    const int32_t second = addBuildAt(world, {0.0, 0.0, 0.0});
    addPartAt(world, kindValue(PartKind::WeatheredPlank), first, {0.0, 0.5, 0.0});
    addPartAt(world, kindValue(PartKind::WeatheredPlank), second, {0.0, 0.5 + plankHeight(), 0.0});
    resolve(world);
    EXPECT_TRUE(impl().resolvedStock.empty());
}

// Stacks a, b and c and puts d 3 m to the side, then shifts b and compares the keys to see which
// boards were resolved again.
TEST_F(SceneUploads, SmallMoveRebuildsTheBoardAndLaterBoardsItTouches)
{
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, {0.0, 0.0, 0.0});
    const double h = plankHeight();
    const int32_t a = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.5, 0.0});
    const int32_t b = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.5 + h, 0.0});
    const int32_t c = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.5 + 2 * h, 0.0});
    const int32_t d = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {3.0, 0.5, 0.0});
    resolve(world);
    // A copy on purpose: the next resolve changes the map, and the old keys are needed for
    // comparison.
    const auto keys = impl().resolvedKeys;
    // All four boards have a key, including a and d, which nothing cuts; a key does not imply a
    // mesh of its own.
    ASSERT_EQ(keys.size(), 4u);
    for (Part& part : world.parts) {
        if (part.id == b) {
            // Half a millimetre, small enough that b still touches both neighbours but enough to
            // change its key.
            part.position.x += 0.0005;
        }
    }
    resolve(world);
    const auto& after = impl().resolvedKeys;
    // Board a touches b but comes before it, so its faces do not depend on b and its key stays.
    // Board c comes later and is cut by b, so its key changes along with b's. Board d touches none
    // of them.
    EXPECT_EQ(after.at(a), keys.at(a));
    EXPECT_NE(after.at(b), keys.at(b));
    EXPECT_NE(after.at(c), keys.at(c));
    EXPECT_EQ(after.at(d), keys.at(d));
    EXPECT_NE(resolvedOf(b), nullptr);
    EXPECT_NE(resolvedOf(c), nullptr);
}

TEST_F(SceneUploads, RustySheetKeepsItsHolesWhereItIsCut)
{
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, {0.0, 0.0, 0.0});
    addPartAt(world, kindValue(PartKind::WeatheredPlank), build, {0.0, 0.5, 0.0});
    const int32_t sheetId = addPartAt(world, kindValue(PartKind::FlatMetalSheet), build, {0.0, 0.0, 0.0});
    // A reference into the vector, which stays good because no part is added after this line.
    Part& sheet = world.parts.back();
    sheet.finish.weatherSeed = 77;
    sheet.finish.wearA = 0.9f;
    sheet.finish.wearB = 0.9f;
    // The test needs a sheet worn enough to have holes, so the wear level is checked before
    // anything is built on it.
    ASSERT_EQ(finishWearLevel(sheet.finish), 2);
    // Half a plank and half a sheet above the plank's centre, so the underside of the sheet lies
    // on the plank's upper face.
    sheet.position.y = 0.5 + plankHeight() / 2 + partSize(sheet).y / 2;
    resolve(world);
    const Model* cut = resolvedOf(sheetId);
    ASSERT_NE(cut, nullptr);
    ASSERT_GT(cut->meshCount, 0);

    // Corners of the holes: positions of the rusty sheet that the pristine one lacks.
    Renderer::Impl& r = impl();
    // Collects exact coordinates without any tolerance. This works because corners that the cut
    // does not touch keep their values, so the same corner compares equal in both models.
    const auto positions = [](const std::vector<MeshVertex>& list) {
        std::set<std::tuple<float, float, float>> out;
        for (const MeshVertex& v : list) {
            out.insert({v.position.x, v.position.y, v.position.z});
        }
        return out;
    };
    const Part& placed = world.parts.back();
    const auto rusty = positions(modelTriangles(*r.cachedModel(r.modelForPart(placed), placed.finish)));
    // The same part with a default finish gives the sheet without holes, the baseline for telling
    // hole corners from ordinary ones.
    Part clean = placed;
    clean.finish = Finish{};
    const auto pristine = positions(modelTriangles(*r.modelForPart(clean)));
    const auto kept = positions(modelTriangles(*cut));
    int holeCorners = 0;
    int keptHoleCorners = 0;
    for (const auto& p : rusty) {
        // A corner found in the rusty sheet but not in the pristine one belongs to a hole; it
        // counts as kept if the cut mesh still has it.
        if (pristine.count(p) == 0) {
            ++holeCorners;
            keptHoleCorners += kept.count(p) != 0 ? 1 : 0;
        }
    }
    ASSERT_GT(holeCorners, 0);
    // Not all of them can be expected, since the cut removes the area above the plank. With 30
    // hole corners, at least 11 must remain.
    EXPECT_GT(keptHoleCorners, holeCorners / 3);
}

TEST_F(SceneUploads, HubsFollowTheWheelOrTheFloorAnchor)
{
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, {0.0, 0.0, 0.0});
    const int32_t frame = addPartAt(world, kindValue(PartKind::ReferenceBusFrame), build, {0.0, 1.0, 0.0});
    // Adds a part and hangs it on its parent. addPartAt appends to world.parts, so back() is the
    // part just added.
    const auto attach = [&](int32_t kind, int32_t parent, const Vec3& at) {
        const int32_t id = addPartAt(world, kind, build, at);
        world.parts.back().parentPartId = parent;
        return id;
    };
    // The bearing hangs on the frame through two panels, so the search for the frame has to climb
    // more than one parent.
    const int32_t mid = attach(kindValue(PartKind::PlywoodPanel), frame, {1.0, 0.6, 2.0});
    const int32_t low = attach(kindValue(PartKind::PlywoodPanel), mid, {1.0, 0.4, 2.0});
    const int32_t bearing = attach(kindValue(PartKind::Bearing), low, {1.2, 0.3, 2.0});
    attach(kindValue(PartKind::Wheel), bearing, {1.3, 0.3, 2.0});
    const int32_t idle = attach(kindValue(PartKind::Bearing), low, {-1.2, 0.3, 2.0});  // no wheel, not on an anchor

    const int32_t floor = addPartAt(world, kindValue(PartKind::RoadsterFloor), build, {10.0, 1.0, 0.0});
    // Read while the floor is still the last part; the attach calls below add others behind it.
    const std::vector<BodyAnchor> anchors = vehicleBodyAnchors(world.parts.back());
    const auto anchor = std::find_if(anchors.begin(), anchors.end(),
                                     [](const BodyAnchor& a) { return a.kind == kindValue(PartKind::Bearing); });
    ASSERT_NE(anchor, anchors.end());
    // Anchor positions are relative to the floor, so the floor's own position is added. The extra
    // 0.05 m shows that a bearing need not sit exactly on its anchor.
    const Vec3 anchored = Vec3{10.0, 1.0, 0.0} + anchor->position + Vec3{0.05, 0.0, 0.0};
    const int32_t roadsterBearing = attach(kindValue(PartKind::Bearing), floor, anchored);
    // A further 0.07 m up puts this one about 0.086 m from the anchor, too far to be matched.
    const int32_t loose = attach(kindValue(PartKind::Bearing), floor, anchored + Vec3{0.0, 0.07, 0.0});

    resolve(world);
    Renderer::Impl& r = impl();
    ASSERT_EQ(r.busHubs.count(bearing), 1u);
    // The stored value is the side. The bearing at x = 1.2 gives 1, and the roadster check below
    // expects 1 for an anchor at x >= 0 and 0 otherwise.
    EXPECT_EQ(r.busHubs.at(bearing), 1);
    EXPECT_EQ(r.busHubs.count(idle), 0u);
    ASSERT_EQ(r.roadsterHubs.count(roadsterBearing), 1u);
    EXPECT_EQ(r.roadsterHubs.at(roadsterBearing), anchor->position.x >= 0.0 ? 1 : 0);
    EXPECT_EQ(r.roadsterHubs.count(loose), 0u);
    // The roadster bearing has no bus frame above it, so it must not appear in the bus list as
    // well.
    EXPECT_EQ(r.busHubs.count(roadsterBearing), 0u);
}

}  // namespace
}  // namespace korvale
