/*
 * Tests where ladders stand, when a character can use one and how climbing moves the body. The
 * climbing tests start from a fuel station world with the player at the foot of the ladder, and
 * call stepLadderClimb directly or through stepWalking. The return value carries the control flow:
 * true means the ladder took the step, false means that walking should take it. Expected heights
 * are built from climbed, and obstacles are blocks laid across the climbing line.
 */
#include "sim/characters/ladders.h"

#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "sim/characters/player_input.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// Forward is up when positive and down when negative. Sideways input and a jump are off unless
// given, because either one lets go of the ladder.
PlayerInput pressing(float forward, float right = 0.0f, bool jump = false)
{
    PlayerInput input;
    input.forward = forward;
    input.right = right;
    input.jump = jump;
    return input;
}

// Climbing runs at 1.6 m/s, so 0.1 s gives 0.16 m. The product is formed in float and widened
// afterwards, as the checks allow a difference of just 1e-12.
double climbed(float dt, float forward)
{
    return static_cast<double>(dt * 1.6f * forward);
}

TEST(LaddersNear, SiteGeometry)
{
    World world;
    const std::vector<PointOfInterest> landmarks = fixedLandmarks(world.seed, world.generation);
    // Points into landmarks, which therefore has to stay alive and unchanged while tower is in
    // use.
    const PointOfInterest* tower = nullptr;
    for (const PointOfInterest& site : landmarks) {
        if (site.kind == kindValue(SiteKind::WaterTower)) {
            tower = &site;
        }
    }
    ASSERT_NE(tower, nullptr);
    // The ladder stands 4.02 m from the tower's centre along +x. The float constants are widened
    // before they are added because the coordinates are compared exactly.
    const Vec3 foot{tower->x + static_cast<double>(4.02f), 0.0, tower->z};
    const std::vector<Ladder> ladders = world.laddersNear(1.0f, foot);
    ASSERT_EQ(ladders.size(), 1u);
    const Ladder& ladder = ladders.front();
    EXPECT_EQ(ladder.siteId, tower->id);
    EXPECT_EQ(ladder.foot.x, foot.x);
    // The foot follows the ground where that is lower and is otherwise held at 0.2 m above the
    // tower's base, so the ladder does not begin higher than that.
    EXPECT_EQ(ladder.foot.y, std::min(static_cast<double>(world.groundHeight(foot.x, foot.z)),
                                      tower->y + static_cast<double>(0.2f)));
    // This is 10.6 as a float, written out as a double; plain 10.6 would fail the exact
    // comparison.
    EXPECT_EQ(ladder.top, (Vec3{foot.x, tower->y + 10.600000381469727, tower->z}));
    // The exit is 1.27 m closer to the tower's centre than the line of the ladder and 0.1 m below
    // its top.
    EXPECT_EQ(ladder.exit,
              (Vec3{tower->x + static_cast<double>(2.75f), tower->y + static_cast<double>(10.5f), tower->z}));
    // The ladder faces away from the tower, towards the side on which the foot stands.
    EXPECT_EQ(ladder.facing, (Vec3{1.0, 0.0, 0.0}));

    // The foot must lie within the radius plus 1.5 m.
    EXPECT_EQ(world.laddersNear(1.0f, foot + Vec3{2.49, 0.0, 0.0}).size(), 1u);
    EXPECT_TRUE(world.laddersNear(1.0f, foot + Vec3{2.51, 0.0, 0.0}).empty());

    const LadderWorld station = fuelStationLadderWorld();
    EXPECT_EQ(station.ladder.facing, (Vec3{0.0, 0.0, -1.0}));
    // The exit lies 1.1 m towards +z, opposite to the facing, as on the tower.
    EXPECT_NEAR(station.ladder.exit.z - station.ladder.foot.z, 1.1, 1e-6);
}

TEST(UsableLadder, StandingAtTheFootOrTheExit)
{
    LadderWorld station = fuelStationLadderWorld();
    World& world = station.world;
    const Ladder& ladder = station.ladder;
    ASSERT_EQ(world.usableLadder(), ladder);

    struct Case {
        const char* name;
        Vec3 feet;
        Posture posture;
        bool seated;
        bool usable;
    };
    // The sideways limit is close to 0.7 m. Feet 0.31 m below the foot or 0.41 m above the top are
    // out of range, while heights in between count. The exit is 1.1 m off the line and usable all
    // the same, so it is checked as a place of its own.
    const Case cases[] = {
        {"0.69 m from the foot", ladder.foot + Vec3{0.0, 0.0, -0.69}, Posture::Standing, false, true},
        {"0.71 m from the foot", ladder.foot + Vec3{0.0, 0.0, -0.71}, Posture::Standing, false, false},
        {"crouching", ladder.foot, Posture::Crouching, false, false},
        {"seated", ladder.foot, Posture::Standing, true, false},
        {"below the bottom", ladder.foot + Vec3{0.0, -0.31, 0.0}, Posture::Standing, false, false},
        {"on the ladder", ladder.foot + Vec3{0.0, 2.0, 0.0}, Posture::Standing, false, true},
        {"at the exit", ladder.exit, Posture::Standing, false, true},
        {"above the top", ladder.top + Vec3{0.0, 0.41, 0.0}, Posture::Standing, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World copy = world;
        copy.playerPosition = c.feet;
        copy.character.posture = c.posture;
        copy.inDriverSeat = c.seated;
        EXPECT_EQ(copy.usableLadder().has_value(), c.usable);
    }
}

TEST(StepLadderClimb, ClimbsHangsAndLetsGo)
{
    LadderWorld station = fuelStationLadderWorld();
    World& world = station.world;
    const Ladder& ladder = station.ladder;
    // Marks the player as standing on something, so that the check for -1 below shows that
    // climbing drops the link.
    world.platformOwner = 1;

    ASSERT_TRUE(world.stepLadderClimb(pressing(1.0f), 0.1f));
    expectNear(world.playerPosition, ladder.foot + Vec3{0.0, climbed(0.1f, 1.0f), 0.0}, 1e-12);
    EXPECT_EQ(world.platformOwner, -1);
    // A dt above 0.25 s climbs as 0.25 s.
    ASSERT_TRUE(world.stepLadderClimb(pressing(1.0f), 1.0f));
    const double height = world.playerPosition.y;
    // 0.16 m from the first step and 0.4 m from the second, 0.56 m in total.
    EXPECT_NEAR(height, ladder.foot.y + climbed(0.1f, 1.0f) + climbed(0.25f, 1.0f), 1e-12);
    // Height is measured from the ground below, which need not be level with the ladder's foot.
    EXPECT_NEAR(world.heightAboveGround, height - world.groundHeight(ladder.foot.x, ladder.foot.z), 1e-5);

    // Without input the climber hangs; walking steps hand over to the ladder.
    for (int i = 0; i < 5; ++i) {
        // Goes through stepWalking on purpose: without the ladder these steps would let the
        // climber fall.
        world.stepWalking(PlayerInput{}, 0.1f);
    }
    EXPECT_EQ(world.playerPosition.y, height);
    EXPECT_EQ(world.verticalSpeed, 0.0f);

    // Sideways input or a jump lets go: walking takes the step and the climber falls.
    for (const PlayerInput& input : {pressing(1.0f, 0.1f), pressing(1.0f, 0.0f, true)}) {
        World copy = world;
        const World before = copy;
        EXPECT_FALSE(copy.stepLadderClimb(input, 0.1f));
        // A refused step must change nothing, because stepWalking then uses the same input and
        // time for its own move.
        EXPECT_TRUE(copy == before);
        copy.stepWalking(input, 0.1f);
        EXPECT_LT(copy.playerPosition.y, height);
    }

    // Crouching never climbs; standing up again makes the ladder usable.
    world = station.world;
    world.character.posture = Posture::Crouching;
    EXPECT_FALSE(world.stepLadderClimb(pressing(1.0f), 0.1f));
    ASSERT_TRUE(world.changePosture(Posture::Standing));
    EXPECT_TRUE(world.stepLadderClimb(pressing(1.0f), 0.1f));
}

TEST(StepLadderClimb, LookingAwayWalks)
{
    LadderWorld station = fuelStationLadderWorld();
    World& world = station.world;
    world.playerYaw = 0.0f;  // facing -z, away from the ladder
    const World before = world;
    EXPECT_FALSE(world.stepLadderClimb(pressing(1.0f), 0.1f));
    EXPECT_TRUE(world == before);
    world.stepWalking(pressing(1.0f), 0.1f);
    // 0.3 m in 0.1 s towards -z is normal walking, with no trace of the ladder.
    EXPECT_NEAR(world.playerPosition.z, before.playerPosition.z - 0.3, 1e-5);
}

TEST(StepLadderClimb, StepsOffAtTheTopAndBacksOn)
{
    LadderWorld station = fuelStationLadderWorld();
    World& world = station.world;
    const Ladder& ladder = station.ladder;
    world.playerPosition = ladder.top - Vec3{0.0, 0.1, 0.0};
    // A step of 0.25 s would climb 0.4 m with 0.1 m left, so it passes the top and places the
    // player on the exit.
    ASSERT_TRUE(world.stepLadderClimb(pressing(1.0f), 0.25f));
    EXPECT_EQ(world.playerPosition, ladder.exit);

    // On the roof, forward input walks; backward input snaps to the top of the line
    // and climbs down from there.
    World forward = world;
    EXPECT_FALSE(forward.stepLadderClimb(pressing(1.0f), 0.1f));
    ASSERT_TRUE(world.stepLadderClimb(pressing(-1.0f), 0.1f));
    // The snap and the climb happen in one step: from the top, not from the exit, and 0.16 m down.
    expectNear(world.playerPosition, ladder.top + Vec3{0.0, climbed(0.1f, -1.0f), 0.0}, 1e-12);
}

TEST(StepLadderClimb, AnObstacleStopsTheClimb)
{
    LadderWorld station = fuelStationLadderWorld();
    World& world = station.world;
    const Ladder& ladder = station.ladder;
    // A plank across the line whose underside is 2.5 m up: a 1.82 m body fits below
    // it up to feet at 0.68 m.
    addBlock(world, ladder.foot.x, ladder.foot.z, ladder.foot.y + 2.7, {0.6, 0.2, 0.6});
    // Four steps bring the feet to 0.64 m. A fifth would reach 0.80 m, past the 0.68 m that still
    // fits, so the remaining steps leave the height as it is.
    for (int i = 0; i < 10; ++i) {
        // A blocked step still returns true: the climber keeps hold of the ladder and is not
        // handed over to walking.
        EXPECT_TRUE(world.stepLadderClimb(pressing(1.0f), 0.1f));
    }
    EXPECT_NEAR(world.playerPosition.y, ladder.foot.y + 4.0 * climbed(0.1f, 1.0f), 1e-9);
    EXPECT_FALSE(world.isBodyBlocked(world.playerPosition));
}

TEST(IsClimbPathClear, SamplesTheWholePath)
{
    LadderWorld station = fuelStationLadderWorld();
    World& world = station.world;
    const Vec3 foot = station.ladder.foot;
    addBlock(world, foot.x, foot.z, foot.y + 2.7, {0.6, 0.2, 0.6});
    // The end at 0.6 m is below the limit of 0.68 m for a body under this plank.
    EXPECT_TRUE(world.isClimbPathClear(foot, foot + Vec3{0.0, 0.6, 0.0}));
    // At 3.5 m the feet are above the plank's upper side at 2.7 m, so both ends are free and the
    // block shows up only in the samples between them.
    EXPECT_FALSE(world.isClimbPathClear(foot, foot + Vec3{0.0, 3.5, 0.0}));   // through the plank
    EXPECT_TRUE(world.isClimbPathClear(foot, foot));                         // one sample, the end
    // A height that is not a number has to count as blocked, since no path can be sampled towards
    // it.
    EXPECT_FALSE(world.isClimbPathClear(foot, Vec3{foot.x, std::nan(""), foot.z}));
}

}  // namespace
}  // namespace korvale
