#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_playback.h"
#include "save/options.h"
#include "world/world.h"

namespace korvale {
namespace {

// A device that accepts every call and does nothing, so only the engine's own work
// is measured.
class NullPlayback final : public detail::AudioPlayback {
public:
    bool openDevice() override { return true; }
    void closeDevice() override {}
    int loadSound(const std::string&) override { return next++; }
    int loadSoundAlias(int) override { return next++; }
    unsigned int soundFrames(int) const override { return 1000; }
    void unloadSoundAlias(int) override {}
    void unloadSound(int) override {}
    void stopSound(int) override {}
    void setSoundVolume(int, float) override {}
    void setSoundPitch(int, float) override {}
    void setSoundPan(int, float) override {}
    void playSound(int) override {}
    int loadMusic(const std::string&) override { return next++; }
    bool musicLoaded(int) const override { return true; }
    void unloadMusic(int) override {}
    void playMusic(int) override {}
    void stopMusic(int) override {}
    void updateMusic(int) override {}
    void setMusicVolume(int, float) override {}
    void setMusicPitch(int, float) override {}
    void setMusicPan(int, float) override {}

private:
    int next = 0;
};

// 40 builds in a ring 20 to 120 m around the listener, as many of them factory
// roadsters as the part list holds, every fourth with its engine running; eight armed
// characters and a few fresh combat effects.
struct Scene {
    World world;
    std::vector<ActorSound> actors;
    int roadsters = 0;
};

Scene busyScene()
{
    Scene scene;
    World& world = scene.world;
    for (int i = 0; i < 40; ++i) {
        const double angle = i * 0.157;
        const double radius = 20.0 + 2.5 * i;
        const Vec3 position{radius * std::cos(angle), 0.0, radius * std::sin(angle)};
        int32_t id = world.spawnRoadster(0.0f, 80.0f, position);
        if (id != 0) {
            ++scene.roadsters;
        } else {
            Assembly build;
            build.id = world.nextAssemblyId++;
            build.position = position;
            world.assemblies.push_back(build);
            id = build.id;
        }
        if (i % 4 == 0) {
            VehicleControls* controls = world.vehicleControls(id);
            controls->engineState = EngineState::Running;
            controls->rpm = 1500.0f + 50.0f * i;
            controls->throttle = 0.3f;
        }
    }
    for (int32_t a = 0; a < 8; ++a) {
        ActorSound actor;
        actor.actorId = a;
        actor.position = Vec3{5.0 * a, 0.0, -10.0};
        scene.actors.push_back(actor);
    }
    for (uint64_t e = 1; e <= 4; ++e) {
        CombatEffect effect;
        effect.id = e;
        effect.age = 0.1f;
        effect.impacts.resize(9);
        world.combatEffects.push_back(effect);
    }
    return scene;
}

// One frame of the App's audio calls; the goal is below 0.2 ms.
void audioUpdateBusyScene(benchmark::State& state)
{
    Scene scene = busyScene();
    Audio audio(std::make_unique<NullPlayback>());
    audio.init("assets");
    const Options options;
    const Vec3 listener{0.0, 1.6, 0.0};
    for (auto _ : state) {
        audio.update(scene.world, options, true, true, 0.3f, 1.0f / 60.0f, listener);
        audio.updateActorCues(scene.world, scene.actors, true, 0.3f, listener);
        benchmark::DoNotOptimize(audio.effectStats());
    }
    state.counters["roadsters"] = scene.roadsters;
    state.counters["voices"] = audio.effectStats().activeEngineVoices;
}
BENCHMARK(audioUpdateBusyScene)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
