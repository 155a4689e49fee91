/*
 * Builds worlds of bandits at rest. restingBandit sets home, goal and last-seen point to where the
 * bandit stands, and fieldBanditWorld wraps one such bandit in a world. The box and platform
 * worlds start from that one, put parts under the bandit, raise it and then copy the new position
 * into the same three points.
 */
#include "tests/support/bandit_worlds.h"

#include <algorithm>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"

namespace korvale {

Vec3 groundPoint(const World& world, double x, double z)
{
    return {x, static_cast<double>(world.groundHeight(x, z)), z};
}

Bandit restingBandit(const World& world, uint64_t id, double x, double z, float heading)
{
    Bandit bandit;
    bandit.id = id;
    bandit.homeSiteId = banditFieldSite;
    bandit.position = groundPoint(world, x, z);
    bandit.home = bandit.position;
    bandit.goal = bandit.position;
    bandit.lastSeen = bandit.position;
    bandit.heading = heading;
    bandit.actionTimer = 3.0f;
    return bandit;
}

World fieldBanditWorld()
{
    World world;
    world.bandits.push_back(restingBandit(world, 1, banditFieldX, banditFieldZ));
    world.banditSpawnRecord.insert(banditFieldSite);
    return world;
}

BanditTarget playerAt(const World& world, double x, double z)
{
    BanditTarget target;
    target.characterId = 5;
    target.position = groundPoint(world, x, z);
    return target;
}

World banditOnBoxWorld()
{
    World world = fieldBanditWorld();
    const double ground = world.groundHeight(banditFieldX, banditFieldZ);
    Part box;
    box.id = world.nextPartId++;
    box.kind = kindValue(PartKind::WeatheredPlank);
    // A centre at half the height puts the box top 0.25 m above the ground, and the bandit's 0.253
    // m leaves it 3 mm clear of that top.
    box.position = {banditFieldX, ground + 0.125, banditFieldZ};
    box.size = {2.0, 0.25, 2.0};
    world.parts.push_back(box);
    Bandit& bandit = world.bandits[0];
    bandit.position.y = ground + 0.253;
    // These must follow the raise; otherwise home and goal would stay on the ground under the box.
    bandit.home = bandit.position;
    bandit.goal = bandit.position;
    bandit.lastSeen = bandit.position;
    return world;
}

World walledPlatformWorld(double wallHeight)
{
    World world = fieldBanditWorld();
    float low = world.groundHeight(banditFieldX, banditFieldZ);
    float high = low;
    // Samples 33 by 33 points over the 16 m square, so the top clears the highest sample by 0.05 m
    // and the bottom lies 0.1 m under the lowest. Steps of 0.5 are exact in binary, so the edge at
    // 8.0 is reached.
    for (double dx = -8.0; dx <= 8.0; dx += 0.5) {
        for (double dz = -8.0; dz <= 8.0; dz += 0.5) {
            const float h = world.groundHeight(banditFieldX + dx, banditFieldZ + dz);
            low = std::min(low, h);
            high = std::max(high, h);
        }
    }
    const double top = static_cast<double>(high) + 0.05;
    const double bottom = static_cast<double>(low) - 0.1;
    Part platform;
    platform.id = world.nextPartId++;
    platform.kind = kindValue(PartKind::WeatheredPlank);
    platform.position = {banditFieldX, (top + bottom) / 2.0, banditFieldZ};
    platform.size = {16.0, top - bottom, 16.0};
    world.parts.push_back(platform);
    Part wall;
    wall.id = world.nextPartId++;
    wall.kind = kindValue(PartKind::WeatheredPlank);
    wall.position = {banditFieldX + 1.5, top + wallHeight / 2.0, banditFieldZ};
    wall.size = {0.2, wallHeight, 3.0};
    world.parts.push_back(wall);
    Bandit& bandit = world.bandits[0];
    bandit.position.y = top + 0.003;
    bandit.home = bandit.position;
    bandit.goal = bandit.position;
    bandit.lastSeen = bandit.position;
    // A quarter turn from heading 0, which faces -z, to +x.
    bandit.heading = -1.5707964f;
    return world;
}

World crowdedBanditWorld(std::size_t count)
{
    World world;
    for (std::size_t index = 0; index < count; ++index) {
        Bandit bandit;
        bandit.id = 1000 + index;
        bandit.homeSiteId = 5000 + index;
        // One row at 3 m spacing and height 0, not set on the ground height; index 2 stands at x =
        // 20006.
        bandit.position = {20000.0 + 3.0 * static_cast<double>(index), 0.0, 20000.0};
        bandit.home = bandit.position;
        bandit.goal = bandit.position;
        bandit.lastSeen = bandit.position;
        world.bandits.push_back(bandit);
        world.banditSpawnRecord.insert(bandit.homeSiteId);
    }
    return world;
}

}  // namespace korvale
