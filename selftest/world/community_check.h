#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct PointOfInterest;
struct Ui;
struct World;

// Test hook to break the run on purpose; empty does nothing.
struct CommunityCheckHooks {
    // Changes the staged World once the diner and the junkyard are found.
    std::function<void(World&, const PointOfInterest& diner, const PointOfInterest& junkyard)> sitesFound;
};

// Window pixels of a click at a layout point: scale times the point plus the offset,
// truncated.
struct ClickPoint {
    int x = 0;
    int y = 0;
    bool operator==(const ClickPoint&) const = default;
};
ClickPoint layoutClickPoint(const Ui& ui, float x, float y);

// The stock bound of a community site: a junkyard (kind 3) holds exactly 40 authored
// items, a diner (kind 1) at least 18.
bool boundedThematicStock(int32_t siteKind, int32_t count);

// The community check. First the main menu's Credits page through real clicks and Escape,
// captured into reportDirectory, also at 960 x 600; its lines are not counted. Then a
// generated diner and junkyard in a staged World: five views into "poi-0741-views", their
// authored stock valid, drawn at its heights and bounded, a salvaged table recovered,
// and a save round trip. The staged World stays. False when any line failed, or at once,
// without a summary, when a site is not found.
bool runCommunityCheck(App& app, const std::filesystem::path& reportDirectory, std::ostream& report,
                       const CommunityCheckHooks& hooks = {});

}  // namespace korvale
