#pragma once

#include <cstdint>
#include <string>

#include "sim/characters/character_state.h"
#include "world/inventory_grid.h"
#include "world/vec.h"

namespace korvale::net {

// Host actions on a rostered character.
constexpr uint32_t hostKick = 0;
constexpr uint32_t hostBan = 1;
constexpr uint32_t hostUnban = 2;
constexpr uint32_t hostDelete = 3;

// One rostered character as the host's dashboard shows it; everything but connected
// and latency is copied from its record.
struct RosterSummaryEntry {
    int32_t characterId = 0;
    std::string name;
    bool connected = false;
    bool banned = false;
    float latencyMs = -1.0f;  // smoothed probe latency; -1 = no recent measurement
    float health = 100.0f;
    float hunger = 100.0f;
    float thirst = 100.0f;
    float bodyTemperature = 37.0f;  // degrees Celsius
    float heatStress = 0.0f;
    Vec3 position;  // feet, metres
    InventoryGrid pack;
    Hotbar hotbar{};
    CharacterState body;
    bool operator==(const RosterSummaryEntry&) const = default;
};

// One measurement of the server for the dashboard history. The server fills byte
// totals; the history keeps rates per second in the same fields.
struct DashboardSample {
    double time = 0.0;           // server uptime, seconds
    double bytesReceived = 0.0;  // all connections, closed and open
    double bytesSent = 0.0;
    double tickMs = 0.0;         // mean tick time since the previous sample; 0 when none ran
    double cpuPercent = 0.0;     // 0 from the server itself
    double residentBytes = 0.0;  // 0 from the server itself
    int32_t connectedPlayers = 0;
    bool operator==(const DashboardSample&) const = default;
};

}  // namespace korvale::net
