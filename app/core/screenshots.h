#pragma once
// Where the screenshots go; the frame drawing writes them there and the options screen
// opens the folder.

#include <filesystem>

namespace korvale {

class App;

// The user data directory (the save root's parent) joined with "screenshots"; neither
// created nor checked.
std::filesystem::path screenshotsFolder(const App& app);

}  // namespace korvale
