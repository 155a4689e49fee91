/*
 * Prepares the App's window, draws a set number of frames and hands the picture to captureScene,
 * with a CaptureRule deciding how the result is reported. The other capture functions here are
 * presets over captureApp that add a check or measurement of their own, either through the inspect
 * callback or from the renderer's statistics afterwards. Small pure functions hold the pass limits
 * and the pixel sum. A window size set for one capture is not put back.
 */
#include "selftest/support/app_captures.h"

#include <cmath>
#include <ostream>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer_statistics.h"
#include "sim/construction/part_geometry.h"

namespace korvale {

bool captureApp(App& app, FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                const AppCaptureSteps& steps, const CaptureRule& rule,
                const std::function<void(const Image&)>& inspect)
{
    // Both sizes must be positive for a resize; leaving either at zero keeps the current window.
    // The resize and its wait come before the frames, so these are drawn at the new size.
    if (steps.width > 0 && steps.height > 0) {
        SetWindowSize(steps.width, steps.height);
        if (steps.resizeSleep > 0.0) {
            WaitTime(steps.resizeSleep);
        }
    }
    if (steps.hideNotice) {
        app.noticeTime = 0.0f;
    }
    if (steps.hideScreenshotNotice) {
        app.screenshotToastTime = 0.0f;
    }
    for (int frame = 0; frame < steps.frames; ++frame) {
        // Waits only between frames: three frames with a gap of 0.025 wait twice, and a single
        // frame does not wait.
        if (frame > 0 && steps.frameGap > 0.0) {
            WaitTime(steps.frameGap);
        }
        app.draw();
    }
    return captureScene(report, directory, fileName, rule, inspect);
}

bool hudViewportMatches(int imageWidth, int imageHeight, int width, int height)
{
    return imageWidth == width && imageHeight == height;
}

void hudCapture(App& app, FixtureReport& report, int width, int height, const std::string& fileName)
{
    AppCaptureSteps steps;
    steps.width = width;
    steps.height = height;
    const CaptureRule rule{CaptureRecording::FixedSentence, "HUD comparison screenshot exported"};
    // The size is checked on the captured image itself, not on the window, so a resize that did
    // not take effect is reported.
    captureApp(app, report, saveRootParent(app), fileName, steps, rule, [&](const Image& image) {
        expect(report, hudViewportMatches(image.width, image.height, width, height),
               "HUD render uses requested viewport resolution");
    });
}

bool posedEnemiesGrounded(const EnemyRigReport& rigs)
{
    // Exactly three rigs are needed, so an enemy that was not drawn fails too. A lowest point of
    // -0.09 still passes, while a highest point of 2.1 does not.
    return rigs.rigs == 3 && rigs.finite && rigs.lowestY >= -0.09f &&
           rigs.highestY < 2.1f;
}

void banditCapture(App& app, FixtureReport& report, const std::filesystem::path& directory,
                   const std::string& fileName)
{
    AppCaptureSteps steps;
    steps.frameGap = 0.025;
    const CaptureRule rule{CaptureRecording::FailuresOnly, "In-game raider capture exports"};
    captureApp(app, report, directory, fileName, steps, rule);
    // The rig report is read after the frames are drawn, and recorded as a second check under the
    // same file name, separate from the export.
    recordCapture(report, CaptureRule{CaptureRecording::FailuresOnly, "All posed enemy meshes remain finite and grounded"},
                  fileName, posedEnemiesGrounded(app.renderer.enemyRigReport()));
}

double domeCentreSum(const Color* pixels, int width, int height)
{
    double sum = 0.0;
    // Integer percentages pick a small window in the middle: at 1280 by 720 it covers columns 614
    // to 664 and rows 338 to 380, or 2193 pixels. The result is a sum and not a mean, so two sums
    // compare fairly only at the same image size.
    for (int y = height * 47 / 100; y < height * 53 / 100; ++y) {
        for (int x = width * 48 / 100; x < width * 52 / 100; ++x) {
            const Color c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            // The three bytes are added as int, so a white pixel gives 765 without wrapping.
            sum += static_cast<double>(c.r + c.g + c.b);
        }
    }
    return sum;
}

double domeCapture(App& app, FixtureReport& report, const Part& dome, const std::string& fileName)
{
    const double x = app.world.playerPosition.x;
    const double z = app.world.playerPosition.z;
    const float yaw = app.world.playerYaw;
    const float pitch = app.world.playerPitch;
    // Only file names containing "night" move the player and turn the view, to the middle of the
    // dome's side at negative x; other names keep the caller's view. Yaw is set before the camera
    // is read, as in aimFrom.
    if (fileName.find("night") != std::string::npos) {
        app.world.playerPosition.z = 201.5;
        const Vec3 target{dome.position.x - 0.5 * partSize(dome).x, dome.position.y, dome.position.z};
        app.world.playerYaw = static_cast<float>(std::atan2(app.world.playerPosition.x - target.x, 201.5 - target.z));
        const Vec3 eye = app.aimCamera().position;
        const double d = length(target - eye);
        app.world.playerPitch = static_cast<float>(d > 0.0 ? std::asin((target.y - eye.y) / d) : std::asin(0.0));
    }
    // Stays 0 when the callback does not run or the pixels cannot be loaded, so a return of 0 does
    // not prove a black picture.
    double sum = 0.0;
    const CaptureRule rule{CaptureRecording::FixedSentence, "Dome visual checkpoint exported"};
    AppCaptureSteps steps;
    captureApp(app, report, saveRootParent(app), fileName, steps, rule, [&sum](const Image& image) {
        // LoadImageColors allocates a separate array of Color whatever the image's format; it has
        // to be released with UnloadImageColors, apart from the image.
        Color* pixels = LoadImageColors(image);
        if (pixels != nullptr) {
            sum = domeCentreSum(pixels, image.width, image.height);
            UnloadImageColors(pixels);
        }
    });
    // Restores the caller's view, so that captures made one after another do not inherit the night
    // position. Height is not saved because it is not changed here.
    app.world.playerPosition.x = x;
    app.world.playerPosition.z = z;
    app.world.playerYaw = yaw;
    app.world.playerPitch = pitch;
    return sum;
}

bool communityCapture(App& app, FixtureReport& report, const std::filesystem::path& directory,
                      const std::string& fileName)
{
    return captureApp(app, report, directory, fileName, AppCaptureSteps{},
                      CaptureRule{CaptureRecording::LineOnly, {}});
}

}  // namespace korvale
