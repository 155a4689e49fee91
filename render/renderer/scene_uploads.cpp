/*
 * Finds which side of its chassis each wheel bearing sits on, and gives boards that share a plane
 * with their neighbours a mesh with the shared area cut away. Data runs from partDrawItems through
 * hashes and boxes to the triangle clipper, then to models in resolvedStock. The clipping
 * functions work on plain vertex lists and keep no state. The upload method keeps
 * stockFingerprint, resolvedKeys and resolvedStock between calls, and these must change together.
 * It needs the frame's draw items filled in beforehand and a working graphics context.
 */
#include "render/renderer/scene_uploads.h"

// Once per frame: the wheel hubs (rebuilt every frame, they are cheap) and the
// resolved stock meshes. The resolution is keyed twice: a fingerprint of every stock
// part in range makes an unchanged frame cost one pass over the part list, and a
// key per part (its own hash and those of the earlier parts its box overlaps) makes
// a moved board rebuild only itself and the later boards that touch it. Each part is
// cut only against lower ids of its own group, so each touching pair is cut once and
// the lower id keeps its face whole.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "gfx/math.h"
#include "gfx/mesh.h"
#include "gfx/model.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/model_caches.h"
#include "render/renderer/model_library.h"
#include "render/renderer/model_selection.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/world_streaming.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_panels.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {

namespace {

// Bounds the walks up the parent chain, so parent ids that form a loop cannot hang the frame.
constexpr int maxParentSteps = 63;
// Lets boxes that merely touch, or miss by a rounding error, count as overlapping.
constexpr float boxTolerance = 0.0002f;
// Greatest distance of a neighbour's corner from a face's plane for the two to count as coplanar.
constexpr float planeTolerance = 8e-5f;
// Least absolute cosine between two face normals that counts as parallel, about a quarter of a
// degree.
constexpr float parallelLimit = 0.99999f;

bool isChassisKind(int32_t kind)
{
    return kind == kindValue(PartKind::BusFrame) || kind == kindValue(PartKind::ReferenceBusFrame)
           || kind == kindValue(PartKind::RoadsterFloor);
}

using PartIndex = std::unordered_map<int32_t, const Part*>;

// Returns null both for a part without a parent (id 0) and for a parent id missing from the index,
// so callers treat the two alike.
const Part* parentOf(const PartIndex& index, const Part& part)
{
    if (part.parentPartId == 0) {
        return nullptr;
    }
    const auto found = index.find(part.parentPartId);
    return found == index.end() ? nullptr : found->second;
}

// Names the set of parts that may cut one another. The walk starts at the part, so the nearest
// bearing that carries it on its rotating face wins; parts turning on a bearing thus stay apart
// from the fixed ones, which they move against. With positive part ids the bearing groups start at
// -3, clear of -1, 0 and the assembly ids: bearing 5 gives -7.
int32_t stockGroup(const PartIndex& index, const Part& part)
{
    const Part* child = &part;
    for (int step = 0; step < maxParentSteps; ++step) {
        const Part* parent = parentOf(index, *child);
        if (parent == nullptr) {
            break;
        }
        if (parent->kind == kindValue(PartKind::Bearing) && child->onRotatingFace) {
            return -parent->id - 2;
        }
        child = parent;
    }
    // Reached when no turning bearing was found within the step limit. The part's own assembly
    // decides here, not that of its topmost parent.
    if (part.assemblyId > 0) {
        return part.assemblyId;
    }
    return part.onJeep ? -1 : 0;
}

uint64_t step(uint64_t h, int64_t value) { return fingerprintStep(h, static_cast<uint64_t>(value)); }

// The matrix with each axis column divided by its render extent again.
Matrix withoutExtents(const Matrix& m, const Part& part)
{
    const Vector3 e = itemRenderExtents(part);
    Matrix out = m;
    const auto unscale = [](float& a, float& b, float& c, float s) {
        // A zero extent leaves its column as it is instead of dividing by zero.
        if (s != 0.0f) {
            a /= s;
            b /= s;
            c /= s;
        }
    };
    unscale(out.m0, out.m1, out.m2, e.x);
    unscale(out.m4, out.m5, out.m6, e.y);
    unscale(out.m8, out.m9, out.m10, e.z);
    return out;
}

// Identifies a part's look and placement for change detection. It feeds both the frame fingerprint
// and the per-part keys, so anything that alters the cut mesh has to enter here, or an outdated
// mesh would stay in use.
uint64_t partHash(const Part& part, int32_t group, const Matrix& local)
{
    uint64_t h = fingerprintBasis;
    h = step(h, part.id);
    h = step(h, part.kind);
    h = step(h, group);
    const int32_t item = itemKindForPart(part.kind);
    if (item == 86 || item == 2) {
        h = step(h, finishWearLevel(part.finish));
        h = step(h, finishVariant(part.finish));
        for (double value : {part.finish.cropOrigin.x, part.finish.cropOrigin.y, part.finish.cropSize.x,
                             part.finish.cropSize.y}) {
            h = fingerprintStep(h, std::bit_cast<uint64_t>(value));
        }
    }
    const Matrix m = withoutExtents(local, part);
    const float elements[16] = {m.m0, m.m1, m.m2,  m.m3,  m.m4,  m.m5,  m.m6,  m.m7,
                                m.m8, m.m9, m.m10, m.m11, m.m12, m.m13, m.m14, m.m15};
    for (float e : elements) {
        // Rounding to steps of 0.00001 hides most floating-point jitter, which would otherwise
        // force rebuilds: 1.234567 becomes 123457.
        h = step(h, std::llroundf(e * 100000.0f));
    }
    return h;
}

// The ranges must meet on all three axes, with the tolerance added on both sides. A box ending at
// x = 1.0 meets one starting at 1.0001 but not one starting at 1.0003.
bool boxesOverlap(const Vector3& aMin, const Vector3& aMax, const Vector3& bMin, const Vector3& bMax)
{
    return aMin.x <= bMax.x + boxTolerance && bMin.x <= aMax.x + boxTolerance && aMin.y <= bMax.y + boxTolerance
           && bMin.y <= aMax.y + boxTolerance && aMin.z <= bMax.z + boxTolerance && bMin.z <= aMax.z + boxTolerance;
}

Vector3 sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Vector3 cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Unit vector, or false at zero length.
bool normalised(Vector3 v, Vector3& out)
{
    const float length = std::sqrt(dot(v, v));
    // Written as a negation so that a length that is not a number also fails. On failure out is
    // left untouched, so the caller must supply a fallback or skip the item.
    if (!(length > 0.0f)) {
        return false;
    }
    out = {v.x / length, v.y / length, v.z / length};
    return true;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

// Builds the vertex where a cut crosses the edge from a to b, with t running from 0 at a to 1 at
// b.
MeshVertex interpolate(const MeshVertex& a, const MeshVertex& b, float t)
{
    MeshVertex v;
    v.position = {lerp(a.position.x, b.position.x, t), lerp(a.position.y, b.position.y, t),
                  lerp(a.position.z, b.position.z, t)};
    const Vector3 n{lerp(a.normal.x, b.normal.x, t), lerp(a.normal.y, b.normal.y, t), lerp(a.normal.z, b.normal.z, t)};
    // A blend of two unit normals is shorter than one and is stretched back; opposite normals can
    // cancel to zero, and then the raw blend is kept.
    if (!normalised(n, v.normal)) {
        v.normal = n;
    }
    v.uv = {lerp(a.uv.x, b.uv.x, t), lerp(a.uv.y, b.uv.y, t)};
    v.extra = lerp(a.extra, b.extra, t);
    // A kind is a label, not a quantity, so it is taken from a instead of being blended.
    v.materialKind = a.materialKind;
    uint32_t color = 0;
    // The four packed bytes are blended separately, so one channel cannot carry into the next.
    // Halfway between 0 and 255 is 127.5, which rounds to 128.
    for (int shift = 0; shift < 32; shift += 8) {
        const float ca = static_cast<float>((a.color >> shift) & 0xFFu);
        const float cb = static_cast<float>((b.color >> shift) & 0xFFu);
        const long channel = std::clamp(std::lround(lerp(ca, cb, t)), 0L, 255L);
        color |= static_cast<uint32_t>(channel) << shift;
    }
    v.color = color;
    return v;
}

// One neighbour face prepared for cutting. Normal and box are computed once, because each face of
// the board is tested against them.
struct Triangle {
    Vector3 a, b, c;
    Vector3 normal;  // unit
    Vector3 boxMin, boxMax;
};

void triangleBox(Vector3 a, Vector3 b, Vector3 c, Vector3& low, Vector3& high)
{
    low = {std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})};
    high = {std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})};
}

// The pieces of polygon outside the neighbour triangle, or the polygon itself when
// too little of it lies inside.
void cutByTriangle(const std::vector<MeshVertex>& polygon, const Triangle& n, std::vector<std::vector<MeshVertex>>& out)
{
    const Vector3 corners[3] = {n.a, n.b, n.c};
    Vector3 edgeNormals[3];
    for (int k = 0; k < 3; ++k) {
        const Vector3 edge = sub(corners[(k + 1) % 3], corners[k]);
        // The normal comes from the same corner order as the edges, so this points into the
        // triangle for either winding. With corners (0,0,0), (1,0,0), (0,1,0) the first edge
        // yields (0,1,0).
        const Vector3 inward = cross(n.normal, edge);
        if (!normalised(inward, edgeNormals[k])) {
            edgeNormals[k] = inward;
        }
    }
    // Areas below this are treated as nothing, so rounding slivers neither start a cut nor survive
    // one. It scales with the polygon, with a floor for tiny ones.
    const float threshold = std::max(polygonAreaMeasure(polygon) * 1e-8f, 1e-13f);
    std::vector<MeshVertex> inside = polygon;
    for (int k = 0; k < 3; ++k) {
        inside = clipPolygonByPlane(inside, true, corners[k], edgeNormals[k]);
    }
    // Returning the polygon whole when the overlap is negligible avoids splitting it for nothing,
    // and lets uploadSceneMeshes recognise an uncut board by its vertices.
    if (!(polygonAreaMeasure(inside) > threshold)) {
        out.push_back(polygon);
        return;
    }
    // Each edge slices off the part beyond it and the rest goes on to the next edge, so the pieces
    // do not overlap. What is left after the third edge is the covered area and is dropped; a
    // polygon lying wholly inside therefore adds nothing to out.
    std::vector<MeshVertex> remainder = polygon;
    for (int k = 0; k < 3; ++k) {
        std::vector<MeshVertex> outer = clipPolygonByPlane(remainder, false, corners[k], edgeNormals[k]);
        if (polygonAreaMeasure(outer) > threshold) {
            out.push_back(std::move(outer));
        }
        remainder = clipPolygonByPlane(remainder, true, corners[k], edgeNormals[k]);
    }
}

}  // namespace

// Decides which parts join the cutting: uploadSceneMeshes leaves other kinds out of its list, so
// they neither cut nor are cut.
bool isStockPartKind(int32_t partKind)
{
    return partKind == kindValue(PartKind::WeatheredPlank) || partKind == kindValue(PartKind::CorrugatedMetalSheet)
           || partKind == kindValue(PartKind::WoodenMbk) || partKind == kindValue(PartKind::PlywoodPanel)
           || partKind == kindValue(PartKind::FlatMetalSheet);
}

// Flattens the model's meshes into one list with three vertices per triangle, expanding indices
// where present. Positions stay in the model's own space, and meshes without vertices are skipped.
std::vector<MeshVertex> modelTriangles(const Model& model)
{
    std::vector<MeshVertex> out;
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        if (mesh.vertices == nullptr) {
            continue;
        }
        const int count = mesh.indices != nullptr ? mesh.triangleCount * 3 : mesh.vertexCount;
        out.reserve(out.size() + static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const int k = mesh.indices != nullptr ? mesh.indices[i] : i;
            MeshVertex v;
            v.position = {mesh.vertices[3 * k], mesh.vertices[3 * k + 1], mesh.vertices[3 * k + 2]};
            if (mesh.normals != nullptr) {
                v.normal = {mesh.normals[3 * k], mesh.normals[3 * k + 1], mesh.normals[3 * k + 2]};
            }
            if (mesh.texcoords != nullptr) {
                v.uv = {mesh.texcoords[2 * k], mesh.texcoords[2 * k + 1]};
            }
            if (mesh.texcoords2 != nullptr) {
                // The second texture coordinate set carries two per-vertex values, material kind
                // first and extra second, rather than a texture position.
                v.materialKind = mesh.texcoords2[2 * k];
                v.extra = mesh.texcoords2[2 * k + 1];
            }
            if (mesh.colors != nullptr) {
                const unsigned char* c = mesh.colors + 4 * k;
                v.color = packColor(c[0], c[1], c[2], c[3]);
            } else {
                v.color = packColor(255, 255, 255, 255);
            }
            out.push_back(v);
        }
    }
    return out;
}

// Walks the polygon's edges, keeping the vertices on the wanted side and adding one where an edge
// crosses the plane. Vertices exactly on the plane count as kept for either side, so a polygon
// that only touches it can come back with no area; callers check polygonAreaMeasure for that.
std::vector<MeshVertex> clipPolygonByPlane(const std::vector<MeshVertex>& polygon, bool keepPositive, Vector3 point,
                                           Vector3 normal)
{
    std::vector<MeshVertex> out;
    if (polygon.empty()) {
        return out;
    }
    const auto distance = [&](const MeshVertex& v) {
        const float d = dot(sub(v.position, point), normal);
        return keepPositive ? d : -d;
    };
    // Starting from the last vertex makes the closing edge part of the loop.
    const MeshVertex* previous = &polygon.back();
    float dPrevious = distance(*previous);
    for (const MeshVertex& current : polygon) {
        const float dCurrent = distance(current);
        if ((dPrevious >= 0.0f) != (dCurrent >= 0.0f)) {
            // One distance is at least zero and the other below it, so the divisor cannot be zero.
            // Distances 3 and -1 give t = 0.75.
            const float t = std::clamp(dPrevious / (dPrevious - dCurrent), 0.0f, 1.0f);
            out.push_back(interpolate(*previous, current, t));
        }
        if (dCurrent >= 0.0f) {
            out.push_back(current);
        }
        previous = &current;
        dPrevious = dCurrent;
    }
    return out;
}

// Gives twice the area, as the length of the summed cross products of a triangle fan: a unit
// square gives 2. Fewer than three vertices give zero. The thresholds that use it are in this
// doubled scale.
float polygonAreaMeasure(const std::vector<MeshVertex>& polygon)
{
    if (polygon.size() < 3) {
        return 0.0f;
    }
    Vector3 sum{0.0f, 0.0f, 0.0f};
    const Vector3 first = polygon[0].position;
    for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
        const Vector3 c = cross(sub(polygon[i].position, first), sub(polygon[i + 1].position, first));
        sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
    }
    return std::sqrt(dot(sum, sum));
}

// Both lists hold three vertices per triangle and must be in the same space, since positions are
// compared directly. Only positions of the neighbours are used. Triangles without area are
// dropped, so the result can be shorter even where nothing was cut.
std::vector<MeshVertex> cutCoplanarFaces(const std::vector<MeshVertex>& triangles,
                                         const std::vector<MeshVertex>& neighbours)
{
    std::vector<Triangle> others;
    others.reserve(neighbours.size() / 3);
    for (std::size_t i = 0; i + 2 < neighbours.size(); i += 3) {
        Triangle t{neighbours[i].position, neighbours[i + 1].position, neighbours[i + 2].position, {}, {}, {}};
        if (!normalised(cross(sub(t.b, t.a), sub(t.c, t.a)), t.normal)) {
            continue;
        }
        triangleBox(t.a, t.b, t.c, t.boxMin, t.boxMax);
        others.push_back(t);
    }

    std::vector<MeshVertex> out;
    out.reserve(triangles.size());
    std::vector<std::vector<MeshVertex>> work;
    std::vector<std::vector<MeshVertex>> next;
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const MeshVertex& a = triangles[i];
        const MeshVertex& b = triangles[i + 1];
        const MeshVertex& c = triangles[i + 2];
        Vector3 n;
        if (!normalised(cross(sub(b.position, a.position), sub(c.position, a.position)), n)) {
            continue;
        }
        Vector3 low, high;
        triangleBox(a.position, b.position, c.position, low, high);
        work.assign(1, std::vector<MeshVertex>{a, b, c});
        for (const Triangle& other : others) {
            // The cheap tests come first. The absolute cosine also lets through faces that point
            // in opposite directions, as where two boards lie against each other.
            if (!boxesOverlap(low, high, other.boxMin, other.boxMax) || std::abs(dot(n, other.normal)) < parallelLimit) {
                continue;
            }
            // Parallel faces may still lie at different depths, so all three corners must be close
            // to this face's plane.
            if (std::abs(dot(sub(other.a, a.position), n)) > planeTolerance
                || std::abs(dot(sub(other.b, a.position), n)) > planeTolerance
                || std::abs(dot(sub(other.c, a.position), n)) > planeTolerance) {
                continue;
            }
            next.clear();
            // Each neighbour works on the pieces the earlier ones left, so area covered by several
            // neighbours is removed once.
            for (const std::vector<MeshVertex>& polygon : work) {
                cutByTriangle(polygon, other, next);
            }
            work.swap(next);
            if (work.empty()) {
                break;
            }
        }
        for (const std::vector<MeshVertex>& polygon : work) {
            // Cutting a triangle by planes leaves convex pieces, so a fan from the first vertex
            // covers each one. An uncut triangle comes out with its vertices in their original
            // order.
            for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
                const Vector3 area =
                    cross(sub(polygon[k].position, polygon[0].position), sub(polygon[k + 1].position, polygon[0].position));
                if (dot(area, area) <= 1e-15f) {
                    continue;
                }
                out.push_back(polygon[0]);
                out.push_back(polygon[k]);
                out.push_back(polygon[k + 1]);
            }
        }
    }
    return out;
}

void Renderer::Impl::uploadSceneMeshes(const World& world)
{
    PartIndex index;
    index.reserve(world.parts.size());
    for (const Part& part : world.parts) {
        // The index points into world.parts and holds for this call only. If an id occurs twice,
        // the first part keeps it.
        index.emplace(part.id, &part);
    }

    // Wheel hubs.
    busHubs.clear();
    roadsterHubs.clear();
    for (const Part& wheel : world.parts) {
        if ((wheel.kind != kindValue(PartKind::Wheel) && wheel.kind != kindValue(PartKind::SpokedRoadWheel))
            || !wheel.onRotatingFace) {
            continue;
        }
        const Part* bearing = parentOf(index, wheel);
        if (bearing == nullptr || bearing->kind != kindValue(PartKind::Bearing)) {
            continue;
        }
        const Part* chassis = bearing;
        // The walk can end at a chassis, at a missing parent or at the step limit, which is why
        // the result is tested again below.
        for (int s = 0; s < maxParentSteps && chassis != nullptr && !isChassisKind(chassis->kind); ++s) {
            chassis = parentOf(index, *chassis);
        }
        if (chassis == nullptr || !isChassisKind(chassis->kind)) {
            continue;
        }
        auto& hubs = chassis->kind == kindValue(PartKind::RoadsterFloor) ? roadsterHubs : busHubs;
        hubs[bearing->id] = bearing->position.x >= chassis->position.x ? 1 : 0;
    }
    // The second pass covers bearings that got no hub from a wheel. These must hang directly on a
    // chassis and are matched to its bearing anchors by position.
    for (const Part& bearing : world.parts) {
        if (bearing.kind != kindValue(PartKind::Bearing) || busHubs.count(bearing.id) != 0
            || roadsterHubs.count(bearing.id) != 0) {
            continue;
        }
        const Part* parent = parentOf(index, bearing);
        if (parent == nullptr || !isChassisKind(parent->kind)) {
            continue;
        }
        auto& hubs = parent->kind == kindValue(PartKind::RoadsterFloor) ? roadsterHubs : busHubs;
        const YawPitchRoll turn = yawPitchRollOf(parent->yaw, parent->pitch, parent->roll);
        for (const BodyAnchor& anchor : vehicleBodyAnchors(*parent)) {
            if (anchor.kind != kindValue(PartKind::Bearing)) {
                continue;
            }
            const Vec3 at = parent->position + rotateYawPitchRoll(turn, anchor.position);
            const Vec3 gap = bearing.position - at;
            // The limit is a squared distance, 0.06 metres: a gap of (0.03, 0.04, 0) gives 0.0025
            // and matches.
            if (gap.x * gap.x + gap.y * gap.y + gap.z * gap.z < 0.0036) {
                hubs[bearing.id] = anchor.position.x >= 0.0 ? 1 : 0;
            }
        }
    }

    // Stock fingerprint.
    struct Stock {
        const PartDrawItem* item = nullptr;
        int32_t group = 0;
        uint64_t hash = 0;
    };
    std::vector<Stock> stock;
    uint64_t fingerprint = fingerprintBasis;
    for (const PartDrawItem& item : partDrawItems) {
        if (item.part == nullptr || !isStockPartKind(item.part->kind) || !(item.distanceSquared < stockResolveRangeSquared)) {
            continue;
        }
        const int32_t group = stockGroup(index, *item.part);
        const uint64_t hash = partHash(*item.part, group, item.local);
        stock.push_back(Stock{&item, group, hash});
        // The hashes are folded in draw-list order, so a mere reordering may get past the early
        // return. The per-part keys are built after sorting, so they still match and no mesh is
        // rebuilt.
        fingerprint = fingerprintStep(fingerprint, hash);
    }
    if (fingerprint == stockFingerprint) {
        resolvedCount = static_cast<int32_t>(resolvedStock.size());
        return;
    }
    stockFingerprint = fingerprint;
    std::unordered_set<int32_t> current;
    current.reserve(stock.size());
    for (const Stock& s : stock) {
        current.insert(s.item->part->id);
    }
    for (auto it = resolvedStock.begin(); it != resolvedStock.end();) {
        if (current.count(it->first) == 0) {
            // The slot is released before its entry is erased, as the entry is what still refers
            // to the model.
            releaseSlot(it->second);
            it = resolvedStock.erase(it);
        } else {
            ++it;
        }
    }
    // Keys go together with the meshes. If a key stayed behind, a part coming back unchanged would
    // match it and be skipped, though its mesh was already released.
    std::erase_if(resolvedKeys, [&](const auto& entry) { return current.count(entry.first) == 0; });

    // Entries by ascending part id, their boxes from the drawn model's vertices.
    std::sort(stock.begin(), stock.end(),
              [](const Stock& a, const Stock& b) { return a.item->part->id < b.item->part->id; });
    std::vector<StockMeshEntry> entries(stock.size());
    std::vector<const Model*> models(stock.size());
    for (std::size_t i = 0; i < stock.size(); ++i) {
        const Part& part = *stock[i].item->part;
        StockMeshEntry& entry = entries[i];
        entry.partId = part.id;
        entry.group = stock[i].group;
        entry.local = stock[i].item->local;
        models[i] = cachedModel(modelForPart(part), part.finish);
        // The box starts inside out, so the first vertex sets both ends. A model without vertices
        // keeps it that way, and such a box overlaps nothing.
        constexpr float big = std::numeric_limits<float>::max();
        Vector3 low{big, big, big};
        Vector3 high{-big, -big, -big};
        const Model& model = *models[i];
        for (int m = 0; m < model.meshCount; ++m) {
            const Mesh& mesh = model.meshes[m];
            for (int v = 0; v < mesh.vertexCount && mesh.vertices != nullptr; ++v) {
                const Vector3 p = Vector3Transform({mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]},
                                                   entry.local);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
        }
        entry.boxMin = low;
        entry.boxMax = high;
    }
    // Triangles are extracted when first needed, so boards whose keys still match cost no copying
    // unless a rebuilt neighbour needs them. entries is not resized after this, so the returned
    // references stay valid.
    const auto trianglesOf = [&](std::size_t i) -> const std::vector<MeshVertex>& {
        if (entries[i].vertices.empty()) {
            entries[i].vertices = modelTriangles(*models[i]);
        }
        return entries[i].vertices;
    };

    std::vector<std::size_t> neighbours;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        StockMeshEntry& e = entries[i];
        neighbours.clear();
        uint64_t key = stock[i].hash;
        // With entries sorted by id, j < i means a lower id. The key changes when such a neighbour
        // arrives, leaves or moves.
        for (std::size_t j = 0; j < i; ++j) {
            if (entries[j].group == e.group && boxesOverlap(e.boxMin, e.boxMax, entries[j].boxMin, entries[j].boxMax)) {
                neighbours.push_back(j);
                key = fingerprintStep(key, stock[j].hash);
            }
        }
        const auto known = resolvedKeys.find(e.partId);
        if (known != resolvedKeys.end() && known->second == key) {
            continue;
        }
        // Stored before the outcome is known, so a board that turns out to need no mesh of its own
        // is not tried again until its key changes.
        resolvedKeys[e.partId] = key;
        const auto old = resolvedStock.find(e.partId);
        if (old != resolvedStock.end()) {
            releaseSlot(old->second);
            resolvedStock.erase(old);
        }
        if (neighbours.empty()) {
            continue;
        }

        // Cutting happens in the board's own model space, so the result replaces its model under
        // the same transform.
        const Matrix toLocal = MatrixInvert(e.local);
        std::vector<MeshVertex> others;
        for (std::size_t j : neighbours) {
            const Matrix carry = composeTransforms(toLocal, entries[j].local);
            for (MeshVertex v : trianglesOf(j)) {
                // Only the position is carried over; the neighbour's normals stay in its own
                // space, which does no harm because cutCoplanarFaces derives face normals from
                // positions.
                v.position = Vector3Transform(v.position, carry);
                others.push_back(v);
            }
        }
        const std::vector<MeshVertex>& before = trianglesOf(i);
        std::vector<MeshVertex> after = cutCoplanarFaces(before, others);
        // Same vertex count and each position within 0.00001 means nothing was cut, so no separate
        // mesh is uploaded and the board has no entry in resolvedStock.
        bool unchanged = after.size() == before.size();
        for (std::size_t k = 0; unchanged && k < after.size(); ++k) {
            const Vector3 d = sub(after[k].position, before[k].position);
            unchanged = dot(d, d) <= 1e-10f;
        }
        if (unchanged) {
            continue;
        }
        ModelEntry resolved;
        // A board whose faces are all covered leaves no triangles. It still gets an entry, with a
        // default model, which tells it apart from an uncut board.
        if (!after.empty()) {
            MeshBuilder builder;
            // The vertices are moved out, so after must not be read beyond this point.
            builder.vertices = std::move(after);
            Mesh mesh = builder.toMesh(0, builder.vertices.size());
            UploadMesh(&mesh, false);
            resolved.model = LoadModelFromMesh(mesh);
            useShader(resolved.model, worldShader);
        }
        // The previous model was released and its entry erased above, so this assignment does not
        // overwrite a live one.
        resolvedStock[e.partId] = resolved;
    }
    resolvedCount = static_cast<int32_t>(resolvedStock.size());
}

}  // namespace korvale
