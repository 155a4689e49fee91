/*
 * Checks the short-lived list of combat effects and the points that stay fixed to a part. Adding
 * gives each effect a rising id and drops the oldest beyond 24; expiring ages effects together
 * with practice targets; a validity check guards the ids, ages and impacts the list must keep. The
 * last test follows an impact stored both in world space and in its part's own space as that part
 * moves and then disappears.
 */
#include "sim/characters/combat_effects.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "sim/characters/weapon_hits.h"
#include "tests/support/combat_worlds.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::expectNear;

// The upward normal has length 1, as the validity check requires, and no part is attached.
CombatImpact groundImpact(const Vec3& point)
{
    CombatImpact impact;
    impact.point = point;
    impact.normal = {0.0, 1.0, 0.0};
    impact.surfaceKind = SurfaceKind::Ground;
    return impact;
}

// In a new world the ids come out as 1 to count, which the tests rely on. Every effect carries one
// impact, since adding one without impacts does nothing.
World worldWithEffects(std::size_t count)
{
    World world;
    for (std::size_t i = 0; i < count; ++i) {
        world.addCombatEffect(2, {groundImpact({1.0, 0.0, 0.0})}, {});
    }
    return world;
}

TEST(AddCombatEffect, KeepsTheNewest24WithRisingIds)
{
    // One more than the list holds: id 1 is dropped, leaving 2 to 25, and the counter stands at
    // 26.
    World world = worldWithEffects(25);
    ASSERT_EQ(world.combatEffects.size(), 24u);
    EXPECT_EQ(world.combatEffects.front().id, 2u);
    EXPECT_EQ(world.combatEffects.back().id, 25u);
    EXPECT_EQ(world.nextCombatEffectId, 26u);
    EXPECT_TRUE(isValidCombatEffectList(world));

    const World before = world;
    // No impacts means no effect, and the counter must not move either.
    world.addCombatEffect(1, {}, {});
    EXPECT_TRUE(world == before);
}

TEST(AddCombatEffect, AWrappedCounterStartsTheListAfresh)
{
    World world = worldWithEffects(3);
    // The next increment would wrap to 0, which is not a valid counter. The three old effects are
    // dropped with it, because a new id of 1 after theirs would break the rising order.
    world.nextCombatEffectId = std::numeric_limits<uint64_t>::max();
    world.addCombatEffect(6, {groundImpact({0.0, 0.0, 0.5})}, {});
    ASSERT_EQ(world.combatEffects.size(), 1u);
    EXPECT_EQ(world.combatEffects[0].id, 1u);
    EXPECT_EQ(world.combatEffects[0].kind, 6);
    EXPECT_EQ(world.nextCombatEffectId, 2u);
}

TEST(ExpireCombatEffects, EffectsLiveUnder0Point7Seconds)
{
    struct Case {
        float dt;
        std::size_t left;
    };
    // The limit itself already expires an effect: 0.69 leaves it, 0.7 removes it. Zero, negative
    // and NaN steps must change nothing, so a bad step cannot wipe the list.
    for (const Case c : {Case{0.69f, 1u}, Case{0.7f, 0u}, Case{0.0f, 1u}, Case{-1.0f, 1u},
                         Case{std::numeric_limits<float>::quiet_NaN(), 1u}}) {
        SCOPED_TRACE(c.dt);
        World world = worldWithEffects(1);
        world.expireCombatEffects(c.dt);
        EXPECT_EQ(world.combatEffects.size(), c.left);
    }
}

TEST(ExpireCombatEffects, PracticeTargetsAgeAndFollowTheirDummies)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    const int32_t kept = addPracticeDummy(world, 0.0, 0.0);
    const int32_t removed = addPracticeDummy(world, 2.0, 0.0);
    WeaponRayHit hit;
    hit.practiceTargetId = kept;
    world.applyWeaponHit(hit, false, 25.0f);
    // Added by hand, so its lifetime starts at the default of 30 seconds, and the aging below
    // takes it to 29.75.
    world.practiceTargets[kept].marks.push_back({0.1f, 0.0f, 0.0f, 0.2f});
    hit.practiceTargetId = removed;
    world.applyWeaponHit(hit, false, 25.0f);
    // Removes the second dummy's part but not its target record, which the next expiry has to
    // drop.
    world.parts.pop_back();

    world.expireCombatEffects(0.25f);
    ASSERT_EQ(world.practiceTargets.size(), 1u);
    const PracticeTarget& target = world.practiceTargets.at(kept);
    EXPECT_EQ(target.flashTime, 0.7f - 0.25f);
    ASSERT_EQ(target.marks.size(), 1u);
    EXPECT_EQ(target.marks[0].lifetime, 30.0f - 0.25f);
    // The flash has 0.45 seconds left, so a full second must stop at 0 and not run to -0.55.
    world.expireCombatEffects(1.0f);
    EXPECT_EQ(world.practiceTargets.at(kept).flashTime, 0.0f);
}

TEST(IsValidCombatEffectList, RefusesDamagedLists)
{
    // Each entry breaks one rule of a valid list. Repeating an id breaks the rising order, and a
    // counter equal to the last id would hand that id out again. Both zero and ten impacts are
    // refused, as is a normal of length 0.5.
    const std::function<void(World&)> damages[] = {
        [](World& w) { w.combatEffects[0].age = 0.71f; },
        [](World& w) { w.combatEffects[0].age = -0.01f; },
        [](World& w) { w.combatEffects[0].kind = static_cast<int32_t>(CombatAction::Pump); },
        [](World& w) { w.combatEffects[0].impacts.resize(10, w.combatEffects[0].impacts[0]); },
        [](World& w) { w.combatEffects[0].impacts.clear(); },
        [](World& w) { w.combatEffects[0].impacts[0].point = {66.0, 0.0, 0.0}; },
        [](World& w) { w.combatEffects[1].id = w.combatEffects[0].id; },
        [](World& w) { w.nextCombatEffectId = 0; },
        [](World& w) { w.nextCombatEffectId = w.combatEffects[1].id; },
        [](World& w) { w.combatEffects[0].ownerId = -1; },
        [](World& w) { w.combatEffects[0].impacts[0].normal = {0.0, 0.5, 0.0}; },
        [](World& w) { w.combatEffects[0].impacts[0].surfaceKind = static_cast<SurfaceKind>(8); },
        [](World& w) { w.combatEffects[0].impacts[0].partId = 3; },
        [](World& w) { w.combatEffects[0].position.y = std::numeric_limits<double>::infinity(); },
    };
    int index = 0;
    for (const auto& damage : damages) {
        SCOPED_TRACE(index++);
        World world = worldWithEffects(2);
        // A point 65 m out is still accepted, so the entry that moves it to 66 tests the limit
        // closely.
        world.combatEffects[0].impacts[0].point = {65.0, 0.0, 0.0};
        // Without this check a list that was invalid from the start would make every case pass.
        ASSERT_TRUE(isValidCombatEffectList(world));
        damage(world);
        EXPECT_FALSE(isValidCombatEffectList(world));
    }
    World empty;
    EXPECT_TRUE(isValidCombatEffectList(empty));
}

TEST(AnchoredPoint, FollowsItsPartAndFallsBackToTheStoredPoint)
{
    World world = armedWorld(kindValue(ItemKind::Machete));
    const int32_t dummy = addPracticeDummy(world, 0.0, 0.0);
    // The reference points into world.parts, so it must not be used once the part has been popped
    // below.
    Part& part = world.parts.back();
    part.yaw = 1.0f;
    CombatImpact impact;
    // World and local values are built from the same offset at a yaw of 1, so the stored point and
    // the anchored one must agree before anything moves.
    impact.point = world.partWorldPosition(part) + world.partVectorToWorld(part, {0.1, 0.2, 0.13});
    impact.normal = world.partVectorToWorld(part, {0.0, 0.0, 1.0});
    impact.surfaceKind = SurfaceKind::Soft;
    impact.partId = dummy;
    impact.localPoint = {0.1, 0.2, 0.13};
    impact.localNormal = {0.0, 0.0, 1.0};
    expectNear(world.anchoredPointPosition(impact), impact.point, 1e-9);

    part.position.x += 2.0;
    part.yaw = 2.0f;
    const Vec3 moved = world.anchoredPointPosition(impact);
    // The part shifts by 2 m and turns by 1 radian. The offset is about 0.16 m long on the level,
    // so the turn moves the point by about 0.16 m more, well within the tolerance of 0.3.
    EXPECT_NEAR(length(moved - impact.point), 2.0, 0.3);
    expectNear(moved, world.partWorldPosition(part) + world.partVectorToWorld(part, impact.localPoint), 1e-12);
    expectNear(world.anchoredPointDirection(impact), world.partVectorToWorld(part, {0.0, 0.0, 1.0}), 1e-12);

    world.parts.pop_back();
    // With the part gone the stored values come back as they are, with no transform, so they can
    // be compared exactly.
    EXPECT_EQ(world.anchoredPointPosition(impact), impact.point);
    EXPECT_EQ(world.anchoredPointDirection(impact), impact.normal);
}

}  // namespace
}  // namespace korvale
