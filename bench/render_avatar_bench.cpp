#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "gfx/gfx.h"
#include "render/models/avatar_model.h"
#include "render/models/driver_controls_pose.h"
#include "sim/creatures/bandit.h"

namespace korvale {
namespace {

// The figures upload to a real GL context when a display is there (run under
// xvfb-run); without one the slots keep their CPU arrays and skip the GPU writes.
Shader benchShader()
{
    static const bool opened = [] {
        if (std::getenv("DISPLAY") != nullptr) {
            SetConfigFlags(FLAG_WINDOW_HIDDEN);
            SetTraceLogLevel(LOG_WARNING);
            InitWindow(320, 240, "avatar bench");
        }
        return IsWindowReady();
    }();
    return opened ? Shader{rlGetShaderIdDefault(), rlGetShaderLocsDefault()} : Shader{};
}

CharacterState dressed(int32_t torso)
{
    CharacterState state;
    state.clothing = {29, torso, 34, 36, 38, 40};
    state.groundSpeed = 2.0f;
    return state;
}

// An outfit change in play: the figure is rebuilt, uploaded, posed and skinned.
void avatarRebuildOutfitChange(benchmark::State& state)
{
    const Shader shader = benchShader();
    AvatarModel model;
    const CharacterState outfits[2] = {dressed(31), dressed(32)};
    int turn = 0;
    for (auto _ : state) {
        buildAvatarModel(model, outfits[turn], shader, false, false, 1.0f, 0.0f, 0.0f, false, -1, nullptr, 0,
                         nullptr);
        turn ^= 1;
        benchmark::DoNotOptimize(model.groundLift);
    }
    releaseAvatarModel(model);
}
BENCHMARK(avatarRebuildOutfitChange)->Unit(benchmark::kMillisecond);

// One drawn frame of a figure whose outfit stays: pose, lift, skin, contacts. Seated
// drivers take the dual-quaternion arm path and count folds.
void avatarPoseAndSkin(benchmark::State& state)
{
    const Shader shader = benchShader();
    const bool driving = state.range(0) != 0;
    AvatarModel model;
    CharacterState character = dressed(32);
    DriverControlsPose controls;
    controls.valid = true;
    controls.controlsOffset = {0.0, -0.06, -0.061};
    controls.columnAxis = {0.0, 0.459, 0.888};
    controls.grips = {Vec3{-0.2, 0.45, -0.45}, Vec3{0.2, 0.45, -0.45}};
    controls.gripDirections = {Vec3{-1.0, 0.0, 0.0}, Vec3{1.0, 0.0, 0.0}};
    buildAvatarModel(model, character, shader, driving, false, 0.0f, 0.0f, 0.0f, false, -1, nullptr, 0,
                     driving ? &controls : nullptr);
    float time = 0.0f;
    for (auto _ : state) {
        time += 1.0f / 60.0f;
        character.stridePhase = time * 6.0f;
        buildAvatarModel(model, character, shader, driving, false, time, 0.0f, 0.0f, false, -1, nullptr, 0,
                         driving ? &controls : nullptr);
        benchmark::DoNotOptimize(model.contactCount);
    }
    releaseAvatarModel(model);
}
BENCHMARK(avatarPoseAndSkin)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One raider's drawn frame: its own pose, the machete at rest in its hand, the ground
// lift, the skinning with closed hands and the contacts. Up to 24 raiders are drawn
// each frame on the main thread.
void avatarRaiderFrame(benchmark::State& state)
{
    const Shader shader = benchShader();
    AvatarModel model;
    CharacterState description;
    description.clothing = {0, 32, 34, 36, 38, 40};
    description.combat.weaponKind = 75;
    Bandit raider;
    raider.id = 11;
    raider.outfitVariant = 2;
    raider.speed = 3.2f;
    buildAvatarModel(model, description, shader, false, false, 0.0f, 0.0f, 0.0f, false, raider.outfitVariant,
                     &raider, 0, nullptr);
    float time = 0.0f;
    for (auto _ : state) {
        time += 1.0f / 60.0f;
        raider.gaitPhase = std::fmod(time * 7.0f, 6.2831855f);
        buildAvatarModel(model, description, shader, false, false, time, 0.0f, 0.0f, false, raider.outfitVariant,
                         &raider, 0, nullptr);
        benchmark::DoNotOptimize(model.handWeapon.weapon);
    }
    releaseAvatarModel(model);
}
BENCHMARK(avatarRaiderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvale
