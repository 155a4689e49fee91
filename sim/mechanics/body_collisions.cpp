#include "sim/mechanics/body_collisions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/drivetrain.h"
#include "world/keeper_slot.h"
#include "world/rotation.h"
#include "world/world.h"

// One substep after the vehicle physics: every collider joins the contact group of its
// body (tow chains as one), dynamic groups (the jeep, awake or wheeled chains) pair
// with whatever shares a 16 m cell of their swept bounds, and each pair, in ascending
// key order, is swept from the start of the substep. A hit pushes the two apart by
// inverse mass and exchanges one impulse with a little restitution and Coulomb
// friction; the change goes back into the bodies and is recorded as an impact. Masses
// need a drivetrain analysis, so they are computed only for groups that touch.
//
// Ids naming no build are left out: a collider or wheel of a missing build counts for
// nothing, and a tow link to a missing parent ends the chain at the towed build.

namespace korvale {

namespace {

constexpr double baseJeepMass = 420.0;        // kg, the jeep without what is mounted on it
constexpr double minimumGroupMass = 1.0;      // kg
constexpr double minimumSquaredExtent = 0.04; // m^2, keeps thin groups' inertia finite
constexpr double bounce = 1.04;  // 1 + restitution 0.04
constexpr double frictionCoefficient = 0.5;
constexpr double smallestEffectiveMass = 1e-9;
constexpr double smallestSlip = 1e-7;  // m/s
// A group whose swept bounds cover more broad-phase cells than this stays out of the grid.
constexpr int64_t maxGridCellsPerGroup = 64;

using RootMap = std::map<int32_t, int32_t>;  // build id to its tow root

RootMap towRoots(const World& world)
{
    std::map<int32_t, const Assembly*> byId;
    for (const Assembly& build : world.assemblies) {
        byId.emplace(build.id, &build);
    }
    RootMap roots;
    for (const auto& [id, first] : byId) {
        int32_t root = id;
        const Assembly* current = first;
        for (std::size_t step = 0; step < world.assemblies.size(); ++step) {
            if (!current->hitched) {
                break;
            }
            const int32_t parent = current->towParentId;
            if (parent == 0) {
                root = 0;
                break;
            }
            const auto found = parent > 0 ? byId.find(parent) : byId.end();
            if (found == byId.end()) {
                break;
            }
            root = parent;
            current = found->second;
        }
        roots.emplace(id, root);
    }
    return roots;
}

int32_t freePartKey(int32_t partId)
{
    const int64_t o = partId;
    return static_cast<int32_t>(o >= 0 ? -(2 * o + 1) : 2 * o - 2);
}

// Half the box's reach along each world axis: the sum over its own axes, in their order,
// of the half extent times that axis's share. Written out whole so the three are
// computed side by side.
Vec3 worldReach(const OrientedBox& box)
{
    const Vec3& u = box.axes[0];
    const Vec3& v = box.axes[1];
    const Vec3& w = box.axes[2];
    const Vec3& h = box.halfExtents;
    return {0.0 + std::fabs(u.x) * h.x + std::fabs(v.x) * h.y + std::fabs(w.x) * h.z,
            0.0 + std::fabs(u.y) * h.x + std::fabs(v.y) * h.y + std::fabs(w.y) * h.z,
            0.0 + std::fabs(u.z) * h.x + std::fabs(v.z) * h.y + std::fabs(w.z) * h.z};
}

// Boxes gathered one after another with the same owner and, standing free, the same
// part: they join one contact group together. The bounds are the run's own, each side
// folded from infinity as a group folds its: the first least (greatest) value wins and a
// value that is not a number never does, so folding the runs' bounds in order gives a
// group the very bounds its boxes would one by one.
struct ColliderRun {
    uint32_t first = 0;
    uint32_t end = 0;
    Vec3 low;
    Vec3 high;
};

bool sameRunOwner(const CollisionBox& a, const CollisionBox& b)
{
    return a.ownerId == b.ownerId && (a.ownerId >= 0 || a.partId == b.partId);
}

void foldRunBounds(const std::vector<CollisionBox>& boxes, ColliderRun& run)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    Vec3 low{inf, inf, inf};
    Vec3 high{-inf, -inf, -inf};
    for (uint32_t i = run.first; i < run.end; ++i) {
        const OrientedBox& box = boxes[i].box;
        const Vec3& c = box.centre;
        const Vec3 reach = worldReach(box);
        low = {std::min(low.x, c.x - reach.x), std::min(low.y, c.y - reach.y), std::min(low.z, c.z - reach.z)};
        high = {std::max(high.x, c.x + reach.x), std::max(high.y, c.y + reach.y), std::max(high.z, c.z + reach.z)};
    }
    run.low = low;
    run.high = high;
}

// The last gathering that no contact moved, with its runs: the stock at rest gathers
// the same boxes substep after substep, and a run whose boxes are byte for byte those
// in the same places last time has the same bounds. The step gathers into the other
// list, so nothing is copied.
struct RunKeeper {
    std::array<std::vector<CollisionBox>, 2> lists;
    std::vector<ColliderRun> runs;  // of lists[kept]
    int kept = -1;                  // -1: none
    std::vector<ColliderRun> fresh;
};

thread_local RunKeeper runKeepers[keeperSlotCount];

static_assert(sizeof(CollisionBox) == sizeof(OrientedBox) + 2 * sizeof(int32_t) &&
                  sizeof(OrientedBox) == 15 * sizeof(double),
              "gathered boxes are compared as bytes");

// Splits the gathered boxes into runs, reusing the kept bounds of a run found unchanged.
void findRuns(RunKeeper& keeper, int now)
{
    const std::vector<CollisionBox>& boxes = keeper.lists[now];
    const std::vector<CollisionBox>* before = keeper.kept >= 0 ? &keeper.lists[keeper.kept] : nullptr;
    const std::size_t count = boxes.size();
    const std::size_t comparable = before != nullptr ? std::min(count, before->size()) : 0;
    std::vector<ColliderRun>& runs = keeper.fresh;
    runs.clear();
    std::size_t old = 0;
    for (std::size_t first = 0; first < count;) {
        std::size_t end = first + 1;
        while (end < count && sameRunOwner(boxes[end], boxes[first])) {
            ++end;
        }
        ColliderRun& run = runs.emplace_back();
        run.first = static_cast<uint32_t>(first);
        run.end = static_cast<uint32_t>(end);
        bool known = false;
        if (end <= comparable) {
            while (old < keeper.runs.size() && keeper.runs[old].first < first) {
                ++old;
            }
            known = old < keeper.runs.size() && keeper.runs[old].first == first && keeper.runs[old].end == end &&
                    std::memcmp(&(*before)[first], &boxes[first], (end - first) * sizeof(CollisionBox)) == 0;
        }
        if (known) {
            run.low = keeper.runs[old].low;
            run.high = keeper.runs[old].high;
        } else {
            foldRunBounds(boxes, run);
        }
        first = end;
    }
    keeper.runs.swap(runs);
    keeper.kept = now;
}

struct SweptBounds {
    Vec3 low;
    Vec3 high;
};

// Bounds at the start and at the end of the substep together.
SweptBounds sweptBounds(const ContactGroup& group)
{
    const Vec3 startMin = group.boundsMin - group.displacement;
    const Vec3 startMax = group.boundsMax - group.displacement;
    return {{std::min(group.boundsMin.x, startMin.x), std::min(group.boundsMin.y, startMin.y),
             std::min(group.boundsMin.z, startMin.z)},
            {std::max(group.boundsMax.x, startMax.x), std::max(group.boundsMax.y, startMax.y),
             std::max(group.boundsMax.z, startMax.z)}};
}

bool overlaps(const SweptBounds& a, const SweptBounds& b)
{
    return a.low.x <= b.high.x && b.low.x <= a.high.x && a.low.y <= b.high.y && b.low.y <= a.high.y
        && a.low.z <= b.high.z && b.low.z <= a.high.z;
}

int64_t cellIndex(double coordinate)
{
    return static_cast<int64_t>(std::floor(coordinate / contactCellSize));
}

Vec3 scaled(const Vec3& inverseInertia, const Vec3& v)
{
    return {inverseInertia.x * v.x, inverseInertia.y * v.y, inverseInertia.z * v.z};
}

void computeMass(const World& world, ContactGroup& group)
{
    double mass = 0.0;
    for (const int32_t member : group.members) {
        if (member == 0) {
            mass += baseJeepMass + static_cast<double>(world.jeepMountedMass());
        } else if (world.assemblyById(member) != nullptr) {
            // The drivetrain counts the builds it tows; they are members of their own.
            mass += static_cast<double>(world.analyzeDrivetrain(member).mass)
                - static_cast<double>(world.cargoMass(member));
        }
    }
    mass = std::max(mass, minimumGroupMass);
    group.mass = mass;
    group.inverseMass = 1.0 / mass;
    const Vec3 e = group.boundsMax - group.boundsMin;
    group.inverseInertia = {12.0 / (std::max(e.y * e.y + e.z * e.z, minimumSquaredExtent) * mass),
                            12.0 / (std::max(e.x * e.x + e.z * e.z, minimumSquaredExtent) * mass),
                            12.0 / (std::max(e.x * e.x + e.y * e.y, minimumSquaredExtent) * mass)};
    group.massKnown = true;
}

// Inverse effective mass of the pair at the lever arms along the direction.
double effectiveMassTerm(const ContactGroup& a, const ContactGroup& b, const Vec3& rA, const Vec3& rB,
                         const Vec3& d)
{
    return a.inverseMass + b.inverseMass + dot(d, cross(scaled(a.inverseInertia, cross(rA, d)), rA))
        + dot(d, cross(scaled(b.inverseInertia, cross(rB, d)), rB));
}

void applyImpulse(ContactGroup& group, const Vec3& lever, const Vec3& impulse)
{
    group.velocity = group.velocity + impulse * group.inverseMass;
    group.angularVelocity = group.angularVelocity + scaled(group.inverseInertia, cross(lever, impulse));
}

Vec3 relativeVelocity(const ContactGroup& a, const ContactGroup& b, const Vec3& rA, const Vec3& rB)
{
    return (a.velocity + cross(a.angularVelocity, rA)) - (b.velocity + cross(b.angularVelocity, rB));
}

Vec3 capped(const Vec3& v, double limit)
{
    const double size = length(v);
    return size > limit ? v * (limit / size) : v;
}

}  // namespace

void World::moveContactGroup(ContactGroup& group, const Vec3& offset)
{
    for (const int32_t member : group.members) {
        if (member == 0) {
            jeepPosition = jeepPosition + offset;
        } else if (Assembly* build = findAssembly(member)) {
            build->position = build->position + offset;
        }
    }
    std::vector<CollisionBox>& list = *group.colliderList;
    for (const auto& [first, end] : group.colliders) {
        for (uint32_t i = first; i < end; ++i) {
            list[i].box.centre = list[i].box.centre + offset;
        }
    }
    group.boundsMin = group.boundsMin + offset;
    group.boundsMax = group.boundsMax + offset;
    group.displacement = group.displacement + offset;
    group.centre = group.centre + offset;
}

void World::applyContactGroupVelocity(const ContactGroup& group, const Vec3& velocityBefore,
                                      const Vec3& angularVelocityBefore)
{
    const Vec3 dv = group.velocity - velocityBefore;
    const Vec3 dw = group.angularVelocity - angularVelocityBefore;
    for (const int32_t member : group.members) {
        recordVehicleImpact(member, dv, dw);
        if (member == 0) {
            jeepVelocity = capped(jeepVelocity + dv, maxContactSpeed);
            jeepAngularVelocity = capped(jeepAngularVelocity + dw, maxContactSpin);
            jeepMotionValid = true;
            jeepOnGround = true;
            const Vec3 forward = rotateYawPitchRoll(jeepYaw, jeepPitch, jeepRoll, {0.0, 0.0, -1.0});
            jeepSpeed = static_cast<float>(dot(jeepVelocity, forward));
        } else if (Assembly* build = findAssembly(member)) {
            build->velocity = capped(build->velocity + dv, maxContactSpeed);
            build->angularVelocity = capped(build->angularVelocity + dw, maxContactSpin);
            build->simulated = true;
            build->settled = true;
            const Vec3 forward = rotateYawPitchRoll(build->yaw, build->pitch, build->roll, {0.0, 0.0, -1.0});
            build->speed = static_cast<float>(dot(build->velocity, forward));
        }
    }
}

void World::stepVehicleAssemblies(const std::map<int32_t, Vec3>& positionsBefore, const std::set<int32_t>& excluded)
{
    const RootMap roots = towRoots(*this);

    // In ascending key order, the order pairs and cells are visited in; made whole before
    // any group is looked up, so pointers into it stay valid.
    std::vector<ContactGroup> groups;
    auto groupOf = [&groups](int32_t key) -> ContactGroup* {
        const auto found = std::lower_bound(groups.begin(), groups.end(), key,
                                            [](const ContactGroup& group, int32_t k) { return group.key < k; });
        return found != groups.end() && found->key == key ? &*found : nullptr;
    };
    // Every part, storage and the jeep, as allColliders gathers them, into the list the
    // keeper does not hold: kept by the thread, since a list that large made afresh each
    // substep costs the allocator's page faults.
    RunKeeper& keeper = runKeepers[keeperSlot()];
    const int now = keeper.kept == 0 ? 1 : 0;
    std::vector<CollisionBox>& colliders = keeper.lists[now];
    colliders.clear();
    appendColliders(colliders, nullptr, false, std::numeric_limits<float>::infinity(), Vec3{});
    findRuns(keeper, now);
    const std::vector<ColliderRun>& runs = keeper.runs;

    // The group key of each run, or none for a body left out; a build's runs come one
    // after another, so the lookup of the last owner serves most of them.
    constexpr int64_t leftOut = std::numeric_limits<int64_t>::min();  // below every key
    std::vector<int64_t> runKeys(runs.size(), leftOut);
    std::vector<int32_t> keys;
    int32_t lastBody = 0;
    bool lastBodyKnown = false;
    bool lastBodyKept = false;
    int32_t lastBodyKey = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const CollisionBox& collider = colliders[runs[r].first];
        const int32_t body = collider.ownerId;
        int32_t key = 0;
        if (body < 0) {
            if (excluded.count(body) != 0) {
                continue;
            }
            key = freePartKey(collider.partId);
        } else {
            if (!lastBodyKnown || body != lastBody) {
                lastBody = body;
                lastBodyKnown = true;
                lastBodyKept = excluded.count(body) == 0;
                lastBodyKey = 0;
                if (lastBodyKept && body > 0) {
                    const auto root = roots.find(body);
                    lastBodyKept = root != roots.end();
                    lastBodyKey = lastBodyKept ? root->second : 0;
                }
            }
            if (!lastBodyKept) {
                continue;
            }
            key = lastBodyKey;
        }
        runKeys[r] = key;
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    groups.reserve(keys.size());
    for (const int32_t key : keys) {
        ContactGroup& group = groups.emplace_back();
        constexpr double inf = std::numeric_limits<double>::infinity();
        group.key = key;
        group.boundsMin = {inf, inf, inf};
        group.boundsMax = {-inf, -inf, -inf};
        group.colliderList = &colliders;
    }
    ContactGroup* lastGroup = nullptr;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runKeys[r] == leftOut) {
            continue;
        }
        const ColliderRun& run = runs[r];
        const auto key = static_cast<int32_t>(runKeys[r]);
        if (lastGroup == nullptr || lastGroup->key != key) {
            lastGroup = groupOf(key);
        }
        ContactGroup& group = *lastGroup;
        group.colliders.emplace_back(run.first, run.end);
        group.boundsMin = {std::min(group.boundsMin.x, run.low.x), std::min(group.boundsMin.y, run.low.y),
                           std::min(group.boundsMin.z, run.low.z)};
        group.boundsMax = {std::max(group.boundsMax.x, run.high.x), std::max(group.boundsMax.y, run.high.y),
                           std::max(group.boundsMax.z, run.high.z)};
    }
    if (groups.empty()) {
        return;
    }

    std::set<int32_t> wheeledRoots;
    for (const Part& part : parts) {
        const bool wheel = part.kind == kindValue(PartKind::Wheel) || part.kind == kindValue(PartKind::SpokedRoadWheel)
            || (part.kind == kindValue(PartKind::TrailerAxle) && part.flags != 0);
        if (!wheel) {
            continue;
        }
        if (part.assemblyId > 0) {
            const auto root = roots.find(part.assemblyId);
            if (root != roots.end()) {
                wheeledRoots.insert(root->second);
            }
        } else if (part.onJeep) {
            wheeledRoots.insert(0);
        }
    }

    if (ContactGroup* jeep = groupOf(0)) {
        jeep->members.push_back(0);
        jeep->dynamic = true;
        jeep->velocity = jeepVelocity;
        jeep->angularVelocity = jeepAngularVelocity;
    }
    for (const Assembly& build : assemblies) {
        const auto root = roots.find(build.id);
        if (root == roots.end()) {
            continue;
        }
        ContactGroup* const found = groupOf(root->second);
        if (found == nullptr) {
            continue;
        }
        ContactGroup& group = *found;
        group.members.push_back(build.id);
        if (build.simulated || wheeledRoots.count(root->second) != 0) {
            group.dynamic = true;
        }
        if (build.id == group.key) {
            group.velocity = build.velocity;
            group.angularVelocity = build.angularVelocity;
        }
    }

    for (ContactGroup& group : groups) {
        const int32_t key = group.key;
        if (key >= 0) {
            const auto before = positionsBefore.find(key);
            if (before != positionsBefore.end()) {
                const Assembly* root = key == 0 ? nullptr : assemblyById(key);
                if (key == 0 || root != nullptr) {
                    const Vec3 now = key == 0 ? jeepPosition : root->position;
                    group.displacement = now - before->second;
                }
            }
        }
        group.centre = (group.boundsMin + group.boundsMax) * 0.5;
    }

    // Broad phase: every group enters the cells its swept bounds cover; each dynamic
    // group pairs with what shares a cell. Two groups share a cell exactly when their
    // cell ranges overlap on both axes, so a group spread over very many cells (the
    // free-standing containers are one group, however far apart they stand) is kept
    // out of the grid and matched by its ranges instead: the same pairs, without
    // visiting every cell between its far ends.
    using Cell = std::pair<int64_t, int64_t>;
    struct CellSpan {
        int64_t x0, x1, z0, z1;
        bool meets(const CellSpan& other) const
        {
            return x0 <= other.x1 && other.x0 <= x1 && z0 <= other.z1 && other.z0 <= z1;
        }
    };
    std::map<Cell, std::vector<int32_t>> grid;
    std::map<int32_t, CellSpan> spans;
    std::vector<int32_t> wide;
    for (const ContactGroup& group : groups) {
        const int32_t key = group.key;
        const SweptBounds swept = sweptBounds(group);
        const CellSpan span{cellIndex(swept.low.x), cellIndex(swept.high.x), cellIndex(swept.low.z),
                            cellIndex(swept.high.z)};
        spans.emplace(key, span);
        if ((span.x1 - span.x0 + 1) * (span.z1 - span.z0 + 1) > maxGridCellsPerGroup) {
            wide.push_back(key);
            continue;
        }
        for (int64_t x = span.x0; x <= span.x1; ++x) {
            for (int64_t z = span.z0; z <= span.z1; ++z) {
                grid[{x, z}].push_back(key);
            }
        }
    }
    std::set<std::pair<int32_t, int32_t>> pairs;
    auto pair = [&pairs](int32_t a, int32_t b) {
        if (a != b) {
            pairs.insert({std::min(a, b), std::max(a, b)});
        }
    };
    for (const ContactGroup& group : groups) {
        const int32_t key = group.key;
        if (!group.dynamic) {
            continue;
        }
        const CellSpan& span = spans.at(key);
        if (std::find(wide.begin(), wide.end(), key) != wide.end()) {
            for (const auto& [other, otherSpan] : spans) {
                if (span.meets(otherSpan)) {
                    pair(key, other);
                }
            }
            continue;
        }
        for (int64_t x = span.x0; x <= span.x1; ++x) {
            for (int64_t z = span.z0; z <= span.z1; ++z) {
                for (const int32_t other : grid.at({x, z})) {
                    pair(key, other);
                }
            }
        }
        for (const int32_t other : wide) {
            if (span.meets(spans.at(other))) {
                pair(key, other);
            }
        }
    }

    std::vector<Collider> placedB;
    for (const auto& [keyA, keyB] : pairs) {
        ContactGroup& a = *groupOf(keyA);
        ContactGroup& b = *groupOf(keyB);
        if (!overlaps(sweptBounds(a), sweptBounds(b))) {
            continue;
        }
        placedB.clear();
        for (const auto& [first, end] : b.colliders) {
            for (uint32_t i = first; i < end; ++i) {
                const CollisionBox& collider = colliders[i];
                placedB.push_back(Collider{collider.box, collider.partId, collider.ownerId});
                placedB.back().box.centre = placedB.back().box.centre - b.displacement;
            }
        }
        const Vec3 relative = a.displacement - b.displacement;
        BoxContact best;
        for (const auto& [first, end] : a.colliders) {
            for (uint32_t i = first; i < end; ++i) {
                OrientedBox box = colliders[i].box;
                box.centre = box.centre - a.displacement;
                const BoxContact contact = boxContactAgainstColliders(box, placedB, relative);
                if (contact.hit
                    && (!best.hit || contact.fraction < best.fraction
                        || (contact.fraction == best.fraction && contact.depth > best.depth))) {
                    best = contact;
                }
            }
        }
        if (!best.hit) {
            continue;
        }
        // The gathered boxes are moved from here on: the next step must not take them
        // for what it gathers.
        keeper.kept = -1;
        for (ContactGroup* group : {&a, &b}) {
            if (group->dynamic && !group->massKnown) {
                computeMass(*this, *group);
            }
        }

        const Vec3 n = best.normal;
        const double t = static_cast<double>(best.fraction);
        double separation = 0.0;
        if (best.depth > 0.0f) {
            separation = std::min(std::max(static_cast<double>(best.depth), minContactSeparation),
                                  maxContactSeparation);
        } else {
            separation = std::max((1.0 - t) * -dot(relative, n), 0.0) + minContactSeparation;
        }
        const Vec3 displacementB = b.displacement;
        const double w = a.inverseMass + b.inverseMass;
        moveContactGroup(a, n * separation * (a.inverseMass / w));
        moveContactGroup(b, -n * separation * (b.inverseMass / w));

        const Vec3 point = best.point + displacementB * t;
        const Vec3 rA = point - a.centre;
        const Vec3 rB = point - b.centre;
        const Vec3 velocityA = a.velocity;
        const Vec3 spinA = a.angularVelocity;
        const Vec3 velocityB = b.velocity;
        const Vec3 spinB = b.angularVelocity;

        const double vn = dot(relativeVelocity(a, b, rA, rB), n);
        if (vn < 0.0) {
            const double j = -bounce * vn / std::max(effectiveMassTerm(a, b, rA, rB, n),
                                                                   smallestEffectiveMass);
            applyImpulse(a, rA, n * j);
            applyImpulse(b, rB, n * -j);
            const Vec3 vrel = relativeVelocity(a, b, rA, rB);
            const Vec3 slip = vrel - n * dot(vrel, n);
            const double slipSpeed = length(slip);
            if (slipSpeed > smallestSlip) {
                const Vec3 e{slip.x / slipSpeed, slip.y / slipSpeed, slip.z / slipSpeed};
                const double jt = std::min(slipSpeed / std::max(effectiveMassTerm(a, b, rA, rB, e),
                                                                smallestEffectiveMass),
                                           frictionCoefficient * j);
                applyImpulse(a, rA, e * -jt);
                applyImpulse(b, rB, e * jt);
            }
        }
        if (a.dynamic) {
            applyContactGroupVelocity(a, velocityA, spinA);
        }
        if (b.dynamic) {
            applyContactGroupVelocity(b, velocityB, spinB);
        }
    }
}

}  // namespace korvale
