#include "selftest/world/corrugation_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

Finish crop(double x, double y, double w, double h)
{
    Finish finish;
    finish.cropOrigin = Vec2{x, y};
    finish.cropSize = Vec2{w, h};
    return finish;
}

// The pieces of a 0.25 rip and a 1/3 crosscut of the rest lie in their uncut places,
// shifted 0.2 m past each cut.
TEST(OffcutLayoutPosition, LaysPiecesInTheirUncutPlacesWithGapsAtTheCuts)
{
    struct Case { const char* name; Finish crop; double x; double z; };
    const Case cases[] = {
        {"whole sheet", crop(0.0, 0.0, 1.0, 1.0), 36.4, 35.0},
        {"rip piece", crop(0.0, 0.0, 0.25, 1.0), 35.65, 35.0},
        {"near crosscut piece", crop(0.25, 0.0, 0.75, 1.0 / 3.0), 36.85, 34.0},
        {"far crosscut piece", crop(0.25, 1.0 / 3.0, 0.75, 2.0 / 3.0), 36.85, 35.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 at = offcutLayoutPosition(c.crop, 12.5);
        EXPECT_NEAR(at.x, c.x, 1e-9);
        EXPECT_DOUBLE_EQ(at.y, 12.5);
        EXPECT_NEAR(at.z, c.z, 1e-9);
    }
}

// Without rust the offcuts no longer match the rusty uncut sheet: both sheet kinds fail
// the rejoin check, every other check still passes and the App is put back.
TEST(CorrugationCheck, CutSheetWithoutItsFinishFailsTheRejoinCheck)
{
    App& app = playingApp(640, 400);
    const World before = app.world;
    const std::filesystem::path directory = app.saveRoot.parent_path() / "corrugation";
    CorrugationCheckHooks hooks;
    hooks.cutStaged = [](World& world) { world.parts.front().finish = Finish{}; };
    std::ostringstream report;
    EXPECT_FALSE(runCorrugationCheck(app, report, directory, hooks));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL: Rejoined offcuts reproduce the original surface and open hole at the saw edge\n"),
              2)
        << text;
    EXPECT_EQ(countOf(text, "PASS: Production saw splits a rusty sheet through an existing hole\n"), 2) << text;
    EXPECT_EQ(countOf(text, "PASS: Actual production corrugation screenshot exports\n"), 3) << text;
    EXPECT_NE(text.find("width=3 m length=5 m, production crests=24, envelope=0.04 m\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n29 corrugation application checks, failures="), std::string::npos) << text;
    for (const char* name : {"0742-corrugation-widths.png", "0742-corrugation-preview-loose.png",
                             "0742-corrugation-rust-offcuts.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(directory / name)) << name;
    }
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

}  // namespace
}  // namespace korvale
