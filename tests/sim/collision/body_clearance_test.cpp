/*
 * Asks a world whether a body fits at a place, where feet dropped from a height come to rest,
 * whether a line of sight is free and whether the character may change posture. Most places are
 * measured from the fuel station's shop, whose wall and floor have known positions, or from a
 * patch of open ground. Limits are tested by values on either side of them. Refusals are checked
 * for what they leave behind too: the surface and the world must stay as they were, and the owner
 * is reset to -1.
 */
#include "sim/collision/body_clearance.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sim/collision/posture_tables.h"
#include "tests/support/collider_worlds.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

// Inside the fuel station of seed 1977: the shop's floor top lies 1 cm above the site,
// its west wall is 0.35 m thick around site x - 8 and runs from z - 16 to z - 5.
struct Shop {
    Vec3 site;
    // Height at which feet stand on the shop's floor, slightly above the floor itself.
    double floorTop = 0.0;
    // In the middle of the wall's thickness and halfway along it: (16 + 5) / 2 = 10.5.
    Vec3 inWall() const { return {site.x - 8.0, floorTop, site.z - 10.5}; }
    // 1 m east of the wall's middle, which leaves 1 - 0.175 = 0.825 m to its inner face.
    Vec3 beside() const { return {site.x - 7.0, floorTop, site.z - 10.5}; }
};

// Takes the first fuel station within 200 m of the world's origin. ADD_FAILURE is used because the
// fatal ASSERT macros return without a value and cannot stand in a function that returns one; the
// caller then goes on with a shop at zero.
Shop fuelStationShop(const World& world)
{
    for (const PointOfInterest& site : world.pointsOfInterestNear(200.0f, Vec3{})) {
        if (site.kind == kindValue(SiteKind::FuelStation)) {
            // 0.01 is the floor's rise above the site. 0.0015 is the gap findStandingSurface
            // leaves between feet and the top of a collider, so its answer can be compared with
            // floorTop directly.
            return Shop{{site.x, site.y, site.z}, site.y + 0.01 + 0.0015};
        }
    }
    ADD_FAILURE() << "no fuel station";
    return {};
}

TEST(IsBodyBlocked, WallsGroundAndNonFinite)
{
    const World world;
    const Shop shop = fuelStationShop(world);
    EXPECT_TRUE(world.isBodyBlocked(shop.inWall()));
    EXPECT_FALSE(world.isBodyBlocked(shop.beside()));
    EXPECT_TRUE(world.isBodyBlocked(shop.beside() + Vec3{0.0, -0.01, 0.0}));  // feet in the floor
    // The standing cylinder reaches 0.28 m: 0.175 + 0.28 from the wall's middle.
    EXPECT_TRUE(world.isBodyBlocked(shop.inWall() + Vec3{0.45, 0.0, 0.0}));
    EXPECT_FALSE(world.isBodyBlocked(shop.inWall() + Vec3{0.46, 0.0, 0.0}));

    const double ground = world.groundHeight(openGroundX, openGroundZ);
    struct Case {
        const char* name;
        Vec3 feet;
        bool blocked;
    };
    // Feet may sink a little into the ground: 4 mm passes and 6 mm does not. A position that is
    // not finite counts as blocked.
    const Case cases[] = {
        {"on the ground", {openGroundX, ground, openGroundZ}, false},
        {"4 mm below the ground", {openGroundX, ground - 0.004, openGroundZ}, false},
        {"6 mm below the ground", {openGroundX, ground - 0.006, openGroundZ}, true},
        {"not finite", {openGroundX, std::numeric_limits<double>::quiet_NaN(), openGroundZ}, true},
        {"infinite", {std::numeric_limits<double>::infinity(), ground, openGroundZ}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.isBodyBlocked(c.feet), c.blocked);
    }
}

TEST(IsBodyBlocked, LyingBodyTurnsWithTheYaw)
{
    // Prone, the body reaches 1.37 m along the facing and 0.57 m across it.
    World world;
    const Shop shop = fuelStationShop(world);
    world.character.posture = Posture::Prone;
    // The wall's face is 1.0 - 0.175 = 0.825 m away in x. At yaw 0 the body lies along z and needs
    // 0.57 m across, which fits; a quarter turn points it along x, where it needs 1.37 m.
    const Vec3 feet = shop.inWall() + Vec3{1.0, 0.0, 0.0};
    world.playerYaw = 0.0f;
    EXPECT_FALSE(world.isBodyBlocked(feet));
    world.playerYaw = 1.5707964f;
    EXPECT_TRUE(world.isBodyBlocked(feet));
}

TEST(FindStandingSurface, FloorsGroundAndRefusals)
{
    World world;
    const Shop shop = fuelStationShop(world);
    // Odd starting values, so that a result which was not written shows up.
    Vec3 surface{1.0, 2.0, 3.0};
    int32_t owner = 7;
    ASSERT_TRUE(world.findStandingSurface(surface, &owner, 2.0f, shop.beside() + Vec3{0.0, 1.0, 0.0}));
    EXPECT_NEAR(surface.y, shop.floorTop, 1e-5);
    EXPECT_EQ(surface.x, shop.beside().x);
    // The shop's floor belongs to no build, which is reported as -1.
    EXPECT_EQ(owner, -1);

    // Bare ground: the feet come down onto it.
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    // The owner may be left out by passing null. On bare ground the feet land exactly at ground
    // height, without the 1.5 mm kept above colliders.
    ASSERT_TRUE(world.findStandingSurface(surface, nullptr, 2.0f, {openGroundX, ground + 1.5, openGroundZ}));
    EXPECT_EQ(surface, (Vec3{openGroundX, ground, openGroundZ}));

    const Vec3 unchanged = surface;
    struct Case {
        const char* name;
        float drop;
        Vec3 feet;
    };
    // Each case fails for one reason. A drop of 2 m from 2.5 m up ends half a metre above the
    // ground, and a start 0.1 m below the ground has no surface beneath it to land on. The last
    // case falls inside the wall, where the body would not fit.
    const Case cases[] = {
        {"drop above 50 m", 50.5f, {openGroundX, ground + 1.0, openGroundZ}},
        {"negative drop", -1.0f, {openGroundX, ground + 1.0, openGroundZ}},
        {"drop not finite", std::numeric_limits<float>::quiet_NaN(), {openGroundX, ground + 1.0, openGroundZ}},
        {"ground out of reach", 2.0f, {openGroundX, ground + 2.5, openGroundZ}},
        {"below the ground", 2.0f, {openGroundX, ground - 0.1, openGroundZ}},
        {"landing in a wall", 2.0f, shop.inWall() + Vec3{0.0, 1.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, since the refusal before it left -1 here.
        owner = 7;
        EXPECT_FALSE(world.findStandingSurface(surface, &owner, c.drop, c.feet));
        EXPECT_EQ(surface, unchanged);
        EXPECT_EQ(owner, -1);
    }
}

TEST(FindStandingSurface, PartsReportTheirBuildAndSteepFacesRefuse)
{
    World world = ownersWorld();
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    // Panel 2 on build 1, widened to a 4 by 4 m slab whose top is 1.25 m above the ground.
    world.parts[1].size = {4.0, 0.5, 4.0};
    // The drop of 2 m from 2.5 m ends 0.5 m above the ground. The slab is in reach and the ground
    // is not, so once the slab is tipped nothing below can take its place.
    const Vec3 above{openGroundX + 3.0, ground + 2.5, openGroundZ};
    Vec3 surface;
    int32_t owner = 7;
    ASSERT_TRUE(world.findStandingSurface(surface, &owner, 2.0f, above));
    EXPECT_NEAR(surface.y, ground + 1.25 + 0.0015, 1e-5);
    // The build's id, not the id of panel 2.
    EXPECT_EQ(owner, 1);

    // Tipped 60 degrees its top is too steep to stand on.
    world.parts[1].roll = 1.0471976f;
    const Vec3 before = surface;
    EXPECT_FALSE(world.findStandingSurface(surface, &owner, 2.0f, above));
    EXPECT_EQ(surface, before);
    EXPECT_EQ(owner, -1);
}

TEST(IsLineClear, CollidersTerrainAndLength)
{
    const World world;
    const Shop shop = fuelStationShop(world);
    const Vec3 eye = shop.beside() + Vec3{0.0, 1.5, 0.0};
    const Vec3 wallFace = eye + Vec3{-1.0 + 0.175, 0.0, 0.0};  // x of the wall's inner face
    struct Case {
        const char* name;
        float maxLength;
        Vec3 to;
        bool clear;
    };
    // The end of a line may lie 3 cm inside a collider but not 5 cm, so a line aimed at a surface
    // is not blocked by that surface. The 4 m line along the wall is clear when 10 m is allowed
    // and refused at 3.9 m. Under 1 mm a line counts as clear, and an end that is not finite
    // counts as blocked.
    const Case cases[] = {
        {"through the wall", 10.0f, eye + Vec3{-3.0, 0.0, 0.0}, false},
        {"along the wall", 10.0f, eye + Vec3{0.0, 0.0, -4.0}, true},
        {"ending 3 cm into the wall", 10.0f, wallFace + Vec3{-0.03, 0.0, 0.0}, true},
        {"ending 5 cm into the wall", 10.0f, wallFace + Vec3{-0.05, 0.0, 0.0}, false},
        {"longer than allowed", 3.9f, eye + Vec3{0.0, 0.0, -4.0}, false},
        {"shorter than 1 mm", 10.0f, eye + Vec3{0.0009, 0.0, 0.0}, true},
        {"not finite", 10.0f, eye + Vec3{0.0, std::numeric_limits<double>::infinity(), 0.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.isLineClear(0, c.maxLength, eye, c.to), c.clear);
    }

    // Terrain on open ground: a 0.3 m line is tested once, 0.15 m along; terrain up to
    // 4 cm above the line there lets it pass.
    const double x0 = openGroundX;
    const double z0 = openGroundZ;
    const double terrain = terrainHeight(world.seed, world.generation, x0, z0 + 0.15);
    // A positive depth puts the line below the terrain at its middle, a negative one above it.
    // 0.03 and 0.05 lie on either side of the 4 cm allowed.
    auto lineAtDepth = [&](double depth) {
        const Vec3 a{x0, terrain - depth, z0};
        return world.isLineClear(0, 10.0f, a, a + Vec3{0.0, 0.0, 0.3});
    };
    EXPECT_TRUE(lineAtDepth(-0.5));
    EXPECT_TRUE(lineAtDepth(0.03));
    EXPECT_FALSE(lineAtDepth(0.05));
    EXPECT_FALSE(lineAtDepth(0.3));
}

TEST(IsLineClear, IgnoresTheNamedPart)
{
    const World world = ownersWorld();
    const double ground = world.groundHeight(openGroundX, openGroundZ);
    const Vec3 from{openGroundX - 1.5, ground + 1.0, openGroundZ};
    const Vec3 to{openGroundX + 1.5, ground + 1.0, openGroundZ};
    // Part 1 stands between the two points. Ignoring part 2 does not help; ignoring part 1 opens
    // the line.
    EXPECT_FALSE(world.isLineClear(0, 10.0f, from, to));
    EXPECT_FALSE(world.isLineClear(2, 10.0f, from, to));
    EXPECT_TRUE(world.isLineClear(1, 10.0f, from, to));
}

TEST(ChangePosture, FitsAndRefusals)
{
    // Kept constant and copied for each check, so no check sees the changes of another.
    const World start = lowRoofWorld();
    {
        World world = start;
        EXPECT_FALSE(world.changePosture(Posture::Standing));  // the roof is 1.5 m up
        EXPECT_EQ(world.character.posture, Posture::Crouching);
        EXPECT_TRUE(world == start);
    }
    {
        World world = start;
        // Moving and running at first: crawling keeps the speed, while lying on the back sets it
        // to zero and ends the run.
        world.character.groundSpeed = 1.2f;
        world.character.running = true;
        EXPECT_TRUE(world.changePosture(Posture::Crawling));
        EXPECT_EQ(world.character.groundSpeed, 1.2f);  // still moving
        EXPECT_TRUE(world.changePosture(Posture::LyingOnBack));
        EXPECT_EQ(world.character.posture, Posture::LyingOnBack);
        EXPECT_EQ(world.character.groundSpeed, 0.0f);
        EXPECT_FALSE(world.character.running);
        EXPECT_TRUE(world.changePosture(Posture::LyingOnBack));  // asked again, still fits
    }
    struct Case {
        const char* name;
        void (*prepare)(World&);
        Posture posture;
        bool changed;
    };
    // Values outside the known postures are refused, as is a change in either seat. Vertical speed
    // blocks the change in both directions at 0.06 m/s, but 0.05 still counts as standing on
    // something.
    const Case cases[] = {
        {"posture 7", [](World&) {}, static_cast<Posture>(7), false},
        {"negative posture", [](World&) {}, static_cast<Posture>(-1), false},
        {"driver seat", [](World& w) { w.inDriverSeat = true; }, Posture::Prone, false},
        {"passenger seat", [](World& w) { w.inPassengerSeat = true; }, Posture::Prone, false},
        {"falling", [](World& w) { w.verticalSpeed = -0.06f; }, Posture::Prone, false},
        {"rising", [](World& w) { w.verticalSpeed = 0.06f; }, Posture::Prone, false},
        {"settling at 0.05 m/s", [](World& w) { w.verticalSpeed = 0.05f; }, Posture::Prone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = start;
        c.prepare(world);
        // Copied after prepare, so the comparison shows just what changePosture did.
        const World before = world;
        EXPECT_EQ(world.changePosture(c.posture), c.changed);
        if (!c.changed) {
            EXPECT_TRUE(world == before);
        } else {
            EXPECT_EQ(world.character.posture, c.posture);
        }
    }
}

}  // namespace
}  // namespace korvale
