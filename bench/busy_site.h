#pragma once

#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {

// The fuel station of seed 1977 with its props, the jeep fully fitted on the forecourt
// and a free-standing plank on the floor; the feet stand inside the shop by its door.
struct BusySite {
    World world;
    Vec3 feet;
};

inline BusySite busySite()
{
    BusySite busy;
    World& world = busy.world;
    Vec3 site;
    for (const PointOfInterest& poi : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (poi.kind == kindValue(SiteKind::FuelStation)) {
            site = {poi.x, poi.y, poi.z};
            break;
        }
    }
    world.jeepPosition = site + Vec3{2.0, 0.0, 3.0};
    world.jeepComponentMask = maxJeepComponentMask;
    Part plank;
    plank.id = world.nextPartId++;
    plank.kind = 0;
    plank.position = site + Vec3{-2.0, 0.06, -7.0};
    world.parts.push_back(plank);
    busy.feet = site + Vec3{-1.5, 0.0115, -6.0};
    return busy;
}

}  // namespace korvale
