#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/construction/part.h"
#include "world/vec.h"

namespace korvale {

// The factory layout of one vehicle the game ships, posed in the vehicle's own frame.
struct BuiltInVehicle {
    std::string name;
    int32_t rootKind = noPartKind;         // kind of the part the vehicle is built on; noPartKind for none
    bool isBuiltInJeep = false;
    std::vector<Part> parts;               // factory order; hinged parts closed
    std::vector<int32_t> componentSlots;   // parallel to parts: jeep component slot 0..9, else -1
};

// Where one factory part belongs on a vehicle in the world right now.
struct FittingSlot {
    Part part;                             // the catalogue part to fit, id 0, parent = supportPartId
    Vec3 worldPosition;                    // its centre, world metres
    Vec3 attachPoint;                      // its attachment point, world metres
    std::array<Vec3, 3> axes{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};  // world, unit
    int32_t supportPartId = 0;             // real part it hangs on; 0 for a jeep slot
    int32_t componentSlot = -1;            // jeep component slot 0..9, else -1
    bool followsBearing = true;            // Part::onRotatingFace of the fitted part
    bool filled = false;                   // a real part already occupies the place
    bool operator==(const FittingSlot&) const = default;
};

// The built-in jeep, the compact bus, the reference bus, the utility trailer and the
// roadster, in that order; built on first use from the game's own builders, then
// shared read-only by every thread for the life of the process.
const std::vector<BuiltInVehicle>& builtInVehicleCatalog();

}  // namespace korvale
