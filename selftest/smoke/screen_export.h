#pragma once
// The window's last presented frame written as a PNG where a section keeps a picture
// for reviewers without judging it.

#include <filesystem>

namespace korvale {

// Reads the screen and exports it to file; true when the export succeeded.
bool exportScreen(const std::filesystem::path& file);

}  // namespace korvale
