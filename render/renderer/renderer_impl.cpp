// Construction starts the horizon worker and touches nothing else outside the
// record, so a renderer can be made and destroyed without a window. Destruction: what
// drawing and streaming made, loaded or not (thumbnails, bandit, player and remote
// avatars, wildlife rigs); then the streaming build is awaited (its failure swallowed:
// the batch is discarded either way) and the stream models go; then, for a loaded
// renderer only, every set-up resource and cache in release order; finally the
// members go in reverse order, the horizon worker stopping its thread before its
// queue goes, so queued jobs never run.

#include "render/renderer/renderer_impl.h"

#include <system_error>

#include "gfx/image.h"
#include "gfx/model.h"
#include "gfx/shader.h"

namespace korvale {

namespace {

// Puts the rig back to the state of one never built: parts, then skin, then the pose bookkeeping.
// The rig object itself stays, as it is a member of the renderer's record.
void releaseRig(CreatureRig& rig)
{
    for (ModelEntry& part : rig.parts) {
        // A part slot that holds no model is skipped, so a rig that was never built passes through
        // without an unload here.
        if (modelEntryLoaded(part)) {
            UnloadModel(part.model);
        }
        // Emptying the entry makes a second release find nothing to unload.
        part = ModelEntry{};
    }
    rig.releaseSkin();
    rig.poseUpdates = 0;
    rig.lastPoseKey = CreaturePoseKey{};
}

}  // namespace

Renderer::Impl::Impl()
{
    // Members are initialised before this body runs, so the worker sees a complete horizon record.
    // It keeps that member's address, so the record must stay where it was built; copying is
    // deleted and Renderer holds it by pointer.
    try {
        horizon.thread = std::thread(&Impl::workerMain, &horizon);
    } catch (const std::system_error& error) {
        // The error code is passed on unchanged, so a caller can still tell why no thread could be
        // started; only the text is replaced. The destructor does not run after this throw, just
        // those of the members.
        throw std::system_error(error.code(), "thread constructor failed");
    }
}

Renderer::Impl::~Impl()
{
    for (ThumbnailEntry& thumbnail : thumbnails) {
        if (thumbnail.texture.id != 0) {
            UnloadRenderTexture(thumbnail.texture);
            thumbnail.texture = RenderTexture2D{};
        }
    }
    for (auto& [id, bandit] : banditActors) {
        releaseAvatarModel(bandit.avatar);
    }
    releaseAvatarModel(localAvatar);
    releaseAvatarModel(previewAvatar);
    releaseAvatarModel(firstPersonAvatar);
    for (auto& [playerId, view] : remoteActors) {
        releaseAvatarModel(view.avatar);
    }
    releaseRig(jackrabbitRig);
    releaseRig(coyoteRig);
    releaseRig(preservedCoyoteRig);

    // A future with no build behind it must not be asked for a result, hence the test. get blocks
    // until the build has ended, and the batch it returns dies at the end of the try block.
    if (streamBuild.valid()) {
        try {
            std::unique_ptr<StreamBatch> unused = streamBuild.get();
        } catch (...) {
            // A failed build has nothing to release; destruction goes on.
        }
    }
    // Left alone, the held batch would live until the members go, after all the GPU releases
    // below.
    heldBatch.reset();
    for (ModelEntry& slot : streamModels) {
        releaseSlot(slot);
    }

    // Some unload calls in there are made without testing the id first, so they rely on load
    // having filled those handles.
    if (loaded) {
        releaseLoadedResources();
    }
}

// The key is the address of the position array, not its contents, so two meshes with equal
// vertices still have separate origins. The result is a copy and outlives a later erase.
Vec3 Renderer::Impl::meshOrigin(const Mesh& mesh) const
{
    const auto found = meshOrigins.find(mesh.vertices);
    return found == meshOrigins.end() ? Vec3{} : found->second;
}

// The origins are erased first because unloading frees the arrays whose addresses are the keys. A
// model of three meshes drops up to three entries; erasing an absent key does nothing.
void Renderer::Impl::releaseModel(Model& model)
{
    for (int i = 0; i < model.meshCount; ++i) {
        meshOrigins.erase(model.meshes[i].vertices);
    }
    if (model.meshCount > 0) {
        UnloadModel(model);
    }
    // With meshCount back at 0, releasing the same slot again skips both the loop and the unload.
    model = Model{};
}

void Renderer::Impl::releaseLoadedResources()
{
    for (ModelEntry* slot :
         {&bearingHousingModel, &bearingRotorModel, &stoneModel, &jeepBodyModel, &campShelterModel,
          &plainShelterModel, &stationBuildingModel, &stationSignModel, &dinerModelEarly, &dinerModelLate,
          &dinerSignModel, &waterTowerModel, &shedModelEarly, &shedModelLate, &campFirePitModel, &campFireGlowModel,
          &chestHardwareModel, &hammerModel, &scrapAxeModel, &dryWoodModel, &campRadioModel, &standingTreeModel,
          &farTreeModel, &felledTreeModel, &cutFaceModel, &handSawModel, &assemblyToolModel, &flaggedItemModel}) {
        releaseSlot(*slot);
    }

    // The models are unloaded before clear destroys the records that hold them.
    for (auto& [partId, record] : animatedParts) {
        releaseModel(record->model);
    }
    animatedParts.clear();

    for (ModelEntry* slot :
         {&standardSteeringColumnModel, &jeepSteeringColumnModel, &standardSteeringWheelModel,
          &compactSteeringColumnModel, &compactSteeringWheelModel, &compactSteeringModel, &wideDriverBenchModel,
          &compactSeatModel, &foldedSoftTopModel, &flaggedBusDoorModel, &gaugeNeedleModel, &tomatoPlantModel,
          &tomatoModel, &controlPanelModel, &ignitionKeyModel, &lightKnobModel, &controlCableModel,
          &parkingLeverBaseModel, &parkingLeverArmModel}) {
        releaseSlot(*slot);
    }
    for (ModelEntry& slot : odometerDigitModels) {
        releaseSlot(slot);
    }
    for (ModelEntry& slot : busHubModels) {
        releaseSlot(slot);
    }
    for (ModelEntry& slot : roadsterHubModels) {
        releaseSlot(slot);
    }

    for (auto& [partId, slot] : resolvedStock) {
        releaseSlot(slot);
    }

    for (ModelEntry& slot : garmentModels) {
        releaseSlot(slot);
    }
    for (ModelEntry* slot : {&shotgunReceiverModel, &shotgunPumpModel, &shotgunShellModel, &dummyStandModel,
                             &dummyBodyModel, &hitMarkModel}) {
        releaseSlot(*slot);
    }

    if (previewTarget.id != 0) {
        UnloadRenderTexture(previewTarget);
        previewTarget = RenderTexture2D{};
    }
    if (previewShader.id != 0) {
        UnloadShader(previewShader);
        previewShader = Shader{};
    }

    for (ModelEntry& slot : partKindModels) {
        releaseSlot(slot);
    }
    for (ModelEntry& slot : jeepComponentModels) {
        releaseSlot(slot);
    }

    // Only the two reduced copies are released here. The key is just the base model's address for
    // lookup, and it is not followed.
    for (auto& [model, pair] : lodPairs) {
        releaseModel(pair.medium);
        releaseModel(pair.far);
    }
    lodPairs.clear();
    for (auto& entry : weatheredModels) {
        releaseModel(entry->model);
    }
    for (auto& entry : sheetModels) {
        releaseModel(entry->model);
    }

    for (auto* group : {&siteMediumModels, &siteFarModels}) {
        for (ModelEntry& slot : *group) {
            releaseSlot(slot);
        }
    }
    releaseSlot(unitBoxModel);
    releaseSlot(corrugatedRoofBoxModel);
    for (auto* group : {&siteBaseModels, &siteDetailModels}) {
        for (ModelEntry& slot : *group) {
            releaseSlot(slot);
        }
    }
    for (ModelEntry& slot : propModels) {
        releaseSlot(slot);
    }

    for (LabelTexture& label : labelTextures) {
        UnloadTexture(label.texture);
        label.texture = Texture2D{};
    }
    for (Texture2D* texture : {&roadMaskTexture, &glowTexture}) {
        if (texture->id != 0) {
            UnloadTexture(*texture);
            *texture = Texture2D{};
        }
    }
    UnloadTexture(stationSignTexture);
    UnloadTexture(dinerSignTexture);
    stationSignTexture = Texture2D{};
    dinerSignTexture = Texture2D{};
    if (moonTexture.id != 0) {
        UnloadTexture(moonTexture);
        moonTexture = Texture2D{};
    }
    if (flameTexture.id != 0) {
        UnloadTexture(flameTexture);
        flameTexture = Texture2D{};
    }

    UnloadRenderTexture(sunShadowTarget);
    UnloadRenderTexture(headlightShadowTarget);
    sunShadowTarget = RenderTexture2D{};
    headlightShadowTarget = RenderTexture2D{};

    UnloadShader(worldShader);
    UnloadShader(skyShader);
    // With id 0 there is no separate caster program to unload, the world shader having served the
    // shadow passes.
    if (shadowCasterShader.id != 0) {
        UnloadShader(shadowCasterShader);
    }
    worldShader = Shader{};
    skyShader = Shader{};
    shadowCasterShader = Shader{};
}

}  // namespace korvale
