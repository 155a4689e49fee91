#include "sim/vehicles/seats.h"

#include "world/world.h"

namespace korvale {

bool World::isPlayerSeated() const
{
    return inDriverSeat || inPassengerSeat;
}

}  // namespace korvale
