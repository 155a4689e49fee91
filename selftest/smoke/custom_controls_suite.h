#pragma once
// The smoke run's custom controls section: a hand-built tricycle wired with the link
// tool (seat to handlebar as a control link, engine to rear axle as a drive route),
// driven, saved and reloaded, left with E, and carried and placed with the assembly tool
// without losing a connection.

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Title of the summary line ("Custom controls checks=16; failures=..").
constexpr const char* customControlsTitle = "Custom controls";

// Test hook to break the run on purpose; an empty one does nothing.
struct CustomControlsHooks {
    // Called once the tricycle is built and the link tool set, before the first link.
    std::function<void(App&)> staged;
};

// Stages its own World in the App and leaves the placed tricycle behind. Captures
// "custom-vehicle-driving.png" beside the save root. Stops early, writing the refusal on
// a line of its own and no summary line, when the seat cannot be taken; a failed grab
// skips the two carrying checks (14 checks in all). True when every check passed.
bool runCustomControlsSuite(App& app, std::ostream& report, const CustomControlsHooks& hooks = {});

}  // namespace korvale
