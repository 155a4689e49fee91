#pragma once
// The one-time handoff through which a hosting client tells a client it started which
// hosted server to join.

#include <filesystem>
#include <string>

namespace korvale {

// Reads and deletes the handoff; true with the server's address and join password.
// False with one sentence in message, the outputs empty and the file left on disk.
bool consumeJoinHandoff(const std::filesystem::path& handoffPath, std::string& address, std::string& password,
                        std::string& message);

}  // namespace korvale
