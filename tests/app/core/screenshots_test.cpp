/*
 * Checks the path from a screenshot request to a file: a test sets screenshotRequested, runs one
 * frame, then looks at the folder, the picture and the App's toast or notice. The picture has to
 * hold the frame with its notice but without the toast, which shows up one frame later. When the
 * folder cannot be created, the request is still cleared and a notice gives the reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/screenshots.h"
#include "gfx/gfx.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using uitest::AppFrames;
using uitest::bareScreen;
using uitest::colourDistance;
using uitest::Shot;

class Screenshots : public AppFrames {
protected:
    fs::path folder() const { return data.path / "screenshots"; }
    std::vector<fs::path> files() const
    {
        std::vector<fs::path> found;
        std::error_code ignored;
        // With an error code the iterator of a folder that does not exist is simply empty, so
        // files() returns no paths instead of throwing.
        for (const auto& entry : fs::directory_iterator(folder(), ignored)) {
            found.push_back(entry.path());
        }
        return found;
    }
};

TEST_F(Screenshots, TheFolderSitsBesideTheSavesAndIsNotMade)
{
    EXPECT_EQ(screenshotsFolder(*app), data.path / "screenshots");
    EXPECT_FALSE(fs::exists(data.path / "screenshots"));
}

TEST_F(Screenshots, TheRequestWritesTheFrameWithoutTheToast)
{
    useSkin();
    app->hud.atlas = skin;
    app->screen = bareScreen;
    app->showNotice("Evening at the camp");
    // A toast is still running, so the picture is clean only if the toast is left out on purpose;
    // the time must also restart at 3.
    app->screenshotToastTime = 2.0f;  // of an earlier screenshot
    app->screenshotRequested = true;
    const Shot shown(draw());

    EXPECT_FALSE(app->screenshotRequested);
    EXPECT_FLOAT_EQ(app->screenshotToastTime, 3.0f);
    const std::vector<fs::path> written = files();
    ASSERT_EQ(written.size(), 1u);
    const std::string name = written[0].filename().string();
    EXPECT_EQ(name.rfind("Korvale-", 0), 0u) << name;
    EXPECT_EQ(written[0].extension(), ".png");
    // Cuts the 8 characters of "Korvale-" and the 4 of ".png": a name of 25 characters leaves 13
    // digits.
    const std::string digits = name.substr(8, name.size() - 12);
    EXPECT_GE(digits.size(), 13u);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << name;

    const Shot file(LoadImage(written[0].string().c_str()));
    ASSERT_EQ(file.image.width, GetScreenWidth());
    ASSERT_EQ(file.image.height, GetScreenHeight());
    // The notice strip is in the picture; the toast's corner is plain background.
    const Vector2 strip = app->ui.toScreen(720.0f, 3.0f);
    EXPECT_LE(colourDistance(file.at(strip.x, strip.y), shown.at(strip.x, strip.y)), 2);
    EXPECT_GT(colourDistance(file.at(strip.x, strip.y), uiWindowClear), 40);
    const float corner = static_cast<float>(GetScreenWidth()) - 30.0f;
    EXPECT_LE(colourDistance(file.at(corner, 25.0f), uiWindowClear), 2);

    // The next frame shows the toast for this screenshot.
    const Shot next(draw());
    EXPECT_GT(colourDistance(next.at(corner, 25.0f), uiWindowClear), 10);
}

TEST_F(Screenshots, AFolderThatCannotBeMadeIsReported)
{
    // A plain file at the folder's path makes creating the directory fail.
    test::plant(folder(), "in the way");
    app->screen = bareScreen;
    app->screenshotRequested = true;
    step();
    EXPECT_FALSE(app->screenshotRequested);
    EXPECT_FLOAT_EQ(app->screenshotToastTime, 0.0f);
    const std::string prefix = "Screenshot folder could not be created: ";
    ASSERT_EQ(app->notice.rfind(prefix, 0), 0u) << app->notice;
    // Longer than the prefix means that a reason follows it.
    EXPECT_GT(app->notice.size(), prefix.size());
    EXPECT_TRUE(fs::is_regular_file(folder()));
}

}  // namespace
}  // namespace korvale
