#include "render/models/avatar_model.h"

// buildAvatarModel runs the outfit build (steps that fill the body and head meshes,
// then the uploads) only when the rebuild key changed; every call then poses the rig,
// finds the ground lift from the rig's contact points, poses a carried lamp or a held
// weapon, skins the slots and bins the posed vertices touching the ground. Each
// build and pose step is a separate function called at its place below.

#include <cmath>
#include <cstddef>

#include "gfx/model.h"
#include "render/mesh/mesh_math.h"
#include "render/models/avatar_body_mesh.h"
#include "render/models/avatar_head.h"
#include "render/models/carried_lamp_arm.h"
#include "render/models/character_pose.h"
#include "render/models/driver_controls_pose.h"
#include "render/models/garment_details.h"
#include "render/models/hand_refinement.h"
#include "render/models/raider_outfit.h"
#include "render/models/raider_pose.h"
#include "render/models/worn_item_mesh.h"
#include "sim/creatures/bandit.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

struct ContactPoint {
    int32_t joint;
    Vector3 rest;
};

// Rest-pose points that can touch the ground, each carried by one joint.
constexpr ContactPoint contactPoints[28] = {
    {15, {-0.095f, 0.005f, -0.182f}}, {15, {-0.095f, 0.005f, 0.09f}},  {18, {0.095f, 0.005f, -0.182f}},
    {18, {0.095f, 0.005f, 0.09f}},    {14, {-0.095f, 0.475f, -0.051f}}, {17, {0.095f, 0.475f, -0.051f}},
    {8, {-0.317f, 0.705f, -0.023f}},  {8, {-0.317f, 0.78f, -0.051f}},  {8, {-0.3105f, 0.735f, 0.047f}},
    {8, {-0.332f, 0.761f, -0.049f}},  {12, {0.317f, 0.705f, -0.023f}}, {12, {0.317f, 0.78f, -0.051f}},
    {12, {0.3105f, 0.735f, 0.047f}},  {12, {0.332f, 0.761f, -0.049f}}, {13, {-0.095f, 0.79f, 0.096f}},
    {16, {0.095f, 0.79f, 0.096f}},    {0, {0.0f, 0.82f, 0.1f}},        {0, {-0.16f, 0.88f, 0.0f}},
    {0, {0.16f, 0.88f, 0.0f}},        {2, {0.0f, 1.28f, -0.116f}},     {2, {0.0f, 1.28f, 0.116f}},
    {5, {-0.24f, 1.34f, 0.0f}},       {5, {-0.302f, 1.31f, 0.0f}},     {9, {0.24f, 1.34f, 0.0f}},
    {9, {0.302f, 1.31f, 0.0f}},       {4, {0.0f, 1.69f, 0.1f}},        {4, {-0.09f, 1.61f, 0.0f}},
    {4, {0.09f, 1.61f, 0.0f}},
};

// Posed vertices at most this far above the lifted ground count as touching it.
constexpr float contactHeight = 0.022f;

bool isWornItemKind(int32_t kind)
{
    return kind == kindValue(ItemKind::CanvasCap) || kind == kindValue(ItemKind::WideBrimHat)
           || kind == kindValue(ItemKind::Goggles) || kind == kindValue(ItemKind::DesertScarf);
}

// Head, face and hair onto the head mesh.
void headAndHairStep(SkinnedMeshBuilder& head, const CharacterState& state) { addAvatarHead(head, state); }

// Headwear, goggles and scarf go to the head mesh.
void wornItemStep(SkinnedMeshBuilder& head, int32_t kind) { addWornItemMesh(head, kind); }

// Buttons, pockets, belts, soles and straps of the garments on the body mesh; nothing
// for an empty slot.
void garmentDetailStep(SkinnedMeshBuilder& body, int32_t kind) { addGarmentDetails(body, kind); }

// Subdivides the hand triangles so that curled fingers bend smoothly.
void handRefinementStep(SkinnedMeshBuilder& body) { refineAvatarHands(body); }

// Strips, recolours and equips both meshes for a raider outfit 0..2.
void raiderOutfitStep(SkinnedMeshBuilder& body, SkinnedMeshBuilder& head, int32_t variant)
{
    applyRaiderOutfit(body, head, variant);
}

// The raider's run, breathing and collapse.
void raiderPoseStep(PosedSkeleton& skeleton, const Bandit& raider, float time) { poseRaider(skeleton, raider, time); }

// Re-poses the right arm to hold a lamp ahead of the eyes; true when the lamp is held.
bool carriedLampStep(PosedSkeleton& skeleton, float pitch, Matrix& lamp, float& gripGap)
{
    const CarriedLampPose pose = poseCarriedLampArm(skeleton, pitch);
    lamp = pose.lamp;
    gripGap = pose.gripGap;
    return true;
}

// The machete hanging from an idle raider's right hand.
void raiderMacheteStep(HandWeaponPose& pose, PosedSkeleton& skeleton) { pose = raiderMacheteRest(skeleton); }

// Places the equipped weapon and re-poses the arms to grip it.
void handWeaponStep(HandWeaponPose& pose, PosedSkeleton& skeleton, const CharacterState& state, bool seated,
                    float pitch)
{
    computeHandWeaponPose(pose, skeleton, state, seated, pitch);
}

// The arm joints: upper arms to hands of both sides.
bool isArmJoint(int32_t joint) { return joint >= 5 && joint <= 12; }

void rebuild(AvatarModel& model, const CharacterState& state, Shader shader, bool firstPersonArms, int32_t variant)
{
    SkinnedMeshBuilder body;
    SkinnedMeshBuilder head;
    buildAvatarBodyMesh(body, head, state.clothing, false, false);
    headAndHairStep(head, state);
    for (const int32_t kind : state.clothing) {
        if (isWornItemKind(kind)) {
            wornItemStep(head, kind);
        } else {
            garmentDetailStep(body, kind);
        }
    }
    handRefinementStep(body);
    if (variant >= 0) {
        raiderOutfitStep(body, head, variant);
    }
    model.variant = variant;
    model.body.upload(body, shader, true);
    model.head.upload(head, shader, true);
    if (firstPersonArms) {
        SkinnedMeshBuilder arms;
        for (std::size_t t = 0; t + 2 < body.mesh.vertices.size(); t += 3) {
            bool arm = true;
            for (std::size_t k = t; k < t + 3; ++k) {
                const SkinBinding& b = body.bindings[k];
                arm = arm && (isArmJoint(b.jointA) || isArmJoint(b.jointB));
            }
            if (arm) {
                arms.mesh.appendTriangle(body.mesh.vertices[t], body.mesh.vertices[t + 1], body.mesh.vertices[t + 2]);
                arms.bindings.insert(arms.bindings.end(), body.bindings.begin() + static_cast<std::ptrdiff_t>(t),
                                     body.bindings.begin() + static_cast<std::ptrdiff_t>(t + 3));
            }
        }
        model.arms.upload(arms, shader, false);
    } else {
        model.arms.release();
    }
    model.clothing = state.clothing;
    model.keyValid = true;
}

void collectContacts(const AvatarMeshSlot& slot, float lift, Vector3 sums[4], int counts[4])
{
    if (!slot.hasMesh()) {
        return;
    }
    const Mesh& mesh = slot.model.meshes[0];
    for (int i = 0; i < mesh.vertexCount; ++i) {
        const Vector3 p{mesh.vertices[3 * i], mesh.vertices[3 * i + 1], mesh.vertices[3 * i + 2]};
        if (p.y + lift > contactHeight) {
            continue;
        }
        const int bin = (p.x < 0.0f ? 0 : 1) + (p.z < 0.0f ? 0 : 2);
        sums[bin] = detail::add(sums[bin], p);
        ++counts[bin];
    }
}

}  // namespace

void AvatarMeshSlot::release()
{
    if (hasMesh()) {
        UnloadModel(model);
    }
    model = Model{};
    restVertices.clear();
    bindings.clear();
    plan = AvatarSkinPlan{};
}

void AvatarMeshSlot::upload(const SkinnedMeshBuilder& builder, Shader shader, bool marks)
{
    release();
    restVertices = builder.mesh.vertices;
    for (MeshVertex& v : restVertices) {
        const Vector3 p = v.position;
        // Head, neck, shoulders and the trunk above the hips, not the arms at the sides.
        const bool nearEyes = p.y > 0.85f && (p.y > 1.12f || std::fabs(p.x) <= 0.21f);
        v.extra = marks && nearEyes ? -1.0f : 0.0f;
    }
    bindings = builder.bindings;
    plan = planAvatarSkin(restVertices, bindings);
    MeshBuilder list;
    list.vertices = restVertices;
    model = list.toModel(true);
    for (int i = 0; i < model.materialCount; ++i) {
        model.materials[i].shader = shader;
    }
}

float lowestContactHeight(const PosedSkeleton& skeleton)
{
    float lowest = 1000000.0f;
    for (const ContactPoint& point : contactPoints) {
        const Vector3 posed = detail::transformPoint(skeleton.joints[static_cast<std::size_t>(point.joint)], point.rest);
        lowest = std::fmin(lowest, posed.y);
    }
    return lowest;
}

void buildAvatarModel(AvatarModel& model, const CharacterState& state, Shader shader, bool seated,
                      bool firstPersonArms, float time, float verticalMotion, float pitch, bool carriesLamp,
                      int32_t variant, const Bandit* raider, int seatLegStyle, const DriverControlsPose* controls)
{
    if (!model.keyValid || model.clothing != state.clothing || model.variant != variant) {
        rebuild(model, state, shader, firstPersonArms, variant);
    }

    PosedSkeleton skeleton;
    if (raider != nullptr) {
        raiderPoseStep(skeleton, *raider, time);
    } else {
        poseCharacter(skeleton, state, seated, seatLegStyle, controls, time, verticalMotion);
    }
    model.groundLift = -lowestContactHeight(skeleton);

    const int posture = static_cast<int>(state.posture);
    model.lamp = MatrixIdentity();
    model.lampGripGap = 0.0f;
    model.lampHeld = false;
    if (!seated && carriesLamp && (posture == 0 || posture == 1)) {
        model.lampHeld = carriedLampStep(skeleton, pitch, model.lamp, model.lampGripGap);
        if (!model.lampHeld) {
            model.lamp = MatrixIdentity();
            model.lampGripGap = 0.0f;
        }
    }

    HandWeaponPose handWeapon;
    if (model.lampHeld || (raider != nullptr && raider->health <= 0.0f)) {
        // The identity record: nothing shown, hands open.
    } else if (raider != nullptr && state.combat.phase == CombatPhase::Idle) {
        raiderMacheteStep(handWeapon, skeleton);
    } else {
        handWeaponStep(handWeapon, skeleton, state, seated, pitch);
    }
    model.handWeapon = handWeapon;

    const bool driving = seated && controls != nullptr && controls->valid;
    const bool curlHands = handWeapon.handsClosed || model.lampHeld || driving;
    model.body.skin(skeleton.joints, curlHands, driving);
    model.arms.skin(skeleton.joints, curlHands, driving);
    model.head.skin(skeleton.joints, false, false);

    Vector3 sums[4] = {};
    int counts[4] = {0, 0, 0, 0};
    collectContacts(model.body, model.groundLift, sums, counts);
    collectContacts(model.head, model.groundLift, sums, counts);
    model.contactCount = 0;
    model.contacts = {};
    for (int bin = 0; bin < 4; ++bin) {
        if (counts[bin] > 0) {
            model.contacts[static_cast<std::size_t>(model.contactCount++)] =
                detail::scale(sums[bin], 1.0f / static_cast<float>(counts[bin]));
        }
    }
}

void releaseAvatarModel(AvatarModel& model)
{
    model.body.release();
    model.head.release();
    model.arms.release();
    model = AvatarModel{};
}

}  // namespace korvale
