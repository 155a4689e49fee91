#include "sim/construction/timber_house_sites.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/reframing.h"
#include "sim/construction/timber_house_layout.h"
#include "sim/vehicles/part_pose.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

// A site's variant, facing, missing parts and tubes come from the world seed and the
// site id alone, so the preview every client draws and the house the server builds
// agree. A house is placed part by part through placePart on a copy of the World, each
// part against the part placed for its parent entry; the copy replaces the World only
// when every placement succeeded and the house rests on the ground. The built key goes
// into the removed-resource set in the same copy, so a house never stands without it.

namespace korvale {

namespace {

constexpr float halfPi = 1.5707964f;
constexpr float twoPi = 6.2831855f;
constexpr double siteClearance = 4.0;           // metres either way in x and z
constexpr float siteFlatness = 0.3f;            // metres between the highest and lowest sample
constexpr float siteReach = 160.0f;             // metres around the stepping point
constexpr std::size_t maxRemovedForHouses = 65535;

bool startsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether a damaged variant keeps entry i before the walk from the floor.
bool keptByDraw(uint32_t variant, uint64_t siteId, std::size_t i, const TimberHousePart& entry)
{
    const uint64_t r = mix64(siteId + 7919u * static_cast<uint64_t>(i)) % 100u;
    if (entry.part.kind == kindValue(PartKind::WoodenMbk)) {
        if (startsWith(entry.name, "foot-")) {
            return true;
        }
        return variant == 1 ? r >= 12u : r >= 38u;
    }
    if (entry.cladding) {
        if (variant == 1) {
            return !startsWith(entry.name, "gable-") || r >= 14u;
        }
        return entry.name != "roof-1" && r >= 58u;
    }
    return true;
}

// The entry's record posed in the world: turned by yaw about the vertical through
// origin, worn to the variant's condition, a troffer switched off with its tubes.
Part housePartAt(const TimberHousePart& entry, std::size_t entryIndex, uint32_t variant, uint64_t siteId,
                 float yaw, const Vec3& origin)
{
    Part part = entry.part;
    const float condition = timberHouseVariantCondition(variant);
    part.position = origin + rotateYawPitchRoll(yaw, 0.0f, 0.0f, entry.part.position);
    part.yaw = entry.part.yaw + yaw;
    if (itemKindHasCondition(itemKindForPart(part.kind))) {
        part.condition = condition;
    }
    if (part.kind == kindValue(PartKind::FluorescentTroffer)) {
        part.flags = 0;
        for (std::size_t k = 0; k < part.tubeCondition.size(); ++k) {
            bool fitted = variant == 0;
            if (variant == 1) {
                fitted = mix64(siteId + 13u * static_cast<uint64_t>(entryIndex) + k) % 4u != 0u;
            }
            part.tubeCondition[k] = fitted ? condition : -1.0f;
        }
    }
    return part;
}

bool hasRoomForHouse(const World& world)
{
    return world.parts.size() + timberHousePartCount <= maxParts
           && world.removedResources.size() <= maxRemovedForHouses;
}

bool withinClearance(const Vec3& p, const PointOfInterest& site)
{
    return std::fabs(p.x - site.x) < siteClearance && std::fabs(p.z - site.z) < siteClearance;
}

// The frame a part's pose is stored in: its build's, or the jeep's or the world's where it
// has no build. Parent chains never leave a frame.
struct FrameKey {
    int32_t assemblyId = 0;  // 0 for every part without a build
    bool onJeep = false;
    auto operator<=>(const FrameKey&) const = default;
};

FrameKey frameOf(const Part& part)
{
    return {std::max(part.assemblyId, 0), part.onJeep};
}

// A run of consecutive parts sharing a frame, and how far from the frame's origin the
// stored positions reach.
struct FrameRun {
    FrameKey frame;
    double farthestSquared = 0.0;  // largest squared length of a stored position
    std::size_t first = 0, end = 0;  // parts[first, end)
};

// Any part whose origin lies within 4 m of the site in both x and z. This runs for every
// player each server tick, so runs of parts whose reach misses the square are ruled out
// from the stored positions alone, and only the rest get their chains walked. A bearing
// turn pivots about the bearing's stored position, so it moves a point's distance from
// the frame's origin by at most twice the pivot's; a frame's bearings bound all its turns.
bool partNearSite(const World& world, const PointOfInterest& site)
{
    std::vector<FrameRun> runs;
    std::vector<std::pair<FrameKey, double>> pivots;  // each bearing's frame and twice its distance
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        const Part& part = world.parts[i];
        const FrameKey frame = frameOf(part);
        if (runs.empty() || runs.back().frame != frame) {
            runs.push_back({frame, 0.0, i, i});
        }
        FrameRun& run = runs.back();
        run.farthestSquared = std::max(run.farthestSquared, dot(part.position, part.position));
        run.end = i + 1;
        if (part.kind == kindValue(PartKind::Bearing)) {
            pivots.emplace_back(frame, 2.0 * length(part.position));
        }
    }
    std::sort(pivots.begin(), pivots.end());
    // Build origins by id, so that a world of many small builds is not searched per run.
    std::vector<std::pair<int32_t, Vec3>> origins;
    origins.reserve(world.assemblies.size());
    for (const Assembly& build : world.assemblies) {
        origins.emplace_back(build.id, build.position);
    }
    const auto byId = [](const std::pair<int32_t, Vec3>& a, const std::pair<int32_t, Vec3>& b) {
        return a.first < b.first;
    };
    if (!std::is_sorted(origins.begin(), origins.end(), byId)) {
        std::stable_sort(origins.begin(), origins.end(), byId);  // the first of equal ids still leads
    }
    std::optional<PartIndexScope> index;
    std::size_t next = 0;
    for (const FrameRun& run : runs) {
        auto [from, to] = std::pair{pivots.begin(), pivots.begin()};
        if (!pivots.empty()) {
            std::tie(from, to) = std::equal_range(pivots.begin(), pivots.end(), std::pair{run.frame, 0.0},
                                                  [](const auto& a, const auto& b) { return a.first < b.first; });
        }
        double turnReach = 0.0;
        for (auto it = from; it != to; ++it) {
            turnReach += it->second;
        }
        // Runs mostly follow the builds' order: try the next build before searching.
        const int32_t id = run.frame.assemblyId;
        if (next >= origins.size() || origins[next].first != id || (next > 0 && origins[next - 1].first == id)) {
            next = static_cast<std::size_t>(
                std::lower_bound(origins.begin(), origins.end(), std::pair{id, Vec3{}}, byId) - origins.begin());
        }
        const auto build = origins.begin() + static_cast<std::ptrdiff_t>(next);
        const Vec3 origin = build != origins.end() && build->first == id && id > 0
                                ? build->second
                                : world.assemblyPointToWorld(run.frame.onJeep, id, Vec3{});
        if (build != origins.end() && build->first == id) {
            ++next;
        }
        // Float sines and cosines make the rotations a hair longer than unit: keep a margin.
        const double reach = (std::sqrt(run.farthestSquared) + turnReach) * 1.001 + 0.01;
        const double gapX = std::max(std::fabs(origin.x - site.x) - siteClearance, 0.0);
        const double gapZ = std::max(std::fabs(origin.z - site.z) - siteClearance, 0.0);
        if (std::isfinite(reach) && gapX * gapX + gapZ * gapZ >= reach * reach) {
            continue;
        }
        for (std::size_t i = run.first; i < run.end; ++i) {
            const Part& part = world.parts[i];
            // Without a bearing in the frame no chain turns, and the stored position is
            // already the position in the frame.
            if (from == to) {
                if (withinClearance(world.assemblyPointToWorld(part.onJeep, part.assemblyId, part.position), site)) {
                    return true;
                }
                continue;
            }
            if (!index && part.parentPartId > 0) {
                index.emplace(world);
            }
            if (withinClearance(world.partWorldPosition(part), site)) {
                return true;
            }
        }
    }
    return false;
}

// Highest terrain sample (roads left out) on the 3 x 3 grid 2 m apart, turned by the
// site's facing, and the spread between the highest and lowest.
struct SiteGround {
    float top = 0.0f;
    float spread = 0.0f;
};

SiteGround siteGround(const World& world, const PointOfInterest& site, float yaw)
{
    float lo = 0.0f, hi = 0.0f;
    bool first = true;
    for (double dx : {-2.0, 0.0, 2.0}) {
        for (double dz : {-2.0, 0.0, 2.0}) {
            const Vec3 offset = rotateYawPitchRoll(yaw, 0.0f, 0.0f, Vec3{dx, 0.0, dz});
            const float h = terrainHeight(world.seed, world.generation, site.x + offset.x, site.z + offset.z);
            lo = first ? h : std::min(lo, h);
            hi = first ? h : std::max(hi, h);
            first = false;
        }
    }
    return {hi, hi - lo};
}

// Places the house into world (a working copy); the build id, or 0 with the sentence.
int32_t placeHouseParts(World& world, uint32_t variant, uint64_t siteId, std::string& message, float yaw,
                        const Vec3& position)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    std::vector<int32_t> placedIds(list.size(), 0);
    int32_t buildId = 0;
    std::string sentence;
    for (const TimberHouseBuildStep& step : timberHouseBuildOrder(variant, siteId)) {
        const std::size_t index = static_cast<std::size_t>(step.entryIndex);
        const TimberHousePart& entry = list[index];
        const Part part = housePartAt(entry, index, variant, siteId, yaw, position);
        const int32_t support = step.parentIndex < 0 ? 0 : placedIds[static_cast<std::size_t>(step.parentIndex)];
        if (!world.placePart(support, sentence, part)) {
            message = "Timber house " + entry.name + ": " + sentence;
            return 0;
        }
        placedIds[index] = world.parts.back().id;
        if (buildId == 0) {
            buildId = world.parts.back().assemblyId;
        }
    }
    world.settleAssembly(buildId);
    const Assembly* build = world.assemblyById(buildId);
    if (build == nullptr || build->falling || build->simulated) {
        message = "Timber house needs ground support.";
        return 0;
    }
    message.clear();
    return buildId;
}

bool isWholeTurn(float angle)
{
    return std::fabs(std::remainder(angle, twoPi)) <= 0.0001f;
}

// The build of a house standing unmoved on its site: resting, on the site's centre at
// the floor's height and level.
const Assembly* standingHouse(const World& world, const PointOfInterest& site)
{
    for (const Assembly& build : world.assemblies) {
        if (build.simulated || build.falling || build.hitched) {
            continue;
        }
        const double dx = build.position.x - site.x;
        const double dz = build.position.z - site.z;
        if (dx * dx + dz * dz <= 0.0001 && std::fabs(build.position.y - (site.y - 0.0625)) <= 0.05
            && isWholeTurn(build.yaw) && std::fabs(build.pitch) <= 0.0001f && std::fabs(build.roll) <= 0.0001f) {
            return &build;
        }
    }
    return nullptr;
}

}  // namespace

uint64_t timberHouseBuiltKey(uint64_t siteId)
{
    return (mix64(siteId) & 0x0fffffffffffffffULL) | 0xe000000000000000ULL;
}

uint32_t timberHouseVariant(uint32_t seed, uint64_t siteId)
{
    return static_cast<uint32_t>(mix64(static_cast<uint64_t>(seed) ^ siteId ^ 0x730484f555345ULL) % 3u);
}

float timberHouseFacing(uint32_t seed, uint64_t siteId)
{
    return static_cast<float>(mix64(static_cast<uint64_t>(seed) ^ siteId) % 4u) * halfPi;
}

float timberHouseVariantCondition(uint32_t variant)
{
    switch (variant) {
        case 1: return 65.0f;
        case 2: return 35.0f;
        default: return 100.0f;
    }
}

std::vector<TimberHouseBuildStep> timberHouseBuildOrder(uint32_t variant, uint64_t siteId)
{
    const std::vector<TimberHousePart>& list = timberHouseParts();
    std::vector<TimberHouseBuildStep> order;
    if (variant > 2) {
        return order;
    }
    order.reserve(list.size());
    if (variant == 0) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            order.push_back({static_cast<int32_t>(i), list[i].parentIndex});
        }
        return order;
    }
    std::vector<bool> present(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        present[i] = keptByDraw(variant, siteId, i, list[i]);
    }
    // Breadth-first from the floor: what hangs on nothing that is left stays out.
    const std::vector<std::vector<int32_t>>& contacts = timberHouseContacts();
    std::vector<bool> reached(list.size());
    std::deque<int32_t> queue{0};
    reached[0] = true;
    order.push_back({0, -1});
    while (!queue.empty()) {
        const int32_t from = queue.front();
        queue.pop_front();
        for (const int32_t next : contacts[static_cast<std::size_t>(from)]) {
            const std::size_t n = static_cast<std::size_t>(next);
            if (present[n] && !reached[n]) {
                reached[n] = true;
                order.push_back({next, from});
                queue.push_back(next);
            }
        }
    }
    return order;
}

int32_t World::placeTimberHouse(uint32_t variant, uint64_t siteId, std::string& message, float yaw,
                                const Vec3& position)
{
    if (!isFinite(position) || variant > 2 || !std::isfinite(yaw)) {
        message = "Invalid timber house placement.";
        return 0;
    }
    World trial = *this;
    const int32_t buildId = placeHouseParts(trial, variant, siteId, message, yaw, position);
    if (buildId != 0) {
        *this = std::move(trial);
    }
    return buildId;
}

bool World::isTimberHouseBuilt(const PointOfInterest& site) const
{
    return removedResources.count(timberHouseBuiltKey(site.id)) != 0;
}

bool buildTimberHouseAtSite(World& world, const PointOfInterest& site)
{
    if (site.kind != kindValue(SiteKind::TimberHouse) || !hasRoomForHouse(world) || world.isTimberHouseBuilt(site)
        || partNearSite(world, site)) {
        return false;
    }
    const float yaw = timberHouseFacing(world.seed, site.id);
    const SiteGround ground = siteGround(world, site, yaw);
    if (ground.spread > siteFlatness) {
        return false;  // not flat enough yet; the site is tried again later
    }
    World trial = world;
    std::string message;
    const Vec3 position{site.x, static_cast<double>(ground.top) + 0.125, site.z};
    if (placeHouseParts(trial, timberHouseVariant(world.seed, site.id), site.id, message, yaw, position) == 0
        || !trial.markResourceRemoved(timberHouseBuiltKey(site.id))) {
        return false;
    }
    world = std::move(trial);
    return true;
}

void World::stepTimberHouses(const Vec3& point)
{
    if (!hasRoomForHouse(*this)) {
        return;
    }
    for (const PointOfInterest& site : pointsOfInterestNear(siteReach, point)) {
        buildTimberHouseAtSite(*this, site);
    }
}

std::vector<Part> timberHousePreviewParts(const World& world, const PointOfInterest& site)
{
    std::vector<Part> preview;
    if (site.kind != kindValue(SiteKind::TimberHouse) || world.isTimberHouseBuilt(site) || partNearSite(world, site)) {
        return preview;
    }
    const std::vector<TimberHousePart>& list = timberHouseParts();
    const uint32_t variant = timberHouseVariant(world.seed, site.id);
    const float yaw = timberHouseFacing(world.seed, site.id);
    const Vec3 origin{site.x, site.y, site.z};
    for (const TimberHouseBuildStep& step : timberHouseBuildOrder(variant, site.id)) {
        const std::size_t index = static_cast<std::size_t>(step.entryIndex);
        preview.push_back(housePartAt(list[index], index, variant, site.id, yaw, origin));
    }
    return preview;
}

std::vector<Part> timberHousePreviewPoses(const World& world, const PointOfInterest& site)
{
    if (site.kind != kindValue(SiteKind::TimberHouse)) {
        return {};
    }
    if (!world.isTimberHouseBuilt(site)) {
        return timberHousePreviewParts(world, site);
    }
    std::vector<Part> poses;
    const Assembly* house = standingHouse(world, site);
    if (house == nullptr) {
        return poses;
    }
    const std::vector<PartPose> inBuild = world.partPosesInAssemblies();
    for (std::size_t i = 0; i < world.parts.size(); ++i) {
        const Part& part = world.parts[i];
        if (part.assemblyId != house->id || part.onJeep) {
            continue;
        }
        const PartPose& pose = inBuild[i];
        Part posed = part;
        posed.position = world.assemblyPointToWorld(false, house->id, pose.origin);
        const PoseAngles angles = poseAnglesFromAxes(pose.xAxis, pose.yAxis, pose.zAxis);
        posed.yaw = angles.yaw;
        posed.pitch = angles.pitch;
        posed.roll = angles.roll;
        posed.onJeep = false;
        posed.assemblyId = 0;
        posed.parentPartId = 0;
        posed.onRotatingFace = false;
        poses.push_back(posed);
    }
    return poses;
}

}  // namespace korvale
