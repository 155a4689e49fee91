// The frame's lighting values worked out without a window: fog, the lamp table with
// its order, reach and fade, vehicle tail lamps, and the powered headlight pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "gfx/math.h"
#include "render/renderer/frame_lighting.h"
#include "render/renderer/render_origin.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/sky_light.h"
#include "tests/support/jeep_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {


LightSource lampAt(double x, double z, float intensity = 1.0f)
{
    LightSource light;
    light.lightKind = kindValue(PartKind::HangingCampLamp);
    light.position = {x, 0.045, z};  // the camp lamp's offset brings it to y = 0
    light.on = true;
    light.condition = 100.0f;
    light.intensity = intensity;
    return light;
}

World worldWithoutVehicles()
{
    World world;
    world.jeepPresent = false;
    world.elapsedSeconds = 10.0f;
    return world;
}

TEST(FrameFog, DaylightNightAndTwilight)
{
    struct Case {
        const char* name;
        float daylight, moonlight, twilight;
        Vector3 fog;
    };
    const Case cases[] = {
        {"full daylight", 1.0f, 0.0f, 0.0f, {0.76f, 0.73f, 0.65f}},
        {"dark night", 0.0f, 0.0f, 0.0f, {0.014f, 0.020f, 0.033f}},
        {"moonlit night", 0.0f, 1.0f, 0.0f, {0.035f, 0.048f, 0.072f}},
        {"twilight", 1.0f, 0.0f, 1.0f, {0.76f + 0.28f * (0.64f - 0.76f), 0.73f + 0.28f * (0.29f - 0.73f),
                                        0.65f + 0.28f * (0.12f - 0.65f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SkyLight sky;
        sky.daylight = c.daylight;
        sky.moonlight = c.moonlight;
        sky.twilight = c.twilight;
        const Vector3 fog = frameFogColour(sky);
        EXPECT_NEAR(fog.x, c.fog.x, 1e-6f);
        EXPECT_NEAR(fog.y, c.fog.y, 1e-6f);
        EXPECT_NEAR(fog.z, c.fog.z, 1e-6f);
    }
}

TEST(FrameLight, MoonLightsTheWorldOnlyOnceTheSunIsWeak)
{
    SkyLight sky;
    sky.sunDirection = {0.0, -1.0, 0.0};
    sky.moonDirection = {0.6, 0.8, 0.0};
    sky.sunlight = 0.02f;
    EXPECT_FLOAT_EQ(worldLightDirection(sky).x, 0.6f);
    sky.sunlight = 0.021f;
    EXPECT_FLOAT_EQ(worldLightDirection(sky).y, -1.0f);
}

TEST(LampSlots, FortyLampsKeepTheThirtyTwoNearestInOrderWithTiesAfter)
{
    const World world = worldWithoutVehicles();
    std::vector<LightSource> lights;
    // Farthest first, so the order out is the table's doing.
    for (int i = 39; i >= 0; --i) {
        lights.push_back(lampAt(1.0 + i, 0.0));
    }
    // As far as the lamp at x = 5 (distance 5), listed after it.
    lights.push_back(lampAt(0.0, 5.0));
    const LampSlots lamps = gatherLampSlots(world, lights, Vector3{0.0f, 0.0f, 0.0f});
    ASSERT_EQ(lamps.count, maxLampSlots);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(lamps.slots[i].position.x, 1.0f + i) << i;
    }
    EXPECT_FLOAT_EQ(lamps.slots[5].position.z, 5.0f);  // the tie goes after the lamp listed first
    for (int i = 6; i < maxLampSlots; ++i) {
        EXPECT_FLOAT_EQ(lamps.slots[i].position.x, static_cast<float>(i)) << i;
        EXPECT_LE(lamps.slots[i - 1].distanceSq, lamps.slots[i].distanceSq);
    }
    EXPECT_EQ(lamps.slots[0].source, &lights[39]);
}

TEST(LampSlots, PowerFadesBetween64And80Metres)
{
    const World world = worldWithoutVehicles();
    struct Case {
        double distance;
        float power;  // intensity 1, camp lamp factor 5; < 0 = not sent
    };
    const Case cases[] = {{10.0, 5.0f}, {64.0, 5.0f}, {72.0, 2.5f}, {79.9, 0.0f}, {80.0, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const std::vector<LightSource> lights{lampAt(c.distance, 0.0)};
        const LampSlots lamps = gatherLampSlots(world, lights, Vector3{0.0f, 0.0f, 0.0f});
        if (c.power < 0.0f) {
            EXPECT_EQ(lamps.count, 0);
            continue;
        }
        ASSERT_EQ(lamps.count, 1);
        EXPECT_NEAR(lamps.slots[0].power, c.power, 2e-3f);
    }
    const std::vector<LightSource> off{lampAt(5.0, 0.0, 0.0f)};
    EXPECT_EQ(gatherLampSlots(world, off, Vector3{0.0f, 0.0f, 0.0f}).count, 0);
}

TEST(LampSlots, KindTable)
{
    const World world = worldWithoutVehicles();
    struct Case {
        int32_t kind;
        float offset, factor, range, directional, red;
    };
    const Case cases[] = {{11, 0.036f, 3.0f, 4.0f, 1.0f, 1.0f},
                          {23, 0.55f, 5.8f, 14.0f, 0.0f, 1.0f},
                          {25, -0.085f, 6.0f, 14.0f, 1.0f, 0.84f},
                          {24, -0.045f, 5.0f, 6.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        LightSource light = lampAt(3.0, 0.0);
        light.lightKind = c.kind;
        light.position = {3.0, 1.0, 0.0};
        const std::vector<LightSource> lights{light};
        const LampSlots lamps = gatherLampSlots(world, lights, Vector3{0.0f, 0.0f, 0.0f});
        ASSERT_EQ(lamps.count, 1);
        EXPECT_NEAR(lamps.slots[0].position.y, 1.0f + c.offset, 1e-6f);
        EXPECT_FLOAT_EQ(lamps.slots[0].power, c.factor);
        EXPECT_FLOAT_EQ(lamps.slots[0].range, c.range);
        EXPECT_FLOAT_EQ(lamps.slots[0].directional, c.directional);
        EXPECT_FLOAT_EQ(lamps.slots[0].colour.x, c.red);
    }
}

TEST(LampSlots, InsertionDropsBeyondAFullTable)
{
    LampSlots lamps;
    for (int i = 0; i < maxLampSlots; ++i) {
        LampSlot slot;
        slot.distanceSq = static_cast<float>(i);
        insertLampSlot(lamps, slot);
    }
    LampSlot far;
    far.distanceSq = 31.0f;  // a tie with the last goes after it: index 32, dropped
    far.power = 7.0f;
    insertLampSlot(lamps, far);
    EXPECT_EQ(lamps.count, maxLampSlots);
    EXPECT_EQ(lamps.slots[31].power, 0.0f);
    LampSlot near;
    near.distanceSq = 0.5f;
    near.power = 9.0f;
    insertLampSlot(lamps, near);
    EXPECT_EQ(lamps.count, maxLampSlots);
    EXPECT_EQ(lamps.slots[1].power, 9.0f);
    EXPECT_EQ(lamps.slots[31].distanceSq, 30.0f);  // the farthest fell off
}

// A draw keeps a short-reaching light only while some point of its box lies within the
// light's reach and the margin; the margin (5 cm and a ten-thousandth of the coordinates)
// covers the shader's interpolated positions straying past the box.
TEST(WorldPlaceVariant, EachLightIsLeftOutOnlyBeyondItsReach)
{
    LocalLightReach reach;
    reach.firePosition = {0.0f, 0.0f, 0.0f};
    reach.firePower = 1.0f;
    reach.lamps[0] = {40.0f, 0.0f, 0.0f, 6.0f};  // range 6 m
    reach.lampCount = 1;
    reach.contacts[0] = {-30.0f, 0.0f, 0.0f, 0.17f};  // 1.6 radii: 0.272 m
    reach.contactCount = 1;
    const auto boxFrom = [](float x) { return BoundingBox{{x, -1.0f, -1.0f}, {x + 2.0f, 1.0f, 1.0f}}; };
    const unsigned int allOut = worldVariantNoFire | worldVariantNoLamps | worldVariantNoContact;
    struct Case {
        const char* name;
        float boxStart;  // x of the box's near face
        unsigned int expected;
    };
    const Case cases[] = {
        {"touching the fire's 14 m", 14.0f, allOut & ~worldVariantNoFire},
        {"inside the fire's margin", 14.05f, allOut & ~worldVariantNoFire},
        {"just past the fire's margin", 14.06f, allOut},
        {"over the lamp", 39.0f, allOut & ~worldVariantNoLamps},
        {"just inside the lamp's range and margin", 40.0f - 6.05f - 2.0f + 0.01f, allOut & ~worldVariantNoLamps},
        {"just past the lamp's range and margin", 40.0f - 6.05f - 2.0f - 0.02f, allOut},
        {"just inside the contact's reach and margin", -30.0f + 0.272f + 0.05f - 0.01f,
         allOut & ~worldVariantNoContact},
        {"just past the contact's reach and margin", -30.0f + 0.272f + 0.05f + 0.01f, allOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(worldPlaceVariant(reach, boxFrom(c.boxStart)) & allOut, c.expected);
    }

    // A fire without power, and no lamps or contacts at all, reach nothing.
    LocalLightReach dark = reach;
    dark.firePower = 0.0f;
    dark.lampCount = 0;
    dark.contactCount = 0;
    EXPECT_EQ(worldPlaceVariant(dark, boxFrom(0.0f)) & allOut, allOut);
    // Far from the render origin the margin widens: 2 km out it is 0.25 m.
    LocalLightReach far = reach;
    far.firePosition = {2000.0f, 0.0f, 0.0f};
    EXPECT_EQ(worldPlaceVariant(far, boxFrom(2000.0f + 14.2f)) & worldVariantNoFire, 0U);
    EXPECT_NE(worldPlaceVariant(far, boxFrom(2000.0f + 14.3f)) & worldVariantNoFire, 0U);
}

// The sun's shadow map is left out only of draws the shader's lookup cannot reach:
// every point, 4 cm along its normal, off the map's square or past its far depth.
TEST(WorldPlaceVariant, TheSunsShadowMapIsLeftOutOnlyWhereNoLookupReachesIt)
{
    // A light camera looking straight down over a 100 m square around the origin, its
    // far depth 50 m below the camera at 25 m: clip x = x / 50, y = -z / 50, and depth
    // z = (25 - y) / 25 - 1, from -1 at the camera to 1 at y = -25.
    Matrix light = MatrixIdentity();
    light.m0 = 1.0f / 50.0f;
    light.m5 = 0.0f;
    light.m9 = -1.0f / 50.0f;
    light.m6 = -1.0f / 25.0f;
    light.m10 = 0.0f;
    light.m14 = 0.0f;
    LocalLightReach reach;
    reach.sunShadowRead = true;
    reach.sunViewProj = light;
    // A 2 m cube whose near face on x is at the given x, level with the ground.
    const auto boxFrom = [](float x, float y = 0.0f) {
        return BoundingBox{{x, y - 1.0f, -1.0f}, {x + 2.0f, y + 1.0f, 1.0f}};
    };
    struct Case {
        const char* name;
        BoundingBox box;
        bool leftOut;
    };
    // The margin: 4 cm along the normal, 5 cm of rounding, a ten-thousandth of the
    // coordinates and of the map's half width in clip space.
    const Case cases[] = {
        {"on the map", boxFrom(0.0f), false},
        {"across the map's edge", boxFrom(49.0f), false},
        {"just off the edge, inside the margin", boxFrom(50.09f), false},
        {"just off the edge, past the margin", boxFrom(50.11f), true},
        {"off the other edge", boxFrom(-52.2f), true},
        {"below the far depth", boxFrom(0.0f, -26.2f), true},
        {"level with the far depth", boxFrom(0.0f, -25.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((worldPlaceVariant(reach, c.box) & worldVariantNoSunShadow) != 0, c.leftOut);
    }
    // Without the map, or with a light camera in perspective, nothing is known: the map
    // is left out of every draw without it, and kept in every draw with the other.
    LocalLightReach unread = reach;
    unread.sunShadowRead = false;
    EXPECT_NE(worldPlaceVariant(unread, boxFrom(0.0f)) & worldVariantNoSunShadow, 0U);
    LocalLightReach perspective = reach;
    perspective.sunViewProj.m11 = -1.0f;
    EXPECT_EQ(worldPlaceVariant(perspective, boxFrom(500.0f)) & worldVariantNoSunShadow, 0U);
}

// Each material kind's work stays in every draw that may show that kind.
TEST(WorldKindVariant, AKindsWorkIsLeftOutOnlyWhereNoFragmentReadsIt)
{
    const auto kinds = [](std::initializer_list<int> list) {
        unsigned long long bits = 0;
        for (const int kind : list) {
            bits |= 1ULL << kind;
        }
        return bits;
    };
    const unsigned int kindBits = worldVariantTerrainOnly | worldVariantNoBodywork | worldVariantNoTerrainKind |
                                  worldVariantNoPatternKinds | worldVariantNoFlame | worldVariantNoShine;
    struct Case {
        const char* name;
        unsigned long long kinds;
        unsigned int leftOut;  // of kindBits, the work compiled out
    };
    const Case cases[] = {
        {"terrain alone", kinds({materialTerrain}), worldVariantNoFlame | worldVariantNoPatternKinds |
                                                         worldVariantNoShine | worldVariantNoBodywork |
                                                         worldVariantTerrainOnly},
        {"terrain and rock", kinds({materialTerrain, materialRock}),
         worldVariantNoFlame | worldVariantNoShine | worldVariantNoBodywork},
        {"wood", kinds({materialWood}), worldVariantNoTerrainKind | worldVariantNoFlame | worldVariantNoShine |
                                            worldVariantNoBodywork},
        {"fur", kinds({materialFur}), worldVariantNoTerrainKind | worldVariantNoFlame | worldVariantNoShine |
                                          worldVariantNoBodywork},
        {"rust", kinds({materialRust}), worldVariantNoTerrainKind | worldVariantNoFlame | worldVariantNoShine |
                                            worldVariantNoBodywork},
        {"metal", kinds({materialMetal}), worldVariantNoTerrainKind | worldVariantNoPatternKinds |
                                              worldVariantNoFlame | worldVariantNoBodywork},
        {"glass and water", kinds({materialGlass, materialWater}),
         worldVariantNoTerrainKind | worldVariantNoPatternKinds | worldVariantNoFlame | worldVariantNoBodywork},
        {"bodywork edge: shiny too", kinds({materialBodyworkEdge}),
         worldVariantNoTerrainKind | worldVariantNoPatternKinds | worldVariantNoFlame},
        {"flame", kinds({materialFlame}), worldVariantNoTerrainKind | worldVariantNoPatternKinds |
                                              worldVariantNoShine | worldVariantNoBodywork},
        {"a kind with no work of its own", kinds({14}), worldVariantNoTerrainKind | worldVariantNoPatternKinds |
                                                            worldVariantNoFlame | worldVariantNoShine |
                                                            worldVariantNoBodywork},
        {"not known", ~0ULL, 0U},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(worldKindVariant(c.kinds) & kindBits, c.leftOut);
    }
}

class JeepLights : public ::testing::Test {
protected:
    void SetUp() override
    {
        world = parkedJeepWorld();
        world.ensureVehicleServiceParts(0);
        ASSERT_TRUE(world.hasStarterPower(0));
        ASSERT_TRUE(world.hasJeepComponent(7));
        renderOrigin = Vec3{};
        jeep = toCamera(world.jeepPosition);
    }
    void TearDown() override { renderOrigin = Vec3{}; }

    static Vector3 toCamera(const Vec3& v)
    {
        return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    }

    void flattenBattery()
    {
        for (Part& part : world.parts) {
            if (part.onJeep
                && (part.kind == kindValue(PartKind::Battery45Ah) || part.kind == kindValue(PartKind::Battery100Ah))) {
                part.batteryCharge = 0.0f;
            }
        }
        ASSERT_FALSE(world.hasStarterPower(0));
    }

    World world;
    Vector3 jeep{};
};

TEST_F(JeepLights, LightsOnGiveTailLampsAndAHeadlightPair)
{
    world.jeepHeadlights = true;
    const LampSlots lamps = gatherLampSlots(world, {}, jeep);
    ASSERT_EQ(lamps.count, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(lamps.slots[i].power, 0.22f * 0.13f, 1e-6f);
        EXPECT_FLOAT_EQ(lamps.slots[i].range, 1.8f);
        EXPECT_FLOAT_EQ(lamps.slots[i].colour.y, 0.035f);
    }
    // Behind the jeep, which heads -z: the lamp direction leans down and backwards.
    EXPECT_GT(lamps.slots[0].direction.z, 0.9f);
    EXPECT_LT(lamps.slots[0].direction.y, 0.0f);

    world.jeepBrakeLamp = true;
    world.jeepReverseLamp = true;
    const LampSlots braking = gatherLampSlots(world, {}, jeep);
    ASSERT_EQ(braking.count, 4);
    int reverse = 0;
    for (int i = 0; i < braking.count; ++i) {
        if (braking.slots[i].range == 4.8f) {
            ++reverse;
            EXPECT_FLOAT_EQ(braking.slots[i].power, 0.85f);
        } else {
            EXPECT_FLOAT_EQ(braking.slots[i].power, 0.22f);
        }
    }
    EXPECT_EQ(reverse, 2);

    const std::vector<HeadlightProjection> pairs = gatherHeadlightProjections(world, jeep);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].power, 1.0f);
    EXPECT_NEAR(pairs[0].right.x - pairs[0].left.x, 1.3f, 0.05f);  // level jeep heading -z
    EXPECT_LT(pairs[0].direction.z, -0.99f);
}

TEST_F(JeepLights, FlatBatteryGivesNeitherHeadlightsNorTailLamps)
{
    world.jeepHeadlights = true;
    world.jeepBrakeLamp = true;
    flattenBattery();
    EXPECT_EQ(gatherLampSlots(world, {}, jeep).count, 0);
    EXPECT_TRUE(gatherHeadlightProjections(world, jeep).empty());
}

TEST_F(JeepLights, TailLampsReachSixtyFourMetres)
{
    world.jeepHeadlights = true;
    EXPECT_EQ(gatherLampSlots(world, {}, Vector3{jeep.x, jeep.y, jeep.z - 60.0f}).count, 2);
    EXPECT_EQ(gatherLampSlots(world, {}, Vector3{jeep.x, jeep.y, jeep.z - 70.0f}).count, 0);
}

// A roadster with its headlight switch on and a working battery.
int32_t addLitRoadster(World& world, double x, double z)
{
    const int32_t id = world.spawnRoadster(0.0f, 100.0f, Vec3{x, world.groundHeight(x, z), z});
    if (id == 0) {
        return 0;
    }
    world.ensureVehicleServiceParts(id);
    for (Part& part : world.parts) {
        if (part.assemblyId == id && part.kind == kindValue(PartKind::RoadsterFloor)) {
            part.flags |= 1u;
        }
    }
    return id;
}

TEST_F(JeepLights, TenPairsKeepTheOwnVehicleThenTheSevenNearest)
{
    world.jeepHeadlights = true;
    std::vector<int32_t> roadsters;
    for (int i = 0; i < 9; ++i) {
        const int32_t id = addLitRoadster(world, jeep.x + 12.0 + 8.0 * i, jeep.z + 20.0);
        ASSERT_NE(id, 0);
        ASSERT_TRUE(world.hasStarterPower(id));
        roadsters.push_back(id);
    }
    // The player sits in the farthest roadster.
    world.seatAssemblyId = roadsters.back();
    world.inDriverSeat = true;
    const std::vector<HeadlightProjection> pairs = gatherHeadlightProjections(world, jeep);
    ASSERT_EQ(pairs.size(), 8u);
    EXPECT_EQ(pairs[0].priority, -2.0f);
    EXPECT_GT(pairs[0].left.x, jeep.x + 70.0f);
    for (std::size_t i = 2; i < pairs.size(); ++i) {
        EXPECT_LE(pairs[i - 1].priority, pairs[i].priority);
    }
    EXPECT_GE(pairs[1].priority, 0.0f);  // the jeep, nearest of the rest
    EXPECT_LT(pairs[1].priority, 25.0f);
}

TEST_F(JeepLights, RoadsterWithOnlyItsLeftWingLightsBothLampsThere)
{
    const int32_t id = addLitRoadster(world, jeep.x + 10.0, jeep.z);
    ASSERT_NE(id, 0);
    float leftCondition = 0.0f;
    for (Part& part : world.parts) {
        if (part.assemblyId == id && part.kind == kindValue(PartKind::RoadsterLeftFrontWing)) {
            part.condition = 80.0f;
            leftCondition = part.condition;
        }
        if (part.assemblyId == id && part.kind == kindValue(PartKind::RoadsterRightFrontWing)) {
            part.condition = 0.0f;  // a wrecked wing counts as missing
        }
    }
    ASSERT_GT(leftCondition, 0.0f);
    const std::vector<HeadlightProjection> pairs = gatherHeadlightProjections(world, jeep);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_FLOAT_EQ(pairs[0].power, leftCondition / 200.0f);
    // Both lamps 1 cm apart on the one wing.
    EXPECT_NEAR(Vector3Distance(pairs[0].left, pairs[0].right), 0.01f, 1e-3f);
}

TEST(CloudValues, SeedAndClockShapeTheDrift)
{
    const CloudValues still = cloudValues(1977, 0.0, Vec3{1200.0, 0.0, 2400.0});
    EXPECT_NEAR(still.motion.x, (1977 % 997) * 0.037f + 1.0f, 1e-4f);
    EXPECT_NEAR(still.motion.z, (1977 % 499) * 0.031f + 2.0f, 1e-4f);
    EXPECT_EQ(still.motion.y, 0.0f);
    const double s = (1977 % 8191) * 0.000767;
    EXPECT_NEAR(still.coverage, 0.47 + 0.045 * std::sin(s), 1e-6);
    // A clock that is not finite or negative reads as 0.
    const CloudValues bad = cloudValues(1977, std::nan(""), Vec3{1200.0, 0.0, 2400.0});
    EXPECT_EQ(bad.motion.x, still.motion.x);
    const CloudValues later = cloudValues(1977, 600.0, Vec3{1200.0, 0.0, 2400.0});
    EXPECT_NE(later.motion.x, still.motion.x);
}

}  // namespace
}  // namespace korvale
