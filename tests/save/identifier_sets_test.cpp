/*
 * Checks the text form of a set of 64-bit ids: a keyword, a count, then the ids. The writer emits
 * ascending order while the reader takes any order, but refuses repeats and counts above 100000.
 * Unlike the readers that start after their keyword, readIdentifierSet() consumes and checks it.
 */
#include "save/identifier_sets.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/save_text.h"

namespace korvale {
namespace {

using test::SaveTextInput;
using test::writeSaveText;

TEST(IdentifierSet, WritesAscendingAndReadsBack)
{
    // The hexadecimal id is 2^61 + 5 and the last one is 2^64 - 1, values that a double or a
    // signed 64-bit integer could not both hold.
    const std::set<uint64_t> ids{0x2000000000000005ULL, 7, 18446744073709551615ULL};
    const std::string text = writeSaveText([&](std::ostream& out) { writeIdentifierSet(out, "removed", ids); });
    EXPECT_EQ(text, "removed 3\n7\n2305843009213693957\n18446744073709551615\n");
    SaveTextInput input(text);
    std::set<uint64_t> read;
    ASSERT_TRUE(readIdentifierSet(input.in, "removed", read));
    EXPECT_EQ(read, ids);
}

TEST(IdentifierSet, AcceptsAnyOrderButNoRepeats)
{
    struct Case { const char* name; const char* text; bool accepted; std::size_t size; };
    // A refusal does not empty the set: "3 5 9 5" fails at the second 5 with 5 and 9 already
    // inside. An excessive count is refused before the first id, so the size stays 0.
    const Case cases[] = {
        {"descending", "suppressed 3 9 5 1", true, 3},
        {"empty", "suppressed 0", true, 0},
        {"repeated", "suppressed 3 5 9 5", false, 2},
        {"other keyword", "removed 1 5", false, 0},
        {"cut short", "suppressed 3 5 9", false, 2},
        {"not a number", "suppressed 2 5 x", false, 1},
        {"count 100001", "suppressed 100001 1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTextInput input(c.text);
        std::set<uint64_t> ids;
        EXPECT_EQ(readIdentifierSet(input.in, "suppressed", ids), c.accepted);
        EXPECT_EQ(ids.size(), c.size);
    }
}

TEST(IdentifierSet, TakesUpToAHundredThousand)
{
    std::string text = "removed 100000\n";
    // Descending order at the highest permitted count, one below the 100001 refused above.
    for (uint64_t id = 100000; id > 0; --id) {
        text += std::to_string(id) + "\n";
    }
    SaveTextInput input(text);
    std::set<uint64_t> ids;
    ASSERT_TRUE(readIdentifierSet(input.in, "removed", ids));
    EXPECT_EQ(ids.size(), 100000u);
}

}  // namespace
}  // namespace korvale
