/*
 * Accepts or refuses a character's visible state as a whole, stopping at the first value out of
 * range.
 */
#include "sim/characters/character_state.h"

#include <cmath>
#include <cstdint>

#include "sim/characters/clothing.h"

namespace korvale {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr float maxGroundSpeed = 20.0f;

bool isWithin(float value, float low, float high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

bool CharacterState::isValid() const
{
    // The unsigned cast turns a negative posture into a huge number, so one comparison refuses
    // both ends.
    if (!isValidCombatState(combat) || static_cast<uint32_t>(posture) > 6u) {
        return false;
    }
    if (!isWithin(stridePhase, 0.0f, twoPi) || !isWithin(groundSpeed, 0.0f, maxGroundSpeed)) {
        return false;
    }
    for (std::size_t slot = 0; slot < clothingSlotCount; ++slot) {
        // Kinds that are not garments map to slot 6, which equals no slot here and so fails.
        if (clothing[slot] != 0 && clothingSlotForKind(clothing[slot]) != slot) {
            return false;
        }
    }
    for (const float condition : clothingCondition) {
        if (!isWithin(condition, 0.0f, 100.0f)) {
            return false;
        }
    }
    return true;
}

}  // namespace korvale
