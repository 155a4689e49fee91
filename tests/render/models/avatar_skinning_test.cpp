/*
 * Skins small hand-made meshes and a whole dressed body, then compares the posed vertices with
 * worked values or with a slow reference formula. A test fills a SkinnedMeshBuilder, uploads it to
 * an AvatarMeshSlot, calls skin with a joint array and the curl and driver flags, and reads the
 * result from the model's float arrays. Those arrays are overwritten by the next skin call, so a
 * result needed later has to be copied first. The tests index vertices in upload order and unload
 * the model at the end. The reference in namespace plain serves the last test, which compares
 * float bits.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

#include "gfx/math.h"
#include "gfx/model.h"
#include "render/models/avatar_body_mesh.h"
#include "render/models/avatar_model.h"
#include "render/models/character_pose.h"
#include "render/models/driver_controls_pose.h"

// Without a window the slots keep their CPU arrays only, which is what skinning writes.

namespace korvale {
namespace {

using Joints = std::array<Matrix, avatarJointCount>;

// The neutral pose: a test replaces the joints it studies, so whatever else moves a vertex shows
// as a difference from its rest position.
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
    // Written below as jointA, jointB, weight, blend. The weight is jointB's share, and blend is
    // how far driver mode lowers the vertex.
    SkinBinding binding;
};

// Sample i fills vertices 3i to 3i + 2, so the tests read samples 0, 1, 2 and 3 at indices 0, 3, 6
// and 9. Vertices and bindings grow together, because binding i belongs to vertex i.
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

// The array holds three floats per vertex, so i counts vertices and not triangles. The result is a
// copy that survives a later skin call.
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

// With identity joints the positions must come back exactly, since multiplying by one and adding
// zero does not round. The normals get a tolerance because skinning rescales them to unit length,
// which may change the last bit.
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

// A binding follows jointA alone in two cases, zero weight or jointA equal to jointB, and the two
// samples cover one each. The second has weight 0.7, which must have no effect because both joints
// are the same.
TEST(AvatarSkinning, UnweightedOrSingleJointFollowsJointA)
{
    Joints joints = identityJoints();
    // MatrixMultiply applies its left matrix first, so the forearm turns about the origin and then
    // moves.
    joints[6] = MatrixMultiply(MatrixRotateX(0.8f), MatrixTranslate(0.1f, 0.2f, 0.3f));  // left forearm
    // A shift this large makes even a slight influence of jointB exceed the tolerance.
    joints[7] = MatrixTranslate(5.0f, 5.0f, 5.0f);                                       // left wrist
    const Vector3 p{-0.3f, 1.0f, 0.01f};
    const Vector3 n{0.0f, 0.0f, -1.0f};
    AvatarMeshSlot slot = slotOf({{p, n, {6, 7, 0.0f, 0.0f}}, {p, n, {6, 6, 0.7f, 0.0f}}});
    // Joint 6 is an arm joint, for which driver mode has its own blending, so both modes must take
    // the single-joint route here.
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver);
        slot.skin(joints, false, driver);
        for (const std::size_t i : {0u, 3u}) {
            expectNear(posed(slot, i), Vector3Transform(p, joints[6]));
            // The translation of the joint must not reach the normal, hence the rotation alone.
            expectNear(posedNormal(slot, i), Vector3Normalize(Vector3Transform(n, MatrixRotateX(0.8f))));
        }
    }
    UnloadModel(slot.model);
}

// Blending two copies of one rigid transform must give that transform back, whichever method does
// it. This is a case where both methods have the same exact answer, so each can be checked against
// the other and against the matrix itself.
TEST(AvatarSkinning, DualQuaternionAgreesWithLinearForEqualArmJoints)
{
    Joints joints = identityJoints();
    const Matrix arm = MatrixMultiply(MatrixRotate({0.3f, 1.0f, 0.2f}, 1.1f), MatrixTranslate(0.05f, -0.1f, 0.2f));
    // Joints 5 to 12 are the range that plain::skinVertex treats as arms.
    for (int j = 5; j <= 12; ++j) {
        joints[j] = arm;
    }
    const Vector3 p{0.28f, 1.1f, 0.01f};
    const Vector3 n = Vector3Normalize({1.0f, 0.2f, 0.1f});
    // The joints differ and the weight is above zero, so the blend is really computed even though
    // both matrices are equal.
    AvatarMeshSlot slot = slotOf({{p, n, {9, 10, 0.4f, 0.0f}}});
    slot.skin(joints, false, true);
    // Copied now, because the linear pass below writes into the same arrays.
    const Vector3 dual = posed(slot, 0);
    const Vector3 dualNormal = posedNormal(slot, 0);
    slot.skin(joints, false, false);
    expectNear(dual, posed(slot, 0));
    expectNear(dualNormal, posedNormal(slot, 0));
    expectNear(dual, Vector3Transform(p, arm));
    UnloadModel(slot.model);
}

// Below y = 0.776 a hand vertex is wound onto an arc, turning by rate times its depth. At 0.1 m
// and rate 30 the turn is 3 radians on a radius of 1/30 m, which takes (0.317, 0.676) to about
// (0.251, 0.771). The first sample lies exactly on the knuckle line and must stay, and the last
// has a hand only as its second joint.
TEST(AvatarSkinning, FingersCurlBelowTheKnuckles)
{
    const Vector3 up{0.0f, 1.0f, 0.0f};
    // Right-hand vertices on the hand plane: at the knuckles and 0.1 m below them.
    AvatarMeshSlot slot = slotOf({{{0.317f, 0.776f, -0.02f}, up, {12, 12, 0.0f, 0.0f}},
                                  {{0.317f, 0.676f, -0.02f}, up, {12, 12, 0.0f, 0.0f}},
                                  {{-0.317f, 0.676f, -0.02f}, up, {8, 8, 0.0f, 0.0f}},
                                  {{0.317f, 0.676f, -0.02f}, up, {11, 12, 0.0f, 0.0f}}});
    struct Case { bool driver; float turn; float rate; };
    // The turn is the rate times 0.1 m: 30 gives 3.0 without the driver flag, 22 gives 2.2 with
    // it.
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
    // Turning curl off brings back the rest position, which shows that skinning starts from the
    // rest mesh and not from the last pose.
    slot.skin(identityJoints(), false, false);
    expectNear(posed(slot, 3), {0.317f, 0.676f, -0.02f});
    UnloadModel(slot.model);
}

// A fold is a triangle whose normals oppose its winding. The first triangle winds towards +z with
// normals along -z and counts for the shoulder. The two hand triangles wind towards -z, so the one
// with front normals counts and the one with back normals does not.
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
    // Bindings run parallel to vertices, so each triangle appended needs three of them.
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
    // Vertex 3 is the first corner of the first hand triangle: 0.835 less its blend of 0.01. All
    // corners of that triangle drop equally, so its winding is unchanged.
    EXPECT_NEAR(posed(slot, 3).y, 0.825f, 1e-6f);
    // Outside driver mode the wrists stay and the counters keep their values.
    slot.shoulderFolds = 7;
    slot.skin(identityJoints(), false, false);
    EXPECT_EQ(slot.shoulderFolds, 7);
    EXPECT_NEAR(posed(slot, 3).y, 0.835f, 1e-6f);
    UnloadModel(slot.model);
}

// The one-vertex formula, written plainly: the fast skinning must match it bit for bit.
namespace plain {

// The default is the identity rotation.
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// Hamilton product: as rotations, b acts first and then a. Here and in the functions below the
// grouping of the sums matters, because regrouping float operations can change the last bit and
// the last test compares bits.
Quat multiply(const Quat& a, const Quat& b)
{
    return {a.w * b.x + b.w * a.x + (a.y * b.z - a.z * b.y), a.w * b.y + b.w * a.y + (a.z * b.x - a.x * b.z),
            a.w * b.z + b.w * a.z + (a.x * b.y - a.y * b.x), a.w * b.w - (a.x * b.x + a.y * b.y + a.z * b.z)};
}

// The four sums are 4w², 4x², 4y² and 4z² for a rotation matrix. They add up to 4, so the largest
// is at least 1 and the division by its root stays well away from zero. A half turn about x has
// diagonal 1, -1, -1, giving fw = 0 and fx = 4, so the second branch returns x = 1 where dividing
// by w would fail.
Quat rotationOf(const Matrix& m)
{
    const float fw = 1.0f + m.m0 + m.m5 + m.m10;
    const float fx = 1.0f + m.m0 - m.m5 - m.m10;
    const float fy = 1.0f - m.m0 + m.m5 - m.m10;
    const float fz = 1.0f - m.m0 - m.m5 + m.m10;
    Quat q;
    if (fw >= fx && fw >= fy && fw >= fz) {
        q.w = std::sqrt(fw) * 0.5f;
        const float f = 0.25f / q.w;
        q = {(m.m6 - m.m9) * f, (m.m8 - m.m2) * f, (m.m1 - m.m4) * f, q.w};
    } else if (fx >= fy && fx >= fz) {
        q.x = std::sqrt(fx) * 0.5f;
        const float f = 0.25f / q.x;
        q = {q.x, (m.m4 + m.m1) * f, (m.m8 + m.m2) * f, (m.m6 - m.m9) * f};
    } else if (fy >= fz) {
        q.y = std::sqrt(fy) * 0.5f;
        const float f = 0.25f / q.y;
        q = {(m.m4 + m.m1) * f, q.y, (m.m9 + m.m6) * f, (m.m8 - m.m2) * f};
    } else {
        q.z = std::sqrt(fz) * 0.5f;
        const float f = 0.25f / q.z;
        q = {(m.m8 + m.m2) * f, (m.m9 + m.m6) * f, q.z, (m.m1 - m.m4) * f};
    }
    return q;
}

// The matrix is applied to a column vector, with the translation in m12, m13 and m14.
Vector3 point(const Matrix& m, Vector3 p)
{
    return {m.m0 * p.x + m.m4 * p.y + m.m8 * p.z + m.m12, m.m1 * p.x + m.m5 * p.y + m.m9 * p.z + m.m13,
            m.m2 * p.x + m.m6 * p.y + m.m10 * p.z + m.m14};
}

// Leaves the translation out. Using the same matrix for normals is right as long as the joint
// rotates without uneven scaling.
Vector3 direction(const Matrix& m, Vector3 v)
{
    return {m.m0 * v.x + m.m4 * v.y + m.m8 * v.z, m.m1 * v.x + m.m5 * v.y + m.m9 * v.z,
            m.m2 * v.x + m.m6 * v.y + m.m10 * v.z};
}

// Computes v + 2w(u × v) + 2u × (u × v), with u the vector part, which is a rotation only for a
// unit q. A quarter turn about z, (0, 0, 0.707, 0.707), takes (1, 0, 0) to (0, 1, 0).
Vector3 turn(const Quat& q, Vector3 v)
{
    const Vector3 c{q.y * v.z - q.z * v.y, q.z * v.x - q.x * v.z, q.x * v.y - q.y * v.x};
    const Vector3 t{c.x * 2.0f, c.y * 2.0f, c.z * 2.0f};
    const Vector3 ut{q.y * t.z - q.z * t.y, q.z * t.x - q.x * t.z, q.x * t.y - q.y * t.x};
    return {v.x + t.x * q.w + ut.x, v.y + t.y * q.w + ut.y, v.z + t.z * q.w + ut.z};
}

// Position and normal of one rest vertex under the joints.
void skinVertex(const MeshVertex& rest, const SkinBinding& b, const Joints& joints, bool curl, bool driver,
                Vector3& p, Vector3& n)
{
    p = rest.position;
    n = rest.normal;
    // The drop comes before the knuckle test, so it can push a vertex into the curl: y = 0.78 with
    // blend 0.01 becomes 0.77 and then turns by 22 * 0.006 = 0.132.
    if (driver) {
        p.y -= b.blend;
    }
    if (curl && (b.jointA == 8 || b.jointA == 12) && p.y < 0.776f) {
        // The sign mirrors the curl, with the left hand (joint 8) centred on x = -0.317 and the
        // right (joint 12) on x = 0.317.
        const float s = b.jointA == 8 ? -1.0f : 1.0f;
        const float k = driver ? 22.0f : 30.0f;
        const float phi = k * (0.776f - p.y);
        // The sideways offset from the hand plane is kept through the bend: the vertex lands on a
        // circle of radius 1/k + s * u. At phi = 0 the formulas return the input, so the curl
        // joins the palm without a step.
        const float u = p.x - 0.317f * s;
        p.x = 0.317f * s + u * std::cos(phi) - s * (1.0f - std::cos(phi)) / k;
        p.y = 0.776f - std::sin(phi) / k - s * u * std::sin(phi);
        // The new normal is built in full before it is assigned, so both components use the old x
        // and y.
        n = {n.x * std::cos(s * phi) + n.y * std::sin(s * phi), -n.x * std::sin(s * phi) + n.y * std::cos(s * phi),
             n.z};
    }
    // The array index is not range-checked, so both joints must lie below avatarJointCount, even
    // where the weight is zero.
    const Matrix& ma = joints[static_cast<std::size_t>(b.jointA)];
    const Matrix& mb = joints[static_cast<std::size_t>(b.jointB)];
    const bool arm = (b.jointA >= 5 && b.jointA <= 12) || (b.jointB >= 5 && b.jointB <= 12);
    // Two different joints that share a vertex near an arm are blended as dual quaternions in
    // driver mode. The result stays a rigid motion, whereas averaging two matrices far apart in
    // rotation pulls the vertex inwards.
    if (b.jointB != b.jointA && b.weight > 0.0f && driver && arm) {
        Quat ra = rotationOf(ma);
        Quat rb = rotationOf(mb);
        // The dual part is half the product of the translation, as a quaternion with w = 0, and
        // the rotation.
        Quat da = multiply({ma.m12, ma.m13, ma.m14, 0.0f}, ra);
        Quat db = multiply({mb.m12, mb.m13, mb.m14, 0.0f}, rb);
        da = {0.5f * da.x, 0.5f * da.y, 0.5f * da.z, 0.5f * da.w};
        db = {0.5f * db.x, 0.5f * db.y, 0.5f * db.z, 0.5f * db.w};
        const float sa = 1.0f - b.weight;
        // A quaternion and its negative are the same rotation. When the two point apart, the
        // second share changes sign so that the blend goes the short way round: weight 0.4 gives
        // 0.6 and -0.4.
        const float sb = ra.x * rb.x + ra.y * rb.y + ra.z * rb.z + ra.w * rb.w < 0.0f ? -b.weight : b.weight;
        Quat r{sa * ra.x + sb * rb.x, sa * ra.y + sb * rb.y, sa * ra.z + sb * rb.z, sa * ra.w + sb * rb.w};
        Quat d{sa * da.x + sb * db.x, sa * da.y + sb * db.y, sa * da.z + sb * db.z, sa * da.w + sb * db.w};
        const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        if (len > 0.0f) {
            const float inv = 1.0f / len;
            r = {r.x * inv, r.y * inv, r.z * inv, r.w * inv};
            // Both parts are divided by the length of the rotation part, so that the translation
            // recovered below has the right scale.
            d = {d.x * inv, d.y * inv, d.z * inv, d.w * inv};
        }
        // Multiplying by the conjugate of r undoes the rotation in the dual part and leaves half
        // the translation, hence the factor 2 below.
        const Quat t = multiply(d, {-r.x, -r.y, -r.z, r.w});
        const Vector3 q = turn(r, p);
        p = {q.x + 2.0f * t.x, q.y + 2.0f * t.y, q.z + 2.0f * t.z};
        n = turn(r, n);
    } else {
        const Vector3 pa = point(ma, p);
        const Vector3 na = direction(ma, n);
        // With one joint, or no weight on the second, jointA's result is taken as it is.
        if (b.jointB != b.jointA && b.weight > 0.0f) {
            const Vector3 pb = point(mb, p);
            const Vector3 nb = direction(mb, n);
            p = {pa.x + (pb.x - pa.x) * b.weight, pa.y + (pb.y - pa.y) * b.weight, pa.z + (pb.z - pa.z) * b.weight};
            n = {na.x + (nb.x - na.x) * b.weight, na.y + (nb.y - na.y) * b.weight, na.z + (nb.z - na.z) * b.weight};
        } else {
            p = pa;
            n = na;
        }
    }
    // Blending shortens a normal: two unit normals at a right angle with weight 0.5 give length
    // 0.707. A zero normal stays zero instead of becoming NaN.
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len != 0.0f) {
        n = {n.x / len, n.y / len, n.z / len};
    }
}

}  // namespace plain

// Comparing bits is stricter than ==, since 0.0 and -0.0 differ here. Copying the bytes avoids
// reading a float through a pointer to another type.
uint32_t bitsOf(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// A dressed body in poses that bend every arm joint hard (walking, crouched, seated
// with the hands on a wheel turned far), under every pair of flags.
TEST(AvatarSkinning, MatchesThePlainFormulaBitForBit)
{
    SkinnedMeshBuilder body, head;
    buildAvatarBodyMesh(body, head, {29, 32, 34, 36, 38, 40}, false, false);
    AvatarMeshSlot slot;
    slot.upload(body, Shader{}, true);
    ASSERT_TRUE(slot.hasMesh());
    DriverControlsPose controls;
    controls.valid = true;
    controls.controlsOffset = {0.0, -0.06, -0.061};
    controls.columnAxis = {0.0, 0.459, 0.888};
    controls.grips = {Vec3{-0.05, 0.62, -0.3}, Vec3{0.31, 0.2, -0.5}};
    controls.gripDirections = {Vec3{0.0, 1.0, 0.0}, Vec3{0.8, -0.6, 0.0}};
    CharacterState walking;
    walking.stridePhase = 1.3f;
    walking.groundSpeed = 3.0f;
    CharacterState crouched;
    crouched.posture = Posture::Crouching;
    PosedSkeleton poses[3];
    poseCharacter(poses[0], walking, false, 0, nullptr, 2.5f, 0.0f);
    poseCharacter(poses[1], crouched, false, 0, nullptr, 0.7f, 0.1f);
    poseCharacter(poses[2], CharacterState{}, true, 0, &controls, 1.0f, 0.0f);
    int mismatches = 0;
    for (const PosedSkeleton& pose : poses) {
        // Bit 0 is curl and bit 1 is driver. After the four combinations, 1 and 0 run again, so a
        // result that depended on the preceding driver passes would show.
        for (const int flags : {0, 1, 2, 3, 1, 0}) {
            const bool curl = (flags & 1) != 0;
            const bool driver = (flags & 2) != 0;
            slot.skin(pose.joints, curl, driver);
            for (std::size_t i = 0; i < slot.restVertices.size(); ++i) {
                Vector3 p, n;
                plain::skinVertex(slot.restVertices[i], slot.bindings[i], pose.joints, curl, driver, p, n);
                const Vector3 got = posed(slot, i);
                const Vector3 gotNormal = posedNormal(slot, i);
                const float want[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
                const float have[6] = {got.x, got.y, got.z, gotNormal.x, gotNormal.y, gotNormal.z};
                for (int k = 0; k < 6; ++k) {
                    // The counter rises on a mismatch alone, because && stops at equal bits. The
                    // first five are printed and the rest are just counted, which keeps a broad
                    // failure readable.
                    if (bitsOf(want[k]) != bitsOf(have[k]) && ++mismatches <= 5) {
                        ADD_FAILURE() << "vertex " << i << " component " << k << " flags " << flags << ": "
                                      << have[k] << " != " << want[k];
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    UnloadModel(slot.model);
}

}  // namespace
}  // namespace korvale
