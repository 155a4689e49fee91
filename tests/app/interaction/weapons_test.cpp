/*
 * Checks which weapon the App puts in the character's hands and what it tells the player when that
 * weapon can't act. armedApp prepares an offline App whose selected toolbar slot holds the given
 * weapon. The tests then call syncWeaponState or useWeapon directly and read the result from the
 * character's combat state and the notice. No frames run in between, so a phase or cooldown stays
 * until the test changes it.
 */
#include <gtest/gtest.h>

#include "app/core/app.h"
#include "sim/collision/posture.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/combat_worlds.h"

namespace korvale {
namespace {

// Leaves buildMode alone, so a test that switches it on has to switch it off again before it ends.
App& armedApp(int32_t weaponKind)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.notice.clear();
    app.chatOpen = false;
    app.world = armedWorld(weaponKind);
    app.selectedHotbarSlot = weaponSlot;
    return app;
}

TEST(SyncWeaponState, OnlyAFreeStandingOrCrouchingPlayerHoldsTheWeapon)
{
    App& app = armedApp(kindValue(ItemKind::PumpShotgun));
    struct Case {
        const char* name;
        Posture posture;
        bool chatOpen;
        bool buildMode;
        int32_t slot;
    };
    const Case cases[] = {
        {"standing", Posture::Standing, false, false, weaponSlot},
        {"lying down", Posture::LyingOnBack, false, false, -1},
        {"crouching", Posture::Crouching, false, false, weaponSlot},
        {"sitting", Posture::Sitting, false, false, -1},
        {"chat open", Posture::Standing, true, false, -1},
        {"build mode", Posture::Standing, false, true, -1},
    };
    // Combat state carries over between cases, so their order matters: lying down follows standing
    // and must drop a held weapon to -1, and crouching must then take it up again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.world.character.posture = c.posture;
        app.chatOpen = c.chatOpen;
        app.buildMode = c.buildMode;
        app.syncWeaponState(true);
        EXPECT_EQ(app.world.character.combat.hotbarSlot, c.slot);
        EXPECT_EQ(app.weaponSelectionMemo, c.slot);
        // The shotgun rises with the right button only while it is held.
        EXPECT_EQ(app.world.character.combat.aiming, c.slot >= 0);
    }
    app.chatOpen = false;
    app.buildMode = false;
    app.world.character.posture = Posture::Standing;
    // The weapon stays in hand here; only the released button lowers it.
    app.syncWeaponState(false);
    EXPECT_FALSE(app.world.character.combat.aiming);
}

TEST(UseWeapon, RefusalsAreShownAndSecondaryIsTheMachetes)
{
    App& app = armedApp(kindValue(ItemKind::PumpShotgun));
    EXPECT_FALSE(app.useWeapon(0, true));  // the shotgun has no stab
    EXPECT_EQ(app.notice, "");
    app.useWeapon(0, false);
    EXPECT_EQ(app.notice, "Shotgun is empty. Reload with 12-gauge shells.");
    app.world.character.combat.phase = CombatPhase::Idle;  // the dry fire is over
    app.world.character.combat.cooldown = 0.0f;
    // With the dry fire cleared by hand, the missing shells are what stops this action.
    EXPECT_FALSE(app.useWeapon(1, false));
    EXPECT_EQ(app.notice, "You need 12-gauge shells in your inventory or toolbar.");

    App& blade = armedApp(kindValue(ItemKind::Machete));
    EXPECT_TRUE(blade.useWeapon(0, true));
    EXPECT_EQ(blade.world.character.combat.lastAction, CombatAction::Stab);

    // Seated or with something else in hand there is no weapon to use.
    blade.world.character.combat = CombatState{};
    blade.selectedHotbarSlot = 0;
    EXPECT_FALSE(blade.useWeapon(0, false));
    // Without the fresh CombatState this would still read Stab from the call above.
    EXPECT_EQ(blade.world.character.combat.lastAction, CombatAction::None);
}

}  // namespace
}  // namespace korvale
