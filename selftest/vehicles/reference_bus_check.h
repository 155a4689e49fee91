#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "sim/characters/player_input.h"
#include "world/vec.h"

namespace korvale {

class App;
struct World;

// The comparison builds stand apart from the bus: both spawns gave an id above 0 and
// the bus, compact bus and trailer ids all differ.
bool distinctComparisonBuilds(int32_t busId, int32_t compactBusId, int32_t trailerId);

// One walking step towards a target dx, dz away in the bus's floor plane (metres):
// forward -dz / m, sideways dx / m with m = max(hypot(dx, dz), 0.12); nothing else set.
PlayerInput walkLegInput(double dx, double dz);
// Metres from the target in the floor plane at which a leg has arrived.
constexpr double walkLegArrival = 0.05;
constexpr int32_t walkLegSteps = 480;

// One walking leg to (x, z) of the bus frame: before each of at most walkLegSteps steps,
// position gives the player's place in that frame; within walkLegArrival the leg has
// arrived (true), else step walks once with walkLegInput. False after the last step.
bool walkLeg(const std::function<Vec3()>& position, const std::function<void(const PlayerInput&)>& step, double x,
             double z);

// "NATURAL_HILL elapsed_s=16 forward_m=... ground_rise_m=... speed_kmh=... wheels=...
// body_contact=0|1 engine_running=0|1", line feed included; numbers in the stream's
// default form.
std::string naturalHillLine(double forward, double rise, double speedKmh, uint32_t wheels, bool bodyContact,
                            bool engineRunning);

// Test hook to break the run on purpose; an empty one does nothing.
struct ReferenceBusCheckHooks {
    // Changes the staged World once the reference bus stands in it, before its parts are read.
    std::function<void(World&)> staged;
};

// The reference bus check: the full-length bus's front steering rebuilt with the
// ordinary tools, its bonnet, engine identity and save text, two comparison builds, three
// walks through the bus, a manual test journey, fourteen pictures beside the save root
// and a climb of the nearby hill from rest. The App keeps the staged World and the new
// journey. False when a check failed.
bool runReferenceBusCheck(App& app, std::ostream& report, const ReferenceBusCheckHooks& hooks = {});

}  // namespace korvale
