/*
 * Each world takes a ready base and overrides the fields that matter. The dead players are set
 * directly in their final state, with no step run here.
 */
#include "tests/support/step_worlds.h"

#include "tests/support/camp_worlds.h"
#include "tests/support/onfoot_worlds.h"
#include "tests/support/prop_worlds.h"

namespace korvale {

World deadAwayFromCampWorld()
{
    World world = bareCampWorld();
    const double x = world.campPosition.x + 40.0;
    const double z = world.campPosition.z;
    // The 3 m added here matches heightAboveGround below; change both together.
    world.playerPosition = {x, world.groundHeight(x, z) + 3.0, z};
    world.health = 0.0f;
    world.hunger = 10.0f;
    world.thirst = 5.0f;
    world.heatStress = 90.0f;
    world.bodyTemperature = 39.0f;
    world.playerPitch = -0.8f;
    world.verticalSpeed = -4.0f;
    world.heightAboveGround = 3.0f;
    world.character.posture = Posture::Crouching;
    world.character.groundSpeed = 1.5f;
    world.character.running = true;
    world.character.combat.phase = CombatPhase::Loading;
    // 0.2 s of 0.6 s leaves the loading one third done.
    world.character.combat.phaseTime = 0.2f;
    world.character.combat.phaseDuration = 0.6f;
    return world;
}

World deadBehindFuelStationWorld()
{
    World world;
    world.campEnabled = true;
    // The back wall's outer face lies about 16.4 m behind the station's origin.
    world.campPosition = {fuelStationPosition.x, 0.0, fuelStationPosition.z - 24.4};
    world.playerPosition = {fuelStationPosition.x + 200.0, 0.0, fuelStationPosition.z};
    world.health = 0.0f;
    return world;
}

World noonOnOpenGround()
{
    World world = standingOnOpenGround();
    world.campEnabled = false;
    world.campPosition = {-500.0, 0.0, -500.0};
    world.timeOfDay = 12.0f;
    world.heatSeverity = 3;
    world.heatStress = 50.0f;
    world.hunger = 100.0f;
    world.thirst = 100.0f;
    return world;
}

}  // namespace korvale
