#pragma once

#include <iosfwd>

namespace korvale {

class App;

// The smoke run's multiplayer section: an in-process server on the loopback address with
// a fresh world in the parent of the App's save root, the App joined through its own join
// path and a bare observer client, both pumped on this thread. Checks into report and
// puts the App back offline on its former screen, World and journey. A server that does
// not start writes one failing line and no summary. True when no check failed.
bool runMultiplayerSmokeCheck(App& app, std::ostream& report);

}  // namespace korvale
