// The character screen's turntable: the posed, clothed avatar drawn orthographically
// into its own render target with a small shader that needs no world lighting (key
// and rim light, a cloth weave and a skin grain), on a clear background, then
// stretched into the caller's rectangle. The target is remade only when its clamped
// size changes; the shader is made on first use.

#include <algorithm>
#include <cmath>
#include <string>

#include "gfx/draw2d.h"
#include "gfx/draw3d.h"
#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "gfx/shader.h"
#include "gfx/window.h"
#include "render/mesh/mesh_builder.h"
#include "render/models/avatar_model.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/character_state.h"

namespace korvale {

namespace {

// Normals stay in model space: the figure is drawn unturned at the origin while the camera circles
// it, so the lights are fixed to the figure and not to the viewer. The material kind travels in
// the x of the second texture coordinate.
constexpr const char* previewVertexShader = R"(#version 330
in vec3 vertexPosition;
in vec3 vertexNormal;
in vec4 vertexColor;
in vec2 vertexTexCoord;
in vec2 vertexTexCoord2;
uniform mat4 mvp;
out vec3 n;
out vec4 color;
out vec2 uv;
out float kind;
out vec3 pos;
void main()
{
    n = vertexNormal;
    color = vertexColor;
    uv = vertexTexCoord;
    kind = vertexTexCoord2.x;
    pos = vertexPosition;
    gl_Position = mvp * vec4(vertexPosition, 1.0);
}
)";

// The fragment shader's head and body; previewFragmentShader() puts the material
// kinds it tints by between them, taken from MaterialKind.
constexpr const char* previewFragmentHead = "#version 330\n";
// The cloth test must come first, since the skin test is also a lower bound and would catch higher
// kinds. The 0.5 margin absorbs interpolation error in kind. The first cloth factor runs from
// 0.885 to 1.035 and the second from 0.93 to 1.02, so the weave only shades the vertex colour.
// Normals of back faces are flipped because the preview is drawn without culling.
constexpr const char* previewFragmentBody = R"(in vec3 n;
in vec4 color;
in vec2 uv;
in float kind;
in vec3 pos;
out vec4 finalColor;
float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}
float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    float a = mix(hash(i), hash(i + vec2(1.0, 0.0)), f.x);
    float b = mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), f.x);
    return mix(a, b, f.y);
}
void main()
{
    vec3 normal = normalize(n);
    if (!gl_FrontFacing) {
        normal = -normal;
    }
    vec3 base = color.rgb;
    if (kind > avatarClothKind - 0.5) {
        float weave = sin(uv.x * 460.0) * sin(uv.y * 590.0);
        base *= 0.92 + 0.035 * weave + 0.08 * noise(uv * 83.0);
        base *= 0.93 + 0.09 * noise(uv * 9.0);
    } else if (kind > skinKind - 0.5) {
        base *= 0.98 + 0.035 * noise(uv * 83.0);
    }
    float k = max(0.0, dot(normal, normalize(vec3(-0.5, 0.8, -0.7))));
    float r = max(0.0, dot(normal, normalize(vec3(0.6, 0.2, 0.7))));
    finalColor = vec4(base * (vec3(0.44, 0.46, 0.48) + vec3(0.72, 0.65, 0.52) * k + vec3(0.20, 0.24, 0.27) * r),
                      color.a);
}
)";

std::string previewFragmentShader()
{
    // The version line has to precede the constants, which is why the head is separate. Appending
    // .0 turns an integer kind into a float literal: 7 becomes 7.0.
    return std::string(previewFragmentHead) + "const float skinKind = " + std::to_string(kindValue(MaterialKind::Skin))
           + ".0;\nconst float avatarClothKind = " + std::to_string(kindValue(MaterialKind::AvatarCloth)) + ".0;\n"
           + previewFragmentBody;
}

constexpr int minTargetWidth = 128;
constexpr int maxTargetWidth = 768;
constexpr int minTargetHeight = 128;
constexpr int maxTargetHeight = 1024;

// Union of the two boxes; a model without meshes adds nothing.
BoundingBox previewBounds(const AvatarModel& avatar)
{
    BoundingBox box{};
    bool any = false;
    for (const AvatarMeshSlot* slot : {&avatar.body, &avatar.head}) {
        if (!slot->hasMesh()) {
            continue;
        }
        const BoundingBox b = GetModelBoundingBox(slot->model);
        // The first box replaces the empty one instead of merging with it, which would always pull
        // the origin into the bounds.
        if (!any) {
            box = b;
            any = true;
            continue;
        }
        box.min = {std::fmin(box.min.x, b.min.x), std::fmin(box.min.y, b.min.y), std::fmin(box.min.z, b.min.z)};
        box.max = {std::fmax(box.max.x, b.max.x), std::fmax(box.max.y, b.max.y), std::fmax(box.max.z, b.max.z)};
    }
    return box;
}

}  // namespace

void Renderer::drawCharacterPreview(const CharacterState& state, float x, float y, float width, float height,
                                    float turn, float clock)
{
    Impl& r = *impl;
    // The negated comparisons also turn away NaN sizes.
    if (!r.loaded || !(width >= 1.0f) || !(height >= 1.0f)) {
        return;
    }
    if (r.previewShader.id == 0) {
        r.previewShader = LoadShaderFromMemory(previewVertexShader, previewFragmentShader().c_str());
        if (r.previewShader.locs != nullptr) {
            r.previewShader.locs[SHADER_LOC_VERTEX_TEXCOORD02] =
                GetShaderLocationAttrib(r.previewShader, "vertexTexCoord2");
        }
    }

    // Capped before the cast, because converting a float too large for int is undefined. A width
    // of 50 gives 128, 300.7 gives 300 and 2000 gives 768.
    const int targetWidth = std::clamp(static_cast<int>(std::min(width, 65536.0f)), minTargetWidth, maxTargetWidth);
    const int targetHeight =
        std::clamp(static_cast<int>(std::min(height, 65536.0f)), minTargetHeight, maxTargetHeight);
    // Compares clamped sizes, so growing a rectangle already past the maximum does not remake the
    // target.
    if (r.previewTarget.id == 0 || r.previewTarget.texture.width != targetWidth ||
        r.previewTarget.texture.height != targetHeight) {
        if (r.previewTarget.id != 0) {
            UnloadRenderTexture(r.previewTarget);
        }
        r.previewTarget = LoadRenderTexture(targetWidth, targetHeight);
        SetTextureFilter(r.previewTarget.texture, TEXTURE_FILTER_BILINEAR);
    }

    buildAvatarModel(r.previewAvatar, state, r.previewShader, false, false, clock, 0.0f, 0.0f, false, -1, nullptr, 0,
                     nullptr);

    const BoundingBox box = previewBounds(r.previewAvatar);
    const Vector3 centre{(box.min.x + box.max.x) / 2.0f, (box.min.y + box.max.y) / 2.0f,
                         (box.min.z + box.max.z) / 2.0f};
    const Vector3 size{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    Camera3D camera{};
    // At turn 0 the camera stands on the -z side, facing the figure's front; a quarter turn moves
    // it to +x. The 0.07 m rise tilts the view down by about one degree.
    camera.position = {centre.x + 3.5f * std::sin(turn), centre.y + 0.07f, centre.z - 3.5f * std::cos(turn)};
    camera.target = centre;
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.projection = CAMERA_ORTHOGRAPHIC;
    const float seenWidth = std::fabs(std::cos(turn)) * size.x + std::fabs(std::sin(turn)) * size.z;
    // In orthographic mode fovy is the visible height in world units, so the width is converted by
    // the target's aspect and the larger need wins. For a box 0.6 wide and 1.8 high at turn 0 in a
    // 256 by 512 target, width needs 1.416 and height 2.016, so 2.016 is used.
    camera.fovy = std::fmax(1.18f * seenWidth * static_cast<float>(targetHeight) / static_cast<float>(targetWidth),
                            1.12f * size.y);

    BeginTextureMode(r.previewTarget);
    ClearBackground(Color{0, 0, 0, 0});
    BeginMode3D(camera);
    // Shows the inner side of open cloth. Culling is global state, so it must be switched back on
    // before other drawing.
    rlDisableBackfaceCulling();
    DrawModel(r.previewAvatar.body.model, Vector3{0.0f, 0.0f, 0.0f}, 1.0f, WHITE);
    DrawModel(r.previewAvatar.head.model, Vector3{0.0f, 0.0f, 0.0f}, 1.0f, WHITE);
    rlEnableBackfaceCulling();
    EndMode3D();
    EndTextureMode();

    // Render textures are stored bottom row first; the negative height turns the picture upright.
    const Rectangle source{0.0f, 0.0f, static_cast<float>(targetWidth), -static_cast<float>(targetHeight)};
    DrawTexturePro(r.previewTarget.texture, source, Rectangle{x, y, width, height}, Vector2{0.0f, 0.0f}, 0.0f, WHITE);
}

}  // namespace korvale
