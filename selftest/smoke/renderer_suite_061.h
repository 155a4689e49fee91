#pragma once

#include <iosfwd>

namespace korvale {

class App;

// The smoke run's 0.6.1 renderer suite: terrain streaming across a crossing, the cache
// flip of the camp setting, coplanar stock arbitration, landmarks and roads, drawn by the
// App's renderer on a fresh camp World of seed 1977; the timing line and the summary go
// into report. Captures go into the parent of the App's save root. The App's World is
// put back. Returns the failure count.
int runRenderer061Suite(App& app, std::ostream& report);

}  // namespace korvale
