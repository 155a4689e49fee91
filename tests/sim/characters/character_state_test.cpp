/*
 * Checks which values CharacterState::isValid accepts, by making one change at a time to a default
 * state that is itself valid.
 */
#include "sim/characters/character_state.h"

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "world/item_kind.h"

namespace korvale {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(CharacterStateIsValid, Cases)
{
    struct Case {
        const char* name;
        std::function<void(CharacterState&)> change;
        bool valid;
    };
    // A garment must suit its slot, so kind 31 fails in slot 0 though it passes in slot 1, and -35
    // fails where 35 would pass. Negative zero passes because it compares equal to zero. The
    // accepted stride phase is the float nearest to 2 pi, which lies slightly above the exact
    // value, so a limit computed in double could wrongly refuse it. NaN fails every ordered
    // comparison, so a check must be written to refuse it. The last row shows that an invalid
    // combat state makes the whole character invalid.
    const Case cases[] = {
        {"default", [](CharacterState&) {}, true},
        {"every slot worn", [](CharacterState& s) { s.clothing = {30, 31, 34, 35, 38, 40}; }, true},
        {"shirt on the head", [](CharacterState& s) { s.clothing[0] = 31; }, false},
        {"negative kind", [](CharacterState& s) { s.clothing[3] = -35; }, false},
        {"not a garment", [](CharacterState& s) { s.clothing[5] = 41; }, false},
        {"condition 100.5", [](CharacterState& s) { s.clothingCondition[2] = 100.5f; }, false},
        {"condition negative zero", [](CharacterState& s) { s.clothingCondition[2] = -0.0f; }, true},
        {"condition negative", [](CharacterState& s) { s.clothingCondition[2] = -0.1f; }, false},
        {"condition NaN", [](CharacterState& s) { s.clothingCondition[4] = nan; }, false},
        {"posture 6", [](CharacterState& s) { s.posture = Posture::LyingOnSide; }, true},
        {"posture 7", [](CharacterState& s) { s.posture = static_cast<Posture>(7); }, false},
        {"posture negative", [](CharacterState& s) { s.posture = static_cast<Posture>(-1); }, false},
        {"stride phase 2 pi", [](CharacterState& s) { s.stridePhase = 6.2831855f; }, true},
        {"stride phase 7", [](CharacterState& s) { s.stridePhase = 7.0f; }, false},
        {"stride phase negative", [](CharacterState& s) { s.stridePhase = -0.01f; }, false},
        {"ground speed 20", [](CharacterState& s) { s.groundSpeed = 20.0f; }, true},
        {"ground speed 25", [](CharacterState& s) { s.groundSpeed = 25.0f; }, false},
        {"ground speed NaN", [](CharacterState& s) { s.groundSpeed = nan; }, false},
        {"running alone", [](CharacterState& s) { s.running = true; }, true},
        {"combat state invalid", [](CharacterState& s) { s.combat.weaponKind = kindValue(ItemKind::Machete); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new state for each case, so no change carries over into the next.
        CharacterState state;
        c.change(state);
        EXPECT_EQ(state.isValid(), c.valid);
    }
}

}  // namespace
}  // namespace korvale
