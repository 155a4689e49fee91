/*
 * Builds one fixed crowd, then per iteration advances the clock and every animation phase by
 * constant steps and draws the result twice: through the renderer's frame entry and by a direct
 * call into its implementation. The window must open before the renderer loads and close after it
 * is destroyed. Each frame's wall time goes into a list that is sorted after the loop for the
 * percentiles, while the view counts are read from the implementation before it goes away.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_camera.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/wildlife.h"
#include "world/world.h"

// A crowded frame: 15 remote players walking between 8 and 90 m, 30 bandits of which
// the 24 nearest are drawn, and 6 running coyotes, seen in third person. Each
// iteration is a whole frame (the entry with its character steps, the world pass and
// the combat effects) plus the characters stages of one shadow pass, inside the window's
// begin and end of drawing; the animals and players move every frame so skinning is
// redone as it would be. Reports the median and 99th percentile frame in counters.
// Run under xvfb-run; the assets folder is $KORVALE_ASSETS, else ./assets.

namespace korvale {
namespace {

// Bandits spiral out from the player at the origin, 0.7 rad and 3.5 m apart: the first stands at 6
// m, the 24th at 6 + 3.5 * 23 = 86.5 m and the last at 107.5 m. Distances strictly increase, so
// which are nearest is never a tie.
World crowdWorld()
{
    World world;
    world.playerPosition = Vec3{0.0, 0.0, 0.0};
    for (int i = 0; i < 30; ++i) {
        Bandit bandit;
        bandit.id = static_cast<uint64_t>(1000 + i);
        const double angle = 0.7 * i;
        const double distance = 6.0 + 3.5 * i;
        bandit.position = Vec3{distance * std::cos(angle), 0.0, distance * std::sin(angle)};
        bandit.heading = static_cast<float>(angle);
        bandit.speed = 1.5f;
        bandit.state = BanditState::Patrol;
        bandit.outfitVariant = i % 3;
        world.bandits.push_back(bandit);
    }
    for (int i = 0; i < 6; ++i) {
        WildlifeAnimal coyote;
        coyote.id = static_cast<uint64_t>(2000 + i);
        coyote.kind = coyoteKind;
        coyote.state = 5;
        coyote.speed = 1.5f;
        // The row runs from x = -20 to 20 and z = -15 to -40, on the side the camera looks
        // towards.
        coyote.position = Vec3{-20.0 + 8.0 * i, 0.0, -15.0 - 5.0 * i};
        world.wildlife.push_back(coyote);
    }
    return world;
}

// Players spiral out as the bandits do, from 8 m to 8 + 5.8 * 14 = 89.2 m.
std::vector<RemoteActor> crowdPlayers()
{
    std::vector<RemoteActor> players;
    for (int i = 0; i < 15; ++i) {
        RemoteActor actor;
        actor.characterId = 10 + i;
        const double angle = 1.3 * i;
        const double distance = 8.0 + 5.8 * i;
        actor.position = Vec3{distance * std::sin(angle), 0.0, -distance * std::cos(angle)};
        actor.yaw = static_cast<float>(angle);
        actor.state.groundSpeed = 1.4f;
        // Alternates kinds 31 and 32 so that neighbours in the list differ in dress.
        actor.state.clothing[1] = 31 + i % 2;
        players.push_back(actor);
    }
    return players;
}

void characterFrameCrowd(benchmark::State& state)
{
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("needs a display: run under xvfb-run");
        return;
    }
    // The log level and the hidden flag come before InitWindow because they act on the window's
    // creation.
    SetTraceLogLevel(LOG_ERROR);
    SetConfigFlags(FLAG_WINDOW_HIDDEN);
    InitWindow(640, 360, "character frame bench");
    if (!IsWindowReady()) {
        state.SkipWithError("no window");
        return;
    }
    // Zero lifts the frame cap, so EndDrawing adds no wait to the timed span.
    SetTargetFPS(0);
    const char* fromEnvironment = std::getenv("KORVALE_ASSETS");
    auto renderer = std::make_unique<Renderer>();
    renderer->load(fromEnvironment != nullptr ? fromEnvironment : "assets");
    Renderer::Impl& r = *renderer->impl;

    World world = crowdWorld();
    std::vector<RemoteActor> players = crowdPlayers();
    const PlacementPreview preview;
    WorldCamera camera;
    camera.position = Vec3{0.0, 3.0, 6.0};
    camera.target = Vec3{0.0, 1.0, -10.0};
    const Camera3D frameCamera{{0.0f, 3.0f, 6.0f}, {0.0f, 1.0f, -10.0f}, {0.0f, 1.0f, 0.0f}, 45.0f, 0};

    std::vector<double> frames;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Time follows the frame number, not the wall clock, so a slow machine is given the same
        // sequence of poses.
        world.elapsedSeconds = static_cast<float>(frame) / 60.0f;
        for (Bandit& bandit : world.bandits) {
            bandit.gaitPhase = std::fmod(bandit.gaitPhase + 0.15f, 6.2831853f);
        }
        for (WildlifeAnimal& coyote : world.wildlife) {
            coyote.gaitPhase = std::fmod(coyote.gaitPhase + 0.2f, 6.2831853f);
        }
        for (RemoteActor& actor : players) {
            actor.state.stridePhase = std::fmod(actor.state.stridePhase + 0.12f, 6.2831853f);
        }
        // Starts after the phases are advanced, so the counters leave that work out, though the
        // benchmark's own time includes it.
        const auto started = std::chrono::steady_clock::now();
        BeginDrawing();
        ClearBackground(BLACK);
        renderer->drawFrame(world, camera, &preview, 1, 0, true, true, &players, 0, ItemRecord{});
        {
            // With a zero origin, frameCamera's floats are the same coordinates as the world
            // camera's.
            const RenderOriginScope origin(Vec3{0.0, 0.0, 0.0});
            // Set by hand because drawCharacters is called here without going through drawFrame.
            r.cameraPosition = frameCamera.position;
            BeginMode3D(frameCamera);
            r.drawCharacters(world, true);
            EndMode3D();
        }
        EndDrawing();
        frames.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
        benchmark::DoNotOptimize(r.wildlifeDrawn);
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["medianMs"] = frames[frames.size() / 2];
        // With 200 samples the index is 200 * 99 / 100 = 198, the second slowest frame.
        state.counters["p99Ms"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    state.counters["remoteViews"] = static_cast<double>(r.remoteActors.size());
    state.counters["banditViews"] = static_cast<double>(r.banditActors.size());
    state.counters["animals"] = static_cast<double>(r.wildlifeDrawn);
    // Destroyed while the GL context still exists; r dangles from here on, so the counters are
    // filled first.
    renderer.reset();
    CloseWindow();
}
// The fixed count keeps the library from calling the function repeatedly to find one, which would
// reopen the window and reload the assets each time.
BENCHMARK(characterFrameCrowd)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
}  // namespace korvale
