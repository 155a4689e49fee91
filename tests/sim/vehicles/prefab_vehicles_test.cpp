#include <numbers>

#include <gtest/gtest.h>

#include "save/finish_checks.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(AddPrefabPart, AppendsWithTheNextIdAndAWeatheredFinishWherePainted)
{
    World world;
    world.nextPartId = 40;
    const uint64_t revision = world.partListRevision.value;
    const int32_t id = world.addPrefabPart(3, kindValue(PartKind::BusWindowPanel), 7, 55.0f, 0.5f, {1.0, 2.0, 3.0},
                                           {0.1, 0.2, 0.3});
    EXPECT_EQ(id, 40);
    EXPECT_EQ(world.nextPartId, 41);
    ASSERT_EQ(world.parts.size(), 1u);
    const Part& part = world.parts[0];
    EXPECT_EQ(part.assemblyId, 3);
    EXPECT_EQ(part.parentPartId, 7);
    EXPECT_EQ(part.condition, 55.0f);
    EXPECT_EQ(part.yaw, 0.5f);
    EXPECT_EQ(part.position, (Vec3{1.0, 2.0, 3.0}));
    EXPECT_EQ(part.attachPoint, part.position);
    EXPECT_EQ(part.size, (Vec3{0.1, 0.2, 0.3}));
    EXPECT_NE(world.partListRevision.value, revision);

    // Painted kinds weather by seed and id; others keep the plain finish.
    for (const int32_t kind : {kindValue(PartKind::BusWindowPanel), kindValue(PartKind::BusFrame), 12, 5}) {
        SCOPED_TRACE(kind);
        World a;
        World b;
        b.seed = a.seed + 1;
        const Part& pa = *a.findPart(a.addPrefabPart(1, kind, 0, 100.0f, 0.0f, {}, {}));
        const Part& pb = *b.findPart(b.addPrefabPart(1, kind, 0, 100.0f, 0.0f, {}, {}));
        if (itemKindHasFinish(itemKindForPart(kind))) {
            EXPECT_NE(pa.finish, Finish{});
            EXPECT_NE(pa.finish, pb.finish);
        } else {
            EXPECT_EQ(pa.finish, Finish{});
        }
    }
}

TEST(SpawnUtilityTrailer, SevenPartsOnANewBuild)
{
    struct Case {
        float condition;
        float expected;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{-5.0f, 1.0f}, Case{150.0f, 100.0f}, Case{60.0f, 60.0f}}) {
        SCOPED_TRACE(c.condition);
        World world;
        world.nextAssemblyId = 7;
        world.nextPartId = 12;
        const std::size_t links = world.mechanicalLinks.size();
        const int32_t build = world.spawnUtilityTrailer(0.25f, c.condition, {5.0, 1.0, -3.0});
        EXPECT_EQ(build, 7);
        ASSERT_NE(world.findAssembly(build), nullptr);
        EXPECT_EQ(world.findAssembly(build)->yaw, 0.25f);
        EXPECT_FALSE(world.findAssembly(build)->parkingBrake.applied);
        ASSERT_EQ(world.parts.size(), 7u);
        const int32_t kinds[] = {38, 39, 5, 12, 12, 6, 52};
        const int32_t parents[] = {0, 12, 12, 14, 14, 12, 12};
        for (std::size_t i = 0; i < 7; ++i) {
            SCOPED_TRACE(i);
            const Part& part = world.parts[i];
            EXPECT_EQ(part.id, 12 + static_cast<int32_t>(i));
            EXPECT_EQ(part.kind, kinds[i]);
            EXPECT_EQ(part.parentPartId, parents[i]);
            EXPECT_EQ(part.assemblyId, build);
            EXPECT_EQ(part.condition, c.expected);
        }
        EXPECT_FALSE(world.parts[1].isOpen());
        EXPECT_EQ(world.parts[3].position.x, static_cast<double>(-1.2f));
        EXPECT_EQ(world.parts[6].yaw, std::numbers::pi_v<float>);
        EXPECT_EQ(world.mechanicalLinks.size(), links);
        EXPECT_TRUE(world.storages.empty());
    }
}

}  // namespace
}  // namespace korvale
