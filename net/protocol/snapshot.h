#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/characters/character_state.h"
#include "world/item.h"
#include "world/vec.h"
#include "world/world.h"

namespace korvale::net {

// When a snapshot was made and when it arrived.
struct SnapshotTiming {
    std::uint64_t sequence = 0;
    double serverTime = 0.0;   // seconds of server uptime (the envelope's microseconds / 1e6)
    double receiveTime = 0.0;  // steady seconds at which the frame's last byte was read
    bool operator==(const SnapshotTiming&) const = default;
};

// Another character as the server shows it to this client.
struct RemotePlayer {
    std::int32_t id = 0;
    std::string name;  // at most 24 characters 0x20..0x7E; may be empty
    Vec3 position;     // feet, world frame
    float yaw = 0.0f;         // radians
    float pitch = 0.0f;       // radians
    float jumpHeight = 0.0f;  // metres above the ground
    CharacterState character;
    bool driver = false;     // never together with passenger
    bool passenger = false;
    // Seat reference; all three 0 when the player is not seated, slot 0 or 1 otherwise.
    std::int32_t seatAssemblyId = 0;
    std::int32_t seatPartId = 0;
    std::int32_t seatSlot = 0;
    std::int32_t platform = -1;  // -1 none, 0 the built-in jeep, above 0 an assembly of the snapshot's World
    Vec3 platformOffset;         // feet in the platform's frame
    float platformYaw = 0.0f;    // radians, relative to the platform
    ItemRecord carriedLamp;      // empty, or a lit camp lamp with count 1
    bool operator==(const RemotePlayer&) const = default;
};

// One authoritative state received from the server.
struct Snapshot {
    World world;  // with the acting player's body values, the events and the occupied seats
    std::vector<RemotePlayer> remotePlayers;
    SnapshotTiming timing;
};

}  // namespace korvale::net
