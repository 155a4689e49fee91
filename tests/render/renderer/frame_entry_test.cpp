// The frame entry: the render origin and frame camera it sets and puts back, the
// state it restores, nothing at all before set-up, and the model matrices of parts,
// poses and the jeep's components relative to the origin.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "tests/support/building_worlds.h"
#include "tests/support/camp_worlds.h"
#include "world/jeep_components.h"
#include "world/world.h"

namespace korvale {
namespace {

using rendertest::TestAssets;

// For rotation terms; translations, where float rounding weighs more, get a wider bound at the
// call.
constexpr float tolerance = 1e-5f;

WorldCamera cameraAt(const Vec3& position)
{
    WorldCamera camera;
    camera.position = position;
    camera.target = position + Vec3{0.0, 0.0, -10.0};
    return camera;
}

// Draws with an empty preview and no remote actors. Both are locals passed by address, so they
// live just as long as the call.
void drawOne(Renderer& renderer, const World& world, const WorldCamera& camera)
{
    const PlacementPreview preview;
    const std::vector<RemoteActor> remotes;
    renderer.drawFrame(world, camera, &preview, 1, 0, true, true, &remotes, 0, ItemRecord{});
}

// The matrix stores its columns as m0..m2, m4..m6 and m8..m10, the turned x, y and z axes. Any
// other index gives the translation in m12..m14.
Vec3 columnOf(const Matrix& m, int column)
{
    switch (column) {
    case 0:
        return {m.m0, m.m1, m.m2};
    case 1:
        return {m.m4, m.m5, m.m6};
    case 2:
        return {m.m8, m.m9, m.m10};
    default:
        return {m.m12, m.m13, m.m14};
    }
}

void expectColumn(const Matrix& m, int column, const Vec3& expected, float within = tolerance)
{
    const Vec3 actual = columnOf(m, column);
    EXPECT_NEAR(actual.x, expected.x, within) << "column " << column;
    EXPECT_NEAR(actual.y, expected.y, within) << "column " << column;
    EXPECT_NEAR(actual.z, expected.z, within) << "column " << column;
}

// Compares bytes, so even 0 and -0 count as different. That suits values which must be put back
// untouched or come from the same calculation.
bool sameMatrix(const Matrix& a, const Matrix& b) { return std::memcmp(&a, &b, sizeof(Matrix)) == 0; }

class FrameEntry : public gfxtest::WindowTest {};

TEST_F(FrameEntry, LoadedFrameSetsTheCellOriginAndRestoresEverything)
{
    TestAssets assets("frame-entry");
    Renderer renderer;
    renderer.load(assets.directory());
    ASSERT_TRUE(renderer.loaded());
    const Renderer::Impl& r = *renderer.impl;
    const World world = newCampWorld();
    ASSERT_FALSE(world.parts.empty());

    struct Case {
        Vec3 camera;
        Vector3 framePosition;  // the camera relative to its cell corner
    };
    // The origin is the camera rounded down to a multiple of 256 on each axis. 300 gives 256 and
    // leaves 44; -0.5 gives -256 and leaves 255.5, so negative values round away from zero. Height
    // is treated alike: -3 leaves 253.
    const Case cases[] = {
        {{300.0, 10.0, -0.5}, {44.0f, 10.0f, 255.5f}},
        {{512.0, 10.0, 3.0}, {0.0f, 10.0f, 3.0f}},  // a boundary is its own corner
        {{-0.25, -3.0, 700.0}, {255.75f, 253.0f, 188.0f}},
    };
    BeginDrawing();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.camera.x);
        // Unusual planes and an unusual origin make a missing restore visible. 0.125 and 1500 are
        // exact in binary, so they can be compared with EXPECT_EQ.
        rlSetClipPlanes(0.125, 1500.0);
        const Matrix projection = rlGetMatrixProjection();
        renderOrigin = Vec3{-7.0, 8.0, 9.0};
        drawOne(renderer, world, cameraAt(c.camera));
        EXPECT_EQ(renderOrigin, (Vec3{-7.0, 8.0, 9.0}));
        // Unlike the origin, the frame camera keeps its value after the call, which lets the test
        // read which cell was chosen.
        EXPECT_EQ(r.cameraPosition.x, c.framePosition.x);
        EXPECT_EQ(r.cameraPosition.y, c.framePosition.y);
        EXPECT_EQ(r.cameraPosition.z, c.framePosition.z);
        EXPECT_EQ(rlGetCullDistanceNear(), 0.125);
        EXPECT_EQ(rlGetCullDistanceFar(), 1500.0);
        EXPECT_TRUE(sameMatrix(projection, rlGetMatrixProjection()));

        // The frame's part items are relative to the same origin.
        ASSERT_EQ(r.partDrawItems.size(), world.parts.size());
        // The camera less its position in the frame gives back the cell corner, 300 - 44 = 256 for
        // the first case. Parts must be relative to that same corner, or they would shift against
        // the camera at a cell boundary.
        const Vec3 corner = c.camera - Vec3{c.framePosition.x, c.framePosition.y, c.framePosition.z};
        const Vec3 centre = world.partWorldPosition(world.parts[0]) - corner;
        EXPECT_NEAR(r.partDrawItems[0].transform.m12, centre.x, 1e-3);
        EXPECT_NEAR(r.partDrawItems[0].transform.m14, centre.z, 1e-3);
    }
    EndDrawing();
    renderOrigin = Vec3{};
}

// Draws with a renderer that never loaded: the global state set here and the Impl's own fields
// must come through unchanged.
TEST_F(FrameEntry, UnloadedRendererTouchesNothing)
{
    Renderer renderer;
    const World world = newCampWorld();
    rlSetClipPlanes(0.25, 1234.0);
    const Matrix modelview = rlGetMatrixModelview();
    renderOrigin = Vec3{1.0, 2.0, 3.0};
    drawOne(renderer, world, cameraAt({300.0, 10.0, -0.5}));
    EXPECT_EQ(renderOrigin, (Vec3{1.0, 2.0, 3.0}));
    renderOrigin = Vec3{};
    EXPECT_EQ(rlGetCullDistanceFar(), 1234.0);
    EXPECT_TRUE(sameMatrix(modelview, rlGetMatrixModelview()));
    const Renderer::Impl& r = *renderer.impl;
    EXPECT_EQ(r.cameraPosition.x, 0.0f);
    EXPECT_TRUE(r.partDrawItems.empty());
    EXPECT_TRUE(r.nearbyItems.empty());
    EXPECT_EQ(r.detailLevel, 1);
    // Clip planes are global too, so the test's odd pair is replaced before another test draws.
    rlSetClipPlanes(0.05, 4000.0);
}

// With the jeep level and facing along the axes, the matrix columns show the wheel's own turning
// and nothing else.
TEST(FrameTransforms, JeepWheelsSteerThenSpinAboutTheirAxle)
{
    World world = yardWorld();
    world.jeepYaw = 0.0f;
    world.jeepPitch = 0.0f;
    world.jeepRoll = 0.0f;
    world.jeepSteer = 0.3f;
    world.jeepWheelSpin = 0.7f;
    const RenderOriginScope origin(Vec3{0.0, 0.0, 0.0});
    const double s = 0.3;
    const double w = 0.7;

    const Matrix front = jeepComponentTransform(world, 1);
    // The axle is only steered; the spoke direction is spun, then steered with it.
    expectColumn(front, 0, {std::cos(s), 0.0, std::sin(s)});
    // Spinning takes the up axis to (0, cos w, -sin w); steering then swings its z part round to
    // (sin s, 0, -cos s). For 0.3 and 0.7 that is about (0.190, 0.765, -0.615). Spinning after
    // steering about a fixed x axis would give another result.
    expectColumn(front, 1, {std::sin(w) * std::sin(s), std::cos(w), -std::sin(w) * std::cos(s)});
    const Vec3 hub = world.jeepPosition + jeepComponentOffset(1);
    expectColumn(front, 3, hub, 1e-4f);

    const Matrix rear = jeepComponentTransform(world, 2);
    // Component 2 ignores the steering angle: its axle stays on x, while its spokes spin by the
    // same angle as the front wheel's.
    expectColumn(rear, 0, {1.0, 0.0, 0.0});
    expectColumn(rear, 1, {0.0, std::cos(w), -std::sin(w)});

    // Other components are not turned; the hood follows the jeep's hood part.
    expectColumn(jeepComponentTransform(world, 4), 1, {0.0, 1.0, 0.0});
    // Both paths must agree to the last bit, so the hood cannot jump when it is drawn as a part
    // instead of a component.
    const Matrix hood = jeepComponentTransform(world, 7);
    const Matrix hoodPart = partRenderTransform(world, world.jeepHoodAsPart());
    EXPECT_TRUE(sameMatrix(hood, hoodPart));
}

TEST(FrameTransforms, TransformsAreRelativeToTheOrigin)
{
    const World world = yardWorld();
    Part wheel;
    wheel.kind = 12;
    wheel.position = {1000.5, 2.0, -300.25};
    wheel.yaw = 0.4f;
    const RenderOriginScope origin(Vec3{768.0, 0.0, -512.0});

    const Matrix plain = partRenderTransform(world, wheel);
    // Position less origin: 1000.5 - 768 = 232.5 and -300.25 + 512 = 211.75.
    expectColumn(plain, 3, {232.5, 2.0, 211.75});
    expectColumn(plain, 0, {std::cos(0.4), 0.0, -std::sin(0.4)});

    // A wheel part is moved half its width along its own x for its side.
    const double half = partSize(wheel).x / 2.0;
    const Matrix right = wheelPartTransform(world, wheel, 1);
    // Side 1 moves the wheel along its turned x axis, (cos yaw, 0, -sin yaw), so x grows and z
    // shrinks by half the width times those terms. Side -1 below mirrors both.
    expectColumn(right, 3, {232.5 + half * std::cos(0.4), 2.0, 211.75 - half * std::sin(0.4)}, 1e-4f);
    const Matrix left = wheelPartTransform(world, wheel, -1);
    expectColumn(left, 3, {232.5 - half * std::cos(0.4), 2.0, 211.75 + half * std::sin(0.4)}, 1e-4f);
    // A free part does not spin.
    expectColumn(right, 1, {0.0, 1.0, 0.0});

    const Matrix pose = poseTransform(1.0f, 0.0f, 0.0f, {770.0, 5.0, -510.0});
    expectColumn(pose, 0, {std::cos(1.0), 0.0, -std::sin(1.0)});
    // Poses use the origin as well: 770 - 768 and -510 + 512 both leave 2.
    expectColumn(pose, 3, {2.0, 5.0, 2.0});
}

TEST(FrameTransforms, JeepMountedWheelSpinsWithTheJeep)
{
    World world = yardWorld();
    world.jeepWheelSpin = 0.5f;
    Part wheel;
    wheel.kind = 12;
    wheel.onJeep = true;
    wheel.position = {1.0, 0.5, 0.0};
    const RenderOriginScope origin(Vec3{});
    const Matrix plain = partRenderTransform(world, wheel);
    // Side 0 leaves the wheel in place, so just the spin separates the two matrices.
    const Matrix spun = wheelPartTransform(world, wheel, 0);
    // Spun by -0.5 about the part's own x: its y axis leans toward its -z.
    const Vector3 y{spun.m4, spun.m5, spun.m6};
    const Vector3 partY{plain.m4, plain.m5, plain.m6};
    const Vector3 partZ{plain.m8, plain.m9, plain.m10};
    // Measuring against the part's own axes takes the jeep's attitude out of the result. A spin of
    // 0.5 leaves about 0.878 along the old y and -0.479 along the old z.
    EXPECT_NEAR(Vector3DotProduct(y, partY), std::cos(0.5), 1e-5);
    EXPECT_NEAR(Vector3DotProduct(y, partZ), -std::sin(0.5), 1e-5);
}

}  // namespace
}  // namespace korvale
