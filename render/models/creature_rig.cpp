/*
 * Poses a skinned creature on the CPU and sends the result to the drawn mesh. The animal's pose
 * fields are packed into a key, and an unchanged key ends the work early. Otherwise the skeleton
 * yields one frame per joint, each vertex is blended between at most two joints, and the faces are
 * expanded into unshared corners with fresh flat normals. Vertices, faces and bone pivots must be
 * filled before the first pose.
 */
#include "render/models/creature_rig.h"

#include <cassert>
#include <cmath>

#include "gfx/mesh.h"
#include "render/mesh/mesh_math.h"
#include "sim/creatures/creature_skeleton.h"

namespace korvale {

namespace {

// A joint frame in single precision: axes as columns, origin as translation.
Matrix jointMatrix(const JointFrame& frame)
{
    // Column-major layout: m0 to m2 hold the x axis. m3, m7 and m11 stay zero from the
    // initialiser, which keeps the transform affine.
    Matrix m{};
    m.m0 = static_cast<float>(frame.xAxis.x);
    m.m1 = static_cast<float>(frame.xAxis.y);
    m.m2 = static_cast<float>(frame.xAxis.z);
    m.m4 = static_cast<float>(frame.yAxis.x);
    m.m5 = static_cast<float>(frame.yAxis.y);
    m.m6 = static_cast<float>(frame.yAxis.z);
    m.m8 = static_cast<float>(frame.zAxis.x);
    m.m9 = static_cast<float>(frame.zAxis.y);
    m.m10 = static_cast<float>(frame.zAxis.z);
    m.m12 = static_cast<float>(frame.origin.x);
    m.m13 = static_cast<float>(frame.origin.y);
    m.m14 = static_cast<float>(frame.origin.z);
    m.m15 = 1.0f;
    return m;
}

}  // namespace

CreaturePoseKey creaturePoseKey(const WildlifeAnimal& animal)
{
    CreaturePoseKey key;
    key.gaitPhase = animal.gaitPhase;
    key.speed = animal.speed;
    key.stateTimer = animal.stateTimer;
    key.corpseAge = animal.corpseAge;
    key.state = animal.state;
    key.speedAtDeath = animal.speedAtDeath;
    key.stateTimerAtDeath = animal.stateTimerAtDeath;
    key.stateAtDeath = animal.stateAtDeath;
    return key;
}

void CreatureRig::releaseSkin()
{
    // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
    std::vector<Vector3>().swap(posedPositions);
    std::vector<RigFace>().swap(faces);
    std::vector<RigVertex>().swap(vertices);
}

void CreatureRig::applyPose(const WildlifeAnimal& animal)
{
    const CreaturePoseKey key = creaturePoseKey(animal);
    if (key == lastPoseKey) {
        return;
    }
    std::array<JointFrame, creatureJointCount> frames;
    creatureSkeleton(frames, animal);
    std::array<Matrix, creatureJointCount> joints;
    for (std::size_t j = 0; j < creatureJointCount; ++j) {
        joints[j] = jointMatrix(frames[j]);
    }

    posedPositions.resize(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const RigVertex& v = vertices[i];
        const auto b0 = static_cast<std::size_t>(v.bone0);
        // Subtracting the rest pivot makes the position an offset from the joint, so the joint's
        // matrix rotates it about that point and then moves it to the posed origin.
        Vector3 p = detail::transformPoint(joints[b0], detail::sub(v.position, bonePivots[b0]));
        if (v.bone1 != v.bone0) {
            const auto b1 = static_cast<std::size_t>(v.bone1);
            const Vector3 q = detail::transformPoint(joints[b1], detail::sub(v.position, bonePivots[b1]));
            // Linear blend p + (q - p) * weight: a weight of 0.25 gives 0.75 p + 0.25 q.
            p = detail::add(p, detail::scale(detail::sub(q, p), v.weight));
        }
        posedPositions[i] = p;
    }

    // With no mesh in slot 0, only posedPositions is updated.
    Mesh* mesh = parts[0].model.meshCount > 0 ? &parts[0].model.meshes[0] : nullptr;
    if (mesh != nullptr && mesh->vertices != nullptr && mesh->normals != nullptr) {
        assert(static_cast<std::size_t>(mesh->vertexCount) == faces.size() * 3);
        float* positions = mesh->vertices;
        float* normals = mesh->normals;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            const Vector3 a = posedPositions[static_cast<std::size_t>(faces[f].i0)];
            const Vector3 b = posedPositions[static_cast<std::size_t>(faces[f].i1)];
            const Vector3 c = posedPositions[static_cast<std::size_t>(faces[f].i2)];
            const Vector3 n = detail::faceNormal(a, b, c);
            const Vector3 corners[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                // Float index of the corner: face 2, corner 1 is vertex 7, so its floats are 21 to
                // 23.
                const std::size_t at = (3 * f + static_cast<std::size_t>(k)) * 3;
                positions[at] = corners[k].x;
                positions[at + 1] = corners[k].y;
                positions[at + 2] = corners[k].z;
                normals[at] = n.x;
                normals[at + 1] = n.y;
                normals[at + 2] = n.z;
            }
        }
        const int bytes = mesh->vertexCount * 3 * static_cast<int>(sizeof(float));
        // Buffer 0 holds positions and buffer 2 normals.
        UpdateMeshBuffer(*mesh, 0, positions, bytes, 0);
        UpdateMeshBuffer(*mesh, 2, normals, bytes, 0);
    }
    lastPoseKey = key;
    ++poseUpdates;
}

}  // namespace korvale
