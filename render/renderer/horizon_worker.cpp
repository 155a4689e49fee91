#include "render/renderer/horizon_worker.h"

#include <cmath>

#include "render/renderer/renderer_impl.h"
#include "world/world.h"

namespace korvale {

namespace {

// Just over the sector's half diagonal (about 724.08 m), so every structure inside
// the sector is listed.
constexpr float sectorListingRadius = 725.992f;

}  // namespace

HorizonWorker::~HorizonWorker()
{
    stopAndJoin();
}

void HorizonWorker::stopAndJoin()
{
    if (!thread.joinable()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(jobMutex);
        stop = true;
    }
    jobReady.notify_one();
    thread.join();
}

std::vector<PointOfInterest> listSectorStructures(const World& world, int32_t sectorX, int32_t sectorZ)
{
    // The centre in single precision, as the sector grid is laid out.
    const float centreX = (static_cast<float>(sectorX) + 0.5f) * 1024.0f;
    const float centreZ = (static_cast<float>(sectorZ) + 0.5f) * 1024.0f;
    const Vec3 centre{static_cast<double>(centreX), 0.0, static_cast<double>(centreZ)};
    std::vector<PointOfInterest> kept;
    for (const PointOfInterest& site : world.pointsOfInterestNear(sectorListingRadius, centre)) {
        if (std::floor(site.x * 0.0009765625) == static_cast<double>(sectorX) &&
            std::floor(site.z * 0.0009765625) == static_cast<double>(sectorZ)) {
            kept.push_back(site);
        }
    }
    return kept;
}

void Renderer::Impl::workerMain(HorizonWorker* worker)
{
    for (;;) {
        SectorJob job;
        {
            std::unique_lock<std::mutex> lock(worker->jobMutex);
            worker->jobReady.wait(lock, [worker]() { return worker->stop || !worker->jobs.empty(); });
            if (worker->stop) {
                return;
            }
            job = std::move(worker->jobs.front());
            worker->jobs.pop_front();
            worker->current = CurrentSectorJob{job.sectorX, job.sectorZ, job.generation, job.priority, job.world};
        }
        SectorResult result{job.sectorX, job.sectorZ, job.generation, {}};
        if (job.world) {
            result.structures = listSectorStructures(*job.world, job.sectorX, job.sectorZ);
        }
        {
            std::lock_guard<std::mutex> lock(worker->jobMutex);
            worker->results.push_back(std::move(result));
            worker->current = CurrentSectorJob{};
        }
        // Dropped outside the lock: the last holder of a replaced snapshot frees it here.
        job.world.reset();
    }
}

}  // namespace korvale
