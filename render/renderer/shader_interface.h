#pragma once
// What the program feeds the world and sky shaders: one location per uniform,
// named as the uniform, resolved once at set-up. A location of -1 (a name the
// program lacks) ignores every write, so a shader may leave out any of them.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gfx/types.h"

namespace korvale {

constexpr int maxLampSlots = 32;
constexpr int maxCharacterContacts = 4;
constexpr int maxExtraHeadlights = 7;

// Texture units the frame binds for the world shader.
constexpr int sunShadowUnit = 10;
constexpr int headlightShadowUnit = 11;
constexpr int roadMaskUnit = 12;

// Variant bits of the world shader: each compiles out work a draw cannot use.
constexpr unsigned int worldVariantTerrainOnly = 1;  // every fragment is terrain (by material kinds)
constexpr unsigned int worldVariantNoHeadlights = 2;  // no vehicle lamp shines
constexpr unsigned int worldVariantNoBodywork = 4;    // the bodywork treatment is off
// Chosen per draw, or per run of a long mesh, by where it lands (a place rule).
constexpr unsigned int worldVariantNoFire = 8;      // the camp fire's light cannot reach it
constexpr unsigned int worldVariantNoLamps = 16;    // no lamp's light can reach it
constexpr unsigned int worldVariantNoContact = 32;  // no contact shading can reach it
constexpr unsigned int worldVariantNoSunShadow = 1024;  // the sun's shadow map does not reach it
// Chosen by the material kinds a draw's fragments may read.
constexpr unsigned int worldVariantNoTerrainKind = 64;   // no terrain
constexpr unsigned int worldVariantNoPatternKinds = 128; // no rock, wood, fur or rust
constexpr unsigned int worldVariantNoFlame = 256;        // no flame sheet
constexpr unsigned int worldVariantNoShine = 512;        // nothing shiny: no metal, glass, water or bodywork

// Material kinds the mesh builders write and the world shader treats apart.
constexpr int materialTerrain = 0;
constexpr int materialRock = 1;
constexpr int materialWood = 2;
constexpr int materialMetal = 3;
constexpr int materialFlame = 8;
constexpr int materialWater = 17;
constexpr int materialFur = 19;
constexpr int materialBodyworkEdge = 20;
constexpr int materialBodywork = 21;
constexpr int materialGlass = 24;
constexpr int materialRust = 25;
// The world shader's bits for a draw whose fragments read only the material kinds set
// in kinds (bit k for kind k): the work of every other kind is compiled out.
unsigned int worldKindVariant(std::uint64_t kinds);
// The bits the frame's state selects; the others come from the place rule.
unsigned int worldVariantMask(bool headlightsLit, bool bodyworkOn);

// Variant bits of the sky shader, for the parts of the screen that cannot show the work.
constexpr unsigned int skyVariantBelowHorizon = 1;  // every ray points below the horizon
constexpr unsigned int skyVariantNoMoon = 2;        // the moon's disc cannot show
constexpr unsigned int skyVariantNoStars = 4;       // the day leaves no star

struct WorldShaderLocations {
    // Per-frame values.
    int32_t eyePosition = -1;
    int32_t localCharacterClipRadius = -1;
    int32_t sunDirection = -1;
    int32_t fogColor = -1;
    int32_t mountainAtmosphere = -1;
    int32_t sunlight = -1;
    int32_t daylight = -1;
    int32_t sunWarmth = -1;
    int32_t moonlight = -1;
    int32_t timeSeconds = -1;
    int32_t firePosition = -1;
    int32_t firePower = -1;
    int32_t headlightLeft = -1;
    int32_t headlightRight = -1;
    int32_t headlightDirection = -1;
    int32_t headlightPower = -1;
    int32_t ghostPass = -1;
    int32_t shadowQuality = -1;
    int32_t shadowEnabled = -1;
    int32_t shadowPass = -1;
    int32_t lightViewProj = -1;
    int32_t headlightViewProj = -1;
    int32_t shadowMap = -1;
    int32_t headlightShadowMap = -1;
    // Further headlight pairs: a count and the first element of each array.
    int32_t extraHeadlightCount = -1;
    int32_t extraHeadlightLeftPower = -1;
    int32_t extraHeadlightRight = -1;
    int32_t extraHeadlightDirection = -1;
    int32_t roadMask = -1;
    int32_t roadMaskTransform = -1;
    // Per-model material and bodywork values.
    int32_t materialOrigin = -1;
    int32_t materialScale = -1;
    int32_t domeEmission = -1;
    int32_t domeCount = -1;
    int32_t detailCoverage = -1;
    int32_t detailComplement = -1;
    int32_t vehicleLampEmission = -1;
    int32_t brakeLampEmission = -1;
    int32_t reverseLampEmission = -1;
    int32_t bodyworkState = -1;
    int32_t bodyworkPaint = -1;
    int32_t bodyworkCoordinateScale = -1;
    int32_t bodyworkCoordinateOrigin = -1;
    // One location per element; 0 until resolved.
    std::array<int32_t, maxLampSlots> lampColorPower{};
    std::array<int32_t, maxLampSlots> lampRange{};
    std::array<int32_t, maxLampSlots> domePosition{};
    std::array<int32_t, maxLampSlots> domeDirection{};
    int32_t characterContactCount = -1;
    std::array<int32_t, maxCharacterContacts> characterContact{};
};

struct SkyShaderLocations {
    int32_t forwardDirection = -1;
    int32_t rightDirection = -1;
    int32_t upDirection = -1;
    int32_t sunDirection = -1;
    int32_t fogColor = -1;
    int32_t moonDirection = -1;
    int32_t moonPhase = -1;
    int32_t timeSeconds = -1;
    int32_t hasMoonTexture = -1;
    int32_t sunlight = -1;
    int32_t twilight = -1;
    int32_t sunWarmth = -1;
    int32_t sunEnabled = -1;
    int32_t aspect = -1;
    int32_t fieldOfView = -1;
    int32_t screenSize = -1;
    int32_t moonTexture = -1;
    int32_t cloudMotion = -1;
    int32_t cloudEvolution = -1;
    int32_t cloudCoverage = -1;
    int32_t moonlight = -1;
};

// Every location of the record with the uniform name it is looked up by, in lookup
// order ("lampRange[31]" and the like for the array elements).
std::vector<std::pair<std::string, int32_t*>> worldShaderLocationNames(WorldShaderLocations& locations);
std::vector<std::pair<std::string, int32_t*>> skyShaderLocationNames(SkyShaderLocations& locations);

// Loads "/shaders/world.vs" + "/shaders/world.fs" and, on the default vertex stage,
// "/shaders/sky.fs" under assetsDirectory; resolves every location, writes the
// neutral bodywork and detail values and points the world shader's model-matrix,
// normal-matrix and second-texture-coordinate slots at "matModel", "matNormal" and
// "vertexTexCoord2". Missing or broken files give the default program, whose
// locations all come out -1. Main thread, window open.
void loadWorldAndSkyShaders(const std::string& assetsDirectory, Shader& worldShader, Shader& skyShader,
                            WorldShaderLocations& world, SkyShaderLocations& sky);

}  // namespace korvale
