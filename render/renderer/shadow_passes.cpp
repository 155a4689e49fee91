#include "render/renderer/shadow_passes.h"

// Both passes draw the casters into colour targets cleared to white (the world shader
// packs depth into the colour channels and white reads as farther than everything),
// with blending and back-face culling off. The light matrices are read back from the
// matrix stack inside each pass, so they are exactly what the shader rendered with.
// The passes run before the main pass widens the far clip distance.

#include <algorithm>
#include <cmath>

#include "gfx/draw2d.h"
#include "gfx/draw3d.h"
#include "gfx/image.h"
#include "gfx/math.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "gfx/shader.h"
#include "gfx/shader_variants.h"
#include "gfx/window.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float focusAhead = 24.0f;              // metres ahead of the camera
constexpr float lightDistance = 160.0f;          // metres from the focus towards the light
constexpr float headlightFieldOfView = 58.0f;    // degrees
// Metres a caster's box is widened by before its shadow is swept: the largest map's
// texel (135 m over 1,024) for the rasterizer, as much again for the 3 x 3 filter, the
// receivers' 0.04 m normal offset, and room to spare.
constexpr float casterMargin = 1.0f;

// Halves away from zero, as the snap needs.
double nearestWhole(double value) { return std::round(value); }

struct PassMatrices {
    Matrix view = MatrixIdentity();
    Matrix projection = MatrixIdentity();
};

}  // namespace

int shadowQualityOf(int shadows) { return std::clamp(shadows, 0, 3); }

int32_t sunShadowSide(int quality)
{
    switch (quality) {
    case 1:
        return 1024;
    case 2:
        return 2048;
    case 3:
        return 3072;
    default:
        return 0;
    }
}

float sunShadowBoxWidth(int quality)
{
    switch (quality) {
    case 1:
        return 135.0f;
    case 2:
        return 105.0f;
    case 3:
        return 86.0f;
    default:
        return 0.0f;
    }
}

Camera3D sunShadowCamera(Vector3 focus, Vector3 light, float boxWidth, int32_t side)
{
    const Vector3 right = Vector3Normalize(Vector3{-light.z, 0.0f, light.x});
    const Vector3 second = Vector3Normalize(Vector3CrossProduct(right, light));
    const float texel = side > 0 ? boxWidth / static_cast<float>(side) : 0.0f;
    if (texel > 0.0f) {
        for (const Vector3& axis : {right, second}) {
            const float s = Vector3DotProduct(focus, axis);
            const float n = static_cast<float>(nearestWhole(static_cast<double>(s / texel)));
            focus = Vector3Add(focus, Vector3Scale(axis, n * texel - s));
        }
    }
    Camera3D camera{};
    camera.position = Vector3Add(focus, Vector3Scale(light, lightDistance));
    camera.target = focus;
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = boxWidth;
    camera.projection = CAMERA_ORTHOGRAPHIC;
    return camera;
}

Shader loadShadowCasterShader(const std::string& assetsDirectory)
{
    const std::string vertexFile = assetsDirectory + "/shaders/world.vs";
    const std::string fragmentFile = assetsDirectory + "/shaders/shadow_caster.fs";
    const Shader shader = LoadShaderWithVariants(vertexFile.c_str(), fragmentFile.c_str(), {"OPAQUE_CASTER"});
    // A failed load gives the default program, which would draw colours, not depth.
    if (shader.id == 0 || shader.id == rlGetShaderIdDefault()) {
        UnloadShader(shader);
        return Shader{};
    }
    return shader;
}

RenderTexture2D loadShadowTarget(int32_t side)
{
    const RenderTexture2D target = LoadFloatRenderTexture(side, side);
    SetTextureFilter(target.texture, TEXTURE_FILTER_POINT);
    return target;
}

void Renderer::Impl::updateSunShadowTarget(int shadows)
{
    const int quality = shadowQualityOf(shadows);
    const int32_t side = sunShadowSide(quality);
    if (quality == 0 || side == sunShadowSize) {
        return;
    }
    const RenderTexture2D replacement = loadShadowTarget(side);
    if (replacement.id == 0) {
        // Keep the old target: a pass into a missing one would draw nowhere.
        return;
    }
    UnloadRenderTexture(sunShadowTarget);
    sunShadowTarget = replacement;
    sunShadowSize = side;
}

void Renderer::Impl::renderShadowPasses(const World& world, const Camera3D& camera, int shadows)
{
    const int quality = shadowQualityOf(shadows);
    const Shader shader = worldShader;
    const WorldShaderLocations& l = worldLocations;
    lightViewProj = MatrixIdentity();
    headlightViewProj = MatrixIdentity();

    // What the main pass will show, widened, for the sun pass's casters: taken before
    // any pass target is bound, from the frame buffer the main pass draws into.
    const int frameWidth = rlGetFramebufferWidth();
    const int frameHeight = rlGetFramebufferHeight();
    const bool casterReachKnown = camera.projection == CAMERA_PERSPECTIVE && frameWidth > 0 && frameHeight > 0;
    if (casterReachKnown) {
        sunCasterReach.viewClip =
            widenedViewClip(camera.position, camera.target, camera.up, camera.fovy,
                            static_cast<double>(frameWidth) / static_cast<double>(frameHeight), rlGetCullDistanceNear());
        sunCasterReach.towardLight = Vector3Normalize(frameLight);
        // A shadow falls at most through the light camera's whole depth.
        sunCasterReach.length = static_cast<float>(rlGetCullDistanceFar());
        sunCasterReach.margin = casterMargin;
    }

    // One pass into target from the light camera; returns its view and projection.
    const auto runPass = [&](const RenderTexture2D& target, const Camera3D& lightCamera, int pass) {
        SetShaderValue(shader, l.shadowPass, &pass, SHADER_UNIFORM_INT);
        PassMatrices matrices;
        BeginTextureMode(target);
        ClearBackground(Color{255, 255, 255, 255});
        BeginMode3D(lightCamera);
        matrices.view = rlGetMatrixModelview();
        matrices.projection = rlGetMatrixProjection();
        rlDisableColorBlend();
        rlDisableBackfaceCulling();
        SetMeshShaderOverride(shadowCasterShader);
        // Culled to the light camera's box, not the view: a caster behind the viewer
        // still shades what the viewer sees.
        viewCulling = viewCullingOn;
        sunCasterCulling = viewCullingOn && pass == 1 && casterReachKnown;
        drawWorld(world, true);
        sunCasterCulling = false;
        viewCulling = false;
        SetMeshShaderOverride(Shader{});
        rlEnableBackfaceCulling();
        rlEnableColorBlend();
        EndMode3D();
        EndTextureMode();
        // Draws outside the world pass (glows, ghosts) fade their models again.
        shadowPassActive = false;
        return MatrixMultiply(matrices.view, matrices.projection);
    };

    // Last frame's maps are still bound for the main pass. Drawing into a texture
    // that is bound for sampling is a feedback loop: undefined, and the software
    // rasterizer answers it by finishing all queued work before every draw.
    for (const int unit : {sunShadowUnit, headlightShadowUnit}) {
        rlActiveTextureSlot(unit);
        rlDisableTexture();
    }
    rlActiveTextureSlot(0);

    if (quality != 0 && (frameSky.sunlight > 0.08f || frameSky.moonlight > 0.12f)) {
        const Vector3 forward = Vector3Normalize(Vector3Subtract(camera.target, camera.position));
        const Vec3 cameraWorld = Vec3{camera.position.x, camera.position.y, camera.position.z} + renderOrigin;
        Vector3 focus{camera.position.x + focusAhead * forward.x, 0.0f, camera.position.z + focusAhead * forward.z};
        focus.y = static_cast<float>(
            static_cast<double>(terrainHeight(world.seed, world.generation, cameraWorld.x, cameraWorld.z)) -
            renderOrigin.y);
        sunLightCamera = sunShadowCamera(focus, frameLight, sunShadowBoxWidth(quality), sunShadowSize);
        lightViewProj = runPass(sunShadowTarget, sunLightCamera, 1);
    }

    if (quality != 0 && !headlightProjections.empty() && headlightProjections[0].power > 0.0f) {
        const HeadlightProjection& first = headlightProjections[0];
        Camera3D beam{};
        beam.position = Vector3Scale(Vector3Add(first.left, first.right), 0.5f);
        beam.target = Vector3Add(beam.position, first.direction);
        beam.up = first.up;
        beam.fovy = headlightFieldOfView;
        beam.projection = CAMERA_PERSPECTIVE;
        headlightViewProj = runPass(headlightShadowTarget, beam, 2);
    }

    const int mainPass = 0;
    SetShaderValue(shader, l.shadowPass, &mainPass, SHADER_UNIFORM_INT);
    SetShaderValueMatrix(shader, l.lightViewProj, lightViewProj);
    frameReach.sunViewProj = lightViewProj;
    SetShaderValueMatrix(shader, l.headlightViewProj, headlightViewProj);
    const int sunUnit = sunShadowUnit;
    const int headlightUnit = headlightShadowUnit;
    SetShaderValue(shader, l.shadowMap, &sunUnit, SHADER_UNIFORM_INT);
    rlActiveTextureSlot(sunShadowUnit);
    rlEnableTexture(sunShadowTarget.texture.id);
    rlActiveTextureSlot(0);
    SetShaderValue(shader, l.headlightShadowMap, &headlightUnit, SHADER_UNIFORM_INT);
    rlActiveTextureSlot(headlightShadowUnit);
    rlEnableTexture(headlightShadowTarget.texture.id);
    rlActiveTextureSlot(0);

    // The road mask takes the next unit.
    const int maskUnit = roadMaskUnit;
    SetShaderValue(shader, l.roadMask, &maskUnit, SHADER_UNIFORM_INT);
    rlActiveTextureSlot(roadMaskUnit);
    rlEnableTexture(roadMaskTexture.id);
    rlActiveTextureSlot(0);
    roadMaskTransform = {static_cast<float>(roadMaskOrigin.x - renderOrigin.x),
                         static_cast<float>(roadMaskOrigin.z - renderOrigin.z), 1.0f / 2560.0f};
    SetShaderValue(shader, l.roadMaskTransform, &roadMaskTransform, SHADER_UNIFORM_VEC3);
}

}  // namespace korvale
