/*
 * Draws scene frames until the terrain stream has nothing in flight, records that as one check and
 * exports the picture afterwards. waitForTerrain ties the generic loop in waitForSettledTerrain to
 * the App, its renderer and the real clock; the loop itself reaches them only through the
 * functions it is given. captureAfterWait takes no result from the wait, so a caller can keep the
 * picture of a wait that failed. The camera functions only compute views and leave the World
 * unchanged.
 */
#include "selftest/support/terrain_waits.h"

#include <ostream>
#include <sstream>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/support/scene_captures.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

bool terrainStreamSettled(const TerrainStreamStats& stats)
{
    return !stats.preparing && stats.pendingUploads == 0;
}

TerrainWaitOutcome waitForSettledTerrain(int limit, const std::function<void()>& drawFrame,
                                         const std::function<TerrainStreamStats()>& stats,
                                         const std::function<void(double)>& sleep)
{
    TerrainWaitOutcome outcome;
    for (int n = 0; n < limit; ++n) {
        drawFrame();
        outcome.frames = n + 1;
        // n counts from 0, so the first test falls on the ninth frame, and until then the
        // statistics are not even read. A limit of 8 or less therefore ends not ready, however
        // idle the stream is.
        if (n >= terrainWaitFirstTestedFrame && terrainStreamSettled(stats())) {
            outcome.ready = true;
            return outcome;
        }
        sleep(terrainWaitSleep);
    }
    return outcome;
}

void drawCaptionBar(const CaptionBar& bar, const std::string& caption)
{
    if (bar.height <= 0) {
        return;
    }
    DrawRectangle(0, 0, GetScreenWidth(), bar.height, bar.band);
    DrawText(caption.c_str(), bar.textX, bar.textY, bar.fontSize, bar.text);
}

WorldCamera assemblyFramedCamera(const World& world, int32_t assemblyId, const Vec3& eyeOffset,
                                 const Vec3& targetOffset, float fovy)
{
    const Assembly& a = *world.assemblyById(assemblyId);
    // Eye and target turn by the same three angles, so the view keeps its place relative to the
    // assembly's body however the assembly stands.
    return perspectiveCamera(a.position + rotateYawPitchRoll(a.yaw, a.pitch, a.roll, eyeOffset),
                       a.position + rotateYawPitchRoll(a.yaw, a.pitch, a.roll, targetOffset), fovy);
}

WorldCamera testBayCamera(const Vec3& origin, float heading)
{
    return perspectiveCamera(origin + rotateYawPitchRoll(heading, 0.0f, 0.0f, Vec3{-18.0, 3.0, -7.0}),
                       origin + rotateYawPitchRoll(heading, 0.0f, 0.0f, Vec3{-5.0, 1.5, 8.0}), 49.0f);
}

WorldCamera campStockCamera(const Vec3& eye, const Vec3& target)
{
    return perspectiveCamera(eye, target, 55.0f);
}

bool waitForTerrain(App& app, FixtureReport& report, const TerrainWaitView& view)
{
    SceneFrameSettings settings;
    settings.thirdPerson = view.thirdPerson;
    SceneFrameExtras extras;
    extras.overlay = [&view] { drawCaptionBar(view.bar, view.caption); };
    // The lambdas hold app and view by reference, which is enough because the wait finishes before
    // this call returns.
    const TerrainWaitOutcome outcome = waitForSettledTerrain(
        view.limit, [&] { drawSceneFrame(app, view.camera, settings, extras); },
        [&app, &view] { return view.streamStats ? view.streamStats() : app.renderer.streamingStats(); },
        [](double seconds) { WaitTime(seconds); });
    return expect(report, outcome.ready, view.readinessSentence);
}

bool captureAfterWait(FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName,
                      const std::string& sentence, bool countAlways)
{
    CaptureRule rule;
    // An empty sentence selects the file name as the recorded text; the sentence itself is then
    // passed on empty.
    rule.recording = sentence.empty() ? CaptureRecording::FileName : CaptureRecording::FixedSentence;
    rule.sentence = sentence;
    rule.counting = countAlways ? CaptureCounting::Always : CaptureCounting::None;
    return captureScene(report, directory, fileName, rule);
}

std::string siteFloorLine(const std::string& fileName, double siteFloor, float sampledGround)
{
    std::ostringstream line;
    line << fileName << ": siteFloor=" << siteFloor << " sampledGround=" << sampledGround << '\n';
    return line.str();
}

bool vehicleGaugeCapture(App& app, FixtureReport& report, const std::filesystem::path& directory,
                         const std::string& fileName, const WorldCamera& camera)
{
    const Vec3 position = app.world.playerPosition;
    // A seated player is left in place. The old position is saved either way, so both exits below
    // can write it back without asking again.
    if (!app.world.isPlayerSeated()) {
        app.world.playerPosition = Vec3{10000.0, 0.0, 10000.0};
    }
    bool written = false;
    try {
        SceneFrameExtras extras;
        extras.overlay = [&app] { app.drawVehicleGauges(); };
        drawSceneFrames(app, 18, camera, SceneFrameSettings{}, extras);
        // The capture runs while the player is still parked, directly after the last of the 18
        // frames.
        written = captureScene(report, directory, fileName, CaptureRule{CaptureRecording::FileName, {}});
    } catch (...) {
        app.world.playerPosition = position;
        throw;
    }
    app.world.playerPosition = position;
    return written;
}

}  // namespace korvale
