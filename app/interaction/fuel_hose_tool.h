#pragma once
// The pure pieces of the assembly tool's fuel hose sub-tool: the port under the aim,
// the names shown for ports, and the search for the hose nearest the aim ray.

#include <cstdint>
#include <string>
#include <vector>

#include "app/interaction/aim_queries.h"
#include "world/vec.h"

namespace korvale {

// The port type the hose tool works with: 1 for a tank outlet reported with type 0,
// else the port's own type.
int32_t effectivePortType(const AimedFuelPort& port);

// "ENGINE INLET", "TANK OUTLET", "TANK FILL OPENING" or "FILLER HOSE CONNECTOR";
// any other type is named as an engine inlet.
std::string fuelPortName(int32_t type);

// The best hose sample so far along the aim ray.
struct HoseSampleSearch {
    Vec3 rayOrigin;           // world
    Vec3 rayDirection;        // unit
    float bestDistance = 8.0f;  // metres along the ray; only nearer samples count
    int32_t bestId = -1;      // the hose's end part id; -1 none
    int32_t bestKind = 0;     // hoseOfFuelLine or hoseOfFillHose
    Vec3 bestPoint;           // world
};

// What a hose sample belongs to.
constexpr int32_t hoseOfFuelLine = 0;
constexpr int32_t hoseOfFillHose = 1;

// Tests the path's samples, at most 6 cm apart, as 0.045 m spheres against the ray;
// a strictly nearer hit replaces the best, so earlier samples win ties.
void nearestHoseSample(const std::vector<Vec3>& path, int32_t id, int32_t kind, HoseSampleSearch& search);

}  // namespace korvale
