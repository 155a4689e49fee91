#pragma once

#include <cstddef>
#include <string>

#include "net/protocol/directory_url.h"

namespace korvale::net {

constexpr std::size_t directoryMaxRequestBody = 65536;
constexpr std::size_t directoryMaxResponseLimit = 4194304;

// One HTTPS request ("GET" or "POST") carried out by the curl tool. Blocks for at most
// about six seconds; never call it from a frame or server loop. True exactly when a body
// of at most responseLimit bytes (1 to 4 MiB) arrived with status 200. response and
// error are cleared first; on failure response stays empty and error holds one
// sentence for the user. The body is sent for "POST" only (at most 64 KiB).
bool directoryRequest(const std::string& method, const std::string& url, const std::string& body,
                      std::string& response, std::string& error, std::size_t responseLimit);

}  // namespace korvale::net
