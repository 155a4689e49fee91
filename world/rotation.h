#pragma once

#include "world/vec.h"

namespace korvale {

// The rotation every posed thing uses (the jeep, builds, parts, items): R = Ry(yaw) *
// Rz(roll) * Rx(pitch), i.e. pitch about x first, then roll about z, then yaw about y.
// Angles are float radians; their sines and cosines are taken in single precision and
// widened, the rest is double. Generated content depends on this exact arithmetic.
Vec3 rotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector);

// The sines and cosines of one set of angles, taken once to turn several vectors.
struct YawPitchRoll {
    double cp = 1.0, sp = 0.0;  // pitch
    double cr = 1.0, sr = 0.0;  // roll
    double cw = 1.0, sw = 0.0;  // yaw
};
YawPitchRoll yawPitchRollOf(float yaw, float pitch, float roll);
// Equal bit for bit to rotateYawPitchRoll with the angles turn was taken from.
Vec3 rotateYawPitchRoll(const YawPitchRoll& turn, const Vec3& vector);

}  // namespace korvale

namespace korvale::detail {

// R^T * vector for the same angles, undoing yaw, then roll, then pitch; no rounding.
Vec3 unrotateYawPitchRoll(float yaw, float pitch, float roll, const Vec3& vector);

// The value rounded to single precision and widened back. Out of line on purpose:
// g++ 12 at -O2 drops an inline double-to-float-to-double round trip when its SLP
// vectoriser pairs two of them, and stored poses must be rounded exactly.
double roundedToFloat(double value);
Vec3 roundedToFloat(const Vec3& value);

}  // namespace korvale::detail
