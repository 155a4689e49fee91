// The HUD through the renderer's real picks, on the open ground.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/core/app.h"
#include "app/screens/item_inspection.h"
#include "app/state/ui.h"
#include "gfx/gfx.h"
#include "sim/construction/part_kind.h"
#include "tests/app/core/camera_scene.h"
#include "tests/support/build_paths.h"
#include "tests/support/records.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

using cameratest::addBoard;
using cameratest::loadedApp;
using cameratest::lookAt;
using cameratest::openGroundWorld;
using cameratest::openX;
using cameratest::openZ;

// A part standing 2 m ahead of the player on the open ground, looked at.
int32_t standPart(App& app, PartKind kind)
{
    const double ground = app.world.groundHeight(openX, openZ - 2.0);
    Part part = test::partOf(app.world.nextPartId++, kindValue(kind), 0, Vec3{openX, ground + 1.2, openZ - 2.0});
    app.world.parts.push_back(part);
    lookAt(app, part.position);
    return part.id;
}

TEST(HudAimedCard, PartsGaugesAndDroppedItemsAlongTheRay)
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    const int32_t seat = standPart(app, PartKind::DriverSeat);
    app.runHudInformationPhase(4);
    ASSERT_FALSE(app.cachedReticleTarget.present);
    app.runHudInformationPhase(5);
    const TextPanel seatCard = describePartForInspection(*app.world.findPart(seat));
    ASSERT_FALSE(seatCard.title.empty());
    EXPECT_EQ(app.hudInformation.aimedCard, seatCard);

    // A tank is a vessel under the reticle: its looking card stands in for the aimed card.
    app.world = openGroundWorld();
    standPart(app, PartKind::FuelTank);
    app.runHudInformationPhase(4);
    EXPECT_TRUE(app.cachedReticleTarget.present);
    app.runHudInformationPhase(5);
    EXPECT_TRUE(app.hudInformation.aimedCard.title.empty());
    app.cachedReticleTarget.present = false;

    // A loose gauge reads nothing: its card says so.
    app.world = openGroundWorld();
    const int32_t gauge = standPart(app, PartKind::Speedometer);
    app.runHudInformationPhase(5);
    TextPanel gaugeCard = describePartForInspection(*app.world.findPart(gauge));
    gaugeCard.lines.push_back("Disconnected");
    EXPECT_EQ(app.hudInformation.aimedCard, gaugeCard);

    // A dropped bottle in front of a board wins; behind it, the board hides it.
    for (const double along : {1.5, 2.6}) {
        SCOPED_TRACE(along);
        app.world = openGroundWorld();
        const double ground = app.world.groundHeight(openX, openZ - 2.0);
        addBoard(app.world, Vec3{openX, ground + 1.0, openZ - 2.0}, 2.0, 2.0, 0.05);
        LooseItem bottle;
        bottle.id = 1;
        bottle.item = test::itemOf(kindValue(ItemKind::WaterBottle));
        bottle.position = Vec3{openX, app.world.groundHeight(openX, openZ - along) + 0.3, openZ - along};
        bottle.resting = true;
        app.world.looseItems.push_back(bottle);
        lookAt(app, bottle.position);
        app.runHudInformationPhase(5);
        if (along < 2.0) {
            EXPECT_EQ(app.hudInformation.aimedCard, describeItemForInspection(bottle.item));
        } else {
            EXPECT_TRUE(app.hudInformation.aimedCard.title.empty());  // plywood shows no card
        }
    }

    // Holding a vessel hides the card.
    app.world = openGroundWorld();
    standPart(app, PartKind::DriverSeat);
    app.world.hotbar[4] = test::itemOf(kindValue(ItemKind::WaterBottle), FluidMixture{0.0f, 0.0f, 0.0f, 0.0f, true});
    app.runHudInformationPhase(5);
    EXPECT_TRUE(app.hudInformation.aimedCard.title.empty());
}

TEST(HudScene, DrawHudRunsTheCacheAndShowsTheHints)
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    app.world.hotbar[4] = test::itemOf(kindValue(ItemKind::WeatheredPlank), 2);
    app.hud.atlas = LoadTexture(korvale::test::assetFile("hud/survival-atlas.png").c_str());
    ASSERT_NE(app.hud.atlas.id, 0u);
    double now = 100.0;
    app.hudClock = [&now] { return now; };
    app.hudInformation = HudInformation{};
    app.hudInformationTime = 0.0;

    auto drawn = [&] {
        BeginDrawing();
        ClearBackground(uiWindowClear);
        app.drawHud();
        EndDrawing();
        return LoadImageFromScreen();
    };
    Image onFoot = drawn();
    // A still clock spends no budget: one whole cycle ran and the next waits 0.1 s.
    EXPECT_EQ(app.hudInformationTime, 100.0);
    EXPECT_EQ(app.hudInformation.phase, 0);
    EXPECT_DOUBLE_EQ(app.hudInformation.nextRefreshTime, 100.1);
    EXPECT_EQ(app.hudInformation.key.partCount, app.world.parts.size());
    // "B Place item" and "Q Drop item": a panel in the bottom-right corner.
    const float s = std::min(GetScreenWidth() / 1920.0f, GetScreenHeight() / 1080.0f);
    const Color corner = GetImageColor(onFoot, GetScreenWidth() - static_cast<int>(30.0f * s),
                                       GetScreenHeight() - static_cast<int>(30.0f * s));
    UnloadImage(onFoot);
    EXPECT_NE(corner.r, uiWindowClear.r);

    // Seated: the cache empties and stays empty.
    app.hudInformation.promptLines[1] = "E  OPEN";
    app.world.inDriverSeat = true;
    now = 101.0;
    Image seated = drawn();
    UnloadImage(seated);
    EXPECT_TRUE(app.cachedPromptText().empty());
    EXPECT_EQ(app.hudInformationTime, 100.0);

    UnloadTexture(app.hud.atlas);
    app.hud.atlas = Texture2D{};
    app.world.inDriverSeat = false;
    app.hudClock = [] { return GetTime(); };
}

}  // namespace
}  // namespace korvale
