#pragma once

#include <cstdint>

namespace korvale {

// Mass of every rider, kg: the server and the client enter it for each seated player,
// and the acting player counts it when seated.
constexpr float standardRiderMass = 72.0f;

// A seat held by a player other than the acting one. The server rebuilds the list
// from its roster before it acts for a player; the client rebuilds it from each
// snapshot. A seat is named by (assemblyId, partId, slot): assembly 0 is the built-in
// jeep, whose own seats are part 0 (driver) and part -1 (passenger).
struct SeatOccupancy {
    int32_t characterId = 0;  // the rider's character; 0 = the acting player
    int32_t assemblyId = 0;   // vehicle of the seat; 0 = the jeep
    int32_t partId = 0;       // seat part id; jeep: 0 driver, -1 passenger
    bool driver = false;      // the rider occupies a driver seat
    float riderMass = standardRiderMass;  // kg; clamped to 1..300 where it is used
    int32_t slot = 0;         // place on the seat part: 0, or 0 and 1 on a bench
    bool operator==(const SeatOccupancy&) const = default;
};

}  // namespace korvale
