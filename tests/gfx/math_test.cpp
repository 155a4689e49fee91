/*
 * Pins the conventions of the matrix, quaternion, vector and box helpers with small cases whose
 * answers can be worked out by hand. Most matrix tests push known points through Vector3Transform,
 * which fixes multiplication order, turning direction and clip-space signs; others compare
 * elements in the order MatrixToFloatV writes them. Results that go through rounding are compared
 * within a tolerance, plain copies exactly. The tests share no state and can run in any order.
 */
#include "gfx/math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tolerance is absolute and applies to each component. A failure is reported at the lines
// below, so table-driven callers add SCOPED_TRACE to tell which row failed.
void expectVec(Vector3 got, Vector3 want, float tol = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// Both sides are flattened first, so the index in a failure message is column-major: element 12 is
// the x translation.
void expectMatrix(Matrix a, Matrix b, float tol = 1e-5f)
{
    float fa[16];
    float fb[16];
    MatrixToFloatV(a, fa);
    MatrixToFloatV(b, fb);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(fa[i], fb[i], tol) << "element " << i;
    }
}

TEST(GfxMatrix, TranslationSitsInTheFourthColumnOfMemoryOrder)
{
    const Matrix t = MatrixTranslate(3.0f, 4.0f, 5.0f);
    float f[16];
    MatrixToFloatV(t, f);
    EXPECT_EQ(f[12], 3.0f);
    EXPECT_EQ(f[13], 4.0f);
    EXPECT_EQ(f[14], 5.0f);
    EXPECT_EQ(t.m12, 3.0f);
    // Field declaration order is row by row: the first four floats are row 0.
    const float* raw = &t.m0;
    // The fields are declared m0, m4, m8, m12, so the fourth float in memory is the x translation.
    // Reading the struct directly therefore gives the transpose of what MatrixToFloatV writes.
    EXPECT_EQ(raw[3], 3.0f);
}

TEST(GfxMatrix, MultiplyAppliesTheLeftOperandFirst)
{
    const Matrix translate = MatrixTranslate(1.0f, 0.0f, 0.0f);
    const Matrix scale = MatrixScale(2.0f, 2.0f, 2.0f);
    const Matrix rotate = MatrixRotateZ(PI / 2.0f);
    struct Case {
        const char* name;
        Matrix m;
        Vector3 want;
    };
    const Case cases[] = {
        {"translate then scale", MatrixMultiply(translate, scale), {2.0f, 0.0f, 0.0f}},
        {"scale then translate", MatrixMultiply(scale, translate), {1.0f, 0.0f, 0.0f}},
        {"translate then rotate", MatrixMultiply(translate, rotate), {0.0f, 1.0f, 0.0f}},
        {"rotate then translate", MatrixMultiply(rotate, translate), {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Scaling and rotating leave the origin in place, so only the translation's position in
        // the product shows. Translate then scale takes 0 to 1 to 2; scale then translate ends at
        // 1.
        expectVec(Vector3Transform({0.0f, 0.0f, 0.0f}, c.m), c.want);
    }
}

TEST(GfxMatrix, ViewTimesProjectionMatchesTheColumnProduct)
{
    // MatrixMultiply(view, projection) must be P·V so it can be uploaded as the
    // light's view-projection.
    const Matrix view = MatrixLookAt({3.0f, 4.0f, 5.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const Matrix proj = MatrixPerspective(60.0 * DEG2RAD, 1.5, 0.1, 100.0);
    const Matrix vp = MatrixMultiply(view, proj);
    float v[16];
    float p[16];
    float got[16];
    MatrixToFloatV(view, v);
    MatrixToFloatV(proj, p);
    MatrixToFloatV(vp, got);
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            float want = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // With columns stored one after another, p[k * 4 + r] is row r, column k of P and
                // v[c * 4 + k] is row k, column c of V.
                want += p[k * 4 + r] * v[c * 4 + k];
            }
            EXPECT_NEAR(got[c * 4 + r], want, 1e-5f) << "row " << r << " column " << c;
        }
    }
}

TEST(GfxMatrix, InvertTransposeAndDeterminant)
{
    const Matrix m = MatrixMultiply(MatrixMultiply(MatrixScale(2.0f, 3.0f, 0.5f), MatrixRotateXYZ({0.3f, -0.7f, 1.1f})),
                                    MatrixTranslate(4.0f, -2.0f, 9.0f));
    expectMatrix(MatrixMultiply(m, MatrixInvert(m)), MatrixIdentity(), 1e-5f);
    // Rotation and translation keep volume, so only the scale counts: 2 * 3 * 0.5 = 3.
    EXPECT_NEAR(MatrixDeterminant(m), 3.0f, 1e-4f);
    const Matrix t = MatrixTranspose(m);
    // Transposing only moves values, so exact equality holds.
    EXPECT_EQ(t.m1, m.m4);
    EXPECT_EQ(t.m12, m.m3);
}

TEST(GfxMatrix, RotationsTurnRightHanded)
{
    struct Case {
        const char* name;
        Matrix m;
        Vector3 in;
        Vector3 want;
    };
    // The axis-angle row passes an axis of length 2 and still expects a pure quarter turn, so the
    // length must not affect the result.
    const Case cases[] = {
        {"x turns y to z", MatrixRotateX(PI / 2.0f), {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {"y turns z to x", MatrixRotateY(PI / 2.0f), {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        {"z turns x to y", MatrixRotateZ(PI / 2.0f), {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {"axis-angle about y", MatrixRotate({0.0f, 2.0f, 0.0f}, PI / 2.0f), {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectVec(Vector3Transform(c.in, c.m), c.want);
    }
    expectVec(Vector3RotateByAxisAngle({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, PI / 2.0f), {0.0f, 1.0f, 0.0f});
}

TEST(GfxMatrix, ProjectionsMapTheirVolumeToClipSpace)
{
    const Matrix ortho = MatrixOrtho(0.0, 320.0, 240.0, 0.0, 0.0, 1.0);
    // Bottom is 240 and top is 0, so y grows downwards as in pixels and the top-left corner lands
    // at (-1, 1). Depth 0 is the near plane, z = -1 the far one.
    expectVec(Vector3Transform({0.0f, 0.0f, 0.0f}, ortho), {-1.0f, 1.0f, -1.0f});
    expectVec(Vector3Transform({320.0f, 240.0f, -1.0f}, ortho), {1.0f, -1.0f, 1.0f});

    // A point on the near plane at the top edge of a 90-degree view.
    const Matrix persp = MatrixPerspective(PI / 2.0, 1.0, 1.0, 10.0);
    const Vector3 p{0.0f, 1.0f, -1.0f};
    // Vector3Transform returns no w, so the perspective divide is done by hand. Here z clips to
    // 11/9 - 20/9 = -1 and w is 1.
    const float w = -p.z;
    const Vector3 clip = Vector3Transform(p, persp);
    EXPECT_NEAR(clip.y / w, 1.0f, 1e-5f);
    EXPECT_NEAR(clip.z / w, -1.0f, 1e-5f);

    // The eye sits at the origin of view space, looking down -z.
    const Matrix view = MatrixLookAt({0.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    expectVec(Vector3Transform({0.0f, 0.0f, 10.0f}, view), {0.0f, 0.0f, 0.0f});
    expectVec(Vector3Transform({0.0f, 0.0f, 0.0f}, view), {0.0f, 0.0f, -10.0f});
}

TEST(GfxQuaternion, MatrixRoundTripKeepsTheRotation)
{
    // The third axis is not quite unit length. Angles 3.0 and -2.4 make the matrix trace, 1 +
    // 2cos(angle), negative, where a conversion relying on the trace alone loses precision.
    const Vector3 axes[] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.3f, -0.5f, 0.8f}, {0.0f, 0.0f, -1.0f}};
    const float angles[] = {0.2f, 1.5f, 3.0f, -2.4f};
    for (const Vector3& axis : axes) {
        for (float angle : angles) {
            const Matrix m = MatrixRotate(axis, angle);
            const Matrix back = QuaternionToMatrix(QuaternionFromMatrix(m));
            // Matrices are compared instead of quaternions because q and -q stand for the same
            // rotation.
            expectMatrix(back, m, 1e-5f);
            expectMatrix(QuaternionToMatrix(QuaternionFromAxisAngle(axis, angle)), m, 1e-5f);
        }
    }
}

TEST(GfxVector, HelpersKeepZeroAndWrapIntoRange)
{
    expectVec(Vector3Normalize({0.0f, 0.0f, 0.0f}), {0.0f, 0.0f, 0.0f});
    expectVec(Vector3Normalize({0.0f, 3.0f, 4.0f}), {0.0f, 0.6f, 0.8f});
    expectVec(Vector3CrossProduct({1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}), {0.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(Vector2Length(Vector2Normalize({3.0f, 4.0f})), 1.0f);
    EXPECT_FLOAT_EQ(Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Clamp(-5.0f, 0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Wrap(370.0f, 0.0f, 360.0f), 10.0f);
    // A plain fmod would leave -10 here; wrapping has to bring negative input up into the range.
    EXPECT_FLOAT_EQ(Wrap(-10.0f, 0.0f, 360.0f), 350.0f);
    EXPECT_FLOAT_EQ(Remap(5.0f, 0.0f, 10.0f, 100.0f, 200.0f), 150.0f);
}

TEST(GfxBox, CornersAndTheBoxAroundThemPlaced)
{
    const BoundingBox box{{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}};
    const auto corners = BoxCorners(box);
    expectVec(corners[0], box.min);
    expectVec(corners[5], {1.0f, 0.0f, 3.0f});  // bits 0 and 2: max x and z
    expectVec(corners[7], box.max);
    // A quarter turn about y carries +x to -z and +z to +x, then a move.
    const BoundingBox placed =
        TransformBoundingBox(box, MatrixMultiply(MatrixRotateY(PI / 2.0f), MatrixTranslate(10.0f, 0.0f, 0.0f)));
    // The old z range 0..3 becomes x 10..13, and x 0..1 becomes z -1..0. Moving only min and max
    // would give z ends of 0 and -1, the wrong way round, so the extremes must be taken again
    // after the turn.
    expectVec(placed.min, {10.0f, 0.0f, -1.0f});
    expectVec(placed.max, {13.0f, 2.0f, 0.0f});
}

}  // namespace
