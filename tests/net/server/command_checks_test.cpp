/*
 * Checks the tests a command must pass before it may touch the world: distance to a point or part,
 * and whether another player's seat or reservation blocks an edit. The reach test works on a plain
 * world. The other one builds up state in a CommandRig step by step, so each refusal is caused by
 * the latest change and its order matters.
 */
#include <string>

#include <gtest/gtest.h>

#include "net/server/command_checks.h"
#include "sim/construction/part_kind.h"
#include "tests/net/server/command_rig.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/records.h"

namespace korvale::net {
namespace {

using test::CommandRig;
using korvale::test::itemOf;

TEST(CommandChecks, ReachIsInclusiveAndRefusesUnusablePoints)
{
    World world = emptyHandedWorld();  // feet at (0, 0, 8)
    // From z = 8 to z = 12 is exactly 4, which still counts; one centimetre more does not.
    EXPECT_TRUE(withinReach(world, Vec3{0.0, 0.0, 12.0}, 4.0f));
    EXPECT_FALSE(withinReach(world, Vec3{0.0, 0.0, 12.01}, 4.0f));
    EXPECT_FALSE(withinReach(world, Vec3{std::nan(""), 0.0, 8.0}, 4.0f));
    EXPECT_FALSE(isUsablePoint(Vec3{1e7, 0.0, 0.0}));

    // Three metres from the feet: inside a reach of 4, outside a reach of 2.
    const int32_t part = addPartAt(world, kindValue(PartKind::WeatheredPlank), 0, Vec3{0.0, 0.05, 11.0});
    std::string message;
    EXPECT_NE(findPartInReach(world, part, 4.0f, message), nullptr);
    EXPECT_EQ(findPartInReach(world, part, 2.0f, message), nullptr);
    EXPECT_EQ(message, "Move closer to that part.");
}

TEST(CommandChecks, SeatsAndReservationsOfOthers)
{
    World world = emptyHandedWorld();
    const int32_t build = addBuildAt(world, Vec3{1.0, 0.0, 8.0});
    const int32_t part = addPartAt(world, kindValue(PartKind::WeatheredPlank), build, Vec3{0.0, 0.05, 0.0});
    CommandRig rig(std::move(world));
    std::string message;
    EXPECT_TRUE(canEditPart(rig.s, 1, part, message));

    rig.player(2).passenger = true;
    rig.player(2).seatVehicle = build;
    // The last argument is a character to leave out; 0 leaves out nobody, while 2 ignores the
    // passenger.
    EXPECT_TRUE(someoneSeatedIn(rig.s, build, 0));
    EXPECT_FALSE(someoneSeatedIn(rig.s, build, 2));
    EXPECT_FALSE(canEditPart(rig.s, 1, part, message));
    EXPECT_EQ(message, "Someone is seated in that vehicle.");
    // The seat fields stay set, but the lost connection stops them from counting. The refusal
    // below can then come only from the reservation.
    rig.connection(2).connection.markFailed("gone");  // only joined characters count
    EXPECT_FALSE(someoneSeatedIn(rig.s, build, 0));

    BuildReservation held;
    held.owner = 2;
    held.assembly = build;
    rig.s.reservations[2] = held;
    EXPECT_FALSE(canEditPart(rig.s, 1, part, message));
    EXPECT_EQ(message, "Another player is editing that build.");
    EXPECT_TRUE(canEditPart(rig.s, 2, part, message));
    EXPECT_TRUE(isVehicleHeld(rig.s, build));
    // Build 0 stands for loose parts, so it does not count as held.
    EXPECT_FALSE(isVehicleHeld(rig.s, 0));
    EXPECT_FALSE(canEditPart(rig.s, 1, part + 1, message));
    EXPECT_EQ(message, "That part no longer exists.");
}

}  // namespace
}  // namespace korvale::net
