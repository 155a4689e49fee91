// One fixed step of the shared world. A World holds one acting player, so every
// per-player system runs with that character's record swapped in and captured back,
// in ascending character id. Order: preparation (positions, periodic jobs, input
// ages, seats, signals, movable parts), vehicles (each with its own driver swapped
// in), the clock, the players, the night skip, then pickups, wildlife, bandits and
// respawns. Damage from animals and bandits comes back in per-character records and
// is taken from the right record, whoever happened to be the acting player.

#include "net/server/game_server.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net/protocol/diagnostics_log.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/wire_messages.h"
#include "sim/characters/player_input.h"
#include "sim/construction/loose_items.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/wildlife.h"
#include "sim/mechanics/hinge_animation.h"
#include "sim/vehicles/awake_builds.h"
#include "sim/vehicles/towing.h"
#include "world/item_kind.h"
#include "world/world.h"
#include "world/world_step.h"

namespace korvale::net {

namespace {

// A build slower than this (m/s) is not worth looking ahead of.
constexpr double movingBuildSpeed = 0.1;

constexpr float periodicJobSeconds = 3.0f;
// A character whose client has sent no input for this long stops acting on the last one.
constexpr float staleInputSeconds = 1.0f;
constexpr float wakeGraceSeconds = 1.0f;
// The longest step of the night skip, so that hunger and thirst are checked along the way and not
// only in the morning.
constexpr float nightStepSeconds = 10.0f;
constexpr float morningHour = 7.0f;
constexpr float pickupRadius = 24.0f;
constexpr float gunshotMemorySeconds = 0.25f;
constexpr double worldHorizontalLimit = 1'000'000.0;  // the validator's bounds of a body
constexpr double worldVerticalLimit = 10'000.0;

PlayerInput storedInput(const PlayerState& r)
{
    return PlayerInput{r.inputMoveX, r.inputMoveZ, r.inputThirdAxis, r.inputFlags[0], r.inputFlags[1],
                       r.inputFlags[2]};
}

// Leaves inputAge alone: clearing the input does not make it fresh.
void clearStoredInput(PlayerState& r)
{
    r.inputMoveX = 0.0f;
    r.inputMoveZ = 0.0f;
    r.inputThirdAxis = 0.0f;
    r.inputFlags = {};
}

// What a character loses when it dies: whatever it was doing with its hands.
void forgetIntentions(PlayerState& r)
{
    clearStoredInput(r);
    r.carriedLampSlot = -1;
    r.fuelSelection = FuelConnectionSelection{};
}

// The assemblies held by build reservations.
std::set<int32_t> reservedAssemblies(const GameServer::Impl& s)
{
    std::set<int32_t> held;
    for (const auto& [owner, reservation] : s.reservations) {
        held.insert(reservation.assembly);
    }
    return held;
}

// The combat phase shows a shot in progress. The effects cover one that has just ended, for up to
// 0.25 s, and count only if this character owns them.
bool isShooting(const World& world, const PlayerState& r)
{
    if (r.body.combat.phase == CombatPhase::Shot && r.body.combat.lastAction == CombatAction::Shot) {
        return true;
    }
    return std::any_of(world.combatEffects.begin(), world.combatEffects.end(), [&](const CombatEffect& e) {
        return e.kind == static_cast<int32_t>(CombatAction::Shot) && e.ownerId == r.characterId &&
               e.age <= gunshotMemorySeconds;
    });
}

float movementNoise(const PlayerState& r)
{
    // Tested first, so a driver counts as loud even when the vehicle stands still.
    if (r.driver) {
        return 1.0f;
    }
    if (r.body.groundSpeed > 0.1f) {
        return r.inputFlags[0] ? 0.6f : 0.25f;
    }
    return 0.0f;
}

// Keeps a character's feet inside the bounds every saved World must hold. True when
// something had to be moved.
bool clampToWorldBounds(Vec3& p)
{
    const Vec3 before = p;
    const auto clampCoordinate = [](double& value, double limit) {
        // std::clamp would let NaN through, so a non-finite coordinate becomes 0. A finite
        // 1,000,250 becomes 1,000,000.
        value = std::isfinite(value) ? std::clamp(value, -limit, limit) : 0.0;
    };
    clampCoordinate(p.x, worldHorizontalLimit);
    clampCoordinate(p.y, worldVerticalLimit);
    clampCoordinate(p.z, worldHorizontalLimit);
    // Written as a negated equality because NaN equals nothing: a coordinate that was NaN
    // therefore counts as moved and gets logged.
    return !(p.x == before.x && p.y == before.y && p.z == before.z);
}

std::string towingRecoveryLine(const TowingSpeedReport& report)
{
    char text[384];
    std::snprintf(text, sizeof text,
                  "game=%s protocol=%d event=assembly_motion_recovered category=towing_projection assembly=%d "
                  "velocity=%f,%f,%f speed=%f hitched=1 action=bound_derived_velocity limit_mps=100",
                  std::string(gameVersion).c_str(), static_cast<int>(protocolNumber), report.buildId, report.velocity.x, report.velocity.y, report.velocity.z,
                  static_cast<double>(report.speed));
    return text;
}

}  // namespace

void GameServer::tick(float dt)
{
    Impl& s = *impl;
    World& world = s.world;
    // Taken once and used for the whole tick. The set is sorted, which gives the ascending order
    // of every per-player loop.
    const std::set<int32_t> joined = connectedCharacterIds();
    // A paused world stands still entirely, its clock included. Without the setting an empty
    // server runs on, with the per-player loops doing nothing.
    if (joined.empty() && s.config.pauseWhenEmpty) {
        return;
    }
    const std::filesystem::path serverLog = s.config.worldDirectory / "diagnostics" / "server.log";
    const auto milliseconds = [&](double from, double to) { return (to - from) * 1000.0; };

    const double started = s.clock();
    world.activePlayerPositionsInUse = true;
    // Filled in the order of joined, before anyone moves. The prefetch at the end of the tick
    // depends on both to work out velocities.
    world.activePlayerPositions.clear();
    for (const int32_t id : joined) {
        world.activePlayerPositions.push_back(s.roster.at(id).position);
    }

    s.periodicTickTimer += dt;
    if (s.periodicTickTimer >= periodicJobSeconds) {
        // Set to zero rather than reduced by the period, so any overshoot is dropped and the jobs
        // run at most once per tick.
        s.periodicTickTimer = 0.0f;
        for (const int32_t id : joined) {
            world.spawnRoadsideWrecks(s.roster.at(id).position);
            world.stepTimberHouses(s.roster.at(id).position);
        }
    }

    for (const int32_t id : joined) {
        PlayerState& r = s.roster.at(id);
        r.inputAge += dt;
        r.wakeGrace = std::max(0.0f, r.wakeGrace - dt);
        if (r.inputAge > staleInputSeconds) {
            clearStoredInput(r);
        }
    }

    refreshSeatOccupancy();
    // Signals are wiped and then set again from the present drivers, so a vehicle whose driver has
    // left does not keep its old ones.
    world.clearVehicleSignals();
    world.expireVehicleImpacts(dt);
    std::vector<MovableOccupant> occupants;
    for (const int32_t id : joined) {
        const PlayerState& r = s.roster.at(id);
        if (r.driver) {
            world.setVehicleSignals(r.seatVehicle, storedInput(r));
        }
        occupants.push_back(MovableOccupant{r.position, static_cast<int32_t>(r.body.posture), r.seatVehicle,
                                            r.seatPart, r.seatSlot, r.driver || r.passenger});
    }
    // Taken before anything moves; stepVehicleAssemblies needs it below, after all vehicles have
    // been stepped.
    const std::map<int32_t, Vec3> positionsBefore = world.vehiclePositions();
    world.stepMovableParts(occupants, dt);
    const double prepared = s.clock();
    // Ring 2 holds preparation, 3 vehicles, 4 the clock, 5 the players with the night skip, and 6
    // the rest. Rings 7 to 10 split up ring 5.
    s.timingRings[2].record(milliseconds(started, prepared));

    // Vehicles: each is stepped with its own driver as the acting player, so the input
    // steers the vehicle that driver sits in and nobody else's.
    const AwakeBuildMap awake = world.buildBoundingRadii(buildWakeDistance);
    s.buildRadiusPass = awake.jeepAwake;
    s.awakeBuilds = awake.awakeBuilds;
    // The sizes are unsigned, so the min keeps the difference from wrapping: 10 builds with 4
    // awake give 6 dormant, and 3 builds with 5 awake ids give 0.
    s.dormantBuilds = world.assemblies.size() - std::min(world.assemblies.size(), awake.awakeBuilds.size());
    const std::set<int32_t> reserved = reservedAssemblies(s);

    // Assembly id 0 stands for the jeep in a seat record.
    const PlayerState* jeepDriver = findSeatedDriver(0, joined);
    const PlayerInput jeepInput = jeepDriver != nullptr ? storedInput(*jeepDriver) : PlayerInput{};
    // The seat is emptied first, so a jeep without a driver is not stepped with the last acting
    // player still in it. The driver is only loaded here; no captureFrom follows, so the record
    // stays as it was.
    world.clearPlayerSeat();
    if (jeepDriver != nullptr) {
        jeepDriver->applyTo(world);
    }
    if (awake.jeepAwake) {
        world.stepJeep(jeepInput, dt);
    }
    world.stepBuildVehicles(jeepInput, nullptr, true, 0, dt);

    // Ids are collected before any build is stepped. Hitched builds form a group of their own:
    // they take no driver's input, get an engine step and are then left to stepTowing.
    std::vector<int32_t> solo;
    std::vector<int32_t> towed;
    for (const Assembly& build : world.assemblies) {
        if (awake.awakeBuilds.count(build.id) != 0) {
            (build.hitched ? towed : solo).push_back(build.id);
        }
    }
    for (const int32_t id : solo) {
        // A build held by a reservation is not driven. The same set goes to stepVehicleAssemblies.
        if (reserved.count(id) != 0) {
            continue;
        }
        const PlayerState* driver = findSeatedDriver(id, joined);
        world.clearPlayerSeat();
        if (driver != nullptr) {
            driver->applyTo(world);
        }
        world.stepBuildVehicles(driver != nullptr ? storedInput(*driver) : PlayerInput{}, nullptr, true, id, dt);
    }
    for (const int32_t id : towed) {
        world.stepEngine(id, 0.0f, dt);
    }
    world.clearPlayerSeat();
    std::vector<TowingSpeedReport> recoveries;
    world.stepTowing(&recoveries, dt);
    if (!recoveries.empty()) {
        const double now = s.clock();
        // At most one line per second, and only for the first report of the tick, so a lasting
        // fault cannot flood the log.
        if (now - s.lastDiagnosticLineTime >= 1.0) {
            s.lastDiagnosticLineTime = now;
            appendDiagnosticLine(serverLog, towingRecoveryLine(recoveries.front()));
        }
    }
    world.stepVehicleAssemblies(positionsBefore, reserved);
    world.stepVehicleCrashes();
    const double vehiclesDone = s.clock();
    s.timingRings[3].record(milliseconds(prepared, vehiclesDone));

    world.advanceTime(dt);
    const double clockDone = s.clock();
    s.timingRings[4].record(milliseconds(vehiclesDone, clockDone));

    s.playersSeated = 0;
    s.playersOnFoot = 0;
    StepTimings sums;
    for (const int32_t id : joined) {
        PlayerState& r = s.roster.at(id);
        r.applyTo(world);
        if (world.applySeatedCrashDamage()) {
            forgetIntentions(r);
        }
        // The vehicles have already moved, so a seated player is brought up to date before acting.
        // This is repeated after the step, which may have changed the seat.
        if (world.isPlayerSeated()) {
            world.updateSeatedPlayer();
            ++s.playersSeated;
        } else {
            ++s.playersOnFoot;
        }
        // Effects made during this character's step get ids from here on. If the next id is 41 and
        // the step adds 41 and 42, those two are given this owner and 40 keeps its own. isShooting
        // relies on the owner.
        const uint64_t firstEffect = world.nextCombatEffectId;
        // A negative sleepingBed means not in bed. A sleeper whose bed belongs to a reserved build
        // is woken before the sleep branch is tried.
        if (world.sleepingBed >= 0 && reservationHoldsPart(s, world.sleepingBed)) {
            world.wakeUp();
            r.wakeGrace = wakeGraceSeconds;
        }
        const PlayerInput input = storedInput(r);
        std::string message;
        // A character that goes on sleeping only has its vitals advanced; stepPlayer is left out,
        // so its stored input moves nothing.
        if (world.sleepingBed >= 0 && world.continueSleep(message)) {
            const double from = s.clock();
            world.advanceVitals(input, dt);
            sums.survivalMs += milliseconds(from, s.clock());
        } else {
            // Set just for this step. 0 is no character's id, so nothing later in the tick is put
            // down to this one.
            world.combatAttackerId = id;
            world.stepPlayer(input, &sums, dt);
            world.combatAttackerId = 0;
        }
        for (CombatEffect& effect : world.combatEffects) {
            if (effect.id >= firstEffect) {
                effect.ownerId = id;
            }
        }
        if (world.isPlayerSeated()) {
            world.updateSeatedPlayer();
        }
        r.captureFrom(world);
        // This flag acts for a single tick, while the other inputs hold until they are replaced or
        // go stale.
        r.inputFlags[2] = false;
    }

    // std::all_of is true for an empty range, so without the first test an empty server would skip
    // its nights.
    const bool everyoneAsleep = !joined.empty() && std::all_of(joined.begin(), joined.end(), [&](int32_t id) {
        return s.roster.at(id).sleepingBed >= 0;
    });
    if (everyoneAsleep) {
        float left = world.secondsUntilMorning();
        bool interrupted = false;
        if (left > 0.0001f) {
            // With 25 s left the steps are 10, 10 and 5. The clock advances once per step, the
            // vitals once per character. The small threshold keeps a rounding remainder from
            // adding another step.
            do {
                const float step = std::min(left, nightStepSeconds);
                world.advanceClock(step);
                for (const int32_t id : joined) {
                    PlayerState& r = s.roster.at(id);
                    r.applyTo(world);
                    world.advanceVitals(storedInput(r), step);
                    // Once one character's health reaches 0 the others still finish this step, so
                    // all have lived through the same time, and then the skip ends.
                    interrupted = interrupted || world.health <= 0.0f;
                    r.captureFrom(world);
                }
                left -= step;
            } while (left > 0.0001f && !interrupted);
        }
        // Setting the hour removes the rounding of the steps. After an interruption the clock
        // stays where the skip stopped.
        if (!interrupted) {
            world.timeOfDay = morningHour;
        }
        // Everyone is woken, interrupted or not. A character whose health ran out is respawned at
        // the end of this same tick.
        for (const int32_t id : joined) {
            PlayerState& r = s.roster.at(id);
            r.applyTo(world);
            world.wakeUp();
            r.wakeGrace = wakeGraceSeconds;
            if (!interrupted) {
                world.heatStress = 0.0f;
            }
            r.captureFrom(world);
            clearStoredInput(r);
        }
        const std::string notice = interrupted ? "Sleep interrupted by critical hunger or thirst."
                                               : "Rested until 07:00. Hunger and thirst continued while asleep.";
        for (ServerConnection& c : s.connections) {
            if (c.characterId != 0 && !c.connection.failed()) {
                c.connection.queueFrame('N', notice);
            }
        }
        s.snapshotTimer = 0.05f;
    }

    const double playersDone = s.clock();
    const double playersMs = milliseconds(clockDone, playersDone);
    s.timingRings[7].record(sums.movementMs);
    s.timingRings[8].record(sums.combatMs);
    s.timingRings[9].record(sums.survivalMs);
    // What the three sums do not cover, such as seat updates, captures and the night skip. A 5 ms
    // stage with sums of 2, 1 and 1 ms leaves 1 ms.
    s.timingRings[10].record(std::max(0.0, playersMs - sums.movementMs - sums.combatMs - sums.survivalMs));
    s.timingRings[5].record(playersMs);

    // Gathered anew, because activePlayerPositions still holds the places from the start of the
    // tick.
    std::vector<Vec3> pickupCentres;
    pickupCentres.reserve(joined.size());
    for (const int32_t id : joined) {
        pickupCentres.push_back(s.roster.at(id).position);
    }
    materializePickupsNearEach(world, pickupRadius, pickupCentres);

    std::vector<WildlifeObserver> observers;
    std::vector<WildlifeBiteTarget> exposures;
    for (const int32_t id : joined) {
        const PlayerState& r = s.roster.at(id);
        const bool alive = r.health > 0.0f;
        // Dead characters stay in this list, marked as not alive, but are left out of the
        // observers. A shot counts as full noise whatever the movement.
        exposures.push_back(WildlifeBiteTarget{id, r.position, alive, r.driver || r.passenger, 0.0f});
        if (alive) {
            const bool shot = isShooting(world, r);
            observers.push_back(
                WildlifeObserver{r.position, shot ? 1.0f : movementNoise(r), r.driver, id, true, shot});
        }
    }
    world.stepWildlife(observers, &exposures, dt);
    // The damage is booked by character id straight into the record, so it does not matter whose
    // state the World holds now.
    for (const WildlifeBiteTarget& e : exposures) {
        PlayerState& r = s.roster.at(e.characterId);
        r.health = std::max(0.0f, r.health - e.biteDamage);
    }

    // Built after the bites were booked, so a character killed by an animal in this tick is shown
    // to the bandits as dead.
    std::vector<BanditTarget> targets;
    for (const int32_t id : joined) {
        const PlayerState& r = s.roster.at(id);
        targets.push_back(BanditTarget{id, r.position, r.health > 0.0f, r.driver || r.passenger, 0.0f,
                                       r.body.combat.weaponKind == kindValue(ItemKind::PumpShotgun)});
    }
    world.stepBandits(targets, dt);
    for (const BanditTarget& t : targets) {
        PlayerState& r = s.roster.at(t.characterId);
        r.health = std::max(0.0f, r.health - t.damageReceived);
    }

    for (const int32_t id : joined) {
        PlayerState& r = s.roster.at(id);
        // Checked once, after vitals, crashes, bites and bandits, so a character hurt by several
        // of them respawns only once.
        if (r.health <= 0.0f) {
            r.applyTo(world);
            world.respawnPlayer();
            r.captureFrom(world);
            forgetIntentions(r);
        }
        // Follows the respawn, so the position it produced is checked as well.
        if (clampToWorldBounds(r.position)) {
            appendDiagnosticLine(serverLog, "game=" + std::string(gameVersion) + " protocol="
                                                + std::to_string(protocolNumber)
                                                + " event=player_position_clamped character=" + std::to_string(id));
        }
    }

    s.timingRings[6].record(milliseconds(playersDone, s.clock()));
    // No character stays seated in the shared World between ticks. The prefetch below needs no
    // acting player.
    world.clearPlayerSeat();
    s.worldChanged = true;

    if (s.prefetchRegions) {
        if (!s.prefetcher) {
            s.prefetcher = std::make_unique<RegionPrefetcher>(prefetchRegionBudget(s.config.maxPlayers));
        }
        std::vector<PrefetchMover> movers;
        std::size_t index = 0;
        for (const int32_t id : joined) {
            // The index runs along with joined, the order in which the positions were stored.
            // Velocity is the way covered over dt, so dt must not be 0: from 10 to 10.5 m in 0.05
            // s gives 10 m/s.
            const Vec3& from = world.activePlayerPositions[index++];  // where the tick found it
            const Vec3& to = s.roster.at(id).position;
            movers.push_back(PrefetchMover{to.x, to.z, (to.x - from.x) / dt, (to.z - from.z) / dt});
        }
        // Characters first: past the budget the regions under them matter most.
        if (awake.jeepAwake && std::hypot(world.jeepVelocity.x, world.jeepVelocity.z) >= movingBuildSpeed) {
            movers.push_back(PrefetchMover{world.jeepPosition.x, world.jeepPosition.z, world.jeepVelocity.x,
                                           world.jeepVelocity.z});
        }
        // Only builds that are simulated, awake and moving horizontally are added; vertical speed
        // does not count. At 0.3 and 0.4 m/s along x and z the speed is 0.5, which is enough.
        for (const Assembly& build : world.assemblies) {
            if (build.simulated && awake.awakeBuilds.count(build.id) != 0 &&
                std::hypot(build.velocity.x, build.velocity.z) >= movingBuildSpeed) {
                movers.push_back(
                    PrefetchMover{build.position.x, build.position.z, build.velocity.x, build.velocity.z});
            }
        }
        s.prefetcher->update(world.seed, world.generation, movers);
    }
}

}  // namespace korvale::net
