// The part-kind models, tools, scenery and buildings uploaded for real under the
// virtual display: each is one static mesh holding exactly the list built without
// a window, and the tools' in-place stretch reaches the GPU copy too.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "render/models/furniture_small_part_models.h"
#include "render/models/hand_tool_models.h"
#include "render/models/landmark_models.h"
#include "render/models/part_kind_model.h"
#include "render/models/prop_models.h"
#include "render/models/scenery_models.h"
#include "render/models/site_models.h"
#include "render/models/tool_fitting.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

// Runs model builders inside a window fixture and compares the vertex arrays of each result with a
// mesh list built separately, through one shared helper that returns the reason for a mismatch or
// an empty string. The first two tests apply that helper to the part kinds and to a table of named
// builders. The last fits a hammer to its part size, reads the position buffer back from OpenGL
// and then checks that a newly built hammer is unstretched. Uploading needs the fixture's graphics
// context, so models that hold meshes are unloaded in the test that built them.
class PartKindUpload : public gfxtest::WindowTest {};

// Empty when the model's one mesh carries the list's positions and normals.
std::string differences(const Model& model, const MeshBuilder& list)
{
    // An empty list must give a model with no mesh, so this case is settled before the demand
    // below for exactly one mesh would reject it.
    if (list.vertices.empty()) {
        return model.meshCount == 0 ? "" : "a mesh for an empty list";
    }
    if (model.meshCount != 1 || model.meshes[0].vaoId == 0) {
        return "not one uploaded mesh";
    }
    const Mesh& mesh = model.meshes[0];
    // The counts must agree before the loop, which walks the mesh arrays by the list's length and
    // could otherwise read past their end.
    if (static_cast<std::size_t>(mesh.vertexCount) != list.vertices.size()) {
        return "vertex count " + std::to_string(mesh.vertexCount);
    }
    for (std::size_t k = 0; k < list.vertices.size(); ++k) {
        const MeshVertex& v = list.vertices[k];
        // Both arrays are flat with three floats per vertex, so vertex 2 starts at float 6. The
        // comparison is exact, without a tolerance, and leaves colours and texture coordinates
        // out.
        const float* p = mesh.vertices + 3 * k;
        const float* n = mesh.normals + 3 * k;
        if (p[0] != v.position.x || p[1] != v.position.y || p[2] != v.position.z || n[0] != v.normal.x ||
            n[1] != v.normal.y || n[2] != v.normal.z) {
            return "vertex " + std::to_string(k) + " differs";
        }
    }
    return {};
}

TEST_F(PartKindUpload, EveryKindUploadsItsList)
{
    for (uint32_t kind = 0; kind < static_cast<uint32_t>(partKindCount); ++kind) {
        SCOPED_TRACE(kind);
        Model model = buildPartKindModel(kind, 0);
        // EXPECT rather than ASSERT lets the test go on after a mismatch, so the model is still
        // unloaded and later kinds are still checked.
        EXPECT_EQ(differences(model, buildPartKindMesh(kind, 0)), "");
        UnloadModel(model);
    }
    // The loop above covers variant 0 alone, so kind 20 is repeated here with two more variants.
    for (const int32_t variant : {1, 2}) {
        Model model = buildPartKindModel(20, variant);
        EXPECT_EQ(differences(model, buildPartKindMesh(20, variant)), "");
        UnloadModel(model);
    }
    // A kind number without a model gives zero meshes.
    const Model none = buildPartKindModel(99, 0);
    EXPECT_EQ(none.meshCount, 0);
}

TEST_F(PartKindUpload, SetUpModelsUploadTheirLists)
{
    struct Case {
        std::string name;
        // Held as a call and not as a finished model, so each upload happens inside the loop and
        // is released before the next one. The lists need no window and are built with the table.
        std::function<Model()> model;
        MeshBuilder list;
    };
    std::vector<Case> cases = {
        {"hammer", buildHammerModel, buildHammerMesh()},
        {"scrap axe", buildScrapAxeModel, buildScrapAxeMesh()},
        {"hand saw", buildHandSawModel, buildHandSawMesh()},
        {"assembly tool", buildAssemblyToolModel, buildAssemblyToolMesh()},
        {"fire pit", [] { return buildFirePitModel(0); }, buildFirePitMesh(0)},
        {"flame", [] { return buildFirePitModel(1); }, buildFirePitMesh(1)},
        {"tree", [] { return buildDeadTreeModel(1, 0); }, buildDeadTreeMesh(1, 0)},
        {"stump", [] { return buildDeadTreeModel(1, 1); }, buildDeadTreeMesh(1, 1)},
        {"diner", [] { return buildDinerModel(0); }, buildDinerMesh(0)},
        {"shed", [] { return buildJunkyardShedModel(1); }, buildJunkyardShedMesh(1)},
        {"proxy", [] { return buildLandmarkProxyModel(2); }, buildLandmarkProxyMesh(2)},
        {"site 11", [] { return buildSiteModel(11, 0); }, buildSiteMesh(11, 0)},
        {"site 9", [] { return buildSiteModel(9, 0); }, buildSiteMesh(9, 0)},
        {"barrel", [] { return buildPropModel(0); }, buildPropMesh(0)},
        {"shelter", buildCampShelterModel, buildCampShelterMesh()},
        {"pedestal seat", [] { return buildDiningChairModel(1); }, buildDiningChairMesh(1)},
        {"column", [] { return buildSteeringColumnModel(0); }, buildSteeringColumnMesh(0)},
        {"knuckle", [] { return buildSmallPivotKnuckleModel(-1); }, buildSmallPivotKnuckleMesh(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = c.model();
        EXPECT_EQ(differences(model, c.list), "");
        UnloadModel(model);
    }
}

TEST_F(PartKindUpload, ToolStretchReachesTheGpuAndLeavesTheBuilderAlone)
{
    Model hammer = fitToolModelToPartSize(kindValue(PartKind::Hammer), buildHammerModel());
    const BoundingBox box = GetModelBoundingBox(hammer);
    const Vec3 size = partKindDefaultSize(kindValue(PartKind::Hammer));
    EXPECT_NEAR(box.max.x - box.min.x, size.x, 1e-6);
    EXPECT_NEAR(box.max.y - box.min.y, size.y, 1e-6);
    EXPECT_NEAR(box.max.z - box.min.z, size.z, 1e-6);
    // Ends that sum to zero put the tool's middle at z = 0, which the size checks above can't
    // show.
    EXPECT_NEAR(box.max.z + box.min.z, 0.0, 1e-6);
    // The position buffer on the GPU holds the stretched positions.
    const Mesh& mesh = hammer.meshes[0];
    std::vector<float> gpu(static_cast<std::size_t>(mesh.vertexCount) * 3);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vboId[0]);
    // Three floats per vertex are read back, so a mesh of 100 vertices would fill 1200 bytes.
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(gpu.size() * sizeof(float)), gpu.data());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // A stretch applied to the CPU array alone would leave the old positions in the buffer and
    // fail here.
    EXPECT_EQ(std::memcmp(gpu.data(), mesh.vertices, gpu.size() * sizeof(float)), 0);
    // The mesh reference above points into this model, so unloading has to wait until the
    // comparison is done.
    UnloadModel(hammer);
    // A fresh hammer is still at its own nominal size.
    Model fresh = buildHammerModel();
    EXPECT_EQ(differences(fresh, buildHammerMesh()), "");
    UnloadModel(fresh);
    // A model without meshes comes back as it was.
    const Model empty = fitToolModelToPartSize(54, Model{});
    EXPECT_EQ(empty.meshCount, 0);
}

}  // namespace
}  // namespace korvale
