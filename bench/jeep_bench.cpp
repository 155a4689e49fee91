#include <benchmark/benchmark.h>

#include "bench/busy_site.h"
#include "sim/characters/player_input.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float oneSubstep = 1.0f / 120.0f;

// The jeep's moving state, put back before every substep so that each iteration
// drives the same stretch.
struct JeepMotion {
    Vec3 position;
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    float speed = 0.0f, steer = 0.0f, wheelSpin = 0.0f, odometer = 0.0f;
    Vec3 velocity, angularVelocity;
    VehicleControls controls;
};

JeepMotion motionOf(const World& world)
{
    return {world.jeepPosition, world.jeepYaw, world.jeepPitch, world.jeepRoll, world.jeepSpeed, world.jeepSteer,
            world.jeepWheelSpin, world.jeepOdometer, world.jeepVelocity, world.jeepAngularVelocity,
            world.jeepControls};
}

void restore(World& world, const JeepMotion& m)
{
    world.jeepPosition = m.position;
    world.jeepYaw = m.yaw;
    world.jeepPitch = m.pitch;
    world.jeepRoll = m.roll;
    world.jeepSpeed = m.speed;
    world.jeepSteer = m.steer;
    world.jeepWheelSpin = m.wheelSpin;
    world.jeepOdometer = m.odometer;
    world.jeepVelocity = m.velocity;
    world.jeepAngularVelocity = m.angularVelocity;
    world.jeepControls = m.controls;
}

// A fitted jeep on its wheels at the point, driven forwards (-z) at 10 m/s on half
// throttle; settled for a second of driving first.
void runSubsteps(benchmark::State& state, World& world, const Vec3& at)
{
    world.jeepComponentMask = maxJeepComponentMask;
    world.jeepPosition = {at.x, world.groundHeight(at.x, at.z), at.z};
    world.jeepVelocity = {0.0, 0.0, -10.0};
    world.jeepMotionValid = true;
    world.inDriverSeat = true;
    world.seatAssemblyId = 0;
    world.seatPartId = 0;
    world.jeepControls.engineState = EngineState::Running;
    PlayerInput input;
    input.forward = 0.5f;
    input.steer = 0.1f;
    for (int i = 0; i < 120; ++i) {
        world.stepJeep(input, oneSubstep);
    }
    const JeepMotion start = motionOf(world);
    for (auto _ : state) {
        restore(world, start);
        world.vehicleImpacts.clear();
        world.stepJeep(input, oneSubstep);
        benchmark::DoNotOptimize(world.jeepPosition);
    }
}

// On the fuel station's forecourt among its pumps, canopy and shop walls; the aim is
// at most 2 % of the 16.7 ms server tick (334 us).
void stepJeepFuelStation(benchmark::State& state)
{
    BusySite busy = busySite();
    runSubsteps(state, busy.world, busy.world.jeepPosition + Vec3{-2.0, 0.0, 16.0});
}
BENCHMARK(stepJeepFuelStation)->Unit(benchmark::kMicrosecond);

// Open desert with no world collider near; the aim is at most 0.5 % of the tick (83 us).
void stepJeepOpenDesert(benchmark::State& state)
{
    World world;
    runSubsteps(state, world, Vec3{5.0, 0.0, -20.0});
}
BENCHMARK(stepJeepOpenDesert)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
