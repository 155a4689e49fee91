// A camp frame under the virtual display: the streamed tiles and rings, uploaded by
// the streaming step and drawn with the world shader in daylight, fill the view
// below the horizon while the sky above it stays clear.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "tests/render/renderer/stream_fixtures.h"

namespace korvale {
namespace {

using gfxtest::captureFrame;
using gfxtest::OwnedImage;
using rendertest::StreamDriver;
using rendertest::streamWorld;
using rendertest::TestAssets;

// Gives the test a window and a Renderer loaded from its own TestAssets directory. The test draws
// the streamed meshes itself instead of calling drawFrame, so the helpers here set the world
// shader's uniforms by hand before the meshes are drawn.
class TerrainFrame : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        assets = std::make_unique<TestAssets>("terrain");
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
        // If loading fails, this returns from SetUp with r still null; gtest then skips the test
        // body but still runs TearDown.
        ASSERT_TRUE(renderer->loaded());
        r = renderer->impl.get();
    }
    void TearDown() override
    {
        // The renderer goes before the assets it was loaded from. From here on r dangles.
        renderer.reset();
        assets.reset();
    }

    void setFloat(int location, float value)
    {
        // The address of the by-value parameter is enough, because SetShaderValue passes the data
        // to OpenGL before it returns.
        SetShaderValue(r->worldShader, location, &value, SHADER_UNIFORM_FLOAT);
    }
    void setInt(int location, int value)
    {
        SetShaderValue(r->worldShader, location, &value, SHADER_UNIFORM_INT);
    }
    void setVec3(int location, Vector3 value)
    {
        SetShaderValue(r->worldShader, location, &value, SHADER_UNIFORM_VEC3);
    }

    // A low afternoon sun without lamps, fire or shadows: bright enough to tell the
    // ground's own colour, dim enough not to wash it out.
    void afternoon(Vector3 eye)
    {
        const WorldShaderLocations& l = r->worldLocations;
        setFloat(l.mountainAtmosphere, 0.0f);
        setVec3(l.eyePosition, eye);
        // The direction has unit length: it is (1, 3, 1) divided by the square root of 11.
        setVec3(l.sunDirection, {0.30151f, 0.90453f, 0.30151f});
        setVec3(l.fogColor, {0.76f, 0.73f, 0.65f});
        setFloat(l.sunlight, 0.35f);
        setFloat(l.daylight, 0.4f);
        setFloat(l.sunWarmth, 0.1f);
        setFloat(l.moonlight, 0.0f);
        setFloat(l.timeSeconds, 1000.0f);
        setFloat(l.firePower, 0.0f);
        setInt(l.domeCount, 0);
        setFloat(l.domeEmission, 0.0f);
        setFloat(l.headlightPower, 0.0f);
        setInt(l.extraHeadlightCount, 0);
        setInt(l.ghostPass, 0);
        setInt(l.shadowQuality, 0);
        setFloat(l.shadowEnabled, 0.0f);
        setInt(l.shadowPass, 0);
        setInt(l.characterContactCount, 0);
        setVec3(l.materialScale, {1, 1, 1});
        setVec3(l.roadMaskTransform, {0, 0, 0});
    }

    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
};

TEST_F(TerrainFrame, ACampFrameShowsGroundBelowTheHorizon)
{
    const World world = streamWorld(2);
    const Vec3 eyeWorld{world.campPosition.x, 0.0, world.campPosition.z};
    // The origin moves to the camp in x and z but keeps height 0, so heights below are still World
    // heights and ground needs no correction.
    RenderOriginScope origin(eyeWorld);
    StreamDriver drive{*r, &world};
    drive.step(eyeWorld);
    ASSERT_EQ(r->streamStats.activeTiles, 16u);
    ASSERT_NE(r->roadMaskTexture.id, 0u);
    ASSERT_NE(r->streamModels[0].model.meshes[0].vaoId, 0u);

    const float ground = r->renderedTerrainHeight(world.seed, world.generation, eyeWorld.x, eyeWorld.z);
    Camera3D camera{};
    camera.position = {0.0f, ground + 1.7f, 0.0f};
    // The target is as high as the eye, so the view is level and the horizon crosses the middle of
    // the image.
    camera.target = {1.0f, ground + 1.7f, 0.3f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = 60.0f;
    camera.projection = CAMERA_PERSPECTIVE;
    afternoon(camera.position);

    const Color sky{90, 140, 220, 255};
    const OwnedImage frame(captureFrame(sky, [&]() {
        BeginMode3D(camera);
        for (const int layer : {0, 1}) {
            const Model& model = r->streamModels[layer].model;
            for (int i = 0; i < model.meshCount; ++i) {
                // The difference is taken in double and only then narrowed to float, which keeps
                // precision far from the World's zero. A mesh with its origin at x = 2688 lands at
                // 2688 - 2738.7 = -50.7.
                const Vec3 o = r->meshOrigin(model.meshes[i]) - renderOrigin;
                DrawMesh(model.meshes[i], model.materials[0],
                         MatrixTranslate(static_cast<float>(o.x), static_cast<float>(o.y), static_cast<float>(o.z)));
            }
        }
        EndMode3D();
    }));
    // The two strips stay clear of the middle rows, where ground and sky meet.
    const gfxtest::Average above = averageOf(frame, 0, 0, gfxtest::testWidth, 30);
    const gfxtest::Average below = averageOf(frame, 0, 190, gfxtest::testWidth, 240);
    EXPECT_NEAR(above.r, sky.r, 3.0);
    EXPECT_NEAR(above.g, sky.g, 3.0);
    EXPECT_NEAR(above.b, sky.b, 3.0);
    // Desert ground: warm, and nothing like the sky.
    EXPECT_GT(below.r, below.b + 10.0);
    // The sky's red is 130 below its blue, so a strip left undrawn already fails the check above;
    // this one rules out ground drawn almost black.
    EXPECT_GT(below.r, 60.0);
    EXPECT_GT(std::fabs(below.b - sky.b), 40.0);
}

}  // namespace
}  // namespace korvale
