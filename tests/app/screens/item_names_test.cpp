/*
 * Checks the short names of item kinds at chosen numbers, at both ends of the table and far
 * outside it.
 */
#include "app/screens/item_names.h"
#include "world/item_kind.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvale {
namespace {

TEST(ItemShortName, NamesEveryKindOfTheTableAndNothingElse)
{
    struct Case {
        int32_t kind;
        const char* name;
    };
    // 116 is the last named kind and 117 the first number past it; the two INT limits catch
    // arithmetic on the index that would overflow.
    const Case cases[] = {
        {0, "Empty"},
        {1, "Board"},
        {47, "T8 troffer"},
        {55, "Bus windshield / dash"},
        {76, "12-gauge pump shotgun"},
        {80, "Jerry can"},
        {89, "12 V battery / 45 Ah"},
        {116, "Midget folding soft top"},
        {117, "Unknown"},
        {-1, "Unknown"},  // a corrupt record must not read before the table
        {INT_MIN, "Unknown"},
        {INT_MAX, "Unknown"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(itemShortName(c.kind), c.name) << c.kind;
    }
    // Finds gaps the samples above miss, such as a new kind added without a name.
    for (int32_t kind = 0; kind < itemKindCount; ++kind) {
        const std::string name = itemShortName(kind);
        EXPECT_FALSE(name.empty()) << kind;
        EXPECT_NE(name, "Unknown") << kind;
    }
}

}  // namespace
}  // namespace korvale
