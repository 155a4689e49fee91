/*
 * Stages one liquid holder in front of the player and checks which target App::pickReticleTarget
 * returns: a placed part, a remote filler or a barrel among the world's props, each with its own
 * endpoint kind. Each scene sets the world first and aims last, because the aim depends on where
 * the player stands. The other half of the tests is about getting no target, either because the
 * player is occupied or because something nearer is in the way.
 */
#include "app/core/cameras.h"

#include <gtest/gtest.h>

#include <numbers>
#include <optional>

#include "sim/construction/part_kind.h"
#include "tests/app/core/camera_scene.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"
#include "world/building_layout.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using cameratest::loadedApp;
using cameratest::lookAt;
using cameratest::openGroundWorld;


// An empty fuel tank on the open ground 2 m ahead, the player looking at it.
int32_t tankAhead(App& app)
{
    app.world = openGroundWorld();
    const Vec3 feet = app.world.playerPosition;
    Part tank = test::partOf(app.world.nextPartId++, kindValue(PartKind::FuelTank), 0, feet + Vec3{0.0, 0.3, -2.0});
    app.world.parts.push_back(tank);
    lookAt(app, tank.position);
    return tank.id;
}

// A corrugated metal sheet standing upright across the z axis, dropped at the point.
void dropUprightSheet(App& app, const Vec3& centre)
{
    LooseItem sheet;
    sheet.id = app.world.nextLooseItemId++;
    sheet.item = test::itemOf(kindValue(ItemKind::CorrugatedMetalSheet));
    sheet.position = centre;
    // A quarter turn of pitch stands the flat sheet on edge, so that it faces a player looking
    // along z.
    sheet.pitch = std::numbers::pi_v<float> / 2.0f;
    sheet.resting = true;
    app.world.looseItems.push_back(sheet);
}

TEST(ReticleTarget, APlacedVesselIsTheTargetUnlessTheHandsAreBusy)
{
    App& app = loadedApp();
    const int32_t tank = tankAhead(app);
    const VesselTarget target = app.pickReticleTarget();
    ASSERT_TRUE(target.present);
    EXPECT_EQ(target.key.kind, endpointPlacedPart);
    EXPECT_EQ(target.key.id, tank);
    EXPECT_EQ(target.part.id, tank);
    // The tank is empty, so it is the capacity that makes a vessel a target, not its contents.
    EXPECT_GT(itemLiquidCapacity(target.item), 0.0f);

    struct Case {
        const char* name;
        void (*set)(App&);
    };
    const Case cases[] = {
        {"building", [](App& a) { a.buildMode = true; }},
        {"wiring", [](App& a) { a.connectionMode = true; }},
        {"holding an assembly", [](App& a) { a.heldAssembly = 1; }},
        {"seated", [](App& a) { a.world.inPassengerSeat = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& busy = loadedApp();
        tankAhead(busy);
        c.set(busy);
        EXPECT_FALSE(busy.pickReticleTarget().present);
    }

    // A metal sheet dropped between the eye and the tank hides it; holding no liquid,
    // it is no target either.
    App& blocked = loadedApp();
    tankAhead(blocked);
    // The sheet is 1 m ahead, halfway to the tank, at about the height where the line of sight
    // crosses. From an eye at 1.7 m down to the tank at 0.3 m, that line is at 1.0 m.
    dropUprightSheet(blocked, blocked.world.playerPosition + Vec3{0.0, 1.0, -1.0});
    EXPECT_FALSE(blocked.pickReticleTarget().present);
}

TEST(ReticleTarget, ARemoteFillerIsTheFillerKind)
{
    App& app = loadedApp();
    app.world = fillerWorld();
    app.selectedHotbarSlot = fillerrig::canSlot;
    // The filler is a part as well, yet the target must carry the remote filler kind, together
    // with that part's own id.
    lookAt(app, app.world.partWorldPosition(*app.world.findPart(fuelrig::filler)));
    const VesselTarget target = app.pickReticleTarget();
    ASSERT_TRUE(target.present);
    EXPECT_EQ(target.key.kind, endpointRemoteFiller);
    EXPECT_EQ(target.key.id, fuelrig::filler);
}

// A steel barrel prop of seed 1977, and the player 2.5 m from it looking at it.
std::optional<WorldProp> facingABarrel(App& app)
{
    app.world = World{};
    // Without the jeep there is one thing fewer that could stand in the line of sight.
    app.world.jeepPresent = false;
    // Takes the first barrel found within 1200 m of the origin; if there is none, the result is
    // empty and the caller's ASSERT stops the test.
    for (const WorldProp& prop : app.world.propsNear(1200.0f, Vec3{})) {
        if (prop.kind == barrelPropKind) {
            const Vec3 spot = prop.position + Vec3{0.0, 0.0, 2.5};
            // The spot is 2.5 m from the barrel along z, with its height taken from the ground
            // there, not from the barrel.
            app.world.playerPosition = Vec3{spot.x, app.world.groundHeight(spot.x, spot.z), spot.z};
            app.world.hotbar = Hotbar{};
            lookAt(app, prop.position);
            return prop;
        }
    }
    return std::nullopt;
}

TEST(ReticleTarget, ANearerThingThatHoldsNoLiquidHidesABarrel)
{
    App& app = loadedApp();
    const std::optional<WorldProp> barrel = facingABarrel(app);
    ASSERT_TRUE(barrel.has_value());
    // The reach of 4.5 m covers the 2.5 m to the barrel. This confirms that the barrel is in view
    // before the reticle is asked about it.
    const AimedProp aimed = app.aimedSalvageProp(4.5f);
    ASSERT_TRUE(aimed.found);
    EXPECT_EQ(aimed.kind, barrelPropKind);
    EXPECT_EQ(aimed.id, barrel->id);
    VesselTarget target = app.pickReticleTarget();
    ASSERT_TRUE(target.present);
    EXPECT_EQ(target.key.kind, endpointWorldItem);
    // A prop is identified by worldItemId, where the placed part and the filler above use id.
    EXPECT_EQ(target.key.worldItemId, barrel->id);

    // An upright metal sheet dropped between them.
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    // The midpoint of the line from the eye to the barrel, so the sheet crosses the line of sight
    // whatever the slope of the ground.
    dropUprightSheet(app, eye + (barrel->position - eye) * 0.5);
    target = app.pickReticleTarget();
    EXPECT_FALSE(target.present);
}

}  // namespace
}  // namespace korvale
