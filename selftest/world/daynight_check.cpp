/*
 * Sets day length and night share through the two forms a player would use, then checks that the
 * values survive into the open world and the saved server profile. After that it writes hours and
 * night shares straight into the private world and captures the sky from one fixed eye point. The
 * private journey must be started first, because the later views use its start point, seed and
 * terrain. The hosted profile is only saved and read back; the views do not use it.
 */
#include "selftest/world/daynight_check.h"

// Every check only counts, so the run always reaches its summary. The scenes are drawn
// from a fixed camera beside the start point: the App's own camera and HUD play no part.

#include <ostream>
#include <string>

#include "app/core/app.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/stream_settle.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float fieldOfView = 60.0f;

void drawAppFrames(App& app, int count)
{
    for (int i = 0; i < count; ++i) {
        app.draw();
    }
}

bool capture(App& app, FixtureReport& report, const std::string& fileName)
{
    // The capture adds its outcome to the report itself, which is why callers drop the returned
    // flag.
    return captureScene(report, saveRootParent(app), fileName, CaptureRule{});
}

}  // namespace

bool runDayNightCheck(App& app, std::ostream& stream)
{
    FixtureReport report{stream};

    // The private journey through the new-journey form.
    app.newWorldName = "Day and night validation";
    // The form fields have to be filled before startNewJourney, which builds the world from them.
    // A share of 0.25 in a 60 minute cycle means 15 minutes of night.
    app.newSeedText = "1977";
    app.newDayMinutes = 60.0f;
    app.newNightShare = 0.25f;
    app.setScreen(App::Screen::NewJourney);
    app.noticeTime = 0.0f;
    drawAppFrames(app, 2);
    capture(app, report, "0720-private-settings.png");
    app.startNewJourney();
    // Exact comparison works because 60 and 0.25 have exact float values and should pass through
    // unchanged.
    expect(report, app.worldOpen && app.world.dayMinutes == 60.0f && app.world.nightShare == 0.25f,
           "Private creation preserves 60 minute cycle and 25 percent night");

    // The hosted profile through the server settings form.
    app.selectedHostedId.clear();
    // Clearing the selection first means the id looked up after saving is not one left from an
    // earlier choice.
    app.selectedCharacterId = 0;
    app.refreshHostedServers();
    app.updateCursorMode(true);
    app.openServerSettingsForm(true);
    app.serverFormSettings.name = "Night world";
    app.serverFormSettings.config.dayLengthMinutes = 60.0f;
    app.serverFormSettings.config.nightShare = 1.0f;
    drawAppFrames(app, 2);
    capture(app, report, "0720-server-settings.png");
    expect(report, app.saveServerSettings(), "Server settings form saves permanent night");
    // Stays false when no listed server has the selected id, so a profile missing from the list
    // fails the check just as wrong values do.
    bool listed = false;
    for (const ManagedServer& server : app.hostedServers) {
        if (server.id == app.selectedHostedId) {
            listed = server.settings.config.nightShare == 1.0f && server.settings.config.dayLengthMinutes == 60.0f;
            break;
        }
    }
    expect(report, listed, "Managed profile retains night share and independent cycle duration");
    app.openServerSettingsForm(false);
    expect(report, app.serverFormSettings.config.nightShare == 1.0f,
           "Editing an existing profile restores its night setting");

    // Views of the private world from beside its start point.
    World& world = app.world;
    world.nightShare = 0.5f;
    world.dayCount = 7.0f;
    const Vec3 start = world.campPosition;
    world.playerPosition = start;
    // The height is taken once, under the start point, and shared by the eye and both targets. The
    // targets lie 2.7 higher than the eye and 140 away, so the camera looks up by only about one
    // degree and keeps the horizon in view.
    const float h = terrainHeight(world.seed, world.generation, start.x, start.z);
    const Vec3 eye{start.x, static_cast<double>(h + 2.3f), start.z + 16.0};
    const Vec3 east{start.x + 140.0, static_cast<double>(h + 5.0f), start.z + 16.0};
    const Vec3 west{start.x - 140.0, static_cast<double>(h + 5.0f), start.z + 16.0};
    WorldCamera camera = perspectiveCamera(eye, east, fieldOfView);
    const std::function<void()> frame = fixtureCameraSceneFrame(app, camera, sceneFrames::dayNight);

    world.timeOfDay = 6.28f;
    // Streaming is settled once, at the sunrise view. The later views keep the same eye point and
    // draw just two frames each after their hour and share change.
    settleStream(dayNightSettle, [&frame, &app] {
        frame();
        return app.renderer.streamingStats();
    });
    capture(app, report, "0720-sunrise.png");

    struct View {
        const char* fileName;
        float hour;
        float nightShare;
        // Refers to the east or west local above, which must outlive the table.
        const Vec3& target;
    };
    // Permanent night uses hour 6.28, the same as the sunrise picture, so the two differ by night
    // share alone. Permanent day takes the opposite case, hour 0 with a share of 0.
    const View views[] = {
        {"0720-predawn.png", 5.6f, 0.5f, east},
        {"0720-midday.png", 12.0f, 0.5f, east},
        {"0720-sunset.png", 17.7f, 0.5f, west},
        {"0720-permanent-night.png", 6.28f, 1.0f, east},
        {"0720-permanent-day.png", 0.0f, 0.0f, east},
    };
    for (const View& view : views) {
        world.timeOfDay = view.hour;
        world.nightShare = view.nightShare;
        camera = perspectiveCamera(eye, view.target, fieldOfView);
        frame();
        frame();
        capture(app, report, view.fileName);
    }

    stream << "0.7.20 day/night application checks=" << report.checks << "; failures=" << report.failures << "\n";
    return report.failures == 0;
}

}  // namespace korvale
