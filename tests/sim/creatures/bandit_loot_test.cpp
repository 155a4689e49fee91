/*
 * Checks what a bandit's death leaves behind, how hits change a bandit, and how its state is
 * turned into a character avatar. Loot is decided inside World::damageBandit when health runs out:
 * the bandit is marked as looted and at most one loose item appears, which depends on the bandit's
 * id and not on where it died. The damage tests compare single fields, or whole worlds where
 * nothing may change. The avatar tests need no stepping, since describeBanditAvatar fills a
 * CharacterState from one Bandit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "sim/creatures/bandit.h"
#include "sim/creatures/bandit_avatar.h"
#include "sim/mechanics/fluid_mixture.h"
#include "tests/support/bandit_worlds.h"
#include "world/item.h"
#include "world/world.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

// Kills the field bandit, renamed to id, standing at (x, z); returns the World after.
World killedAt(uint64_t id, double x, double z)
{
    World world = fieldBanditWorld();
    // The whole bandit is replaced, so id, home and position agree before the kill. The 200 damage
    // is well above the full health of 80.
    world.bandits[0] = restingBandit(world, id, x, z);
    world.damageBandit(id, 200.0f);
    return world;
}

// Each id is killed in two separate worlds at two places, and both must agree on whether something
// drops, what it is and how it is thrown.
TEST(BanditLoot, SameIdDropsTheSameItemAtTheSameSpotOrNothing)
{
    int dropped = 0;
    int empty = 0;
    for (uint64_t id = 1; id <= 40; ++id) {
        SCOPED_TRACE(id);
        const World here = killedAt(id, banditFieldX, banditFieldZ);
        const World there = killedAt(id, banditFieldX + 6.0, banditFieldZ - 4.0);
        ASSERT_TRUE(here.bandits[0].lootDropped);
        // These checks must stop the test, because item 0 of both lists is read below.
        ASSERT_EQ(here.looseItems.size(), there.looseItems.size());
        ASSERT_LE(here.looseItems.size(), 1u);
        if (here.looseItems.empty()) {
            ++empty;
            continue;
        }
        ++dropped;
        const LooseItem& a = here.looseItems[0];
        const LooseItem& b = there.looseItems[0];
        EXPECT_EQ(a.item, b.item);
        // A fresh world hands out loose item id 1 and moves its counter on to 2.
        EXPECT_EQ(a.id, 1);
        EXPECT_EQ(here.nextLooseItemId, 2);
        // Compared relative to each corpse, since the two stand 6 m and 4 m apart along the axes.
        // The tolerance absorbs rounding at different coordinates. Height is left out because the
        // ground may differ.
        EXPECT_NEAR(a.position.x - banditFieldX, b.position.x - (banditFieldX + 6.0), 1e-9);
        EXPECT_NEAR(a.position.z - banditFieldZ, b.position.z - (banditFieldZ - 4.0), 1e-9);
        EXPECT_EQ(a.yaw, b.yaw);
        EXPECT_EQ(a.velocity, b.velocity);
        // What a corpse may hold, thrown 0.65 to 0.95 m from it.
        EXPECT_TRUE(isValidItemRecord(a.item));
        const double reach = std::hypot(a.position.x - banditFieldX, a.position.z - banditFieldZ);
        EXPECT_GE(reach, 0.65 - 1e-6);
        EXPECT_LE(reach, 0.95 + 1e-6);
        EXPECT_GT(a.position.y, here.bandits[0].position.y + 0.12);
        EXPECT_EQ(a.velocity.y, 0.4);
        switch (a.item.kind) {
        case kindValue(ItemKind::BuckshotShells):
            // Both ends of the shell count, 4 and 8, are allowed, while machete condition below
            // runs from 30 up to but not including 70.
            EXPECT_GE(a.item.count, 4);
            EXPECT_LE(a.item.count, 8);
            break;
        case kindValue(ItemKind::Machete):
            EXPECT_GE(a.item.condition, 30.0f);
            EXPECT_LT(a.item.condition, 70.0f);
            break;
        case kindValue(ItemKind::WaterBottle):
            EXPECT_TRUE(a.item.contents.stored);
            // A dropped bottle is full: its water equals the capacity for that item.
            EXPECT_EQ(a.item.contents.water, itemLiquidCapacity(a.item));
            break;
        case kindValue(ItemKind::CannedFood):
            EXPECT_EQ(a.item.count, 1);
            break;
        default:
            // A corpse holds one of the four kinds above; a new kind of loot needs its own case
            // here.
            ADD_FAILURE() << "kind " << a.item.kind;
        }
    }
    // Both outcomes must turn up among the 40 ids. With no drops at all, the item checks in the
    // loop would never have run.
    EXPECT_GT(dropped, 0);
    EXPECT_GT(empty, 0);
}

// Searches upwards from id 1 by killing a bandit for each id until the outcome matches. With drops
// true, a list holding one item gives false != true and the id is returned. There is no upper
// bound, so it relies on both outcomes existing, as the test above shows for ids 1 to 40.
uint64_t firstIdThatDrops(bool drops)
{
    for (uint64_t id = 1;; ++id) {
        if (killedAt(id, banditFieldX, banditFieldZ).looseItems.empty() != drops) {
            return id;
        }
    }
}

TEST(BanditLoot, MarkedLootedEvenWhenNothingDrops)
{
    struct Case {
        const char* name;
        uint64_t id;
        std::size_t looseBefore;
        int32_t counter;
    };
    // The last two cases use an id known to drop, so the empty result can only come from the full
    // item list or the spent id counter, not from the roll.
    const Case cases[] = {
        {"even roll", firstIdThatDrops(false), 0, 1},
        {"2048 loose items", firstIdThatDrops(true), maxLooseItems, 1},
        {"counter spent", firstIdThatDrops(true), 0, 1'000'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = fieldBanditWorld();
        world.bandits[0].id = c.id;
        world.looseItems.resize(c.looseBefore);
        world.nextLooseItemId = c.counter;
        world.damageBandit(c.id, 200.0f);
        EXPECT_TRUE(world.bandits[0].lootDropped);
        EXPECT_EQ(world.looseItems.size(), c.looseBefore);
        // A refused drop must not use up an id.
        EXPECT_EQ(world.nextLooseItemId, c.counter);
        // The corpse never drops later either.
        world.looseItems.clear();
        // The limits are lifted before the extra step, so a second attempt at dropping would now
        // succeed and be noticed.
        world.nextLooseItemId = 1;
        std::vector<BanditTarget> nobody;
        world.stepBandits(nobody, 0.25f);
        EXPECT_TRUE(world.looseItems.empty());
    }
}

TEST(BanditDamage, HitPutsTheBanditInRecoveryAfterTheAttacker)
{
    World world = fieldBanditWorld();
    // damageBandit is given no attacker, so the world's own playerPosition is what the bandit
    // remembers as lastSeen.
    world.playerPosition = groundPoint(world, banditFieldX + 3.0, banditFieldZ);
    world.bandits[0].state = BanditState::Chase;
    world.bandits[0].targetId = 5;
    world.damageBandit(1, 25.0f);
    const Bandit& bandit = world.bandits[0];
    // Full health is 80, so 80 - 25 = 55. The hit interrupts the chase with a 0.4 s recovery,
    // clears the target and starts a full 5 s search towards the attacker.
    EXPECT_EQ(bandit.health, 55.0f);
    EXPECT_EQ(bandit.state, BanditState::Recover);
    EXPECT_EQ(bandit.actionTimer, 0.4f);
    EXPECT_EQ(bandit.searchTimer, 5.0f);
    EXPECT_EQ(bandit.targetId, 0);
    EXPECT_EQ(bandit.lastSeen, world.playerPosition);
    EXPECT_FALSE(bandit.lootDropped);
}

TEST(BanditDamage, KillingKeepsTheLastMotionAndChangesNothingAfter)
{
    World world = fieldBanditWorld();
    Bandit& bandit = world.bandits[0];
    bandit.speed = 4.6f;
    bandit.weaveTimeLeft = 0.5f;
    bandit.path.push_back(bandit.position);
    // Damage equal to the remaining health is enough to kill.
    world.damageBandit(1, 80.0f);
    EXPECT_EQ(world.bandits[0].state, BanditState::Dead);
    EXPECT_EQ(world.bandits[0].health, 0.0f);
    // The speed must be saved before it is zeroed, or the corpse would lose the motion it died
    // with.
    EXPECT_EQ(world.bandits[0].speedAtDeath, 4.6f);
    EXPECT_EQ(world.bandits[0].speed, 0.0f);
    EXPECT_EQ(world.bandits[0].weaveTimeLeft, 0.0f);
    EXPECT_TRUE(world.bandits[0].path.empty());
    EXPECT_TRUE(world.bandits[0].lootDropped);

    const World dead = world;
    world.damageBandit(1, 30.0f);
    // Comparing whole worlds also covers the loot list and the id counter, so hitting a corpse
    // cannot yield a second item.
    EXPECT_TRUE(world == dead);
}

TEST(BanditDamage, UnusableHitsChangeNothing)
{
    const World before = fieldBanditWorld();
    // Zero, negative, NaN and infinite damage are all ignored. Infinity does not count as a sure
    // kill.
    for (float damage : {0.0f, -5.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(damage);
        World world = before;
        world.damageBandit(1, damage);
        EXPECT_TRUE(world == before);
    }
    World world = before;
    // No bandit has id 2, so the hit finds nobody.
    world.damageBandit(2, 10.0f);
    EXPECT_TRUE(world == before);
}

TEST(BanditAvatar, SwingRunsThroughWindupThenRecovery)
{
    struct Case {
        BanditState state;
        float actionTimer;
        float phaseTime;
    };
    // Both states share one 1.3 s slash. Windup gives 0.65 - timer, so 0.3 left is 0.35 in.
    // Recover goes on from there with 0.65 + (0.95 - timer): 0.4 left gives 1.2. At 0 left the sum
    // would be 1.6 and is held at 1.3.
    const Case cases[] = {
        {BanditState::Windup, 0.65f, 0.0f},  {BanditState::Windup, 0.3f, 0.35f},
        {BanditState::Windup, 0.0f, 0.65f},  {BanditState::Recover, 0.95f, 0.65f},
        {BanditState::Recover, 0.4f, 1.2f},  {BanditState::Recover, 0.0f, 1.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.actionTimer);
        World world = fieldBanditWorld();
        Bandit bandit = world.bandits[0];
        bandit.state = c.state;
        bandit.actionTimer = c.actionTimer;
        CharacterState state;
        describeBanditAvatar(state, bandit);
        EXPECT_EQ(state.combat.weaponKind, kindValue(ItemKind::Machete));
        EXPECT_EQ(state.combat.hotbarSlot, 0);
        EXPECT_EQ(state.combat.phase, CombatPhase::Slash);
        EXPECT_FLOAT_EQ(state.combat.phaseDuration, 1.3f);
        EXPECT_NEAR(state.combat.phaseTime, c.phaseTime, 1e-6f);
    }
}

TEST(BanditAvatar, OutfitGaitAndCorpse)
{
    struct Case {
        int32_t variant;
        int32_t torso;
        int32_t accessory;
    };
    // The variant changes the torso and accessory slots only; the other four slots are the same
    // for all three.
    for (const Case c : {Case{0, 31, 0}, Case{1, 32, 0}, Case{2, 31, 40}}) {
        SCOPED_TRACE(c.variant);
        Bandit bandit;
        bandit.outfitVariant = c.variant;
        bandit.state = BanditState::Chase;
        bandit.speed = 4.6f;
        bandit.gaitPhase = 1.25f;
        CharacterState state;
        state.combat.aiming = true;  // replaced whole
        describeBanditAvatar(state, bandit);
        const std::array<int32_t, clothingSlotCount> outfit{0, c.torso, 34, 36, 37, c.accessory};
        EXPECT_EQ(state.clothing, outfit);
        for (float condition : state.clothingCondition) {
            EXPECT_EQ(condition, 25.0f);
        }
        EXPECT_EQ(state.posture, Posture::Standing);
        EXPECT_TRUE(state.running);
        EXPECT_EQ(state.groundSpeed, 4.6f);
        EXPECT_EQ(state.stridePhase, 1.25f);
        EXPECT_EQ(state.combat.phase, CombatPhase::Idle);
        // Set to true before the call, so this shows that old combat state does not survive it.
        EXPECT_FALSE(state.combat.aiming);
    }

    Bandit corpse;
    corpse.health = 0.0f;
    corpse.state = BanditState::Dead;
    // A leftover speed on the corpse must not reach the avatar, which has to lie still.
    corpse.speed = 2.0f;
    CharacterState state;
    describeBanditAvatar(state, corpse);
    EXPECT_EQ(state.posture, Posture::LyingOnBack);
    EXPECT_EQ(state.groundSpeed, 0.0f);
    EXPECT_EQ(state.combat, CombatState{});
    // A dead bandit holds nothing: slot -1 is the default, while the armed avatar above uses slot
    // 0.
    EXPECT_EQ(state.combat.hotbarSlot, -1);
}

}  // namespace
}  // namespace korvale
