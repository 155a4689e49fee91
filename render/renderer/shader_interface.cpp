/*
 * Binds the world and sky shaders to records of uniform locations and picks which compiled-out
 * variant of the world shader suits a draw. Two tables pair each uniform's name with a pointer
 * into the caller's record, and the loader walks them to look up the names and store the answers
 * in place. For the world shader it resolves the scalars, writes neutral starting values through
 * them, then resolves the light and contact elements. The variant functions stand apart from
 * loading: they turn frame state or a set of material kinds into bits.
 */
#include "render/renderer/shader_interface.h"

#include <algorithm>
#include <initializer_list>

#include "gfx/shader.h"
#include "gfx/shader_variants.h"

namespace korvale {

namespace {

// Appends one entry per element, named as GLSL names it: a count of 4 with prefix
// "characterContact" gives "characterContact[0]" to "characterContact[3]". The stored pointers
// lead into elements, so that storage must stay put while the list is in use.
void addArray(std::vector<std::pair<std::string, int32_t*>>& names, const char* prefix, int32_t* elements,
              int count)
{
    for (int i = 0; i < count; ++i) {
        names.emplace_back(std::string(prefix) + "[" + std::to_string(i) + "]", &elements[i]);
    }
}

// The light and contact tables; the extra-headlight arrays go by their first element
// like the scalars.
bool lightOrContactElement(const std::string& name)
{
    // "lampRange[3]" passes; "eyePosition" has no bracket and "extraHeadlightRight[0]" has the
    // excluded prefix, so both count as scalars. A new array whose name starts with "extra" would
    // join the scalar round too.
    return name.find('[') != std::string::npos && !name.starts_with("extra");
}

}  // namespace

// The entries point into l, so the list is usable only while that record lives at the same
// address. A field left out of this table is never resolved by the loader's loops: a scalar then
// stays at -1, but an array element stays at 0, which can be a real location.
std::vector<std::pair<std::string, int32_t*>> worldShaderLocationNames(WorldShaderLocations& l)
{
    std::vector<std::pair<std::string, int32_t*>> names = {
        {"eyePosition", &l.eyePosition},
        {"localCharacterClipRadius", &l.localCharacterClipRadius},
        {"sunDirection", &l.sunDirection},
        {"fogColor", &l.fogColor},
        {"mountainAtmosphere", &l.mountainAtmosphere},
        {"sunlight", &l.sunlight},
        {"daylight", &l.daylight},
        {"sunWarmth", &l.sunWarmth},
        {"moonlight", &l.moonlight},
        {"timeSeconds", &l.timeSeconds},
        {"firePosition", &l.firePosition},
        {"firePower", &l.firePower},
        {"headlightLeft", &l.headlightLeft},
        {"headlightRight", &l.headlightRight},
        {"headlightDirection", &l.headlightDirection},
        {"headlightPower", &l.headlightPower},
        {"extraHeadlightCount", &l.extraHeadlightCount},
        {"extraHeadlightLeftPower[0]", &l.extraHeadlightLeftPower},
        {"extraHeadlightRight[0]", &l.extraHeadlightRight},
        {"extraHeadlightDirection[0]", &l.extraHeadlightDirection},
        {"ghostPass", &l.ghostPass},
        {"shadowQuality", &l.shadowQuality},
        {"shadowEnabled", &l.shadowEnabled},
        {"shadowPass", &l.shadowPass},
        {"lightViewProj", &l.lightViewProj},
        {"headlightViewProj", &l.headlightViewProj},
        {"shadowMap", &l.shadowMap},
        {"headlightShadowMap", &l.headlightShadowMap},
        {"roadMask", &l.roadMask},
        {"roadMaskTransform", &l.roadMaskTransform},
        {"materialOrigin", &l.materialOrigin},
        {"materialScale", &l.materialScale},
        {"bodyworkState", &l.bodyworkState},
        {"bodyworkPaint", &l.bodyworkPaint},
        {"bodyworkCoordinateScale", &l.bodyworkCoordinateScale},
        {"bodyworkCoordinateOrigin", &l.bodyworkCoordinateOrigin},
        {"domeEmission", &l.domeEmission},
        {"vehicleLampEmission", &l.vehicleLampEmission},
        {"brakeLampEmission", &l.brakeLampEmission},
        {"reverseLampEmission", &l.reverseLampEmission},
        {"detailCoverage", &l.detailCoverage},
        {"detailComplement", &l.detailComplement},
        {"domeCount", &l.domeCount},
        {"characterContactCount", &l.characterContactCount},
    };
    addArray(names, "characterContact", l.characterContact.data(), maxCharacterContacts);
    // The four tables share one slot index, so slot 31 adds "domePosition[31]" through
    // "lampRange[31]" together. Each of them needs maxLampSlots elements.
    for (int i = 0; i < maxLampSlots; ++i) {
        const std::string index = "[" + std::to_string(i) + "]";
        names.emplace_back("domePosition" + index, &l.domePosition[i]);
        names.emplace_back("domeDirection" + index, &l.domeDirection[i]);
        names.emplace_back("lampColorPower" + index, &l.lampColorPower[i]);
        names.emplace_back("lampRange" + index, &l.lampRange[i]);
    }
    return names;
}

// Holds scalars only, so one pass resolves the whole record. As with the world table, the pointers
// lead into l.
std::vector<std::pair<std::string, int32_t*>> skyShaderLocationNames(SkyShaderLocations& l)
{
    return {
        {"forwardDirection", &l.forwardDirection},
        {"rightDirection", &l.rightDirection},
        {"upDirection", &l.upDirection},
        {"sunDirection", &l.sunDirection},
        {"fogColor", &l.fogColor},
        {"moonDirection", &l.moonDirection},
        {"moonPhase", &l.moonPhase},
        {"timeSeconds", &l.timeSeconds},
        {"hasMoonTexture", &l.hasMoonTexture},
        {"sunlight", &l.sunlight},
        {"twilight", &l.twilight},
        {"sunWarmth", &l.sunWarmth},
        {"sunEnabled", &l.sunEnabled},
        {"aspect", &l.aspect},
        {"fieldOfView", &l.fieldOfView},
        {"screenSize", &l.screenSize},
        {"moonTexture", &l.moonTexture},
        {"cloudMotion", &l.cloudMotion},
        {"cloudEvolution", &l.cloudEvolution},
        {"cloudCoverage", &l.cloudCoverage},
        {"moonlight", &l.moonlight},
    };
}

// With both off the result is 2 | 4 = 6. worldKindVariant can set the bodywork bit as well, so
// masks must be joined with OR; adding them could carry into another bit.
unsigned int worldVariantMask(bool headlightsLit, bool bodyworkOn)
{
    return (headlightsLit ? 0U : worldVariantNoHeadlights) | (bodyworkOn ? 0U : worldVariantNoBodywork);
}

// Starts from no bits and adds one for each kind of work the set rules out. Terrain alone (kinds =
// 1) gives 1 + 128 + 256 + 4 + 512 = 901; metal alone (kinds = 8) gives 64 + 128 + 256 + 4 = 452.
unsigned int worldKindVariant(std::uint64_t kinds)
{
    // A kind must lie in 0 to 63, since shifting a 64-bit value further is undefined.
    const auto has = [kinds](int kind) { return ((kinds >> kind) & 1U) != 0; };
    const auto hasAny = [&has](std::initializer_list<int> list) {
        return std::any_of(list.begin(), list.end(), has);
    };
    unsigned int mask = 0;
    // Equality, not a bit test: terrain with rock (kinds = 3) must keep the rock work.
    if (kinds == std::uint64_t{1} << materialTerrain) {
        mask |= worldVariantTerrainOnly;
    }
    if (!has(materialTerrain)) {
        mask |= worldVariantNoTerrainKind;
    }
    if (!hasAny({materialRock, materialWood, materialFur, materialRust})) {
        mask |= worldVariantNoPatternKinds;
    }
    if (!has(materialFlame)) {
        mask |= worldVariantNoFlame;
    }
    if (!hasAny({materialBodyworkEdge, materialBodywork})) {
        mask |= worldVariantNoBodywork;
        // Nested because bodywork is itself shiny: the shine work may go only when bodywork and
        // the three other shiny kinds are all absent.
        if (!hasAny({materialMetal, materialGlass, materialWater})) {
            mask |= worldVariantNoShine;
        }
    }
    return mask;
}

void loadWorldAndSkyShaders(const std::string& assetsDirectory, Shader& worldShader, Shader& skyShader,
                            WorldShaderLocations& world, SkyShaderLocations& sky)
{
    const std::string vertexFile = assetsDirectory + "/shaders/world.vs";
    const std::string fragmentFile = assetsDirectory + "/shaders/world.fs";
    // The names stand in the order of the worldVariant bits, from 1 for TERRAIN_ONLY to 1024 for
    // NO_SUN_SHADOW; keep the two in step when adding one.
    worldShader = LoadShaderWithVariants(vertexFile.c_str(), fragmentFile.c_str(),
                                         {"TERRAIN_ONLY", "NO_HEADLIGHTS", "NO_BODYWORK", "NO_FIRE", "NO_LAMPS",
                                          "NO_CONTACT", "NO_TERRAIN_KIND", "NO_PATTERN_KINDS", "NO_FLAME",
                                          "NO_SHINE", "NO_SUN_SHADOW"});
    world.materialOrigin = GetShaderLocation(worldShader, "materialOrigin");
    const std::string skyFile = assetsDirectory + "/shaders/sky.fs";
    // The same order as the skyVariant bits 1, 2 and 4.
    skyShader = LoadShaderWithVariants(nullptr, skyFile.c_str(), {"BELOW_HORIZON", "NO_MOON", "NO_STARS"});

    // The array elements are looked up after the scalars so that the initial values
    // below go out before the light tables are known; the order has no other effect.
    for (auto& [name, location] : worldShaderLocationNames(world)) {
        if (!lightOrContactElement(name)) {
            *location = GetShaderLocation(worldShader, name.c_str());
        }
    }
    for (auto& [name, location] : skyShaderLocationNames(sky)) {
        *location = GetShaderLocation(skyShader, name.c_str());
    }

    // Uniforms start at zero once a program is linked, so without these writes the coordinate
    // scale and the detail coverage would be 0 rather than 1 until a draw set them.
    const Vector4 noBodywork{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector3 unitScale{1.0f, 1.0f, 1.0f};
    const Vector3 noOrigin{0.0f, 0.0f, 0.0f};
    const float fullCoverage = 1.0f;
    const int firstSide = 0;
    SetShaderValue(worldShader, world.bodyworkState, &noBodywork, SHADER_UNIFORM_VEC4);
    SetShaderValue(worldShader, world.bodyworkCoordinateScale, &unitScale, SHADER_UNIFORM_VEC3);
    SetShaderValue(worldShader, world.bodyworkCoordinateOrigin, &noOrigin, SHADER_UNIFORM_VEC3);
    SetShaderValue(worldShader, world.detailCoverage, &fullCoverage, SHADER_UNIFORM_FLOAT);
    SetShaderValue(worldShader, world.detailComplement, &firstSide, SHADER_UNIFORM_INT);

    // Builds the list afresh; its pointers reach the same record, so the scalars found earlier are
    // kept.
    for (auto& [name, location] : worldShaderLocationNames(world)) {
        if (lightOrContactElement(name)) {
            *location = GetShaderLocation(worldShader, name.c_str());
        }
    }

    if (worldShader.locs != nullptr) {
        worldShader.locs[SHADER_LOC_MATRIX_MODEL] = GetShaderLocation(worldShader, "matModel");
        worldShader.locs[SHADER_LOC_MATRIX_NORMAL] = GetShaderLocation(worldShader, "matNormal");
        // A per-vertex input, hence the attribute query: a uniform lookup would not find it.
        worldShader.locs[SHADER_LOC_VERTEX_TEXCOORD02] = GetShaderLocationAttrib(worldShader, "vertexTexCoord2");
    }
}

}  // namespace korvale
