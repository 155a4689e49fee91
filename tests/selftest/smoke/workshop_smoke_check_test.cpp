#include "selftest/smoke/workshop_smoke_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The shared App on a save root of its own for one run, put back afterwards.
class WorkshopSection : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &playingApp(960, 600);
        savedRoot = app->saveRoot;
        savedJourney = app->journeyId;
        app->saveRoot = dir.path / "saves";
        std::filesystem::create_directories(app->saveRoot);
    }
    void TearDown() override
    {
        app->cancelHeldAssembly();
        app->saveRoot = savedRoot;
        app->journeyId = savedJourney;
    }

    std::vector<std::string> lines(const std::string& text) const
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

    test::TempDir dir;
    App* app = nullptr;
    std::filesystem::path savedRoot;
    std::string savedJourney;
};

TEST_F(WorkshopSection, RunsWholeWithEveryCheckAndCapture)
{
    std::ostringstream report;
    const auto start = std::chrono::steady_clock::now();
    const bool passed = runWorkshopSmokeCheck(*app, report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string text = report.str();
    std::cout << text << "Workshop section seconds=" << seconds << "\n";

    EXPECT_TRUE(passed);
    EXPECT_EQ(countOf(text, "FAIL"), 0);
    EXPECT_EQ(countOf(text, "PASS: "), 100);
    EXPECT_NE(text.find("Workshop interaction checks=100; failures=0; captures=11\n"), std::string::npos);

    std::vector<std::string> captureLines;
    for (const std::string& line : lines(text)) {
        if (line.rfind("Workshop capture=", 0) == 0) {
            captureLines.push_back(line.substr(17));
        }
    }
    const std::vector<std::string> views = {
        "component-6.png", "component-7.png", "component-8.png", "component-9.png", "component-10.png",
        "component-11.png", "component-12.png", "component-15.png", "01-saw-crosscut.png",
        "02-reusable-offcuts.png", "03-custom-workbench.png"};
    ASSERT_EQ(captureLines.size(), views.size());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(captureLines[i], views[i]);
        const std::filesystem::path file = dir.path / "workshop-views" / views[i];
        EXPECT_TRUE(std::filesystem::is_regular_file(file) && std::filesystem::file_size(file) > 1024) << views[i];
    }

    EXPECT_EQ(app->heldAssembly, 0);
    EXPECT_FALSE(app->hudHidden);
    EXPECT_EQ(app->screen, App::Screen::Playing);
}

TEST_F(WorkshopSection, AnUnwritableViewStopsAtTheFirstCapture)
{
    std::filesystem::create_directories(dir.path / "workshop-views" / "component-6.png");
    std::ostringstream report;
    const bool passed = runWorkshopSmokeCheck(*app, report);
    const std::string text = report.str();

    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("FAIL: Workshop visual checkpoint produces a nonempty image\n"), std::string::npos);
    EXPECT_NE(text.find("FAIL: Workshop workflow stopped safely: Workshop visual checkpoint produces a nonempty image\n"),
              std::string::npos);
    EXPECT_NE(text.find("Workshop interaction checks=8; failures=2; captures=0\n"), std::string::npos);
    EXPECT_EQ(countOf(text, "Workshop capture="), 0);
    EXPECT_EQ(app->heldAssembly, 0);
    EXPECT_FALSE(app->hudHidden);
}

TEST_F(WorkshopSection, ASaveRootThatIsAFileRefusesTheJourney)
{
    std::filesystem::remove_all(app->saveRoot);
    test::plant(app->saveRoot, "not a folder");
    // A journey already open must not pass for the section's own.
    app->worldOpen = true;
    app->journeyId = "world-render-validation";
    std::ostringstream report;
    const bool passed = runWorkshopSmokeCheck(*app, report);
    const std::string text = report.str();

    EXPECT_FALSE(passed);
    EXPECT_EQ(text,
              "FAIL: Workshop validation owns a separate save slot\n"
              "FAIL: Workshop workflow stopped safely: Workshop validation owns a separate save slot\n"
              "Workshop interaction checks=1; failures=2; captures=0\n");
}

}  // namespace
}  // namespace korvale
