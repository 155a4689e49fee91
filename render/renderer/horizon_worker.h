#pragma once
// The horizon worker: one thread per renderer that lists the fixed structures of
// 1024 m sectors from a shared World snapshot, so that generating distant content
// never stalls the main thread. The queue, the current job, the results and the
// stop flag are touched only under jobMutex; everything else belongs to the main
// thread. The worker never touches GPU objects.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "world/points_of_interest.h"
#include "world/vec.h"

namespace korvale {

struct World;

// Edge of a horizon sector in metres; sector (x, z) covers [1024 x, 1024 x + 1024).
constexpr double horizonSectorSize = 1024.0;

struct SectorJob {
    int32_t sectorX = 0;
    int32_t sectorZ = 0;
    uint64_t generation = 0;  // horizon generation of the refresh that queued it
    float priority = 0.0f;    // smaller first
    std::shared_ptr<const World> world;  // the horizon snapshot to read
};

struct SectorResult {
    int32_t sectorX = 0;
    int32_t sectorZ = 0;
    uint64_t generation = 0;
    std::vector<PointOfInterest> structures;
};

// The job being worked on; world present exactly while a job runs.
struct CurrentSectorJob {
    int32_t sectorX = 0;
    int32_t sectorZ = 0;
    uint64_t generation = 0;
    float priority = 0.0f;
    std::shared_ptr<const World> world;
};

// One structure drawn on the horizon this frame.
struct HorizonEntry {
    PointOfInterest site;      // y replaced by the settled height
    float alpha = 0.0f;        // fade, (0, 1]
    float unsettledY = 0.0f;   // the site's own height, metres
};

struct HorizonWorker {
    // Main thread: the sites of every received sector, by (x, z).
    std::map<std::pair<int32_t, int32_t>, std::vector<PointOfInterest>> sectors;
    int32_t sectorsReceived = 0;
    int32_t reschedules = 0;

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<SectorJob> jobs;
    CurrentSectorJob current;
    std::vector<SectorResult> results;
    bool stop = false;
    std::thread thread;

    // Main thread: the horizon refresh's own fields.
    uint64_t horizonFingerprint = 0;
    uint64_t horizonGeneration = 0;
    int32_t lastCameraCellX = 0;
    int32_t lastCameraCellZ = 0;
    Vec3f lastViewDirection;
    std::shared_ptr<const World> snapshot;

    HorizonWorker() = default;
    HorizonWorker(const HorizonWorker&) = delete;
    HorizonWorker& operator=(const HorizonWorker&) = delete;
    // Stops the thread before any part of the record goes: a job in progress
    // finishes, queued jobs are dropped unrun.
    ~HorizonWorker();
    // Sets the stop flag under the mutex, notifies once and joins; nothing when no
    // thread runs.
    void stopAndJoin();
};

// The structures of sector (x, z): those near its centre whose floor(position /
// 1024) is (x, z), in the order the World lists them. Safe on the worker thread.
std::vector<PointOfInterest> listSectorStructures(const World& world, int32_t sectorX, int32_t sectorZ);

}  // namespace korvale
