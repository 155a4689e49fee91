// Frames of the starting camp at 1280 x 720, read back. The frame draws the sky, sets
// the lights and renders the shadow maps; the ground is drawn here with the world
// shader right after it, standing in for the terrain the world pass draws, so that
// the frame's light reaches a surface.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/mesh/mesh_builder.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "sim/construction/part.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using gfxtest::OwnedImage;
using rendertest::TestAssets;

constexpr int width = 1280;
constexpr int height = 720;
constexpr int32_t campLampKind = 24;

int brightness(Color c) { return c.r + c.g + c.b; }

// Mean brightness of the 5 x 5 pixels around a point.
int brightnessAround(const OwnedImage& frame, Vector2 at)
{
    int sum = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            sum += brightness(frame.at(static_cast<int>(at.x) + dx, static_cast<int>(at.y) + dy));
        }
    }
    return sum / 25;
}

Vec3 cellCorner(const Vec3& p)
{
    return {std::floor(p.x / 256.0) * 256.0, std::floor(p.y / 256.0) * 256.0, std::floor(p.z / 256.0) * 256.0};
}

Vector3 relative(const Vec3& p, const Vec3& origin)
{
    return {static_cast<float>(p.x - origin.x), static_cast<float>(p.y - origin.y), static_cast<float>(p.z - origin.z)};
}

class CampFrames : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        SetWindowSize(width, height);
        ASSERT_EQ(GetScreenWidth(), width);
        // The first frame after a resize may still be drawn at the old size.
        for (int i = 0; i < 2; ++i) {
            BeginDrawing();
            ClearBackground(BLACK);
            EndDrawing();
        }
        assets = std::make_unique<TestAssets>("camp-frames");
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
        ASSERT_TRUE(renderer->loaded());
        world = newCampWorld();
        world.ensureVehicleServiceParts(0);
    }
    void TearDown() override
    {
        renderer.reset();
        assets.reset();
    }

    // The frame, then a 160 m sand-tinted ground plane at the height of the ground
    // at groundAt, drawn in the frame's light.
    OwnedImage frame(const Vec3& groundAt, int shadows)
    {
        const Vec3 origin = cellCorner(camera.position);
        const double y = world.groundHeight(groundAt.x, groundAt.z);
        const Vector3 c = relative(Vec3{groundAt.x, y, groundAt.z}, origin);
        MeshBuilder builder;
        const float h = 80.0f;
        builder.addQuad(packColor(255, 219, 178), 0, {c.x - h, c.y, c.z + h}, {c.x + h, c.y, c.z + h},
                        {c.x + h, c.y, c.z - h}, {c.x - h, c.y, c.z - h});
        Model ground = builder.toModel(false);
        ground.materials[0].shader = renderer->impl->worldShader;
        Camera3D view{};
        view.position = relative(camera.position, origin);
        view.target = relative(camera.target, origin);
        view.up = {0.0f, 1.0f, 0.0f};
        view.fovy = camera.fovy;

        const PlacementPreview preview;
        const std::vector<RemoteActor> remotes;
        BeginDrawing();
        ClearBackground(BLACK);
        renderer->drawFrame(world, camera, &preview, 1, shadows, true, true, &remotes, 0, ItemRecord{});
        BeginMode3D(view);
        rlDisableBackfaceCulling();
        DrawModel(ground, Vector3{0.0f, 0.0f, 0.0f}, 1.0f, WHITE);
        rlEnableBackfaceCulling();
        EndMode3D();
        EndDrawing();
        UnloadModel(ground);
        screenCamera = view;
        return OwnedImage(LoadImageFromScreen());
    }

    Vector2 screenOf(const Vec3& p) const
    {
        return GetWorldToScreen(relative(p, cellCorner(camera.position)), screenCamera);
    }
    Vec3 onGround(double x, double z) const { return {x, world.groundHeight(x, z), z}; }

    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<Renderer> renderer;
    World world;
    WorldCamera camera;
    Camera3D screenCamera{};
};

TEST_F(CampFrames, NoonSkyIsBlueOverSandAndMidnightIsDarker)
{
    const Vec3 jeep = world.jeepPosition;
    camera.position = jeep + Vec3{0.0, 3.0, 14.0};
    camera.target = jeep + Vec3{0.0, 3.0, 0.0};  // level: the upper half is sky
    world.timeOfDay = 12.0f;
    const OwnedImage noon = frame(jeep, 0);
    const Color sky = noon.at(width / 2, 20);
    const Vector2 groundPoint = screenOf(onGround(jeep.x, jeep.z + 6.0));
    ASSERT_GT(groundPoint.y, height / 2.0f);
    const Color ground = noon.at(static_cast<int>(groundPoint.x), static_cast<int>(groundPoint.y));
    EXPECT_GT(sky.b, sky.r);
    EXPECT_GT(std::abs(ground.r - sky.r) + std::abs(ground.b - sky.b), 40);
    // Sun-lit sand keeps its colour rather than bleaching white.
    EXPECT_GT(ground.r, ground.b + 40);
    EXPECT_LT(ground.b, 235);

    world.timeOfDay = 0.0f;
    const OwnedImage midnight = frame(jeep, 0);
    EXPECT_LT(brightness(midnight.at(width / 2, 20)), brightness(sky) / 2);
}

TEST_F(CampFrames, LitCampLampBrightensTheGroundUnderIt)
{
    Part* lamp = nullptr;
    for (Part& part : world.parts) {
        if (part.kind == campLampKind) {
            lamp = &part;
        }
    }
    ASSERT_NE(lamp, nullptr);
    const Vec3 below = onGround(lamp->position.x, lamp->position.z);
    camera.position = below + Vec3{0.0, 4.0, 6.0};
    camera.target = below;
    world.timeOfDay = 0.0f;
    lamp->flags = 1;
    const OwnedImage lit = frame(below, 0);
    lamp->flags = 0;
    const OwnedImage dark = frame(below, 0);
    const Vector2 at = screenOf(below);
    EXPECT_GT(brightnessAround(lit, at), brightnessAround(dark, at) + 30);
}

TEST_F(CampFrames, NoonShadowsDarkenTheGroundBesideTheJeep)
{
    world.timeOfDay = 12.0f;
    const SkyLight sky = world.skyLight();
    ASSERT_GT(sky.sunlight, 0.5f);
    const Vec3 jeep = world.jeepPosition;
    // Where the sun throws the shadow of a point 0.9 m above the jeep's origin.
    const double reach = 0.9 / sky.sunDirection.y;
    const Vec3 shade = onGround(jeep.x - sky.sunDirection.x * reach, jeep.z - sky.sunDirection.z * reach);
    camera.position = jeep + Vec3{0.0, 12.0, 10.0};
    camera.target = jeep;
    const OwnedImage shadowed = frame(jeep, 2);
    const OwnedImage plain = frame(jeep, 0);
    const Vector2 at = screenOf(shade);
    EXPECT_LT(brightnessAround(shadowed, at), brightnessAround(plain, at) - 40);
    // Far from the jeep both frames agree.
    const Vector2 open = screenOf(onGround(jeep.x + 9.0, jeep.z + 3.0));
    EXPECT_NEAR(brightnessAround(shadowed, open), brightnessAround(plain, open), 12);
}

TEST_F(CampFrames, HeadlightsLightTheGroundAhead)
{
    // The camp's jeep waits for its components: this one has them all and a battery.
    world = parkedJeepWorld();
    world.ensureVehicleServiceParts(0);
    ASSERT_TRUE(world.hasStarterPower(0));
    world.timeOfDay = 0.0f;
    const Vec3 ahead = world.jeepPointToWorld(Vec3{0.0, 0.0, -9.0});
    camera.position = world.jeepPointToWorld(Vec3{0.0, 6.0, 5.0});
    camera.target = ahead;
    world.jeepHeadlights = false;
    const OwnedImage off = frame(ahead, 2);
    world.jeepHeadlights = true;
    const OwnedImage on = frame(ahead, 2);
    const Vector2 at = screenOf(onGround(ahead.x, ahead.z));
    EXPECT_GT(brightnessAround(on, at), brightnessAround(off, at) + 30);
}

}  // namespace
}  // namespace korvale
