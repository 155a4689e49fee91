/*
 * Plays one networked player frame by frame with no display. Each step updates the client, drains
 * its messages, takes over a waiting snapshot and then, while connected, sends a forward input
 * along a slowly turning yaw. The queries read what the last step left in Impl, which keeps the
 * World and GameClient definitions out of the header. Call join first, since step sends no input
 * until the client reports a connection.
 */
#include "net/client/headless_bot.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include "net/protocol/client_command.h"
#include "net/client/game_client.h"
#include "sim/characters/player_input.h"
#include "world/world.h"

namespace korvale::net {

struct HeadlessBot::Impl {
    GameClient client;
    float turnRate = 0.0f;  // radians per second
    float yaw = 0.0f;
    std::optional<World> latest;
    std::vector<RemotePlayer> others;
    std::uint64_t snapshotsTaken = 0;
    std::string lastMessage;
};

HeadlessBot::HeadlessBot(float turnRate) : impl(std::make_unique<Impl>())
{
    // A NaN or infinite rate becomes 0, which keeps yaw finite and makes the bot walk straight.
    impl->turnRate = std::isfinite(turnRate) ? turnRate : 0.0f;
}

// Defaulted here, where Impl is complete, because destroying the unique_ptr needs its full
// definition.
HeadlessBot::~HeadlessBot() = default;
HeadlessBot::HeadlessBot(HeadlessBot&& other) noexcept = default;
HeadlessBot& HeadlessBot::operator=(HeadlessBot&& other) noexcept = default;

bool HeadlessBot::join(const std::string& address, std::uint16_t port, const std::string& name,
                       const std::string& password, std::string& message)
{
    // Cleared before the connect, so even a failed join leaves no World from an earlier session;
    // yaw and lastMessage carry over.
    impl->latest.reset();
    impl->snapshotsTaken = 0;
    return impl->client.connect(address, port, name, password, "", message);
}

void HeadlessBot::step(float dt)
{
    Impl& s = *impl;
    s.client.update(dt);
    // An empty string marks the end of the queue, and only the last message of the frame is kept.
    for (std::string message = s.client.popMessage(); !message.empty(); message = s.client.popMessage()) {
        s.lastMessage = std::move(message);
    }
    World world;
    if (s.client.takeSnapshot(world, s.others)) {
        s.latest = std::move(world);
        ++s.snapshotsTaken;
    }
    // An unusable dt skips only turning and input; messages and snapshots were already handled
    // above.
    if (!s.client.isConnected() || !std::isfinite(dt) || dt <= 0.0f) {
        return;
    }
    // Wraps into -pi..pi: yaw 3.1 plus 0.5 * 0.1 is 3.15, which becomes about -3.133.
    s.yaw = std::remainder(s.yaw + s.turnRate * dt, 2.0f * std::numbers::pi_v<float>);
    PlayerInput input;
    input.forward = 1.0f;
    s.client.sendInput(input, 0, s.yaw, 0.0f);
}

bool HeadlessBot::sendCommand(const ClientCommand& command)
{
    return impl->client.sendCommand(command);
}

bool HeadlessBot::isJoined() const
{
    return impl->client.isConnected();
}

const World* HeadlessBot::latestWorld() const
{
    // The pointer refers into the optional, so a step that takes a snapshot changes the World
    // behind it and join ends its life.
    return impl->latest ? &*impl->latest : nullptr;
}

std::uint64_t HeadlessBot::snapshotsTaken() const
{
    return impl->snapshotsTaken;
}

float HeadlessBot::yaw() const
{
    return impl->yaw;
}

const std::string& HeadlessBot::lastMessage() const
{
    return impl->lastMessage;
}

GameClient& HeadlessBot::client()
{
    return impl->client;
}

}  // namespace korvale::net
