#pragma once
// The smoke run's beam connection check: two touching wooden beams whose shared
// through-hole is photographed from below and from above, with no bolt drawn for it.

#include <iosfwd>

namespace korvale {

class App;

// Stages its own World in the App (two beams) and leaves it. Writes "FAIL: Beam fixture
// has no common hole" when the beams share no hole, else one check line on whether both
// pictures ("beam-connection-bottom.png", "beam-connection-top.png", beside the save
// root) were written. True when that line passed.
bool runBeamConnectionCheck(App& app, std::ostream& report);

}  // namespace korvale
