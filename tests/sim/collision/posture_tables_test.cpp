/*
 * Pins the values looked up per posture number and the ground footprint of a body turned by its
 * yaw. The first test compares name, heights and speeds for postures 0 to 6 and for two numbers
 * outside that range. The second checks that a standing or out-of-range posture has the same
 * footprint at the yaws tried, while the other postures tested swap or blend their extents as they
 * turn. Table values are compared exactly, turned footprints with a tolerance.
 */
#include "sim/collision/posture_tables.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace korvale {
namespace {

TEST(PostureTables, RowsByPosture)
{
    struct Row {
        uint32_t posture;
        const char* name;
        float bodyHeight;
        float eyeHeight;
        float walk;
        float run;
    };
    const Row rows[] = {
        {0, "Standing", 1.82f, 1.62f, 3.0f, 5.2f},
        {1, "Crouching", 1.17f, 0.95f, 1.45f, 1.45f},
        {2, "Crawling", 0.91f, 0.68f, 0.85f, 0.85f},
        {3, "Prone", 0.59f, 0.3f, 0.5f, 0.5f},
        {4, "Sitting", 1.0f, 0.83f, 0.0f, 0.0f},
        {5, "Lying on back", 0.4f, 0.3f, 0.0f, 0.0f},
        {6, "Lying on side", 0.55f, 0.28f, 0.0f, 0.0f},
        // Out of range: the standing heights, no name and no walking.
        {7, "Unknown", 1.82f, 1.62f, 0.0f, 0.0f},
        {static_cast<uint32_t>(-1), "Unknown", 1.82f, 1.62f, 0.0f, 0.0f},
    };
    // Exact float equality works here because the expected values are the same single-precision
    // literals; a value computed another way could differ in the last bit and fail.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.posture);
        EXPECT_EQ(std::string(postureName(row.posture)), row.name);
        EXPECT_EQ(bodyHeightForPosture(row.posture), row.bodyHeight);
        EXPECT_EQ(eyeHeightForPosture(row.posture), row.eyeHeight);
        EXPECT_EQ(walkSpeedForPosture(row.posture, false), row.walk);
        EXPECT_EQ(walkSpeedForPosture(row.posture, true), row.run);
    }
}

TEST(PostureTables, FootprintTurnsWithTheYaw)
{
    const double cylinder = static_cast<double>(0.28f);
    for (uint32_t posture : {0u, 7u, static_cast<uint32_t>(-3)}) {
        for (float yaw : {0.0f, 0.7f, 1.5707964f}) {
            const Vec2 footprint = bodyFootprintHalfExtents(posture, yaw);
            EXPECT_EQ(footprint.x, cylinder);
            EXPECT_EQ(footprint.y, cylinder);
        }
    }

    // Expected half extents of the axis-aligned box around the turned body; z is compared with the
    // y member of the returned Vec2.
    struct Case {
        uint32_t posture;
        float yaw;
        double x;
        double z;
    };
    // A quarter turn swaps the extents: posture 3 gives 0.57 by 1.37 at yaw 0 and 1.37 by 0.57 at
    // 1.5707964. A half turn restores them, and a negative yaw must still give positive extents.
    const Case cases[] = {
        {3, 0.0f, 0.57, 1.37},
        {3, 1.5707964f, 1.37, 0.57},
        {3, 3.1415927f, 0.57, 1.37},
        {1, 0.0f, 0.36, 0.43},
        {2, -1.5707964f, 0.8, 0.36},
        // Diagonal: both extents (half-length + half-width) / sqrt(2).
        {6, 0.78539819f, (1.08 + 0.56) / std::sqrt(2.0), (1.08 + 0.56) / std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.posture);
        SCOPED_TRACE(c.yaw);
        const Vec2 footprint = bodyFootprintHalfExtents(c.posture, c.yaw);
        EXPECT_NEAR(footprint.x, c.x, 1e-6);
        EXPECT_NEAR(footprint.y, c.z, 1e-6);
    }
    // Single-precision sums, widened.
    const Vec2 prone = bodyFootprintHalfExtents(3, 0.0f);
    EXPECT_EQ(prone.x, static_cast<double>(0.57f));
    EXPECT_EQ(prone.y, static_cast<double>(1.37f));
}

}  // namespace
}  // namespace korvale
