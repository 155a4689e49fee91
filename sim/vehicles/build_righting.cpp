// Checks run in a fixed order and the first failure answers. The new height and the
// wall test only read the World, so the build is written once, after the last check.
// Heights are the terrain's without roads: a road surface is never thick enough to
// matter for a build lying on its side.

#include <algorithm>
#include <cmath>
#include <string>

#include "sim/construction/part.h"
#include "sim/vehicles/drivetrain.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float rightingReach = 8.0f;         // metres from the player to the build origin
constexpr double settledSpeed = 1.0;          // m/s
constexpr double settledSpin = 0.8;           // rad/s
constexpr double uprightUpY = 0.5;            // up axis y above this counts as upright
constexpr float noHeight = -10000.0f;         // metres; no wheel or corner set a height
constexpr float wheelClearance = 0.14f;       // metres below a wheel's rim
constexpr float cornerClearance = 0.05f;      // metres below a body corner
constexpr float cornerWallRadius = 0.2f;      // metres around each body corner

}  // namespace

bool World::rightBuild(int32_t buildId, std::string& message)
{
    message.clear();
    Assembly* build = findAssembly(buildId);
    if (build == nullptr) {
        message = "Select a custom vehicle.";
        return false;
    }
    if (build->hitched || hasTrailerHitchedTo(buildId)) {
        message = "Disconnect the towing joints before righting this vehicle.";
        return false;
    }
    if (isPlayerSeated() || isVehicleOccupied(buildId)) {
        message = "Everyone must leave the vehicle before righting it.";
        return false;
    }
    if (!(static_cast<float>(length(playerPosition - build->position)) <= rightingReach)) {
        message = "Stand within 8 m of the build.";
        return false;
    }
    if (!(length(build->velocity) <= settledSpeed) || !(length(build->angularVelocity) <= settledSpin)) {
        message = "Wait for the build to settle.";
        return false;
    }
    if (rotateYawPitchRoll(build->yaw, build->pitch, build->roll, Vec3{0.0, 1.0, 0.0}).y > uprightUpY) {
        message = "The build is already upright.";
        return false;
    }

    const double x = build->position.x;
    const double z = build->position.z;
    const float yaw = build->yaw;
    const DrivetrainModel model = buildDrivetrainModel(buildId, true);
    float height = noHeight;
    for (const DrivetrainWheel& wheel : model.wheels) {
        const Vec3 q = rotateYawPitchRoll(yaw, 0.0f, 0.0f, wheel.centre);
        const float rim = terrainHeight(seed, generation, x + q.x, z + q.z) + wheel.radius + wheelClearance;
        height = std::max(height, static_cast<float>(rim - q.y));
    }
    for (const ContactPoint& corner : model.contactPoints) {
        const Vec3 q = rotateYawPitchRoll(yaw, 0.0f, 0.0f, corner.point);
        const float ground = terrainHeight(seed, generation, x + q.x, z + q.z) + cornerClearance;
        height = std::max(height, static_cast<float>(ground - q.y));
    }
    for (const ContactPoint& corner : model.contactPoints) {
        const Vec3 q = rotateYawPitchRoll(yaw, 0.0f, 0.0f, corner.point);
        if (touchesStructureWalls(x + q.x, z + q.z, cornerWallRadius)) {
            message = "Move the build clear of buildings before recovery.";
            return false;
        }
    }

    if (height > noHeight) {
        build->position.y = height;
    }
    build->pitch = 0.0f;
    build->roll = 0.0f;
    build->velocity = Vec3{};
    build->angularVelocity = Vec3{};
    build->speed = 0.0f;
    build->groundedWheels = 0;
    build->settled = false;
    return true;
}

}  // namespace korvale
