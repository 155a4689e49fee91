// Holding V to stand an overturned vehicle back up, and chopping dead trees with the
// scrap axe. The hold restarts at 0 after every attempt, so a vehicle still lying after
// one righting needs another full hold.

#include <cmath>

#include "app/core/app.h"
#include "sim/construction/log_processing.h"
#include "world/points_of_interest.h"

namespace korvale {

namespace {

constexpr float rightingHoldTime = 2.0f;    // seconds of V held
constexpr float rightingReach = 5.0f;       // metres to the aimed part of a build
constexpr double jeepRightingRange = 6.0;   // metres, horizontal
constexpr float chopInterval = 0.55f;       // seconds between chops
constexpr float chopSwingTime = 0.22f;

}  // namespace

// Adds dt to rightingHold until it reaches rightingHoldTime; eight calls of 0.25 s make the full 2
// s. Online only releasing V or sending the command clears the hold, and the aim is not read until
// the hold is complete. Offline the aim or the distance to the jeep must qualify on each call that
// adds time.
void App::rightOverturnedVehicle(bool vHeld, float dt)
{
    if (online) {
        if (!vHeld) {
            rightingHold = 0.0f;
            return;
        }
        rightingHold += dt;
        if (rightingHold >= rightingHoldTime) {
            const AimHit hit = pickAimed(rightingReach);
            const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
            ClientCommand command;
            command.type = commandNumber(CommandType::RightVehicle);
            // The build of the aimed part, or 0 when no part is aimed at.
            command.a0 = part != nullptr ? part->assemblyId : 0;
            sendCommand(command);
            rightingHold = 0.0f;
        }
        return;
    }

    const bool seated = world.isPlayerSeated();
    if (seated && world.seatAssemblyId > 0) {
        return;
    }
    const bool free = vHeld && !seated && !buildMode && heldAssembly == 0;
    if (free) {
        const AimHit hit = pickAimed(rightingReach);
        const Part* part = hit.partId != 0 ? world.findPart(hit.partId) : nullptr;
        // An aimed build comes before the jeep, even when a tipped jeep is in range. Whether the
        // build really needs righting is left to rightBuild, which supplies the notice when it
        // refuses.
        if (part != nullptr && part->assemblyId != 0) {
            const int32_t build = part->assemblyId;
            rightingHold += dt;
            if (rightingHold >= rightingHoldTime) {
                std::string message;
                showNotice(world.rightBuild(build, message) ? "Custom vehicle upright." : message);
                rightingHold = 0.0f;
            }
            return;
        }
        const double dx = world.playerPosition.x - world.jeepPosition.x;
        const double dz = world.playerPosition.z - world.jeepPosition.z;
        // Height is ignored: a jeep 3 m away along x and 4 m along z counts as 5 m, within the
        // range of 6.
        if (world.jeepPresent && std::hypot(dx, dz) <= jeepRightingRange && world.isJeepTipped()) {
            rightingHold += dt;
            if (rightingHold >= rightingHoldTime) {
                rightingHold = 0.0f;
                std::string message;
                showNotice(world.rightJeep(message) ? "Jeep upright. Attached parts and cargo preserved." : message);
            }
            return;
        }
    }
    // Offline, releasing V, entering build mode, picking up a build or losing the target ends up
    // here, so a broken hold starts again from 0.
    rightingHold = 0.0f;
}

void App::chopDeadTree()
{
    if (chopCooldown > 0.0f) {
        return;
    }
    const AimedTree aimed = aimedTree();
    if (aimed.found && online) {
        ClientCommand command;
        command.type = commandNumber(CommandType::FellDeadTree);
        command.worldId = aimed.id;
        sendCommand(command);
        // Set as soon as the command is sent, which keeps further chops back without waiting for
        // an answer.
        chopCooldown = chopInterval;
        return;
    }
    const WorldTree* tree = nullptr;
    // Declared outside the search because tree points into this vector and is used until the end
    // of the method.
    std::vector<WorldTree> near;
    if (aimed.found) {
        near = world.treesNear(9.0f, world.playerPosition);
        for (const WorldTree& candidate : near) {
            // The aim gives only an id, while fellDeadTree takes the whole record, so the tree is
            // looked up among those near the player. No match ends in the same notice as no aim.
            if (candidate.id == aimed.id) {
                tree = &candidate;
                break;
            }
        }
    }
    if (tree == nullptr) {
        showNotice("Aim at a nearby dead tree's trunk to chop.");
        return;
    }
    // Read before fellDeadTree, which raises the count itself. A tree with no entry has had no
    // chops. If chopsToFellTree were 5, a count of 2 would show "3 of 5" and a count of 4 would
    // report the tree felled.
    const auto counted = world.treeDamage.find(tree->id);
    const int32_t done = counted == world.treeDamage.end() ? 0 : counted->second;
    // The World counts the chop itself and fells the tree on the last one.
    std::string message;
    // A refused chop returns before the cooldown, swing and sound are set.
    if (!world.fellDeadTree(*tree, message)) {
        showNotice(message);
        return;
    }
    if (done >= chopsToFellTree - 1) {
        showNotice("Tree felled. Equip a saw to cut the log or E to choose how to mill it.");
    } else {
        showNotice("Chopping dead tree / " + std::to_string(done + 1) + " of " + std::to_string(chopsToFellTree));
    }
    lastChoppedTree = tree->id;
    chopCooldown = chopInterval;
    chopSwing = chopSwingTime;
    audio.playEffect(SoundEffect::Wood, 1.0f);
}

}  // namespace korvale
