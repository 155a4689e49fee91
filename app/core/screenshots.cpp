#include "app/core/screenshots.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/core/app.h"
#include "gfx/image.h"

namespace korvale {

std::filesystem::path screenshotsFolder(const App& app)
{
    return app.saveRoot.parent_path() / "screenshots";
}

// Runs after the frame was presented, so the image is that frame; the toast of an
// earlier screenshot was left out of it by the draw.
void App::takeScreenshot()
{
    screenshotRequested = false;
    const std::filesystem::path folder = screenshotsFolder(*this);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        showNotice("Screenshot folder could not be created: " + error.message());
        return;
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    const std::filesystem::path path = folder / ("Korvale-" + std::to_string(milliseconds) + ".png");
    Image image = LoadImageFromScreen();
    const bool written = ExportImage(image, path.string().c_str());
    UnloadImage(image);
    if (!written) {
        showNotice("Screenshot could not be saved.");
        return;
    }
    screenshotToastTime = 3.0f;
}

}  // namespace korvale
