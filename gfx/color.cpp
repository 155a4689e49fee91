/*
 * Builds, packs, compares and blends 8-bit RGBA colours using integer channel arithmetic, with no
 * shared state.
 */
#include "gfx/color.h"

Color Fade(Color color, float alpha)
{
    const float a = alpha < 0.0f ? 0.0f : (alpha > 1.0f ? 1.0f : alpha);
    // The cast truncates: alpha 0.5 gives 127.5, stored as 127.
    return {color.r, color.g, color.b, static_cast<unsigned char>(255.0f * a)};
}

Color ColorAlpha(Color color, float alpha)
{
    return Fade(color, alpha);
}

Color GetColor(unsigned int hexValue)
{
    return {static_cast<unsigned char>((hexValue >> 24) & 0xff), static_cast<unsigned char>((hexValue >> 16) & 0xff),
            static_cast<unsigned char>((hexValue >> 8) & 0xff), static_cast<unsigned char>(hexValue & 0xff)};
}

int ColorToInt(Color color)
{
    // Red of 128 or more sets the sign bit and gives a negative int; converted back to unsigned,
    // it still unpacks in GetColor.
    return static_cast<int>((static_cast<unsigned int>(color.r) << 24) | (static_cast<unsigned int>(color.g) << 16) |
                            (static_cast<unsigned int>(color.b) << 8) | static_cast<unsigned int>(color.a));
}

Color ColorAlphaBlend(Color dst, Color src, Color tint)
{
    // Adding 1 makes a full tint exact: 200 * 256 >> 8 is 200, while tint 0 gives 200 >> 8 = 0.
    const unsigned int sr = src.r * (tint.r + 1u) >> 8;
    const unsigned int sg = src.g * (tint.g + 1u) >> 8;
    const unsigned int sb = src.b * (tint.b + 1u) >> 8;
    const unsigned int sa = src.a * (tint.a + 1u) >> 8;
    if (sa == 0) {
        return dst;
    }
    if (sa == 255) {
        return {static_cast<unsigned char>(sr), static_cast<unsigned char>(sg), static_cast<unsigned char>(sb), 255};
    }
    // Porter-Duff "over" in 0..255 integer steps.
    const unsigned int outA = sa + dst.a * (255u - sa) / 255u;
    // Each colour is weighted by its alpha, then divided by outA, which cannot be zero here
    // because sa is at least 1.
    auto channel = [&](unsigned int s, unsigned int d) {
        return static_cast<unsigned char>((s * sa + d * dst.a * (255u - sa) / 255u) / outA);
    };
    return {channel(sr, dst.r), channel(sg, dst.g), channel(sb, dst.b), static_cast<unsigned char>(outA)};
}

bool ColorIsEqual(Color col1, Color col2)
{
    return col1.r == col2.r && col1.g == col2.g && col1.b == col2.b && col1.a == col2.a;
}
