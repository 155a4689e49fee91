#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct StorageNameCheckHooks {
    // Changes the staged World before the container is added.
    std::function<void(World&)> staged;
};

// The storage label check: names a container beside the player through the inventory
// screen's label form (keys I, J, P, Q and Enter fed as input), shows the name as the
// inventory header and in a saw station's link, renames after linking, and proves that
// an invalid name is refused and a blank one restores the default label. Writes its
// checks, three captures and its summary into reportDirectory; the App's World, screen,
// world-open and HUD flags are put back. False when a check failed, or at once, without
// a summary, when the container cannot be added.
bool runStorageNameCheck(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                         const StorageNameCheckHooks& hooks = {});

}  // namespace korvale
