/*
 * Checks the sun, moon and light factors that World::skyLight derives from a world's night share,
 * hour and day count. skyWorld builds a world from those three inputs, and the tests read the
 * result either as a direction, through expectDirection, or as plain factors. The light curves are
 * probed by height rather than by hour: hourOfSunHeight turns a height into an hour of an even
 * day, which then goes through skyWorld like the rest. Night shares of 0 and 1 get their own
 * checks.
 */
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

// The expected vector may have any length but zero, so the tables can give plain circle numbers.
// Even-day dawn, (0.72, 0, -0.48), has length 0.8653 and is compared as (0.832, 0, -0.555).
void expectDirection(const Vec3& actual, double x, double y, double z)
{
    const double len = std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(actual.x, x / len, 1e-6);
    EXPECT_NEAR(actual.y, y / len, 1e-6);
    EXPECT_NEAR(actual.z, z / len, 1e-6);
}

TEST(SkyLight, SunStandsWhereTheNightShareSaysAtEveryHour)
{
    // The night is centred on midnight, so dawn falls at 12 * share and dusk at 24 - 12 * share: 6
    // and 18 for 0.5, 3 and 21 for 0.25. Hour 30 wraps to 6, but -5 is held at midnight; wrapped,
    // it would be 19, an hour after dusk.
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
    // Quarter hours are exact in a float, so the loop lands on 3 and 21 themselves, where the
    // height is zero up to rounding; hence the small negative bound for day hours.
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
    // The phase is an angle that returns to 0 after 29.5306 days; a result just under 2 pi would
    // fail the second case. Phase 0 is the full moon and pi the new moon, as the two moonlight
    // checks below show.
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

// The hour of an even day (night share 0.5) at which the sun stands at height s:
// the day half of the circle runs from 6 to 18 with s = sin(pi (h - 6) / 12).
float hourOfSunHeight(double s)
{
    // asin covers only the morning, from hour 0 at s = -1 to hour 12 at s = 1, and s must stay in
    // that range. s = 0.5 gives hour 8 and s = -0.5 gives hour 4.
    return static_cast<float>(6.0 + 12.0 / pi * std::asin(s));
}

// Each light factor is a smooth step of the sun's height whose ends the day cycle
// fixes: read at the ends, and where a step is half done.
TEST(SkyLight, LightCurvesFollowTheSunsHeight)
{
    struct Case {
        const char* name;
        double height;  // of the sun, -1..1
        float daylight, sunlight, twilight, warmth;
    };
    // The rows fit these steps: daylight -0.18 to 0.42, sunlight -0.015 to 0.32, twilight up from
    // -0.22 to -0.015 and down from 0.08 to 0.5, warmth up from -0.18 to 0.015 and down from 0.08
    // to 0.65. A step is t * t * (3 - 2t): daylight at -0.1175 has t = 0.0625 / 0.6 = 0.10417,
    // giving 0.030292. If an end moves, its column must be worked out again.
    const Case cases[] = {
        {"deep night", -0.5, 0.0f, 0.0f, 0.0f, 0.0f},
        {"daylight and warmth begin", -0.18, 0.0f, 0.0f, 0.099360f, 0.0f},
        {"twilight half risen", -0.1175, 0.030292f, 0.0f, 0.5f, 0.242334f},
        {"warmth half risen", -0.0825, 0.070637f, 0.0f, 0.746144f, 0.5f},
        {"sunlight begins", -0.015, 0.185281f, 0.0f, 1.0f, 0.936277f},
        {"warmth full", 0.05, 0.328176f, 0.098333f, 1.0f, 1.0f},
        {"daylight half", 0.12, 0.5f, 0.356304f, 0.974517f, 0.985917f},
        {"sunlight half", 0.1525, 0.580932f, 0.5f, 0.920895f, 0.955581f},
        {"twilight half faded", 0.29, 0.879509f, 0.977378f, 0.5f, 0.692812f},
        {"sunlight full", 0.32, 0.925926f, 1.0f, 0.393586f, 0.617437f},
        {"warmth half faded", 0.365, 0.976332f, 1.0f, 0.243531f, 0.5f},
        {"daylight full, twilight gone", 0.5, 1.0f, 1.0f, 0.0f, 0.171308f},
        {"warmth gone", 0.65, 1.0f, 1.0f, 0.0f, 0.0f},
        {"noon", 1.0, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SkyLight sky = skyWorld(0.5f, hourOfSunHeight(c.height)).skyLight();
        EXPECT_NEAR(sky.daylight, c.daylight, 1e-4);
        EXPECT_NEAR(sky.sunlight, c.sunlight, 1e-4);
        EXPECT_NEAR(sky.twilight, c.twilight, 1e-4);
        EXPECT_NEAR(sky.sunWarmth, c.warmth, 1e-4);
    }
}

// Without a night the sun circles between heights 0.14 and 0.62: full daylight, no
// twilight, at least 0.7 of the sunlight and 0.35 of the low sun's warmth.
TEST(SkyLight, AlwaysDaySoftensTheWarmth)
{
    struct Case {
        float hour;
        float sunlight, warmth;
    };
    // Warmth is the ordinary falling curve times 0.35: at height 0.38, t = 0.3 / 0.57 and the
    // curve gives 0.4606. At 0.14 the sunlight curve alone would give about 0.444, so the floor of
    // 0.7 decides.
    const Case cases[] = {
        {6.0f, 1.0f, 0.35f * 0.460563f},  // height 0.38
        {12.0f, 1.0f, 0.35f * 0.008019f},  // height 0.62
        {0.0f, 0.7f, 0.35f * 0.969092f},   // height 0.14
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hour);
        const SkyLight sky = skyWorld(0.0f, c.hour).skyLight();
        EXPECT_EQ(sky.daylight, 1.0f);
        EXPECT_EQ(sky.twilight, 0.0f);
        EXPECT_NEAR(sky.sunlight, c.sunlight, 1e-4);
        EXPECT_NEAR(sky.sunWarmth, c.warmth, 1e-4);
    }
}

}  // namespace
}  // namespace korvale
