#pragma once
// Diagnostics for the fuel self-tests: whether a fuel port can be aimed at with the real
// reticle, and why not. A "PORT DIAGNOSTIC" line measures one aim at one port; a search
// moves the fixture player's eye round a port until the App's fuel-port picker picks it;
// the service search stands the player beside a tank's fill opening and writes a
// "SERVICE_AIM" line per attempt, with one debug capture. None of them counts a check:
// the fixtures turn the answers into checks. The player stays where the last try left it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "world/vec.h"

namespace korvale {

class App;
struct FixtureReport;

constexpr float portSphereRadius = 0.12f;          // metres, the diagnostic line's sphere
constexpr float serviceSphereRadius = 0.085f;      // metres, the service line's sphere
constexpr double portVisibleRange = 8.0;           // metres from the rendered eye
constexpr float obstructionAllowance = 0.14f;      // metres a scene hit may lie short of the sphere
constexpr double candidateEyeDistance = 1.6;       // metres, scale of the candidate offsets
constexpr const char* serviceCaptureName = "0742-tank-service-opening-debug.png";

// The port is seen from the eye: its sphere is hit, the eye lies within portVisibleRange,
// and a scene hit, if any, lies farther than the sphere less obstructionAllowance.
bool portVisible(bool sphereHit, float sphereDistance, double eyeToPort, bool obstructionHit,
                 float obstructionDistance);
// Where portDiagnosticFor puts the eye, in world axes, before scaling by candidateEyeDistance.
const std::array<Vec3, 10>& portCandidateOffsets();
// "(x,y,z)" in the stream's default number form.
std::string pointText(const Vec3& point);

// Measures the aim camera's centre ray against port (world) and writes the line with
// label, port id, tank flag and candidate number. True when the port is visible.
bool portDiagnostic(App& app, FixtureReport& report, int32_t portId, bool tank, int32_t candidate,
                    const std::string& label, const Vec3& port);
// Tries the ten candidate eyes round the fuel port (tank outlet or engine inlet), each
// with its "actual" diagnostic line, until the picker picks this port with this tank
// flag. A missing port writes "PORT DIAGNOSTIC invalid id=<id> tank=<0|1>" and answers false.
bool portDiagnosticFor(App& app, FixtureReport& report, int32_t portId, bool tank);

// The service search's order over its steps, so that its rule stands alone: for dz 0.2,
// 0.4, 0.6 and 0.0, standAt (false: no standing surface, next dz), then attempt (writes
// the line; true: picked with the body free), then capture when dz is 0.2.
struct ServiceSearchSteps {
    std::function<bool(double dz)> standAt;
    std::function<bool(double dz)> attempt;
    std::function<void()> capture;
};
bool runServiceSearch(const ServiceSearchSteps& steps);

// Searches standing positions from which the picker picks the typed port (part id in the
// low 32 bits) with portType (the hose tool's effective type, so a tank-flagged type 0
// counts as 1): first, for a tank's fill opening (type 2), the service
// search beside it in the frame of build vehicleAssembly, then the ring search round the
// port in three postures. False at once for a missing port.
bool serviceAimDebug(App& app, FixtureReport& report, uint64_t typedPortId, int32_t portType,
                     int32_t vehicleAssembly);

}  // namespace korvale
