/*
 * Checks how finishes are written as text, read back into a world, and derived from the world seed
 * by the legacy weathering. The text holds addresses and finishes but no records, so reading needs
 * a world that already contains the same targets; paintedWorld() supplies it for both directions.
 * The count in the header has to match the targets of that world, seven for the fixture and two
 * for a default world. readBodywork() starts after the leading keyword, which the round trip
 * consumes itself and the literal inputs leave out. Refusals are told apart by their exact
 * sentences, so changing the wording breaks these tests.
 */
#include "save/bodywork_section.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "save/finish_checks.h"
#include "save/text_tokens.h"
#include "tests/support/records.h"
#include "tests/support/save_text.h"
#include "world/resource_history.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;
using test::partOf;
using test::SaveTextInput;
using test::writeSaveText;

// Leaves the crop at its default, origin 0 0 and size 1 1, so a world painted only through this
// helper is still written as revision 1.
Finish paint(uint32_t seed, float wearA, float wearB)
{
    Finish finish;
    finish.weatherSeed = seed;
    finish.wearA = wearA;
    finish.wearB = wearB;
    return finish;
}

// One finish-bearing target of every category, beside records whose kinds carry none:
// a plank part, a wrench in the pack.
World paintedWorld()
{
    // The ids chosen here reappear as addresses in the expected texts. The first number of a
    // finish line is the category: 0 jeep body, 1 jeep component, 2 part, 3 pack entry, 4 hotbar
    // slot, 5 storage entry, 6 loose item.
    World world;
    world.parts.push_back(
        partOf(5, kindValue(PartKind::CorrugatedMetalSheet), 0, {0.0, 0.0, 0.0}));              // corrugated sheet
    world.parts.push_back(partOf(6, kindValue(PartKind::WeatheredPlank), 0, {2.0, 0.0, 0.0}));  // plank
    world.pack.entries.push_back(
        InventoryEntry{1, itemOf(kindValue(ItemKind::CorrugatedMetalSheet)), 0, 0, false, false});
    world.pack.entries.push_back(InventoryEntry{2, itemOf(kindValue(ItemKind::Wrench)), 4, 0, false, false});
    // Hotbar items are addressed by slot index, so this one is written as "finish 4 5".
    world.hotbar[5] = itemOf(kindValue(ItemKind::Hood));
    Storage storage;
    // A storage entry needs both numbers of its address: storage 3, entry 2 gives "finish 5 3 2".
    // The other categories leave the third number at 0.
    storage.id = 3;
    storage.contents.entries.push_back(
        InventoryEntry{2, itemOf(kindValue(ItemKind::CorrugatedMetalSheet)), 0, 0, false, false});
    world.storages.push_back(storage);
    LooseItem loose;
    loose.id = 8;
    loose.item = itemOf(kindValue(ItemKind::FlatMetalSheet));
    world.looseItems.push_back(loose);
    return world;
}

TEST(BodyworkSection, PlainWorldWritesRevisionOneWithTwoLines)
{
    const World world;
    const std::string text = writeSaveText([&](std::ostream& out) { writeBodyworkSection(out, world); });
    // The jeep body and jeep component 7 are targets even without any records, hence a count of 2.
    // The empty hotbar adds no lines.
    EXPECT_EQ(text, "bodywork 1 2\nfinish 0 0 0 0 0 0\nfinish 1 7 0 0 0 0\n");
}

TEST(BodyworkSection, OneCropMakesEveryLineCarryCrops)
{
    World world = paintedWorld();
    world.parts[0].finish = paint(4, 0.25f, 0.5f);
    // Changing the width alone is enough to switch the whole section to revision 2. Lines with a
    // default crop then spell it out as "0 0 1 1", because the revision fixes how many numbers a
    // line has.
    world.parts[0].finish.cropSize.x = 0.5;
    const std::string text = writeSaveText([&](std::ostream& out) { writeBodyworkSection(out, world); });
    EXPECT_EQ(text,
              "bodywork 2 7\n"
              "finish 0 0 0 0 0 0 0 0 1 1\n"
              "finish 1 7 0 0 0 0 0 0 1 1\n"
              "finish 2 5 0 4 0.25 0.5 0 0 0.5 1\n"
              "finish 3 1 0 0 0 0 0 0 1 1\n"
              "finish 4 5 0 0 0 0 0 0 1 1\n"
              "finish 5 3 2 0 0 0 0 0 1 1\n"
              "finish 6 8 0 0 0 0 0 0 1 1\n");
}

TEST(BodyworkSection, EveryTargetReadsBackItsFinish)
{
    // The second pass differs only in the crop of the loose item, so both line formats are checked
    // with the same seeds and wear.
    for (const bool cropped : {false, true}) {
        SCOPED_TRACE(cropped ? "revision 2" : "revision 1");
        World world = paintedWorld();
        world.jeepBodyFinish = paint(11, 0.5f, 0.125f);
        world.jeepComponentFinish[7] = paint(12, 1.0f, 0.0f);
        // 0.1f and 0.2f have no exact binary form, so the final equality holds only if the writer
        // prints enough digits to restore the same float.
        world.parts[0].finish = paint(13, 0.1f, 0.2f);
        world.pack.entries[0].item.finish = paint(14, 0.3f, 0.4f);
        // 4294967295 is the largest uint32_t, which would be lost if the seed passed through a
        // signed 32-bit value.
        world.hotbar[5].finish = paint(4294967295u, 0.0f, 1.0f);
        world.storages[0].contents.entries[0].item.finish = paint(16, 0.7f, 0.8f);
        world.looseItems[0].item.finish = paint(17, 0.9f, 0.95f);
        if (cropped) {
            // The crop touches the right edge exactly, 0.25 + 0.75 = 1, and stays inside at the
            // bottom, 0.5 + 0.125 = 0.625.
            world.looseItems[0].item.finish.cropOrigin = {0.25, 0.5};
            world.looseItems[0].item.finish.cropSize = {0.75, 0.125};
        }
        const std::string text = writeSaveText([&](std::ostream& out) { writeBodyworkSection(out, world); });

        // Starts from the fixture without the paint, so the finishes compared below can only have
        // come from the text.
        World read = paintedWorld();
        SaveTextInput input(text);
        ASSERT_TRUE(expectKeyword(input.in, "bodywork"));
        std::string failure;
        ASSERT_TRUE(readBodywork(input.in, read, failure)) << failure;
        EXPECT_EQ(read, world);
    }
}

TEST(BodyworkSection, RefusesWithItsSentences)
{
    // Six good records for everything but the jeep body. Each case puts its own text in front,
    // normally one record, which brings the total to seven.
    const std::string valid = " finish 1 7 0 0 0 0 finish 2 5 0 0 0 0 finish 3 1 0 0 0 0 finish 4 5 0 0 0 0"
                              " finish 5 3 2 0 0 0 finish 6 8 0 0 0 0";
    const std::string crops = " finish 1 7 0 0 0 0 0 0 1 1 finish 2 5 0 0 0 0 0 0 1 1 finish 3 1 0 0 0 0 0 0 1 1"
                              " finish 4 5 0 0 0 0 0 0 1 1 finish 5 3 2 0 0 0 0 0 1 1 finish 6 8 0 0 0 0 0 0 1 1";
    struct Case { const char* name; std::string text; const char* sentence; };
    // The bad value sits in the header or the first records, so reading stops there. The sentence
    // shows the stage: header, finish numbers, crop numbers, then target and value rules. Part 6
    // is the plank and has no finish, "finish 1 7" repeats the first line of the common tail, and
    // a crop origin of 0.5 with width 0.6 ends at 1.1, past the edge.
    const Case cases[] = {
        {"revision 3", "3 7 finish 0 0 0 0 0 0" + valid, "Bodywork record count or revision is invalid."},
        {"count 6", "1 6 finish 0 0 0 0 0 0" + valid, "Bodywork record count or revision is invalid."},
        {"count 8", "1 8 finish 0 0 0 0 0 0" + valid, "Bodywork record count or revision is invalid."},
        {"no header", "x", "Bodywork record count or revision is invalid."},
        {"other keyword", "1 7 finis 0 0 0 0 0 0" + valid, "Bodywork finish is malformed."},
        {"seed 4294967296", "1 7 finish 0 0 0 4294967296 0.5 0" + valid, "Bodywork finish is malformed."},
        {"wear missing", "1 7 finish 0 0 0 5 0.5 finish" + valid, "Bodywork finish is malformed."},
        {"crop cut short", "2 7 finish 0 0 0 0 0 0 0 0 1 x" + crops, "Bodywork crop is malformed."},
        {"unknown part", "1 7 finish 0 0 0 0 0 0 finish 2 6 0 0 0 0" + valid,
         "Bodywork target is missing, repeated or invalid."},
        {"repeated key", "1 7 finish 1 7 0 0 0 0" + valid, "Bodywork target is missing, repeated or invalid."},
        {"a jeep slot without finish", "1 7 finish 1 3 0 0 0 0" + valid,
         "Bodywork target is missing, repeated or invalid."},
        {"seed 0 with wear", "1 7 finish 0 0 0 0 0.2 0" + valid, "Bodywork target is missing, repeated or invalid."},
        {"wear above 1", "1 7 finish 0 0 0 9 1.5 0" + valid, "Bodywork target is missing, repeated or invalid."},
        {"crop 0.5 + 0.6", "2 7 finish 0 0 0 9 0.1 0 0.5 0 0.6 1" + crops,
         "Bodywork target is missing, repeated or invalid."},
        {"crop width 0", "2 7 finish 0 0 0 9 0.1 0 0 0 0 1" + crops,
         "Bodywork target is missing, repeated or invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = paintedWorld();
        SaveTextInput input(c.text);
        std::string failure;
        EXPECT_FALSE(readBodywork(input.in, world, failure));
        EXPECT_EQ(failure, c.sentence);
    }
}

TEST(BodyworkSection, SeedZeroWithoutWearAndTheHighestSeedAreAccepted)
{
    World world = paintedWorld();
    // Seed 0 is legal as long as both wear values are 0, as in the last six records; the same seed
    // with wear 0.2 is refused in the test above.
    SaveTextInput input("1 7 finish 0 0 0 4294967295 0.2 0 finish 1 7 0 0 0 0 finish 2 5 0 0 0 0"
                        " finish 3 1 0 0 0 0 finish 4 5 0 0 0 0 finish 5 3 2 0 0 0 finish 6 8 0 0 0 0");
    std::string failure;
    ASSERT_TRUE(readBodywork(input.in, world, failure)) << failure;
    EXPECT_EQ(world.jeepBodyFinish, paint(4294967295u, 0.2f, 0.0f));
}

TEST(LegacyBodywork, WeathersEveryTargetFromSeedAndIds)
{
    World world = paintedWorld();
    weatherLegacyBodywork(world);
    EXPECT_TRUE(world.migratedOnLoad);
    // Seeds as derived by an independent implementation of the mixing for seed 1977.
    EXPECT_EQ(world.jeepBodyFinish, weatheredFinish(2675037196u, 0.65f));
    // Fixed seeds pin the mixing itself: a change to it would give the same world other finishes,
    // which comparing two runs of the same code could not reveal.
    EXPECT_EQ(world.jeepComponentFinish[7], weatheredFinish(1268481589u, 0.65f));
    EXPECT_EQ(world.parts[0].finish, weatheredFinish(4110361665u, 0.65f));
    EXPECT_EQ(world.storages[0].contents.entries[0].item.finish, weatheredFinish(2925117474u, 0.65f));
    // These three are held to the general rules only. The seed must not be 0, since a finish with
    // seed 0 may not carry wear.
    for (const Finish* finish : {&world.pack.entries[0].item.finish, &world.hotbar[5].finish,
                                 &world.looseItems[0].item.finish}) {
        EXPECT_NE(finish->weatherSeed, 0u);
        EXPECT_TRUE(isValidFinish(*finish));
    }
    // Targets whose kinds carry no finish, and the other jeep slots, stay pristine.
    EXPECT_EQ(world.parts[1].finish, Finish{});
    EXPECT_EQ(world.pack.entries[1].item.finish, Finish{});
    EXPECT_EQ(world.hotbar[0].finish, Finish{});
    EXPECT_EQ(world.jeepComponentFinish[3], Finish{});
}

TEST(LegacyBodywork, WeatheringDependsOnlyOnTheSeedAndIds)
{
    World once = paintedWorld();
    weatherLegacyBodywork(once);
    World twice = once;
    // Weathering a second time replaces the finishes with the same values; wear does not add up.
    weatherLegacyBodywork(twice);
    EXPECT_EQ(twice, once);

    // Moved records, other positions and an old finish change nothing.
    World moved = paintedWorld();
    // After the swap the sheet with id 5 is at index 1, so it is compared with index 0 of the
    // unmoved world. A seed taken from the position in the list would fail here.
    std::swap(moved.parts[0], moved.parts[1]);
    moved.parts[1].position = {40.0, 1.0, -3.0};
    moved.looseItems[0].item.finish = paint(99, 0.5f, 0.5f);
    weatherLegacyBodywork(moved);
    EXPECT_EQ(moved.parts[1].finish, once.parts[0].finish);
    EXPECT_EQ(moved.looseItems[0].item.finish, once.looseItems[0].item.finish);

    World reseeded = paintedWorld();
    reseeded.seed = 1978;
    weatherLegacyBodywork(reseeded);
    EXPECT_NE(reseeded.jeepBodyFinish.weatherSeed, once.jeepBodyFinish.weatherSeed);
    // A pack entry and a loose item of the same id still differ by their category.
    World sameIds = paintedWorld();
    // Gives the loose item the id of the sheet in the pack, leaving the category as the difference
    // between the two addresses.
    sameIds.looseItems[0].id = 1;
    weatherLegacyBodywork(sameIds);
    EXPECT_NE(sameIds.looseItems[0].item.finish.weatherSeed, sameIds.pack.entries[0].item.finish.weatherSeed);
}

}  // namespace
}  // namespace korvale
