/*
 * Renders a model into a small off-screen texture, picks the model that stands for an item kind,
 * and measures whether a part's attachment faces lie on its model. An icon request goes from the
 * item kind to a library model and then to the picture routine, which frames the model by its
 * bounding box and accepts a null model. The face check works on the CPU from the mesh arrays: a
 * box test first, then for some part kinds a point-to-triangle distance over the whole model. Both
 * paths read the same part model slots, and drawing borrows their materials for a moment.
 */
#include "render/renderer/item_icons.h"

// Icons and the attachment-face check. Both picture operations draw the shared
// library models outside the world pass: they swap the world shader for rlgl's
// default one so pictures come out unlit, and hand every material its shader back.

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "gfx/draw2d.h"
#include "gfx/draw3d.h"
#include "gfx/image.h"
#include "gfx/math.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "gfx/window.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/clothing.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr int pictureSize = 128;

// Squared distance from p to the segment a..b.
float segmentDistanceSqr(Vector3 p, Vector3 a, Vector3 b)
{
    const Vector3 ab = Vector3Subtract(b, a);
    const float lengthSqr = Vector3DotProduct(ab, ab);
    float t = 0.0f;
    // A segment of almost no length would divide by zero; t stays 0 and the distance is taken to
    // a.
    if (lengthSqr > 1e-12f) {
        t = std::clamp(Vector3DotProduct(Vector3Subtract(p, a), ab) / lengthSqr, 0.0f, 1.0f);
    }
    const Vector3 closest = Vector3Add(a, Vector3Scale(ab, t));
    return Vector3LengthSqr(Vector3Subtract(p, closest));
}

// Squared distance from p to the triangle. The nearest point lies either on an edge or inside the
// face, so the three edge distances are the starting value and the plane distance replaces them
// only when p projects inside.
float triangleDistanceSqr(Vector3 p, Vector3 a, Vector3 b, Vector3 c)
{
    float best = std::min({segmentDistanceSqr(p, a, b), segmentDistanceSqr(p, b, c), segmentDistanceSqr(p, c, a)});
    const Vector3 n = Vector3CrossProduct(Vector3Subtract(b, a), Vector3Subtract(c, a));
    const float nn = Vector3DotProduct(n, n);
    // A sliver with almost no area has no usable normal, so its edge distances stand alone.
    if (nn > 1e-16f) {
        // n is not normalised, so side carries a factor |n|. With a = (0,0,0), b = (2,0,0), c =
        // (0,2,0) and p 3 above the face, n = (0,0,4), side = 12, nn = 16, and side * side / nn =
        // 9, the square of 3.
        const float side = Vector3DotProduct(n, Vector3Subtract(p, a));
        const Vector3 q = Vector3Subtract(p, Vector3Scale(n, side / nn));
        // q is inside when it lies on the inner side of all three edges. The comparison is with
        // the triangle's own normal, so either winding works.
        const auto inner = [&](Vector3 from, Vector3 to) {
            return Vector3DotProduct(Vector3CrossProduct(Vector3Subtract(to, from), Vector3Subtract(q, from)), n)
                >= 0.0f;
        };
        if (inner(a, b) && inner(b, c) && inner(c, a)) {
            best = std::min(best, side * side / nn);
        }
    }
    return best;
}

Vector3 meshVertex(const Mesh& mesh, int index)
{
    const float* v = mesh.vertices + static_cast<std::size_t>(index) * 3;
    return {v[0], v[1], v[2]};
}

}  // namespace

// The caller owns the returned texture and must unload it. A null or empty model still yields a
// valid, fully transparent picture. Call it outside any other texture mode, because ending this
// one returns drawing to the default framebuffer.
RenderTexture2D drawItemPicture(const Model* model, Vector3 scale, Color tint, bool thumbnail)
{
    RenderTexture2D target = LoadRenderTexture(pictureSize, pictureSize);
    BeginTextureMode(target);
    ClearBackground(Color{0, 0, 0, 0});
    if (model != nullptr && model->meshCount > 0) {
        const BoundingBox box = GetModelBoundingBox(*model);
        const Vector3 size = Vector3Subtract(box.max, box.min);
        const Vector3 centre = Vector3Scale(Vector3Add(box.min, box.max), 0.5f);

        // Copying a Model copies only its pointer to the materials, so the swap reaches the shared
        // entry. Each shader is saved by index and must be put back before the function ends, or
        // later world drawing would use the default one.
        std::vector<Shader> saved(static_cast<std::size_t>(std::max(model->materialCount, 0)));
        for (int i = 0; i < model->materialCount; ++i) {
            saved[static_cast<std::size_t>(i)] = model->materials[i].shader;
            model->materials[i].shader = Shader{rlGetShaderIdDefault(), rlGetShaderLocsDefault()};
        }

        // In an orthographic camera fovy is the height of the view in world units. The scaled box
        // diagonal plus 15 percent fits the box from any angle: a box of 3 by 4 by 0 has diagonal
        // 5 and gets a view of 5.75.
        float view = 1.15f * Vector3Length({size.x * scale.x, size.y * scale.y, size.z * scale.z});
        // The floor of 5 cm keeps a tiny or flat-scaled thumbnail from collapsing the view to
        // nothing.
        if (thumbnail) {
            view = std::max(view, 0.05f);
        }
        Camera3D camera{};
        camera.target = {centre.x * scale.x, centre.y * scale.y, centre.z * scale.z};
        camera.position = Vector3Add(camera.target, {view, 0.75f * view, view});
        camera.up = {0.0f, 1.0f, 0.0f};
        camera.fovy = view;
        camera.projection = CAMERA_ORTHOGRAPHIC;

        BeginMode3D(camera);
        // Thin models may show the back of single-sided faces to this fixed camera; culling is
        // switched on again right after the draw.
        rlDisableBackfaceCulling();
        // A copy carries the scale, so the shared entry's own transform never moves.
        Model drawn = *model;
        // Here the scale replaces the model's transform. Without thumbnail, scale affects the
        // framing only, so such callers should pass ones.
        if (thumbnail) {
            drawn.transform = MatrixScale(scale.x, scale.y, scale.z);
        }
        DrawModel(drawn, {0.0f, 0.0f, 0.0f}, 1.0f, tint);
        rlEnableBackfaceCulling();
        EndMode3D();

        for (int i = 0; i < model->materialCount; ++i) {
            model->materials[i].shader = saved[static_cast<std::size_t>(i)];
        }
    }
    EndTextureMode();
    SetTextureFilter(target.texture, TEXTURE_FILTER_BILINEAR);
    return target;
}

// Distance from the point to the nearest triangle, in the space of the mesh vertices; the model's
// transform is not applied. It visits every triangle and takes one square root at the end. A model
// without usable triangles gives infinity, which fails any upper limit.
float pointModelDistance(const ModelEntry& entry, float x, float y, float z)
{
    const Vector3 p{x, y, z};
    float best = std::numeric_limits<float>::infinity();
    for (int m = 0; m < entry.model.meshCount; ++m) {
        const Mesh& mesh = entry.model.meshes[m];
        if (mesh.vertices == nullptr) {
            continue;
        }
        for (int t = 0; t < mesh.triangleCount; ++t) {
            int ia = t * 3;
            int ib = t * 3 + 1;
            int ic = t * 3 + 2;
            // Without an index array, each three consecutive vertices form a triangle.
            if (mesh.indices != nullptr) {
                ia = mesh.indices[ia];
                ib = mesh.indices[ib];
                ic = mesh.indices[ic];
            }
            if (ia >= mesh.vertexCount || ib >= mesh.vertexCount || ic >= mesh.vertexCount) {
                continue;  // a damaged index never reads past the vertex array
            }
            best = std::min(best, triangleDistanceSqr(p, meshVertex(mesh, ia), meshVertex(mesh, ib),
                                                      meshVertex(mesh, ic)));
        }
    }
    return std::sqrt(best);
}

// Returns a pointer into the renderer's own storage, not to be freed, or null when the kind has no
// picture. The slot may still be unloaded; the picture routine handles that through its mesh count
// test.
const Model* Renderer::Impl::iconModel(int32_t itemKind) const
{
    if (isClothingKind(itemKind)) {
        // The garment array must follow the order of the clothing item kinds, with the canvas cap
        // at index 0.
        return &garmentModels[static_cast<std::size_t>(itemKind - kindValue(ItemKind::CanvasCap))].model;
    }
    if (itemKind == kindValue(ItemKind::DomeLight)) {
        return nullptr;  // a dome light's picture is its light, which an icon cannot show
    }
    // Any kind that maps to a part takes that part's model, so the switch below is reached only by
    // loose items.
    const int32_t partKind = partKindForItem(itemKind);
    if (partKind != noPartKind) {
        return &partKindModels[static_cast<std::size_t>(partKind)].model;
    }
    switch (itemKind) {
    case kindValue(ItemKind::SmallChestHardware): return &chestHardwareModel.model;
    case kindValue(ItemKind::DryWood): return &dryWoodModel.model;
    case kindValue(ItemKind::CampRadio): return &campRadioModel.model;
    case kindValue(ItemKind::Stone): return &stoneModel.model;
    case kindValue(ItemKind::BuckshotShells): return &shotgunShellModel.model;
    default: return nullptr;
    }
}

RenderTexture2D Renderer::renderItemIcon(int itemKind)
{
    return drawItemPicture(impl->iconModel(itemKind), {1.0f, 1.0f, 1.0f}, WHITE, false);
}

// True only when every attachment face centre lies within 12 mm of the model's bounding box and,
// for the kinds chosen below, within 15 mm of its surface. An invalid kind or an unloaded slot
// gives false.
bool Renderer::attachFacesWithinModel(int partKind)
{
    if (partKind < 0 || partKind >= partKindSlotCount) {
        return false;
    }
    const ModelEntry& slot = impl->partKindModels[static_cast<std::size_t>(partKind)];
    if (!modelEntryLoaded(slot)) {
        return false;
    }
    const BoundingBox box = GetModelBoundingBox(slot.model);
    constexpr float boxMargin = 0.012f;
    constexpr float surfaceMargin = 0.015f;
    // The roadster's parts and the jeep's stock parts are modelled to sit on their
    // faces, so their faces must also touch the surface.
    const bool onSurface = (partKind >= kindValue(PartKind::RoadsterFloor) && partKind <= kindValue(PartKind::RoadsterSoftTop))
                            || (partKind >= kindValue(PartKind::Wheel) && partKind <= kindValue(PartKind::RadarScreen));
    Part part;
    part.kind = partKind;
    for (const AttachFace& face : attachFaces(part)) {
        const float cx = static_cast<float>(face.centre.x);
        const float cy = static_cast<float>(face.centre.y);
        const float cz = static_cast<float>(face.centre.z);
        // The box test is cheap and runs first, sparing the walk over all triangles for a face
        // that is plainly outside.
        if (cx < box.min.x - boxMargin || cx > box.max.x + boxMargin || cy < box.min.y - boxMargin
            || cy > box.max.y + boxMargin || cz < box.min.z - boxMargin || cz > box.max.z + boxMargin) {
            return false;
        }
        // Written as a negated comparison so that a NaN distance fails the check too.
        if (onSurface && !(pointModelDistance(slot, cx, cy, cz) <= surfaceMargin)) {
            return false;
        }
    }
    return true;
}

// Draws the part at the origin under whatever camera and render state the caller has set, so it
// belongs inside an active 3D mode. False means nothing was drawn.
bool Renderer::drawModelSlot(int partKind)
{
    if (partKind < 0 || partKind >= partKindSlotCount) {
        return false;
    }
    const ModelEntry& slot = impl->partKindModels[static_cast<std::size_t>(partKind)];
    if (!modelEntryLoaded(slot)) {
        return false;
    }
    DrawModel(slot.model, {0.0f, 0.0f, 0.0f}, 1.0f, WHITE);
    return true;
}

}  // namespace korvale
