/*
 * Checks the liquid container in the player's hand: when it counts as held, when its tilt and pour
 * state start over, where its mouth floats and which opening it is aimed at. The last test covers
 * the light of a carried lamp. The pose tests set up the App, call updateHeldVesselTarget and then
 * read the target, the preview and the held part that it leaves behind. Table rows begin by
 * setting up the App again, because each row changes it.
 */
#include "app/core/held_vessel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "tests/app/core/camera_scene.h"
#include "tests/support/liquid_worlds.h"
#include "tests/support/pour_worlds.h"
#include "tests/support/records.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using cameratest::loadedApp;
using cameratest::lookAt;
using cameratest::nearVec;
using cameratest::openGroundWorld;


// The player on the open ground with a jerry can in slot 5 and an empty water bottle in
// slot 4, the can selected.
App& holdingACan()
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    app.world.hotbar[5] = test::itemOf(kindValue(ItemKind::JerryCan), FluidMixture{0.0f, 5.0f, 0.0f, 0.0f, true});
    app.world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true});
    app.selectedHotbarSlot = 5;
    // No slot has been seen yet, so the next resetHeldVesselState treats the can as newly taken in
    // hand.
    app.pourSlot = -1;
    return app;
}

// Works from the pose in heldVesselPart, so it is only meaningful after updateHeldVesselTarget has
// placed the vessel.
Vec3 heldMouth(const App& app)
{
    return vesselGeometryAtPose(app.world.hotbar[static_cast<std::size_t>(app.selectedHotbarSlot)],
                                app.heldVesselPart)
        .opening;
}

// Moves the player along the horizontal line from the point until the eye is the
// distance from it, looking at it.
void standAtEyeDistance(App& app, const Vec3& point, const Vec3& awayAlong, double distance)
{
    // Only the horizontal part of the direction is used, and it must not be zero, since it is
    // divided by its own length.
    Vec3 away{awayAlong.x, 0.0, awayAlong.z};
    away = away * (1.0 / length(away));
    double step = distance;
    // The eye is not above the feet by a fixed amount: it shifts with the ground and the gaze.
    // Each round therefore corrects the step by the distance still missed. If 3.4 m is wanted and
    // the eye ends up at 3.6 m, the step shrinks by 0.2 m.
    for (int round = 0; round < 8; ++round) {
        const Vec3 feet = point + away * step;
        app.world.playerPosition = Vec3{feet.x, app.world.groundHeight(feet.x, feet.z), feet.z};
        lookAt(app, point);
        const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
        step += distance - length(eye - point);
    }
}

TEST(HoldingLiquid, AnyLiquidContainerInTheFreeHandCounts)
{
    struct Case {
        const char* name;
        void (*set)(App&);
        bool holding;
    };
    // The container decides and not its contents, so the empty bottle counts. The rows from
    // "seated" on keep the can selected and change one other condition each.
    const Case cases[] = {
        {"a jerry can", [](App&) {}, true},
        {"an empty bottle", [](App& a) { a.selectedHotbarSlot = 4; }, true},
        {"a plank", [](App& a) { a.world.hotbar[5] = test::itemOf(kindValue(ItemKind::WeatheredPlank)); }, false},
        {"an empty slot", [](App& a) { a.selectedHotbarSlot = 6; }, false},
        {"seated", [](App& a) { a.world.inDriverSeat = true; }, false},
        {"building", [](App& a) { a.buildMode = true; }, false},
        {"wiring", [](App& a) { a.connectionMode = true; }, false},
        {"holding an assembly", [](App& a) { a.heldAssembly = 2; }, false},
        {"in the inventory", [](App& a) { a.screen = App::Screen::Inventory; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up anew for each row, so that a flag such as buildMode set by one row can't decide
        // the next.
        App& app = holdingACan();
        c.set(app);
        EXPECT_EQ(app.isHoldingLiquid(), c.holding);
    }
}

TEST(HeldVesselState, TiltAndOffsetBelongToOneSlotAndKind)
{
    App& app = holdingACan();
    // Gives all the fields values other than their defaults, so that a reset and a kept state can
    // be told apart.
    auto tiltAndPour = [&] {
        app.heldTilt = PoseAngles{0.1f, 0.2f, 0.3f};
        app.holdOffset = 0.6f;
        app.pourTimer = 0.04f;
        app.pourActive = true;
    };
    tiltAndPour();
    app.resetHeldVesselState();  // first sight of the can: everything starts over
    EXPECT_EQ(app.heldTilt, PoseAngles{});
    EXPECT_EQ(app.holdOffset, 0.0f);
    EXPECT_EQ(app.pourSlot, 5);
    EXPECT_EQ(app.pourItemKind, kindValue(ItemKind::JerryCan));
    EXPECT_FALSE(app.pourActive);

    tiltAndPour();
    app.resetHeldVesselState();  // the same can: kept
    EXPECT_EQ(app.heldTilt, (PoseAngles{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(app.holdOffset, 0.6f);
    EXPECT_EQ(app.pourTimer, 0.04f);
    EXPECT_TRUE(app.pourActive);

    app.selectedHotbarSlot = 4;  // another slot
    app.resetHeldVesselState();
    EXPECT_EQ(app.heldTilt, PoseAngles{});
    EXPECT_EQ(app.holdOffset, 0.0f);
    EXPECT_EQ(app.pourSlot, 4);
    EXPECT_FALSE(app.pourActive);

    tiltAndPour();
    // The slot number is still 4, so only the remembered item kind can reveal the change.
    app.world.hotbar[4] = test::itemOf(kindValue(ItemKind::JerryCan));  // another kind in the same slot
    app.resetHeldVesselState();
    EXPECT_EQ(app.heldTilt, PoseAngles{});
    EXPECT_EQ(app.holdOffset, 0.0f);
    EXPECT_EQ(app.pourItemKind, kindValue(ItemKind::JerryCan));

    tiltAndPour();
    // With no vessel in hand the remembered slot returns to -1, so the next vessel starts over
    // even in a slot used before.
    app.selectedHotbarSlot = 6;  // nothing held
    app.resetHeldVesselState();
    EXPECT_EQ(app.pourSlot, -1);
    EXPECT_EQ(app.pourTimer, 0.0f);
    EXPECT_FALSE(app.pourActive);
}

TEST(HeldVesselPose, TheMouthFloatsAheadByTheHoldOffsetWithinArmsReach)
{
    struct Case {
        float offset;
        double ahead;
    };
    // The mouth is 1.05 m ahead plus the offset, but no nearer than 0.4 m: an offset of -1.5 would
    // give -0.45 and is held at 0.4, while 1.5 gives 2.55.
    const Case cases[] = {{-1.5f, 0.4}, {0.0f, 1.05}, {1.5f, 2.55}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        App& app = holdingACan();
        app.world.playerYaw = 0.8f;
        app.world.playerPitch = 0.3f;  // over open ground: nothing in reach
        app.resetHeldVesselState();
        // Set after the reset, which would otherwise put the offset back to 0.
        app.holdOffset = c.offset;
        app.updateHeldVesselTarget();
        EXPECT_FALSE(app.vesselTarget.present);
        EXPECT_EQ(app.pourPreview.guidance, "");
        const ViewRay ray = app.viewRay();
        // The view direction turned a quarter to the right and flattened: looking along (0, 0, -1)
        // gives (1, 0, 0). Dividing by the horizontal length keeps it a unit vector at any pitch
        // short of straight up or down.
        const Vec3 right = Vec3{-ray.direction.z, 0.0, ray.direction.x} * (1.0 / std::hypot(ray.direction.x, ray.direction.z));
        // The hand's place is 0.32 m to the right of the point on the view ray and 0.15 m below
        // it.
        const Vec3 expected = ray.origin + ray.direction * c.ahead + right * 0.32 + Vec3{0.0, -0.15, 0.0};
        EXPECT_TRUE(nearVec(heldMouth(app), expected, 1e-5));
        EXPECT_EQ(app.heldVesselPart.kind, partKindForItem(kindValue(ItemKind::JerryCan)));
    }
}

TEST(HeldVesselTarget, ARemoteFillerIsInReachWithinThreeAndAHalfMetresOfTheEyes)
{
    struct Case {
        double distance;
        bool inReach;
        const char* guidance;
    };
    const Case cases[] = {{3.4, true, "Hold LMB to fill; Shift + LMB to siphon"},
                          {3.6, false, "Move closer to the filler cap"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        App& app = loadedApp();
        app.world = fillerWorld();
        app.selectedHotbarSlot = fillerrig::canSlot;
        app.pourSlot = -1;
        const VesselGeometry opening = partVesselGeometry(app.world, *app.world.findPart(fuelrig::filler));
        // The player stands on the side the opening faces, at a distance measured from the eye and
        // not from the feet.
        standAtEyeDistance(app, opening.opening, opening.axis, c.distance);
        app.updateHeldVesselTarget();
        ASSERT_TRUE(app.vesselTarget.present);
        EXPECT_EQ(app.vesselTarget.key.kind, endpointRemoteFiller);
        EXPECT_EQ(app.pourPreview.inReach, c.inReach);
        EXPECT_EQ(app.pourPreview.guidance, c.guidance);
        // A filler stays a valid preview target even at 3.6 m; only inReach and the guidance
        // change. Another vessel, in the next test, loses its target when out of reach.
        EXPECT_TRUE(app.pourPreview.target.valid);
        if (c.inReach) {
            // The mouth snaps above the filler's opening.
            EXPECT_TRUE(nearVec(heldMouth(app), opening.opening + Vec3{0.0, 0.24, 0.0}, 1e-5));
        }
    }
}

TEST(HeldVesselTarget, AnotherVesselIsInReachWithinTwoPointEightMetresOfTheAimOrigin)
{
    struct Case {
        double distance;
        bool inReach;
    };
    // The two distances lie 0.1 m to either side of the 2.8 m limit.
    const Case cases[] = {{2.7, true}, {2.9, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        App& app = holdingACan();
        Part tank = test::partOf(app.world.nextPartId++, kindValue(PartKind::FuelTank), 0,
                                 app.world.playerPosition + Vec3{0.0, 0.3, -3.0});
        // The world receives a copy. The local tank keeps the same id and pose, so it still serves
        // for the geometry and the id check below.
        app.world.parts.push_back(tank);
        const VesselGeometry opening = partVesselGeometry(app.world, tank);
        standAtEyeDistance(app, opening.opening, Vec3{0.0, 0.0, 1.0}, c.distance);
        app.updateHeldVesselTarget();
        ASSERT_TRUE(app.vesselTarget.present);
        EXPECT_EQ(app.vesselTarget.key.id, tank.id);
        EXPECT_EQ(app.pourPreview.inReach, c.inReach);
        if (c.inReach) {
            // The pour check speaks: an upright can does not pour.
            EXPECT_FALSE(app.pourPreview.ready);
            EXPECT_EQ(app.pourPreview.guidance, "Tilt the held container to pour.");
            EXPECT_TRUE(nearVec(app.pourPreview.target.opening, opening.opening, 1e-9));
            EXPECT_TRUE(nearVec(heldMouth(app), opening.opening + Vec3{0.0, 0.24, 0.0}, 1e-5));
        } else {
            EXPECT_EQ(app.pourPreview.guidance, "Move closer to the opening");
            EXPECT_FALSE(app.pourPreview.target.valid);
        }
    }
}

TEST(HandLight, OnlyALampCarriedOnFootWithTheHandsFree)
{
    struct Case {
        const char* name;
        void (*set)(App&);
        bool lit;
    };
    const Case cases[] = {
        {"standing", [](App&) {}, true},
        {"crouching", [](App& a) { a.world.character.posture = Posture::Crouching; }, true},
        {"seated", [](App& a) { a.world.inPassengerSeat = true; }, false},
        {"prone", [](App& a) { a.world.character.posture = Posture::Prone; }, false},
        {"crawling", [](App& a) { a.world.character.posture = Posture::Crawling; }, false},
        {"a vessel selected", [](App& a) { a.selectedHotbarSlot = 5; }, false},
        {"health 0", [](App& a) { a.world.health = 0.0f; }, false},
        {"building", [](App& a) { a.buildMode = true; }, false},
        {"no journey", [](App& a) { a.worldOpen = false; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App& app = holdingACan();
        // A stack of two with a worn condition, to show below that the light is a single lamp
        // which keeps the condition of the one carried.
        app.world.hotbar[6] = test::itemOf(kindValue(ItemKind::HangingCampLamp), 2);
        app.world.hotbar[6].condition = 70.0f;
        app.selectedHotbarSlot = 6;
        // Runs after the lamp is selected, so the row that picks slot 5 really ends up with the
        // can in hand.
        c.set(app);
        const ItemRecord light = app.heldLanternLight();
        if (c.lit) {
            EXPECT_EQ(light.kind, kindValue(ItemKind::HangingCampLamp));
            EXPECT_EQ(light.count, 1);
            EXPECT_EQ(light.condition, 70.0f);
        } else {
            // A default record means that no light is carried.
            EXPECT_EQ(light, ItemRecord{});
        }
    }
}

}  // namespace
}  // namespace korvale
