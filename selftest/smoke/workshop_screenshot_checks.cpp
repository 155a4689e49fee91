/*
 * Samples a grid of pixels near the top-left corner of two frames, counts the differing colours
 * and judges the count against a threshold; two folder listings taken around a capture then give
 * the screenshot's path. The helpers keep no state between calls, while runScreenshotChecks drives
 * the App, reads the window and reports. It continues from the state runTrailerChecks leaves, so
 * it has to run after that group, and it shows the HUD again when it reaches its end.
 */
#include "selftest/smoke/workshop_screenshot_checks.h"

// The hidden-HUD and screenshot steps run on the reloaded trailer world without a new
// staging: the HUD judged by how many band samples change, the screenshot found as the
// one new entry of its folder.

#include <algorithm>
#include <system_error>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/smoke/workshop_steps.h"
#include "selftest/support/scene_captures.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int bandStart = 20;
constexpr int bandStep = 2;
constexpr int bandWidth = 420;
constexpr int bandHeight = 150;
// The comparison is strict, so a few pixels that change in the scene itself do not pass for the
// HUD: 30 differing samples give false and 31 give true, out of 13000 when both pictures cover the
// full band.
constexpr int32_t hudChangeThreshold = 30;

int bandLimit(int a, int b, int band)
{
    return std::min({a, b, band});
}

// The caller owns the returned image and frees it with UnloadImage. The conversion to 8-bit RGBA
// is what lets its data be read as an array of Color.
Image readWindow()
{
    Image image = LoadImageFromScreen();
    ImageFormat(&image, PIXELFORMAT_UNCOMPRESSED_R8G8B8A8);
    return image;
}

}  // namespace

int32_t hudBandSamples(int width, int height)
{
    // Rounds up to match the loops in differingHudSamples: a width of 1280 gives (420 - 20 + 1) /
    // 2 = 200 columns, a height of 720 gives 65 rows. The guard holds sizes of 20 or less at zero,
    // since two negative counts would multiply to a positive one.
    const int columns = width > bandStart ? (std::min(width, bandWidth) - bandStart + bandStep - 1) / bandStep : 0;
    const int rows = height > bandStart ? (std::min(height, bandHeight) - bandStart + bandStep - 1) / bandStep : 0;
    return columns * rows;
}

int32_t differingHudSamples(const Color* a, int widthA, int heightA, const Color* b, int widthB, int heightB)
{
    const int right = bandLimit(widthA, widthB, bandWidth);
    const int bottom = bandLimit(heightA, heightB, bandHeight);
    int32_t differing = 0;
    for (int y = bandStart; y < bottom; y += bandStep) {
        for (int x = bandStart; x < right; x += bandStep) {
            // Each picture is indexed with its own width as the row length, so the two may differ
            // in size; the limits above keep x and y inside both.
            const Color p = a[static_cast<std::size_t>(y) * static_cast<std::size_t>(widthA) + static_cast<std::size_t>(x)];
            const Color q = b[static_cast<std::size_t>(y) * static_cast<std::size_t>(widthB) + static_cast<std::size_t>(x)];
            if (p.r != q.r || p.g != q.g || p.b != q.b) {
                ++differing;
            }
        }
    }
    return differing;
}

bool hudBandChanged(int32_t differingSamples)
{
    return differingSamples > hudChangeThreshold;
}

std::vector<std::filesystem::path> folderListing(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    // The error_code overloads report a missing or unreadable folder without throwing. A failure
    // part way through ends the loop below and returns the entries read so far.
    if (!std::filesystem::is_directory(folder, error)) {
        return entries;
    }
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        entries.push_back(it->path());
    }
    return entries;
}

std::filesystem::path newListingEntry(const std::vector<std::filesystem::path>& before,
                                      const std::vector<std::filesystem::path>& after)
{
    std::filesystem::path found;
    for (const std::filesystem::path& entry : after) {
        // Whole paths are compared, so both listings must be made from the same spelling of the
        // folder.
        if (std::find(before.begin(), before.end(), entry) == before.end()) {
            found = entry;
        }
    }
    return found;
}

void runScreenshotChecks(WorkshopRun& run)
{
    App& app = run.app;
    World& world = app.world;
    world.inDriverSeat = true;
    // Seated, the chase camera reads its own distance; the on-foot one would leave the
    // view in the driver's eyes.
    app.seatedChaseDistance = 12.0f;
    world.playerYaw = -0.85f;
    world.playerPitch = -0.2f;
    // runTrailerChecks ends on the field guide, so the play screen has to be set again before the
    // frames are drawn.
    app.screen = App::Screen::Playing;
    app.noticeTime = 0.0f;
    app.hudHidden = false;
    app.placement = PlacementState{};
    // Two frames are drawn for each HUD state, because with a double-buffered window the buffer
    // read after a single frame can still hold the earlier state.
    app.draw();
    app.draw();
    Image shown = readWindow();
    // This flag is the only thing changed here between the two reads. It stays set during the
    // screenshot step; if a required check stops the run there, the ending in
    // runWorkshopSmokeCheck clears it.
    app.hudHidden = true;
    app.draw();
    app.draw();
    Image hidden = readWindow();
    const int32_t differing =
        differingHudSamples(static_cast<const Color*>(shown.data), shown.width, shown.height,
                            static_cast<const Color*>(hidden.data), hidden.width, hidden.height);
    UnloadImage(shown);
    UnloadImage(hidden);
    expect(run.report, hudBandChanged(differing), "F10 UI state removes rendered HUD pixels from a clean scene");

    const std::filesystem::path folder = saveRootParent(app) / "screenshots";
    // Must be listed before the capture. A folder that does not exist yet gives an empty list, so
    // the first file written into it counts as new.
    const std::vector<std::filesystem::path> before = folderListing(folder);
    app.takeScreenshot();
    const std::filesystem::path screenshot = newListingEntry(before, folderListing(folder));
    require(run.report, !screenshot.empty() && nonemptyCaptureFile(screenshot),
            "F12 capture writes a nonempty PNG inside the isolated screenshot folder");

    // An image that fails to load has zero width and height, so the size check also catches a file
    // that cannot be decoded.
    Image saved = LoadImage(screenshot.string().c_str());
    expect(run.report, saved.width == GetScreenWidth() && saved.height == GetScreenHeight(),
           "Saved screenshot retains the rendered framebuffer dimensions");
    UnloadImage(saved);
    run.captures.push_back("screenshots/" + screenshot.filename().string());
    app.hudHidden = false;
}

}  // namespace korvale
