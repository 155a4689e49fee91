#pragma once
// Records the renderer hands out between frames about its caches, the horizon and the
// bandit rigs it drew, for the performance overlay, the recording and the self-tests.

#include <cstdint>
#include <map>

namespace korvale {

struct RendererCacheStats {
    int32_t weatheredModels = 0;
    int32_t weatheredLimit = 48;
    int32_t weatheredBuilds = 0;
    int32_t resolvedSurfaces = 0;
    int32_t itemIcons = 0;
    int32_t remoteRigs = 0;
    int32_t bounds = 0;
    int32_t horizonSectors = 0;
    uint64_t weatheredVertexBytes = 0;  // 44 per CPU vertex, with both distance copies
};

struct EnemyRigReport {
    int32_t rigs = 0;
    int32_t downedRigs = 0;
    int32_t settledRigs = 0;  // dead long enough that their pose no longer changes
    int32_t rebuilds = 0;     // every rebuild skins the figure anew and uploads its buffers
    bool finite = true;
    float lowestY = 0.0f;   // metres, posed figure plus its ground lift
    float highestY = 0.0f;
    std::map<uint64_t, uint64_t> hashes;  // bandit id -> geometry hash
};

struct HorizonStats {
    int32_t sectorCount = 0;
    int32_t candidates = 0;
    int32_t nearSites = 0;
    int32_t entries = 0;
    int32_t horizonTriangles = 0;
    bool workPending = false;
    float farthestDrawn = 0.0f;  // metres
};

// The rig geometry hash: start with geometryHashSeed, fold each value in with
// foldGeometryHash.
constexpr uint64_t geometryHashSeed = 0x14650fb0739d0383ull;
constexpr uint64_t foldGeometryHash(uint64_t hash, uint64_t value) { return (hash ^ value) * 0x100000001b3ull; }

}  // namespace korvale
