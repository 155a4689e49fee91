#pragma once

#include "world/vec.h"

namespace korvale::test {

// Expects each component of actual within tolerance of expected.
void expectNear(const Vec3& actual, const Vec3& expected, double tolerance);

}  // namespace korvale::test
