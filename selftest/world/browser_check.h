#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "net/directory/listing_json.h"

namespace korvale {

class App;

// The nineteen made-up directory results the browser check feeds the public list, one
// per i from 0 to 18: id "browser-fixture-<i>", address 192.0.2.<i + 10> at the default port, a
// password at i mod 3 = 0, i mod 4 players, a limit of 4 (0 when i mod 5 = 0), a ping of
// 24 + 7i ms, every one online and answered.
std::vector<net::ServerListing> browserFixtureListings();

// Staging hook a test uses to break the run on purpose; an empty one does nothing.
struct BrowserCheckHooks {
    // Runs right after the tab switch that must conceal a revealed direct endpoint.
    std::function<void(App&)> afterConcealingSwitch;
};

// The server browser check, without any network: the public list of the fixture's
// results with its filter, sort and refresh, the history and favourites tabs, the
// reasons Join is unavailable, direct connections with concealed endpoints, new
// characters, removals, address redaction and the hosting form's public listing. Its
// captures go into the parent of the save root. The App's screen, fields, refresh
// suppression, window size and the profiles file (bytes, or its absence) are put back.
// False when a check failed, or at once, without a summary, when the profiles file
// cannot be read.
bool runBrowserCheck(App& app, std::ostream& report, const BrowserCheckHooks& hooks = {});

}  // namespace korvale
