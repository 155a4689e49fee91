/*
 * Checks which sites get a roadside wreck, what the wreck is like and when none is placed.
 * roadsideWreckValue mixes the world seed and a site id into one number; if it is divisible by 5
 * the site is due, and roadsideWreckOf reads the details from the same number. The tests search
 * the generated world for a site with the draw they need, run spawnRoadsideWrecks there and look
 * at the parts, the assemblies and discoveredVehicles, the set of sites already decided. Spawning
 * changes the world, so runs to be compared start from copies.
 */
#include "world/roadside_wrecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "sim/construction/part_kind.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/records.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

// The first generated site of the seed-1977 world, searched on a wide grid of points,
// that meets the test.
std::optional<PointOfInterest> findSite(const World& world, const std::function<bool(const PointOfInterest&)>& test)
{
    // 81 search points, 2,000 m apart. Whether a site turns up depends on the generator, so
    // callers must check for nullopt before using the result.
    for (double ox = -8000.0; ox <= 8000.0; ox += 2000.0) {
        for (double oz = -8000.0; oz <= 8000.0; oz += 2000.0) {
            for (const PointOfInterest& site : world.pointsOfInterestNear(1200.0f, Vec3{ox, 0.0, oz})) {
                if (test(site)) {
                    return site;
                }
            }
        }
    }
    return std::nullopt;
}

// This is where it matters that a draw of 0 is replaced by 1: 0 would count as due, 1 does not.
bool isDue(const World& world, const PointOfInterest& site)
{
    return roadsideWreckValue(world.seed, site.id) % 5 == 0;
}

std::size_t partsOfKind(const World& world, PartKind kind)
{
    return static_cast<std::size_t>(std::count_if(world.parts.begin(), world.parts.end(),
                                                  [kind](const Part& p) { return p.kind == kindValue(kind); }));
}

// Returns the first build in list order within the radius, not the nearest, or null. The pointer
// goes stale when world.assemblies changes.
const Assembly* buildNear(const World& world, const PointOfInterest& site, double radius)
{
    for (const Assembly& build : world.assemblies) {
        if (std::hypot(build.position.x - site.x, build.position.z - site.z) <= radius) {
            return &build;
        }
    }
    return nullptr;
}

Vec3 at(const PointOfInterest& site)
{
    return Vec3{site.x, site.y, site.z};
}

TEST(RoadsideWreckDraw, FollowsSeedAndSite)
{
    struct Case {
        uint32_t seed;
        uint64_t id;
        uint32_t value;
    };
    // Values worked out by hand from the mixing steps.
    const Case cases[] = {
        {1977, 0x1000000000000123ULL, 146083814u},
        {1978, 0x1000000000000123ULL, 261696274u},
        {0, 0x74b0d1c8d3e82ea2ULL, 1u},  // mixes to 0, which becomes 1: no wreck
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roadsideWreckValue(c.seed, c.id), c.value);
    }

    struct Draw {
        uint32_t value;
        bool compactBus;
        float yaw;
        float condition;
        bool referenceBus;
    };
    // In these rows the yaw is (value >> 8) % 6283 thousandths, which stays just short of a full
    // turn in radians, and the condition is (value >> 16) % 51 + 35, so 35 to 85. For 146083814
    // the shifts give 570639 and 2229, hence 5169 and 36 + 35 = 71.
    const Draw draws[] = {
        {146083814u, false, 5169 * 0.001f, 71.0f, true},
        {261696274u, false, 4405 * 0.001f, 50.0f, false},
        {15u, true, 0.0f, 35.0f, true},
        {0xFFFFFFFFu, true, 0.001f * static_cast<float>(0xFFFFFFu % 6283), static_cast<float>(0xFFFFu % 51 + 35),
         false},
    };
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.value);
        const RoadsideWreck wreck = roadsideWreckOf(d.value);
        EXPECT_EQ(wreck.compactBus, d.compactBus);
        EXPECT_EQ(wreck.yaw, d.yaw);
        EXPECT_EQ(wreck.condition, d.condition);
        EXPECT_EQ(wreck.referenceBusAllowed, d.referenceBus);
    }
}

TEST(RoadsideWrecks, ADueSiteGetsItsWreckOnce)
{
    World world = bareCampWorld();
    // Sites that draw a compact bus are left out, so the build to look for afterwards is the
    // trailer.
    const std::optional<PointOfInterest> site = findSite(world, [&](const PointOfInterest& s) {
        return s.kind == kindValue(SiteKind::FuelStation) && isDue(world, s) &&
               !roadsideWreckOf(roadsideWreckValue(world.seed, s.id)).compactBus;
    });
    ASSERT_TRUE(site.has_value());
    const RoadsideWreck wreck = roadsideWreckOf(roadsideWreckValue(world.seed, site->id));

    World again = world;
    world.spawnRoadsideWrecks(at(*site));
    EXPECT_EQ(world.discoveredVehicles.count(site->id), 1u);
    const Assembly* trailer = buildNear(world, *site, 25.0 + 21.0 + 1.0);
    ASSERT_NE(trailer, nullptr);
    EXPECT_EQ(trailer->yaw, wreck.yaw);
    for (const Part& part : world.parts) {
        if (part.assemblyId == trailer->id) {
            EXPECT_EQ(part.condition, wreck.condition);
        }
    }
    // Same seed and site: the same wreck.
    again.spawnRoadsideWrecks(at(*site));
    EXPECT_TRUE(again == world);

    // Taken away, it never comes back.
    const int32_t id = trailer->id;
    std::erase_if(world.parts, [id](const Part& p) { return p.assemblyId == id; });
    std::erase_if(world.assemblies, [id](const Assembly& a) { return a.id == id; });
    notePartListChanged(world);
    // The erasures leave discoveredVehicles untouched, so the site still counts as decided and
    // gets no second wreck.
    world.spawnRoadsideWrecks(at(*site));
    EXPECT_EQ(buildNear(world, *site, 47.0), nullptr);
}

TEST(RoadsideWrecks, DinersNeverAndBlockedSitesLater)
{
    World world = bareCampWorld();
    {
        SCOPED_TRACE("a diner whose draw would give a wreck");
        const std::optional<PointOfInterest> diner = findSite(
            world, [&](const PointOfInterest& s) { return s.kind == kindValue(SiteKind::Diner) && isDue(world, s); });
        ASSERT_TRUE(diner.has_value());
        World near = world;
        // A due draw is not enough, the kind of site counts as well; a diner is not even entered
        // as decided.
        near.spawnRoadsideWrecks(at(*diner));
        EXPECT_EQ(near.discoveredVehicles.count(diner->id), 0u);
    }
    {
        SCOPED_TRACE("no spot around the site: not decided, tried again later");
        const std::optional<PointOfInterest> site = findSite(world, [&](const PointOfInterest& s) {
            return (s.kind == kindValue(SiteKind::FuelStation) || s.kind == kindValue(SiteKind::Junkyard) ||
                    s.kind == kindValue(SiteKind::OpenMetalBuilding) ||
                    s.kind == kindValue(SiteKind::LargeMetalShed)) &&
                   isDue(world, s);
        });
        ASSERT_TRUE(site.has_value());
        World blocked = world;
        const std::size_t before = blocked.parts.size();
        // A lattice of 33 by 33 planks, 5 m apart, reaches 80 m to each side. These 1,089 parts
        // are fewer than the 1,850 that the last test still lets through, so it is the lack of
        // room that stops the wreck and not the part limit.
        for (double dx = -80.0; dx <= 80.0; dx += 5.0) {
            for (double dz = -80.0; dz <= 80.0; dz += 5.0) {
                blocked.parts.push_back(test::partOf(blocked.nextPartId++, kindValue(PartKind::WeatheredPlank), 0,
                                                     at(*site) + Vec3{dx, 0.0, dz}));
            }
        }
        notePartListChanged(blocked);
        blocked.spawnRoadsideWrecks(at(*site));
        EXPECT_EQ(blocked.discoveredVehicles.count(site->id), 0u);
        // The planks were added at the end, so cutting back to the old size removes exactly them.
        // The site was left undecided, so the next pass can still give it a wreck.
        blocked.parts.resize(before);
        notePartListChanged(blocked);
        blocked.spawnRoadsideWrecks(at(*site));
        EXPECT_EQ(blocked.discoveredVehicles.count(site->id), 1u);
    }
}

TEST(RoadsideWrecks, ReferenceBusBesideACompactBusFromRevision6)
{
    World world = bareCampWorld();
    const std::optional<PointOfInterest> site = findSite(world, [&](const PointOfInterest& s) {
        const RoadsideWreck w = roadsideWreckOf(roadsideWreckValue(world.seed, s.id));
        // Both flags are required, so that the revision alone is left to decide whether the
        // reference bus appears.
        return (s.kind == kindValue(SiteKind::FuelStation) || s.kind == kindValue(SiteKind::Junkyard)) &&
               isDue(world, s) && w.compactBus && w.referenceBusAllowed;
    });
    ASSERT_TRUE(site.has_value());
    for (int32_t revision : {5, 6}) {
        SCOPED_TRACE(revision);
        World copy = world;
        copy.contentRevision = revision;
        copy.spawnRoadsideWrecks(at(*site));
        EXPECT_EQ(copy.discoveredVehicles.count(site->id), 1u);
        EXPECT_GE(partsOfKind(copy, PartKind::BusFrame), 1u);
        if (revision == 5) {
            EXPECT_EQ(partsOfKind(copy, PartKind::ReferenceBusFrame), 0u);
        } else {
            EXPECT_GE(partsOfKind(copy, PartKind::ReferenceBusFrame), 1u);
        }
    }
}

TEST(RoadsideWrecks, NothingWhenTheWorldIsFull)
{
    World world = bareCampWorld();
    const std::optional<PointOfInterest> site = findSite(world, [&](const PointOfInterest& s) {
        return (s.kind == kindValue(SiteKind::FuelStation) || s.kind == kindValue(SiteKind::Junkyard) ||
                s.kind == kindValue(SiteKind::OpenMetalBuilding) || s.kind == kindValue(SiteKind::LargeMetalShed)) &&
               isDue(world, s);
    });
    ASSERT_TRUE(site.has_value());
    auto farPlanks = [](World& w, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            w.parts.push_back(test::partOf(w.nextPartId++, kindValue(PartKind::WeatheredPlank), 0,
                                           Vec3{-9000.0 + static_cast<double>(i), 0.0, -9000.0}));
        }
        notePartListChanged(w);
    };
    {
        SCOPED_TRACE("1851 parts");
        World full = world;
        farPlanks(full, 1851);
        const World before = full;
        full.spawnRoadsideWrecks(at(*site));
        // The whole world is compared, so a pass that places nothing may not enter the site as
        // decided either.
        EXPECT_TRUE(full == before);
    }
    {
        SCOPED_TRACE("4096 sites decided");
        World full = world;
        // The ids from 1 upwards are all distinct, so the set ends exactly at its limit.
        for (uint64_t i = 0; i < maxDiscoveredVehicles; ++i) {
            full.discoveredVehicles.insert(i + 1);
        }
        const World before = full;
        full.spawnRoadsideWrecks(at(*site));
        EXPECT_TRUE(full == before);
    }
    {
        SCOPED_TRACE("1850 parts: one wreck, then the pass stops");
        World room = world;
        // With one plank fewer than in the first case the pass does start. The parts of the first
        // wreck then use up the room, so no second site is decided.
        farPlanks(room, 1850);
        room.spawnRoadsideWrecks(at(*site));
        EXPECT_EQ(room.discoveredVehicles.size(), 1u);
    }
}

}  // namespace
}  // namespace korvale
