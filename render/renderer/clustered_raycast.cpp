#include "render/renderer/clustered_raycast.h"

// The plain model test transforms and tests every triangle. Here each mesh's
// triangles are grouped in runs of consecutive ones (builders emit neighbouring
// faces together) with a local box per run, and a run is skipped when the ray misses
// its box, padded well beyond any rounding, or meets it only beyond the nearest hit
// so far. Every triangle that is tested goes through the same transform and the same
// triangle test in the same order as the plain path, so the answer is bit for bit
// the same: a skipped triangle could only have been met farther than a hit already
// kept, and the strict "nearer" comparisons never let such a hit win.
//
// The runs are kept per mesh, keyed by its vertex array and checked against a copy
// of the mesh's vertices and indices on every use, so a mesh freed and another
// allocated at the same address is never answered from stale boxes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "gfx/collision.h"
#include "gfx/math.h"

namespace korvale {

namespace {

constexpr int runTriangles = 32;
constexpr std::size_t maxKeptMeshes = 512;  // dropped all at once beyond this
constexpr float padMetres = 0.01f;
constexpr float padRelative = 1e-4f;

struct MeshRuns {
    const unsigned short* indices = nullptr;
    int vertexCount = 0;
    int triangleCount = 0;
    std::vector<float> vertices;           // copy, to recognise the same mesh
    std::vector<unsigned short> indexCopy;  // copy, to recognise the same mesh
    std::vector<BoundingBox> runs;         // local box of each run of runTriangles
};

int meshTriangles(const Mesh& mesh)
{
    return mesh.indices != nullptr ? mesh.triangleCount : mesh.vertexCount / 3;
}

int vertexIndex(const Mesh& mesh, int i) { return mesh.indices != nullptr ? mesh.indices[i] : i; }

bool sameMesh(const MeshRuns& kept, const Mesh& mesh)
{
    if (kept.indices != mesh.indices || kept.vertexCount != mesh.vertexCount
        || kept.triangleCount != mesh.triangleCount) {
        return false;
    }
    if (std::memcmp(kept.vertices.data(), mesh.vertices, kept.vertices.size() * sizeof(float)) != 0) {
        return false;
    }
    return mesh.indices == nullptr
           || std::memcmp(kept.indexCopy.data(), mesh.indices, kept.indexCopy.size() * sizeof(unsigned short)) == 0;
}

MeshRuns makeRuns(const Mesh& mesh)
{
    MeshRuns made;
    made.indices = mesh.indices;
    made.vertexCount = mesh.vertexCount;
    made.triangleCount = mesh.triangleCount;
    made.vertices.assign(mesh.vertices, mesh.vertices + 3 * static_cast<std::size_t>(mesh.vertexCount));
    if (mesh.indices != nullptr) {
        made.indexCopy.assign(mesh.indices, mesh.indices + 3 * static_cast<std::size_t>(mesh.triangleCount));
    }
    const int triangles = meshTriangles(mesh);
    for (int first = 0; first < triangles; first += runTriangles) {
        const int last = std::min(triangles, first + runTriangles);
        BoundingBox box{{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
        for (int i = 3 * first; i < 3 * last; ++i) {
            const float* v = mesh.vertices + 3 * vertexIndex(mesh, i);
            box.min = {std::min(box.min.x, v[0]), std::min(box.min.y, v[1]), std::min(box.min.z, v[2])};
            box.max = {std::max(box.max.x, v[0]), std::max(box.max.y, v[1]), std::max(box.max.z, v[2])};
        }
        made.runs.push_back(box);
    }
    return made;
}

std::mutex keptMutex;
std::map<const float*, MeshRuns>& keptRuns()
{
    static std::map<const float*, MeshRuns> kept;
    return kept;
}

const MeshRuns& runsFor(const Mesh& mesh)
{
    std::map<const float*, MeshRuns>& kept = keptRuns();
    const auto found = kept.find(mesh.vertices);
    if (found != kept.end() && sameMesh(found->second, mesh)) {
        return found->second;
    }
    if (found == kept.end() && kept.size() >= maxKeptMeshes) {
        kept.clear();
    }
    MeshRuns& slot = kept[mesh.vertices];
    slot = makeRuns(mesh);
    return slot;
}

// Whether the ray may meet a point of the transformed local box at a distance up to
// limit, with the box and the limit padded so that rounding never rejects a hit.
bool mayMeet(const Ray& ray, const BoundingBox& local, const Matrix& m, float limit)
{
    const Vector3 c{(local.min.x + local.max.x) * 0.5f, (local.min.y + local.max.y) * 0.5f,
                    (local.min.z + local.max.z) * 0.5f};
    const Vector3 e{(local.max.x - local.min.x) * 0.5f, (local.max.y - local.min.y) * 0.5f,
                    (local.max.z - local.min.z) * 0.5f};
    const Vector3 centre = Vector3Transform(c, m);
    const float reach[3] = {
        std::fabs(m.m0) * e.x + std::fabs(m.m4) * e.y + std::fabs(m.m8) * e.z,
        std::fabs(m.m1) * e.x + std::fabs(m.m5) * e.y + std::fabs(m.m9) * e.z,
        std::fabs(m.m2) * e.x + std::fabs(m.m6) * e.y + std::fabs(m.m10) * e.z};
    const float middle[3] = {centre.x, centre.y, centre.z};
    const float origin[3] = {ray.position.x, ray.position.y, ray.position.z};
    const float direction[3] = {ray.direction.x, ray.direction.y, ray.direction.z};
    float magnitude = 0.0f;
    for (int a = 0; a < 3; ++a) {
        magnitude = std::max({magnitude, std::fabs(middle[a]) + reach[a], std::fabs(origin[a])});
    }
    const float pad = padMetres + padRelative * magnitude;
    float near = 0.0f;
    float far = limit + pad;
    for (int a = 0; a < 3; ++a) {
        const float lo = middle[a] - reach[a] - pad;
        const float hi = middle[a] + reach[a] + pad;
        if (direction[a] == 0.0f) {
            if (origin[a] < lo || origin[a] > hi) {
                return false;
            }
            continue;
        }
        float t1 = (lo - origin[a]) / direction[a];
        float t2 = (hi - origin[a]) / direction[a];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        // A NaN bound leaves the span as it was: never a reason to skip.
        near = std::max(near, t1);
        far = std::min(far, t2);
        if (near > far) {
            return false;
        }
    }
    return true;
}

bool insideBox(const Vector3& p, const BoundingBox& box)
{
    return p.x >= box.min.x && p.x <= box.max.x && p.y >= box.min.y && p.y <= box.max.y && p.z >= box.min.z
           && p.z <= box.max.z;
}

}  // namespace

void raycastModelClustered(const Renderer::Impl& r, const Model* model, RayCollision& best, const Matrix& matrix,
                           const Ray& ray)
{
    if (model == nullptr || model->meshCount <= 0) {
        return;
    }
    // The whole-model reject exactly as the plain test makes it.
    const Matrix inverse = MatrixInvert(matrix);
    const Vector3 localOrigin = Vector3Transform(ray.position, inverse);
    const Vector3 localDirection{
        inverse.m0 * ray.direction.x + inverse.m4 * ray.direction.y + inverse.m8 * ray.direction.z,
        inverse.m1 * ray.direction.x + inverse.m5 * ray.direction.y + inverse.m9 * ray.direction.z,
        inverse.m2 * ray.direction.x + inverse.m6 * ray.direction.y + inverse.m10 * ray.direction.z};
    const BoundingBox box = r.modelBoundsOf(model);
    if (!insideBox(localOrigin, box)) {
        const RayCollision boxHit = GetRayCollisionBox(Ray{localOrigin, localDirection}, box);
        if (!boxHit.hit || boxHit.distance > best.distance) {
            return;
        }
    }
    const std::lock_guard<std::mutex> lock(keptMutex);
    for (int i = 0; i < model->meshCount; ++i) {
        const Mesh& mesh = model->meshes[i];
        if (mesh.vertices == nullptr) {
            continue;
        }
        const MeshRuns& runs = runsFor(mesh);
        const int triangles = meshTriangles(mesh);
        auto vertex = [&](int k) {
            const float* v = mesh.vertices + 3 * vertexIndex(mesh, k);
            return Vector3Transform({v[0], v[1], v[2]}, matrix);
        };
        RayCollision meshBest{};
        for (std::size_t run = 0; run < runs.runs.size(); ++run) {
            const float limit = meshBest.hit ? std::min(best.distance, meshBest.distance) : best.distance;
            if (!mayMeet(ray, runs.runs[run], matrix, limit)) {
                continue;
            }
            const int first = static_cast<int>(run) * runTriangles;
            const int last = std::min(triangles, first + runTriangles);
            for (int t = first; t < last; ++t) {
                const RayCollision hit =
                    GetRayCollisionTriangle(ray, vertex(3 * t), vertex(3 * t + 1), vertex(3 * t + 2));
                if (hit.hit && (!meshBest.hit || hit.distance < meshBest.distance)) {
                    meshBest = hit;
                }
            }
        }
        if (meshBest.hit && meshBest.distance >= 0.0f && meshBest.distance < best.distance) {
            best = meshBest;
        }
    }
}

}  // namespace korvale
