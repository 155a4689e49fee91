#pragma once
// One row of the Multiplayer screen's server list. Rows are values copied out of the
// App's state each frame and never kept.

#include <cstdint>
#include <string>

#include "net/directory/listing_json.h"

namespace korvale {

struct BrowserRow {
    std::string key;      // profile key; "public:..." for directory servers
    std::string name;     // display name
    std::string address;  // host:port
    net::ServerListing listing;  // the latest known status
    bool statusChecked = false;  // the listing's status had been checked when the row was built
    int64_t lastJoined = 0;      // Unix seconds of the last recorded join; 0 = none (always on public rows)
    bool operator==(const BrowserRow&) const = default;
};

}  // namespace korvale
