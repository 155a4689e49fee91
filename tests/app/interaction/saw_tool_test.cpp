#include "app/interaction/saw_tool.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "sim/construction/part_kind.h"
#include "tests/support/placed_part_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr int32_t handSawItemKind = 17;

// A loose 2.0 m weathered plank (0.375 x thickness x 2.0) lying on the ground 3 m in front
// of the player, turned a quarter so that its length runs along world x.
World plankWorld(double thickness = 0.125)
{
    World world = emptyHandedWorld();
    const int32_t id = addPartAt(world, kindValue(PartKind::WeatheredPlank), 0, {0.0, thickness * 0.5, 5.0});
    Part& plank = *world.findPart(id);
    plank.size = {0.375, thickness, 2.0};
    plank.yaw = static_cast<float>(std::numbers::pi / 2.0);
    world.hotbar[4].kind = handSawItemKind;
    world.hotbar[4].count = 1;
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

}  // namespace
}  // namespace korvale
