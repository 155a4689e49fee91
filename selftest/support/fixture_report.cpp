/*
 * Writes a fixture's check, stop and summary lines and keeps the counters that those lines and the
 * caller read. Checks go through one counting function; a required check that fails throws, and
 * the guarded runner turns the exception into a stop line and a false result. All of them share
 * one report object, so the summary has to be written after the checks it is to count.
 */
#include "selftest/support/fixture_report.h"

#include <exception>
#include <ostream>
#include <stdexcept>

namespace korvale {

std::string checkLine(CheckForm form, bool passed, const std::string& sentence)
{
    std::string line;
    if (form == CheckForm::Current) {
        line = passed ? "PASS: " : "FAIL: ";
    } else {
        line = passed ? "PASS " : "FAIL ";
    }
    line += sentence;
    line += '\n';
    return line;
}

bool expect(FixtureReport& report, bool condition, const std::string& sentence)
{
    // Both counters move before the line is written, so they do not depend on the stream.
    ++report.checks;
    if (!condition) {
        ++report.failures;
    }
    report.report << checkLine(report.form, condition, sentence);
    if (report.flushEachLine) {
        report.report.flush();
    }
    return condition;
}

void require(FixtureReport& report, bool condition, const std::string& sentence)
{
    if (!expect(report, condition, sentence)) {
        throw std::runtime_error(sentence);
    }
}

void require(FixtureReport& report, bool condition, const std::string& sentence, const std::string& diagnostic)
{
    if (!expect(report, condition, sentence)) {
        // Written before the throw, since nothing after it in this function would run; an empty
        // diagnostic adds no blank line.
        if (!diagnostic.empty()) {
            writeDiagnostic(report, diagnostic);
        }
        throw std::runtime_error(sentence);
    }
}

void writeDiagnostic(FixtureReport& report, const std::string& line)
{
    report.report << line << '\n';
    if (report.flushEachLine) {
        report.report.flush();
    }
}

std::string fixtureWorldDecodeLine(const std::string& decoderMessage)
{
    return "Fixture world decode error: " + decoderMessage;
}

// A failed require has already counted its own failure before it arrives here. From zero, Counted
// therefore ends at 2 failures, AtLeastOne stays at 1, and AsCheck gives 2 checks and 2 failures.
// Exceptions not derived from std::exception pass through uncaught.
bool runGuarded(FixtureReport& report, const StopRule& rule, const std::function<void()>& scenario,
                const std::function<void()>& onStop)
{
    try {
        scenario();
        return true;
    } catch (const std::exception& error) {
        switch (rule.counting) {
        case StopCounting::AsCheck:
            expect(report, false, error.what());
            break;
        case StopCounting::Counted:
            report.report << rule.prefix << error.what() << '\n';
            ++report.failures;
            break;
        case StopCounting::AtLeastOne:
            report.report << rule.prefix << error.what() << '\n';
            if (report.failures == 0) {
                report.failures = 1;
            }
            break;
        }
        // Runs after the stop line and the count are in place, so the callback sees the final
        // numbers. It is outside the try block, and an exception it throws reaches the caller.
        if (onStop) {
            onStop();
        }
        return false;
    }
}

std::string summaryLine(SummaryForm form, const std::string& title, const FixtureReport& report)
{
    const std::string checks = std::to_string(report.checks);
    const std::string failures = std::to_string(report.failures);
    const std::string captures = std::to_string(report.captures);
    switch (form) {
    case SummaryForm::Semicolon:
        return title + " checks=" + checks + "; failures=" + failures;
    case SummaryForm::SemicolonCaptures:
        return title + " checks=" + checks + "; failures=" + failures + "; captures=" + captures;
    case SummaryForm::ActualCaptures:
        return title + " checks=" + checks + "; failures=" + failures + "; actual captures=" + captures;
    case SummaryForm::SceneCaptures:
        return title + " checks=" + checks + "; failures=" + failures + "; scene captures=" + captures;
    case SummaryForm::Blank:
        return title + " checks=" + checks + " failures=" + failures;
    case SummaryForm::CapturesBetween:
        return title + " checks=" + checks + " captures=" + captures + " failures=" + failures;
    // The title follows the number with nothing added between, so it must bring its own leading
    // blank: 12 checks with the title " item application" give "12 item application checks,
    // failures=0".
    case SummaryForm::CountFirst:
        return checks + title + " checks, failures=" + failures;
    case SummaryForm::CountsAfter:
        return title + checks + " checks, " + failures + " failures";
    case SummaryForm::CapturesOnly:
        return title + " captures=" + captures;
    }
    // Reached just for a value that is none of the listed forms; the title then stands alone.
    return title;
}

void writeSummary(FixtureReport& report, SummaryForm form, const std::string& title, const std::string& closing)
{
    report.report << summaryLine(form, title, report) << closing << '\n';
    if (report.flushEachLine) {
        report.report.flush();
    }
}

}  // namespace korvale
