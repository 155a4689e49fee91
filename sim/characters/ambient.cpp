// The ambient temperature at the acting player, in single precision: a daily swing of
// the sun's height (4 degrees at night up to 34 at noon), 8 more in direct sun unless
// sheltered, and up to 12 more beside a lit fire. Shelter is the camp shelter, the
// rooms of generated sites and finally any built part between the eye and the sun.

#include "sim/characters/ambient.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/sky_light.h"
#include "world/building_layout.h"
#include "world/generated_content_inputs.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/same_bits.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pi = 3.1415927f;
constexpr float nightTemperature = 4.0f;
constexpr float sunSwing = 30.0f;
constexpr float sunHeat = 8.0f;
constexpr float fireHeat = 12.0f;

constexpr uint32_t firePitLitBit = 1u;

// The camp shelter's roof covers the camp position by these many metres either way.
constexpr double shelterHalfX = 4.0;
constexpr double shelterHalfZ = 3.0;
constexpr double shelterHeight = static_cast<double>(2.1f);
// Sites whose rooms may hold the player lie within this many metres.
constexpr float siteSearchRadius = 40.0f;

float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// 1 at the fire, falling to 0 at fireWarmthReach; distance formed in single precision.
float warmthFrom(const Vec3& fire, const Vec3& p)
{
    const float dx = static_cast<float>(p.x - fire.x);
    const float dy = static_cast<float>(p.y - fire.y);
    const float dz = static_cast<float>(p.z - fire.z);
    const float distance = std::sqrt((dx * dx + dy * dy) + dz * dz);
    return clamp01(1.0f - distance / fireWarmthReach);
}

// The covered rooms of the four landmark kinds, relative to the site (metres).
bool insideSiteRoom(int32_t kind, float dx, float dy, float dz)
{
    switch (kind) {
    case kindValue(SiteKind::FuelStation):
        return (dy < 4.45f && std::fabs(dx) <= 10.0f && 0.0f <= dz && dz <= 14.0f)
            || (dy < 3.73f && std::fabs(dx) < 8.0f && -16.0f < dz && dz < -5.0f);
    case kindValue(SiteKind::Diner):
        return dy < 3.35f && std::fabs(dx) < 8.0f && std::fabs(dz) < 5.0f;
    case kindValue(SiteKind::WaterTower):
        return dy < 7.0f && dx * dx + dz * dz < 11.56f;
    case kindValue(SiteKind::Junkyard):
        return dy < 3.03f && std::fabs(dx) < 7.0f && -6.0f < dz && dz < 4.0f;
    default:
        return false;
    }
}

// Whether a generated site's room or building holds q. The sites near q and their
// buildings follow from the World's generated-content inputs alone.
bool siteShelters(const World& world, const Vec3& q)
{
    for (const PointOfInterest& site : world.pointsOfInterestNear(siteSearchRadius, q)) {
        const float dx = static_cast<float>(q.x - site.x);
        const float dy = static_cast<float>(q.y - site.y);
        const float dz = static_cast<float>(q.z - site.z);
        if (insideSiteRoom(site.kind, dx, dy, dz) || isInsideBuilding(world, site, q.x, q.y, q.z)) {
            return true;
        }
    }
    return false;
}

// siteShelters answers kept per thread by q's bits while the generated-content inputs
// are those they were found under: players stand still far more often than not.
struct SiteShelterKeeper {
    struct Answer {
        Vec3 q;
        bool sheltered = false;
    };
    bool known = false;
    GeneratedContentInputs content;
    std::vector<Answer> answers;
    std::size_t next = 0;
    static constexpr std::size_t limit = 16;

    bool shelters(const World& world, const Vec3& q)
    {
        if (!known || !content.matches(world)) {
            content.keep(world);
            answers.clear();
            next = 0;
            known = true;
        }
        for (const Answer& answer : answers) {
            if (sameBits(answer.q, q)) {
                return answer.sheltered;
            }
        }
        const Answer made{q, siteShelters(world, q)};
        if (answers.size() < limit) {
            answers.push_back(made);
        } else {
            answers[next] = made;
            next = (next + 1) % limit;
        }
        return made.sheltered;
    }
};

thread_local SiteShelterKeeper siteShelterKeeper;

}  // namespace

float World::ambientTemperature() const
{
    return ambientTemperature(isPlayerSheltered());
}

float World::ambientTemperature(bool sheltered) const
{
    const float sun = std::sin((timeOfDay - 6.0f) * pi / 12.0f);
    const float direct = sheltered ? 0.0f : sunHeat * skyLight().sunlight;
    float temperature = (std::max(sun, 0.0f) * sunSwing + nightTemperature) + direct;
    // Warmth is taken at the player's own feet even while driving.
    temperature = campfireWarmth(playerPosition) * fireHeat + temperature;
    return temperature;
}

float World::campfireWarmth(const Vec3& position) const
{
    if (!isFinite(position) || std::fabs(position.x) > 1'000'000.0 || std::fabs(position.y) > 10'000.0
        || std::fabs(position.z) > 1'000'000.0) {
        return 0.0f;
    }
    float warmth = 0.0f;
    if (campEnabled && campfireLit) {
        warmth = warmthFrom(campOrigin(*this), position);
    }
    for (const Part& part : parts) {
        if (part.kind == kindValue(PartKind::StoneFirePit) && (part.flags & firePitLitBit) != 0u) {
            warmth = std::max(warmth, warmthFrom(partWorldPosition(part), position));
        }
    }
    return warmth;
}

bool World::isPlayerSheltered() const
{
    const bool drivingJeep = inDriverSeat && seatAssemblyId == 0;
    const Vec3 q = drivingJeep ? jeepPosition : playerPosition;
    // The shelter stands with the camp whether or not the world keeps a camp.
    if (campPosition.x - shelterHalfX <= q.x && q.x <= campPosition.x + shelterHalfX
        && campPosition.z - shelterHalfZ <= q.z && q.z <= campPosition.z + shelterHalfZ
        && campPosition.y + shelterHeight > q.y) {
        return true;
    }
    if (siteShelterKeeper.shelters(*this, q)) {
        return true;
    }
    return hasOverheadCover();
}

}  // namespace korvale
