/*
 * Checks that the radio attachment text written from a World reads back to an equal World, and
 * that bad text is refused with a fixed sentence. Both directions start from the same two-radio
 * world: the written text is compared exactly, then read into a fresh copy whose radios have not
 * been mounted yet. The reader starts after the keyword, so the round trip takes that word off the
 * stream first, while the handwritten texts begin at the revision number.
 */
#include "save/radio_attachments.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/save_text.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::SaveTextInput;
using test::writeSaveText;

// Ids 4 and 9 leave a gap, so an id taken for an index would show up. Position and channel come
// from the id, so swapped radios would fail the comparison of whole worlds.
World twoRadioWorld()
{
    World world;
    for (int32_t id : {4, 9}) {
        RadioBeacon radio;
        radio.id = id;
        radio.position = {1.0, 0.5, id * 1.0};
        radio.channel = id;
        world.beacons.push_back(radio);
    }
    world.nextBeaconId = 10;
    return world;
}

TEST(RadioAttachments, StoresOnlyTheMounting)
{
    World world = twoRadioWorld();
    world.beacons[0].onJeep = true;
    world.beacons[0].yaw = 0.5f;
    world.beacons[1].assemblyId = 3;
    world.beacons[1].supportPartId = 12;
    world.beacons[1].pitch = -0.25f;
    world.beacons[1].roll = 0.1f;
    world.beacons[1].onRotatingFace = false;
    const std::string text = writeSaveText([&](std::ostream& out) { writeRadioAttachments(out, world); });
    // After revision 1 and count 2, each record holds id, jeep flag, assembly, support part, yaw,
    // pitch, roll and rotating-face flag. The roll 0.1f prints as 0.10000000149011612, the float's
    // value at double precision.
    EXPECT_EQ(text, "beacon_attachments 1 2\n4 1 0 0 0.5 0 0 1\n9 0 3 12 0 -0.25 0.10000000149011612 0\n");

    World read = twoRadioWorld();
    SaveTextInput input(text);
    std::string keyword;
    input.in >> keyword;
    std::string failure;
    ASSERT_TRUE(readRadioAttachments(input.in, read, failure)) << failure;
    EXPECT_EQ(read, world);

    // By id, in any order; position, channel and the rest stay as they were.
    World reordered = twoRadioWorld();
    SaveTextInput swapped("1 2 9 0 3 12 0 -0.25 0.10000000149011612 0 4 1 0 0 0.5 0 0 1");
    ASSERT_TRUE(readRadioAttachments(swapped.in, reordered, failure)) << failure;
    EXPECT_EQ(reordered, world);
}

TEST(RadioAttachments, RefusesWithItsSentences)
{
    struct Case { const char* name; const char* text; const char* sentence; };
    // The count must equal the world's two radios. "cut short" ends after six of the second
    // record's eight numbers.
    const Case cases[] = {
        {"count 1", "1 1 4 0 0 0 0 0 0 1", "Radio attachment footer is incomplete."},
        {"revision 2", "2 2 4 0 0 0 0 0 0 1 9 0 0 0 0 0 0 1", "Radio attachment footer is incomplete."},
        {"jeep flag 2", "1 2 4 2 0 0 0 0 0 1 9 0 0 0 0 0 0 1", "Radio attachment record is malformed."},
        {"pivot flag 2", "1 2 4 0 0 0 0 0 0 2 9 0 0 0 0 0 0 1", "Radio attachment record is malformed."},
        {"cut short", "1 2 4 0 0 0 0 0 0 1 9 0 0 0 0 0", "Radio attachment record is malformed."},
        {"same radio twice", "1 2 4 0 0 0 0 0 0 1 4 0 0 0 0 0 0 1", "Radio attachment record is malformed."},
        {"radio 5", "1 2 4 0 0 0 0 0 0 1 5 0 0 0 0 0 0 1", "Radio attachment refers to a missing radio."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoRadioWorld();
        SaveTextInput input(c.text);
        std::string failure;
        EXPECT_FALSE(readRadioAttachments(input.in, world, failure));
        EXPECT_EQ(failure, c.sentence);
    }
}

TEST(RadioAttachments, NoRadiosTakeACountOfZero)
{
    World world;
    std::string failure;
    SaveTextInput empty("1 0");
    EXPECT_TRUE(readRadioAttachments(empty.in, world, failure));
    // One record for a world without radios already fails on the count, before its id matters.
    SaveTextInput stray("1 1 9 0 0 0 0 0 0 1");
    EXPECT_FALSE(readRadioAttachments(stray.in, world, failure));
    EXPECT_EQ(failure, "Radio attachment footer is incomplete.");

    World one = twoRadioWorld();
    // With radio 9 gone the count of one fits, so the same text now fails on the id.
    one.beacons.pop_back();
    SaveTextInput missing("1 1 9 0 0 0 0 0 0 1");
    EXPECT_FALSE(readRadioAttachments(missing.in, one, failure));
    EXPECT_EQ(failure, "Radio attachment refers to a missing radio.");
}

}  // namespace
}  // namespace korvale
