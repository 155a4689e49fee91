/*
 * Measures whether the coyote rig's geometry is sound and gathers the findings in one report.
 * Renderer::rigGeometryCheck drives the work and passes that report by reference through the
 * helpers, which add to counts, raise maxima or clear flags that start out true. Order matters
 * because posing rewrites the coat that the checks read: triangle shading and colours are tallied
 * before the sweep, welds after each pose, and finiteness and normal lengths once the rest pose is
 * in place. The preserved rig is only tallied, not posed.
 */
#include "render/renderer/rig_geometry_check.h"

// The check runs on the library's revised coyote rig: its uploaded part models for
// budgets, shading and colours; its face list for the shell's topology (union-find
// over the vertices faces use, edges keyed by their smaller index first); and 128
// poses of its skinned coat, after each of which every coat vertex must sit exactly
// where the other coat vertices of the same rig vertex sit. It ends by posing the
// rig at rest so the next drawn coyote is posed afresh.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <utility>

#include "gfx/math.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "sim/creatures/wildlife.h"

namespace korvale {

namespace {

// Serves positions and normals alike, both packed three floats to a vertex: index 2 reads floats
// 6, 7 and 8.
Vector3 meshPoint(const float* data, int index)
{
    return {data[3 * index], data[3 * index + 1], data[3 * index + 2]};
}

// Without an index buffer each corner is its own vertex. Together with cornerCount this lets one
// loop handle both mesh layouts.
int meshIndex(const Mesh& mesh, int corner)
{
    return mesh.indices != nullptr ? static_cast<int>(mesh.indices[corner]) : corner;
}

int cornerCount(const Mesh& mesh) { return mesh.indices != nullptr ? mesh.triangleCount * 3 : mesh.vertexCount; }

bool finite3(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Degenerate, flat-shaded and coat-colour counts of every triangle of the rig.
void tallyTriangles(RigGeometryReport& report, const CreatureRig& rig)
{
    for (const ModelEntry& part : rig.parts) {
        for (int m = 0; m < part.model.meshCount; ++m) {
            const Mesh& mesh = part.model.meshes[m];
            if (mesh.vertices == nullptr) {
                continue;
            }
            const int corners = cornerCount(mesh);
            // The bound drops an incomplete last triangle: 8 corners give triangles at 0 and 3,
            // and the two left over are not read.
            for (int c = 0; c + 2 < corners; c += 3) {
                const int ia = meshIndex(mesh, c);
                const int ib = meshIndex(mesh, c + 1);
                const int ic = meshIndex(mesh, c + 2);
                const Vector3 a = meshPoint(mesh.vertices, ia);
                const Vector3 cross = Vector3CrossProduct(Vector3Subtract(meshPoint(mesh.vertices, ib), a),
                                                          Vector3Subtract(meshPoint(mesh.vertices, ic), a));
                // The cross product is twice the triangle's area, so the limit corresponds to an
                // area of 5e-9. Such a triangle has no dependable direction and skips the shading
                // and colour counts.
                if (Vector3LengthSqr(cross) < 1e-16f) {
                    ++report.degenerate;
                    continue;
                }
                const Vector3 face = Vector3Normalize(cross);
                if (mesh.normals != nullptr) {
                    // Flat means all three vertex normals match the normal given by the winding. A
                    // normal pointing the opposite way is 2 away and fails.
                    bool flat = true;
                    for (const int i : {ia, ib, ic}) {
                        flat = flat && Vector3Length(Vector3Subtract(meshPoint(mesh.normals, i), face)) <= 0.001f;
                    }
                    report.flatFaces += flat ? 1 : 0;
                }
                if (mesh.colors != nullptr) {
                    // The first corner's colour stands for the whole triangle.
                    const float r = mesh.colors[4 * ia];
                    const float g = mesh.colors[4 * ia + 1];
                    const float b = mesh.colors[4 * ia + 2];
                    // The three bands are tested separately, so a triangle may fall in none or in
                    // two: (240, 210, 175) is both cream and tan, as 240 > 235.2 and 210 > 201.25.
                    // Saddle excludes the others by its limit on red.
                    report.cream += r > 220.0f && g >= 206.0f && b > 170.0f ? 1 : 0;
                    report.tan += r >= 186.0f && r > 1.12f * g && g > 1.15f * b ? 1 : 0;
                    report.saddle += r > 100.0f && r < 170.0f && std::fabs(r - g) <= 14.0f ? 1 : 0;
                }
            }
        }
    }
}

// A root is its own parent. Each step points a vertex at its grandparent, which shortens later
// searches: in the chain 3-2-1-0, asking for 3 links 3 to 1 and returns 0. The index must lie
// inside the table.
int32_t findRoot(std::vector<int32_t>& parent, int32_t v)
{
    while (parent[static_cast<std::size_t>(v)] != v) {
        parent[static_cast<std::size_t>(v)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(v)])];
        v = parent[static_cast<std::size_t>(v)];
    }
    return v;
}

// Welded coat vertices of one rig vertex must agree; the posed faces must be finite
// and keep their area.
void checkPosedCoat(RigGeometryReport& report, const CreatureRig& rig)
{
    const Mesh* coat = rig.parts[0].model.meshCount > 0 ? &rig.parts[0].model.meshes[0] : nullptr;
    if (coat == nullptr || coat->vertices == nullptr) {
        return;
    }
    // Holds, for each rig vertex, the first coat vertex that shows it, or -1 while none has.
    std::vector<int> firstShown(rig.vertices.size(), -1);
    // Face f owns coat vertices 3f to 3f + 2, so the smaller count keeps both arrays in range: 10
    // faces against 27 vertices checks 9.
    const std::size_t faces = std::min(rig.faces.size(), static_cast<std::size_t>(coat->vertexCount / 3));
    for (std::size_t f = 0; f < faces; ++f) {
        const RigFace& face = rig.faces[f];
        const int32_t rigIndex[3] = {face.i0, face.i1, face.i2};
        Vector3 corner[3];
        for (int c = 0; c < 3; ++c) {
            const int v = static_cast<int>(3 * f) + c;
            corner[c] = meshPoint(coat->vertices, v);
            if (!finite3(corner[c])) {
                report.posedFacesFinite = false;
            }
            // A negative index turns into a huge unsigned value, so the single range test rejects
            // it as well. The corner still takes part in the area test.
            const std::size_t r = static_cast<std::size_t>(rigIndex[c]);
            if (r >= firstShown.size()) {
                continue;
            }
            if (firstShown[r] < 0) {
                firstShown[r] = v;
                continue;
            }
            // Later copies are compared with the first one only, which is enough for a gap of 0 to
            // mean that all agree. fmax ignores a NaN distance; posedFacesFinite reports that
            // case.
            const int w = firstShown[r];
            report.maximumWeldGap =
                std::fmax(report.maximumWeldGap, Vector3Distance(corner[c], meshPoint(coat->vertices, w)));
            if (coat->texcoords != nullptr) {
                const float du = coat->texcoords[2 * v] - coat->texcoords[2 * w];
                const float dv = coat->texcoords[2 * v + 1] - coat->texcoords[2 * w + 1];
                report.maximumUvGap = std::fmax(report.maximumUvGap, std::sqrt(du * du + dv * dv));
            }
            if (coat->colors != nullptr) {
                for (int k = 0; k < 4; ++k) {
                    const float gap = std::fabs(static_cast<float>(coat->colors[4 * v + k]) -
                                                static_cast<float>(coat->colors[4 * w + k]));
                    report.maximumColorGap = std::fmax(report.maximumColorGap, gap);
                }
            }
        }
        const Vector3 cross =
            Vector3CrossProduct(Vector3Subtract(corner[1], corner[0]), Vector3Subtract(corner[2], corner[0]));
        if (Vector3LengthSqr(cross) < 1e-16f) {
            report.posedFacesNotDegenerate = false;
        }
    }
}

}  // namespace

// Adds to the caller's triangle counter, so two rigs can share one report and keep separate
// totals. The flags are shared, and either rig can clear them.
void tallyRigGeometry(RigGeometryReport& report, const CreatureRig& rig, int32_t& triangles)
{
    for (const ModelEntry& part : rig.parts) {
        for (int m = 0; m < part.model.meshCount; ++m) {
            const Mesh& mesh = part.model.meshes[m];
            triangles += mesh.triangleCount;
            for (int i = 0; i < mesh.vertexCount; ++i) {
                if (mesh.vertices != nullptr && !finite3(meshPoint(mesh.vertices, i))) {
                    report.geometryFinite = false;
                }
                if (mesh.normals == nullptr) {
                    continue;
                }
                const Vector3 n = meshPoint(mesh.normals, i);
                // Finiteness is tested first because a NaN length would pass the comparison below.
                // A length of 0.99 is accepted and 0.97 is not.
                if (!finite3(n)) {
                    report.geometryFinite = false;
                } else if (std::fabs(Vector3Length(n) - 1.0f) > 0.02f) {
                    report.normalsUnit = false;
                }
            }
        }
    }
}

// Only the leading shellFaces faces belong to the shell; later ones are ignored. With no faces,
// highest stays -1, the tables are empty and nothing is added to the report.
void tallyRigShell(RigGeometryReport& report, const std::vector<RigFace>& faces, uint64_t shellFaces)
{
    const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(shellFaces, faces.size()));
    int32_t highest = -1;
    for (std::size_t f = 0; f < count; ++f) {
        highest = std::max({highest, faces[f].i0, faces[f].i1, faces[f].i2});
    }
    std::vector<int32_t> parent(static_cast<std::size_t>(highest + 1));
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<bool> used(parent.size(), false);
    // orientation adds 1 when a face walks the edge from the smaller index to the larger and
    // subtracts 1 the other way. Neighbours with matching winding cancel to 0.
    struct EdgeUse {
        int32_t uses = 0;
        int32_t orientation = 0;
    };
    std::map<std::pair<int32_t, int32_t>, EdgeUse> edges;
    for (std::size_t f = 0; f < count; ++f) {
        const int32_t v[3] = {faces[f].i0, faces[f].i1, faces[f].i2};
        for (int c = 0; c < 3; ++c) {
            if (v[c] < 0) {
                continue;
            }
            used[static_cast<std::size_t>(v[c])] = true;
            const int32_t a = v[c];
            const int32_t b = v[(c + 1) % 3];
            if (b < 0) {
                continue;
            }
            parent[static_cast<std::size_t>(findRoot(parent, a))] = findRoot(parent, b);
            // Faces (0, 1, 2) and (2, 1, 3) both reach the key (1, 2), from opposite directions,
            // giving 2 uses and orientation 0.
            EdgeUse& edge = edges[{std::min(a, b), std::max(a, b)}];
            ++edge.uses;
            edge.orientation += a < b ? 1 : -1;
        }
    }
    for (std::size_t v = 0; v < parent.size(); ++v) {
        // Indices that no face uses are also their own roots, so the used test keeps them from
        // counting as components.
        if (used[v] && findRoot(parent, static_cast<int32_t>(v)) == static_cast<int32_t>(v)) {
            ++report.shellComponents;
        }
    }
    // A closed, consistently wound shell adds 0 to all three. An edge used once adds to all three,
    // so the two faces above give 4 of each.
    for (const auto& [key, edge] : edges) {
        report.boundaryEdges += edge.uses == 1 ? 1 : 0;
        report.nonmanifoldEdges += edge.uses != 2 ? 1 : 0;
        report.windingErrors += edge.orientation != 0 ? 1 : 0;
    }
}

RigGeometryReport Renderer::rigGeometryCheck()
{
    Impl& r = *impl;
    RigGeometryReport report;
    CreatureRig& rig = r.coyoteRig;
    tallyTriangles(report, rig);
    tallyRigShell(report, rig.faces, rig.shellFaceCount);

    const std::pair<int32_t, float> sweeps[4] = {{5, 1.5f}, {2, 1.5f}, {0, 1.5f}, {5, 0.4f}};
    const auto started = std::chrono::steady_clock::now();
    for (const auto& [state, speed] : sweeps) {
        for (int i = 0; i < 32; ++i) {
            WildlifeAnimal coyote;
            coyote.kind = coyoteKind;
            coyote.state = state;
            coyote.speed = speed;
            // Steps of pi/16 run from 0 to 31pi/16, one full turn without repeating its start.
            coyote.gaitPhase = static_cast<float>(i) * std::numbers::pi_v<float> / 16.0f;
            coyote.stateTimer = 0.073f * static_cast<float>(i);
            rig.applyPose(coyote);
            ++report.poseSamples;
            checkPosedCoat(report, rig);
        }
    }
    // The time covers the weld checks as well as the posing, so it is not the cost of applyPose
    // alone.
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);
    report.poseSweepMs = static_cast<float>(static_cast<double>(elapsed.count()) / 1000000.0);

    // This must come after the sweep and before the tallies below, which read the coat as this
    // pose leaves it.
    WildlifeAnimal rest;
    rest.health = 0.0f;
    rest.randomState = 0;
    rig.applyPose(rest);

    tallyRigGeometry(report, rig, report.detailedTriangles);
    tallyRigGeometry(report, r.preservedCoyoteRig, report.preservedTriangles);
    report.bones = static_cast<int32_t>(creatureRigPartCount);
    return report;
}

}  // namespace korvale
