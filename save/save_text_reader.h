#pragma once

#include <string>
#include <string_view>

namespace korvale {

struct World;

// Reads a save text of any revision from 1 to 23 into a new World, fills what older
// revisions lack, runs the load repairs and validates the result. Only then is the new
// World moved into destination; on any failure destination is left exactly as it was
// and message receives one sentence (message is not cleared first). The text must stay
// unchanged during the call; it is read in place.
bool readWorldText(std::string_view text, World& destination, std::string& message);
// readWorldText under the name the checkpoint code uses.
bool deserializeWorld(std::string_view text, World& destination, std::string& message);
// Reads and validates like readWorldText but runs no load repairs: a World a server
// sent must arrive exactly as the server holds it, not patched by this side.
bool deserializeSnapshotWorld(std::string_view text, World& destination, std::string& message);

}  // namespace korvale
