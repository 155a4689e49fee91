/*
 * Rebuilds a CharacterState from a Bandit on each call: clothing first, then posture and gait,
 * then the machete swing, whose phase time is derived from the bandit's countdown timer. The
 * bandit is only read, and nothing is kept between calls.
 */
#include "sim/creatures/bandit_avatar.h"

#include <algorithm>

#include "sim/creatures/bandit.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr float garmentCondition = 25.0f;
// The strike is drawn as one slash: the windup runs its first half, the recovery its second.
constexpr float slashDuration = 1.3f;
// These two match the timers stepBandit sets for Windup and Recover; a change there has to be made
// here too, or the drawn swing drifts from the strike.
constexpr float windupSeconds = 0.65f;
constexpr float recoverSeconds = 0.95f;

}  // namespace

void describeBanditAvatar(CharacterState& state, const Bandit& bandit)
{
    state = CharacterState{};
    state.clothing = {kindValue(ItemKind::Empty),
                      bandit.outfitVariant == 1 ? kindValue(ItemKind::FieldJacket) : kindValue(ItemKind::WorkShirt),
                      kindValue(ItemKind::WorkTrousers),
                      kindValue(ItemKind::WorkBoots),
                      kindValue(ItemKind::FingerlessGloves),
                      bandit.outfitVariant == 2 ? kindValue(ItemKind::DesertScarf) : kindValue(ItemKind::Empty)};
    state.clothingCondition.fill(garmentCondition);
    if (bandit.health <= 0.0f) {
        state.posture = Posture::LyingOnBack;
        state.stridePhase = bandit.gaitPhase;
        return;
    }
    state.posture = Posture::Standing;
    state.stridePhase = bandit.gaitPhase;
    state.groundSpeed = bandit.speed;
    state.running = bandit.speed > 3.0f;
    state.combat.weaponKind = kindValue(ItemKind::Machete);
    state.combat.hotbarSlot = 0;
    if (bandit.state == BanditState::Windup) {
        state.combat.phase = CombatPhase::Slash;
        state.combat.phaseDuration = slashDuration;
        // actionTimer counts down while phaseTime counts up: with 0.45 s of windup left the swing
        // stands at 0.2 s.
        state.combat.phaseTime = std::clamp(windupSeconds - bandit.actionTimer, 0.0f, windupSeconds);
    } else if (bandit.state == BanditState::Recover) {
        state.combat.phase = CombatPhase::Slash;
        state.combat.phaseDuration = slashDuration;
        // Recovery outlasts the second half of the slash, so the swing reaches 1.3 s with 0.3 s
        // still to wait and holds there.
        state.combat.phaseTime =
            std::clamp((recoverSeconds - bandit.actionTimer) + windupSeconds, windupSeconds, slashDuration);
    }
}

}  // namespace korvale
