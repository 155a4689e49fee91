#pragma once

#include <cstddef>

namespace korvale::net {

// Fills size bytes at out from the kernel's random source: the one source of every
// token, id and nonce the program makes. Throws std::runtime_error ("Could not read the
// system random device.") when the kernel gives fewer bytes than asked; a predictable
// value is never put in their place.
void fillRandomBytes(void* out, std::size_t size);

}  // namespace korvale::net
