/*
 * Puts one bandit in a small prepared world, steps it and checks what it sees, strikes, walks to
 * and leaves behind. The common path is a world from a support builder, edits to world.bandits[0]
 * and a vector of targets, then World::stepBandits, which reads the targets and writes the damage
 * dealt back into them. State is read again from world.bandits after stepping. The path tests also
 * call the search and the standing check directly. Most limits are pinned by one case on either
 * side of them, not by the exact value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/bandits_section.h"
#include "tests/support/bandit_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float tick = 1.0f / 60.0f;

// Adding 0.5 before the cast rounds to the nearest whole step: 5 seconds gives 300 steps, where
// plain truncation could lose one to float error in the division.
void runFor(World& world, std::vector<BanditTarget>& targets, float seconds)
{
    for (int i = 0; i < static_cast<int>(seconds / tick + 0.5f); ++i) {
        world.stepBandits(targets, tick);
    }
}

// One step decides sight, so a seen player shows at once as Chase with a target. The cases bracket
// three limits: forward range between 27 and 30 m, leash between 60 and 70 m from home, and range
// behind the back between 8 and 12 m.
TEST(BanditSight, RangeHomeLeashAndBlindBack)
{
    // The field bandit faces -z; its home is moved for the leash cases.
    struct Case {
        const char* name;
        double dx, dz;    // player offset from the bandit
        double homeDz;    // home offset from the bandit along z
        bool seen;
    };
    // In the leash cases the player stands 20 m towards -z while home moves towards +z, so the
    // distances add up: 20 + 40 = 60 m is still followed, 20 + 50 = 70 m is not.
    const Case cases[] = {
        {"27 m in front", 0.0, -27.0, 0.0, true},
        {"30 m in front", 0.0, -30.0, 0.0, false},
        {"27 m to the side", 27.0, 0.0, 0.0, true},
        {"20 m away, 60 m from home", 0.0, -20.0, 40.0, true},
        {"20 m away, 70 m from home", 0.0, -20.0, 50.0, false},
        {"12 m behind", 0.0, 12.0, 0.0, false},
        {"8 m behind", 0.0, 8.0, 0.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fieldBanditWorld();
        Bandit& bandit = world.bandits[0];
        bandit.home.z += c.homeDz;
        // The goal stays under the bandit's feet, so the leash cases differ in home distance
        // alone.
        bandit.goal = bandit.position;
        std::vector<BanditTarget> targets{playerAt(world, banditFieldX + c.dx, banditFieldZ + c.dz)};
        world.stepBandits(targets, tick);
        const Bandit& after = world.bandits[0];
        EXPECT_EQ(after.state == BanditState::Chase, c.seen);
        // The id 5 is the one the target from playerAt is expected to carry; 0 means no target.
        EXPECT_EQ(after.targetId, c.seen ? 5 : 0);
        if (c.seen) {
            EXPECT_EQ(after.lastSeen, targets[0].position);
            // The search timer is refilled to its full 5 seconds on sight, with nothing taken off
            // in the same step.
            EXPECT_FLOAT_EQ(after.searchTimer, 5.0f);
        }
    }
}

// Being on foot outranks distance: a walker 10 m ahead is chosen over a seated player 5 m ahead,
// whichever comes first in the vector. Among equals the nearer wins, and on an exact tie the later
// entry replaces the earlier one.
TEST(BanditSight, PrefersPlayersOnFootThenTheNearest)
{
    struct Case {
        const char* name;
        bool firstSeated;
        double firstDistance;
        bool secondSeated;
        double secondDistance;
        int32_t chosen;
    };
    const Case cases[] = {
        {"on foot over seated", true, 5.0, false, 10.0, 2},
        {"seated never replaces on foot", false, 10.0, true, 5.0, 1},
        {"nearer wins", false, 6.0, false, 10.0, 1},
        {"later wins a tie", false, 10.0, false, 10.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fieldBanditWorld();
        // The two players stand 3 m to either side, so true distances are a little longer than the
        // case values: 6 becomes about 6.7 and 10 about 10.4. The equal side offsets keep the
        // order the same.
        BanditTarget first = playerAt(world, banditFieldX - 3.0, banditFieldZ - c.firstDistance);
        first.characterId = 1;
        first.seated = c.firstSeated;
        BanditTarget second = playerAt(world, banditFieldX + 3.0, banditFieldZ - c.secondDistance);
        second.characterId = 2;
        second.seated = c.secondSeated;
        // Equal distances need equal heights too.
        second.position.y = first.position.y;
        if (c.firstDistance == c.secondDistance) {
            second.position.x = banditFieldX + 3.0;
            first.position.x = banditFieldX - 3.0;
        }
        std::vector<BanditTarget> targets{first, second};
        world.stepBandits(targets, tick);
        EXPECT_EQ(world.bandits[0].targetId, c.chosen);
    }
}

TEST(BanditStrike, TenDamageOnlyInFrontWithinReach)
{
    struct Case {
        const char* name;
        double dx, dz;  // player offset; the bandit faces -z
        bool seated;
        bool alive;
        float damage;
    };
    // Reach ends between 1.4 and 1.5 m. The front left case is about 0.99 m away at 45 degrees and
    // is hit, while 1.0 m straight to the side, at 90 degrees, is missed, so the angle matters as
    // well as the distance.
    const Case cases[] = {
        {"1.4 m in front", 0.0, -1.4, false, true, 10.0f},
        {"1.0 m front left", -0.7, -0.7, false, true, 10.0f},
        {"1.5 m in front", 0.0, -1.5, false, true, 0.0f},
        {"1.0 m behind", 0.0, 1.0, false, true, 0.0f},
        {"1.0 m to the side", 1.0, 0.0, false, true, 0.0f},
        {"seated", 0.0, -1.0, true, true, 0.0f},
        {"dead", 0.0, -1.0, false, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fieldBanditWorld();
        Bandit& bandit = world.bandits[0];
        bandit.state = BanditState::Windup;
        // Less than one tick (about 0.0167 s) is left of the windup, so the single step below ends
        // it and the strike is resolved there.
        bandit.actionTimer = 0.01f;
        bandit.targetId = 5;
        // A bystander 100 m off keeps the bandit awake when the player is dead.
        std::vector<BanditTarget> targets{playerAt(world, banditFieldX + c.dx, banditFieldZ + c.dz),
                                          playerAt(world, banditFieldX + 100.0, banditFieldZ)};
        // A different id keeps the bystander from being taken for target 5.
        targets[1].characterId = 9;
        targets[0].seated = c.seated;
        targets[0].alive = c.alive;
        // Level with the bandit, so sloping ground adds nothing to the reach being measured.
        targets[0].position.y = bandit.position.y;
        world.stepBandits(targets, tick);
        EXPECT_EQ(targets[0].damageReceived, c.damage);
        EXPECT_EQ(world.bandits[0].state, BanditState::Recover);
        // A miss costs the same recovery as a hit. The timer starts at the full 0.95 s; the
        // overshoot of the windup, about 0.007 s, is not carried over.
        EXPECT_FLOAT_EQ(world.bandits[0].actionTimer, 0.95f);
    }
}

TEST(BanditStrike, SeatedPlayerIsNeverStruckAndTheBanditStandsIdle)
{
    struct Case {
        bool seated;
        bool struck;
    };
    // The walking case is the control: the same spot 1 m away does get struck within the 240
    // steps, or 4 seconds, so the seated result is not just a matter of too little time.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.seated);
        World world = fieldBanditWorld();
        const Vec3 start = world.bandits[0].position;
        std::vector<BanditTarget> targets{playerAt(world, banditFieldX + 1.0, banditFieldZ)};
        targets[0].seated = c.seated;
        bool everStruck = false;
        for (int i = 0; i < 240; ++i) {
            world.stepBandits(targets, tick);
            everStruck = everStruck || targets[0].damageReceived > 0.0f;
            if (c.seated) {
                EXPECT_EQ(world.bandits[0].state, BanditState::Idle);
            }
        }
        EXPECT_EQ(everStruck, c.struck);
        if (c.seated) {
            const Bandit& bandit = world.bandits[0];
            // Compared exactly: the bandit turns to its seated target but does not move at all.
            EXPECT_EQ(bandit.position, start);
            EXPECT_EQ(bandit.targetId, 5);
            // Heading is atan2(-dx, -dz), with 0 facing -z. The player is 1 m towards +x, so the
            // result is -pi/2, about -1.571.
            EXPECT_FLOAT_EQ(bandit.heading, static_cast<float>(std::atan2(-1.0, -0.0)));
        }
    }
}

TEST(BanditLifecycle, ChaseStrikeAndRecoverOffABoxStayValid)
{
    World world = banditOnBoxWorld();
    const double boxTop = world.bandits[0].position.y;
    std::vector<BanditTarget> targets{playerAt(world, banditFieldX, banditFieldZ - 5.0)};
    std::string message;
    bool steppedDown = false;
    bool struck = false;
    bool recovered = false;
    float fastest = 0.0f;
    // At 1/30 s a step this allows up to 12 seconds, and the loop stops as soon as the bandit has
    // struck and left Recover.
    for (int i = 0; i < 60 * 6 && !recovered; ++i) {
        // Copied before the step, because the change out of Recover can be seen only by comparing
        // both sides of it.
        const BanditState before = world.bandits[0].state;
        world.stepBandits(targets, 1.0f / 30.0f);
        const Bandit& bandit = world.bandits[0];
        // The state must pass the save validator after each step, also in the middle of the fall,
        // the chase and the swing.
        ASSERT_TRUE(validateBandits(world, message)) << "step " << i << " speed " << bandit.speed;
        fastest = std::max(fastest, bandit.speed);
        steppedDown = steppedDown || bandit.position.y < boxTop - 0.2;
        if (targets[0].damageReceived > 0.0f) {
            struck = true;
        }
        recovered = struck && before == BanditState::Recover && bandit.state != BanditState::Recover;
    }
    EXPECT_TRUE(steppedDown);
    EXPECT_TRUE(struck);
    EXPECT_TRUE(recovered);
    // The loop ends on leaving Recover, before another windup could finish, so the damage is that
    // of a single strike.
    EXPECT_EQ(targets[0].damageReceived, banditStrikeDamage);
    EXPECT_NEAR(fastest, 4.6f, 0.01f);
}

// Steps of 0.25 add up without rounding error in a float, so 1199 of them give exactly 299.75 and
// the age can be compared exactly. The next step reaches 300 and removes the corpse at once.
// Corpses age even with no targets in the world.
TEST(BanditLifecycle, CorpseStaysExactlyThreeHundredSeconds)
{
    World world = fieldBanditWorld();
    world.bandits[0].lootDropped = true;
    world.damageBandit(1, 100.0f);
    std::vector<BanditTarget> nobody;
    for (int i = 0; i < 1199; ++i) {
        world.stepBandits(nobody, 0.25f);
    }
    ASSERT_EQ(world.bandits.size(), 1u);
    EXPECT_EQ(world.bandits[0].corpseAge, 299.75f);
    EXPECT_EQ(world.bandits[0].state, BanditState::Dead);
    world.stepBandits(nobody, 0.25f);
    EXPECT_TRUE(world.bandits.empty());
}

// With a player 100 m off the bandit stays awake and gathers colliders; at 200 m it drops them and
// zeroes the refresh timer, so a returning player makes it gather afresh.
TEST(BanditLifecycle, FarFromEveryPlayerABanditForgetsItsCache)
{
    World world = fieldBanditWorld();
    std::vector<BanditTarget> near{playerAt(world, banditFieldX + 100.0, banditFieldZ)};
    world.stepBandits(near, tick);
    EXPECT_EQ(world.bandits[0].colliderRevision, 0);
    EXPECT_FLOAT_EQ(world.bandits[0].colliderRefreshTimer, 0.3f);
    std::vector<BanditTarget> far{playerAt(world, banditFieldX + 200.0, banditFieldZ)};
    world.stepBandits(far, tick);
    EXPECT_TRUE(world.bandits[0].colliders.empty());
    EXPECT_EQ(world.bandits[0].colliderRefreshTimer, 0.0f);
}

TEST(BanditPatrol, WalksFourMetresOffHomeAndBack)
{
    World world = fieldBanditWorld();
    // An expired timer ends the idle wait, so the first step starts a patrol leg. The player 100 m
    // off keeps the bandit awake but is far out of sight range.
    world.bandits[0].actionTimer = 0.0f;
    std::vector<BanditTarget> far{playerAt(world, banditFieldX + 100.0, banditFieldZ)};
    world.stepBandits(far, tick);
    const Bandit& bandit = world.bandits[0];
    EXPECT_EQ(bandit.state, BanditState::Patrol);
    EXPECT_FLOAT_EQ(bandit.actionTimer, 7.0f);
    EXPECT_NEAR(std::hypot(bandit.goal.x - bandit.home.x, bandit.goal.z - bandit.home.z), 4.0, 1e-6);
    EXPECT_NEAR(bandit.speed, 1.1f, 1e-4f);
    // Four metres at 1.1 m/s take about 3.6 s, which fits in 5 s. The 7 s timer still has time
    // left, so it is arrival that turns the bandit Idle again.
    runFor(world, far, 5.0f);
    EXPECT_EQ(world.bandits[0].state, BanditState::Idle);
    EXPECT_LT(std::hypot(world.bandits[0].position.x - world.bandits[0].goal.x,
                         world.bandits[0].position.z - world.bandits[0].goal.z),
              0.35);
}

TEST(BanditPath, FindsTheWayAroundAWallWithTheTieBreaks)
{
    const World world = walledPlatformWorld();
    const Bandit& bandit = world.bandits[0];
    const std::vector<Collider> colliders = world.collidersNear(banditColliderRadius, bandit.position);
    const Vec3 goal{banditFieldX + 3.0, bandit.position.y, banditFieldZ};
    Vec3 blocked = bandit.position;
    blocked.x += 1.5;
    // Shows that the straight line is closed: halfway to the goal there is no room to stand, so a
    // path has to bend.
    ASSERT_FALSE(banditStandingSpot(world, colliders, blocked, bandit.position));

    const std::vector<Vec3> path = searchBanditPath(world, colliders, bandit.position, goal);
    ASSERT_FALSE(path.empty());
    EXPECT_LT(std::hypot(path.back().x - goal.x, path.back().z - goal.z), 1.0);
    Vec3 at = bandit.position;
    double widest = 0.0;
    for (const Vec3& waypoint : path) {
        Vec3 spot = waypoint;
        // A waypoint must be reachable from the one before it, starting at the bandit, so the
        // check walks the path in order. It works on a copy, leaving the waypoint itself as the
        // search returned it.
        EXPECT_TRUE(banditStandingSpot(world, colliders, spot, at));
        widest = std::max(widest, std::fabs(waypoint.z - banditFieldZ));
        at = waypoint;
    }
    EXPECT_GT(widest, 1.5);  // out past the end of the wall
    // Both ends of the wall are as short: equal priorities go to the lower cell index,
    // which is the -z side.
    for (const Vec3& waypoint : path) {
        EXPECT_LE(waypoint.z, banditFieldZ);
    }
    // The same inputs must give the identical path, waypoint for waypoint.
    EXPECT_EQ(searchBanditPath(world, colliders, bandit.position, goal), path);
}

TEST(BanditPath, AChasingBanditGoesRoundALowWall)
{
    World world = walledPlatformWorld(0.6);
    const double floor = world.bandits[0].position.y;
    std::vector<BanditTarget> targets{playerAt(world, banditFieldX + 3.0, banditFieldZ)};
    targets[0].position.y = floor;
    targets[0].seated = true;  // sits still; the bandit comes up to him and waits
    bool pathed = false;
    for (int i = 0; i < 60 * 4; ++i) {
        world.stepBandits(targets, tick);
        // Remembered across steps, since the path may be empty again once the bandit has arrived.
        pathed = pathed || !world.bandits[0].path.empty();
    }
    const Bandit& bandit = world.bandits[0];
    EXPECT_TRUE(pathed);
    EXPECT_EQ(bandit.state, BanditState::Idle);
    // Beyond the middle of the 3 m gap, where the test above finds the wall, so the bandit has
    // really come round to the player's side.
    EXPECT_GT(bandit.position.x, banditFieldX + 1.5);
    EXPECT_LE(std::hypot(bandit.position.x - targets[0].position.x, bandit.position.z - targets[0].position.z),
              1.2);
    EXPECT_EQ(targets[0].damageReceived, 0.0f);
}

}  // namespace
}  // namespace korvale
