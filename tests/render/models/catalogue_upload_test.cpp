// The catalogue models uploaded for real under the virtual display, and one drawn:
// the battery's cream label shows on its +z face.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "render/models/fixture_models.h"
#include "render/models/furnishing_models.h"
#include "render/models/lettered_part_model.h"
#include "render/models/mechanical_part_models.h"
#include "render/models/plywood_log_models.h"
#include "render/models/provision_models.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

using gfxtest::captureFrame;
using gfxtest::OwnedImage;

// The fixture supplies the window and its graphics context, which must exist before a model can be
// uploaded or drawn.
class CatalogueUpload : public gfxtest::WindowTest {};

// Runs an append-style builder on an empty list, so the resulting vertex count belongs to that
// builder alone.
MeshBuilder appended(const std::function<void(MeshBuilder&)>& fill)
{
    MeshBuilder builder;
    fill(builder);
    return builder;
}

TEST_F(CatalogueUpload, EveryModelUploadsAsOneStaticMesh)
{
    // The expected count comes from the mesh built on the CPU, while the model is a deferred call.
    // Uploads therefore happen one at a time in the loop at the end, each unloaded before the next
    // begins.
    struct Case {
        std::string name;
        std::function<Model()> model;
        std::size_t vertices;
    };
    std::vector<Case> cases;
    // The kind is captured by value because the lambda runs long after this loop variable is gone.
    for (const int32_t kind : {40, 43, 44, 61, 62, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 80}) {
        cases.push_back({"lettered " + std::to_string(kind), [kind] { return buildLetteredPartModel(kind); },
                         buildLetteredPartMesh(kind).vertices.size()});
    }
    for (const int32_t kind : {45, 46, 47, 48, 49, 50, 64, 65, 66, 67}) {
        cases.push_back({"furnishing " + std::to_string(kind), [kind] { return buildFurnishingModel(kind); },
                         buildFurnishingMesh(kind).vertices.size()});
    }
    for (const int32_t kind : {29, 30}) {
        cases.push_back({"provision " + std::to_string(kind), [kind] { return buildProvisionModel(kind); },
                         buildProvisionMesh(kind).vertices.size()});
    }
    cases.push_back({"pallet", [] { return buildPalletModel(); }, buildPalletMesh().vertices.size()});
    // These builders append to a caller's list instead of returning a model. The rotor entry runs
    // two steps in order, since splitBearingModel works on the bearing already in the list.
    const std::vector<std::pair<std::string, std::function<void(MeshBuilder&)>>> appenders = {
        {"plywood", [](MeshBuilder& b) { buildPlywoodPanelModel(b, packColor(175, 143, 90), packColor(105, 78, 42)); }},
        {"log", [](MeshBuilder& b) { buildDeadwoodLogModel(b, packColor(104, 82, 55), packColor(174, 142, 91)); }},
        {"bearing", [](MeshBuilder& b) { addMechanicalPartModel(b, 20); }},
        {"bearing rotor", [](MeshBuilder& b) { addMechanicalPartModel(b, 20); splitBearingModel(b, 1); }},
        {"handlebar", [](MeshBuilder& b) { addMechanicalPartModel(b, 21); }},
        {"drive shaft", [](MeshBuilder& b) { addMechanicalPartModel(b, 22); }},
    };
    for (const auto& [name, fill] : appenders) {
        // The list is copied into the lambda, which outlives this iteration; a reference would
        // dangle when the model is finally built.
        const MeshBuilder list = appended(fill);
        cases.push_back({name, [list] { return list.toModel(false); }, list.vertices.size()});
    }
    for (const int32_t kind : {23, 24, 25, 26, 27}) {
        const MeshBuilder list = appended([kind](MeshBuilder& b) { addFixtureModel(b, kind); });
        cases.push_back({"fixture " + std::to_string(kind), [list] { return list.toModel(false); },
                         list.vertices.size()});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Model model = c.model();
        ASSERT_EQ(model.meshCount, 1);
        EXPECT_EQ(std::size_t(model.meshes[0].vertexCount), c.vertices);
        // A vertex array id of 0 would mean that the mesh exists in memory but was never uploaded.
        EXPECT_NE(model.meshes[0].vaoId, 0u);
        UnloadModel(model);
    }
    // A kind this builder does not make yields an empty model with a null mesh pointer, so there
    // is nothing to unload.
    const Model none = buildFurnishingModel(63);
    EXPECT_EQ(none.meshCount, 0);
    EXPECT_EQ(none.meshes, nullptr);
}

TEST_F(CatalogueUpload, BatteryLabelFacesFront)
{
    Model battery = buildLetteredPartModel(71);
    ASSERT_EQ(battery.meshCount, 1);
    Camera3D camera{};
    // Looking from z = 0.8 with a 30 degree vertical field, the view reaches about 0.71 * tan(15°)
    // = 0.19 m above and below the axis at the battery's front. The sample at x = 0.2 thus needs a
    // frame wider than it is tall.
    camera.position = {0, 0, 0.8f};
    camera.target = {0, 0, 0};
    camera.up = {0, 1, 0};
    camera.fovy = 30;
    camera.projection = CAMERA_PERSPECTIVE;
    const Color background{30, 60, 200, 255};
    const OwnedImage frame(captureFrame(background, [&]() {
        BeginMode3D(camera);
        DrawModel(battery, {0, 0, 0}, 1.0f, WHITE);
        EndMode3D();
    }));
    const auto at = [&](Vector3 p) {
        // The projection ignores depth, so the pixel read holds whatever is drawn nearest along
        // that line of sight, not necessarily a surface at p.
        const Vector2 s = GetWorldToScreen(p, camera);
        return frame.at(int(s.x), int(s.y));
    };
    EXPECT_TRUE(gfxtest::colorIs(at({0, 0, 0.092f}), {239, 230, 190, 255}, 12));       // label
    EXPECT_TRUE(gfxtest::colorIs(at({0.1f, -0.07f, 0.09f}), {42, 49, 42, 255}, 12));   // case
    EXPECT_TRUE(gfxtest::colorIs(at({0.2f, 0, 0.09f}), background, 4));                // beside it
    UnloadModel(battery);
}

}  // namespace
}  // namespace korvale
