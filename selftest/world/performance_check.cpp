/*
 * Exercises the performance overlay, the server metrics and the CSV recording in one pass, where
 * the earlier stages supply the later ones. The page captures do the drawing that fills the scope
 * rings, the pumped rounds bring in the metrics for the server page, and the recording is made
 * before the client disconnects, so its lines can be tested for the connection's address. Failed
 * expectations are counted and the run goes on to the teardown at its end. The two recording
 * readers work on plain strings and streams and need no App.
 */
#include "selftest/world/performance_check.h"

// The server, the App's client and the App all run on this thread; the server only
// advances when it is updated here, and the short sleeps between rounds give the
// loopback connection time. The recording is forced to exactly two rows by moving the
// last row's time back before each of two updates.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <system_error>
#include <thread>

#include "app/core/app.h"
#include "gfx/image.h"
#include "gfx/window.h"
#include "net/server/game_server.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

namespace fs = std::filesystem;

constexpr float frameTime = 1.0f / 60.0f;
// Pages count from 0, so this is the fourth one.
constexpr int32_t serverPage = 3;
// 150 rounds advance the simulation by 150 / 60 = 2.5 s and sleep for at least 1.5 s of real time.
constexpr int32_t pumpRounds = 150;
// 46 commas mean at least 47 columns.
constexpr int32_t minimumHeaderCommas = 46;
// Kept by hand and only printed, so it must change along with the checks: 1 for memory, 8 page
// captures, 2 for scopes, 3 for the server, 2 server page captures, 2 for the toggles and 2 for
// the CSV make 20.
constexpr int32_t fixedCheckCount = 20;
constexpr int64_t rowGapNanoseconds = 2000000000;

struct WindowSize {
    int width;
    int height;
};
constexpr WindowSize captureSizes[] = {{1440, 900}, {1280, 720}};

void stageApp(App& app)
{
    World world;
    world.seed = 250100;
    world.setUpNewWorld(true);
    // The height is asked for after setUpNewWorld, when the seed and generation have their final
    // values.
    world.playerPosition = Vec3{-12.0, terrainHeight(world.seed, world.generation, -12.0, 20.0), 20.0};
    world.playerYaw = 0.4f;
    world.playerPitch = -0.1f;
    app.world = std::move(world);
    app.worldOpen = true;
    app.performanceOverlayVisible = true;
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
    app.notice.clear();
    app.noticeTime = 0.0f;
    app.options.vsync = false;
    app.options.fpsLimit = 0;
    // The live window has its own VSync flag and frame cap, so they are switched off here as well
    // as in the options.
    ClearWindowState(FLAG_VSYNC_HINT);
    SetTargetFPS(0);
}

// Two updates and two draws of the chosen page, then the screen written when it has the
// requested size.
bool capturePage(App& app, const fs::path& file, int width, int height)
{
    app.update(frameTime, true);
    app.draw();
    app.update(frameTime, true);
    app.draw();
    Image image = LoadImageFromScreen();
    // A window that did not take the requested size gives false and no file. The image is released
    // on either path.
    const bool sized = image.width == width && image.height == height;
    const bool written = sized && ExportImage(image, file.string().c_str());
    UnloadImage(image);
    return written;
}

}  // namespace

bool recordingLineLeaks(const std::string& line)
{
    static const std::regex dottedAddress(R"((^|[^0-9.])\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}($|[^0-9.]))");
    // Any word or number followed by a colon and digits matches, so a clock time such as 12:30 in
    // a row would count as a leak. Plain decimals such as 16.67 do not.
    static const std::regex hostAndPort(R"([A-Za-z0-9][A-Za-z0-9.\-]*:\d+)");
    return line.find("C:") != std::string::npos || line.find('/') != std::string::npos ||
           std::regex_search(line, dottedAddress) || std::regex_search(line, hostAndPort);
}

RecordingReadback readRecording(std::istream& in)
{
    RecordingReadback readback;
    if (!std::getline(in, readback.header)) {
        // An empty or unopened stream ends up here and is reported as inconsistent with no rows.
        readback.consistent = false;
        return readback;
    }
    const auto commas = [](const std::string& line) {
        return static_cast<int32_t>(std::count(line.begin(), line.end(), ','));
    };
    readback.headerCommas = commas(readback.header);
    readback.leaking = recordingLineLeaks(readback.header);
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            continue;
        }
        ++readback.rows;
        // Both flags are sticky: one bad row decides the result, and later good rows cannot reset
        // it. With the header a,b,c a row 1,2 has one comma instead of two and fails.
        readback.consistent = readback.consistent && commas(line) == readback.headerCommas;
        readback.leaking = readback.leaking || recordingLineLeaks(line);
    }
    return readback;
}

bool runPerformanceCheck(App& app, const fs::path& reportDirectory, std::ostream& stream)
{
    FixtureReport report{stream};
    stageApp(app);

    app.sampleProcessStats();
    expect(report, app.processUsage.memoryKnown && app.processUsage.residentBytes != 0,
           "F3 measures resident memory without scanning the world");

    const fs::path views = reportDirectory / "performance-views";
    fs::create_directories(views);
    // Noted before the first resize, for the teardown to restore.
    const WindowSize noted{GetScreenWidth(), GetScreenHeight()};

    for (const WindowSize& size : captureSizes) {
        SetWindowSize(size.width, size.height);
        for (int32_t page = 0; page < 4; ++page) {
            app.performancePage = page;
            // The name shows the page from 1, so page 0 at 1440 wide becomes 0735-f3-1-1440.png.
            const std::string name =
                "0735-f3-" + std::to_string(page + 1) + "-" + std::to_string(size.width) + ".png";
            expect(report, capturePage(app, views / name, size.width, size.height),
                   "F3 page draws and captures at requested viewport");
        }
    }

    // Has to come after the captures: their 8 pages with two draws each are what the scopes have
    // recorded.
    const auto& rings = app.performance.scopeRings;
    expect(report,
           rings[static_cast<std::size_t>(PerformanceScope::SceneSubmit)].count > 0 &&
               rings[static_cast<std::size_t>(PerformanceScope::UiSubmit)].count > 0,
           "Actual scene and UI scopes record frame work");
    expect(report, rings[static_cast<std::size_t>(PerformanceScope::PresentWait)].count > 0,
           "Present and frame-cap waiting are measured separately");

    net::ServerConfig config;
    config.bindAddress = "127.0.0.1";
    // Port 0 lets the system choose a free port; server.port() then gives the real one to the
    // client.
    config.port = 0;
    config.experimentalCamp = false;
    config.hungerEnabled = false;
    config.thirstEnabled = false;
    config.worldDirectory = reportDirectory / "authority";
    net::GameServer server = net::GameServer::create(config);
    std::string message;
    const bool started = server.start(message);
    expect(report, started, "Performance diagnostic starts an isolated authority");

    // No connection is attempted when the server failed to start, and the check then fails as
    // well.
    const bool connected = started && app.client.connect("127.0.0.1", server.port(), "Diagnostics", "", "", message);
    expect(report, connected, "Performance diagnostic connects without public addresses");

    // All rounds run even without a server, leaving out just its update. With one, the server
    // advances first and the client after it, so both ends of the connection keep moving.
    for (int32_t round = 0; round < pumpRounds; ++round) {
        if (started) {
            server.update(frameTime);
        }
        app.client.update(frameTime);
        app.update(frameTime, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    const ServerMetrics& metrics = app.client.networkStats().serverMetrics;
    expect(report, metrics.stats_available && metrics.tick_mean_ms > 0.0f,
           "F3 receives real authority timing and activity measurements");

    // Set by hand once the pumping is over, and cleared again after the disconnect.
    app.online = true;
    for (const WindowSize& size : captureSizes) {
        app.performancePage = serverPage;
        AppCaptureSteps steps;
        steps.width = size.width;
        steps.height = size.height;
        captureApp(app, report, views, "0739-server-f3-" + std::to_string(size.width) + ".png", steps,
                   CaptureRule{CaptureRecording::FixedSentence, "Server diagnostics page captures with live measurements"});
    }

    app.togglePerformanceRecording();
    expect(report, app.performanceRecording.is_open(), "F6 recording creates a separate performance CSV");
    // The path is copied while the recording is open, for the read-back after it has closed.
    const fs::path recording = app.performanceRecordingPath;
    for (int row = 0; row < 2; ++row) {
        app.lastRecordingRowTime -= rowGapNanoseconds;
        app.updatePerformanceRecording();
    }
    // The file must be closed before it is read, or rows still held in the stream's buffer could
    // be absent.
    app.togglePerformanceRecording();
    expect(report, !app.performanceRecording.is_open(), "F6 closes and saves the recording");

    std::ifstream file(recording);
    const RecordingReadback readback = readRecording(file);
    expect(report, readback.rows == 2 && readback.headerCommas >= minimumHeaderCommas && readback.consistent,
           "CSV has bounded cadence and complete consistent columns");
    expect(report,
           !readback.leaking && readback.header.find("snapshot_age_ms") != std::string::npos &&
               readback.header.find("weathered_models") != std::string::npos,
           "CSV contains timing/cache evidence without connection addresses or local paths");

    // The client leaves while the server is still running; only then is the server stopped.
    app.client.disconnect();
    app.online = false;
    server.stop();
    SetWindowSize(noted.width, noted.height);
    app.performanceOverlayVisible = false;
    app.notice.clear();
    app.noticeTime = 0.0f;
    stream << "Performance checks=" << fixedCheckCount << " failures=" << report.failures << '\n';
    return report.failures == 0;
}

}  // namespace korvale
