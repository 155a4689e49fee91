#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace korvale {

class App;
struct World;

// The bus surfaces the attachment runs build on, in run order.
constexpr int32_t busAttachmentScenarios = 5;
// The placement set-ups every surface is tried in: 0 the beam with surface snap, 1 the
// same with the jeep parked beside the bus and jeep attachment on, 2 the towing ball on
// the grid.
constexpr int32_t busAttachmentModes = 3;

// The scenario's name ("front bumper", ..., "hood grille detail"); empty out of range.
std::string busAttachmentScenarioName(int32_t scenario);
// The world a run saves into: the scenario's name, a blank and the mode ("front bumper 2").
std::string busAttachmentWorldName(int32_t scenario, int32_t mode);

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct BusAttachmentCheckHooks {
    // Changes each attachment run's World once its bus is spawned and the jeep parked.
    std::function<void(World&)> staged;
};

// The bus attachment check: five bus surfaces in three placement set-ups, each picked by
// the real aim ray, previewed and clicked, the beam or towing ball following the moved
// bus and surviving a save and reload through a save store of its own in
// "bus-attachments/saves" beside the save root; the towing ball taken back and refitted,
// the connection tool joining a loose beam to the bus beside the jeep, and a bus sunk in
// the ground left unpickable. Two pictures go into "bus-attachments". The World and the
// App state it touches are put back. False when a check failed; a failed required check
// stops the run.
bool runBusAttachmentCheck(App& app, std::ostream& report, const BusAttachmentCheckHooks& hooks = {});

}  // namespace korvale
