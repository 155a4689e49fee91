#include "net/protocol/random_source.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/protocol/random_hex.h"

namespace korvale::net {
namespace {

// More than one getrandom call returns at once, so the loop over partial reads runs: every
// byte is written, and every byte value turns up.
TEST(RandomSource, FillsEveryByteOfALargeBuffer)
{
    std::vector<unsigned char> bytes(1 << 20, 0);
    fillRandomBytes(bytes.data(), bytes.size());
    std::array<int, 256> seen{};
    for (const unsigned char byte : bytes) {
        ++seen[byte];
    }
    // About 4096 of each value; a buffer left partly unwritten would swell the zeros.
    EXPECT_LT(seen[0], 6000);
    EXPECT_GT(*std::min_element(seen.begin(), seen.end()), 3000);
}

TEST(RandomSource, DrawsDifferAndAnEmptyRequestWritesNothing)
{
    std::set<std::uint64_t> draws;
    for (int i = 0; i < 16; ++i) {
        std::uint64_t value = 0;
        fillRandomBytes(&value, sizeof value);
        draws.insert(value);
    }
    EXPECT_EQ(draws.size(), 16u);
    unsigned char untouched = 0x5A;
    fillRandomBytes(&untouched, 0);
    EXPECT_EQ(untouched, 0x5A);
}

TEST(RandomSource, NoncesAreSixtyFourHexDigitsAndDiffer)
{
    const std::string first = randomHexNonce();
    const std::string second = randomHexNonce();
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace korvale::net
