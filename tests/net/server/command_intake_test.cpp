/*
 * Exercises how a server takes in gameplay command frames and player input frames, checking
 * replies, stored state and the world left behind. Each test builds a CommandRig around a world
 * and adjusts its state. It then either passes a raw payload to a frame handler and drains the
 * outgoing frames, or calls rig.send and compares the returned sentence, which is empty on
 * success. Where a refusal must leave the world alone, its serialized text is taken before and
 * after and the two are compared.
 */
#include <string>

#include <gtest/gtest.h>

#include "net/server/command_checks.h"
#include "save/world_validator.h"
#include "sim/construction/part_kind.h"
#include "tests/net/server/command_rig.h"
#include "tests/support/placed_part_worlds.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"

namespace korvale::net {
namespace {

using test::CommandRig;
using test::commandOf;
using korvale::test::itemOf;

// Reduces a world to its save text so that one string comparison covers everything the save
// writes. State held outside that text, such as worldChanged, needs its own check.
std::string saveText(const World& world)
{
    std::string message;
    return serializeWorld(world, message);
}

using Frames = std::vector<std::pair<char, std::string>>;

// Takes the payload as raw text, so a test can send something no ClientCommand would produce. The
// frames are drained on each call, so the result belongs to this payload alone.
Frames sendPayload(CommandRig& rig, const std::string& payload)
{
    rig.server.handleCommandFrame(rig.connection(1), payload);
    return rig.takeFrames(1);
}

TEST(CommandIntake, FortyCommandsASecondThenTheConnectionCloses)
{
    CommandRig rig(emptyHandedWorld());
    for (int i = 0; i < 40; ++i) {
        // Malformed and valid payloads alternate, twenty of each, so the forty-first is refused
        // only if both sorts count. Uptime is not advanced in between, which keeps them all inside
        // one second.
        sendPayload(rig, i % 2 == 0 ? "garbage" : writeCommand(commandOf(CommandType::AimShotgun)));
        // A malformed payload marks the connection as closing. Clearing the flag each round means
        // the final check can only be met by the forty-first command.
        rig.connection(1).closing = false;
    }
    const Frames frames = sendPayload(rig, writeCommand(commandOf(CommandType::AimShotgun)));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], (std::pair<char, std::string>{'E', "Too many gameplay commands. Reconnect and slow down."}));
    EXPECT_TRUE(rig.connection(1).closing);
}

TEST(CommandIntake, MalformedCommandsCloseTheConnection)
{
    ClientCommand big = commandOf(CommandType::AimShotgun);
    big.float0 = 1e7f;
    ClientCommand far = commandOf(CommandType::AimShotgun);
    far.pointB.z = -1e7;
    ClientCommand badName = commandOf(CommandType::RenameStorage);
    badName.text = std::string(49, 'a');
    // Each payload breaks the format in its own way: a trailing extra token, command number 74, a
    // float of 1e7, a coordinate of -1e7, a 49-character name, and 1025 spaces.
    const std::string cases[] = {
        writeCommand(commandOf(CommandType::AimShotgun)) + " 1",
        writeCommand(commandOf(74)),
        writeCommand(big),
        writeCommand(far),
        writeCommand(badName),
        std::string(1025, ' '),
    };
    for (const std::string& payload : cases) {
        SCOPED_TRACE(payload.substr(0, 60));
        // A fresh rig per case, because the previous payload left its connection closing.
        CommandRig rig(emptyHandedWorld());
        const std::string before = saveText(rig.s.world);
        const Frames frames = sendPayload(rig, payload);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0], (std::pair<char, std::string>{'E', "Invalid gameplay command."}));
        EXPECT_TRUE(rig.connection(1).closing);
        EXPECT_EQ(saveText(rig.s.world), before);
    }
}

TEST(CommandIntake, PositionsOutsideTheWorldAreRefusedWithoutClosing)
{
    ClientCommand wide = commandOf(CommandType::DropItem);
    // Unlike the 1e7 values in the malformed cases, 2e6 here and the height of 2e4 below get
    // through parsing. The refusal is therefore an ordinary notice and the connection stays open.
    wide.pointA.x = 2e6;
    ClientCommand high = commandOf(CommandType::PlaceHeldPart);
    high.placement.position.y = 2e4;
    for (const ClientCommand& command : {wide, high}) {
        CommandRig rig(emptyHandedWorld());
        // The world and the player each carry a hotbar, so the plank goes into both to keep them
        // in agreement.
        rig.s.world.hotbar[4] = itemOf(kindValue(ItemKind::WeatheredPlank));
        rig.player(1).hotbar[4] = itemOf(kindValue(ItemKind::WeatheredPlank));
        const std::string before = saveText(rig.s.world);
        EXPECT_EQ(rig.send(command), "This action is unavailable here.");
        EXPECT_FALSE(rig.connection(1).closing);
        EXPECT_EQ(saveText(rig.s.world), before);
    }
}

TEST(CommandIntake, ACommandLeavingAnInvalidWorldIsRolledBack)
{
    CommandRig rig(emptyHandedWorld());
    rig.s.world.dayMinutes = 5.0f;  // outside what the validator accepts
    const std::string before = saveText(rig.s.world);
    std::string sentence;
    ASSERT_FALSE(validateWorld(rig.s.world, sentence));
    // The same command succeeds on a valid world in the next test, so the refusal here comes from
    // the state of the world and not from the aim itself.
    ClientCommand aim = commandOf(CommandType::AimShotgun);
    aim.flag = true;
    EXPECT_EQ(rig.send(aim), sentence.empty() ? "This action is unavailable here." : sentence);
    EXPECT_EQ(saveText(rig.s.world), before);
    EXPECT_FALSE(rig.s.worldChanged);
}

TEST(CommandIntake, SuccessOwesEveryoneASnapshotAndKeepsThePlayer)
{
    CommandRig rig(emptyHandedWorld());
    // Starting from zero shows that the 0.05 checked below was set by the command.
    rig.s.snapshotTimer = 0.0f;
    ClientCommand aim = commandOf(CommandType::AimShotgun);
    aim.flag = true;
    EXPECT_EQ(rig.send(aim), "");
    EXPECT_EQ(rig.s.snapshotTimer, 0.05f);
    EXPECT_TRUE(rig.s.worldChanged);
    EXPECT_FALSE(rig.connection(1).closing);
}

TEST(CommandIntake, PouringTimeIsBudgeted)
{
    CommandRig rig(emptyHandedWorld());
    ClientCommand pour = commandOf(CommandType::Pour);
    pour.float0 = 0.1f;
    rig.s.uptime = 10.0;
    rig.send(pour);  // refused later (no vessel), but the budget is spent
    // The expected stamp is uptime less a credit of 0.1 s, plus the time poured. As 0.1f is
    // slightly more than 0.1, the stamp lands just above 10.0.
    EXPECT_DOUBLE_EQ(rig.connection(1).pourBudgetStamp, 10.0 - (0.1 - static_cast<double>(0.1f)));
    rig.s.uptime = 10.05;
    rig.send(pour);
    const double second = rig.connection(1).pourBudgetStamp;
    // Only about 0.05 s has built up since the first stamp, so the 0.1 s request moves the stamp
    // to the current uptime and not to 10.1.
    EXPECT_NEAR(second, 10.05, 1e-6);
    // A gap of 0.00005 s is too little to pour with, and the refusal must leave the stamp where it
    // was.
    rig.s.uptime = second + 0.00005;
    EXPECT_EQ(rig.send(pour), "Wait for the next pouring moment.");
    EXPECT_EQ(rig.connection(1).pourBudgetStamp, second);
    pour.float0 = 0.5f;  // not limited here; the pour itself refuses it
    // Uptime has not moved, so a budget check would have given the waiting notice again. The
    // different sentence shows that this amount went past it.
    EXPECT_EQ(rig.send(pour), "Invalid physical pour request.");
}

TEST(CommandFaults, PropsAndRegistersNeedTheServersReach)
{
    struct Case { const char* name; uint64_t prop; CommandType type; const char* farNotice; };
    const Case cases[] = {
        {"take the table", fuelStationTableId, CommandType::TakeProp, "That prop is out of reach or has already been salvaged."},
        {"dismantle the pallet", fuelStationPalletId, CommandType::DismantleProp, "That prop is out of reach or has already been salvaged."},
        {"search the register", fuelStationRegisterId, CommandType::SearchRegister, "That register is out of reach."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientCommand command = commandOf(c.type);
        command.worldId = c.prop;
        {
            // The near run shows that the command works beside the prop, so the refusal in the far
            // run comes down to the 4.0 offset.
            World world = besidePropWorld(c.prop);
            world.hotbar[1] = itemOf(kindValue(ItemKind::HandSaw));  // a hand saw for the pallet
            CommandRig rig(std::move(world));
            EXPECT_EQ(rig.send(command), "");
            EXPECT_TRUE(rig.s.worldChanged);
        }
        CommandRig rig(besidePropWorld(c.prop));
        rig.player(1).position.x += 4.0;
        // Applied before the text is taken, so the moved position is already part of it and does
        // not show up as a difference.
        rig.player(1).applyTo(rig.s.world);
        const std::string before = saveText(rig.s.world);
        EXPECT_EQ(rig.send(command), c.farNotice);
        EXPECT_EQ(saveText(rig.s.world), before);
    }
}

TEST(CommandFaults, BedsNeedTheServersReach)
{
    for (const CommandType type : {CommandType::ClaimBed, CommandType::SleepInBed}) {
        SCOPED_TRACE(commandNumber(type));
        World world = emptyHandedWorld();
        // The bed's id has to be taken before the world is moved into the rig; it then travels in
        // a0.
        const int32_t bed = addPartAt(world, kindValue(PartKind::Bedroll), 0, Vec3{30.0, 0.05, 8.0});
        CommandRig rig(std::move(world));
        ClientCommand c = commandOf(type);
        c.a0 = bed;
        const std::string before = saveText(rig.s.world);
        EXPECT_EQ(rig.send(c), "Move closer to that part.");
        EXPECT_EQ(saveText(rig.s.world), before);
    }
}

TEST(CommandFaults, OilFromASlotOutsideTheHotbarIsRefused)
{
    for (const int32_t slot : {-1, 7, 1000}) {
        CommandRig rig(World{});
        rig.player(1).position = rig.s.world.jeepPosition;
        // Standing 2.0 from the jeep keeps distance from being the reason for refusal, leaving the
        // slot in a2.
        rig.player(1).position.x += 2.0;
        rig.player(1).applyTo(rig.s.world);
        ClientCommand oil = commandOf(CommandType::AddEngineOil);
        oil.a2 = slot;
        const std::string before = saveText(rig.s.world);
        EXPECT_EQ(rig.send(oil), "Select a vessel of oil on the hotbar.");
        EXPECT_EQ(saveText(rig.s.world), before);
    }
}

TEST(InputIntake, StoresClampedControlsAndRefusesBadFrames)
{
    CommandRig rig(emptyHandedWorld());
    InputSample sample;
    sample.input.forward = 3.0f;
    sample.input.right = -0.5f;
    sample.input.jump = true;
    sample.yaw = 7.0f;
    sample.pitch = 2.0f;
    sample.posture = 1;
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(sample));
    const PlayerState& ann = rig.player(1);
    // Forward is stored in inputMoveX and right in inputMoveZ. Forward is cut from 3.0 to 1.0,
    // while -0.5 is within range and passes unchanged.
    EXPECT_EQ(ann.inputMoveX, 1.0f);
    EXPECT_EQ(ann.inputMoveZ, -0.5f);
    EXPECT_TRUE(ann.inputFlags[2]);
    // Yaw wraps by a full turn, so 7.0 becomes about 0.717, whereas pitch is clamped, from 2.0 to
    // 1.45.
    EXPECT_FLOAT_EQ(ann.yaw, 7.0f - 6.2831855f);
    EXPECT_EQ(ann.pitch, 1.45f);
    EXPECT_EQ(ann.body.posture, Posture::Crouching);
    // Releasing jump must not clear the earlier press, or a tap shorter than a tick would be lost.
    sample.input.jump = false;
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(sample));
    EXPECT_TRUE(rig.player(1).inputFlags[2]);  // pending until the tick uses it
    EXPECT_TRUE(rig.takeFrames(1).empty());

    sample.posture = 7;
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(sample));
    EXPECT_EQ(rig.takeFrames(1), (Frames{{'E', "Invalid player input."}}));
    // An overlong frame gets a different sentence from a sample with a bad posture. The second
    // connection is used because the first has already been sent an error.
    rig.server.handleInputFrame(rig.connection(2), std::string(257, ' '));
    EXPECT_EQ(rig.takeFrames(2), (Frames{{'E', "Invalid input packet."}}));
}

TEST(InputIntake, ASleeperWakesOnlyOnRealMovement)
{
    CommandRig rig(emptyHandedWorld());
    // Zero is a real bed here; -1 is the value for not sleeping.
    rig.player(1).sleepingBed = 0;
    rig.player(1).body.posture = Posture::LyingOnBack;
    InputSample sample;
    // The wake threshold lies between this 0.005 and the 0.02 sent next, so slight stick drift
    // does not end sleep.
    sample.input.forward = 0.005f;
    sample.posture = 0;
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(sample));
    EXPECT_EQ(rig.player(1).sleepingBed, 0);
    sample.input.forward = 0.02f;
    sample.posture = 2;
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(sample));
    EXPECT_EQ(rig.player(1).sleepingBed, -1);
    EXPECT_EQ(rig.player(1).wakeGrace, 1.0f);
    EXPECT_NE(rig.player(1).body.posture, Posture::Crawling);  // that frame's request is ignored
    sample.posture = 5;
    rig.server.handleInputFrame(rig.connection(1), writeInputSample(sample));
    EXPECT_NE(rig.player(1).body.posture, Posture::LyingOnBack);  // not during the wake grace
}

}  // namespace
}  // namespace korvale::net
