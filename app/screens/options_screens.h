#pragma once
// The options pages (OPTIONS, GRAPHICS & DISPLAY, AUDIO & CAMERA COMFORT) are App
// members; the choices they show that are worth naming on their own live here.

#include <cstdint>
#include <string>

#include "gfx/types.h"

namespace korvale {

struct World;

// Mouse sensitivity after one "-" (direction -1) or "+" (+1) press: 0.02 per step,
// kept within 0.02..0.5.
float steppedSensitivity(float sensitivity, int32_t direction);

// The survival panel's caption for the session.
std::string survivalPanelTitle(bool online, bool journeyOpen);

// A heat button: sets the level in the open World (null = the new-world form's level)
// and, with a world open, clears its heat stress when the level goes to 0 or rises.
void chooseHeatLevel(World* openWorld, int32_t& formLevel, int32_t level);

// The anti-aliasing status line under the two choices, with its colour.
struct AntiAliasingStatus {
    std::string text;
    Color colour{};
};
AntiAliasingStatus antiAliasingStatus(int32_t chosen, int32_t session);

}  // namespace korvale
