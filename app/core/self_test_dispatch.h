#pragma once
// Where a requested self-test would run once the App is complete.

namespace korvale {

class App;
struct StartupSettings;

// The exit code of the requested check, with the App's running flag cleared; 0, and
// the App untouched, when none was requested.
int runRequestedSelfTest(App& app, const StartupSettings& settings);

}  // namespace korvale
