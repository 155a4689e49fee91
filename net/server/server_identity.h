#pragma once

#include <filesystem>
#include <string>

namespace korvale::net {

// Name of the identity file inside a server's world directory.
constexpr const char* serverIdentityFileName = "server-identity.txt";

// Reads the server's public id (32 hex digits) and private token (64 hex digits)
// from the world directory, or creates them on the first start (file mode 0600
// from creation). False with one sentence in error; id and token then unchanged
// and an existing file left as it is.
bool loadOrCreateServerIdentity(const std::filesystem::path& worldDirectory, std::string& id, std::string& token,
                                std::string& error);

}  // namespace korvale::net
