#include "sim/creatures/bandit_avatar.h"

#include <algorithm>

#include "sim/creatures/bandit.h"

namespace korvale {

namespace {

constexpr int32_t workShirt = 31;
constexpr int32_t fieldJacket = 32;
constexpr int32_t workTrousers = 34;
constexpr int32_t workBoots = 36;
constexpr int32_t fingerlessGloves = 37;
constexpr int32_t desertScarf = 40;
constexpr int32_t machete = 75;
constexpr float garmentCondition = 25.0f;
// The strike is drawn as one slash: the windup runs its first half, the recovery its second.
constexpr float slashDuration = 1.3f;
constexpr float windupSeconds = 0.65f;
constexpr float recoverSeconds = 0.95f;

}  // namespace

void describeBanditAvatar(CharacterState& state, const Bandit& bandit)
{
    state = CharacterState{};
    state.clothing = {0,
                      bandit.outfitVariant == 1 ? fieldJacket : workShirt,
                      workTrousers,
                      workBoots,
                      fingerlessGloves,
                      bandit.outfitVariant == 2 ? desertScarf : 0};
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
    state.combat.weaponKind = machete;
    state.combat.hotbarSlot = 0;
    if (bandit.state == BanditState::Windup) {
        state.combat.phase = CombatPhase::Slash;
        state.combat.phaseDuration = slashDuration;
        state.combat.phaseTime = std::clamp(windupSeconds - bandit.actionTimer, 0.0f, windupSeconds);
    } else if (bandit.state == BanditState::Recover) {
        state.combat.phase = CombatPhase::Slash;
        state.combat.phaseDuration = slashDuration;
        state.combat.phaseTime =
            std::clamp((recoverSeconds - bandit.actionTimer) + windupSeconds, windupSeconds, slashDuration);
    }
}

}  // namespace korvale
