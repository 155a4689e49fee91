#pragma once
// A hosted server's roster and per-second performance as the manager reads them from
// the dashboard text the server rewrites once a second.

#include <cstdint>
#include <string>
#include <vector>

#include "net/protocol/dashboard_sample.h"
#include "sim/characters/character_state.h"
#include "world/inventory_grid.h"
#include "world/vec.h"

namespace korvale {

// One rostered character.
struct DashboardPlayer {
    int32_t characterId = 0;  // at least 1
    std::string name;         // 1..24 bytes
    bool online = false;      // connected now
    bool banned = false;
    float ping = -1.0f;       // milliseconds; -1 = none measured recently
    float health = 100.0f;
    float food = 100.0f;
    float water = 100.0f;
    float bodyTemperature = 37.0f;  // degrees Celsius
    float exposure = 0.0f;
    Vec3 position;            // feet, metres, world coordinates
    InventoryGrid inventory;
    Hotbar hotbar{};          // slots 1..7
    CharacterState character;
    bool operator==(const DashboardPlayer&) const = default;
};

using DashboardSample = net::DashboardSample;

struct ServerDashboard {
    std::vector<DashboardPlayer> players;  // in the order of the text
    std::vector<DashboardSample> samples;  // times never decrease
    bool valid = false;   // read whole, of the server's current control session
    std::string message;  // a sentence for the management view, or empty
    bool operator==(const ServerDashboard&) const = default;
};

// Host actions on a character, written as their numbers.
enum class CharacterAction : uint32_t {
    Kick = 0,
    Ban = 1,
    Unban = 2,
    Delete = 3,
};

// Declared samples above this are refused: an hour of seconds and one.
constexpr std::size_t maxDashboardSamples = 3601;
// A dashboard text larger than this is not read at all.
constexpr std::size_t maxDashboardBytes = 64u * 1024u * 1024u;

}  // namespace korvale
