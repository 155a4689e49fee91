#pragma once

#include <string_view>

namespace korvale {

// The program's release: written into saves and worlds, shown to players, compared by
// peers and the directory. Its one home; every other place reads it.
constexpr std::string_view gameVersion = "0.7.43";

}  // namespace korvale
