#pragma once

#include <string>

namespace korvale {

struct Part;
struct World;

// The per-part state checks of the World validator that a new part must also pass, in
// this order: condition, axle wheel conditions, workstation storage ids (below the
// World's nextStorageId), tube slots and the rotating fields. False with the
// validator's sentence in message; message cleared when the part passes.
bool isValidPartState(const World& world, const Part& part, std::string& message);

}  // namespace korvale
