#include "app/state/performance_monitor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "tests/support/temp_dir.h"

// Every allocation of the program is counted, so a test can show that a stretch of code
// allocates nothing. Every form of operator new and operator delete is replaced, on
// malloc and free: a sanitizer's runtime brings its own set, and a program that replaces
// only some of them either mixes the two (a mismatch report) or links both (a duplicate).
namespace {
std::atomic<long> allocations{0};

void* countedAllocation(std::size_t size, std::size_t alignment, bool throwing)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (size == 0) {
        size = 1;
    }
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (::posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    if (p == nullptr && throwing) {
        throw std::bad_alloc();
    }
    return p;
}

// Out of line, so that no caller sees free() next to the operator new that gave the
// pointer (the compiler would take that for a mismatch).
[[gnu::noinline]] void countedRelease(void* p) noexcept
{
    std::free(p);
}
}  // namespace

void* operator new(std::size_t size)
{
    return countedAllocation(size, 0, true);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size, 0, true);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocation(size, 0, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return countedAllocation(size, 0, false);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return countedAllocation(size, static_cast<std::size_t>(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return countedAllocation(size, static_cast<std::size_t>(alignment), true);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return countedAllocation(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return countedAllocation(size, static_cast<std::size_t>(alignment), false);
}
void operator delete(void* p) noexcept
{
    countedRelease(p);
}
void operator delete[](void* p) noexcept
{
    countedRelease(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    countedRelease(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    countedRelease(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    countedRelease(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    countedRelease(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    countedRelease(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    countedRelease(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedRelease(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    countedRelease(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    countedRelease(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    countedRelease(p);
}

namespace korvale {
namespace {

SampleRing ringOf(const std::vector<double>& values)
{
    SampleRing ring;
    for (double v : values) {
        ring.push(v);
    }
    return ring;
}

TEST(SampleRing, SummarisesTheValidSamples)
{
    struct Case {
        const char* name;
        std::vector<double> pushed;
        uint64_t count;
        RingSummary expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"empty", {}, 0, {0.0, 0.0, 0.0, 0.0}},
        {"one sample", {5.0}, 1, {5.0, 5.0, 5.0, 5.0}},
        {"unusable timings are dropped", {nan, inf, -inf, -1.0, 4.0, nan}, 1, {4.0, 4.0, 4.0, 4.0}},
        {"zero is a sample", {0.0, -0.0, 6.0}, 3, {2.0, 6.0, 6.0, 6.0}},
        // Nearest rank: ceil(0.95 x 4) = 4, so p95 of four samples is the largest.
        {"four samples", {3.0, 1.0, 4.0, 2.0}, 4, {2.5, 4.0, 4.0, 4.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleRing ring = ringOf(c.pushed);
        EXPECT_EQ(ring.count, c.count);
        const RingSummary s = ring.summary();
        EXPECT_DOUBLE_EQ(s.mean, c.expected.mean);
        EXPECT_DOUBLE_EQ(s.p95, c.expected.p95);
        EXPECT_DOUBLE_EQ(s.p99, c.expected.p99);
        EXPECT_DOUBLE_EQ(s.peak, c.expected.peak);
        EXPECT_DOUBLE_EQ(ring.mean(), c.expected.mean);
    }
}

TEST(SampleRing, DroppedTimingsLeaveEverySlotAlone)
{
    SampleRing ring = ringOf({1.0, 2.0});
    const SampleRing before = ring;
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1.0, -1e-300}) {
        ring.push(bad);
    }
    EXPECT_EQ(ring.values, before.values);
    EXPECT_EQ(ring.next, before.next);
    EXPECT_EQ(ring.count, before.count);
}

TEST(SampleRing, KeepsTheLast240AndRanksThemByNearestRank)
{
    SampleRing ring;
    // 1..240 shuffled by a stride prime to 240, so the order of pushes is not the order of values.
    for (int i = 0; i < 240; ++i) {
        ring.push(static_cast<double>((i * 7) % 240 + 1));
    }
    EXPECT_EQ(ring.count, 240u);
    EXPECT_EQ(ring.next, 0u);
    const RingSummary full = ring.summary();
    EXPECT_DOUBLE_EQ(full.mean, 120.5);
    EXPECT_DOUBLE_EQ(full.p95, 228.0);  // the 228th smallest
    EXPECT_DOUBLE_EQ(full.p99, 238.0);  // the 238th smallest
    EXPECT_DOUBLE_EQ(full.peak, 240.0);

    // The 241st push overwrites slot 0 (which held 1) and the count stays.
    ring.push(1000.0);
    EXPECT_EQ(ring.count, 240u);
    EXPECT_EQ(ring.next, 1u);
    EXPECT_EQ(ring.values[0], 1000.0);
    const RingSummary after = ring.summary();
    EXPECT_DOUBLE_EQ(after.peak, 1000.0);
    EXPECT_DOUBLE_EQ(after.mean, (120.5 * 240.0 - 1.0 + 1000.0) / 240.0);
}

TEST(PerformanceMonitor, CommitsOnlyAnOpenFrame)
{
    PerformanceMonitor m;
    // Scope times outside a frame and a commit without one change nothing.
    m.addScopeTime(PerformanceScope::Audio, 3.0);
    m.commitFrame();
    EXPECT_EQ(m.current[static_cast<std::size_t>(PerformanceScope::Audio)], 0.0);
    for (const SampleRing& ring : m.scopeRings) {
        EXPECT_EQ(ring.count, 0u);
    }

    m.beginFrame(16.0);
    m.addScopeTime(PerformanceScope::Network, 1.5);
    m.addScopeTime(PerformanceScope::Network, 0.5);  // several places add up
    m.addScopeTime(PerformanceScope::PresentWait, 4.0);
    EXPECT_TRUE(m.samplePending);
    m.commitFrame();
    EXPECT_FALSE(m.samplePending);
    EXPECT_EQ(m.frameRing.count, 1u);
    EXPECT_EQ(m.frameRing.values[0], 16.0);
    for (std::size_t i = 0; i < performanceScopeCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m.scopeRings[i].count, 1u);
    }
    EXPECT_EQ(m.scopeRings[static_cast<std::size_t>(PerformanceScope::Network)].values[0], 2.0);
    EXPECT_EQ(m.scopeRings[static_cast<std::size_t>(PerformanceScope::PresentWait)].values[0], 4.0);
    EXPECT_EQ(m.scopeRings[static_cast<std::size_t>(PerformanceScope::Update)].values[0], 0.0);

    // A second commit of the same frame pushes nothing more.
    m.commitFrame();
    EXPECT_EQ(m.scopeRings[0].count, 1u);

    // The next frame starts from zero; a frame drawn without an update records 0 ms.
    m.beginFrame(0.0);
    EXPECT_EQ(m.current[static_cast<std::size_t>(PerformanceScope::Network)], 0.0);
    m.commitFrame();
    EXPECT_EQ(m.frameRing.count, 2u);
    EXPECT_EQ(m.frameRing.values[1], 0.0);
    EXPECT_EQ(m.scopeRings[static_cast<std::size_t>(PerformanceScope::Network)].values[1], 0.0);
}

TEST(PerformanceMonitor, MeasuringAllocatesNothing)
{
    auto monitor = std::make_unique<PerformanceMonitor>();
    double sink = 0.0;
    const long before = allocations.load();
    for (int frame = 0; frame < 300; ++frame) {
        monitor->beginFrame(16.0 + frame % 5);
        monitor->addScopeTime(PerformanceScope::SceneSubmit, 2.0);
        monitor->decodeRing.push(0.25 * frame);
        monitor->commitFrame();
        const RingSummary s = monitor->frameRing.summary();
        sink += s.p99 + monitor->decodeRing.summary().mean;
    }
    EXPECT_EQ(allocations.load(), before);
    EXPECT_GT(sink, 0.0);
    // The counter does see allocations, so the zero above means something.
    auto probe = std::make_unique<std::vector<int>>(3);
    EXPECT_GT(allocations.load(), before);
}

TEST(CounterRate, IsZeroWhenACounterFallsBack)
{
    struct Case {
        uint64_t total, previous;
        double seconds, expected;
    };
    const Case cases[] = {
        {150, 50, 2.0, 50.0},
        {50, 50, 1.0, 0.0},
        {3, 90, 1.0, 0.0},  // a new connection started its totals over
        {std::numeric_limits<uint64_t>::max(), 0, 1.0, 18446744073709551615.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_DOUBLE_EQ(counterRate(c.total, c.previous, c.seconds), c.expected);
    }
}

struct ProcessSampling : ::testing::Test {
    test::TempDir data;
    std::unique_ptr<App> app;
    void SetUp() override
    {
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
    }
};

TEST_F(ProcessSampling, TheFirstSampleHasNoRatesTheNextOneSecondLaterHas)
{
    app->previousDecodedTotal = 7;  // what an earlier connection left
    app->sampleProcessStats();
    const int64_t first = app->lastProcessSampleTime;
    ASSERT_NE(first, 0);
    EXPECT_TRUE(app->processUsage.memoryKnown);
    EXPECT_GT(app->processUsage.residentBytes, 0u);
    EXPECT_TRUE(app->processUsage.processorKnown);
    EXPECT_EQ(app->cpuPercent, 0.0);
    EXPECT_EQ(app->decodedPerSecond, 0.0);
    EXPECT_EQ(app->previousDecodedTotal, 0u);  // the client's total now

    // Within the second nothing is sampled again.
    const ProcessUsageSample kept = app->processUsage;
    app->sampleProcessStats();
    EXPECT_EQ(app->lastProcessSampleTime, first);
    EXPECT_EQ(app->processUsage, kept);

    // Two seconds "later" with a whole CPU second less at the previous sample: at least
    // 50% of one core, and the counters that fell from 1000 to 0 give no rate.
    app->lastProcessSampleTime -= 2'000'000'000;
    app->processUsage.processorSeconds -= 1.0;
    app->previousDecodedTotal = 1000;
    app->previousReceivedTotal = 1000;
    app->previousCoalescedTotal = 1000;
    app->sampleProcessStats();
    EXPECT_GT(app->lastProcessSampleTime, first);
    EXPECT_GE(app->cpuPercent, 49.0);
    EXPECT_LT(app->cpuPercent, 100.0);
    EXPECT_EQ(app->decodedPerSecond, 0.0);
    EXPECT_EQ(app->receivedPerSecond, 0.0);
    EXPECT_EQ(app->coalescedPerSecond, 0.0);
    EXPECT_EQ(app->previousReceivedTotal, 0u);
}

TEST_F(ProcessSampling, KeepsTheCpuFigureWhenTheLastSampleHadNone)
{
    app->sampleProcessStats();
    app->lastProcessSampleTime -= 1'500'000'000;
    app->processUsage.processorKnown = false;
    app->cpuPercent = 42.0;
    app->sampleProcessStats();
    EXPECT_EQ(app->cpuPercent, 42.0);
    EXPECT_TRUE(app->processUsage.processorKnown);
}

}  // namespace
}  // namespace korvale
