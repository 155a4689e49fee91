// What a drawn frame leaves in the world and sky shaders and in the shadow targets,
// read back under the virtual display: the moon's turn, the shadow and sun switches,
// the headlight values, the shadow target sizes and which passes ran.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/shadow_passes.h"
#include "render/renderer/world_camera.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/float_texels.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using rendertest::TestAssets;

// Draws frames and then reads back what they left behind: uniforms of the world and sky shaders,
// values kept in the renderer's implementation, and the depths in the shadow targets. A uniform
// keeps its last written value, so each check has to follow the draw it is about. Where the end
// state is not enough, a watcher records the single model draws as they happen. One test sets the
// frame's light by hand and runs the shadow passes alone, and the last checks the sun's shadow
// camera as plain arithmetic, with no window.
std::vector<float> floatsOf(const Shader& shader, int location, int count)
{
    // GL writes the uniform's full size whatever count says, so there is room for 16 floats, a
    // whole 4 by 4 matrix. The -99 stays in place if the location is invalid, which makes such a
    // read fail visibly instead of looking like 0.
    std::vector<float> values(16, -99.0f);
    glGetUniformfv(shader.id, location, values.data());
    values.resize(count);
    return values;
}

int intOf(const Shader& shader, int location)
{
    // As with the floats, -99 survives a failed query and matches none of the expected values.
    int value = -99;
    glGetUniformiv(shader.id, location, &value);
    return value;
}

bool isIdentity(const Matrix& m)
{
    const Matrix identity = MatrixIdentity();
    // Compares bytes, so even -0.0 in place of 0.0 counts as different. It suits a matrix that was
    // set to identity outright, which is how the tests recognise a pass that did not run.
    return std::memcmp(&m, &identity, sizeof(Matrix)) == 0;
}

// The depth a shadow target holds at its centre.
float centreDepth(const RenderTexture2D& target)
{
    const auto width = static_cast<std::size_t>(target.texture.width);
    const auto middleRow = static_cast<std::size_t>(target.texture.height / 2);
    // Row times width plus half a row: for a target 2048 wide and high that is 1024 * 2048 + 1024.
    return gfxtest::floatTexels(target.texture)[middleRow * width + width / 2];
}

void paintBlack(const RenderTexture2D& target)
{
    // Leaves depth 0 in the target. A pass clears to 1 first, so a centre still at 0 shows that no
    // pass touched it.
    BeginTextureMode(target);
    ClearBackground(BLACK);
    EndTextureMode();
}

// Sets up the same kind of renderer and jeep world for each test, with the camera about 10 m from
// the jeep so that the jeep is in view.
class FrameValues : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        assets = std::make_unique<TestAssets>("frame-values");
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
        ASSERT_TRUE(renderer->loaded());
        // Borrowed from the renderer and valid only until TearDown.
        r = renderer->impl.get();
        world = parkedJeepWorld();
        world.ensureVehicleServiceParts(0);
        camera.position = world.jeepPosition + Vec3{6.0, 1.7, 8.0};
        camera.target = world.jeepPosition;
    }
    void TearDown() override
    {
        renderer.reset();
        assets.reset();
    }

    // Draws to the window and captures nothing, since the tests read shader and texture state
    // afterwards. The preview is inactive and there are no remote actors; shadows is passed on
    // unclamped, so out-of-range levels can be tried.
    void draw(int shadows)
    {
        const PlacementPreview preview;
        const std::vector<RemoteActor> remotes;
        BeginDrawing();
        ClearBackground(BLACK);
        renderer->drawFrame(world, camera, &preview, 1, shadows, true, true, &remotes, 0, ItemRecord{});
        EndDrawing();
    }

    float worldFloat(int location) const { return floatsOf(r->worldShader, location, 1)[0]; }
    float skyFloat(int location) const { return floatsOf(r->skyShader, location, 1)[0]; }

    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
    World world;
    WorldCamera camera;
};

TEST_F(FrameValues, AtNightTheWorldIsLitByTheMoonWhileTheSkyKeepsTheSun)
{
    world.timeOfDay = 0.0f;
    const SkyLight sky = world.skyLight();
    // Establishes that the sun is too weak at this hour, without which the moon comparison below
    // would prove nothing.
    ASSERT_LE(sky.sunlight, 0.02f);
    draw(0);
    const std::vector<float> lit = floatsOf(r->worldShader, r->worldLocations.sunDirection, 3);
    const std::vector<float> sun = floatsOf(r->skyShader, r->skyLocations.sunDirection, 3);
    const std::vector<float> moon = floatsOf(r->skyShader, r->skyLocations.moonDirection, 3);
    for (int i = 0; i < 3; ++i) {
        // The world shader's light direction is the moon's, component by component, although the
        // uniform is named for the sun.
        EXPECT_FLOAT_EQ(lit[i], moon[i]);
    }
    EXPECT_FLOAT_EQ(sun[1], static_cast<float>(sky.sunDirection.y));
    // The sky still gets the true sun, below the horizon, so the two shaders disagree on purpose
    // at night.
    EXPECT_LT(sun[1], 0.0f);

    world.timeOfDay = 12.0f;
    draw(0);
    // At noon the world's light points well upwards again, which shows the moon's direction was
    // not left over from the frame before.
    EXPECT_GT(floatsOf(r->worldShader, r->worldLocations.sunDirection, 3)[1], 0.5f);
    const std::vector<float> fog = floatsOf(r->worldShader, r->worldLocations.fogColor, 3);
    // The fog colour is computed from the sky apart from the frame, then one component is checked
    // in each shader.
    const Vector3 expected = frameFogColour(world.skyLight());
    EXPECT_FLOAT_EQ(fog[0], expected.x);
    EXPECT_FLOAT_EQ(floatsOf(r->skyShader, r->skyLocations.fogColor, 3)[2], expected.z);
}

TEST_F(FrameValues, ShadowAndSunSwitches)
{
    // One row gives the settings and the values expected from them. The quality is the shadow
    // level after limiting it to 0 to 3, and a negative shadowEnabled means that this value is not
    // checked in that row.
    struct Case {
        const char* name;
        int shadows;
        float timeOfDay;
        float nightShare;
        int quality;
        float shadowEnabled;
        float sunEnabled;
    };
    const Case cases[] = {
        {"noon, shadows 2", 2, 12.0f, 0.5f, 2, 1.0f, 1.0f},
        {"noon, shadows 0", 0, 12.0f, 0.5f, 0, 0.0f, 1.0f},
        {"shadows 5 act as 3", 5, 12.0f, 0.5f, 3, 1.0f, 1.0f},
        {"shadows -1 act as 0", -1, 12.0f, 0.5f, 0, 0.0f, 1.0f},
        {"always night", 2, 12.0f, 1.0f, 2, -1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both time and night share are set for each row, so the rows do not depend on their
        // order.
        world.timeOfDay = c.timeOfDay;
        world.nightShare = c.nightShare;
        draw(c.shadows);
        EXPECT_EQ(intOf(r->worldShader, r->worldLocations.shadowQuality), c.quality);
        if (c.shadowEnabled >= 0.0f) {
            EXPECT_EQ(worldFloat(r->worldLocations.shadowEnabled), c.shadowEnabled);
        }
        // In the last row the clock says 12 but a night share of 1 makes it night all day, so the
        // sun is off.
        EXPECT_EQ(skyFloat(r->skyLocations.sunEnabled), c.sunEnabled);
        // The pass switches must be back at 0 after a frame, or the next ordinary draw would be
        // shaded as a shadow or a ghost.
        EXPECT_EQ(intOf(r->worldShader, r->worldLocations.shadowPass), 0);
        EXPECT_EQ(intOf(r->worldShader, r->worldLocations.ghostPass), 0);
    }
}

TEST_F(FrameValues, HeadlightValues)
{
    world.timeOfDay = 22.0f;
    draw(0);
    // Dark but with the lights off: power, extra count and projection count all have to be zero
    // before the switch is turned.
    EXPECT_EQ(worldFloat(r->worldLocations.headlightPower), 0.0f);
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.extraHeadlightCount), 0);
    EXPECT_EQ(r->headlightProjectionCount, 0);

    world.jeepHeadlights = true;
    draw(0);
    EXPECT_EQ(worldFloat(r->worldLocations.headlightPower), 1.0f);
    // The first pair of beams has its own uniforms, so one lit vehicle gives power 1 and still no
    // extras.
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.extraHeadlightCount), 0);
    // Two tail lamps at 0.13 of their braking power.
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.domeCount), 2);
    // The fourth component is the power: 0.22 * 0.13 = 0.0286.
    EXPECT_NEAR(floatsOf(r->worldShader, r->worldLocations.lampColorPower[0], 4)[3], 0.22f * 0.13f, 1e-6f);
    EXPECT_EQ(r->fixtureLightCount, 2);
    EXPECT_GT(r->farthestLampDistance, 5.0f);

    // Nine roadsters, 8 m apart from x + 12 to x + 76, make ten lit vehicles with the jeep, more
    // than the eight projections that are kept.
    for (int i = 0; i < 9; ++i) {
        const double x = world.jeepPosition.x + 12.0 + 8.0 * i;
        const double z = world.jeepPosition.z + 20.0;
        const int32_t id = world.spawnRoadster(0.0f, 100.0f, Vec3{x, world.groundHeight(x, z), z});
        ASSERT_NE(id, 0);
        world.ensureVehicleServiceParts(id);
        for (Part& part : world.parts) {
            if (part.assemblyId == id && part.kind == kindValue(PartKind::RoadsterFloor)) {
                // Sets bit 0 on the floor part of this car alone, which brings its headlights into
                // the count below.
                part.flags |= 1u;
            }
        }
    }
    draw(0);
    EXPECT_EQ(r->headlightProjectionCount, 8);
    // Eight projections less the first one, which is not an extra.
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.extraHeadlightCount), 7);
    // The extras start at the second projection, so element 0 of the uniform matches
    // headlightProjections[1]. Its layout is the left lamp's x, y, z and then the power.
    const std::vector<float> second = floatsOf(r->worldShader, r->worldLocations.extraHeadlightLeftPower, 4);
    EXPECT_FLOAT_EQ(second[3], r->headlightProjections[1].power);
    EXPECT_FLOAT_EQ(second[0], r->headlightProjections[1].left.x);
}

TEST_F(FrameValues, ShadowTargetFollowsTheQualityAndZeroRunsNoPass)
{
    world.timeOfDay = 12.0f;
    // Loading alone already makes the target for level 2, before any frame is drawn.
    EXPECT_EQ(r->sunShadowSize, 2048);
    // The texture object's id tells a kept target from a new one of the same size.
    const unsigned int first = r->sunShadowTarget.id;

    draw(2);  // 2 to 2: nothing made again
    EXPECT_EQ(r->sunShadowTarget.id, first);
    // A matrix other than identity shows that the sun pass ran in this frame.
    EXPECT_FALSE(isIdentity(r->lightViewProj));

    draw(1);
    EXPECT_EQ(r->sunShadowSize, 1024);
    EXPECT_EQ(r->sunShadowTarget.texture.width, 1024);

    draw(5);
    // Level 5 is limited to 3, hence 3072 texels a side and a box 86 m wide.
    EXPECT_EQ(r->sunShadowSize, 3072);
    EXPECT_NEAR(r->sunLightCamera.fovy, 86.0f, 1e-6f);

    // Shadows 0: the target stays as it was, nothing is drawn into it.
    paintBlack(r->sunShadowTarget);
    draw(0);
    EXPECT_EQ(r->sunShadowSize, 3072);
    // With shadows off both light matrices are set back to identity, so nothing from the frame
    // before is carried along.
    EXPECT_TRUE(isIdentity(r->lightViewProj));
    EXPECT_TRUE(isIdentity(r->headlightViewProj));
    // Still the black painted above, so the target was neither cleared nor drawn into.
    EXPECT_EQ(centreDepth(r->sunShadowTarget), 0.0f);

    // The pass runs again: the target is cleared to white (1, beyond every depth) and
    // the ground's depth written over it.
    draw(3);
    const float ground = centreDepth(r->sunShadowTarget);
    // Strictly between 0 and 1 rules out both the black paint and the untouched clear.
    EXPECT_GT(ground, 0.0f);
    EXPECT_LT(ground, 1.0f);
    // The samplers point at fixed texture units, 10 and 11 for the shadow maps and 12 for the road
    // mask.
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.shadowMap), 10);
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.headlightShadowMap), 11);
    EXPECT_EQ(intOf(r->worldShader, r->worldLocations.roadMask), 12);
}

TEST_F(FrameValues, ShadowPassesDrawTheWorldInShadowMode)
{
    // Noon with the jeep's headlights on: the sun pass and the headlight pass both run.
    world.timeOfDay = 12.0f;
    world.jeepHeadlights = true;
    // The headlights need power, so a jeep without it would fail the headlight pass checks for the
    // wrong reason.
    ASSERT_TRUE(world.hasStarterPower(0));
    struct Seen {
        const Model* model;
        bool shadowPass;
        int pass;  // the shader's "shadowPass": 0 main, 1 sun, 2 headlight
    };
    std::vector<Seen> seen;
    r->drawWatcher = [&](const Model& model, const Matrix&) {
        // The uniform is read at the moment of the draw, because after the frame it is back at 0
        // for all of them.
        seen.push_back({&model, r->shadowPassActive, intOf(r->worldShader, r->worldLocations.shadowPass)});
    };
    draw(2);
    r->drawWatcher = nullptr;
    // Both passes must have run before their draws are counted.
    ASSERT_FALSE(isIdentity(r->lightViewProj));
    ASSERT_FALSE(isIdentity(r->headlightViewProj));
    // Every draw of a shadow pass is in shadow mode, and the main pass is not.
    int perPass[3] = {0, 0, 0};
    for (const Seen& s : seen) {
        // Guards the index into perPass, where a failed read of -99 would otherwise reach outside
        // the array.
        ASSERT_GE(s.pass, 0);
        ASSERT_LE(s.pass, 2);
        // Two records of the same fact, the renderer's flag and the shader's uniform, must agree
        // on each draw.
        EXPECT_EQ(s.shadowPass, s.pass != 0);
        perPass[s.pass] += 1;
    }
    EXPECT_GT(perPass[1], 0);
    EXPECT_GT(perPass[2], 0);
    // The parked jeep stands in the sun's box and in sight: each wheel model is drawn
    // in the sun pass and in the main pass.
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        // Compared by address, so it finds draws of this very model and not of one that looks
        // alike.
        const Model* wheel = &r->jeepComponentModels[static_cast<std::size_t>(slot)].model;
        int inPass[3] = {0, 0, 0};
        for (const Seen& s : seen) {
            if (s.model == wheel) {
                inPass[s.pass] += 1;
            }
        }
        // At least one and not exactly one, as a model may be drawn more than once in a pass. The
        // headlight pass is counted but nothing is asked of it here.
        EXPECT_GE(inPass[0], 1);
        EXPECT_GE(inPass[1], 1);
    }
    EXPECT_FALSE(r->shadowPassActive);
}

TEST_F(FrameValues, ShadowCastersWriteTheWorldShadersDepthsWithNoMapBoundForSampling)
{
    world.timeOfDay = 12.0f;
    world.jeepHeadlights = true;
    // Stops the frame's clock, so anything that moves with time is the same in each frame and the
    // depth maps can be compared exactly.
    r->fixedFrameClock = 0.0;
    // Without a caster program the later comparison would set the world shader's mode against
    // itself.
    ASSERT_NE(r->shadowCasterShader.id, 0u);

    // A shadow map still bound on its unit from the last frame while a pass draws
    // into it would be a feedback loop.
    int loopedDraws = 0;
    int shadowDraws = 0;
    r->drawWatcher = [&](const Model&, const Matrix&) {
        // The main pass samples the shadow maps, so finding them bound there is right; only shadow
        // draws are examined.
        if (!r->shadowPassActive) {
            return;
        }
        shadowDraws += 1;
        // Looking at another unit changes the active one, so it is remembered here and restored
        // below; the renderer is in the middle of drawing.
        GLint active = 0;
        glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
        for (const int unit : {10, 11}) {
            glActiveTexture(GL_TEXTURE0 + unit);
            GLint bound = 0;
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
            const auto id = static_cast<unsigned int>(bound);
            // Id 0 means nothing is bound. Either map on either unit counts, since both belong to
            // the shadow passes.
            if (id != 0 && (id == r->sunShadowTarget.texture.id || id == r->headlightShadowTarget.texture.id)) {
                loopedDraws += 1;
            }
        }
        glActiveTexture(static_cast<GLenum>(active));
    };
    draw(2);
    // The second frame is the one that matters, as it starts with the maps the first frame left
    // bound.
    draw(2);
    r->drawWatcher = nullptr;
    EXPECT_GT(shadowDraws, 0);
    EXPECT_EQ(loopedDraws, 0);
    const std::vector<float> sunMap = gfxtest::floatTexels(r->sunShadowTarget.texture);
    const std::vector<float> beamMap = gfxtest::floatTexels(r->headlightShadowTarget.texture);
    // Something was cast: not every texel is the white (1) of the clear.
    EXPECT_NE(std::count(sunMap.begin(), sunMap.end(), 1.0f), static_cast<std::ptrdiff_t>(sunMap.size()));
    // The headlight map needs a check of its own: two empty maps would otherwise compare equal
    // below and prove nothing.
    EXPECT_NE(std::count(beamMap.begin(), beamMap.end(), 1.0f), static_cast<std::ptrdiff_t>(beamMap.size()));

    // The same frame through the world shader's own shadow mode.
    const Shader caster = r->shadowCasterShader;
    // An empty shader has id 0 and sends the casters through the world shader. The real handle is
    // kept aside and put back, so the renderer still has it afterwards.
    r->shadowCasterShader = Shader{};
    draw(2);
    r->shadowCasterShader = caster;
    // Exact equality over each texel, with no tolerance. The comparison is wrapped in EXPECT_TRUE
    // so that a failure does not try to print millions of floats.
    EXPECT_TRUE(gfxtest::floatTexels(r->sunShadowTarget.texture) == sunMap);
    EXPECT_TRUE(gfxtest::floatTexels(r->headlightShadowTarget.texture) == beamMap);

    // And through the caster program without its variants: the casters that cannot be
    // cut out, cast whole, give the depths the cut-out test gives.
    r->worldVariantsOn = false;
    draw(2);
    // Switched back on before the checks, so the renderer ends in its usual state.
    r->worldVariantsOn = true;
    EXPECT_TRUE(gfxtest::floatTexels(r->sunShadowTarget.texture) == sunMap);
    EXPECT_TRUE(gfxtest::floatTexels(r->headlightShadowTarget.texture) == beamMap);
}

TEST_F(FrameValues, MoonlightTooWeakSkipsTheSunPassButNotTheHeadlights)
{
    // With the origin at zero, the camera and lamp positions below can be written directly as
    // local coordinates.
    const RenderOriginScope origin(Vec3{});
    Camera3D frameCamera{};
    frameCamera.position = {0.0f, 2.0f, 5.0f};
    frameCamera.target = {0.0f, 1.0f, 0.0f};
    frameCamera.up = {0.0f, 1.0f, 0.0f};
    frameCamera.fovy = 60.0f;
    // The sky and the headlight list are filled in by hand because renderShadowPasses is called
    // without drawFrame.
    r->frameSky = SkyLight{};
    r->frameSky.moonlight = 0.1f;
    HeadlightProjection beam;
    beam.left = {-0.6f, 1.0f, 0.0f};
    beam.right = {0.6f, 1.0f, 0.0f};
    beam.power = 1.0f;
    r->headlightProjections = {beam};
    // Both targets start at 0, so each shows separately whether its pass wrote to it.
    paintBlack(r->sunShadowTarget);
    paintBlack(r->headlightShadowTarget);

    r->renderShadowPasses(world, frameCamera, 2);
    EXPECT_TRUE(isIdentity(r->lightViewProj));
    EXPECT_FALSE(isIdentity(r->headlightViewProj));
    EXPECT_EQ(centreDepth(r->sunShadowTarget), 0.0f);
    // The beam has its own condition, so weak moonlight does not take the headlight shadows with
    // it.
    EXPECT_NE(centreDepth(r->headlightShadowTarget), 0.0f);

    // Only the moonlight changes, from 0.1 to 0.13, so the limit for the sun pass lies between
    // them.
    r->frameSky.moonlight = 0.13f;
    r->renderShadowPasses(world, frameCamera, 2);
    EXPECT_FALSE(isIdentity(r->lightViewProj));
}

TEST(SunShadowCamera, MovesOnlyInWholeTexels)
{
    const Vector3 light = Vector3Normalize({0.3f, 0.8f, -0.4f});
    const float width = sunShadowBoxWidth(2);
    const int32_t side = sunShadowSide(2);
    const float texel = width / static_cast<float>(side);
    ASSERT_FLOAT_EQ(texel, 105.0f / 2048.0f);
    // Horizontal and at right angles to the light, since -z * x + x * z = 0. Moving along it
    // shifts the box sideways in its own texel grid and not in depth.
    const Vector3 right = Vector3Normalize({-light.z, 0.0f, light.x});

    // Its target is already snapped, which makes it a clean starting point for the moves below.
    const Camera3D base = sunShadowCamera({10.0f, 2.0f, -7.0f}, light, width, side);
    // Snapped points snap to themselves; a move by 0.4 texel along the cross axis
    // comes back to the same camera, a whole texel moves it by exactly one.
    const Camera3D again = sunShadowCamera(base.target, light, width, side);
    // 0.4 of a texel is less than half, so it snaps back to the same grid point. Without the
    // snapping, shadow edges would shimmer as the viewer moves.
    const Camera3D nudged = sunShadowCamera(Vector3Add(base.target, Vector3Scale(right, 0.4f * texel)), light, width, side);
    const Camera3D stepped = sunShadowCamera(Vector3Add(base.target, Vector3Scale(right, texel)), light, width, side);
    EXPECT_NEAR(Vector3Distance(again.position, base.position), 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3Distance(nudged.position, base.position), 0.0f, 1e-4f);
    // The tolerance of 0.0001 is some 500 times smaller than the texel of about 0.051, so no step
    // and one step are clearly told apart.
    EXPECT_NEAR(Vector3Distance(stepped.position, base.position), texel, 1e-4f);
    // The camera stands 160 m back from its target.
    EXPECT_NEAR(Vector3Distance(base.position, base.target), 160.0f, 1e-3f);
    EXPECT_EQ(base.projection, CAMERA_ORTHOGRAPHIC);
    // For an orthographic camera fovy is the height of the view in world units, so it equals the
    // box width and not an angle.
    EXPECT_FLOAT_EQ(base.fovy, 105.0f);

    struct Row {
        int shadows, quality, side;
        float width;
    };
    // Levels outside 0 to 3 are limited first, -1 to 0 and 5 to 3, and side and width follow from
    // the limited value. Higher quality puts more texels on a smaller box: 135 / 1024 is about
    // 0.13 m a texel, 86 / 3072 about 0.03 m.
    for (const Row& row : {Row{-1, 0, 0, 0.0f}, Row{0, 0, 0, 0.0f}, Row{1, 1, 1024, 135.0f}, Row{2, 2, 2048, 105.0f},
                           Row{3, 3, 3072, 86.0f}, Row{5, 3, 3072, 86.0f}}) {
        SCOPED_TRACE(row.shadows);
        EXPECT_EQ(shadowQualityOf(row.shadows), row.quality);
        EXPECT_EQ(sunShadowSide(row.quality), row.side);
        EXPECT_EQ(sunShadowBoxWidth(row.quality), row.width);
    }
}

}  // namespace
}  // namespace korvale
