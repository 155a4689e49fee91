/*
 * Runs the pallet check against a playing App and reads its text report, once for a full pass and
 * once with a hook that throws partway through.
 */
#include "selftest/world/pallet_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(PalletCheck, PicksUpPlacesAndRecoversThePallet)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_TRUE(runPalletCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 20) << text;
    // Searching for the capitals without a colon catches any form of a failure line, while the
    // lower-case "failures=0" in the summary does not match.
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("0.7.28 pallet application checks=20; failures=0\n"), std::string::npos) << text;
    EXPECT_EQ(app.world.countCarried(kindValue(ItemKind::WoodenPallet)), 1);
}

// An exception that is no failed check still fails the run, with one failure.
TEST(PalletCheck, AnExceptionInTheRunStopsItAndFails)
{
    App& app = playingApp(320, 200);
    PalletCheckHooks hooks;
    // The hook runs after the first check has passed, which is why one PASS line comes before the
    // stop message.
    hooks.staged = [](World&) { throw std::runtime_error("staging broke"); };
    std::ostringstream report;
    EXPECT_FALSE(runPalletCheck(app, report, hooks));
    // The whole report is compared, so no later check may run. The exception adds a failure but no
    // check, which gives checks=1 and failures=1.
    EXPECT_EQ(report.str(), "PASS: Pallet application fixture is offline\n"
                            "Pallet application validation stopped: staging broke\n"
                            "0.7.28 pallet application checks=1; failures=1\n");
}

}  // namespace
}  // namespace korvale
