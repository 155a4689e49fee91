/*
 * Finds the rotation between two bone directions as a quaternion from their cross and dot
 * products, expands it to a matrix, then chooses the translation that puts the start point in
 * place.
 */
#include "render/models/bone_segment_matrix.h"

#include <cmath>

#include "render/mesh/mesh_math.h"

namespace korvale {

Matrix boneSegmentMatrix(Vector3 restStart, Vector3 restEnd, Vector3 posedStart, Vector3 posedEnd)
{
    using namespace detail;
    const Vector3 u = normalizedOrZero(sub(restEnd, restStart));
    const Vector3 v = normalizedOrZero(sub(posedEnd, posedStart));
    const Vector3 c = cross(u, v);
    const float d = dot(u, v);
    float qx = c.x;
    float qy = c.y;
    float qz = c.z;
    // For unit directions the root is 1, giving 1 + cos beside a vector of length sin, which
    // normalises to the half-angle quaternion. At 90 degrees both are 1 and become 0.707. A
    // zero-length segment makes everything 0.
    float qw = d + std::sqrt(d * d + dot(c, c));
    const float len = std::sqrt(qx * qx + qy * qy + qz * qz + qw * qw);
    // Opposite directions leave the zero quaternion, whose matrix below is the identity.
    if (len != 0.0f) {
        qx /= len;
        qy /= len;
        qz /= len;
        qw /= len;
    }
    Matrix m{};
    m.m0 = 1.0f - 2.0f * (qy * qy + qz * qz);
    m.m4 = 2.0f * (qx * qy - qw * qz);
    m.m8 = 2.0f * (qx * qz + qw * qy);
    m.m1 = 2.0f * (qx * qy + qw * qz);
    m.m5 = 1.0f - 2.0f * (qx * qx + qz * qz);
    m.m9 = 2.0f * (qy * qz - qw * qx);
    m.m2 = 2.0f * (qx * qz - qw * qy);
    m.m6 = 2.0f * (qy * qz + qw * qx);
    m.m10 = 1.0f - 2.0f * (qx * qx + qy * qy);
    // Uses the finished rotation elements, so it must follow them.
    m.m12 = posedStart.x - (m.m0 * restStart.x + m.m4 * restStart.y + m.m8 * restStart.z);
    m.m13 = posedStart.y - (m.m1 * restStart.x + m.m5 * restStart.y + m.m9 * restStart.z);
    m.m14 = posedStart.z - (m.m2 * restStart.x + m.m6 * restStart.y + m.m10 * restStart.z);
    m.m15 = 1.0f;
    return m;
}

}  // namespace korvale
