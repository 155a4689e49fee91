/*
 * Checks how a received snapshot body becomes a usable Snapshot in two stages. readSnapshotBody
 * parses the text into a PendingSnapshot and refuses values that are wrong on their own;
 * finishSnapshot then consumes that pending value and settles what depends on the world, such as
 * platforms and seats. The tests write a body from a world and a list of players, spoil one thing
 * at a time and compare the verdict, the reason text and the resulting records.
 */
#include "net/client/snapshot_intake.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/construction/light_sources.h"
#include "tests/net/client/fake_game_server.h"
#include "tests/support/seat_worlds.h"
#include "world/world.h"

namespace korvale::net {
namespace {

// The valid baseline for another player: on foot, one garment worn, no weapon and no lamp. The
// refusal cases rely on it being accepted unchanged, because only then does a refusal point to the
// field they altered.
RemotePlayer walker()
{
    RemotePlayer p;
    p.id = 3;
    p.name = "Cy";
    p.position = {10.0, 1.0, -4.0};
    p.character.stridePhase = 1.0f;
    p.character.groundSpeed = 1.5f;
    p.character.clothing[1] = 31;
    p.character.clothingCondition[1] = 70.0f;
    return p;
}

// The condition is a parameter so that the same lamp can be tried inside the accepted range, at
// 55, and just above it, at 101.
ItemRecord litLamp(float condition)
{
    ItemRecord lamp;
    lamp.kind = kindValue(ItemKind::HangingCampLamp);
    lamp.count = 1;
    lamp.condition = condition;
    return lamp;
}

TEST(SnapshotBody, OtherCharactersAreCheckedFieldByField)
{
    struct Case {
        const char* name;
        std::function<void(RemotePlayer&)> change;
        bool accepted;
    };
    // Several cases sit right at a limit: a name of 24 characters passes and one of 25 fails, and
    // a position of exactly 1e7 is already refused, so that bound is exclusive. A stride phase of
    // 7 lies beyond a full turn of about 6.28. Negative values count by magnitude, as the jump
    // height of -2e7 shows.
    const std::vector<Case> cases{
        {"as written", [](RemotePlayer&) {}, true},
        {"name of 24", [](RemotePlayer& p) { p.name = std::string(24, 'n'); }, true},
        {"name of 25", [](RemotePlayer& p) { p.name = std::string(25, 'n'); }, false},
        {"name with a tab", [](RemotePlayer& p) { p.name = "C\ty"; }, false},
        {"position beyond 1e7", [](RemotePlayer& p) { p.position.x = 1.0e7; }, false},
        {"jump height beyond 1e7", [](RemotePlayer& p) { p.jumpHeight = -2.0e7f; }, false},
        {"platform -2", [](RemotePlayer& p) { p.platform = -2; }, false},
        {"platform offset beyond 1e7", [](RemotePlayer& p) { p.platformOffset.z = 3.0e7; }, false},
        {"posture 7", [](RemotePlayer& p) { p.character.posture = static_cast<Posture>(7); }, false},
        {"stride phase 7", [](RemotePlayer& p) { p.character.stridePhase = 7.0f; }, false},
        {"garment kind 117", [](RemotePlayer& p) { p.character.clothing[0] = 117; }, false},
        {"trousers on the head", [](RemotePlayer& p) { p.character.clothing[0] = 33; }, false},
        {"machete in no slot", [](RemotePlayer& p) { p.character.combat.weaponKind = 75; }, false},
        {"machete in slot 2",
         [](RemotePlayer& p) {
             // The same weapon without a slot is refused in the case before, so a drawn weapon has
             // to name the hotbar slot it came from.
             p.character.combat.weaponKind = 75;
             p.character.combat.hotbarSlot = 2;
         },
         true},
        {"combat action 7", [](RemotePlayer& p) { p.character.combat.lastAction = static_cast<CombatAction>(7); },
         false},
        {"driver and passenger",
         [](RemotePlayer& p) {
             // An assembly is named as well, so the missing seat is not what gets this record
             // refused: the two roles exclude each other.
             p.driver = p.passenger = true;
             p.seatAssemblyId = 1;
         },
         false},
        {"seat slot 2 while seated",
         [](RemotePlayer& p) {
             p.passenger = true;
             p.seatSlot = 2;
         },
         false},
        {"seat part while on foot", [](RemotePlayer& p) { p.seatPartId = 4; }, false},
        {"lit lamp", [](RemotePlayer& p) { p.carriedLamp = litLamp(55.0f); }, true},
        {"lamp of condition 101", [](RemotePlayer& p) { p.carriedLamp = litLamp(101.0f); }, false},
        {"lamp of another kind",
         [](RemotePlayer& p) {
             p.carriedLamp = litLamp(55.0f);
             // Starts from the lamp that is accepted at condition 55 and changes its kind alone,
             // which leaves the kind as the only cause of refusal.
             p.carriedLamp.kind = 45;
         },
         false},
        {"lamp while crawling",
         [](RemotePlayer& p) {
             p.carriedLamp = litLamp(55.0f);
             p.character.posture = Posture::Crawling;
         },
         false},
        {"lamp with a machete drawn",
         [](RemotePlayer& p) {
             p.carriedLamp = litLamp(55.0f);
             // This weapon and slot pass on their own, and so does the lamp. The refusal comes
             // from carrying both at once.
             p.character.combat.weaponKind = 75;
             p.character.combat.hotbarSlot = 2;
         },
         false},
    };
    const World world = seatsWorld();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemotePlayer player = walker();
        c.change(player);
        PendingSnapshot pending;
        // Starting with stale text shows that the reader clears the reason itself. It stays empty
        // for refused players too, so callers must go by the return value and not by whether there
        // is a reason.
        std::string reason = "old";
        EXPECT_EQ(readSnapshotBody(test::snapshotBody(world, {player}), pending, reason), c.accepted);
        EXPECT_EQ(reason, "");
        if (c.accepted) {
            ASSERT_EQ(pending.remotePlayers.size(), 1u);
            // Comparing the whole record catches a field that is lost or altered between writing
            // and reading, which the accepted flag alone would miss.
            EXPECT_TRUE(pending.remotePlayers[0] == player);
        }
    }
}

TEST(SnapshotBody, TheReceiversOwnLineIsChecked)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        bool accepted;
    };
    // The last case is a finite double, but 1e300 is far above the largest float, about 3.4e38, so
    // it cannot be narrowed to one.
    const std::vector<Case> cases{
        {"as written", [](World&) {}, true},
        {"platform -2", [](World& w) { w.platformOwner = -2; }, false},
        {"ground speed 21", [](World& w) { w.character.groundSpeed = 21.0f; }, false},
        {"platform yaw beyond 1e7", [](World& w) { w.platformYaw = 1.0e8f; }, false},
        {"offset that is no float", [](World& w) { w.platformLocalPosition.y = 1.0e300; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = seatsWorld();
        c.change(world);
        PendingSnapshot pending;
        std::string reason;
        EXPECT_EQ(readSnapshotBody(test::snapshotBody(world), pending, reason), c.accepted);
    }
}

TEST(SnapshotBody, CountsAreBoundedByTheTextBeforeAnyRecordIsRead)
{
    const std::string header = "0 0 0 -1 0 0 0 0\n";
    const std::string sections = "\ncombat_effects 1 1 0\nvehicle_crashes 1 1 0";
    PendingSnapshot pending;
    std::string reason;
    // 1,000 records cannot hide in a 31,999-byte text, whatever follows the count.
    EXPECT_FALSE(readSnapshotBody(header + "\"" + std::string(31999, 'a') + "\" 1000" + sections, pending, reason));
    EXPECT_TRUE(pending.remotePlayers.empty());
    // The same long text with a count of 0 is accepted, so it was the count that got the previous
    // body refused and not the length of the text.
    EXPECT_TRUE(readSnapshotBody(header + "\"" + std::string(31999, 'a') + "\" 0" + sections, pending, reason));
    EXPECT_EQ(pending.saveText, std::string(31999, 'a'));
    // The count of 25 has no effect records behind it: the next word is the start of another
    // section. The reason names the section that failed.
    EXPECT_FALSE(readSnapshotBody(header + "\"\" 0\ncombat_effects 1 1 25" + sections, pending, reason));
    EXPECT_EQ(reason, "Invalid combat effects.");
    EXPECT_FALSE(readSnapshotBody(header + "\"\" 0\ncombat_effects 1 1 0\nvehicle_crashes 2 1 0", pending, reason));
    EXPECT_EQ(reason, "Invalid vehicle crash events.");
}

TEST(FinishSnapshot, PlatformsThatNameNoBuildAreDroppedAndSeatsRebuilt)
{
    World served = seatsWorld();
    // Neither 42 here nor 43 below names a build in this world. The reader lets both through, and
    // finishSnapshot turns them into -1, no platform, without refusing the snapshot.
    served.platformOwner = 42;
    RemotePlayer onFoot = walker();
    onFoot.platform = 43;
    RemotePlayer passenger = walker();
    passenger.id = 4;
    passenger.passenger = true;
    passenger.seatAssemblyId = seatrig::car;
    passenger.seatPartId = seatrig::bench;
    passenger.seatSlot = 1;
    // This platform does exist in the world, so it must survive the clean-up that resets the other
    // two.
    passenger.platform = seatrig::car;
    PendingSnapshot pending;
    std::string reason;
    ASSERT_TRUE(readSnapshotBody(test::snapshotBody(served, {onFoot, passenger}), pending, reason));
    Snapshot snapshot;
    ASSERT_TRUE(finishSnapshot(std::move(pending), snapshot, reason)) << reason;
    EXPECT_EQ(snapshot.world.platformOwner, -1);
    ASSERT_EQ(snapshot.remotePlayers.size(), 2u);
    EXPECT_EQ(snapshot.remotePlayers[0].platform, -1);
    EXPECT_EQ(snapshot.remotePlayers[1].platform, seatrig::car);
    // The seat list is rebuilt from the player records: player 4 appears with the assembly, part
    // and slot that the passenger record claimed.
    EXPECT_EQ(snapshot.world.seatOccupants,
              (std::vector<SeatOccupancy>{{4, seatrig::car, seatrig::bench, false, 72.0f, 1}}));

    // The receiver already sits where the passenger claims to sit.
    World seated = seatsWorld();
    std::string message;
    ASSERT_TRUE(seated.takeSeat(seatrig::car, seatrig::bench, message, 1)) << message;
    // Reading succeeds although two people claim slot 1, since each record is valid by itself. The
    // clash only shows in finishSnapshot, which refuses it with an empty reason. The moved-from
    // pending value is filled afresh by each read.
    ASSERT_TRUE(readSnapshotBody(test::snapshotBody(seated, {passenger}), pending, reason));
    EXPECT_FALSE(finishSnapshot(std::move(pending), snapshot, reason));
    EXPECT_EQ(reason, "");
    // With the passenger in slot 0 and the receiver in slot 1, the bench holds both. The receiver
    // is listed first, under id 0.
    passenger.seatSlot = 0;
    ASSERT_TRUE(readSnapshotBody(test::snapshotBody(seated, {passenger}), pending, reason));
    ASSERT_TRUE(finishSnapshot(std::move(pending), snapshot, reason)) << reason;
    EXPECT_EQ(snapshot.world.seatOccupants,
              (std::vector<SeatOccupancy>{{0, seatrig::car, seatrig::bench, false, 72.0f, 1},
                                          {4, seatrig::car, seatrig::bench, false, 72.0f, 0}}));
}

}  // namespace
}  // namespace korvale::net
