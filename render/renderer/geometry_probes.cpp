// Geometry probes over the CPU arrays of the renderer's model sets. Rays are cast in
// each model's own coordinates. A model the caches hand out is valid only until the
// next cache call, so every probe finishes with one model before it asks for the next;
// the only model a probe unloads is the live soft top it builds itself.

#include "render/renderer/geometry_probes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "gfx/collision.h"
#include "gfx/math.h"
#include "gfx/model.h"
#include "render/models/roadster_soft_top.h"
#include "render/renderer/item_icons.h"
#include "render/renderer/model_caches.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/renderer_statistics.h"
#include "render/renderer/scene_uploads.h"
#include "sim/construction/attachment_faces.h"
#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/points_of_interest.h"

namespace korvale {
namespace {

constexpr std::size_t jeepHoodSlot = 7;
// Group index 0 is the jeep's body, which moves each component slot up by one: hood slot 7 is
// entry 8.
constexpr std::size_t jeepHoodGroupIndex = jeepHoodSlot + 1;
constexpr int32_t flatSheetCacheKey = 2001;
// List hits at this distance or beyond are ignored. Sample rays start at height 1, so the search
// reaches down to -2.
constexpr float listBestStart = 3.0f;
// Compared with the length of a cross product, which is twice the triangle's area.
constexpr float degenerateCross = 1e-10f;
// Added to model-space y when the soft top's height is reported.
constexpr float topHeightLift = 0.98f;

bool finiteValues(const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// Tests the squared length, so the accepted length is roughly 0.99 to 1.01. A NaN fails both
// comparisons and counts as not unit.
bool unitNormal(const float* n)
{
    const float length = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    return length > 0.98f && length < 1.02f;
}

// Folds every vertex of the model into the two flags; texture coordinates only when
// withTexcoords. Returns the model's triangles.
int32_t foldModel(const Model& model, bool withTexcoords, bool& finite, bool& unitNormals)
{
    // The two flags are only ever cleared here, never set, so a caller can start them at true and
    // gather several models into one pair.
    int32_t triangles = 0;
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        triangles += mesh.triangleCount;
        for (int v = 0; v < mesh.vertexCount; ++v) {
            if (mesh.vertices != nullptr && !finiteValues(mesh.vertices + 3 * v, 3)) {
                finite = false;
            }
            if (mesh.normals != nullptr) {
                if (!finiteValues(mesh.normals + 3 * v, 3)) {
                    finite = false;
                }
                if (!unitNormal(mesh.normals + 3 * v)) {
                    unitNormals = false;
                }
            }
            if (withTexcoords && mesh.texcoords != nullptr && !finiteValues(mesh.texcoords + 2 * v, 2)) {
                finite = false;
            }
        }
    }
    return triangles;
}

int32_t meshTriangles(const Model& model)
{
    int32_t triangles = 0;
    for (int m = 0; m < model.meshCount; ++m) {
        triangles += model.meshes[m].triangleCount;
    }
    return triangles;
}


bool isSheetItem(int32_t kind)
{
    return kind == kindValue(ItemKind::CorrugatedMetalSheet) || kind == kindValue(ItemKind::FlatMetalSheet);
}

// A newly placed part of the kind, sized from an item's (length, width, thickness).
Part sheetPart(int32_t partKind, const ItemRecord& item)
{
    Part part;
    part.kind = partKind;
    // The item's y, z and x become the part's x, y and z, which puts the thickness on the vertical
    // axis: an item of (1.2, 0.8, 0.002) gives a part of (0.8, 0.002, 1.2).
    part.size = Vec3{item.sizeY, item.sizeZ, item.sizeX};
    part.finish = item.finish;
    return part;
}

Ray downRay(float x, float y, float z) { return Ray{{x, y, z}, {0.0f, -1.0f, 0.0f}}; }

// The nearest hit of the ray on any mesh of the model, untransformed; no hit beyond
// `farthest`.
RayCollision nearestMeshHit(const Model& model, const Ray& ray, float farthest)
{
    RayCollision best{};
    // Seeding the distance with the limit lets one strict comparison handle both the limit and the
    // nearest hit. On a miss the result has hit false and the limit as its distance, so callers
    // must look at hit first.
    best.distance = farthest;
    for (int m = 0; m < model.meshCount; ++m) {
        const RayCollision hit = GetRayCollisionMesh(ray, model.meshes[m], MatrixIdentity());
        if (hit.hit && hit.distance < best.distance) {
            best = hit;
        }
    }
    return best;
}

Vector3 vertexAt(const Mesh& mesh, int v)
{
    return {mesh.vertices[3 * v], mesh.vertices[3 * v + 1], mesh.vertices[3 * v + 2]};
}

// Twice the area of the triangle; 0 when the points coincide or lie on a line.
float crossLength(Vector3 a, Vector3 b, Vector3 c)
{
    return Vector3Length(Vector3CrossProduct(Vector3Subtract(b, a), Vector3Subtract(c, a)));
}

// Positions and normals: finite, and normals with a length within 0.005 of 1.
void foldPositionsAndNormals(const Mesh& mesh, bool& finite, bool& unitNormals)
{
    for (int v = 0; v < mesh.vertexCount; ++v) {
        if (mesh.vertices != nullptr && !finiteValues(mesh.vertices + 3 * v, 3)) {
            finite = false;
        }
        if (mesh.normals != nullptr) {
            const float* n = mesh.normals + 3 * v;
            // Written as a negated comparison so that a NaN length also clears the flag.
            if (!(std::fabs(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) - 1.0f) < 0.005f)) {
                unitNormals = false;
            }
        }
    }
}

// Zero-area triangles of a plain triangle list mesh.
int32_t degenerateTriangles(const Mesh& mesh)
{
    int32_t count = 0;
    if (mesh.vertices == nullptr) {
        return 0;
    }
    // Reads vertices in threes and ignores any index buffer, so it suits unindexed meshes only.
    for (int t = 0; t + 2 < mesh.vertexCount; t += 3) {
        if (crossLength(vertexAt(mesh, t), vertexAt(mesh, t + 1), vertexAt(mesh, t + 2)) < degenerateCross) {
            ++count;
        }
    }
    return count;
}

// Triangles whose three vertices all lie within 1e-6 of the height y, taking every
// three consecutive vertices as a triangle.
int32_t trianglesAtHeight(const Model& model, float y)
{
    int32_t count = 0;
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        if (mesh.vertices == nullptr) {
            continue;
        }
        for (int t = 0; t + 2 < mesh.vertexCount; t += 3) {
            bool level = true;
            for (int k = 0; k < 3; ++k) {
                level = level && std::fabs(mesh.vertices[3 * (t + k) + 1] - y) <= 1e-6f;
            }
            count += level ? 1 : 0;
        }
    }
    return count;
}

// The pairs are keyed by the model's address, so pass the stored model itself and not a copy. A
// model without a pair gives 0.
int32_t lodTriangles(const Renderer::Impl& r, const Model* model, bool far)
{
    const auto pair = r.lodPairs.find(model);
    if (pair == r.lodPairs.end()) {
        return 0;
    }
    return meshTriangles(far ? pair->second.far : pair->second.medium);
}

// Folds positions and normals of a weathered model into the report and its positions'
// bit patterns into the hash.
void foldWeathered(const Model& model, GeometryReport& report)
{
    foldModel(model, false, report.finite, report.unitNormals);
    for (int m = 0; m < model.meshCount; ++m) {
        const Mesh& mesh = model.meshes[m];
        if (mesh.vertices == nullptr) {
            continue;
        }
        for (int i = 0; i < mesh.vertexCount * 3; ++i) {
            // Hashing the bits and not the values makes the smallest change show: even 0.0 and
            // -0.0 differ. The hash is chained, so the order in which models are folded matters
            // too.
            report.geometryHash = foldGeometryHash(report.geometryHash, std::bit_cast<uint32_t>(mesh.vertices[i]));
        }
    }
}

}  // namespace

// Gathers the body and component models in one array so that a single loop can total them. The
// level-of-detail figures are taken before the check for an empty model, so a pair is counted even
// if its base has no meshes.
MeshGroupStats Renderer::meshGroupStats() const
{
    const Impl& r = *impl;
    MeshGroupStats stats;
    std::array<const Model*, 12> group{};
    group[0] = &r.jeepBodyModel.model;
    // The array's twelve entries are the body and component slots 0 to 10; more component models
    // would overrun it.
    for (std::size_t slot = 0; slot < r.jeepComponentModels.size(); ++slot) {
        group[slot + 1] = &r.jeepComponentModels[slot].model;
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
        const Model& model = *group[i];
        const auto pair = r.lodPairs.find(&model);
        if (pair != r.lodPairs.end()) {
            ++stats.modelSetsWithLod;
            stats.mediumTriangles += meshTriangles(pair->second.medium);
            stats.farTriangles += meshTriangles(pair->second.far);
        }
        if (model.meshCount <= 0) {
            continue;
        }
        ++stats.models;
        stats.perModelTriangles[i] = foldModel(model, true, stats.finite, stats.unitNormals);
        stats.triangles += stats.perModelTriangles[i];
    }
    // The wheel through the radar screen.
    for (auto kind = static_cast<std::size_t>(kindValue(PartKind::Wheel));
         kind <= static_cast<std::size_t>(kindValue(PartKind::RadarScreen)); ++kind) {
        if (r.lodPairs.count(&r.partKindModels[kind].model) != 0) {
            ++stats.modelSetsWithLod;
        }
    }
    return stats;
}

// Totals a consecutive range of part kinds. Unlike the jeep group, it leaves texture coordinates
// unchecked and does not count the sets that have level of detail.
PrefabModelStats Renderer::prefabModelStats() const
{
    const Impl& r = *impl;
    PrefabModelStats stats;
    // The bus frame through the trailer tailgate.
    for (auto kind = static_cast<std::size_t>(kindValue(PartKind::BusFrame));
         kind <= static_cast<std::size_t>(kindValue(PartKind::TrailerTailgate)); ++kind) {
        const Model& model = r.partKindModels[kind].model;
        const auto pair = r.lodPairs.find(&model);
        if (pair != r.lodPairs.end()) {
            stats.mediumTriangles += meshTriangles(pair->second.medium);
            stats.farTriangles += meshTriangles(pair->second.far);
        }
        if (model.meshCount <= 0) {
            continue;
        }
        ++stats.models;
        stats.triangles += foldModel(model, false, stats.finite, stats.unitNormals);
    }
    return stats;
}


namespace {

// Barycentric weights of p in the triangle (a, b, c); p lies in its plane.
Vector3 barycentric(Vector3 p, Vector3 a, Vector3 b, Vector3 c)
{
    // Solves p - a = v e0 + w e1 through dot products. With a at the origin, b = (1, 0, 0), c =
    // (0, 0, 1) and p = (0.25, 0, 0.5), v is 0.25 and w is 0.5, which leaves 0.25 for a.
    const Vector3 e0 = Vector3Subtract(b, a);
    const Vector3 e1 = Vector3Subtract(c, a);
    const Vector3 e2 = Vector3Subtract(p, a);
    const float d00 = Vector3DotProduct(e0, e0);
    const float d01 = Vector3DotProduct(e0, e1);
    const float d11 = Vector3DotProduct(e1, e1);
    const float d20 = Vector3DotProduct(e2, e0);
    const float d21 = Vector3DotProduct(e2, e1);
    const float denominator = d00 * d11 - d01 * d01;
    // The corners are collinear or coincide, so the division is impossible and all the weight goes
    // to a.
    if (denominator == 0.0f) {
        return {1.0f, 0.0f, 0.0f};
    }
    const float v = (d11 * d20 - d01 * d21) / denominator;
    const float w = (d00 * d21 - d01 * d20) / denominator;
    return {1.0f - v - w, v, w};
}

}  // namespace

// Keeps the nearest hit and blends the corners' texture coordinates and extra value at that point.
// When nothing is hit, collision.hit stays false while the distance still reads 3.
TriangleListHit rayTriangleList(const Ray& ray, const std::vector<MeshVertex>& triangles)
{
    TriangleListHit best;
    best.collision.distance = listBestStart;
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const MeshVertex& a = triangles[t];
        const MeshVertex& b = triangles[t + 1];
        const MeshVertex& c = triangles[t + 2];
        const RayCollision hit = GetRayCollisionTriangle(ray, a.position, b.position, c.position);
        if (!hit.hit || !(hit.distance < best.collision.distance)) {
            continue;
        }
        const Vector3 area = Vector3Scale(
            Vector3CrossProduct(Vector3Subtract(b.position, a.position), Vector3Subtract(c.position, a.position)),
            0.5f);
        // Tests the squared area, so the limit is an area of 1e-10. It comes before best is
        // replaced, so a sliver can't hide a real triangle behind it.
        if (Vector3LengthSqr(area) < 1e-20f) {
            continue;
        }
        const Vector3 w = barycentric(hit.point, a.position, b.position, c.position);
        best.collision = hit;
        best.uv = {w.x * a.uv.x + w.y * b.uv.x + w.z * c.uv.x, w.x * a.uv.y + w.y * b.uv.y + w.z * c.uv.y};
        best.extra = w.x * a.extra + w.y * b.extra + w.z * c.extra;
    }
    return best;
}

// Drops the same vertical ray on both lists and adds the comparison to stats. u and v run from 0
// to 1 across the sheet and map to -0.5 to 0.5 in x and z. strict matters only where both lists
// miss: the sample then counts as an edge hole.
void sampleTriangleLists(const std::vector<MeshVertex>& reference, const std::vector<MeshVertex>& candidate, float u,
                         float v, bool strict, SheetCropStats& stats)
{
    const Ray ray = downRay(u - 0.5f, 1.0f, v - 0.5f);
    const TriangleListHit a = rayTriangleList(ray, reference);
    const TriangleListHit b = rayTriangleList(ray, candidate);
    ++stats.samples;
    if (!a.collision.hit) {
        ++stats.parentMisses;
    }
    if (a.collision.hit != b.collision.hit) {
        ++stats.mismatches;
    } else if (a.collision.hit) {
        // Both rays start at the same height, so the difference in distance is the difference in
        // surface height.
        const float error = std::fabs(a.collision.distance - b.collision.distance);
        stats.maxHeightError = std::max(stats.maxHeightError, error);
        // The largest error is recorded above even when it is within this tolerance.
        if (error > 5e-5f) {
            ++stats.mismatches;
        }
        // The negated form makes a NaN coordinate count as a difference.
        if (!(Vector2Distance(a.uv, b.uv) < 1e-4f)) {
            stats.coordinatesMatch = false;
        }
        if (!(std::fabs(a.extra - b.extra) < 5e-4f)) {
            stats.corrosionMatch = false;
        }
    } else if (strict) {
        ++stats.edgeHoles;
    }
}

// Measures the model a lying sheet is drawn with: its thickness, its vertices, its crests along
// the middle line, and whether a placed part of the same measurements shares it. Kinds other than
// the two sheets, and records that fail validation, return the default stats before a model is
// requested.
SheetProbeStats Renderer::itemModelStats(const WorldItem& item)
{
    Impl& r = *impl;
    SheetProbeStats stats;
    ItemRecord record = itemOfWorldItem(item);
    record.charge = 100.0f;
    record = itemMeasurements(record);
    if (!isSheetItem(record.kind) || !isValidItemRecord(record)) {
        return stats;
    }

    const Model* model = r.modelForTarget(item);
    const BoundingBox box = r.modelBoundsOf(model);
    // The model's own height is scaled by the item's vertical extent to give the thickness in the
    // world.
    stats.depth = r.worldItemExtents(item).y * (box.max.y - box.min.y);
    foldModel(*model, false, stats.finite, stats.unitNormals);

    // Takes 256 samples per unit of sizeY, within 32 to 4096: 1.2 gives 307.2, rounded up to 308,
    // while 0.1 would give 26 and is raised to 32.
    const int n = std::clamp(static_cast<int>(std::ceil(record.sizeY * 8.0f * 32.0f)), 32, 4096);
    // One more entry than intervals, so both ends are sampled. -1 marks a ray that missed.
    std::vector<float> height(static_cast<std::size_t>(n) + 1, -1.0f);
    for (int i = 0; i <= n; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(n) - 0.5f;
        const RayCollision hit = nearestMeshHit(*model, downRay(x, 1.0f, 0.0f), 2.0f);
        if (hit.hit) {
            ++stats.hits;
            // The ray starts at y = 1, so 1 minus the distance is the surface height.
            height[static_cast<std::size_t>(i)] = 1.0f - hit.distance;
        }
    }
    for (std::size_t i = 1; i + 1 < height.size(); ++i) {
        // The rise must exceed the tolerance but the far side may be level, so a flat top counts
        // once, at its first sample: heights 0, 1, 1, 0 give one crest. The two end samples are
        // never crests themselves.
        if (height[i] > height[i - 1] + 1e-5f && height[i] >= height[i + 1] - 1e-5f) {
            ++stats.crests;
        }
    }

    // Compared by address only: the placed part's request may build and evict.
    const Model* placed = r.modelForPart(sheetPart(partKindForItem(record.kind), record));
    // Needs one address for both requests, and the same address again when that model is passed
    // through cachedModel with the finish.
    stats.sharedModel = placed == model && r.cachedModel(placed, record.finish) == model;
    // Read after the requests above, so the figures include whatever those requests added.
    stats.sheetModels = static_cast<int32_t>(r.sheetModels.size());
    stats.sheetBytes = r.sheetBytes;
    return stats;
}

// Wraps the record in a single lying item with its sizes in the same x, y, z order, then runs the
// same probe as for an item in the world.
SheetProbeStats Renderer::itemRecordModelStats(const ItemRecord& item)
{
    WorldItem lying;
    lying.kind = item.kind;
    lying.count = 1;
    lying.condition = 100.0f;
    lying.partKind = partKindForItem(item.kind);
    lying.measurements = Vec3f{item.sizeX, item.sizeY, item.sizeZ};
    lying.finish = item.finish;
    return itemModelStats(lying);
}

// Checks that the pieces cut from a sheet together look like the sheet. Each piece's triangles are
// moved to its place in the parent's unit square, then rays compare the joined list with the
// parent's over a grid and along the cuts. An invalid parent, or one that is not a sheet, gives
// the default stats.
SheetCropStats Renderer::sheetMeshStats(const std::vector<ItemRecord>& pieces, ItemRecord parent)
{
    Impl& r = *impl;
    SheetCropStats stats;
    parent = itemMeasurements(parent);
    if (!isSheetItem(parent.kind) || !isValidItemRecord(parent)) {
        return stats;
    }
    // Held as a vector of its own, because requesting the pieces' models below may invalidate the
    // parent's.
    const std::vector<MeshVertex> reference =
        modelTriangles(*r.modelForPart(sheetPart(partKindForItem(parent.kind), parent)));

    const double x0 = parent.finish.cropOrigin.x;
    const double y0 = parent.finish.cropOrigin.y;
    const double w = parent.finish.cropSize.x;
    const double h = parent.finish.cropSize.y;
    std::vector<MeshVertex> candidate;
    std::vector<std::array<double, 4>> edges;
    for (const ItemRecord& raw : pieces) {
        const ItemRecord piece = itemMeasurements(raw);
        const double x0p = piece.finish.cropOrigin.x;
        const double y0p = piece.finish.cropOrigin.y;
        const double wp = piece.finish.cropSize.x;
        const double hp = piece.finish.cropSize.y;
        // j and p are the piece's share of the parent's crop, cx and cz its centre in the parent's
        // frame. For a parent crop from 0 to 1 and a piece from 0.5 to 1, j is 0.5 and cx is 0.5 +
        // 0.25 - 0.5 = 0.25, so its x range becomes 0 to 0.5.
        const double j = wp / w;
        const double p = hp / h;
        const double cx = (x0p - x0) / w + j / 2.0 - 0.5;
        const double cz = (y0p - y0) / h + p / 2.0 - 0.5;
        for (MeshVertex vertex : modelTriangles(*r.modelForPart(sheetPart(partKindForItem(piece.kind), piece)))) {
            // The negated range test also catches NaN.
            if (!(vertex.extra >= 0.0f && vertex.extra <= 1.0f)) {
                stats.corrosionMatch = false;
            }
            vertex.position.x = static_cast<float>(j * vertex.position.x + cx);
            vertex.position.z = static_cast<float>(p * vertex.position.z + cz);
            candidate.push_back(vertex);
        }
        // Low x, high x, low z, high z as fractions of the parent; the sampling loop below depends
        // on this order.
        edges.push_back({(x0p - x0) / w, (x0p + wp - x0) / w, (y0p - y0) / h, (y0p + hp - y0) / h});
    }

    // A grid of 37 by 23, or 851 samples. The fractional offsets keep the rays off the border: u
    // runs from about 0.010 to 0.983.
    for (int i = 0; i <= 22; ++i) {
        for (int j = 0; j <= 36; ++j) {
            sampleTriangleLists(reference, candidate, (static_cast<float>(j) + 0.371f) / 37.0f,
                                (static_cast<float>(i) + 0.613f) / 23.0f, false, stats);
        }
    }
    for (const std::array<double, 4>& edge : edges) {
        for (std::size_t side = 0; side < edge.size(); ++side) {
            const double e = edge[side];
            // An edge on the parent's own outline is no cut, and rays there would graze the
            // border, so it is skipped.
            if (!(e > 1e-4 && e < 0.9999)) {
                continue;
            }
            // Samples run across the whole parent, not just the piece's stretch. An edge shared by
            // two pieces is sampled once for each.
            for (int k = 1; k <= 99; ++k) {
                const float along = static_cast<float>(k) / 100.0f;
                const float across = static_cast<float>(e);
                // Sides 0 and 1 are cuts at a fixed x, so the samples move along z; the other two
                // are the reverse.
                if (side < 2) {
                    sampleTriangleLists(reference, candidate, across, along, true, stats);
                } else {
                    sampleTriangleLists(reference, candidate, along, across, true, stats);
                }
            }
        }
    }
    return stats;
}

// Compares each sheet kind's plain model with its finished one by dropping rays on both, and
// checks that the resolved stock of the given part has the same holes. Ids of 0 or below skip the
// lookup, and the resolved results then come out false.
SheetFinishStats Renderer::modelStatsForKey(int32_t partId, const Finish& finish)
{
    Impl& r = *impl;
    SheetFinishStats stats;
    const auto resolved = partId > 0 ? r.resolvedStock.find(partId) : r.resolvedStock.end();
    stats.resolvedFound = resolved != r.resolvedStock.end();
    // Holds only if this very entry was the last bodywork model keyed, and under the flat sheet's
    // key.
    stats.resolvedIsFlatSheet = stats.resolvedFound && r.lastKeyedBodyworkModel == &resolved->second
                                && r.lastKeyedBodyworkKey == flatSheetCacheKey;

    int32_t resolvedSamples = 0;
    bool keepsHoles = true;
    for (const int32_t kind : {kindValue(PartKind::CorrugatedMetalSheet), kindValue(PartKind::FlatMetalSheet)}) {
        const Model& slot = r.partKindModels[static_cast<std::size_t>(kind)].model;
        const Model& finished = *r.cachedModel(&slot, finish);
        (kind == kindValue(PartKind::CorrugatedMetalSheet) ? stats.corrugatedTriangles : stats.flatTriangles) =
            meshTriangles(finished);
        for (int m = 0; m < finished.meshCount; ++m) {
            const Mesh& mesh = finished.meshes[m];
            for (int v = 0; v < mesh.vertexCount; ++v) {
                if (mesh.vertices != nullptr && !finiteValues(mesh.vertices + 3 * v, 3)) {
                    stats.finite = false;
                }
                if (mesh.normals != nullptr) {
                    const float* n = mesh.normals + 3 * v;
                    if (!finiteValues(n, 3)) {
                        stats.finite = false;
                    }
                    const float lengthSquared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
                    // Looser than the other normal checks: the squared length may be 0.25 to 2, a
                    // length of 0.5 to about 1.41.
                    if (!(lengthSquared > 0.25f && lengthSquared < 2.0f)) {
                        stats.normalsValid = false;
                    }
                }
            }
        }
        // 19 by 19 rays, from -0.45 to 0.45 in steps of 0.05, so none falls on the sheet's border.
        for (int a = 1; a <= 19; ++a) {
            for (int b = 1; b <= 19; ++b) {
                const Ray ray = downRay(static_cast<float>(a) / 20.0f - 0.5f, 2.0f,
                                        static_cast<float>(b) / 20.0f - 0.5f);
                // A perforation is a spot where the plain sheet is hit and the finished one is
                // not; other rays say nothing about holes.
                if (!nearestMeshHit(slot, ray, 1e30f).hit || nearestMeshHit(finished, ray, 1e30f).hit) {
                    continue;
                }
                ++stats.perforations;
                if (kind == kindValue(PartKind::FlatMetalSheet) && stats.resolvedFound) {
                    ++resolvedSamples;
                    // The resolved model covers a hole that the finished sheet has.
                    if (nearestMeshHit(resolved->second.model, ray, 1e30f).hit) {
                        keepsHoles = false;
                    }
                }
            }
        }
    }
    // At least five holes must have been compared, so a sheet with few or none does not pass for
    // lack of evidence.
    stats.resolvedKeepsHoles = resolvedSamples > 4 && keepsHoles;

    const Model& barrel = r.partKindModels[kindValue(PartKind::SteelBarrel)].model;
    stats.barrelCaps = trianglesAtHeight(barrel, 0.49f) == 24 && trianglesAtHeight(barrel, 0.46f) == 20;
    return stats;
}

// Reports on the jeep wearing the given finish. It starts from the plain group's totals, swaps in
// the weathered body and hood, then measures hood damage by rays and checks that the loose hood
// part keeps its attachment points.
GeometryReport Renderer::geometryReport(const Finish& finish)
{
    Impl& r = *impl;
    GeometryReport report;
    const MeshGroupStats group = meshGroupStats();
    // Takes the plain body and hood out so that the loop can add the weathered ones: 1000
    // triangles less 300 and 50, plus 340 and 60, gives 1050.
    report.completeJeepTriangles =
        group.triangles - group.perModelTriangles[0] - group.perModelTriangles[jeepHoodGroupIndex];
    report.mediumTriangles = group.mediumTriangles;
    report.farTriangles = group.farTriangles;
    report.geometryHash = geometryHashSeed;

    // The body and the hood component replace their base models in the totals.
    const Model* const completeModels[2] = {&r.jeepBodyModel.model, &r.jeepComponentModels[jeepHoodSlot].model};
    for (const Model* base : completeModels) {
        const Model& weathered = *r.cachedModel(base, finish);
        report.completeJeepTriangles += meshTriangles(weathered);
        // The plain counts are exchanged only when both models have a level-of-detail pair;
        // otherwise the base model's figures stay in the totals.
        if (r.lodPairs.count(base) != 0 && r.lodPairs.count(&weathered) != 0) {
            report.mediumTriangles += lodTriangles(r, &weathered, false) - lodTriangles(r, base, false);
            report.farTriangles += lodTriangles(r, &weathered, true) - lodTriangles(r, base, true);
        }
        foldWeathered(weathered, report);
        // The body is finished here; the ray test below is for the hood alone.
        if (base != completeModels[1]) {
            continue;
        }
        // Rays through the hood in the jeep's frame, moved into the hood model's own.
        const Vec3 o = jeepComponentOffset(static_cast<uint32_t>(jeepHoodSlot));
        for (int j = 0; j <= 18; ++j) {
            for (int i = 0; i <= 22; ++i) {
                // 23 by 19 rays, falling from y 1.5 over x -0.69 to 0.63 and z -1.79 to -0.80 in
                // the jeep's frame. Subtracting the component's offset moves them into the hood
                // model's frame.
                const Ray ray = downRay(static_cast<float>(0.06 * i - 0.69 - o.x), static_cast<float>(1.5 - o.y),
                                        static_cast<float>(0.055 * j - 1.79 - o.z));
                RayCollision intact{};
                // Starts at infinity so that no real hit is too far to count as nearer.
                intact.distance = std::numeric_limits<float>::infinity();
                RayCollision worn = intact;
                r.raycastModel(base, intact, MatrixIdentity(), ray);
                r.raycastModel(&weathered, worn, MatrixIdentity(), ray);
                // Counts a spot where the weathered hood has a hole or lies more than 0.035 below
                // the plain one. Shallower dents are not counted.
                if (intact.hit && (!worn.hit || worn.distance > intact.distance + 0.035f)) {
                    ++report.hoodDamageSamples;
                }
            }
        }
    }

    Part hood;
    hood.kind = kindValue(PartKind::Hood);
    // Copies the Model struct, but its mesh pointers still lead to the cache's arrays, so no other
    // model may be requested until the loop below is done.
    const ModelEntry hoodPart{*r.cachedModel(&r.partKindModels[kindValue(PartKind::Hood)].model, finish)};
    foldWeathered(hoodPart.model, report);
    report.mountsSurvive = true;
    for (const AttachFace& face : attachFaces(hood)) {
        const float distance = pointModelDistance(hoodPart, static_cast<float>(face.centre.x),
                                                  static_cast<float>(face.centre.y), static_cast<float>(face.centre.z));
        // Each attachment face's centre must lie within 0.015 of the weathered surface; one
        // failure, or a NaN distance, clears the flag.
        if (!(distance <= 0.015f)) {
            report.mountsSurvive = false;
        }
    }

    // Read last, so that models weathered by this call are included.
    const RendererCacheStats cache = cacheStats();
    report.weatheredModels = cache.weatheredModels;
    report.weatheredBuilds = cache.weatheredBuilds;
    report.slowestBuildMs = r.slowestWeatheredBuildMs;
    report.vertexBytes = cache.weatheredVertexBytes;
    return report;
}

// Totals the roadster's part models and the folded top, then steps a live top through its fold to
// check that the vertex count holds and that the rewritten vertices match the built ones.
RoadsterModelReport Renderer::roadsterModelReport()
{
    Impl& r = *impl;
    RoadsterModelReport report;

    Part raisedTop;
    raisedTop.kind = kindValue(PartKind::RoadsterSoftTop);
    Part foldedTop = raisedTop;
    // This flag bit is the sole difference between the two parts, so distinct addresses show that
    // the cache tells the two states apart.
    foldedTop.flags |= 1u;
    // The folded model is requested second because its meshes are read below; the raised one is
    // used by address only.
    const Model* raisedModel = r.modelForPart(raisedTop);
    const Model* foldedModel = r.modelForPart(foldedTop);
    report.foldedTopDistinct = raisedModel != foldedModel;

    // The fifteen slots, then the folded top (index 15).
    constexpr int32_t roadsterSlots = kindValue(PartKind::RoadsterSoftTop) - kindValue(PartKind::RoadsterFloor) + 1;
    // The bound is inclusive to give the folded top its turn. On that turn kind is one past the
    // soft top, so it must not index partKindModels.
    for (int32_t index = 0; index <= roadsterSlots; ++index) {
        const bool folded = index == roadsterSlots;
        const int32_t kind = kindValue(PartKind::RoadsterFloor) + index;
        const Model& model = folded ? *foldedModel : r.partKindModels[static_cast<std::size_t>(kind)].model;
        const bool top = folded || kind == kindValue(PartKind::RoadsterSoftTop);
        const std::size_t topIndex = folded ? 1 : 0;
        if (!folded) {
            ++report.models;
        }
        for (int m = 0; m < model.meshCount; ++m) {
            const Mesh& mesh = model.meshes[m];
            // Counted from the vertices, three to a triangle, as degenerateTriangles reads them.
            const int32_t triangles = mesh.vertexCount / 3;
            if (folded) {
                report.foldedTopTriangles += triangles;
            } else {
                report.triangles += triangles;
                if (kind == kindValue(PartKind::SpokedRoadWheel)) {
                    report.wheelTriangles += triangles;
                } else if (kind == kindValue(PartKind::RoadsterSoftTop)) {
                    report.topTriangles += triangles;
                }
            }
            foldPositionsAndNormals(mesh, report.finite, report.unitNormals);
            if (top && mesh.vertices != nullptr) {
                for (int v = 0; v < mesh.vertexCount; ++v) {
                    report.topHeight[topIndex] =
                        std::max(report.topHeight[topIndex], mesh.vertices[3 * v + 1] + topHeightLift);
                }
            }
            const int32_t degenerate = degenerateTriangles(mesh);
            report.degenerateTriangles += degenerate;
            if (top) {
                report.topDegenerate[topIndex] += degenerate;
            }
        }
    }

    Model live = buildRoadsterTopModel(0.0f);
    // Anything but exactly one mesh gives 0, which marks the topology as unstable and skips the
    // per-pose vertex checks.
    const int vertexCount = live.meshCount == 1 ? live.meshes[0].vertexCount : 0;
    report.poseTopologyStable = vertexCount > 0;
    report.trianglesPerPose = vertexCount / 3;
    for (int k = 0; k < roadsterTopPoses; ++k) {
        // The fold advances by 0.05 per pose: pose 10 is half folded.
        const float fold = static_cast<float>(k) / 20.0f;
        ++report.poses;
        // Built twice from the same fold: one copy is uploaded and the other compared, so a match
        // also shows that the builder repeats itself.
        const MeshBuilder built = buildRoadsterTopMesh(fold);
        const MeshBuilder uploaded = buildRoadsterTopMesh(fold);
        if (static_cast<int>(built.vertices.size()) != vertexCount) {
            report.poseTopologyStable = false;
        }
        if (!rewriteModelVertices(live, uploaded.vertices)) {
            report.poseUploadsMatch = false;
        }
        if (vertexCount == 0) {
            continue;
        }
        // Read after the rewrite, so the checks see the arrays the live model now holds.
        const Mesh& mesh = live.meshes[0];
        foldPositionsAndNormals(mesh, report.poseFinite, report.poseUnitNormals);
        // The shorter length keeps the comparison inside both lists when a pose has a different
        // vertex count.
        const int compared = std::min(vertexCount, static_cast<int>(built.vertices.size()));
        for (int v = 0; v < compared; ++v) {
            if (!(Vector3Distance(vertexAt(mesh, v), built.vertices[static_cast<std::size_t>(v)].position) < 1e-6f)) {
                report.poseUploadsMatch = false;
            }
        }
        const int32_t degenerate = degenerateTriangles(mesh);
        report.poseDegenerate += degenerate;
        report.poseDegenerateByPose[static_cast<std::size_t>(k)] = degenerate;
    }
    // This model was built here and belongs to no cache, so it has to be released here.
    r.releaseModel(live);
    return report;
}

}  // namespace korvale
