#pragma once
// The wildlife rig record. A rigid rig is thirteen part models, each drawn under
// its own joint; a skinned rig is one closed weighted mesh in part slot 0 that
// applyPose bends on the CPU. Model frame: y up, head toward -z, +x the animal's
// right, metres.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/models/model_entry.h"

namespace korvale {

struct WildlifeAnimal;

// Parts (and skeleton joints): 0 torso, 1 head, 2 left ear, 3 right ear, 4 tail,
// then for legs 0..3 (front right, front left, hind right, hind left) the upper
// (5, 7, 9, 11) and lower (6, 8, 10, 12) segment.
constexpr std::size_t creatureRigPartCount = 13;

// One vertex of a skinned rig.
struct RigVertex {
    Vector3 position{};  // rest position, model frame
    int32_t bone0 = 0;   // primary joint 0..12
    int32_t bone1 = 0;   // secondary joint; equal to bone0 for a rigid vertex
    float weight = 0;    // of bone1, 0..1; bone0 gets 1 - weight
    Color color{};       // R, G, B, A
};

// One face of a skinned rig: vertex indices and the material kind (19 fur, 7
// glossy details). Face f is vertices 3f..3f+2 of the drawn mesh.
struct RigFace {
    int32_t i0 = 0;
    int32_t i1 = 0;
    int32_t i2 = 0;
    int32_t kind = 19;
};

// Every animal field the skinned pose reads. A dead animal's pose is that of the
// state, speed and state timer it died in, so those belong to the key as well.
// The initial values are ones no animal takes, so the first pose always runs.
struct CreaturePoseKey {
    float gaitPhase = -100;
    float speed = -100;
    float stateTimer = -100;
    float corpseAge = -100;
    int32_t state = -1;
    float speedAtDeath = -100;
    float stateTimerAtDeath = -100;
    int32_t stateAtDeath = -1;
    bool operator==(const CreaturePoseKey&) const = default;
};

// The pose inputs of one animal.
CreaturePoseKey creaturePoseKey(const WildlifeAnimal& animal);

struct CreatureRig {
    // One slot per part; a rigid rig fills all 13, the skinned rig only slot 0.
    // The models belong to whoever owns the rig, which unloads them once.
    std::array<ModelEntry, creatureRigPartCount> parts{};
    // Each part's origin in its parent part's frame (ears: head; lower legs: upper
    // leg; others: torso); entry 0 is (0, 0, 0).
    std::array<Vector3, creatureRigPartCount> partPivots{};
    std::vector<RigVertex> vertices;       // skinned rig only
    std::vector<RigFace> faces;            // skinned rig only; the shell comes first
    std::vector<Vector3> posedPositions;   // one per vertex: the last pose applied
    std::array<Vector3, creatureRigPartCount> bonePivots{};  // rest joint points, model frame
    uint64_t shellFaceCount = 0;           // leading faces that form the closed fur shell
    int32_t poseUpdates = 0;               // skinning updates done so far
    CreaturePoseKey lastPoseKey;

    // Frees the posed positions, faces and vertices, in that order.
    void releaseSkin();
    // Bends the skinned mesh to the animal's skeleton and rewrites the positions
    // and flat normals of part slot 0 (CPU arrays and GPU buffers). Nothing when the
    // animal's pose key equals the last one applied. Main thread only.
    void applyPose(const WildlifeAnimal& animal);
};

}  // namespace korvale
