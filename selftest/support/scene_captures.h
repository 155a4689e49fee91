#pragma once
// Scene captures: the window read back, written as a PNG into a capture directory and
// recorded in the fixture's report. A capture judges only that the file was written.
// Render-and-capture first draws its scene frames; capture-only saves what the fixture
// presented last.

#include <filesystem>
#include <functional>
#include <string>

#include "gfx/types.h"
#include "render/renderer/world_camera.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"

namespace korvale {

class App;
struct World;

// How a capture writes its outcome into the report.
enum class CaptureRecording {
    FixedSentence,  // a counted check with the rule's sentence
    FileName,       // a counted check with the file name as its sentence
    Require,        // the rule's sentence through require: a failure throws
    LineOnly,       // the check line with the file name; no counter moves
    UncountedLine,  // the check line with the file name; no check counted
    FailuresOnly,   // the check line with the rule's sentence; only failures counted
};

// When the report's captures counter advances after the recording.
enum class CaptureCounting { None, Always, WhenPassed };

struct CaptureRule {
    CaptureRecording recording = CaptureRecording::FileName;
    std::string sentence;  // FixedSentence, Require and FailuresOnly
    CaptureCounting counting = CaptureCounting::None;
    bool nonemptyFile = false;  // also demands a regular file larger than 1024 bytes
};

// The parent of the App's save root (its last element dropped), worked out now.
std::filesystem::path saveRootParent(const App& app);
// That parent's sub-folder, created with every missing parent; a folder that cannot be
// made throws std::filesystem::filesystem_error.
std::filesystem::path captureFolder(const App& app, const std::string& name);

// True when the path names a regular file larger than 1024 bytes.
bool nonemptyCaptureFile(const std::filesystem::path& file);
// Writes the rule's line and moves the counters for a capture that passed or not; throws
// for a failed Require. Returns passed.
bool recordCapture(FixtureReport& report, const CaptureRule& rule, const std::string& fileName, bool passed);

// Mean luma (0.2126 R + 0.7152 G + 0.0722 B) over every second row and column of the
// picture's centre, rows from h*42/100 below h*58/100 and the same for columns; 0 when
// no pixel is sampled. pixels: RGBA rows from the top-left.
double centreLuma(const Color* pixels, int width, int height);

// Capture-only: reads the window, exports directory/fileName, calls inspect (if any)
// with the image, records by the rule and releases the image. Returns what was
// recorded as passed.
bool captureScene(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                  const CaptureRule& rule, const std::function<void(const Image&)>& inspect = {});
// Capture-only for a caller that compares the picture itself: the image is handed back
// still loaded; the caller unloads it.
Image captureSceneImage(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                        const CaptureRule& rule);

// The scene frames before a render-and-capture.
struct SceneCaptureView {
    int frames = 1;  // 1, 3, 4, 5 or 12
    WorldCamera camera;
    SceneFrameSettings settings;
    SceneFrameExtras extras;
};

// Draws the view's scene frames, then captureScene.
bool renderAndCaptureScene(App& app, FixtureReport& report, const SceneCaptureView& view,
                           const std::filesystem::path& directory, const std::string& fileName,
                           const CaptureRule& rule);
// The same, returning the centre luma of the picture (the factory dome light capture).
double renderAndCaptureCentreLuma(App& app, FixtureReport& report, const SceneCaptureView& view,
                                  const std::filesystem::path& directory, const std::string& fileName,
                                  const CaptureRule& rule);
// The same, handing back the loaded picture (the atmosphere capture).
Image renderAndCaptureImage(App& app, FixtureReport& report, const SceneCaptureView& view,
                            const std::filesystem::path& directory, const std::string& fileName,
                            const CaptureRule& rule);

// The bus attachment view: from (4.0, 3.6, -8.0) towards (0.0, 1.2, -3.8) of the bus's
// frame, 55 degrees.
WorldCamera busAttachmentCamera(const World& world, int32_t busAssemblyId);
// A station view: origin plus each offset, fovy in degrees.
WorldCamera stationCamera(const Vec3& origin, const Vec3& eyeOffset, const Vec3& targetOffset, float fovy);

// The bus attachment capture: the App's placement state reset, one scene frame from the
// bus camera, the fixture's older-form line "Bus attachment visual checkpoint saved".
bool busAttachmentCapture(App& app, FixtureReport& report, int32_t busAssemblyId,
                          const std::filesystem::path& directory, const std::string& fileName);

}  // namespace korvale
