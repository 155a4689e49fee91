// Feeds arbitrary bytes to the directory JSON reader and to the listing and list
// readers built on it. Beyond not crashing, every parsed tree must respect the
// reader's limits, and every listing it accepts must survive being written and
// read back.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "net/directory/json_reader.h"
#include "net/directory/listing_json.h"

namespace {

using korvale::net::JsonValue;

void checkTree(const JsonValue& value, int depth)
{
    if (depth > korvale::net::jsonMaxDepth || value.members.size() > korvale::net::jsonMaxMembers ||
        value.elements.size() > korvale::net::jsonMaxElements ||
        (value.kind == JsonValue::kindString && value.text.size() > korvale::net::jsonMaxStringBytes) ||
        value.kind < JsonValue::kindNull || value.kind > JsonValue::kindBoolean) {
        std::abort();
    }
    for (const auto& [key, member] : value.members) {
        if (key.size() > korvale::net::jsonMaxStringBytes) {
            std::abort();
        }
        checkTree(member, depth + 1);
    }
    for (const JsonValue& element : value.elements) {
        checkTree(element, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        checkTree(korvale::net::parseJsonDocument(text), 0);
    } catch (const korvale::net::JsonError&) {
    }

    std::vector<korvale::net::ServerListing> list;
    std::string error;
    if (!korvale::net::parseDirectoryList(text, list, error) && error.empty()) {
        std::abort();
    }

    korvale::net::ServerListing listing;
    if (korvale::net::parseListingReply(text, listing)) {
        korvale::net::ServerListing again;
        if (!korvale::net::parseListingReply(korvale::net::writeListingJson(listing), again) || again.id != listing.id ||
            again.name != listing.name || again.port != listing.port) {
            std::abort();
        }
    }
    return 0;
}
