#pragma once

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string_view>

namespace korvale {

// The "removed" and "suppressed" sections: the keyword and the count on one line, then
// one identifier per line in ascending order.
void writeIdentifierSet(std::ostream& out, std::string_view keyword, const std::set<uint64_t>& ids);

// Reads the keyword, a count of at most 100000 and that many identifiers in any order
// into ids. False, without a sentence, on a failed read, a larger count or an identifier
// already in the set; ids may then hold some of them.
bool readIdentifierSet(std::istream& in, std::string_view keyword, std::set<uint64_t>& ids);

}  // namespace korvale
