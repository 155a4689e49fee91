/*
 * Moves a character's record into the World's single acting player and back, so that World code
 * written for one player can serve each rostered character in turn. The usual path is applyTo, a
 * World call, then captureFrom. Whatever the acting player held before is overwritten, so a caller
 * that still needs it must capture it first.
 */
#include "net/server/player_state.h"

#include <string>

#include "world/terrain.h"
#include "world/world.h"

namespace korvale::net {

// Each assignment has its mirror in captureFrom. A field added to only one of them would go stale
// in the record or be overwritten by an old value.
void PlayerState::applyTo(World& world) const
{
    world.playerPosition = position;
    world.bedPosition = bedPosition;
    world.playerYaw = yaw;
    world.playerPitch = pitch;
    world.heightAboveGround = jumpHeight;
    world.verticalSpeed = verticalVelocity;
    world.inDriverSeat = driver;
    world.inPassengerSeat = passenger;
    world.bedSet = bedSet;
    world.seatAssemblyId = seatVehicle;
    world.seatPartId = seatPart;
    world.seatSlot = seatSlot;
    world.claimedBed = claimedBed;
    world.sleepingBed = sleepingBed;
    world.platformOwner = platform;
    world.platformLocalPosition = platformOffset;
    world.platformYaw = platformYaw;
    world.character = body;
    world.pack = pack;
    world.hotbar = hotbar;
    world.hunger = hunger;
    world.thirst = thirst;
    world.bodyTemperature = bodyTemperature;
    world.heatStress = heatStress;
    world.health = health;
}

// Identity, ban flag, stored input, lamp and fuel selection have no World counterpart and keep
// their values.
void PlayerState::captureFrom(const World& world)
{
    position = world.playerPosition;
    bedPosition = world.bedPosition;
    yaw = world.playerYaw;
    pitch = world.playerPitch;
    jumpHeight = world.heightAboveGround;
    verticalVelocity = world.verticalSpeed;
    driver = world.inDriverSeat;
    passenger = world.inPassengerSeat;
    bedSet = world.bedSet;
    seatVehicle = world.seatAssemblyId;
    seatPart = world.seatPartId;
    seatSlot = world.seatSlot;
    claimedBed = world.claimedBed;
    sleepingBed = world.sleepingBed;
    platform = world.platformOwner;
    platformOffset = world.platformLocalPosition;
    platformYaw = world.platformYaw;
    body = world.character;
    pack = world.pack;
    hotbar = world.hotbar;
    hunger = world.hunger;
    thirst = world.thirst;
    bodyTemperature = world.bodyTemperature;
    heatStress = world.heatStress;
    health = world.health;
}

void unseatCharacter(PlayerState& state, World& world)
{
    if (!state.driver && !state.passenger) {
        return;
    }
    // leaveSeat works on the acting player, so the record has to be in the World first.
    state.applyTo(world);
    std::string discarded;
    if (!world.leaveSeat(discarded)) {
        // Fallback when leaveSeat refuses: the seat is cleared and only the height changes, to the
        // terrain at the same x and z.
        world.clearPlayerSeat();
        world.playerPosition.y =
            terrainHeight(world.seed, world.generation, world.playerPosition.x, world.playerPosition.z);
    }
    // Without this the record would still say seated and keep its old position.
    state.captureFrom(world);
}

}  // namespace korvale::net
