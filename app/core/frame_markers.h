#pragma once
// The rules of the playing screen's tool markers: which fuel ports are shown, their
// size and colour, and the colours of mechanical links. App::draw draws them through
// App::drawHeldVesselMarkers and App::drawToolMarkers.

#include <cstdint>
#include <vector>

#include "gfx/types.h"

namespace korvale {

struct World;

struct FuelPortCandidate {
    int32_t partId = 0;  // 0 with type 0: the built-in jeep's engine inlet
    int32_t type = 0;    // 0 engine inlet, 1 tank outlet, 2 tank fill opening, 3 filler connector
};

struct FuelPortMarker {
    float radius = 0.0f;  // metres
    Color colour{};
};

// The jeep's inlet, then every engine's inlet, every tank's outlet and fill opening and
// every remote filler's connector, in part order; unresolved ports are the caller's to skip.
std::vector<FuelPortCandidate> fuelPortCandidates(const World& world);
// The hose tool's source port is white and 0.105 m even under the aim; the aimed port
// 0.09 m, the rest 0.065 m, coloured by type.
FuelPortMarker fuelPortMarker(int32_t partId, int32_t portType, int32_t sourcePart, int32_t sourceType,
                              int32_t aimedPart, int32_t aimedType);
Color fuelPortColour(int32_t portType);
// Whether a fuel line or fill hose of the World ends at the port.
bool fuelPortConnected(const World& world, int32_t partId, int32_t portType);
// Link type 0 sage, 1 yellow, 2 and above orange.
Color linkColour(int32_t linkType);
// The part kinds a link of the connection type (2 drive, else steering) can join.
bool isMechanicalCandidate(int32_t connectionType, int32_t partKind);

}  // namespace korvale
