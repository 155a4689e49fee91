#pragma once

#include <cstdint>

namespace korvale {

struct World;

// A 64-bit digest of the World's save text and of the loose items' fields the save
// leaves out (previous poses): equal Worlds give equal digests, and a run that drifts by
// one bit anywhere they cover gives another.
uint64_t worldDigest(const World& world);

}  // namespace korvale
