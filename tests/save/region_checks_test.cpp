/*
 * Checks that two boxes overlap only when they share more than a millimetre on every axis,
 * whichever box, or corner of the second box, is given first.
 */
#include "save/region_checks.h"

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(StorageRegionsOverlap, NeedsMoreThanAMillimetreOnEveryAxis)
{
    const Vec3 a0{0.0, 0.0, 0.0};
    const Vec3 a1{1.0, 1.0, 1.0};
    struct Case { const char* name; Vec3 b0; Vec3 b1; bool overlaps; };
    // Along x the shared length is 1 minus the smaller x of b: 0.9995 leaves 0.5 mm and 0.998
    // leaves 2 mm. At 0.999 the limit itself is met, which does not count.
    const Case cases[] = {
        {"sharing a face", {1.0, 0.0, 0.0}, {2.0, 1.0, 1.0}, false},
        {"half a millimetre", {0.9995, 0.0, 0.0}, {2.0, 1.0, 1.0}, false},
        {"exactly a millimetre", {0.999, 0.0, 0.0}, {2.0, 1.0, 1.0}, false},
        {"1.1 mm on every axis", {0.9989, 0.9989, 0.9989}, {2.0, 2.0, 2.0}, true},
        {"two millimetres", {0.998, 0.0, 0.0}, {2.0, 1.0, 1.0}, true},
        {"corners given the other way round", {2.0, 1.0, 1.0}, {0.998, 0.0, 0.0}, true},
        {"apart on one axis only", {0.5, 0.5, 1.5}, {1.5, 1.5, 2.5}, false},
        {"inside", {0.25, 0.25, 0.25}, {0.75, 0.75, 0.75}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(storageRegionsOverlap(a0, a1, c.b0, c.b1), c.overlaps);
        EXPECT_EQ(storageRegionsOverlap(c.b0, c.b1, a0, a1), c.overlaps);
    }
}

}  // namespace
}  // namespace korvale
