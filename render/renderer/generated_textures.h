#pragma once
// Textures the renderer paints itself rather than reading from disk: the two sign
// boards, the glow sprite. Painting is pure CPU work and the same on every run.

#include "gfx/types.h"

namespace korvale {

constexpr int stationSignWidth = 1024;
constexpr int stationSignHeight = 180;
constexpr int dinerSignWidth = 768;
constexpr int dinerSignHeight = 112;
constexpr int glowSize = 64;

// "LAST LIGHT" on a framed board with 350 fixed weathering scratches. RGBA8; the
// caller unloads it.
Image paintStationSignImage();
// "DUSTBOWL  DINER" on an outlined board. RGBA8; the caller unloads it.
Image paintDinerSignImage();
// White, with alpha falling off smoothly from the centre to 0 at 32 pixels.
Image paintGlowImage();

// A flat board: one quad through the four corners (lower left, lower right, upper
// right, upper left), white, material kind 7, with the picture's top row along the
// upper edge so that it reads from the front. Uploaded; main thread.
Model buildSignBoardModel(Vector3 lowerLeft, Vector3 lowerRight, Vector3 upperRight, Vector3 upperLeft);

// Uploads the picture with a full mipmap chain and trilinear filtering, then frees
// the image. Main thread.
Texture2D uploadMipmappedTexture(Image image);

}  // namespace korvale
