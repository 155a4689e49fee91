/*
 * Matches generated ids by their bit fields, leaving the site's part to compare.
 */
#include "selftest/support/site_items.h"

#include "world/world.h"

namespace korvale {

namespace {

constexpr uint64_t serialMask = 0xfff;
constexpr uint64_t tagMask = uint64_t{0xf} << 60;

}  // namespace

uint32_t generatedSerial(uint64_t id)
{
    return static_cast<uint32_t>(id & serialMask);
}

bool isSiteItem(uint64_t itemId, uint64_t siteId)
{
    // For example, 0x1000000000005001 and 0x2000000000005abc both reduce to 0x5000, so they count
    // as the same site.
    const uint64_t mask = ~(tagMask | serialMask);
    return (itemId & mask) == (siteId & mask);
}

bool isAuthoredSiteStock(const World& world, uint64_t itemId, uint64_t siteId)
{
    return isSiteItem(itemId, siteId) && world.isAuthoredPickup(itemId);
}

}  // namespace korvale
