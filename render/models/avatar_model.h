#pragma once
// One drawn human figure: a skinned mesh in three slots (body, head, first-person
// arms), rebuilt only when its outfit changes and posed and skinned on every call.
// Uploading and skinning touch GPU buffers: main thread only.

#include <array>
#include <cstdint>
#include <vector>

#include "gfx/types.h"
#include "render/mesh/mesh_builder.h"
#include "render/models/avatar_rig.h"
#include "render/models/avatar_skin_plan.h"
#include "render/models/hand_weapon_pose.h"
#include "render/models/skinned_mesh_builder.h"
#include "sim/characters/character_state.h"

namespace korvale {

struct Bandit;
struct DriverControlsPose;
struct PosedSkeleton;

// One uploaded mesh with the rest-pose lists it is skinned from.
struct AvatarMeshSlot {
    Model model{};                        // one dynamic mesh; all zero when empty
    std::vector<MeshVertex> restVertices; // rest positions and normals, with the near-eye marks
    std::vector<SkinBinding> bindings;    // one per rest vertex
    int32_t shoulderFolds = 0;            // triangles folded inside out at the shoulders, last driver skin
    int32_t handFolds = 0;                // the same at the hands
    AvatarSkinPlan plan;                  // set by upload

    bool hasMesh() const { return model.meshCount > 0; }
    // Replaces the slot with the builder's lists, uploaded dynamic with shader on every
    // material. marks: extra = -1 on the vertices near the eyes (head, neck, shoulders,
    // upper trunk), else 0; without marks every extra is 0.
    void upload(const SkinnedMeshBuilder& builder, Shader shader, bool marks);
    // Poses the rest lists by the 19 joint matrices into the mesh's CPU arrays and GPU
    // position and normal buffers. curlHands closes the fingers; driverMode lowers the
    // wrists by the blend value, blends arm joints as dual quaternions and counts folds.
    // Nothing for an empty slot.
    void skin(const std::array<Matrix, avatarJointCount>& joints, bool curlHands, bool driverMode);
    // Unloads the model once and empties both lists.
    void release();
};

// A figure's models and what its last call worked out. Starts empty with its key
// invalid; the first buildAvatarModel builds.
struct AvatarModel {
    AvatarMeshSlot body;
    AvatarMeshSlot head;
    AvatarMeshSlot arms;                  // first-person arms: only arm triangles, never marked
    int32_t variant = -1;                 // key: -1 players, else the raider outfit 0..2
    std::array<int32_t, clothingSlotCount> clothing{};  // key: the worn item kinds
    bool keyValid = false;
    float groundLift = 0.0f;              // metres the posed figure is raised to touch y = 0
    HandWeaponPose handWeapon;
    Matrix lamp = MatrixIdentity();       // identity rotation, the lamp point as translation
    float lampGripGap = 0.0f;             // metres between the hand's grip and the lamp's handle
    bool lampHeld = false;
    std::array<Vector3, 4> contacts{};    // posed ground contacts, without the lift; first contactCount used
    int32_t contactCount = 0;             // 0..4
};

// Rebuilds the meshes when a clothing kind or the variant changed, then poses (the
// raider pose with a raider, else the character pose), lifts onto the ground, poses a
// carried lamp or held weapon, skins the slots and records the ground contacts.
// time: seconds of the caller's clock; verticalMotion: 0.1 while moving vertically,
// else 0; pitch: look pitch (radians); raider and controls may be null.
void buildAvatarModel(AvatarModel& model, const CharacterState& state, Shader shader, bool seated,
                      bool firstPersonArms, float time, float verticalMotion, float pitch, bool carriesLamp,
                      int32_t variant, const Bandit* raider, int seatLegStyle, const DriverControlsPose* controls);

// Unloads every slot; the model is as new.
void releaseAvatarModel(AvatarModel& model);

// The lowest posed height of the rig's 28 contact points (toes, heels, knees, hands,
// buttocks, seat, hips, chest, back, shoulders, head); the ground lift is its negation.
float lowestContactHeight(const PosedSkeleton& skeleton);

}  // namespace korvale
