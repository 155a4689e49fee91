#pragma once

#include <cstdint>
#include <string>

namespace korvale {

// The short name that fits a narrow label (prompts, hints, grid cells, held slots);
// "Unknown" for any kind outside 0..116, negative kinds included.
std::string itemShortName(int32_t kind);

}  // namespace korvale
