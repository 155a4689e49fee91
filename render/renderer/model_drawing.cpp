/*
 * Draws single models with the world shader, choosing detail copy, paint and glow on the way. The
 * posing functions, such as drawHeldItem and drawLightFixture, hand a transform to drawModelEntry,
 * which looks the model up in lodPairs by address, picks one copy or blends two, and passes them
 * to drawSlot for culling and the DrawModel call. Bodywork takes a longer path: drawCachedModel
 * finds the key, loads paint and coordinate mapping into the shader, swaps in the variant from
 * cachedModel and then calls drawModelEntry. Keys and detail pairs both hang on the address of a
 * slot, so callers pass the slot itself, not a copy of its Model.
 */
#include "render/renderer/model_drawing.h"

// Every model of the scene reaches the screen through drawSlot. Per-model shader
// values are global state of the world shader, so each primitive that moves one
// away from neutral (coverage 1, complement 0, bodywork state zero, no dome
// emission) puts it back before it returns. Level of detail is chosen by the
// distance from the camera divided by the transform's largest axis scale, so a model
// drawn larger keeps its detail farther out; a shadow pass never dithers.

#include <algorithm>
#include <array>
#include <cmath>

#include "gfx/math.h"
#include "gfx/mesh_bounds.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "gfx/shader.h"
#include "render/models/hand_weapon_pose.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/character_state.h"
#include "sim/construction/light_sources.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"

namespace korvale {

namespace {

// The lengths of the three tables are powers of two because bodyworkPaintColor masks its index (&
// 3 or & 7). A table of another length needs a new mask, or entries go unused or the index runs
// past the end. Reordering entries repaints existing identities.
constexpr std::array<Color, 4> busPaints{{{190, 151, 55, 255}, {179, 143, 55, 255}, {192, 165, 89, 255},
                                          {171, 142, 65, 255}}};
constexpr std::array<Color, 8> vehiclePaints{{{134, 125, 91, 255}, {77, 109, 128, 255}, {154, 145, 112, 255},
                                              {131, 61, 45, 255}, {111, 126, 119, 255}, {74, 99, 76, 255},
                                              {157, 151, 130, 255}, {98, 103, 107, 255}}};
constexpr std::array<Color, 4> sheetPaints{{{135, 145, 139, 255}, {155, 152, 135, 255}, {113, 130, 129, 255},
                                            {149, 153, 149, 255}}};
constexpr Color roadsterPaint{27, 66, 50, 255};

// Keys fall into bands that are tested by range, so a new key must land in the right one. The
// sheet keys have to stay the highest, since drawCachedModel treats every key from
// corrugatedSheetKey upward as a sheet.
constexpr int32_t jeepBodyKey = 1;
constexpr int32_t jeepHoodKey = 2;
constexpr int32_t hoodPartKey = 3;
constexpr int32_t flaggedDoorKey = 1000;
constexpr int32_t corrugatedSheetKey = 2000;
constexpr int32_t flatSheetKey = 2001;
// Serves both as the index into jeepComponentModels and as the argument of jeepComponentOffset, so
// the two must keep the same numbering.
constexpr int32_t jeepHoodSlot = 7;

// Level-of-detail bands, scaled metres.
constexpr float fullDetailLimit = 65.0f;
// Equals the end of the second blend in drawModelEntry (150 + 30), so the far copy is already at
// full coverage when the plain far draw takes over. Changing one without the other makes a visible
// jump.
constexpr float farDetailStart = 180.0f;
// Lies between the end of the first blend (65 + 20 = 85) and the start of the second (150). On
// both sides of 120 the medium copy is drawn alone, so the change of pair does not show.
constexpr float mediumPairLimit = 120.0f;
// Used by drawDetailCrossfade alone, whose blend therefore spans 50 around its switch distance;
// the pairs in drawModelEntry have their own widths of 20 and 30.
constexpr float crossfadeHalfWidth = 25.0f;
constexpr const Color opaqueWhite{255, 255, 255, 255};
constexpr Vector3 unitScale{1.0f, 1.0f, 1.0f};

// Zero means the kind is not bodywork. For the rest the key is the kind less 27, so kind 84
// becomes key 57, the first of the roadster paints in bodyworkPaintColor; renumbering PartKind
// shifts those ranges too.
int32_t bodyworkKindKey(int32_t kind)
{
    const bool bodywork = (kind >= kindValue(PartKind::BusFrame) && kind <= kindValue(PartKind::TrailerTailgate))
                          || kind == kindValue(PartKind::BusSkirtCompartment)
                          || kind == kindValue(PartKind::BusCompartmentDoor)
                          || kind == kindValue(PartKind::BusWheelArch)
                          || kind == kindValue(PartKind::ReferenceBusFrame)
                          || (kind >= kindValue(PartKind::RoadsterFloor)
                          && kind <= kindValue(PartKind::RoadsterDashboard))
                          || (kind >= kindValue(PartKind::RoadsterLeftFrontWing)
                              && kind <= kindValue(PartKind::RoadsterSoftTop));
    return bodywork ? kind - 27 : 0;
}

}  // namespace

// Identifies a model by comparing addresses, so a copied Model, a distance copy or any other model
// outside these slots gets 0. The single slots are tested first: the Hood slot is also an element
// of partKindModels, and the loop at the end would give it the key of its kind instead of
// hoodPartKey.
int32_t bodyworkModelKey(const Renderer::Impl& r, const Model* model)
{
    if (model == &r.jeepBodyModel.model) {
        return jeepBodyKey;
    }
    if (model == &r.jeepComponentModels[jeepHoodSlot].model) {
        return jeepHoodKey;
    }
    if (model == &r.partKindModels[kindValue(PartKind::Hood)].model) {
        return hoodPartKey;
    }
    if (model == &r.flaggedBusDoorModel.model) {
        return flaggedDoorKey;
    }
    for (const auto& sheet : r.sheetModels) {
        if (&sheet->model == model) {
            return sheet->partKind == kindValue(PartKind::CorrugatedMetalSheet) ? corrugatedSheetKey : flatSheetKey;
        }
    }
    for (std::size_t slot = 0; slot < r.partKindModels.size(); ++slot) {
        if (model == &r.partKindModels[slot].model) {
            const auto kind = static_cast<int32_t>(slot);
            if (kind == kindValue(PartKind::CorrugatedMetalSheet)) {
                return corrugatedSheetKey;
            }
            if (kind == kindValue(PartKind::FlatMetalSheet)) {
                return flatSheetKey;
            }
            return bodyworkKindKey(kind);
        }
    }
    return 0;
}

namespace {

void setFloat(const Renderer::Impl& r, int32_t location, float value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_FLOAT);
}

void setInt(const Renderer::Impl& r, int32_t location, int value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_INT);
}

void setVec3(const Renderer::Impl& r, int32_t location, Vector3 value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_VEC3);
}

void setVec4(const Renderer::Impl& r, int32_t location, Vector4 value)
{
    SetShaderValue(r.worldShader, location, &value, SHADER_UNIFORM_VEC4);
}

// The first model drawn with coverage w, the second with the rest, then neutral.
bool crossfade(Renderer::Impl& r, const Model& first, const Model& second, float w, Color tint,
               const Matrix& transform)
{
    setFloat(r, r.worldLocations.detailCoverage, w);
    setInt(r, r.worldLocations.detailComplement, 0);
    // Goes straight to drawSlot because the two copies are already chosen; drawModelEntry would
    // pick a detail level again.
    const bool firstDrawn = r.drawSlot(first, tint, transform);
    setInt(r, r.worldLocations.detailComplement, 1);
    const bool secondDrawn = r.drawSlot(second, tint, transform);
    setFloat(r, r.worldLocations.detailCoverage, 1.0f);
    setInt(r, r.worldLocations.detailComplement, 0);
    // Both results are stored before they are combined, so the short circuit of || cannot skip the
    // second draw.
    return firstDrawn || secondDrawn;
}

float columnLength(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

Vector3 toFloats(const Vec3& v)
{
    return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

// The products are truncated, not rounded: 255 * 0.42 gives 107. Factors must stay within 0 to 1,
// as a larger product would not fit the byte. Alpha is kept.
Color scaledTint(Color tint, float r, float g, float b)
{
    return {static_cast<unsigned char>(static_cast<int>(tint.r * r)), static_cast<unsigned char>(static_cast<int>(tint.g * g)),
            static_cast<unsigned char>(static_cast<int>(tint.b * b)), tint.a};
}

}  // namespace

Color bodyworkPaintColor(int32_t key, uint32_t identity)
{
    // The fold brings bits 13 to 15 down onto the three lowest, so identities that differ only
    // there can still get different paints: identity 8192 gives h = 8193 and vehicle paint 1,
    // while identity 0 gives paint 0. Sheets use bits 4 and 5 of the unfolded identity, so 0x30
    // picks sheet paint 3.
    const uint32_t h = identity ^ (identity >> 13);
    if ((key >= 57 && key <= 65) || (key >= 68 && key <= 71)) {
        return roadsterPaint;
    }
    if ((key >= 1 && key <= 3) || key == 11 || key == 12 || (key >= 1000 && key <= 1999)) {
        return vehiclePaints[h & 7u];
    }
    if (key >= 2000) {
        return sheetPaints[(identity >> 4) & 3u];
    }
    return busPaints[h & 3u];
}

namespace {

// The render-space box of every mesh of model placed by transform under the current
// matrix stack; false when a mesh's uploaded positions are not known.
bool placedBoxOf(const Model& model, const Matrix& transform, BoundingBox& out)
{
    // Matrix order matters: the model's own transform applies first, then the current stack, which
    // is how DrawModel will place the vertices.
    const Matrix placement = MatrixMultiply(transform, rlGetMatrixTransform());
    bool any = false;
    for (int i = 0; i < model.meshCount; ++i) {
        const detail::UploadedBounds* known = detail::uploadedBoundsOf(model.meshes[i].vaoId);
        if (known == nullptr) {
            // One unknown mesh spoils the whole answer, since a box around only some of the meshes
            // could lead to culling a caster whose remaining part still matters. The caller must
            // ignore out after false, as it may hold a partial box.
            return false;
        }
        const BoundingBox placed = TransformBoundingBox(known->box, placement);
        out = any ? BoundingBox{Vector3Min(out.min, placed.min), Vector3Max(out.max, placed.max)} : placed;
        any = true;
    }
    return any;
}

}  // namespace

// False comes back only for a model without meshes. The tests run from view culling to shadow
// culling to the watcher, so drawWatcher hears only of models that really go to DrawModel.
bool Renderer::Impl::drawSlot(const Model& model, Color tint, const Matrix& transform)
{
    if (model.meshCount <= 0) {
        return false;
    }
    // DrawModel takes the model by value: the slot's own transform stays the identity.
    Model placed = model;
    placed.transform = transform;
    // A culled model still counts as drawn: culling only skips what the view cannot show.
    if (viewCulling && IsModelOutsideClipVolume(placed, Vector3{0.0f, 0.0f, 0.0f}, 1.0f)) {
        return true;
    }
    BoundingBox box{};
    // Left to right order carries the rule: without known bounds placedBoxOf is false, the reach
    // test is skipped and the model is drawn.
    if (sunCasterCulling && placedBoxOf(model, transform, box) && casterShadowOutOfView(box, sunCasterReach)) {
        return true;
    }
    if (drawWatcher) {
        drawWatcher(model, transform);
    }
    DrawModel(placed, Vector3{0.0f, 0.0f, 0.0f}, 1.0f, tint);
    return true;
}

bool Renderer::Impl::drawModelEntry(const Model* model, Color tint, Vector3 materialScale, const Matrix& transform)
{
    if (model == nullptr || model->meshCount <= 0) {
        return false;
    }
    // Unlike coverage and emission, this value is not put back afterwards; each call sets its own
    // before anything is drawn.
    setVec3(*this, worldLocations.materialScale, materialScale);
    const auto pair = lodPairs.find(model);
    if (pair == lodPairs.end()) {
        return drawSlot(*model, tint, transform);
    }
    // The floor of 1 means a model scaled down does not lose detail sooner than one at full size.
    // With a largest axis scale of 2, a model 120 away counts as 60 and still gets full detail.
    const float s = std::max({1.0f, columnLength(transform.m0, transform.m1, transform.m2),
                              columnLength(transform.m4, transform.m5, transform.m6),
                              columnLength(transform.m8, transform.m9, transform.m10)});
    const Vector3 t{transform.m12, transform.m13, transform.m14};
    const float d = Vector3Distance(t, cameraPosition) / s;
    if (d < fullDetailLimit) {
        return drawSlot(*model, tint, transform);
    }
    if (d > farDetailStart) {
        return drawSlot(pair->second.far, tint, transform);
    }
    const bool nearPair = d < mediumPairLimit;
    const Model& first = nearPair ? *model : pair->second.medium;
    const Model& second = nearPair ? pair->second.medium : pair->second.far;
    const float k = nearPair ? 65.0f : 150.0f;
    const float l = nearPair ? 20.0f : 30.0f;
    // Coverage falls from 1 at k to 0 at k + l. In the near pair a distance of 75 gives 1 - 10 /
    // 20 = 0.5; in the far pair 165 gives 1 - 15 / 30 = 0.5.
    const float w = std::clamp(1.0f - (d - k) / l, 0.0f, 1.0f);
    // Outside the blend one copy has all the coverage, so a single draw is enough. In a shadow
    // pass the same test picks the copy with the larger share, which switches at 75 and 165.
    if (shadowPassActive || w <= 0.0f || w >= 1.0f) {
        return drawSlot(w > 0.5f ? first : second, tint, transform);
    }
    return crossfade(*this, first, second, w, tint, transform);
}

void Renderer::Impl::drawModelAt(const Model* model, Color tint, float yaw, const Vec3& position)
{
    drawModelEntry(model, tint, unitScale, poseTransform(yaw, 0.0f, 0.0f, position));
}

void Renderer::Impl::drawCachedModel(const Model* model, Color tint, int32_t key, Vector3 materialScale,
                                     const Matrix& transform, const Finish& finish)
{
    if (model == nullptr || model->meshCount <= 0) {
        return;
    }
    // The key is taken from the model as passed in, before cachedModel replaces it by a variant
    // whose address need not be a known slot. A key given by the caller wins over the model's own.
    const int32_t ownKey = bodyworkModelKey(*this, model);
    const int32_t k = key != 0 ? key : ownKey;
    // Seed 0 leaves jeep, bus and roadster parts without bodywork state, drawn as plain models.
    // Sheets go on even with seed 0, because their crop still has to be mapped below.
    if (k == 0 || (finish.weatherSeed == 0 && k < corrugatedSheetKey)) {
        drawModelEntry(model, tint, materialScale, transform);
        return;
    }
    if (key != 0 && ownKey == 0) {
        // A ModelEntry is its model alone, as every slot and resolved model is.
        lastKeyedBodyworkModel = reinterpret_cast<const ModelEntry*>(model);
        lastKeyedBodyworkKey = key;
    }
    const uint32_t identity = finish.weatherSeed;
    // The low 16 bits of the seed become a number from 0 to about 897.8. The fourth component is
    // the on switch, from which worldBodyworkOn is derived.
    const Vector4 state{static_cast<float>(identity & 0xFFFFu) * 0.0137f, finish.wearA, finish.wearB, 1.0f};
    const Color paint = bodyworkPaintColor(k, identity);
    const Vector3 paintValue{paint.r / 255.0f, paint.g / 255.0f, paint.b / 255.0f};
    Vector3 coordinateScale = unitScale;
    Vector3 coordinateOrigin{0.0f, 0.0f, 0.0f};
    if (k == jeepHoodKey) {
        coordinateOrigin = toFloats(jeepComponentOffset(jeepHoodSlot));
    } else if (k == hoodPartKey) {
        // Maps the loose hood part onto the space of the jeep's own hood: the ratio of the two
        // sizes stretches the part's coordinates to the jeep hood's box, and the origin is that
        // box's centre moved by the component offset. A box 1.5 wide over a part 1.2 wide gives a
        // scale of 1.25.
        const BoundingBox b = modelBoundsOf(&jeepComponentModels[jeepHoodSlot].model);
        Part hood;
        hood.kind = kindValue(PartKind::Hood);
        const Vector3 size = toFloats(partSize(hood));
        coordinateScale = {(b.max.x - b.min.x) / size.x, (b.max.y - b.min.y) / size.y, (b.max.z - b.min.z) / size.z};
        const Vector3 offset = toFloats(jeepComponentOffset(jeepHoodSlot));
        coordinateOrigin = {offset.x + (b.min.x + b.max.x) / 2.0f, offset.y + (b.min.y + b.max.y) / 2.0f,
                            offset.z + (b.min.z + b.max.z) / 2.0f};
    } else if (k >= corrugatedSheetKey) {
        const float u = static_cast<float>(finish.cropOrigin.x);
        const float v = static_cast<float>(finish.cropOrigin.y);
        const float w = static_cast<float>(finish.cropSize.x);
        const float h = static_cast<float>(finish.cropSize.y);
        coordinateScale = {w, 1.0f, h};
        // The origin is the centre of the crop measured from the centre of the whole sheet. A full
        // sheet (origin 0, size 1) gives 0.5 + 0 - 0.5 = 0; the upper half of an axis (origin 0.5,
        // size 0.5) gives 0.25 + 0.5 - 0.5 = 0.25. The crop's y runs along the model's z.
        coordinateOrigin = {w / 2.0f + u - 0.5f, 0.0f, h / 2.0f + v - 0.5f};
    }
    setVec4(*this, worldLocations.bodyworkState, state);
    worldBodyworkOn = state.w > 0.5f;
    selectWorldVariant();
    setVec3(*this, worldLocations.bodyworkPaint, paintValue);
    setVec3(*this, worldLocations.bodyworkCoordinateScale, coordinateScale);
    setVec3(*this, worldLocations.bodyworkCoordinateOrigin, coordinateOrigin);
    const Model* variant = cachedModel(model, finish);
    drawModelEntry(variant, tint, materialScale, transform);
    // Paint, scale and origin keep their last values; switching the state off is what returns the
    // shader to neutral for the next model.
    setVec4(*this, worldLocations.bodyworkState, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    worldBodyworkOn = false;
    selectWorldVariant();
}

void Renderer::Impl::drawDetailCrossfade(const Model* nearModel, const Model* farModel, bool noFade, float distance,
                                         float switchDistance, const Matrix& transform)
{
    const float d = distance;
    const float sw = switchDistance;
    // With noFade the near model is used at every distance. Otherwise a switch distance of 100
    // means near alone below 75, far alone above 125, and in between a share for the near model,
    // such as (125 - 110) / 50 = 0.3 at 110.
    if (noFade || d < sw - crossfadeHalfWidth) {
        drawModelEntry(nearModel, opaqueWhite, unitScale, transform);
        return;
    }
    if (d > sw + crossfadeHalfWidth) {
        drawModelEntry(farModel, opaqueWhite, unitScale, transform);
        return;
    }
    const float w = std::clamp((sw + crossfadeHalfWidth - d) / (2.0f * crossfadeHalfWidth), 0.0f, 1.0f);
    setFloat(*this, worldLocations.detailCoverage, w);
    setInt(*this, worldLocations.detailComplement, 0);
    drawModelEntry(nearModel, opaqueWhite, unitScale, transform);
    setInt(*this, worldLocations.detailComplement, 1);
    drawModelEntry(farModel, opaqueWhite, unitScale, transform);
    setFloat(*this, worldLocations.detailCoverage, 1.0f);
    setInt(*this, worldLocations.detailComplement, 0);
}

void Renderer::Impl::drawHeldItem(const CharacterState& character, const HandWeaponPose& pose, const Matrix& transform)
{
    if (!pose.handsClosed) {
        return;
    }
    const Matrix a = composeTransforms(transform, pose.weapon);
    // Any weapon kind other than the pump shotgun is drawn as the machete. The pump is posed
    // relative to the weapon and slides along its z axis, while the shell hangs from the
    // character's transform through foreEnd.
    if (character.combat.weaponKind == kindValue(ItemKind::PumpShotgun)) {
        drawModelEntry(&shotgunReceiverModel.model, opaqueWhite, unitScale, a);
        drawModelEntry(&shotgunPumpModel.model, opaqueWhite, unitScale,
                       composeTransforms(a, MatrixTranslate(0.0f, 0.0f, pose.pumpTravel)));
        if (pose.shellInHand) {
            drawModelEntry(&shotgunShellModel.model, opaqueWhite, unitScale, composeTransforms(transform, pose.foreEnd));
        }
        return;
    }
    drawModelEntry(&partKindModels[kindValue(PartKind::Machete)].model, opaqueWhite, unitScale, a);
}

bool Renderer::Impl::drawCarriedLamp(const ItemRecord& lamp, const Matrix& lampPose, bool shown, const Matrix& transform)
{
    if (!shown || !isUsableCampLamp(lamp)) {
        return false;
    }
    // Only the intensity of this light is used, so a default LampPose will do; the drawn position
    // comes from lampPose. An intensity of 0.8 gives an emission of 2.0.
    const LightSource light = carriedLampLight(lamp, LampPose{});
    setFloat(*this, worldLocations.domeEmission, 2.5f * light.intensity);
    drawModelEntry(&partKindModels[kindValue(PartKind::HangingCampLamp)].model, opaqueWhite, unitScale,
        composeTransforms(transform, lampPose));
    setFloat(*this, worldLocations.domeEmission, 0.0f);
    return true;
}

void Renderer::Impl::drawLightFixture(int32_t lightKind, const std::array<float, 5>& tubes, bool lit, Color tint,
                                      float intensity, const Matrix& transform)
{
    if (lightKind < 0 || lightKind >= partKindSlotCount) {
        return;
    }
    setFloat(*this, worldLocations.domeEmission, lit
        && lightKind == kindValue(PartKind::HangingCampLamp) ? 2.5f * intensity : 0.0f);
    drawModelEntry(&partKindModels[static_cast<std::size_t>(lightKind)].model, tint, unitScale, transform);
    setFloat(*this, worldLocations.domeEmission, 0.0f);
    if (lightKind != kindValue(PartKind::FluorescentTroffer)) {
        return;
    }
    // The first element of tubes is the percentage for the whole fixture, the other four are one
    // percentage per tube. A negative value marks an empty holder, which adds nothing to the total
    // and is skipped in the drawing loop.
    const float f = std::clamp(tubes[0] / 100.0f, 0.0f, 1.0f);
    float total = 0.0f;
    for (int i = 1; i <= 4; ++i) {
        total += std::max(tubes[static_cast<std::size_t>(i)], 0.0f);
    }
    // The factor 0.0025 makes four tubes at 100 in a fixture at 100 add up to 1. Two such tubes
    // give 0.5, so an intensity of 0.25 yields a brightness of 0.5 and an emission of 1.2 for each
    // tube. The test for a positive total prevents a division by zero.
    total = f * total * 0.0025f;
    const float brightness = total > 0.0f ? std::clamp(intensity / total, 0.0f, 1.0f) : 0.0f;
    const Color dimmed = scaledTint(tint, 0.42f, 0.44f, 0.43f);
    for (int i = 0; i < 4; ++i) {
        const float condition = tubes[static_cast<std::size_t>(i) + 1];
        if (condition < 0.0f) {
            continue;
        }
        const float c = std::clamp(condition / 100.0f, 0.0f, 1.0f);
        // A worn tube that still works glows at no less than 15 percent of the full share; a tube
        // at 0 stays in its holder, dark and in the dimmed tint.
        const float emission = c > 0.0f && lit ? f * std::max(c, 0.15f) * 2.4f * brightness : 0.0f;
        setFloat(*this, worldLocations.domeEmission, emission);
        const Matrix at = composeTransforms(
            transform, MatrixTranslate(-0.215f + 0.1433333f * static_cast<float>(i), -0.026f, 0.0f));
        drawModelEntry(&partKindModels[kindValue(PartKind::FluorescentTube)].model, c > 0.0f ? tint : dimmed,
            unitScale, at);
    }
    setFloat(*this, worldLocations.domeEmission, 0.0f);
}

}  // namespace korvale
