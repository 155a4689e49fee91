#pragma once
// Vector and matrix helpers in single precision. Matrices are column-vector
// transforms; MatrixMultiply(left, right) applies `left` first, then `right`
// (right · left in column notation), so MatrixMultiply(view, projection) is the
// usual view-projection. The small vector operations are defined here so that per-vertex
// loops (mesh ray tests, transforms) inline them; the build forbids contraction, so their
// results are those of an out-of-line call.

#include <array>

#include "gfx/types.h"

float Clamp(float value, float min, float max);
float Lerp(float start, float end, float amount);
float Remap(float value, float inputStart, float inputEnd, float outputStart, float outputEnd);
// Wraps value into [min, max).
float Wrap(float value, float min, float max);

Vector2 Vector2Zero();
Vector2 Vector2Add(Vector2 v1, Vector2 v2);
Vector2 Vector2Subtract(Vector2 v1, Vector2 v2);
Vector2 Vector2Scale(Vector2 v, float scale);
float Vector2Length(Vector2 v);
float Vector2Distance(Vector2 v1, Vector2 v2);
float Vector2DotProduct(Vector2 v1, Vector2 v2);
// Zero stays zero.
Vector2 Vector2Normalize(Vector2 v);
Vector2 Vector2Lerp(Vector2 v1, Vector2 v2, float amount);
Vector2 Vector2Rotate(Vector2 v, float angle);

Vector3 Vector3Zero();
Vector3 Vector3One();
inline Vector3 Vector3Add(Vector3 v1, Vector3 v2) { return {v1.x + v2.x, v1.y + v2.y, v1.z + v2.z}; }
inline Vector3 Vector3Subtract(Vector3 v1, Vector3 v2) { return {v1.x - v2.x, v1.y - v2.y, v1.z - v2.z}; }
inline Vector3 Vector3Scale(Vector3 v, float scalar) { return {v.x * scalar, v.y * scalar, v.z * scalar}; }
Vector3 Vector3Multiply(Vector3 v1, Vector3 v2);
Vector3 Vector3Negate(Vector3 v);
inline Vector3 Vector3CrossProduct(Vector3 v1, Vector3 v2)
{
    return {v1.y * v2.z - v1.z * v2.y, v1.z * v2.x - v1.x * v2.z, v1.x * v2.y - v1.y * v2.x};
}
inline float Vector3DotProduct(Vector3 v1, Vector3 v2) { return v1.x * v2.x + v1.y * v2.y + v1.z * v2.z; }
float Vector3Length(Vector3 v);
float Vector3LengthSqr(Vector3 v);
float Vector3Distance(Vector3 v1, Vector3 v2);
float Vector3DistanceSqr(Vector3 v1, Vector3 v2);
// Zero stays zero.
Vector3 Vector3Normalize(Vector3 v);
Vector3 Vector3Lerp(Vector3 v1, Vector3 v2, float amount);
Vector3 Vector3Min(Vector3 v1, Vector3 v2);
Vector3 Vector3Max(Vector3 v1, Vector3 v2);
// Point transform: rotation, scale and translation of mat.
inline Vector3 Vector3Transform(Vector3 v, Matrix mat)
{
    return {mat.m0 * v.x + mat.m4 * v.y + mat.m8 * v.z + mat.m12, mat.m1 * v.x + mat.m5 * v.y + mat.m9 * v.z + mat.m13,
            mat.m2 * v.x + mat.m6 * v.y + mat.m10 * v.z + mat.m14};
}
// Rodrigues rotation of v about axis (normalised here) by angle radians.
Vector3 Vector3RotateByAxisAngle(Vector3 v, Vector3 axis, float angle);
Vector3 Vector3RotateByQuaternion(Vector3 v, Quaternion q);
bool Vector3Equals(Vector3 p, Vector3 q);

// The eight corners of box: bit 0 of the index takes max.x, bit 1 max.y, bit 2 max.z.
std::array<Vector3, 8> BoxCorners(BoundingBox box);
// The axis-aligned box around the corners of box carried by mat, so that a rotated box
// still gets min <= max.
BoundingBox TransformBoundingBox(BoundingBox box, Matrix mat);

Matrix MatrixIdentity();
Matrix MatrixMultiply(Matrix left, Matrix right);
Matrix MatrixTranspose(Matrix mat);
// A singular matrix gives non-finite elements.
Matrix MatrixInvert(Matrix mat);
float MatrixDeterminant(Matrix mat);
Matrix MatrixTranslate(float x, float y, float z);
Matrix MatrixScale(float x, float y, float z);
// Right-handed rotation by angle radians about axis (normalised here).
Matrix MatrixRotate(Vector3 axis, float angle);
Matrix MatrixRotateX(float angle);
Matrix MatrixRotateY(float angle);
Matrix MatrixRotateZ(float angle);
// Rotation about X, then Y, then Z by the components of angle (radians).
Matrix MatrixRotateXYZ(Vector3 angle);
Matrix MatrixFrustum(double left, double right, double bottom, double top, double nearPlane, double farPlane);
// fovY in radians.
Matrix MatrixPerspective(double fovY, double aspect, double nearPlane, double farPlane);
Matrix MatrixOrtho(double left, double right, double bottom, double top, double nearPlane, double farPlane);
Matrix MatrixLookAt(Vector3 eye, Vector3 target, Vector3 up);
// Elements in memory order m0..m15.
void MatrixToFloatV(Matrix mat, float out[16]);

Quaternion QuaternionIdentity();
Quaternion QuaternionNormalize(Quaternion q);
Quaternion QuaternionMultiply(Quaternion q1, Quaternion q2);
Quaternion QuaternionFromAxisAngle(Vector3 axis, float angle);
Quaternion QuaternionFromMatrix(Matrix mat);
Matrix QuaternionToMatrix(Quaternion q);
