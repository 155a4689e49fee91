#pragma once
// Other players' characters as the renderer draws them from the list it is handed:
// three independent rigs, one body per id, a prone outfit and a driver in a tilted
// custom seat (captures), a distant character culled, an invalid id and a non-finite
// position refused, and nothing left once the list is empty.

#include <iosfwd>

namespace korvale {

class App;

// Title of the summary line ("0.6.0 remote character visual checks=..; failures=..").
constexpr const char* remoteCharacterTitle = "0.6.0 remote character visual";

// Captures go beside the save root. No check stops the run; the App's World is put
// back before the summary. True when no check failed.
bool runRemoteCharacterCheck(App& app, std::ostream& report);

}  // namespace korvale
