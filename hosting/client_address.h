#pragma once
// The join address a host keeps per hosted server, and the owner-only files the client
// writes for its own use.

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvale {

// Dotted IPv4 (four parts, no leading zeros, at most 255) or "localhost", then an
// optional ":port" (1..65535; the default port when missing). The canonical "a.b.c.d:port"
// in canonical on success; canonical is untouched on failure.
bool parseClientAddress(const std::string& text, uint16_t defaultPort, std::string& canonical);

// requireSafePath's test without raising: false when an existing prefix of the path is
// a link, a special file or cannot be inspected.
bool isSafePath(const std::filesystem::path& path);

// Replaces path whole through an owner-only pending sibling, never through a link.
// Raises "Linked or special hosting files are not supported." for an unsafe target,
// "Could not write client connection settings." when the pending file fails (it is
// removed), or the system's reason for a failed rename.
void writeClientFile(const std::filesystem::path& path, const std::string& content);

// "<unix seconds hex>-<random 32 bits hex><random 32 bits hex>", no zero padding, the
// random bits from the kernel's source. Raises when it cannot be read.
std::string makeLaunchToken();

// Reads a handoff written by a hosting client of this user and deletes it: the address
// and the server's current join password. False with one sentence in message; a
// refused handoff stays on disk.
bool consumeJoinHandoff(const std::string& handoffPath, std::string& address, std::string& password,
                        std::string& message);

}  // namespace korvale
