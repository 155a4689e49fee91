// Geometry probes of the jeep and prefab model sets: against the loaded library
// (each entry equals its model's own count) and against a damaged model.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "render/renderer/geometry_probes.h"
#include "render/renderer/model_library.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "tests/gfx/window_fixture.h"
#include "tests/render/renderer/renderer_assets.h"

namespace korvale {
namespace {

class GeometryProbes : public gfxtest::WindowTest {};

TEST_F(GeometryProbes, LoadedJeepAndPrefabSetsMatchTheirModelsCounts)
{
    rendertest::TestAssets assets("probes");
    Renderer renderer;
    renderer.load(assets.directory());
    const Renderer::Impl& r = *renderer.impl;

    const MeshGroupStats jeep = renderer.meshGroupStats();
    EXPECT_EQ(jeep.perModelTriangles[0], triangleCount(r.jeepBodyModel.model));
    int32_t sum = jeep.perModelTriangles[0];
    int32_t withMeshes = r.jeepBodyModel.model.meshCount > 0 ? 1 : 0;
    for (std::size_t slot = 0; slot < r.jeepComponentModels.size(); ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(jeep.perModelTriangles[slot + 1], triangleCount(r.jeepComponentModels[slot].model));
        sum += jeep.perModelTriangles[slot + 1];
        withMeshes += r.jeepComponentModels[slot].model.meshCount > 0 ? 1 : 0;
    }
    EXPECT_GT(jeep.perModelTriangles[0], 0);
    EXPECT_EQ(jeep.triangles, sum);
    EXPECT_EQ(jeep.models, withMeshes);
    EXPECT_GE(jeep.models, 2);
    EXPECT_TRUE(jeep.finite);
    EXPECT_LE(jeep.modelSetsWithLod, 20);
    // Distance copies never carry more triangles than the near models.
    EXPECT_LE(jeep.mediumTriangles, jeep.triangles);
    EXPECT_LE(jeep.farTriangles, jeep.mediumTriangles);

    const PrefabModelStats prefab = renderer.prefabModelStats();
    int32_t prefabSum = 0;
    int32_t prefabModels = 0;
    for (std::size_t kind = 31; kind <= 39; ++kind) {
        prefabSum += triangleCount(r.partKindModels[kind].model);
        prefabModels += r.partKindModels[kind].model.meshCount > 0 ? 1 : 0;
    }
    EXPECT_EQ(prefab.triangles, prefabSum);
    EXPECT_EQ(prefab.models, prefabModels);
    EXPECT_TRUE(prefab.finite);
}

TEST(GeometryProbesCpu, BrokenPositionsAndShortNormalsClearTheFlagsAndPairsAddTheirTriangles)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    std::vector<float> positions(9, 0.0f);
    std::vector<float> normals = {0, 1, 0, 0, 1, 0, 0, 1, 0};
    std::vector<float> texcoords(6, 0.5f);
    Mesh mesh{};
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.vertices = positions.data();
    mesh.normals = normals.data();
    mesh.texcoords = texcoords.data();
    Model model{};
    model.meshCount = 1;
    model.meshes = &mesh;
    r.jeepComponentModels[8].model = model;  // hood
    r.partKindModels[33].model = model;
    r.lodPairs[&r.jeepComponentModels[8].model] = LodPair{model, Model{}};
    r.lodPairs[&r.partKindModels[15].model] = LodPair{};  // a pair on an empty slot still counts

    MeshGroupStats jeep = renderer.meshGroupStats();
    EXPECT_EQ(jeep.models, 1);
    EXPECT_EQ(jeep.perModelTriangles[9], 1);
    EXPECT_EQ(jeep.triangles, 1);
    EXPECT_EQ(jeep.mediumTriangles, 1);
    EXPECT_EQ(jeep.farTriangles, 0);
    EXPECT_EQ(jeep.modelSetsWithLod, 2);
    EXPECT_TRUE(jeep.finite);
    EXPECT_TRUE(jeep.unitNormals);

    texcoords[3] = std::numeric_limits<float>::infinity();
    jeep = renderer.meshGroupStats();
    EXPECT_FALSE(jeep.finite);
    EXPECT_TRUE(jeep.unitNormals);
    // The prefab probe does not look at texture coordinates.
    PrefabModelStats prefab = renderer.prefabModelStats();
    EXPECT_TRUE(prefab.finite);
    EXPECT_EQ(prefab.models, 1);
    EXPECT_EQ(prefab.triangles, 1);

    normals[4] = 0.9f;  // |n|^2 = 0.81
    prefab = renderer.prefabModelStats();
    EXPECT_FALSE(prefab.unitNormals);
    positions[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(renderer.prefabModelStats().finite);

    r.lodPairs.clear();
    r.jeepComponentModels[8].model = Model{};
    r.partKindModels[33].model = Model{};
}

}  // namespace
}  // namespace korvale
