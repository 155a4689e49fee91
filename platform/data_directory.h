#pragma once

#include <filesystem>
#include <string>

namespace korvale {

// The default save root, a path ending in "saves"; creates nothing. executableDirectory
// is in/out: when empty on entry it is filled with the running program's directory
// (left empty when that cannot be read, which only disables test mode). A regular file
// "korvale-test-mode" beside the program keeps everything under "test-data" there;
// otherwise XDG_DATA_HOME, then HOME (absolute paths only), then the current directory.
// An empty result with one sentence in failure when the current directory is needed
// and cannot be determined; failure is emptied otherwise.
std::filesystem::path resolveDataDirectory(std::filesystem::path& executableDirectory, std::string& failure);

// Makes the save root when it is missing (private, as the saves make it) and proves that
// it takes a new file, which is removed again. False with one sentence for the player
// naming the folder and the reason when either fails; failure is emptied otherwise.
bool prepareDataDirectory(const std::filesystem::path& saveRoot, std::string& failure);

}  // namespace korvale
