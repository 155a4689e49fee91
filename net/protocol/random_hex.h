#pragma once

#include <string>

namespace korvale::net {

// 64 lower-case hex digits: eight 32-bit values from the kernel's random source
// (fillRandomBytes), 8 digits each. Throws std::runtime_error when it cannot be read; a
// predictable value is never returned in its place.
std::string randomHexNonce();

}  // namespace korvale::net
