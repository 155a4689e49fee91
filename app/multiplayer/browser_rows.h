#pragma once
// One row of the Multiplayer screen's server list and the order of two rows. Rows are
// values copied out of the App's state each frame and never kept.

#include "app/state/browser_row.h"

namespace korvale {

class App;

// True when a goes before b under the App's sort column and direction; equal rows (also
// by name) are not ordered, so a stable sort keeps their build order.
bool compareBrowserRows(const App& app, const BrowserRow& a, const BrowserRow& b);

}  // namespace korvale
