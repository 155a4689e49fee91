// Eye points and seated views: the still and moving eye on foot, the fixed head point
// with a weapon, seat frames of the jeep, the cloth top's underside, the seated body's
// report and the render origin put back by every query.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "gfx/math.h"
#include "render/models/character_pose.h"
#include "render/renderer/eye_points.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/aim.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

// A non-zero speed and stride phase make the moving eye differ from the still one, which the blend
// test depends on.
World walkingWorld()
{
    World world;
    world.playerPosition = Vec3{40.0, 3.0, -25.0};
    world.playerYaw = 0.7f;
    world.elapsedSeconds = 3.3f;
    world.character.groundSpeed = 1.4f;
    world.character.stridePhase = 1.2f;
    return world;
}

// Part 0 means the driver's seat; any other id, -1 included, sets the passenger flag instead. The
// jeep is yawed and slightly pitched, so an offset left in the jeep's own axes shows up as an
// error.
World seatedInJeep(int32_t partId)
{
    World world;
    world.jeepPosition = Vec3{120.0, 4.0, -60.0};
    world.jeepYaw = 0.4f;
    world.jeepPitch = 0.05f;
    world.jeepComponentMask = (1u << 5) | (1u << 6) | (1u << 9);  // both seats and the steering
    world.playerPosition = world.jeepPosition;
    world.seatAssemblyId = 0;
    world.seatPartId = partId;
    world.inDriverSeat = partId == 0;
    world.inPassengerSeat = partId != 0;
    return world;
}

Vector3 translationOf(const Matrix& m) { return {m.m12, m.m13, m.m14}; }

TEST(EyePoints, StandingStillTheEyeIsAboveAndAheadOfTheFeet)
{
    Renderer renderer;
    World world;
    world.playerPosition = Vec3{10.0, 2.0, -5.0};
    struct Case {
        float yaw;
        Vec3 ahead;  // the unit step 0.094 m is taken along
    };
    // Ahead is (-sin yaw, 0, -cos yaw). Yaw 0 therefore puts the eye at z -5.094, and a quarter
    // turn puts it at x 9.906 with z still -5.
    const Case cases[] = {{0.0f, {0.0, 0.0, -1.0}}, {1.5707964f, {-1.0, 0.0, 0.0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        world.playerYaw = c.yaw;
        // With no walking speed the still and the moving eye coincide, so both ends of the blend
        // must give the same point.
        for (const float blend : {0.0f, 1.0f}) {
            const Vec3 eye = renderer.characterEyePoint(world, blend);
            EXPECT_NEAR(eye.y, 2.0 + 1.611, 1e-3);
            EXPECT_NEAR(eye.x, 10.0 + 0.094 * c.ahead.x, 1e-3);
            EXPECT_NEAR(eye.z, -5.0 + 0.094 * c.ahead.z, 1e-3);
        }
    }
}

TEST(EyePoints, HeadBobBlendsBetweenTheStillAndTheMovingEye)
{
    Renderer renderer;
    const World world = walkingWorld();
    const Vec3 still = renderer.characterEyePoint(world, 0.0f);
    const Vec3 moving = renderer.characterEyePoint(world, 1.0f);
    const Vec3 step = moving - still;
    // Without a real distance between the two eyes, the share checks below would pass for any
    // blend.
    ASSERT_GT(std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z), 1e-3);
    struct Case {
        float blend;
        double share;
    };
    // The blend is clamped to 0..1: -2 gives the still eye and 3 the moving one, while 0.15 lands
    // 15 percent of the way along the step.
    for (const Case c : {Case{0.15f, 0.15}, Case{-2.0f, 0.0}, Case{3.0f, 1.0}, Case{0.5f, 0.5}}) {
        SCOPED_TRACE(c.blend);
        const Vec3 eye = renderer.characterEyePoint(world, c.blend);
        EXPECT_NEAR(eye.x, still.x + step.x * c.share, 1e-5);
        EXPECT_NEAR(eye.y, still.y + step.y * c.share, 1e-5);
        EXPECT_NEAR(eye.z, still.z + step.z * c.share, 1e-5);
    }
}

TEST(EyePoints, WeaponOnFootUsesTheFixedHeadPointProneThePosedEye)
{
    Renderer renderer;
    World world = walkingWorld();
    world.character.combat.weaponKind = 76;
    world.character.combat.hotbarSlot = 1;
    // The comparison is exact and uses two different blends, 1.0 here and 0.3 when crouching: with
    // a weapon the blend must have no effect on the result.
    EXPECT_EQ(renderer.characterEyePoint(world, 1.0f), characterHeadPoint(world));
    world.character.posture = Posture::Crouching;
    EXPECT_EQ(renderer.characterEyePoint(world, 0.3f), characterHeadPoint(world));
    world.character.posture = Posture::Prone;
    const Vec3 prone = renderer.characterEyePoint(world, 1.0f);
    EXPECT_NE(prone, characterHeadPoint(world));
    // The prone eye has to lie less than 0.6 m above the player's position, against 1.611 m for
    // the standing one.
    EXPECT_LT(prone.y - world.playerPosition.y, 0.6);
}

TEST(EyePoints, JeepSeatFramesAndTheFallBackForAMissingSeat)
{
    const World world = seatedInJeep(0);
    PosedSkeleton skeleton;
    poseCharacter(skeleton, world.character, true, 0, nullptr, 0.0f, 0.0f);
    // The jeep stands at z -60, so this origin puts it at 196 in the render frame. Both seat
    // matrices are made under it, and it cancels out when they are subtracted.
    const RenderOriginScope origin(Vec3{0.0, 0.0, -256.0});
    const Matrix driver = seatBodyTransform(world, skeleton, 0, 0, 0);
    const Matrix passenger = seatBodyTransform(world, skeleton, 0, -1, 0);
    const Vec3 side = rotateYawPitchRoll(world.jeepYaw, world.jeepPitch, world.jeepRoll, Vec3{1.0, 0.0, 0.0});
    // The seats lie 0.86 m apart along the jeep's own x axis, so that axis is first turned by the
    // jeep's yaw, pitch and roll. The passenger is on its positive side.
    const Vector3 shift = Vector3Subtract(translationOf(passenger), translationOf(driver));
    EXPECT_NEAR(shift.x, 0.86 * side.x, 1e-4);
    EXPECT_NEAR(shift.y, 0.86 * side.y, 1e-4);
    EXPECT_NEAR(shift.z, 0.86 * side.z, 1e-4);
    // Equal diagonal terms show that the two seats differ in place and not in facing.
    EXPECT_EQ(driver.m0, passenger.m0);
    EXPECT_EQ(driver.m10, passenger.m10);

    // A reference to a part that is gone sits in the jeep's driver seat.
    const Matrix missing = seatBodyTransform(world, skeleton, 4, 9999, 0);
    EXPECT_EQ(std::memcmp(&missing, &driver, sizeof(Matrix)), 0);

    // The seated eye is the driver's anchor carried by the jeep.
    Renderer renderer;
    const Vec3 eye = renderer.seatedEyePoint(world);
    const Vec3 anchor = renderer.driverEyeAnchor(world);
    // The eye is a world point and the anchor a jeep-local one, so the eye is taken back into the
    // jeep's frame before they are compared.
    const Vec3 local = world.worldPointToJeep(eye);
    EXPECT_NEAR(local.x, anchor.x, 1e-3);
    EXPECT_NEAR(local.y, anchor.y, 1e-3);
    EXPECT_NEAR(local.z, anchor.z, 1e-3);
    EXPECT_GT(anchor.y, 1.5);
}

TEST(EyePoints, ClothTopUndersideAndItsBows)
{
    constexpr float pi = 3.14159265f;
    // An independent copy of the cloth's shape. e runs from 0 at z -0.38425 to 1 at z 0.5, and hw
    // is the half width there. The height climbs from 1.215 to 1.29, sin adds a crown that
    // vanishes at both ends, and the last 0.01 goes from the upper face to the underside.
    auto cloth = [](float x, float z) {
        const float e = (z + 0.38425f) / 0.88425f;
        const float hw = 0.57f + 0.045f * std::sin(pi * e) - 0.03f * e;
        return 1.215f + 0.075f * e + std::sin(pi * e) * ((1.0f - (x / hw) * (x / hw)) * 0.02f + 0.025f) - 0.01f;
    };
    // This z gives e = 0.49, where a bow hangs 0.0196 below the cloth. The sample at z -0.38425
    // has the same drop at e = 0: 0.01 + 0.0196 = 0.0296. The point between them at (0.2, 0.2) has
    // no bow and must match the plain cloth.
    EXPECT_NEAR(softTopUndersideHeight(0.0f, 0.049032517f), cloth(0.0f, 0.049032517f) - 0.0196f, 1e-4f);
    EXPECT_NEAR(softTopUndersideHeight(0.2f, 0.2f), cloth(0.2f, 0.2f), 1e-6f);
    EXPECT_NEAR(softTopUndersideHeight(0.0f, -0.38425f), 1.215f - 0.0296f, 1e-6f);
    // z 0.6 is 0.1 beyond the end of the curve, where the height falls away steeply: 1.29 - 0.211
    // - 0.012 is about 1.067.
    EXPECT_NEAR(softTopUndersideHeight(0.1f, 0.6f), 1.29f - 0.57f * (0.1f / 0.27f) - 0.012f, 1e-5f);
    const float infinity = std::numeric_limits<float>::infinity();
    // Points outside the cloth give infinity, a height nothing can reach. At z 0, for example, e
    // is about 0.43 and the half width about 0.601, so x 0.62 is already off the side.
    EXPECT_EQ(softTopUndersideHeight(0.6f, 0.6f), infinity);
    EXPECT_EQ(softTopUndersideHeight(0.0f, 0.8f), infinity);
    EXPECT_EQ(softTopUndersideHeight(0.0f, -0.5f), infinity);
    EXPECT_EQ(softTopUndersideHeight(0.62f, 0.0f), infinity);
}

class SeatedView : public gfxtest::WindowTest {};

// Walks through the stages the report depends on: not loaded, loaded without a body, then measured
// once updateLocalAvatar has built one.
TEST_F(SeatedView, OrdinarySeatReportMeasuresLegsAndHeadWithoutRoofSamples)
{
    rendertest::TestAssets assets("seated-view");
    Renderer renderer;
    const World world = seatedInJeep(0);
    // Before load, and before the local body is built, nothing is measured.
    const VehicleViewReport unmeasured = renderer.vehicleViewReport(world);
    EXPECT_FALSE(unmeasured.ok);
    EXPECT_TRUE(unmeasured.finite);
    EXPECT_EQ(unmeasured.legVertices, 0);

    renderer.load(assets.directory());
    ASSERT_TRUE(renderer.loaded());
    Renderer::Impl& r = *renderer.impl;
    EXPECT_FALSE(renderer.vehicleViewReport(world).ok);
    {
        const RenderOriginScope origin(Vec3{0.0, 0.0, -256.0});
        Camera3D camera{};
        // Camera coordinates are relative to the origin above. The target is the jeep itself: x
        // 120, y 4, and z -60 + 256 = 196.
        camera.position = {120.0f, 10.0f, 200.0f};
        camera.target = {120.0f, 4.0f, 196.0f};
        camera.up = {0.0f, 1.0f, 0.0f};
        r.updateLocalAvatar(world, nullptr, camera);
    }
    ASSERT_TRUE(r.localAvatar.keyValid);

    // An origin no frame would choose, so a query that resets it to zero instead of putting it
    // back is caught.
    renderOrigin = Vec3{5.0, 6.0, 7.0};
    const VehicleViewReport report = renderer.vehicleViewReport(world);
    EXPECT_EQ(renderOrigin, (Vec3{5.0, 6.0, 7.0}));
    renderOrigin = Vec3{};
    EXPECT_TRUE(report.ok);
    EXPECT_TRUE(report.finite);
    EXPECT_GT(report.legVertices, 100);
    EXPECT_GT(report.headVertices, 100);
    EXPECT_EQ(report.headRoofSamples, 0);
    // With no roof samples there is nothing to take a minimum of, and the field stays at 0.
    EXPECT_EQ(report.minClearance, 0.0f);
    // Seated in the jeep: feet on its floor, head above the seat, all near the driver's slot.
    EXPECT_LT(report.posedLegMinY, 1.1f);
    // The jeep stands at y 4, so limits of 1.1 to 2.5 hold just for heights measured in the jeep's
    // own frame.
    EXPECT_GT(report.posedHeadMaxY, 1.8f);
    EXPECT_LT(report.posedHeadMaxY, 2.5f);
    EXPECT_LT(report.legMinZ, report.legMaxZ);

    // On foot there is nothing to measure.
    World standing = world;
    // The seat ids still name the driver's seat; clearing the flag alone must be enough to end the
    // measuring.
    standing.inDriverSeat = false;
    EXPECT_FALSE(renderer.vehicleViewReport(standing).ok);
}

// The calls take different paths: a partial blend, a full one, the armed head point, a passenger
// seat, and a report from a renderer that was never loaded. The early exits must restore the
// origin too.
TEST(EyePoints, EveryQueryPutsTheRenderOriginBack)
{
    Renderer renderer;
    const Vec3 before{1.0, 2.0, 3.0};
    renderOrigin = before;
    renderer.characterEyePoint(walkingWorld(), 0.4f);
    EXPECT_EQ(renderOrigin, before);
    renderer.characterEyePoint(walkingWorld(), 1.0f);
    EXPECT_EQ(renderOrigin, before);
    World armed = walkingWorld();
    armed.character.combat.weaponKind = 75;
    armed.character.combat.hotbarSlot = 0;
    renderer.characterEyePoint(armed, 0.4f);
    EXPECT_EQ(renderOrigin, before);
    renderer.seatedEyePoint(seatedInJeep(-1));
    EXPECT_EQ(renderOrigin, before);
    renderer.vehicleViewReport(seatedInJeep(0));
    EXPECT_EQ(renderOrigin, before);
    // The origin is a global shared with the tests that run after this one.
    renderOrigin = Vec3{};
}

}  // namespace
}  // namespace korvale
