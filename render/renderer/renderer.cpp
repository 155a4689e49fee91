#include "render/renderer/renderer.h"

#include <filesystem>

#include "gfx/image.h"
#include "gfx/shader_variants.h"
#include "render/renderer/frame_lighting.h"
#include "render/renderer/generated_textures.h"
#include "render/renderer/model_library.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/shadow_passes.h"

namespace korvale {

namespace {

void bindAlbedo(ModelEntry& board, Texture2D texture)
{
    if (modelEntryLoaded(board) && board.model.materialCount > 0) {
        board.model.materials[0].maps[MATERIAL_MAP_ALBEDO].texture = texture;
    }
}

}  // namespace

Renderer::Renderer() : impl(std::make_unique<Impl>()) {}

Renderer::~Renderer()
{
    // The handle is empty before the state goes.
    impl.reset();
}

void Renderer::load(const std::string& assetsDirectory)
{
    Impl& r = *impl;
    if (r.loaded) {
        return;
    }

    // 2. Shaders and every uniform location.
    loadWorldAndSkyShaders(assetsDirectory, r.worldShader, r.skyShader, r.worldLocations, r.skyLocations);
    SetShaderVariantPlaceRule(r.worldShader, [&r](const ShaderDrawPlace& place) {
        return r.worldVariantsOn ? worldPlaceVariant(r.frameReach, place.box) | worldKindVariant(place.materialValues)
                                 : 0U;
    });
    r.shadowCasterShader = loadShadowCasterShader(assetsDirectory);
    // A caster no fragment of which can be cut out casts whole.
    SetShaderVariantPlaceRule(r.shadowCasterShader, [&r](const ShaderDrawPlace& place) {
        return r.worldVariantsOn && place.opaque ? shadowCasterOpaque : 0U;
    });

    // 3. Built-in jeep body and the two camp shelters.
    loadJeepAndShelters(r);

    // 4. Service-station building, its painted sign and the board that carries it.
    loadStationBuilding(r);
    r.stationSignTexture = uploadMipmappedTexture(paintStationSignImage());
    r.stationSignModel.model = buildSignBoardModel({-6.5f, 4.92f, 13.86f}, {6.5f, 4.92f, 13.86f},
                                                   {6.5f, 7.2f, 13.86f}, {-6.5f, 7.2f, 13.86f});

    // 5. Wildlife rigs.
    loadWildlifeRigs(r);
    // 6. Part-kind models, their variants and the small pieces drawn on their own.
    loadPartKindLibrary(r);
    // 7. Built-in jeep components.
    loadJeepComponents(r);

    // 8. Diner building variants, the diner's painted sign and its board.
    loadDinerBuildings(r);
    r.dinerSignTexture = uploadMipmappedTexture(paintDinerSignImage());
    r.dinerSignModel.model = buildSignBoardModel({-5.0f, 3.9f, 5.19f}, {5.0f, 3.9f, 5.19f}, {5.0f, 5.36f, 5.19f},
                                                 {-5.0f, 5.36f, 5.19f});

    // 9. Water tower, third landmark, camp fire, small items, trees, hand tools.
    loadLandmarksAndSmallItems(r);
    // 10. Landmark ground pads and medium models.
    loadLandmarkPads(r);

    // 11. The moon and flame pictures when the assets hold them, then the signs onto their
    // boards and the flame onto the fire's sheets, whose outline its alpha gives.
    const std::string moonFile = assetsDirectory + "/textures/moon.png";
    std::error_code ignored;
    if (std::filesystem::exists(moonFile, ignored)) {
        Texture2D moon = LoadTexture(moonFile.c_str());
        if (moon.id != 0) {
            GenTextureMipmaps(&moon);
            SetTextureFilter(moon, TEXTURE_FILTER_TRILINEAR);
        }
        r.moonTexture = moon;
    }
    const std::string flameFile = assetsDirectory + "/hud/flame.png";
    if (std::filesystem::exists(flameFile, ignored)) {
        r.flameTexture = LoadTexture(flameFile.c_str());
        if (r.flameTexture.id != 0) {
            SetTextureFilter(r.flameTexture, TEXTURE_FILTER_BILINEAR);
            SetTextureWrap(r.flameTexture, TEXTURE_WRAP_CLAMP);
            bindAlbedo(r.campFireGlowModel, r.flameTexture);
        }
    }
    bindAlbedo(r.stationSignModel, r.stationSignTexture);
    bindAlbedo(r.dinerSignModel, r.dinerSignTexture);

    // 12. Near, medium and far site models, building-piece boxes and props.
    loadSitesAndProps(r);
    // 13. Finishing of the library: world shader, bounds, distance copies.
    finishModelLibrary(r);
    // 14. Garment models.
    loadGarmentModels(r);

    // 15. Shadow targets, then the glow sprite.
    r.sunShadowTarget = loadShadowTarget(initialSunShadowSize);
    r.sunShadowSize = initialSunShadowSize;
    r.headlightShadowTarget = loadShadowTarget(headlightShadowSize);
    r.glowTexture = r.makeGlowTexture();

    r.loaded = true;
}

bool Renderer::loaded() const
{
    return impl->loaded;
}

int32_t Renderer::wildlifeDrawnCount() const
{
    return impl->wildlifeDrawn;
}

void Renderer::beginAimCache()
{
    impl->aimCacheEnabled = true;
    impl->aimCache.clear();
}

void Renderer::endAimCache()
{
    impl->aimCacheEnabled = false;
    impl->aimCache.clear();
}

Texture2D Renderer::Impl::makeGlowTexture()
{
    const Image image = paintGlowImage();
    const Texture2D texture = LoadTextureFromImage(image);
    SetTextureFilter(texture, TEXTURE_FILTER_BILINEAR);
    UnloadImage(image);
    return texture;
}

}  // namespace korvale
