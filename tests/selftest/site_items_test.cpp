/*
 * Checks how an item id is tied to a site and when it counts as that site's authored stock. The
 * ids fall into three fields: a tag in the top four bits, a body in bits 12 to 59 and a serial in
 * the low twelve bits. itemOf builds most ids from one fixed site, and tables of cases run them
 * through the predicates.
 */
#include "selftest/support/site_items.h"

#include <gtest/gtest.h>

#include "world/world.h"

namespace korvale {
namespace {

constexpr uint64_t site = (uint64_t{1} << 60) | (uint64_t{0x1234567} << 12) | 0x003;

// Keeps only the body of siteId, sets the tag to 2 and puts serial in the low bits. The serial is
// not masked, so it must stay below 4096 or it would spill into the body.
uint64_t itemOf(uint64_t siteId, uint32_t serial)
{
    return (uint64_t{2} << 60) | (siteId & ~((uint64_t{0xf} << 60) | 0xfff)) | serial;
}

TEST(SiteItems, MatchWithoutTagAndSerial)
{
    struct Case {
        const char* name;
        uint64_t item;
        bool matches;
    };
    const Case cases[] = {
        {"item tag, own serial", itemOf(site, 2335), true},
        {"dropped-item tag", (uint64_t{4} << 60) | (site & 0x0ffffffffffff000) | 7, true},
        {"serial bits only differ", site ^ 0xfff, true},
        {"bit 12 differs", itemOf(site, 2335) ^ (uint64_t{1} << 12), false},
        {"bit 59 differs", itemOf(site, 2335) ^ (uint64_t{1} << 59), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSiteItem(c.item, site), c.matches);
    }
    EXPECT_EQ(generatedSerial(itemOf(site, 2723)), 2723u);
}

TEST(SiteItems, AuthoredStockRangesFollowTheContentRevision)
{
    struct Case {
        uint64_t id;
        int32_t revision;
        bool stock;
    };
    // Serials 2300 to 2341 count from revision 4, while 2350 to 2399 and 2500 to 2559 need
    // revision 5. The rows sit on the range ends: 2341 passes at 4, and 2342 fails even at 5.
    const Case cases[] = {
        {itemOf(site, 2300), 4, true},
        {itemOf(site, 2341), 4, true},
        {itemOf(site, 2300), 3, false},
        {itemOf(site, 2299), 5, false},
        {itemOf(site, 2342), 5, false},
        {itemOf(site, 2350), 4, false},
        {itemOf(site, 2350), 5, true},
        {itemOf(site, 2399), 5, true},
        {itemOf(site, 2400), 5, false},
        {itemOf(site, 2500), 5, true},
        {itemOf(site, 2559), 5, true},
        {itemOf(site, 2560), 5, false},
        // The site's own tag, and another site's item.
        {(site & ~uint64_t{0xfff}) | 2300, 5, false},
        {itemOf(site + (uint64_t{1} << 40), 2300), 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "serial " << (c.id & 0xfff) << " revision " << c.revision);
        World world;
        world.contentRevision = c.revision;
        EXPECT_EQ(isAuthoredSiteStock(world, c.id, site), c.stock);
    }
}

}  // namespace
}  // namespace korvale
