#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "world/region_prefetcher.h"
#include "world/world.h"

namespace korvale {
namespace {

// This thread's processor time, milliseconds: a step's work without the time the
// scheduler of a busy machine kept it waiting.
double threadMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A jeep-speed observer driving 20 km east across generator 4 terrain, one step per
// 1/60 s of game time, asking the ground under its wheels and body as a step does.
// Steps are paced on the wall clock, game time running state.range(0) times faster
// than real time (a harder race for the worker than a real server gives it); the
// step time is the time of the ground queries and the prefetcher update, without
// the pacing. Each run drives its own cold lane, far from what other runs built.
void driveAcrossTerrain(benchmark::State& state, bool prefetch)
{
    using Clock = std::chrono::steady_clock;
    constexpr double speed = 50.0;  // metres per second
    constexpr double distance = 20000.0;
    constexpr double dt = 1.0 / 60.0;
    const int steps = static_cast<int>(distance / (speed * dt));
    const double timeScale = static_cast<double>(state.range(0));
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / timeScale));

    static int lane = 0;
    World world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;

    for (auto _ : state) {
        const double x0 = -10000.0;
        const double z0 = (prefetch ? 60000.0 : -60000.0) + 9000.0 * lane++;
        std::unique_ptr<RegionPrefetcher> prefetcher;
        if (prefetch) {
            prefetcher = std::make_unique<RegionPrefetcher>(prefetchRegionBudget(4));
        }
        std::vector<double> times;
        std::vector<double> cpuTimes;
        times.reserve(static_cast<std::size_t>(steps));
        cpuTimes.reserve(static_cast<std::size_t>(steps));
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < steps; ++i) {
            std::this_thread::sleep_until(start + period * i);
            const Clock::time_point t0 = Clock::now();
            const double cpu0 = threadMilliseconds();
            const double x = x0 + speed * dt * i;
            float sum = 0.0f;
            sum += world.groundHeight(x, z0);
            for (double dx : {-1.3, 1.3}) {
                for (double dz : {-0.8, 0.8}) {
                    sum += world.groundHeight(x + dx, z0 + dz);
                }
            }
            benchmark::DoNotOptimize(sum);
            if (prefetcher) {
                const PrefetchMover mover{x, z0, speed, 0.0};
                prefetcher->update(world.seed, world.generation, std::span(&mover, 1));
            }
            cpuTimes.push_back(threadMilliseconds() - cpu0);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        prefetcher.reset();

        const double worst = *std::max_element(times.begin(), times.end());
        const double worstLater = *std::max_element(times.begin() + 60, times.end());
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        state.counters["worst_ms"] = worst;
        state.counters["worst_after_1s_ms"] = worstLater;
        state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
        state.counters["worst_cpu_after_1s_ms"] = *std::max_element(cpuTimes.begin() + 60, cpuTimes.end());
        state.counters["over_2ms_after_1s"] =
            static_cast<double>(std::count_if(times.begin() + 60, times.end(), [](double t) { return t > 2.0; }));
    }
}

void groundHeightDriveOnDemand(benchmark::State& state)
{
    driveAcrossTerrain(state, false);
}
BENCHMARK(groundHeightDriveOnDemand)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void groundHeightDrivePrefetched(benchmark::State& state)
{
    driveAcrossTerrain(state, true);
}
BENCHMARK(groundHeightDrivePrefetched)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Many characters driving east at once, each in a lane of its own 9 km from the next
// (the worst case for the caches: no two share a region), on a server of an unlimited
// player limit, one step per 1/60 s of game time paced state.range(1) times faster
// than real time, under a player limit of state.range(2). A step is every character's
// ground queries and the prefetcher update. Aim: no step over 2 ms after the first
// second.
void groundHeightManyDrivers(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr double speed = 30.0;  // metres per second
    constexpr double dt = 1.0 / 60.0;
    constexpr int steps = 30 * 60;  // 30 s of game time
    const auto drivers = static_cast<std::size_t>(state.range(0));
    const double timeScale = static_cast<double>(state.range(1));
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(dt / timeScale));

    static int run = 0;
    World world;
    world.seed = 1977;
    world.generation = 4;
    world.contentRevision = 8;
    for (auto _ : state) {
        const double x0 = -200000.0 + 40000.0 * run;
        const double z0 = 150000.0 + 10000.0 * run++;
        RegionPrefetcher prefetcher(prefetchRegionBudget(static_cast<std::size_t>(state.range(2))));
        std::vector<PrefetchMover> movers(drivers);
        std::vector<double> times;
        std::vector<double> cpuTimes;
        times.reserve(steps);
        cpuTimes.reserve(steps);
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < steps; ++i) {
            std::this_thread::sleep_until(start + period * i);
            const Clock::time_point t0 = Clock::now();
            const double cpu0 = threadMilliseconds();
            float sum = 0.0f;
            for (std::size_t d = 0; d < drivers; ++d) {
                const double x = x0 + speed * dt * i;
                const double z = z0 + 9000.0 * static_cast<double>(d);
                sum += world.groundHeight(x, z);
                for (double dx : {-1.3, 1.3}) {
                    for (double dz : {-0.8, 0.8}) {
                        sum += world.groundHeight(x + dx, z + dz);
                    }
                }
                movers[d] = PrefetchMover{x, z, speed, 0.0};
            }
            benchmark::DoNotOptimize(sum);
            prefetcher.update(world.seed, world.generation, movers);
            cpuTimes.push_back(threadMilliseconds() - cpu0);
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        state.counters["worst_cpu_after_1s_ms"] = *std::max_element(cpuTimes.begin() + 60, cpuTimes.end());
        std::vector<double> sorted(times.begin() + 60, times.end());
        std::sort(sorted.begin(), sorted.end());
        state.counters["worst_ms"] = *std::max_element(times.begin(), times.end());
        state.counters["worst_after_1s_ms"] = sorted.back();
        state.counters["p99_after_1s_ms"] = sorted[sorted.size() * 99 / 100];
        state.counters["over_2ms_after_1s"] =
            static_cast<double>(std::count_if(sorted.begin(), sorted.end(), [](double t) { return t > 2.0; }));
    }
}
BENCHMARK(groundHeightManyDrivers)
    ->Args({8, 2, 8})
    ->Args({32, 2, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
}  // namespace korvale
