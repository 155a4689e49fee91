#pragma once

// Placing a camp radio (World::placeRadio, declared in world/world.h): on open ground,
// on the jeep or standing on a part, whose frame it then shares.
