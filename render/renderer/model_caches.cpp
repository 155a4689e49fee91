/*
 * Finds or builds the altered versions of library models that a frame needs: worn ones, sheets cut
 * to size, and parts that open and close. cachedModel turns a library model's address and a finish
 * into a key, and hands sheet models over to sheetModel; animatedPartModel keeps one model per
 * part id. On a miss the model is built, put on the world shader and given bounds, and weathered
 * models and sheets also get distance copies. The returned pointers are borrowed: a later request
 * that misses may evict and unload the model behind them.
 */
#include "render/renderer/model_caches.h"

// Three caches of models built while frames are drawn, each bounded and evicting
// the entry with the smallest last-use stamp of its own clock. Every entry is
// allocated on its own so that a model's address (the key of lodPairs and
// modelBounds) stays put while others come and go. Whatever unloads a model first
// erases its meshes from meshOrigins, its lodPairs entry (with both copies) and its
// modelBounds entry; a sheet is unloaded only after the pending immediate-mode
// batch is flushed, since that batch may still draw with it.

#include <algorithm>
#include <chrono>
#include <functional>

#include "gfx/mesh.h"
#include "gfx/model.h"
#include "gfx/rlgl.h"
#include "render/mesh/clustered_lod.h"
#include "render/models/bus_entry_door.h"
#include "render/models/bus_part_model.h"
#include "render/models/jeep_model.h"
#include "render/models/roadster_soft_top.h"
#include "render/models/sheet_metal_model.h"
#include "render/renderer/model_library.h"
#include "render/renderer/renderer_impl.h"
#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"

namespace korvale {

namespace {

constexpr int32_t jeepHoodSlot = 7;
// These keys share one number range with the part kinds less the offset, and 0 means no weathered
// version, so a new key must be nonzero and must not meet any of the others.
constexpr int32_t jeepBodyKey = 1;
constexpr int32_t jeepHoodKey = 2;
constexpr int32_t hoodPartKey = 3;
constexpr int32_t busPartKeyOffset = 27;  // bus and roadster keys are the part kind less this
constexpr int32_t flaggedDoorKey = 1000;
constexpr int32_t corrugatedSheetKey = 2000;
constexpr int32_t flatSheetKey = 2001;
constexpr uint64_t meshVertexBytes = 44;
constexpr uint64_t indexedTriangleBytes = 6;

// The key of a part-kind slot with weathered geometry; 0 for the others.
int32_t partKindKey(int32_t kind)
{
    if (kind == kindValue(PartKind::Hood)) {
        return hoodPartKey;
    }
    if (kind == kindValue(PartKind::CorrugatedMetalSheet)) {
        return corrugatedSheetKey;
    }
    if (kind == kindValue(PartKind::FlatMetalSheet)) {
        return flatSheetKey;
    }
    // The ranges follow the enum's numeric order, so a kind inserted inside one of them is taken
    // in as well. buildWeathered adds the offset back to recover the kind, so the two must change
    // together.
    const bool busKind = (kind >= kindValue(PartKind::BusFrame) && kind <= kindValue(PartKind::TrailerTailgate))
                         || kind == kindValue(PartKind::BusSkirtCompartment)
                         || kind == kindValue(PartKind::BusCompartmentDoor) || kind == kindValue(PartKind::BusWheelArch)
                         || kind == kindValue(PartKind::ReferenceBusFrame)
                         || (kind >= kindValue(PartKind::RoadsterFloor)
                         && kind <= kindValue(PartKind::RoadsterDashboard))
                         || (kind >= kindValue(PartKind::RoadsterLeftFrontWing)
                             && kind <= kindValue(PartKind::RoadsterSoftTop));
    return busKind ? kind - busPartKeyOffset : 0;
}

Model buildWeathered(int32_t key, const Finish& finish)
{
    switch (key) {
    case jeepBodyKey:
        return buildJeepModel(-1, Vec3{}, finish);
    case jeepHoodKey:
        return buildJeepModel(jeepHoodSlot, Vec3{}, finish);
    case hoodPartKey: {
        Part hood;
        hood.kind = kindValue(PartKind::Hood);
        return buildJeepModel(jeepHoodSlot, partSize(hood), finish);
    }
    case flaggedDoorKey:
        return buildBusPartModel(kindValue(PartKind::BusEntryDoor), 1, finish);
    case corrugatedSheetKey:
        return buildSheetMetalModel(PartKind::CorrugatedMetalSheet, finish, Vec3{});
    case flatSheetKey:
        return buildSheetMetalModel(PartKind::FlatMetalSheet, finish, Vec3{});
    default:
        return buildBusPartModel(key + busPartKeyOffset, 0, finish);
    }
}

// Counts geometry for the sheet budget. An indexed mesh of 1000 vertices and 500 triangles comes
// to 44000 + 3000 = 47000 bytes; without indices the triangles add nothing.
uint64_t vertexBytesOf(const Model& model)
{
    uint64_t bytes = 0;
    for (int i = 0; i < model.meshCount; ++i) {
        const Mesh& mesh = model.meshes[i];
        bytes += static_cast<uint64_t>(mesh.vertexCount) * meshVertexBytes;
        if (mesh.indices != nullptr) {
            bytes += static_cast<uint64_t>(mesh.triangleCount) * indexedTriangleBytes;
        }
    }
    return bytes;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Index of the entry with the smallest stamp; the list is not empty.
template <typename Entry>
std::size_t leastRecent(const std::vector<std::unique_ptr<Entry>>& list)
{
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i]->lastUse < list[oldest]->lastUse) {
            oldest = i;
        }
    }
    return oldest;
}

}  // namespace

int32_t finishWearLevel(const Finish& finish)
{
    // Written as a negated >= so that a NaN wear also gives 0. From 0.43 up to 0.72 is level 1,
    // and 0.72 or more is level 2; a zero seed is level 0 whatever the wear.
    if (finish.weatherSeed == 0 || !(finish.wearB >= 0.43f)) {
        return 0;
    }
    return finish.wearB < 0.72f ? 1 : 2;
}

int32_t finishVariant(const Finish& finish)
{
    // Hashes the seed down to 0 to 7, folding high bits into the low ones so that seeds differing
    // only at the top can still get different variants. Seed 1 gives 3. The result goes into cache
    // keys, so the same seed has to give the same number each time.
    const uint32_t id = finish.weatherSeed;
    const uint32_t v = (id ^ (id >> 16)) * 0x7FEB352Du;
    return static_cast<int32_t>((v ^ (v >> 15)) & 7u);
}

bool rewriteModelVertices(Model& model, const std::vector<MeshVertex>& vertices)
{
    // The vertex count is the one check that the new vertices fit the old layout. Colours, indices
    // and the rest stay as they were, so the caller must supply the same vertices in the same
    // order with just positions and normals changed. On false nothing has been touched.
    if (model.meshCount != 1 || model.meshes == nullptr
        || static_cast<std::size_t>(model.meshes[0].vertexCount) != vertices.size()
        || model.meshes[0].vertices == nullptr || model.meshes[0].normals == nullptr) {
        return false;
    }
    Mesh& mesh = model.meshes[0];
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const MeshVertex& v = vertices[i];
        mesh.vertices[3 * i] = v.position.x;
        mesh.vertices[3 * i + 1] = v.position.y;
        mesh.vertices[3 * i + 2] = v.position.z;
        mesh.normals[3 * i] = v.normal.x;
        mesh.normals[3 * i + 1] = v.normal.y;
        mesh.normals[3 * i + 2] = v.normal.z;
    }
    const int bytes = mesh.vertexCount * 3 * static_cast<int>(sizeof(float));
    UpdateMeshBuffer(mesh, 0, mesh.vertices, bytes, 0);
    UpdateMeshBuffer(mesh, 2, mesh.normals, bytes, 0);
    return true;
}

BoundingBox Renderer::Impl::modelBoundsOf(const Model* model) const
{
    for (const ModelBoundsEntry& entry : modelBounds) {
        if (entry.model == model) {
            return entry.bounds;
        }
    }
    return BoundingBox{};
}

namespace {

// Forgets everything recorded about a cached model and unloads it, its distance
// copies first.
void forgetCachedModel(Renderer::Impl& r, Model& model)
{
    // The copies belong to the pair, so they are released before it is erased. The address has to
    // leave both tables here, because animatedPartModel builds the next model in the same place
    // and would otherwise inherit stale entries.
    const auto pair = r.lodPairs.find(&model);
    if (pair != r.lodPairs.end()) {
        r.releaseModel(pair->second.medium);
        r.releaseModel(pair->second.far);
        r.lodPairs.erase(pair);
    }
    const auto bounds = std::find_if(r.modelBounds.begin(), r.modelBounds.end(),
                                     [&](const ModelBoundsEntry& entry) { return entry.model == &model; });
    if (bounds != r.modelBounds.end()) {
        r.modelBounds.erase(bounds);
    }
    r.releaseModel(model);
}

// The distance copies of a freshly built cached model, on the world shader.
LodPair makeLodPair(const Model& model, const Shader& shader)
{
    LodPair pair{makeClusteredLod(model, mediumLodCell).model, makeClusteredLod(model, farLodCell).model};
    useShader(pair.medium, shader);
    useShader(pair.far, shader);
    return pair;
}

// The weathered key of a library model, by its address; 0 for the others.
int32_t weatheredKeyOf(const Renderer::Impl& r, const Model* base)
{
    if (base == &r.jeepBodyModel.model) {
        return jeepBodyKey;
    }
    if (base == &r.jeepComponentModels[jeepHoodSlot].model) {
        return jeepHoodKey;
    }
    if (base == &r.flaggedBusDoorModel.model) {
        return flaggedDoorKey;
    }
    // std::less orders pointers from unrelated objects consistently, which a plain < does not
    // promise, and base may point outside the array.
    const std::less<const void*> before;
    const void* first = r.partKindModels.data();
    const void* end = r.partKindModels.data() + r.partKindModels.size();
    if (!before(base, first) && before(base, end)) {
        // A ModelEntry is its model alone, so the slot's index is the distance.
        const auto* slot = reinterpret_cast<const ModelEntry*>(base);
        if (&slot->model == base) {
            // partKindModels is indexed by part kind, so the slot number is the kind.
            return partKindKey(static_cast<int32_t>(slot - r.partKindModels.data()));
        }
    }
    return 0;
}

}  // namespace

const Model* Renderer::Impl::cachedModel(const Model* base, const Finish& finish)
{
    // A sheet keeps its size and changes finish inside its own cache. The size is copied into a
    // new Vec3 and the loop returns at once, since sheetModel may erase from or add to the list
    // being walked.
    for (const auto& sheet : sheetModels) {
        if (&sheet->model == base) {
            return sheetModel(sheet->partKind, Vec3{sheet->sizeX, sheet->sizeY, sheet->sizeZ}, finish);
        }
    }
    const int32_t key = weatheredKeyOf(*this, base);
    const int32_t wear = finishWearLevel(finish);
    // Unworn finishes and models without a key get the library model back, and a null base comes
    // back as null.
    if (finish.weatherSeed == 0 || key == 0 || wear == 0) {
        return base;
    }
    // Wear 1 puts the variant at 8 to 15 and wear 2 at 16 to 23, both below 100, so keys cannot
    // run together: key 3, variant 5, wear 2 gives 300 + 5 + 16 = 321. Finishes that share a
    // number share the model built for the first of them.
    const int32_t variantKey = key * 100 + finishVariant(finish) + (wear == 1 ? 8 : 16);
    for (const auto& entry : weatheredModels) {
        if (entry->variantKey == variantKey) {
            entry->lastUse = ++weatheredClock;
            return &entry->model;
        }
    }

    const auto start = std::chrono::steady_clock::now();
    if (weatheredModels.size() >= maxWeatheredModels) {
        const std::size_t oldest = leastRecent(weatheredModels);
        forgetCachedModel(*this, weatheredModels[oldest]->model);
        weatheredModels.erase(weatheredModels.begin() + static_cast<std::ptrdiff_t>(oldest));
    }
    auto entry = std::make_unique<WeatheredModel>();
    entry->variantKey = variantKey;
    entry->lastUse = ++weatheredClock;
    entry->model = buildWeathered(key, finish);
    useShader(entry->model, worldShader);
    if (entry->model.meshCount > 0) {
        setModelBounds(entry->model, GetModelBoundingBox(entry->model));
    }
    // The address is already final: moving the unique_ptr into the list below does not move the
    // model it points to.
    lodPairs[&entry->model] = makeLodPair(entry->model, worldShader);
    ++weatheredBuilds;
    slowestWeatheredBuildMs = std::max(slowestWeatheredBuildMs, static_cast<float>(millisecondsSince(start)));
    weatheredModels.push_back(std::move(entry));
    return &weatheredModels.back()->model;
}

const Model* Renderer::Impl::sheetModel(int32_t partKind, const Vec3& size, const Finish& finish)
{
    const int32_t wear = finishWearLevel(finish);
    // Without wear the variant is fixed at 0, so unworn sheets of one size and crop share an entry
    // whatever their seed.
    const int32_t variant = wear == 0 ? 0 : finishVariant(finish);
    for (const auto& entry : sheetModels) {
        if (entry->partKind == partKind && entry->sizeX == size.x && entry->sizeY == size.y && entry->sizeZ == size.z
            && entry->wear == wear && entry->variant == variant && entry->finish.cropOrigin == finish.cropOrigin
            && entry->finish.cropSize == finish.cropSize) {
            entry->lastUse = ++sheetClock;
            return &entry->model;
        }
    }

    auto entry = std::make_unique<SheetModelEntry>();
    entry->partKind = partKind;
    entry->sizeX = size.x;
    entry->sizeY = size.y;
    entry->sizeZ = size.z;
    entry->finish = finish;
    entry->wear = wear;
    entry->variant = variant;
    entry->lastUse = ++sheetClock;
    entry->model = buildSheetMetalModel(partKind == kindValue(PartKind::FlatMetalSheet) ? PartKind::FlatMetalSheet
                                                                  : PartKind::CorrugatedMetalSheet,
                                        finish, size);
    LodPair pair = makeLodPair(entry->model, worldShader);
    // The cost is known only once the sheet and both copies exist, so they are built before older
    // entries are evicted, and the memory in use can briefly exceed the budget.
    entry->vertexBytes = vertexBytesOf(entry->model) + vertexBytesOf(pair.medium) + vertexBytesOf(pair.far);

    // Evicts until there is a free slot and the bytes fit. The empty check ends the loop for a
    // sheet larger than the whole budget, which is then kept on its own.
    while (!sheetModels.empty()
           && (sheetModels.size() > maxSheetModels - 1 || sheetBytes + entry->vertexBytes > maxSheetBytes)) {
        rlDrawRenderBatchActive();
        const std::size_t oldest = leastRecent(sheetModels);
        sheetBytes -= sheetModels[oldest]->vertexBytes;
        forgetCachedModel(*this, sheetModels[oldest]->model);
        sheetModels.erase(sheetModels.begin() + static_cast<std::ptrdiff_t>(oldest));
    }

    useShader(entry->model, worldShader);
    if (entry->model.meshCount > 0) {
        setModelBounds(entry->model, GetModelBoundingBox(entry->model));
    }
    lodPairs[&entry->model] = pair;
    sheetBytes += entry->vertexBytes;
    sheetModels.push_back(std::move(entry));
    return &sheetModels.back()->model;
}

const Model* Renderer::Impl::animatedPartModel(const Part& part)
{
    auto found = animatedParts.find(part.id);
    if (found == animatedParts.end()) {
        if (animatedParts.size() >= maxAnimatedParts) {
            auto oldest = animatedParts.begin();
            for (auto it = animatedParts.begin(); it != animatedParts.end(); ++it) {
                if (it->second->lastUse < oldest->second->lastUse) {
                    oldest = it;
                }
            }
            forgetCachedModel(*this, oldest->second->model);
            animatedParts.erase(oldest);
        }
        found = animatedParts.emplace(part.id, std::make_unique<AnimatedPartRecord>()).first;
    }
    AnimatedPartRecord& record = *found->second;
    record.lastUse = ++animatedClock;
    const float f = part.openFraction();
    // Any kind other than the bus door is treated as the roadster top, so callers should pass just
    // those two.
    const bool door = part.kind == kindValue(PartKind::BusEntryDoor);
    const auto buildModel = [&]() {
        Model model = door ? buildOpeningPartModel(part.kind, f, part.finish) : buildRoadsterTopModel(f);
        useShader(model, worldShader);
        return model;
    };

    // Three outcomes: the same fraction returns the model untouched, a new fraction rewrites the
    // vertices in place, and a new part kind or finish rebuilds the model, since the rewrite
    // leaves colours alone.
    if (record.model.meshCount > 0 && record.partKind == part.kind && record.finish == part.finish) {
        if (f == record.openFraction) {
            return &record.model;
        }
        const MeshBuilder mesh = door ? buildOpeningPartMesh(part.kind, f, part.finish) : buildRoadsterTopMesh(f);
        // Fails when, for example, the vertex count differs from the last fraction's. The rebuild
        // stays in the same record, so the model's address does not change.
        if (!rewriteModelVertices(record.model, mesh.vertices)) {
            forgetCachedModel(*this, record.model);
            record.model = buildModel();
        }
    } else {
        forgetCachedModel(*this, record.model);
        record.model = buildModel();
        record.partKind = part.kind;
        record.finish = part.finish;
    }
    record.openFraction = f;
    // Moved vertices change the extent, and forgetting an old model dropped its bounds, so they
    // are set again after either path.
    if (record.model.meshCount > 0) {
        setModelBounds(record.model, GetModelBoundingBox(record.model));
    }
    return &record.model;
}

}  // namespace korvale
