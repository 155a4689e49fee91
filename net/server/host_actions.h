#pragma once

#include <cstdint>
#include <string>

#include "net/protocol/dashboard_sample.h"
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

}  // namespace korvale::net
