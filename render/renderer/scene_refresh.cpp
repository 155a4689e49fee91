// The horizon refresh. The main thread owns the sector map, the fingerprint, the
// statistics and the entry list; it shares only the job queue, the current job and
// the result list with the horizon worker, each touched under the job mutex. Every
// job and result carries the horizon generation it was made for: a new World
// fingerprint raises the generation, so results for an old World are dropped when
// they arrive. Jobs hold the World snapshot by shared pointer, so replacing the
// snapshot never pulls it from under a running job.

#include "render/renderer/scene_refresh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_set>

#include "gfx/window.h"
#include "render/renderer/horizon_selection.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_streaming.h"
#include "world/world.h"

namespace korvale {

namespace {

// A zero-length vector comes back unchanged instead of being divided by zero, so a camera whose
// target equals its position yields a zero view direction.
Vector3 normalisedOrSame(Vector3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f) {
        return v;
    }
    return {v.x / length, v.y / length, v.z / length};
}

// The argument order sets the sign: forward (0, 0, -1) crossed with up (0, 1, 0) gives right (1,
// 0, 0).
Vector3 crossOf(Vector3 a, Vector3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The half moves from the sector's low edge to its middle: index 0 lies at plus half a sector and
// index -1 at minus half.
double sectorCentre(int32_t index)
{
    return (static_cast<double>(index) + 0.5) * horizonSectorSize;
}

}  // namespace

// The signed fields are widened through int64_t, so negative values extend their sign the same way
// everywhere. campPosition.y is left out, so a change of height alone keeps the current horizon
// generation. A new World field that decides which structures exist must be folded in here and
// copied into the snapshot in refreshScene.
uint64_t horizonWorldFingerprint(const World& world)
{
    uint64_t h = fingerprintBasis;
    h = fingerprintStep(h, world.seed);
    h = fingerprintStep(h, static_cast<uint64_t>(static_cast<int64_t>(world.generation)));
    h = fingerprintStep(h, world.campEnabled ? 1u : 0u);
    h = fingerprintStep(h, static_cast<uint64_t>(static_cast<int64_t>(world.contentRevision)));
    h = fingerprintStep(h, std::bit_cast<uint64_t>(world.campPosition.x));
    h = fingerprintStep(h, std::bit_cast<uint64_t>(world.campPosition.z));
    for (const uint64_t id : world.removedResources) {
        h = fingerprintStep(h, id);
    }
    return h;
}

double horizonRadius(int32_t generation)
{
    return generation < 4 ? 1800.0 : 8000.0;
}

void Renderer::Impl::refreshScene(const World& world, const Camera3D& camera)
{
    refreshScene(world, camera, GetScreenWidth(), GetScreenHeight());
}

// The order of the steps matters: the generation is settled before results are merged, results are
// merged before the queue is rebuilt so that sectors just received are not requested again, and
// selection runs last over the merged map.
void Renderer::Impl::refreshScene(const World& world, const Camera3D& camera, int screenWidth, int screenHeight)
{
    HorizonWorker& worker = horizon;

    // 1. The camera's frame.
    const double cameraX = renderOrigin.x + camera.position.x;
    const double cameraZ = renderOrigin.z + camera.position.z;
    const Vector3 forward = normalisedOrSame({camera.target.x - camera.position.x,
                                              camera.target.y - camera.position.y,
                                              camera.target.z - camera.position.z});
    const Vector3 right = normalisedOrSame(crossOf(forward, camera.up));
    // Up is derived again from right and forward because camera.up need not be perpendicular to
    // the view direction.
    const Vector3 up = normalisedOrSame(crossOf(right, forward));
    HorizonView view;
    // The view keeps the position relative to renderOrigin, unlike cameraX and cameraZ, which are
    // World coordinates in double for the sector arithmetic.
    view.camera = camera.position;
    view.forward = forward;
    view.right = right;
    view.up = up;
    view.tanHalfFov = std::tan(camera.fovy * 0.5f * 0.017453292519943295f);
    view.aspect = static_cast<float>(screenWidth) / static_cast<float>(std::max(screenHeight, 1));
    // Pixels covered by one metre at one metre of depth. A height of 1080 with a 90 degree field
    // of view gives 1080 / (2 * 1) = 540, so one metre at 100 metres covers about 5.4 pixels.
    view.pixelScale = static_cast<float>(screenHeight) / (2.0f * view.tanHalfFov);

    // 2. and 3. A different World starts a new horizon generation from a fresh snapshot.
    const uint64_t fingerprint = horizonWorldFingerprint(world);
    const bool newWorld = fingerprint != worker.horizonFingerprint;
    if (newWorld) {
        worker.horizonFingerprint = fingerprint;
        ++worker.horizonGeneration;
        worker.sectors.clear();
        worker.sectorsReceived = 0;
        // A new object is built rather than the old one edited, because queued and running jobs
        // may still read the old one. It carries just the fields copied here; the rest of the
        // World keeps its defaults.
        auto snapshot = std::make_shared<World>();
        snapshot->seed = world.seed;
        snapshot->generation = world.generation;
        snapshot->campPosition = world.campPosition;
        snapshot->campEnabled = world.campEnabled;
        snapshot->contentRevision = world.contentRevision;
        snapshot->removedResources = world.removedResources;
        worker.snapshot = std::move(snapshot);
    }

    // 4. Merge what the worker finished for this generation.
    std::vector<SectorResult> finished;
    {
        std::lock_guard<std::mutex> lock(worker.jobMutex);
        // Swapping keeps the lock short; the merge below then works on a private list while the
        // worker can go on adding results.
        finished.swap(worker.results);
    }
    for (SectorResult& result : finished) {
        if (result.generation != worker.horizonGeneration) {
            continue;
        }
        worker.sectors[{result.sectorX, result.sectorZ}] = std::move(result.structures);
        ++worker.sectorsReceived;
    }

    // 5. and 6. Requeue when the camera changed cell or turned.
    const double radius = horizonRadius(world.generation);
    // Floor rather than truncation keeps cells equally wide across zero: -10 metres falls in cell
    // -1, not in cell 0 together with +10.
    const auto cellX = static_cast<int32_t>(std::floor(cameraX / horizonCameraCell));
    const auto cellZ = static_cast<int32_t>(std::floor(cameraZ / horizonCameraCell));
    const Vec3f& last = worker.lastViewDirection;
    const float turn = forward.x * last.x + forward.y * last.y + forward.z * last.z;
    // Both directions are unit vectors, so turn is the cosine of the angle between them, and 0.85
    // allows about 32 degrees. The negated test also requeues when turn is not a number.
    if (newWorld || cellX != worker.lastCameraCellX || cellZ != worker.lastCameraCellZ || !(turn > horizonTurnCosine)) {
        ++worker.reschedules;
        worker.lastCameraCellX = cellX;
        worker.lastCameraCellZ = cellZ;
        worker.lastViewDirection = Vec3f{forward.x, forward.y, forward.z};
        for (auto it = worker.sectors.begin(); it != worker.sectors.end();) {
            const double dx = sectorCentre(it->first.first) - cameraX;
            const double dz = sectorCentre(it->first.second) - cameraZ;
            // Keeping sectors farther out than they are requested stops them from being dropped
            // and rebuilt as the camera moves back and forth. At radius 8000 a sector is requested
            // up to 8727.04 metres and dropped beyond 10048.
            if (std::sqrt(dx * dx + dz * dz) > keepSectorMargin + radius) {
                it = worker.sectors.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<SectorJob> jobs;
        const auto firstX = static_cast<int32_t>(std::floor((cameraX - radius) / horizonSectorSize));
        const auto lastX = static_cast<int32_t>(std::floor((cameraX + radius) / horizonSectorSize));
        const auto firstZ = static_cast<int32_t>(std::floor((cameraZ - radius) / horizonSectorSize));
        const auto lastZ = static_cast<int32_t>(std::floor((cameraZ + radius) / horizonSectorSize));
        for (int32_t sx = firstX; sx <= lastX; ++sx) {
            for (int32_t sz = firstZ; sz <= lastZ; ++sz) {
                const double dx = sectorCentre(sx) - cameraX;
                const double dz = sectorCentre(sz) - cameraZ;
                const double d = std::sqrt(dx * dx + dz * dz);
                // A sector without structures still has its map entry, so it is not requested
                // again.
                if (d > requestSectorMargin + radius || worker.sectors.count({sx, sz}) != 0) {
                    continue;
                }
                const double c = d > 1.0 ? (dx * forward.x + dz * forward.z) / d : 1.0;
                // Lower runs first. Beyond 2000 metres, sectors off the view direction are pushed
                // back: with radius 8000 and a level view, one 3000 metres straight behind scores
                // 3000 + 2 * 8000 * 0.35 = 8600 and follows one 8000 metres straight ahead.
                const double priority = d + (d > 2000.0 ? (1.0 - c) * radius * 0.35 : 0.0);
                jobs.push_back(SectorJob{sx, sz, worker.horizonGeneration, static_cast<float>(priority),
                                         worker.snapshot});
            }
        }
        std::stable_sort(jobs.begin(), jobs.end(),
                         [](const SectorJob& a, const SectorJob& b) { return a.priority < b.priority; });
        {
            std::lock_guard<std::mutex> lock(worker.jobMutex);
            worker.jobs.clear();
            const CurrentSectorJob& running = worker.current;
            for (SectorJob& job : jobs) {
                // The job the worker is busy with is left out, since its result will arrive
                // anyway; queueing it would build the sector twice.
                if (running.world && running.sectorX == job.sectorX && running.sectorZ == job.sectorZ &&
                    running.generation == job.generation) {
                    continue;
                }
                worker.jobs.push_back(std::move(job));
            }
        }
        // Notified after the lock is released, so the woken worker does not block at once on the
        // same mutex.
        worker.jobReady.notify_one();
    }

    // 7. Settled heights belong to one coarse region and horizon generation.
    if (settleRegionX != coarseRegionX || settleRegionZ != coarseRegionZ ||
        settleGeneration != worker.horizonGeneration) {
        settleOffsets.clear();
        settleRegionX = coarseRegionX;
        settleRegionZ = coarseRegionZ;
        settleGeneration = worker.horizonGeneration;
    }

    // 8. Statistics.
    horizonSectorCount = static_cast<int32_t>(worker.sectors.size());
    horizonCandidates = 0;
    horizonNearSites = static_cast<int32_t>(nearbySites.size());
    horizonEntryCount = 0;
    horizonFarthestDrawn = 0.0f;
    {
        std::lock_guard<std::mutex> lock(worker.jobMutex);
        horizonWorkPending = !worker.jobs.empty() || worker.current.world != nullptr;
    }
    horizonEntries.clear();

    // 9. and 10. Selection: the frame's own sites first, then every sector's.
    std::unordered_set<uint64_t> seen;
    // The same seen set passes through both loops, so a structure listed both near the camera and
    // in a sector can be recognised the second time.
    for (const PointOfInterest& site : nearbySites) {
        selectHorizonStructure(site, seen, *this, world, view);
    }
    for (const auto& [sector, sites] : worker.sectors) {
        for (const PointOfInterest& site : sites) {
            selectHorizonStructure(site, seen, *this, world, view);
        }
    }
    horizonEntryCount = static_cast<int32_t>(horizonEntries.size());
}

}  // namespace korvale
