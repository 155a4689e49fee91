// The terrain streaming step. One build at a time runs on a thread of its own,
// owning its World copy and its batch; the main thread only polls it, and waits for
// it only on a reset and in the renderer's destructor. A finished batch is uploaded
// one chunk per frame (all at once when there is no terrain yet) and then published
// in one step: new meshes enter meshOrigins and swap into the stream models, tiles
// of the old window that lie in the new one are kept, and the replaced meshes leave
// meshOrigins before they are unloaded.

#include "render/renderer/world_streaming.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "gfx/image.h"
#include "gfx/mesh.h"
#include "gfx/model.h"
#include "gfx/window.h"
#include "render/renderer/renderer_impl.h"
#include "world/world.h"

namespace korvale {

namespace {

using Clock = std::chrono::steady_clock;

float millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}

// Which stream model a chunk layer goes to: any unknown layer joins the oases.
std::size_t modelForLayer(int32_t layer)
{
    switch (layer) {
    case static_cast<int32_t>(StreamLayer::Tiles):
        return Renderer::Impl::tilesLayer;
    case static_cast<int32_t>(StreamLayer::Rings):
        return Renderer::Impl::ringsLayer;
    case static_cast<int32_t>(StreamLayer::Scenery):
        return Renderer::Impl::sceneryLayer;
    default:
        return Renderer::Impl::oasesLayer;
    }
}

// Rounds to the nearest index, so an origin a hair below a multiple of the tile size still gives
// the right tile where truncation would give the one before. With 384 m tiles, -384 gives -1.
int32_t tileIndexOf(double origin)
{
    return static_cast<int32_t>(std::lround(origin / tileSize));
}

uint32_t entryTriangles(const ModelEntry& entry)
{
    uint32_t total = 0;
    for (int i = 0; i < entry.model.meshCount; ++i) {
        total += static_cast<uint32_t>(entry.model.meshes[i].triangleCount);
    }
    return total;
}

}  // namespace

// Covers the inputs of a build that updateWorldStream does not compare directly, as it does the
// seed, the generation and the camp's x and z. An input added to the build has to be added to one
// of the two, or terrain built from the old value would stay in place.
uint64_t streamWorldHash(const World& world)
{
    uint64_t h = fingerprintBasis;
    h = fingerprintStep(h, world.campEnabled ? 1u : 0u);
    h = fingerprintStep(h, static_cast<uint64_t>(static_cast<int64_t>(world.contentRevision)));
    for (const uint64_t id : world.removedResources) {
        h = fingerprintStep(h, id);
    }
    return h;
}

// Moves the smoothed velocity towards this frame's velocity by a share that depends on the elapsed
// time, so the result hardly varies with the frame rate. dt must be above 0 because the move is
// divided by it; updateWorldStream keeps it between 0.001 and 0.2.
Vector3 smoothCameraVelocity(Vector3 smoothed, const Vec3& move, float dt)
{
    Vector3 v{static_cast<float>(move.x) / dt, static_cast<float>(move.y) / dt, static_cast<float>(move.z) / dt};
    const float speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Caps the speed but keeps its direction. Without the cap a teleport would read as an enormous
    // velocity and push the look-ahead point far from the camera.
    if (speed > maxLookAheadSpeed) {
        const float scale = maxLookAheadSpeed / speed;
        v = {v.x * scale, v.y * scale, v.z * scale};
    }
    // For dt = 0.1 the share is 1 - exp(-0.3), about 0.26: from rest, a camera moving at 10 m/s
    // gives 2.6 after one step.
    const float a = 1.0f - std::exp(-3.0f * dt);
    return {smoothed.x + a * (v.x - smoothed.x), smoothed.y + a * (v.y - smoothed.y),
            smoothed.z + a * (v.z - smoothed.z)};
}

// Picks the regions around a point but holds on to the current ones for some distance past their
// border, so that a camera moving to and fro there does not start a build each time. Each axis is
// decided on its own.
StreamRegions desiredStreamRegions(double x, double z, bool hasCoarse, int32_t coarseX, int32_t coarseZ,
                                   bool hasFine, int32_t fineX, int32_t fineZ)
{
    StreamRegions r;
    r.coarseX = static_cast<int32_t>(std::floor(x / tileSize + 0.5));
    r.coarseZ = static_cast<int32_t>(std::floor(z / tileSize + 0.5));
    if (hasCoarse) {
        // The nearest tile corner would change at 192 m, but the current one is held up to 228 m.
        // Coming from corner 0, x = 200 still gives 0 and x = 230 gives 1; on the way back, 1 is
        // held until x falls to 156.
        if (std::fabs(x - static_cast<double>(384.0f * static_cast<float>(coarseX))) < 228.0) {
            r.coarseX = coarseX;
        }
        if (std::fabs(z - static_cast<double>(384.0f * static_cast<float>(coarseZ))) < 228.0) {
            r.coarseZ = coarseZ;
        }
    }
    r.fineX = static_cast<int32_t>(std::floor(x / fineRegionSize));
    r.fineZ = static_cast<int32_t>(std::floor(z / fineRegionSize));
    if (hasFine) {
        // Fine regions are cells rather than corners, so the hold of 88 m is measured from the
        // middle of the current cell.
        if (std::fabs(x - fineRegionSize * (static_cast<double>(fineX) + 0.5)) < 88.0) {
            r.fineX = fineX;
        }
        if (std::fabs(z - fineRegionSize * (static_cast<double>(fineZ) + 0.5)) < 88.0) {
            r.fineZ = fineZ;
        }
    }
    return r;
}

void Renderer::Impl::updateWorldStream(const World& world, const Vec3& camera)
{
    updateWorldStream(world, camera, GetTime());
}

void Renderer::Impl::resetWorldStream()
{
    // get() waits for a running build and takes its batch, which is then dropped: it was made for
    // a world that no longer applies.
    if (streamBuild.valid()) {
        std::unique_ptr<StreamBatch> discarded = streamBuild.get();
    }
    heldBatch.reset();
    for (ModelEntry& model : streamModels) {
        releaseSlot(model);
    }
    // Only the x index needs the marker, because every test for a missing region looks at x.
    fineRegionX = noRegion;
    coarseRegionX = noRegion;
    // 0 means there is no earlier sample, so the next step does not take a velocity from a
    // position before the reset.
    previousStreamTime = 0.0;
    cameraVelocity = Vector3{0.0f, 0.0f, 0.0f};
}

// The work passes through three holders: streamBuild while the thread runs, heldBatch while its
// chunks are uploaded, and streamModels once published. One call can take a batch through more
// than one of them; without terrain, a single call builds, uploads and publishes.
void Renderer::Impl::updateWorldStream(const World& world, const Vec3& camera, double now)
{
    const Clock::time_point t0 = Clock::now();
    TerrainStreamStats& stats = streamStats;
    stats.lastUploadMs = 0.0f;
    stats.lastPublicationMs = 0.0f;
    stats.lastUpdateMs = 0.0f;
    ModelEntry& tiles = streamModels[tilesLayer];
    // Read before the reset below can release the tiles, since step 9 needs to know how the step
    // began.
    const bool hadTiles = modelEntryLoaded(tiles);

    // 1. A different world drops everything streamed.
    const uint64_t worldHash = streamWorldHash(world);
    const bool unchanged = world.seed == committedSeed && world.generation == committedGeneration &&
                           world.campPosition.x == committedStart.x && world.campPosition.z == committedStart.z &&
                           worldHash == committedRemovedHash;
    if (!unchanged) {
        resetWorldStream();
    }

    // 2. and 3. Smoothed camera velocity and the point two seconds ahead.
    if (previousStreamTime != 0.0 && now > previousStreamTime) {
        // The limits keep the divisor at 1 ms or more, and after a long stall they hold the
        // smoothing share to 1 - exp(-0.6), about 0.45.
        float dt = std::min(static_cast<float>(now - previousStreamTime), 0.2f);
        dt = std::max(dt, 0.001f);
        cameraVelocity = smoothCameraVelocity(cameraVelocity, camera - previousCameraPosition, dt);
    }
    previousCameraPosition = camera;
    previousStreamTime = now;
    const double aheadX = camera.x + lookAheadSeconds * cameraVelocity.x;
    const double aheadZ = camera.z + lookAheadSeconds * cameraVelocity.z;

    // 4. Regions asked for.
    const StreamRegions want =
        desiredStreamRegions(aheadX, aheadZ, coarseRegionX != noRegion, coarseRegionX, coarseRegionZ,
                             fineRegionX != noRegion, fineRegionX, fineRegionZ);

    // 5. A finished build becomes the held batch; a running one blocks a new start.
    bool running = false;
    if (streamBuild.valid()) {
        // A wait of zero seconds only asks for the state, so a running build does not hold up the
        // frame.
        if (streamBuild.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            // Moving the future out leaves streamBuild without a state, so from here on valid()
            // means that a build is still running.
            std::future<std::unique_ptr<StreamBatch>> finished = std::move(streamBuild);
            heldBatch = finished.get();
        } else {
            running = true;
        }
    }

    // 6. Start a build for regions that changed.
    const bool coarseChanged = coarseRegionX == noRegion || want.coarseX != coarseRegionX ||
                               want.coarseZ != coarseRegionZ;
    const bool fineChanged = fineRegionX == noRegion || want.fineX != fineRegionX || want.fineZ != fineRegionZ;
    // Nothing starts while a batch is being built or uploaded. The comparison is with the
    // published regions, so a camera that has moved on in the meantime gets its new build after
    // the publication.
    if (!running && !heldBatch && (coarseChanged || fineChanged)) {
        // The build gets a World of its own, since the main thread goes on changing the live one
        // while the thread reads. Only the fields copied here reach it; any other has its default
        // value there.
        World input;
        input.seed = world.seed;
        input.generation = world.generation;
        input.campPosition = world.campPosition;
        input.campEnabled = world.campEnabled;
        input.contentRevision = world.contentRevision;
        input.removedResources = world.removedResources;
        std::vector<TileIndex> present;
        for (int i = 0; i < tiles.model.meshCount; ++i) {
            const Vec3 origin = meshOrigin(tiles.model.meshes[i]);
            present.emplace_back(tileIndexOf(origin.x), tileIndexOf(origin.z));
        }
        if (!modelEntryLoaded(tiles)) {
            heldBatch = buildStreamBatch(std::move(input), want.coarseX, want.coarseZ, want.fineX, want.fineZ,
                                         coarseChanged, fineChanged, present);
            ++stats.initialBuilds;
        } else {
            // The async policy is needed: a deferred task would never report ready to the poll in
            // step 5, so its batch would never be taken up.
            streamBuild = std::async(std::launch::async, buildStreamBatch, std::move(input), want.coarseX,
                                     want.coarseZ, want.fineX, want.fineZ, coarseChanged, fineChanged,
                                     std::move(present));
            ++stats.backgroundBuilds;
        }
    }

    // 7. Uploads: one chunk a frame once terrain exists, everything before.
    stats.preparing = streamBuild.valid();
    if (!heldBatch) {
        stats.pendingUploads = 0;
    } else {
        StreamBatch& batch = *heldBatch;
        // Counted before this step's upload: with 5 chunks and 2 already up it reads 3, although a
        // third goes up below.
        stats.pendingUploads = static_cast<uint32_t>(batch.chunks.size() - batch.uploadedCount);
        stats.lastPrepareMs = static_cast<float>(batch.buildMs);
        const Clock::time_point uploadStart = Clock::now();
        const bool oneAtATime = modelEntryLoaded(tiles);
        // uploadedCount is also the index of the next chunk and stays with the batch between
        // frames, so the loop goes on where the last frame stopped.
        while (batch.uploadedCount < batch.chunks.size()) {
            StreamChunk& chunk = batch.chunks[batch.uploadedCount];
            UploadMesh(&chunk.mesh, false);
            chunk.uploaded = true;
            ++batch.uploadedCount;
            if (oneAtATime) {
                break;
            }
        }
        stats.lastUploadMs = millisecondsSince(uploadStart);
    }

    // 8. Publication once every chunk is up.
    if (heldBatch && heldBatch->uploadedCount == heldBatch->chunks.size()) {
        const Clock::time_point t1 = Clock::now();
        StreamBatch& batch = *heldBatch;
        std::array<std::vector<Mesh>, 4> lists;
        if (batch.coarseChanged) {
            // The window is four by four tiles around the corner that the coarse index names: for
            // index 10 it takes tiles 8 to 11, two on either side.
            for (int32_t tz = batch.coarseZ - 2; tz <= batch.coarseZ + 1; ++tz) {
                for (int32_t tx = batch.coarseX - 2; tx <= batch.coarseX + 1; ++tx) {
                    for (int i = 0; i < tiles.model.meshCount; ++i) {
                        Mesh& mesh = tiles.model.meshes[i];
                        if (mesh.vertices == nullptr) {
                            continue;
                        }
                        const Vec3 origin = meshOrigin(mesh);
                        if (tileIndexOf(origin.x) == tx && tileIndexOf(origin.z) == tz) {
                            lists[tilesLayer].push_back(mesh);
                            // Taking the mesh out of the old model hands over its ownership.
                            // Otherwise replace would release it with the old model while the new
                            // one still draws it. Its entry in meshOrigins stays good because the
                            // vertices pointer is the same.
                            mesh = Mesh{};
                            break;
                        }
                    }
                }
            }
        }
        for (StreamChunk& chunk : batch.chunks) {
            if (chunk.mesh.vertices == nullptr) {
                continue;  // its arrays could not be had: nothing to draw
            }
            // Origins are looked up by the vertices pointer, so the entry has to exist before the
            // mesh is drawn.
            meshOrigins[chunk.mesh.vertices] = chunk.origin;
            lists[modelForLayer(chunk.layer)].push_back(chunk.mesh);
            // The mesh now belongs to the list; emptying the chunk keeps the batch from holding on
            // to it.
            chunk.mesh = Mesh{};
        }
        // The old model is released before the slot is overwritten, so meshes to be kept must have
        // been taken out by then. The new materials get worldShader, whose uniforms the draw pass
        // sets.
        auto replace = [this](std::size_t layer, const std::vector<Mesh>& meshes) {
            ModelEntry& slot = streamModels[layer];
            releaseSlot(slot);
            slot.model = modelFromMeshList(meshes);
            for (int m = 0; m < slot.model.materialCount; ++m) {
                slot.model.materials[m].shader = worldShader;
            }
        };
        if (batch.coarseChanged) {
            replace(tilesLayer, lists[tilesLayer]);
            replace(ringsLayer, lists[ringsLayer]);
            coarseRegionX = batch.coarseX;
            coarseRegionZ = batch.coarseZ;
        }
        if (batch.fineChanged) {
            if (batch.maskBytes.size() == static_cast<std::size_t>(roadMaskEdge) * roadMaskEdge) {
                // The texture is created once and later masks overwrite its contents. The image
                // only borrows the batch's bytes, so it must not be unloaded.
                if (roadMaskTexture.id == 0) {
                    const Image image{batch.maskBytes.data(), roadMaskEdge, roadMaskEdge, 1,
                                      PIXELFORMAT_UNCOMPRESSED_GRAYSCALE};
                    roadMaskTexture = LoadTextureFromImage(image);
                    SetTextureFilter(roadMaskTexture, TEXTURE_FILTER_BILINEAR);
                    SetTextureWrap(roadMaskTexture, TEXTURE_WRAP_CLAMP);
                } else {
                    UpdateTexture(roadMaskTexture, batch.maskBytes.data());
                }
            }
            roadMaskOrigin = Vec3{batch.maskOriginX, 0.0, batch.maskOriginZ};
            replace(oasesLayer, lists[oasesLayer]);
            replace(sceneryLayer, lists[sceneryLayer]);
            fineRegionX = batch.fineX;
            fineRegionZ = batch.fineZ;
        }
        // The batch was built for this same world, because any difference would have reset the
        // stream in step 1 and dropped the batch.
        committedSeed = world.seed;
        committedGeneration = world.generation;
        committedStart = world.campPosition;
        committedRemovedHash = worldHash;

        stats.activeTiles = static_cast<uint32_t>(tiles.model.meshCount);
        uint32_t resident = 0;
        for (const ModelEntry* slot : {&jeepBodyModel, &campShelterModel, &stationBuildingModel, &dinerModelEarly,
                                       &waterTowerModel, &shedModelEarly}) {
            resident += entryTriangles(*slot);
        }
        for (const ModelEntry& slot : streamModels) {
            resident += entryTriangles(slot);
        }
        for (const ModelEntry& slot : jeepComponentModels) {
            resident += entryTriangles(slot);
        }
        residentTriangles = resident;

        ++stats.completedBuilds;
        // Comes after the last use of batch, which refers to the object destroyed here.
        heldBatch.reset();
        stats.pendingUploads = 0;
        stats.lastPublicationMs = millisecondsSince(t1);
    }

    // 9. Step time; peaks only count steps that began with terrain and kept it.
    stats.lastUpdateMs = millisecondsSince(t0);
    if (hadTiles && unchanged) {
        stats.peakUpdateMs = std::max(stats.peakUpdateMs, stats.lastUpdateMs);
        stats.peakUploadMs = std::max(stats.peakUploadMs, stats.lastUploadMs);
        stats.peakPublicationMs = std::max(stats.peakPublicationMs, stats.lastPublicationMs);
    }
}

}  // namespace korvale
