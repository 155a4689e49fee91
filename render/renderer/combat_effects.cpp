/*
 * Turns the world's recent combat effects into muzzle blasts, smoke, tracers and impact debris,
 * and publishes where the held item's tip and inner point are in the world. Remembered shot starts
 * are pruned first; then each effect young and near enough finds or stores its start, from which
 * blast, smoke and tracers are laid out, while debris is laid out from the impact points.
 * Positions are stored as world doubles and narrowed to floats relative to renderOrigin, which
 * must therefore stay put during the pass. Particles are worked out afresh from effect age and id,
 * with no state kept between frames.
 */
#include "render/renderer/combat_effects.h"

// The combat effects pass: glow sprites and camera-facing streaks through the
// immediate-mode batch with the glow texture, after the main pass. Depth writes are
// off for the whole pass so overlapping transparent sprites do not hide each other;
// the batch is flushed before and after so the change covers exactly these draws.
// Work is bounded: 24 effects, 9 impacts each, 3 particles per impact, 4 sparks and
// 5 sprites per shot. Random draws are seeded per effect, so a replayed shot looks
// the same every frame.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "gfx/color.h"
#include "gfx/draw2d.h"
#include "gfx/draw3d.h"
#include "gfx/math.h"
#include "gfx/rlgl.h"
#include "render/renderer/frame_transforms.h"
#include "render/renderer/render_origin.h"
#include "render/renderer/renderer_impl.h"
#include "sim/characters/combat_effect.h"
#include "sim/characters/combat_state.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float effectLifetime = 0.7f;     // seconds an effect is kept
constexpr std::size_t maxEffectsDrawn = 24;
constexpr std::size_t maxImpactsDrawn = 9;
// Once this many starts are remembered, a further effect is still drawn, but from its own position
// instead of the barrel.
constexpr std::size_t maxTrails = 24;
// Both points are in the held weapon's own frame and reach render space through the holder's
// transform and the weapon's.
constexpr Vector3 heldTip{0.0f, 0.055f, -0.54f};
constexpr Vector3 heldInner{0.004f, 0.0f, -0.34f};

// Subtracts in double before narrowing. At 100 km from the world's zero a float steps by about 8
// mm, which would make sprites jitter if the order were swapped.
Vector3 renderSpace(const Vec3& p)
{
    return {static_cast<float>(p.x - renderOrigin.x), static_cast<float>(p.y - renderOrigin.y),
            static_cast<float>(p.z - renderOrigin.z)};
}

// Undoes renderSpace, provided renderOrigin has not changed in between. Points that outlive the
// frame are stored this way.
Vec3 worldSpace(Vector3 v)
{
    return Vec3{static_cast<double>(v.x), static_cast<double>(v.y), static_cast<double>(v.z)} + renderOrigin;
}

// A zero vector comes back as zero rather than NaN, so results built on it collapse to a point
// instead of spreading NaN into vertices.
Vector3 normalisedOrSame(Vector3 v)
{
    const float length = Vector3Length(v);
    return length > 0.0f ? Vector3Scale(v, 1.0f / length) : v;
}

// xorshift32; a draw is the low 24 bits over 16777215.
struct EffectRandom {
    // Zero maps to itself under the three shifts, so a zero state would give 0 on every draw; the
    // constants added to the seeds below keep id 0 away from it.
    uint32_t state;
    // Both ends are reachable: low bits of 0 give 0.0 and 0xFFFFFF gives exactly 1.0.
    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state & 0xFFFFFFu) / 16777215.0f;
    }
};

// Kinds without a case of their own, Ground among them, take the default sandy tone.
Color surfaceColour(SurfaceKind kind)
{
    switch (kind) {
    case SurfaceKind::Wood:
        return {151, 112, 67, 255};
    case SurfaceKind::Metal:
        return {142, 145, 142, 255};
    case SurfaceKind::Glass:
        return {170, 208, 205, 255};
    case SurfaceKind::Rubber:
        return {65, 66, 59, 255};
    case SurfaceKind::Soft:
        return {181, 163, 126, 255};
    case SurfaceKind::Stone:
        return {157, 150, 131, 255};
    default:
        return {181, 153, 104, 255};
    }
}

uint32_t lowBits(uint64_t id) { return static_cast<uint32_t>(id & 0xFFFFFFFFu); }

}  // namespace

// The first effect with the trail's id decides its fate. The position check stops a start from
// being applied to an effect that carries the same id but sits elsewhere.
EffectTrail* pruneEffectTrails(EffectTrail* first, EffectTrail* last, const World& world)
{
    return std::stable_partition(first, last, [&world](const EffectTrail& trail) {
        for (const CombatEffect& effect : world.combatEffects) {
            if (effect.id != trail.effectId) {
                continue;
            }
            // The limit is a squared distance, so 1e-6 is one millimetre. A NaN gap or age
            // compares false and drops the trail.
            const float gap = Vector3DistanceSqr(renderSpace(effect.position), renderSpace(trail.effectPosition));
            return gap < 1e-6f && effect.age < effectLifetime;
        }
        return false;
    });
}

// Draws one textured quad from a to b, turned about its length to face the camera. The quad is
// twice halfWidth wide, and a streak shorter than about 0.3 mm is skipped because it has no usable
// direction.
void Renderer::Impl::drawEffectStreak(Color color, const Camera3D& camera, Vector3 a, Vector3 b, float halfWidth)
{
    const Vector3 along = Vector3Subtract(b, a);
    if (Vector3LengthSqr(along) < 1e-7f) {
        return;
    }
    const Vector3 middle = Vector3Scale(Vector3Add(a, b), 0.5f);
    Vector3 side = Vector3CrossProduct(along, Vector3Subtract(camera.position, middle));
    // Looking straight along the streak makes the cross product vanish, so the camera's up vector
    // supplies a width direction instead.
    if (Vector3LengthSqr(side) < 1e-7f) {
        side = Vector3CrossProduct(along, camera.up);
    }
    side = Vector3Scale(normalisedOrSame(side), halfWidth);
    // The corners go round the outline, so the quad does not cross itself. With the view-based
    // side vector they run counter-clockwise as seen from the camera, which is OpenGL's default
    // front face.
    const Vector3 corners[4] = {Vector3Subtract(a, side), Vector3Add(a, side), Vector3Add(b, side),
                                Vector3Subtract(b, side)};
    const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    rlSetTexture(glowTexture.id);
    rlBegin(RL_QUADS);
    rlColor4ub(color.r, color.g, color.b, color.a);
    for (int i = 0; i < 4; ++i) {
        rlTexCoord2f(u[i], v[i]);
        rlVertex3f(corners[i].x, corners[i].y, corners[i].z);
    }
    rlEnd();
    rlSetTexture(0);
}

// Expects the avatar transforms and the camera to be set for this frame and relative to the
// current renderOrigin. The report counters are added to here, not reset.
void Renderer::Impl::drawCombatEffects(const World& world, const Camera3D& camera, int32_t localCharacterId)
{
    // Held-item points, published whether or not anything is drawn.
    const AvatarModel& holder = firstPersonWeapon ? firstPersonAvatar : localAvatar;
    const Matrix held =
        composeTransforms(firstPersonWeapon ? firstPersonTransform : localAvatarTransform, holder.handWeapon.weapon);
    const Vec3 tipPoint = worldSpace(Vector3Transform(heldTip, held));
    firstPersonReport.heldItemInnerPoint = worldSpace(Vector3Transform(heldInner, held));
    firstPersonReport.heldItemTipPoint = tipPoint;

    // Done ahead of the early return, so stale starts are dropped even on frames that draw
    // nothing.
    EffectTrail* trailsEnd = pruneEffectTrails(effectTrails.data(), effectTrails.data() + effectTrails.size(), world);
    effectTrails.resize(static_cast<std::size_t>(trailsEnd - effectTrails.data()));

    if (glowTexture.id == 0 || world.combatEffects.empty()) {
        return;
    }
    rlDrawRenderBatchActive();
    // From here on the loops leave with continue, not return: an early return would skip the
    // enable at the end and leave depth writes off for later passes.
    rlDisableDepthMask();
    const std::size_t count = std::min(world.combatEffects.size(), maxEffectsDrawn);
    for (std::size_t i = 0; i < count; ++i) {
        const CombatEffect& effect = world.combatEffects[i];
        const float age = effect.age;
        // The finite test comes first because NaN would fail both comparisons and slip through as
        // a valid age.
        if (!std::isfinite(age) || age < 0.0f || age >= effectLifetime) {
            continue;
        }
        const bool shot = effect.kind == static_cast<int32_t>(CombatAction::Shot);

        // A shot under 0.1 s old starts at the shooter's shotgun tip when that weapon is held in
        // closed hands locally, or belongs to a remote actor that has been seen. Otherwise the
        // effect's recorded position serves.
        Vector3 source = renderSpace(effect.position);
        if (shot && age < 0.1f) {
            const auto remote = remoteActors.find(effect.ownerId);
            if (effect.ownerId == localCharacterId && holder.handWeapon.handsClosed &&
                world.character.combat.weaponKind == kindValue(ItemKind::PumpShotgun)) {
                source = renderSpace(tipPoint);
            } else if (remote != remoteActors.end() && remote->second.seen &&
                       remote->second.state.combat.weaponKind == kindValue(ItemKind::PumpShotgun)) {
                const RemoteActorView& view = remote->second;
                source = Vector3Transform(heldTip, composeTransforms(view.transform, view.avatar.handWeapon.weapon));
            }
        }
        // The limit is 140 m squared. An effect beyond it stores no start and shows no impacts
        // either, even if one of them lies near the camera.
        if (Vector3DistanceSqr(source, camera.position) > 19600.0f) {
            continue;
        }

        Vector3 start = renderSpace(effect.position);
        const auto trail = std::find_if(effectTrails.begin(), effectTrails.end(),
                                        [&effect](const EffectTrail& t) { return t.effectId == effect.id; });
        if (trail != effectTrails.end()) {
            start = renderSpace(trail->start);
        } else if (effectTrails.size() < maxTrails) {
            // Stored in world metres so that a later shift of renderOrigin does not move it. Later
            // frames read this start back, whatever the barrel does by then.
            effectTrails.push_back(EffectTrail{effect.id, effect.position, worldSpace(source)});
            start = source;
        }

        // Without impacts there is nothing to aim at, so blast and smoke go along negative z.
        Vector3 direction{0.0f, 0.0f, -1.0f};
        if (!effect.impacts.empty()) {
            direction = normalisedOrSame(
                Vector3Subtract(renderSpace(world.anchoredPointPosition(effect.impacts.front())), start));
        }

        if (shot && age < 0.06f) {
            // f falls from 1 to 0 over the blast, while pulse swells and shrinks again. At age
            // 0.03, f is 0.5 and pulse 0.33, so the outer sprite is about 0.48 m and the inner
            // 0.24 m.
            const float f = std::clamp(1.0f - age / 0.06f, 0.0f, 1.0f);
            const float pulse = 0.2f + 0.13f * std::sin(pi * f);
            const Vector3 centre = Vector3Add(start, Vector3Scale(direction, 0.085f));
            BeginBlendMode(BLEND_ADDITIVE);
            DrawBillboard(camera, glowTexture, centre, 1.45f * pulse, Fade(Color{255, 118, 27, 255}, 0.9f * f));
            DrawBillboard(camera, glowTexture, centre, 0.72f * pulse, Fade(Color{255, 238, 166, 255}, f));
            // t1 and t2 span the plane across the shot, so the angle spreads sparks in a ring
            // around its direction.
            const Vector3 t1 = normalisedOrSame(Vector3CrossProduct(direction, camera.up));
            const Vector3 t2 = Vector3CrossProduct(t1, direction);
            // Reseeding from the id on each frame repeats the same draws. Every draw has its own
            // statement, which fixes their order; adding or reordering one changes the pattern of
            // the sparks after it.
            EffectRandom random{lowBits(effect.id) * 131u + 43u};
            for (int spark = 0; spark < 4; ++spark) {
                const float angle = 2.0f * pi * random.next();
                const float r1 = random.next();
                const float r2 = random.next();
                const Vector3 across = Vector3Add(Vector3Scale(t1, std::cos(angle)), Vector3Scale(t2, std::sin(angle)));
                const Vector3 end =
                    Vector3Add(Vector3Add(start, Vector3Scale(direction, 0.18f + 0.16f * r1)),
                               Vector3Scale(across, pulse * (0.18f + 0.2f * r2)));
                drawEffectStreak(Fade(Color{255, 172, 53, 255}, 0.75f * f), camera, start, end, 0.11f * pulse);
            }
            EndBlendMode();
            ++firstPersonReport.muzzleBlastsDrawn;
        }

        if (shot && age > 0.018f && age < 0.52f) {
            // Opacity fades linearly as the puffs spread, rise and grow. At age 0.26 it is 0.21,
            // and the first puff sits 0.272 m along the shot with a size of about 0.17 m.
            const float alpha = 0.42f * (1.0f - age / 0.52f);
            for (int k = 0; k < 3; ++k) {
                const float fk = static_cast<float>(k);
                const float along = 0.09f + 0.085f * fk + 0.7f * age;
                // The id only shifts the phase of the sideways drift, so shots differ without
                // using a random draw.
                const Vector3 drift{0.09f * age * std::sin(2.0f * fk + static_cast<float>(effect.id)),
                                    (0.18f + 0.08f * fk) * age, 0.0f};
                const Vector3 at = Vector3Add(Vector3Add(start, Vector3Scale(direction, along)), drift);
                DrawBillboard(camera, glowTexture, at, 2.2f * (0.045f + 0.035f * fk + 0.12f * age),
                              Fade(Color{189, 179, 156, 255}, alpha));
                ++firstPersonReport.effectSpritesDrawn;
                ++firstPersonReport.smokePuffsDrawn;
            }
        }

        const Vector3 effectAt = renderSpace(effect.position);
        const std::size_t impacts = std::min(effect.impacts.size(), maxImpactsDrawn);
        for (std::size_t j = 0; j < impacts; ++j) {
            const CombatImpact& impact = effect.impacts[j];
            const Vector3 impactAt = renderSpace(world.anchoredPointPosition(impact));
            float delay = 0.0f;
            if (shot) {
                const float distance = Vector3Distance(effectAt, impactAt);
                // Flight runs at 230 m/s, held between 0.06 and 0.24 s: 23 m takes 0.1 s. Distance
                // is measured from the effect's position, not the drawn start, so the barrel's
                // place does not alter the timing.
                const float travel = std::clamp(distance / 230.0f, 0.06f, 0.24f);
                // The distance check also protects the division by distance below.
                if (distance > 0.015f && travel + 0.018f > age) {
                    // Head and tail are fractions of the path, with the head 0.018 s ahead of the
                    // clock. For 23 m at age 0.05 the head is at 0.68 and the tail at max(0.68 -
                    // 0.109, 0.3) = 0.571, a streak about 2.5 m long.
                    const float head = std::clamp((age + 0.018f) / travel, 0.0f, 1.0f);
                    const float tail =
                        std::fmax(head - 2.5f / distance, std::clamp((age - 0.02f) / travel, 0.0f, 1.0f));
                    if (head > tail) {
                        const Vector3 path = Vector3Subtract(impactAt, start);
                        const Vector3 tailAt = Vector3Add(start, Vector3Scale(path, tail));
                        const Vector3 headAt = Vector3Add(start, Vector3Scale(path, head));
                        // This is a half width: 5 mm plus 0.45 mm per metre from the camera, the
                        // second part capped at 10 mm from about 22 m. Distant tracers thus thin
                        // out less on screen.
                        const float width =
                            std::fmin(0.00045f * Vector3Distance(camera.position, tailAt), 0.01f) + 0.005f;
                        BeginBlendMode(BLEND_ADDITIVE);
                        drawEffectStreak(Fade(Color{255, 211, 137, 255}, 0.8f * (1.0f - 0.65f * tail)), camera,
                                         tailAt, headAt, width);
                        EndBlendMode();
                        ++firstPersonReport.tracersDrawn;
                    }
                }
                // The head reaches the end of the path at exactly this age, so debris starts as
                // the tracer lands: 0.082 s for 23 m. Effects that are not shots have no delay.
                delay = std::fmax(travel - 0.018f, 0.0f);
            }

            // Tested after the tracer, so a shot that met nothing still shows its flight.
            if (impact.surfaceKind == SurfaceKind::Nothing) {
                continue;
            }
            const float t = age - delay;
            // The longest delay, 0.222 s, plus this window ends at 0.682 s, inside effectLifetime.
            // Lengthening either one past 0.7 s would cut debris off abruptly.
            if (t < 0.0f || t > 0.46f) {
                continue;
            }
            const Vec3 facing = world.anchoredPointDirection(impact);
            const Vector3 normal = normalisedOrSame(
                Vector3{static_cast<float>(facing.x), static_cast<float>(facing.y), static_cast<float>(facing.z)});
            // Lifted 9 mm off the surface so the sprites do not start in the same plane as it.
            const Vector3 point = Vector3Add(impactAt, Vector3Scale(normal, 0.009f));
            if (Vector3DistanceSqr(point, camera.position) > 12100.0f) {
                continue;
            }
            // The helper axis must not be parallel to the normal. Up serves unless the normal is
            // within about 37 degrees of vertical; a floor normal (0, 1, 0) uses x and gives t1 =
            // (0, 0, -1).
            const Vector3 reference = std::fabs(normal.y) < 0.8f ? Vector3{0.0f, 1.0f, 0.0f} : Vector3{1.0f, 0.0f, 0.0f};
            const Vector3 t1 = normalisedOrSame(Vector3CrossProduct(normal, reference));
            const Vector3 t2 = Vector3CrossProduct(normal, t1);
            const float fade = std::clamp(1.0f - t / 0.46f, 0.0f, 1.0f);
            const Color colour = surfaceColour(impact.surfaceKind);
            // The impact index is mixed in so that impacts of one effect scatter differently.
            EffectRandom random{lowBits(effect.id) * 977u + 193u * static_cast<uint32_t>(j) + 13u};
            for (int particle = 0; particle < 3; ++particle) {
                const float angle = 2.0f * pi * random.next();
                // This is the distance factor reached by time t, not a rate. At t = 0.2 it lies
                // between 0.12 and 0.28, while the fall below amounts to 0.032 m.
                const float speed = t * (0.6f + 0.8f * random.next());
                // The mix of 0.65 sideways and 0.8 outwards sends debris about 39 degrees off the
                // normal, away from the surface.
                const Vector3 w = Vector3Add(Vector3Add(Vector3Scale(t1, 0.65f * std::cos(angle)),
                                                        Vector3Scale(t2, 0.65f * std::sin(angle))),
                                             Vector3Scale(normal, 0.8f));
                const Vector3 at =
                    Vector3Add(Vector3Add(point, Vector3Scale(w, speed)), Vector3{0.0f, -0.8f * t * t, 0.0f});
                if (impact.surfaceKind == SurfaceKind::Metal && t < 0.22f) {
                    BeginBlendMode(BLEND_ADDITIVE);
                    drawEffectStreak(Fade(Color{255, 181, 79, 255}, 1.0f - t / 0.22f), camera,
                                     Vector3Subtract(at, Vector3Scale(w, 0.025f + 0.13f * t)), at, 0.008f);
                    EndBlendMode();
                } else if (impact.surfaceKind == SurfaceKind::Wood || impact.surfaceKind == SurfaceKind::Glass) {
                    drawEffectStreak(Fade(colour, 0.9f * fade), camera, Vector3Subtract(at, Vector3Scale(w, 0.016f)),
                                     at, 0.006f);
                }
                const float size = (impact.surfaceKind == SurfaceKind::Ground ? 0.09f : 0.06f) + 0.32f * t;
                DrawBillboard(camera, glowTexture, at, size, Fade(colour, 0.68f * fade));
                ++firstPersonReport.effectSpritesDrawn;
            }
            ++firstPersonReport.impactsDrawn;
        }
    }
    rlDrawRenderBatchActive();
    rlEnableDepthMask();
}

}  // namespace korvale
