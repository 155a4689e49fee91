#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// Test hooks to break the suite on purpose; empty ones do nothing.
struct StockApplicationHooks {
    // Runs on the App right after the first staging, before the plank is placed; it may
    // throw.
    std::function<void(App&)> staged;
};

// The thin-stock workflow on a journey of its own: a placed plank fileted twice and
// refused a third time, the quarter plank recovered and read back from a real save;
// then a workbench's custom plywood panel made, placed, landed on and saved. Four
// captures beside the save root. The first failed requirement ends the workflow with a
// stop line. Leaves the second staged World (the bench and the panel) in play. Returns
// the failure count.
int runStockApplicationSuite(App& app, std::ostream& report);
int runStockApplicationSuiteWith(App& app, std::ostream& report, const StockApplicationHooks& hooks);

}  // namespace korvale
