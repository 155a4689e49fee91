#pragma once
// The smoke run's custom radar section: a radar screen placed with the free preview,
// mounted on the jeep, its own channel cycled with K while seated, kept across a save,
// taken back with X, and two stationary screens listening on their own channels.

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Title of the summary line ("Custom radar checks=20; failures=..").
constexpr const char* customRadarTitle = "Custom radar";

// Test hook to break the run on purpose; an empty one does nothing.
struct CustomRadarHooks {
    // Called once the World and the hands are staged, before the first preview.
    std::function<void(App&)> staged;
};

// Stages its own World in the App and leaves the last stationary scene behind. Captures
// go beside the save root. Stops early, with no summary line, only when the placement
// left no part. True when every check passed.
bool runCustomRadarSuite(App& app, std::ostream& report, const CustomRadarHooks& hooks = {});

}  // namespace korvale
