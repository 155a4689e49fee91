#pragma once
// Colour helpers.

#include "gfx/types.h"

// The colour with alpha = 255 × alpha, alpha clamped to 0..1.
Color Fade(Color color, float alpha);
Color ColorAlpha(Color color, float alpha);
// 0xRRGGBBAA.
Color GetColor(unsigned int hexValue);
int ColorToInt(Color color);
// src over dst, src first multiplied by tint.
Color ColorAlphaBlend(Color dst, Color src, Color tint);
bool ColorIsEqual(Color col1, Color col2);
