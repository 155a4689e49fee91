// Frames of the starting camp at 1280 x 720, read back whole: the sky, the terrain the
// world pass streams and draws, the camp, the jeep and the player, lit by the frame's
// lights and shadow maps, and the camp fire's flame sheets. Each frame is drawn again
// until the terrain stream has settled, so that the ground is the uploaded tiles rather
// than the clear colour.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "tests/render/renderer/stream_fixtures.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/new_world.h"
#include "world/world.h"

namespace korvale {
namespace {

using gfxtest::OwnedImage;
using rendertest::TestAssets;

constexpr int width = 1280;
constexpr int height = 720;

// One camp lamp, as the player holds it.
ItemRecord campLantern()
{
    ItemRecord lantern;
    lantern.kind = kindValue(ItemKind::HangingCampLamp);
    lantern.count = 1;
    return lantern;
}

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

// Pixels whose colour differs between two frames of the fixture's size.
int differingPixels(const OwnedImage& a, const OwnedImage& b) { return gfxtest::differingPixels(a, b, width, height); }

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
        ASSERT_TRUE(gfxtest::resizeTestWindow(width, height));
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

    // The frame as drawFrame leaves it, drawn again until the terrain stream has
    // nothing in flight and nothing held back, so that the ground is uploaded.
    OwnedImage frame(int shadows, const ItemRecord& heldLantern = ItemRecord{})
    {
        Renderer::Impl& r = *renderer->impl;
        const PlacementPreview preview;
        const std::vector<RemoteActor> remotes;
        const auto drawOnce = [&] {
            BeginDrawing();
            ClearBackground(BLACK);
            renderer->drawFrame(world, camera, &preview, 1, shadows, true, true, &remotes, 0, heldLantern);
            EndDrawing();
        };
        rendertest::drawUntilStreamSettles(r, drawOnce);
        EXPECT_GT(r.streamModels[0].model.meshCount, 0) << "no terrain tiles uploaded";
        ResetDrawStatistics();
        drawOnce();
        lastSent = GetDrawStatistics();
        const Vec3 origin = cellCorner(camera.position);
        screenCamera = Camera3D{};
        screenCamera.position = relative(camera.position, origin);
        screenCamera.target = relative(camera.target, origin);
        screenCamera.up = {0.0f, 1.0f, 0.0f};
        screenCamera.fovy = camera.fovy;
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
    DrawStatistics lastSent;  // what the last frame() sent to GL in its read-back frame
};

TEST_F(CampFrames, NoonSkyIsBlueOverSandAndMidnightIsDarker)
{
    const Vec3 jeep = world.jeepPosition;
    camera.position = jeep + Vec3{0.0, 3.0, 14.0};
    camera.target = jeep + Vec3{0.0, 3.0, 0.0};  // level: the upper half is sky
    world.timeOfDay = 12.0f;
    const OwnedImage noon = frame(0);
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
    const OwnedImage midnight = frame(0);
    EXPECT_LT(brightness(midnight.at(width / 2, 20)), brightness(sky) / 2);
}

TEST_F(CampFrames, LitCampLampBrightensTheGroundUnderIt)
{
    Part* lamp = nullptr;
    for (Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::HangingCampLamp)) {
            lamp = &part;
        }
    }
    ASSERT_NE(lamp, nullptr);
    const Vec3 below = onGround(lamp->position.x, lamp->position.z);
    camera.position = below + Vec3{0.0, 4.0, 6.0};
    camera.target = below;
    world.timeOfDay = 0.0f;
    lamp->flags = 1;
    const OwnedImage lit = frame(0);
    lamp->flags = 0;
    const OwnedImage dark = frame(0);
    const Vector2 at = screenOf(below);
    EXPECT_GT(brightnessAround(lit, at), brightnessAround(dark, at) + 30);
}

TEST_F(CampFrames, NoonShadowsDarkenTheGroundBesideTheJeep)
{
    world.timeOfDay = 12.0f;
    const SkyLight sky = world.skyLight();
    ASSERT_GT(sky.sunlight, 0.5f);
    const Vec3 jeep = world.jeepPosition;
    // Where the sun throws the shadow of a point 0.3 m above a rear hub's centre:
    // open ground behind the chassis, seen past it from above.
    const Vec3 hub = world.jeepPointToWorld(jeepComponentOffset(2) + Vec3{0.0, 0.3, 0.0});
    const double reach = (hub.y - world.groundHeight(hub.x, hub.z)) / sky.sunDirection.y;
    const Vec3 shade = onGround(hub.x - sky.sunDirection.x * reach, hub.z - sky.sunDirection.z * reach);
    camera.position = jeep + Vec3{0.0, 12.0, 10.0};
    camera.target = jeep;
    const OwnedImage shadowed = frame(2);
    const OwnedImage plain = frame(0);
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
    const OwnedImage off = frame(2);
    world.jeepHeadlights = true;
    const OwnedImage on = frame(2);
    const Vector2 at = screenOf(onGround(ahead.x, ahead.z));
    EXPECT_GT(brightnessAround(on, at), brightnessAround(off, at) + 30);
}

TEST_F(CampFrames, HeldLitLanternLightsTheGroundAtNight)
{
    world.timeOfDay = 0.0f;
    const Vec3 feet = world.playerPosition;
    // Behind the player in the third person, looking down past it at the ground.
    camera.position = feet + Vec3{0.0, 3.0, 4.0};
    camera.target = feet + Vec3{0.0, 0.0, -1.0};
    const ItemRecord lantern = campLantern();
    const OwnedImage held = frame(0, lantern);
    ASSERT_TRUE(renderer->impl->heldLightReport.lightEmitted);
    EXPECT_TRUE(renderer->impl->heldLightReport.handPoseDrawn);
    EXPECT_EQ(renderer->impl->heldLightReport.lampsDrawn, 1);
    EXPECT_EQ(renderer->impl->heldLightReport.lightsEmitted, 1);
    const OwnedImage none = frame(0);
    EXPECT_FALSE(renderer->impl->heldLightReport.handPoseDrawn);
    EXPECT_EQ(renderer->impl->heldLightReport.lampsDrawn, 0);
    EXPECT_EQ(renderer->impl->heldLightReport.lightsEmitted, 0);
    // Beside the player, where the figure does not cover the ground.
    const Vector2 at = screenOf(onGround(feet.x + 1.0, feet.z - 0.5));
    EXPECT_GT(brightnessAround(held, at), brightnessAround(none, at) + 30);
}

// The world shader's and the shadow casters' variants compile out work a draw cannot
// use; a frame drawn with them must be the frame the whole programs draw.
TEST_F(CampFrames, ShaderVariantsDrawTheFrameTheWholeProgramDraws)
{
    struct Scene {
        const char* name;
        World world;
        float timeOfDay;
        bool headlights;
        bool atTheFeet;  // looking down at the player's feet from behind, else at the jeep
        ItemRecord held;
    };
    World jeepWorld = parkedJeepWorld();
    jeepWorld.ensureVehicleServiceParts(0);
    World campWithFire = world;
    campWithFire.campfireLit = true;
    const ItemRecord lantern = campLantern();
    // The fire, the lamps, the contact shading and the sun's (or moon's) shadow map
    // are left out of draws they cannot reach, so the scenes hold surfaces on both
    // sides of each reach: the ground at the feet, the lantern's pool, the fire's and
    // the ground beyond the shadow map's square.
    const Scene scenes[] = {
        {"noon camp", world, 12.0f, false, false, {}},
        {"camp at night, fire lit", campWithFire, 0.0f, false, false, {}},
        {"jeep at night, headlights on", jeepWorld, 0.0f, true, false, {}},
        {"the feet at noon", world, 12.0f, false, true, {}},
        {"the feet at night, fire lit, lantern held", campWithFire, 0.0f, false, true, lantern},
        {"half past midnight, fire lit", campWithFire, 0.5f, false, false, {}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        world = scene.world;
        world.timeOfDay = scene.timeOfDay;
        world.jeepHeadlights = scene.headlights;
        if (scene.atTheFeet) {
            const Vec3 feet = world.playerPosition;
            camera.position = feet + Vec3{0.0, 2.2, 2.5};
            camera.target = feet + Vec3{0.0, 0.0, -0.5};
        } else {
            camera.position = world.jeepPosition + Vec3{4.0, 2.5, 10.0};
            camera.target = world.jeepPosition;
        }
        renderer->impl->worldVariantsOn = true;
        const OwnedImage withVariants = frame(2, scene.held);
        if (scene.atTheFeet) {
            EXPECT_GT(renderer->impl->frameReach.contactCount, 0) << "the player stands, so contact shading is on";
        }
        renderer->impl->worldVariantsOn = false;
        const OwnedImage whole = frame(2, scene.held);
        EXPECT_EQ(differingPixels(withVariants, whole), 0);
    }
    renderer->impl->worldVariantsOn = true;
    EXPECT_GE(ShaderVariantCount(renderer->impl->worldShader), 2);
    EXPECT_EQ(ShaderVariantCount(renderer->impl->shadowCasterShader), 1);  // the tiles' whole casters
}

// The main pass and the shadow passes leave out draws wholly outside their own clip
// volume, and the sun pass casters whose shadow cannot reach the view; a frame drawn
// so must be the frame drawn with every draw sent, to the pixel, while sending fewer
// triangles.
TEST_F(CampFrames, ViewCullingDrawsTheFrameEveryDrawGives)
{
    struct Scene {
        const char* name;
        float timeOfDay;
        bool lit;  // camp fire and jeep headlights
        Vec3 position;
        Vec3 target;
    };
    const World camp = world;
    const Vec3 jeep = camp.jeepPosition;
    const Vec3 benchEye = jeep + Vec3{4.0, 2.5, 10.0};
    // Early morning: looking down at the ground where the low sun throws the shadow of
    // the jeep's top, with the jeep behind the eye, farther than any caster margin from
    // the view. Only the sun pass can draw that shade.
    World morning = camp;
    morning.timeOfDay = 7.0f;
    const SkyLight sun = morning.skyLight();
    const Vec3 top = morning.jeepPointToWorld(Vec3{0.0, 1.2, 0.0});
    const double reach = (top.y - morning.groundHeight(top.x, top.z)) / sun.sunDirection.y;
    const Vec3 shade = onGround(top.x - sun.sunDirection.x * reach, top.z - sun.sunDirection.z * reach);
    const Vec3 flat{shade.x - jeep.x, 0.0, shade.z - jeep.z};
    const Vec3 away = flat * (1.0 / std::hypot(flat.x, flat.z));
    const Scene scenes[] = {
        {"noon camp", 12.0f, false, benchEye, jeep},
        {"camp at night, fire and headlights lit", 0.5f, true, benchEye, jeep},
        {"noon, back to the jeep", 12.0f, false, jeep + Vec3{0.0, 1.7, 3.0}, jeep + Vec3{0.0, 1.5, 4.0}},
        {"morning, the jeep's shadow with the jeep behind", 7.0f, false, shade + Vec3{0.0, 4.0, 0.0},
         shade + away * 3.0},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        world = camp;
        world.timeOfDay = scene.timeOfDay;
        world.campfireLit = scene.lit;
        world.jeepHeadlights = scene.lit;
        camera.position = scene.position;
        camera.target = scene.target;
        renderer->impl->viewCullingOn = true;
        const OwnedImage culled = frame(2);
        const DrawStatistics culledSent = lastSent;
        renderer->impl->viewCullingOn = false;
        const OwnedImage whole = frame(2);
        const DrawStatistics wholeSent = lastSent;
        renderer->impl->viewCullingOn = true;
        EXPECT_EQ(differingPixels(culled, whole), 0);
        EXPECT_LT(culledSent.triangles, wholeSent.triangles);
        EXPECT_LT(culledSent.drawCalls, wholeSent.drawCalls);
    }
}

// The main pass draws its backdrop last, the terrain after the objects and the sky
// after the world, so that what the objects hide is not shaded: the frame must be
// the one drawn in the order the stages are listed. With blending off it then also
// leaves out the insides of closed shells, which their outsides hide: that may change
// a pixel where an inside and an outside tie in depth along a shell's outline, or
// where two corners a few float steps apart leave a hairline between faces.
TEST_F(CampFrames, BackdropLastAndCulledShellInsidesGiveTheListedFrame)
{
    struct Scene {
        const char* name;
        World world;
        float timeOfDay;
        bool lit;  // camp fire and jeep headlights
        Vec3 position;
        Vec3 target;
        ItemRecord held;
    };
    World jeepWorld = parkedJeepWorld();
    jeepWorld.ensureVehicleServiceParts(0);
    const World camp = world;
    const Vec3 jeep = camp.jeepPosition;
    const Vec3 benchEye = jeep + Vec3{4.0, 2.5, 10.0};
    const Vec3 feet = onGround(camp.playerPosition.x, camp.playerPosition.z);
    const ItemRecord lantern = campLantern();
    // Low sun, night lamps (the lamp values the parts leave for the terrain), the
    // hills against the sky, and the ground seen from the feet.
    const Scene scenes[] = {
        {"noon camp", camp, 12.0f, false, benchEye, jeep, {}},
        {"morning camp", camp, 7.0f, false, benchEye, jeep, {}},
        {"camp at night, fire and headlights lit", camp, 0.5f, true, benchEye, jeep, {}},
        {"jeep at night, headlights on", jeepWorld, 0.0f, true, jeepWorld.jeepPosition + Vec3{4.0, 2.5, 10.0},
         jeepWorld.jeepPosition, {}},
        {"noon, across the land", camp, 12.0f, false, feet + Vec3{0.0, 1.7, 0.0}, feet + Vec3{300.0, 5.0, -400.0},
         {}},
        {"the feet at night, lantern held", camp, 0.0f, true, feet + Vec3{0.0, 2.2, 2.5},
         feet + Vec3{0.0, 0.0, -0.5}, lantern},
    };
    // A shell's inside drawn whole would cover thousands.
    constexpr int tiedOutlinePixels = 16;
    Renderer::Impl& r = *renderer->impl;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        world = scene.world;
        world.timeOfDay = scene.timeOfDay;
        world.campfireLit = scene.lit;
        world.jeepHeadlights = scene.lit;
        camera.position = scene.position;
        camera.target = scene.target;
        r.closedFaceCullingOn = false;
        r.backdropLastOn = true;
        const OwnedImage last = frame(2, scene.held);
        r.backdropLastOn = false;
        const OwnedImage listed = frame(2, scene.held);
        r.backdropLastOn = true;
        EXPECT_EQ(differingPixels(last, listed), 0);
        r.closedFaceCullingOn = true;
        const OwnedImage shellsCulled = frame(2, scene.held);
        EXPECT_LE(differingPixels(shellsCulled, last), tiedOutlinePixels);
    }
}

// The ground is a height field: from above it its back faces lie behind its front
// faces, so the main pass culls them. A back face can then show only through a seam
// between ground meshes, a pixel here and there, so the frames may differ there and
// nowhere else. With the eye under the drawn ground they are drawn as before.
TEST_F(CampFrames, GroundBackFacesAreCulledOnlyWhileTheEyeIsAboveTheGround)
{
    struct Scene {
        const char* name;
        float timeOfDay;
        Vec3 position;
        Vec3 target;
        bool eyeAbove;
    };
    const World camp = world;
    const Vec3 jeep = camp.jeepPosition;
    const Vec3 feet = onGround(camp.playerPosition.x, camp.playerPosition.z);
    const Scene scenes[] = {
        {"noon camp", 12.0f, jeep + Vec3{4.0, 2.5, 10.0}, jeep, true},
        {"camp at night", 0.5f, jeep + Vec3{4.0, 2.5, 10.0}, jeep, true},
        {"noon, across the land", 12.0f, feet + Vec3{0.0, 1.7, 0.0}, feet + Vec3{300.0, -5.0, -400.0}, true},
        {"noon, eye under the ground", 12.0f, feet + Vec3{0.0, -1.0, 0.0}, feet + Vec3{30.0, -1.0, -40.0}, false},
    };
    // A few seam pixels, slivers where two meshes' edges round apart (two or three in
    // each of these views); a ground culled from the wrong side would lose it whole.
    constexpr int seamPixels = 16;
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        world = camp;
        world.timeOfDay = scene.timeOfDay;
        camera.position = scene.position;
        camera.target = scene.target;
        Renderer::Impl& r = *renderer->impl;
        r.groundFaceCullingOn = true;
        const OwnedImage culled = frame(2);
        EXPECT_EQ(r.groundBackFacesHidden, scene.eyeAbove);
        r.groundFaceCullingOn = false;
        const OwnedImage whole = frame(2);
        r.groundFaceCullingOn = true;
        const int differing = differingPixels(culled, whole);
        if (scene.eyeAbove) {
            EXPECT_LE(differing, seamPixels);
        } else {
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST_F(CampFrames, LitCampfireSheetsTakeTheFlamePicturesOutline)
{
    // Level with the fire, square on to its first sheet; the same frame without the
    // flame sheets is the scene behind them.
    assets->addFlame();
    renderer = std::make_unique<Renderer>();
    renderer->load(assets->directory());
    world.timeOfDay = 0.0f;
    world.campfireLit = true;
    const Vec3 fire = campOrigin(world);
    camera.position = fire + Vec3{0.0, 0.65, 3.0};
    camera.target = fire + Vec3{0.0, 0.65, 0.0};
    const OwnedImage flames = frame(0);
    Model& sheets = renderer->impl->campFireGlowModel.model;
    const int meshes = sheets.meshCount;
    sheets.meshCount = 0;
    const OwnedImage behind = frame(0);
    sheets.meshCount = meshes;

    const auto pixel = [](const OwnedImage& image, Vector2 at) {
        return image.at(static_cast<int>(at.x), static_cast<int>(at.y));
    };
    const auto difference = [](Color a, Color b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    // The picture's clear corners and clear top show the scene behind the sheet.
    struct Clear {
        const char* name;
        Vec3 local;
    };
    const Clear clear[] = {
        {"upper left corner", {-0.48, 1.1, 0.0}},
        {"upper right corner", {0.48, 1.1, 0.0}},
        {"top middle", {0.0, 1.08, 0.0}},
    };
    for (const Clear& c : clear) {
        SCOPED_TRACE(c.name);
        const Vector2 at = screenOf(fire + c.local);
        EXPECT_LE(difference(pixel(flames, at), pixel(behind, at)), 24);
    }
    // Where the picture is opaque, the flame's own colour, white-hot where all five sheets
    // add up: bright, and no channel above red.
    const Vector2 middle = screenOf(fire + Vec3{0.0, 0.45, 0.0});
    const Color flame = pixel(flames, middle);
    EXPECT_GT(flame.r, 200);
    EXPECT_GE(flame.r, flame.g);
    EXPECT_GE(flame.g, flame.b);
    EXPECT_GT(brightness(flame), brightness(pixel(behind, middle)) + 150);
}

}  // namespace
}  // namespace korvale
