/*
 * Gives fixtures and suites one integer result and judges it by rule; 0 passes a failure count but
 * fails a bool, so wrapper and rule must match.
 */
#include "selftest/smoke/smoke_rows.h"

#include <ostream>
#include <utility>

namespace korvale {

SmokeCall smokeCheck(std::function<bool(App&, std::ostream&)> check)
{
    return [check = std::move(check)](App& app, std::ostream& report) -> int32_t {
        return check(app, report) ? 1 : 0;
    };
}

SmokeCall smokeSuite(std::function<int32_t(App&, std::ostream&)> suite)
{
    return suite;
}

bool smokeRowPassed(SmokeRule rule, int32_t result)
{
    if (rule == SmokeRule::CountedNoFailure) {
        return result == 0;
    }
    return result != 0;
}

}  // namespace korvale
