#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/characters/combat_state.h"
#include "sim/collision/posture.h"

namespace korvale {

// Clothing slots, in this order: Head, Torso, Legs, Feet, Hands, Accessory.
constexpr std::size_t clothingSlotCount = 6;

// The visible body state of one character.
struct CharacterState {
    std::array<int32_t, clothingSlotCount> clothing{};  // worn item kind per slot; 0 = empty
    // Garment condition per slot, 0..100; an empty slot holds 100.
    std::array<float, clothingSlotCount> clothingCondition{100.0f, 100.0f, 100.0f, 100.0f, 100.0f, 100.0f};
    Posture posture = Posture::Standing;
    float stridePhase = 0.0f;  // radians, 0..2 pi
    float groundSpeed = 0.0f;  // m/s, 0..20
    bool running = false;
    CombatState combat;
    bool operator==(const CharacterState&) const = default;

    // The combat state, posture, stride, ground speed, garments and their conditions
    // within range; the running flag is free. Saves, snapshots and the renderer check it.
    bool isValid() const;
};

}  // namespace korvale
