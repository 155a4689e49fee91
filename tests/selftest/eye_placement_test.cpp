/*
 * Checks the view angles, the assembly camera, the eye placement and the stand searches that bring
 * a player or camera to a wanted point. The early tests call plain functions with a bare World, or
 * none, and compare the results with worked values. The later ones build a World, hand it to
 * offlineApp and then let a placement or a search move the player of the returned App. Searches
 * report through StandSearch, whose counters show which path was taken as well as whether a stand
 * was found. The scene must be complete before offlineApp receives it, because placements and
 * searches work on app.world.
 */
#include "selftest/support/eye_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/core/app.h"
#include "selftest/support/custom_builds.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "tests/app/core/camera_scene.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr double pi = std::numbers::pi;

TEST(ViewAngles, FromEyeTowardTarget)
{
    struct Case {
        const char* name;
        Vec3 target;  // the eye is at (1, 2, 3)
        float yaw;
        float pitch;
    };
    // Yaw is zero along -z and grows toward -x, so a target at x = -5 seen from x = 1 gives +pi/2
    // and one at x = 6 gives -pi/2. Pitch is positive upward: the 45 degree case rises 2 over a
    // horizontal run of 2.
    const Case cases[] = {
        // No horizontal part: the rule's quotients are -0, so the yaw is atan2(-0, -0).
        {"straight above", {1.0, 7.0, 3.0}, static_cast<float>(-pi), static_cast<float>(pi / 2)},
        {"straight below", {1.0, -1.0, 3.0}, static_cast<float>(-pi), static_cast<float>(-pi / 2)},
        {"level along -z", {1.0, 2.0, -4.0}, 0.0f, 0.0f},
        {"level along -x", {-5.0, 2.0, 3.0}, static_cast<float>(pi / 2), 0.0f},
        {"level along +x", {6.0, 2.0, 3.0}, static_cast<float>(-pi / 2), 0.0f},
        {"up at 45 degrees along -z", {1.0, 4.0, 1.0}, 0.0f, static_cast<float>(pi / 4)},
        {"at the eye", {1.0, 2.0, 3.0}, static_cast<float>(-pi), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewAngles angles = viewAnglesToward(Vec3{1.0, 2.0, 3.0}, c.target, false);
        EXPECT_NEAR(angles.yaw, c.yaw, 1e-6);
        EXPECT_NEAR(angles.pitch, c.pitch, 1e-6);
        // With the target at the eye the direction has zero length, so an unguarded division by
        // that length would make the pitch NaN.
        EXPECT_FALSE(std::isnan(angles.pitch));
    }
    // This compares for exact equality, so the sign of both zeros matters: atan2(-0, -0) is -pi,
    // while atan2(0, 0) would be 0.
    EXPECT_EQ(viewAnglesToward(Vec3{}, Vec3{}, false).yaw, static_cast<float>(std::atan2(-0.0, -0.0)));
}

TEST(ViewAngles, SeatedAimAheadIsYawZeroAtAnyHeading)
{
    for (const float heading : {0.0f, 1.0f, 3.0f}) {
        SCOPED_TRACE(heading);
        World world;
        const int32_t build = appendBuildRecord(world, Vec3{10.0, 1.0, -5.0});
        // The part has no rotation of its own, so the heading of the build is what turns its axes
        // in the world.
        world.assemblies.back().yaw = heading;
        const int32_t seat = appendPart(world, customVehiclePart(build, 14, 0, 0.0f, 0.0f, Vec3{0.0, 1.0, 0.0}, Vec3{}));
        const Part& part = *world.findPart(seat);
        const Vec3 x = world.partVectorToWorld(part, Vec3{1.0, 0.0, 0.0});
        const Vec3 y = world.partVectorToWorld(part, Vec3{0.0, 1.0, 0.0});
        const Vec3 z = world.partVectorToWorld(part, Vec3{0.0, 0.0, 1.0});
        // The direction is built from the part's own axes in world space, two units along its -z.
        // Measured against the same axes, the heading must cancel out, which is why one expected
        // value serves all three headings.
        const ViewAngles ahead = seatedViewAngles(z * -2.0, x, y, z);
        EXPECT_NEAR(ahead.yaw, 0.0f, 1e-6);
        EXPECT_NEAR(ahead.pitch, 0.0f, 1e-6);
        // Three units toward the part's -x and three up give a quarter turn to the left and a rise
        // of 45 degrees.
        const ViewAngles left = seatedViewAngles(x * -3.0 + y * 3.0, x, y, z);
        EXPECT_NEAR(left.yaw, pi / 2, 1e-6);
        EXPECT_NEAR(left.pitch, pi / 4, 1e-6);
    }
}

TEST(PreviewRayShift, ClampsTheRayDistance)
{
    struct Case {
        double depth, hit;
        bool attaching;
        double shift;
    };
    // The shift is the depth, limited so that hit plus shift stays within a range. The upper end
    // is 12, and the lower end is 0.8, or 0.02 when attaching. For example, depth 9 with hit 5
    // would reach 14, so the shift becomes 7. Depth 0 with hit 0.5 is raised by 0.3 to reach 0.8,
    // but stays 0 when attaching.
    const Case cases[] = {
        {0.0, 5.0, false, 0.0},   {0.0, 5.0, true, 0.0},     {0.0, 0.5, false, 0.3},
        {0.0, 0.5, true, 0.0},    {0.0, 0.01, true, 0.01},   {-4.7, 5.0, false, -4.2},
        {-4.99, 5.0, true, -4.98}, {9.0, 5.0, false, 7.0},   {9.0, 5.0, true, 7.0},
        {0.0, 13.0, false, -1.0}, {2.5, 3.0, false, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.hit << " " << c.attaching);
        EXPECT_NEAR(previewRayShift(c.depth, c.hit, c.attaching), c.shift, 1e-12);
    }
}

// Eye and target offsets are given in the build's frame, so both points must turn with its yaw and
// roll before the origin is added. The up vector is a direction and gets the rotation without the
// origin.
TEST(AssemblyCamera, MovesWithTheBuild)
{
    World world;
    const int32_t build = appendBuildRecord(world, Vec3{10.0, 2.0, -5.0});
    world.assemblies.back().yaw = 0.6f;
    world.assemblies.back().roll = 0.2f;
    const Vec3 eyeOffset{0.3, 1.2, -0.4};
    const Vec3 targetOffset{0.0, 1.0, -6.0};
    const WorldCamera camera = assemblyCamera(world, build, eyeOffset, targetOffset, 55.0f);
    const Vec3 origin{10.0, 2.0, -5.0};
    EXPECT_TRUE(cameratest::nearVec(camera.position, origin + rotateYawPitchRoll(0.6f, 0.0f, 0.2f, eyeOffset), 1e-12));
    EXPECT_TRUE(cameratest::nearVec(camera.target, origin + rotateYawPitchRoll(0.6f, 0.0f, 0.2f, targetOffset), 1e-12));
    EXPECT_TRUE(cameratest::nearVec(camera.up, rotateYawPitchRoll(0.6f, 0.0f, 0.2f, Vec3{0.0, 1.0, 0.0}), 1e-12));
    // A roll of 0.2 leaves an up.y of cos 0.2, about 0.98. A camera that kept the world's vertical
    // would fail here.
    EXPECT_LT(camera.up.y, 0.999);
    EXPECT_EQ(camera.fovy, 55.0f);
    EXPECT_EQ(camera.projection, 0);
    // The world holds a single build, so the next id names none, and the camera must come back
    // with its position at zero.
    const WorldCamera missing = assemblyCamera(world, build + 1, eyeOffset, targetOffset, 55.0f);
    EXPECT_EQ(missing.position, Vec3{});
}

// The scenes below stand on the open ground of the camera tests, with the renderer
// loaded so that the aim picks see parts.
Part freePart(World& world, int32_t kind, const Vec3& centre, const Vec3& size)
{
    AppendedPart part;
    part.kind = kind;
    part.position = centre;
    part.size = size;
    // The part is returned as a copy, so a caller can go on using its id and values after more
    // parts are added or the world is replaced.
    return *world.findPart(appendPart(world, part));
}

constexpr int32_t plywood = static_cast<int32_t>(PartKind::PlywoodPanel);

TEST(EyePlacement, RenderedEyeLandsOnTheWantedPoint)
{
    App& app = cameratest::offlineApp(cameratest::openGroundWorld());
    const double ground = app.world.groundHeight(cameratest::openX, cameratest::openZ);
    const Vec3 eye{cameratest::openX + 0.4, ground + 1.3, cameratest::openZ - 0.2};
    const Vec3 target{cameratest::openX - 2.0, ground + 0.5, cameratest::openZ - 3.0};
    // The flag is set by hand as a marker, to show which placements clear the drag state and which
    // leave it alone.
    app.stockDrag.pinned = true;
    placeEyeAt(app, target, eye, fuelLineEye);
    const Vec3 rendered = app.renderer.characterEyePoint(app.world, app.options.headBob);
    EXPECT_TRUE(cameratest::nearVec(rendered, eye, 0.005));
    // The wanted angles are taken from the rendered eye, not the requested one, so the few
    // millimetres allowed above don't count against the aim.
    const ViewAngles wanted = viewAnglesToward(rendered, target, false);
    EXPECT_NEAR(app.world.playerYaw, wanted.yaw, 1e-3);
    EXPECT_NEAR(app.world.playerPitch, wanted.pitch, 1e-3);
    EXPECT_TRUE(app.stockDrag.pinned) << "the fuel line's placement keeps the drag state";
    placeEyeAt(app, target, eye, fuelFillerEye);
    EXPECT_FALSE(app.stockDrag.pinned);
}

// Places the same plank twice from the same stand, first with an explicit target and then through
// the preview and a confirm. Both must give the same kind, parent and position, which ties the
// helper to what a player's click does.
TEST(EyePlacement, PlaceAtCreatesThePartAClickWould)
{
    World world = cameratest::openGroundWorld();
    const double ground = world.groundHeight(cameratest::openX, cameratest::openZ - 3.0);
    // The panel is 0.125 thick and centred 0.0625 above the ground, so it rests on the ground and
    // its top lies at ground + 0.125. That is the height of the aimed point below.
    const Part floor = freePart(world, plywood, Vec3{cameratest::openX, ground + 0.0625, cameratest::openZ - 3.0},
                                Vec3{2.0, 0.125, 2.0});
    world.hotbar[4].kind = kindValue(ItemKind::WeatheredPlank);
    world.hotbar[4].count = 3;
    App& app = cameratest::offlineApp(world);
    app.buildMode = true;
    app.surfaceSnap = true;
    app.gridSnap = false;
    app.selectedHotbarSlot = 4;
    app.placementYaw = 0.0f;
    app.distanceOffset = 0.0f;
    app.heightOffset = 0.0f;
    const World before = app.world;
    // The id is read before anything is placed. Restoring the saved world also restores this
    // counter, so the same id finds the plank in both runs.
    const int32_t placedId = app.world.nextPartId;
    const Vec3 point{cameratest::openX + 0.3, ground + 0.125, cameratest::openZ - 3.2};

    placeAt(app, PlacementStand::InteractionSmoke, floor.id, point);
    const Part* placed = app.world.findPart(placedId);
    ASSERT_NE(placed, nullptr) << app.notice;
    // A copy is needed because the world that owns the part is overwritten before the two planks
    // are compared.
    const Part explicitPart = *placed;
    // The explicit target must not outlast the call, or a later preview could still see it.
    EXPECT_FALSE(app.stockDrag.explicitTarget);
    EXPECT_EQ(app.world.hotbar[4].count, 2);

    // The same stand and view with the preview's own aim ray, and a click.
    const Vec3 feet = app.world.playerPosition;
    const float yaw = app.world.playerYaw;
    const float pitch = app.world.playerPitch;
    app.world = before;
    // The saved world predates the placement, so the feet and view that placeAt chose are carried
    // over. Without them the second ray would start from another stand.
    app.world.playerPosition = feet;
    app.world.playerYaw = yaw;
    app.world.playerPitch = pitch;
    // Drag state lives in the App and not in the World, so restoring the world doesn't reset it.
    app.stockDrag = App::StockDrag{};
    // The preview has to be updated before the confirm, so that it reflects the restored world and
    // view.
    app.updateBuildPreview();
    app.confirmPlacement();
    const Part* clicked = app.world.findPart(placedId);
    ASSERT_NE(clicked, nullptr) << app.notice;
    EXPECT_EQ(clicked->kind, explicitPart.kind);
    EXPECT_EQ(clicked->parentPartId, explicitPart.parentPartId);
    EXPECT_TRUE(cameratest::nearVec(app.world.partWorldPosition(*clicked),
                                    app.world.partWorldPosition(explicitPart), 0.01));
}

// The post covers x - 1.45 to x - 0.85 and reaches from the ground to 2 m, which forces the search
// to reject a stand before it finds one.
TEST(StandSearch, RefitOnAGaugeCrouchesFirstAndSkipsBlockedStands)
{
    World world = cameratest::openGroundWorld();
    const double x = cameratest::openX;
    const double z = cameratest::openZ - 4.0;
    const double ground = world.groundHeight(x, z);
    const int32_t build = appendBuildRecord(world, Vec3{x, ground, z});
    const int32_t gauge = appendPart(world, customVehiclePart(build, static_cast<int32_t>(PartKind::Speedometer), 0,
                                                              0.0f, 0.0f, Vec3{0.0, 1.0, 0.0}, Vec3{}));
    // A post where the first stand point (driver's side, nearest) would put the body.
    freePart(world, plywood, Vec3{x - 1.15, ground + 1.0, z + 0.25}, Vec3{0.6, 2.0, 0.6});
    App& app = cameratest::offlineApp(world);
    int32_t drawn = 0;
    const StandSearch search = searchRefitStand(app, gauge, [&] { ++drawn; });
    EXPECT_TRUE(search.found);
    EXPECT_EQ(search.firstPosture, 1);
    EXPECT_GE(search.blockedSkips, 1);
    // A stand is skipped as blocked after a blocking test, so the tests can't be fewer than the
    // skips.
    EXPECT_GE(search.blockingTests, search.blockedSkips);
    // The callback runs once for each frame counted, and each frame goes with one pick.
    EXPECT_EQ(search.frames, drawn);
    EXPECT_EQ(search.frames, search.picks);
    EXPECT_LE(search.frames, 76);
}

TEST(StandSearch, RefitOnAnotherPartNeverTestsBlocking)
{
    World world = cameratest::openGroundWorld();
    const double x = cameratest::openX;
    const double z = cameratest::openZ - 4.0;
    const Part board = freePart(world, plywood, Vec3{x, world.groundHeight(x, z) + 1.0, z}, Vec3{0.5, 0.5, 0.125});
    App& app = cameratest::offlineApp(world);
    const StandSearch search = searchRefitStand(app, board.id, [] {});
    EXPECT_TRUE(search.found);
    EXPECT_EQ(search.firstPosture, 1);
    EXPECT_EQ(search.blockingTests, 0);
    EXPECT_GE(search.frames, 1);
}

// Runs the removal search twice on the same part, once in the open and once boxed in. The shut
// case must use up its 30 picks without success, which also proves that the search ends.
TEST(StandSearch, RemovalFindsAnOpenPartAndGivesUpOnAShutOne)
{
    World world = cameratest::openGroundWorld();
    const double x = cameratest::openX;
    const double z = cameratest::openZ - 4.0;
    const Vec3 centre{x, world.groundHeight(x, z) + 1.5, z};
    const Part inner = freePart(world, plywood, centre, Vec3{0.3, 0.3, 0.3});
    {
        App& app = cameratest::offlineApp(world);
        const StandSearch open = searchRemovalStand(app, inner.id);
        EXPECT_TRUE(open.found);
        EXPECT_GE(open.picks, 1);
        EXPECT_LE(open.picks, 30);
    }
    // Six panels close a box around it.
    const double h = 0.5;
    const double t = 0.05;
    // Panels sit from 0.5 to 0.55 from the centre and are 1.1 wide, so each reaches the outer
    // faces of its neighbours and no gap is left at edges or corners.
    const double w = 2.0 * h + 2.0 * t;
    for (const int axis : {0, 1, 2}) {
        for (const double side : {-1.0, 1.0}) {
            Vec3 offset;
            Vec3 size{w, w, w};
            (axis == 0 ? offset.x : axis == 1 ? offset.y : offset.z) = side * (h + 0.5 * t);
            (axis == 0 ? size.x : axis == 1 ? size.y : size.z) = t;
            freePart(world, plywood, centre + offset, size);
        }
    }
    // The panels were added to the local world, so the App has to be set up again to contain them.
    App& app = cameratest::offlineApp(world);
    const StandSearch shut = searchRemovalStand(app, inner.id);
    EXPECT_FALSE(shut.found);
    EXPECT_EQ(shut.picks, 30);
    EXPECT_EQ(shut.frames, 0);
}

TEST(StandSearch, MissingPartAnswersFalseAtOnce)
{
    App& app = cameratest::offlineApp(cameratest::openGroundWorld());
    int32_t drawn = 0;
    const StandSearch refit = searchRefitStand(app, 4242, [&] { ++drawn; });
    const StandSearch removal = searchRemovalStand(app, 4242);
    EXPECT_FALSE(refit.found);
    EXPECT_FALSE(removal.found);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(refit.picks + removal.picks, 0);
}

}  // namespace
}  // namespace korvale
