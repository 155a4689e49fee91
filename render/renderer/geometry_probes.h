#pragma once
// Geometry probes the model self-tests run against the renderer's model sets.

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"

namespace korvale {

// The built-in jeep's model set: its body and the eleven component slots.
struct MeshGroupStats {
    int32_t triangles = 0;
    int32_t models = 0;
    int32_t mediumTriangles = 0;
    int32_t farTriangles = 0;
    int32_t modelSetsWithLod = 0;  // of the twelve and of part kinds 12 to 19, at most 20
    bool finite = true;            // positions, normals and texture coordinates
    bool unitNormals = true;       // 0.98 < |n|^2 < 1.02
    // Body, four wheels (front-left, front-right, rear-left, rear-right), engine,
    // driver seat, passenger seat, hood, roll bar, steering, radar.
    std::array<int32_t, 12> perModelTriangles{};
};

// The bus and trailer parts, part kinds 31 to 39.
struct PrefabModelStats {
    int32_t models = 0;
    int32_t triangles = 0;
    int32_t mediumTriangles = 0;
    int32_t farTriangles = 0;
    bool finite = true;  // positions and normals
    bool unitNormals = true;
};

// One sheet item's model: its corrugation profile, envelope and the sheet cache.
struct SheetProbeStats {
    int32_t crests = 0;          // local maxima of the sampled height profile
    int32_t hits = 0;            // profile rays that met the model
    float depth = 0.0f;          // metres: the model's height times the drawn y scale
    bool finite = true;          // positions and normals
    bool unitNormals = true;
    bool sharedModel = false;    // a placed part and the loose item draw one cached model
    int32_t sheetModels = 0;
    int32_t sheetModelLimit = 64;
    uint64_t sheetBytes = 0;
    uint64_t sheetByteBudget = 33554432;
};

// Offcuts laid back into their uncut sheet, compared by vertical rays.
struct SheetCropStats {
    int32_t samples = 0;
    int32_t mismatches = 0;      // one list hit and not the other, or heights apart by more than 5e-5 m
    int32_t parentMisses = 0;    // the uncut sheet missed
    int32_t edgeHoles = 0;       // edge rays that pass between the pieces
    float maxHeightError = 0.0f; // metres
    bool coordinatesMatch = true;
    bool corrosionMatch = true;
};

// The two finished sheet styles, a stock part's resolved model and the barrel's caps.
struct SheetFinishStats {
    int32_t corrugatedTriangles = 0;
    int32_t flatTriangles = 0;
    int32_t perforations = 0;    // grid rays through the finished sheets' holes
    bool finite = true;
    bool normalsValid = true;    // 0.25 < |n|^2 < 2
    bool barrelCaps = false;
    bool resolvedFound = false;
    bool resolvedIsFlatSheet = false;
    bool resolvedKeepsHoles = false;
};

// The built-in jeep weathered by one finish, and the weathered-model cache.
struct GeometryReport {
    int32_t weatheredModels = 0;
    int32_t weatheredLimit = 48;
    int32_t weatheredBuilds = 0;
    float slowestBuildMs = 0.0f;
    int32_t completeJeepTriangles = 0;
    int32_t mediumTriangles = 0;
    int32_t farTriangles = 0;
    int32_t hoodDamageSamples = 0;  // rays through the open hood that the intact one stops
    bool finite = true;
    bool unitNormals = true;
    bool mountsSurvive = false;     // every hood attachment face within 15 mm of the weathered hood
    uint64_t geometryHash = 0;
    uint64_t vertexBytes = 0;       // 44 per CPU vertex of the weathered cache, with distance copies
};

constexpr int32_t roadsterTopPoses = 21;

// The roadster's static part models, its folded top and the live top in every pose.
struct RoadsterModelReport {
    int32_t models = 0;
    int32_t triangles = 0;
    int32_t wheelTriangles = 0;
    int32_t wheelSpokes = 60;
    int32_t degenerateTriangles = 0;
    int32_t topTriangles = 0;
    int32_t foldedTopTriangles = 0;
    std::array<int32_t, 2> topDegenerate{};  // raised, folded
    int32_t poses = 0;
    int32_t trianglesPerPose = 0;
    int32_t poseDegenerate = 0;
    std::array<int32_t, roadsterTopPoses> poseDegenerateByPose{};  // entry k: fold k / 20
    std::array<float, 2> topHeight{};        // metres: highest vertex plus 0.98, raised and folded
    bool finite = true;
    bool unitNormals = true;                 // lengths within 0.005 of 1
    bool foldedTopDistinct = false;
    bool poseFinite = true;
    bool poseUnitNormals = true;
    bool poseTopologyStable = false;
    bool poseUploadsMatch = true;
};

// The nearest hit of a triangle list with what the hit triangle carries there.
struct TriangleListHit {
    RayCollision collision{};  // no hit: hit false
    Vector2 uv{};              // interpolated at the hit
    float extra = 0.0f;        // interpolated at the hit
};

// Nearest hit of the ray on the triangle list (three vertices per triangle) closer
// than 3 m along it; triangles of (near) zero area are passed over.
TriangleListHit rayTriangleList(const Ray& ray, const std::vector<MeshVertex>& triangles);

// One downward ray at (u, v) of the unit sheet (from (u - 0.5, 1, v - 0.5)) against
// the reference and the candidate list, folded into stats. strict: a ray missing
// both counts as an edge hole.
void sampleTriangleLists(const std::vector<MeshVertex>& reference, const std::vector<MeshVertex>& candidate, float u,
                         float v, bool strict, SheetCropStats& stats);

}  // namespace korvale
