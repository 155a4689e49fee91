#include "selftest/smoke/renderer_suite_061.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "selftest/support/scene_captures.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

std::string runSuite(App& app, int expectedFailures)
{
    const World before = app.world;
    std::ostringstream report;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(runRenderer061Suite(app, report), expectedFailures);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << report.str() << "0.6.1 renderer suite took " << seconds << " s\n";
    EXPECT_TRUE(app.world == before);
    return report.str();
}

// The counts on the summary: every check line, capture lines included.
void expectSummary(const std::string& text, int failures)
{
    const int checks = countOf(text, "PASS: ") + countOf(text, "FAIL: ");
    EXPECT_NE(text.find("0.6.1 renderer checks=" + std::to_string(checks) + "; failures=" +
                        std::to_string(failures) + "\n"),
              std::string::npos);
}

TEST(Renderer061Suite, StreamsArbitratesAndFindsTheLandmarksAndRoads)
{
    App& app = playingApp();
    const std::string text = runSuite(app, 0);
    EXPECT_EQ(countOf(text, "FAIL: "), 0);
    // The crossing, the camp flip and the reversed list are judged by the suite's own checks.
    EXPECT_NE(text.find("PASS: Prepared ring atomically replaces terrain without changing active tile count\n"
                        "Renderer timing: CPU prepare="),
              std::string::npos);
    EXPECT_NE(text.find("PASS: Same-seed world with different camp settings invalidates cached terrain/scenery\n"
                        "PASS: Overlapping coplanar wooden stock receives deterministic geometry arbitration\n"
                        "PASS: 061-coplanar-stock.png\n"
                        "PASS: Coplanar winner uses stable part identity rather than iteration order\n"),
              std::string::npos);
    EXPECT_EQ(countOf(text, "PASS: 061-landmark-6.png\n"), 1);
    EXPECT_EQ(countOf(text, "PASS: 061-landmark-9.png\n"), 1);
    EXPECT_NE(text.find("PASS: Seeded abandoned roads are available around the test landscape\n"
                        "PASS: 061-terrain-following-road.png\n"),
              std::string::npos);
    expectSummary(text, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(saveRootParent(app) / "061-terrain-following-road.png"));
}

TEST(Renderer061Suite, AnUnwritableCaptureCountsOnTheSummary)
{
    App& app = playingApp();
    const std::filesystem::path blocked = saveRootParent(app) / "061-coplanar-stock.png";
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directory(blocked);
    const std::string text = runSuite(app, 1);
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(countOf(text, "FAIL: "), 1);
    EXPECT_NE(text.find("FAIL: 061-coplanar-stock.png\n"), std::string::npos);
    expectSummary(text, 1);
}

}  // namespace
}  // namespace korvale
