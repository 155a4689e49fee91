/*
 * Turns the window's current contents into an image file and a line in the report. A capture
 * exports the picture first, judges the file next and records the verdict last, and the render
 * variants draw their scene frames before all that. Since a recorded failure may throw, the loaded
 * image is released on that path too. The variants differ in what survives: a verdict, a
 * brightness, or the image itself.
 */
#include "selftest/support/scene_captures.h"

#include <ostream>
#include <system_error>

#include "app/core/app.h"
#include "gfx/gfx.h"

namespace korvale {

namespace {

// Reads the window and writes it; the image stays loaded.
Image readAndExport(const std::filesystem::path& directory, const std::string& fileName, bool& exported)
{
    Image image = LoadImageFromScreen();
    const std::filesystem::path file = directory / fileName;
    exported = ExportImage(image, file.c_str());
    return image;
}

// The file is looked at only after a successful export and only when the rule asks, so a leftover
// file from an earlier run can't turn a failed export into a pass.
bool capturePassed(const CaptureRule& rule, const std::filesystem::path& file, bool exported)
{
    return exported && (!rule.nonemptyFile || nonemptyCaptureFile(file));
}

}  // namespace

std::filesystem::path saveRootParent(const App& app)
{
    return app.saveRoot.parent_path();
}

std::filesystem::path captureFolder(const App& app, const std::string& name)
{
    const std::filesystem::path folder = saveRootParent(app) / name;
    std::filesystem::create_directories(folder);
    return folder;
}

bool nonemptyCaptureFile(const std::filesystem::path& file)
{
    // With an error_code the filesystem calls report trouble instead of throwing, so a missing or
    // unreadable file simply counts as a failed capture.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error || status.type() == std::filesystem::file_type::not_found ||
        status.type() == std::filesystem::file_type::none || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // The bound is strict: a file of exactly 1024 bytes fails.
    return !error && size > 1024;
}

bool recordCapture(FixtureReport& report, const CaptureRule& rule, const std::string& fileName, bool passed)
{
    switch (rule.recording) {
    case CaptureRecording::FixedSentence:
        expect(report, passed, rule.sentence);
        break;
    case CaptureRecording::FileName:
        expect(report, passed, fileName);
        break;
    case CaptureRecording::Require:
        // A failed requirement leaves by exception here, so neither the flush nor the captures
        // counter below is reached.
        require(report, passed, rule.sentence);
        break;
    case CaptureRecording::LineOnly:
    case CaptureRecording::UncountedLine:
        report.report << checkLine(report.form, passed, fileName);
        break;
    case CaptureRecording::FailuresOnly:
        // The failure counter is moved directly here, as checkLine is only used for its text.
        if (!passed) {
            ++report.failures;
        }
        report.report << checkLine(report.form, passed, rule.sentence);
        break;
    }
    if (report.flushEachLine) {
        report.report.flush();
    }
    if (rule.counting == CaptureCounting::Always || (rule.counting == CaptureCounting::WhenPassed && passed)) {
        ++report.captures;
    }
    return passed;
}

// The bounds use integer division. A 1440 x 900 picture samples rows 378 to 520 and columns 604 to
// 834, which makes 72 x 116 = 8352 pixels. A 1 x 1 picture has both bounds at 0 and samples
// nothing.
double centreLuma(const Color* pixels, int width, int height)
{
    double sum = 0.0;
    int count = 0;
    for (int y = height * 42 / 100; y < height * 58 / 100; y += 2) {
        for (int x = width * 42 / 100; x < width * 58 / 100; x += 2) {
            // Both factors are widened before multiplying, so the row offset isn't computed in
            // int.
            const Color c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x];
            sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

bool captureScene(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                  const CaptureRule& rule, const std::function<void(const Image&)>& inspect)
{
    bool exported = false;
    const Image image = readAndExport(directory, fileName, exported);
    // Inspection comes before recording, so the caller has its measurement even if recording
    // throws. It also runs when the export failed.
    if (inspect) {
        inspect(image);
    }
    bool passed = false;
    // Image frees nothing by itself, so the exception path has to unload it before passing the
    // failure on.
    try {
        passed = recordCapture(report, rule, fileName, capturePassed(rule, directory / fileName, exported));
    } catch (...) {
        UnloadImage(image);
        throw;
    }
    UnloadImage(image);
    return passed;
}

Image captureSceneImage(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                        const CaptureRule& rule)
{
    bool exported = false;
    Image image = readAndExport(directory, fileName, exported);
    // Ownership reaches the caller only through a normal return; if recording throws, the caller
    // never receives the image, so it is unloaded here.
    try {
        recordCapture(report, rule, fileName, capturePassed(rule, directory / fileName, exported));
    } catch (...) {
        UnloadImage(image);
        throw;
    }
    return image;
}

bool renderAndCaptureScene(App& app, FixtureReport& report, const SceneCaptureView& view,
                           const std::filesystem::path& directory, const std::string& fileName,
                           const CaptureRule& rule)
{
    drawSceneFrames(app, view.frames, view.camera, view.settings, view.extras);
    return captureScene(report, directory, fileName, rule);
}

double renderAndCaptureCentreLuma(App& app, FixtureReport& report, const SceneCaptureView& view,
                                  const std::filesystem::path& directory, const std::string& fileName,
                                  const CaptureRule& rule)
{
    drawSceneFrames(app, view.frames, view.camera, view.settings, view.extras);
    // Stays 0 when the colours can't be loaded. The capture's verdict is not returned, so a caller
    // finds it only in the report.
    double luma = 0.0;
    captureScene(report, directory, fileName, rule, [&luma](const Image& image) {
        Color* pixels = LoadImageColors(image);
        if (pixels != nullptr) {
            luma = centreLuma(pixels, image.width, image.height);
            // The colour array is a separate allocation from the image, which captureScene unloads
            // itself.
            UnloadImageColors(pixels);
        }
    });
    return luma;
}

Image renderAndCaptureImage(App& app, FixtureReport& report, const SceneCaptureView& view,
                            const std::filesystem::path& directory, const std::string& fileName,
                            const CaptureRule& rule)
{
    drawSceneFrames(app, view.frames, view.camera, view.settings, view.extras);
    return captureSceneImage(report, directory, fileName, rule);
}

// Eye and target both go through the bus's frame, so the view follows the bus wherever it stands
// and however it is turned.
WorldCamera busAttachmentCamera(const World& world, int32_t busAssemblyId)
{
    return perspectiveCamera(world.assemblyPointToWorld(false, busAssemblyId, Vec3{4.0f, 3.6f, -8.0f}),
                             world.assemblyPointToWorld(false, busAssemblyId, Vec3{0.0f, 1.2f, -3.8f}), 55.0f);
}

WorldCamera stationCamera(const Vec3& origin, const Vec3& eyeOffset, const Vec3& targetOffset, float fovy)
{
    return perspectiveCamera(origin + eyeOffset, origin + targetOffset, fovy);
}

bool busAttachmentCapture(App& app, FixtureReport& report, int32_t busAssemblyId,
                          const std::filesystem::path& directory, const std::string& fileName)
{
    app.placement = PlacementState{};
    SceneCaptureView view;
    view.frames = 1;
    view.camera = busAttachmentCamera(app.world, busAssemblyId);
    view.settings = sceneFrames::busAttachment;
    const CaptureRule rule{CaptureRecording::FixedSentence, "Bus attachment visual checkpoint saved"};
    return renderAndCaptureScene(app, report, view, directory, fileName, rule);
}

}  // namespace korvale
