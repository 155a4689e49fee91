/*
 * Checks the helpers that turn listed part rows into parts inside a World. The first test spawns
 * both custom vehicles and compares their ids, parents, kinds and links with values worked out
 * from the world's counters. The second appends smaller lists one after another to the same world.
 * Expected ids rest on parts being numbered consecutively in the order of their rows.
 */
#include "selftest/support/custom_builds.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/world.h"

namespace korvale {
namespace {

// Reports a missing id and then answers with a default part, so the caller's comparisons go on
// without dereferencing null. The default part is static because the returned reference must
// outlive the call.
const Part& partWithId(const World& world, int32_t id)
{
    const Part* part = world.findPart(id);
    EXPECT_NE(part, nullptr) << id;
    static const Part missing;
    return part != nullptr ? *part : missing;
}

TEST(CustomVehicle, BuildsFromTheWorldsCounters)
{
    struct Case {
        bool fourWheel;
        std::size_t parts;
        int32_t frontKind;  // the last front part: the front axle or the front wheel
    };
    for (const Case c : {Case{true, 19, 5}, Case{false, 21, 12}}) {
        SCOPED_TRACE(c.fourWheel ? "four-wheel" : "trike");
        World world;
        world.parts.clear();
        world.mechanicalLinks.clear();
        // An unusual start value shows that ids come from the world's counter and not from a fixed
        // first id.
        world.nextPartId = 30;
        const int32_t nextBuild = world.nextAssemblyId;
        const Vec3 at{70.0, 3.5, 70.0};
        const CustomVehicle spawned = spawnCustomVehicle(world, c.fourWheel, at);

        EXPECT_EQ(spawned.buildId, nextBuild);
        EXPECT_EQ(world.nextAssemblyId, nextBuild + 1);
        ASSERT_EQ(world.assemblies.size(), 1u);
        Assembly expectedBuild;
        expectedBuild.id = nextBuild;
        expectedBuild.position = at;
        EXPECT_EQ(world.assemblies[0], expectedBuild);

        ASSERT_EQ(world.parts.size(), c.parts);
        for (std::size_t i = 0; i < world.parts.size(); ++i) {
            const Part& part = world.parts[i];
            EXPECT_EQ(part.id, 30 + static_cast<int32_t>(i));
            EXPECT_EQ(part.assemblyId, spawned.buildId);
            EXPECT_EQ(part.attachPoint, part.position);
            // Both sides are true or false: the first part must have no parent, and each later
            // part must have one.
            EXPECT_EQ(part.parentPartId == 0, i == 0) << i;
            if (part.kind == kindValue(PartKind::TrailerAxle)) {
                EXPECT_EQ(part.flags, 3u) << i;
            }
        }
        EXPECT_EQ(world.nextPartId, 30 + static_cast<int32_t>(c.parts));

        // The rear and the handlebar have the same place in both builds, 30 + 6 and 30 + 11. The
        // front and the seat are counted from the end because the lengths differ: with 19 parts
        // they are 43 and 46, with 21 parts 45 and 48.
        const int32_t rear = 36;
        const int32_t handlebar = 41;
        const int32_t front = 30 + static_cast<int32_t>(c.parts) - 6;
        const int32_t seat = 30 + static_cast<int32_t>(c.parts) - 3;
        EXPECT_EQ(partWithId(world, rear).kind, 5);
        EXPECT_FLOAT_EQ(partWithId(world, rear).spinAngle, 1.1f);
        EXPECT_EQ(partWithId(world, front).kind, c.frontKind);
        EXPECT_FLOAT_EQ(partWithId(world, front).spinAngle, 1.1f);
        EXPECT_EQ(partWithId(world, handlebar).kind, 21);
        EXPECT_EQ(partWithId(world, handlebar).parentPartId, spawned.bearingPart);
        EXPECT_EQ(partWithId(world, spawned.bearingPart).kind, 20);
        EXPECT_EQ(spawned.seatPart, seat);
        EXPECT_EQ(partWithId(world, seat).kind, 14);
        EXPECT_EQ(partWithId(world, seat + 1).kind, 13);
        EXPECT_EQ(partWithId(world, seat + 2).kind, 22);
        // The vectors are compared element by element, so the order of the links matters as well
        // as their ends.
        const std::vector<MechanicalLink> links{
            {seat, handlebar, 0}, {handlebar, spawned.bearingPart, 1}, {seat + 1, seat + 2, 2}, {seat + 2, rear, 2}};
        EXPECT_EQ(world.mechanicalLinks, links);
    }
}

TEST(CustomVehicle, ListedBuildsAppendAsWritten)
{
    World world;
    world.parts.clear();
    const std::vector<int32_t> trike = appendBuildRows(world, 1, handlebarTrikeRows(), false);
    ASSERT_EQ(trike.size(), 8u);
    EXPECT_TRUE(world.mechanicalLinks.empty());
    EXPECT_EQ(trike.front(), 1);
    const Part& fork = partWithId(world, trike[3]);
    EXPECT_EQ(fork.parentPartId, trike[2]);
    EXPECT_EQ(partWithId(world, trike[5]).parentPartId, fork.id);
    EXPECT_EQ(partWithId(world, trike[6]).kind, 5);
    // Rows appended this way leave the attach point at zero, whereas the spawned vehicles above
    // have it equal to the position.
    EXPECT_EQ(fork.attachPoint, Vec3{});

    const std::vector<int32_t> bay = appendBuildRows(world, 1, testBayRows(), false);
    ASSERT_EQ(bay.size(), 12u);
    for (const int32_t id : bay) {
        // The bay's parts stand alone, each without a parent, although they share one build
        // number.
        EXPECT_EQ(partWithId(world, id).parentPartId, 0);
        EXPECT_EQ(partWithId(world, id).assemblyId, 1);
    }
    const std::vector<BuildPartRow> stemRows = bearingStemRows(0.5, 1.0);
    const std::vector<int32_t> stem = appendBuildRows(world, 1, stemRows, false);
    ASSERT_EQ(stem.size(), 2u);
    EXPECT_EQ(partWithId(world, stem[0]).position, (Vec3{0.5, 1.0, 0.0}));
    EXPECT_EQ(partWithId(world, stem[1]).kind, 20);
    EXPECT_EQ(partWithId(world, stem[1]).parentPartId, stem[0]);
    // Each list adds to what is there: 8 + 12 + 2 = 22.
    EXPECT_EQ(world.parts.size(), 22u);
}

}  // namespace
}  // namespace korvale
