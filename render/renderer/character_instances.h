#pragma once
// The drawn instances of other players and bandits, rebuilt when what they wear or
// do changes. Their avatars' models belong to the renderer.

#include <cstdint>

#include "gfx/types.h"
#include "world/vec.h"
#include "render/models/avatar_model.h"
#include "sim/characters/character_state.h"
#include "world/item.h"

namespace korvale {

struct RemoteActorView {
    AvatarModel avatar;
    Matrix transform{};          // model matrix, relative to the render origin
    double refreshTime = 0.0;    // seconds of the frame clock
    int32_t refreshCount = 0;    // +1 per rebuild
    float distance = 0.0f;       // metres to the camera
    // Inputs of the last rebuild.
    float pitch = 0.0f;
    float steeringAngle = 0.0f;
    CharacterState state;
    int32_t lowSeat = 0;
    ItemRecord lantern;
    bool seen = false;           // this frame
    bool seated = false;
    bool airborne = false;
    bool controlsValid = false;
};

// Seconds after death a bandit's pose stops changing, and with it the rebuilds.
constexpr float banditSettledDeath = 1.4f;

struct BanditView {
    AvatarModel avatar;
    Matrix transform{};
    CharacterState description;  // of the last rebuild
    bool seen = false;
    float distance = 0.0f;       // metres to the camera
    float deathTime = -1.0f;     // seconds since death at the last rebuild; -1 alive
    int32_t refreshCount = 0;
    double refreshTime = 0.0;    // seconds of the frame clock
};

struct Bandit;

// Sorts the candidates nearest first by their distance from the frame camera (render
// space), measured in floats from each bandit's position minus the render origin.
void sortBanditsByDistance(const Bandit** first, const Bandit** last, Vector3 cameraPosition);

// Model-space step from the aimed shotgun's sight point to the rest eye height (z 0),
// worked out once per process from a standing figure aiming the shotgun.
Vector3 shotgunAimOffset();

}  // namespace korvale
