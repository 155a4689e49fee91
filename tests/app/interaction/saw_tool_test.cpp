#include "app/interaction/saw_tool.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "sim/construction/part_kind.h"
#include "tests/app/core/camera_scene.h"
#include "tests/app/interaction/interaction_app.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/placed_part_worlds.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {


// A loose 2.0 m weathered plank (0.375 x thickness x 2.0) lying on the ground 3 m in front
// of the player, turned a quarter so that its length runs along world x.
World plankWorld(double thickness = 0.125)
{
    World world = emptyHandedWorld();
    const int32_t id = addPartAt(world, kindValue(PartKind::WeatheredPlank), 0, {0.0, thickness * 0.5, 5.0});
    Part& plank = *world.findPart(id);
    plank.size = {0.375, thickness, 2.0};
    plank.yaw = static_cast<float>(std::numbers::pi / 2.0);
    world.hotbar[0].kind = kindValue(ItemKind::HandSaw);
    world.hotbar[0].count = 1;
    return world;
}

// The world point at metres from the plank's end on the negative side of its own axis
// (0 x, 2 z), on its top face.
Vec3 alongPlank(const World& world, const Part& plank, int axis, double metres)
{
    const Vec3 size = plank.size;
    Vec3 local{0.0, size.y * 0.5, 0.0};
    if (axis == 0) {
        local.x = metres - size.x * 0.5;
    } else {
        local.z = metres - size.z * 0.5;
    }
    return world.partWorldPosition(plank) + world.partVectorToWorld(plank, local);
}

TEST(SawModes, RCyclesRipFiletCrosscutAndMetalSkipsTheFilet)
{
    struct Case {
        int32_t mode;
        bool metal;
        int32_t next;
    };
    const Case cases[] = {
        {sawCrosscut, false, sawRip}, {sawRip, false, sawFilet}, {sawFilet, false, sawCrosscut},
        {sawRip, true, sawCrosscut},  {sawFilet, true, sawCrosscut}, {sawCrosscut, true, sawRip},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nextSawMode(c.mode, c.metal), c.next) << c.mode << " " << c.metal;
    }
    EXPECT_TRUE(isMetalSheetKind(kindValue(PartKind::CorrugatedMetalSheet)));
    EXPECT_TRUE(isMetalSheetKind(kindValue(PartKind::FlatMetalSheet)));
    EXPECT_FALSE(isMetalSheetKind(kindValue(PartKind::PlywoodPanel)));
}

TEST(SawPreview, TheAimSnapsToTheGridAUnitInsideBothEnds)
{
    struct Case {
        const char* name;
        int32_t kind;
        int axis;       // where the aim moves: 0 across the width, 2 along the length
        double aimedAt; // metres from the negative end
        float offset;
        float position;
        bool valid;
    };
    const Case cases[] = {
        {"0.31 m rounds down to 0.25", sawCrosscut, 2, 0.31, 0.0f, 0.25f, true},
        {"near the end stays a unit inside", sawCrosscut, 2, 0.01, 0.0f, 0.125f, true},
        {"the far end stays a unit inside", sawCrosscut, 2, 2.0, 0.0f, 1.875f, true},
        {"three wheel steps", sawCrosscut, 2, 0.31, 0.375f, 0.625f, true},
        {"three wheel steps at the far end", sawCrosscut, 2, 2.0, 0.375f, 1.875f, true},
        {"wheel back past the near end", sawCrosscut, 2, 0.31, -0.5f, 0.125f, true},
        {"rip across the width", sawRip, 0, 0.2, 0.0f, 0.25f, true},
        {"rip at the near edge", sawRip, 0, 0.0, 0.0f, 0.125f, true},
    };
    const World world = plankWorld();
    const Part& plank = world.parts.front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SawCutPreview cut =
            previewSawCut(world, plank, alongPlank(world, plank, c.axis, c.aimedAt), c.kind, c.offset);
        EXPECT_EQ(cut.cutKind, c.kind);
        EXPECT_FLOAT_EQ(cut.position, c.position);
        EXPECT_EQ(cut.valid, c.valid);
    }
}

TEST(SawPreview, ShortStockAndTheFiletThickness)
{
    World world = plankWorld();
    Part piece = world.parts.front();
    // Under 0.25 m along the cut axis there is no room on both sides.
    piece.size = {0.2, 0.125, 0.24};
    EXPECT_FALSE(previewSawCut(world, piece, world.partWorldPosition(piece), sawRip, 0.0f).valid);
    EXPECT_FALSE(previewSawCut(world, piece, world.partWorldPosition(piece), sawCrosscut, 0.0f).valid);
    piece.size = {0.2, 0.125, 0.25};
    const SawCutPreview shortest = previewSawCut(world, piece, world.partWorldPosition(piece), sawCrosscut, 0.0f);
    EXPECT_TRUE(shortest.valid);
    EXPECT_FLOAT_EQ(shortest.position, 0.125f);

    struct Case {
        int32_t kind;
        double thickness;
        float position;
        bool valid;
    };
    const Case filets[] = {
        {kindValue(PartKind::WeatheredPlank), 0.125, 0.0625f, true},
        {kindValue(PartKind::WeatheredPlank), 0.0625, 0.03125f, true},
        {kindValue(PartKind::WeatheredPlank), 0.03125, 0.015625f, false},
        {kindValue(PartKind::PlywoodPanel), 0.125, 0.0625f, false},
    };
    for (const Case& c : filets) {
        SCOPED_TRACE(c.thickness);
        Part stock = world.parts.front();
        stock.kind = c.kind;
        stock.size.y = c.thickness;
        const SawCutPreview cut = previewSawCut(world, stock, world.partWorldPosition(stock), sawFilet, 0.0f);
        EXPECT_FLOAT_EQ(cut.position, c.position);
        EXPECT_EQ(cut.valid, c.valid);
    }
}

TEST(SawAim, ThePreviewFollowsTheAimedStockAndAMetalSheetIsNeverFileted)
{
    App& app = cameratest::loadedApp();
    app.online = false;
    app.world = cameratest::openGroundWorld();
    // An upright plywood board 1 m wide, 2 m ahead: crosscuts run along its thickness
    // (z), rips across its width (x).
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    const int32_t board = cameratest::addBoard(app.world, eye + Vec3{0.0, 0.0, -2.0}, 1.0, 1.0, 0.125);
    const Part& part = *app.world.findPart(board);
    // Aimed 0.31 m from the board's -x edge.
    cameratest::lookAt(app, app.world.partWorldPosition(part) + Vec3{-0.19, 0.0, 0.0625});
    app.sawMode = sawRip;
    app.sawOffset = 0.0f;
    EXPECT_TRUE(app.sawAimedStock());
    EXPECT_TRUE(app.placement.active);
    EXPECT_TRUE(app.placement.sawPreview);
    EXPECT_EQ(app.placement.sawPart, board);
    EXPECT_EQ(app.placement.previewPart.id, board);
    EXPECT_EQ(app.placement.sawCutKind, sawRip);
    EXPECT_FLOAT_EQ(app.placement.sawCutPosition, 0.25f);
    app.sawOffset = 0.375f;
    EXPECT_TRUE(app.sawAimedStock());
    EXPECT_FLOAT_EQ(app.placement.sawCutPosition, 0.625f);

    // Plywood cannot be fileted: a preview, but no cut.
    app.sawMode = sawFilet;
    EXPECT_FALSE(app.sawAimedStock());
    EXPECT_TRUE(app.placement.sawPreview);
    EXPECT_FALSE(app.placement.valid);
    EXPECT_EQ(app.sawMode, sawFilet);

    // A metal sheet turns the filet into a crosscut.
    app.world.findPart(board)->kind = kindValue(PartKind::FlatMetalSheet);
    app.sawAimedStock();
    EXPECT_EQ(app.sawMode, sawCrosscut);
    EXPECT_EQ(app.placement.sawCutKind, sawCrosscut);

    // Nothing cuttable aimed: no preview at all.
    app.world.playerPitch = 1.4f;
    EXPECT_FALSE(app.sawAimedStock());
    EXPECT_FALSE(app.placement.active);
    app.world.playerPitch = 0.0f;
    app.world.findPart(board)->kind = kindValue(PartKind::Wheel);
    EXPECT_FALSE(app.sawAimedStock());
    EXPECT_FALSE(app.placement.active);
}

// What a preview on the plank leaves in the App's placement state.
void previewCut(App& app, int32_t kind, float position)
{
    app.placement = PlacementState{};
    app.placement.active = true;
    app.placement.sawPreview = true;
    app.placement.sawPart = app.world.parts.front().id;
    app.placement.previewPart = app.world.parts.front();
    app.placement.sawCutKind = kind;
    app.placement.sawCutPosition = position;
    app.placement.valid = true;
}

TEST(SawCut, WithoutAValidPreviewOnlyExplains)
{
    test::InteractionApp game(plankWorld(0.03125));
    App& app = *game.app;
    const World before = app.world;
    app.sawMode = sawCrosscut;
    app.sawCut();
    EXPECT_EQ(app.notice, "Aim across wood or sheet metal with room on both sides of the cut.");
    app.sawMode = sawFilet;
    previewCut(app, sawFilet, 0.015625f);
    app.placement.valid = false;  // the thin plank cannot be fileted
    app.sawCut();
    EXPECT_EQ(app.notice, "Filet requires a 125 or 62.5 mm plank; 31.25 mm is the minimum.");
    EXPECT_TRUE(app.world == before);
}

TEST(SawCut, OfflineTheWorldCutsOrRefuses)
{
    test::InteractionApp game(plankWorld());
    App& app = *game.app;
    app.sawOffset = 0.375f;
    previewCut(app, sawCrosscut, 0.75f);
    app.sawCut();
    EXPECT_EQ(app.notice, "Cut complete. Both pieces keep their size and can be reused.");
    ASSERT_EQ(app.world.parts.size(), 2u);
    EXPECT_DOUBLE_EQ(app.world.parts[0].size.z + app.world.parts[1].size.z, 2.0);
    EXPECT_EQ(app.sawOffset, 0.0f);
    EXPECT_FALSE(app.placement.active);

    // The World's refusal is the notice; the offset and the preview stay.
    app.sawOffset = 0.125f;
    previewCut(app, sawFilet, 0.0625f);
    app.placement.sawPart = 99;
    const World before = app.world;
    app.sawCut();
    EXPECT_EQ(app.notice, "No material selected.");
    EXPECT_EQ(app.sawOffset, 0.125f);
    EXPECT_TRUE(app.placement.valid);
    EXPECT_TRUE(app.world == before);
}

class SawOnline : public test::OnlineInteraction {};

TEST_F(SawOnline, OneCommandCutsOnTheServerAndARefusalIsShown)
{
    player().hotbar[0].kind = kindValue(ItemKind::HandSaw);
    player().hotbar[0].count = 1;
    World shape = plankWorld();
    shape.parts.front().position = shape.playerPosition + Vec3{0.0, 0.0625, -2.0};
    constructOnServer(shape);
    ASSERT_FALSE(HasFatalFailure());
    const int32_t plank = app->world.parts.front().id;

    app->sawOffset = 0.25f;
    previewCut(*app, sawCrosscut, 0.75f);
    app->notice.clear();
    app->sawCut();
    EXPECT_EQ(app->notice, "");
    EXPECT_FALSE(app->placement.active);
    EXPECT_EQ(app->sawOffset, 0.0f);
    EXPECT_EQ(app->world.parts.size(), 1u);  // nothing changes here before the server says so
    ASSERT_TRUE(pumpUntil([this] { return app->world.parts.size() == 2; })) << app->notice;
    for (int i = 0; i < 20; ++i) {
        harness.step(0.01f);
        app->updateMultiplayer(0.016f);
    }
    // Exactly one cut: a second one at the same place would have been refused.
    EXPECT_EQ(serverWorld().parts.size(), 2u);
    EXPECT_EQ(app->notice, "Cut complete. Both pieces are available.");

    // A cut too near the end is refused by the server with its own sentence.
    previewCut(*app, sawCrosscut, 0.0f);
    app->placement.sawPart = plank;
    app->notice.clear();
    app->sawCut();
    ASSERT_TRUE(pumpUntil([this] { return !app->notice.empty(); }));
    EXPECT_EQ(app->notice, "Leave at least one 12.5 cm grid unit on each side of the cut.");
}

}  // namespace
}  // namespace korvale
