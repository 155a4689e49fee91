#pragma once

#include <cstdint>

namespace korvale {

// The server's measurements; milliseconds unless a name says otherwise. Sent to
// every joined client once a second.
struct ServerMetrics {
    bool stats_available = false;
    float tick_mean_ms = 0.0f;
    float tick_p95_ms = 0.0f;
    float tick_peak_ms = 0.0f;
    float tps = 0.0f;  // ticks per second
    float vehicles_ms = 0.0f;
    float world_ms = 0.0f;
    float players_ms = 0.0f;
    float discovery_ms = 0.0f;
    float ai_ms = 0.0f;
    float snapshot_ms = 0.0f;
    float wall_interval_ms = 0.0f;
    float player_movement_ms = 0.0f;
    float player_combat_ms = 0.0f;
    float player_survival_ms = 0.0f;
    float player_state_ms = 0.0f;
    std::uint64_t seated_players = 0;
    std::uint64_t on_foot_players = 0;
    double clamped_seconds = 0.0;  // seconds
    std::uint64_t active_assemblies = 0;
    std::uint64_t dormant_assemblies = 0;
    std::uint64_t parts = 0;
    std::uint64_t drops = 0;
    std::uint64_t nearby_drops = 0;
    bool operator==(const ServerMetrics&) const = default;
};

}  // namespace korvale
