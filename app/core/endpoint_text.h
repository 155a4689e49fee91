#pragma once
// Turning a typed server address into an IPv4 host and port, and keeping raw
// addresses off the screen.

#include <cstdint>
#include <string>

namespace korvale {

// True for a dotted IPv4 host (or localhost) with an optional port 1..65535 (the
// default server port when none); host and port are meaningful only then. Host names are not resolved.
bool parseEndpoint(const std::string& text, std::string& host, uint16_t& port);

// Every address-like token (a dotted quad, or a host with a dot or "localhost"
// followed by a numeric port) replaced by "[address hidden]"; full stops ending a
// token are not part of the address, so one ending a sentence is hidden too.
std::string hideAddresses(std::string text);

}  // namespace korvale
