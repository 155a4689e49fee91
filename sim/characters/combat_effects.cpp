/*
 * Keeps the World's list of short-lived combat effects, runs down the timers of its practice
 * targets, and checks a list of effects against fixed bounds. New effects go to the back with a
 * rising id and leave once their lifetime is over, so the oldest stand in front. The list check
 * relies on that order and on the next id lying above the listed ones. The anchored lookups turn
 * an impact's part-relative values back into world ones.
 */
#include "sim/characters/combat_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float effectLifetime = 0.7f;
constexpr std::size_t maxImpactsPerEffect = 9;
// Squared reach of an impact from its effect's position: 65.01 m.
constexpr float maxImpactReachSquared = 4226.3003f;

bool pointInWorld(const Vec3& point)
{
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const float z = static_cast<float>(point.z);
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::fabs(x) <= 1000100.0f
           && std::fabs(z) <= 1000100.0f && std::fabs(y) <= 10100.0f;
}

// Compares the squared length with 1, which spares a root. The tolerance of 0.01 admits lengths
// from about 0.995 to 1.005, and NaN fails.
bool nearlyUnit(const Vec3& v)
{
    const float x = static_cast<float>(v.x);
    const float y = static_cast<float>(v.y);
    const float z = static_cast<float>(v.z);
    return std::fabs(x * x + y * y + z * z - 1.0f) <= 0.01f;
}

bool impactValid(const CombatImpact& impact, const Vec3& position)
{
    if (!pointInWorld(impact.point) || !pointInWorld(impact.normal) || !pointInWorld(impact.localPoint)
        || !pointInWorld(impact.localNormal)) {
        return false;
    }
    if (static_cast<uint32_t>(impact.surfaceKind) > 7u || impact.partId < 0 || impact.partId > maxRecordId) {
        return false;
    }
    const float dx = static_cast<float>(impact.point.x - position.x);
    const float dy = static_cast<float>(impact.point.y - position.y);
    const float dz = static_cast<float>(impact.point.z - position.z);
    if (!(dx * dx + dy * dy + dz * dz <= maxImpactReachSquared)) {
        return false;
    }
    if (impact.surfaceKind != SurfaceKind::Nothing && !nearlyUnit(impact.normal)) {
        return false;
    }
    // An impact on a part needs a unit local normal, because anchoredPointDirection builds the
    // world direction from it.
    return impact.partId == 0 || nearlyUnit(impact.localNormal);
}

}  // namespace

void World::addCombatEffect(int32_t kind, std::vector<CombatImpact> impacts, const Vec3& position)
{
    if (impacts.empty()) {
        return;
    }
    // Makes room by dropping the front effect, the oldest, since the list check refuses more than
    // 24.
    if (combatEffects.size() >= maxCombatEffects) {
        combatEffects.erase(combatEffects.begin());
    }
    if (nextCombatEffectId == 0 || nextCombatEffectId == std::numeric_limits<uint64_t>::max()) {
        // Ids must keep rising along the list, so a wrapped counter starts it afresh.
        combatEffects.clear();
        nextCombatEffectId = 1;
    }
    CombatEffect effect;
    // The counter must end above the newest id: at 7, the effect gets 7 and the counter becomes 8.
    effect.id = nextCombatEffectId++;
    effect.kind = kind;
    effect.position = position;
    effect.impacts = std::move(impacts);
    combatEffects.push_back(std::move(effect));
}

void World::expireCombatEffects(float dt)
{
    // A zero, negative or non-finite step changes nothing, and leaves even the entries of vanished
    // dummies in place.
    if (!std::isfinite(dt) || !(dt > 0.0f)) {
        return;
    }
    for (CombatEffect& effect : combatEffects) {
        effect.age += dt;
    }
    std::erase_if(combatEffects, [](const CombatEffect& effect) { return effect.age >= effectLifetime; });
    // Entries whose dummy is gone are dropped too, because World::validateCombat refuses a target
    // without a practice dummy of that id.
    std::set<int32_t> dummies;
    for (const Part& part : parts) {
        if (part.kind == kindValue(PartKind::PracticeDummy)) {
            dummies.insert(part.id);
        }
    }
    std::erase_if(practiceTargets, [&](const auto& entry) { return dummies.count(entry.first) == 0; });
    for (auto& [partId, target] : practiceTargets) {
        target.flashTime = std::max(0.0f, target.flashTime - dt);
        for (PracticeTargetMark& mark : target.marks) {
            mark.lifetime -= dt;
        }
        std::erase_if(target.marks, [](const PracticeTargetMark& mark) { return mark.lifetime <= 0.0f; });
    }
}

bool isValidCombatEffectList(const World& world)
{
    if (world.nextCombatEffectId == 0 || world.combatEffects.size() > maxCombatEffects) {
        return false;
    }
    // Starting from 0 also refuses an id of 0. Ids must rise strictly but may have gaps: 3, 5 with
    // a next id of 6 pass, 3, 3 do not.
    uint64_t previousId = 0;
    for (const CombatEffect& effect : world.combatEffects) {
        if (effect.id <= previousId || effect.id >= world.nextCombatEffectId || effect.ownerId < 0) {
            return false;
        }
        previousId = effect.id;
        if (effect.kind != static_cast<int32_t>(CombatAction::Slash) && effect.kind != static_cast<int32_t>(CombatAction::Shot)
            && effect.kind != static_cast<int32_t>(CombatAction::Stab)) {
            return false;
        }
        if (!std::isfinite(effect.age) || effect.age < 0.0f || effect.age > effectLifetime
            || !pointInWorld(effect.position)) {
            return false;
        }
        if (effect.impacts.empty() || effect.impacts.size() > maxImpactsPerEffect) {
            return false;
        }
        for (const CombatImpact& impact : effect.impacts) {
            if (!impactValid(impact, effect.position)) {
                return false;
            }
        }
    }
    return true;
}

// Falls back to the stored world point when no part was struck or the part is no longer in the
// World.
Vec3 World::anchoredPointPosition(const CombatImpact& impact) const
{
    for (const Part& part : parts) {
        if (part.id == impact.partId && impact.partId != 0) {
            return partWorldPosition(part) + partVectorToWorld(part, impact.localPoint);
        }
    }
    return impact.point;
}

// The same lookup as for the point, but without the part's position, which has no meaning for a
// direction.
Vec3 World::anchoredPointDirection(const CombatImpact& impact) const
{
    for (const Part& part : parts) {
        if (part.id == impact.partId && impact.partId != 0) {
            return partVectorToWorld(part, impact.localNormal);
        }
    }
    return impact.normal;
}

}  // namespace korvale
