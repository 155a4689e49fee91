#pragma once

#include <string>

namespace korvale {

struct World;

// Whether a World is consistent enough to be saved, sent or kept after a load. Runs
// its checks in a fixed order and stops at the first failure, storing that check's
// sentence (or the sentence of the validator it called) in message; message is left
// unchanged on success. Reads the World only.
bool validateWorld(const World& world, std::string& message);

// validateWorld with message cleared first.
bool isValidWorld(const World& world, std::string& message);

}  // namespace korvale
