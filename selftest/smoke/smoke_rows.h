#pragma once
// A row of the smoke run: a fixture or suite that follows the smoke tour on its App and
// report stream, with the rule by which it counts toward the run's verdict. The rows
// themselves are bound in selftest/table.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace korvale {

class App;

// How a row's result counts toward the verdict.
enum class SmokeRule {
    ReturnedTrue,      // a fixture routine: its bool
    CountedNoFailure,  // a counted suite: its failure count is 0
    ReportedSuccess,   // a suite reporting its own success as a bool
};

// What a row gives back: for ReturnedTrue and ReportedSuccess 1 = true, 0 = false; for
// CountedNoFailure the failures counted.
using SmokeCall = std::function<int32_t(App&, std::ostream&)>;

struct SmokeRow {
    std::string name;
    SmokeCall call;  // empty: not part of this build yet; the row is skipped
    SmokeRule rule = SmokeRule::ReturnedTrue;
};

// A bool-returning routine or suite as a row call.
SmokeCall smokeCheck(std::function<bool(App&, std::ostream&)> check);
// A failure-counting suite as a row call.
SmokeCall smokeSuite(std::function<int32_t(App&, std::ostream&)> suite);

// True when a row's result passes by its rule.
bool smokeRowPassed(SmokeRule rule, int32_t result);

}  // namespace korvale
