#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>

namespace korvale {

class App;
struct World;

// Takes a factory roadster apart leaf by leaf through the ordinary recovery, turns every
// part into stock and places it again, lays the whole complement out on the flattest
// ground nearby and exports three labelled orthographic views (2560 x 1440) into
// reportDirectory. Keeps its own counts and writes its own summary into report; puts the
// App's World, screen, flags, placement and window back on every path. True when no
// check failed. factoryHook (may be empty) changes the factory world right after the
// spawn, for a test that breaks it on purpose.
bool checkRoadsterPartsLayout(App& app, std::ostream& report, const std::filesystem::path& reportDirectory,
                              const std::function<void(World&, int32_t carId)>& factoryHook = {});

}  // namespace korvale
