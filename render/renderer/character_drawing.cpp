/*
 * Draws the local player, remote players, bandits and wildlife for one pass, and works out the
 * animals' transforms from gait phase, speed and state. For each animal a rig index is chosen
 * first, then a base placement from position and heading. Two of the rigs are then drawn as rigid
 * parts hung from that base, while the third is posed by its own rig and drawn as one model. Along
 * the way the pass fills the view, light and first-person reports; lamp, actor and animal counts
 * grow only in the main pass, so shadow passes do not inflate them.
 */
#include "render/renderer/character_drawing.h"

// The characters and animals of one world pass, main or shadow. The figures were
// posed and placed by the frame's character instances; only the animals are posed
// here. A first-person main pass shows the seated body clipped near the eye and
// never the head, so the camera does not look out through the player's own face.
// Every shader value set away from neutral is put back before the pass goes on.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/math.h"
#include "gfx/shader.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/creatures/wildlife.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float firstPersonBodyClip = 0.26f;  // metres around the eye the seated body is cut away
constexpr float firstPersonArmsClip = 0.1f;
constexpr float coyoteSkinScale = 0.72f;

void setFloat(const Shader& shader, int location, float value)
{
    SetShaderValue(shader, location, &value, SHADER_UNIFORM_FLOAT);
}

constexpr Vector3 unitScale{1.0f, 1.0f, 1.0f};

Matrix turnX(float angle) { return MatrixRotateX(angle); }

// Moves to the pivot in the parent's space and turns about x there, so the part's model must have
// its pivot at its own origin. Turns add up down the chain: an ear follows the head's nod.
Matrix child(const Matrix& parent, Vector3 pivot, float angle)
{
    return composeTransforms(composeTransforms(parent, MatrixTranslate(pivot.x, pivot.y, pivot.z)), turnX(angle));
}

bool isCoyote(const WildlifeAnimal& animal) { return animal.kind == coyoteKind; }

// Scales the gait from 0 at rest to 1 at full pace, which is 1.2 for a coyote and 1.5 for other
// animals: a coyote at 0.6 gives 0.5, and higher speeds stay at 1.
float speedFactor(const WildlifeAnimal& animal)
{
    return std::clamp(animal.speed / (isCoyote(animal) ? 1.2f : 1.5f), 0.0f, 1.0f);
}

}  // namespace

// The result indexes the rig array in drawCharacters, so the order there must agree: 0 for any
// animal that is not a coyote, 2 for the one coyote with the preserved id, 1 for the other
// coyotes.
int32_t wildlifeRigIndex(const WildlifeAnimal& animal, uint64_t preservedCreature)
{
    if (!isCoyote(animal)) {
        return 0;
    }
    return animal.id == preservedCreature ? 2 : 1;
}

Matrix creatureBaseTransform(const WildlifeAnimal& animal, Vector3 position, int32_t rig)
{
    const float s = speedFactor(animal);
    const float phase = animal.gaitPhase;
    float bob = 0.0f;
    if (rig == 0) {
        // Only the positive half of the sine lifts the animal, so it hops up to 5.5 cm and stays
        // on the ground for the other half of the cycle.
        bob = std::fmax(std::sin(phase), 0.0f) * 0.055f * s;
    } else if (rig == 2) {
        // Twice the phase gives two rises per gait cycle, up to 1.2 cm either way. Rig 1 gets no
        // bob here.
        bob = std::cos(2.0f * phase) * 0.012f * s;
    }
    const float c = std::cos(animal.heading);
    const float n = std::sin(animal.heading);
    Matrix base = MatrixIdentity();
    // Turn about the vertical axis. A heading of a quarter turn points the model's z axis along
    // world x.
    base.m0 = c;
    base.m8 = n;
    base.m2 = -n;
    base.m10 = c;
    base.m12 = position.x;
    base.m13 = position.y + bob;
    base.m14 = position.z;
    return base;
}

// Places the body at index 0, the head at 1, the ears at 2 and 3, one more part at 4, and then an
// upper and a lower piece for each leg. Children are built from the finished transform of their
// parent, so the order matters. At speed 0 the leg angles vanish.
std::array<Matrix, creatureRigPartCount> rigidCreatureTransforms(
    const WildlifeAnimal& animal, const Matrix& base, const std::array<Vector3, creatureRigPartCount>& pivots,
    int32_t rig)
{
    const bool jackrabbit = rig == 0;
    const float s = speedFactor(animal);
    const float phase = animal.gaitPhase;
    const float t = animal.stateTimer;
    std::array<Matrix, creatureRigPartCount> parts{};
    parts[0] = base;
    // The walking nod runs at half the gait rate. States 2 and 0 replace it with a fixed angle
    // instead of adding to it.
    float head = 0.028f * s * std::sin(phase / 2.0f);
    if (animal.state == 2) {
        head = 0.55f;
    } else if (animal.state == 0) {
        head = 0.11f;
    }
    parts[1] = child(base, pivots[1], head);
    for (int ear = 0; ear < 2; ++ear) {
        // Driven by the state timer, not the gait, so the ears also move while the animal stands;
        // the shift of 2.2 keeps them from moving together.
        float e = 0.05f * std::sin(2.0f * t + (ear == 0 ? 0.0f : 2.2f));
        if (jackrabbit) {
            // Speed lays the jackrabbit's ears back, from -0.1 at rest to -0.55 at full pace,
            // before the small wobble.
            e += -0.45f * s - 0.1f;
        }
        parts[static_cast<std::size_t>(2 + ear)] = child(parts[1], pivots[static_cast<std::size_t>(2 + ear)], e);
    }
    parts[4] = child(base, pivots[4], jackrabbit ? 0.2f * s : 0.25f * s + 0.035f * std::sin(phase));
    const float swing = jackrabbit ? 0.55f : 0.5f;
    // Jackrabbit legs 0 and 1 swing together, with 2 and 3 half a cycle later; for a coyote legs 0
    // and 3 pair up against 1 and 2.
    const float rabbitOffsets[4] = {0.0f, 0.0f, pi, pi};
    const float coyoteOffsets[4] = {0.0f, pi, pi, 0.0f};
    for (std::size_t leg = 0; leg < 4; ++leg) {
        const float psi = phase + (jackrabbit ? rabbitOffsets[leg] : coyoteOffsets[leg]);
        // Leg 3 uses parts 11 and 12, so the part count has to be at least 13.
        const std::size_t upper = 5 + 2 * leg;
        parts[upper] = child(base, pivots[upper], swing * s * std::sin(psi));
        // Cutting the sine off at zero makes the lower leg bend in one direction only and stay
        // straight for the other half of the swing.
        parts[upper + 1] = child(parts[upper], pivots[upper + 1], -0.6f * s * std::fmax(std::sin(psi), 0.0f));
    }
    return parts;
}

void Renderer::Impl::drawCharacters(const World& world, bool shadowMapPass)
{
    const bool mainPass = !shadowMapPass;
    // The world shader's cut-away radius around the eye, and the renderer's note of it.
    const auto setClip = [this](float radius) {
        setFloat(worldShader, worldLocations.localCharacterClipRadius, radius);
        characterClipActive = radius > 0.0f;
    };

    // 9. The local player.
    const float clip = thirdPersonView || shadowMapPass ? 0.0f : firstPersonBodyClip;
    setClip(clip);
    bool bodyDrawn = false;
    bool limbsDrawn = false;
    bool headDrawn = false;
    bool headModelDrawn = false;
    // In first person the body is left out unless the player is seated. Shadow passes draw it
    // regardless, so the player still casts a shadow.
    if (shadowMapPass || thirdPersonView || world.isPlayerSeated()) {
        // The body model carries the legs and arms; in first person the protection
        // radius only clips what lies near the eye. The reports say what the pass drew,
        // so a model left empty is never reported as shown.
        limbsDrawn = drawModelEntry(&localAvatar.body.model, WHITE, unitScale, localAvatarTransform);
        bodyDrawn = true;
        if (thirdPersonView || shadowMapPass) {
            headModelDrawn = drawModelEntry(&localAvatar.head.model, WHITE, unitScale, localAvatarTransform);
            headDrawn = true;
            drawHeldItem(world.character, localAvatar.handWeapon, localAvatarTransform);
            // The draw call stands first in the condition so that the lamp is drawn in shadow
            // passes as well; only the count depends on the main pass.
            if (drawCarriedLamp(heldLamp, localAvatar.lamp, localAvatar.lampHeld, localAvatarTransform) && mainPass) {
                heldLightReport.lampsDrawn += 1;
                heldLightReport.handPoseDrawn = true;
            }
        }
    }
    if (shadowMapPass) {
        // Combined with the earlier value so that a later shadow pass without a head does not undo
        // what a previous one reported.
        localViewReport.shadowBodyDrawn = localViewReport.shadowBodyDrawn || headModelDrawn;
    } else {
        localViewReport.thirdPerson = thirdPersonView;
        localViewReport.localBodyDrawn = bodyDrawn;
        localViewReport.localHeadDrawn = headDrawn;
        localViewReport.exteriorLimbsDrawn = limbsDrawn;
        localViewReport.protectionRadius = clip;
    }
    setClip(0.0f);

    // 10. The first-person rig, main pass only.
    if (mainPass) {
        const bool rigShown = firstPersonWeapon || firstPersonLamp;
        if (rigShown) {
            setClip(firstPersonArmsClip);
            drawModelEntry(&firstPersonAvatar.arms.model, WHITE, unitScale, firstPersonTransform);
            // Reset before the held item and lamp are drawn, so that only the arms are cut away
            // near the eye.
            setClip(0.0f);
            drawHeldItem(world.character, firstPersonAvatar.handWeapon, firstPersonTransform);
            if (drawCarriedLamp(heldLamp, firstPersonAvatar.lamp, firstPersonAvatar.lampHeld, firstPersonTransform)) {
                heldLightReport.lampsDrawn += 1;
                heldLightReport.handPoseDrawn = true;
            }
        }
        firstPersonReport.firstPersonWeapon = firstPersonWeapon;
        firstPersonReport.armsDrawn = rigShown;
        heldLightReport.firstPersonLamp = firstPersonLamp;
        firstPersonReport.heldPoseShown = localAvatar.handWeapon.handsClosed;
        // Reports the shortfall of the figure holding the item in view: the first-person rig when
        // it is shown, otherwise the body's own hands.
        firstPersonReport.gripReachError =
            rigShown ? firstPersonAvatar.handWeapon.reachShortfall : localAvatar.handWeapon.reachShortfall;
    }

    // 11. Remote players.
    for (const auto& [id, view] : remoteActors) {
        // Remote players cast shadows only within 125 m, bandits within 80 m; the main pass sets
        // no distance limit here. The negated comparison also drops a NaN distance.
        if (!view.seen || (shadowMapPass && !(view.distance < 125.0f))) {
            continue;
        }
        drawModelEntry(&view.avatar.body.model, WHITE, unitScale, view.transform);
        drawModelEntry(&view.avatar.head.model, WHITE, unitScale, view.transform);
        drawHeldItem(view.state, view.avatar.handWeapon, view.transform);
        const bool lampDrawn = drawCarriedLamp(view.lantern, view.avatar.lamp, view.avatar.lampHeld, view.transform);
        if (mainPass) {
            ++localViewReport.remoteActorsDrawn;
            heldLightReport.lampsDrawn += lampDrawn ? 1 : 0;
        }
    }

    // 12. Bandits; they carry no lamp.
    for (const auto& [id, view] : banditActors) {
        if (!view.seen || (shadowMapPass && !(view.distance < 80.0f))) {
            continue;
        }
        drawModelEntry(&view.avatar.body.model, WHITE, unitScale, view.transform);
        drawModelEntry(&view.avatar.head.model, WHITE, unitScale, view.transform);
        drawHeldItem(view.description, view.avatar.handWeapon, view.transform);
    }

    // 13. Wildlife.
    CreatureRig* rigs[3] = {&jackrabbitRig, &coyoteRig, &preservedCoyoteRig};
    for (const WildlifeAnimal& animal : world.wildlife) {
        // Subtracted in double before narrowing, which keeps positions steady far from the world
        // origin.
        const Vector3 stored{static_cast<float>(animal.position.x - renderOrigin.x),
                             static_cast<float>(animal.position.y - renderOrigin.y),
                             static_cast<float>(animal.position.z - renderOrigin.z)};
        const float d = Vector3Length(Vector3Subtract(stored, cameraPosition));
        const float limit = shadowMapPass ? 100.0f : (isCoyote(animal) ? 190.0f : 110.0f);
        // Animals out of range are dropped before the terrain lookup and posing below. The
        // distance uses the stored height, not the adjusted one.
        if (!(d <= limit)) {
            continue;
        }
        if (mainPass) {
            ++wildlifeDrawn;
        }
        const int32_t rigIndex = wildlifeRigIndex(animal, preservedRigCreature);
        CreatureRig& rig = *rigs[rigIndex];
        // Height changes go into a copy, so drawing never alters the world's animal.
        WildlifeAnimal copy = animal;
        // Rigs 0 and 2 are set on the terrain as rendered, which keeps their feet on the visible
        // ground; rig 1 keeps its stored height.
        if (rigIndex != 1) {
            copy.position.y = static_cast<double>(
                renderedTerrainHeight(world.seed, world.generation, animal.position.x, animal.position.z));
        }
        const Vector3 position{static_cast<float>(copy.position.x - renderOrigin.x),
                               static_cast<float>(copy.position.y - renderOrigin.y),
                               static_cast<float>(copy.position.z - renderOrigin.z)};
        const Matrix base = creatureBaseTransform(copy, position, rigIndex);
        if (rigIndex == 1) {
            // All coyotes on this rig share one model, so the pose must be applied right before
            // each draw; the next animal overwrites it.
            rig.applyPose(copy);
            // The scale is applied first, about the model's own origin, so it shrinks the animal
            // without shifting its place in the world.
            drawModelEntry(&rig.parts[0].model, WHITE, unitScale,
                           composeTransforms(base, MatrixScale(coyoteSkinScale, coyoteSkinScale, coyoteSkinScale)));
            continue;
        }
        const std::array<Matrix, creatureRigPartCount> parts =
            rigidCreatureTransforms(copy, base, rig.partPivots, rigIndex);
        for (std::size_t i = 0; i < creatureRigPartCount; ++i) {
            drawModelEntry(&rig.parts[i].model, WHITE, unitScale, parts[i]);
        }
    }
}

}  // namespace korvale
