#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace korvale {

class App;

// Opens the journeys list (rescanned, selections reset) and selects the world with this
// identifier. False when the list shows no such world: the selection then stays at its
// reset value and must not be acted on, since it names some other world.
bool selectListedWorld(App& app, const std::string& id);

// Deletion from the journeys list on real world directories under the App's save root:
// one world confirmed and cancelled, the open world, a world without saves, refused
// identifiers and two batches. Leaves no staged world behind when every check passes,
// the App on the journeys list with no journey open. afterStaging (if any) runs once the
// first two worlds are on disk. True when no check failed.
bool runWorldListCheck(App& app, std::ostream& report, const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
