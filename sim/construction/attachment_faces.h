#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct Part;

// A named point on a part where it meets what it is mounted on, or where other parts
// are mounted on it. Computed from kind and size whenever needed; never stored.
struct AttachFace {
    Vec3 centre;                // metres, in the part's own axes from its centre
    Vec3 normal;                // unit, in the part's own axes, pointing away from the part
    const char* name = "";      // display name
    bool turnsWithPart = true;  // parts attached here turn with this part (false: a bearing's fixed base)
};

// The part's faces in their fixed order, from its kind and partSize; never empty.
std::vector<AttachFace> attachFaces(const Part& part);
int32_t attachFaceCount(const Part& part);

// Face number n wrapped into the list: -1 is the last face, the count is face 0.
AttachFace attachFaceAt(const Part& part, int32_t n);

// The stock kinds whose extents lie on the 12.5 cm grid (planks, sheets, panels, logs).
bool isGridStockKind(int32_t kind);

}  // namespace korvale
