/*
 * Compares vectors one component at a time, so a mismatch on one axis does not hide the others.
 */
#include "tests/support/vec_checks.h"

#include <gtest/gtest.h>

namespace korvale::test {

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace korvale::test
