/*
 * Checks that the fluids section of a save survives a write and a read, and that the reader turns
 * down damaged text with the right sentence. One world with eight vessels feeds both tests: it is
 * written to text, its contents are wiped in a copy, and the text, intact or altered, is read into
 * that copy. The world supplies the vessels and the section only their contents, so the copy must
 * keep the same entries, parts and ids for the records to find their targets.
 */
#include "sim/mechanics/fluids_section.h"

#include <gtest/gtest.h>

#include <string>

#include "save/number_text.h"
#include "sim/mechanics/fluid_mixture.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::itemOf;

// Seventeen significant digits are more than the nine a float needs, so amounts such as 1.0f /
// 3.0f come back to exactly the same value.
std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    out.precision(17);
    writeFluidsSection(out, world);
    return out.str();
}

bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    // The section reader starts after the keyword, so it has to be consumed here first. The check
    // is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    std::string keyword;
    in >> keyword;
    EXPECT_EQ(keyword, "fluids");
    return readFluidsSection(in, world, message);
}

// A vessel in every place the section records one, with amounts that need every digit:
// pack entry 1, hotbar slots 4..6 (slot 5 a stack of factory bottles), parts 1 and 3
// (a steel barrel), entry 2 of storage 7 and loose item 1; part 2 is a sheet, no vessel.
World vesselsEverywhereWorld()
{
    World world = pourWorld();
    world.pack.entries.push_back(
        InventoryEntry{1, itemOf(kindValue(ItemKind::SteelBarrel), FluidMixture{0.1f, 1.0f / 3.0f, 100.0f, 0.0f, true}),
                       0, 0, false, false});
    world.pack.entries.push_back(
        InventoryEntry{2, itemOf(kindValue(ItemKind::SmallChestHardware), 2), 4, 0, false, false});
    // Kept above the highest entry id in use, here 2.
    world.pack.nextEntryId = 3;
    world.findPart(pour::tank)->contents = FluidMixture{0.0f, 12.345678f, 0.0f, 1e-7f, true};
    world.parts.push_back(test::partOf(2, kindValue(PartKind::CorrugatedMetalSheet), 0, Vec3{}));
    Part barrel = test::partOf(3, kindValue(PartKind::SteelBarrel), 0, Vec3{3.0, 0.0, 3.0});
    // Empty but with the flag set, which is a different state from a fresh record whose flag is
    // clear.
    barrel.contents = FluidMixture{-0.0f, 0.0f, 0.0f, 0.0f, true};
    world.parts.push_back(barrel);
    Storage crate;
    crate.id = 7;
    // The entry has id 2 but sits at index 0, so the expected record "3 7 2" shows that entries
    // are addressed by id and not by position.
    crate.contents.entries.push_back(InventoryEntry{
        2, itemOf(kindValue(ItemKind::HeavyDutyRadiator), FluidMixture{13.99f, 0, 0, 0, true}), 0, 0, false, false});
    crate.contents.nextEntryId = 3;
    world.storages.push_back(crate);
    world.nextStorageId = 8;
    return world;
}

// Every vessel back to a fresh record, so that only a read can restore them.
World cleared(World world)
{
    // Works on the by-value copy, so the caller's world keeps its amounts for the later
    // comparison.
    for (InventoryEntry& entry : world.pack.entries) {
        entry.item.contents = FluidMixture{};
    }
    for (ItemRecord& slot : world.hotbar) {
        slot.contents = FluidMixture{};
    }
    for (Part& part : world.parts) {
        part.contents = FluidMixture{};
    }
    // Storage and loose items are reached by fixed index, so a further vessel added there needs
    // its own reset.
    world.storages[0].contents.entries[0].item.contents = FluidMixture{};
    world.looseItems[0].item.contents = FluidMixture{};
    return world;
}

TEST(FluidsSection, RoundTripsEveryVesselKind)
{
    const World world = vesselsEverywhereWorld();
    const std::string text = writeSection(world);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(text.rfind("fluids 1 8\n0 1 0 1 ", 0), 0u) << text;
    // The factory bottles are written as they are stored: flag clear, nothing in them.
    EXPECT_NE(text.find("\n1 5 0 0 0 0 0 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n3 7 2 1 "), std::string::npos) << text;
    EXPECT_NE(text.find("\n4 1 0 1 0 3 0 0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("\n2 2 0"), std::string::npos) << text;

    World read = cleared(world);
    // Without this guard the final comparison would pass even if the reader restored nothing.
    ASSERT_FALSE(read == world);
    std::string message;
    ASSERT_TRUE(readSection(text, read, message)) << message;
    EXPECT_TRUE(read == world);
    EXPECT_EQ(read.hotbar[pour::bottleSlot].contents, FluidMixture{});
    // With the flag clear, the effective mixture still reports 0.5 water although the stored
    // amounts are zero, so the read must not set the flag.
    EXPECT_EQ(itemFluidMixture(read.hotbar[pour::bottleSlot]).water, 0.5f);
}

TEST(FluidsSection, RefusesDamagedRecords)
{
    const World world = vesselsEverywhereWorld();
    const std::string text = writeSection(world);
    const std::size_t firstLineEnd = text.find('\n');
    const std::size_t secondLineEnd = text.find('\n', firstLineEnd + 1);
    const std::string header = text.substr(0, firstLineEnd + 1);
    const std::string firstRecord = text.substr(firstLineEnd + 1, secondLineEnd - firstLineEnd);
    const std::string rest = text.substr(secondLineEnd + 1);
    // The search starts before the closing newline; otherwise it would find that one and yield the
    // end of the text.
    const std::size_t lastLineStart = text.rfind('\n', text.size() - 2) + 1;

    struct Case {
        const char* name;
        std::string text;
        const char* sentence;
    };
    // Cases that swap a record replace just one, so the count stays 8 and the refusal comes from
    // the record itself. "Count one short" has 7 matching records, so it is refused because the
    // world holds 8 vessels. The overfilled barrel fails on the sum, 150 + 60 = 210.
    const Case cases[] = {
        {"count one short", "fluids 1 7\n" + rest, "Fluid records are incomplete."},
        {"count one over", "fluids 1 9\n" + text.substr(firstLineEnd + 1), "Fluid records are incomplete."},
        {"revision 2", "fluids 2 8\n" + text.substr(firstLineEnd + 1), "Fluid records are incomplete."},
        {"no count", "fluids 1", "Fluid records are incomplete."},
        {"same vessel twice", header + firstRecord + firstRecord + rest.substr(rest.find('\n') + 1),
         "Fluid record is invalid or duplicated."},
        {"unknown vessel", header + "2 99 0 1 0 0 0 0\n" + rest, "Fluid record is invalid or duplicated."},
        {"sheet is no vessel", header + "2 2 0 0 0 0 0 0\n" + rest, "Fluid record is invalid or duplicated."},
        {"barrel overfilled", header + "0 1 0 1 150 60 0 0\n" + rest, "Fluid record is invalid or duplicated."},
        {"amounts without the flag", header + "0 1 0 0 1 0 0 0\n" + rest, "Fluid record is invalid or duplicated."},
        {"stored flag 2", header + "0 1 0 2 0 0 0 0\n" + rest, "Fluid record is malformed."},
        {"id not a number", header + "0 x 0 1 0 0 0 0\n" + rest, "Fluid record is malformed."},
        {"amount not a number", header + "0 1 0 1 nan 0 0 0\n" + rest, "Fluid amounts are incomplete."},
        {"amounts cut short", text.substr(0, lastLineStart) + "4 1 0 1 0 3", "Fluid amounts are incomplete."},
    };
    // Each case gets a freshly cleared world, so nothing a refused read may have stored reaches
    // the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World read = cleared(world);
        std::string message;
        EXPECT_FALSE(readSection(c.text, read, message));
        EXPECT_EQ(message, c.sentence);
    }
}

}  // namespace
}  // namespace korvale
