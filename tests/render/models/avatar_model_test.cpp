/*
 * Draws avatars through buildAvatarModel in a test window and checks the model it keeps between
 * frames: when the meshes are rebuilt, what the body, head and arms slots hold, and how the figure
 * stands on the ground. Rebuilds are detected by spoiling one stored vertex and seeing whether the
 * next draw restores it. Expected results come from running the mesh and pose functions separately
 * on the same state. The last test renders a frame and reads its pixels.
 */
#include "render/models/avatar_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/gfx.h"
#include "render/models/avatar_body_mesh.h"
#include "render/models/character_pose.h"
#include "render/models/driver_controls_pose.h"
#include "render/models/garment_details.h"
#include "render/models/hand_refinement.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

// The default shader belongs to the graphics context, so this must be called while the fixture's
// window exists.
Shader defaultShader() { return Shader{rlGetShaderIdDefault(), rlGetShaderLocsDefault()}; }

// One figure, released when the test ends.
struct Figure {
    AvatarModel model;
    // A Figure local to a test body is destroyed before the fixture's teardown, so its meshes are
    // released ahead of it, also when an ASSERT returns early.
    ~Figure() { releaseAvatarModel(model); }
    void draw(const CharacterState& state, bool seated = false, bool arms = false, bool lamp = false,
              int32_t variant = -1, const DriverControlsPose* controls = nullptr)
    {
        buildAvatarModel(model, state, defaultShader(), seated, arms, 0.0f, 0.0f, 0.0f, lamp, variant, nullptr, 0,
                         controls);
    }
    // A mark the next rebuild overwrites.
    void mark() { model.body.restVertices[0].extra = 42.0f; }
    // An upload stores 0 or -1 in the extra of body vertices, so 42 survives just when the rest
    // vertices were left alone. Both functions need a body that has already been built.
    bool rebuilt() const { return model.body.restVertices[0].extra != 42.0f; }
};

class AvatarModelTest : public gfxtest::WindowTest {};

TEST_F(AvatarModelTest, OnlyAnOutfitOrVariantChangeRebuilds)
{
    Figure figure;
    CharacterState state;
    state.clothing = {0, 31, 34, 36, 0, 0};
    figure.draw(state);
    ASSERT_TRUE(figure.model.keyValid);
    ASSERT_TRUE(figure.model.body.hasMesh());
    ASSERT_TRUE(figure.model.head.hasMesh());
    EXPECT_FALSE(figure.model.arms.hasMesh());
    // The painted body, the shirt's, trousers' and boots' details, then the hands refined.
    SkinnedMeshBuilder body, head;
    buildAvatarBodyMesh(body, head, state.clothing, false, false);
    // The steps follow the model's own order, because the comparison below goes vertex by vertex:
    // details are appended in slot order and the hands are refined last. Another order would shift
    // the indices.
    for (const int32_t kind : {31, 34, 36}) {
        addGarmentDetails(body, kind);
    }
    refineAvatarHands(body);
    EXPECT_EQ(figure.model.body.model.meshes[0].vertexCount, static_cast<int>(body.mesh.vertices.size()));
    ASSERT_EQ(figure.model.body.restVertices.size(), body.mesh.vertices.size());
    for (std::size_t i = 0; i < body.mesh.vertices.size(); ++i) {
        ASSERT_EQ(figure.model.body.restVertices[i].position.x, body.mesh.vertices[i].position.x) << i;
        ASSERT_EQ(figure.model.body.restVertices[i].position.y, body.mesh.vertices[i].position.y) << i;
        ASSERT_EQ(figure.model.body.restVertices[i].position.z, body.mesh.vertices[i].position.z) << i;
        ASSERT_EQ(figure.model.body.bindings[i], body.bindings[i]) << i;
    }

    CharacterState moved = state;
    moved.posture = Posture::Crouching;
    moved.groundSpeed = 2.0f;
    moved.stridePhase = 1.0f;
    moved.combat.weaponKind = 75;
    DriverControlsPose controls;
    controls.valid = true;
    struct Call { const char* name; CharacterState state; bool seated; bool lamp; int32_t variant; bool rebuilds; };
    CharacterState newShirt = state;
    newShirt.clothing[1] = 32;
    CharacterState newBoots = state;
    newBoots.clothing[3] = 0;
    // The calls share one figure, so each row is judged against the one before it. The first three
    // keep the original outfit; the last keeps the clothing of the row above and changes just the
    // variant from -1 to 1.
    const Call calls[] = {
        {"posture, stride and weapon", moved, false, false, -1, false},
        {"seat", state, true, false, -1, false},
        {"lamp", state, false, true, -1, false},
        {"jacket", newShirt, false, false, -1, true},
        {"boots off", newBoots, false, false, -1, true},
        {"raider variant", newBoots, false, false, 1, true},
    };
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        figure.mark();
        figure.draw(c.state, c.seated, false, c.lamp, c.variant, c.seated ? &controls : nullptr);
        EXPECT_EQ(figure.rebuilt(), c.rebuilds);
        // The stored key must match the call even when nothing was rebuilt, as the next comparison
        // depends on it.
        EXPECT_EQ(figure.model.clothing, c.state.clothing);
        EXPECT_EQ(figure.model.variant, c.variant);
    }
}

TEST_F(AvatarModelTest, ArmsSlotHoldsOnlyArmsAndIsEmptiedWhenNotAsked)
{
    Figure figure;
    CharacterState state;
    state.clothing = {0, 32, 34, 0, 38, 0};
    figure.draw(state, false, true);
    const AvatarMeshSlot& arms = figure.model.arms;
    ASSERT_TRUE(arms.hasMesh());
    ASSERT_EQ(arms.restVertices.size(), arms.bindings.size());
    ASSERT_EQ(arms.restVertices.size() % 3, 0u);
    // The limit of 1800 vertices stands for two arms of 300 triangles with three corners each.
    EXPECT_GT(arms.restVertices.size(), 2u * 3u * 300u);
    for (std::size_t i = 0; i < arms.restVertices.size(); ++i) {
        const SkinBinding& b = arms.bindings[i];
        // Joints 5 to 12 are the two arms. One of the two joints is enough, so shoulder vertices
        // that blend joint 2 with 5 or 9 belong to the arms as well.
        EXPECT_TRUE((b.jointA >= 5 && b.jointA <= 12) || (b.jointB >= 5 && b.jointB <= 12)) << i;
        EXPECT_EQ(arms.restVertices[i].extra, 0.0f);
        EXPECT_GT(std::fabs(arms.restVertices[i].position.x), 0.14f);  // nothing of the trunk's middle
        EXPECT_GT(arms.restVertices[i].position.y, 0.69f);             // nor of the legs
    }
    // The body slot carries near-eye marks that the arms never do.
    int marked = 0;
    for (const MeshVertex& v : figure.model.body.restVertices) {
        marked += v.extra == -1.0f ? 1 : 0;
    }
    EXPECT_GT(marked, 0);

    CharacterState undressed = state;
    undressed.clothing = {};
    // With arms no longer asked for, the slot must drop its mesh and also its vertex and binding
    // arrays; stale arrays would no longer match a mesh.
    figure.draw(undressed, false, false);
    EXPECT_FALSE(figure.model.arms.hasMesh());
    EXPECT_TRUE(figure.model.arms.restVertices.empty());
    EXPECT_TRUE(figure.model.arms.bindings.empty());
}

TEST_F(AvatarModelTest, EveryOutfitBindsEachVertexOnceAndLeavesNoBuildKind)
{
    // Every item of every slot, and the bare figure.
    const std::array<int32_t, clothingSlotCount> outfits[] = {
        {0, 0, 0, 0, 0, 0},
        {29, 31, 33, 35, 37, 39},
        {30, 32, 34, 36, 38, 40},
        {0, 32, 33, 36, 37, 40},
    };
    for (const auto& outfit : outfits) {
        SCOPED_TRACE(::testing::PrintToString(outfit));
        // A new figure for each outfit makes every build start from empty slots rather than from
        // the previous outfit.
        Figure figure;
        CharacterState state;
        state.clothing = outfit;
        figure.draw(state, false, true);
        for (const AvatarMeshSlot* slot : {&figure.model.body, &figure.model.head, &figure.model.arms}) {
            ASSERT_TRUE(slot->hasMesh());
            ASSERT_EQ(slot->bindings.size(), slot->restVertices.size());
            EXPECT_EQ(slot->model.meshes[0].vertexCount, static_cast<int>(slot->restVertices.size()));
            for (std::size_t i = 0; i < slot->restVertices.size(); ++i) {
                // Kind 5 may occur while building but must be replaced before the vertices reach a
                // slot.
                ASSERT_NE(slot->restVertices[i].materialKind, 5.0f) << i;
                ASSERT_GE(slot->bindings[i].jointA, 0);
                ASSERT_LT(slot->bindings[i].jointA, 19);
                ASSERT_GE(slot->bindings[i].jointB, 0);
                ASSERT_LT(slot->bindings[i].jointB, 19);
            }
        }
        // The head slot: neck 64, head and face 458, then hair or the headwear.
        const std::size_t headTriangles = figure.model.head.restVertices.size() / 3;
        if (outfit[0] == 0) {
            // A bare head has 64 + 458 + 132 = 654 triangles. Item 40 in the last slot adds 128 to
            // the head, which makes 782 for the fourth outfit.
            EXPECT_EQ(headTriangles, 64u + 458u + 132u + (outfit[5] == 40 ? 128u : 0u));
        } else {
            EXPECT_GT(headTriangles, 64u + 458u + 128u);
        }
    }
}

TEST_F(AvatarModelTest, NearEyeMarks)
{
    struct Case { Vector3 position; bool marked; };
    // The points bracket the limits of the marked zone: at x = 0.25 a mark appears at height 1.2
    // but not at 1.0, and near the middle 0.9 is marked while 0.85 is not.
    const Case cases[] = {
        {{0.1f, 1.0f, 0.0f}, true}, {{0.25f, 1.2f, 0.0f}, true}, {{0.25f, 1.0f, 0.0f}, false},
        {{0.0f, 0.85f, 0.0f}, false}, {{-0.21f, 0.9f, 0.0f}, true}, {{0.0f, 1.7f, 0.0f}, true},
    };
    SkinnedMeshBuilder builder;
    for (const Case& c : cases) {
        MeshVertex v;
        v.position = c.position;
        // Neither result is 5, so a value that upload merely passed through would fail in both
        // rounds.
        v.extra = 5.0f;
        // All three corners are the same point, so the marking has one position to judge and case
        // i starts at vertex 3 * i.
        builder.mesh.appendTriangle(v, v, v);
        builder.bindings.insert(builder.bindings.end(), 3, SkinBinding{});
    }
    for (const bool marks : {true, false}) {
        SCOPED_TRACE(marks);
        AvatarMeshSlot slot;
        slot.upload(builder, defaultShader(), marks);
        ASSERT_TRUE(slot.hasMesh());
        EXPECT_EQ(slot.model.materials[0].shader.id, rlGetShaderIdDefault());
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const float expected = marks && cases[i].marked ? -1.0f : 0.0f;
            EXPECT_EQ(slot.restVertices[3 * i].extra, expected) << i;
            // The second of the two floats per vertex carries extra to the shader. Case 1 starts
            // at vertex 3, so its value is at index 2 * 3 + 1 = 7.
            EXPECT_EQ(slot.model.meshes[0].texcoords2[2 * (3 * i) + 1], expected) << i;
        }
        // This slot belongs to no Figure, so it has to be released by hand.
        slot.release();
        EXPECT_FALSE(slot.hasMesh());
    }
}

TEST_F(AvatarModelTest, GroundLiftAndContacts)
{
    struct Case { const char* name; Posture posture; int contacts; };
    // The contacts are a minimum. Together with the limit of 4 below, standing must give exactly
    // 4, while a lying figure may have from 1 to 4.
    const Case cases[] = {
        {"standing", Posture::Standing, 4},
        {"on its back", Posture::LyingOnBack, 1},
        {"on its side", Posture::LyingOnSide, 1},
        {"prone", Posture::Prone, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Figure figure;
        CharacterState state;
        state.posture = c.posture;
        figure.draw(state);
        PosedSkeleton skeleton;
        // Poses a second skeleton with the arguments the figure was drawn with; a different seat
        // or angle here would give another lowest point.
        poseCharacter(skeleton, state, false, 0, nullptr, 0.0f, 0.0f);
        const float lowest = lowestContactHeight(skeleton);
        EXPECT_FLOAT_EQ(figure.model.groundLift, -lowest);
        // No contact point lies below the ground after the lift; the lowest one touches it.
        EXPECT_NEAR(lowest + figure.model.groundLift, 0.0f, 1e-6f);
        ASSERT_GE(figure.model.contactCount, c.contacts);
        ASSERT_LE(figure.model.contactCount, 4);
        for (int i = 0; i < figure.model.contactCount; ++i) {
            // Contacts are stored before the lift, so it is added here. Each must then lie no more
            // than 0.022 above the ground.
            EXPECT_LE(figure.model.contacts[i].y + figure.model.groundLift, 0.022f);
        }
    }
    // Standing on the soles: lifted down by the toes' 5 mm, both feet on the ground front and back.
    Figure standing;
    standing.draw(CharacterState{});
    // The lowest contact of the standing pose is at +0.005, so the lift is negative and moves the
    // figure down.
    EXPECT_NEAR(standing.model.groundLift, -0.005f, 1e-6f);
    ASSERT_EQ(standing.model.contactCount, 4);
    // The order is part of the check: contact 0 is at negative x and in front, towards -z, while
    // contact 3 is at the opposite side and behind.
    EXPECT_LT(standing.model.contacts[0].x, 0.0f);
    EXPECT_LT(standing.model.contacts[0].z, 0.0f);
    EXPECT_GE(standing.model.contacts[3].x, 0.0f);
    EXPECT_GE(standing.model.contacts[3].z, 0.0f);
}

TEST_F(AvatarModelTest, DrawnFigureShowsItsShirt)
{
    Figure figure;
    CharacterState state;
    state.clothing = {0, 31, 34, 36, 0, 0};
    figure.draw(state);
    const Color background{20, 40, 200, 255};
    Camera3D camera{};
    // Eye and target share the height 1.15, which lies on the shirt between its hem at 0.946 and
    // its collar, so the image centre falls on the chest.
    camera.position = {0.0f, 1.15f, -3.0f};  // in front of the figure, which faces -z
    camera.target = {0.0f, 1.15f, 0.0f};
    camera.up = {0.0f, 1.0f, 0.0f};
    camera.fovy = 45.0f;
    camera.projection = CAMERA_PERSPECTIVE;
    gfxtest::OwnedImage frame(gfxtest::captureFrame(background, [&] {
        BeginMode3D(camera);
        // The lift is not part of the mesh; whoever draws the model has to pass it as the height
        // of its position.
        DrawModel(figure.model.body.model, {0.0f, figure.model.groundLift, 0.0f}, 1.0f, WHITE);
        EndMode3D();
    }));
    const int cx = gfxtest::testWidth / 2;
    const int cy = gfxtest::testHeight / 2;
    // The shirt's chest beside the placket.
    EXPECT_TRUE(gfxtest::colorIs(frame.at(cx + 5, cy), Color{135, 151, 144, 255}, 12));
    EXPECT_TRUE(gfxtest::colorIs(frame.at(cx - 5, cy), Color{135, 151, 144, 255}, 12));
    EXPECT_TRUE(gfxtest::colorIs(frame.at(4, 4), background, 2));                    // sky in the corner
    EXPECT_TRUE(gfxtest::colorIs(frame.at(cx + 110, cy), background, 2));          // beside the figure
}

}  // namespace
}  // namespace korvale
