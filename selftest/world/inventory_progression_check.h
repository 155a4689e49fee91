#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// The single-player world keeps running behind the inventory screen (time, thirst, the
// autosave timer; the player stays put), the pause menu stops it, naming a container
// does not, and a storage that leaves reach closes its view and the held selection with
// its stock untouched. Drives only App::update with fixed frame times; puts back the
// World, screen, options, journey flag and autosave timer. afterStaging (if any) runs
// once the world and the App are staged. True when no check failed.
bool runInventoryProgressionCheck(App& app, std::ostream& report,
                                  const std::function<void(App&)>& afterStaging = {});

}  // namespace korvale
