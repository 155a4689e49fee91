/*
 * Drives the custom controls section through a full pass and two kinds of trouble. A picture that
 * cannot be written costs one failure while the remaining checks carry on to the summary. A seat
 * that cannot be taken ends the section at once, with the reason as the last line of the report.
 */
#include "selftest/smoke/custom_controls_suite.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::linesStarting;
using selftesttest::openJourney;
using selftesttest::playingApp;


TEST(CustomControlsSuite, WiredTrikeDrivesSavesAndKeepsItsLinksWhenCarried)
{
    App& app = playingApp(320, 200);
    openJourney(app, "Render validation");
    std::ostringstream report;
    EXPECT_TRUE(runCustomControlsSuite(app, report));
    const std::string text = report.str();
    EXPECT_EQ(linesStarting(text, "PASS: ").size(), 16u) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_NE(text.find("Custom controls checks=16; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "custom-vehicle-driving.png"));
    // Only the drive route is left once the handlebar's links are gone.
    ASSERT_EQ(app.world.mechanicalLinks.size(), 1u);
    EXPECT_EQ(app.world.mechanicalLinks[0].type, mechanicalDriveLink);
    EXPECT_EQ(app.heldAssembly, 0);
    EXPECT_FALSE(app.connectionMode);
}

TEST(CustomControlsSuite, DrivingPictureThatCannotBeWrittenIsOneFailure)
{
    App& app = playingApp(320, 200);
    openJourney(app, "Render validation");
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "custom-vehicle-driving.png";
    std::filesystem::remove_all(blocked);
    // The directory occupies the picture's name, so the capture fails while the rest of the
    // section runs as usual. That is why the summary still counts 16 checks, with one failure.
    std::filesystem::create_directory(blocked);
    std::ostringstream report;
    const bool passed = runCustomControlsSuite(app, report);
    std::filesystem::remove_all(blocked);
    EXPECT_FALSE(passed);
    const std::string text = report.str();
    EXPECT_EQ(linesStarting(text, "FAIL: "), std::vector<std::string>{"FAIL: Custom driver camera capture"}) << text;
    EXPECT_NE(text.find("Custom controls checks=16; failures=1\n"), std::string::npos) << text;
}

TEST(CustomControlsSuite, SeatThatCannotBeTakenStopsWithItsRefusal)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    CustomControlsHooks hooks;
    // The seat row becomes a plain beam: nothing to sit on.
    hooks.staged = [](App& staged) { staged.world.parts[1].kind = kindValue(PartKind::WoodenMbk); };
    EXPECT_FALSE(runCustomControlsSuite(app, report, hooks));
    const std::string text = report.str();
    const std::size_t refused = text.find("FAIL: Custom seat enters connected build\n");
    ASSERT_NE(refused, std::string::npos) << text;
    // What follows the failed check must be exactly one sentence. A size above 1 excludes a bare
    // line feed, and a single line feed at the very end excludes further lines, so the section
    // wrote nothing after the refusal.
    const std::string after = text.substr(refused + std::string("FAIL: Custom seat enters connected build\n").size());
    EXPECT_GT(after.size(), 1u) << "the refusal sentence";
    EXPECT_EQ(after.back(), '\n');
    EXPECT_EQ(countOf(after, "\n"), 1) << after;
    EXPECT_EQ(text.find("Custom controls checks="), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
