/*
 * Checks that combat effects and fighters' states run smoothly on the client's clock between
 * server snapshots. The effect tests go through frame(), which advances the clock, merges a
 * snapshot into the presented world and compares that world with the presentation's own list. The
 * state tests call advance and then smoothCombatState for each character, and one ends its frames
 * with dropUnseenCharacters. The order matters, since what is already known must age before the
 * server's values are compared with it.
 */
#include "app/core/combat_presentation.h"

#include <gtest/gtest.h>

#include <vector>

#include "world/world.h"

namespace korvale {
namespace {

// Only id and age differ between calls. The nine impacts let a test see that the list survives
// merging.
CombatEffect effect(uint64_t id, float age)
{
    CombatEffect e;
    e.id = id;
    e.kind = 2;
    e.age = age;
    e.impacts.resize(9);
    return e;
}

// One frame as the session runs it: age, then merge what the newest snapshot carries.
const std::vector<CombatEffect>& frame(CombatPresentation& combat, World& presented, float dt,
                                       const std::vector<CombatEffect>& carried)
{
    World newest;
    newest.combatEffects = carried;
    combat.advance(dt);
    combat.mergeEffects(presented, newest);
    EXPECT_EQ(presented.combatEffects, combat.effects);
    // This refers into presented, so the next call changes what an earlier result shows.
    return presented.combatEffects;
}

TEST(CombatPresentationEffects, AgeOnTheLocalClockAndNeverComeBack)
{
    CombatPresentation combat;
    World presented;
    // Time advances before the merge, so a new effect starts at the server's 0.1 s without this
    // frame's 0.016 s.
    ASSERT_EQ(frame(combat, presented, 0.016f, {effect(3, 0.1f)}).size(), 1u);
    // 0.05 s later the server says 0.12 s; the client has counted to 0.15 s.
    frame(combat, presented, 0.05f, {effect(3, 0.1f)});
    const auto& shown = frame(combat, presented, 0.0f, {effect(3, 0.12f)});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NEAR(shown[0].age, 0.15f, 1e-6f);
    EXPECT_EQ(shown[0].impacts.size(), 9u);
    // A snapshot without the effect removes it at once, and id 3 stays refused when it is carried
    // again.
    EXPECT_TRUE(frame(combat, presented, 0.016f, {}).empty());
    EXPECT_TRUE(frame(combat, presented, 0.016f, {effect(3, 0.2f)}).empty());
}

TEST(CombatPresentationEffects, LateOldOrStaleIdsAreNeverShownAndTheNewest24Stay)
{
    CombatPresentation combat;
    World presented;
    // At 0.75 s the effect is too old to show, yet its id still counts as seen.
    EXPECT_TRUE(frame(combat, presented, 0.016f, {effect(10, 0.75f)}).empty());
    // 10 was seen: a new effect numbered 8 is an old one.
    EXPECT_TRUE(frame(combat, presented, 0.016f, {effect(8, 0.0f)}).empty());

    std::vector<CombatEffect> live;
    for (uint64_t id = 11; id <= 40; ++id) {
        live.push_back(effect(id, 0.0f));
    }
    const auto& shown = frame(combat, presented, 0.016f, live);
    ASSERT_EQ(shown.size(), 24u);
    // Thirty effects arrive and 24 stay, so the first one kept is 40 - 24 + 1 = 17.
    EXPECT_EQ(shown.front().id, 17u);
    EXPECT_EQ(shown.back().id, 40u);
    EXPECT_EQ(combat.highestEffectId, 40u);
}

TEST(CombatPresentationStates, ARunningActionNeverStepsBack)
{
    CombatPresentation combat;
    CombatState swing;
    swing.weaponKind = 75;
    swing.hotbarSlot = 1;
    swing.phase = CombatPhase::Slash;
    swing.phaseDuration = 0.68f;
    swing.actionCounter = 4;
    swing.phaseTime = 0.30f;
    swing.cooldown = 0.2f;
    combat.advance(0.016f);
    EXPECT_EQ(combat.smoothCombatState(2, swing), swing);

    combat.advance(0.02f);
    CombatState late = swing;
    late.phaseTime = 0.25f;
    late.cooldown = 0.3f;
    const CombatState kept = combat.smoothCombatState(2, late);
    // The local clock reached 0.30 + 0.02 = 0.32, ahead of the server's 0.25. The cooldown runs
    // down, so there the smaller value wins: 0.20 - 0.02 = 0.18 against 0.30.
    EXPECT_NEAR(kept.phaseTime, 0.32f, 1e-6f);
    EXPECT_NEAR(kept.cooldown, 0.18f, 1e-6f);

    combat.advance(0.02f);
    CombatState next = swing;
    next.actionCounter = 5;
    next.phaseTime = 0.0f;
    // A new actionCounter means a new action, so its time may start again from zero.
    EXPECT_EQ(combat.smoothCombatState(2, next).phaseTime, 0.0f);
}

TEST(CombatPresentationStates, ACharacterMissingForAFrameIsForgotten)
{
    CombatPresentation combat;
    CombatState state;
    state.phase = CombatPhase::Slash;
    state.phaseDuration = 0.68f;
    state.phaseTime = 0.5f;
    combat.advance(0.016f);
    combat.smoothCombatState(1, state);
    combat.smoothCombatState(2, state);
    EXPECT_EQ(combat.dropUnseenCharacters(), 0u);
    combat.advance(0.016f);
    combat.smoothCombatState(1, state);
    // Character 2 was not smoothed since the last advance, so it is the one dropped.
    EXPECT_EQ(combat.dropUnseenCharacters(), 1u);
    // Back again, character 2 starts from the server's values.
    combat.advance(0.016f);
    CombatState again = state;
    again.phaseTime = 0.1f;
    // Had the old 0.5 s been remembered, 0.1 would have been refused as a step back.
    EXPECT_EQ(combat.smoothCombatState(2, again).phaseTime, 0.1f);
}

TEST(CombatPresentationStates, UnsafeFrameTimesAgeNothing)
{
    for (const float dt : {-1.0f, std::nanf(""), 1.0f}) {
        CombatPresentation combat;
        World presented;
        frame(combat, presented, 0.0f, {effect(1, 0.1f)});
        frame(combat, presented, dt, {effect(1, 0.1f)});
        ASSERT_EQ(combat.effects.size(), 1u);
        // Negative and NaN times add nothing, while a whole second counts as 0.25 s: 0.1 + 0.25 =
        // 0.35.
        EXPECT_NEAR(combat.effects[0].age, dt == 1.0f ? 0.35f : 0.1f, 1e-6f) << dt;
    }
}

}  // namespace
}  // namespace korvale
