// The shipped world and sky shaders drawn under the virtual display with the values
// the frame lighting sends: daylight against night, the moon with and without its
// picture, the frame's sky cut at the horizon against the whole program, distance
// haze, the level-of-detail dither and the shadow-map output.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "gfx/rlgl.h"
#include "render/mesh/mesh_builder.h"
#include "render/renderer/frame_lighting.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/gfx/float_texels.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "world/world.h"

namespace korvale {
namespace {

using gfxtest::captureFrame;
using gfxtest::Average;
using gfxtest::averageOf;
using gfxtest::OwnedImage;
using rendertest::TestAssets;

// Divides by the length with no test for zero, so a zero vector gives NaN in each component.
// Callers must pass something with a direction.
Vector3 unit(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

// The order of the operands sets the sign. A view along (0, 0, -1) crossed with up (0, 1, 0) gives
// (1, 0, 0), the right-hand side of the screen, and swapping them would mirror the sky.
Vector3 cross(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Fog colour of the frame lighting for daylight d, moonlight m and twilight w.
Vector3 fogFor(float d, float m, float w)
{
    // Moonlight lifts the night colour a little in each channel: m = 0.25 gives about (0.019,
    // 0.027, 0.043), still bluish and close to black.
    const Vector3 night{0.014f + 0.021f * m, 0.020f + 0.028f * m, 0.033f + 0.039f * m};
    // Daylight blends from the night colour to the day colour. At d = 1 the night term vanishes
    // and (0.76, 0.73, 0.65) is left, whatever m is.
    const Vector3 base{d * 0.76f + (1 - d) * night.x, d * 0.73f + (1 - d) * night.y, d * 0.65f + (1 - d) * night.z};
    // Twilight pulls the result towards orange by 28 percent at most, so w = 0.5 moves it 14
    // percent of the way and w = 0 leaves the base unchanged.
    const float k = 0.28f * w;
    return {base.x + k * (0.64f - base.x), base.y + k * (0.29f - base.y), base.z + k * (0.12f - base.z)};
}

// The values a test varies between scenes. Daylight and sunlight are separate because they part at
// dusk: the late dusk further down has daylight 0.1 with no sunlight left. Both directions are
// expected to be unit vectors.
struct Light {
    Vector3 sun;
    Vector3 moon;
    float daylight;
    float sunlight;
    float moonlight;
    float twilight;
};

// Sun high and moon under the horizon, so nothing of the moon or the night terms should enter a
// noon picture.
const Light noon{unit({0.3f, 0.9f, 0.3f}), unit({-0.2f, -0.9f, 0.1f}), 1.0f, 1.0f, 0.0f, 0.0f};
// The reverse of noon: the sun is down and the moon stands high with a quarter of full moonlight.
const Light midnight{unit({0.2f, -0.9f, -0.1f}), unit({0.3f, 0.8f, 0.4f}), 0.0f, 0.0f, 0.25f, 0.0f};

// Loads a real renderer from a directory of test assets and then works on its internals directly,
// setting uniforms and drawing one piece at a time instead of rendering whole frames.
class WorldSkyShaders : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        // The base class goes first because textures and shaders can only be loaded once a
        // graphics context exists.
        gfxtest::WindowTest::SetUp();
        assets = std::make_unique<TestAssets>("shaders");
        // A strongly red moon picture cannot be mistaken for the grey disc the shader draws by
        // itself, which is what the moon test relies on.
        assets->addMoon(Color{220, 40, 30, 255});
        renderer = std::make_unique<Renderer>();
        renderer->load(assets->directory());
        ASSERT_TRUE(renderer->loaded());
        r = renderer->impl.get();
        ASSERT_NE(r->moonTexture.id, 0u);
        // Rules out the default program standing in for the world shader after a failed load.
        // Draws would still produce pixels then, and the tests would measure the wrong program.
        ASSERT_NE(r->worldShader.id, rlGetShaderIdDefault());
    }
    // Undoes SetUp in reverse, the renderer before the assets it was loaded from. The pointer r
    // dangles from here on.
    void TearDown() override
    {
        renderer.reset();
        assets.reset();
    }

    // The setters hand over the address of their own parameter, which is enough because the value
    // is copied into the program during the call. It stays there for later draws until something
    // overwrites it.
    void setFloat(const Shader& shader, int location, float value)
    {
        SetShaderValue(shader, location, &value, SHADER_UNIFORM_FLOAT);
    }
    void setVec3(const Shader& shader, int location, Vector3 value)
    {
        SetShaderValue(shader, location, &value, SHADER_UNIFORM_VEC3);
    }
    void setInt(const Shader& shader, int location, int value)
    {
        SetShaderValue(shader, location, &value, SHADER_UNIFORM_INT);
    }

    // The sky of one frame looking along forward, with clouds as the frame sends them.
    OwnedImage drawSky(const Light& light, Vector3 forward, bool moonPicture)
    {
        const Shader& sky = r->skyShader;
        const SkyShaderLocations& l = r->skyLocations;
        const Vector3 f = unit(forward);
        // The forward direction must not be straight up or down: its cross product with the
        // world's up would be zero and unit would return NaN.
        const Vector3 right = unit(cross(f, {0, 1, 0}));
        setVec3(sky, l.forwardDirection, f);
        setVec3(sky, l.rightDirection, right);
        // Needs no normalising, since right and f are already perpendicular unit vectors.
        setVec3(sky, l.upDirection, cross(right, f));
        setVec3(sky, l.sunDirection, light.sun);
        setVec3(sky, l.fogColor, fogFor(light.daylight, light.moonlight, light.twilight));
        setVec3(sky, l.moonDirection, light.moon);
        setFloat(sky, l.moonPhase, 3.14159f);
        setFloat(sky, l.timeSeconds, 1000.0f);
        // The flag is a float uniform, so it goes through setFloat. It chooses between the picture
        // and the drawn disc, and has to agree with the texture binding made further down.
        setFloat(sky, l.hasMoonTexture, moonPicture ? 1.0f : 0.0f);
        // The sky takes daylight here, not the sunlight field. The two are equal in both lights
        // that the tests pass to this helper.
        setFloat(sky, l.sunlight, light.daylight);
        setFloat(sky, l.twilight, light.twilight);
        setFloat(sky, l.sunWarmth, 0.1f);
        setFloat(sky, l.sunEnabled, 1.0f);
        setFloat(sky, l.aspect, 320.0f / 240.0f);
        // The shader gets the tangent of half the vertical angle, not the angle itself: 60 degrees
        // become tan(30 degrees), about 0.577.
        setFloat(sky, l.fieldOfView, std::tan(60.0f * 0.017453292f * 0.5f));
        const Vector2 screen{320.0f, 240.0f};
        SetShaderValue(sky, l.screenSize, &screen, SHADER_UNIFORM_VEC2);
        setVec3(sky, l.cloudMotion, {12.3f, 0.0f, 4.5f});
        const Vector2 evolution{0.05f, 0.19f};
        SetShaderValue(sky, l.cloudEvolution, &evolution, SHADER_UNIFORM_VEC2);
        setFloat(sky, l.cloudCoverage, 0.47f);
        setFloat(sky, l.moonlight, light.moonlight);
        return OwnedImage(captureFrame(BLACK, [&]() {
            BeginShaderMode(sky);
            if (moonPicture) {
                // A texture is bound for the draws that follow in the current shader mode, so this
                // belongs after BeginShaderMode and before the rectangle.
                SetShaderValueTexture(sky, l.moonTexture, r->moonTexture);
            }
            // The rectangle covers the full 320 x 240 frame so that the sky program runs once for
            // each pixel.
            DrawRectangle(0, 0, 320, 240, WHITE);
            EndShaderMode();
        }));
    }

    // World values of the frame lighting for a scene without lamps, fire or shadows.
    void setWorldLight(const Light& light, Vector3 eye)
    {
        const Shader& w = r->worldShader;
        const WorldShaderLocations& l = r->worldLocations;
        setFloat(w, l.mountainAtmosphere, 0.0f);
        setVec3(w, l.eyePosition, eye);
        // The world shader has one directional light. Above a sunlight of 0.02 it is the sun,
        // below that the moon takes over: noon (1.0) uses the sun and midnight (0.0) the moon.
        setVec3(w, l.sunDirection, light.sunlight > 0.02f ? light.sun : light.moon);
        setVec3(w, l.fogColor, fogFor(light.daylight, light.moonlight, light.twilight));
        setFloat(w, l.sunlight, light.sunlight);
        setFloat(w, l.daylight, light.daylight);
        setFloat(w, l.sunWarmth, 0.1f);
        setFloat(w, l.moonlight, light.moonlight);
        setFloat(w, l.timeSeconds, 1000.0f);
        // The zeros from here on matter as much as the other values. Uniforms keep what the last
        // draw left, so a term that is not written here would leak from one scene into the next.
        setFloat(w, l.firePower, 0.0f);
        setInt(w, l.domeCount, 0);
        setFloat(w, l.domeEmission, 0.0f);
        setFloat(w, l.headlightPower, 0.0f);
        setInt(w, l.extraHeadlightCount, 0);
        setInt(w, l.ghostPass, 0);
        setInt(w, l.shadowQuality, 0);
        setFloat(w, l.shadowEnabled, 0.0f);
        setInt(w, l.shadowPass, 0);
        setInt(w, l.characterContactCount, 0);
        setVec3(w, l.materialScale, {1, 1, 1});
        setVec3(w, l.roadMaskTransform, {0, 0, 0});
    }

    // An upright grey board facing +z, drawn with the world shader.
    Model board(float centreZ, float halfSize, Color colour = Color{170, 170, 170, 255})
    {
        MeshBuilder builder;
        // The corners run counter-clockwise as seen from +z, which makes that side the front face.
        // The board is centred on y = 1, the height of the camera. The alpha of the colour is not
        // passed on.
        builder.addQuad(packColor(colour.r, colour.g, colour.b), 5, {-halfSize, 1 - halfSize, centreZ},
                        {halfSize, 1 - halfSize, centreZ}, {halfSize, 1 + halfSize, centreZ},
                        {-halfSize, 1 + halfSize, centreZ});
        Model model = builder.toModel(false);
        // The shader is only borrowed from the renderer. The caller owns the meshes and has to
        // unload the model.
        model.materials[0].shader = r->worldShader;
        return model;
    }

    // Looks along -z from 5 m before the plane z = 0, so pixel (160, 120) falls on the middle of a
    // board. Half the view there is 5 x tan(30 degrees) = 2.89 m high, and a board of half size 2
    // reaches about 83 pixels from the centre.
    Camera3D camera() const
    {
        Camera3D c{};
        c.position = {0.0f, 1.0f, 5.0f};
        c.target = {0.0f, 1.0f, 0.0f};
        c.up = {0.0f, 1.0f, 0.0f};
        c.fovy = 60.0f;
        c.projection = CAMERA_PERSPECTIVE;
        return c;
    }

    // With additive set, each draw adds its light to what is already there, so over black a pixel
    // tells how many times it was covered.
    OwnedImage drawBoard(const Model& model, Color background, bool additive = false)
    {
        return OwnedImage(captureFrame(background, [&]() {
            BeginMode3D(camera());
            if (additive) {
                // Has to follow BeginMode3D, which turns the depth test on. With the test active,
                // a second surface at the same depth could be rejected instead of added.
                rlDisableDepthTest();
                BeginBlendMode(BLEND_ADDITIVE);
            }
            DrawModel(model, {0, 0, 0}, 1.0f, WHITE);
            if (additive) {
                EndBlendMode();
                rlEnableDepthTest();
            }
            EndMode3D();
        }));
    }

    std::unique_ptr<TestAssets> assets;
    std::unique_ptr<Renderer> renderer;
    // Points into renderer and owns nothing, so it is valid only while renderer lives.
    Renderer::Impl* r = nullptr;
};

TEST_F(WorldSkyShaders, NoonSkyIsBlueAndMidnightDarkerInEveryChannel)
{
    // Pitched up by a tenth, which puts the horizon near row 141 (120 + 120 x 0.1 / 0.577). The
    // averaged rows 0 to 79 are therefore all sky.
    const Vector3 north{0.0f, 0.1f, -1.0f};
    const OwnedImage day = drawSky(noon, north, false);
    const OwnedImage night = drawSky(midnight, north, false);
    // The upper half of the view, above the horizon haze.
    const Average upperDay = averageOf(day, 0, 0, 320, 80);
    const Average upperNight = averageOf(night, 0, 0, 320, 80);
    EXPECT_GT(upperDay.b, upperDay.r + 20);
    EXPECT_LT(upperNight.r, upperDay.r);
    EXPECT_LT(upperNight.g, upperDay.g);
    EXPECT_LT(upperNight.b, upperDay.b);
    // An absolute limit besides the comparisons, because a night only slightly dimmer than the day
    // would pass those.
    EXPECT_LT(upperNight.b, 60);
}

TEST_F(WorldSkyShaders, MoonIsDrawnWithOrWithoutItsPicture)
{
    const Light moonNight = midnight;
    // Looking exactly along the moon's direction puts the disc on the centre pixel, with or
    // without the picture.
    const OwnedImage drawn = drawSky(moonNight, moonNight.moon, false);
    const OwnedImage pictured = drawSky(moonNight, moonNight.moon, true);
    // A full moon straight ahead: bright grey when drawn, the picture's red when pictured.
    const Color centreDrawn = drawn.at(160, 120);
    const Color centrePictured = pictured.at(160, 120);
    EXPECT_GT(centreDrawn.r, 90);
    // Red and green close together mean grey, which shows that the picture's colour did not get in
    // while the flag was off.
    EXPECT_LT(std::abs(int(centreDrawn.r) - int(centreDrawn.g)), 25);
    // The picture has red 180 above green, so a margin of 60 leaves room for shading and for the
    // sky blended into it.
    EXPECT_GT(centrePictured.r, centrePictured.g + 60);
    // Away from the disc the night sky is the same either way.
    EXPECT_TRUE(gfxtest::colorIs(drawn.at(20, 20), pictured.at(20, 20), 2));
}

// Turned from forward towards toward by angle radians.
Vector3 turned(Vector3 forward, Vector3 toward, float angle)
{
    // Removes from toward its part along forward, and the rest spans the plane of the turn.
    // forward must be a unit vector and toward must not be parallel to it, or side has no
    // direction. An angle larger than the one between them carries the result beyond toward.
    const float along = forward.x * toward.x + forward.y * toward.y + forward.z * toward.z;
    const Vector3 side = unit({toward.x - forward.x * along, toward.y - forward.y * along, toward.z - forward.z * along});
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return unit({forward.x * c + side.x * s, forward.y * c + side.y * s, forward.z * c + side.z * s});
}

// Each case first checks the plan (which regions exist and which variant is chosen) and then the
// pixels, so a failure tells a wrong choice from wrong shading.
TEST_F(WorldSkyShaders, FrameSkyCutAtTheHorizonMatchesTheWholeProgramEverywhere)
{
    const float fieldOfView = std::tan(60.0f * 0.017453292f * 0.5f);
    const float aspect = 320.0f / 240.0f;
    // About 0.656 rad from the view axis to the middle of the side edge. The corner below is
    // farther out, at about 0.766 rad.
    const float halfWidthAngle = std::atan(aspect * fieldOfView);
    const float cornerAngle = std::atan(fieldOfView * std::sqrt(aspect * aspect + 1.0f));
    const Vector3 north = unit({0.0f, 0.15f, -1.0f});
    const Vector3 northRight = unit({1.0f, 0.0f, 0.0f});
    // Only gives the plane to turn in, so it need not hit the corner exactly. A direction farther
    // from the axis than the corner angle is off the screen whichever way it was turned.
    const Vector3 northCorner = unit({aspect * fieldOfView, 1.0f, -1.0f});
    const Light dusk{unit({0.6f, 0.1f, -0.8f}), unit({-0.3f, 0.5f, -0.8f}), 0.2f, 0.2f, 0.1f, 0.5f};
    // Sun just under the horizon. Less daylight and twilight than in dusk bring the stars back
    // into the expected variant.
    const Light lateDusk{unit({0.6f, -0.05f, -0.8f}), unit({-0.3f, 0.5f, -0.8f}), 0.1f, 0.0f, 0.2f, 0.3f};
    // Expectations for one view. The mask bits name what the variant leaves out, so 0 stands for a
    // sky with both moon and stars.
    struct Case {
        const char* name;
        Light light;
        Vector3 forward;
        Vector3 up;
        unsigned int mask;  // of the screen above the horizon
        bool above;
        bool below;
    };
    const Light level = noon;
    Light moonAhead = midnight;
    moonAhead.moon = north;
    Light moonPastTheCorner = midnight;
    // The disc is 0.05 rad beyond the farthest visible direction, so leaving the moon out cannot
    // change a pixel.
    moonPastTheCorner.moon = turned(north, northCorner, cornerAngle + 0.05f);
    Light moonAtTheEdge = midnight;
    // The centre is 0.02 rad outside the side edge, but the expected mask keeps the moon: the
    // choice has to allow for the size of the disc, not just its centre.
    moonAtTheEdge.moon = turned(north, northRight, halfWidthAngle + 0.02f);
    Light moonJustSet = midnight;
    // About 5 degrees under the horizon and still inside the view, so here it is the horizon and
    // not the screen edge that rules the moon out.
    moonJustSet.moon = unit({0.0f, -0.09f, -1.0f});
    const Case cases[] = {
        {"day, moon below", level, north, {0, 1, 0}, skyVariantNoMoon | skyVariantNoStars, true, true},
        {"rolled camera", level, unit({0.0f, 0.05f, -1.0f}), unit({0.5f, 1.0f, 0.0f}),
         skyVariantNoMoon | skyVariantNoStars, true, true},
        {"looking down", level, unit({0.0f, -1.0f, -0.3f}), {0, 1, 0}, skyVariantNoMoon | skyVariantNoStars, false,
         true},
        {"looking up", level, unit({0.0f, 1.0f, -0.3f}), {0, 1, 0}, skyVariantNoMoon | skyVariantNoStars, true, false},
        {"moon ahead", moonAhead, north, {0, 1, 0}, 0, true, true},
        {"moon past the corner", moonPastTheCorner, north, {0, 1, 0}, skyVariantNoMoon, true, true},
        {"moon's disc at the edge", moonAtTheEdge, north, {0, 1, 0}, 0, true, true},
        {"moon just set", moonJustSet, unit({0.0f, 0.05f, -1.0f}), {0, 1, 0}, skyVariantNoMoon, true, true},
        {"dusk without stars", dusk, north, {0, 1, 0}, skyVariantNoStars, true, true},
        {"dusk with stars", lateDusk, north, {0, 1, 0}, 0, true, true},
    };
    World world;
    world.elapsedSeconds = 1234.5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from defaults in each case so that no field is carried over from the one before.
        r->frameSky = SkyLight{};
        r->frameSky.sunDirection = Vec3{c.light.sun.x, c.light.sun.y, c.light.sun.z};
        r->frameSky.moonDirection = Vec3{c.light.moon.x, c.light.moon.y, c.light.moon.z};
        r->frameSky.daylight = c.light.daylight;
        r->frameSky.sunlight = c.light.sunlight;
        r->frameSky.twilight = c.light.twilight;
        r->frameSky.moonlight = c.light.moonlight;
        r->frameSky.moonPhase = 0.4f;
        r->frameSky.sunWarmth = 0.2f;
        r->frameFog = fogFor(c.light.daylight, c.light.moonlight, c.light.twilight);
        // The target is the eye plus the direction, so the camera looks along c.forward. The eye
        // is the same point that drawSky gets below.
        const Camera3D camera{{0.0f, 1.7f, 0.0f}, {c.forward.x, 1.7f + c.forward.y, c.forward.z}, c.up, 60.0f,
                              CAMERA_PERSPECTIVE};

        const SkyView view = skyView(camera, 320, 240);
        const SkyRegions regions = skyRegions(view);
        EXPECT_EQ(!regions.above.empty(), c.above);
        EXPECT_EQ(!regions.below.empty(), c.below);
        EXPECT_EQ(skyAboveVariant(view, c.light.moon, c.light.daylight, c.light.twilight), c.mask);

        // Must come before the whole picture, which reuses the uniforms this call leaves in the
        // sky program. In the other order it would show the values of the previous case.
        const OwnedImage cut(captureFrame(BLACK, [&]() { r->drawSky(world, camera, Vec3{0.0, 1.7, 0.0}); }));
        // The values drawSky set, drawn by the whole program over the whole screen.
        const OwnedImage whole(captureFrame(BLACK, [&]() {
            BeginShaderMode(r->skyShader);
            SetShaderValueTexture(r->skyShader, r->skyLocations.moonTexture, r->moonTexture);
            DrawRectangle(0, 0, 320, 240, WHITE);
            EndShaderMode();
        }));
        // Counts instead of asserting inside the loops, so a failure prints one number and not up
        // to 76800 messages. The demand is zero, since even a seam one pixel high along the
        // horizon would be visible.
        int differing = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                differing += gfxtest::sameColor(cut.at(x, y), whole.at(x, y)) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(WorldSkyShaders, BoardIsBrighterAtNoonThanAtNightAndHazesAway)
{
    const Model near = board(0.0f, 2.0f);
    setWorldLight(noon, camera().position);
    const OwnedImage day = drawBoard(near, BLACK);
    setWorldLight(midnight, camera().position);
    const OwnedImage night = drawBoard(near, BLACK);
    const Color d = day.at(160, 120);
    const Color n = night.at(160, 120);
    // The channels are promoted to int before adding, so the sum can go up to 765 without
    // wrapping. The limit means an average of 90 per channel.
    EXPECT_GT(d.r + d.g + d.b, 3 * 90);
    EXPECT_GT(d.r + d.g + d.b, 4 * (n.r + n.g + n.b));
    UnloadModel(near);

    // Two kilometres out the board takes the haze colour.
    const Model far = board(-2000.0f, 900.0f);
    setWorldLight(noon, camera().position);
    const OwnedImage hazy = drawBoard(far, BLACK);
    // At full daylight this is (0.76, 0.73, 0.65), or (193, 186, 165) after the casts cut off the
    // fractions. The grey of the board is well within the range of the haze, so the tolerance of
    // 14 is kept small.
    const Vector3 fog = fogFor(1.0f, 0.0f, 0.0f);
    EXPECT_TRUE(gfxtest::colorIs(hazy.at(160, 120),
                                 Color{static_cast<unsigned char>(fog.x * 255), static_cast<unsigned char>(fog.y * 255),
                                       static_cast<unsigned char>(fog.z * 255), 255},
                                 14));
    UnloadModel(far);
}

// A lamp pair of power 1, 2 m in front of the board and shining straight at it, as a
// parked roadster's lamps light the sand before it.
void shineHeadlights(const Shader& w, const WorldShaderLocations& l, float power)
{
    const Vector3 left{-0.65f, 1.0f, 2.0f};
    const Vector3 right{0.65f, 1.0f, 2.0f};
    const Vector3 direction{0.0f, 0.0f, -1.0f};
    SetShaderValue(w, l.headlightLeft, &left, SHADER_UNIFORM_VEC3);
    SetShaderValue(w, l.headlightRight, &right, SHADER_UNIFORM_VEC3);
    SetShaderValue(w, l.headlightDirection, &direction, SHADER_UNIFORM_VEC3);
    // Call this after setWorldLight, which writes a power of 0 and would switch the lamps off
    // again.
    SetShaderValue(w, l.headlightPower, &power, SHADER_UNIFORM_FLOAT);
}

// Headlights add their light whatever the sun does, but at noon the sum stays near the
// daylight level instead of burning sand-coloured surfaces to white; at night the
// beam still lights the board well above the moonlight, in the board's own hue.
TEST_F(WorldSkyShaders, HeadlightsKeepTheSurfaceHueInDaylightAndLightItAtNight)
{
    // Red is 86 above blue. Light that burns out to white closes that gap, so the later checks ask
    // for more than 45 of it to remain.
    const Color sand{214, 180, 128, 255};
    const Model near = board(0.0f, 2.0f, sand);
    struct Sample {
        Color off;
        Color on;
    };
    const auto sample = [&](const Light& light) {
        Sample result{};
        // Also turns off the lamps that the previous sample left on. Without it the night picture
        // meant to be unlit would still have the noon sample's beam.
        setWorldLight(light, camera().position);
        result.off = drawBoard(near, BLACK).at(160, 120);
        shineHeadlights(r->worldShader, r->worldLocations, 1.0f);
        result.on = drawBoard(near, BLACK).at(160, 120);
        return result;
    };
    const Sample day = sample(noon);
    const Sample night = sample(midnight);
    UnloadModel(near);

    // The channels are cast to int because a stream prints an unsigned char as a character.
    SCOPED_TRACE(::testing::Message() << "noon off " << int(day.off.r) << "," << int(day.off.g) << ","
                                      << int(day.off.b) << " on " << int(day.on.r) << "," << int(day.on.g) << ","
                                      << int(day.on.b) << "; night off " << int(night.off.r) << ","
                                      << int(night.off.g) << "," << int(night.off.b) << " on " << int(night.on.r)
                                      << "," << int(night.on.g) << "," << int(night.on.b));
    // Noon: no brighter than the light albedo lit to about the noon level, and still sand.
    EXPECT_GE(day.on.r + day.on.g + day.on.b, day.off.r + day.off.g + day.off.b);
    // Blue is the weakest channel of sand and so the one that shows bleaching first. Near white it
    // would come close to 255.
    EXPECT_LT(day.on.b, 200);
    EXPECT_GT(day.on.r - day.on.b, 45);
    EXPECT_LT(day.on.g, 245);
    // Night: far brighter than moonlight alone, and not white either.
    EXPECT_GT(night.on.r + night.on.g + night.on.b, 3 * (night.off.r + night.off.g + night.off.b) + 150);
    // The same hue limit as at noon, so the beam must not turn the board white in the dark either.
    EXPECT_GT(night.on.r - night.on.b, 45);
}

TEST_F(WorldSkyShaders, CrossFadeHalvesCoverEachPixelExactlyOnce)
{
    const Model near = board(0.0f, 2.0f);
    setWorldLight(noon, camera().position);
    const OwnedImage whole = drawBoard(near, BLACK, true);
    const Color full = whole.at(160, 120);
    ASSERT_GT(full.r, 40);
    // A pixel covered twice reads at most 2 x 125 = 250, below the 255 where it would saturate and
    // look like less than double.
    ASSERT_LT(full.r, 126);  // room to see a doubled pixel

    const Shader& w = r->worldShader;
    // Coverage 0.5 keeps half of the pixels, and the complement flag selects which half.
    setFloat(w, r->worldLocations.detailCoverage, 0.5f);
    setInt(w, r->worldLocations.detailComplement, 0);
    const OwnedImage firstHalf = drawBoard(near, BLACK, true);
    // Both halves land in one frame. A pixel that neither draws stays black and one that both draw
    // comes out twice as bright, so matching the whole board rules out gaps and overlaps.
    const OwnedImage both(captureFrame(BLACK, [&]() {
        BeginMode3D(camera());
        rlDisableDepthTest();
        BeginBlendMode(BLEND_ADDITIVE);
        setInt(w, r->worldLocations.detailComplement, 0);
        DrawModel(near, {0, 0, 0}, 1.0f, WHITE);
        // Works between the two draws because DrawModel issues its draw at once. The first half
        // has already been drawn with the old flag.
        setInt(w, r->worldLocations.detailComplement, 1);
        DrawModel(near, {0, 0, 0}, 1.0f, WHITE);
        EndBlendMode();
        rlEnableDepthTest();
        EndMode3D();
    }));
    // setWorldLight does not write these two uniforms, so they are put back by hand for whatever
    // is drawn next.
    setFloat(w, r->worldLocations.detailCoverage, 1.0f);
    setInt(w, r->worldLocations.detailComplement, 0);

    int kept = 0;
    int total = 0;
    // A block of 40 x 40 pixels around the centre, well inside the board, so its edges cannot
    // upset the count.
    for (int y = 100; y < 140; ++y) {
        for (int x = 140; x < 180; ++x) {
            ASSERT_TRUE(gfxtest::colorIs(both.at(x, y), whole.at(x, y), 3)) << x << "," << y;
            // A pixel of the first half is either at full brightness or black, and half of full
            // separates the two.
            kept += firstHalf.at(x, y).r > full.r / 2 ? 1 : 0;
            ++total;
        }
    }
    // Exactly 800 of the 1600 pixels. Doubling kept avoids the rounding that a division of total
    // could hide.
    EXPECT_EQ(kept * 2, total);
    UnloadModel(near);
}

// Lines, glows and effects drawn with the plain program share the world shader's
// depth: one in front of a world surface shows, one behind it is hidden.
TEST_F(WorldSkyShaders, PlainDrawsAreOrderedByDepthWithWorldSurfaces)
{
    const Model wall = board(0.0f, 2.0f);
    setWorldLight(noon, camera().position);
    // Draws with the plain program in immediate mode. The colour applies to the vertices after it,
    // so it has to be set first.
    auto square = [](float z, Color colour) {
        rlBegin(RL_QUADS);
        rlColor4ub(colour.r, colour.g, colour.b, colour.a);
        rlVertex3f(-0.3f, 0.7f, z);
        rlVertex3f(0.3f, 0.7f, z);
        rlVertex3f(0.3f, 1.3f, z);
        rlVertex3f(-0.3f, 1.3f, z);
        rlEnd();
    };
    struct Case {
        float z;
        bool shows;
    };
    // The wall is at z = 0 and the eye at z = 5, so positive z is in front. The pair at 5 cm on
    // either side would expose a small disagreement between the depths the two programs write.
    for (const Case c : {Case{2.0f, true}, Case{0.05f, true}, Case{-0.05f, false}, Case{-2.0f, false}}) {
        SCOPED_TRACE(c.z);
        const OwnedImage shot(captureFrame(BLACK, [&]() {
            BeginMode3D(camera());
            DrawModel(wall, {0, 0, 0}, 1.0f, WHITE);
            // The quad waits in the batch until EndMode3D flushes it, while the wall was drawn at
            // once. It is therefore tested against depth the wall has already written.
            square(c.z, RED);
            EndMode3D();
        }));
        const Color centre = shot.at(160, 120);
        EXPECT_EQ(gfxtest::colorIs(centre, RED), c.shows)
            << int(centre.r) << "," << int(centre.g) << "," << int(centre.b);
    }
    UnloadModel(wall);
}

TEST_F(WorldSkyShaders, ShadowPassWritesDepthIntoTheWhiteTarget)
{
    // Half size 1 spans only about a third of the view height, which leaves the corners of the
    // target untouched by the board.
    const Model near = board(0.0f, 1.0f);
    setWorldLight(noon, camera().position);
    setInt(r->worldShader, r->worldLocations.shadowPass, 1);
    BeginTextureMode(r->sunShadowTarget);
    ClearBackground(WHITE);
    BeginMode3D(camera());
    // The pass stores depth as a colour. Blending would mix that number with the white underneath.
    rlDisableColorBlend();
    DrawModel(near, {0, 0, 0}, 1.0f, WHITE);
    rlEnableColorBlend();
    EndMode3D();
    EndTextureMode();
    setInt(r->worldShader, r->worldLocations.shadowPass, 0);

    const std::vector<float> map = gfxtest::floatTexels(r->sunShadowTarget.texture);
    // One float per texel, stored row by row, so a texel is found at row x 2048 + column.
    ASSERT_EQ(map.size(), 2048u * 2048u);
    // The board's depth at the centre, nearer than the white (1) of the clear kept
    // in a corner.
    const float centre = map[1024u * 2048u + 1024u];
    // Zero would mean an empty or unwritten map, and 1 would mean the board never reached the
    // target.
    EXPECT_GT(centre, 0.0f);
    EXPECT_LT(centre, 1.0f);
    EXPECT_EQ(map[4u * 2048u + 4u], 1.0f);
    UnloadModel(near);
}

}  // namespace
}  // namespace korvale
