#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "gfx/math.h"
#include "gfx/model.h"
#include "render/models/avatar_body_mesh.h"
#include "render/models/avatar_model.h"

// Without a window the slots keep their CPU arrays only, which is what skinning writes.

namespace korvale {
namespace {

using Joints = std::array<Matrix, avatarJointCount>;

Joints identityJoints()
{
    Joints joints;
    joints.fill(MatrixIdentity());
    return joints;
}

// A slot of single-vertex triangles: each entry one triangle whose three corners share
// the position, normal and binding.
struct Sample {
    Vector3 position;
    Vector3 normal;
    SkinBinding binding;
};

AvatarMeshSlot slotOf(const std::vector<Sample>& samples)
{
    SkinnedMeshBuilder builder;
    for (const Sample& s : samples) {
        for (int k = 0; k < 3; ++k) {
            MeshVertex v;
            v.position = s.position;
            v.normal = s.normal;
            builder.mesh.vertices.push_back(v);
            builder.bindings.push_back(s.binding);
        }
    }
    AvatarMeshSlot slot;
    slot.upload(builder, Shader{}, false);
    return slot;
}

Vector3 posed(const AvatarMeshSlot& slot, std::size_t i)
{
    const float* p = slot.model.meshes[0].vertices + 3 * i;
    return {p[0], p[1], p[2]};
}
Vector3 posedNormal(const AvatarMeshSlot& slot, std::size_t i)
{
    const float* p = slot.model.meshes[0].normals + 3 * i;
    return {p[0], p[1], p[2]};
}

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(AvatarSkinning, IdentityJointsGiveTheRestMesh)
{
    SkinnedMeshBuilder body, head;
    buildAvatarBodyMesh(body, head, {0, 32, 34, 36, 38, 0}, false, false);
    AvatarMeshSlot slot;
    slot.upload(body, Shader{}, true);
    ASSERT_TRUE(slot.hasMesh());
    // Scramble the arrays first so that the skin must write every entry.
    for (int i = 0; i < 3 * slot.model.meshes[0].vertexCount; ++i) {
        slot.model.meshes[0].vertices[i] = 99.0f;
    }
    slot.skin(identityJoints(), false, false);
    for (std::size_t i = 0; i < slot.restVertices.size(); ++i) {
        const Vector3 p = posed(slot, i);
        const Vector3 n = posedNormal(slot, i);
        ASSERT_EQ(p.x, slot.restVertices[i].position.x);
        ASSERT_EQ(p.y, slot.restVertices[i].position.y);
        ASSERT_EQ(p.z, slot.restVertices[i].position.z);
        ASSERT_NEAR(n.x, slot.restVertices[i].normal.x, 1e-6f);
        ASSERT_NEAR(n.y, slot.restVertices[i].normal.y, 1e-6f);
    }
    UnloadModel(slot.model);
}

TEST(AvatarSkinning, UnweightedOrSingleJointFollowsJointA)
{
    Joints joints = identityJoints();
    joints[6] = MatrixMultiply(MatrixRotateX(0.8f), MatrixTranslate(0.1f, 0.2f, 0.3f));  // left forearm
    joints[7] = MatrixTranslate(5.0f, 5.0f, 5.0f);                                       // left wrist
    const Vector3 p{-0.3f, 1.0f, 0.01f};
    const Vector3 n{0.0f, 0.0f, -1.0f};
    AvatarMeshSlot slot = slotOf({{p, n, {6, 7, 0.0f, 0.0f}}, {p, n, {6, 6, 0.7f, 0.0f}}});
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver);
        slot.skin(joints, false, driver);
        for (const std::size_t i : {0u, 3u}) {
            expectNear(posed(slot, i), Vector3Transform(p, joints[6]));
            expectNear(posedNormal(slot, i), Vector3Normalize(Vector3Transform(n, MatrixRotateX(0.8f))));
        }
    }
    UnloadModel(slot.model);
}

TEST(AvatarSkinning, DualQuaternionAgreesWithLinearForEqualArmJoints)
{
    Joints joints = identityJoints();
    const Matrix arm = MatrixMultiply(MatrixRotate({0.3f, 1.0f, 0.2f}, 1.1f), MatrixTranslate(0.05f, -0.1f, 0.2f));
    for (int j = 5; j <= 12; ++j) {
        joints[j] = arm;
    }
    const Vector3 p{0.28f, 1.1f, 0.01f};
    const Vector3 n = Vector3Normalize({1.0f, 0.2f, 0.1f});
    AvatarMeshSlot slot = slotOf({{p, n, {9, 10, 0.4f, 0.0f}}});
    slot.skin(joints, false, true);
    const Vector3 dual = posed(slot, 0);
    const Vector3 dualNormal = posedNormal(slot, 0);
    slot.skin(joints, false, false);
    expectNear(dual, posed(slot, 0));
    expectNear(dualNormal, posedNormal(slot, 0));
    expectNear(dual, Vector3Transform(p, arm));
    UnloadModel(slot.model);
}

TEST(AvatarSkinning, FingersCurlBelowTheKnuckles)
{
    const Vector3 up{0.0f, 1.0f, 0.0f};
    // Right-hand vertices on the hand plane: at the knuckles and 0.1 m below them.
    AvatarMeshSlot slot = slotOf({{{0.317f, 0.776f, -0.02f}, up, {12, 12, 0.0f, 0.0f}},
                                  {{0.317f, 0.676f, -0.02f}, up, {12, 12, 0.0f, 0.0f}},
                                  {{-0.317f, 0.676f, -0.02f}, up, {8, 8, 0.0f, 0.0f}},
                                  {{0.317f, 0.676f, -0.02f}, up, {11, 12, 0.0f, 0.0f}}});
    struct Case { bool driver; float turn; float rate; };
    for (const Case& c : {Case{false, 3.0f, 30.0f}, Case{true, 2.2f, 22.0f}}) {
        SCOPED_TRACE(c.driver);
        slot.skin(identityJoints(), true, c.driver);
        expectNear(posed(slot, 0), {0.317f, 0.776f, -0.02f});
        expectNear(posedNormal(slot, 0), up);
        // On the arc of radius 1 / rate about the knuckle line, turned by rate * 0.1.
        expectNear(posed(slot, 3), {0.317f - (1.0f - std::cos(c.turn)) / c.rate, 0.776f - std::sin(c.turn) / c.rate,
                                    -0.02f});
        expectNear(posedNormal(slot, 3), {std::sin(c.turn), std::cos(c.turn), 0.0f});
        // The left hand mirrors it.
        expectNear(posed(slot, 6), {-0.317f + (1.0f - std::cos(c.turn)) / c.rate, 0.776f - std::sin(c.turn) / c.rate,
                                    -0.02f});
        // Only vertices whose first joint is a hand curl.
        expectNear(posed(slot, 9), {0.317f, 0.676f, -0.02f});
    }
    slot.skin(identityJoints(), false, false);
    expectNear(posed(slot, 3), {0.317f, 0.676f, -0.02f});
    UnloadModel(slot.model);
}

TEST(AvatarSkinning, DriverModeLowersWristsAndCountsFolds)
{
    SkinnedMeshBuilder builder;
    auto vertex = [](Vector3 p, Vector3 n) {
        MeshVertex v;
        v.position = p;
        v.normal = n;
        return v;
    };
    // A shoulder and a hand triangle whose normals point against their winding, and a
    // hand triangle that agrees.
    const Vector3 back{0.0f, 0.0f, -1.0f};
    builder.mesh.appendTriangle(vertex({0.2f, 1.3f, 0.0f}, back), vertex({0.3f, 1.3f, 0.0f}, back),
                                vertex({0.2f, 1.4f, 0.0f}, back));
    builder.bindings.insert(builder.bindings.end(), 3, SkinBinding{2, 2, 0.0f, 0.0f});
    const Vector3 front{0.0f, 0.0f, 1.0f};
    builder.mesh.appendTriangle(vertex({0.3f, 0.835f, 0.0f}, front), vertex({0.33f, 0.835f, 0.0f}, front),
                                vertex({0.3f, 0.8f, 0.0f}, front));
    builder.bindings.insert(builder.bindings.end(), 3, SkinBinding{12, 12, 0.0f, 0.01f});
    builder.mesh.appendTriangle(vertex({0.3f, 0.835f, 0.0f}, back), vertex({0.33f, 0.835f, 0.0f}, back),
                                vertex({0.3f, 0.8f, 0.0f}, back));
    builder.bindings.insert(builder.bindings.end(), 3, SkinBinding{12, 12, 0.0f, 0.01f});
    AvatarMeshSlot slot;
    slot.upload(builder, Shader{}, false);
    slot.skin(identityJoints(), false, true);
    EXPECT_EQ(slot.shoulderFolds, 1);
    EXPECT_EQ(slot.handFolds, 1);
    EXPECT_NEAR(posed(slot, 3).y, 0.825f, 1e-6f);
    // Outside driver mode the wrists stay and the counters keep their values.
    slot.shoulderFolds = 7;
    slot.skin(identityJoints(), false, false);
    EXPECT_EQ(slot.shoulderFolds, 7);
    EXPECT_NEAR(posed(slot, 3).y, 0.835f, 1e-6f);
    UnloadModel(slot.model);
}

}  // namespace
}  // namespace korvale
