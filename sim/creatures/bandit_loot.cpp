// Hits on bandits and the one loot drop of a killed bandit. The loot is drawn from the
// bandit's id alone, so the same bandit always drops the same item at the same spot
// beside its corpse, or nothing.

#include <algorithm>
#include <cmath>

#include "sim/construction/item_size.h"
#include "sim/creatures/bandit.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/random.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float twoPi = 6.2831855f;
constexpr uint64_t lootSalt = 0x4C4F4F54524F4C4CULL;  // "LOOTROLL"
constexpr int32_t lootKinds[4] = {kindValue(ItemKind::BuckshotShells), kindValue(ItemKind::CannedFood),
                                  kindValue(ItemKind::WaterBottle), kindValue(ItemKind::Machete)};
constexpr int32_t lastLooseItemId = 999'999'999;

// Maps the low 24 bits to 0 up to but not including 1. A float holds 24 bits exactly, so the
// result never rounds up to 1 and floor(draw * 5) stays within 0..4.
float draw(uint64_t u)
{
    return static_cast<float>(u & 0xFFFFFFULL) * (1.0f / 16777216.0f);
}

}  // namespace

void World::damageBandit(uint64_t id, float damage)
{
    // Written so that NaN, infinite, zero and negative damage all leave the bandit untouched.
    if (!std::isfinite(damage) || !(damage > 0.0f)) {
        return;
    }
    auto found = std::find_if(bandits.begin(), bandits.end(),
                              [id](const Bandit& bandit) { return bandit.id == id && bandit.health > 0.0f; });
    if (found == bandits.end()) {
        return;
    }
    Bandit& bandit = *found;
    bandit.health = std::max(0.0f, bandit.health - damage);
    // A survivor loses its target and any windup, stands for 0.4 s, then heads for the player's
    // position. The search timer also runs during that pause, so about 4.6 s of searching remain.
    bandit.searchTimer = 5.0f;
    bandit.lastSeen = playerPosition;
    bandit.targetId = 0;
    bandit.state = bandit.health <= 0.0f ? BanditState::Dead : BanditState::Recover;
    bandit.actionTimer = 0.4f;
    if (bandit.state != BanditState::Dead) {
        return;
    }
    bandit.speedAtDeath = bandit.speed;
    bandit.speed = 0.0f;
    bandit.corpseAge = 0.0f;
    bandit.weaveTimeLeft = 0.0f;
    bandit.colliders.clear();
    bandit.path.clear();
    dropBanditLoot(bandit);
}

void World::dropBanditLoot(Bandit& bandit)
{
    if (bandit.lootDropped) {
        return;
    }
    // Set before the roll: stepBandits calls this for every corpse on every step, so a bandit that
    // rolls nothing or finds the item list full must not get another try.
    bandit.lootDropped = true;
    uint64_t u = mix64(bandit.id ^ lootSalt);
    if ((u & 1u) == 0) {
        return;
    }
    if (looseItems.size() >= maxLooseItems || nextLooseItemId > lastLooseItemId) {
        return;
    }

    ItemRecord item;
    // Bit 0 has decided whether anything drops; bits 1 and 2 pick the kind. u & 6 is 0, 2, 4 or 6,
    // which halves to an index of 0..3.
    item.kind = lootKinds[(u & 6u) / 2u];
    item.count = 1;
    item.condition = 100.0f;
    if (item.kind == kindValue(ItemKind::WaterBottle)) {
        item.contents.stored = true;
        item.contents.water = itemLiquidCapacity(item);
    } else if (item.kind == kindValue(ItemKind::Machete)) {
        u = mix64(u);
        item.condition = draw(u) * 40.0f + 30.0f;
    } else if (item.kind == kindValue(ItemKind::BuckshotShells)) {
        u = mix64(u);
        // Gives 4 to 8 shells.
        item.count = static_cast<int32_t>(std::floor(draw(u) * 5.0f)) + 4;
    }

    LooseItem loose;
    loose.item = item;
    // Each value below takes the next link of the mix64 chain, so adding, removing or reordering a
    // draw changes all later ones for the same id.
    u = mix64(u);
    const float angle = draw(u) * twoPi;
    u = mix64(u);
    const float radius = draw(u) * 0.3f + 0.65f;
    loose.position.x = bandit.position.x + static_cast<double>(std::sin(angle) * radius);
    loose.position.z = bandit.position.z + static_cast<double>(std::cos(angle) * radius);
    const double ground = groundHeight(loose.position.x, loose.position.z);
    // The higher of terrain and corpse feet counts, so loot from a bandit killed on a raised floor
    // starts above that floor. Half the item's height plus 0.12 m keeps it clear of the surface.
    loose.position.y = std::max(ground, bandit.position.y) + itemSize(item).y * 0.5 + 0.12;
    u = mix64(u);
    loose.yaw = draw(u) * twoPi;
    u = mix64(u);
    const uint64_t v = mix64(u);
    loose.pitch = (draw(u) - 0.5f) * 0.6f;
    loose.roll = (draw(v) - 0.5f) * 0.6f;
    u = mix64(v);
    loose.velocity.x = static_cast<double>((draw(u) - 0.5f) * 2.0f);
    loose.velocity.y = 0.4;
    u = mix64(u);
    loose.velocity.z = static_cast<double>((draw(u) - 0.5f) * 2.0f);
    loose.id = nextLooseItemId++;
    looseItems.push_back(loose);
}

}  // namespace korvale
