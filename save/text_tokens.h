#pragma once

#include <istream>
#include <string_view>

#include "world/vec.h"

namespace korvale {

// Token readers shared by the save text reader and its section codecs. Each reads
// through the stream's own number facet and skips any whitespace before its token;
// a failed read leaves the stream failed.

// Reads one whitespace-delimited word; true when one was read and it equals keyword
// byte for byte.
bool expectKeyword(std::istream& in, std::string_view keyword);

// Reads an int that must be 0 or 1; target becomes value == 1. False, target
// unchanged, on a failed read or any other value.
bool readFlag(std::istream& in, bool& target);

// Reads x, y and z as doubles; true when the stream is neither failed nor bad after.
bool readVector3(std::istream& in, Vec3& target);

}  // namespace korvale
