#pragma once
// Geometry probes the model self-tests run against the renderer's model sets.

#include <array>
#include <cstdint>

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

}  // namespace korvale
