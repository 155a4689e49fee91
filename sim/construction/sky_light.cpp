#include "sim/construction/sky_light.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "world/world.h"

// Single precision throughout, as every machine must draw the same sky: only the
// normalising length and the moonlight product are formed in double. The sun runs a
// full circle in 24 hours; the night share stretches the night half of the circle
// over its own hours, so dawn falls at 12 x share and dusk 12 x share before midnight.

namespace korvale {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float lunarMonthDays = 29.5306f;

float smoothStep(float t)
{
    const float c = std::clamp(t, 0.0f, 1.0f);
    return c * c * (3.0f - 2.0f * c);
}

// The raw vector divided by its length; the length is rounded to float, the division
// is done in double.
Vec3 normalised(float x, float y, float z)
{
    const double dx = x;
    const double dy = y;
    const double dz = z;
    const double len = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    return {dx / len, dy / len, dz / len};
}

}  // namespace

SkyLight World::skyLight() const
{
    SkyLight sky;
    float h = timeOfDay;
    if (!(h >= 0.0f) || !std::isfinite(h)) {
        h = 0.0f;
    }
    h = std::fmod(h, 24.0f);
    const float share = std::clamp(nightShare, 0.0f, 1.0f);
    const float a = (h - 6.0f) * pi / 12.0f;

    float rawX = 0.0f;
    float rawY = 0.0f;
    float rawZ = 0.0f;
    if (share == 0.0f || share == 1.0f) {
        const float e = 0.38f + 0.24f * std::sin(a);
        rawX = std::cos(a);
        rawY = share == 0.0f ? e : -e;
        rawZ = std::sin(a);
    } else {
        const float dawn = 12.0f * share;
        const float dusk = 24.0f - dawn;
        float u = 0.0f;
        if (dawn <= h && h <= dusk) {
            u = pi * (h - dawn) / (24.0f - 2.0f * dawn);
        } else {
            const float hour = h < dawn ? h + 24.0f : h;
            u = pi + pi * (hour - dusk) / (2.0f * dawn);
        }
        rawX = 0.72f * std::cos(u);
        rawY = std::sin(u);
        rawZ = -0.48f;
    }
    const float s = rawY;
    sky.sunDirection = normalised(rawX, rawY, rawZ);

    if (share < 1.0f) {
        sky.sunUp = s > -0.025f;
        sky.daylight = smoothStep((s + 0.18f) / 0.6f);
        sky.sunlight = smoothStep((s + 0.015f) / 0.335f);
        sky.twilight = smoothStep((s + 0.22f) / 0.205f) * (1.0f - smoothStep((s - 0.08f) / 0.42f));
        sky.sunWarmth = smoothStep((s + 0.18f) / 0.195f) * (1.0f - smoothStep((s - 0.08f) / 0.57f));
        if (share == 0.0f) {
            sky.daylight = 1.0f;
            sky.sunlight = std::max(sky.sunlight, 0.7f);
            sky.twilight = 0.0f;
            sky.sunWarmth = 0.35f * sky.sunWarmth;
        }
    }

    const float p = 2.0f * pi * std::fmod(dayCount, lunarMonthDays) / lunarMonthDays;
    sky.moonPhase = p;
    const float m = a + pi + p;
    sky.moonDirection = normalised(0.72f * std::cos(m), std::sin(m), 0.48f);
    const double full = 0.5 + 0.5 * std::cos(static_cast<double>(p));
    const double height = std::clamp(2.0 * sky.moonDirection.y, 0.0, 1.0);
    sky.moonlight = static_cast<float>(full * height * (1.0 - static_cast<double>(sky.daylight)));
    return sky;
}

}  // namespace korvale
