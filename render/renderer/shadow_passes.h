#pragma once
// The sun (or moon) and headlight shadow maps: target sizes by quality, the sun
// camera snapped to whole texels so that shadows hold still while the camera moves.

#include <cstdint>
#include <string>

#include "gfx/types.h"

namespace korvale {

// The shadows option clamped to 0..3.
int shadowQualityOf(int shadows);
// Side of the sun shadow target in texels for a quality 1..3; 0 for quality 0.
int32_t sunShadowSide(int quality);
// Width of the sun shadow box in metres for a quality 1..3; 0 for quality 0.
float sunShadowBoxWidth(int quality);
// The orthographic light camera over focus (render space) for the unit light
// direction: the focus moved to the nearest whole texel (box width / side) along the
// light's two cross axes, the camera 160 m towards the light.
Camera3D sunShadowCamera(Vector3 focus, Vector3 light, float boxWidth, int32_t side);
// The program the shadow passes draw casters with: "/shaders/world.vs" with
// "/shaders/shadow_caster.fs" under assetsDirectory. Shader{} when either is missing
// or broken; the passes then draw with the world shader's shadow mode, which writes
// the same depths more slowly. Main thread, window open.
Shader loadShadowCasterShader(const std::string& assetsDirectory);
// A shadow target side x side texels: one float channel of colour, the casters'
// depth written and read whole (a software rasterizer pays for every channel and
// conversion), a depth buffer and point filtering. id 0 when it cannot be made.
RenderTexture2D loadShadowTarget(int32_t side);
// Caster variant for draws no fragment of which is cut out by its alpha.
constexpr unsigned int shadowCasterOpaque = 1;

}  // namespace korvale
