/*
 * Re-poses avatar models and works out the matrices that place them for drawing. The local steps
 * share renderer state and depend on order: updateHeldLamp settles the lamp, updateLocalAvatar
 * reads it and stores the seat, controls, position and ground lift, and placeLocalCharacter turns
 * those into the body matrix and eye point. Other players and bandits keep views in maps keyed by
 * id, and each pass clears the seen flags, chooses figures, rebuilds skins that are due, sets
 * matrices and drops leftover views. Distances are taken in render space, so renderOrigin and
 * cameraPosition must be current first.
 */
#include "render/renderer/character_instances.h"

// The characters a frame draws as avatars: the local body, the first-person rig,
// other players and bandits. Skinning is the costly part, so far figures are re-posed
// at a reduced rate and a settled corpse not at all; everything else about them (the
// model matrix, the seen flag) is redone every frame. A view lives while its figure
// is accepted and in range and is erased, with its models, the first frame it is not.

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx/math.h"
#include "render/models/character_pose.h"
#include "render/models/hand_weapon_pose.h"
#include "render/renderer/eye_points.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/placement_preview.h"
#include "render/renderer/remote_actor.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/character_state.h"
#include "sim/construction/light_sources.h"
#include "sim/creatures/bandit.h"
#include "sim/creatures/bandit_avatar.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Eye point of the unposed figure in model space, where forward is -z. The head joint's matrix
// carries it into a pose, and the first-person rig is shifted to bring it to the camera.
constexpr Vector3 restEye{0.0f, 1.616f, -0.094f};
constexpr float airborneSpeed = 0.05f;      // m/s of vertical speed that counts as moving
constexpr float airborneAmount = 0.1f;
constexpr float eyeCameraLimitSq = 0.1296f; // (0.36 m)^2: the camera is inside the head
constexpr float shotgunRigForward = 0.18f;  // metres the shotgun rig sits ahead of the eye
constexpr std::size_t maxRemoteActors = 15;
constexpr std::size_t maxBanditViews = 24;
constexpr float nearRefresh = 35.0f;        // metres: closer figures are re-posed every frame
constexpr float midRefresh = 75.0f;
constexpr float snapHeight = 0.04f;         // metres from the height function that count as on the ground

// Subtracts in double and narrows afterwards: near 100000 m a float steps by about 0.008 m, enough
// to make figures jitter, while the difference from a nearby origin stays small.
Vector3 renderSpace(const Vec3& p)
{
    return {static_cast<float>(p.x - renderOrigin.x), static_cast<float>(p.y - renderOrigin.y),
            static_cast<float>(p.z - renderOrigin.z)};
}

Vector3 normalisedOrSame(Vector3 v)
{
    const float length = Vector3Length(v);
    return length > 0.0f ? Vector3Scale(v, 1.0f / length) : v;
}

bool finiteVec(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

int32_t lowSeatStyle(const SeatPose& seat) { return seat.lowSeat ? 1 : 0; }

bool sameFloat(float a, float b) { return a == b; }  // NaN never equals: it forces a rebuild

// Whether a remote figure's look changed enough since its last rebuild to skin again.
bool remoteLookChanged(const RemoteActorView& view, const RemoteActor& actor, const DriverControlsPose& controls,
                       int32_t lowSeat, bool seated, bool airborne)
{
    // Compares with the values stored at the last rebuild, not last frame's, so slow drift adds
    // up: a pitch moving 0.01 a frame passes the 0.03 limit after about four frames. Position and
    // yaw are left out because they only affect the model matrix.
    const CharacterState& was = view.state;
    const CharacterState& now = actor.state;
    return view.controlsValid != controls.valid || std::fabs(view.steeringAngle - controls.wheelAngle) > 0.002f ||
           view.lowSeat != lowSeat || was.clothing != now.clothing || was.posture != now.posture ||
           was.combat.weaponKind != now.combat.weaponKind || was.combat.aiming != now.combat.aiming ||
           was.combat.phase != now.combat.phase || was.combat.actionCounter != now.combat.actionCounter ||
           view.seated != seated || view.airborne != airborne || std::fabs(view.pitch - actor.pitch) > 0.03f ||
           view.lantern.kind != actor.lantern.kind || !sameFloat(view.lantern.condition, actor.lantern.condition);
}

}  // namespace

void sortBanditsByDistance(const Bandit** first, const Bandit** last, Vector3 cameraPosition)
{
    auto distance = [cameraPosition](const Bandit* b) {
        return Vector3Length(Vector3Subtract(renderSpace(b->position), cameraPosition));
    };
    // Stable, so bandits at equal distance keep their incoming order and do not swap places at the
    // maxBanditViews cut. A NaN distance would break the ordering; updateBandits drops those with
    // its range test.
    std::stable_sort(first, last, [&](const Bandit* a, const Bandit* b) { return distance(a) < distance(b); });
}

Vector3 shotgunAimOffset()
{
    // Poses a standing, aiming figure and finds where the weapon's sight point ends up in model
    // space. The offset brings that point to x 0 and eye height: a sight at (0.02, 1.5, z) would
    // give (-0.02, 0.116, 0).
    static const Vector3 offset = [] {
        CharacterState state;
        state.combat.weaponKind = kindValue(ItemKind::PumpShotgun);
        state.combat.hotbarSlot = 0;
        state.combat.aiming = true;
        PosedSkeleton skeleton;
        poseCharacter(skeleton, state, false, 0, nullptr, 0.0f, 0.0f);
        HandWeaponPose pose;
        computeHandWeaponPose(pose, skeleton, state, false, 0.0f);
        const Vector3 sight = Vector3Transform(Vector3{0.0f, 0.081f, -0.505f}, pose.weapon);
        return Vector3{0.0f - sight.x, restEye.y - sight.y, 0.0f};
    }();
    return offset;
}

// The lamp counts only with no active placement preview, the player alive and the lantern lit as
// carried. Otherwise the record is reset, so a lamp from an earlier frame does not linger.
void Renderer::Impl::updateHeldLamp(const World& world, const PlacementPreview* preview,
                                    const ItemRecord& heldLantern)
{
    const bool previewActive = preview != nullptr && preview->active;
    if (!previewActive && world.health > 0.0f &&
        isCarriedLampLit(heldLantern, world.character, world.isPlayerSeated())) {
        heldLamp = heldLantern;
    } else {
        heldLamp = ItemRecord{};
    }
}

void Renderer::Impl::updateLocalAvatar(const World& world, const PlacementPreview* preview,
                                       const Camera3D& frameCamera)
{
    playerRenderPoint = playerRenderPosition(world);
    playerSeat = world.seatPose(world.seatAssemblyId, world.seatPartId, world.seatSlot);
    playerControls = computeDriverControlsPose(world, world.seatAssemblyId, world.seatPartId, world.seatSlot);
    playerAirborne = std::fabs(world.verticalSpeed) > airborneSpeed ? airborneAmount : 0.0f;

    const bool lampLit = isUsableCampLamp(heldLamp);
    const bool seated = world.isPlayerSeated();
    const CharacterState& state = world.character;
    buildAvatarModel(localAvatar, state, worldShader, seated, false, world.elapsedSeconds, playerAirborne,
                     world.playerPitch, lampLit, -1, nullptr, lowSeatStyle(playerSeat), &playerControls);

    const bool previewActive = preview != nullptr && preview->active;
    const int32_t weapon = state.combat.weaponKind;
    const int posture = static_cast<int>(state.posture);
    // A lit lamp takes precedence over a weapon, so at most one of the two flags is set. If
    // placeLocalCharacter later clears thirdPersonView, the rig follows on the next call.
    firstPersonWeapon = !lampLit && !thirdPersonView && !seated && (weapon == kindValue(ItemKind::Machete)
        || weapon == kindValue(ItemKind::PumpShotgun)) &&
                        posture < 2 && !previewActive;
    firstPersonLamp = lampLit && !thirdPersonView;
    // With neither flag set, the first-person model and matrix keep their earlier values, so they
    // mean something only while a flag is set.
    if (!firstPersonWeapon && !firstPersonLamp) {
        return;
    }

    // A copy, so that resetting combat for the lamp takes the weapon out of this rig but leaves
    // the player's real state alone.
    CharacterState rig = state;
    if (firstPersonLamp) {
        rig.combat = CombatState{};
    }
    // Clock, airborne amount and pitch are 0 because the matrix below already turns the rig with
    // the camera; a pitch in the pose would be applied twice.
    buildAvatarModel(firstPersonAvatar, rig, worldShader, false, true, 0.0f, 0.0f, 0.0f, lampLit, -1, nullptr, 0,
                     nullptr);

    const Vector3 f = normalisedOrSame(Vector3Subtract(frameCamera.target, frameCamera.position));
    const Vector3 r = normalisedOrSame(Vector3CrossProduct(f, frameCamera.up));
    const Vector3 u = normalisedOrSame(Vector3CrossProduct(r, f));
    const bool shotgun = rig.combat.weaponKind == kindValue(ItemKind::PumpShotgun);
    Vector3 eye = Vector3Add(frameCamera.position, Vector3Scale(f, shotgun ? shotgunRigForward : 0.0f));
    if (shotgun && rig.combat.aiming) {
        const Vector3 a = shotgunAimOffset();
        // Shifts the rig until the sight lies on the line of view. Model z points backwards, hence
        // the minus on f.
        eye = Vector3Add(eye, Vector3Add(Vector3Scale(r, a.x), Vector3Subtract(Vector3Scale(u, a.y), Vector3Scale(f, a.z))));
    }
    // Solves for the translation that puts restEye at eye. With eye at the origin and the view
    // along -z, t is (0, -1.616, 0.094), and adding restEye gives 0.
    const Vector3 t = Vector3Subtract(Vector3Subtract(eye, Vector3Scale(u, restEye.y)), Vector3Scale(f, -restEye.z));
    Matrix m = MatrixIdentity();
    m.m0 = r.x;
    m.m1 = r.y;
    m.m2 = r.z;
    m.m4 = u.x;
    m.m5 = u.y;
    m.m6 = u.z;
    m.m8 = -f.x;
    m.m9 = -f.y;
    m.m10 = -f.z;
    m.m12 = t.x;
    m.m13 = t.y;
    m.m14 = t.z;
    firstPersonTransform = m;
}

void Renderer::Impl::placeLocalCharacter(const World& world)
{
    const bool seated = world.isPlayerSeated();
    const int32_t lowSeat = lowSeatStyle(playerSeat);
    PosedSkeleton skeleton;
    if (seated) {
        // The airborne amount is held at 0 here so that vertical speed does not shift the body on
        // its seat; the pose for the eye below does include it.
        poseCharacter(skeleton, world.character, true, lowSeat, &playerControls, world.elapsedSeconds, 0.0f);
        localAvatarTransform =
            seatBodyTransform(world, skeleton, world.seatAssemblyId, world.seatPartId, world.seatSlot);
    } else {
        Vec3 feet = playerRenderPoint;
        feet.y += static_cast<double>(localAvatar.groundLift);
        localAvatarTransform = poseTransform(world.playerYaw, 0.0f, 0.0f, feet);
    }

    poseCharacter(skeleton, world.character, seated, lowSeat, &playerControls, world.elapsedSeconds, playerAirborne);
    const Vector3 headPoint =
        Vector3Transform(restEye, skeleton.joints[static_cast<std::size_t>(jointIndex(AvatarJoint::Head))]);
    const Vector3 eye = Vector3Transform(headPoint, localAvatarTransform);
    localViewReport.eyePosition =
        Vec3{static_cast<double>(eye.x), static_cast<double>(eye.y), static_cast<double>(eye.z)} + renderOrigin;
    // Drops to first person: at 0.3 m the squared distance is 0.09, below the limit. This step
    // never switches back to third person.
    if (Vector3DistanceSqr(eye, cameraPosition) < eyeCameraLimitSq) {
        thirdPersonView = false;
    }
}

void Renderer::Impl::updateRemoteActors(const World& world, const std::vector<RemoteActor>* actors, double now)
{
    for (auto& [id, view] : remoteActors) {
        view.seen = false;
    }
    const float range = detailLevel == 0 ? 100.0f : 180.0f;
    std::vector<int32_t> accepted;
    if (actors != nullptr) {
        for (const RemoteActor& actor : *actors) {
            // The cap counts accepted actors in list order, not by distance, and includes those
            // out of range.
            if (accepted.size() >= maxRemoteActors) {
                break;
            }
            // A NaN or infinity would spread into the matrix. Of entries sharing an id, the first
            // valid one wins, and rejected entries do not use up the cap.
            if (actor.characterId <= 0 || !finiteVec(actor.position) || !std::isfinite(actor.yaw) ||
                !std::isfinite(actor.pitch) || !std::isfinite(actor.verticalSpeed) || !actor.state.isValid() ||
                std::find(accepted.begin(), accepted.end(), actor.characterId) != accepted.end()) {
                continue;
            }
            // Accepted before the range test, so an actor that walks out of range keeps its view
            // and built model, merely unseen, until it returns.
            accepted.push_back(actor.characterId);

            const float d = Vector3Length(Vector3Subtract(renderSpace(actor.position), cameraPosition));
            if (!(d <= range)) {
                continue;
            }
            RemoteActorView& view = remoteActors[actor.characterId];
            view.seen = true;
            view.distance = d;
            const bool airborne = std::fabs(actor.verticalSpeed) > airborneSpeed;
            const bool seated = actor.driverSeat || actor.passengerSeat;
            const DriverControlsPose controls =
                computeDriverControlsPose(world, actor.seatAssemblyId, actor.seatPartId, actor.seatSlot);
            const SeatPose seat = world.seatPose(actor.seatAssemblyId, actor.seatPartId, actor.seatSlot);
            const int32_t lowSeat = lowSeatStyle(seat);
            const float clock = world.elapsedSeconds;

            if (!view.avatar.keyValid || d < nearRefresh || now >= view.refreshTime ||
                remoteLookChanged(view, actor, controls, lowSeat, seated, airborne)) {
                buildAvatarModel(view.avatar, actor.state, worldShader, seated, false, clock,
                                 airborne ? airborneAmount : 0.0f, actor.pitch,
                                 isCarriedLampLit(actor.lantern, actor.state, seated), -1, nullptr, lowSeat,
                                 &controls);
                ++view.refreshCount;
                // These must change only together with a rebuild; stored every frame, they would
                // hide slow changes from remoteLookChanged.
                view.pitch = actor.pitch;
                view.steeringAngle = controls.wheelAngle;
                view.state = actor.state;
                view.lowSeat = lowSeat;
                view.lantern = actor.lantern;
                view.seated = seated;
                view.airborne = airborne;
                view.controlsValid = controls.valid;
                // At 50 m the next timed rebuild is 0.067 s away, at 100 m 0.2 s. Near figures
                // store now, so one that steps past 35 m is due at once.
                view.refreshTime = d < nearRefresh ? now : (d < midRefresh ? now + 1.0 / 15.0 : now + 0.2);
            }

            Vec3 p = actor.position;
            // A figure standing on terrain takes its height from a raycast, which may differ
            // slightly from the height function. One on a floor 0.5 m up fails the snapHeight test
            // and keeps its own height. Only the copy p changes, not the actor.
            if (!airborne && !seated &&
                std::fabs(p.y - static_cast<double>(terrainHeight(world.seed, world.generation, p.x, p.z))) <
                    snapHeight) {
                Ray down{};
                down.position = renderSpace(Vec3{p.x, p.y + 2.0, p.z});
                down.direction = {0.0f, -1.0f, 0.0f};
                RayCollision hit{};
                hit.distance = 4.0f;
                raycastTerrain(hit, down);
                if (hit.hit) {
                    p.y = static_cast<double>(hit.point.y) + renderOrigin.y;
                }
            }
            // Redone even when the skin is not, so the figure stays with a moving seat between
            // rebuilds.
            if (seated) {
                PosedSkeleton skeleton;
                poseCharacter(skeleton, actor.state, true, lowSeat, &controls, clock, 0.0f);
                view.transform =
                    seatBodyTransform(world, skeleton, actor.seatAssemblyId, actor.seatPartId, actor.seatSlot);
            } else {
                view.transform = poseTransform(
                    actor.yaw, 0.0f, 0.0f, Vec3{p.x, p.y + static_cast<double>(view.avatar.groundLift), p.z});
            }
        }
    }

    // Goes by accepted, not seen, so views out of range survive. Models are released before erase
    // destroys the view that refers to them.
    for (auto it = remoteActors.begin(); it != remoteActors.end();) {
        if (std::find(accepted.begin(), accepted.end(), it->first) == accepted.end()) {
            releaseAvatarModel(it->second.avatar);
            it = remoteActors.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::Impl::updateBandits(const World& world, double now)
{
    for (auto& [id, view] : banditActors) {
        view.seen = false;
    }
    const float range = detailLevel == 0 ? 95.0f : 150.0f;
    std::vector<const Bandit*> candidates;
    for (const Bandit& bandit : world.bandits) {
        if (Vector3Length(Vector3Subtract(renderSpace(bandit.position), cameraPosition)) < range) {
            candidates.push_back(&bandit);
        }
    }
    // Sorting comes first so that the cut keeps the nearest bandits.
    sortBanditsByDistance(candidates.data(), candidates.data() + candidates.size(), cameraPosition);
    if (candidates.size() > maxBanditViews) {
        candidates.resize(maxBanditViews);
    }

    for (const Bandit* bandit : candidates) {
        BanditView& view = banditActors[bandit->id];
        view.seen = true;
        view.distance = Vector3Length(Vector3Subtract(renderSpace(bandit->position), cameraPosition));
        CharacterState description;
        describeBanditAvatar(description, *bandit);

        const bool animating = bandit->health > 0.0f || bandit->corpseAge < banditSettledDeath;
        // A dying bandit gets one last rebuild past banditSettledDeath: if the previous one was at
        // age 1.38, then at 1.41 animating is false but deathTime is still below 1.4, so it is
        // posed once more, stores 1.41 and rests unless phase or posture changes.
        const bool rebuild = !view.avatar.keyValid || description.combat.phase != view.description.combat.phase ||
                             description.posture != view.description.posture ||
                             (!animating && view.deathTime < banditSettledDeath) || (animating && now >= view.refreshTime);
        if (rebuild) {
            buildAvatarModel(view.avatar, description, worldShader, false, false, world.elapsedSeconds, 0.0f, 0.0f,
                             false, bandit->outfitVariant, bandit, 0, nullptr);
            ++view.refreshCount;
            view.description = description;
            view.deathTime = bandit->health <= 0.0f ? bandit->corpseAge : -1.0f;
            // Even near bandits are held to 60 rebuilds a second, so at 144 frames a second some
            // frames reuse the skin.
            view.refreshTime = view.distance < nearRefresh ? now + 1.0 / 60.0 : now + 1.0 / 15.0;
        }
        const Vec3 feet{bandit->position.x, bandit->position.y + static_cast<double>(view.avatar.groundLift),
                        bandit->position.z};
        view.transform = poseTransform(bandit->heading, 0.0f, 0.0f, feet);
    }

    // Unlike other players, a bandit out of range or beyond the cut loses its view here, and on
    // return starts with a new one and a full rebuild.
    for (auto it = banditActors.begin(); it != banditActors.end();) {
        if (!it->second.seen) {
            releaseAvatarModel(it->second.avatar);
            it = banditActors.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace korvale
