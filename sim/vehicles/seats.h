#pragma once

// Seats of the jeep and of builds are World members (world/world.h): the acting
// player is seated while inDriverSeat or inPassengerSeat is set; other players'
// seats are the seatOccupants list (sim/vehicles/seat.h).
