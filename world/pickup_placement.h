#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "world/points_of_interest.h"
#include "world/vec.h"

namespace korvale {

struct World;

// Pickups of a site keep the site's grid square, take the item tag and add an index
// 0..4095 of their own; the first layout's landmarks (id 0) all share 2 << 60.
uint64_t pickupSiteBase(const PointOfInterest& site);

// The identity a pickup's worn paint is derived from; never 0.
uint32_t pickupFinishSeed(uint32_t seed, uint64_t id);

}  // namespace korvale

namespace korvale::detail {

// The id of the site's prop at an index (salvage ids: the landmarks have a base of
// their own). Stock on a prop falls to the floor once this id is taken.
uint64_t sitePropId(const PointOfInterest& site, uint64_t index);

// Single-precision angles the generators use.
constexpr float halfPi = 1.5707964f;
constexpr float twoPi = 6.2831855f;

// A pickup before it is placed: count 1, condition 100, pristine, no fluid, the part
// kind of its item kind.
WorldItem pickupOf(int32_t kind);

// One site's share of a pickups query.
struct PickupSite {
    const World& world;
    const PointOfInterest& site;
    uint64_t base = 0;   // pickupSiteBase(site)
    float radius = 0.0f; // the query's radius, metres, not clamped
    Vec3 position;       // the query's centre; y ignored
};

// The placement rules every site's stock goes through. Each returns nothing when
// the pickup is taken or lies outside the query's radius; the taken test comes before
// any terrain sample.

// Water or canned food resting at a point, standing or lying by its own draw.
std::optional<WorldItem> placeProvision(const World& world, float radius, const Vec3& position, uint64_t id,
                                        int32_t kind, const Vec3& point);

// An item at an offset from the site: grounded items rest on the highest terrain
// under their turned box (not below the floor inside the building), others on the
// site's level; weathering kinds get a worn finish.
std::optional<WorldItem> placeSiteItem(const PickupSite& at, uint64_t index, bool grounded, float yaw,
                                       float pitch, float roll, WorldItem item, const Vec3& offset);

// A worn salvage part laid out by the site item rule at index + 2500; the row that
// equals specialRow, and a few others by chance, are in good condition.
std::optional<WorldItem> placeStockedItem(const PickupSite& at, uint64_t row, uint64_t specialRow, bool grounded,
                                          float yaw, float pitch, float roll, WorldItem item, const Vec3& offset);

// An item lying on a prop's top at index + 2330, at the offset's height above the
// site's level, without terrain sampling.
std::optional<WorldItem> placePropTopItem(const PickupSite& at, uint64_t row, float yaw, float pitch,
                                          WorldItem item, const Vec3& offset);

}  // namespace korvale::detail
