/*
 * Computes with vectors, boxes, 4x4 matrices and quaternions; the functions keep no state between
 * calls, and angles are in radians. Matrices act on column vectors, with the translation in m12,
 * m13 and m14. General matrix work goes through toArray and fromArray, so it indexes by row and
 * column rather than by field name. Rotations built from an axis, from Euler angles or from a
 * quaternion share one handedness: a positive turn about z takes +x to +y.
 */
#include "gfx/math.h"

#include <cmath>

float Clamp(float value, float min, float max)
{
    const float low = value < min ? min : value;
    // The upper bound is applied last, so max wins if the bounds are crossed: Clamp(5, 10, 3)
    // gives 3. A NaN value fails both comparisons and comes back as NaN.
    return low > max ? max : low;
}

float Lerp(float start, float end, float amount)
{
    // amount is not limited to 0..1, so values outside extrapolate: Lerp(10, 20, 1.5) is 25.
    return start + amount * (end - start);
}

float Remap(float value, float inputStart, float inputEnd, float outputStart, float outputEnd)
{
    // inputStart and inputEnd must differ, as their distance is the divisor. The result is not
    // clamped to the output range.
    return (value - inputStart) / (inputEnd - inputStart) * (outputEnd - outputStart) + outputStart;
}

float Wrap(float value, float min, float max)
{
    // floor, unlike truncation, also brings values below min into range: Wrap(-10, 0, 360)
    // subtracts 360 * -1 and gives 350. max itself wraps to min, and the two must differ.
    return value - (max - min) * std::floor((value - min) / (max - min));
}

Vector2 Vector2Zero() { return {0.0f, 0.0f}; }
Vector2 Vector2Add(Vector2 v1, Vector2 v2) { return {v1.x + v2.x, v1.y + v2.y}; }
Vector2 Vector2Subtract(Vector2 v1, Vector2 v2) { return {v1.x - v2.x, v1.y - v2.y}; }
Vector2 Vector2Scale(Vector2 v, float scale) { return {v.x * scale, v.y * scale}; }
float Vector2Length(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Vector2Distance(Vector2 v1, Vector2 v2) { return Vector2Length(Vector2Subtract(v1, v2)); }
float Vector2DotProduct(Vector2 v1, Vector2 v2) { return v1.x * v2.x + v1.y * v2.y; }

Vector2 Vector2Normalize(Vector2 v)
{
    const float length = Vector2Length(v);
    // A zero vector has no direction and is returned unchanged, which avoids dividing by zero.
    if (length > 0.0f) {
        return {v.x / length, v.y / length};
    }
    return v;
}

Vector2 Vector2Lerp(Vector2 v1, Vector2 v2, float amount)
{
    return {v1.x + amount * (v2.x - v1.x), v1.y + amount * (v2.y - v1.y)};
}

Vector2 Vector2Rotate(Vector2 v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vector3 Vector3Zero() { return {0.0f, 0.0f, 0.0f}; }
Vector3 Vector3One() { return {1.0f, 1.0f, 1.0f}; }
Vector3 Vector3Multiply(Vector3 v1, Vector3 v2) { return {v1.x * v2.x, v1.y * v2.y, v1.z * v2.z}; }
Vector3 Vector3Negate(Vector3 v) { return {-v.x, -v.y, -v.z}; }

float Vector3LengthSqr(Vector3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }
float Vector3Length(Vector3 v) { return std::sqrt(Vector3LengthSqr(v)); }
float Vector3Distance(Vector3 v1, Vector3 v2) { return Vector3Length(Vector3Subtract(v2, v1)); }
float Vector3DistanceSqr(Vector3 v1, Vector3 v2) { return Vector3LengthSqr(Vector3Subtract(v2, v1)); }

Vector3 Vector3Normalize(Vector3 v)
{
    const float length = Vector3Length(v);
    if (length > 0.0f) {
        const float inv = 1.0f / length;
        return {v.x * inv, v.y * inv, v.z * inv};
    }
    return v;
}

Vector3 Vector3Lerp(Vector3 v1, Vector3 v2, float amount)
{
    return {v1.x + amount * (v2.x - v1.x), v1.y + amount * (v2.y - v1.y), v1.z + amount * (v2.z - v1.z)};
}

Vector3 Vector3Min(Vector3 v1, Vector3 v2)
{
    // fmin returns the other operand when one is NaN, so a NaN component does not spread into the
    // result; Vector3Max behaves the same way with fmax.
    return {std::fmin(v1.x, v2.x), std::fmin(v1.y, v2.y), std::fmin(v1.z, v2.z)};
}

Vector3 Vector3Max(Vector3 v1, Vector3 v2)
{
    return {std::fmax(v1.x, v2.x), std::fmax(v1.y, v2.y), std::fmax(v1.z, v2.z)};
}

std::array<Vector3, 8> BoxCorners(BoundingBox box)
{
    std::array<Vector3, 8> corners{};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        // The index bits choose the side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 (binary
        // 101) is max.x, min.y, max.z.
        corners[corner] = {(corner & 1) != 0 ? box.max.x : box.min.x, (corner & 2) != 0 ? box.max.y : box.min.y,
                           (corner & 4) != 0 ? box.max.z : box.min.z};
    }
    return corners;
}

BoundingBox TransformBoundingBox(BoundingBox box, Matrix mat)
{
    // All eight corners are needed because a rotation can make any of them an extreme. The result
    // is again axis-aligned, so it can be larger than the turned box: a unit square turned 45
    // degrees gets a box about 1.414 wide.
    const std::array<Vector3, 8> corners = BoxCorners(box);
    const Vector3 first = Vector3Transform(corners[0], mat);
    // Starts from a real corner; starting from zero would stretch the result to include the
    // origin.
    BoundingBox placed{first, first};
    for (std::size_t corner = 1; corner < corners.size(); ++corner) {
        const Vector3 q = Vector3Transform(corners[corner], mat);
        placed = BoundingBox{Vector3Min(placed.min, q), Vector3Max(placed.max, q)};
    }
    return placed;
}

Vector3 Vector3RotateByAxisAngle(Vector3 v, Vector3 axis, float angle)
{
    // Rodrigues' formula: v * cos + (k x v) * sin + k * (k . v) * (1 - cos). It holds only for a
    // unit k, hence the normalising; the axis must not be zero.
    const Vector3 k = Vector3Normalize(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vector3 kxv = Vector3CrossProduct(k, v);
    const float kdv = Vector3DotProduct(k, v);
    return {v.x * c + kxv.x * s + k.x * kdv * (1.0f - c),
            v.y * c + kxv.y * s + k.y * kdv * (1.0f - c),
            v.z * c + kxv.z * s + k.z * kdv * (1.0f - c)};
}

Vector3 Vector3RotateByQuaternion(Vector3 v, Quaternion q)
{
    // q must have unit length, because QuaternionToMatrix does not normalise it.
    return Vector3Transform(v, QuaternionToMatrix(q));
}

bool Vector3Equals(Vector3 p, Vector3 q)
{
    const float eps = 0.000001f;
    auto close = [eps](float a, float b) {
        // The tolerance is absolute up to magnitude 1 and relative above it, so components near
        // 1000 may differ by about 0.001.
        return std::fabs(a - b) <= eps * std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
    };
    return close(p.x, q.x) && close(p.y, q.y) && close(p.z, q.z);
}

Matrix MatrixIdentity()
{
    // The ones fall on the diagonal whether the fields are declared row by row or column by
    // column.
    return {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
}

namespace {

// Memory-order access: a[c*4 + r] is row r, column c.
void toArray(const Matrix& m, float a[16])
{
    a[0] = m.m0; a[1] = m.m1; a[2] = m.m2; a[3] = m.m3;
    a[4] = m.m4; a[5] = m.m5; a[6] = m.m6; a[7] = m.m7;
    a[8] = m.m8; a[9] = m.m9; a[10] = m.m10; a[11] = m.m11;
    a[12] = m.m12; a[13] = m.m13; a[14] = m.m14; a[15] = m.m15;
}

Matrix fromArray(const float a[16])
{
    Matrix m;
    m.m0 = a[0]; m.m1 = a[1]; m.m2 = a[2]; m.m3 = a[3];
    m.m4 = a[4]; m.m5 = a[5]; m.m6 = a[6]; m.m7 = a[7];
    m.m8 = a[8]; m.m9 = a[9]; m.m10 = a[10]; m.m11 = a[11];
    m.m12 = a[12]; m.m13 = a[13]; m.m14 = a[14]; m.m15 = a[15];
    return m;
}

}  // namespace

void MatrixToFloatV(Matrix mat, float out[16])
{
    // Writes column by column with the translation in out[12..14], the order OpenGL takes for a
    // matrix uniform without transposing.
    toArray(mat, out);
}

Matrix MatrixMultiply(Matrix left, Matrix right)
{
    // Result = right · left: a point goes through `left` first.
    float l[16];
    float r[16];
    float o[16];
    toArray(left, l);
    toArray(right, r);
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            // Order matters: scaling by 2 as left and translating x by 1 as right sends x = 1 to
            // 3, while the swapped call gives 4.
            o[c * 4 + row] = r[0 * 4 + row] * l[c * 4 + 0] + r[1 * 4 + row] * l[c * 4 + 1] +
                             r[2 * 4 + row] * l[c * 4 + 2] + r[3 * 4 + row] * l[c * 4 + 3];
        }
    }
    return fromArray(o);
}

Matrix MatrixTranspose(Matrix m)
{
    // The braces fill the fields in their declaration order, not by the names listed here, so this
    // result depends on how Matrix is declared. Reordering its fields changes what this function
    // returns.
    return {m.m0, m.m1, m.m2, m.m3, m.m4, m.m5, m.m6, m.m7, m.m8, m.m9, m.m10, m.m11, m.m12, m.m13, m.m14, m.m15};
}

float MatrixDeterminant(Matrix mat)
{
    float a[16];
    toArray(mat, a);
    auto e = [&a](int r, int c) { return a[c * 4 + r]; };
    float det = 0.0f;
    for (int c = 0; c < 4; ++c) {
        // Cofactor expansion along row 0.
        float minor[9];
        int k = 0;
        for (int r = 1; r < 4; ++r) {
            for (int cc = 0; cc < 4; ++cc) {
                if (cc != c) {
                    // Collects the 3x3 block left after dropping row 0 and column c, row by row,
                    // so minor[3..5] is its middle row.
                    minor[k++] = e(r, cc);
                }
            }
        }
        const float m3 = minor[0] * (minor[4] * minor[8] - minor[5] * minor[7]) -
                         minor[1] * (minor[3] * minor[8] - minor[5] * minor[6]) +
                         minor[2] * (minor[3] * minor[7] - minor[4] * minor[6]);
        // Cofactor signs alternate along the row: plus, minus, plus, minus.
        det += ((c % 2 == 0) ? 1.0f : -1.0f) * e(0, c) * m3;
    }
    return det;
}

Matrix MatrixInvert(Matrix mat)
{
    // Gauss-Jordan elimination with partial pivoting on a row-major copy.
    float a[16];
    toArray(mat, a);
    float m[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m[r][c] = a[c * 4 + r];
            // The right half starts as the identity. Every row operation that turns the left half
            // into the identity is applied to it too, which leaves the inverse there.
            m[r][c + 4] = (r == c) ? 1.0f : 0.0f;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            // Taking the largest entry in the column limits rounding error and copes with a zero
            // on the diagonal, as in a matrix that swaps x and y.
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) {
                pivot = r;
            }
        }
        if (pivot != col) {
            for (int c = 0; c < 8; ++c) {
                const float t = m[col][c];
                m[col][c] = m[pivot][c];
                m[pivot][c] = t;
            }
        }
        // The matrix must be invertible: for a singular one the pivot can be zero, and infinities
        // and NaN then spread through the result.
        const float inv = 1.0f / m[col][col];
        for (int c = 0; c < 8; ++c) {
            m[col][c] *= inv;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != col) {
                // The factor is saved first because the loop below overwrites m[r][col].
                const float f = m[r][col];
                for (int c = 0; c < 8; ++c) {
                    m[r][c] -= f * m[col][c];
                }
            }
        }
    }
    float o[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            o[c * 4 + r] = m[r][c + 4];
        }
    }
    return fromArray(o);
}

Matrix MatrixTranslate(float x, float y, float z)
{
    Matrix m = MatrixIdentity();
    m.m12 = x;
    m.m13 = y;
    m.m14 = z;
    return m;
}

Matrix MatrixScale(float x, float y, float z)
{
    Matrix m = MatrixIdentity();
    m.m0 = x;
    m.m5 = y;
    m.m10 = z;
    return m;
}

Matrix MatrixRotate(Vector3 axis, float angle)
{
    const Vector3 k = Vector3Normalize(axis);
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    Matrix m = MatrixIdentity();
    // The matrix form of the formula in Vector3RotateByAxisAngle, filled column by column: m0..m2
    // is where the x axis goes, m4..m6 the y axis and m8..m10 the z axis.
    m.m0 = k.x * k.x * t + c;
    m.m1 = k.y * k.x * t + k.z * s;
    m.m2 = k.z * k.x * t - k.y * s;
    m.m4 = k.x * k.y * t - k.z * s;
    m.m5 = k.y * k.y * t + c;
    m.m6 = k.z * k.y * t + k.x * s;
    m.m8 = k.x * k.z * t + k.y * s;
    m.m9 = k.y * k.z * t - k.x * s;
    m.m10 = k.z * k.z * t + c;
    return m;
}

Matrix MatrixRotateX(float angle)
{
    Matrix m = MatrixIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m5 = c;
    m.m6 = s;
    m.m9 = -s;
    m.m10 = c;
    return m;
}

Matrix MatrixRotateY(float angle)
{
    Matrix m = MatrixIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m0 = c;
    m.m2 = -s;
    m.m8 = s;
    m.m10 = c;
    return m;
}

Matrix MatrixRotateZ(float angle)
{
    Matrix m = MatrixIdentity();
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.m0 = c;
    m.m1 = s;
    m.m4 = -s;
    m.m5 = c;
    return m;
}

Matrix MatrixRotateXYZ(Vector3 angle)
{
    // MatrixMultiply applies its left operand first, so a point turns about x, then y, then z, all
    // three being the fixed axes.
    return MatrixMultiply(MatrixMultiply(MatrixRotateX(angle.x), MatrixRotateY(angle.y)), MatrixRotateZ(angle.z));
}

Matrix MatrixFrustum(double left, double right, double bottom, double top, double nearPlane, double farPlane)
{
    const double rl = right - left;
    const double tb = top - bottom;
    const double fn = farPlane - nearPlane;
    // Starts from zeros, not the identity, because m15 must be 0 for w to come out as exactly -z.
    Matrix m{};
    m.m0 = static_cast<float>(nearPlane * 2.0 / rl);
    m.m5 = static_cast<float>(nearPlane * 2.0 / tb);
    m.m8 = static_cast<float>((right + left) / rl);
    m.m9 = static_cast<float>((top + bottom) / tb);
    m.m10 = static_cast<float>(-(farPlane + nearPlane) / fn);
    // Puts -z into w, so the later division by w shrinks distant points. With m10 and m14, depth
    // runs from -1 at the near plane to 1 at the far one: for near 1 and far 3 they are -2 and -3,
    // so z = -3 gives 3 / 3 = 1.
    m.m11 = -1.0f;
    m.m14 = static_cast<float>(-(farPlane * nearPlane * 2.0) / fn);
    return m;
}

Matrix MatrixPerspective(double fovY, double aspect, double nearPlane, double farPlane)
{
    // fovY is the full vertical angle, so half of it lies on each side of the axis: at 90 degrees
    // and near 0.1, top is 0.1. aspect is width over height.
    const double top = nearPlane * std::tan(fovY * 0.5);
    const double right = top * aspect;
    return MatrixFrustum(-right, right, -top, top, nearPlane, farPlane);
}

Matrix MatrixOrtho(double left, double right, double bottom, double top, double nearPlane, double farPlane)
{
    const double rl = right - left;
    const double tb = top - bottom;
    const double fn = farPlane - nearPlane;
    Matrix m = MatrixIdentity();
    // Maps each range onto -1..1. With left 0 and right 800, m0 is 0.0025 and m12 is -1, so x =
    // 800 lands on 1. Passing bottom greater than top flips y. Opposite bounds must differ.
    m.m0 = static_cast<float>(2.0 / rl);
    m.m5 = static_cast<float>(2.0 / tb);
    m.m10 = static_cast<float>(-2.0 / fn);
    m.m12 = static_cast<float>(-(left + right) / rl);
    m.m13 = static_cast<float>(-(top + bottom) / tb);
    m.m14 = static_cast<float>(-(farPlane + nearPlane) / fn);
    return m;
}

Matrix MatrixLookAt(Vector3 eye, Vector3 target, Vector3 up)
{
    // z points from the target back to the eye, so the view looks along -z. eye and target must
    // differ, and up must not be parallel to the line between them, or the cross product below is
    // zero and the view collapses.
    const Vector3 z = Vector3Normalize(Vector3Subtract(eye, target));
    const Vector3 x = Vector3Normalize(Vector3CrossProduct(up, z));
    // z and x are already perpendicular unit vectors, so y needs no normalising.
    const Vector3 y = Vector3CrossProduct(z, x);
    Matrix m = MatrixIdentity();
    m.m0 = x.x;
    m.m4 = x.y;
    m.m8 = x.z;
    m.m1 = y.x;
    m.m5 = y.y;
    m.m9 = y.z;
    m.m2 = z.x;
    m.m6 = z.y;
    m.m10 = z.z;
    // The axes are stored as rows, which undoes the camera's rotation; these dot products then
    // move the eye to the origin.
    m.m12 = -Vector3DotProduct(x, eye);
    m.m13 = -Vector3DotProduct(y, eye);
    m.m14 = -Vector3DotProduct(z, eye);
    return m;
}

Quaternion QuaternionIdentity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }

Quaternion QuaternionNormalize(Quaternion q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length == 0.0f) {
        return q;
    }
    const float inv = 1.0f / length;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

Quaternion QuaternionMultiply(Quaternion a, Quaternion b)
{
    // Hamilton product: the result turns by b first and then by a, the reverse of MatrixMultiply's
    // argument order.
    return {a.x * b.w + a.w * b.x + a.y * b.z - a.z * b.y,
            a.y * b.w + a.w * b.y + a.z * b.x - a.x * b.z,
            a.z * b.w + a.w * b.z + a.x * b.y - a.y * b.x,
            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion QuaternionFromAxisAngle(Vector3 axis, float angle)
{
    const Vector3 k = Vector3Normalize(axis);
    // Vector3Normalize hands a zero axis back unchanged, so the exact comparison catches it and no
    // rotation results.
    if (Vector3Length(k) == 0.0f) {
        return QuaternionIdentity();
    }
    // A quaternion stores half the angle: a half turn about z gives (0, 0, 1, 0).
    const float s = std::sin(angle * 0.5f);
    return QuaternionNormalize({k.x * s, k.y * s, k.z * s, std::cos(angle * 0.5f)});
}

Quaternion QuaternionFromMatrix(Matrix m)
{
    // The upper 3x3 part must be a pure rotation without scale; translation is ignored. The trace
    // then equals 4w² - 1, so a positive one means w is large enough to divide by.
    const float trace = m.m0 + m.m5 + m.m10;
    Quaternion q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m.m6 - m.m9) / s, (m.m8 - m.m2) / s, (m.m1 - m.m4) / s, 0.25f * s};
    } else if (m.m0 > m.m5 && m.m0 > m.m10) {
        // Otherwise the largest diagonal entry picks the largest of x, y and z, which keeps s away
        // from zero. A half turn about x has diagonal 1, -1, -1: s is 4, x is 1 and the rest are
        // 0.
        const float s = std::sqrt(1.0f + m.m0 - m.m5 - m.m10) * 2.0f;
        q = {0.25f * s, (m.m4 + m.m1) / s, (m.m8 + m.m2) / s, (m.m6 - m.m9) / s};
    } else if (m.m5 > m.m10) {
        const float s = std::sqrt(1.0f + m.m5 - m.m0 - m.m10) * 2.0f;
        q = {(m.m4 + m.m1) / s, 0.25f * s, (m.m9 + m.m6) / s, (m.m8 - m.m2) / s};
    } else {
        const float s = std::sqrt(1.0f + m.m10 - m.m0 - m.m5) * 2.0f;
        q = {(m.m8 + m.m2) / s, (m.m9 + m.m6) / s, 0.25f * s, (m.m1 - m.m4) / s};
    }
    return QuaternionNormalize(q);
}

Matrix QuaternionToMatrix(Quaternion q)
{
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    Matrix m = MatrixIdentity();
    // These terms assume a unit quaternion. With (0, 0, 2, 0), zz is 4 and m0 becomes -7 instead
    // of the -1 of a half turn, so normalise first.
    m.m0 = 1.0f - 2.0f * (yy + zz);
    m.m1 = 2.0f * (xy + wz);
    m.m2 = 2.0f * (xz - wy);
    m.m4 = 2.0f * (xy - wz);
    m.m5 = 1.0f - 2.0f * (xx + zz);
    m.m6 = 2.0f * (yz + wx);
    m.m8 = 2.0f * (xz + wy);
    m.m9 = 2.0f * (yz - wx);
    m.m10 = 1.0f - 2.0f * (xx + yy);
    return m;
}
