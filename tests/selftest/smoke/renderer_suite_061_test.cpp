/*
 * Runs the 0.6.1 renderer suite in the shared test App and checks its report, its captured
 * pictures and that the World comes out unchanged. A helper runs the suite and hands back the
 * report text, from which the tests recount the check lines and compare them with the summary. One
 * test reads a captured picture back and judges its colour, and another blocks a capture to see
 * the failure counted. The choice of the road point to look at is tested apart, on small hand-made
 * segments.
 */
#include "selftest/smoke/renderer_suite_061.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include "gfx/gfx.h"
#include "selftest/support/scene_captures.h"
#include "tests/selftest/selftest_app.h"
#include "world/road_regions.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

std::string runSuite(App& app, int expectedFailures)
{
    // A full copy taken before the run; the comparison afterwards shows that whatever the suite
    // staged in the World was put back.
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
    // Recounted from the text instead of fixed, so added checks need no change here: 30 PASS lines
    // and 1 FAIL line must give checks=31; failures=1.
    const int checks = countOf(text, "PASS: ") + countOf(text, "FAIL: ");
    EXPECT_NE(text.find("0.6.1 renderer checks=" + std::to_string(checks) + "; failures=" +
                        std::to_string(failures) + "\n"),
              std::string::npos);
}

// A segment of three points whose middle has the given fade; the ends are fully surfaced.
RoadSegment segmentWithMiddleFade(float fade)
{
    RoadSegment segment;
    // Three points make index 1 the middle, the only point whose fade differs between cases.
    for (int i = 0; i < 3; ++i) {
        RoadPoint p;
        p.x = i;
        p.halfWidth = 4.0f;
        p.fade = i == 1 ? fade : 0.0f;
        segment.points.push_back(p);
    }
    return segment;
}

TEST(RoadViewPoint, AimsAtTheFirstMiddleThatShowsItsSurface)
{
    EXPECT_EQ(roadViewPoint({}), nullptr);
    struct Case {
        const char* name;
        std::vector<float> middleFades;
        std::size_t segment;  // whose middle is aimed at
    };
    // The limit itself already counts as faded: with fades 0.3, the limit and 0.24, the third
    // segment is chosen. When no middle qualifies, the first is used instead of null, so null is
    // left for an empty list.
    const Case cases[] = {
        {"the first shows", {0.0f, 0.0f}, 0},
        {"the first faded away", {1.0f, 0.1f}, 1},
        {"only the third shows", {0.3f, roadViewFadeLimit, 0.24f}, 2},
        {"none shows: the first", {1.0f, 0.9f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RoadSegment> segments;
        for (const float fade : c.middleFades) {
            segments.push_back(segmentWithMiddleFade(fade));
        }
        // Compares addresses, not values, so the result must point into the caller's vector. The
        // vector is filled before the call because growing it later would move the segments.
        EXPECT_EQ(roadViewPoint(segments), &segments[c.segment].points[1]);
    }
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
    // One joined string pins both the order of these lines and that nothing is reported between
    // them.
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
    const std::filesystem::path road = saveRootParent(app) / "061-terrain-following-road.png";
    EXPECT_TRUE(std::filesystem::is_regular_file(road));

    // The road view is aimed at the road: the frame's centre is grey road surface, not
    // the orange sand around it (sand is far redder than blue).
    Image picture = LoadImage(road.string().c_str());
    ASSERT_NE(picture.data, nullptr);
    // Must come before the pointer is taken, as the conversion may replace the pixel buffer.
    // Afterwards each pixel is four bytes, which is what the cast to Color relies on.
    ImageFormat(&picture, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    const auto* pixels = static_cast<const Color*>(picture.data);
    double redOverBlue = 0.0;
    int count = 0;
    // A block of 11 by 11 pixels around the centre, 121 in all, so that no single pixel decides.
    for (int y = picture.height / 2 - 5; y <= picture.height / 2 + 5; ++y) {
        for (int x = picture.width / 2 - 5; x <= picture.width / 2 + 5; ++x) {
            // Rows lie one after another: in a picture 320 wide, x=160 and y=100 is pixel 100 *
            // 320 + 160 = 32160.
            const Color c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                   static_cast<std::size_t>(x)];
            redOverBlue += static_cast<double>(c.r) - static_cast<double>(c.b);
            ++count;
        }
    }
    // The pixels pointer is dead from here on; only the sum and the count are used below.
    UnloadImage(picture);
    redOverBlue /= count;
    std::cout << "Road view centre red over blue=" << redOverBlue << "\n";
    // A grey pixel such as red 120, blue 110 adds 10 to the sum, while sand adds far more.
    EXPECT_LT(redOverBlue, 30.0);
}

TEST(Renderer061Suite, AnUnwritableCaptureCountsOnTheSummary)
{
    App& app = playingApp();
    const std::filesystem::path blocked = saveRootParent(app) / "061-coplanar-stock.png";
    // A directory under the capture's name keeps the picture from being written. An earlier run
    // may have left a real picture there, so the name is cleared first.
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directory(blocked);
    const std::string text = runSuite(app, 1);
    // Cleared before the expectations, so that later runs can write this capture again.
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(countOf(text, "FAIL: "), 1);
    EXPECT_NE(text.find("FAIL: 061-coplanar-stock.png\n"), std::string::npos);
    expectSummary(text, 1);
}

}  // namespace
}  // namespace korvale
