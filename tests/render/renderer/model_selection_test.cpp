// Which library model draws a part or a lying item, at what scale, and where a lying
// item is placed. The library slots are only compared by address here, so no window
// is needed.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "tests/support/building_worlds.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// Checks which model slot is chosen for a part or lying item by comparing pointers, then the scale
// that goes with it, and last the matrix and rest position of the item. The top four bits of an
// item id steer placement: a generated item is set on the ground and turned by its number, while a
// dropped one keeps the pose stored in it. Matrices are relative to the render origin, so tests
// that build them hold a RenderOriginScope first. The slots hold empty models with no recorded
// bounds, so a test that needs a box passes one in or records it itself.
constexpr uint64_t generatedId(uint32_t number) { return (uint64_t{2} << 60) | number; }
// The tag 4 marks an item whose own height and angles count. The 32-bit number stays in the low
// half and cannot reach the tag.
constexpr uint64_t droppedId(uint32_t number) { return (uint64_t{4} << 60) | number; }

// A zero size stands for a part with no measurements, which gets the stock model of its kind at
// scale 1.
Part partOf(int32_t kind, Vec3 size, uint32_t flags = 0)
{
    Part part;
    part.kind = kind;
    part.size = size;
    part.flags = flags;
    return part;
}

// The spot x = 12, z = -7 comes back as fixed numbers in the placement tests, so changing it here
// means changing them too. Zero measurements mean an unmeasured item.
WorldItem itemOf(int32_t kind, Vec3f measurements = {}, uint64_t id = generatedId(5))
{
    WorldItem item;
    item.id = id;
    item.kind = kind;
    item.count = 1;
    item.measurements = measurements;
    item.x = 12.0;
    item.z = -7.0;
    return item;
}

void expectExtents(Vector3 actual, Vector3 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

class ModelSelection : public ::testing::Test {
protected:
    Renderer renderer;
    // Bound through renderer, so it has to be declared after it.
    Renderer::Impl& r = *renderer.impl;
};

TEST_F(ModelSelection, PartsPickTheirLibraryModel)
{
    struct Case {
        const char* name;
        Part part;
        const Model* expected;
    };
    // Size can override kind. At 1.2 high a driver seat becomes the wide bench, at 1.0 it keeps
    // its stock slot, and at 0.58 it shares the compact seat with the passenger seat. The compact
    // steering limit lies between the lengths 0.4805 and 0.482, and a seat width of 0.4605 still
    // counts as compact. For the soft top it is bit 1 of the flags, not the size, that selects the
    // folded model.
    const Case cases[] = {
        {"tall driver seat", partOf(kindValue(PartKind::DriverSeat), {0.67, 1.2, 0.81}), &r.wideDriverBenchModel.model},
        {"driver seat 1 m", partOf(kindValue(PartKind::DriverSeat), {0.67, 1.0, 0.81}), &r.partKindModels[14].model},
        {"default driver seat", partOf(kindValue(PartKind::DriverSeat), {}), &r.partKindModels[14].model},
        {"compact steering", partOf(kindValue(PartKind::SteeringAssembly), {0.34, 0.32, 0.4805}),
         &r.compactSteeringModel.model},
        {"steering just too long", partOf(kindValue(PartKind::SteeringAssembly), {0.34, 0.32, 0.482}),
         &r.partKindModels[18].model},
        {"low passenger seat", partOf(kindValue(PartKind::PassengerSeat), {0.46, 0.58, 0.59}),
         &r.compactSeatModel.model},
        {"low driver seat", partOf(kindValue(PartKind::DriverSeat), {0.4605, 0.58, 0.59}), &r.compactSeatModel.model},
        {"folded soft top", partOf(kindValue(PartKind::RoadsterSoftTop), {}, 1u), &r.foldedSoftTopModel.model},
        {"raised soft top", partOf(kindValue(PartKind::RoadsterSoftTop), {}), &r.partKindModels[98].model},
        {"hood", partOf(kindValue(PartKind::Hood), {}), &r.partKindModels[16].model},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.modelForPart(c.part), c.expected);
    }
}

TEST_F(ModelSelection, LyingItemsPickTheirModelAndScale)
{
    WorldItem flagged = itemOf(kindValue(ItemKind::Wheel));
    // The flag wins over the kind: the same wheel without it takes the first jeep component slot.
    flagged.fixedInPlace = true;
    struct Case {
        const char* name;
        WorldItem item;
        const Model* expected;
        Vector3 extents;
    };
    // Item measurements run length, width, height, and the length scales model z. A plank of
    // length 4.0 over a base of 2 gives z = 2. The tall seat gets y = 1.2 / 0.8103563, about 1.48,
    // from its height and z = 0.81 / 0.8109345, just under 1, from its length. Steering depends on
    // being measured at all: with measurements it uses the part model and stretches it, without
    // them it uses the jeep component at scale 1.
    const Case cases[] = {
        {"flagged", flagged, &r.flaggedItemModel.model, {1.0f, 1.0f, 1.0f}},
        {"wheel", itemOf(kindValue(ItemKind::Wheel)), &r.jeepComponentModels[0].model, {1.0f, 1.0f, 1.0f}},
        {"steering, measured",
         itemOf(kindValue(ItemKind::SteeringAssembly), {0.88131189f, 0.51682854f, 0.41690087f}),
         &r.partKindModels[18].model,
         {1.0f, 1.0f, 2.0f}},
        {"steering, unmeasured",
         itemOf(kindValue(ItemKind::SteeringAssembly)),
         &r.jeepComponentModels[9].model,
         {1.0f, 1.0f, 1.0f}},
        {"tall driver seat",
         itemOf(kindValue(ItemKind::DriverSeat), {0.81f, 0.67f, 1.2f}),
         &r.wideDriverBenchModel.model,
         {1.0f, 1.2f / 0.8103563f, 0.81f / 0.8109345f}},
        {"dining chair", itemOf(kindValue(ItemKind::DiningChair)), &r.partKindModels[81].model, {1.0f, 1.0f, 1.0f}},
        {"work shirt", itemOf(kindValue(ItemKind::WorkShirt)), &r.garmentModels[31 - 29].model, {1.0f, 1.0f, 1.0f}},
        {"stone", itemOf(kindValue(ItemKind::Stone)), &r.stoneModel.model, {1.0f, 1.0f, 1.0f}},
        {"buckshot", itemOf(kindValue(ItemKind::BuckshotShells)), &r.shotgunShellModel.model, {1.0f, 1.0f, 1.0f}},
        {"long plank",
         itemOf(kindValue(ItemKind::WeatheredPlank), {4.0f, 0.375f, 0.125f}),
         &r.partKindModels[0].model,
         {1.0f, 1.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r.modelForTarget(c.item), c.expected);
        expectExtents(r.worldItemExtents(c.item), c.extents);
    }
    // The slot is not the kind minus a fixed offset: 6 gives 0, but 15 gives 10 and not 9. A kind
    // without a slot gives -1, which must not be used as an index.
    EXPECT_EQ(jeepComponentSlotForItem(6), 0);
    EXPECT_EQ(jeepComponentSlotForItem(15), 10);
    EXPECT_EQ(jeepComponentSlotForItem(1), -1);
}

TEST(ItemRenderExtents, StockKindsScaleFromTheirOwnLengths)
{
    // Part sizes put the length last, unlike item measurements. Each kind has its own base length:
    // 4.0 over 2 gives 2 for the plank, while 2.0 over 4 gives 0.5 for the next kind.
    expectExtents(itemRenderExtents(partOf(kindValue(PartKind::WeatheredPlank), {0.375, 0.125, 4.0})),
                  {1.0f, 1.0f, 2.0f});
    expectExtents(itemRenderExtents(partOf(kindValue(PartKind::WoodenMbk), {0.125, 0.125, 2.0})), {1.0f, 1.0f, 0.5f});
    expectExtents(itemRenderExtents(partOf(kindValue(PartKind::Hood), {})), {1.0f, 1.0f, 1.0f});
    // The hood scales across its width as well, 0.98 over 1.96 giving 0.5, while the other two
    // sizes match the model and stay at 1.
    expectExtents(itemRenderExtents(partOf(kindValue(PartKind::Hood), {0.98, 0.5563682, 1.3759999})),
                  {0.5f, 1.0f, 1.0f});
}

TEST_F(ModelSelection, GeneratedItemsTurnByTheirIdAndRestOnTheGround)
{
    const World world = yardWorld();
    const RenderOriginScope origin(Vec3{});
    // The 0x7000 part has to drop out of the turn, leaving 291 as the factor for the yaw.
    WorldItem item = itemOf(kindValue(ItemKind::Stone), {}, generatedId(0x7000u + 291u));
    // A height far from the expected one shows that the stored y of a generated item is ignored.
    item.y = 50.0;
    const Matrix m = r.worldItemTransform(world, item, &r.stoneModel.model);
    const float yaw = 291.0f * 0.39f;
    EXPECT_NEAR(yaw, 113.49f, 1e-4f);
    // 113.49 radians is 18 full turns and about 0.393 more, so m0 is near 0.924 and m2 near
    // -0.383. Scale is 1 here, so the entries are the bare cosine and sine.
    EXPECT_NEAR(m.m0, std::cos(yaw), 1e-5f);
    EXPECT_NEAR(m.m2, -std::sin(yaw), 1e-5f);
    // No recorded box: every sample is the item's own spot.
    const float ground = terrainHeight(world.seed, world.generation, item.x, item.z);
    // The 0.025 is a fixed clearance above the terrain height.
    EXPECT_NEAR(m.m13, ground + 0.025f, 1e-4f);
    EXPECT_NEAR(m.m12, 12.0f, 1e-5f);

    // A box whose bottom lies 0.2 below the origin is lifted by that much more.
    const BoundingBox box{{-0.1f, -0.2f, -0.1f}, {0.1f, 0.3f, 0.1f}};
    const Vec3 rest = r.worldItemRestPosition(world, item, {1.0f, 1.0f, 1.0f}, box);
    // The 0.2 below the origin and the 0.025 clearance add up to 0.225. It is a range because a
    // real box is sampled away from the centre too, where the ground may be a little higher.
    EXPECT_GE(rest.y, ground + 0.225 - 1e-4);
    EXPECT_LT(rest.y, ground + 0.3);
}

TEST_F(ModelSelection, DroppedItemsKeepTheirPose)
{
    const World world = yardWorld();
    const RenderOriginScope origin(Vec3{});
    WorldItem item = itemOf(kindValue(ItemKind::Stone), {}, droppedId(9));
    item.y = 50.0;
    item.yaw = 0.3f;
    item.pitch = 0.2f;
    EXPECT_EQ(r.worldItemRestPosition(world, item, {1.0f, 1.0f, 1.0f}, BoundingBox{}), (Vec3{12.0, 50.0, -7.0}));
    const Matrix m = r.worldItemTransform(world, item, &r.stoneModel.model);
    const Matrix pose = poseTransform(0.3f, 0.2f, 0.0f, {12.0, 50.0, -7.0});
    // Comparing bytes demands the very same pose calculation, with no lift or rounding slipped in
    // on the way.
    EXPECT_EQ(std::memcmp(&m, &pose, sizeof(Matrix)), 0);

    // One left under the ground by an older version rests on the drawn ground, where it
    // can be seen and taken; one just above it is not pulled down.
    const float ground = r.renderedTerrainHeight(world.seed, world.generation, 12.0, -7.0);
    // With the pitch gone the box hangs exactly 0.2 below the origin, so the lifted height must be
    // at least the ground plus 0.2.
    item.pitch = 0.0f;
    item.y = ground - 20.0;
    const BoundingBox box{{-0.1f, -0.2f, -0.1f}, {0.1f, 0.3f, 0.1f}};
    const Vec3 lifted = r.worldItemRestPosition(world, item, {1.0f, 1.0f, 1.0f}, box);
    EXPECT_GE(lifted.y, ground + 0.2);
    EXPECT_EQ(lifted.x, 12.0);
    // The origin is what is compared with the ground, not the bottom of the box. Here the box
    // reaches 0.199 into the ground, yet the item stays where it was left.
    item.y = ground + 0.001;
    EXPECT_EQ(r.worldItemRestPosition(world, item, {1.0f, 1.0f, 1.0f}, box).y, ground + 0.001);
}

TEST_F(ModelSelection, JerryCanStandsExactlyAsItsProxy)
{
    const World world = yardWorld();
    // An origin away from zero makes a path that forgets to subtract it differ by 256 in x and z.
    const RenderOriginScope origin(Vec3{256.0, 0.0, -256.0});
    const WorldItem can = itemOf(kindValue(ItemKind::JerryCan), {}, generatedId(77));
    const Part proxy = worldItemAsPart(world, can);
    const Model* model = r.modelForTarget(can);
    const Matrix m = r.worldItemTransform(world, can, model);
    const Vector3 ext = r.worldItemExtents(can);
    // The can must be drawn from the same pose and scale as the part standing in for it, to the
    // last bit, or the picture and the proxy would drift apart.
    const Matrix expected = composeTransforms(poseTransform(proxy.yaw, proxy.pitch, proxy.roll, proxy.position),
                                              MatrixScale(ext.x, ext.y, ext.z));
    EXPECT_EQ(std::memcmp(&m, &expected, sizeof(Matrix)), 0);
    EXPECT_EQ(r.worldItemRestPosition(world, can, ext, BoundingBox{}), proxy.position);
}

TEST_F(ModelSelection, DroppedShirtLiesFlat)
{
    const World world = yardWorld();
    const RenderOriginScope origin(Vec3{});
    // The same garment slot that the work shirt case above expects. Bounds are looked up by this
    // address, so the entry must be recorded for exactly this pointer.
    const Model* shirt = &r.garmentModels[31 - 29].model;
    // 0.5 wide, 0.7 high, 0.12 deep, its centre 0.35 above the model origin.
    // Recorded directly: the slot is empty here, and an empty model records no bounds.
    r.modelBounds.push_back(ModelBoundsEntry{shirt, BoundingBox{{-0.25f, 0.0f, -0.06f}, {0.25f, 0.7f, 0.06f}}});
    WorldItem item = itemOf(kindValue(ItemKind::WorkShirt), {}, droppedId(3));
    item.y = 5.0;
    const Matrix m = r.worldItemTransform(world, item, shirt);
    // The height decides: 0.4 / 0.7 is the smallest of 0.3 / 0.5, 0.08 / 0.12, 0.4 / 0.7.
    const float s = 0.4f / 0.7f;
    // Together these entries describe a quarter turn about x with that scale, which lays the
    // height of the shirt along the ground.
    EXPECT_NEAR(m.m0, s, 1e-5f);
    EXPECT_NEAR(m.m9, -s, 1e-5f);  // model z runs down
    EXPECT_NEAR(m.m10, 0.0f, 1e-5f);
    EXPECT_NEAR(m.m6, s, 1e-5f);   // model y runs along z
    EXPECT_NEAR(m.m5, 0.0f, 1e-5f);
    // The box centre lands on the item's spot.
    const Vector3 centre = Vector3Transform({0.0f, 0.35f, 0.0f}, m);
    EXPECT_NEAR(centre.x, 12.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 5.0f, 1e-5f);
    EXPECT_NEAR(centre.z, -7.0f, 1e-5f);
}

}  // namespace
}  // namespace korvale
