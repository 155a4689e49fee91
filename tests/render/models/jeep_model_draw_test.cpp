// The jeep's models uploaded and drawn for real under the default shader.

#include <gtest/gtest.h>

#include <vector>

#include "gfx/gfx.h"
#include "render/mesh/clustered_lod.h"
#include "render/models/combat_models.h"
#include "render/models/jeep_model.h"
#include "sim/construction/part_kind.h"
#include "tests/gfx/window_fixture.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

using gfxtest::captureFrame;
using gfxtest::colorIs;
using gfxtest::OwnedImage;

class JeepModelDraw : public gfxtest::WindowTest {};

const Color background{30, 60, 200, 255};

// Each component is built around its own mount point, so it must be drawn at this offset to sit in
// place on the shell. The offset is narrowed to float for drawing.
Vector3 mountPoint(uint32_t slot)
{
    const Vec3 p = jeepComponentOffset(slot);
    return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

// Straight down onto the hood's centre, the jeep's front toward the top.
Camera3D topCamera()
{
    Camera3D camera{};
    camera.position = {0, 9, -1.28f};
    camera.target = {0, 0, -1.28f};
    // The view runs along -y, so the usual y up vector would be parallel to it and leave the
    // camera's roll undefined.
    camera.up = {0, 0, -1};
    camera.fovy = 45;
    camera.projection = CAMERA_PERSPECTIVE;
    return camera;
}

int triangles(const Model& model)
{
    int n = 0;
    for (int i = 0; i < model.meshCount; ++i) {
        n += model.meshes[i].triangleCount;
    }
    return n;
}

TEST_F(JeepModelDraw, FreshJeepFromAboveShowsTheHoodsLightPaint)
{
    std::vector<Model> models;
    // The shell, index -1, goes in first, so slot s is found at models[s + 1] from here on.
    models.push_back(buildJeepModel(-1, {0, 0, 0}, Finish{}));
    for (int32_t slot = 0; slot <= 10; ++slot) {
        models.push_back(buildJeepModel(slot, {0, 0, 0}, Finish{}));
    }
    for (const Model& model : models) {
        ASSERT_EQ(model.meshCount, 1);
        ASSERT_NE(model.meshes[0].vaoId, 0u);
    }
    // Entry 8 is slot 7, the hood.
    EXPECT_EQ(models[8].meshes[0].vertexCount, 13125);

    const OwnedImage frame(captureFrame(background, [&]() {
        BeginMode3D(topCamera());
        DrawModel(models[0], {0, 0, 0}, 1.0f, WHITE);
        for (uint32_t slot = 0; slot <= 10; ++slot) {
            DrawModel(models[slot + 1], mountPoint(slot), 1.0f, WHITE);
        }
        EndMode3D();
    }));
    // Projects a point on the hood's crown through the same camera to find the pixel to read. The
    // height matters little on the camera's axis but keeps the point on the skin.
    const Vector2 hoodCentre = GetWorldToScreen({0, 1.16f, -1.28f}, topCamera());
    EXPECT_TRUE(colorIs(frame.at(int(hoodCentre.x), int(hoodCentre.y)), Color{151, 141, 104, 255}, 2));
    // Beyond the bumper there is only the background.
    const Vector2 ahead = GetWorldToScreen({0, 0, -2.6f}, topCamera());
    EXPECT_TRUE(colorIs(frame.at(int(ahead.x), int(ahead.y)), background, 2));
    // The models must outlive the capture, which draws from their uploaded buffers.
    for (Model& model : models) {
        UnloadModel(model);
    }
}

TEST_F(JeepModelDraw, ShellsDistanceCopiesHaveFewerTriangles)
{
    Model shell = buildJeepModel(-1, {0, 0, 0}, Finish{});
    // The larger the second argument, the coarser the copy: 0.12 must end up with fewer triangles
    // than 0.045, yet not with none.
    ModelEntry medium = makeClusteredLod(shell, 0.045f);
    ModelEntry far = makeClusteredLod(shell, 0.12f);
    ASSERT_TRUE(modelEntryLoaded(medium));
    ASSERT_TRUE(modelEntryLoaded(far));
    // 60582 vertices / 3, the shell's full count at native size.
    EXPECT_EQ(triangles(shell), 20194);
    EXPECT_LT(triangles(medium.model), triangles(shell));
    EXPECT_LT(triangles(far.model), triangles(medium.model));
    EXPECT_GT(triangles(far.model), 0);
    UnloadModel(far.model);
    UnloadModel(medium.model);
    UnloadModel(shell);
}

TEST_F(JeepModelDraw, UploadsWholeListsAndNothingForEmptyOnes)
{
    struct Case {
        Model model;
        int vertices;
    };
    // The shotgun's expected count comes from its own mesh list, so the test holds if that model
    // changes. The last two indices have no geometry.
    const Case cases[] = {
        {buildJeepModel(4, {0.8, 0.6, 0.9}, Finish{}), 14988},
        {buildCombatModel(static_cast<int32_t>(PartKind::PumpShotgun), 0),
         static_cast<int>(buildCombatMesh(static_cast<int32_t>(PartKind::PumpShotgun), 0).vertices.size())},
        {buildJeepModel(11, {0, 0, 0}, Finish{}), 0},
        {buildCombatModel(61, 0), 0},
    };
    for (const Case& c : cases) {
        // An empty list gives a model with no mesh array, so there is nothing to inspect or
        // unload.
        if (c.vertices == 0) {
            EXPECT_EQ(c.model.meshCount, 0);
            EXPECT_EQ(c.model.meshes, nullptr);
            continue;
        }
        ASSERT_EQ(c.model.meshCount, 1);
        EXPECT_EQ(c.model.meshes[0].vertexCount, c.vertices);
        // The vertices are not shared between triangles, so 14988 of them make 4996 triangles.
        EXPECT_EQ(c.model.meshes[0].triangleCount, c.vertices / 3);
        EXPECT_NE(c.model.meshes[0].vaoId, 0u);
        UnloadModel(c.model);
    }
}

}  // namespace
}  // namespace korvale
