// Region prefetching.
//
// The stepping thread hands over the wanted regions, most urgent first; the worker
// takes the first one it has not filled yet, fills it with the lock released and
// notes it. The lock guards only the two short lists and the stop flag, so update()
// never waits for a build. A new wanted list replaces the old one whole: regions
// that dropped out are forgotten (so wanted again they are touched again, which
// keeps them recently used in the caches) and regions not reached yet are simply
// not built. Filling goes through the ordinary caches, which build outside their
// locks; if the stepping thread asks for a region first it builds it itself and
// the worker's copy is dropped, so content never depends on who built it.

#include "world/region_prefetcher.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>

#include "world/cell_content.h"
#include "world/road_regions.h"

namespace korvale {

namespace {

constexpr double minLookAheadSpeed = 0.1;  // metres per second
constexpr std::size_t cellsPerRegion = 9;
constexpr std::size_t leastRoom = prefetchLeastPlayers * prefetchRegionsPerMover;
static_assert(roadRegionCacheCapacity == roadRegionBaseCapacity + leastRoom,
              "the region cache starts with the least room");
static_assert(cellCacheCapacity == cellBaseCapacity + leastRoom * cellsPerRegion,
              "the cell cache starts with the least room");

// The budgets of the live prefetchers; the caches' room follows their sum.
std::mutex roomMutex;
std::size_t liveBudgets = 0;  // under roomMutex
std::size_t room = leastRoom;  // under roomMutex

void changeRoom(std::size_t add, std::size_t remove)
{
    std::lock_guard<std::mutex> lock(roomMutex);
    liveBudgets = liveBudgets + add - remove;
    const std::size_t wanted = std::max(leastRoom, liveBudgets);
    if (wanted != room) {
        room = wanted;
        setRoadRegionPrefetchRoom(room);
        setCellPrefetchRoom(room * cellsPerRegion);
    }
}

inline int32_t regionIndex(double v)
{
    return static_cast<int32_t>(std::floor(v / roadRegionSize));
}

// The region a straight line from (x, z) along (vx, vz) enters when it leaves the
// region of (x, z); the diagonal neighbour when it leaves through a corner.
std::pair<int32_t, int32_t> nextRegion(int32_t rx, int32_t rz, const PrefetchMover& m)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double low = roadRegionSize;
    const double tx = m.velocityX > 0.0   ? (low * (rx + 1) - m.x) / m.velocityX
                      : m.velocityX < 0.0 ? (low * rx - m.x) / m.velocityX
                                          : infinity;
    const double tz = m.velocityZ > 0.0   ? (low * (rz + 1) - m.z) / m.velocityZ
                      : m.velocityZ < 0.0 ? (low * rz - m.z) / m.velocityZ
                                          : infinity;
    const int32_t sx = m.velocityX > 0.0 ? 1 : -1;
    const int32_t sz = m.velocityZ > 0.0 ? 1 : -1;
    if (tx < tz) {
        return {rx + sx, rz};
    }
    if (tz < tx) {
        return {rx, rz + sz};
    }
    return {rx + sx, rz + sz};
}

}  // namespace

std::size_t prefetchRegionBudget(std::size_t playerLimit)
{
    const std::size_t players = playerLimit == 0 ? prefetchUnlimitedPlayers
                                                 : std::min(playerLimit, prefetchUnlimitedPlayers);
    return players * prefetchRegionsPerMover;
}

std::vector<PrefetchRegion> prefetchRegionsFor(uint32_t seed, int generation, std::span<const PrefetchMover> movers,
                                               std::size_t budget)
{
    struct Place {
        int32_t rx = 0, rz = 0;
        bool ahead = false;
        int32_t ax = 0, az = 0;
    };
    std::vector<Place> places;
    for (const PrefetchMover& m : movers) {
        if (!std::isfinite(m.x) || !std::isfinite(m.z) || std::fabs(m.x) > 1000000.0 ||
            std::fabs(m.z) > 1000000.0) {
            continue;
        }
        Place place{regionIndex(m.x), regionIndex(m.z)};
        const double speed = std::hypot(m.velocityX, m.velocityZ);
        if (std::isfinite(speed) && speed >= minLookAheadSpeed) {
            place.ahead = true;
            std::tie(place.ax, place.az) = nextRegion(place.rx, place.rz, m);
        }
        places.push_back(place);
    }

    std::vector<PrefetchRegion> out;
    const auto want = [&](int32_t rx, int32_t rz) {
        const PrefetchRegion region{seed, generation, rx, rz};
        if (out.size() < budget && std::find(out.begin(), out.end(), region) == out.end()) {
            out.push_back(region);
        }
    };
    const auto block = [&](int32_t rx, int32_t rz) {
        for (int32_t z = rz - 1; z <= rz + 1; ++z) {
            for (int32_t x = rx - 1; x <= rx + 1; ++x) {
                want(x, z);
            }
        }
    };
    for (const Place& p : places) {
        want(p.rx, p.rz);
    }
    for (const Place& p : places) {
        block(p.rx, p.rz);
    }
    for (const Place& p : places) {
        if (p.ahead) {
            block(p.ax, p.az);
        }
    }
    return out;
}

struct RegionPrefetcher::Impl {
    std::size_t budget = 0;
    std::function<void(const PrefetchRegion&)> fill;
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<PrefetchRegion> wanted;  // under mutex, most urgent first
    std::vector<PrefetchRegion> filled;  // under mutex, wanted regions already filled
    bool stopping = false;               // under mutex
    std::atomic<std::size_t> filledTotal{0};
    std::thread worker;  // last, so it starts after everything it reads

    // Under the lock: the first wanted region not filled yet.
    const PrefetchRegion* next() const
    {
        for (const PrefetchRegion& region : wanted) {
            if (std::find(filled.begin(), filled.end(), region) == filled.end()) {
                return &region;
            }
        }
        return nullptr;
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || next() != nullptr; });
            if (stopping) {
                return;
            }
            const PrefetchRegion region = *next();
            lock.unlock();
            fill(region);
            filledTotal.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
            if (std::find(wanted.begin(), wanted.end(), region) != wanted.end()) {
                filled.push_back(region);
            }
        }
    }
};

void fillPrefetchRegion(const PrefetchRegion& region)
{
    roadRegionData(region.seed, region.generation, region.regionX, region.regionZ);
    // The region's own 512 m cells, for the site queries around a mover.
    constexpr int32_t cellsAcross = static_cast<int32_t>(roadRegionSize / cellSize);
    static_assert(cellsAcross * cellsAcross == static_cast<int32_t>(cellsPerRegion));
    for (int32_t z = 0; z < cellsAcross; ++z) {
        for (int32_t x = 0; x < cellsAcross; ++x) {
            cellData(region.seed, region.generation, region.regionX * cellsAcross + x,
                     region.regionZ * cellsAcross + z);
        }
    }
}

RegionPrefetcher::RegionPrefetcher(std::size_t budget) : RegionPrefetcher(budget, fillPrefetchRegion) {}

RegionPrefetcher::RegionPrefetcher(std::size_t budget, std::function<void(const PrefetchRegion&)> fill)
    : impl(std::make_unique<Impl>())
{
    impl->budget = budget;
    changeRoom(budget, 0);
    impl->fill = std::move(fill);
    Impl* self = impl.get();
    impl->worker = std::thread([self] { self->run(); });
}

RegionPrefetcher::~RegionPrefetcher()
{
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        impl->stopping = true;
    }
    impl->wake.notify_one();
    impl->worker.join();
    changeRoom(0, impl->budget);
}

void RegionPrefetcher::update(uint32_t seed, int generation, std::span<const PrefetchMover> movers)
{
    std::vector<PrefetchRegion> regions = prefetchRegionsFor(seed, generation, movers, impl->budget);
    {
        std::lock_guard<std::mutex> lock(impl->mutex);
        if (regions == impl->wanted) {
            return;
        }
        impl->wanted.swap(regions);
        std::erase_if(impl->filled, [&](const PrefetchRegion& region) {
            return std::find(impl->wanted.begin(), impl->wanted.end(), region) == impl->wanted.end();
        });
    }
    impl->wake.notify_one();
    // The old list is freed here, outside the lock.
}

std::size_t RegionPrefetcher::filledCount() const
{
    return impl->filledTotal.load(std::memory_order_relaxed);
}

std::size_t RegionPrefetcher::cacheRoom()
{
    std::lock_guard<std::mutex> lock(roomMutex);
    return room;
}

}  // namespace korvale
