#include "sim/construction/sky_light.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "world/world.h"

namespace korvale {
namespace {

constexpr double pi = std::numbers::pi;

World skyWorld(float nightShare, float timeOfDay, float dayCount = 0.0f)
{
    World world;
    world.nightShare = nightShare;
    world.timeOfDay = timeOfDay;
    world.dayCount = dayCount;
    return world;
}

void expectDirection(const Vec3& actual, double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(actual.x, x / len, 1e-6);
    EXPECT_NEAR(actual.y, y / len, 1e-6);
    EXPECT_NEAR(actual.z, z / len, 1e-6);
}

TEST(SkyLight, SunStandsWhereTheNightShareSaysAtEveryHour)
{
    struct Case { const char* name; float share; float hour; double x, y, z; bool up; };
    const Case cases[] = {
        {"even day, dawn", 0.5f, 6.0f, 0.72, 0.0, -0.48, true},
        {"even day, noon", 0.5f, 12.0f, 0.0, 1.0, -0.48, true},
        {"even day, dusk", 0.5f, 18.0f, -0.72, 0.0, -0.48, true},
        {"even day, midnight", 0.5f, 0.0f, 0.0, -1.0, -0.48, false},
        {"short night, dawn at 3", 0.25f, 3.0f, 0.72, 0.0, -0.48, true},
        {"short night, dusk at 21", 0.25f, 21.0f, -0.72, 0.0, -0.48, true},
        {"hour past a day wraps", 0.5f, 30.0f, 0.72, 0.0, -0.48, true},
        {"negative hour is midnight", 0.5f, -5.0f, 0.0, -1.0, -0.48, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkyLight sky = skyWorld(c.share, c.hour).skyLight();
        expectDirection(sky.sunDirection, c.x, c.y, c.z);
        EXPECT_EQ(sky.sunUp, c.up);
    }
}

TEST(SkyLight, ShortNightKeepsTheSunUpFromThreeToTwentyOne)
{
    for (float hour = 0.0f; hour < 24.0f; hour += 0.25f) {
        SCOPED_TRACE(hour);
        const SkyLight sky = skyWorld(0.25f, hour).skyLight();
        const bool day = hour >= 3.0f && hour <= 21.0f;
        if (day) {
            EXPECT_GT(sky.sunDirection.y, -1e-6);
            EXPECT_TRUE(sky.sunUp);
        } else {
            EXPECT_LT(sky.sunDirection.y, 0.0);
        }
    }
    EXPECT_FALSE(skyWorld(0.25f, 2.5f).skyLight().sunUp);
    EXPECT_FALSE(skyWorld(0.25f, 21.5f).skyLight().sunUp);
}

TEST(SkyLight, AlwaysDayAndAlwaysNightHoldTheirLightAtEveryHour)
{
    for (float hour = 0.0f; hour < 24.0f; hour += 0.5f) {
        SCOPED_TRACE(hour);
        const SkyLight day = skyWorld(0.0f, hour, 3.0f).skyLight();
        EXPECT_EQ(day.daylight, 1.0f);
        EXPECT_GE(day.sunlight, 0.7f);
        EXPECT_EQ(day.twilight, 0.0f);
        EXPECT_EQ(day.moonlight, 0.0f);
        EXPECT_NEAR(length(day.sunDirection), 1.0, 1e-6);

        const SkyLight night = skyWorld(1.0f, hour, 3.0f).skyLight();
        EXPECT_EQ(night.daylight, 0.0f);
        EXPECT_EQ(night.sunlight, 0.0f);
        EXPECT_EQ(night.twilight, 0.0f);
        EXPECT_EQ(night.sunWarmth, 0.0f);
        EXPECT_FALSE(night.sunUp);
        EXPECT_LT(night.sunDirection.y, 0.0);
    }
    // The moon still moves through an endless night and changes phase.
    const SkyLight early = skyWorld(1.0f, 1.0f, 3.0f).skyLight();
    const SkyLight late = skyWorld(1.0f, 5.0f, 3.0f).skyLight();
    EXPECT_NE(early.moonDirection, late.moonDirection);
    EXPECT_NE(skyWorld(1.0f, 1.0f, 10.0f).skyLight().moonPhase, early.moonPhase);
}

TEST(SkyLight, MoonPhaseFollowsTheLunarMonth)
{
    struct Case { const char* name; float days; double phase; };
    const Case cases[] = {
        {"new world", 0.0f, 0.0},
        {"one month on", 29.5306f, 0.0},
        {"half a month", 14.7653f, pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkyLight sky = skyWorld(0.5f, 0.0f, c.days).skyLight();
        EXPECT_NEAR(sky.moonPhase, c.phase, 1e-6);
    }
    EXPECT_NEAR(skyWorld(1.0f, 0.0f, 14.7653f).skyLight().moonlight, 0.0, 1e-6);
    // A full moon high in a dark sky lights the scene fully.
    const SkyLight full = skyWorld(1.0f, 0.0f, 0.0f).skyLight();
    EXPECT_NEAR(full.moonlight, 1.0f, 1e-6);
    EXPECT_GT(full.moonDirection.y, 0.5);
}

TEST(SkyLight, DawnGlowsAndNoonBlazes)
{
    const SkyLight dawn = skyWorld(0.5f, 6.0f).skyLight();
    const SkyLight noon = skyWorld(0.5f, 12.0f).skyLight();
    const SkyLight midnight = skyWorld(0.5f, 0.0f).skyLight();
    EXPECT_GT(dawn.twilight, 0.5f);
    EXPECT_GT(dawn.sunWarmth, noon.sunWarmth);
    EXPECT_EQ(noon.daylight, 1.0f);
    EXPECT_EQ(noon.sunlight, 1.0f);
    EXPECT_EQ(midnight.daylight, 0.0f);
    EXPECT_EQ(midnight.twilight, 0.0f);
}

}  // namespace
}  // namespace korvale
