#pragma once
// multiplayer-profiles.cfg: the connection profiles as text ("KORVALE_CONNECTIONS 4"),
// read with the migration of versions 2 and 3 and of the older character list, and
// written under an advisory lock that re-reads the file and merges this copy's changes
// into it, so that several clients of one user never undo each other's changes.

#include <filesystem>
#include <string>

namespace korvale {

struct ConnectionProfiles;

// A missing file reads as empty profiles. False with one sentence in message (cleared
// first), the destination unchanged.
bool readConnectionProfiles(ConnectionProfiles& destination, const std::filesystem::path& path,
                            std::string& message);

// Stores the profiles: only the changes since their base snapshot are merged into the
// file as it is now. On success base becomes the snapshot of what this copy holds; on
// failure the file is unchanged and message holds one sentence.
bool writeConnectionProfiles(ConnectionProfiles& profiles, const std::filesystem::path& path, std::string& message);

}  // namespace korvale
