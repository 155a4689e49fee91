/*
 * Turns an older and a newer list of remote players into the views drawn for one frame, and checks
 * where each character ends up. Most tests go through present, which runs rebuildRemoteCharacters;
 * the moving build is checked on interpolateRemotePlayer directly. Neither a seat nor a platform
 * may be blended as if it were plain ground.
 */
#include "app/core/remote_characters.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/core/combat_presentation.h"
#include "world/world.h"

namespace korvale {
namespace {

net::RemotePlayer walker(int32_t id, double x)
{
    net::RemotePlayer p;
    p.id = id;
    p.name = "Rider";
    p.position = Vec3{x, 0.0, 0.0};
    p.yaw = 0.5f;
    return p;
}

// The views of one frame over the older and newer lists, blend t.
std::vector<RemoteCharacterView> present(const std::vector<net::RemotePlayer>& older,
                                         const std::vector<net::RemotePlayer>& newer, const World& world, float t)
{
    // Each call starts with a new combat state advanced by one 16 ms frame, so nothing carries
    // over between calls.
    CombatPresentation combat;
    combat.advance(0.016f);
    std::vector<RemoteCharacterView> views;
    // The newer list is passed twice, as the players received and as the end of the blend.
    rebuildRemoteCharacters(views, newer, older, newer, world, &world, t, &world, combat);
    return views;
}

TEST(RemoteCharacters, BlendedWhenInBothSnapshotsElseAsReceived)
{
    const World world;
    // Player 1 is in both lists and is shown a quarter of the way from 0 to 2, at 0.5. Player 2
    // has no older entry to blend from and stays at 8.
    const auto views = present({walker(1, 0.0)}, {walker(1, 2.0), walker(2, 8.0)}, world, 0.25f);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0].id, 1);
    EXPECT_DOUBLE_EQ(views[0].position.x, 0.5);
    EXPECT_EQ(views[0].name, "Rider");
    EXPECT_DOUBLE_EQ(views[1].position.x, 8.0);
}

TEST(RemoteCharacters, StandingUpFromASeatIsNotSlidFromTheSeat)
{
    World world;
    world.jeepComponentMask = maxJeepComponentMask;
    net::RemotePlayer seated = walker(1, 0.0);
    seated.driver = true;
    const net::RemotePlayer standing = walker(1, 3.0);
    // A plain blend would show the player at 1.5, halfway out of the seat. The newer position must
    // be used whole.
    const auto views = present({seated}, {standing}, world, 0.5f);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_FALSE(views[0].driver);
    EXPECT_DOUBLE_EQ(views[0].position.x, 3.0);
}

TEST(RemoteCharacters, AirborneAboveOneCentimetre)
{
    const World world;
    struct Case {
        float height;
        float weight;
    };
    // The limit itself counts as grounded: 0.01 gives 0, while 0.02 gives the full weight of 1,
    // not a share of it.
    for (const Case c : {Case{0.02f, 1.0f}, Case{0.01f, 0.0f}, Case{0.0f, 0.0f}}) {
        net::RemotePlayer p = walker(1, 0.0);
        p.jumpHeight = c.height;
        EXPECT_EQ(present({}, {p}, world, 1.0f)[0].airborneWeight, c.weight) << c.height;
    }
}

TEST(RemoteCharacters, ARiderOnAMovingBuildTurnsWithIt)
{
    World presented;
    Assembly bus;
    bus.id = 4;
    bus.position = Vec3{10.0, 0.0, 0.0};
    bus.yaw = 0.3f;  // as presented this frame
    presented.assemblies.push_back(bus);
    net::RemotePlayer older = walker(1, 0.0);
    older.platform = 4;
    older.platformOffset = Vec3{1.0, 1.0, 0.0};
    older.platformYaw = 0.0f;
    older.yaw = 0.5f;
    net::RemotePlayer newer = older;
    newer.platformOffset = Vec3{2.0, 1.0, 0.0};
    newer.platformYaw = 0.2f;
    newer.yaw = 0.7f;

    // The build is shown at its presented yaw of 0.3, not at the 0.1 halfway between the
    // snapshots. Only the offset is blended, to 1.5, and then placed through the build. Blending
    // the world yaws would give 0.6 and let the rider turn against the floor.
    const net::RemotePlayer shown = interpolateRemotePlayer(newer, older, newer, presented, nullptr, 0.5f, nullptr);
    const Vec3 expected = presented.assemblyPointToWorld(false, 4, Vec3{1.5, 1.0, 0.0});
    EXPECT_DOUBLE_EQ(shown.position.x, expected.x);
    EXPECT_DOUBLE_EQ(shown.position.z, expected.z);
    EXPECT_FLOAT_EQ(shown.platformYaw, 0.3f);
    // 0.5 relative to the platform in both snapshots, on a platform shown at 0.3.
    EXPECT_NEAR(shown.yaw, 0.8f, 1e-6f);
}

}  // namespace
}  // namespace korvale
