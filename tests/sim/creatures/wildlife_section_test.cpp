/*
 * Writes the wildlife part of a save to text, reads it back and checks that damaged text is
 * refused with the right message. The block is a header with revision, animal count, region count
 * and clock, then one line per animal and one line of region ids. Most tests start from a valid
 * block and change one value through the text helpers, which address it by line and position. A
 * refused read must leave the world as it was, so those tests compare it with a copy taken before.
 */
#include "sim/creatures/wildlife_section.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "save/number_text.h"
#include "tests/support/wildlife_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

std::string writeSection(const World& world)
{
    detail::WorldTextOutput out;
    // 17 significant digits are enough for a double to come back exactly, which the round trip
    // test relies on.
    out.precision(17);
    writeWildlife(out, world);
    return out.str();
}

// Reads the keyword, as the save reader does, then the section.
bool readSection(const std::string& text, World& world, std::string& message)
{
    detail::WorldTextInput in(text.data(), text.size());
    std::string keyword;
    in >> keyword;
    EXPECT_EQ(keyword, "wildlife");
    return readWildlife(in, world, message);
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Puts back the newline that splitting removed from each line, so text ending in a newline is
// rebuilt exactly.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + '\n';
    }
    return text;
}

std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> result;
    std::istringstream in(line);
    for (std::string field; in >> field;) {
        result.push_back(field);
    }
    return result;
}

// A count below the number of values cuts the line short, which is how old and truncated records
// are made.
std::string joinFields(const std::vector<std::string>& values, std::size_t count)
{
    std::string line;
    for (std::size_t i = 0; i < count && i < values.size(); ++i) {
        line += (i == 0 ? "" : " ") + values[i];
    }
    return line;
}

// The section with value n (1-based) of one line replaced.
std::string withValue(const std::string& text, std::size_t line, std::size_t n, const std::string& value)
{
    // Lines count from 0, the header, but values from 1. The keyword is value 1 of the header, so
    // the revision is value 2 and the clock value 5.
    std::vector<std::string> lines = splitLines(text);
    std::vector<std::string> values = fields(lines[line]);
    values[n - 1] = value;
    lines[line] = joinFields(values, values.size());
    return joinLines(lines);
}

// The populated block as revision 1: the header says 1, each animal line keeps 16 values.
std::string legacyText()
{
    World world = populatedWildlifeWorld();
    // Revision 1 only allows states up to 8, so both animals get one it accepts; the second would
    // otherwise be dead in state 13.
    world.wildlife[0].state = 8;
    world.wildlife[1].state = 2;
    std::vector<std::string> lines = splitLines(writeSection(world));
    // Only the keyword and revision are replaced; the counts and the clock behind them stay.
    lines[0].replace(0, std::string("wildlife 2").size(), "wildlife 1");
    for (std::size_t i = 1; i <= 2; ++i) {
        lines[i] = joinFields(fields(lines[i]), 16);
    }
    return joinLines(lines);
}

TEST(WildlifeSection, EmptyBlockText)
{
    World world;
    world.wildlifeClock = 0.5f;
    const std::string text = writeSection(world);
    // With no regions their line is still written, which gives the second newline.
    EXPECT_EQ(text, "wildlife 2 0 0 0.5\n\n");
    World read;
    // The animal and the old message must both be gone after a successful read.
    read.wildlife.push_back(animalAt(read, 3, 1, 0.0, 0.0));
    std::string message = "stale";
    ASSERT_TRUE(readSection(text, read, message));
    EXPECT_EQ(message, "");
    EXPECT_TRUE(read.wildlife.empty());
    EXPECT_EQ(read.wildlifeClock, 0.5f);
}

TEST(WildlifeSection, PopulatedBlockRoundTrips)
{
    const World world = populatedWildlifeWorld();
    const std::string text = writeSection(world);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(text.rfind("wildlife 2 2 3 ", 0), 0u);
    const std::vector<std::string> lines = splitLines(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(fields(lines[1]).size(), 30u);
    // The values are the ids themselves, in ascending order. The last two are 2^40 and the largest
    // 64-bit number, which would be damaged by a narrower type or a double.
    EXPECT_EQ(lines[3], "3 1099511627776 18446744073709551615 ");

    World read;
    std::string message;
    ASSERT_TRUE(readSection(text, read, message)) << message;
    EXPECT_EQ(read.wildlife, world.wildlife);
    EXPECT_EQ(read.wildlifeSpawnRecord, world.wildlifeSpawnRecord);
    EXPECT_EQ(read.wildlifeClock, world.wildlifeClock);
    EXPECT_TRUE(read == world);
}

TEST(WildlifeSection, LegacyRevisionKeepsStatesUpToRetreat)
{
    World read;
    std::string message;
    ASSERT_TRUE(readSection(legacyText(), read, message)) << message;
    const World source = populatedWildlifeWorld();
    ASSERT_EQ(read.wildlife.size(), 2u);
    const WildlifeAnimal& coyote = read.wildlife[0];
    EXPECT_EQ(coyote.state, 8);
    // Health, threat and bite count lie beyond the 16 values of revision 1, so the reader fills
    // them in. The random state is value 16, the last one kept.
    EXPECT_EQ(coyote.health, 40.0f);
    EXPECT_EQ(coyote.threatId, -1);
    EXPECT_EQ(coyote.position, source.wildlife[0].position);
    EXPECT_EQ(coyote.randomState, source.wildlife[0].randomState);
    EXPECT_EQ(coyote.bitesStarted, 0u);
    // The source animal was dead, but the old record holds no health, so it comes back with a
    // jackrabbit's full 12.
    EXPECT_EQ(read.wildlife[1].health, 12.0f);

    World unchanged = populatedWildlifeWorld();
    const World before = unchanged;
    EXPECT_FALSE(readSection(withValue(legacyText(), 1, 3, "9"), unchanged, message));
    EXPECT_EQ(message, "Invalid legacy wildlife behavior");
    EXPECT_TRUE(unchanged == before);
}

TEST(WildlifeSection, DamagedTextIsRefused)
{
    const std::string good = writeSection(populatedWildlifeWorld());
    std::vector<std::string> truncated = splitLines(good);
    truncated[1] = joinFields(fields(truncated[1]), 12);
    std::vector<std::string> repeatedRegion = splitLines(good);
    // Still three ids, as the header promises, so the repeat is the only thing wrong.
    repeatedRegion[3] = "3 3 5 ";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"revision 3", withValue(good, 0, 2, "3"), "Invalid wildlife block header"},
        {"513 animals", withValue(good, 0, 3, "513"), "Invalid wildlife block header"},
        {"16385 regions", withValue(good, 0, 4, "16385"), "Invalid wildlife block header"},
        {"short animal line", joinLines(truncated), "Incomplete wildlife record"},
        {"bite committed 2", withValue(good, 1, 28, "2"), "Incomplete wildlife combat record"},
        {"legacy state 9", withValue(legacyText(), 1, 3, "9"), "Invalid legacy wildlife behavior"},
        {"repeated region", joinLines(repeatedRegion), "Invalid wildlife region list"},
        {"clock 1.01", withValue(good, 0, 5, "1.01"), "Invalid wildlife discovery clock"},
        {"id 0", withValue(good, 1, 1, "0"), "Invalid or repeated wildlife identity"},
        {"repeated id", withValue(good, 2, 1, fields(splitLines(good)[1])[0]),
         "Invalid or repeated wildlife identity"},
        {"random state 0", withValue(good, 2, 16, "0"), "Invalid or repeated wildlife identity"},
        {"kind 2", withValue(good, 1, 2, "2"), "Invalid wildlife type or state"},
        {"state -1", withValue(good, 1, 3, "-1"), "Invalid wildlife type or state"},
        {"home beyond the world", withValue(good, 1, 8, "2e7"), "Wildlife coordinate exceeds world limits"},
        {"health 41", withValue(good, 1, 17, "41"), "Invalid wildlife combat state"},
        {"dead with a threat", withValue(good, 2, 27, "5"), "Invalid wildlife combat state"},
        {"alive in state 13", withValue(good, 1, 3, "13"), "Invalid wildlife combat state"},
        {"speed 21", withValue(good, 1, 14, "21"), "Invalid wildlife motion state"},
        {"accumulator 1.5", withValue(good, 1, 15, "1.5"), "Invalid wildlife motion state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = populatedWildlifeWorld();
        const World before = world;
        std::string message;
        EXPECT_FALSE(readSection(c.text, world, message));
        EXPECT_EQ(message, c.message);
        // The read must check the whole block before it replaces anything, or an error late in the
        // text would leave a half-loaded world.
        EXPECT_TRUE(world == before);
    }
}

// Calls the validator directly on changed records, because reading text would stop some of these
// values earlier with a different message.
TEST(ValidateWildlife, RecordChecksTheTextCannotReach)
{
    const World good = populatedWildlifeWorld();
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(World&);
        const char* message;
    };
    const Case cases[] = {
        {"513 animals",
         [](World& w) {
             // Copies are added until there is one more than the limit, each with its own id, so a
             // repeated identity cannot be the cause of the refusal.
             for (uint64_t id = 100; w.wildlife.size() <= maxWildlife; ++id) {
                 w.wildlife.push_back(w.wildlife[0]);
                 w.wildlife.back().id = id;
             }
         },
         "Wildlife population exceeds its bounds"},
        {"clock exactly 1.01", [](World& w) { w.wildlifeClock = 1.01f; }, "Invalid wildlife discovery clock"},
        {"speed not finite", [](World& w) { w.wildlife[0].speed = std::numeric_limits<float>::infinity(); },
         "Invalid wildlife numeric value"},
        {"target not finite", [](World& w) { w.wildlife[1].targetZ = std::nan(""); },
         "Invalid wildlife numeric value"},
        {"alert not finite", [](World& w) { w.wildlife[0].alertTimer = std::nanf(""); },
         "Invalid wildlife combat numeric value"},
        {"dead and moving", [](World& w) { w.wildlife[1].speed = 0.5f; }, "Invalid wildlife combat state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = good;
        c.change(world);
        std::string message;
        EXPECT_FALSE(validateWildlife(world.wildlife, world.wildlifeSpawnRecord, world.wildlifeClock, message));
        EXPECT_EQ(message, c.message);
    }
    World edge = good;
    // A clock of exactly 1 is still valid, so the limit lies between this and the refused 1.01.
    edge.wildlifeClock = 1.0f;
    std::string message;
    EXPECT_TRUE(validateWildlife(edge.wildlife, edge.wildlifeSpawnRecord, edge.wildlifeClock, message)) << message;
}

}  // namespace
}  // namespace korvale
