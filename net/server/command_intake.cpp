/*
 * Takes raw frames from a client connection and turns them into stored controls or finished
 * gameplay commands. Both handlers find the sender's PlayerState in the roster, copy it into the
 * World with applyTo, act there and copy the result back with captureFrom. A malformed frame gets
 * an 'E' message and closes the connection, while a command that merely cannot be done gets an 'N'
 * notice and the player stays on. A frame from a connection without a roster entry is dropped
 * silently.
 */
#include <cmath>
#include <optional>

#include "net/protocol/client_command.h"
#include "net/server/command_checks.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/wire_messages.h"
#include "save/world_validator.h"
#include "world/item_kind.h"
#include "world/storage.h"

// Input frames only store controls and apply what cannot wait for a tick. A command is
// one transaction: swap the character in, keep copies, apply, validate the whole World,
// then keep it or put everything back and tell the sender why.

namespace korvale::net {

namespace {

constexpr uint32_t maxCommandsPerSecond = 40;
constexpr float maxPourStep = 0.10001f;
constexpr double pourBudgetSeconds = 0.1;

// Stops NaN and infinity at the door, since std::clamp further on would hand NaN through
// unchanged.
bool isBoundedFloat(float v)
{
    return std::isfinite(v) && std::fabs(v) < 1e7f;
}

bool isBoundedPoint(const Vec3& p)
{
    return isBoundedFloat(static_cast<float>(p.x)) && isBoundedFloat(static_cast<float>(p.y)) &&
           isBoundedFloat(static_cast<float>(p.z));
}

// The World validator's position bounds; a command aimed beyond them could only leave
// a World that no checkpoint or client accepts.
bool isInsideWorldBounds(const Vec3& p)
{
    return std::fabs(p.x) <= 1e6 && std::fabs(p.z) <= 1e6 && std::fabs(p.y) <= 1e4;
}

void refuse(ServerConnection& connection, const char* sentence)
{
    connection.connection.queueFrame('E', sentence);
    connection.closing = true;
}

}  // namespace

void GameServer::handleInputFrame(ServerConnection& connection, const std::string& payload)
{
    Impl& s = *impl;
    if (payload.size() > maxInputBytes) {
        refuse(connection, "Invalid input packet.");
        return;
    }
    InputSample sample;
    const bool read = readInputSample(payload, sample);
    const PlayerInput& in = sample.input;
    // The posture range must hold before the cast to Posture below.
    if (!read || !isBoundedFloat(in.forward) || !isBoundedFloat(in.right) || !isBoundedFloat(in.steer) ||
        !isBoundedFloat(sample.yaw) || !isBoundedFloat(sample.pitch) || sample.posture < 0 || sample.posture > 6) {
        refuse(connection, "Invalid player input.");
        return;
    }
    const auto found = s.roster.find(connection.characterId);
    if (found == s.roster.end()) {
        return;
    }
    PlayerState& player = found->second;
    player.inputMoveX = std::clamp(in.forward, -1.0f, 1.0f);
    player.inputMoveZ = std::clamp(in.right, -1.0f, 1.0f);
    player.inputThirdAxis = std::clamp(in.steer, -1.0f, 1.0f);
    // A jump press stays set until something clears it, so a short press is not lost when a later
    // frame arrives without it.
    player.inputFlags = {in.run, in.jumpHeld, in.jump || player.inputFlags[2]};
    player.inputAge = 0.0f;
    // Input frames keep a held build reserved, even when no command is sent.
    if (const auto held = s.reservations.find(player.characterId); held != s.reservations.end()) {
        held->second.secondsLeft = reservationSeconds;
    }
    // Brings yaw into half a turn either way: 4.0 becomes about -2.28. Pitch is clamped instead,
    // as it must not wrap.
    player.yaw = std::remainder(sample.yaw, 6.2831855f);
    player.pitch = std::clamp(sample.pitch, -1.45f, 1.45f);

    World& w = s.world;
    player.applyTo(w);
    if (w.sleepingBed >= 0) {
        if (player.inputFlags[2] || std::fabs(player.inputMoveX) > 0.01f || std::fabs(player.inputMoveZ) > 0.01f) {
            w.wakeUp();
            player.wakeGrace = 1.0f;
            // The press that woke the player is used up here, so it does not also count as a jump.
            player.inputFlags[2] = false;
        }
    } else {
        const bool sleepPosture = sample.posture == 5 || sample.posture == 6;
        const Posture wanted = static_cast<Posture>(sample.posture);
        // During the wake grace, sleep postures 5 and 6 are ignored but others still apply. A
        // seated player keeps the posture of the seat.
        if ((player.wakeGrace <= 0.0f || !sleepPosture) && !w.isPlayerSeated() && wanted != w.character.posture) {
            w.changePosture(wanted);
        }
    }
    player.captureFrom(w);
}

void GameServer::handleCommandFrame(ServerConnection& connection, const std::string& payload)
{
    Impl& s = *impl;
    // Tested before counting, so 40 commands pass and the next one closes the connection.
    // Malformed commands count as well.
    if (connection.commandsInWindow >= maxCommandsPerSecond) {
        refuse(connection, "Too many gameplay commands. Reconnect and slow down.");
        return;
    }
    ++connection.commandsInWindow;

    ClientCommand command;
    const Part& p = command.placement;
    // The size is checked before parsing, and the type range before commandTypeOf is used below.
    if (payload.size() > maxCommandBytes || !readCommand(payload, command) || command.type < 0 ||
        command.type >= commandTypeCount || !isBoundedFloat(command.float0) || !isBoundedFloat(command.float1) ||
        !isBoundedFloat(p.yaw) || !isBoundedFloat(p.pitch) || !isBoundedFloat(p.roll) ||
        !isBoundedPoint(command.pointA) || !isBoundedPoint(command.pointB) || !isBoundedPoint(p.position) ||
        (command.type == renameStorageCommand && !isValidContainerName(command.text))) {
        refuse(connection, "Invalid gameplay command.");
        return;
    }
    // Between the two limits a point is well formed but unusable: an x of 2e6 only earns a notice,
    // while 2e7 was refused above and closed the connection.
    if (!isInsideWorldBounds(command.pointA) || !isInsideWorldBounds(command.pointB) ||
        !isInsideWorldBounds(p.position)) {
        connection.connection.queueFrame('N', "This action is unavailable here.");
        return;
    }
    const auto found = s.roster.find(connection.characterId);
    if (found == s.roster.end()) {
        return;
    }
    const CommandType type = commandTypeOf(command);
    if ((type == CommandType::Pour || type == CommandType::FillerTransfer) && command.float0 > 0.0f &&
        command.float0 <= maxPourStep) {
        // Limits pouring to real time. With the stamp at 10.00 and uptime 10.04 the budget is
        // 0.04, so a request for 0.1 is cut to 0.04. A request for 0.01 sets the stamp to 10.01,
        // which saves 0.03 for later. A long pause never saves more than 0.1, and a negative stamp
        // grants the full amount.
        double budget = pourBudgetSeconds;
        if (connection.pourBudgetStamp >= 0.0) {
            const double elapsed = s.uptime - connection.pourBudgetStamp;
            if (elapsed < 0.0 || std::min(pourBudgetSeconds, elapsed) < 0.0001) {
                connection.connection.queueFrame('N', "Wait for the next pouring moment.");
                return;
            }
            budget = std::min(pourBudgetSeconds, elapsed);
        }
        command.float0 = std::min(static_cast<float>(budget), command.float0);
        // The stamp is not among the copies restored below, so a pour that fails still uses up its
        // time.
        connection.pourBudgetStamp = s.uptime - (budget - static_cast<double>(command.float0));
    }

    PlayerState& player = found->second;
    player.applyTo(s.world);
    // Copied after applyTo, so a restored World still has this character swapped in. The
    // reservation needs its own copy because it lives outside both World and player.
    const World worldBefore = s.world;
    const PlayerState playerBefore = player;
    std::optional<BuildReservation> reservationBefore;
    if (const auto held = s.reservations.find(player.characterId); held != s.reservations.end()) {
        reservationBefore = held->second;
    }

    std::string message;
    bool ok = applyCommand(player, command, message);
    if (ok) {
        std::string invalid;
        // A command can pass its own checks and still break a rule of the World as a whole; the
        // validator's text then becomes the reason.
        if (!validateWorld(s.world, invalid)) {
            ok = false;
            message = invalid;
        }
    }
    if (!ok) {
        s.world = worldBefore;
        player = playerBefore;
        // Erased first because emplace leaves an existing entry alone. This also removes a hold
        // that the failed command created.
        s.reservations.erase(player.characterId);
        if (reservationBefore) {
            s.reservations.emplace(player.characterId, std::move(*reservationBefore));
        }
        connection.connection.queueFrame('N', message.empty() ? "This action is unavailable here." : message);
        return;
    }

    player.captureFrom(s.world);
    // Drops the lamp choice once its slot no longer gives a lit lamp, for example after the
    // lantern was moved. Grabbing a build always ends it, matching the refusal to choose a lamp
    // while holding one.
    if (carriedLampOf(player).kind == kindValue(ItemKind::Empty) || type == CommandType::GrabBuild) {
        player.carriedLampSlot = -1;
    }
    if (type == CommandType::GrabBuild || player.driver || player.passenger || player.health <= 0.0f) {
        player.fuelSelection = FuelConnectionSelection{};
    }
    // Changing component 4 drops matching selections for the whole roster, not just the sender,
    // since other players may have started a connection at the same point.
    if ((type == CommandType::FitJeepComponent || type == CommandType::RemoveJeepComponent) &&
        command.a0 == 4) {
        for (auto& [id, other] : s.roster) {
            if (other.fuelSelection.portPart == 0 && !other.fuelSelection.tankOutlet) {
                other.fuelSelection = FuelConnectionSelection{};
            }
        }
    }
    refreshSeatOccupancy();
    s.worldChanged = true;
    s.snapshotTimer = 0.05f;

    std::string notice;
    switch (type) {
    case CommandType::SawCut:
    case CommandType::FiletPart:
        notice = "Cut complete. Both pieces are available.";
        break;
    case CommandType::ClaimBed:
        notice = "Respawn set to this bed.";
        break;
    case CommandType::GrabBuild:
        notice = "Build reserved: " + std::to_string(command.a0);
        break;
    case CommandType::MakePlywood:
        notice = std::to_string(command.a3) + " plywood panel(s) crafted. Offcuts returned.";
        break;
    case CommandType::Attack:
        // Attack is the one type whose own message is passed on after success. An empty one sends
        // nothing.
        notice = message;
        break;
    case CommandType::LinkWorkstationStorage:
        notice = "Workstation storage links updated.";
        break;
    case CommandType::SleepInBed: {
        // Counts sleepers from the roster, which is why captureFrom had to run first. With one of
        // three asleep, everyone reads "1 / 3 players sleeping. Space to wake." The notice stays
        // empty, so the sender does not get a second message.
        const std::set<int32_t> joined = connectedCharacterIds();
        int asleep = 0;
        for (const int32_t id : joined) {
            const auto r = s.roster.find(id);
            asleep += r != s.roster.end() && r->second.sleepingBed >= 0 ? 1 : 0;
        }
        const std::string text = std::to_string(asleep) + " / " + std::to_string(joined.size()) +
                                 " players sleeping. Space to wake.";
        for (ServerConnection& c : s.connections) {
            if (c.characterId != 0 && !c.connection.failed()) {
                c.connection.queueFrame('N', text);
            }
        }
        break;
    }
    default:
        break;
    }
    if (!notice.empty()) {
        connection.connection.queueFrame('N', notice);
    }
}

}  // namespace korvale::net
