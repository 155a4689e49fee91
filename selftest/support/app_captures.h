#pragma once
// Application captures: a few whole App::draw frames (world, HUD, screens, notices) read
// back and written as a PNG, recorded in the fixture's report like a scene capture.

#include <filesystem>
#include <functional>
#include <string>

#include "selftest/support/scene_captures.h"

namespace korvale {

class App;
struct EnemyRigReport;
struct Part;

// What a member does before and between its frames.
struct AppCaptureSteps {
    int frames = 2;                     // 1, 2 or 6
    int width = 0;                      // window size set first; 0 = left as it is
    int height = 0;
    double resizeSleep = 0.0;           // seconds waited after the resize
    bool hideNotice = false;            // the notice timer set to 0
    bool hideScreenshotNotice = false;  // the screenshot-notice timer set to 0
    double frameGap = 0.0;              // seconds waited between frames
};

// Draws the steps' frames, reads the window, calls inspect (if any) with the image,
// exports directory/fileName, records by the rule (the file checks only after a
// successful export) and releases the image. Returns what was recorded as passed.
bool captureApp(App& app, FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                const AppCaptureSteps& steps, const CaptureRule& rule,
                const std::function<void(const Image&)>& inspect = {});

// "HUD render uses requested viewport resolution": the picture is the requested size.
bool hudViewportMatches(int imageWidth, int imageHeight, int width, int height);
// The HUD capture at a requested window size: the viewport check, then "HUD comparison
// screenshot exported", into the parent of the save root.
void hudCapture(App& app, FixtureReport& report, int width, int height, const std::string& fileName);

// "All posed enemy meshes remain finite and grounded": exactly 3 posed meshes, every
// coordinate finite, lowest at least -0.09 m and highest below 2.1 m.
bool posedEnemiesGrounded(const EnemyRigReport& rigs);
// The raider capture: two frames 0.025 s apart, "In-game raider capture exports", then
// the posed-enemy check; both count failures only.
void banditCapture(App& app, FixtureReport& report, const std::filesystem::path& directory,
                   const std::string& fileName);

// Sum of R + G + B over rows h*47/100 below h*53/100 and columns w*48/100 below
// w*52/100 (every pixel). pixels: RGBA rows from the top-left.
double domeCentreSum(const Color* pixels, int width, int height);
// The dome suite's capture: for a name containing "night" the player stands at z 201.5
// looking at the dome's end, then 2 frames, "Dome visual checkpoint exported" into the
// parent of the save root; x, z, yaw and pitch put back. Returns the centre sum.
double domeCapture(App& app, FixtureReport& report, const Part& dome, const std::string& fileName);

// The community capture: the check line with the file name, no counter moved; returns
// whether the file was written.
bool communityCapture(App& app, FixtureReport& report, const std::filesystem::path& directory,
                      const std::string& fileName);

}  // namespace korvale
