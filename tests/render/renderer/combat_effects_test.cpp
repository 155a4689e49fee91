// The combat effects pass: what a shot draws as it ages, when its impacts start, the
// distance cut, the trails that keep a shot's start point, and the held-item points
// published even when nothing can be drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/combat_effects.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/combat_effect.h"
#include "tests/gfx/window_fixture.h"
#include "world/world.h"

namespace korvale {
namespace {

// A shot fired from (0, 1.5, 0) toward -z, one impact per distance given.
CombatEffect shot(uint64_t id, float age, const std::vector<double>& distances, SurfaceKind surface)
{
    CombatEffect effect;
    effect.id = id;
    // Kind 2 is the shot with blast, tracers and smoke; the swing further down uses kind 1.
    effect.kind = 2;
    effect.age = age;
    effect.position = Vec3{0.0, 1.5, 0.0};
    // Moves each further impact 5 cm to the side so that they don't coincide; nine pellets span
    // 0.4 m.
    double spread = 0.0;
    for (const double d : distances) {
        CombatImpact impact;
        impact.point = Vec3{spread, 1.5, -d};
        // The surface faces back along +z, toward the shooter.
        impact.normal = Vec3{0.0, 0.0, 1.0};
        impact.surfaceKind = surface;
        effect.impacts.push_back(impact);
        spread += 0.05;
    }
    return effect;
}

// Draws effects with a renderer that has loaded nothing; the glow texture is the one resource the
// fixture makes by hand.
class CombatEffects : public gfxtest::WindowTest {
protected:
    void SetUp() override
    {
        gfxtest::WindowTest::SetUp();
        renderer = std::make_unique<Renderer>();
        r = renderer->impl.get();
        // Made here because load isn't called, and without this texture the pass draws no effects
        // at all.
        r->glowTexture = r->makeGlowTexture();
        camera.position = {0.0f, 1.6f, 2.0f};
        camera.target = {0.0f, 1.5f, -10.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fovy = 60.0f;
    }
    void TearDown() override
    {
        // A test may already have unloaded the texture and cleared it, so an id of 0 is skipped.
        if (r->glowTexture.id != 0) {
            UnloadTexture(r->glowTexture);
        }
    }
    // One pass over the world's effects; the counters start from zero.
    FirstPersonReport pass(const World& world, Color background = BLACK)
    {
        r->firstPersonReport = FirstPersonReport{};
        // Overwrites frame without freeing it, so the previous capture has to be unloaded or
        // handed to an OwnedImage before the next pass.
        frame = gfxtest::captureFrame(background, [&] {
            BeginMode3D(camera);
            r->drawCombatEffects(world, camera, 0);
            EndMode3D();
        });
        return r->firstPersonReport;
    }

    std::unique_ptr<Renderer> renderer;
    Renderer::Impl* r = nullptr;
    Camera3D camera{};
    Image frame{};  // the last pass's capture; the test unloads it
};

TEST_F(CombatEffects, NinePelletShotAgesFromBlastToNothing)
{
    World world;
    const std::vector<double> pellets(9, 20.0);
    struct Case {
        float age;
        int blasts;
        int tracers;
        int impacts;
        int smoke;  // the shot's own puffs, three while it smokes
    };
    // 20 m: travel 0.087 s, impacts start after 0.069 s and end 0.46 s later; the shot
    // smokes from 0.018 s to 0.52 s.
    const Case cases[] = {
        {0.01f, 1, 9, 0, 0}, {0.05f, 1, 9, 0, 3}, {0.07f, 0, 9, 9, 3},
        {0.3f, 0, 0, 9, 3},  {0.69f, 0, 0, 0, 0}, {0.7f, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        world.combatEffects = {shot(11, c.age, pellets, SurfaceKind::Ground)};
        const FirstPersonReport report = pass(world);
        UnloadImage(frame);
        EXPECT_EQ(report.muzzleBlastsDrawn, c.blasts);
        EXPECT_EQ(report.tracersDrawn, c.tracers);
        EXPECT_EQ(report.impactsDrawn, c.impacts);
        EXPECT_EQ(report.smokePuffsDrawn, c.smoke);
        // The shot has wholly expired at 0.7 s. At 0.69 s some other sprite may still be drawn, so
        // the total isn't checked there.
        if (c.age >= 0.7f) {
            EXPECT_EQ(report.effectSpritesDrawn, 0);
        }
    }
}

TEST_F(CombatEffects, BlastGlowsAtTheMuzzle)
{
    World world;
    world.combatEffects = {shot(12, 0.0f, std::vector<double>(9, 20.0), SurfaceKind::Ground)};
    pass(world);
    gfxtest::OwnedImage image(frame);
    // The blast sits 8.5 cm ahead of the shot's position, along its direction -z.
    const Vector2 muzzle = GetWorldToScreen(Vector3{0.0f, 1.5f, -0.085f}, camera);
    const Color centre = image.at(static_cast<int>(muzzle.x), static_cast<int>(muzzle.y));
    // Bright, with more red than blue: the glow is warm and not just white.
    EXPECT_GT(centre.r, 150);
    EXPECT_GT(centre.r, centre.b);
    const Color corner = image.at(5, 5);
    // The sum of all three channels stays under 10, so the glow is confined to the muzzle and
    // doesn't lift the whole frame.
    EXPECT_LT(corner.r + corner.g + corner.b, 10);
}

TEST_F(CombatEffects, ImpactsWaitForTheirPelletsTravel)
{
    struct Case {
        double distance;
        float start;  // seconds
    };
    for (const Case c : {Case{23.0, 0.082f}, Case{5.0, 0.042f}}) {
        SCOPED_TRACE(c.distance);
        World world;
        // One millisecond either side of the start pins it down without relying on an exact
        // comparison.
        world.combatEffects = {shot(13, c.start - 0.001f, {c.distance}, SurfaceKind::Metal)};
        EXPECT_EQ(pass(world).impactsDrawn, 0);
        UnloadImage(frame);
        world.combatEffects = {shot(13, c.start + 0.001f, {c.distance}, SurfaceKind::Metal)};
        EXPECT_EQ(pass(world).impactsDrawn, 1);
        UnloadImage(frame);
    }
}

TEST_F(CombatEffects, FarShotsAndFarImpactsAreSkipped)
{
    World world;
    CombatEffect far = shot(14, 0.01f, {20.0}, SurfaceKind::Ground);
    // The camera is at z = 2, so the shot is 147 m away and its impact 162 m.
    far.position = Vec3{0.0, 1.5, -145.0};
    far.impacts[0].point = Vec3{0.0, 1.5, -160.0};
    world.combatEffects = {far};
    FirstPersonReport report = pass(world);
    UnloadImage(frame);
    EXPECT_EQ(report.muzzleBlastsDrawn + report.tracersDrawn + report.effectSpritesDrawn, 0);
    // A skipped shot leaves no trail either, so trails don't pile up for shots nobody sees.
    EXPECT_TRUE(r->effectTrails.empty());

    // A swing 100 m off with its impact 115 m off: the swing is in range, its impact not.
    CombatEffect swing;
    swing.id = 15;
    swing.kind = 1;
    swing.age = 0.1f;
    swing.position = Vec3{0.0, 1.5, -100.0};
    CombatImpact impact;
    impact.point = Vec3{0.0, 1.5, -115.0};
    impact.normal = Vec3{0.0, 1.0, 0.0};
    impact.surfaceKind = SurfaceKind::Wood;
    swing.impacts = {impact};
    world.combatEffects = {swing};
    report = pass(world);
    UnloadImage(frame);
    EXPECT_EQ(report.impactsDrawn, 0);
    // Only the impact moves, from 117 m to 107 m off the camera; the swing itself stays the same.
    // Impacts therefore have a distance cut of their own.
    world.combatEffects[0].impacts[0].point = Vec3{0.0, 1.5, -105.0};
    report = pass(world);
    UnloadImage(frame);
    EXPECT_EQ(report.impactsDrawn, 1);
}

TEST_F(CombatEffects, TrailsKeepTheStartPointUntilTheirShotIsGone)
{
    World world;
    // The two shots differ in age, yet both are younger than 0.7 s, so each one gets a trail.
    world.combatEffects = {shot(21, 0.01f, {20.0}, SurfaceKind::Ground), shot(22, 0.2f, {20.0}, SurfaceKind::Ground)};
    pass(world);
    UnloadImage(frame);
    ASSERT_EQ(r->effectTrails.size(), 2u);
    EXPECT_EQ(r->effectTrails[0].effectId, 21u);
    EXPECT_EQ(r->effectTrails[0].start, (Vec3{0.0, 1.5, 0.0}));

    struct Case {
        const char* name;
        uint64_t id;
        Vec3 position;
        float age;
        bool kept;
    };
    // A trail belongs to a shot only if the id matches, the position agrees to within a small
    // tolerance (0.5 mm passes, 1 cm doesn't) and the shot hasn't expired.
    const Case cases[] = {
        {"same shot", 21, {0.0, 1.5, 0.0}, 0.3f, true},
        {"moved half a millimetre", 21, {0.0005, 1.5, 0.0}, 0.3f, true},
        {"moved", 21, {0.01, 1.5, 0.0}, 0.3f, false},
        {"expired", 21, {0.0, 1.5, 0.0}, 0.7f, false},
        {"other id", 23, {0.0, 1.5, 0.0}, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Trail 20 has no shot in any case and has to go; trail 22 has one in every case and has
        // to stay. Only trail 21 depends on the row. Its start of (1, 1, 1) differs from its
        // position, so a start that was rebuilt would be noticed.
        std::vector<EffectTrail> trails = {EffectTrail{20, {}, {}}, EffectTrail{21, {0.0, 1.5, 0.0}, {1.0, 1.0, 1.0}},
                                           EffectTrail{22, {0.0, 1.5, 0.0}, {}}};
        World next;
        CombatEffect kept = shot(22, 0.3f, {}, SurfaceKind::Ground);
        CombatEffect tested = shot(c.id, c.age, {}, SurfaceKind::Ground);
        tested.position = c.position;
        next.combatEffects = {tested, kept};
        // Survivors are moved to the front in order and the new end is returned. The vector keeps
        // its size, so only the entries before that end count.
        EffectTrail* end = pruneEffectTrails(trails.data(), trails.data() + trails.size(), next);
        const std::size_t left = static_cast<std::size_t>(end - trails.data());
        ASSERT_EQ(left, c.kept ? 2u : 1u);
        EXPECT_EQ(trails[left - 1].effectId, 22u);
        if (c.kept) {
            EXPECT_EQ(trails[0].effectId, 21u);
            // The stored start survives as it was and isn't replaced by the shot's position.
            EXPECT_EQ(trails[0].start, (Vec3{1.0, 1.0, 1.0}));
        }
    }
}

TEST_F(CombatEffects, WithoutTheGlowTextureNothingIsDrawnButTheHeldPointsArePublished)
{
    UnloadTexture(r->glowTexture);
    // Cleared after unloading, so the id of 0 tells the pass to draw nothing and TearDown not to
    // free the texture twice.
    r->glowTexture = Texture2D{};
    World world;
    world.combatEffects = {shot(31, 0.01f, std::vector<double>(9, 20.0), SurfaceKind::Metal)};
    const RenderOriginScope origin(Vec3{256.0, 0.0, -512.0});
    r->localAvatarTransform = MatrixTranslate(2.0f, 1.0f, 3.0f);
    r->localAvatar.handWeapon.weapon = MatrixTranslate(0.1f, 1.2f, -0.3f);
    const FirstPersonReport report = pass(world, Color{10, 20, 30, 255});
    gfxtest::OwnedImage image(frame);
    EXPECT_EQ(report.muzzleBlastsDrawn + report.tracersDrawn + report.impactsDrawn + report.effectSpritesDrawn, 0);
    EXPECT_TRUE(gfxtest::sameColor(image.at(160, 120), Color{10, 20, 30, 255}, 2));
    // The published points are in world space: origin, avatar and weapon offsets add up to x = 256
    // + 2 + 0.1 = 258.1, and for z to -512 + 3 - 0.3 - 0.54 = -509.84.
    EXPECT_NEAR(report.heldItemTipPoint.x, 256.0 + 2.1, 1e-5);
    EXPECT_NEAR(report.heldItemTipPoint.y, 1.0 + 1.2 + 0.055, 1e-5);
    EXPECT_NEAR(report.heldItemTipPoint.z, -512.0 + 3.0 - 0.3 - 0.54, 1e-5);
    // The inner point lies 0.2 m behind the tip along the weapon (0.34 against 0.54) and 4 mm to
    // the side.
    EXPECT_NEAR(report.heldItemInnerPoint.x, 256.0 + 2.1 + 0.004, 1e-5);
    EXPECT_NEAR(report.heldItemInnerPoint.z, -512.0 + 3.0 - 0.3 - 0.34, 1e-5);
}

}  // namespace
}  // namespace korvale
