/*
 * Checks which road regions are wanted for a set of moving players and how a background worker
 * fills them. prefetchRegionsFor is tested on its own as a plain calculation from positions,
 * velocities and a budget. The RegionPrefetcher tests then pass movers to update and watch the
 * worker through a recording fill function that can be held at will. Since filling runs on another
 * thread, these tests wait on a condition variable instead of sleeping, and a worker that never
 * delivers shows as a hang.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "world/region_prefetcher.h"
#include "world/road_regions.h"

namespace korvale {
namespace {

using Regions = std::vector<PrefetchRegion>;

// The budget of a server of four players.
const std::size_t fourPlayers = prefetchRegionBudget(4);

// The regions rx0..rx1 by rz0..rz1 of seed 7, generation 4.
Regions square(int32_t rx0, int32_t rx1, int32_t rz0, int32_t rz1)
{
    // Both bounds are inclusive, so square(-1, 1, -1, 1) gives 3 x 3 = 9 regions.
    Regions out;
    for (int32_t z = rz0; z <= rz1; ++z) {
        for (int32_t x = rx0; x <= rx1; ++x) {
            out.push_back({7, 4, x, z});
        }
    }
    return out;
}

// Ignores order but not repeats: the sorted lists are compared whole, so a region listed twice
// makes them differ. It works on copies, leaving the caller's order intact for checks on which
// region comes first.
bool sameSet(Regions a, Regions b)
{
    const auto less = [](const PrefetchRegion& l, const PrefetchRegion& r) {
        return std::pair{l.regionX, l.regionZ} < std::pair{r.regionX, r.regionZ};
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return a == b;
}

Regions unite(Regions a, const Regions& b)
{
    for (const PrefetchRegion& r : b) {
        if (std::find(a.begin(), a.end(), r) == a.end()) {
            a.push_back(r);
        }
    }
    return a;
}

TEST(RegionPrefetcher, WantsTheBlockAroundEachMoverAndTheOneAhead)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        PrefetchMover mover;
        Regions expected;
    };
    // The first edge that will be crossed decides the extra block. In the row nearer the south
    // edge, z = 100 at speed 20 takes 5 seconds and x = 700 at speed 50 takes 14, so the block
    // grows by the row at z = -2. Through a corner the two blocks share four regions: 9 + 9 - 4 =
    // 14. Without a usable velocity only the block around the mover remains.
    const Case cases[] = {
        {"at rest", {700.0, 700.0, 0.0, 0.0}, square(-1, 1, -1, 1)},
        {"creeping", {700.0, 700.0, 0.05, 0.05}, square(-1, 1, -1, 1)},
        {"east", {700.0, 700.0, 50.0, 3.0}, square(-1, 2, -1, 1)},
        {"west, nearer the south edge", {700.0, 100.0, -50.0, -20.0}, square(-1, 1, -2, 1)},
        {"through a corner", {1436.0, 1436.0, 10.0, 10.0}, unite(square(-1, 1, -1, 1), square(0, 2, 0, 2))},
        {"negative region", {-10.0, -3000.0, 0.0, 0.0}, square(-2, 0, -3, -1)},
        {"not finite", {nan, 0.0, 1.0, 0.0}, {}},
        {"beyond the world", {1000001.0, 0.0, 1.0, 0.0}, {}},
        {"velocity not finite", {700.0, 700.0, nan, 1.0}, square(-1, 1, -1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Regions got = prefetchRegionsFor(7, 4, std::span(&c.mover, 1), fourPlayers);
        EXPECT_TRUE(sameSet(got, c.expected)) << got.size() << " regions";
        if (!got.empty()) {
            // The region the mover stands in comes first.
            EXPECT_EQ(got.front().regionX, static_cast<int32_t>(std::floor(c.mover.x / roadRegionSize)));
            // Floor matters for negative positions: x = -10 lies in region -1, while a bare cast
            // would cut the quotient to 0.
            EXPECT_EQ(got.front().regionZ, static_cast<int32_t>(std::floor(c.mover.z / roadRegionSize)));
        }
    }

    // Two movers: own regions first, shared regions once.
    const PrefetchMover two[] = {{700.0, 700.0, 0.0, 0.0}, {2000.0, 700.0, 0.0, 0.0}};
    const Regions both = prefetchRegionsFor(7, 4, two, fourPlayers);
    // Region (1, 0) is also a neighbour of the first mover, yet it must come second because it is
    // the other mover's own.
    ASSERT_GE(both.size(), 2u);
    EXPECT_EQ(both[0], (PrefetchRegion{7, 4, 0, 0}));
    EXPECT_EQ(both[1], (PrefetchRegion{7, 4, 1, 0}));
    EXPECT_TRUE(sameSet(both, unite(square(-1, 1, -1, 1), square(0, 2, -1, 1))));
}

TEST(RegionPrefetcher, KeepsWithinItsBudgetOwnRegionsFirst)
{
    // More movers far apart than the caches make room for (an unlimited player
    // limit): every mover's own region is still wanted, the total stays in budget.
    std::vector<PrefetchMover> movers;
    for (int i = 0; i < 12; ++i) {
        // Each mover heads east and wants 12 regions of its own, 144 together, which is well over
        // the budget for four.
        movers.push_back({10000.0 * i + 700.0, 700.0, 50.0, 0.0});
    }
    const Regions got = prefetchRegionsFor(7, 4, movers, fourPlayers);
    EXPECT_EQ(got.size(), fourPlayers);
    for (int i = 0; i < 12; ++i) {
        const PrefetchRegion own{7, 4, static_cast<int32_t>(std::floor((10000.0 * i + 700.0) / roadRegionSize)), 0};
        EXPECT_EQ(got[static_cast<std::size_t>(i)], own);
    }
    // Four players far apart, each heading for a corner (the most regions), fit whole.
    movers.resize(4);
    for (std::size_t i = 0; i < movers.size(); ++i) {
        // Seven regions apart, the corner-bound movers share nothing, so the total is the full
        // count for each and would expose a budget that is one region short.
        movers[i] = {roadRegionSize * 7.0 * static_cast<double>(i) + 1436.0, 1436.0, 10.0, 10.0};
    }
    EXPECT_EQ(prefetchRegionsFor(7, 4, movers, fourPlayers).size(), 4 * prefetchRegionsPerMover);
}

TEST(RegionPrefetcher, BudgetAndCacheRoomFollowThePlayerLimit)
{
    struct Case {
        std::size_t limit;
        std::size_t players;
    };
    // A limit of 0 stands for unlimited and is budgeted as 32 players, and 100 is capped at the
    // same number.
    for (const Case c : {Case{2, 2}, Case{4, 4}, Case{8, 8}, Case{32, 32}, Case{100, 32}, Case{0, 32}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(prefetchRegionBudget(c.limit), c.players * prefetchRegionsPerMover);
    }
    // Thirty-two players far apart, each heading for a corner, fit whole in the budget
    // of an unlimited server.
    std::vector<PrefetchMover> movers(32);
    for (std::size_t i = 0; i < movers.size(); ++i) {
        movers[i] = {roadRegionSize * 7.0 * static_cast<double>(i) + 1436.0, 1436.0, 10.0, 10.0};
    }
    EXPECT_EQ(prefetchRegionsFor(7, 4, movers, prefetchRegionBudget(0)).size(), 32 * prefetchRegionsPerMover);

    // The caches keep room for every live prefetcher, never less than for four players.
    const auto idle = [](const PrefetchRegion&) {};
    const std::size_t least = prefetchRegionBudget(4);
    EXPECT_EQ(RegionPrefetcher::cacheRoom(), least);
    {
        RegionPrefetcher small(prefetchRegionBudget(2), idle);
        // Two players' worth is below the minimum, so the room doesn't move. Adding the second
        // prefetcher makes it the sum of both budgets, 2 + 32 players' worth.
        EXPECT_EQ(RegionPrefetcher::cacheRoom(), least);
        RegionPrefetcher unlimited(prefetchRegionBudget(0), idle);
        EXPECT_EQ(RegionPrefetcher::cacheRoom(), prefetchRegionBudget(2) + prefetchRegionBudget(0));
    }
    // The total covers live prefetchers across the whole process, so destroying both must give
    // their room back. One left alive elsewhere would break these checks.
    EXPECT_EQ(RegionPrefetcher::cacheRoom(), least);
}

// A fill that records the regions it is given and can hold the worker inside it.
struct Recorder {
    // Guards filled, holding and inside, which the worker and the test both touch. The flag real
    // is read without it and so has to be set before a prefetcher starts.
    std::mutex mutex;
    std::condition_variable changed;
    Regions filled;
    bool holding = false;
    int inside = 0;
    bool real = true;

    void fill(const PrefetchRegion& region)
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++inside;
        changed.notify_all();
        changed.wait(lock, [&] { return !holding; });
        // Released during the real fill so that the test thread can still look at the recorder
        // meanwhile.
        lock.unlock();
        if (real) {
            fillPrefetchRegion(region);
        }
        lock.lock();
        // Recorded only after the work, so filled lists finished regions and waitForFills doesn't
        // return for one still in progress.
        filled.push_back(region);
        --inside;
        changed.notify_all();
    }
    void waitForFills(std::size_t n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return filled.size() >= n; });
    }
};

TEST(RegionPrefetcher, FillsEachWantedRegionOnce)
{
    Recorder recorder;
    recorder.real = false;
    {
        // Declared after the recorder and in an inner block: its destructor ends the worker before
        // the recorder goes away and before the last count is read without the lock.
        RegionPrefetcher prefetcher(fourPlayers, [&](const PrefetchRegion& r) { recorder.fill(r); });
        const PrefetchMover here{700.0, 700.0, 50.0, 0.0};
        const Regions wanted = prefetchRegionsFor(7, 4, std::span(&here, 1), fourPlayers);
        // Repeating the same update must not queue a region again, so five ticks still produce 12
        // fills.
        for (int tick = 0; tick < 5; ++tick) {
            prefetcher.update(7, 4, std::span(&here, 1));
        }
        recorder.waitForFills(wanted.size());
        EXPECT_EQ(recorder.filled.front(), wanted.front());

        // One region further east: only the new column is filled.
        const PrefetchMover next{700.0 + roadRegionSize, 700.0, 50.0, 0.0};
        prefetcher.update(7, 4, std::span(&next, 1));
        const Regions moved = prefetchRegionsFor(7, 4, std::span(&next, 1), fourPlayers);
        // One region further east the wanted columns go from -1..2 to 0..3. Columns 0..2 are
        // already filled, which leaves three regions in column 3.
        recorder.waitForFills(wanted.size() + 3);
        prefetcher.update(7, 4, std::span(&next, 1));
        std::lock_guard<std::mutex> lock(recorder.mutex);
        EXPECT_TRUE(sameSet(Regions(recorder.filled.begin() + static_cast<std::ptrdiff_t>(wanted.size()),
                                    recorder.filled.end()),
                            square(3, 3, -1, 1)));
        EXPECT_TRUE(sameSet(unite(wanted, moved), recorder.filled));
    }
    EXPECT_EQ(recorder.filled.size(), 12u + 3u);
}

TEST(RegionPrefetcher, UpdatesNeverWaitForTheWorkerAndShutdownIsClean)
{
    Recorder recorder;
    recorder.real = false;
    // Set before the prefetcher exists, so its very first fill is sure to be held.
    recorder.holding = true;
    auto prefetcher = std::make_unique<RegionPrefetcher>(fourPlayers, [&](const PrefetchRegion& r) { recorder.fill(r); });
    const PrefetchMover here{700.0, 700.0, 50.0, 0.0};
    prefetcher->update(7, 4, std::span(&here, 1));
    {
        std::unique_lock<std::mutex> lock(recorder.mutex);
        recorder.changed.wait(lock, [&] { return recorder.inside == 1; });
    }
    // The worker is held inside a fill: updates still return (a wait would hang
    // the test) and change what it does next.
    for (int tick = 0; tick < 200; ++tick) {
        // Over 200 ticks x runs from 700 to 8660, crossing several regions, so the wanted list
        // really changes while the worker is stuck.
        const PrefetchMover moving{700.0 + 40.0 * tick, 700.0, 50.0, 0.0};
        prefetcher->update(7, 4, std::span(&moving, 1));
    }
    EXPECT_EQ(prefetcher->filledCount(), 0u);

    // Destroying while the fill is held waits for that fill only.
    std::thread stopper([&] { prefetcher.reset(); });
    {
        std::lock_guard<std::mutex> lock(recorder.mutex);
        recorder.holding = false;
    }
    recorder.changed.notify_all();
    stopper.join();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.inside, 0);
    // The exact count depends on timing: the worker may finish more regions before it notices the
    // stop. The held one is certain, and one mover's regions are the upper bound.
    EXPECT_GE(recorder.filled.size(), 1u);
    EXPECT_LE(recorder.filled.size(), prefetchRegionsPerMover);
}

TEST(RegionPrefetcher, StopsWhenIdleOrJustStarted)
{
    { RegionPrefetcher idle(fourPlayers); }
    {
        RegionPrefetcher busy(fourPlayers);
        const PrefetchMover here{-50000.0, 9000.0, -50.0, 20.0};
        // Leaves the block right after the update, so the destructor may meet the worker before,
        // during or after a fill. This one uses the default fill, not a recorder.
        busy.update(31337, 4, std::span(&here, 1));
    }
    // Getting here is the whole check, as a worker that failed to stop would hang the test
    // earlier.
    SUCCEED();
}

}  // namespace
}  // namespace korvale
