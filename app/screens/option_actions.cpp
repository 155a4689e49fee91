#include <filesystem>
#include <string>

#include "app/core/app.h"
#include "gfx/window.h"

namespace korvale {

namespace {

constexpr uint32_t maxFpsLimit = 1000;

// A write that failed names the folder the options go into, as the other save notices
// do; values the file refuses are no matter of the folder.
std::string optionsFailureNotice(const std::filesystem::path& folder, const Options& written,
                                 const std::string& failure)
{
    if (!Options::isValid(written)) {
        return "Options could not be saved: " + failure;
    }
    return "Options could not be saved: " + folder.string() + ": " + failure;
}

}  // namespace

void App::saveOptions()
{
    std::string failure;
    if (!Options::save(saveRoot, options, failure)) {
        showNotice(optionsFailureNotice(saveRoot, options, failure));
    }
}

bool App::setFpsLimit(uint32_t limit)
{
    if (limit > maxFpsLimit) {
        showNotice("Enter 1 to 1000 FPS, or 0 for unlimited.");
        return false;
    }
    options.fpsLimit = static_cast<int32_t>(limit);
    fpsLimitText = std::to_string(limit);
    if (options.vsync) {
        SetWindowState(FLAG_VSYNC_HINT);
    } else {
        ClearWindowState(FLAG_VSYNC_HINT);
    }
    SetTargetFPS(static_cast<int>(limit));
    // The running window keeps the new pacing even when the file cannot take it.
    saveOptions();
    return true;
}

bool App::setAntiAliasing(int32_t value)
{
    if (value != 0 && value != 4) {
        return false;
    }
    Options changed = options;
    changed.antialiasing = value;
    std::string failure;
    if (!Options::save(saveRoot, changed, failure)) {
        showNotice(optionsFailureNotice(saveRoot, changed, failure));
        return false;
    }
    options = changed;
    // Multisampling is fixed when the window is made, so it takes effect next start.
    showNotice(value == startupAntiAliasing ? "Anti-aliasing preference saved."
                                            : "Anti-aliasing saved. Restart the game to apply.");
    return true;
}

}  // namespace korvale
