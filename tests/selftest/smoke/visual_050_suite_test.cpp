/*
 * Tests the 0.5.0 visual suite by its full report, its picture files and the World it leaves
 * behind, and tests two of its building blocks directly. The expected report is built line by line
 * from the scene pictures, one check for each part kind and six icons, so a missing, extra or
 * reordered line fails. The direct tests cover the rule for a sound part kind and the slot numbers
 * that the renderer agrees to draw.
 */
#include "selftest/smoke/visual_050_suite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sim/construction/attachment_faces.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

std::vector<std::string> reportLines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    // getline drops the line ends and still returns a last line that has none; an empty text gives
    // an empty list.
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

TEST(Visual050Suite, PhotographsTheRoomAndStemChecksEveryKindAndPutsTheWorldBack)
{
    App& app = playingApp();
    const std::filesystem::path directory = app.saveRoot.parent_path();
    // Set before the copy, so the suite, which photographs both day and night, must bring back
    // this particular hour.
    app.world.timeOfDay = 16.5f;
    const World before = app.world;
    std::ostringstream report;

    EXPECT_EQ(runVisual050Suite(app, report), 0) << report.str();

    std::vector<std::string> expected = {
        "PASS: 050-lighting-day.png",
        "PASS: 050-lighting-night.png",
        "PASS: 050-fluorescent-night.png",
        "PASS: 050-lighting-off.png",
        "PASS: Handlebar stem meets the visible bearing rotor socket",
        "PASS: 050-bearing-stem-snap.png",
        "PASS: 050-bearing-stem-turned.png",
    };
    // Adds one line for each part kind. With the seven lines above and the six icons below, the
    // total of 112 holds only for 99 kinds, so a new kind also changes that number here and in the
    // next test.
    for (int kind = 0; kind < partKindCount; ++kind) {
        expected.push_back("PASS: Attachment/model bounds / " + std::to_string(kind));
    }
    for (int icon = 0; icon < 6; ++icon) {
        // The six icon lines are identical and name no file, so only the item pictures looked up
        // below tell the icons apart.
        expected.push_back("PASS: New lighting/crafting item icon");
    }
    expected.push_back("0.5.0 visual checks=112; failures=0");
    EXPECT_EQ(reportLines(report.str()), expected);
    for (const char* file : {"050-lighting-day.png", "050-lighting-night.png", "050-fluorescent-night.png",
                             "050-lighting-off.png", "050-bearing-stem-snap.png", "050-bearing-stem-turned.png",
                             "050-item-46.png", "050-item-47.png", "050-item-48.png", "050-item-49.png",
                             "050-item-45.png", "050-item-44.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / file)) << file;
    }
    EXPECT_TRUE(app.world == before);
}

TEST(Visual050Suite, AnUnwritableCaptureFailsAndTheWorldIsStillPutBack)
{
    App& app = playingApp();
    const std::filesystem::path blocked = app.saveRoot.parent_path() / "050-lighting-day.png";
    std::filesystem::remove_all(blocked);
    std::filesystem::create_directories(blocked);
    const World before = app.world;
    std::ostringstream report;

    EXPECT_EQ(runVisual050Suite(app, report), 1);

    EXPECT_EQ(countOf(report.str(), "FAIL: 050-lighting-day.png\n"), 1) << report.str();
    EXPECT_EQ(countOf(report.str(), "FAIL: "), 1) << report.str();
    EXPECT_NE(report.str().find("0.5.0 visual checks=112; failures=1\n"), std::string::npos);
    EXPECT_TRUE(app.world == before);
    // The expectations above do not end the test when they fail, so this cleanup is still reached
    // and later runs can write the picture.
    std::filesystem::remove_all(blocked);
}

TEST(Visual050Suite, PartKindSoundnessNeedsNamedFiniteFacesAndADrawnModel)
{
    const AttachFace sound{Vec3{0.0, 0.1, 0.0}, Vec3{0.0, 1.0, 0.0}, "Top"};
    struct Case {
        const char* name;
        std::vector<AttachFace> faces;
        bool draws;
        bool passes;
        bool drawAsked;
    };
    // The faces are judged first and the model is drawn only if they pass, so drawAsked is false
    // in each case with a bad face. The NaN and unnamed cases put a sound face in front, which
    // shows that looking at the first face alone is not enough.
    const Case cases[] = {
        {"all sound", {sound, sound}, true, true, true},
        {"no faces", {}, true, false, false},
        {"a NaN centre", {sound, AttachFace{Vec3{0.0, std::nan(""), 0.0}, Vec3{}, "Side"}}, true, false, false},
        {"an infinite centre", {AttachFace{Vec3{INFINITY, 0.0, 0.0}, Vec3{}, "Side"}}, true, false, false},
        {"an unnamed face", {sound, AttachFace{Vec3{}, Vec3{}, ""}}, true, false, false},
        {"a null name", {AttachFace{Vec3{}, Vec3{}, nullptr}}, true, false, false},
        {"the model does not draw", {sound}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Tells a refusal made before drawing from a drawing that failed, since both return false.
        bool asked = false;
        EXPECT_EQ(partKindSound(c.faces, [&] {
                      asked = true;
                      return c.draws;
                  }),
                  c.passes);
        EXPECT_EQ(asked, c.drawAsked);
    }
}

TEST(Visual050Suite, ModelSlotsDrawOnlyForLoadedKindsBelowNinetyNine)
{
    App& app = playingApp();
    BeginDrawing();
    ClearBackground(Color{0, 0, 0, 255});
    // Drawing needs an open frame, so the three answers are kept and judged after EndDrawing.
    const bool beam = app.renderer.drawModelSlot(2);
    // Slots run from 0 to 98, so 99 is the first one past the end.
    const bool pastLast = app.renderer.drawModelSlot(99);
    const bool negative = app.renderer.drawModelSlot(-1);
    EndDrawing();
    EXPECT_TRUE(beam);
    EXPECT_FALSE(pastLast);
    EXPECT_FALSE(negative);

    // The same slot 2 succeeded above, so the refusal here comes from nothing being loaded and not
    // from the number.
    Renderer unloaded;
    EXPECT_FALSE(unloaded.drawModelSlot(2));
}

}  // namespace
}  // namespace korvale
