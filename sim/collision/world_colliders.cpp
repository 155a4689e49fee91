// World colliders, in a fixed order: the sites near the point (oasis palms, the fixed
// structures of kinds 0..3, the buildings of the generated kinds), the props, the camp
// canopy, trees, then boulders. Offsets and sizes are single-precision constants (and
// the shapes derived from them are computed in single precision), widened to double;
// only the sums with a site or camp position are formed in double.
//
// Caches, none holding a World: the canopy roof relative to the camp point is built
// once per process (static local initialisation) and only read afterwards; the roof
// placed over the last camp point (keyed on its bits, with the boxes' world reaches once
// a gathering asks for them), the palm boxes of recent oases and the trees and boulders
// of recent squares live per thread (the squares per keeper slot too), so no lock is
// taken.
//
// Trees and boulders are the costly part of a query, and the points asked about creep
// from tick to tick. So for a query of radius up to keptRadiusLimit from a gathering
// that holds the kept part poses already (World::appendColliders) they are gathered
// once per 16 m square, from its centre with a radius reaching every point of the
// square, and each query keeps those that pass the very test treesNear or bouldersNear
// applies to it, in the order gathered. That is the same list: both walk their tiles
// and cells in the same order, and whatever leaves a tree or boulder out besides its
// distance (the camp, the sites near it, the occupied spots) does not depend on the
// point asked about. The kept squares are dropped when a setting or history they read
// changes, or the spots the trees keep clear of (occupiedSpots(true)); those spots are
// recomputed only when the parts, the frames carrying them, or a storage's or beacon's
// placement changed.

#include "sim/collision/world_colliders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "sim/collision/colliders.h"
#include "sim/collision/part_colliders.h"
#include "sim/vehicles/part_pose.h"
#include "world/building_layout.h"
#include "world/generated_content_inputs.h"
#include "world/keeper_slot.h"
#include "world/oasis_water.h"
#include "world/points_of_interest.h"
#include "world/rotation.h"
#include "world/same_bits.h"
#include "world/static_boxes.h"
#include "world/trees_boulders.h"
#include "world/world.h"
#include "world/world_items_near.h"

namespace korvale {

namespace {

constexpr uint64_t campCrateResource = 0x2020000100000654;
constexpr uint64_t campBoxResource = 0x2020000100000655;

Vec3 widened(float x, float y, float z)
{
    return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

std::array<Vec3, 3> turnedAxes(float yaw, float pitch, float roll)
{
    return {rotateYawPitchRoll(yaw, pitch, roll, {1.0, 0.0, 0.0}),
            rotateYawPitchRoll(yaw, pitch, roll, {0.0, 1.0, 0.0}),
            rotateYawPitchRoll(yaw, pitch, roll, {0.0, 0.0, 1.0})};
}

Vec3 normalisedOr(const Vec3& v, const Vec3& fallback)
{
    const double len = length(v);
    return len > 0.0 && std::isfinite(len) ? v * (1.0 / len) : fallback;
}

// A box along direction d (unit) around centre: half extents (w, halfAlong, w).
CollisionBox segmentBox(const Vec3& centre, const Vec3& d, double halfAlong, double w)
{
    CollisionBox out;
    const Vec3 axis0 = normalisedOr(Vec3{d.y, -d.x, 0.0}, Vec3{1.0, 0.0, 0.0});
    out.box.centre = centre;
    out.box.halfExtents = {w, halfAlong, w};
    out.box.axes = {axis0, d, cross(axis0, d)};
    return out;
}

void appendSegment(std::vector<CollisionBox>& list, const Vec3& a, const Vec3& b, double w)
{
    const Vec3 span = b - a;
    const double len = length(span);
    list.push_back(segmentBox((a + b) * 0.5, normalisedOr(span, Vec3{0.0, 1.0, 0.0}), len / 2.0, w));
}

void appendStaticBox(std::vector<CollisionBox>& list, const StaticBox& box)
{
    CollisionBox out;
    out.box.centre = box.center;
    out.box.halfExtents = box.size * 0.5;
    out.box.axes = turnedAxes(box.yaw, box.pitch, box.roll);
    list.push_back(out);
}

// An offset from the site and full extents, metres.
struct SiteBox {
    float x, y, z;
    float sx, sy, sz;
};

void appendSiteBoxes(std::vector<CollisionBox>& list, const Vec3& origin, const SiteBox* boxes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const SiteBox& b = boxes[i];
        appendBoxCollider(list, origin, widened(b.x, b.y, b.z), widened(b.sx, b.sy, b.sz));
    }
}

template <std::size_t N>
void appendSiteBoxes(std::vector<CollisionBox>& list, const Vec3& origin, const SiteBox (&boxes)[N])
{
    appendSiteBoxes(list, origin, boxes, N);
}

// Kind 0: a fuel station's shop and its pump canopy.
void fuelStationBoxes(std::vector<CollisionBox>& list, const Vec3& origin)
{
    static constexpr SiteBox boxes[] = {
        {0.0f, -0.55f, -10.5f, 16.5f, 1.1f, 11.5f},
        {0.0f, -0.04f, -10.5f, 16.5f, 0.1f, 11.5f},
        {-8.0f, 1.85f, -10.5f, 0.35f, 3.7f, 11.0f},
        {8.0f, 1.85f, -10.5f, 0.35f, 3.7f, 11.0f},
        {0.0f, 1.85f, -16.0f, 16.0f, 3.7f, 0.35f},
        {-4.7f, 1.85f, -5.0f, 6.6f, 3.7f, 0.35f},
        {4.7f, 1.85f, -5.0f, 6.6f, 3.7f, 0.35f},
        {0.0f, 3.18f, -5.0f, 2.8f, 1.04f, 0.35f},
        {0.0f, 3.765f, -10.5f, 16.8f, 0.07f, 11.7f},
        {-9.0f, 2.25f, 1.0f, 0.28f, 4.5f, 0.28f},
        {-9.0f, 2.25f, 13.0f, 0.28f, 4.5f, 0.28f},
        {9.0f, 2.25f, 1.0f, 0.28f, 4.5f, 0.28f},
        {9.0f, 2.25f, 13.0f, 0.28f, 4.5f, 0.28f},
        {0.0f, 4.5f, 7.0f, 20.0f, 0.09f, 14.0f},
        {-3.0f, 0.08f, 7.0f, 1.55f, 0.16f, 2.2f},
        {-3.0f, 0.95f, 7.0f, 1.04f, 1.7f, 0.73f},
        {3.0f, 0.08f, 7.0f, 1.55f, 0.16f, 2.2f},
        {3.0f, 0.95f, 7.0f, 1.04f, 1.7f, 0.73f},
    };
    appendSiteBoxes(list, origin, boxes);
}

// Kind 1: the diner. Its booth tables and counter went with content revision 5.
void dinerBoxes(std::vector<CollisionBox>& list, const Vec3& origin, bool furnished)
{
    static constexpr SiteBox shell[] = {
        {0.0f, -0.55f, 0.0f, 16.5f, 1.1f, 10.4f},
        {0.0f, 0.1f, 0.0f, 16.4f, 0.2f, 10.4f},
        {0.0f, 1.7f, -5.0f, 16.0f, 3.4f, 0.18f},
        {-8.0f, 1.7f, 0.0f, 0.18f, 3.4f, 10.0f},
        {8.0f, 1.7f, 0.0f, 0.18f, 3.4f, 10.0f},
        {-4.75f, 1.7f, 5.0f, 6.5f, 3.4f, 0.18f},
        {4.75f, 1.7f, 5.0f, 6.5f, 3.4f, 0.18f},
        {0.0f, 3.0f, 5.0f, 3.0f, 0.8f, 0.18f},
        {0.0f, 3.45f, 0.0f, 16.8f, 0.2f, 10.8f},
    };
    appendSiteBoxes(list, origin, shell);
    for (float side : {-1.0f, 1.0f}) {
        for (float z : {-3.0f, 0.3f, 3.2f}) {
            const SiteBox booth[] = {
                {6.5f * side, 0.58f, z, 1.55f, 0.25f, 1.85f},
                {7.22f * side, 1.04f, z, 0.22f, 0.85f, 1.85f},
                {4.85f * side, 0.615f, z, 0.16f, 0.83f, 0.16f},
                {4.85f * side, 1.08f, z, 1.35f, 0.1f, 1.74f},
            };
            appendSiteBoxes(list, origin, booth, furnished ? 4 : 2);
        }
    }
    if (furnished) {
        static constexpr SiteBox counter[] = {
            {0.0f, 0.56f, -3.9f, 7.0f, 1.1f, 0.85f},
            {0.0f, 1.16f, -3.9f, 7.3f, 0.13f, 1.0f},
        };
        appendSiteBoxes(list, origin, counter);
    }
    for (float x : {-2.4f, -1.2f, 0.0f, 1.2f, 2.4f}) {
        const SiteBox stool[] = {
            {x, 0.445f, -2.8f, 0.11f, 0.59f, 0.11f},
            {x, 0.795f, -2.8f, 0.58f, 0.13f, 0.58f},
        };
        appendSiteBoxes(list, origin, stool);
    }
    static constexpr SiteBox roofUnit[] = {{5.8f, 4.12f, -2.8f, 1.1f, 0.95f, 1.2f}};
    appendSiteBoxes(list, origin, roofUnit);
}

// Kind 2: a water tower on four splayed legs with a round tank and a conical roof, each
// round shape stacked from slabs.
void waterTowerBoxes(std::vector<CollisionBox>& list, const Vec3& origin)
{
    static constexpr SiteBox footings[] = {
        {-3.0f, -0.55f, -3.0f, 0.86f, 1.1f, 0.86f},
        {-3.0f, -0.55f, 3.0f, 0.86f, 1.1f, 0.86f},
        {3.0f, -0.55f, -3.0f, 0.86f, 1.1f, 0.86f},
        {3.0f, -0.55f, 3.0f, 0.86f, 1.1f, 0.86f},
    };
    appendSiteBoxes(list, origin, footings);
    for (float x0 : {-3.0f, 3.0f}) {
        for (float z0 : {-3.0f, 3.0f}) {
            appendBoxCollider(list, origin, widened(x0, 0.15f, z0), widened(0.85f, 0.3f, 0.85f));
            appendSegment(list, origin + widened(x0, 0.22f, z0),
                          origin + widened(x0 / 3.0f * 2.65f, 7.25f, z0 / 3.0f * 2.65f), static_cast<double>(0.16f));
        }
    }
    for (int i = 0; i < 24; ++i) {
        const float z = (static_cast<float>(i) + 0.5f) * 6.8f / 24.0f - 3.4f;
        const float width = 2.0f * std::sqrt(std::max(0.0f, 11.56f - z * z));
        appendBoxCollider(list, origin, widened(0.0f, 8.6f, z), widened(width, 3.2f, 6.8f / 24.0f));
    }
    for (int j = 0; j < 12; ++j) {
        const float layer = (static_cast<float>(j) + 0.5f) / 12.0f;
        const float y = 10.2f + 0.9f * layer;
        const float radius = 3.5f - 3.34f * layer;
        for (int k = 0; k < 12; ++k) {
            const float z = 2.0f * radius * (static_cast<float>(k) + 0.5f) / 12.0f - radius;
            const float width = 2.0f * std::sqrt(std::max(0.0f, radius * radius - z * z));
            appendBoxCollider(list, origin, widened(0.0f, y, z), widened(width, 0.075f, 2.0f * radius / 12.0f));
        }
    }
}

// Kind 3: the junkyard's walls and roof; its bars went with content revision 5.
void junkyardBoxes(std::vector<CollisionBox>& list, const Vec3& origin, bool furnished)
{
    static constexpr SiteBox shell[] = {
        {0.0f, -0.55f, -1.0f, 14.4f, 1.1f, 10.4f},
        {-7.0f, 1.5f, -1.0f, 0.14f, 3.0f, 10.0f},
        {7.0f, 1.5f, -1.0f, 0.14f, 3.0f, 10.0f},
        {0.0f, 1.5f, -6.0f, 14.0f, 3.0f, 0.08f},
        {0.0f, 3.08f, -1.0f, 14.6f, 0.1f, 10.6f},
    };
    appendSiteBoxes(list, origin, shell);
    if (furnished) {
        for (float z : {-4.6f, -4.08f, -3.56f, -3.04f, -2.52f, -2.0f}) {
            appendBoxCollider(list, origin, widened(-0.5f, 0.2f, z), widened(4.4f, 0.19f, 0.19f));
        }
    }
}

void appendFixedStructure(std::vector<CollisionBox>& list, const PointOfInterest& site, int32_t contentRevision)
{
    const Vec3 origin{site.x, site.y, site.z};
    const bool furnished = contentRevision <= 4;
    switch (site.kind) {
    case kindValue(SiteKind::FuelStation):
        fuelStationBoxes(list, origin);
        break;
    case kindValue(SiteKind::Diner):
        dinerBoxes(list, origin, furnished);
        break;
    case kindValue(SiteKind::WaterTower):
        waterTowerBoxes(list, origin);
        break;
    default:
        junkyardBoxes(list, origin, furnished);
        break;
    }
}

uint32_t xorshift32(uint32_t& x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Six palms on the oasis's decoration ring, each trunk four tapering boxes.
std::vector<CollisionBox> buildPalms(const World& world, const PointOfInterest& site)
{
    std::vector<CollisionBox> palms;
    const OasisWaterBody body = oasisWaterBody(world, site);
    uint32_t state = world.seed ^ static_cast<uint32_t>(site.id);
    for (std::size_t i = 0; i < body.decoration.size(); ++i) {
        const uint32_t q1 = xorshift32(state);
        if (i % 7 != 0) {
            for (int step = 0; step < 3; ++step) {
                xorshift32(state);
            }
            continue;
        }
        const uint32_t q2 = xorshift32(state);
        const uint32_t q3 = xorshift32(state);
        const float height = (static_cast<float>(q1 & 0xFFFFFFu) * 0.7f / 16777215.0f + 0.55f) + 3.5f;
        const float leanX = static_cast<float>(q2 & 0xFFFFFFu) * 0.36f / 16777215.0f - 0.18f;
        const float leanZ = static_cast<float>(q3 & 0xFFFFFFu) * 0.36f / 16777215.0f - 0.18f;
        const Vec3 trunk = widened(leanX, height, leanZ);
        const double len = length(trunk);
        const Vec3 d = trunk * (1.0 / len);
        for (double t : {0.125, 0.375, 0.625, 0.875}) {
            palms.push_back(segmentBox(body.decoration[i] + trunk * t, d, len / 8.0, 0.15 - 0.065 * t));
        }
    }
    return palms;
}

struct PalmCacheEntry {
    int32_t seed = 0;
    int32_t generation = 0;
    uint64_t siteId = 0;
    Vec3 sitePosition;
    std::vector<CollisionBox> palms;
};

constexpr std::size_t palmCacheLimit = 16;
constexpr std::size_t palmCacheDrop = 8;

const std::vector<CollisionBox>& palmBoxes(const World& world, const PointOfInterest& site)
{
    thread_local std::vector<PalmCacheEntry> cache;
    const int32_t seed = static_cast<int32_t>(world.seed);
    const Vec3 position{site.x, site.y, site.z};
    for (const PalmCacheEntry& entry : cache) {
        if (entry.seed == seed && entry.generation == world.generation && entry.siteId == site.id &&
            entry.sitePosition == position) {
            return entry.palms;
        }
    }
    std::vector<CollisionBox> palms = buildPalms(world, site);
    if (cache.size() >= palmCacheLimit) {
        cache.erase(cache.begin(), cache.begin() + palmCacheDrop);
    }
    cache.push_back(PalmCacheEntry{seed, world.generation, site.id, position, std::move(palms)});
    return cache.back().palms;
}

void appendPropBoxes(std::vector<CollisionBox>& list, const WorldProp& prop)
{
    const std::array<Vec3, 3> axes = turnedAxes(prop.yaw, prop.pitch, prop.roll);
    auto placeAll = [&](const std::vector<StaticBox>& boxes) {
        for (const StaticBox& local : boxes) {
            CollisionBox out;
            out.box.centre = prop.position + rotateYawPitchRoll(prop.yaw, prop.pitch, prop.roll, local.center);
            out.box.halfExtents = local.size * 0.5;
            out.box.axes = axes;
            list.push_back(out);
        }
    };
    switch (prop.kind) {
    case palletPropKind:
        placeAll(palletCollisionBoxes(prop.size.x, prop.size.y, prop.size.z));
        break;
    case shelvingPropKind:
        placeAll(campFurnitureCollisionBoxes(66, prop.size.x, prop.size.y, prop.size.z));
        break;
    case tablePropKind:
        placeAll(campFurnitureCollisionBoxes(65, prop.size.x, prop.size.y, prop.size.z));
        break;
    case cratePropKind:
        placeAll(campFurnitureCollisionBoxes(67, prop.size.x, prop.size.y, prop.size.z));
        break;
    case barrelPropKind:
    case registerPropKind: {
        CollisionBox out;
        out.box.centre = prop.position;
        out.box.halfExtents = prop.size * 0.5;
        out.box.axes = axes;
        list.push_back(out);
        break;
    }
    default:
        break;  // shack pieces come with their site's building
    }
}

// Roof height over the camp point at (x, z), metres.
float canopySurface(float x, float z)
{
    constexpr float pi = 3.14159265f;
    return 2.6f + 0.43f * (1.0f - std::fabs(x) / 4.0f) - 0.15f * std::sin((z + 3.0f) * pi / 6.0f) +
           0.027f * std::sin(4.0f * z + x);
}

Vec3 unitOrUp(const Vec3& v)
{
    const double squared = dot(v, v);
    if (!(squared > 1e-12) || !std::isfinite(squared)) {
        return {0.0, 1.0, 0.0};
    }
    return v * (1.0 / std::sqrt(squared));
}

// One roof cell as a thin box fitted to its four corners.
CollisionBox roofCellBox(int i, int j)
{
    const float x0 = 0.4f * static_cast<float>(i) - 4.0f;
    const float x1 = 0.4f * static_cast<float>(i + 1) - 4.0f;
    const float z0 = 0.375f * static_cast<float>(j) - 3.0f;
    const float z1 = 0.375f * static_cast<float>(j + 1) - 3.0f;
    const std::array<Vec3, 4> corners{widened(x0, canopySurface(x0, z0), z0), widened(x1, canopySurface(x1, z0), z0),
                                      widened(x0, canopySurface(x0, z1), z1), widened(x1, canopySurface(x1, z1), z1)};
    const Vec3 t1 = unitOrUp(corners[1] - corners[0]);
    const Vec3 t2 = unitOrUp(corners[2] - corners[0]);
    const Vec3 n = unitOrUp(cross(t2, t1));
    const Vec3 b = unitOrUp(cross(t1, n));
    const std::array<Vec3, 3> axes{t1, n, b};

    CollisionBox out;
    out.box.axes = axes;
    Vec3 centre;
    for (int k = 0; k < 3; ++k) {
        double lo = 1e6;
        double hi = -1e6;
        for (const Vec3& corner : corners) {
            const double along = std::clamp(dot(corner, axes[k]), -1e6, 1e6);
            lo = std::min(lo, along);
            hi = std::max(hi, along);
        }
        centre = centre + axes[k] * ((lo + hi) / 2.0);
        (&out.box.halfExtents.x)[k] = (hi - lo) / 2.0 + (k == 1 ? 0.008 : 0.0);
    }
    out.box.centre = centre;
    return out;
}

const std::vector<CollisionBox>& canopyRoof()
{
    static const std::vector<CollisionBox> roof = [] {
        std::vector<CollisionBox> boxes;
        boxes.reserve(canopyRoofBoxCount);
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 16; ++j) {
                if (i == 19 && j >= 11 && j <= 13) {
                    continue;  // the gap at the +x edge
                }
                boxes.push_back(roofCellBox(i, j));
            }
        }
        return boxes;
    }();
    return roof;
}

// The roof placed over one camp point, with each box's world reach once a gathering
// asks for them; kept per thread while the camp point is the same bits.
struct PlacedRoof {
    bool known = false;
    Vec3 camp;
    std::vector<CollisionBox> boxes;
    std::vector<WorldReach> reaches;  // empty until asked for

    const PlacedRoof& at(const Vec3& point)
    {
        if (!known || !sameBits(point, camp)) {
            boxes = canopyRoof();
            for (CollisionBox& box : boxes) {
                box.box.centre = box.box.centre + point;
            }
            reaches.clear();
            camp = point;
            known = true;
        }
        return *this;
    }

    const std::vector<WorldReach>& withReaches()
    {
        if (reaches.size() != boxes.size()) {
            reaches.clear();
            appendReachesOf(boxes, reaches);
        }
        return reaches;
    }
};

thread_local PlacedRoof placedRoof;

void appendCanopy(const World& world, std::vector<CollisionBox>& list, std::vector<WorldReach>* reaches)
{
    const Vec3& camp = world.campPosition;
    PlacedRoof& roof = placedRoof;
    roof.at(camp);
    // Appended in place: a copy of the roof per query made every step near the camp
    // allocate and free tens of kilobytes.
    list.reserve(list.size() + canopyRoofBoxCount + 6);
    list.insert(list.end(), roof.boxes.begin(), roof.boxes.end());
    if (reaches != nullptr) {
        const std::vector<WorldReach>& kept = roof.withReaches();
        reaches->insert(reaches->end(), kept.begin(), kept.end());
    }
    const Vec3 post = widened(0.09f, 2.6f, 0.09f);
    appendBoxCollider(list, camp, widened(-4.0f, 1.3f, -3.0f), post);
    appendBoxCollider(list, camp, widened(-4.0f, 1.3f, 3.0f), post);
    appendBoxCollider(list, camp, widened(4.0f, 1.3f, -3.0f), post);
    appendBoxCollider(list, camp, widened(4.0f, 1.3f, 3.0f), post);
    if (!world.campEnabled) {
        return;
    }
    if (!world.isResourceRemoved(campCrateResource)) {
        appendBoxCollider(list, camp, widened(2.6f, 0.52f, -1.6f), widened(0.72f, 1.04f, 0.72f));
    }
    if (!world.isResourceRemoved(campBoxResource)) {
        appendBoxCollider(list, camp, widened(2.6f, 0.2725f, 0.55f), widened(0.34f, 0.435f, 0.18f));
    }
}

// A trunk in three tapering segments; a felled tree leaves its stump.
void appendTreeBoxes(const World& world, std::vector<CollisionBox>& list, const WorldTree& tree)
{
    if (world.isResourceRemoved(tree.id)) {
        appendBeamCollider(list, tree, 0.17f, widened(0.0f, 0.0f, 0.0f), widened(0.1f, 0.36f, 0.06f));
        return;
    }
    appendBeamCollider(list, tree, 0.17f, widened(0.0f, 0.0f, 0.0f), widened(0.1f, 1.25f, 0.06f));
    appendBeamCollider(list, tree, 0.1f, widened(0.1f, 1.25f, 0.06f), widened(-0.08f, 2.55f, 0.13f));
    appendBeamCollider(list, tree, 0.04f, widened(-0.08f, 2.55f, 0.13f), widened(0.25f, 3.32f, 0.21f));
}

// A boulder as four layers of five slices, narrowing upwards and towards its ends.
void appendBoulderBoxes(std::vector<CollisionBox>& list, const Boulder& boulder)
{
    const Vec3 origin{boulder.x, boulder.y, boulder.z};
    for (int j = 0; j < 4; ++j) {
        const float f = (static_cast<float>(j) + 0.5f) / 4.0f;
        const float s = 0.92f - 0.45f * f;
        float z = -0.8f;
        for (int k = 0; k < 5; ++k) {
            const float w = std::sqrt(1.0f - z * z);
            const Vec3 offset{0.0, boulder.sizeY * f, static_cast<double>(z) * boulder.sizeZ * s};
            const Vec3 size{2.0 * boulder.sizeX * s * w, boulder.sizeY / 4.0, 0.4 * boulder.sizeZ * s};
            appendBoxCollider(list, origin, offset, size);
            z += 0.4f;
        }
    }
}

// The square and radius limits of the kept trees and boulders (see the top).
constexpr double keptSquareSize = 16.0;
constexpr float keptRadiusLimit = 12.0f;
// From a square's centre to its corners, with a metre to spare for rounding.
constexpr float keptSquareReach = 12.4f;
// Far enough inside the bounds the feature queries serve that a square's centre is too.
constexpr double keptPositionLimit = 1.0e6 - 2.0 * keptSquareSize;
// Squares kept at once; emptied whole when full, since the points asked about stay
// within a few squares from tick to tick.
constexpr std::size_t keptSquareLimit = 64;

struct KeptFeature {
    double x = 0.0, z = 0.0;
    uint32_t end = 0;  // one past its last box; its first is the previous feature's end
};

struct SquareFeatures {
    std::vector<KeptFeature> trees;
    std::vector<CollisionBox> treeBoxes;
    std::vector<KeptFeature> boulders;
    std::vector<CollisionBox> boulderBoxes;
};

// Appends the boxes of the features passing near, in their order.
template <typename Near>
void appendPassing(const std::vector<KeptFeature>& features, const std::vector<CollisionBox>& boxes, Near near,
                   std::vector<CollisionBox>& list)
{
    uint32_t first = 0;
    for (const KeptFeature& feature : features) {
        if (near(feature.x, feature.z)) {
            list.insert(list.end(), boxes.begin() + first, boxes.begin() + feature.end);
        }
        first = feature.end;
    }
}

struct FeatureKeeper {
    // What the kept squares were gathered from besides the generators.
    bool known = false;
    GeneratedContentInputs content;
    OccupiedSpots spots;
    // What the spots were last found the same for: keptPartPoses' list (held, so its
    // address names those parts and their poses alone) and the placements; the fixed
    // spots read no build's or jeep's frame.
    std::shared_ptr<const std::vector<PartPose>> poses;
    std::vector<Placement> placements;
    std::vector<Placement> scratch;

    std::map<std::pair<int64_t, int64_t>, SquareFeatures> squares;

    // Forgets the squares unless everything they were gathered from is unchanged.
    void check(const World& world, std::shared_ptr<const std::vector<PartPose>> nowPoses)
    {
        if (!known || !content.matches(world)) {
            content.keep(world);
            spots = world.occupiedSpots(true);
            poses = std::move(nowPoses);
            placementsOf(world, placements);
            squares.clear();
            known = true;
            return;
        }
        placementsOf(world, scratch);
        if (nowPoses == poses && samePlacements(scratch, placements)) {
            return;
        }
        placements.swap(scratch);
        poses = std::move(nowPoses);
        OccupiedSpots now = world.occupiedSpots(true);
        if (!sameBits(now.points, spots.points) || !sameBits(now.beacons, spots.beacons)) {
            spots = std::move(now);
            squares.clear();
        }
    }

    const SquareFeatures& square(const World& world, int64_t sx, int64_t sz)
    {
        const auto found = squares.find({sx, sz});
        if (found != squares.end()) {
            return found->second;
        }
        if (squares.size() >= keptSquareLimit) {
            squares.clear();
        }
        const Vec3 centre{(static_cast<double>(sx) + 0.5) * keptSquareSize, 0.0,
                          (static_cast<double>(sz) + 0.5) * keptSquareSize};
        SquareFeatures made;
        for (const WorldTree& tree : world.treesNear(keptRadiusLimit + 3.0f + keptSquareReach, centre)) {
            appendTreeBoxes(world, made.treeBoxes, tree);
            made.trees.push_back(KeptFeature{tree.x, tree.z, static_cast<uint32_t>(made.treeBoxes.size())});
        }
        for (const Boulder& boulder : world.bouldersNear(keptRadiusLimit + keptSquareReach, centre)) {
            appendBoulderBoxes(made.boulderBoxes, boulder);
            made.boulders.push_back(KeptFeature{boulder.x, boulder.z, static_cast<uint32_t>(made.boulderBoxes.size())});
        }
        return squares.emplace(std::make_pair(sx, sz), std::move(made)).first->second;
    }
};

thread_local FeatureKeeper featureKeepers[keeperSlotCount];

// Whether the kept squares serve this query (else the trees and boulders are gathered
// directly).
bool keptSquaresServe(float radius, const Vec3& position)
{
    return radius >= 0.0f && radius <= keptRadiusLimit && std::fabs(position.x) <= keptPositionLimit &&
           std::fabs(position.z) <= keptPositionLimit;
}

// World::treesNear(radius + 3) and World::bouldersNear(radius) as boxes, through the
// kept squares.
void appendKeptTreesAndBoulders(const World& world, float radius, const Vec3& position,
                                std::shared_ptr<const std::vector<PartPose>> keptPoses,
                                std::vector<CollisionBox>& list)
{
    FeatureKeeper& keeper = featureKeepers[keeperSlot()];
    keeper.check(world, std::move(keptPoses));
    const SquareFeatures& square =
        keeper.square(world, static_cast<int64_t>(std::floor(position.x / keptSquareSize)),
                      static_cast<int64_t>(std::floor(position.z / keptSquareSize)));
    // The tests of treesNear and bouldersNear for a usable position and a radius in range.
    const float treeRadius = std::clamp(radius + 3.0f, 0.0f, maxFeatureQueryRadius);
    appendPassing(square.trees, square.treeBoxes,
                  [&](double x, double z) { return withinHorizontalRadius(treeRadius, x, z, position.x, position.z); },
                  list);
    const float limit = (radius + 2.0f) * (radius + 2.0f);
    appendPassing(square.boulders, square.boulderBoxes,
                  [&](double x, double z) {
                      const double dx = x - position.x;
                      const double dz = z - position.z;
                      return static_cast<float>(dx * dx + dz * dz) < limit;
                  },
                  list);
}

}  // namespace

void appendBoxCollider(std::vector<CollisionBox>& list, const Vec3& origin, const Vec3& offset, const Vec3& size)
{
    CollisionBox out;
    out.box.centre = origin + offset;
    out.box.halfExtents = size * 0.5;
    list.push_back(out);
}

void appendBeamCollider(std::vector<CollisionBox>& list, const WorldTree& tree, float halfThickness,
                        const Vec3& from, const Vec3& to)
{
    const double scale = tree.scale;
    const Vec3 foot{tree.x, tree.y, tree.z};
    const Vec3 a = foot + rotateYawPitchRoll(tree.yaw, 0.0f, 0.0f, from * scale);
    const Vec3 b = foot + rotateYawPitchRoll(tree.yaw, 0.0f, 0.0f, to * scale);
    appendSegment(list, a, b, static_cast<double>(halfThickness) * scale);
}

std::vector<CollisionBox> World::curvedRoofColliders() const
{
    std::vector<CollisionBox> roof = canopyRoof();
    for (CollisionBox& box : roof) {
        box.box.centre = box.box.centre + campPosition;
    }
    return roof;
}

std::vector<CollisionBox> World::worldCollidersNear(float radius, const Vec3& position) const
{
    std::vector<CollisionBox> list;
    appendWorldCollidersNear(*this, radius, position, list);
    return list;
}

void appendWorldCollidersNear(const World& world, float radius, const Vec3& position, std::vector<CollisionBox>& list)
{
    appendWorldCollidersNear(world, radius, position, list, nullptr);
}

void appendWorldCollidersNear(const World& world, float radius, const Vec3& position, std::vector<CollisionBox>& list,
                              std::shared_ptr<const std::vector<PartPose>> keptPoses, std::vector<WorldReach>* reaches)
{
    for (const PointOfInterest& site : world.pointsOfInterestNear(radius + 24.0f, position)) {
        if (site.kind == kindValue(SiteKind::Oasis)) {
            const std::vector<CollisionBox>& palms = palmBoxes(world, site);
            list.insert(list.end(), palms.begin(), palms.end());
        } else if (site.kind >= kindValue(SiteKind::FuelStation) && site.kind <= kindValue(SiteKind::Junkyard)) {
            appendFixedStructure(list, site, world.contentRevision);
        } else {
            for (const StaticBox& box : buildingCollisionBoxes(world, site)) {
                appendStaticBox(list, box);
            }
        }
    }

    for (const WorldProp& prop : world.propsNear(radius + 2.0f, position)) {
        appendPropBoxes(list, prop);
    }

    if (std::fabs(position.x - world.campPosition.x) < 6.0 + static_cast<double>(radius) &&
        std::fabs(position.z - world.campPosition.z) < 5.0 + static_cast<double>(radius)) {
        if (reaches != nullptr) {
            appendReachesOf(list, *reaches);
        }
        appendCanopy(world, list, reaches);
    }

    if (keptPoses && keptSquaresServe(radius, position)) {
        appendKeptTreesAndBoulders(world, radius, position, std::move(keptPoses), list);
    } else {
        for (const WorldTree& tree : world.treesNear(radius + 3.0f, position)) {
            appendTreeBoxes(world, list, tree);
        }
        for (const Boulder& boulder : world.bouldersNear(radius, position)) {
            appendBoulderBoxes(list, boulder);
        }
    }
    if (reaches != nullptr) {
        appendReachesOf(list, *reaches);
    }
}

std::vector<Collider> World::staticCollidersNear(float radius, const Vec3& position) const
{
    return toColliders(worldCollidersNear(radius, position));
}

}  // namespace korvale
