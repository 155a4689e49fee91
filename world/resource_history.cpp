// The removed-resource history is bounded (maxRemovedResources) because saves and the
// server refuse a World beyond the bound; markResourceRemoved therefore reports
// whether it could record an id, and the taking actions check that before they change
// anything else.

#include "world/resource_history.h"

#include <algorithm>
#include <cmath>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/radio_beacon.h"
#include "world/jeep_components.h"
#include "world/points_of_interest.h"
#include "world/random.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint64_t lowSixtyBits = (uint64_t{1} << identityTagShift) - 1u;
constexpr uint64_t lastFixedResource = 38;
constexpr uint32_t radarScreenSlot = 10;

// The last switched-on beacon on the channel at the smallest squared horizontal
// distance from the origin within the range; ties go to the later beacon.
BeaconSighting nearestOnChannel(const World& world, const Vec3& origin, int32_t channel, float range)
{
    BeaconSighting result;
    float best = range * range;
    for (const RadioBeacon& beacon : world.beacons) {
        if (!beacon.transmitting || beacon.channel != channel) {
            continue;
        }
        const Vec3 p = world.radioBeaconPosition(beacon);
        const double dx = p.x - origin.x;
        const double dz = p.z - origin.z;
        const float d = static_cast<float>(dx * dx + dz * dz);
        if (d <= best) {
            best = d;
            result.beacon = &beacon;
            result.distanceSquared = d;
        }
    }
    return result;
}

bool usableRange(float range)
{
    return std::isfinite(range) && range > 0.0f;
}

// A draw of the weathering: the low 24 bits of a non-zero fold over 16777215, so that
// both 0 and 1 can occur.
float weatherDraw(uint32_t id, uint64_t k)
{
    uint32_t v = fold32(mix64((static_cast<uint64_t>(id) << 32) ^ (0x74B0D1C8D39E25A4ULL + k)));
    if (v == 0) {
        v = 1;
    }
    return static_cast<float>(v & 0xFFFFFFu) / 16777215.0f;
}

}  // namespace

bool World::isResourceRemoved(uint64_t id) const
{
    if (identityTag(id) == droppedItemTag) {
        const uint64_t looseId = id & lowSixtyBits;
        return std::none_of(looseItems.begin(), looseItems.end(), [looseId](const LooseItem& item) {
            return item.id >= 0 && static_cast<uint64_t>(item.id) == looseId;
        });
    }
    if (id <= lastFixedResource) {
        return (collectedMask >> id) & 1u;
    }
    return removedResources.count(id) != 0;
}

bool World::markResourceRemoved(uint64_t id)
{
    if (identityTag(id) == droppedItemTag) {
        const uint64_t looseId = id & lowSixtyBits;
        std::erase_if(looseItems, [looseId](const LooseItem& item) {
            return item.id >= 0 && static_cast<uint64_t>(item.id) == looseId;
        });
        return true;
    }
    if (id <= lastFixedResource) {
        collectedMask |= uint64_t{1} << id;
    } else if (removedResources.count(id) == 0) {
        if (removedResources.size() >= maxRemovedResources) {
            return false;
        }
        removedResources.insert(id);
    }
    // A felled tree forgets its chopping damage.
    treeDamage.erase(id);
    return true;
}

const RadioBeacon* World::nearestBeaconForScreen(const Part* screen, float range) const
{
    if (!usableRange(range)) {
        return nullptr;
    }
    Vec3 origin;
    int32_t channel = 0;
    if (screen != nullptr) {
        if (screen->kind != kindValue(PartKind::RadarScreen)) {
            return nullptr;
        }
        origin = partWorldPosition(*screen);
        channel = radarChannel(screen);
    } else {
        if (!hasJeepComponent(radarScreenSlot)) {
            return nullptr;
        }
        origin = jeepPointToWorld(jeepComponentOffset(radarScreenSlot));
        channel = jeepRadioChannel;
    }
    return nearestOnChannel(*this, origin, channel, range).beacon;
}

BeaconSighting World::nearestBeaconForJeep(float range) const
{
    if (!hasRadar() || !usableRange(range)) {
        return {};
    }
    return nearestOnChannel(*this, jeepPosition, jeepRadioChannel, range);
}

Finish weatheredFinish(uint32_t seedId, float age)
{
    Finish finish;
    finish.weatherSeed = seedId;
    if (seedId == 0) {
        return finish;
    }
    const float draw0 = weatherDraw(seedId, 0);
    const float draw1 = weatherDraw(seedId, 1);
    const float draw2 = weatherDraw(seedId, 2);
    if (draw2 < 0.17f) {
        finish.wearA = draw1 * 0.16f + 0.03f;
        finish.wearB = draw0 * 0.12f;
        return finish;
    }
    // A NaN age counts as new paint, so the wear stays a valid amount.
    const float a = std::isnan(age) ? 0.0f : std::clamp(age, 0.0f, 1.0f);
    finish.wearA = (draw1 * 0.7f + 0.28f) * (a * 0.6f + 0.4f);
    finish.wearB = std::pow(draw0, 1.25f) * (a * 0.42f + 0.58f);
    return finish;
}

}  // namespace korvale
