/*
 * Drives World::placeRadio, which turns a requested pose, support part id and condition into a
 * RadioBeacon record in world.beacons, or returns false with a sentence in message. The tests
 * build a small world from the support helpers, place a radio and read the stored record back.
 * Refusals are compared against a full copy of the world, so even a consumed id or a half-made
 * build counts as a change. The contact test goes furthest: it follows a loose plank becoming a
 * build and checks that the radio has not moved in world space.
 */
#include "sim/construction/camp_radios.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/radio_beacon.h"
#include "tests/support/building_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

Part radioPose(const Vec3& position, bool onJeep = false, int32_t assemblyId = 0)
{
    Part pose;
    pose.position = position;
    pose.onJeep = onJeep;
    pose.assemblyId = assemblyId;
    return pose;
}

// Upright radio above the middle of the loose plank, its base point gap metres above the top face.
Part abovePlank(const World& world, int32_t plankId, double gap)
{
    // The lookup is dereferenced at once, so plankId must name a part that exists in this world.
    const Part& plank = *world.findPart(plankId);
    const Vec3 centre = world.partWorldPosition(plank);
    // The part position is its centre, hence half the height is added to reach the top face. The
    // pose keeps assembly id 0 because the plank is still loose and the position is in world
    // space.
    return radioPose({centre.x, centre.y + partSize(plank).y * 0.5 + gap, centre.z});
}

TEST(PlaceRadio, OpenGroundGivesAWorldRadioOnChannelOne)
{
    World world = yardWorld();
    const Vec3 spot{3.0, world.groundHeight(3.0, 4.0), 4.0};
    Part pose = radioPose(spot);
    // More than a full turn, to show that yaw is wrapped when stored: 7.0 less one turn of about
    // 6.2832 gives roughly 0.7168.
    pose.yaw = 7.0f;
    std::string message = "stale";
    // Condition 0 is the lowest accepted value; the jeep test below uses 100, the highest one
    // tried that passes.
    ASSERT_TRUE(world.placeRadio(0, message, 0.0f, pose)) << message;
    EXPECT_EQ(message, "");
    ASSERT_EQ(world.beacons.size(), 1u);
    const RadioBeacon& radio = world.beacons.front();
    EXPECT_EQ(radio.id, 1);
    EXPECT_EQ(world.nextBeaconId, 2);
    EXPECT_EQ(radio.position, spot);
    EXPECT_EQ(radio.channel, 1);
    EXPECT_TRUE(radio.transmitting);
    EXPECT_EQ(radio.condition, 0.0f);
    EXPECT_EQ(radio.assemblyId, 0);
    EXPECT_EQ(radio.supportPartId, 0);
    EXPECT_FALSE(radio.onJeep);
    EXPECT_FLOAT_EQ(radio.yaw, std::remainder(7.0f, 6.2831855f));
}

TEST(PlaceRadio, RefusalsInCheckOrderLeaveTheWorldUnchanged)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        void (*setUp)(World&);
        int32_t support;
        float condition;
        Part pose;
        const char* sentence;
    };
    const char* invalid = "Invalid radio placement or radio limit reached.";
    const char* frame = "Radio attachment frame no longer exists.";
    // Each row breaks one rule and leaves the rest acceptable, so the sentence identifies the
    // check that refused. NaN has a row of its own because it compares false with both ends of a
    // range and can slip through a plain "below 0 or above 100" test.
    const Case cases[] = {
        {"65th radio", [](World& w) { w.beacons.resize(maxRadioBeacons); }, 0, 50.0f, radioPose({1, 0, 1}), invalid},
        {"spent counter", [](World& w) { w.nextBeaconId = maxRecordId + 1; }, 0, 50.0f, radioPose({1, 0, 1}), invalid},
        {"condition 100.5", [](World&) {}, 0, 100.5f, radioPose({1, 0, 1}), invalid},
        {"condition NaN", [](World&) {}, 0, nan, radioPose({1, 0, 1}), invalid},
        {"far away", [](World&) {}, 0, 50.0f, radioPose({1, 10001, 1}), invalid},
        {"no such build", [](World&) {}, 0, 50.0f, radioPose({1, 0, 1}, false, 7), frame},
        {"negative build", [](World&) {}, 0, 50.0f, radioPose({1, 0, 1}, false, -1), frame},
        {"jeep gone", [](World& w) { w.jeepPresent = false; }, 0, 50.0f, radioPose({0, 1, 0}, true), frame},
        {"no support in a build",
         [](World& w) {
             // The pose in this row names build 1, so it relies on the new assembly receiving id
             // 1; with another id the frame sentence would come back instead.
             w.assemblies.push_back(Assembly{});
             w.assemblies.back().id = w.nextAssemblyId++;
         },
         0, 50.0f, radioPose({0, 1, 0}, false, 1), "Select a support on the radio's assembly."},
        {"missing support", [](World&) {}, 42, 50.0f, radioPose({1, 0, 1}), "Radio support no longer exists."},
        {"jeep reach", [](World&) {}, 0, 50.0f, radioPose({0.0, 1.0, 20.5}, true),
         "Radio is outside the jeep's mounting bounds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = threePlanksWorld();
        c.setUp(world);
        // Copied after setUp, so the row's own preparation is not mistaken for a change made by
        // placeRadio.
        const World before = world;
        std::string message;
        EXPECT_FALSE(world.placeRadio(c.support, message, c.condition, c.pose));
        EXPECT_EQ(message, c.sentence);
        EXPECT_EQ(world, before);
    }
}

TEST(PlaceRadio, JeepRadioWithinReachIsMounted)
{
    World world = yardWorld();
    std::string message;
    // Pairs with the "jeep reach" row above: z 19.5 is accepted and z 20.5 refused, so the limit
    // along that axis lies between them.
    ASSERT_TRUE(world.placeRadio(0, message, 100.0f, radioPose({0.0, 1.0, 19.5}, true))) << message;
    EXPECT_TRUE(world.beacons.front().onJeep);
    EXPECT_EQ(world.beacons.front().position, (Vec3{0.0, 1.0, 19.5}));
}

TEST(PlaceRadio, NeedsContactWithItsSupport)
{
    World world = threePlanksWorld();
    const World before = world;
    std::string message;
    // A gap of 0.3 m is too far to count as contact, while 0.15 m below is accepted. The contact
    // rule therefore allows some clearance.
    EXPECT_FALSE(world.placeRadio(plankrig::apart, message, 90.0f, abovePlank(world, plankrig::apart, 0.3)));
    EXPECT_EQ(message, "Move the radio into contact with its support.");
    EXPECT_EQ(world, before);

    const Part pose = abovePlank(world, plankrig::apart, 0.15);
    const Vec3 worldBase = pose.position;
    ASSERT_TRUE(world.placeRadio(plankrig::apart, message, 90.0f, pose)) << message;
    // The free plank became a build that the radio now stands on.
    const Part& plank = *world.findPart(plankrig::apart);
    ASSERT_GT(plank.assemblyId, 0);
    const RadioBeacon& radio = world.beacons.front();
    EXPECT_EQ(radio.assemblyId, plank.assemblyId);
    EXPECT_EQ(radio.supportPartId, plankrig::apart);
    EXPECT_FALSE(radio.onJeep);
    // The stored position belongs to the new build's frame, so it is taken back to world space
    // through the part form of the radio before it is compared with the requested base point.
    const Vec3 base = world.partWorldPosition(radioBeaconAsPart(radio));
    EXPECT_NEAR(base.x, worldBase.x, 1e-5);
    EXPECT_NEAR(base.y, worldBase.y, 1e-5);
    EXPECT_NEAR(base.z, worldBase.z, 1e-5);
}

}  // namespace
}  // namespace korvale
