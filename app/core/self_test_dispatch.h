#pragma once
// Which requested self-test runs, with its report file, and how its verdict becomes the
// exit code. The fixtures themselves are not part of the App: the client's main hands
// the dispatch a table of them by name, and a check whose fixtures are missing from the
// table is refused before the window opens.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace korvale {

class App;
struct StartupSettings;

// What a fixture is handed. The calling forms differ only in which of these they read.
struct FixtureCall {
    App& app;
    std::ostream* report = nullptr;           // the open report; null where the fixture opens its own
    std::filesystem::path reportDirectory;    // absolute, created
    std::filesystem::path fixtureWorld;       // absolute; empty when not given
    bool diagnose = false;                    // --diagnose (true) or --perf (false)
};

// True when every check of the fixture passed.
using SelfTestFixture = std::function<bool(const FixtureCall&)>;
// The fixtures a build carries, by name ("runJeepCheck").
using SelfTestTable = std::map<std::string, SelfTestFixture>;

struct SelfTestRow {
    std::string option;                 // "--jeep-check"; "--diagnose" stands for --perf too
    std::string reportFile;             // opened by the dispatch; empty: the fixture opens its own
    std::vector<std::string> fixtures;  // called in this order, each even after one failed
    char form = 'A';                    // A..G: which arguments the fixture takes
};

// Every row in the order the first requested one wins: the vehicle-feedback check, the
// 42 check options, the ground check, then --diagnose / --perf.
const std::vector<SelfTestRow>& selfTestRows();

// The row that runs for these settings; null when no check was requested.
const SelfTestRow* selectedSelfTestRow(const StartupSettings& settings);

// Every fixture of the row is in the table.
bool selfTestAvailable(const SelfTestRow& row, const SelfTestTable& fixtures);

// Runs the selected row and clears the App's running flag: 0 when every fixture passed,
// 1 when one failed or the report directory or file could not be made or written (one
// line on standard error says which). Without a requested check: 0, App untouched.
int runRequestedSelfTest(App& app, const StartupSettings& settings, const SelfTestTable& fixtures);

}  // namespace korvale
