/*
 * Tables accepted and refused request ids for isValidRequestId, with lengths on both sides of the
 * limit.
 */
#include "net/protocol/request_id.h"

#include <string>

#include <gtest/gtest.h>

namespace korvale::net {
namespace {

TEST(IsValidRequestId, AcceptsLettersDigitsUnderscoreAndDashUpTo64)
{
    struct Case {
        std::string id;
        bool valid;
    };
    // The explicit length 5 keeps the embedded zero byte and the 'x' after it, so the check must
    // look at the whole string and not stop at the zero.
    const Case cases[] = {
        {"a", true},
        {"Snap_2024-01", true},
        {std::string(64, 'z'), true},
        {"", false},
        {std::string(65, 'z'), false},
        {"has space", false},
        {"dot.ted", false},
        {"../up", false},
        {"slash/in", false},
        {"tab\t", false},
        {"\xc3\xa9t\xc3\xa9", false},  // letters outside ASCII
        {std::string("nul\0x", 5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isValidRequestId(c.id), c.valid);
    }
}

}  // namespace
}  // namespace korvale::net
