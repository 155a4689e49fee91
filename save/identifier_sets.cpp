/*
 * Writes a set of 64-bit identifiers as counted text and reads it back, relying on std::set for
 * the ascending output and for noticing repeats.
 */
#include "save/identifier_sets.h"

#include <istream>
#include <ostream>

#include "save/text_tokens.h"

namespace korvale {

namespace {

// Checked before the loop, so a damaged count cannot make the reader insert an unbounded number of
// identifiers.
constexpr uint64_t maxIdentifiers = 100000;

}  // namespace

void writeIdentifierSet(std::ostream& out, std::string_view keyword, const std::set<uint64_t>& ids)
{
    out << keyword << ' ' << static_cast<uint64_t>(ids.size()) << '\n';
    for (const uint64_t id : ids) {
        out << id << '\n';
    }
}

bool readIdentifierSet(std::istream& in, std::string_view keyword, std::set<uint64_t>& ids)
{
    uint64_t count = 0;
    if (!expectKeyword(in, keyword) || !(in >> count) || count > maxIdentifiers) {
        return false;
    }
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t id = 0;
        if (!(in >> id) || !ids.insert(id).second) {
            return false;
        }
    }
    return true;
}

}  // namespace korvale
