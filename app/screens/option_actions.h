#pragma once
// The options screens' actions are App members (App::saveOptions, App::setFpsLimit,
// App::setAntiAliasing); the screenshots folder they open is here.

#include <filesystem>

namespace korvale {

class App;

// The user data directory (the save root's parent) joined with "screenshots"; neither
// created nor checked.
std::filesystem::path screenshotsFolder(const App& app);

}  // namespace korvale
