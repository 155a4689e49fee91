// Cheap rejections come first (seen, distance, kind without a far model, view
// cone, fade), so the settled height is computed only for structures that are drawn,
// and then once per coarse streaming region and horizon generation.

#include "render/renderer/horizon_selection.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "render/renderer/renderer_impl.h"
#include "render/renderer/terrain_queries.h"
#include "sim/construction/timber_house_sites.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Distance in metres below which a structure is left off the horizon. The detail level matters
// only to the pallet shack: 220 m at any nonzero level, 140 m at level 0.
float nearLimit(int32_t kind, int32_t detailLevel)
{
    if (kind == kindValue(SiteKind::TimberHouse)) {
        return 300.0f;
    }
    if (kind == kindValue(SiteKind::PalletShack)) {
        return detailLevel != 0 ? 220.0f : 140.0f;
    }
    return 650.0f;
}

float dot3(Vector3 a, Vector3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

uint64_t horizonStructureKey(const PointOfInterest& site)
{
    if (site.id != 0) {
        return site.id;
    }
    return std::bit_cast<uint64_t>(site.x) ^ std::bit_cast<uint64_t>(site.z);
}

void selectHorizonStructure(const PointOfInterest& site, std::unordered_set<uint64_t>& seen,
                            Renderer::Impl& renderer, const World& world, const HorizonView& view)
{
    const uint64_t key = horizonStructureKey(site);
    // The key goes into the set before any test, so a structure that is rejected below is not
    // measured again when another list offers it with the same set. The candidate count therefore
    // holds distinct keys.
    if (!seen.insert(key).second) {
        return;
    }
    ++renderer.horizonCandidates;

    // The subtraction from the render origin runs in double and only the small remainder is
    // narrowed; narrowing world coordinates first would lose precision far from the world's
    // origin.
    const Vector3 q{static_cast<float>(site.x - renderOrigin.x) - view.camera.x,
                    static_cast<float>(site.y - renderOrigin.y) - view.camera.y,
                    static_cast<float>(site.z - renderOrigin.z) - view.camera.z};
    const float distance = std::sqrt(dot3(q, q));
    if (distance > horizonDrawDistance || distance < nearLimit(site.kind, renderer.detailLevel)) {
        return;
    }

    BoundingBox box{};
    if (site.kind == kindValue(SiteKind::PalletShack) || site.kind == kindValue(SiteKind::TimberHouse)) {
        box.min = {-2.0f, -0.5f, -2.0f};
        box.max = {2.0f, site.kind == kindValue(SiteKind::TimberHouse) ? 3.2f : 2.5f, 2.0f};
    } else {
        if (site.kind < 0 || site.kind >= siteKindSlotCount) {
            return;
        }
        const ModelEntry& far = renderer.siteFarModels[site.kind];
        if (!modelEntryLoaded(far)) {
            return;
        }
        // Bounds are matched by the address of the model itself. If no entry matches, the box
        // stays zero, the size below is 0, b clamps to 0 and the structure is not drawn.
        for (const ModelBoundsEntry& entry : renderer.modelBounds) {
            if (entry.model == &far.model) {
                box = entry.bounds;
                break;
            }
        }
    }

    const Vector3 s{q.x + (box.min.x + box.max.x) * 0.5f, q.y + (box.min.y + box.max.y) * 0.5f,
                    q.z + (box.min.z + box.max.z) * 0.5f};
    const Vector3 extent{box.max.x - box.min.x, box.max.y - box.min.y, box.max.z - box.min.z};
    const float radius = std::sqrt(dot3(extent, extent)) * 0.5f;
    const float e = dot3(view.forward, s);
    if (e + radius < 0.0f) {
        return;
    }
    const float h = e * view.tanHalfFov;
    // The bounding sphere can touch a slanted side plane while its centre lies more than one
    // radius outside, by radius * sqrt(1 + tan^2) measured along the axis. Two radii cover that up
    // to a half angle of 60 degrees.
    if (std::fabs(dot3(view.right, s)) > view.aspect * h + 2.0f * radius ||
        std::fabs(dot3(view.up, s)) > h + 2.0f * radius) {
        return;
    }

    const float size = std::max({extent.x, extent.y, extent.z});
    // a fades with distance, b with apparent size: 7500 m gives a = 0.5, and a largest extent
    // spanning 2 pixels gives b = (2 - 1.5) / 1.5, about 0.33, so alpha is about 0.17. Full
    // strength needs 3 pixels.
    const float a = std::clamp((horizonDrawDistance - distance) / 1000.0f, 0.0f, 1.0f);
    const float b = std::clamp((size * view.pixelScale / std::max(distance, 1.0f) - 1.5f) / 1.5f, 0.0f, 1.0f);
    const float alpha = a * b;
    if (alpha <= 0.0f) {
        return;
    }

    auto cached = renderer.settleOffsets.find(key);
    if (cached == renderer.settleOffsets.end()) {
        // The offset is the far surface's height minus the real terrain's at the same spot, so
        // adding it keeps the site's height above ground. It depends on the coarse region, so a
        // cached value holds only while that region stays the same.
        const float offset = lodSurfaceHeight(world, renderer.coarseRegionX, renderer.coarseRegionZ, site.x, site.z) -
                             terrainHeight(world.seed, world.generation, site.x, site.z);
        cached = renderer.settleOffsets.emplace(key, offset).first;
    }
    HorizonEntry entry;
    entry.site = site;
    entry.site.y = site.y + static_cast<double>(cached->second);
    entry.alpha = alpha;
    entry.unsettledY = static_cast<float>(site.y);
    renderer.horizonEntries.push_back(entry);
    renderer.horizonFarthestDrawn = std::max(renderer.horizonFarthestDrawn, distance);
}

}  // namespace korvale
