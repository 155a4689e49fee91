#include <benchmark/benchmark.h>

#include <string>

#include "sim/characters/combat_state.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t weaponSlot = 4;

// The player on the forecourt of the fuel station of seed 1977, wallDistance metres in
// front of the shop's front wall and facing it, holding the weapon in held slot 4.
World forecourtWorld(int32_t weaponKind, double wallDistance)
{
    const double dz = -5.0 + wallDistance;
    World world;
    for (const PointOfInterest& poi : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (poi.kind == kindValue(SiteKind::FuelStation)) {
            // 3 m to the side of the door.
            world.playerPosition = {poi.x + 3.0, static_cast<double>(world.groundHeight(poi.x + 3.0, poi.z + dz)), poi.z + dz};
            break;
        }
    }
    world.hotbar[weaponSlot].kind = weaponKind;
    world.hotbar[weaponSlot].count = 1;
    std::string message;
    world.selectWeapon(weaponSlot, message);
    return world;
}

// The combat step that brings a slash to its strike on the shop wall: seven blade
// rays, gathered volumes shared. Goal: under 1 ms.
void stepCombatSlashAtFuelStation(benchmark::State& state)
{
    World world = forecourtWorld(75, 0.7);
    std::string message;
    for (auto _ : state) {
        world.character.combat.cooldown = 0.0f;
        world.character.combat.phase = CombatPhase::Idle;
        world.attackWithWeapon(message, false);
        world.stepCombat(0.25f);
        world.stepCombat(0.05f);
        benchmark::DoNotOptimize(world.combatEffects.size());
    }
    state.counters["effects"] = static_cast<double>(world.combatEffects.size());
}
BENCHMARK(stepCombatSlashAtFuelStation)->Unit(benchmark::kMicrosecond);

// One shotgun shot: nine pellets traced from the eye and the muzzle against everything
// within 66 m. Goal: under 5 ms.
void attackWithWeaponShotAtFuelStation(benchmark::State& state)
{
    World world = forecourtWorld(76, 3.0);
    std::string message;
    for (auto _ : state) {
        world.character.combat.cooldown = 0.0f;
        world.character.combat.phase = CombatPhase::Idle;
        world.hotbar[weaponSlot].loadedShells = 5;
        world.attackWithWeapon(message, false);
        benchmark::DoNotOptimize(world.combatEffects.size());
    }
    state.counters["effects"] = static_cast<double>(world.combatEffects.size());
}
BENCHMARK(attackWithWeaponShotAtFuelStation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
