#pragma once
// Where the player's eyes are, found from the same posed body the renderer draws so
// that cameras, aim rays and measurements agree with the picture, and how a seated
// body sits in its seat.

#include <cstdint>
#include <limits>

#include "gfx/types.h"
#include "world/vec.h"

namespace korvale {

struct PosedSkeleton;
struct World;

// A seated body measured against its vehicle, in the vehicle's frame (x right, y up,
// z back), metres. A call that does not measure leaves it as constructed.
struct VehicleViewReport {
    bool ok = false;      // measured, both models had vertices and everything stayed finite
    bool finite = true;   // every vehicle-local point was finite
    int32_t legVertices = 0;
    int32_t headVertices = 0;
    int32_t headRoofSamples = 0;
    int32_t shoulderFolds = 0;
    int32_t handFolds = 0;
    float posedLegMinY = 0.0f;
    float posedHeadMaxY = 0.0f;
    float legMinZ = 0.0f;
    float legMaxZ = 0.0f;
    float headMaxZ = 0.0f;
    float minClearance = 0.0f;  // head to the cloth top; +infinity for a low seat until a sample
    Vec3 tightPoint;            // vehicle-local point of the smallest clearance
};

// The posed rest eye point (0, 1.616, -0.094) bound to the head, in the body's model frame.
Vector3 posedEyePoint(const PosedSkeleton& skeleton);

// Carries a posed seated body's model space into its seat, relative to the render
// origin: a build's seat part (assembly 0 needs a jeep-mounted part), else the built-in
// jeep's driver seat frame, the passenger seat (assembly 0, part -1) 0.86 m to +x.
Matrix seatBodyTransform(const World& world, const PosedSkeleton& skeleton, int32_t assemblyId, int32_t partId,
                         int32_t slot);

// The underside of the low car's cloth top and its bows at vehicle-local (x, z),
// metres; +infinity where there is no top overhead.
float softTopUndersideHeight(float x, float z);

}  // namespace korvale
