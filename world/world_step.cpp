// The world steps. A frame is clamped to 0.25 s and cut into equal substeps of at most
// 1/60 s; each substep moves the player (platform carry, seat or walking, stride), then
// runs combat, then survival. The server's per-player step gets its axes from a network
// peer, so they are made safe there before walking, ladders or the exertion test read
// them.
//
// The offline step runs the vehicles ahead of the player in every substep (impacts
// aged, positions taken, hinges, jeep, builds, towing, body contacts, crashes), so the
// player stands on or sits in where the vehicles are now; the clock and its timers
// follow combat, so an effect made in a substep is aged in it. Only walking gets the
// made-safe axes there; the heat and vitals updates see the input as given. Creatures
// step once per frame with the whole frame: wildlife paces its own decisions and the
// bandits substep themselves.

#include "world/world_step.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "sim/characters/combat_effect.h"
#include "sim/characters/combat_state.h"
#include "sim/characters/player_input.h"
#include "sim/characters/vitals.h"
#include "sim/construction/sky_light.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/wildlife.h"
#include "sim/mechanics/hinge_animation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// One substep of the acting player's own movement: carried by what it stands on, then
// seated or walking, and the stride that follows from it.
void movePlayer(World& world, const PlayerInput& walking, float h)
{
    if (!world.isPlayerSeated()) {
        world.carryPlayerWithPlatform();
    }
    const Vec3 before = world.playerPosition;
    if (world.isPlayerSeated()) {
        world.updateSeatedPlayer();
    } else {
        world.stepWalking(walking, h);
    }
    world.updateStride(walking, h, before);
}

constexpr float substepsPerSecond = 60.0f;
constexpr float substepSeconds = 0.016666668f;  // the offline step divides by it, not multiplies

constexpr uint32_t jeepDriverSeatSlot = 5;

// Noise an animal hears from the player, 0..1.
constexpr float drivingNoise = 1.0f;
constexpr float runningNoise = 0.6f;
constexpr float walkingNoise = 0.25f;
constexpr float shotNoise = 1.0f;
constexpr float gunshotHeardSeconds = 0.25f;  // a shot's effect counts as a gunshot this long

constexpr float pickupRadius = 24.0f;  // metres around the player

// Body temperature follows the air with this time constant, seconds.
constexpr float bodyTemperatureLag = 180.0f;

constexpr float directSunIntensity = 0.35f;  // sun strength above which heat builds
constexpr float sunStressRate = 0.28f;        // per second in full sun, before factors
constexpr float shadeStressRate = -0.45f;     // per second out of direct sun
constexpr float shelterStressRate = -1.25f;   // per second under shelter
constexpr float runningExertion = 1.35f;
constexpr float maxHeatStress = 100.0f;
constexpr float harmfulHeatStress = 80.0f;
constexpr float heatDamagePerPoint = 0.035f;  // health per second per point above harmfulHeatStress

constexpr double campRespawnOffsetZ = 8.0;
constexpr float respawnWallClearance = 0.3f;

bool isPositiveFinite(float dt)
{
    return std::isfinite(dt) && dt > 0.0f;
}

float safeAxis(float value)
{
    return std::isfinite(value) && value >= -1.0f && value <= 1.0f ? value : 0.0f;
}

double millisecondsSince(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// The acting player's shot is in its firing phase, or a shot of this World's own is at
// most gunshotHeardSeconds old.
bool isGunshotHeard(const World& world)
{
    const CombatState& combat = world.character.combat;
    if (combat.lastAction == CombatAction::Shot && combat.phase == CombatPhase::Shot) {
        return true;
    }
    return std::any_of(world.combatEffects.begin(), world.combatEffects.end(), [](const CombatEffect& effect) {
        return effect.ownerId == 0 && effect.kind == static_cast<int32_t>(CombatAction::Shot)
               && effect.age <= gunshotHeardSeconds;
    });
}

}  // namespace

float heatFactor(int heatSeverity)
{
    switch (heatSeverity) {
    case 1:
        return 0.5f;
    case 3:
        return 1.65f;
    default:
        return 1.0f;
    }
}

void World::advanceTime(float dt)
{
    if (!isPositiveFinite(dt)) {
        return;
    }
    const float day = dayLengthSeconds(dayMinutes);
    elapsedSeconds += dt;
    timeOfDay = std::fmod(dt * 24.0f / day + timeOfDay, 24.0f);
    dayCount = dt / day + dayCount;
    expireCombatEffects(dt);
    stepGardens(dt);
    stepLooseItems(dt);
}

void World::updateSurvival(const PlayerInput& input, float dt)
{
    if (!isPositiveFinite(dt)) {
        return;
    }
    if (health <= 0.0f) {
        respawnPlayer();
        return;
    }
    // The shelter test searches nearby sites and looks for overhead cover: once per call.
    const bool sheltered = isPlayerSheltered();
    const float temperature = ambientTemperature(sheltered);
    drainVitals(input, dt, temperature);
    bodyTemperature = (temperature - bodyTemperature) * (1.0f - std::exp(dt / -bodyTemperatureLag)) + bodyTemperature;

    if (heatSeverity > 0) {
        const float factor = heatFactor(heatSeverity);
        float exertion = 1.0f;
        // NaN axes count as moving.
        if (!inDriverSeat && input.run && (input.forward != 0.0f || input.right != 0.0f)) {
            exertion = runningExertion;
        }
        float rate = shelterStressRate;
        if (!sheltered) {
            const float sun = skyLight().sunlight;
            rate = sun > directSunIntensity ? sun * sunStressRate * factor * exertion : shadeStressRate;
        }
        heatStress = std::clamp(rate * dt + heatStress, 0.0f, maxHeatStress);
        if (heatStress > harmfulHeatStress) {
            health = std::max(0.0f, factor * ((heatStress - harmfulHeatStress) * -heatDamagePerPoint) * dt + health);
        }
    }
    if (health <= 0.0f) {
        respawnPlayer();
    }
}

void World::respawnPlayer()
{
    clearCombatState();
    const bool wasDrivingJeep = inDriverSeat && seatAssemblyId == 0;
    inPassengerSeat = false;
    inDriverSeat = false;
    seatAssemblyId = 0;
    seatPartId = 0;
    seatSlot = 0;
    platformOwner = -1;
    sleepingBed = -1;
    character.posture = Posture::Standing;
    character.groundSpeed = 0.0f;
    character.running = false;

    if (!respawnAtBed()) {
        Vec3 spot = campPosition;
        if (campEnabled) {
            spot.z += campRespawnOffsetZ;
        }
        if (touchesStructureWalls(spot.x, spot.z, respawnWallClearance)) {
            spot = campPosition;
        }
        // Bare terrain: a respawn on a road lands on the ground under it.
        spot.y = terrainHeight(seed, generation, spot.x, spot.z);
        playerPosition = spot;
    }
    if (wasDrivingJeep) {
        stopJeepMotion();
    }
    heatStress = 0.0f;
    health = 100.0f;
    hunger = 100.0f;
    thirst = 100.0f;
    playerPitch = 0.0f;
    verticalSpeed = 0.0f;
    heightAboveGround = 0.0f;
}

void World::stepPlayer(const PlayerInput& input, StepTimings* timings, float dt)
{
    if (!isPositiveFinite(dt)) {
        return;
    }
    dt = std::min(maxPlayerFrame, dt);
    const int substeps = std::max(1, static_cast<int>(std::ceil(substepsPerSecond * dt)));
    const float h = dt / static_cast<float>(substeps);

    PlayerInput safe = input;
    safe.forward = safeAxis(input.forward);
    safe.right = safeAxis(input.right);

    using Clock = std::chrono::steady_clock;
    for (int i = 0; i < substeps; ++i) {
        const Clock::time_point start = timings != nullptr ? Clock::now() : Clock::time_point{};
        PlayerInput walking = safe;
        walking.jump = safe.jump && i == 0;
        movePlayer(*this, walking, h);
        const Clock::time_point moved = timings != nullptr ? Clock::now() : Clock::time_point{};
        stepCombat(h);
        const Clock::time_point fought = timings != nullptr ? Clock::now() : Clock::time_point{};
        updateSurvival(safe, h);
        if (timings != nullptr) {
            const Clock::time_point survived = Clock::now();
            timings->movementMs += millisecondsSince(start, moved);
            timings->combatMs += millisecondsSince(moved, fought);
            timings->survivalMs += millisecondsSince(fought, survived);
        }
    }
}

void World::stepSinglePlayer(const PlayerInput& input, bool materializePickups, float dt)
{
    if (!isPositiveFinite(dt)) {
        return;
    }
    dt = std::min(maxPlayerFrame, dt);
    const int substeps = std::max(1, static_cast<int>(std::ceil(dt / substepSeconds)));
    const float h = dt / static_cast<float>(substeps);

    PlayerInput safe = input;
    safe.forward = safeAxis(input.forward);
    safe.right = safeAxis(input.right);

    // A driver of the jeep whose seat was taken off stands up; a build's seat is
    // checked by the seated update.
    if (inDriverSeat && seatAssemblyId == 0 && seatPartId == 0 && !hasJeepComponent(jeepDriverSeatSlot)) {
        inDriverSeat = false;
    }
    clearVehicleSignals();
    if (inDriverSeat) {
        setVehicleSignals(seatAssemblyId, input);
    }

    const bool clockRuns = isPositiveFinite(h);
    const std::vector<MovableOccupant> actingPlayerOnly;
    const std::set<int32_t> noExcludedBodies;
    for (int i = 0; i < substeps; ++i) {
        expireVehicleImpacts(h);
        const std::map<int32_t, Vec3> positions = vehiclePositions();
        stepMovableParts(actingPlayerOnly, h);
        // Sitting in a build, the controls drive the build and not the jeep.
        stepJeep(seatAssemblyId != 0 ? PlayerInput{} : input, h);
        stepBuildVehicles(input, nullptr, true, -1, h);
        stepTowingSinglePlayer(h);
        stepVehicleAssemblies(positions, noExcludedBodies);
        stepVehicleCrashes();
        const bool discardWalking = applySeatedCrashDamage();

        PlayerInput walking = safe;
        walking.jump = safe.jump && i == 0;
        if (discardWalking) {
            walking = PlayerInput{};
        }
        movePlayer(*this, walking, h);
        stepCombat(h);
        if (clockRuns) {
            advanceTime(h);
        }
        updateSurvival(input, h);
    }

    float movementNoise = 0.0f;
    if (inDriverSeat) {
        movementNoise = drivingNoise;
    } else if (character.groundSpeed > 0.0f) {
        movementNoise = input.run ? runningNoise : walkingNoise;
    }
    const bool gunshot = isGunshotHeard(*this);
    const float shotLoudness = gunshot ? shotNoise : 0.0f;

    WildlifeObserver observer;
    observer.position = playerPosition;
    observer.noise = std::max(shotLoudness, movementNoise);
    observer.seatedInVehicle = inDriverSeat;
    observer.characterId = 0;
    observer.active = health > 0.0f;
    observer.gunshot = gunshot;
    WildlifeBiteTarget biteTarget;
    biteTarget.characterId = 0;
    biteTarget.position = playerPosition;
    biteTarget.present = health > 0.0f;
    biteTarget.seated = isPlayerSeated();
    std::vector<WildlifeBiteTarget> biteTargets{biteTarget};
    stepWildlife({observer}, &biteTargets, dt);
    health = std::max(0.0f, health - biteTargets.front().biteDamage);

    BanditTarget banditTarget;
    banditTarget.characterId = 0;
    banditTarget.position = playerPosition;
    banditTarget.alive = health > 0.0f;
    banditTarget.seated = inDriverSeat || inPassengerSeat;
    banditTarget.damageReceived = 0.0f;
    banditTarget.carriesShotgun = character.combat.weaponKind == kindValue(ItemKind::PumpShotgun);
    std::vector<BanditTarget> banditTargets{banditTarget};
    stepBandits(banditTargets, dt);
    health = std::max(0.0f, health - banditTargets.front().damageReceived);
    if (health <= 0.0f) {
        respawnPlayer();
    }

    if (materializePickups) {
        materializePickupsNear(pickupRadius, playerPosition);
    }
}

void World::stepPlayerSimple(const PlayerInput& input, float dt)
{
    stepPlayer(input, nullptr, dt);
}

}  // namespace korvale
