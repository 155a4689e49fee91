// Read-only questions about the last frame and the renderer's caches.

#include "render/renderer/renderer_statistics.h"

#include <cmath>

#include "render/renderer/model_library.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/renderer_reports.h"
#include "sim/construction/part_kind.h"

namespace korvale {
namespace {

// cacheStats multiplies its vertex total by this, so the byte figure is computed from vertex
// counts and no buffer is measured.
constexpr uint64_t weatheredBytesPerVertex = 44;

uint32_t avatarSlotTriangles(const Model& model) { return static_cast<uint32_t>(korvale::triangleCount(model)); }

// The sum is 64-bit so that the byte product in cacheStats is 64-bit too. A model without meshes
// gives 0.
uint64_t cpuVertices(const Model& model)
{
    uint64_t count = 0;
    for (int i = 0; i < model.meshCount; ++i) {
        count += static_cast<uint64_t>(model.meshes[i].vertexCount);
    }
    return count;
}

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Folds one rig model into the report and its running hash.
void foldRigModel(const Model& model, float lift, EnemyRigReport& report, uint64_t& hash, bool& anyY)
{
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        for (int i = 0; i < mesh.vertexCount; ++i) {
            // A mesh without positions adds nothing to the hash or the height range and leaves the
            // finite flag alone.
            if (mesh.vertices == nullptr) {
                break;
            }
            const float* p = mesh.vertices + 3 * i;
            if (!finite3(p) || (mesh.normals != nullptr && !finite3(mesh.normals + 3 * i))) {
                report.finite = false;
            }
            for (int c = 0; c < 3; ++c) {
                // Non-finite components are left out of the hash because converting them to an
                // integer is undefined; the finite flag has already recorded them.
                if (std::isfinite(p[c])) {
                    // Truncating to four decimals hides smaller differences: 1.23456 becomes 12345
                    // and -0.5 becomes -5000. The step through int64_t keeps negative values well
                    // defined, since a signed integer wraps predictably into uint64_t and a
                    // negative double does not.
                    const double scaled = std::trunc(static_cast<double>(p[c]) * 10000.0);
                    hash = foldGeometryHash(hash, static_cast<uint64_t>(static_cast<int64_t>(scaled)));
                }
            }
            if (!std::isfinite(p[1])) {
                continue;
            }
            // The lift enters the height range but not the hash, so a rig that only changes its
            // ground lift keeps its hash.
            const float y = p[1] + lift;
            // The first finite height sets both ends. Starting from the report's default 0 would
            // give heights 0.4 and 1.7 a lowest of 0 instead of 0.4.
            if (!anyY) {
                report.lowestY = y;
                report.highestY = y;
                anyY = true;
            } else {
                report.lowestY = std::fmin(report.lowestY, y);
                report.highestY = std::fmax(report.highestY, y);
            }
        }
    }
}

}  // namespace

TerrainStreamStats Renderer::streamingStats() const { return impl->streamStats; }

// Most figures are container sizes read at the time of the call, while weatheredBuilds is a stored
// counter. weatheredLimit is not set here and keeps the default from its declaration.
RendererCacheStats Renderer::cacheStats() const
{
    const Impl& r = *impl;
    RendererCacheStats stats;
    stats.weatheredModels = static_cast<int32_t>(r.weatheredModels.size());
    stats.weatheredBuilds = r.weatheredBuilds;
    stats.resolvedSurfaces = static_cast<int32_t>(r.resolvedStock.size());
    stats.itemIcons = static_cast<int32_t>(r.thumbnails.size());
    stats.remoteRigs = static_cast<int32_t>(r.remoteActors.size());
    stats.bounds = static_cast<int32_t>(r.modelBounds.size());
    stats.horizonSectors = static_cast<int32_t>(r.horizon.sectors.size());
    uint64_t vertices = 0;
    for (const auto& entry : r.weatheredModels) {
        vertices += cpuVertices(entry->model);
        // Distance copies are keyed by the address of the weathered model, so a lookup matches
        // only while that model stays where it was when the pair was stored. A model without a
        // pair counts just its own vertices.
        const auto pair = r.lodPairs.find(&entry->model);
        if (pair != r.lodPairs.end()) {
            vertices += cpuVertices(pair->second.medium) + cpuVertices(pair->second.far);
        }
    }
    // A model of 1000 vertices with copies of 400 and 100 gives 1500 * 44 = 66000 bytes.
    stats.weatheredVertexBytes = vertices * weatheredBytesPerVertex;
    return stats;
}

// The local avatar's body and head are added whether or not they were drawn; remote actors count
// only while seen.
uint32_t Renderer::triangleCount() const
{
    const Impl& r = *impl;
    uint32_t total = r.residentTriangles + avatarSlotTriangles(r.localAvatar.body.model)
                     + avatarSlotTriangles(r.localAvatar.head.model);
    for (const auto& [id, view] : r.remoteActors) {
        if (view.seen) {
            total += avatarSlotTriangles(view.avatar.body.model) + avatarSlotTriangles(view.avatar.head.model);
        }
    }
    return total;
}

int32_t Renderer::resolvedSurfaceCount() const { return impl->resolvedCount; }

int32_t Renderer::fixtureLightCount() const { return impl->fixtureLightCount; }

int32_t Renderer::activeHeadlightCount() const { return impl->headlightProjectionCount; }

int32_t Renderer::visibleRemoteActorCount() const
{
    int32_t count = 0;
    for (const auto& [id, view] : impl->remoteActors) {
        count += view.seen ? 1 : 0;
    }
    return count;
}

// An unknown id gives 0, the same answer as a known actor that has not been refreshed.
int32_t Renderer::remoteActorRebuildCount(int32_t characterId) const
{
    const auto found = impl->remoteActors.find(characterId);
    return found == impl->remoteActors.end() ? 0 : found->second.refreshCount;
}

LocalViewReport Renderer::localViewReport() const { return impl->localViewReport; }

HeldLightReport Renderer::heldLightReport() const { return impl->heldLightReport; }

// Starts from a copy of the stored report and fills in the model figures by walking the vertices
// on each call, so the cost grows with the models. The stored report stays unchanged.
FirstPersonReport Renderer::firstPersonReport() const
{
    const Impl& r = *impl;
    FirstPersonReport report = r.firstPersonReport;
    // The held tools (wrench through assembly tool), then the machete, shotgun and dummy.
    for (int32_t kind = kindValue(PartKind::Wrench); kind <= kindValue(PartKind::PracticeDummy); ++kind) {
        const Model& model = r.partKindModels[static_cast<std::size_t>(kind)].model;
        // The namespace is spelled out because the plain name would find the member triangleCount,
        // which takes no model.
        const int32_t triangles = korvale::triangleCount(model);
        if (kind == kindValue(PartKind::Machete)) {
            report.macheteTriangles = triangles;
        } else if (kind == kindValue(PartKind::PumpShotgun)) {
            report.shotgunTriangles = triangles;
        } else if (kind == kindValue(PartKind::PracticeDummy)) {
            report.dummyTriangles = triangles;
        } else if (kind <= kindValue(PartKind::AssemblyTool) && triangles > 0) {
            // Only kinds up to the assembly tool count here, and a tool whose model has no
            // triangles is left out. Any other kind in the range still has its vertices checked
            // below.
            ++report.toolModels;
        }
        for (int m = 0; m < model.meshCount; ++m) {
            const Mesh& mesh = model.meshes[m];
            for (int i = 0; i < mesh.vertexCount && mesh.vertices != nullptr; ++i) {
                report.modelsFinite = report.modelsFinite && finite3(mesh.vertices + 3 * i);
                // A mesh without normals does not clear modelNormalsValid; only its positions are
                // checked.
                if (mesh.normals == nullptr) {
                    continue;
                }
                // The squared length is compared, which saves a square root: 0.8 stands for a
                // length of about 0.89. A zero normal fails, and longer ones pass.
                const float* n = mesh.normals + 3 * i;
                report.modelsFinite = report.modelsFinite && finite3(n);
                // A NaN normal fails the comparison and so counts as invalid too.
                report.modelNormalsValid = report.modelNormalsValid && (n[0] * n[0] + n[1] * n[1] + n[2] * n[2] > 0.8f);
            }
        }
    }
    return report;
}

// Recomputed from the posed meshes on each call. anyY is shared by the whole loop, so the lowest
// and highest heights span all bandits together.
EnemyRigReport Renderer::enemyRigReport() const
{
    EnemyRigReport report;
    bool anyY = false;
    for (const auto& [id, view] : impl->banditActors) {
        ++report.rigs;
        if (view.deathTime >= 0.0f) {
            ++report.downedRigs;
        }
        if (view.deathTime >= banditSettledDeath) {
            ++report.settledRigs;
        }
        report.rebuilds += view.refreshCount;
        // Each bandit starts from the seed, so its hash does not depend on the others. The fold
        // depends on order, so body before head must stay fixed for hashes to remain comparable.
        uint64_t hash = geometryHashSeed;
        foldRigModel(view.avatar.body.model, view.avatar.groundLift, report, hash, anyY);
        foldRigModel(view.avatar.head.model, view.avatar.groundLift, report, hash, anyY);
        report.hashes[id] = hash;
    }
    return report;
}

// sectorCount comes from the renderer's own counter, whereas cacheStats reports the size of the
// sector container.
HorizonStats Renderer::horizonStats() const
{
    const Impl& r = *impl;
    HorizonStats stats;
    stats.sectorCount = r.horizonSectorCount;
    stats.candidates = r.horizonCandidates;
    stats.nearSites = r.horizonNearSites;
    stats.entries = r.horizonEntryCount;
    stats.horizonTriangles = r.horizonTriangles;
    stats.workPending = r.horizonWorkPending;
    stats.farthestDrawn = r.horizonFarthestDrawn;
    return stats;
}

}  // namespace korvale
