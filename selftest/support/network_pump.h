#pragma once
// A whole multiplayer game inside one client process: an in-process server on loopback,
// the App as the first client and a bare second client whose snapshots the fixture takes
// itself. Nothing advances on its own; every step happens in a pump cycle, and the pump
// loops run cycles until their condition holds or their limit is reached.

#include <cstdint>
#include <functional>
#include <vector>

#include "world/vec.h"

namespace korvale {

class App;
struct World;

namespace net {
class GameClient;
class GameServer;
struct RemotePlayer;
}  // namespace net

constexpr float pumpStep = 1.0f / 60.0f;        // seconds of simulated time per cycle, every endpoint
constexpr double pumpWaitSeconds = 0.001;       // real wait per cycle, so the loopback sockets move data
constexpr float walkArrivalDistance = 1.1f;     // metres, horizontal only
constexpr int32_t walkInputLimit = 480;         // walking inputs before a walk gives up
constexpr int32_t standingCycles = 18;          // standing inputs after every walk
constexpr int32_t pickupCycleLimit = 360;

// What both pump loops drive. The references belong to the fixture and outlive the pump.
struct LoopbackPump {
    net::GameServer& server;
    App& app;                                      // the first client, through its own connection
    net::GameClient& second;                       // the bare second client
    World& secondWorld;                            // the second client's newest snapshot
    std::vector<net::RemotePlayer>& secondRemotes;
    bool snapshotTaken = false;  // set by a cycle that took a snapshot; only the fixture clears it
    int32_t cycles = 0;          // cycles run so far
};

// One cycle: the server, the App's session and the second client each advance by
// pumpStep, the second client's newest snapshot (if any) is taken, then pumpWaitSeconds
// of real time pass.
void pumpCycle(LoopbackPump& pump);

// The walk of one client, over what it needs of the game, so that its rule stands alone.
struct WalkSteps {
    std::function<Vec3()> walkerPosition;   // the walker's feet as its own side sees them
    std::function<float()> standingYaw;     // radians, the yaw a standing input keeps
    std::function<void(float forward, float yaw)> sendInput;  // forward 1 walks, 0 stands; pitch 0
    std::function<void()> cycle;
};
// Horizontal distance (metres, single precision) from the feet to the target.
float walkDistance(const Vec3& feet, const Vec3& target);
// Walks towards target until within walkArrivalDistance, at most walkInputLimit inputs
// each followed by a cycle (none when already there), then standingCycles standing inputs
// each followed by a cycle. True when the walker got there.
bool walkWithin(const WalkSteps& steps, const Vec3& target);

// Runs cycle until done holds, checked before each of at most limit cycles; the answer is
// done after the loop.
bool cycleUntil(const std::function<bool()>& done, const std::function<void()>& cycle, int32_t limit);
// The pickup reached both sides: the first client carries exactly one weathered plank and
// the second client's snapshot no longer holds the loose item.
bool pickupPropagated(const World& appWorld, const World& secondWorld, int32_t looseItemId);

// Walks the App's player (secondWalks false) or the second client's to within
// walkArrivalDistance of target; see walkWithin.
bool pumpNetwork(LoopbackPump& pump, bool secondWalks, const Vec3& target);
// Cycles, at most pickupCycleLimit, until pickupPropagated holds for the two Worlds.
bool pumpFrames(LoopbackPump& pump, const World& appWorld, const World& secondWorld, int32_t looseItemId);

}  // namespace korvale
