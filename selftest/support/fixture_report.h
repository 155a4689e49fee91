#pragma once
// What every self-test fixture writes through: one line per check, a stop line when a
// guarded scenario ends early, and one summary line with the counts.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace korvale {

// "PASS: " / "FAIL: " (current) or "PASS " / "FAIL " (older, kept by the vehicle check's
// bus, roof, dome, attachment, equipment and garden parts and a few others).
enum class CheckForm { Current, Older };

// One fixture run's report and counters. The stream belongs to whoever opened it; the
// fixture and its split-out bodies only write to it.
struct FixtureReport {
    std::ostream& report;
    CheckForm form = CheckForm::Current;
    bool flushEachLine = false;  // the smoke interaction section's lines survive a crash
    int32_t checks = 0;
    int32_t failures = 0;
    int32_t captures = 0;        // images exported, where a fixture exports any
};

// The exact line for one check, line feed included.
std::string checkLine(CheckForm form, bool passed, const std::string& sentence);

// Counts the check (and a failure when false), writes its line; returns the condition.
// A line the stream cannot take is lost; the counters still advance.
bool expect(FixtureReport& report, bool condition, const std::string& sentence);
// As expect, then throws std::runtime_error carrying the sentence when false.
void require(FixtureReport& report, bool condition, const std::string& sentence);
// As require; a failed check with a diagnostic that is not empty has the diagnostic
// written as a line of its own right after its FAIL line, before the throw.
void require(FixtureReport& report, bool condition, const std::string& sentence, const std::string& diagnostic);

// A line that is neither a check nor counted: the reason behind a check's result.
void writeDiagnostic(FixtureReport& report, const std::string& line);
// The diagnostic of a fixture world the save decoder refused: "Fixture world decode
// error: " and the decoder's own sentence, which says where the file is broken.
std::string fixtureWorldDecodeLine(const std::string& decoderMessage);

// How a caught exception's stop line counts.
enum class StopCounting {
    Counted,     // one more failure
    AtLeastOne,  // failures raised to 1 when still 0, so an App exception is never a pass
    AsCheck,     // written as a failed check whose sentence is the message (check and failure)
};

struct StopRule {
    const char* prefix;  // written before the exception's message; unused for AsCheck
    StopCounting counting;
};

// The stop lines of the fixtures.
namespace stops {
constexpr StopRule vehicleFeedback{"FAIL: Feedback App diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule drivingGamepad{"FAIL: Controller App diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule vehicleImmersion{"FAIL: Immersion diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule prefabRefit{"FAIL: Refit diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule midgetPartsLayout{"FAIL: Midget ground-parts capture stopped: ", StopCounting::Counted};
constexpr StopRule busInterface{"FAIL Bus UI validation stopped: ", StopCounting::Counted};
constexpr StopRule roofModules{"FAIL Roof UI validation stopped: ", StopCounting::Counted};
constexpr StopRule factoryDome{"FAIL Factory dome validation stopped: ", StopCounting::Counted};
constexpr StopRule busAttachment{"FAIL Bus attachment validation stopped: ", StopCounting::Counted};
constexpr StopRule vehicleEquipment{"FAIL Vehicle equipment UI stopped: ", StopCounting::Counted};
constexpr StopRule gardenDestination{"FAIL Garden UI validation stopped: ", StopCounting::Counted};
constexpr StopRule building{"FAIL: ", StopCounting::Counted};
// Its stop line carries no FAIL prefix; a stop with no failed check still fails the run.
constexpr StopRule pallet{"Pallet application validation stopped: ", StopCounting::AtLeastOne};
constexpr StopRule fuelFiller{"FAIL: Filler diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule testBay{"FAIL: Highbay diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule seatVariant{"FAIL: Seat variant diagnostic stopped: ", StopCounting::Counted};
constexpr StopRule characterApplication{"Character workflow exception: ", StopCounting::AtLeastOne};
constexpr StopRule workshopSmoke{"FAIL: Workshop workflow stopped safely: ", StopCounting::Counted};
constexpr StopRule placementSmoke{"FAIL: Placement workflow stopped safely: ", StopCounting::Counted};
constexpr StopRule smokeStock{"Stock workflow stopped: ", StopCounting::Counted};
constexpr StopRule smokePoiProps{"POI prop smoke stopped: ", StopCounting::AtLeastOne};
constexpr StopRule asFailedCheck{"", StopCounting::AsCheck};
}  // namespace stops

// Runs the scenario; a std::exception escaping it writes the rule's stop line, counts it
// as the rule says and then runs onStop (if any). True when the scenario ran to its end.
bool runGuarded(FixtureReport& report, const StopRule& rule, const std::function<void()>& scenario,
                const std::function<void()>& onStop = {});

// The summary line forms, line feed not included.
enum class SummaryForm {
    Semicolon,          // "<title> checks=<n>; failures=<n>"
    SemicolonCaptures,  // ... "; captures=<n>"
    ActualCaptures,     // ... "; actual captures=<n>"
    SceneCaptures,      // ... "; scene captures=<n>"
    Blank,              // "<title> checks=<n> failures=<n>"
    CapturesBetween,    // "<title> checks=<n> captures=<n> failures=<n>"
    CountFirst,         // "<n><title> checks, failures=<n>" (title " item application")
    CountsAfter,        // "<title><n> checks, <n> failures"
    CapturesOnly,       // "<title> captures=<n>"
};
std::string summaryLine(SummaryForm form, const std::string& title, const FixtureReport& report);

// Writes the summary line, any closing text ("; physical output not actuated") and a
// line feed.
void writeSummary(FixtureReport& report, SummaryForm form, const std::string& title,
                  const std::string& closing = {});

}  // namespace korvale
