// Check order, first failure wins: seating, the connection count, each connection (valid
// and not repeating an earlier one's parts and type), each part's rotation fields, each
// build's motion. A build's motion failure is written as a key=value diagnostic line
// naming the first failing field, since it mostly reaches logs; its numbers are written
// without the locale so that every machine writes the same line.

#include "sim/vehicles/motion_validation.h"

#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "sim/construction/part.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/part_pose.h"
#include "world/world.h"

namespace korvale {

namespace {

bool isWithin(float value, float low, float high)
{
    return value >= low && value <= high;  // false for NaN
}

// hypot keeps the length finite for any finite components.
double lengthOf(const Vec3& v)
{
    return std::hypot(v.x, v.y, v.z);
}

// The first motion field of the build outside its range, or null.
const char* motionFault(const Assembly& build)
{
    if (!isFinite(build.velocity)) {
        return "velocity_nonfinite";
    }
    if (!isFinite(build.angularVelocity)) {
        return "angular_nonfinite";
    }
    if (lengthOf(build.velocity) > maxStoredBuildSpeed) {
        return "linear_speed";
    }
    if (lengthOf(build.angularVelocity) > maxStoredBuildSpin) {
        return "angular_speed";
    }
    if (!std::isfinite(build.speed)) {
        return "speed_nonfinite";
    }
    if (std::fabs(static_cast<double>(build.speed)) > maxStoredBuildSpeed) {
        return "scalar_speed";
    }
    if (build.groundedWheels > maxStoredGroundedWheels) {
        return "grounded_wheels";
    }
    return nullptr;
}

// Fixed notation with six decimals, every digit of a large value, nan, inf and -inf.
void appendFixed(std::string& text, double value)
{
    if (std::isnan(value)) {
        text += "nan";
        return;
    }
    if (std::isinf(value)) {
        text += value < 0.0 ? "-inf" : "inf";
        return;
    }
    char buffer[400];  // the largest double takes 309 digits before the point
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    text.append(buffer, written.ptr);
}

void appendTriple(std::string& text, const Vec3& v)
{
    appendFixed(text, v.x);
    text += ',';
    appendFixed(text, v.y);
    text += ',';
    appendFixed(text, v.z);
}

std::string motionDiagnostic(const Assembly& build, const char* field)
{
    std::string text = "Invalid assembly motion. assembly=" + std::to_string(build.id) + " field=" + field
                       + " velocity=";
    appendTriple(text, build.velocity);
    text += " angular=";
    appendTriple(text, build.angularVelocity);
    text += " speed=";
    appendFixed(text, static_cast<double>(build.speed));
    text += " wheels=" + std::to_string(build.groundedWheels) + " hitched=" + (build.hitched ? "1" : "0")
            + " parent=" + std::to_string(build.towParentId);
    return text;
}

}  // namespace

bool isValidRotationState(const Part& part)
{
    return isWithin(part.turnAngle, -maxStoredPartAngle, maxStoredPartAngle)
        && isWithin(part.spinAngle, -maxStoredPartAngle, maxStoredPartAngle)
        && isWithin(part.steerRatio, minSteerRatio, maxSteerRatio) && part.bearingMode >= 0 && part.bearingMode <= 2
        && isWithin(part.bearingSpeed, -maxStoredBearingSpeed, maxStoredBearingSpeed)
        && isWithin(part.bearingMaxSpeed, minBearingMaxSpeed, maxBearingMaxSpeed)
        && isWithin(part.bearingMaxTorque, minBearingMaxTorque, maxBearingMaxTorque);
}

bool World::validateMechanical(std::string& message) const
{
    message.clear();
    if (!validateSeating(message)) {
        return false;
    }
    if (mechanicalLinks.size() > maxMechanicalLinks) {
        message = "Too many mechanical connections.";
        return false;
    }
    {
        const PartIndexScope index(*this);
        std::set<std::tuple<int32_t, int32_t, int32_t>> seen;
        for (const MechanicalLink& link : mechanicalLinks) {
            if (!isMechanicalConnectionValid(link) || !seen.emplace(link.fromPartId, link.toPartId, link.type).second) {
                message = "Invalid, duplicated, or detached mechanical connection.";
                return false;
            }
        }
    }
    for (const Part& part : parts) {
        if (!isValidRotationState(part)) {
            message = "Invalid rotating part state.";
            return false;
        }
    }
    for (const Assembly& build : assemblies) {
        if (const char* field = motionFault(build)) {
            message = motionDiagnostic(build, field);
            return false;
        }
    }
    return true;
}

}  // namespace korvale
