#include <benchmark/benchmark.h>

#include <vector>

#include "sim/collision/colliders.h"
#include "sim/creatures/bandit.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// The fuel station of seed 1977: its shop spans x -8..8 and z -16..-5 from the site,
// with the door in the middle of the front wall at z -5.
Vec3 fuelStation(const World& world)
{
    for (const PointOfInterest& poi : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (poi.kind == kindValue(SiteKind::FuelStation)) {
            return {poi.x, poi.y, poi.z};
        }
    }
    return {};
}

Vec3 onGround(const World& world, const Vec3& site, double dx, double dz)
{
    return {site.x + dx, static_cast<double>(world.groundHeight(site.x + dx, site.z + dz)), site.z + dz};
}

// A bandit behind the shop looking for a way to a point inside it: the way runs round
// the building and through the door, beyond both passes' budgets.
void banditPathAroundShop(benchmark::State& state)
{
    const World world;
    const Vec3 site = fuelStation(world);
    const Vec3 from = onGround(world, site, 0.0, -19.0);
    const Vec3 goal = onGround(world, site, 0.0, -10.0);
    const std::vector<Collider> colliders = world.collidersNear(banditColliderRadius, from);
    for (auto _ : state) {
        benchmark::DoNotOptimize(searchBanditPath(world, colliders, from, goal));
    }
    state.counters["colliders"] = static_cast<double>(colliders.size());
    state.counters["waypoints"] = static_cast<double>(searchBanditPath(world, colliders, from, goal).size());
}
BENCHMARK(banditPathAroundShop)->Unit(benchmark::kMicrosecond);

// One 1/60 s bandit step with three bandits chasing a shotgun carrier on the forecourt
// in front of the shop door; every step starts from the same World.
void stepBanditsThreeChasing(benchmark::State& state)
{
    World world;
    const Vec3 site = fuelStation(world);
    const double offsets[3][2] = {{-9.0, 8.0}, {9.0, 8.0}, {0.0, 14.0}};
    for (int i = 0; i < 3; ++i) {
        Bandit bandit;
        bandit.id = static_cast<uint64_t>(i + 1);
        bandit.homeSiteId = 0;
        bandit.position = onGround(world, site, offsets[i][0], offsets[i][1]);
        bandit.home = bandit.position;
        bandit.goal = bandit.position;
        bandit.lastSeen = bandit.position;
        bandit.heading = 0.0f;  // facing the shop
        world.bandits.push_back(bandit);
    }
    world.banditSpawnRecord.insert(0);
    BanditTarget player;
    player.characterId = 5;
    player.position = onGround(world, site, 0.0, -3.0);
    player.carriesShotgun = true;
    std::vector<BanditTarget> targets{player};
    // Warm up: the bandits have seen the player and run for half a second.
    for (int i = 0; i < 30; ++i) {
        world.stepBandits(targets, 1.0f / 60.0f);
    }
    const World start = world;
    for (auto _ : state) {
        state.PauseTiming();
        world = start;
        std::vector<BanditTarget> fresh{player};
        state.ResumeTiming();
        world.stepBandits(fresh, 1.0f / 60.0f);
        benchmark::DoNotOptimize(world.bandits.data());
    }
    int chasing = 0;
    for (const Bandit& bandit : start.bandits) {
        chasing += bandit.state == BanditState::Chase ? 1 : 0;
    }
    state.counters["chasing"] = chasing;
}
BENCHMARK(stepBanditsThreeChasing)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
