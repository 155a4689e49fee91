/*
 * Checks the text and the counters that a FixtureReport collects as checks run, stop and are
 * summed up. expect and require write one PASS or FAIL line and count it, and a failed require
 * also throws. runGuarded catches what its body throws, writes a stop line worded by the StopRule
 * and returns false. writeSummary then prints the totals. The tests compare whole strings, so a
 * change in spacing or punctuation fails them.
 */
#include "selftest/support/fixture_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace korvale {
namespace {

TEST(CheckWriters, WriteTheExactLineAndCount)
{
    struct Case {
        const char* name;
        CheckForm form;
        bool useRequire;
        bool condition;
        const char* sentence;
        const char* line;
        bool throws;
    };
    // The current form puts a colon after PASS or FAIL and the older one doesn't. The last column
    // shows that a throw needs both require and a false condition; a failed expect carries on.
    const Case cases[] = {
        {"current pass", CheckForm::Current, false, true, "Seat found", "PASS: Seat found\n", false},
        {"current fail", CheckForm::Current, false, false, "Seat found", "FAIL: Seat found\n", false},
        {"older pass", CheckForm::Older, false, true, "Bus opens", "PASS Bus opens\n", false},
        {"older fail", CheckForm::Older, false, false, "Bus opens", "FAIL Bus opens\n", false},
        {"require pass", CheckForm::Current, true, true, "Lever moves", "PASS: Lever moves\n", false},
        {"require fail", CheckForm::Current, true, false, "Lever moves", "FAIL: Lever moves\n", true},
        {"older require fail", CheckForm::Older, true, false, "Roof fits", "FAIL Roof fits\n", true},
        {"empty sentence", CheckForm::Current, false, false, "", "FAIL: \n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream stream;
        FixtureReport report{stream, c.form};
        bool thrown = false;
        try {
            if (c.useRequire) {
                require(report, c.condition, c.sentence);
            } else {
                // expect hands its condition back, so a caller can branch on the result.
                EXPECT_EQ(expect(report, c.condition, c.sentence), c.condition);
            }
        } catch (const std::runtime_error& error) {
            thrown = true;
            // The exception carries the bare sentence without the FAIL prefix. runGuarded can
            // therefore append it to its own stop text.
            EXPECT_STREQ(error.what(), c.sentence);
        }
        EXPECT_EQ(thrown, c.throws);
        EXPECT_EQ(stream.str(), c.line);
        // The check is counted even when require throws, so counting can't be left until after the
        // throw.
        EXPECT_EQ(report.checks, 1);
        EXPECT_EQ(report.failures, c.condition ? 0 : 1);
    }
}

// The reason behind a failed require comes as a plain line between its FAIL line and the
// stop line; a passed check, or one with no reason, writes none.
TEST(CheckWriters, ARequireWithADiagnosticWritesItOnlyAfterAFailure)
{
    struct Case {
        const char* name;
        bool condition;
        const char* diagnostic;
        const char* report;
    };
    // A failed run shows checks=1 with failures=2: the require adds one check and one failure, and
    // the stop line adds a failure but no check.
    const Case cases[] = {
        {"failed", false, "Fixture world decode error: Save is missing its required fuel line records.",
         "FAIL: World loads\n"
         "Fixture world decode error: Save is missing its required fuel line records.\n"
         "FAIL: Highbay diagnostic stopped: World loads\n"
         "Test Bay App checks=1; failures=2\n"},
        {"failed without a reason", false, "",
         "FAIL: World loads\n"
         "FAIL: Highbay diagnostic stopped: World loads\n"
         "Test Bay App checks=1; failures=2\n"},
        {"passed", true, "Fixture world decode error: unused",
         "PASS: World loads\n"
         "Test Bay App checks=1; failures=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream stream;
        FixtureReport report{stream};
        // runGuarded keeps the exception from leaving the test, so the summary below is written
        // after a failure too.
        runGuarded(report, stops::testBay, [&] { require(report, c.condition, "World loads", c.diagnostic); });
        writeSummary(report, SummaryForm::Semicolon, "Test Bay App");
        EXPECT_EQ(stream.str(), c.report);
    }
    EXPECT_EQ(fixtureWorldDecodeLine("Fuel line records are incomplete."),
              "Fixture world decode error: Fuel line records are incomplete.");
}

TEST(CheckWriters, ALineTheStreamCannotTakeStillCounts)
{
    std::ostringstream stream;
    // A stream with badbit set discards what is written to it. The counters must not depend on the
    // write, or a lost line would hide a failure.
    stream.setstate(std::ios::badbit);
    FixtureReport report{stream};
    expect(report, false, "Lost");
    EXPECT_EQ(report.checks, 1);
    EXPECT_EQ(report.failures, 1);
}

// Follows a failed require through the guard: the FAIL line comes first, then the exception skips
// the rest of the body, and then the stop line is written and the stop callback runs.
TEST(GuardedRun, AFailedRequireWritesItsLineThenTheStopLineAndSkipsTheRest)
{
    std::ostringstream stream;
    FixtureReport report{stream};
    bool reachedAfter = false;
    bool stopped = false;
    const bool finished = runGuarded(
        report, stops::drivingGamepad,
        [&] {
            require(report, false, "Pad drives");
            reachedAfter = true;
        },
        [&] { stopped = true; });
    writeSummary(report, SummaryForm::Semicolon, "Driving gamepad App");
    EXPECT_FALSE(finished);
    EXPECT_FALSE(reachedAfter);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(stream.str(),
              "FAIL: Pad drives\n"
              "FAIL: Controller App diagnostic stopped: Pad drives\n"
              "Driving gamepad App checks=1; failures=2\n");
}

TEST(GuardedRun, StopsCountAsTheirOwnerSays)
{
    struct Case {
        const char* name;
        StopRule rule;
        bool failedCheckFirst;  // a failed require (one failure) before the stop, else an App exception
        int32_t failures;
        const char* text;
    };
    // Rules differ in whether a stop adds a failure after a failed require. Seat variant counts
    // both, so the failed require gives 2. Pallet and POI props leave it at 1, since the require
    // has already been counted. An App exception has no earlier failure, so it counts 1 under each
    // rule listed.
    const Case cases[] = {
        {"counted, App exception", stops::seatVariant, false, 1,
         "FAIL: Seat variant diagnostic stopped: boom\n"},
        {"counted, failed require", stops::seatVariant, true, 2,
         "FAIL: Seat ok\nFAIL: Seat variant diagnostic stopped: Seat ok\n"},
        {"pallet, App exception", stops::pallet, false, 1, "Pallet application validation stopped: boom\n"},
        {"pallet, failed require", stops::pallet, true, 1,
         "FAIL: Seat ok\nPallet application validation stopped: Seat ok\n"},
        {"POI props, App exception", stops::smokePoiProps, false, 1, "POI prop smoke stopped: boom\n"},
        {"POI props, failed require", stops::smokePoiProps, true, 1, "FAIL: Seat ok\nPOI prop smoke stopped: Seat ok\n"},
        {"character, App exception", stops::characterApplication, false, 1, "Character workflow exception: boom\n"},
        {"as a check", stops::asFailedCheck, false, 1, "FAIL: boom\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream stream;
        FixtureReport report{stream};
        runGuarded(report, c.rule, [&] {
            // With the flag set, the require throws before the line below is reached, so the stop
            // text ends in the sentence and not in boom.
            if (c.failedCheckFirst) {
                require(report, false, "Seat ok");
            }
            // A logic_error isn't a runtime_error, the type caught from require above, so the
            // guard must handle other exceptions as well.
            throw std::logic_error("boom");
        });
        EXPECT_EQ(report.failures, c.failures);
        EXPECT_EQ(stream.str(), c.text);
    }
}

TEST(GuardedRun, AScenarioThatEndsWritesNoStopLine)
{
    std::ostringstream stream;
    FixtureReport report{stream};
    // A body that runs to its end makes runGuarded return true, and the stop rule leaves no trace
    // in the text or the counts.
    EXPECT_TRUE(runGuarded(report, stops::fuelFiller, [&] { expect(report, true, "Filler found"); }));
    EXPECT_EQ(stream.str(), "PASS: Filler found\n");
    EXPECT_EQ(report.failures, 0);
}

TEST(Summary, EveryFormReadsExactly)
{
    std::ostringstream stream;
    FixtureReport report{stream};
    // The three counters have different values, so a form that swapped two of them would not match
    // its line.
    report.checks = 12;
    report.failures = 1;
    report.captures = 3;
    struct Case {
        SummaryForm form;
        const char* title;
        const char* line;
    };
    // A title goes in as given, with its own spacing. CountFirst places it straight after the
    // number, so that title begins with a space, and the CountsAfter title ends with a colon and a
    // space.
    const Case cases[] = {
        {SummaryForm::Semicolon, "Midget App", "Midget App checks=12; failures=1"},
        {SummaryForm::SemicolonCaptures, "Prefab UI refit", "Prefab UI refit checks=12; failures=1; captures=3"},
        {SummaryForm::ActualCaptures, "Vehicle immersion App",
         "Vehicle immersion App checks=12; failures=1; actual captures=3"},
        {SummaryForm::SceneCaptures, "0.7.3 jeep", "0.7.3 jeep checks=12; failures=1; scene captures=3"},
        {SummaryForm::Blank, "Roof UI", "Roof UI checks=12 failures=1"},
        {SummaryForm::CapturesBetween, "Opening motion", "Opening motion checks=12 captures=3 failures=1"},
        {SummaryForm::CountFirst, " item application", "12 item application checks, failures=1"},
        {SummaryForm::CountsAfter, "0.6.1 POI prop application validation: ",
         "0.6.1 POI prop application validation: 12 checks, 1 failures"},
        {SummaryForm::CapturesOnly, "Vehicle", "Vehicle captures=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(summaryLine(c.form, c.title, report), c.line);
    }
    // The suffix follows the last count directly and so brings its own separator. writeSummary
    // ends the line, while summaryLine returns the text without a line break.
    writeSummary(report, SummaryForm::Semicolon, "Vehicle feedback App", "; physical output not actuated");
    EXPECT_EQ(stream.str(), "Vehicle feedback App checks=12; failures=1; physical output not actuated\n");
}

}  // namespace
}  // namespace korvale
