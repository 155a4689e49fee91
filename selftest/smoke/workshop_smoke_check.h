#pragma once

#include <iosfwd>

namespace korvale {

class App;

// The smoke run's workshop section: a journey of its own ("Workshop application
// validation"), free vehicle components, saw cuts and offcuts, the log mill and a custom
// workbench, last-support and axle recovery, a player-built trailer, the hidden HUD and
// the screenshot key, on small staged worlds. Lines, summary and capture lines go to
// report; views to workshop-views/ beside the save root. Leaves the App on the section's
// last world with the cursor enabled. True when no check failed.
bool runWorkshopSmokeCheck(App& app, std::ostream& report);

}  // namespace korvale
