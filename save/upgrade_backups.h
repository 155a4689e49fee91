#pragma once

#include <filesystem>
#include <string>

namespace korvale {

// Copies every save file of an older format (and, with force, every save file) of a
// world directory into its backup folder inside that directory and reads each copy
// back. A backup already present and identical counts as done; none is ever replaced
// and no save file is touched. A save file that cannot be read (empty, too large,
// unreadable) needs no backup and is skipped. False with one sentence in failure
// (written only on failure); the caller then writes no new save. force is the World's
// migratedOnLoad.
bool createUpgradeBackups(const std::filesystem::path& worldDirectory, bool force, std::string& failure);

}  // namespace korvale
