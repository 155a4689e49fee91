#pragma once
// Terrain readiness waits: scene frames until the renderer's streaming has no build in
// flight and no meshes waiting for upload, one check recording whether that happened in
// time, then the capture of the last frame either way.

#include <filesystem>
#include <functional>
#include <string>

#include "gfx/types.h"
#include "render/renderer/renderer_reports.h"
#include "render/renderer/world_camera.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"

namespace korvale {

class App;
struct World;

// Frames every wait draws before it looks at the statistics.
constexpr int terrainWaitFirstTestedFrame = 8;
// Seconds slept after every frame that was not ready.
constexpr double terrainWaitSleep = 0.005;

// Ready: no background build in flight and nothing left to upload.
bool terrainStreamSettled(const TerrainStreamStats& stats);

struct TerrainWaitOutcome {
    bool ready = false;
    int frames = 0;  // frames drawn, 9..limit
};

// Draws frames until one, the ninth or later, leaves the stream settled, or until limit
// frames were drawn; after every frame that was not ready it sleeps terrainWaitSleep.
TerrainWaitOutcome waitForSettledTerrain(int limit, const std::function<void()>& drawFrame,
                                         const std::function<TerrainStreamStats()>& stats,
                                         const std::function<void(double)>& sleep);

// A caption band across the top of the frame.
struct CaptionBar {
    int height = 0;  // pixels; 0 = none
    Color band{0, 0, 0, 0};
    int textX = 0;
    int textY = 0;
    int fontSize = 20;
    Color text{255, 255, 255, 255};
};

namespace captionBars {
constexpr CaptionBar immersion{48, Color{18, 23, 22, 238}, 20, 14, 20, Color{241, 229, 203, 255}};
constexpr CaptionBar midget{42, Color{16, 20, 14, 230}, 18, 11, 19, Color{238, 224, 195, 255}};
constexpr CaptionBar campStock{42, Color{15, 18, 14, 230}, 18, 11, 19, Color{235, 222, 190, 255}};
// The corrugation band is black at 0.78 opacity (Fade).
constexpr CaptionBar corrugation{68, Color{0, 0, 0, 198}, 22, 20, 22, Color{245, 245, 245, 255}};
}  // namespace captionBars

// Draws the bar and its caption (nothing for height 0).
void drawCaptionBar(const CaptionBar& bar, const std::string& caption);

// One waiting member's view.
struct TerrainWaitView {
    WorldCamera camera;
    bool thirdPerson = false;
    CaptionBar bar;       // height 0: none
    std::string caption;
    int limit = 300;      // 240 for the immersion check
    std::string readinessSentence;
    // Read after each frame; empty: the App's renderer. Lets a test stand in a stream
    // that never settles.
    std::function<TerrainStreamStats()> streamStats;
};

// Cameras the members build: up (0, 1, 0), perspective.
// The roadster and reference bus views: the assembly's position plus each offset turned
// by its yaw, pitch and roll. The assembly must exist.
WorldCamera assemblyFramedCamera(const World& world, int32_t assemblyId, const Vec3& eyeOffset,
                                 const Vec3& targetOffset, float fovy);
// The test bay's night view: origin plus (-18, 3, -7) and (-5, 1.5, 8) turned by the
// heading (radians, yaw only), 49 degrees.
WorldCamera testBayCamera(const Vec3& origin, float heading);
// The camp stock views: the given points, 55 degrees.
WorldCamera campStockCamera(const Vec3& eye, const Vec3& target);

// The wait with its readiness check (never throws). Returns whether it was ready.
bool waitForTerrain(App& app, FixtureReport& report, const TerrainWaitView& view);

// The inline capture after a wait: the last frame exported to directory/fileName, a
// counted check with the sentence (empty: the file name); captures + 1 when
// countAlways. Returns whether the file was written.
bool captureAfterWait(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                      const std::string& sentence, bool countAlways = false);

// The community check's line between its readiness check and its capture:
// "<file name>: siteFloor=<site y> sampledGround=<terrain height there>\n".
std::string siteFloorLine(const std::string& fileName, double siteFloor, float sampledGround);

// The fixed 18-frame gauge view of the vehicle equipment check: an on-foot player is
// parked at (10000, 0, 10000) for the frames and put back; the gauge strip is drawn
// over each frame; the older-form line with the file name.
bool vehicleGaugeCapture(App& app, FixtureReport& report, const std::filesystem::path& directory,
                         const std::string& fileName, const WorldCamera& camera);

}  // namespace korvale
