#pragma once

#include <functional>
#include <iosfwd>

namespace korvale {

class App;

// The bus cabin through a player's aim and E key on a fresh compact bus: the entry door's
// prompts and opening, the driver seat, two passenger seats placed freely on the floor and
// boarded, no wheel fitting from a passenger seat (forged stale previews change nothing),
// one body panel taken back with its finish, and "10-free-interior-seats.png" in
// "vehicles076". A failed required check stops the run with "FAIL Bus UI validation
// stopped: "; the summary "Bus UI checks=<n> failures=<n>" is always written. The
// caller's World and the touched App state come back. True without a failure.
// staged (may be empty) changes the World once the bus is spawned.
bool checkBusUi(App& app, std::ostream& report, const std::function<void(App&)>& staged = {});

}  // namespace korvale
