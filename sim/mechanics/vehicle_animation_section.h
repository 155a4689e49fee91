#pragma once

#include <iosfwd>
#include <string>

namespace korvale {

struct World;

// The "vehicle_animation 1" save section: a header with the jeep hood's open flag and
// animation value and the count of swinging parts, then one line per swinging part (id
// and animation value) in part-list order. Parts at rest write nothing.
void writeVehicleAnimationSection(std::ostream& out, const World& world);

// Called after the keyword, once the parts are read. On success the hood's flag and
// value are replaced and every part not listed is at rest; false with one sentence,
// World unchanged, otherwise.
bool readVehicleAnimationSection(std::istream& in, World& world, std::string& message);

// The hood's and every part's animation value is -1 or within 0..1, and only hinged
// kinds swing.
bool validateVehicleAnimation(const World& world, std::string& message);

}  // namespace korvale
