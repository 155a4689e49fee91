#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/characters/character_state.h"
#include "sim/mechanics/fuel_line.h"
#include "world/inventory_grid.h"
#include "world/vec.h"

namespace korvale {
struct World;
}

namespace korvale::net {

// The fuel connection point a two-step fuel-line or hose command chose first.
struct FuelConnectionSelection {
    int32_t portPart = -1;     // -1 = nothing selected
    int32_t portVehicle = -1;  // vehicle of the port when it was selected; -1 when empty
    bool tankOutlet = false;
    double expiry = 0.0;       // server uptime seconds until which the selection holds
    std::vector<HosePoint> routePoints;  // hose supports added so far
    int32_t portType = 0;
    bool operator==(const FuelConnectionSelection&) const = default;
};

// One rostered character. The fields with a World counterpart are exchanged with the
// World's acting player by applyTo and captureFrom; the rest are kept by the server
// alone. Field order is the order in which the record is written out.
struct PlayerState {
    int32_t characterId = 0;    // roster key; 1 or more for a real character
    std::string name;           // 0..24 printable ASCII characters
    std::string identityToken;  // 64 lower-case hex digits; secret
    Vec3 position;              // feet, metres
    Vec3 bedPosition;           // respawn point while bedSet
    float yaw = 0.0f;           // radians
    float pitch = 0.0f;         // radians
    float jumpHeight = 0.0f;    // metres above ground; the World's heightAboveGround
    float verticalVelocity = 0.0f;  // m/s; the World's verticalSpeed
    bool banned = false;
    bool driver = false;
    bool passenger = false;
    bool bedSet = false;
    int32_t seatVehicle = 0;    // 0 = the built-in jeep, above 0 a build id
    int32_t seatPart = 0;
    int32_t seatSlot = 0;       // place on a bench, 0 or 1
    int32_t claimedBed = 0;     // bed part id; 0 = none
    int32_t sleepingBed = -1;   // bed part slept in; -1 = awake
    float wakeGrace = 0.0f;     // seconds during which sleep postures are refused
    int32_t platform = -1;      // -1 none, 0 the jeep, above 0 a build id
    Vec3 platformOffset;        // feet in the platform's frame
    float platformYaw = 0.0f;   // radians, relative to the platform
    CharacterState body;
    InventoryGrid pack;
    Hotbar hotbar{};
    float hunger = 100.0f;          // 0..100
    float thirst = 100.0f;          // 0..100
    float bodyTemperature = 37.0f;  // degrees Celsius
    float heatStress = 0.0f;        // 0..100
    float health = 100.0f;          // 0..100
    float inputMoveX = 0.0f;        // stored movement input, -1..1
    float inputMoveZ = 0.0f;
    float inputThirdAxis = 0.0f;
    std::array<bool, 3> inputFlags{};  // wire order; the third is one-shot, kept until used
    float inputAge = 0.0f;             // seconds since the last input frame
    int32_t carriedLampSlot = -1;      // hotbar slot of the lamp held up; -1 = none
    FuelConnectionSelection fuelSelection;

    // Copies the World-linked fields into the World's acting player; nothing else of
    // the World changes. captureFrom is its exact inverse.
    void applyTo(World& world) const;
    void captureFrom(const World& world);

    bool operator==(const PlayerState&) const = default;
};

// Every character that ever joined, by id in ascending order; the key equals the
// record's characterId. Lookups of unknown ids (at) are programming errors.
using Roster = std::map<int32_t, PlayerState>;

// Puts a seated character on its feet in the given World: beside its seat, or, when no
// stand point is free, off the seat on the terrain below it. A record on foot is left
// untouched; the World's acting player ends up holding the record.
void unseatCharacter(PlayerState& state, World& world);

}  // namespace korvale::net
