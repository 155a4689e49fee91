#pragma once

#include <string>
#include <vector>

namespace korvale {

struct BodyAnchor;  // sim/vehicles/body_panels.h
struct World;

// The roadster floor's 18 fastener points (panels, steering kingpins, engine, rear axle,
// seats), in the floor part's own frame and unscaled; built afresh on every call.
std::vector<BodyAnchor> roadsterFastenerPoints();

// Load steps that bring roadsters of older saves to the current factory layout. Each
// returns false with one sentence in message and leaves the World unchanged when it
// cannot; on success the message is empty.
// Gives every roadster floor without one a folded soft top.
bool restoreSavedRoadsterTop(World& world, std::string& message);
// Moves the seats, steering and gauges still in their old factory places to the new ones.
bool refitSavedRoadsterCockpit(World& world, std::string& message);
// Turns untouched remote fillers in their old factory place half a turn about the floor's up axis.
bool turnSavedRoadsterFiller(World& world, std::string& message);

}  // namespace korvale
