#pragma once
// The writer of the browser settings file, server-browser.cfg.

#include <filesystem>
#include <string>

namespace korvale {

// "KORVALE_BROWSER 1 ", the URL in double quotes with '"' and '\' escaped by a
// backslash, and a newline.
std::string browserSettingsText(const std::string& directoryUrl);

// Replaces the file at path with the settings for the URL through a synced pending
// sibling and a rename, so a failed write leaves the old file whole. False on any
// failure.
bool writeBrowserSettings(const std::filesystem::path& path, const std::string& directoryUrl);

}  // namespace korvale
