#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct Part;
struct World;

// The factory lamp as the compact bus has carried it since 0.7.6: at x 0, z -0.25 of
// its parent's frame (horizontally within 0.00001 m), rolled pi (within 0.00001 rad),
// switched off.
bool hasFactoryLampPose(const Part& lamp);
// The lamp is still the factory one: the same id, build, parent and jeep flag, position
// and attachment point horizontally within 0.00001 m, yaw, pitch, roll and condition
// each within 0.00001.
bool sameFactoryLamp(const Part& lamp, const Part& reference);
// A switched-on lamp lights: its flickered intensity lies above 0.2.
bool lampEmits(float flickeredIntensity);
// The floor is lit by the lamp rather than by its lens alone: the luminance with the
// lamp on exceeds the luminance off times 1.08 plus 0.5.
bool floorLitByLamp(double on, double off);

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct FactoryDomeLightCheckHooks {
    // Changes the staged World once the bus is spawned and the sites are cleared.
    std::function<void(World&)> staged;
};

// The factory dome light check: the compact bus's lamp, untouched since the spawn, is
// picked from three cabin points through where the old solid roof stood, switched by E,
// lights the floor through the regular lighting system (two pictures in "bus-light077"
// beside the save root), keeps its identity, and survives a save rewritten as game
// 0.7.6. The World and the App state it touches, the notice included, are put back.
// False when a check failed; a failed required check stops the run.
bool runFactoryDomeLightCheck(App& app, std::ostream& report, const FactoryDomeLightCheckHooks& hooks = {});

}  // namespace korvale
