#pragma once

#include <cstdint>

namespace korvale {

struct World;

// A stamp that moves with every change to a World's part list, so that a part lookup
// index (part_pose.h) is never trusted for a list it was not built from. It is not
// state of the world: copies carry it, no save or snapshot holds it, and it never
// makes two Worlds unequal.
struct PartListRevision {
    uint64_t value = 0;  // 0 = never stamped; stamps are unique within the process
    bool operator==(const PartListRevision&) const { return true; }
};

// Gives the World's part list a new, process-wide unique stamp. Code that adds, erases
// or reorders parts while a lookup index may be open calls it.
void notePartListChanged(World& world);

}  // namespace korvale
