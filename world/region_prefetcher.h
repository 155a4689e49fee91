#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace korvale {

// Something that moves through the world and queries the ground around it: a
// player or a moving build.
struct PrefetchMover {
    double x = 0.0, z = 0.0;                  // metres, world frame
    double velocityX = 0.0, velocityZ = 0.0;  // metres per second
};

// A road region whose content (and that of its 512 m cells) a mover will ask for soon.
struct PrefetchRegion {
    uint32_t seed = 0;
    int32_t generation = 0;
    int32_t regionX = 0;
    int32_t regionZ = 0;
    bool operator==(const PrefetchRegion&) const = default;
};

// Regions kept for one mover: the 3 x 3 block around its region and the one around
// the next region along its velocity (they share at least four).
constexpr std::size_t prefetchRegionsPerMover = 14;
// Players a prefetcher makes room for when the player limit is unlimited (0).
constexpr std::size_t prefetchUnlimitedPlayers = 32;
// Players the process-wide caches always have room for.
constexpr std::size_t prefetchLeastPlayers = 4;

// The most regions a prefetcher for a server of this player limit keeps at once:
// prefetchRegionsPerMover for each player, the players of an unlimited limit (0) or of
// a larger one counted as prefetchUnlimitedPlayers.
std::size_t prefetchRegionBudget(std::size_t playerLimit);

// The regions to keep for these movers, most urgent first: every mover's own region,
// then the rest of their blocks, then the blocks ahead of them; no duplicates, at most
// budget. Movers with a non-finite position or one beyond 1000000 m are skipped (the
// ground there has no roads); one slower than 0.1 m/s has no look-ahead.
std::vector<PrefetchRegion> prefetchRegionsFor(uint32_t seed, int generation, std::span<const PrefetchMover> movers,
                                               std::size_t budget);

// Makes sure the process-wide caches hold the region and its nine 512 m cells, building
// what they lack; what the worker does for each region. Thread-safe.
void fillPrefetchRegion(const PrefetchRegion& region);

// Fills the process-wide road region and cell caches ahead of movers on a worker
// thread, so that the ground queries of the thread that steps the world find their
// regions built. Only where and when content is generated changes, never what: the
// caches give the same content whoever built it. While it lives the caches keep room
// for its budget beside that of the other live prefetchers (and never less than for
// prefetchLeastPlayers), so prefetched content stays until used. Not copyable.
class RegionPrefetcher {
public:
    // budget: the most regions kept at once (prefetchRegionBudget).
    explicit RegionPrefetcher(std::size_t budget);
    // For tests: fill is called on the worker for each region in place of
    // fillPrefetchRegion.
    RegionPrefetcher(std::size_t budget, std::function<void(const PrefetchRegion&)> fill);
    // Drops the queued regions, lets a region in progress finish and joins the worker.
    ~RegionPrefetcher();
    RegionPrefetcher(const RegionPrefetcher&) = delete;
    RegionPrefetcher& operator=(const RegionPrefetcher&) = delete;

    // After each tick, with every mover of one world: replaces the regions wanted.
    // Never waits for the worker; regions it has not reached when a mover needs them
    // are built on demand by whoever asks.
    void update(uint32_t seed, int generation, std::span<const PrefetchMover> movers);

    // Regions filled since the start (a region wanted again after it dropped out of the
    // wanted set counts again).
    std::size_t filledCount() const;

    // The room for prefetched regions the live prefetchers keep in the region cache
    // now (the cell cache keeps nine cells for each).
    static std::size_t cacheRoom();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
