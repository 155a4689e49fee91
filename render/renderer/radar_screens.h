#pragma once
// Radar screen displays: the channel and distance label, rings, cross, sweep and the
// nearest beacon's blip, drawn on the face of the jeep's radar screen and of every
// radar screen part near the camera. Labels are small text textures kept first in,
// first out.

#include <cstddef>
#include <string>

#include "gfx/types.h"

namespace korvale {

struct Part;
struct World;

constexpr std::size_t maxLabelTextures = 32;
constexpr float radarDisplayReach = 20.0f;  // metres from the camera, exclusive

struct LabelTexture {
    std::string text;
    Texture2D texture{};  // owned by the renderer
};

// "CH: <channel>, <whole metres> m", or "CH: <channel>, --" without a beacon
// (distance < 0).
std::string radarLabelText(int channel, double horizontalDistance);
// Where face point (u, v) (metres, the rings' centre at 0, 0) of the screen lies in
// render space; screen null for the jeep's radar component. box: the reference box of
// the jeep's radar-screen model; a part's mapping needs all three extents above 0.
Vector3 radarFacePoint(const World& world, const Part* screen, const BoundingBox& box, float u, float v);

}  // namespace korvale
