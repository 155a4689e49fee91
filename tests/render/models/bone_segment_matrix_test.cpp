/*
 * Checks that boneSegmentMatrix carries a rest segment onto a posed one by a rotation and a move,
 * without scaling. Its arguments are the rest start and end, then the posed start and end. The
 * tests cover equal segments, segments of different length, and directions that define no single
 * rotation.
 */
#include "render/models/bone_segment_matrix.h"

#include <gtest/gtest.h>

#include "render/mesh/mesh_math.h"

namespace korvale {
namespace {

void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Covers the nine rotation entries only, so callers check the translation themselves.
void expectRotationIdentity(const Matrix& m)
{
    const float rotation[9] = {m.m0, m.m4, m.m8, m.m1, m.m5, m.m9, m.m2, m.m6, m.m10};
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(rotation[i], identity[i], 1e-6f) << i;
    }
}

TEST(BoneSegmentMatrix, EqualSegmentsGiveTheIdentity)
{
    const Vector3 a{0.283f, 1.105f, 0.0f}, b{0.312f, 0.855f, 0.0f};
    const Matrix m = boneSegmentMatrix(a, b, a, b);
    expectRotationIdentity(m);
    expectNear({m.m12, m.m13, m.m14}, {0, 0, 0}, 1e-6f);
    EXPECT_EQ(m.m15, 1.0f);
}

TEST(BoneSegmentMatrix, TurnsWithoutStretching)
{
    const Vector3 ra{0.2f, 1.4f, 0.0f}, rb{0.2f, 1.1f, 0.0f};  // 0.3 m, hanging down
    const Vector3 pa{0.5f, 1.0f, -0.2f}, pb{0.5f, 1.0f, -0.8f};  // 0.6 m, pointing forward
    const Matrix m = boneSegmentMatrix(ra, rb, pa, pb);
    expectNear(detail::transformPoint(m, ra), pa);
    // The start lands on the posed start, but the end keeps its rest distance of 0.3: from z =
    // -0.2 it reaches -0.5, not the posed end at -0.8.
    expectNear(detail::transformPoint(m, rb), {0.5f, 1.0f, -0.5f});
    // A point beside the bone keeps its distance to it: a pure rotation.
    const Vector3 side{0.3f, 1.4f, 0.0f};
    EXPECT_NEAR(detail::length(detail::sub(detail::transformPoint(m, side), pa)), 0.1f, 1e-6f);
}

// Opposite directions leave the axis of the half turn open, and an empty segment has no direction.
// The rotation must then be the identity, with the move pa - ra, here (1, 1, 3).
TEST(BoneSegmentMatrix, OppositeOrEmptyDirectionsOnlyTranslate)
{
    struct Case { const char* name; Vector3 ra, rb, pa, pb; };
    const Case cases[] = {
        {"opposite", {0, 1, 0}, {0, 0.5f, 0}, {1, 2, 3}, {1, 2.5f, 3}},
        {"empty rest", {0, 1, 0}, {0, 1, 0}, {1, 2, 3}, {1, 2.5f, 3}},
        {"empty posed", {0, 1, 0}, {0, 0.5f, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix m = boneSegmentMatrix(c.ra, c.rb, c.pa, c.pb);
        expectRotationIdentity(m);
        expectNear({m.m12, m.m13, m.m14}, detail::sub(c.pa, c.ra), 1e-6f);
    }
}

}  // namespace
}  // namespace korvale
