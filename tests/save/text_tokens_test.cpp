/*
 * Checks the token readers for a keyword, a 0/1 flag and a vector of three numbers. Test texts are
 * wrapped in an input stream, and the checks look at the returned result and, where it matters, at
 * what stays in the stream or in the output variable.
 */
#include "save/text_tokens.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/save_text.h"

namespace korvale {
namespace {

using test::SaveTextInput;

TEST(ExpectKeyword, MatchesWholeWordsOnly)
{
    struct Case { const char* name; const char* text; bool matches; };
    const Case cases[] = {
        {"exact", "grid 1", true},
        {"after whitespace", " \n\t grid", true},
        {"longer word", "grids 1", false},
        {"shorter word", "gri 1", false},
        {"other case", "Grid 1", false},
        {"empty text", "", false},
        {"only blanks", "  \n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTextInput input(c.text);
        EXPECT_EQ(expectKeyword(input.in, "grid"), c.matches);
    }
}

TEST(ExpectKeyword, LeavesTheNextTokenToBeRead)
{
    SaveTextInput input("items 12 item 7");
    // The mismatch still consumes "items", so the next read yields 12. If the word were put back,
    // extracting the int would fail.
    EXPECT_FALSE(expectKeyword(input.in, "item"));
    int value = 0;
    ASSERT_TRUE(input.in >> value);
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(expectKeyword(input.in, "item"));
    ASSERT_TRUE(input.in >> value);
    EXPECT_EQ(value, 7);
}

TEST(ReadFlag, TakesOnlyZeroAndOne)
{
    struct Case { const char* name; const char* text; bool accepted; bool value; };
    const Case cases[] = {
        {"one", "1", true, true},
        {"zero", "0", true, false},
        {"two", "2", false, true},
        {"minus one", "-1", false, true},
        {"word", "yes", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveTextInput input(c.text);
        // Starts as true so that a refused text shows the variable untouched, while "0" has to
        // overwrite it.
        bool flag = true;
        EXPECT_EQ(readFlag(input.in, flag), c.accepted);
        EXPECT_EQ(flag, c.value);
    }
}

TEST(ReadVector3, ReadsXThenYThenZ)
{
    SaveTextInput input("1.5 -2 3e2 4 5 x");
    Vec3 v;
    ASSERT_TRUE(readVector3(input.in, v));
    EXPECT_EQ(v, (Vec3{1.5, -2.0, 300.0}));
    // What remains is 4, 5 and x, so the third component can't be read.
    EXPECT_FALSE(readVector3(input.in, v));
}

}  // namespace
}  // namespace korvale
