/*
 * Tests the rule for when an inventory icon counts as visible, then runs the whole 0.7.0 renderer
 * suite in the shared test App. The suite runs go through a helper that compares the World before
 * and after and returns the report text. The tests look for expected lines in that text and
 * recompute the check total on the summary, once with every capture written and once with one
 * blocked.
 */
#include "selftest/smoke/renderer_suite_070.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "selftest/support/scene_captures.h"
#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(IconVisibility, CountsAlphaAbove100AndNeedsMoreThan250)
{
    struct Case {
        const char* name;
        int opaque;        // pixels at alpha 101
        int faint;         // pixels at alpha 100
        int32_t visible;
        bool passes;
    };
    // Both limits are exclusive. With 250 pixels at alpha 101 and 10 at alpha 100, counting the
    // faint ones would give 260 and pass, so that case guards both at once.
    const Case cases[] = {
        {"blank", 0, 400, 0, false},
        {"250 visible", 250, 10, 250, false},
        {"251 visible", 251, 10, 251, true},
        {"no pixels", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counted pixels are black and the faint ones white, so a count by brightness instead
        // of alpha would give the wrong numbers.
        std::vector<Color> pixels(static_cast<std::size_t>(c.opaque), Color{0, 0, 0, 101});
        pixels.insert(pixels.end(), static_cast<std::size_t>(c.faint), Color{255, 255, 255, 100});
        // In the last case the vector is empty and its data pointer may be null; the size of 0
        // must be enough to give 0.
        const int32_t visible = visibleIconPixels(pixels.data(), static_cast<int32_t>(pixels.size()));
        EXPECT_EQ(visible, c.visible);
        EXPECT_EQ(iconVisible(visible), c.passes);
    }
}

std::string runSuite(App& app, int expectedFailures)
{
    // Kept to prove that the animals, food and buildings the suite stages do not stay in the App's
    // World.
    const World before = app.world;
    std::ostringstream report;
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(runRenderer070Suite(app, report), expectedFailures);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << report.str() << "0.7.0 renderer suite took " << seconds << " s\n";
    EXPECT_TRUE(app.world == before);
    return report.str();
}

TEST(Renderer070Suite, DrawsEveryCampSceneAndPutsTheWorldBack)
{
    App& app = playingApp();
    const std::string text = runSuite(app, 0);
    EXPECT_EQ(countOf(text, "FAIL: "), 0);
    // The pickups near the camp, the shack and the road each give their lines.
    EXPECT_EQ(countOf(text, "PASS: New consumable has a visible world-model inventory thumbnail\n"), 2);
    // A lower bound, unlike the exact thumbnail count above: further food lines are accepted.
    EXPECT_GE(countOf(text, "PASS: Food render position preserves its authored shelf/counter centre\n"), 4);
    EXPECT_NE(text.find("PASS: Nearby jackrabbit is rendered through the shared world scene\n"
                        "PASS: 070-jackrabbit.png\n"
                        "PASS: 070-coyote.png\n"
                        "PASS: Coyote articulated pose is rendered from authoritative gait state\n"
                        "PASS: Distant wildlife is culled from color rendering\n"),
              std::string::npos);
    EXPECT_NE(text.find("PASS: Pallet shack is rendered from individually salvageable authoritative pieces\n"),
              std::string::npos);
    EXPECT_NE(text.find("PASS: 070-network-road.png\n"), std::string::npos);
    // No FAIL line was found above, so the PASS lines alone make up the total.
    const int checks = countOf(text, "PASS: ");
    EXPECT_NE(text.find("0.7.0 renderer checks=" + std::to_string(checks) + "; failures=0\n"), std::string::npos);
}

TEST(Renderer070Suite, AnUnwritableCaptureCountsOnTheSummary)
{
    App& app = playingApp();
    const std::filesystem::path blocked = saveRootParent(app) / "070-jackrabbit.png";
    std::filesystem::remove_all(blocked);
    // The directory occupies the picture's name, so this one capture fails while the suite carries
    // on to its summary.
    std::filesystem::create_directory(blocked);
    const std::string text = runSuite(app, 1);
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(countOf(text, "FAIL: "), 1);
    EXPECT_NE(text.find("FAIL: 070-jackrabbit.png\n"), std::string::npos);
    // The blocked capture is a check too, reported as FAIL: 40 PASS lines would need checks=41.
    const int checks = countOf(text, "PASS: ") + 1;
    EXPECT_NE(text.find("0.7.0 renderer checks=" + std::to_string(checks) + "; failures=1\n"), std::string::npos);
}

}  // namespace
}  // namespace korvale
