/*
 * Looks up body sizes and speeds in one constant table indexed by posture number; the lookup
 * accepts any number, so functions needing another answer for unknown ones test the range first.
 */
#include "sim/collision/posture_tables.h"

#include <cmath>

namespace korvale {

namespace {

struct PostureRow {
    const char* name;
    float bodyHeight;      // metres
    float eyeHeight;       // metres
    float walkSpeed;       // m/s, not running
    float halfLength;      // metres along the facing; the standing row is a 0.28 radius
    float halfWidth;       // metres across the facing
};

const PostureRow& postureRow(uint32_t posture)
{
    // Rows must stay in the order of Posture's values, since the number is the index.
    static const PostureRow rows[7] = {
        {"Standing", 1.82f, 1.62f, 3.0f, 0.28f, 0.28f},
        {"Crouching", 1.17f, 0.95f, 1.45f, 0.43f, 0.36f},
        {"Crawling", 0.91f, 0.68f, 0.85f, 0.8f, 0.36f},
        {"Prone", 0.59f, 0.3f, 0.5f, 1.37f, 0.57f},
        {"Sitting", 1.0f, 0.83f, 0.0f, 0.94f, 0.43f},
        {"Lying on back", 0.4f, 0.3f, 0.0f, 1.08f, 0.43f},
        {"Lying on side", 0.55f, 0.28f, 0.0f, 1.08f, 0.56f},
    };
    return rows[posture <= 6 ? posture : 0];
}

}  // namespace

const char* postureName(uint32_t posture)
{
    return posture <= 6 ? postureRow(posture).name : "Unknown";
}

float bodyHeightForPosture(uint32_t posture)
{
    return postureRow(posture).bodyHeight;
}

float eyeHeightForPosture(uint32_t posture)
{
    return postureRow(posture).eyeHeight;
}

float walkSpeedForPosture(uint32_t posture, bool running)
{
    if (posture == 0 && running) {
        return 5.2f;
    }
    // Above 6 the lookup would give the standing row's 3.0, hence the zero here.
    return posture <= 3 ? postureRow(posture).walkSpeed : 0.0f;
}

Vec2 bodyFootprintHalfExtents(uint32_t posture, float yaw)
{
    // Turned like the others, the standing square would widen to about 0.40 at 45 degrees.
    if (posture < 1 || posture > 6) {
        return {static_cast<double>(0.28f), static_cast<double>(0.28f)};
    }
    const PostureRow& row = postureRow(posture);
    // Absolute values keep the extents positive whichever way the body faces: crawling gives x
    // 0.36, z 0.8 at yaw 0, swapped at a quarter turn.
    const float s = std::fabs(std::sin(yaw));
    const float c = std::fabs(std::cos(yaw));
    const float x = s * row.halfLength + c * row.halfWidth;
    const float z = c * row.halfLength + s * row.halfWidth;
    return {static_cast<double>(x), static_cast<double>(z)};
}

}  // namespace korvale
