/*
 * Takes one usage sample before and one after deliberate memory and processor use, and compares
 * them.
 */
#include "platform/process_usage.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvale {
namespace {

TEST(SampleProcessUsage, ReadsResidentMemoryAndGrowingProcessorTime)
{
    const ProcessUsageSample before = sampleProcessUsage();
    ASSERT_TRUE(before.memoryKnown);
    ASSERT_TRUE(before.processorKnown);
    EXPECT_GT(before.residentBytes, 0u);
    EXPECT_EQ(before.residentBytes % 4096u, 0u);

    // Touch 64 MiB and burn a little processor time.
    std::vector<char> block(64u << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096) {
        block[i] = static_cast<char>(i);
    }
    // Volatile, so that the compiler cannot drop the loop.
    volatile double sink = 0.0;
    for (int i = 0; i < 2'000'000; ++i) {
        sink = sink + i * 0.5;
    }
    const ProcessUsageSample after = sampleProcessUsage();
    // Asking for 48 of the 64 MiB leaves room for other memory given back meanwhile.
    EXPECT_GE(after.residentBytes, before.residentBytes + (48u << 20));
    EXPECT_GT(after.processorSeconds, before.processorSeconds);
    EXPECT_NE(block[4096], 1);
}

}  // namespace
}  // namespace korvale
