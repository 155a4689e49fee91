/*
 * Checks how warm and how sheltered a World reports its player to be. Warmth from the camp fire or
 * a lit fire pit comes first, then the sources of shelter (the camp roof, rooms of generated
 * sites, overhead cover), and last the air temperature, which draws on both as well as on the hour
 * and the sunlight. The tests set World fields directly and query with no simulation step between,
 * so an answer has to follow from the fields as they stand. The camp, jeep and site cases run at
 * midnight, when overhead cover does not count, so a true answer must come from the source under
 * test.
 */
#include "sim/characters/ambient.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/sky_light.h"
#include "tests/support/collider_worlds.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/vitals_worlds.h"
#include "world/building_layout.h"
#include "world/new_world.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(CampfireWarmth, FullAtTheCampFireAndGoneAtFiveMetres)
{
    World world;
    world.campPosition = {100.0, 2.0, -50.0};
    world.campfireLit = true;
    // Distances run from campOrigin, where the fire burns, and not from campPosition.
    const Vec3 fire = campOrigin(world);
    struct Case {
        const char* name;
        Vec3 at;
        float warmth;
    };
    // Warmth falls in a straight line from 1 at the fire to 0 at 5 m, measured in three
    // dimensions: the offset {1.5, 0, 2} is 2.5 m long, so 1 - 2.5 / 5 = 0.5, and 4 m straight up
    // leaves 0.2. Farther out it stays at 0 and does not go negative, and a NaN coordinate has to
    // give 0, not NaN.
    const Case cases[] = {
        {"at the fire", fire, 1.0f},
        {"2.5 m away", fire + Vec3{1.5, 0.0, 2.0}, 0.5f},
        {"4 m above", fire + Vec3{0.0, 4.0, 0.0}, 0.2f},
        {"5 m away", fire + Vec3{3.0, 0.0, 4.0}, 0.0f},
        {"8 m away", fire + Vec3{0.0, 0.0, 8.0}, 0.0f},
        {"not finite", Vec3{nan, fire.y, fire.z}, 0.0f},
        {"beyond the world", Vec3{1'000'001.0, 0.0, 0.0}, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(world.campfireWarmth(c.at), c.warmth, 1e-6);
    }

    World unlit = world;
    unlit.campfireLit = false;
    EXPECT_EQ(unlit.campfireWarmth(fire), 0.0f);
    World noCamp = world;
    // The copy still has campfireLit set, so the zero must come from campEnabled alone.
    noCamp.campEnabled = false;
    EXPECT_EQ(noCamp.campfireWarmth(fire), 0.0f);
}

TEST(CampfireWarmth, LitFirePitWarmsWhereItsBuildCarriesIt)
{
    World lit = firePitWorld(true);
    const Vec3 pit = lit.partWorldPosition(lit.parts.front());
    // Without this guard the test could pass with a pit whose local and world positions agree, and
    // would show nothing about the build's frame.
    ASSERT_GT(std::fabs(pit.x - 30.0), 0.5);  // the build's frame moved it off the origin
    EXPECT_FLOAT_EQ(lit.campfireWarmth(pit), 1.0f);
    EXPECT_NEAR(lit.campfireWarmth(pit + Vec3{0.0, 0.0, 2.5}), 0.5f, 1e-6);
    EXPECT_EQ(lit.campfireWarmth(pit + Vec3{-5.0, 0.0, 0.0}), 0.0f);

    World unlit = firePitWorld(false);
    EXPECT_EQ(unlit.campfireWarmth(pit), 0.0f);

    // The nearer of the camp fire and the pit counts.
    lit.campEnabled = true;
    lit.campfireLit = true;
    lit.campPosition = pit + Vec3{5.0, 0.0, 5.0};  // camp fire 2 m from the pit along +z
    // One metre from the pit and three from the camp fire: 0.8 against 0.4, and the larger wins.
    // The next point is 2.5 m from the pit and 0.5 m from the camp fire, 0.5 against 0.9. Adding
    // the two fires up would give 1.2 and 1.4.
    EXPECT_NEAR(lit.campfireWarmth(pit + Vec3{0.0, 0.0, -1.0}), 0.8f, 1e-6);
    EXPECT_NEAR(lit.campfireWarmth(pit + Vec3{0.0, 0.0, 2.5}), 0.9f, 1e-6);
}

TEST(IsPlayerSheltered, UnderTheCampShelter)
{
    struct Case {
        const char* name;
        Vec3 offset;  // of the player from the camp position
        bool sheltered;
    };
    // The offsets bracket the covered space: 4 m sideways and 3 m back still count, while 4.5 m
    // sideways, 3.5 m forward or a height of 2.2 m do not.
    const Case cases[] = {
        {"under the middle", {0.0, 0.0, 0.0}, true},
        {"at the corner", {4.0, 1.0, -3.0}, true},
        {"on the roof", {0.0, 2.2, 0.0}, false},
        {"beside it", {4.5, 0.0, 0.0}, false},
        {"behind it", {0.0, 0.0, 3.5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;  // midnight: nothing is cover, and no site stands near the camp
        world.timeOfDay = 0.0f;
        world.campPosition = {20.0, 1.0, 20.0};
        world.playerPosition = world.campPosition + c.offset;
        EXPECT_EQ(world.isPlayerSheltered(), c.sheltered);
        world.campEnabled = false;  // the shelter test does not ask
        EXPECT_EQ(world.isPlayerSheltered(), c.sheltered);
    }
}

TEST(IsPlayerSheltered, MeasuresAtTheJeepWhileDrivingIt)
{
    World world;
    world.timeOfDay = 0.0f;
    world.campPosition = {20.0, 1.0, 20.0};
    world.playerPosition = {40.0, 1.0, 40.0};
    world.jeepPosition = world.campPosition;
    // The player stands 20 m off on both axes, so the jeep parked under the shelter must not count
    // until the driver seat is taken.
    EXPECT_FALSE(world.isPlayerSheltered());
    world.inDriverSeat = true;
    EXPECT_TRUE(world.isPlayerSheltered());
    world.seatAssemblyId = 1;  // a build's driver seat: the player's own position counts
    EXPECT_FALSE(world.isPlayerSheltered());
}

TEST(IsPlayerSheltered, InsideEachSiteKindsRoom)
{
    struct Case {
        int32_t kind;
        Vec3 inside;   // from the site position
        Vec3 outside;  // from the site position, above the room
    };
    // Each pair brackets the height of a room: kind 1 is still inside at 3.0 and outside at 3.4,
    // kind 2 at 6.5 and 7.1. Kind 0 has two rows because points on either side of its site
    // position along z are tried.
    const Case cases[] = {
        {0, {9.5, 4.0, 13.5}, {0.0, 4.5, 7.0}},
        {0, {0.0, 3.5, -10.0}, {0.0, 4.5, -10.0}},
        {1, {7.5, 3.0, 4.5}, {0.0, 3.4, 0.0}},
        {2, {2.0, 6.5, -2.0}, {0.0, 7.1, 0.0}},
        {3, {-6.5, 3.0, -5.5}, {0.0, 3.1, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        World world;
        world.timeOfDay = 0.0f;
        world.campPosition = {5000.0, 0.0, 5000.0};  // no shelter here
        const PointOfInterest site = test::landmarkOfKind(world, c.kind);
        const Vec3 origin{site.x, site.y, site.z};
        world.playerPosition = origin + c.inside;
        EXPECT_TRUE(world.isPlayerSheltered());
        world.playerPosition = origin + c.outside;
        EXPECT_FALSE(world.isPlayerSheltered());
    }
}

// The World's answer worked out on a thread of its own, where nothing is kept yet.
bool shelteredAfresh(const World& world)
{
    bool sheltered = false;
    // The lambda writes to a local by reference, so the thread must be joined before that local is
    // read or goes out of scope.
    std::thread look([&] { sheltered = world.isPlayerSheltered(); });
    look.join();
    return sheltered;
}

// The first generated site of a building kind that holds the point 1 m over its
// position, searched along the x axis; shacks only when shack is true.
PointOfInterest buildingSite(const World& world, bool shack)
{
    // Looks around twenty centres, x = 0 to 38000 in steps of 2000, and returns at the first
    // match, so the same world gives the same site each time.
    for (double x = 0.0; x < 40000.0; x += 2000.0) {
        for (const PointOfInterest& site : world.pointsOfInterestNear(maxFeatureQueryRadius, {x, 0.0, 0.0})) {
            // Comparing the kind test with shack lets one condition serve both searches: true
            // accepts pallet shacks alone, false accepts anything but them. The inside test then
            // makes sure the point the caller will stand on is really within the walls.
            if ((site.kind == kindValue(SiteKind::PalletShack)) == shack && site.id != 0 &&
                isInsideBuilding(world, site, site.x, site.y + 1.0, site.z)) {
                return site;
            }
        }
    }
    // The failure is recorded without stopping the test, so the caller goes on with a default site
    // and the message here explains the mismatches that follow.
    ADD_FAILURE() << "no building site found";
    return {};
}

TEST(IsPlayerSheltered, KeptSiteAnswersFollowTheGeneratedContent)
{
    // Site answers are kept per standing point while the World's generated-content
    // inputs stay the same. Points inside a shack, another building and a landmark's
    // room, and beside each, are asked before and after every edit that changes which
    // sites stand or what is left of them; each answer must be a fresh thread's.
    World world;
    world.timeOfDay = 0.0f;  // night: no overhead cover
    world.campPosition = {-9000.0, 0.0, -9000.0};
    const PointOfInterest shack = buildingSite(world, true);
    const PointOfInterest building = buildingSite(world, false);
    const PointOfInterest landmark = test::landmarkOfKind(world, 1);
    // Points come in pairs, inside then beside or above, which gives the alternating true and
    // false expected of the world as generated.
    const std::vector<Vec3> points = {
        {shack.x, shack.y + 1.0, shack.z},
        {shack.x + 6.0, shack.y + 1.0, shack.z},
        {building.x, building.y + 1.0, building.z},
        {building.x, building.y + 1.0, building.z + 15.0},
        Vec3{landmark.x, landmark.y, landmark.z} + Vec3{7.5, 3.0, 4.5},
        Vec3{landmark.x, landmark.y, landmark.z} + Vec3{7.5, 3.5, 4.5},
    };
    // Counts the true answers over all stages, for the check at the end.
    int sheltered = 0;
    const auto answers = [&](const char* stage) {
        std::vector<bool> out;
        for (const Vec3& point : points) {
            world.playerPosition = point;
            // The kept answer is asked for first on this thread, then compared with one from a new
            // thread. Moving playerPosition alone leaves the generated content as it was, so
            // answers from earlier points may still be in use here.
            const bool kept = world.isPlayerSheltered();
            EXPECT_EQ(kept, shelteredAfresh(world)) << stage << " at " << point.x << " " << point.z;
            sheltered += kept ? 1 : 0;
            out.push_back(kept);
        }
        return out;
    };
    std::vector<bool> before = answers("as generated");
    EXPECT_EQ(before, (std::vector<bool>{true, false, true, false, true, false}));
    // The ids are gathered before any edit, while the shack's layout is still the generated one.
    std::vector<uint64_t> roofPieces;
    for (const WorldProp& piece : buildingLayout(world, shack)) {
        if (piece.kind == shackRoofPropKind) {
            roofPieces.push_back(piece.id);
        }
    }
    // Remembered so that the revision edit can pick a value that surely differs: 0 becomes 3,
    // anything else becomes 0.
    const int32_t revision = world.contentRevision;
    struct Edit {
        const char* name;
        std::function<void(World&)> apply;
        bool changesAnswers;  // so that answers kept from before it would show
    };
    // The edits pile up on one world, so their order matters: the shack must be back before its
    // roof is taken, and the camp is moved away again before the later edits. The revision edit is
    // expected to leave the answers alone, so it is held only to agreement with a fresh thread.
    const Edit edits[] = {
        {"shack suppressed", [&](World& w) { w.suppressedSites.insert(shack.id); }, true},
        {"shack back", [&](World& w) { w.suppressedSites.erase(shack.id); }, true},
        {"shack roof taken", [&](World& w) { w.removedResources.insert(roofPieces.begin(), roofPieces.end()); }, true},
        {"camp moved beside the building", [&](World& w) { w.campPosition = {building.x + 20.0, 0.0, building.z}; },
         true},
        {"camp moved away", [](World& w) { w.campPosition = {-9000.0, 0.0, -9000.0}; }, true},
        {"other content revision", [&](World& w) { w.contentRevision = revision == 0 ? 3 : 0; }, false},
        {"other generation", [](World& w) { w.generation = 3; }, true},
        {"other seed", [](World& w) { w.seed ^= 0x5a5a5a5au; }, true},
    };
    for (const Edit& edit : edits) {
        edit.apply(world);
        const std::vector<bool> after = answers(edit.name);
        if (edit.changesAnswers) {
            // Compared with the stage just before, not with the first one. An edit that changed no
            // answer could not reveal a kept answer that had gone stale.
            EXPECT_NE(after, before) << edit.name;
        }
        before = after;
    }
    // The first stage alone gives three. Asking for more than eight in total shows that later
    // stages still had sheltered points, so the comparisons were not all false against false.
    EXPECT_GT(sheltered, 8);
}

TEST(IsPlayerSheltered, FallsThroughToOverheadCover)
{
    World world = lowRoofWorld();
    world.campPosition = {5000.0, 0.0, 5000.0};
    // The low roof is cover at noon but not at 21:00, and the camp is far away, so the change of
    // hour alone flips the answer.
    world.timeOfDay = 12.0f;
    EXPECT_TRUE(world.isPlayerSheltered());
    world.timeOfDay = 21.0f;
    EXPECT_FALSE(world.isPlayerSheltered());
}

TEST(AmbientTemperature, SunShelterAndFire)
{
    struct Case {
        const char* name;
        float hour;
        bool underShelter;
        bool fireLit;
        bool sunHeats;   // adds 8 x the sunlight
        float expected;  // before the sun's heat
    };
    // The air follows 4 + 30 x sin((hour - 6) x pi / 12) by day: noon gives 4 + 30 = 34 and nine
    // o'clock about 25.2, while midnight rests at 4. Standing at the fire adds 12, hence 46 at
    // noon.
    const Case cases[] = {
        {"midnight", 0.0f, false, false, true, 4.0f},
        {"noon in the open", 12.0f, false, false, true, 34.0f},
        {"noon in the shade", 12.0f, true, false, false, 34.0f},
        {"morning in the open", 9.0f, false, false, true, 4.0f + 30.0f * std::sin(3.0f * 3.1415927f / 12.0f)},
        {"noon beside the fire", 12.0f, false, true, true, 46.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.campPosition = {20.0, 1.0, 20.0};
        world.timeOfDay = c.hour;
        world.campfireLit = c.fireLit;
        const Vec3 open = c.fireLit ? campOrigin(world) : Vec3{20.0, 1.0, 30.0};
        world.playerPosition = c.underShelter ? world.campPosition : open;
        // The sunlight is taken from the same world, so the expected value holds whatever the sky
        // gives at that hour. Under the shelter the sun's share must vanish entirely.
        const float sun = c.sunHeats ? 8.0f * world.skyLight().sunlight : 0.0f;
        EXPECT_NEAR(world.ambientTemperature(), c.expected + sun, 1e-4);
    }
}

TEST(AmbientTemperature, FireWarmsAtThePlayerEvenWhileDriving)
{
    World world;
    world.timeOfDay = 0.0f;
    world.campPosition = {20.0, 1.0, 20.0};
    world.campfireLit = true;
    world.playerPosition = campOrigin(world);
    world.jeepPosition = {60.0, 1.0, 60.0};
    world.inDriverSeat = true;
    // The jeep is 40 m off on both axes, yet the full 12 degrees arrive: 4 + 12 = 16. Shelter is
    // measured at the jeep while driving, but the fire's warmth is not.
    EXPECT_NEAR(world.ambientTemperature(), 16.0f, 1e-4);
}

}  // namespace
}  // namespace korvale
