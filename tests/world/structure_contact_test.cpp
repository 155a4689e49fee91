#include "world/structure_contact.h"

#include <gtest/gtest.h>

#include "tests/support/prop_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

TEST(TouchesStructureWalls, RefusesUnusableInput)
{
    const World world;
    const double far = 5000.0;  // open desert
    EXPECT_FALSE(world.touchesStructureWalls(far, far, 10.0f));
    struct Case { double x; double z; float radius; };
    const Case cases[] = {
        {far, far, 10.01f}, {far, far, -0.1f}, {far, far, NAN}, {far, far, INFINITY},
        {NAN, far, 1.0f},   {far, INFINITY, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(world.touchesStructureWalls(c.x, c.z, c.radius)) << c.x << " " << c.z << " " << c.radius;
    }
}

TEST(TouchesStructureWalls, FuelStationDoorGapAndPlanWalls)
{
    const World world;  // the first layout's fuel station stands at (48, -65)
    const double x = fuelStationPosition.x;
    const double z = fuelStationPosition.z;
    struct Case { const char* name; double dx; double dz; float radius; bool touches; };
    const Case cases[] = {
        {"door gap centre", 0.0, -5.0, 0.3f, false},
        {"door gap left edge", -1.2, -5.0, 0.3f, true},
        {"door gap right edge", 1.2, -5.0, 0.3f, true},
        {"inside the shop", 0.0, -10.0, 2.0f, false},
        {"back wall", 0.0, -16.5, 0.4f, true},
        {"outside the back wall", 0.0, -17.0, 0.4f, false},
        {"pump island", 3.0, 7.0, 0.1f, true},
        {"between the islands", 0.0, 7.0, 2.0f, false},
        {"canopy post", 9.0, 13.0, 0.1f, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(world.touchesStructureWalls(x + c.dx, z + c.dz, c.radius), c.touches) << c.name;
    }
}

TEST(TouchesStructureWalls, BuildingBoxesCountOnlyInTheBodyBand)
{
    PointOfInterest site;
    const World world = standingOnCellSiteWorld(6, 2, site);  // walls 3.6 m high, door in front (+z)
    // The doorway is open below its lintel, which hangs above the band; the front walls are not.
    EXPECT_FALSE(world.touchesStructureWalls(site.x, site.z + 4.0, 0.3f));
    EXPECT_TRUE(world.touchesStructureWalls(site.x + 2.5, site.z + 4.0, 0.3f));
    // The floor slab and the roof lie outside the band: the middle of the room is clear.
    EXPECT_FALSE(world.touchesStructureWalls(site.x - 3.0, site.z - 1.0, 1.0f));
    // The counter stands in the band.
    EXPECT_TRUE(world.touchesStructureWalls(site.x + 2.8, site.z + 2.5, 0.1f));
    // A disc reaching the side wall from outside touches it; a smaller one does not.
    EXPECT_TRUE(world.touchesStructureWalls(site.x + 7.5, site.z, 0.5f));
    EXPECT_FALSE(world.touchesStructureWalls(site.x + 7.5, site.z, 0.3f));
}

}  // namespace
}  // namespace korvale
