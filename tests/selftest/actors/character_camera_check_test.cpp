#include "selftest/actors/character_camera_check.h"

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

TEST(CharacterCameraCheck, AFailedExportStillCountsItsCaptureAndTheAppIsPutBack)
{
    App& app = playingApp(320, 200);
    const std::filesystem::path folder = app.saveRoot.parent_path() / "character-camera-views";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "stance-0-first-person.png");
    app.thirdPersonDistance = 2.5f;
    app.seatedChaseDistance = 3.5f;
    app.options.headBob = 0.3f;
    const World before = app.world;

    std::ostringstream report;
    const bool passed = runCharacterCameraCheck(app, report);
    int images = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        images += entry.is_regular_file() ? 1 : 0;
    }
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(passed);
    EXPECT_EQ(images, 26);
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "FAIL: "), 1) << text;
    EXPECT_NE(text.find("FAIL: Camera visual checkpoint exports\n"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "PASS: "), 869) << text;
    EXPECT_NE(text.find("Character camera checks=870; failures=1; captures=27\n"), std::string::npos) << text;

    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.hudHidden);
    EXPECT_EQ(app.thirdPersonDistance, 2.5f);
    EXPECT_EQ(app.seatedChaseDistance, 3.5f);
    EXPECT_EQ(app.options.headBob, 0.3f);
}

TEST(CharacterCameraCheck, AnUnusableSeatSkipsOnlyItsOwnCase)
{
    App& app = playingApp(320, 200);
    CharacterCameraHooks hooks;
    // The jeep's passenger seat (component slot 6) worn to nothing.
    hooks.staged = [](App& staged) { staged.world.jeepComponentCondition[6] = 0.0f; };
    std::ostringstream report;
    EXPECT_FALSE(runCharacterCameraCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Camera fixture has a usable vehicle seat\n"
                        "FAIL: Camera fixture enters its actual driver or passenger seat\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 2) << text;
    EXPECT_NE(text.find("Character camera checks=773; failures=2; captures=25\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace korvale
