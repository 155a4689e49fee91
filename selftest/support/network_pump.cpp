#include "selftest/support/network_pump.h"

// The cycle's order is fixed: server first, so what it sends in this tick is on the wire
// before the App and then the second client read. Every endpoint sees the same fixed
// step whatever real time passes; the short real wait only lets the loopback sockets
// carry the bytes. Inputs leave a client at most every 1/30 s of its update time, so with
// 1/60 s cycles every second walking input reaches the server.

#include <cmath>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "net/client/game_client.h"
#include "sim/characters/player_input.h"
#include "net/server/game_server.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

void pumpCycle(LoopbackPump& pump)
{
    pump.server.update(pumpStep);
    pump.app.updateMultiplayer(pumpStep);
    pump.second.update(pumpStep);
    if (pump.second.takeSnapshot(pump.secondWorld, pump.secondRemotes)) {
        pump.snapshotTaken = true;
    }
    WaitTime(pumpWaitSeconds);
    ++pump.cycles;
}

float walkDistance(const Vec3& feet, const Vec3& target)
{
    const float d = static_cast<float>(target.x - feet.x);
    const float e = static_cast<float>(target.z - feet.z);
    return std::hypot(d, e);
}

bool walkWithin(const WalkSteps& steps, const Vec3& target)
{
    bool arrived = walkDistance(steps.walkerPosition(), target) < walkArrivalDistance;
    for (int32_t i = 0; !arrived; ++i) {
        const Vec3 feet = steps.walkerPosition();
        const float yaw = std::atan2(static_cast<float>(feet.x - target.x), static_cast<float>(feet.z - target.z));
        steps.sendInput(1.0f, yaw);
        steps.cycle();
        if (i == walkInputLimit - 1) {
            break;
        }
        arrived = walkDistance(steps.walkerPosition(), target) < walkArrivalDistance;
    }
    for (int32_t i = 0; i < standingCycles; ++i) {
        steps.sendInput(0.0f, steps.standingYaw());
        steps.cycle();
    }
    return arrived;
}

bool cycleUntil(const std::function<bool()>& done, const std::function<void()>& cycle, int32_t limit)
{
    for (int32_t i = 0; i < limit && !done(); ++i) {
        cycle();
    }
    return done();
}

bool pickupPropagated(const World& appWorld, const World& secondWorld, int32_t looseItemId)
{
    if (appWorld.countCarried(kindValue(ItemKind::WeatheredPlank)) != 1) {
        return false;
    }
    for (const LooseItem& item : secondWorld.looseItems) {
        if (item.id == looseItemId) {
            return false;
        }
    }
    return true;
}

bool pumpNetwork(LoopbackPump& pump, bool secondWalks, const Vec3& target)
{
    WalkSteps steps;
    steps.cycle = [&pump] { pumpCycle(pump); };
    if (secondWalks) {
        steps.walkerPosition = [&pump] { return pump.secondWorld.playerPosition; };
        steps.standingYaw = [&pump] { return pump.secondWorld.playerYaw; };
        steps.sendInput = [&pump](float forward, float yaw) {
            PlayerInput input;
            input.forward = forward;
            pump.second.sendInput(input, static_cast<int32_t>(pump.secondWorld.character.posture), yaw, 0.0f);
        };
    } else {
        steps.walkerPosition = [&pump] { return pump.app.world.playerPosition; };
        steps.standingYaw = [&pump] { return pump.app.world.playerYaw; };
        steps.sendInput = [&pump](float forward, float yaw) {
            PlayerInput input;
            input.forward = forward;
            pump.app.world.playerYaw = yaw;
            pump.app.client.sendInput(input, static_cast<int32_t>(pump.app.world.character.posture), yaw, 0.0f);
        };
    }
    return walkWithin(steps, target);
}

bool pumpFrames(LoopbackPump& pump, const World& appWorld, const World& secondWorld, int32_t looseItemId)
{
    return cycleUntil([&] { return pickupPropagated(appWorld, secondWorld, looseItemId); },
                      [&pump] { pumpCycle(pump); }, pickupCycleLimit);
}

}  // namespace korvale
