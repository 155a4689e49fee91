// One frame of the starting camp with shadows 2, at noon and at night with its lamps
// lit, at 1280 x 720 and 2560 x 1440: median and p99 over single-frame repetitions,
// aim under 33 ms on the software rasterizer. Per frame it also reports what the frame
// costs the machine: triangles and draw calls sent, fragment-shader invocations (GL's
// own count), main_cpu_ms (the drawing thread) and proc_cpu_ms (the whole process,
// the rasterizer's threads included). The terrain stream is settled first, so every
// timed frame draws the streamed ground as play does once it has arrived. And the
// frame's preparation on the main thread (every step before the shadow passes: held
// lamp, avatars, lists, the streaming step and scene refresh, part items, scene mesh
// uploads, characters, held lamps and every lighting value): aim under 4 ms. Needs a
// display of at least 2560 x 1440 (run under xvfb-run); without one nothing is measured.
//
// Beside them, the frame a new player gets: App::draw at 1280 x 720 at the camp of
// seed 1977 just after NEW JOURNEY, with every option at its default (4x multisampling,
// shadows 2, the HUD), with the same counters. The game fixes multisampling when its
// window opens, so this case opens the window itself with the game's flags and runs
// only in a program of its own (--benchmark_filter=drawPlayerCampFrame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/core/client_entry.h"
#include "bench/app_bench_window.h"
#include "bench/render_bench_renderer.h"
#include "gfx/gfx.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "save/options.h"
#include "world/world.h"

namespace korvale {
namespace {

bool openWindow()
{
    static const bool opened = [] {
        if (std::getenv("DISPLAY") != nullptr) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(1280, 720, "frame bench");
            for (int i = 0; i < 2; ++i) {
                BeginDrawing();
                ClearBackground(BLACK);
                EndDrawing();
            }
        }
        return IsWindowReady();
    }();
    return opened;
}

World campWorld(float timeOfDay)
{
    World world;
    world.seed = 1977;
    world.setUpNewWorld(true);
    world.timeOfDay = timeOfDay;
    world.campfireLit = timeOfDay < 6.0f;
    world.jeepHeadlights = timeOfDay < 6.0f;
    return world;
}

WorldCamera campCamera(const World& world)
{
    WorldCamera camera;
    camera.position = world.jeepPosition + Vec3{4.0, 2.5, 10.0};
    camera.target = world.jeepPosition;
    return camera;
}

// One frame of the renderer alone, as the camp cases draw it: shadows 2, seen from
// outside the player's body, nothing placed or held, nobody else.
void drawRendererFrame(Renderer& renderer, const World& world, const WorldCamera& camera)
{
    static const PlacementPreview preview;
    static const std::vector<RemoteActor> remotes;
    BeginDrawing();
    ClearBackground(BLACK);
    renderer.drawFrame(world, camera, &preview, 1, 2, true, true, &remotes, 0, ItemRecord{});
    EndDrawing();
}

// Frames drawn by drawFrame until the renderer's terrain stream has nothing in flight
// and nothing held back.
template <typename DrawFrame>
void settleStream(Renderer& renderer, DrawFrame drawFrame)
{
    Renderer::Impl& r = *renderer.impl;
    for (int guard = 0; guard < 200; ++guard) {
        if (r.streamBuild.valid()) {
            r.streamBuild.wait();
        }
        drawFrame();
        if (!r.streamBuild.valid() && !r.heldBatch) {
            return;
        }
    }
}

double p99(const std::vector<double>& values)
{
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t index = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(sorted.size()))) - 1;
    return sorted[std::min(index, sorted.size() - 1)];
}

double cpuMilliseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Times one frame of drawFrame per iteration and reports per frame what it cost: the
// draw statistics, GL's fragment count, the drawing thread's and the whole process's
// CPU time, and the renderer's lamps and terrain tiles.
template <typename DrawFrame>
void timeFrames(benchmark::State& state, const Renderer& renderer, DrawFrame drawFrame)
{
    double mainCpu = 0.0;
    double processCpu = 0.0;
    long long fragments = 0;
    ResetDrawStatistics();
    for (auto _ : state) {
        const double main0 = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        const double process0 = cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
        const bool counted = BeginFragmentCount();
        drawFrame();
        fragments += counted ? EndFragmentCount() : -1;
        mainCpu += cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - main0;
        processCpu += cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) - process0;
    }
    const auto frames = static_cast<double>(state.iterations());
    const DrawStatistics sent = GetDrawStatistics();
    state.counters["triangles"] = static_cast<double>(sent.triangles) / frames;
    state.counters["draw_calls"] = static_cast<double>(sent.drawCalls) / frames;
    state.counters["fragments"] = static_cast<double>(fragments) / frames;
    state.counters["main_cpu_ms"] = mainCpu / frames;
    state.counters["proc_cpu_ms"] = processCpu / frames;
    state.counters["lamps"] = static_cast<double>(renderer.impl->fixtureLightCount);
    state.counters["tiles"] = static_cast<double>(renderer.impl->streamModels[0].model.meshCount);
}

void drawCampFrame(benchmark::State& state, float timeOfDay, int width, int height)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    if (GetScreenWidth() != width || GetScreenHeight() != height) {
        SetWindowSize(width, height);
        // The first frame after a resize may still be drawn at the old size.
        for (int i = 0; i < 2; ++i) {
            BeginDrawing();
            ClearBackground(BLACK);
            EndDrawing();
        }
        if (GetScreenWidth() != width || GetScreenHeight() != height) {
            state.SkipWithError("the display is smaller than the frame");
            return;
        }
    }
    Renderer& renderer = benchRenderer();
    const World world = campWorld(timeOfDay);
    const WorldCamera camera = campCamera(world);
    const auto drawOne = [&] { drawRendererFrame(renderer, world, camera); };
    settleStream(renderer, drawOne);
    timeFrames(state, renderer, drawOne);
}

void drawCampFrameNoon(benchmark::State& state) { drawCampFrame(state, 12.0f, 1280, 720); }
void drawCampFrameNightWithLamps(benchmark::State& state) { drawCampFrame(state, 0.5f, 1280, 720); }
void drawCampFrameNoonLarge(benchmark::State& state) { drawCampFrame(state, 12.0f, 2560, 1440); }
void drawCampFrameNightWithLampsLarge(benchmark::State& state) { drawCampFrame(state, 0.5f, 2560, 1440); }

BENCHMARK(drawCampFrameNoon)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ComputeStatistics("p99", p99)->DisplayAggregatesOnly(true);
BENCHMARK(drawCampFrameNightWithLamps)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ComputeStatistics("p99", p99)->DisplayAggregatesOnly(true);
BENCHMARK(drawCampFrameNoonLarge)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("p99", p99)->DisplayAggregatesOnly(true);
BENCHMARK(drawCampFrameNightWithLampsLarge)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(20)
    ->ComputeStatistics("p99", p99)->DisplayAggregatesOnly(true);

// The App of a new player at the camp, made once for the program: its window opened with
// the game's flags for the options, the game's assets, and NEW JOURNEY begun as the
// menu's form begins it (seed 1977, the form's other defaults). problem says why not.
struct PlayerCamp {
    ScratchDirectory data;
    std::unique_ptr<App> app;
    std::string problem;

    PlayerCamp()
    {
        const Options options{};
        const unsigned int flags = startupWindowFlags(options, true);
        if (std::getenv("DISPLAY") == nullptr || !openBenchWindow(1280, 720, "frame bench", flags)) {
            problem = "no display";
            return;
        }
        const bool multisampled = (flags & FLAG_MSAA_4X_HINT) != 0;
        if (IsWindowState(FLAG_MSAA_4X_HINT) != multisampled) {
            problem = "the window was opened with other multisampling: run this case by itself";
            return;
        }
        if (GetScreenWidth() != 1280 || GetScreenHeight() != 720) {
            problem = "the display is smaller than the frame";
            return;
        }
        SetTargetFPS(0);
        app = scratchApp(data);
        app->options = options;
        app->startupAntiAliasing = options.antialiasing;
        if (!loadGameAssets(*app)) {
            problem = "the build's assets are missing";
            return;
        }
        app->newWorldName = "Wanderer";
        app->newSeedText = "1977";
        app->startNewJourney();
        if (app->screen != App::Screen::Playing) {
            problem = "the new journey did not start: " + app->notice;
            return;
        }
        settleStream(app->renderer, [this] { app->draw(); });
    }
};

void drawPlayerCampFrame(benchmark::State& state)
{
    static PlayerCamp camp;
    if (!camp.problem.empty()) {
        state.SkipWithError(camp.problem.c_str());
        return;
    }
    App& app = *camp.app;
    timeFrames(state, app.renderer, [&app] { app.draw(); });
}
BENCHMARK(drawPlayerCampFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(60)
    ->ComputeStatistics("p99", p99)->DisplayAggregatesOnly(true);

void prepareCampFrame(benchmark::State& state)
{
    if (!openWindow()) {
        state.SkipWithError("no display");
        return;
    }
    Renderer::Impl& r = *benchRenderer().impl;
    const World world = campWorld(0.5f);
    const WorldCamera camera = campCamera(world);
    const PlacementPreview preview;
    const std::vector<RemoteActor> remotes;
    settleStream(benchRenderer(), [&] { drawRendererFrame(benchRenderer(), world, camera); });
    for (auto _ : state) {
        const RenderOriginScope origin(Vec3{std::floor(camera.position.x / 256.0) * 256.0,
                                            std::floor(camera.position.y / 256.0) * 256.0,
                                            std::floor(camera.position.z / 256.0) * 256.0});
        const Vec3 p = camera.position - renderOrigin;
        const Vec3 t = camera.target - renderOrigin;
        const Camera3D frameCamera{{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)},
                                   {static_cast<float>(t.x), static_cast<float>(t.y), static_cast<float>(t.z)},
                                   {0.0f, 1.0f, 0.0f},
                                   camera.fovy,
                                   CAMERA_PERSPECTIVE};
        r.cameraPosition = frameCamera.position;
        r.updateHeldLamp(world, &preview, ItemRecord{});
        r.updateLocalAvatar(world, &preview, frameCamera);
        r.gatherFrameLists(world, camera.position);
        r.updateSunShadowTarget(2);
        r.updateWorldStream(world, camera.position);
        r.refreshScene(world, frameCamera);
        r.buildPartDrawItems(world);
        r.uploadSceneMeshes(world);
        r.placeLocalCharacter(world);
        const double now = GetTime();
        r.updateRemoteActors(world, &remotes, now);
        r.updateBandits(world, now);
        r.appendHeldLampLights();
        r.setFrameLightingValues(world, frameCamera, 2);
        benchmark::DoNotOptimize(r.frameLamps.count);
    }
}
BENCHMARK(prepareCampFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);

}  // namespace
}  // namespace korvale
