/*
 * Fills the renderer's model slots at load time and prepares them for drawing. The load functions
 * each build their own group of slots; finishModelLibrary then walks the list from libraryEntries
 * to give them the world shader and record their bounds, and makes medium and far copies for the
 * slots in lodPairEntries. It has to run after those loaders, and the world shader must exist by
 * then. Creature rigs and garments stand outside that list, so their loaders set the shader
 * themselves.
 */
#include "render/renderer/model_library.h"

// Own geometry becomes a slot the same way everywhere: the whole list uploaded
// static in a one-mesh model with one default material; an empty list leaves the
// slot empty. Only the revised coyote's coat is uploaded dynamic (its builder does
// that). Distance copies are made only once every slot exists, so a copy never
// shares a material with a slot that later changes shader.

#include <cstdint>

#include "gfx/model.h"
#include "render/mesh/clustered_lod.h"
#include "render/models/bus_part_model.h"
#include "render/models/combat_models.h"
#include "render/models/coyote_rig.h"
#include "render/models/furniture_small_part_models.h"
#include "render/models/hand_tool_models.h"
#include "render/models/jeep_model.h"
#include "render/models/landmark_models.h"
#include "render/models/part_kind_model.h"
#include "render/models/prop_models.h"
#include "render/models/rigid_creature_rig.h"
#include "render/models/roadster_soft_top.h"
#include "render/models/scenery_models.h"
#include "render/models/seven_segment.h"
#include "render/models/site_models.h"
#include "render/renderer/garment_models.h"
#include "render/renderer/landmark_geometry.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/small_library_models.h"
#include "sim/construction/part_kind.h"
#include "world/finish.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

// The fuel station, diner, water tower and junkyard have hand-built landmarks.
constexpr int32_t landmarkKindCount = kindValue(SiteKind::Junkyard) + 1;
// The timber house, the kind after it, is drawn from its pieces.
constexpr int32_t lastSiteKind = kindValue(SiteKind::LongCounterBuilding);
constexpr float odometerDigitHeight = 0.016f;

// Copying a Model copies its handles and pointers, not its meshes, so the entry takes over what
// the builder made and nothing else should release it.
ModelEntry entryOf(Model model) { return ModelEntry{model}; }

ModelEntry upload(const MeshBuilder& list) { return ModelEntry{list.toModel(false)}; }

void useShaderOnRig(CreatureRig& rig, const Shader& shader)
{
    for (ModelEntry& part : rig.parts) {
        useShader(part.model, shader);
    }
}

}  // namespace

// Writes into the material array behind the model's pointer, so plain copies of the same Model see
// the new shader too. A default Model has no materials and is left as it is.
void useShader(Model& model, const Shader& shader)
{
    for (int i = 0; i < model.materialCount; ++i) {
        model.materials[i].shader = shader;
    }
}

int triangleCount(const Model& model)
{
    int count = 0;
    for (int i = 0; i < model.meshCount; ++i) {
        count += model.meshes[i].triangleCount;
    }
    return count;
}

// Bounds are filed under the address of the Model, so the argument must be a slot that stays in
// place, not a temporary. Setting a slot again overwrites its entry, which keeps one entry per
// address; an empty model records nothing.
void Renderer::Impl::setModelBounds(const Model& model, BoundingBox bounds)
{
    if (model.meshCount <= 0) {
        return;
    }
    for (ModelBoundsEntry& entry : modelBounds) {
        if (entry.model == &model) {
            entry.bounds = bounds;
            return;
        }
    }
    modelBounds.push_back(ModelBoundsEntry{&model, bounds});
}

void loadJeepAndShelters(Renderer::Impl& r)
{
    // The index -1 asks for the body, while loadJeepComponents passes the component slots from 0
    // up to the same builder.
    r.jeepBodyModel = entryOf(buildJeepModel(-1, Vec3{}, Finish{}));
    r.campShelterModel = entryOf(buildCampShelterModel());
    // The shelter is built a second time rather than copied, so each slot owns its meshes and
    // materials and a change to one cannot reach the other.
    r.plainShelterModel = entryOf(buildCampShelterModel());
}

void loadStationBuilding(Renderer::Impl& r) { r.stationBuildingModel = upload(buildStationMesh()); }

void loadWildlifeRigs(Renderer::Impl& r)
{
    buildCreatureRig(r.jackrabbitRig, true);
    buildCreatureRig(r.preservedCoyoteRig, false);
    buildCoyoteRig(r.coyoteRig);
    // The rigs are not in libraryEntries, so finishModelLibrary would not give them a shader. This
    // makes r.worldShader a precondition of this loader.
    for (CreatureRig* rig : {&r.jackrabbitRig, &r.coyoteRig, &r.preservedCoyoteRig}) {
        useShaderOnRig(*rig, r.worldShader);
    }
}

void loadPartKindLibrary(Renderer::Impl& r)
{
    // The position in the array is the PartKind value itself, which lets the drawing code index
    // partKindModels by kind without a table.
    for (std::size_t kind = 0; kind < r.partKindModels.size(); ++kind) {
        r.partKindModels[kind] = entryOf(buildPartKindModel(static_cast<uint32_t>(kind), 0));
    }
    // Receiver and pump are separate models because drawHeldItem moves the pump along the weapon
    // by its travel.
    r.shotgunReceiverModel = entryOf(buildCombatModel(59, 1));
    r.shotgunPumpModel = entryOf(buildCombatModel(59, 2));
    r.shotgunShellModel = upload(buildShotgunShellMesh());
    r.dummyStandModel = entryOf(buildCombatModel(60, 1));
    r.dummyBodyModel = entryOf(buildCombatModel(60, 2));
    r.hitMarkModel = upload(buildDummyHitMarkMesh());
    // These two build the bearing again with 1 and 2 as the second argument, where the loop above
    // passes 0 for every kind.
    r.bearingHousingModel = entryOf(buildPartKindModel(kindValue(PartKind::Bearing), 1));
    r.bearingRotorModel = entryOf(buildPartKindModel(kindValue(PartKind::Bearing), 2));
    r.wideDriverBenchModel = entryOf(buildDiningChairModel(1));
    r.compactSeatModel = upload(buildCompactSeatMesh());
    r.foldedSoftTopModel = entryOf(buildRoadsterTopModel(1.0f));
    r.standardSteeringColumnModel = entryOf(buildSteeringAssemblyModel(1, true));
    r.jeepSteeringColumnModel = entryOf(buildSteeringAssemblyModel(1, false));
    r.standardSteeringWheelModel = entryOf(buildSteeringAssemblyModel(2, false));
    r.compactSteeringModel = entryOf(buildSteeringColumnModel(0));
    r.compactSteeringColumnModel = entryOf(buildSteeringColumnModel(1));
    r.compactSteeringWheelModel = entryOf(buildSteeringColumnModel(2));
    for (std::size_t digit = 0; digit < r.odometerDigitModels.size(); ++digit) {
        // A fresh builder for each digit keeps the glyphs apart; a shared one would pile the
        // earlier digits into the later ones. The array index is the digit shown, so slot 7 holds
        // a 7.
        MeshBuilder glyph;
        addSevenSegmentDigit(glyph, static_cast<int>(digit), packColor(239, 230, 190), 0.0f, 0.0f, 0.0f,
                             odometerDigitHeight);
        r.odometerDigitModels[digit] = upload(glyph);
    }
    // In both hub arrays index 0 holds the model built for side -1 and index 1 the one for side 1,
    // so code that picks a hub must map its side the same way.
    r.busHubModels[0] = entryOf(buildPivotKnuckleModel(-1));
    r.busHubModels[1] = entryOf(buildPivotKnuckleModel(1));
    r.roadsterHubModels[0] = entryOf(buildSmallPivotKnuckleModel(-1));
    r.roadsterHubModels[1] = entryOf(buildSmallPivotKnuckleModel(1));
    // Having a slot of its own gives this door an address different from the plain entry door in
    // partKindModels, and that address is how bodyworkModelKey tells it apart.
    r.flaggedBusDoorModel = entryOf(buildBusPartModel(kindValue(PartKind::BusEntryDoor), 1, Finish{}));
    r.gaugeNeedleModel = upload(buildGaugeNeedleMesh());
    r.tomatoPlantModel = upload(buildTomatoPlantMesh());
    r.tomatoModel = upload(buildTomatoMesh());
    r.controlPanelModel = upload(buildControlPanelMesh());
    r.ignitionKeyModel = upload(buildControlKeyMesh());
    r.lightKnobModel = upload(buildControlKnobMesh());
    r.controlCableModel = upload(buildControlCableMesh());
    r.parkingLeverBaseModel = upload(buildParkingLeverBaseMesh());
    r.parkingLeverArmModel = upload(buildParkingLeverArmMesh());
    r.stoneModel = upload(buildStoneMesh());
}

void loadJeepComponents(Renderer::Impl& r)
{
    // The slot number is the component number, so the order here must match jeepComponentOffset
    // and the hood slot used when drawing.
    for (std::size_t slot = 0; slot < r.jeepComponentModels.size(); ++slot) {
        r.jeepComponentModels[slot] = entryOf(buildJeepModel(static_cast<int32_t>(slot), Vec3{}, Finish{}));
    }
}

void loadDinerBuildings(Renderer::Impl& r)
{
    r.dinerModelEarly = entryOf(buildDinerModel(0));
    r.dinerModelLate = entryOf(buildDinerModel(1));
}

void loadLandmarksAndSmallItems(Renderer::Impl& r)
{
    r.waterTowerModel = upload(buildWaterTowerMesh());
    r.shedModelEarly = entryOf(buildJunkyardShedModel(0));
    r.shedModelLate = entryOf(buildJunkyardShedModel(1));
    r.campFirePitModel = entryOf(buildFirePitModel(0));
    r.campFireGlowModel = entryOf(buildFirePitModel(1));
    r.chestHardwareModel = upload(buildChestHardwareMesh());
    r.hammerModel = entryOf(buildHammerModel());
    r.scrapAxeModel = entryOf(buildScrapAxeModel());
    r.dryWoodModel = upload(buildDryWoodMesh());
    r.campRadioModel = upload(buildCampRadioMesh());
    // The first argument separates the nearby tree (1) from the far one (0), the second a standing
    // tree (0) from a felled one (1).
    r.standingTreeModel = entryOf(buildDeadTreeModel(1, 0));
    r.farTreeModel = entryOf(buildDeadTreeModel(0, 0));
    r.felledTreeModel = entryOf(buildDeadTreeModel(1, 1));
    r.cutFaceModel = upload(buildTreeCutFaceMesh());
    r.handSawModel = entryOf(buildHandSawModel());
    r.assemblyToolModel = entryOf(buildAssemblyToolModel());
    r.flaggedItemModel = upload(buildFlaggedItemMesh());
}

void loadLandmarkPads(Renderer::Impl& r)
{
    for (int32_t kind = 0; kind < landmarkKindCount; ++kind) {
        // The same proxy is built again for siteFarModels in loadSitesAndProps, so the medium and
        // far slots of a landmark look alike but own separate meshes.
        r.siteMediumModels[kind] = entryOf(buildLandmarkProxyModel(kind));
        r.siteBaseModels[kind] = upload(buildSitePadMesh(kind));
    }
}

void loadSitesAndProps(Renderer::Impl& r)
{
    // Starts where loadLandmarkPads stops, so each site kind gets its medium model from just one
    // of the two loaders. Kinds from here on also get a detail model (second argument 0), while
    // landmarks have dedicated building slots instead.
    for (int32_t kind = landmarkKindCount; kind <= lastSiteKind; ++kind) {
        r.siteMediumModels[kind] = entryOf(buildSiteModel(kind, 1));
        r.siteDetailModels[kind] = entryOf(buildSiteModel(kind, 0));
    }
    for (int32_t kind = 0; kind < landmarkKindCount; ++kind) {
        r.siteFarModels[kind] = entryOf(buildLandmarkProxyModel(kind));
    }
    for (int32_t kind = landmarkKindCount; kind <= lastSiteKind; ++kind) {
        r.siteFarModels[kind] = upload(buildSiteFarMesh(kind));
    }
    r.unitBoxModel = upload(buildUnitBoxMesh(false));
    r.corrugatedRoofBoxModel = upload(buildUnitBoxMesh(true));
    for (std::size_t prop = 0; prop < r.propModels.size(); ++prop) {
        r.propModels[prop] = entryOf(buildPropModel(static_cast<uint32_t>(prop)));
    }
}

// A new slot that is not added here gets neither the world shader nor bounds from
// finishModelLibrary. The result holds pointers into r, so it is valid only while r and its slot
// arrays stay in place. Empty slots may be listed.
std::vector<ModelEntry*> libraryEntries(Renderer::Impl& r)
{
    std::vector<ModelEntry*> entries = {
        &r.jeepBodyModel, &r.campShelterModel, &r.plainShelterModel, &r.stationBuildingModel, &r.stationSignModel};
    for (ModelEntry& slot : r.partKindModels) {
        entries.push_back(&slot);
    }
    for (ModelEntry* slot :
         {&r.shotgunReceiverModel, &r.shotgunPumpModel, &r.shotgunShellModel, &r.dummyStandModel,
          &r.dummyBodyModel, &r.hitMarkModel, &r.bearingHousingModel, &r.bearingRotorModel, &r.wideDriverBenchModel,
          &r.compactSeatModel, &r.foldedSoftTopModel, &r.standardSteeringColumnModel, &r.jeepSteeringColumnModel,
          &r.standardSteeringWheelModel, &r.compactSteeringModel, &r.compactSteeringColumnModel,
          &r.compactSteeringWheelModel}) {
        entries.push_back(slot);
    }
    for (ModelEntry& slot : r.odometerDigitModels) {
        entries.push_back(&slot);
    }
    for (ModelEntry& slot : r.busHubModels) {
        entries.push_back(&slot);
    }
    for (ModelEntry& slot : r.roadsterHubModels) {
        entries.push_back(&slot);
    }
    for (ModelEntry* slot :
         {&r.flaggedBusDoorModel, &r.gaugeNeedleModel, &r.tomatoPlantModel, &r.tomatoModel, &r.controlPanelModel,
          &r.ignitionKeyModel, &r.lightKnobModel, &r.controlCableModel, &r.parkingLeverBaseModel,
          &r.parkingLeverArmModel, &r.stoneModel}) {
        entries.push_back(slot);
    }
    for (ModelEntry& slot : r.jeepComponentModels) {
        entries.push_back(&slot);
    }
    for (ModelEntry* slot :
         {&r.dinerModelEarly, &r.dinerModelLate, &r.dinerSignModel, &r.waterTowerModel, &r.shedModelEarly,
          &r.shedModelLate, &r.campFirePitModel, &r.campFireGlowModel, &r.chestHardwareModel, &r.hammerModel,
          &r.scrapAxeModel, &r.dryWoodModel, &r.campRadioModel, &r.standingTreeModel, &r.farTreeModel,
          &r.felledTreeModel, &r.cutFaceModel, &r.handSawModel, &r.assemblyToolModel, &r.flaggedItemModel}) {
        entries.push_back(slot);
    }
    for (auto* group : {&r.siteMediumModels, &r.siteBaseModels, &r.siteDetailModels, &r.siteFarModels}) {
        for (ModelEntry& slot : *group) {
            entries.push_back(&slot);
        }
    }
    entries.push_back(&r.unitBoxModel);
    entries.push_back(&r.corrugatedRoofBoxModel);
    for (ModelEntry& slot : r.propModels) {
        entries.push_back(&slot);
    }
    return entries;
}

// Decides which models lose detail with distance: drawModelEntry draws any model without a pair in
// full however far away it is. Order does not matter, and a slot listed twice merely has its pair
// built again, because finishModelLibrary replaces the earlier one.
std::vector<ModelEntry*> lodPairEntries(Renderer::Impl& r)
{
    std::vector<ModelEntry*> entries = {&r.jeepBodyModel};
    for (ModelEntry& slot : r.jeepComponentModels) {
        entries.push_back(&slot);
    }
    for (int kind = kindValue(PartKind::Wheel); kind <= kindValue(PartKind::RadarScreen); ++kind) {
        entries.push_back(&r.partKindModels[kind]);
    }
    for (int kind = kindValue(PartKind::BusFrame); kind <= kindValue(PartKind::TrailerTailgate); ++kind) {
        entries.push_back(&r.partKindModels[kind]);
    }
    // These numbers are PartKind values used directly as slots, so renumbering the enumeration
    // would silently give distance copies to other parts.
    for (const int kind : {41, 42, 51, 40, 80, 79, 61, 62, 83}) {
        entries.push_back(&r.partKindModels[kind]);
    }
    entries.push_back(&r.flaggedBusDoorModel);
    entries.push_back(&r.partKindModels[81]);
    entries.push_back(&r.partKindModels[82]);
    entries.push_back(&r.wideDriverBenchModel);
    return entries;
}

void finishModelLibrary(Renderer::Impl& r)
{
    const std::vector<ModelEntry*> entries = libraryEntries(r);
    for (ModelEntry* entry : entries) {
        useShader(entry->model, r.worldShader);
    }
    for (ModelEntry* entry : entries) {
        // Only loaded entries are measured, since an empty model has no vertices to take a box
        // from.
        if (modelEntryLoaded(*entry)) {
            r.setModelBounds(entry->model, GetModelBoundingBox(entry->model));
        }
    }
    for (ModelEntry* entry : lodPairEntries(r)) {
        // The key must be the address of the model inside the slot, the same pointer that
        // drawModelEntry later looks up. The subscript creates an empty pair on the first visit.
        LodPair& pair = r.lodPairs[&entry->model];
        // A pair made earlier for this slot is replaced, not leaked.
        r.releaseModel(pair.medium);
        r.releaseModel(pair.far);
        pair.medium = makeClusteredLod(entry->model, mediumLodCell).model;
        pair.far = makeClusteredLod(entry->model, farLodCell).model;
        // The copies are not in libraryEntries, so they need the world shader set here; otherwise
        // a model could change its look when a distance copy takes over.
        useShader(pair.medium, r.worldShader);
        useShader(pair.far, r.worldShader);
    }
}

void loadGarmentModels(Renderer::Impl& r)
{
    for (int32_t kind = kindValue(ItemKind::CanvasCap); kind <= kindValue(ItemKind::DesertScarf); ++kind) {
        // Slots count from the canvas cap, so the cap is 0 and each later kind follows by its
        // distance from it. Garment kinds must therefore stay contiguous up to the scarf, and
        // garmentModels must have room for the whole range.
        ModelEntry& slot = r.garmentModels[kind - kindValue(ItemKind::CanvasCap)];
        slot = upload(buildGarmentMesh(kind));
        // Garments are absent from libraryEntries, so shader and bounds are set here, and this
        // loader does not depend on finishModelLibrary.
        useShader(slot.model, r.worldShader);
        if (modelEntryLoaded(slot)) {
            r.setModelBounds(slot.model, GetModelBoundingBox(slot.model));
        }
    }
}

}  // namespace korvale
