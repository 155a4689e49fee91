// Aim picking: misses at and beyond the reach, the order that decides equal
// distances, which identities are reported, the jeep and vehicle filters, and the
// memo the HUD switches on.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>

#include "render/mesh/mesh_builder.h"
#include "render/renderer/clustered_raycast.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_selection.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "tests/render/renderer/draw_watch.h"
#include "world/world.h"

namespace korvale {
namespace {


class AimPicking : public rendertest::LoadedRendererTest {
protected:
    Model cube{};  // a unit cube about the origin, swapped into the borrowed slot
    Model saved{};
    World world;
    const Vec3 origin{1000.0, 400.0, 1000.0};  // high above anything generated

    void SetUp() override
    {
        rendertest::LoadedRendererTest::SetUp();
        MeshBuilder builder;
        builder.addBox(packColor(200, 200, 200), 1, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, MatrixIdentity());
        cube = builder.toModel(false);
        impl().setModelBounds(cube, GetModelBoundingBox(cube));
        // The tests borrow the slot of a plain part kind, the diesel engine, for a unit cube.
        saved = impl().partKindModels[kindValue(PartKind::DieselEngine5900)].model;
        impl().partKindModels[kindValue(PartKind::DieselEngine5900)].model = cube;
        impl().setModelBounds(impl().partKindModels[kindValue(PartKind::DieselEngine5900)].model,
            GetModelBoundingBox(cube));
        world.campEnabled = false;
        world.jeepPresent = false;
        world.parts.clear();
        world.beacons.clear();
    }
    void TearDown() override
    {
        Model& slot = impl().partKindModels[kindValue(PartKind::DieselEngine5900)].model;
        std::erase_if(impl().modelBounds, [&](const ModelBoundsEntry& e) { return e.model == &cube; });
        impl().releaseModel(cube);
        slot = saved;
        renderer->endAimCache();
        aimPickingPlainRaycast = false;
        rendertest::LoadedRendererTest::TearDown();
    }
    // A borrowed-kind cube part of world size 1 m centred at the point.
    int32_t addCube(const Vec3& at, bool onJeep = false, int32_t assemblyId = 0)
    {
        Part part;
        part.id = static_cast<int32_t>(world.parts.size()) + 1;
        part.kind = kindValue(PartKind::DieselEngine5900);
        Part fresh;
        fresh.kind = kindValue(PartKind::DieselEngine5900);
        part.size = partSize(fresh);
        part.position = at;
        part.onJeep = onJeep;
        part.assemblyId = assemblyId;
        part.condition = 100.0f;
        world.parts.push_back(part);
        return part.id;
    }

    struct Pick {
        AimHit hit;
        bool jeep = true;
        int32_t part = -7;
        int32_t component = -7;
        uint64_t prop = 99;
    };
    // The same query through the clustered and the plain model tests: equal bit for bit.
    void expectSameAsPlain(float reach, const Vec3& from, const Vec3& direction, bool includeJeep,
                           int32_t excludeVehicle, Pick* made = nullptr)
    {
        aimPickingPlainRaycast = true;
        const Pick plain = pick(reach, from, direction, includeJeep, excludeVehicle);
        aimPickingPlainRaycast = false;
        const Pick fast = pick(reach, from, direction, includeJeep, excludeVehicle);
        EXPECT_EQ(fast.hit.hit, plain.hit.hit);
        EXPECT_EQ(std::bit_cast<uint32_t>(fast.hit.distance), std::bit_cast<uint32_t>(plain.hit.distance));
        EXPECT_EQ(fast.hit.point, plain.hit.point);
        EXPECT_EQ(fast.hit.normal, plain.hit.normal);
        EXPECT_EQ(fast.jeep, plain.jeep);
        EXPECT_EQ(fast.part, plain.part);
        EXPECT_EQ(fast.component, plain.component);
        EXPECT_EQ(fast.prop, plain.prop);
        if (made != nullptr) {
            *made = fast;
        }
    }

    Pick pick(float reach, const Vec3& from, const Vec3& direction, bool includeJeep = true,
              int32_t excludeVehicle = -1)
    {
        Pick p;
        p.hit = renderer->pickAimTarget(world, includeJeep, &p.jeep, &p.part, reach, from, direction, excludeVehicle,
                                        &p.component, &p.prop);
        return p;
    }
};

TEST_F(AimPicking, ReachDecidesMisses)
{
    // The borrowed kind's size need not be 1 m: its extents scale the cube to it.
    const int32_t id = addCube(origin + Vec3{3.0, 0.0, 0.0});
    const double half = itemRenderExtents(world.parts[0]).x / 2.0;
    const Vec3 east{1.0, 0.0, 0.0};

    const Pick none = pick(0.0f, origin, east);
    EXPECT_FALSE(none.hit.hit);
    EXPECT_EQ(none.hit.distance, 0.0f);
    EXPECT_EQ(none.hit.point, origin);
    EXPECT_EQ(none.part, 0);
    EXPECT_FALSE(none.jeep);
    EXPECT_EQ(none.component, -1);
    EXPECT_EQ(none.prop, 0u);

    const Pick far = pick(10.0f, origin, east);
    ASSERT_TRUE(far.hit.hit);
    EXPECT_NEAR(far.hit.distance, 3.0 - half, 1e-4);
    EXPECT_EQ(far.part, id);
    EXPECT_NEAR(far.hit.point.x, origin.x + 3.0 - half, 1e-4);
    EXPECT_NEAR(far.hit.normal.x, -1.0, 1e-5);

    const float d = far.hit.distance;
    const Pick atReach = pick(d, origin, east);
    EXPECT_FALSE(atReach.hit.hit);
    EXPECT_EQ(atReach.part, 0);
    EXPECT_EQ(atReach.hit.point, origin);
    const Pick inside = pick(std::nextafter(d, 100.0f), origin, east);
    EXPECT_TRUE(inside.hit.hit);
    EXPECT_EQ(inside.part, id);

    // Direction length does not matter.
    const Pick longer = pick(10.0f, origin, Vec3{10.0, 0.0, 0.0});
    EXPECT_EQ(longer.hit.distance, far.hit.distance);
    EXPECT_EQ(longer.hit.point, far.hit.point);
}

TEST_F(AimPicking, NearerObjectCancelsTheFartherIdentity)
{
    addCube(origin + Vec3{4.0, 0.0, 0.0});
    const int32_t nearer = addCube(origin + Vec3{2.0, 0.0, 0.0});
    const Pick p = pick(10.0f, origin, Vec3{1.0, 0.0, 0.0});
    ASSERT_TRUE(p.hit.hit);
    EXPECT_EQ(p.part, nearer);
}

TEST_F(AimPicking, JeepComponentsPartsAndRadios)
{
    world.jeepPresent = true;
    world.jeepPosition = origin;
    world.jeepYaw = 0.0f;
    world.jeepComponentMask = 0x7ffu;
    renderOrigin = Vec3{};
    const Matrix hood = jeepComponentTransform(world, 7);
    const Vec3 hoodAt{hood.m12, hood.m13, hood.m14};
    const Vec3 above = hoodAt + Vec3{0.0, 6.0, 0.0};
    const Vec3 down{0.0, -1.0, 0.0};
    ASSERT_TRUE(world.hasJeepComponent(7));

    const Pick onHood = pick(10.0f, above, down);
    ASSERT_TRUE(onHood.hit.hit);
    EXPECT_TRUE(onHood.jeep);
    EXPECT_EQ(onHood.component, 7);
    EXPECT_EQ(onHood.part, 0);

    // A part mounted on the jeep above the hood (jeep frame = world here, yaw 0).
    const Vec3 mountAt = hoodAt - origin + Vec3{0.0, 2.0, 0.0};
    const int32_t mounted = addCube(mountAt, true);
    const Pick onPart = pick(10.0f, above, down);
    ASSERT_TRUE(onPart.hit.hit);
    EXPECT_EQ(onPart.part, mounted);
    EXPECT_FALSE(onPart.jeep);
    EXPECT_EQ(onPart.component, -1);
    EXPECT_LT(onPart.hit.distance, onHood.hit.distance);

    // Leaving the jeep out lets the ray through the part and the jeep.
    const Pick noJeep = pick(10.0f, above, down, false);
    EXPECT_FALSE(noJeep.hit.hit);

    // A camp radio on the jeep still stops it, reported by no identity; leaving out
    // vehicle 0 passes the radio too.
    world.parts.clear();
    RadioBeacon radio;
    radio.id = 1;
    radio.onJeep = true;
    radio.position = hoodAt - origin + Vec3{0.0, 1.0, 0.0};
    world.beacons.push_back(radio);
    const Pick onRadio = pick(10.0f, above, down, false);
    ASSERT_TRUE(onRadio.hit.hit);
    EXPECT_FALSE(onRadio.jeep);
    EXPECT_EQ(onRadio.part, 0);
    EXPECT_EQ(onRadio.component, -1);
    EXPECT_FALSE(pick(10.0f, above, down, true, 0).hit.hit);
    // With the jeep included the radio, above the hood, is still the nearest surface.
    const Pick radioFirst = pick(10.0f, above, down, true);
    EXPECT_EQ(radioFirst.hit.distance, onRadio.hit.distance);
    EXPECT_FALSE(radioFirst.jeep);
}

TEST_F(AimPicking, ExcludedBuildLetsTheRayThrough)
{
    Assembly build;
    build.id = 5;
    build.position = origin + Vec3{3.0, 0.0, 0.0};
    world.assemblies.push_back(build);
    const int32_t onBuild = addCube(Vec3{}, false, 5);
    const int32_t behind = addCube(origin + Vec3{6.0, 0.0, 0.0});
    const Vec3 east{1.0, 0.0, 0.0};
    EXPECT_EQ(pick(10.0f, origin, east).part, onBuild);
    EXPECT_EQ(pick(10.0f, origin, east, true, 5).part, behind);
    EXPECT_EQ(pick(10.0f, origin, east, true, 4).part, onBuild);
}

TEST_F(AimPicking, MemoAnswersShorterReachesOnTheSameRay)
{
    const Vec3 east{1.0, 0.0, 0.0};
    struct Case {
        const char* name;
        double surface;  // metres to the cube's near face
        bool shortHit;
    };
    const Case cases[] = {{"surface at 4 m", 4.0, false}, {"surface at 2 m", 2.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.parts.clear();
        addCube(Vec3{});
        const double half = itemRenderExtents(world.parts[0]).x / 2.0;
        world.parts[0].position = origin + Vec3{c.surface + half, 0.0, 0.0};
        const Pick direct = pick(5.0f, origin, east);
        renderer->beginAimCache();
        const Pick first = pick(5.0f, origin, east);
        EXPECT_EQ(first.hit.distance, direct.hit.distance);
        EXPECT_EQ(first.part, direct.part);
        EXPECT_EQ(impl().aimCache.size(), 1u);
        const Pick second = pick(3.2f, origin, east);
        EXPECT_EQ(impl().aimCache.size(), 1u);
        if (c.shortHit) {
            EXPECT_TRUE(second.hit.hit);
            EXPECT_EQ(second.hit.distance, first.hit.distance);
            EXPECT_EQ(second.hit.point, first.hit.point);
            EXPECT_EQ(second.part, first.part);
        } else {
            EXPECT_FALSE(second.hit.hit);
            EXPECT_EQ(second.hit.distance, 3.2f);
            EXPECT_EQ(second.hit.point, origin);  // the direct query's miss point
            EXPECT_EQ(second.part, 0);
            EXPECT_FALSE(second.jeep);
            EXPECT_EQ(second.component, -1);
            EXPECT_EQ(second.prop, 0u);
        }
        // A ray 1 mm off is computed anew; the memo sees no change of the World.
        pick(3.2f, origin + Vec3{0.0, 0.001, 0.0}, east);
        EXPECT_EQ(impl().aimCache.size(), 2u);
        world.parts.clear();
        EXPECT_EQ(pick(3.2f, origin, east).hit.hit, c.shortHit);
        renderer->endAimCache();
        EXPECT_TRUE(impl().aimCache.empty());
        EXPECT_FALSE(pick(3.2f, origin, east).hit.hit);
    }
}

TEST_F(AimPicking, ClusteredTestAnswersAsThePlainOneAtTheCamp)
{
    world = World{};
    world.seed = 1977;
    world.setUpNewWorld(true);
    ASSERT_TRUE(world.jeepPresent);
    // A few loose parts beside the jeep, so part identities are reached too.
    for (int i = 0; i < 4; ++i) {
        addCube(world.jeepPosition + Vec3{-4.0 + 2.5 * i, 0.6, 3.5});
    }
    std::mt19937 random(4242);
    std::uniform_real_distribution<double> spread(-1.0, 1.0);
    const float reaches[] = {3.0f, 5.0f, 30.0f, 150.0f};
    int hits = 0, jeepHits = 0, partHits = 0, propHits = 0;
    constexpr int rays = 1500;
    for (int i = 0; i < rays; ++i) {
        const Vec3 from = world.jeepPosition + Vec3{12.0 * spread(random), 2.0 + 1.7 * spread(random),
                                                    12.0 * spread(random)};
        // Most rays aim at something near the jeep or the camp; the rest go anywhere.
        Vec3 direction{spread(random), spread(random), spread(random)};
        if (i % 4 != 0) {
            const Vec3 centre = i % 2 == 0 ? world.jeepPosition : world.campPosition;
            direction = centre + Vec3{3.0 * spread(random), 1.0 + spread(random), 3.0 * spread(random)} - from;
        }
        const float reach = reaches[i % 4];
        const bool includeJeep = i % 7 != 0;
        const int32_t excludeVehicle = i % 11 == 0 ? 0 : -1;
        SCOPED_TRACE(i);
        Pick fast;
        expectSameAsPlain(reach, from, direction, includeJeep, excludeVehicle, &fast);
        hits += fast.hit.hit ? 1 : 0;
        jeepHits += fast.jeep ? 1 : 0;
        partHits += fast.part != 0 ? 1 : 0;
        propHits += fast.prop != 0 ? 1 : 0;
    }
    // The comparison means something only if the rays meet many kinds of surface.
    EXPECT_GT(hits, rays / 5);
    EXPECT_GT(jeepHits, 20);
    EXPECT_GT(partHits, 5);
    RecordProperty("propHits", propHits);
}

TEST_F(AimPicking, ClusteredTestFollowsAMeshChangedInPlace)
{
    addCube(origin + Vec3{3.0, 0.0, 0.0});
    const Vec3 east{1.0, 0.0, 0.0};
    Pick before;
    expectSameAsPlain(10.0f, origin, east, true, -1, &before);
    ASSERT_TRUE(before.hit.hit);
    // Same vertex array, new contents: the cube moves up by three of its sizes, off
    // the first ray, and a ray aimed at its new place must meet it.
    Model& slot = impl().partKindModels[kindValue(PartKind::DieselEngine5900)].model;
    for (int v = 0; v < slot.meshes[0].vertexCount; ++v) {
        slot.meshes[0].vertices[3 * v + 1] += 3.0f;
    }
    impl().setModelBounds(slot, GetModelBoundingBox(slot));
    const double up = 3.0 * itemRenderExtents(world.parts[0]).y;
    Pick after;
    expectSameAsPlain(10.0f, origin, east, true, -1, &after);
    EXPECT_FALSE(after.hit.hit);
    expectSameAsPlain(10.0f, origin, Vec3{3.0, up, 0.0}, true, -1, &after);
    ASSERT_TRUE(after.hit.hit);
    EXPECT_EQ(after.part, 1);
}

}  // namespace
}  // namespace korvale
